// Focus, activation and mouse capture.
//
// A focus change sends, in this order: WM_SETFOCUS(new, FALSE) to the
// window losing the focus and WM_ACTIVATE(FALSE) to the top-level window
// losing activation (WinQueryFocus still names the old focus for both);
// WM_ACTIVATE(TRUE) to the one gaining it; and
// WM_SETFOCUS(old, TRUE) to the window gaining the focus, unless an
// activation handler moved the focus elsewhere meanwhile.
#include <cstring>

#include "display/display_driver.h"
#include "win/WinInternal.h"

namespace pm::win {

namespace {

HWND gFocus = NULLHANDLE;
HWND gActive = NULLHANDLE;
HWND gCapture = NULLHANDLE;

void setFrameFlag(HWND hwnd, USHORT flag, bool on)
{
    WindowPtr w = findWindow(hwnd);
    if (!w || w->cls->name != WC_FRAME || w->words.size() < size_t(QWS_FLAGS + 2))
        return;
    USHORT v;
    std::memcpy(&v, w->words.data() + QWS_FLAGS, sizeof v);
    v = on ? USHORT(v | flag) : USHORT(v & ~flag);
    std::memcpy(w->words.data() + QWS_FLAGS, &v, sizeof v);
}

void saveFocusIn(HWND frame, HWND focus)
{
    WindowPtr w = findWindow(frame);
    if (!w || w->cls->name != WC_FRAME || w->words.size() < size_t(QWL_HWNDFOCUSSAVE + sizeof(HWND)))
        return;
    if (focus && focus != frame && WinIsChild(focus, frame))
        std::memcpy(w->words.data() + QWL_HWNDFOCUSSAVE, &focus, sizeof focus);
}

bool focusChange(HWND newFocus, ULONG fl)
{
    HWND oldFocus, oldActive, newActive;
    {
        TableGuard g(tableLock());
        oldFocus = gFocus;
        oldActive = gActive;
        newActive = newFocus ? topLevelOf(newFocus) : NULLHANDLE;
        if (fl & FC_NOSETACTIVE)
            newActive = oldActive;
        if (oldFocus == newFocus && oldActive == newActive)
            return true;
        if (newActive != oldActive && oldActive)
            saveFocusIn(oldActive, oldFocus);
    }
    // The losing side hears of it while the focus is still its own, so a
    // frame can note which of its windows had it.
    if (oldFocus && oldFocus != newFocus && !(fl & FC_NOLOSEFOCUS) && findWindow(oldFocus))
        WinSendMsg(oldFocus, WM_SETFOCUS, MPFROMHWND(newFocus), MPFROMSHORT(FALSE));
    if (newActive != oldActive && oldActive && findWindow(oldActive) && !(fl & FC_NOLOSEACTIVE)) {
        {
            TableGuard g(tableLock());
            setFrameFlag(oldActive, FF_ACTIVE, false);
        }
        WinSendMsg(oldActive, WM_ACTIVATE, MPFROMSHORT(FALSE), MPFROMHWND(newActive));
    }
    {
        TableGuard g(tableLock());
        gFocus = newFocus && findWindow(newFocus) ? newFocus : NULLHANDLE;
        gActive = newActive && findWindow(newActive) ? newActive : NULLHANDLE;
        newFocus = gFocus;
        newActive = gActive;
    }
    if (newActive != oldActive && newActive) {
        {
            TableGuard g(tableLock());
            setFrameFlag(newActive, FF_ACTIVE, true);
        }
        WindowPtr w = findWindow(newActive);
        if (w && w->onHost && onUiThread())
            pm::displayDriver().activateTopLevel(newActive);
        WinSendMsg(newActive, WM_ACTIVATE, MPFROMSHORT(TRUE), MPFROMHWND(oldActive));
    }
    bool stillOurs;
    {
        TableGuard g(tableLock());
        stillOurs = gFocus == newFocus;
    }
    if (stillOurs && newFocus && !(fl & FC_NOSETFOCUS) && findWindow(newFocus))
        WinSendMsg(newFocus, WM_SETFOCUS, MPFROMHWND(oldFocus), MPFROMSHORT(TRUE));
    return true;
}

}  // namespace

HWND focusWindow()
{
    TableGuard g(tableLock());
    return gFocus;
}

HWND activeWindow()
{
    TableGuard g(tableLock());
    return gActive;
}

HWND captureWindow()
{
    TableGuard g(tableLock());
    return gCapture;
}

void windowDestroyed(HWND hwnd)
{
    stopTimersOf(hwnd);
    HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    bool hadFocus, wasActive;
    {
        TableGuard g(tableLock());
        if (gCapture == hwnd || (gCapture && WinIsChild(gCapture, hwnd)))
            gCapture = NULLHANDLE;
        hadFocus = gFocus && (gFocus == hwnd || WinIsChild(gFocus, hwnd));
        wasActive = gActive == hwnd;
    }
    if (wasActive) {
        // The owner takes over, as when a dialog goes away.
        HWND next = owner ? topLevelOf(owner) : NULLHANDLE;
        if (next && next != hwnd && isShowing(next) && isEnabledChain(next))
            WinSetActiveWindow(HWND_DESKTOP, next);
        else
            focusChange(NULLHANDLE, 0);
    } else if (hadFocus) {
        HWND parent = WinQueryWindow(hwnd, QW_PARENT);
        focusChange(parent != HWND_DESKTOP && parent != HWND_OBJECT ? parent : NULLHANDLE, FC_NOSETACTIVE);
    }
    {
        TableGuard g(tableLock());
        if (gFocus == hwnd)
            gFocus = NULLHANDLE;
        if (gActive == hwnd)
            gActive = NULLHANDLE;
    }
}

}  // namespace pm::win

using namespace pm::win;

extern "C" {

BOOL APIENTRY WinSetFocus(HWND, HWND hwndSetFocus)
{
    return WinFocusChange(HWND_DESKTOP, hwndSetFocus, 0);
}

HWND APIENTRY WinQueryFocus(HWND)
{
    return focusWindow();
}

BOOL APIENTRY WinFocusChange(HWND, HWND hwndSetFocus, ULONG flFocusChange)
{
    if (hwndSetFocus == HWND_DESKTOP)
        hwndSetFocus = NULLHANDLE;
    if (hwndSetFocus && !findWindow(hwndSetFocus))
        return fail(PMERR_INVALID_HWND, BOOL(FALSE));
    return focusChange(hwndSetFocus, flFocusChange);
}

BOOL APIENTRY WinSetActiveWindow(HWND, HWND hwnd)
{
    if (hwnd == HWND_DESKTOP)
        hwnd = NULLHANDLE;
    if (hwnd && !findWindow(hwnd))
        return fail(PMERR_INVALID_HWND, BOOL(FALSE));
    HWND top = hwnd ? topLevelOf(hwnd) : NULLHANDLE;
    if (hwnd && !top)
        return fail(PMERR_INVALID_HWND, BOOL(FALSE));
    if (top && top == activeWindow())
        return TRUE;
    // The frame gets the focus first; its activation handler hands it on
    // to the window it saved.
    return focusChange(top, 0);
}

HWND APIENTRY WinQueryActiveWindow(HWND)
{
    return activeWindow();
}

BOOL APIENTRY WinSetCapture(HWND, HWND hwnd)
{
    if (hwnd == HWND_DESKTOP)
        hwnd = NULLHANDLE;
    if (hwnd && !findWindow(hwnd))
        return fail(PMERR_INVALID_HWND, BOOL(FALSE));
    TableGuard g(tableLock());
    gCapture = hwnd;
    return TRUE;
}

HWND APIENTRY WinQueryCapture(HWND)
{
    return captureWindow();
}

}  // extern "C"
