// WC_MENU: a popup menu loaded from a MENU template. While it is shown it
// holds the focus and the pointer capture: the pointer and the keys move
// the highlight, a click or Enter chooses, Esc or a click elsewhere
// closes it. The owner hears WM_MENUSELECT, WM_COMMAND, WM_HELP and
// WM_MENUEND as PM sends them.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "controls/ControlSupport.h"
#include "controls/FieldSupport.h"
#include "controls/Theme.h"
#include "controls/ThemeMenu.h"
#include "display/automation.h"
#include "pmgpi.h"
#include "pmwin.h"
#include "win/WinInternal.h"
#include "win/resources.h"

namespace {

using namespace pm::controls;
namespace theme = pm::theme;

// One row of the menu as parseTemplate() reads it. The text keeps its mnemonic mark, because
// drawing and key matching both work from it.
struct MenuItem {
    USHORT style = MIS_TEXT;
    USHORT attributes = 0;
    USHORT id = 0;
    std::string text;
    bool separator() const { return style & MIS_SEPARATOR; }
    // Highlighting, choosing and key movement all go through this test, so a separator or a
    // disabled item can be neither highlighted nor chosen.
    bool choosable() const { return !separator() && !(attributes & MIA_DISABLED); }
};

// Per-window state, created in WM_CREATE and reached through the pointer in QWL_USER. The hilite
// field is an index into items, with -1 for no highlight; callers outside get ids instead, through
// idOf().
struct MenuState {
    std::vector<MenuItem> items;
    int hilite = -1;
    bool shown = false;
    // Set by WinPopupMenu() before the menu takes the focus. The window may be gone by the time
    // the menu closes, so closeMenu() tests it first.
    HWND focusBefore = NULLHANDLE;
};

MenuState* stateOf(HWND hwnd) { return static_cast<MenuState*>(WinQueryWindowPtr(hwnd, QWL_USER)); }

// Reads a 16-bit item count, then for each item three 16-bit words (style, attributes, id) and a
// zero-terminated text, low byte first. An item with the text "Open" takes 6 + 5 = 11 bytes. On
// false, out may already hold the items read so far, so the caller must drop it.
bool parseTemplate(const uint8_t* data, size_t size, std::vector<MenuItem>& out) {
    auto word = [&](size_t at) { return (USHORT)(data[at] | (data[at + 1] << 8)); };
    if (size < 2) return false;
    size_t count = word(0), at = 2;
    for (size_t i = 0; i < count; ++i) {
        if (at + 6 > size) return false;
        MenuItem item;
        item.style = word(at);
        item.attributes = word(at + 2);
        item.id = word(at + 4);
        at += 6;
        // The search is limited to the bytes left, so a text without its terminator fails the
        // parse instead of running past the resource.
        const void* end = std::memchr(data + at, 0, size - at);
        if (!end) return false;
        item.text.assign(reinterpret_cast<const char*>(data + at), static_cast<const uint8_t*>(end) - (data + at));
        at = static_cast<const uint8_t*>(end) - data + 1;
        out.push_back(std::move(item));
    }
    return true;
}

LONG textRowHeight(HWND hwnd) {
    MeasurePS ps(hwnd);
    // Without a presentation space the text is taken as 12 high, so the rows still get a usable
    // height.
    return (ps.get() ? theme::textHeight(ps.get()) : 12) + 2 * theme::kMenuItemPaddingY;
}

LONG rowHeight(HWND hwnd, const MenuItem& item) {
    return item.separator() ? theme::kMenuSeparatorHeight : textRowHeight(hwnd);
}

// Item rectangles from the top, in window coordinates.
std::vector<RECTL> itemRects(HWND hwnd, const MenuState& s) {
    // The rows are stacked downwards from the top edge, since y grows upwards. Entry i belongs to
    // items[i], separators included, and painting and hit testing rely on this match.
    RECTL all = windowRect(hwnd);
    std::vector<RECTL> out;
    LONG top = all.yTop - theme::kMenuFrameWidth;
    LONG text = textRowHeight(hwnd);
    for (const MenuItem& item : s.items) {
        LONG h = item.separator() ? theme::kMenuSeparatorHeight : text;
        out.push_back(RECTL{all.xLeft + theme::kMenuFrameWidth, top - h, all.xRight - theme::kMenuFrameWidth, top});
        top -= h;
    }
    return out;
}

// The size that holds the rows and the frame: the row heights added up, and the widest text with
// its padding. The heights must follow the same rule as itemRects(), or the last rows would not
// end at the lower frame.
SIZEL preferredSize(HWND hwnd, const MenuState& s) {
    MeasurePS ps(hwnd);
    LONG width = theme::kMenuMinimumWidth, height = 2 * theme::kMenuFrameWidth;
    for (const MenuItem& item : s.items) {
        height += rowHeight(hwnd, item);
        if (item.separator() || !ps.get()) continue;
        RECTL extent{0, 0, 10000, 100};
        // DT_QUERYEXTENT measures without drawing; DT_MNEMONIC keeps the mnemonic mark out of the
        // width.
        WinDrawText(ps.get(), -1, item.text.c_str(), &extent, 0, 0, DT_LEFT | DT_MNEMONIC | DT_QUERYEXTENT);
        width = std::max(width, extent.xRight - extent.xLeft + 2 * theme::kMenuItemPaddingX + 2 * theme::kMenuFrameWidth);
    }
    return SIZEL{width, height};
}

// Returns the index of the row under a point in window coordinates, or -1 on the frame or outside.
// The right and top edges are exclusive, so a point on the border between two rows belongs to one
// row. Separators and disabled rows are returned too; callers must test choosable().
int itemAt(HWND hwnd, const MenuState& s, LONG x, LONG y) {
    std::vector<RECTL> rects = itemRects(hwnd, s);
    for (size_t i = 0; i < rects.size(); ++i)
        if (x >= rects[i].xLeft && x < rects[i].xRight && y >= rects[i].yBottom && y < rects[i].yTop) return (int)i;
    return -1;
}

USHORT idOf(const MenuState& s, int index) {
    return index >= 0 && index < (int)s.items.size() ? s.items[index].id : (USHORT)MIT_NONE;
}

// Moves the highlight and repaints when it changes. An index that can't be chosen clears the
// highlight. The owner hears WM_MENUSELECT for a new highlight but not for a cleared one.
void setHilite(HWND hwnd, MenuState& s, int index) {
    if (index >= 0 && !s.items[index].choosable()) index = -1;
    if (index == s.hilite) return;
    // Stored before the owner is told, so that MM_QUERYSELITEMID asked from its WM_MENUSELECT
    // handler answers with the new item.
    s.hilite = index;
    WinInvalidateRect(hwnd, nullptr, FALSE);
    if (index >= 0) WinSendMsg(WinQueryWindow(hwnd, QW_OWNER), WM_MENUSELECT, MPFROM2SHORT(idOf(s, index), FALSE), MPFROMHWND(hwnd));
}

void closeMenu(HWND hwnd, MenuState& s) {
    if (!s.shown) return;
    // Cleared before anything else: giving up the focus below brings WM_SETFOCUS back to this
    // window, and the flag keeps that from closing the menu a second time.
    s.shown = false;
    s.hilite = -1;
    if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    WinShowWindow(hwnd, FALSE);
    HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    // The focus goes back before WM_MENUEND is sent, so the owner can move it elsewhere in its
    // handler and have that last.
    if (s.focusBefore && WinIsWindow(0, s.focusBefore)) WinSetFocus(HWND_DESKTOP, s.focusBefore);
    WinSendMsg(owner, WM_MENUEND, MPFROMSHORT(WinQueryWindowUShort(hwnd, QWS_ID)), MPFROMHWND(hwnd));
}

void choose(HWND hwnd, MenuState& s, int index) {
    // Tested again here because MM_SETITEMATTR can disable an item while it is highlighted. Enter
    // with no highlight arrives as -1 and does nothing.
    if (index < 0 || !s.items[index].choosable()) return;
    // The id and the owner are taken beforehand, so nothing of the state is needed once
    // closeMenu() has let the owner run its WM_MENUEND handler.
    USHORT id = s.items[index].id;
    HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    WinSendMsg(owner, WM_MENUSELECT, MPFROM2SHORT(id, TRUE), MPFROMHWND(hwnd));
    closeMenu(hwnd, s);
    // Posted, not sent: the command is handled after the menu is closed and WM_MENUEND has been
    // delivered, so a dialog opened by it does not run inside the menu's own call.
    WinPostMsg(owner, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, FALSE));
}

// The next choosable item from `from` in direction `step`, wrapping.
int nextChoosable(const MenuState& s, int from, int step) {
    // With no items the loop does not run, so there is no division by zero, and the result is -1.
    int n = (int)s.items.size();
    for (int k = 1; k <= n; ++k) {
        // The second addition of n brings a negative remainder back into range: with 4 items, from
        // 0 and step -1, -1 % 4 is -1 and becomes 3. At k == n the search returns to the starting
        // item, so a lone choosable item is found again.
        int i = ((from + step * k) % n + n) % n;
        if (s.items[i].choosable()) return i;
    }
    return -1;
}

void paint(HWND hwnd, MenuState& s) {
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
    if (!hps) return;
    applyPresFont(hwnd, hps);
    // Switches the presentation space to RGB colours, so the theme's colours are taken as values
    // and not as table indexes.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    theme::drawMenuFrame(hps, windowRect(hwnd));
    std::vector<RECTL> rects = itemRects(hwnd, s);
    for (size_t i = 0; i < s.items.size(); ++i) {
        const MenuItem& item = s.items[i];
        if (item.separator()) {
            theme::drawMenuSeparator(hps, rects[i]);
            continue;
        }
        theme::MenuItemLook look;
        look.hilited = (int)i == s.hilite;
        look.disabled = item.attributes & MIA_DISABLED;
        theme::drawMenuItem(hps, rects[i], item.text.c_str(), look);
    }
    WinEndPaint(hps);
}

// Help on the highlighted item goes to the owner with the item's id; with
// nothing highlighted the owner gets the menu's own help request.
void itemHelp(HWND hwnd, MenuState& s) {
    USHORT id = s.hilite >= 0 ? idOf(s, s.hilite) : 0;
    WinSendMsg(WinQueryWindow(hwnd, QW_OWNER), WM_HELP, MPFROMSHORT(id),
               MPFROM2SHORT(id ? CMDSRC_MENU : CMDSRC_ACCELERATOR, FALSE));
}

// Handles the keys while the menu has the focus. Unknown keys are answered with TRUE as well, so
// they do not travel on to the owner.
MRESULT onChar(HWND hwnd, MenuState& s, MPARAM mp1, MPARAM mp2) {
    USHORT flags = SHORT1FROMMP(mp1), ch = SHORT1FROMMP(mp2), vk = SHORT2FROMMP(mp2);
    if (flags & KC_KEYUP) return MRFROMSHORT(TRUE);
    if (flags & KC_VIRTUALKEY) {
        switch (vk) {
        // With no highlight the search starts from 0, so that the first step back lands on the
        // last item; starting from -1 would skip it.
        case VK_UP: setHilite(hwnd, s, nextChoosable(s, s.hilite < 0 ? 0 : s.hilite, -1)); return MRFROMSHORT(TRUE);
        // From -1 the first step forward is item 0, so Down without a highlight starts at the top.
        case VK_DOWN: setHilite(hwnd, s, nextChoosable(s, s.hilite, 1)); return MRFROMSHORT(TRUE);
        case VK_HOME: setHilite(hwnd, s, nextChoosable(s, -1, 1)); return MRFROMSHORT(TRUE);
        case VK_END: setHilite(hwnd, s, nextChoosable(s, 0, -1)); return MRFROMSHORT(TRUE);
        case VK_ENTER:
        case VK_NEWLINE:
        case VK_SPACE: choose(hwnd, s, s.hilite); return MRFROMSHORT(TRUE);
        case VK_ESC:
        case VK_MENU: closeMenu(hwnd, s); return MRFROMSHORT(TRUE);
        case VK_F1: itemHelp(hwnd, s); return MRFROMSHORT(TRUE);
        default: break;
        }
    }
    if ((flags & KC_CHAR) && ch) {
        for (size_t i = 0; i < s.items.size(); ++i)
            if (s.items[i].choosable() && matchesMnemonic(s.items[i].text, ch)) {
                choose(hwnd, s, (int)i);
                break;
            }
    }
    return MRFROMSHORT(TRUE);
}

// The capture brings presses outside the menu here too. Inside, a press just sets the highlight;
// the choice is made on release.
MRESULT onButtonDown(HWND hwnd, MenuState& s, MPARAM mp1) {
    // The cast to SHORT keeps the sign: points left of or below the window are negative and would
    // otherwise read as large positive numbers.
    LONG x = (SHORT)SHORT1FROMMP(mp1), y = (SHORT)SHORT2FROMMP(mp1);
    RECTL all = windowRect(hwnd);
    if (x < all.xLeft || x >= all.xRight || y < all.yBottom || y >= all.yTop) closeMenu(hwnd, s);
    else setHilite(hwnd, s, itemAt(hwnd, s, x, y));
    return MRFROMSHORT(TRUE);
}

// A release outside the rows, or on one that can't be chosen, leaves the menu open. That covers
// the release of the button press that opened it.
MRESULT onButtonUp(HWND hwnd, MenuState& s, MPARAM mp1) {
    LONG x = (SHORT)SHORT1FROMMP(mp1), y = (SHORT)SHORT2FROMMP(mp1);
    int at = itemAt(hwnd, s, x, y);
    if (at >= 0 && s.items[at].choosable()) choose(hwnd, s, at);
    return MRFROMSHORT(TRUE);
}

MRESULT EXPENTRY menuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    MenuState* s = stateOf(hwnd);
    if (msg == WM_CREATE) {
        WinSetWindowPtr(hwnd, QWL_USER, new MenuState);
        return nullptr;
    }
    if (!s) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_DESTROY:
        // The pointer is cleared before the state is freed, so later messages find no state and go
        // to the default procedure.
        WinSetWindowPtr(hwnd, QWL_USER, nullptr);
        delete s;
        return nullptr;
    case WM_PAINT: paint(hwnd, *s); return nullptr;
    case WM_CHAR: return onChar(hwnd, *s, mp1, mp2);
    case WM_HELP: itemHelp(hwnd, *s); return nullptr;  // F1 while the menu has the focus
    case WM_MOUSEMOVE: {
        int at = itemAt(hwnd, *s, (SHORT)SHORT1FROMMP(mp1), (SHORT)SHORT2FROMMP(mp1));
        // Moving off the rows keeps the last highlight, so the keys go on from there.
        if (at >= 0) setHilite(hwnd, *s, at);
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case WM_BUTTON1DOWN:
    case WM_BUTTON2DOWN: return onButtonDown(hwnd, *s, mp1);
    case WM_BUTTON1UP:
    case WM_BUTTON2UP: return onButtonUp(hwnd, *s, mp1);
    case WM_SETFOCUS:
        // The low word of mp2 is zero when the focus is leaving. The shown flag is already off
        // when closeMenu() itself moved the focus.
        if (!SHORT1FROMMP(mp2) && s->shown) {
            HWND next = HWNDFROMMP(mp1);
            if (next != hwnd) closeMenu(hwnd, *s);
        }
        return nullptr;
    case MM_QUERYITEMCOUNT: return MRFROMSHORT(s->items.size());
    case MM_ITEMIDFROMPOSITION: return MRFROMSHORT(idOf(*s, SHORT1FROMMP(mp1)));
    case MM_QUERYSELITEMID: return MRFROMSHORT(idOf(*s, s->hilite));
    case MM_ENDMENUMODE: closeMenu(hwnd, *s); return MRFROMSHORT(TRUE);
    case MM_QUERYITEMATTR:
    case MM_SETITEMATTR: {
        USHORT id = SHORT1FROMMP(mp1), mask = SHORT1FROMMP(mp2), value = SHORT2FROMMP(mp2);
        for (MenuItem& item : s->items) {
            if (item.id != id || item.separator()) continue;
            if (msg == MM_QUERYITEMATTR) return MRFROMSHORT(item.attributes & mask);
            // Replaces just the bits in the mask: attributes 5 with mask 4 and value 0 become 1.
            item.attributes = (USHORT)((item.attributes & ~mask) | (value & mask));
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return MRFROMSHORT(TRUE);
        }
        return MRFROMSHORT(FALSE);
    }
    case MM_QUERYITEMTEXT: {
        USHORT id = SHORT1FROMMP(mp1), room = SHORT2FROMMP(mp1);
        auto* out = static_cast<char*>(PVOIDFROMMP(mp2));
        for (const MenuItem& item : s->items) {
            if (item.id != id || item.separator()) continue;
            // Without a buffer the answer is the text's length, not counting the terminator.
            if (!out || !room) return MRFROMSHORT(item.text.size());
            // One byte is kept for the terminator: with room for 5, "Print" is cut to "Prin" and
            // the answer is 4.
            size_t n = std::min<size_t>(item.text.size(), room - 1u);
            std::memcpy(out, item.text.data(), n);
            out[n] = 0;
            return MRFROMSHORT(n);
        }
        return MRFROMSHORT(0);
    }
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Describes the menu as JSON. Rectangles are the lower left corner in desktop coordinates, then
// width and height. Separators are reported as enabled, and hilite is an item id, not an index.
std::string automationData(HWND hwnd) {
    MenuState* s = stateOf(hwnd);
    std::string out = "{\"items\":[";
    if (s) {
        std::vector<RECTL> rects = itemRects(hwnd, *s);
        for (size_t i = 0; i < s->items.size(); ++i) {
            const MenuItem& item = s->items[i];
            if (i) out += ",";
            POINTL p{rects[i].xLeft, rects[i].yBottom};
            WinMapWindowPoints(hwnd, HWND_DESKTOP, &p, 1);
            out += "{\"id\":" + std::to_string(item.id) + ",\"text\":" + pm::automation::quote(item.text) +
                   ",\"separator\":" + (item.separator() ? "true" : "false") +
                   ",\"enabled\":" + (item.choosable() || item.separator() ? "true" : "false") +
                   ",\"rect\":[" + std::to_string(p.x) + "," + std::to_string(p.y) + "," +
                   std::to_string(rects[i].xRight - rects[i].xLeft) + "," +
                   std::to_string(rects[i].yTop - rects[i].yBottom) + "]}";
        }
    }
    out += "],\"hilite\":";
    out += std::to_string(s ? (int)idOf(*s, s->hilite) : -1);
    return out + "}";
}

}  // namespace

HWND APIENTRY WinLoadMenu(HWND hwndFrame, HMODULE, ULONG idMenu) {
    const uint8_t* data;
    size_t size;
    if (!pm::res::findResource(pm::res::RT_MENU, idMenu, data, size))
        return pm::win::fail(PMERR_RESOURCE_NOT_FOUND, HWND(NULLHANDLE));
    std::vector<MenuItem> items;
    // Parsed before the window is created, so a bad template leaves no window behind.
    if (!parseTemplate(data, size, items)) return pm::win::fail(PMERR_INVALID_TEMPLATE, HWND(NULLHANDLE));
    HWND menu = WinCreateWindow(HWND_DESKTOP, WC_MENU, "", WS_SAVEBITS, 0, 0, 0, 0, hwndFrame, HWND_TOP, idMenu,
                                nullptr, nullptr);
    if (!menu) return NULLHANDLE;
    // The items can go in only now, because the state comes into being during WinCreateWindow, in
    // WM_CREATE. The window stays hidden and without size until WinPopupMenu().
    stateOf(menu)->items = std::move(items);
    return menu;
}

BOOL APIENTRY WinPopupMenu(HWND hwndParent, HWND hwndOwner, HWND hwndMenu, LONG x, LONG y, LONG idItem, ULONG fs) {
    MenuState* s = hwndMenu ? stateOf(hwndMenu) : nullptr;
    if (!s) return pm::win::fail(PMERR_INVALID_HWND, FALSE);
    if (hwndOwner) WinSetOwner(hwndMenu, hwndOwner);
    POINTL at{x, y};
    WinMapWindowPoints(hwndParent ? hwndParent : HWND_DESKTOP, HWND_DESKTOP, &at, 1);
    SIZEL size = preferredSize(hwndMenu, *s);
    LONG screenX = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), screenY = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    // Hangs from the point; flipped or pushed back where the screen ends.
    LONG left = std::clamp<LONG>(at.x, 0, std::max<LONG>(0, screenX - size.cx));
    LONG bottom = at.y - size.cy;
    // On a screen 600 high, a menu 200 high at y 150 would start at -50, so it stands on the point
    // instead, at 150. One 500 high at y 300 can't stand there and is pushed down to 100.
    if (bottom < 0) bottom = std::min<LONG>(at.y, std::max<LONG>(0, screenY - size.cy));
    s->focusBefore = WinQueryFocus(HWND_DESKTOP);
    s->hilite = -1;
    // Set before the focus and capture move, because closeMenu() and the WM_SETFOCUS handling
    // ignore a menu that isn't marked as shown.
    s->shown = true;
    WinSetWindowPos(hwndMenu, HWND_TOP, left, bottom, size.cx, size.cy, SWP_MOVE | SWP_SIZE | SWP_ZORDER | SWP_SHOW);
    WinSetFocus(HWND_DESKTOP, hwndMenu);
    WinSetCapture(HWND_DESKTOP, hwndMenu);
    int first = -1;
    for (size_t i = 0; i < s->items.size(); ++i)
        if (s->items[i].id == idItem && s->items[i].choosable()) first = (int)i;
    // A menu opened from the keyboard starts with its first choosable item highlighted; one opened
    // with the pointer starts with none unless idItem names a choosable item.
    if (first < 0 && (fs & PU_KEYBOARD)) first = nextChoosable(*s, -1, 1);
    if (first >= 0) setHilite(hwndMenu, *s, first);
    return TRUE;
}

extern "C" void pm_register_menu_class(void) {
    // The extra window bytes hold the state pointer kept in QWL_USER.
    WinRegisterClass(0, WC_MENU, menuProc, CS_PUBLIC | CS_SAVEBITS | CS_SYNCPAINT, sizeof(void*));
    pm::automation::registerClassData(WC_MENU, automationData);
}
