// GUISTATIC: the platform static with the framework's protocol, kind
// names by static type, and icons or bitmaps named in the template text.
#include <string.h>

#include "gui/controls/GuiControlClass.h"

namespace {

constexpr ULONG StaticTypeMask = 0x000F;

GuiControlClass staticClass{"GUISTATIC", WC_STATIC, 0, nullptr, 0};

// Works on the low four bits of the style. Types 5 to 10 share one name, and a type outside 1 to
// 11 gives null.
const char* kindOf(ULONG style) {
    ULONG type = style & StaticTypeMask;
    switch (type) {
        case 1: return "Static Text";
        case 2: return "Group Box";
        case 3: return "Icon";
        case 4: return "Bitmap";
        case 11: return "System Icon";
        default: return type >= 5 && type <= 10 ? "Rectangle" : nullptr;
    }
}

// The image id follows a one-byte marker as a 16-bit number, low byte first.
LHANDLE loadNamedImage(HWND owner, ULONG type, const char* text) {
    if (!text || !text[0] || !text[1]) return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    // The bytes after the marker are read unsigned so that values above 127 aren't sign-extended.
    // For example 0x2C and 0x01 give 0x2C + 0x100 = 300.
    ULONG id = bytes[1] | ((ULONG)bytes[2] << 8);
    GuiWindow ownerObject;
    // The owner fills in its window object, whose module is then searched for the resource;
    // without an owner the module keeps its initial value.
    if (owner) WinSendMsg(owner, WM_GUIGETWINDOW, 0, MPFROMP(&ownerObject));
    if (type == SS_ICON) return WinLoadPointer(HWND_DESKTOP, ownerObject.module, id);
    HPS hps = WinGetScreenPS(HWND_DESKTOP);
    HBITMAP bitmap = GpiLoadBitmap(hps, ownerObject.module, id, 0, 0);
    WinReleasePS(hps);
    return bitmap;
}

MRESULT create(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    guiLearnPlatformClass(staticClass);
    PFNWP platform = guiPlatformProcedure(staticClass);
    auto* given = static_cast<PCREATESTRUCT>(PVOIDFROMMP(mp2));
    ULONG type = given ? given->flStyle & StaticTypeMask : 0;
    LHANDLE image = 0;
    MRESULT result;
    // When no image can be loaded, the condition fails and the control is created from its
    // template unchanged.
    if (given && (type == SS_ICON || type == SS_BITMAP) && (image = loadNamedImage(given->hwndOwner, type, given->pszText))) {
        CREATESTRUCT create = *given;
        char emptyText[] = "";
        create.pszText = emptyText;
        // With the type bits and text cleared, in the copy and in the window's style word, the
        // platform doesn't try to load an image itself during creation. The real style is put back
        // before SM_SETHANDLE, which needs the icon or bitmap type.
        create.flStyle &= ~StaticTypeMask;
        WinSetWindowULong(hwnd, QWL_STYLE, create.flStyle);
        result = guiGenericHandler(platform, hwnd, WM_CREATE, mp1, MPFROMP(&create));
        WinSetWindowULong(hwnd, QWL_STYLE, given->flStyle);
        platform(hwnd, SM_SETHANDLE, MPFROMLONG(image), 0);
        WinInvalidateRect(hwnd, nullptr, FALSE);
    } else {
        result = guiGenericHandler(platform, hwnd, WM_CREATE, mp1, mp2);
    }
    // Posted rather than sent, so staticProc handles it after creation has finished; its zero mp1
    // is what leads there to guiDefaultBackground.
    WinPostMsg(hwnd, WM_GUITHREADENDED, 0, 0);
    return result;
}

MRESULT EXPENTRY staticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    PFNWP platform = guiPlatformProcedure(staticClass);
    MRESULT result = 0;
    // Creation comes before the common handling, and create fetches the platform procedure again
    // once the class has been learned.
    if (msg == WM_CREATE) return create(hwnd, mp1, mp2);
    if (guiAnswerControlCommon(staticClass, kindOf(WinQueryWindowULong(hwnd, QWL_STYLE)), staticProc, hwnd, msg, mp2,
                               result))
        return result;
    if (msg == WM_GUITHREADENDED && !mp1) guiDefaultBackground(hwnd);
    return guiGenericHandler(platform, hwnd, msg, mp1, mp2);
}

}  // namespace

bool guiRegisterStaticClass(HAB hab) { return guiRegisterControlClass(hab, staticClass, staticProc); }
