// Presentation spaces: the handle tables, the PM-to-cairo coordinate
// conversion (done only here), window and memory presentation spaces.
#include <cairo.h>

#include <algorithm>

#include "gpi/GpiObjects.h"
#include "gpi/gpi_internal.h"

namespace pm::gpi {

// Owns the handle tables and turns PS coordinates into surface pixels for the drawing calls. An
// object is reached by looking up its handle in one of the function-local static tables, built on
// first use. psMatrix holds the coordinate rule; toDevice applies it to one point, and prepare
// installs it together with the clipping, so it has to run before drawing through ps.cr. Clip
// regions are named by handle from both the current and the saved attributes, so restoring or
// destroying a space must work out which of them no state names any more.
HandleTable<PresSpace, HandleKind::PresSpace>& presSpaces() {
    static HandleTable<PresSpace, HandleKind::PresSpace> table;
    return table;
}
HandleTable<Device, HandleKind::Device>& devices() {
    static HandleTable<Device, HandleKind::Device> table;
    return table;
}
HandleTable<Bitmap, HandleKind::Bitmap>& bitmaps() {
    static HandleTable<Bitmap, HandleKind::Bitmap> table;
    return table;
}
HandleTable<Region, HandleKind::Region>& regions() {
    static HandleTable<Region, HandleKind::Region> table;
    return table;
}
HandleTable<Pointer, HandleKind::Pointer>& pointers() {
    static HandleTable<Pointer, HandleKind::Pointer> table;
    return table;
}

// PM's y grows upwards from the PS's bottom edge; cairo's grows downwards
// from the surface's top edge.
static cairo_matrix_t psMatrix(const PresSpace& ps) {
    cairo_matrix_t m;
    // With scale 2, origin (10, 20) and surfaceHeight 100, the PS point (5, 5) lands at x = 2*5 +
    // 2*10 = 30 and y = -2*5 + 2*(100 - 20) = 150.
    cairo_matrix_init(&m, ps.scale, 0, 0, -ps.scale, ps.scale * ps.origin.x,
                      ps.scale * (ps.surfaceHeight - ps.origin.y));
    return m;
}

void toDevice(const PresSpace& ps, double x, double y, double& dx, double& dy) {
    cairo_matrix_t m = psMatrix(ps);
    dx = x;
    dy = y;
    cairo_matrix_transform_point(&m, &dx, &dy);
}

void prepare(PresSpace& ps) {
    cairo_t* cr = ps.cr;
    // cairo_clip can only narrow the clip, so the one left by the last call has to go first. The
    // matrix must be set before the rectangles, as cairo converts path points when they are added.
    cairo_reset_clip(cr);
    cairo_new_path(cr);
    cairo_matrix_t m = psMatrix(ps);
    cairo_set_matrix(cr, &m);
    cairo_rectangle(cr, 0, 0, ps.size.cx, ps.size.cy);
    cairo_clip(cr);
    if (!ps.windowClip.empty()) {
        regionToPath(cr, ps.windowClip);
        cairo_clip(cr);
    }
    if (ps.attrs.clipRegion) {
        if (Region* r = regions().find(ps.attrs.clipRegion)) {
            regionToPath(cr, r->rects);
            cairo_clip(cr);
        }
    }
    cairo_new_path(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_operator(cr, operatorForMix(ps.attrs.mix));
}

// The clip set by prepare stays in force, since cairo keeps it in device space.
void deviceSpace(PresSpace& ps) { cairo_identity_matrix(ps.cr); }

// A null surface leaves cr null, which drawing calls test for before they draw.
void attachSurface(PresSpace& ps, cairo_surface_t* surface, LONG height) {
    if (ps.cr) cairo_destroy(ps.cr);
    ps.cr = surface ? cairo_create(surface) : nullptr;
    ps.surfaceHeight = height;
}

static void initDefaults(PresSpace& ps) { parseFontName("8.Helv", ps.defaultFont); }

HPS createWindowPS(HWND hwnd, cairo_surface_t* surface, POINTL origin, SIZEL size, LONG surfaceHeight,
                   const std::vector<RECTL>& clip, double scale) {
    // The new context takes its own reference to the surface; the caller keeps its own.
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return 0;
    auto ps = std::make_unique<PresSpace>();
    ps->hwnd = hwnd;
    ps->cr = cairo_create(surface);
    ps->origin = origin;
    ps->size = size;
    ps->surfaceHeight = surfaceHeight;
    ps->scale = scale > 0 ? scale : 1.0;
    noteWindowScale(ps->scale);
    for (const RECTL& r : clip)
        if (r.xRight > r.xLeft && r.yTop > r.yBottom) ps->windowClip.push_back(r);
    // A clip list whose rectangles are all empty clips everything away.
    if (!clip.empty() && ps->windowClip.empty()) ps->windowClip.push_back(RECTL{0, 0, 0, 0});
    initDefaults(*ps);
    return presSpaces().add(std::move(ps));
}

void destroyWindowPS(HPS hps) {
    auto ps = presSpaces().remove(hps);
    if (ps && ps->attrs.clipRegion) regions().remove(ps->attrs.clipRegion);
}

cairo_t* cairoOf(HPS hps) {
    PresSpace* ps = psOf(hps);
    if (!ps || !ps->cr) return nullptr;
    prepare(*ps);
    return ps->cr;
}

HWND windowOfPS(HPS hps) {
    PresSpace* ps = psOf(hps);
    return ps ? ps->hwnd : 0;
}

}  // namespace pm::gpi

using namespace pm::gpi;

HPS APIENTRY GpiCreatePS(HAB, HDC hdc, PSIZEL psizlSize, ULONG) {
    auto ps = std::make_unique<PresSpace>();
    if (psizlSize) ps->size = *psizlSize;
    initDefaults(*ps);
    HPS hps = presSpaces().add(std::move(ps));
    // GpiAssociate works on a handle, so the space is added first and taken out again if the
    // device refuses it.
    if (hdc && !GpiAssociate(hps, hdc)) {
        presSpaces().remove(hps);
        return 0;
    }
    return hps;
}

BOOL APIENTRY GpiAssociate(HPS hps, HDC hdc) {
    PresSpace* ps = psOf(hps);
    if (!ps || ps->hwnd) return FALSE;
    if (hdc == 0) {
        if (Device* old = devices().find(ps->hdc)) old->ps = 0;
        ps->hdc = 0;
        return TRUE;
    }
    Device* dc = devices().find(hdc);
    // A device serves one space at a time; associating the same pair again succeeds.
    if (!dc || (dc->ps && dc->ps != hps)) return FALSE;
    dc->ps = hps;
    ps->hdc = hdc;
    return TRUE;
}

HDC APIENTRY GpiQueryDevice(HPS hps) {
    PresSpace* ps = psOf(hps);
    return ps ? ps->hdc : 0;
}

namespace {

// Frees each of the clip regions once, except those `keeper` (when there
// is one) still names in its current or a saved state.
void freeClips(std::vector<HRGN> clips, const PresSpace* keeper) {
    // Sorting puts equal handles side by side for std::unique: {7, 0, 7} becomes {0, 7}, the zero
    // is skipped and 7 is removed once.
    std::sort(clips.begin(), clips.end());
    clips.erase(std::unique(clips.begin(), clips.end()), clips.end());
    for (HRGN clip : clips) {
        if (!clip) continue;
        if (keeper && (clip == keeper->attrs.clipRegion || heldBySave(*keeper, clip))) continue;
        regions().remove(clip);
    }
}

}  // namespace

BOOL APIENTRY GpiDestroyPS(HPS hps) {
    PresSpace* ps = psOf(hps);
    if (!ps || ps->hwnd) return FALSE;  // window spaces go back through the window manager
    // GpiSetBitmap finds the space by its handle, so this must come before the removal below.
    if (ps->bitmap) GpiSetBitmap(hps, 0);
    if (Device* dc = devices().find(ps->hdc)) dc->ps = 0;
    // Removing the space destroys its attributes, so the clip handles are copied out beforehand.
    std::vector<HRGN> clips{ps->attrs.clipRegion};
    for (const Attributes& a : ps->saved) clips.push_back(a.clipRegion);
    presSpaces().remove(hps);
    freeClips(std::move(clips), nullptr);
    return TRUE;
}

LONG APIENTRY GpiSavePS(HPS hps) {
    PresSpace* ps = psOf(hps);
    if (!ps) return 0;
    ps->saved.push_back(ps->attrs);
    return static_cast<LONG>(ps->saved.size());
}

BOOL APIENTRY GpiRestorePS(HPS hps, LONG lPSid) {
    PresSpace* ps = psOf(hps);
    if (!ps || ps->saved.empty()) return FALSE;
    LONG depth = static_cast<LONG>(ps->saved.size());
    // Negative ids count back from the newest save, as PM's do.
    LONG target = lPSid < 0 ? depth + lPSid + 1 : lPSid;
    // With three saves, -1 gives 3, the newest, and -3 gives 1; both 0 and -4 come out as 0 and
    // are refused.
    if (target < 1 || target > depth) return FALSE;
    // The clips of the current state and of the saves given up go with
    // them, unless the state restored or an earlier save still names them.
    std::vector<HRGN> dropped{ps->attrs.clipRegion};
    for (LONG i = target; i < depth; ++i) dropped.push_back(ps->saved[size_t(i)].clipRegion);
    ps->attrs = ps->saved[size_t(target - 1)];
    ps->saved.resize(size_t(target - 1));
    // This has to follow the two assignments above, because freeClips asks the space which regions
    // its restored state and remaining saves still name.
    freeClips(std::move(dropped), ps);
    return TRUE;
}

BOOL APIENTRY GpiErase(HPS hps) {
    PresSpace* ps = psOf(hps);
    if (!ps || !ps->cr) return FALSE;
    prepare(*ps);
    setSourceRGB(ps->cr, resolveColor(ps, CLR_BACKGROUND, false));
    // Replaces the mix operator that prepare set, so the background overwrites what is there,
    // within the clip.
    cairo_set_operator(ps->cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(ps->cr);
    return TRUE;
}
