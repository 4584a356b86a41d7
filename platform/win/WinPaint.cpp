// Update regions, WM_PAINT order, presentation spaces over the backing
// surface of each visible top-level window, and presenting painted parts
// to the display driver.
//
// An update region is kept as its bounding rectangle. A window paints over
// its children unless it has WS_CLIPCHILDREN, so invalidating a window
// invalidates the children it covers too; WM_PAINT goes to parents before
// children and to lower siblings before higher ones.
#include <algorithm>
#include <map>

#include "display/display_driver.h"
#include "gpi/gpi_internal.h"
#include "pmgpi.h"
#include "win/WinInternal.h"

namespace pm::win {

namespace {

// Carries a window's invalid area from the call that marks it to pixels on the display. invalidate
// records areas and signals the owning queues, and nextWindowToPaint picks the window due for
// WM_PAINT. WinBeginPaint takes the area and makes a PS over the top-level window's surface, and
// WinEndPaint marks the painted part dirty through markDirty. flushPresents then hands the dirty
// parts to the display driver. Window state and gDirtyTops are changed under the table lock, PS
// records under gPsLock. Each PS must be given back through WinEndPaint or WinReleasePS, or what
// was drawn is not marked for presenting.
struct PaintPS {
    HWND hwnd = NULLHANDLE;
    // NULLHANDLE when the PS draws on the scratch surface; WinEndPaint then marks nothing dirty.
    HWND top = NULLHANDLE;
    // In the coordinates of the top-level window, before scaling, as markDirty expects.
    RECTL rectInTop{0, 0, 0, 0};
};

// Guards gPaintPS. It is taken only after the table lock has been released, so the two are not
// nested here.
std::mutex gPsLock;
// Outlives static destruction: other threads may still paint during exit.
std::map<HPS, PaintPS>& gPaintPS = *new std::map<HPS, PaintPS>;
// A handle is pushed only when its window's dirty flag goes up, so it is listed at most once.
std::vector<HWND>& gDirtyTops = *new std::vector<HWND>;  // table lock
// The top-level window that WinLockWindowUpdate froze last, so that the next call can release it.
HWND gLockedUpdate = NULLHANDLE;

// Inverted rectangles count as empty too, which intersect relies on.
bool isEmpty(const RECTL& r) { return r.xRight <= r.xLeft || r.yTop <= r.yBottom; }

// Rectangles that do not meet give an inverted result: {0,0,10,10} and {20,0,30,10} give
// {20,0,10,10}. Test the result with isEmpty before using it as an area.
RECTL intersect(const RECTL& a, const RECTL& b)
{
    return RECTL{std::max(a.xLeft, b.xLeft), std::max(a.yBottom, b.yBottom), std::min(a.xRight, b.xRight),
                 std::min(a.yTop, b.yTop)};
}

RECTL unite(const RECTL& a, const RECTL& b)
{
    // An empty rectangle must not take part in the minimum and maximum: {0,0,0,0} would stretch
    // the box of {50,50,60,60} down to the origin.
    if (isEmpty(a))
        return b;
    if (isEmpty(b))
        return a;
    return RECTL{std::min(a.xLeft, b.xLeft), std::min(a.yBottom, b.yBottom), std::max(a.xRight, b.xRight),
                 std::max(a.yTop, b.yTop)};
}

RECTL offset(RECTL r, LONG dx, LONG dy) { return RECTL{r.xLeft + dx, r.yBottom + dy, r.xRight + dx, r.yTop + dy}; }

// a minus b, as up to four rectangles.
void subtract(const RECTL& a, const RECTL& b, std::vector<RECTL>& out)
{
    // Strips above and below take the full width of a, those at the sides only the height of the
    // overlap, so the pieces do not overlap. {0,0,10,10} minus {2,3,5,6} gives {0,6,10,10},
    // {0,0,10,3}, {0,3,2,6} and {5,3,10,6}: 40 + 30 + 6 + 15 = 91, which is 100 less the hole of
    // 9.
    RECTL i = intersect(a, b);
    if (isEmpty(i)) {
        out.push_back(a);
        return;
    }
    if (a.yTop > i.yTop)
        out.push_back(RECTL{a.xLeft, i.yTop, a.xRight, a.yTop});
    if (i.yBottom > a.yBottom)
        out.push_back(RECTL{a.xLeft, a.yBottom, a.xRight, i.yBottom});
    if (i.xLeft > a.xLeft)
        out.push_back(RECTL{a.xLeft, i.yBottom, i.xLeft, i.yTop});
    if (a.xRight > i.xRight)
        out.push_back(RECTL{i.xRight, i.yBottom, a.xRight, i.yTop});
}

// Changes hasUpdate together with the queue's paintWindows count, which must equal the number of
// its windows that have an update region. Change the flag through here, with the table lock held.
void setUpdate(Window& w, bool on)
{
    // Setting the same state twice must not count the window twice.
    if (w.hasUpdate == on)
        return;
    w.hasUpdate = on;
    if (w.queue)
        w.queue->paintWindows.fetch_add(on ? 1 : -1, std::memory_order_relaxed);
    if (!on)
        w.update = RECTL{0, 0, 0, 0};
}

// Adds r, in the window's own coordinates, to its update region and goes down into the children it
// touches. The caller holds the table lock and signals the queues collected in touched once it has
// let go.
void addUpdate(HWND hwnd, RECTL r, bool includeChildren, std::vector<Queue*>& touched)
{
    WindowPtr w = findWindow(hwnd);
    if (!w || !(w->style & WS_VISIBLE))
        return;
    // Clipping to the window also ends the recursion for children that the area does not reach.
    r = intersect(r, RECTL{0, 0, w->cx, w->cy});
    if (isEmpty(r))
        return;
    bool was = w->hasUpdate;
    w->update = was ? unite(w->update, r) : r;
    setUpdate(*w, true);
    // A window that already had a region was counted and reported earlier, so its queue is not
    // listed again.
    if (!was && w->queue)
        touched.push_back(w->queue);
    if ((w->style & WS_CLIPCHILDREN) && !includeChildren)
        return;
    for (HWND c : w->children) {
        WindowPtr cw = findWindow(c);
        if (!cw)
            continue;
        // Into the child's coordinates: {0,0,50,50} in the parent is {-10,-20,40,30} for a child
        // at (10,20), and the clip above then cuts it to start at 0,0.
        addUpdate(c, offset(r, -cw->x, -cw->y), includeChildren, touched);
    }
}

// The part of the window that is visible through its ancestors, in window
// coordinates; empty when it is not showing.
RECTL visibleRect(HWND hwnd)
{
    WindowPtr w = findWindow(hwnd);
    if (!w)
        return RECTL{0, 0, 0, 0};
    RECTL r{0, 0, w->cx, w->cy};
    LONG dx = 0, dy = 0;
    HWND cur = hwnd;
    // Climbs to the top-level window, cutting r by each ancestor on the way. One hidden or
    // update-locked window in the chain makes the whole result empty. The bound ends the climb
    // even if the parent links form a loop.
    for (int guard = 0; guard < 4096; ++guard) {
        WindowPtr c = findWindow(cur);
        if (!c || cur == HWND_OBJECT || !(c->style & WS_VISIBLE) || c->updateLocked)
            return RECTL{0, 0, 0, 0};
        if (c->parent == HWND_DESKTOP)
            break;
        // dx and dy add up to the position of hwnd within the parent now being looked at.
        dx += c->x;
        dy += c->y;
        WindowPtr p = findWindow(c->parent);
        if (!p)
            return RECTL{0, 0, 0, 0};
        // The parent's rectangle seen from hwnd. For a 100 by 50 child at (10,20) in a 60 by 60
        // parent it is {-10,-20,50,40}, which leaves {0,0,50,40} visible.
        r = intersect(r, RECTL{-dx, -dy, p->cx - dx, p->cy - dy});
        cur = c->parent;
    }
    return r;
}

// Starts with the area and cuts out visible children and higher siblings, as the window's style
// asks. The result is in window coordinates and holds at least one rectangle, an empty one when
// nothing is left to draw on.
std::vector<RECTL> clipFor(HWND hwnd, const RECTL& area)
{
    WindowPtr w = findWindow(hwnd);
    std::vector<RECTL> clip{area};
    if (!w || isEmpty(area))
        return {RECTL{0, 0, 0, 0}};
    // Each hole is taken from every piece left so far, so the list can grow with each cut.
    auto cut = [&](const RECTL& hole) {
        std::vector<RECTL> next;
        for (const RECTL& r : clip)
            subtract(r, hole, next);
        clip.swap(next);
    };
    if (w->style & WS_CLIPCHILDREN) {
        for (HWND c : w->children) {
            WindowPtr cw = findWindow(c);
            if (cw && (cw->style & WS_VISIBLE))
                cut(RECTL{cw->x, cw->y, cw->x + cw->cx, cw->y + cw->cy});
        }
    }
    // Top-level windows are left out because each draws on a surface of its own, where a sibling
    // cannot be painted over.
    if ((w->style & WS_CLIPSIBLINGS) && w->parent != HWND_DESKTOP) {
        if (WindowPtr p = findWindow(w->parent)) {
            // The children are listed from the top down, so the ones met before hwnd are those
            // that cover it.
            for (HWND s : p->children) {
                if (s == hwnd)
                    break;  // the rest lie below
                WindowPtr sw = findWindow(s);
                // Both positions are relative to the parent; taking away w's own gives the hole in
                // w's coordinates.
                if (sw && (sw->style & WS_VISIBLE))
                    cut(RECTL{sw->x - w->x, sw->y - w->y, sw->x - w->x + sw->cx, sw->y - w->y + sw->cy});
            }
        }
    }
    if (clip.empty())
        clip.push_back(RECTL{0, 0, 0, 0});
    return clip;
}

// A 1 by 1 target for presentation spaces that must exist but show nothing. It is created once and
// kept for the life of the process.
cairo_surface_t* scratchSurface()
{
    static cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    return s;
}

// Makes a PS for the window clipped to `area` (window coordinates).
HPS makePS(HWND hwnd, const RECTL& area, PaintPS& record)
{
    TableGuard g(tableLock());
    WindowPtr w = findWindow(hwnd);
    if (!w)
        return NULLHANDLE;
    HWND top = topLevelOf(hwnd);
    WindowPtr t = findWindow(top);
    RECTL visible = intersect(visibleRect(hwnd), area);
    record.hwnd = hwnd;
    record.top = top;
    // Nothing can show, but the caller still gets a working PS: it draws on the scratch surface
    // under an empty clip, and the cleared top keeps WinEndPaint from marking anything dirty.
    if (!t || !t->surface || isEmpty(visible)) {
        record.top = NULLHANDLE;
        return pm::gpi::createWindowPS(hwnd, scratchSurface(), POINTL{0, 0}, SIZEL{w->cx, w->cy}, 1,
                                       {RECTL{0, 0, 0, 0}}, 1.0);
    }
    POINTL o = originOnDesktop(hwnd), to = originOnDesktop(top);
    // Where the window sits in its top-level window: desktop origins (110,220) and (100,200) give
    // (10,20), and a visible part of {0,0,50,40} becomes {10,20,60,60} in rectInTop.
    POINTL origin{o.x - to.x, o.y - to.y};
    record.rectInTop = offset(visible, origin.x, origin.y);
    return pm::gpi::createWindowPS(hwnd, t->surface, origin, SIZEL{w->cx, w->cy}, t->cy, clipFor(hwnd, visible),
                                   t->scale);
}

// Runs fn directly on the UI thread and hands it over from any other. Callers here capture locals
// by reference, so fn has to be finished before this returns. They also release the table lock
// first, so the UI thread can take it meanwhile.
void onUi(const std::function<void()>& fn)
{
    if (onUiThread())
        fn();
    else
        pm::ui::runOnUiThread(fn);
}

// Larger factors are no monitor's; they would only cost memory.
constexpr int kMaxScale = 8;

// The scale of the monitor the window is on, as the driver tells it.
int scaleFor(HWND hwnd)
{
    // Copied under the lock, so that the driver can be asked without holding it.
    RECTL rect;
    {
        TableGuard g(tableLock());
        WindowPtr w = findWindow(hwnd);
        if (!w)
            return 1;
        rect = RECTL{w->x, w->y, w->x + w->cx, w->y + w->cy};
    }
    int scale = 1;
    onUi([&] { scale = pm::displayDriver().scaleFactor(hwnd, rect); });
    // A factor of 0 becomes 1 and one of 12 becomes 8, so the surface size below is never
    // multiplied by zero.
    return std::clamp(scale, 1, kMaxScale);
}

// Replaces the backing surface with a fresh one at the window's current size. The old picture is
// lost, so the callers invalidate the whole window afterwards. Call with the table lock held.
void newSurface(Window& w, int scale)
{
    if (w.surface)
        cairo_surface_destroy(w.surface);
    w.scale = scale;
    // The surface is measured in pixels while cx and cy stay unscaled: 200 by 100 at scale 2 makes
    // 400 by 200. A window without width or height still gets at least one unit each way.
    w.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max<LONG>(w.cx, 1) * scale,
                                           std::max<LONG>(w.cy, 1) * scale);
    // Until the first paint, the dialog grey rather than black.
    cairo_t* cr = cairo_create(w.surface);
    LONG rgb = WinQuerySysColor(HWND_DESKTOP, SYSCLR_DIALOGBACKGROUND, 0);
    if (rgb < 0)
        rgb = 0xCCCCCC;
    // The colour is packed as 0xRRGGBB and cairo wants 0 to 1, so the fallback 0xCC becomes 204 /
    // 255 = 0.8.
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
}

}  // namespace

// Marks regions under the table lock and signals queues after it. A null rect means the whole
// window; a window that is not showing is left alone.
void invalidate(HWND hwnd, const RECTL* rect, bool includeChildren)
{
    std::vector<Queue*> touched;
    {
        TableGuard g(tableLock());
        WindowPtr w = findWindow(hwnd);
        if (!w || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT || !isShowing(hwnd))
            return;
        RECTL r = rect ? *rect : RECTL{0, 0, w->cx, w->cy};
        addUpdate(hwnd, r, includeChildren, touched);
    }
    // One queue may own several of the windows touched; sorting brings equal pointers together so
    // that unique leaves one signal for each queue.
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    for (Queue* q : touched)
        if (q != currentQueue())
            q->signal();
}

// Reads the count without the table lock, so it is a cheap hint; nextWindowToPaint takes the lock
// and looks at the windows themselves.
bool queueHasPaint(Queue* q) { return q->paintWindows.load(std::memory_order_relaxed) > 0; }

// Walks the window tree for the first window of this queue with an update region, limited to
// filter and its descendants if one is given. The region stays set; WinBeginPaint or the caller
// clears it.
HWND nextWindowToPaint(Queue* q, HWND filter)
{
    if (!queueHasPaint(q))
        return NULLHANDLE;
    TableGuard g(tableLock());
    HWND found = NULLHANDLE;
    std::function<bool(HWND)> walk = [&](HWND h) {
        WindowPtr w = findWindow(h);
        if (!w)
            return false;
        // Testing the window before its children is what puts parents first.
        if (w->hasUpdate && w->queue == q && (!filter || h == filter || WinIsChild(h, filter))) {
            found = h;
            return true;
        }
        // Children are stored topmost first, so going backwards visits the lowest sibling first.
        for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
            if (walk(*it))
                return true;
        return false;
    };
    walk(HWND_DESKTOP) || walk(HWND_OBJECT);
    if (!found) {
        // Hidden windows can hold stale update regions: drop them.
        for (const WindowPtr& w : allWindows())
            if (w->queue == q && w->hasUpdate && !isShowing(w->hwnd))
                setUpdate(*w, false);
    }
    return found;
}

// Drops everything the window holds for painting. The caller holds the table lock, since this
// changes the update count and gDirtyTops.
void releaseSurface(Window& w)
{
    if (w.hasUpdate)
        setUpdate(w, false);
    if (w.surface) {
        cairo_surface_destroy(w.surface);
        w.surface = nullptr;
    }
    // Handle and flag go together: a flag left up without a list entry would stop markDirty from
    // listing the window again.
    gDirtyTops.erase(std::remove(gDirtyTops.begin(), gDirtyTops.end(), w.hwnd), gDirtyTops.end());
    w.dirty = false;
}

// Adds r, in the top-level window's unscaled coordinates, to the part waiting for flushPresents.
// Several paints before a flush merge into one bounding box and so into one present.
void markDirty(HWND top, const RECTL& r)
{
    if (isEmpty(r))
        return;
    bool wake = false;
    {
        TableGuard g(tableLock());
        WindowPtr t = findWindow(top);
        if (!t || !t->surface)
            return;
        if (!t->dirty) {
            t->dirty = true;
            t->dirtyRect = r;
            gDirtyTops.push_back(top);
        } else {
            t->dirtyRect = unite(t->dirtyRect, r);
        }
        // Only another thread has to wake the UI queue, and it does so after the lock is released.
        wake = !onUiThread();
    }
    if (wake)
        if (Queue* ui = uiQueue())
            ui->signal();
}

// Works in two steps: it collects the dirty windows under the table lock, then calls the driver
// without it, so a slow present does not hold up other threads.
void flushPresents()
{
    std::vector<std::pair<HWND, RECTL>> todo;
    std::vector<cairo_surface_t*> surfaces;
    {
        TableGuard g(tableLock());
        if (gDirtyTops.empty())
            return;
        for (HWND h : gDirtyTops) {
            WindowPtr t = findWindow(h);
            if (!t || !t->dirty)
                continue;
            // Cleared even for windows skipped below, because the list is emptied too; otherwise
            // their next markDirty would not list them again.
            t->dirty = false;
            if (!t->onHost || !t->surface)
                continue;
            // Cairo wants pending drawing flushed before anything else reads the surface's pixels.
            cairo_surface_flush(t->surface);
            // The window may have shrunk since the part was marked, so the part is cut to the
            // present size.
            todo.emplace_back(h, intersect(t->dirtyRect, RECTL{0, 0, t->cx, t->cy}));
            // Our own reference keeps the surface alive if another thread hides or resizes the
            // window before the present below, which gives the reference back.
            surfaces.push_back(cairo_surface_reference(t->surface));
        }
        gDirtyTops.clear();
    }
    for (size_t i = 0; i < todo.size(); ++i) {
        pm::displayDriver().present(todo[i].first, surfaces[i], todo[i].second);
        cairo_surface_destroy(surfaces[i]);
    }
}

// Makes the surface and sets onHost before the driver shows the window, so surfaceOf already has
// an answer during that call. The last step invalidates the window with all its children, to
// replace the plain background.
void topLevelShown(HWND hwnd)
{
    RECTL rect;
    std::string title;
    int scale = scaleFor(hwnd);
    {
        TableGuard g(tableLock());
        WindowPtr w = findWindow(hwnd);
        if (!w)
            return;
        newSurface(*w, scale);
        w->onHost = true;
        rect = RECTL{w->x, w->y, w->x + w->cx, w->y + w->cy};
        title = w->text;
    }
    onUi([&] { pm::displayDriver().showTopLevel(hwnd, rect, title); });
    invalidate(hwnd, nullptr, TRUE);
}

// Clears onHost first, so flushPresents stops presenting the window, then hides it on the display,
// and frees the surface last.
void topLevelHidden(HWND hwnd)
{
    bool wasOnHost;
    {
        TableGuard g(tableLock());
        WindowPtr w = findWindow(hwnd);
        if (!w)
            return;
        wasOnHost = w->onHost;
        w->onHost = false;
    }
    if (wasOnHost)
        onUi([&] { pm::displayDriver().hideTopLevel(hwnd); });
    // The lock was let go for the driver call, so the window is looked up afresh and may be gone.
    TableGuard g(tableLock());
    if (WindowPtr w = findWindow(hwnd))
        releaseSurface(*w);
}

// Expects cx and cy to hold the new size already. A window not on the host is skipped; it gets its
// surface in topLevelShown.
void topLevelResized(HWND hwnd)
{
    int scale = scaleFor(hwnd);
    {
        TableGuard g(tableLock());
        WindowPtr w = findWindow(hwnd);
        if (!w || !w->onHost)
            return;
        newSurface(*w, scale);
    }
    invalidate(hwnd, nullptr, TRUE);
}

}  // namespace pm::win

namespace pm::input {

void rescaled(HWND topLevel)
{
    using namespace pm::win;
    int scale = scaleFor(topLevel);
    {
        TableGuard g(tableLock());
        WindowPtr w = findWindow(topLevel);
        // An unchanged scale needs no new surface, and stopping here saves a full repaint.
        if (!w || !w->onHost || w->parent != HWND_DESKTOP || w->scale == scale)
            return;
    }
    topLevelResized(topLevel);
}

}  // namespace pm::input

namespace pm::ui {

// Null unless the handle is a top-level window on the host. No reference is added for the caller;
// newSurface and releaseSurface still drop the window's own.
cairo_surface_t* surfaceOf(HWND topLevel)
{
    using namespace pm::win;
    TableGuard g(tableLock());
    WindowPtr w = findWindow(topLevel);
    if (!w || !w->onHost || w->parent != HWND_DESKTOP)
        return nullptr;
    return w->surface;
}

}  // namespace pm::ui

using namespace pm::win;

extern "C" {

// Takes the update region and returns a PS clipped to its visible part. Without a region the PS is
// still valid but draws nothing, and it must be ended all the same.
HPS APIENTRY WinBeginPaint(HWND hwnd, HPS, PRECTL prclPaint)
{
    WindowPtr w = findWindow(hwnd);
    if (!w || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT)
        return fail(PMERR_INVALID_HWND, HPS(NULLHANDLE));
    RECTL area;
    {
        TableGuard g(tableLock());
        area = w->hasUpdate ? w->update : RECTL{0, 0, 0, 0};
        // Validated before any drawing, so an invalidation that arrives while the window paints
        // starts a new region.
        setUpdate(*w, false);
    }
    PaintPS record;
    HPS hps = makePS(hwnd, area, record);
    if (!hps)
        return fail(PMERR_NO_MEMORY, HPS(NULLHANDLE));
    // The whole bounding box is reported, even where children, siblings or ancestors clip the PS
    // further.
    if (prclPaint)
        *prclPaint = area;
    std::lock_guard g(gPsLock);
    gPaintPS[hps] = record;
    return hps;
}

// Removes the record first, so ending the same PS twice fails the second time. The lock is
// released before markDirty, which takes the table lock.
BOOL APIENTRY WinEndPaint(HPS hps)
{
    PaintPS record;
    {
        std::lock_guard g(gPsLock);
        auto it = gPaintPS.find(hps);
        if (it == gPaintPS.end())
            return fail(PMERR_INVALID_PARAMETER, BOOL(FALSE));
        record = it->second;
        gPaintPS.erase(it);
    }
    pm::gpi::destroyWindowPS(hps);
    if (record.top)
        markDirty(record.top, record.rectInTop);
    return TRUE;
}

// Covers the whole window and leaves its update region as it is. On release all of the visible
// part counts as painted, however little was drawn.
HPS APIENTRY WinGetPS(HWND hwnd)
{
    WindowPtr w = findWindow(hwnd);
    if (!w || hwnd == HWND_OBJECT)
        return fail(PMERR_INVALID_HWND, HPS(NULLHANDLE));
    if (hwnd == HWND_DESKTOP)
        return WinGetScreenPS(HWND_DESKTOP);
    PaintPS record;
    HPS hps = makePS(hwnd, RECTL{0, 0, w->cx, w->cy}, record);
    if (!hps)
        return fail(PMERR_NO_MEMORY, HPS(NULLHANDLE));
    std::lock_guard g(gPsLock);
    gPaintPS[hps] = record;
    return hps;
}

// Gives a PS of desktop size over the scratch surface with an empty clip: it serves for queries,
// as in WinInvalidateRegion, but nothing drawn on it shows.
HPS APIENTRY WinGetScreenPS(HWND)
{
    SIZEL s = pm::win::desktopSize();
    HPS hps = pm::gpi::createWindowPS(HWND_DESKTOP, scratchSurface(), POINTL{0, 0}, s, 1, {RECTL{0, 0, 0, 0}}, 1.0);
    if (!hps)
        return fail(PMERR_NO_MEMORY, HPS(NULLHANDLE));
    std::lock_guard g(gPsLock);
    gPaintPS[hps] = PaintPS{HWND_DESKTOP, NULLHANDLE, RECTL{0, 0, 0, 0}};
    return hps;
}

BOOL APIENTRY WinReleasePS(HPS hps)
{
    return WinEndPaint(hps);
}

BOOL APIENTRY WinInvalidateRect(HWND hwnd, PRECTL prcl, BOOL fIncludeChildren)
{
    // For the desktop or a null handle, prcl and fIncludeChildren are ignored and each top-level
    // window is invalidated in full.
    if (hwnd == HWND_DESKTOP || hwnd == NULLHANDLE) {
        for (const WindowPtr& w : allWindows())
            if (w->parent == HWND_DESKTOP)
                invalidate(w->hwnd, nullptr, TRUE);
        return TRUE;
    }
    if (!findWindow(hwnd))
        return fail(PMERR_INVALID_HWND, BOOL(FALSE));
    invalidate(hwnd, prcl, fIncludeChildren != 0);
    return TRUE;
}

BOOL APIENTRY WinInvalidateRegion(HWND hwnd, HRGN hrgn, BOOL fIncludeChildren)
{
    // No region handle means the whole window, while an empty region, RGN_NULL below, means
    // nothing at all.
    if (!hrgn)
        return WinInvalidateRect(hwnd, nullptr, fIncludeChildren);
    // The screen PS is needed only to ask for the region's box. It is released before the result
    // is judged, so the error path leaks nothing.
    HPS hps = WinGetScreenPS(HWND_DESKTOP);
    RECTL box{0, 0, 0, 0};
    LONG kind = GpiQueryRegionBox(hps, hrgn, &box);
    WinReleasePS(hps);
    if (kind == RGN_ERROR)
        return fail(PMERR_INVALID_PARAMETER, BOOL(FALSE));
    if (kind == RGN_NULL)
        return TRUE;
    return WinInvalidateRect(hwnd, &box, fIncludeChildren);
}

BOOL APIENTRY WinValidateRect(HWND hwnd, PRECTL prcl, BOOL fIncludeChildren)
{
    WindowPtr w = findWindow(hwnd);
    if (!w)
        return fail(PMERR_INVALID_HWND, BOOL(FALSE));
    TableGuard g(tableLock());
    // Recursive, with r moved into each child's coordinates on the way down; a null r validates
    // without comparing.
    std::function<void(Window&, const RECTL*)> validate = [&](Window& win, const RECTL* r) {
        // Validating {0,0,100,50} leaves an update of {0,0,100,100} as it is: the window may paint
        // too much rather than too little.
        if (win.hasUpdate) {
            // With a bounding box, only a cover of the whole box validates it.
            if (!r || (r->xLeft <= win.update.xLeft && r->yBottom <= win.update.yBottom &&
                       r->xRight >= win.update.xRight && r->yTop >= win.update.yTop))
                setUpdate(win, false);
        }
        if (!fIncludeChildren)
            return;
        for (HWND c : win.children)
            if (WindowPtr cw = findWindow(c)) {
                if (r) {
                    RECTL cr = offset(*r, -cw->x, -cw->y);
                    validate(*cw, &cr);
                } else {
                    validate(*cw, nullptr);
                }
            }
    };
    validate(*w, prcl);
    return TRUE;
}

// Only looks: the region stays pending, and the rectangle is all zeros when there is none.
BOOL APIENTRY WinQueryUpdateRect(HWND hwnd, PRECTL prcl)
{
    WindowPtr w = findWindow(hwnd);
    if (!w)
        return fail(PMERR_INVALID_HWND, BOOL(FALSE));
    TableGuard g(tableLock());
    if (prcl)
        *prcl = w->hasUpdate ? w->update : RECTL{0, 0, 0, 0};
    return w->hasUpdate;
}

// Sends WM_PAINT straight to the window procedures for hwnd and its descendants, until none has a
// region left. Only windows of the calling thread's queue are painted.
BOOL APIENTRY WinUpdateWindow(HWND hwnd)
{
    WindowPtr w = findWindow(hwnd);
    if (!w)
        return fail(PMERR_INVALID_HWND, BOOL(FALSE));
    Queue* q = currentQueue();
    if (!q)
        return fail(PMERR_NO_MSG_QUEUE, BOOL(FALSE));
    for (int guard = 0; guard < 100000; ++guard) {
        HWND h = nextWindowToPaint(q, hwnd);
        if (!h)
            break;
        callWindowProc(h, WM_PAINT, nullptr, nullptr);
        // A window that does not validate would come back for ever.
        TableGuard g(tableLock());
        // Looked up again because the procedure may have destroyed the window.
        if (WindowPtr pw = findWindow(h))
            setUpdate(*pw, false);
    }
    // Only the UI queue's thread presents directly; on others, markDirty has already signalled the
    // UI queue.
    if (q->ui)
        flushPresents();
    return TRUE;
}

BOOL APIENTRY WinEnableWindowUpdate(HWND hwnd, BOOL fEnable)
{
    WindowPtr w = findWindow(hwnd);
    if (!w || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT)
        return fail(PMERR_INVALID_HWND, BOOL(FALSE));
    {
        TableGuard g(tableLock());
        // A top-level window stays visible and is only locked, which makes visibleRect empty for
        // it and all its descendants. Other windows lose WS_VISIBLE instead.
        if (w->parent == HWND_DESKTOP) {
            w->updateLocked = !fEnable;
        } else if (fEnable) {
            w->style |= WS_VISIBLE;
        } else {
            // As PM does: the window stays where it is but draws nothing.
            w->style &= ~WS_VISIBLE;
        }
    }
    // Drawing done while updates were off went to the scratch surface, so the whole window is
    // painted again.
    if (fEnable)
        invalidate(hwnd, nullptr, TRUE);
    return TRUE;
}

BOOL APIENTRY WinLockWindowUpdate(HWND, HWND hwndLockUpdate)
{
    // One window is locked at a time: the previous one is released and repainted first, and a null
    // hwndLockUpdate stops after that.
    if (gLockedUpdate && findWindow(gLockedUpdate)) {
        WindowPtr w = findWindow(gLockedUpdate);
        {
            TableGuard g(tableLock());
            w->updateLocked = false;
        }
        invalidate(gLockedUpdate, nullptr, TRUE);
    }
    gLockedUpdate = NULLHANDLE;
    if (!hwndLockUpdate)
        return TRUE;
    // The lock goes on the top-level window, even when a child is named.
    HWND top = topLevelOf(hwndLockUpdate);
    WindowPtr t = findWindow(top);
    if (!t)
        return fail(PMERR_INVALID_HWND, BOOL(FALSE));
    TableGuard g(tableLock());
    t->updateLocked = true;
    gLockedUpdate = top;
    return TRUE;
}

// Moves no pixels. It shifts the children if asked and invalidates the area, so the window must
// draw its contents at the new scroll position.
LONG APIENTRY WinScrollWindow(HWND hwnd, LONG dx, LONG dy, PRECTL prclScroll, PRECTL prclClip, HRGN,
                              PRECTL prclUpdate, ULONG rgfsw)
{
    WindowPtr w = findWindow(hwnd);
    if (!w)
        return fail(PMERR_INVALID_HWND, LONG(RGN_ERROR));
    RECTL area = prclScroll ? *prclScroll : RECTL{0, 0, w->cx, w->cy};
    if (prclClip)
        area = intersect(area, *prclClip);
    if (rgfsw & SW_SCROLLCHILDREN) {
        std::vector<HWND> kids;
        {
            TableGuard g(tableLock());
            // Works on a copy, so the lock is not held across WinSetWindowPos and a change to the
            // list cannot upset the loop.
            kids = w->children;
        }
        for (HWND c : kids) {
            SWP swp;
            if (WinQueryWindowPos(c, &swp))
                WinSetWindowPos(c, NULLHANDLE, swp.x + dx, swp.y + dy, 0, 0, SWP_MOVE | SWP_NOADJUST);
        }
    }
    // Everything scrolled is drawn again: simple, and cheap at our sizes.
    invalidate(hwnd, &area, (rgfsw & SW_SCROLLCHILDREN) != 0);
    if (prclUpdate)
        *prclUpdate = area;
    return isEmpty(area) ? RGN_NULL : RGN_RECT;
}

}  // extern "C"
