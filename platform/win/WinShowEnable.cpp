// Showing, hiding, enabling and disabling windows.
#include "display/display_driver.h"
#include "win/WinInternal.h"

using namespace pm::win;

extern "C" {

// Changes and reports whether windows are visible and enabled. Showing and hiding are handed to
// WinSetWindowPos, while enabling edits WS_DISABLED under the table lock and sends its
// notifications after releasing it. The visibility queries take the parent chain into account;
// WinIsWindowEnabled looks at the window's own bit alone.
BOOL APIENTRY WinShowWindow(HWND hwnd, BOOL fShow)
{
    return WinSetWindowPos(hwnd, NULLHANDLE, 0, 0, 0, 0, fShow ? SWP_SHOW : SWP_HIDE);
}

BOOL APIENTRY WinEnableWindow(HWND hwnd, BOOL fEnable)
{
    WindowPtr w = findWindow(hwnd);
    if (!w || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT)
        return fail(PMERR_INVALID_HWND, BOOL(FALSE));
    bool changed, topLevel;
    {
        TableGuard g(tableLock());
        bool enabled = !(w->style & WS_DISABLED);
        changed = enabled != bool(fEnable);
        if (fEnable)
            w->style &= ~WS_DISABLED;
        else
            w->style |= WS_DISABLED;
        topLevel = w->parent == HWND_DESKTOP;
    }
    // Setting the state the window already has succeeds without WM_ENABLE or a repaint.
    if (!changed)
        return TRUE;
    // A disabled window must not keep the mouse, so capture is released when the window or one of
    // its descendants holds it.
    if (!fEnable && captureWindow() && (captureWindow() == hwnd || WinIsChild(captureWindow(), hwnd)))
        WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    WinSendMsg(hwnd, WM_ENABLE, MPFROMSHORT(fEnable ? TRUE : FALSE), nullptr);
    if (topLevel && w->onHost && onUiThread())
        pm::displayDriver().enableTopLevel(hwnd, fEnable != 0);
    invalidate(hwnd, nullptr, TRUE);
    return TRUE;
}

BOOL APIENTRY WinIsWindowVisible(HWND hwnd)
{
    if (!findWindow(hwnd))
        return fail(PMERR_INVALID_HWND, BOOL(FALSE));
    return isShowing(hwnd);
}

BOOL APIENTRY WinIsWindowShowing(HWND hwnd)
{
    return WinIsWindowVisible(hwnd);
}

BOOL APIENTRY WinIsWindowEnabled(HWND hwnd)
{
    WindowPtr w = findWindow(hwnd);
    if (!w)
        return fail(PMERR_INVALID_HWND, BOOL(FALSE));
    TableGuard g(tableLock());
    return !(w->style & WS_DISABLED);
}

}  // extern "C"
