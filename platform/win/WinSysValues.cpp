// System values and system colours (the colours live in the theme).
#include <array>
#include <mutex>

#include "controls/Theme.h"
#include "pmgpi.h"
#include "display/display_driver.h"
#include "win/WinInternal.h"

namespace {

// Metrics of the classic look, in pixels.
constexpr LONG kDoubleClickMs = 400;
constexpr LONG kDoubleClickDistance = 4;
constexpr LONG kSizeBorder = 4;
constexpr LONG kScrollBarWidth = 16;
constexpr LONG kBorder = 1;
constexpr LONG kDialogFrame = 3;
constexpr LONG kTitleBar = 20;
constexpr LONG kMinMaxButton = 20;
constexpr LONG kMenuBar = 20;
constexpr LONG kIconSize = 32;
constexpr LONG kPointerSize = 32;

// Guards the two override arrays, which must change together.
std::mutex gLock;
std::array<LONG, SV_CSYSVALUES> gOverrides{};
// Needed beside gOverrides because 0 is a valid override and cannot stand for "not set".
std::array<bool, SV_CSYSVALUES> gOverridden{};

// Gives the value that applies while no override is set. The window argument is ignored.
LONG builtIn(HWND, LONG i)
{
    switch (i) {
    case SV_SWAPBUTTON: return 0;
    case SV_DBLCLKTIME: return kDoubleClickMs;
    case SV_CXDBLCLK:
    case SV_CYDBLCLK: return kDoubleClickDistance;
    case SV_CXSIZEBORDER:
    case SV_CYSIZEBORDER: return kSizeBorder;
    case SV_ALARM: return 1;
    case SV_CURSORRATE: return 500;
    case SV_FIRSTSCROLLRATE: return 200;
    case SV_SCROLLRATE: return 50;
    case SV_WARNINGFREQ: return 1000;
    case SV_NOTEFREQ: return 2000;
    case SV_ERRORFREQ: return 300;
    case SV_WARNINGDURATION:
    case SV_NOTEDURATION:
    case SV_ERRORDURATION: return 100;
    // The desktop size is asked for on each call, so these values follow it when it changes.
    case SV_CXSCREEN:
    case SV_CXFULLSCREEN: return pm::win::desktopSize().cx;
    case SV_CYSCREEN: return pm::win::desktopSize().cy;
    // The height left under a title bar: a desktop 768 high gives 748.
    case SV_CYFULLSCREEN: return pm::win::desktopSize().cy - kTitleBar;
    case SV_CXVSCROLL:
    case SV_CYHSCROLL:
    case SV_CYVSCROLLARROW:
    case SV_CXHSCROLLARROW: return kScrollBarWidth;
    case SV_CXBORDER:
    case SV_CYBORDER: return kBorder;
    case SV_CXDLGFRAME:
    case SV_CYDLGFRAME: return kDialogFrame;
    case SV_CYTITLEBAR: return kTitleBar;
    case SV_CYVSLIDER:
    case SV_CXHSLIDER: return kScrollBarWidth;
    case SV_CXMINMAXBUTTON:
    case SV_CYMINMAXBUTTON: return kMinMaxButton;
    case SV_CYMENU: return kMenuBar;
    case SV_CXICON:
    case SV_CYICON: return kIconSize;
    case SV_CXPOINTER:
    case SV_CYPOINTER: return kPointerSize;
    case SV_CMOUSEBUTTONS: return 3;
    case SV_CTIMERS: return 1024;
    case SV_MOUSEPRESENT: return 1;
    case SV_CXBYTEALIGN:
    case SV_CYBYTEALIGN: return 1;
    case SV_CXMOTIONSTART:
    case SV_CYMOTIONSTART: return 5;
    // An index that is in range but has no case reads as 0, and no error is set.
    default: return 0;
    }
}

}  // namespace

using namespace pm::win;

extern "C" {

LONG APIENTRY WinQuerySysValue(HWND hwndDesktop, LONG iSysValue)
{
    if (iSysValue < 0 || iSysValue >= SV_CSYSVALUES)
        return fail(PMERR_PARAMETER_OUT_OF_RANGE, LONG(0));
    {
        // The lock ends with this block, so builtIn and desktopSize run without it.
        std::lock_guard g(gLock);
        if (gOverridden[size_t(iSysValue)])
            return gOverrides[size_t(iSysValue)];
    }
    return builtIn(hwndDesktop, iSysValue);
}

BOOL APIENTRY WinSetSysValue(HWND, LONG iSysValue, LONG lValue)
{
    // The screen size cannot be overridden, so these two indices always report the real desktop.
    // Other values are stored as given, without a range check.
    if (iSysValue < 0 || iSysValue >= SV_CSYSVALUES || iSysValue == SV_CXSCREEN || iSysValue == SV_CYSCREEN)
        return fail(PMERR_PARAMETER_OUT_OF_RANGE, BOOL(FALSE));
    {
        std::lock_guard g(gLock);
        gOverrides[size_t(iSysValue)] = lValue;
        gOverridden[size_t(iSysValue)] = true;
    }
    return TRUE;
}

LONG APIENTRY WinQuerySysColor(HWND, LONG clr, LONG)
{
    LONG rgb = pm_theme_sys_color(clr);
    // Failure is -1 and not 0, because 0 is a colour: black.
    if (rgb < 0)
        return fail(PMERR_PARAMETER_OUT_OF_RANGE, LONG(-1));
    return rgb;
}

// Entries are applied in order. The first one the theme refuses ends the call: earlier colours
// stay set, and neither the broadcast nor the repaint takes place.
BOOL APIENTRY WinSetSysColors(HWND, ULONG, ULONG flFormat, LONG clrFirst, ULONG cclr, PLONG pclr)
{
    if (cclr && !pclr)
        return fail(PMERR_INVALID_PARAMETER, BOOL(FALSE));
    // LCOLF_INDRGB: (index, colour) pairs; otherwise consecutive indices.
    if (flFormat == LCOLF_INDRGB) {
        // cclr counts array elements, not pairs. With cclr 5 the pairs at 0 and 2 are applied and
        // the last element is ignored.
        for (ULONG i = 0; i + 1 < cclr; i += 2)
            if (!pm_theme_set_sys_color(pclr[i], pclr[i + 1]))
                return fail(PMERR_PARAMETER_OUT_OF_RANGE, BOOL(FALSE));
    } else {
        // With clrFirst 4 and cclr 3, the colours 4, 5 and 6 are set.
        for (ULONG i = 0; i < cclr; ++i)
            if (!pm_theme_set_sys_color(clrFirst + LONG(i), pclr[i]))
                return fail(PMERR_PARAMETER_OUT_OF_RANGE, BOOL(FALSE));
    }
    // Posted, so the caller does not wait for the receiving windows to handle it.
    WinBroadcastMsg(HWND_DESKTOP, WM_SYSCOLORCHANGE, nullptr, nullptr, BMSG_POST);
    WinInvalidateRect(HWND_DESKTOP, nullptr, TRUE);
    return TRUE;
}

}  // extern "C"
