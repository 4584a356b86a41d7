// GUIBUTTON: the platform button with the framework's protocol, kind
// names by button type, check state and default properties, and images
// named in the template text.
#include <stdlib.h>
#include <string.h>

#include "gui/controls/GuiControlClass.h"

namespace {

// Wraps the platform button so that it answers the framework's messages as well as its own.
// Creation takes a separate path that learns the platform class, loads an image if the style asks
// for one and passes on an adjusted copy of the create data. Later messages go to the common
// control code first, then to the check and default properties here, and the rest to the generic
// handler. buttonClass is shared by all of these steps and by registration.
constexpr ULONG ButtonTypeMask = 0x0007;
constexpr ULONG PropCheck = GuiPropFirstKind;
constexpr ULONG PropDefault = GuiPropFirstKind + 2;
constexpr USHORT ButtonDataSize = 10;

GuiControlClass buttonClass{"GUIBUTTON", WC_BUTTON, 0, nullptr, 0};

// The mask drops the other style bits, and the plain and automatic variants of a type share a
// name: types 3 and 4 are both "Radio Button".
const char* kindOf(ULONG style) {
    switch (style & ButtonTypeMask) {
        case 0: return "Push Button";
        case 1:
        case 2: return "Checkbox";
        case 3:
        case 4: return "Radio Button";
        case 5:
        case 6: return "3-State Checkbox";
        default: return "User Button";
    }
}

// The image id follows a one-byte marker as decimal digits.
LHANDLE loadNamedImage(HWND owner, ULONG style, const char* text) {
    // Empty text has no marker to skip, and text + 1 would lie past its terminator.
    if (!text || !text[0]) return 0;
    // "#12" gives 12; text without digits after the marker gives 0.
    ULONG id = (ULONG)strtoul(text + 1, nullptr, 10);
    GuiWindow ownerObject;
    if (owner) WinSendMsg(owner, WM_GUIGETWINDOW, 0, MPFROMP(&ownerObject));
    // With both image styles set, the icon wins.
    if (style & BS_ICON) return WinLoadPointer(HWND_DESKTOP, ownerObject.module, id);
    HPS hps = WinGetScreenPS(HWND_DESKTOP);
    HBITMAP bitmap = GpiLoadBitmap(hps, ownerObject.module, id, 0, 0);
    WinReleasePS(hps);
    return bitmap;
}

MRESULT create(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    // Must come before guiPlatformProcedure, which takes the procedure from the class learned
    // here.
    guiLearnPlatformClass(buttonClass);
    PFNWP platform = guiPlatformProcedure(buttonClass);
    BTNCDATA data{ButtonDataSize, 0, 0, 0};
    CREATESTRUCT create{};
    auto* given = static_cast<PCREATESTRUCT>(PVOIDFROMMP(mp2));
    if (given) create = *given;
    create.pCtlData = &data;
    char emptyText[] = "";
    if (given && (given->flStyle & (BS_ICON | BS_BITMAP))) {
        data.hImage = loadNamedImage(given->hwndOwner, given->flStyle, given->pszText);
        // The text is blanked only once an image has loaded; otherwise the button keeps it as its
        // label.
        if (data.hImage && given->pszText) create.pszText = emptyText;
    }
    MRESULT result = guiGenericHandler(platform, hwnd, WM_CREATE, MPFROMP(&data), MPFROMP(&create));
    // Posted rather than sent, so it is handled after creation; its zero mp1 makes buttonProc set
    // the default background.
    WinPostMsg(hwnd, WM_GUITHREADENDED, 0, 0);
    return result;
}

MRESULT EXPENTRY buttonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    PFNWP platform = guiPlatformProcedure(buttonClass);
    MRESULT result = 0;
    if (msg == WM_CREATE) return create(hwnd, mp1, mp2);
    if (guiAnswerControlCommon(buttonClass, kindOf(WinQueryWindowULong(hwnd, QWL_STYLE)), buttonProc, hwnd, msg, mp2,
                               result))
        return result;
    switch (msg) {
        case WM_GUITHREADENDED:
            if (!mp1) guiDefaultBackground(hwnd);
            break;
        case WM_GUIGETPROPERTY:
            if (guiPropertyOf(mp1) == PropCheck) return platform(hwnd, BM_QUERYCHECK, 0, 0);
            // Read from the style bit, although setting it goes through BM_SETDEFAULT.
            if (guiPropertyOf(mp1) == PropDefault)
                return MRFROMLONG((WinQueryWindowULong(hwnd, QWL_STYLE) & BS_DEFAULT) ? 1 : 0);
            break;
        case WM_GUISETPROPERTY:
            if (guiPropertyOf(mp1) == PropCheck) {
                // Only the low 16 bits of the value are used as the check state.
                platform(hwnd, BM_SETCHECK, MPFROMSHORT(SHORT1FROMMP(mp2)), 0);
                return 0;
            }
            if (guiPropertyOf(mp1) == PropDefault) {
                platform(hwnd, BM_SETDEFAULT, MPFROMLONG(mp2 ? 1 : 0), 0);
                return 0;
            }
            break;
        default:
            break;
    }
    return guiGenericHandler(platform, hwnd, msg, mp1, mp2);
}

}  // namespace

bool guiRegisterButtonClass(HAB hab) { return guiRegisterControlClass(hab, buttonClass, buttonProc); }
