// Small window functions the frames and pages share: dialog keys for a
// client that is no dialog, background and colours, pointers,
// presentation parameters and broadcasts.
#include <string.h>

#include "gui/core/GuiWindow.h"

namespace {

// Both ends count as system colours. presColour looks up defaults from -50 to -10 with
// WinQuerySysColor and treats other defaults as colour indices.
constexpr LONG FirstSystemColour = -50;
constexpr LONG LastSystemColour = -10;
constexpr USHORT FirstDialogVirtualKey = 6;
constexpr USHORT LastDialogVirtualKey = 0x1E;

// Every wanted bit has to be present, so a plain push button doesn't pass for DLGC_BUTTON |
// DLGC_DEFAULT. Returns 0 when no child qualifies.
HWND firstChildAnswering(HWND parent, ULONG wantedCode) {
    HENUM children = WinBeginEnumWindows(parent);
    HWND found = 0;
    for (HWND child; (child = WinGetNextWindow(children)) != 0;) {
        ULONG code = LONGFROMMR(WinSendMsg(child, WM_QUERYDLGCODE, 0, 0));
        if ((code & wantedCode) == wantedCode) {
            found = child;
            break;
        }
    }
    // Reached after a break too, since each WinBeginEnumWindows needs its matching end.
    WinEndEnumWindows(children);
    return found;
}

// Returns true on every path, so the key counts as handled even on release or when there is
// nowhere to go. The search starts from the window that has the focus now.
bool moveFocus(HWND hwnd, ULONG direction, bool release) {
    if (release) return true;
    HWND next = WinEnumDlgItem(hwnd, WinQueryFocus(HWND_DESKTOP), direction);
    if (!next) return true;
    WinSetFocus(HWND_DESKTOP, next);
    ULONG code = LONGFROMMR(WinSendMsg(next, WM_QUERYDLGCODE, 0, 0));
    // Arriving on a radio button also clicks it, so the selection follows the arrow keys within a
    // group.
    if (code & DLGC_RADIOBUTTON) WinSendMsg(next, BM_CLICK, MPFROMSHORT(FALSE), 0);
    return true;
}

}  // namespace

// True means the key is used up and the caller should not process it further. The low byte of mp2
// is the character and its high half the virtual key: 0x00060000 gives character 0 and key 6.
bool dialogKeys(HWND hwnd, USHORT flags, MPARAM mp2) {
    bool release = (flags & KC_KEYUP) != 0;
    UCHAR character = (UCHAR)(LONGFROMMP(mp2) & 0xFF);
    USHORT vk = SHORT2FROMMP(mp2);

    if (!release && !(flags & KC_CTRL) && character != 0) {
        HENUM children = WinBeginEnumWindows(hwnd);
        for (HWND child; (child = WinGetNextWindow(children)) != 0;) {
            if (!WinSendMsg(child, WM_MATCHMNEMONIC, MPFROMSHORT(character), 0)) continue;
            WinSetFocus(HWND_DESKTOP, child);
            ULONG code = LONGFROMMR(WinSendMsg(child, WM_QUERYDLGCODE, 0, 0));
            // Only buttons are clicked; another control whose mnemonic matches just receives the
            // focus.
            if (code & DLGC_BUTTON) WinSendMsg(child, BM_CLICK, MPFROMSHORT(FALSE), 0);
            break;
        }
        WinEndEnumWindows(children);
        return true;
    }
    // Releases of keys in this range still enter the switch, where they are swallowed without a
    // second move or click.
    if (!(flags & KC_VIRTUALKEY) || vk < FirstDialogVirtualKey || vk > LastDialogVirtualKey) return false;
    switch (vk) {
        case VK_TAB: return moveFocus(hwnd, EDI_NEXTTABITEM, release);
        case VK_BACKTAB: return moveFocus(hwnd, EDI_PREVTABITEM, release);
        case VK_LEFT:
        case VK_UP: return moveFocus(hwnd, EDI_PREVGROUPITEM, release);
        case VK_RIGHT:
        case VK_DOWN: return moveFocus(hwnd, EDI_NEXTGROUPITEM, release);
        case VK_NEWLINE:
        case VK_ENTER: {
            if (release) return true;
            HWND button = firstChildAnswering(hwnd, DLGC_BUTTON | DLGC_DEFAULT);
            if (button) WinSendMsg(button, BM_CLICK, MPFROMSHORT(FALSE), 0);
            return true;
        }
        default: return false;
    }
}

// Tries three sources in turn: the window's presentation parameter, the system colour, then the
// colour table. The result is an RGB value unless the last lookup fails, which hands back
// defaultColour as it came.
LONG presColour(HWND hwnd, ULONG rgbAttribute, ULONG indexAttribute, LONG defaultColour) {
    ULONG found = 0;
    LONG colour = 0;
    if (WinQueryPresParam(hwnd, rgbAttribute, indexAttribute, &found, sizeof colour, &colour, QPF_ID2COLORINDEX) != 0)
        return colour;
    if (defaultColour >= FirstSystemColour && defaultColour <= LastSystemColour)
        return WinQuerySysColor(HWND_DESKTOP, defaultColour, 0);
    HPS hps = WinGetPS(hwnd);
    LONG rgb = hps ? GpiQueryRGBColor(hps, 0, defaultColour) : GPI_ALTERROR;
    if (hps) WinReleasePS(hps);
    return rgb == GPI_ALTERROR ? defaultColour : rgb;
}

void paintBackground(HWND hwnd, HPS hps) {
    // Puts the presentation space in RGB mode. presColour returns RGB values, which WinFillRect
    // would otherwise take for colour indices.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    LONG colour = presColour(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, SYSCLR_DIALOGBACKGROUND);
    RECTL rect;
    WinQueryWindowRect(hwnd, &rect);
    WinFillRect(hps, &rect, colour);
}

void setPointerIfInside(HWND hwnd, HPOINTER pointer) {
    POINTL mouse;
    WinQueryPointerPos(HWND_DESKTOP, &mouse);
    RECTL rect;
    WinQueryWindowRect(hwnd, &rect);
    // A RECTL is laid out as two POINTLs, so both corners are mapped to desktop coordinates in one
    // call. The test below leaves out the right and top edges.
    WinMapWindowPoints(hwnd, HWND_DESKTOP, (PPOINTL)&rect, 2);
    if (mouse.x >= rect.xLeft && mouse.x < rect.xRight && mouse.y >= rect.yBottom && mouse.y < rect.yTop)
        WinSetPointer(HWND_DESKTOP, pointer);
}

// The block is a byte total that leaves out its own 4 bytes, then entries of attribute, length and
// value. With total 12 and one 4-byte value, the entry starts at 4, its value at 12, and the walk
// ends at 16.
void applyPresParams(HWND hwnd, const void* block) {
    if (!block) return;
    const auto* bytes = static_cast<const uint8_t*>(block);
    ULONG total;
    memcpy(&total, bytes, sizeof total);
    ULONG offset = sizeof total;
    while (offset + 2 * sizeof(ULONG) <= total + sizeof total) {
        ULONG attribute, length;
        // Copied out with memcpy because a value of odd length leaves the next entry unaligned.
        memcpy(&attribute, bytes + offset, sizeof attribute);
        memcpy(&length, bytes + offset + sizeof attribute, sizeof length);
        offset += 2 * sizeof(ULONG);
        if (offset + length > total + sizeof total) break;
        WinSetPresParam(hwnd, attribute, length, (PVOID)(bytes + offset));
        offset += length;
    }
}

void broadcast(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Sent, not posted, so the receivers have handled the message before this returns; descendants
    // at every depth are included.
    WinBroadcastMsg(hwnd, msg, mp1, mp2, BMSG_SEND | BMSG_DESCENDANTS);
}
