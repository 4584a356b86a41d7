// The default window procedure.
#include <algorithm>
#include <cstring>

#include "display/display_driver.h"
#include "pmgpi.h"
#include "win/WinInternal.h"

using namespace pm::win;

namespace {

// Gives windows their fallback behaviour for messages their own procedures leave alone.
// WinDefWindowProc switches on the message: text queries and changes go to the two helpers, which
// touch the window record only under the table lock, while a position change fans out into WM_SIZE
// and WM_MOVE. Keys, help requests and the choice of pointer are passed to the owner window by a
// nested WinSendMsg. Messages without a case return null.
MRESULT setWindowParams(HWND hwnd, const WNDPARAMS* wp)
{
    if (!wp)
        return MRFROMSHORT(FALSE);
    if (wp->fsStatus & WPM_TEXT) {
        bool topLevelOnHost;
        // strnlen stops at cchText, so pszText need not be terminated: "Hello" with cchText 3
        // stores "Hel".
        std::string text = wp->pszText ? std::string(wp->pszText, strnlen(wp->pszText, wp->cchText)) : "";
        {
            TableGuard g(tableLock());
            WindowPtr w = findWindow(hwnd);
            if (!w)
                return MRFROMSHORT(FALSE);
            w->text = text;
            topLevelOnHost = w->onHost && w->parent == HWND_DESKTOP;
        }
        // Runs after the table lock is released, because the hop to the UI thread may wait for a
        // thread that needs that lock.
        if (topLevelOnHost) {
            if (onUiThread())
                pm::displayDriver().setTitle(hwnd, text);
            else
                pm::ui::runOnUiThread([&] { pm::displayDriver().setTitle(hwnd, text); });
        }
        invalidate(hwnd, nullptr, FALSE);
    }
    return MRFROMSHORT(TRUE);
}

MRESULT queryWindowParams(HWND hwnd, WNDPARAMS* wp)
{
    if (!wp)
        return MRFROMSHORT(FALSE);
    std::string text;
    {
        TableGuard g(tableLock());
        WindowPtr w = findWindow(hwnd);
        if (!w)
            return MRFROMSHORT(FALSE);
        text = w->text;
    }
    if (wp->fsStatus & WPM_TEXT) {
        if (wp->pszText && wp->cchText > 0) {
            // One byte is kept for the terminator: "Hello" with cchText 4 copies 3 bytes and gives
            // "Hel".
            size_t n = std::min<size_t>(text.size(), wp->cchText - 1);
            std::memcpy(wp->pszText, text.data(), n);
            wp->pszText[n] = '\0';
        }
    }
    // Must follow the copy, since cchText is the buffer size on entry and the full text length on
    // return.
    if (wp->fsStatus & WPM_CCHTEXT)
        wp->cchText = ULONG(text.size());
    if (wp->fsStatus & WPM_CBCTLDATA)
        wp->cbCtlData = 0;
    if (wp->fsStatus & WPM_CBPRESPARAMS)
        wp->cbPresParams = 0;
    return MRFROMSHORT(TRUE);
}

}  // namespace

extern "C" MRESULT APIENTRY WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_SETWINDOWPARAMS:
        return setWindowParams(hwnd, static_cast<const WNDPARAMS*>(mp1));
    case WM_QUERYWINDOWPARAMS:
        return queryWindowParams(hwnd, static_cast<WNDPARAMS*>(mp1));
    case WM_WINDOWPOSCHANGED: {
        auto* swp = static_cast<const SWP*>(mp1);
        if (!swp)
            return nullptr;
        // swp[0] holds the new position and swp[1] the old; WM_SIZE carries the old size first.
        if (swp[0].cx != swp[1].cx || swp[0].cy != swp[1].cy)
            WinSendMsg(hwnd, WM_SIZE, MPFROM2SHORT(swp[1].cx, swp[1].cy), MPFROM2SHORT(swp[0].cx, swp[0].cy));
        // Looked up only after WM_SIZE, whose handler may have destroyed the window.
        WindowPtr w = findWindow(hwnd);
        if (w && (w->cls->style & CS_MOVENOTIFY) && (swp[0].x != swp[1].x || swp[0].y != swp[1].y))
            WinSendMsg(hwnd, WM_MOVE, nullptr, nullptr);
        return nullptr;
    }
    case WM_PAINT: {
        // The empty begin and end pair validates the update region; otherwise WM_PAINT would keep
        // coming back.
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
        WinEndPaint(hps);
        return nullptr;
    }
    case WM_CLOSE:
        WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
        return nullptr;
    case WM_HITTEST:
        return MRFROMLONG(WinIsWindowEnabled(hwnd) ? HT_NORMAL : HT_ERROR);
    case WM_CONTROLPOINTER:
        return mp2;
    case WM_MOUSEMOVE: {
        // The owner may want another pointer over this window.
        HPOINTER arrow = WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE);
        HWND owner = WinQueryWindow(hwnd, QW_OWNER);
        HPOINTER p = arrow;
        if (owner)
            p = HPOINTER(WinSendMsg(owner, WM_CONTROLPOINTER, MPFROMSHORT(WinQueryWindowUShort(hwnd, QWS_ID)),
                                    reinterpret_cast<MPARAM>(arrow)));
        WinSetPointer(HWND_DESKTOP, p ? p : arrow);
        return MRFROMSHORT(TRUE);
    }
    case WM_CHAR:
    case WM_HELP: {
        // Unhandled keys and help requests travel up to the owner.
        HWND owner = WinQueryWindow(hwnd, QW_OWNER);
        // An owner that is the window itself would make this send recurse without end.
        if (owner && owner != hwnd)
            return WinSendMsg(owner, msg, mp1, mp2);
        return nullptr;
    }
    case WM_PRESPARAMCHANGED:
        invalidate(hwnd, nullptr, FALSE);
        return nullptr;
    case WM_QUERYCONVERTPOS:
        return MRFROMSHORT(1);  // no conversion window here
    case WM_MATCHMNEMONIC:
    case WM_QUERYDLGCODE:
    case WM_ERASEBACKGROUND:
    case WM_TRANSLATEACCEL:
        return nullptr;
    default:
        return nullptr;
    }
}
