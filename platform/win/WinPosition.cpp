// Window positions: WinSetWindowPos and its messages (WM_ADJUSTWINDOWPOS,
// WM_SHOW, WM_WINDOWPOSCHANGED, then WM_SIZE and WM_MOVE from the default
// procedure), queries, point mapping and frame rectangles.
#include <algorithm>
#include <cstring>

#include "display/display_driver.h"
#include "win/WinInternal.h"

namespace pm::win {

// Changes and reports window positions. WinSetWindowPos works out a minimize, maximize or restore,
// lets the window adjust the request, stores the result under the table lock, and then sends
// messages, updates the host window or invalidates areas according to what really changed. Its
// messages go out with the lock released, since their handlers may run on another thread. The
// queries read the same stored fields, while the desktop's size comes from desktopSize.
void linkToParent(Window& w, HWND insertBehind);

// Set while the host itself moved a window, so the move is not echoed.
thread_local bool tMoveFromHost = false;

// Only the UI thread asks the driver, and each answer is kept for the other threads. Until there
// is one, they get 1280 by 1024.
SIZEL desktopSize()
{
    static std::mutex lock;
    static SIZEL cached{0, 0};
    if (onUiThread()) {
        SIZEL s = pm::displayDriver().desktopSize();
        std::lock_guard g(lock);
        cached = s;
        return s;
    }
    std::lock_guard g(lock);
    return cached.cx > 0 ? cached : SIZEL{1280, 1024};
}

namespace {

// Turns the state flags into style bits and, where needed, a new rectangle in swp. If several
// flags are set, maximize wins over minimize, and minimize over restore. The caller holds the
// table lock.
void applyMinMax(Window& w, SWP& swp)
{
    // The size check makes sure the window words reach past the last of the four saved values.
    bool frame = w.cls->name == WC_FRAME && w.words.size() >= size_t(QWS_CYRESTORE + 2);
    auto saveRestore = [&] {
        // A window already minimized or maximized keeps its earlier saved rectangle; otherwise
        // going from maximized to minimized would lose the normal size.
        if (!frame || (w.style & (WS_MINIMIZED | WS_MAXIMIZED)))
            return;
        // Stored as 16 bits and read back as SHORT, so a negative position survives: -8 is stored
        // as 65528 and returns as -8.
        USHORT v[4] = {USHORT(w.x), USHORT(w.y), USHORT(w.cx), USHORT(w.cy)};
        std::memcpy(w.words.data() + QWS_XRESTORE, v, sizeof v);
    };
    if (swp.fl & SWP_MAXIMIZE) {
        saveRestore();
        // The window's own size stands if the parent cannot be found.
        SIZEL area{w.cx, w.cy};
        if (w.parent == HWND_DESKTOP) {
            area = desktopSize();
        } else if (WindowPtr p = findWindow(w.parent)) {
            area = SIZEL{p->cx, p->cy};
        }
        w.style = (w.style & ~WS_MINIMIZED) | WS_MAXIMIZED;
        swp.x = 0;
        swp.y = 0;
        swp.cx = area.cx;
        swp.cy = area.cy;
        // Without these flags WinSetWindowPos would ignore the rectangle just filled in.
        swp.fl |= SWP_MOVE | SWP_SIZE;
    } else if (swp.fl & SWP_MINIMIZE) {
        saveRestore();
        // Minimizing sets only the style here; the rectangle changes only if the request also has
        // SWP_MOVE or SWP_SIZE.
        w.style = (w.style & ~WS_MAXIMIZED) | WS_MINIMIZED;
    } else if (swp.fl & SWP_RESTORE) {
        if (frame && (w.style & (WS_MINIMIZED | WS_MAXIMIZED))) {
            SHORT v[4];
            std::memcpy(v, w.words.data() + QWS_XRESTORE, sizeof v);
            // A width or height that is not positive counts as nothing saved, and the window stays
            // where it is.
            if (v[2] > 0 && v[3] > 0) {
                swp.x = v[0];
                swp.y = v[1];
                swp.cx = v[2];
                swp.cy = v[3];
                swp.fl |= SWP_MOVE | SWP_SIZE;
            }
        }
        w.style &= ~(WS_MINIMIZED | WS_MAXIMIZED);
    }
}

// Returns only after fn has run, on either route, so callers may capture locals by reference.
void onUi(const std::function<void()>& fn)
{
    if (onUiThread())
        fn();
    else
        pm::ui::runOnUiThread(fn);
}

}  // namespace

}  // namespace pm::win

using namespace pm::win;

extern "C" {

BOOL APIENTRY WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl)
{
    WindowPtr w = findWindow(hwnd);
    if (!w || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT)
        return fail(PMERR_INVALID_HWND, BOOL(FALSE));
    // SWP holds height before width and y before x, hence the swapped order.
    SWP swp{fl, cy, cx, y, x, hwndInsertBehind, hwnd, 0, 0};
    if (fl & (SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE)) {
        TableGuard g(tableLock());
        applyMinMax(*w, swp);
    }
    // The handler may edit swp, flags included, so the code below reads swp.fl and not fl.
    if (!(swp.fl & SWP_NOADJUST) && (swp.fl & (SWP_SIZE | SWP_MOVE)))
        WinSendMsg(hwnd, WM_ADJUSTWINDOWPOS, &swp, nullptr);

    SWP old{};
    bool wasVisible, isVisible, moved = false, sized = false, reordered = false;
    HWND parent;
    {
        TableGuard g(tableLock());
        // Taken after the adjust message, whose handler may itself have changed the window.
        old = SWP{0, w->cy, w->cx, w->y, w->x, NULLHANDLE, hwnd, 0, 0};
        wasVisible = (w->style & WS_VISIBLE) != 0;
        if (swp.fl & SWP_SIZE) {
            // Negative sizes become 0: a request for -5 on a window already 0 wide does not count
            // as sized.
            swp.cx = std::max<LONG>(swp.cx, 0);
            swp.cy = std::max<LONG>(swp.cy, 0);
            sized = swp.cx != w->cx || swp.cy != w->cy;
            w->cx = swp.cx;
            w->cy = swp.cy;
        }
        if (swp.fl & SWP_MOVE) {
            moved = swp.x != w->x || swp.y != w->y;
            w->x = swp.x;
            w->y = swp.y;
        }
        // A window cannot be placed behind itself, so such a request leaves the order alone.
        if ((swp.fl & SWP_ZORDER) && swp.hwndInsertBehind != hwnd) {
            linkToParent(*w, swp.hwndInsertBehind);
            reordered = true;
        }
        if (swp.fl & SWP_SHOW)
            w->style |= WS_VISIBLE;
        // Tested after SWP_SHOW, so hiding wins when both are set.
        if (swp.fl & SWP_HIDE)
            w->style &= ~WS_VISIBLE;
        isVisible = (w->style & WS_VISIBLE) != 0;
        parent = w->parent;
        // Fills in the parts not asked for, so the rectangle and messages below carry the window's
        // full position.
        swp.x = w->x;
        swp.y = w->y;
        swp.cx = w->cx;
        swp.cy = w->cy;
    }

    if (wasVisible != isVisible)
        WinSendMsg(hwnd, WM_SHOW, MPFROMSHORT(isVisible), nullptr);

    // Showing or hiding takes precedence over moving, and a top-level window that stays hidden is
    // moved without telling the driver.
    if (parent == HWND_DESKTOP) {
        if (isVisible && !wasVisible) {
            topLevelShown(hwnd);
        } else if (!isVisible && wasVisible) {
            topLevelHidden(hwnd);
            // Popups (a combo box's list) give the focus back themselves.
            if (isFrame(hwnd))
                topLevelLeaving(hwnd);
        } else if (isVisible && (moved || sized)) {
            if (sized)
                topLevelResized(hwnd);
            if (!tMoveFromHost) {
                RECTL r{swp.x, swp.y, swp.x + swp.cx, swp.y + swp.cy};
                onUi([&] { pm::displayDriver().moveTopLevel(hwnd, r); });
            }
        }
    } else if (parent != HWND_OBJECT && !(swp.fl & SWP_NOREDRAW)) {
        // The parent repaints what the window used to cover: at x 10 and 100 wide, that is 10 to
        // 110, wherever the window is now.
        if (wasVisible && (moved || sized || !isVisible)) {
            RECTL r{old.x, old.y, old.x + old.cx, old.y + old.cy};
            invalidate(parent, &r, TRUE);
        }
        if (isVisible && (moved || sized || !wasVisible || reordered))
            invalidate(hwnd, nullptr, TRUE);
    }

    if (swp.fl & SWP_ACTIVATE) {
        HWND top = topLevelOf(hwnd);
        // Activation goes to the enclosing top-level window, even when a child was named.
        if (top)
            WinSetActiveWindow(HWND_DESKTOP, top);
    } else if ((swp.fl & SWP_DEACTIVATE) && activeWindow() == topLevelOf(hwnd)) {
        WinSetActiveWindow(HWND_DESKTOP, NULLHANDLE);
    }

    // SWP_NOADJUST gets the message even if nothing changed. The new position comes first in the
    // pair, the old one second.
    if (moved || sized || reordered || wasVisible != isVisible || (swp.fl & SWP_NOADJUST)) {
        SWP pair[2] = {swp, old};
        WinSendMsg(hwnd, WM_WINDOWPOSCHANGED, pair, MPFROMLONG(swp.fl));
    }
    return TRUE;
}

// Entries are applied one by one, each with its messages, and a failure does not stop the rest; it
// only makes the result FALSE. A null array is accepted with a count of 0.
BOOL APIENTRY WinSetMultWindowPos(HAB, PSWP pswp, ULONG cswp)
{
    if (!pswp && cswp)
        return fail(PMERR_INVALID_PARAMETER, BOOL(FALSE));
    BOOL ok = TRUE;
    for (ULONG i = 0; i < cswp; ++i) {
        const SWP& s = pswp[i];
        if (!WinSetWindowPos(s.hwnd, s.hwndInsertBehind, s.x, s.y, s.cx, s.cy, s.fl))
            ok = FALSE;
    }
    return ok;
}

BOOL APIENTRY WinQueryWindowPos(HWND hwnd, PSWP pswp)
{
    if (!pswp)
        return fail(PMERR_INVALID_PARAMETER, BOOL(FALSE));
    if (hwnd == HWND_DESKTOP) {
        SIZEL s = desktopSize();
        *pswp = SWP{SWP_SHOW, s.cy, s.cx, 0, 0, NULLHANDLE, HWND_DESKTOP, 0, 0};
        return TRUE;
    }
    TableGuard g(tableLock());
    WindowPtr w = findWindow(hwnd);
    if (!w)
        return fail(PMERR_INVALID_HWND, BOOL(FALSE));
    ULONG fl = (w->style & WS_VISIBLE) ? SWP_SHOW : SWP_HIDE;
    if (w->style & WS_MINIMIZED)
        fl |= SWP_MINIMIZE;
    if (w->style & WS_MAXIMIZED)
        fl |= SWP_MAXIMIZE;
    HWND above = NULLHANDLE;
    if (WindowPtr p = findWindow(w->parent)) {
        auto it = std::find(p->children.begin(), p->children.end(), hwnd);
        // The window in front is the previous entry in the parent's list: the third child reports
        // the second, and the first reports HWND_TOP.
        above = (it == p->children.begin() || it == p->children.end()) ? HWND(HWND_TOP) : *(it - 1);
    }
    *pswp = SWP{fl, w->cy, w->cx, w->y, w->x, above, hwnd, 0, 0};
    return TRUE;
}

// The rectangle is in the window's own coordinates, so it starts at 0, 0 wherever the window lies.
BOOL APIENTRY WinQueryWindowRect(HWND hwnd, PRECTL prclDest)
{
    if (!prclDest)
        return fail(PMERR_INVALID_PARAMETER, BOOL(FALSE));
    if (hwnd == HWND_DESKTOP) {
        SIZEL s = desktopSize();
        *prclDest = RECTL{0, 0, s.cx, s.cy};
        return TRUE;
    }
    TableGuard g(tableLock());
    WindowPtr w = findWindow(hwnd);
    if (!w)
        return fail(PMERR_INVALID_HWND, BOOL(FALSE));
    *prclDest = RECTL{0, 0, w->cx, w->cy};
    return TRUE;
}

BOOL APIENTRY WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL prgptl, LONG cwpt)
{
    if (hwndFrom == NULLHANDLE)
        hwndFrom = HWND_DESKTOP;
    if (hwndTo == NULLHANDLE)
        hwndTo = HWND_DESKTOP;
    if (!findWindow(hwndFrom) || !findWindow(hwndTo))
        return fail(PMERR_INVALID_HWND, BOOL(FALSE));
    if (cwpt < 0 || (cwpt > 0 && !prgptl))
        return fail(PMERR_INVALID_PARAMETER, BOOL(FALSE));
    // Both origins are on the desktop, so their difference converts each point: from a window at x
    // 100 to one at x 30, 5 becomes 75.
    POINTL a = originOnDesktop(hwndFrom), b = originOnDesktop(hwndTo);
    for (LONG i = 0; i < cwpt; ++i) {
        prgptl[i].x += a.x - b.x;
        prgptl[i].y += a.y - b.y;
    }
    return TRUE;
}

BOOL APIENTRY WinCalcFrameRect(HWND hwndFrame, PRECTL prcl, BOOL fClient)
{
    if (!prcl)
        return fail(PMERR_INVALID_PARAMETER, BOOL(FALSE));
    if (!findWindow(hwndFrame))
        return fail(PMERR_INVALID_HWND, BOOL(FALSE));
    // The frame's procedure does the calculation in prcl, and a zero answer from it is returned as
    // FALSE.
    return WinSendMsg(hwndFrame, WM_CALCFRAMERECT, prcl, MPFROMSHORT(fClient)) != nullptr;
}

}  // extern "C"
