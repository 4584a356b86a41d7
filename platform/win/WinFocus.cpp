// Focus, activation and mouse capture.
//
// A focus change sends, in this order: WM_SETFOCUS(new, FALSE) to the
// window losing the focus and WM_ACTIVATE(FALSE) to the top-level window
// losing activation (WinQueryFocus still names the old focus for both);
// WM_ACTIVATE(TRUE) to the one gaining it; and
// WM_SETFOCUS(old, TRUE) to the window gaining the focus, unless an
// activation handler moved the focus elsewhere meanwhile.
#include <algorithm>
#include <cstring>
#include <vector>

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

namespace {

// Whether activation can go to this top-level window: a frame or dialog
// that is showing, enabled and not on its way out.
bool canTakeActivation(HWND top, HWND leaving)
{
    if (!top || top == leaving || !isFrame(top) || !isShowing(top) || !isEnabledChain(top))
        return false;
    WindowPtr w = findWindow(top);
    return w && !w->destroying;
}

// Who takes over from an active top-level window going out of sight: its
// owner's top-level window, else the first top-level window below it in
// z-order, else the topmost one left, as PM hands activation on. An owner
// still disabled by the modal dialog that leaves takes nothing now: the
// modal loop activates it when it enables it again.
HWND successorOf(HWND leaving)
{
    HWND owner = WinQueryWindow(leaving, QW_OWNER);
    HWND ownerTop = owner ? topLevelOf(owner) : NULLHANDLE;
    if (ownerTop && ownerTop != leaving && isShowing(ownerTop))
        return isEnabledChain(ownerTop) ? ownerTop : NULLHANDLE;
    std::vector<HWND> tops;
    {
        TableGuard g(tableLock());
        if (WindowPtr desktop = findWindow(HWND_DESKTOP))
            tops = desktop->children;
    }
    auto at = std::find(tops.begin(), tops.end(), leaving);
    if (at != tops.end())
        std::rotate(tops.begin(), at, tops.end());  // below it first, then from the top
    for (HWND top : tops)
        if (canTakeActivation(top, leaving))
            return top;
    return NULLHANDLE;
}

}  // namespace

void topLevelLeaving(HWND hwnd)
{
    if (activeWindow() != hwnd)
        return;
    if (HWND next = successorOf(hwnd))
        WinSetActiveWindow(HWND_DESKTOP, next);  // its frame gives the focus back
    else
        focusChange(NULLHANDLE, 0);
}

void windowDestroyed(HWND hwnd)
{
    stopTimersOf(hwnd);
    bool hadFocus;
    {
        TableGuard g(tableLock());
        if (gCapture == hwnd || (gCapture && WinIsChild(gCapture, hwnd)))
            gCapture = NULLHANDLE;
        hadFocus = gFocus && (gFocus == hwnd || WinIsChild(gFocus, hwnd));
    }
    if (activeWindow() == hwnd) {
        topLevelLeaving(hwnd);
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
