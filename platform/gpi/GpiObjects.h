// The graphics engine's objects behind the handles: presentation spaces,
// device contexts, bitmaps, regions and pointers. Private to platform/gpi.
#ifndef QUILLON_GPI_OBJECTS_H
#define QUILLON_GPI_OBJECTS_H

#include <cairo.h>
#include <pango/pango.h>

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "os2def.h"
#include "pmgpi.h"

namespace pm::gpi {

// Handles carry their kind in the high bits so that a handle of one kind
// passed where another is expected is refused, and are never reused.
enum class HandleKind : uintptr_t { PresSpace = 1, Device = 2, Bitmap = 3, Region = 4, Pointer = 5 };

template <typename T, HandleKind K>
class HandleTable {
public:
    LHANDLE add(std::unique_ptr<T> object) {
        std::lock_guard lock(mutex_);
        LHANDLE h = (static_cast<uintptr_t>(K) << 28) | next_++;
        objects_[h] = std::move(object);
        return h;
    }
    T* find(LHANDLE h) {
        if (!h) return nullptr;
        std::lock_guard lock(mutex_);
        auto it = objects_.find(h);
        return it == objects_.end() ? nullptr : it->second.get();
    }
    std::unique_ptr<T> remove(LHANDLE h) {
        std::lock_guard lock(mutex_);
        auto it = objects_.find(h);
        if (it == objects_.end()) return nullptr;
        auto object = std::move(it->second);
        objects_.erase(it);
        return object;
    }
    template <typename F>
    void forEach(F&& f) {
        std::lock_guard lock(mutex_);
        for (auto& [h, o] : objects_) f(h, *o);
    }

private:
    std::mutex mutex_;
    uintptr_t next_ = 1;
    std::unordered_map<LHANDLE, std::unique_ptr<T>> objects_;
};

struct Bitmap {
    cairo_surface_t* surface = nullptr;  // ARGB32, top row first, `scale` pixels a pel
    LONG cx = 0, cy = 0;
    double scale = 1.0;       // above 1 for bitmaps drawn in for a HiDPI screen
    USHORT bitCount = 24;     // as created; what GpiQueryBitmapParameters reports
    std::vector<RGB2> palette;  // the colour table the bits were last set with
    HPS selectedIn = 0;
    cairo_surface_t* image2x = nullptr;  // the 2x artwork, where the picture has it
    // The picture scaled smoothly for `smoothScale`, kept until it changes.
    cairo_surface_t* smooth = nullptr;
    double smoothScale = 0;
    void dropSmooth() {
        if (smooth) cairo_surface_destroy(smooth);
        smooth = nullptr;
        smoothScale = 0;
    }
    ~Bitmap() {
        if (surface) cairo_surface_destroy(surface);
        if (image2x) cairo_surface_destroy(image2x);
        dropSmooth();
    }
};

struct Device {
    LONG type = OD_MEMORY;
    HPS ps = 0;  // the presentation space associated with it
};

struct Region {
    std::vector<RECTL> rects;  // disjoint, non-empty
};

struct Pointer {
    cairo_surface_t* image = nullptr;  // ARGB32
    cairo_surface_t* image2x = nullptr;  // the same drawn twice the size, for HiDPI; may be null
    LONG xHotspot = 0, yHotspot = 0;
    bool isIcon = false;
    LONG systemId = 0;  // SPTR_* of a shared system pointer, else 0
    POINTERINFO info{};
    // The picture scaled smoothly for `smoothScale`, where no artwork fits.
    cairo_surface_t* smooth = nullptr;
    double smoothScale = 0;
    ~Pointer() {
        if (image) cairo_surface_destroy(image);
        if (image2x) cairo_surface_destroy(image2x);
        if (smooth) cairo_surface_destroy(smooth);
    }
};

struct Font {
    std::string name;  // "points.Face" as asked, for metrics
    PangoFontDescription* desc = nullptr;
    bool underscore = false, strikeout = false;
    bool outline = false;  // sized by the character box
    LONG points = 10;
    // Metrics at the font's own size, filled on first use.
    mutable std::string descKey;  // the description as text, for caches
    mutable bool hasMetrics = false;
    mutable FONTMETRICS metrics{};
    Font() = default;
    Font(const Font& o) : name(o.name), desc(o.desc ? pango_font_description_copy(o.desc) : nullptr),
                          underscore(o.underscore), strikeout(o.strikeout), outline(o.outline), points(o.points),
                          descKey(o.descKey), hasMetrics(o.hasMetrics), metrics(o.metrics) {}
    Font& operator=(const Font& o) {
        if (this != &o) {
            if (desc) pango_font_description_free(desc);
            name = o.name;
            desc = o.desc ? pango_font_description_copy(o.desc) : nullptr;
            underscore = o.underscore;
            strikeout = o.strikeout;
            outline = o.outline;
            points = o.points;
            descKey = o.descKey;
            hasMetrics = o.hasMetrics;
            metrics = o.metrics;
        }
        return *this;
    }
    ~Font() {
        if (desc) pango_font_description_free(desc);
    }
};

// Drawing attributes, saved and restored as a whole by GpiSavePS.
struct Attributes {
    LONG color = CLR_DEFAULT;
    LONG backColor = CLR_DEFAULT;
    LONG mix = FM_OVERPAINT;
    LONG backMix = BM_LEAVEALONE;
    LONG lineType = LINETYPE_SOLID;
    LONG lineWidth = 1;  // pixels
    LONG pattern = PATSYM_SOLID;
    POINTL refPoint{0, 0};
    POINTL position{0, 0};
    ARCPARAMS arc{1, 1, 0, 0};
    bool rgbMode = false;                 // LCOLF_RGB
    std::map<LONG, LONG> colorTable;      // logical index -> RGB (LCOLF_CONSECRGB/INDRGB)
    LONG charSet = LCID_DEFAULT;
    LONG charBoxHeight = 0;  // 0: the font's own size (PM units)
    HRGN clipRegion = 0;
};

struct PresSpace {
    HWND hwnd = 0;
    cairo_t* cr = nullptr;       // null for a memory PS without a bitmap
    POINTL origin{0, 0};         // the PS's lower-left corner in the surface (PM units)
    SIZEL size{0, 0};
    LONG surfaceHeight = 0;      // PM units
    double scale = 1.0;
    std::vector<RECTL> windowClip;  // PS coordinates; empty = the whole size
    HDC hdc = 0;
    HBITMAP bitmap = 0;
    Attributes attrs;
    std::vector<Attributes> saved;
    std::map<LONG, Font> fonts;  // by local identifier
    Font defaultFont;
    // An open area: figures of points in PS coordinates.
    bool inArea = false;
    ULONG areaOptions = 0;
    std::vector<std::vector<std::array<double, 2>>> areaFigures;
    ~PresSpace() {
        if (cr) cairo_destroy(cr);
    }
};

HandleTable<PresSpace, HandleKind::PresSpace>& presSpaces();
HandleTable<Device, HandleKind::Device>& devices();
HandleTable<Bitmap, HandleKind::Bitmap>& bitmaps();
HandleTable<Region, HandleKind::Region>& regions();
HandleTable<Pointer, HandleKind::Pointer>& pointers();

inline PresSpace* psOf(HPS hps) { return presSpaces().find(hps); }

// Whether a saved state of the PS still names the region: it must then
// neither change nor go away until that state is restored or dropped.
inline bool heldBySave(const PresSpace& ps, HRGN region) {
    for (const Attributes& a : ps.saved)
        if (a.clipRegion == region) return true;
    return false;
}

// Resets the cairo context to PS coordinates (PM units, y up, origin at
// the PS's lower-left corner) with the PS's clipping applied. Every
// drawing call starts here.
void prepare(PresSpace& ps);
// Makes `cr` draw in device pixels, top-left origin, without the flip.
void deviceSpace(PresSpace& ps);
// A PS point in device pixels of its surface.
void toDevice(const PresSpace& ps, double x, double y, double& dx, double& dy);
// Re-makes the cairo context after the surface changed (memory PS).
void attachSurface(PresSpace& ps, cairo_surface_t* surface, LONG height);

// Colours: a colour value as the PS reads it (index, RGB, SYSCLR_*,
// CLR_DEFAULT) to 0xRRGGBB; foreground selects what CLR_DEFAULT means.
LONG resolveColor(const PresSpace* ps, LONG color, bool foreground);
void setSourceRGB(cairo_t* cr, LONG rgb);
// The PS colour that a pel of this RGB reads back as.
LONG colorForRGB(const PresSpace& ps, LONG rgb);

// The current pattern as a cairo source (null when it draws nothing).
cairo_pattern_t* areaSource(PresSpace& ps);
// Applies the PS line type and width to cairo; false when invisible.
bool applyLineAttributes(PresSpace& ps);
// The cairo operator for a foreground mix.
cairo_operator_t operatorForMix(LONG mix);

// Regions.
void regionToPath(cairo_t* cr, const std::vector<RECTL>& rects);
std::vector<RECTL> combineRects(const std::vector<RECTL>& a, const std::vector<RECTL>& b, LONG mode);

// Text.
const Font& currentFont(PresSpace& ps);
bool parseFontName(const char* fontNameSize, Font& out);
// Extra decoration for one layout: underlined bytes [start, end) and
// whole-text underscore or strikeout.
struct TextDecoration {
    int underlineStart = -1, underlineEnd = -1;
    bool underscore = false, strikeout = false;
};
// A layout of the text in the PS's current font; the caller unrefs it and
// must not change it (layouts are shared through a cache).
PangoLayout* makeLayout(PresSpace& ps, const char* text, int length, const TextDecoration& extra = {});
void fillMetrics(PresSpace& ps, FONTMETRICS& fm);
// Bytes of `text` on its first line when wrapped at word boundaries to
// `width` (trailing blanks included).
int wrappedLineLength(PresSpace& ps, const std::string& text, LONG width);
// Draws a layout with its first baseline at PS point (x, y).
void showLayout(PresSpace& ps, PangoLayout* layout, double x, double y, LONG rgb, bool paintBack, LONG backRgb);

// A surface read by a bit-block transfer, in PM coordinates of its own.
struct SourceView {
    cairo_surface_t* surface = nullptr;
    POINTL origin{0, 0};
    LONG surfaceHeight = 0;
    double scale = 1.0;
};
SourceView viewOf(const PresSpace& ps);
// A bitmap as a source for a target of `targetScale` device pixels a pel;
// the view holds a reference to its surface, which the caller drops.
SourceView viewOfBitmap(Bitmap& bm, double targetScale);

// The picture to draw on a surface of `deviceScale` pixels a pel and the
// pixels a pel it has: the image itself at its own scale or above it,
// else the 2x artwork on a 2x surface, else the image scaled smoothly
// once and kept (never stretched pel by pel at each paint). A new
// reference, which the caller drops.
cairo_surface_t* bitmapImageFor(Bitmap& bm, double deviceScale, double& imageScale);
cairo_surface_t* pointerImageFor(Pointer& p, double deviceScale, double& imageScale);
// Forgets a bitmap's smooth copy: its picture changes.
void dropSmoothCopy(Bitmap& bm);
// How to sample a picture of `imageScale` pixels a pel drawn at
// `ratioX` by `ratioY` device pixels an image pixel on a surface of
// `deviceScale`: pixel for pixel when it lands so, and in a 1x stretch,
// where pels repeat as PM stretches them; smoothly otherwise.
cairo_filter_t filterFor(double ratioX, double ratioY, double deviceScale, double imageScale);
// The largest scale any window has been drawn at: bitmaps made to be
// drawn in are made at it, so that what is drawn there stays sharp.
void noteWindowScale(double scale);
double memoryBitmapScale();
// The transfer behind GpiBitBlt, GpiWCBitBlt and WinDrawBitmap; `blend`
// composites source alpha (icons) instead of copying it.
LONG blit(PresSpace& target, const SourceView* source, LONG count, const POINTL* points, LONG rop, bool blend);

// A new image of `cx` by `cy` decoded pixels (ARGB32, `stride` bytes a
// row), copied; null when cairo cannot make one.
cairo_surface_t* surfaceOfPixels(const uint8_t* pixels, LONG cx, LONG cy, LONG stride);

// Pointers shared by the drawing helpers.
Pointer* pointerOf(HPOINTER hptr);

}  // namespace pm::gpi

#endif
