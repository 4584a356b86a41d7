// WC_COMBOBOX: an entry field with a list. CBS_SIMPLE keeps the list shown
// below the field; CBS_DROPDOWN and CBS_DROPDOWNLIST drop it as a popup
// window over everything else when the button is pressed. The combo box
// answers the list box messages through its list and the entry field
// messages through its field, and tells its owner in CBN_ codes.
#include <algorithm>
#include <string>

#include "controls/ControlSupport.h"
#include "controls/FieldSupport.h"
#include "controls/ThemeFields.h"
#include "display/automation.h"
#include "pmfields.h"
#include "pmgpi.h"
#include "pmwin.h"
#include "win/WinInternal.h"

namespace {

using namespace pm::controls;

constexpr USHORT kFieldId = 0x029B;
constexpr USHORT kListId = 0x029C;
constexpr USHORT kFieldTextLimit = 260;  // room for patterns and paths
constexpr LONG kMinimumDroppedRows = 3;

// One per combo box, allocated in onCreate, kept in the window word QWL_USER and deleted on
// WM_DESTROY.
struct ComboState {
    HWND field = NULLHANDLE;
    HWND list = NULLHANDLE;
    bool listShowing = false;
    bool buttonPressed = false;
    bool hilite = false;
    bool pressInList = false;  // button 1 went down inside the dropped list
};

PFNWP gFieldProc = nullptr;  // the entry field's and the list box's own procedures
PFNWP gListProc = nullptr;

// Null before onCreate has stored the state and again after WM_DESTROY, so code that runs after a
// focus change or a notification asks again instead of keeping the old pointer.
ComboState* stateOf(HWND hwnd) { return static_cast<ComboState*>(WinQueryWindowPtr(hwnd, QWL_USER)); }
ULONG styleOf(HWND hwnd) { return WinQueryWindowULong(hwnd, QWL_STYLE); }
bool isSimple(HWND hwnd) { return !(styleOf(hwnd) & (CBS_DROPDOWN | CBS_DROPDOWNLIST)); }
bool isDropDownList(HWND hwnd) { return styleOf(hwnd) & CBS_DROPDOWNLIST; }

void notify(HWND hwnd, USHORT code) { notifyOwner(hwnd, code); }

// Text height plus frame and inset on both sides. With a text height of 16, a frame of 1 and an
// inset of 2 it would be 16 + 2 * 3 = 22. The result never exceeds the window height, and the
// inner max keeps the clamp bounds in order when that height is 0.
LONG fieldHeight(HWND hwnd, LONG cy) {
    MeasurePS ps(hwnd);
    LONG text = ps.get() ? pm::theme::textHeight(ps.get()) : 0;
    LONG h = text + 2 * (pm::theme::kFieldFrameWidth + pm::theme::kFieldTextInset);
    return std::clamp<LONG>(h, 1, std::max<LONG>(1, cy));
}

// Window coordinates start at the bottom left, so the button sits against the top edge. In a
// window 200 high with a field of 22 it spans y 178 to 200; a window narrower than the button gets
// one cut to its width.
RECTL buttonRect(HWND hwnd) {
    RECTL r = windowRect(hwnd);
    LONG fh = fieldHeight(hwnd, r.yTop);
    return RECTL{std::max(r.xLeft, r.xRight - pm::theme::kComboButtonWidth), r.yTop - fh, r.xRight, r.yTop};
}

// The window's height below the field is the wanted list height, with a minimum of three rows.
// With a field of 22 and an inset of 2, a height of 200 gives max(178, 54) = 178, and a height of
// 22 gives 54.
LONG droppedHeight(HWND hwnd) {
    RECTL r = windowRect(hwnd);
    LONG fh = fieldHeight(hwnd, r.yTop);
    return std::max(r.yTop - fh, kMinimumDroppedRows * (fh - 2 * pm::theme::kFieldTextInset));
}

void layout(HWND hwnd, ComboState& s) {
    RECTL r = windowRect(hwnd);
    LONG cx = r.xRight, cy = r.yTop, fh = fieldHeight(hwnd, cy);
    // A simple combo box has no button, so its field takes the whole width and its list the rest
    // of the height. A drop-down list is only sized here, and only while closed; showList places
    // it.
    LONG fieldWidth = isSimple(hwnd) ? cx : std::max<LONG>(0, cx - pm::theme::kComboButtonWidth);
    WinSetWindowPos(s.field, NULLHANDLE, 0, cy - fh, fieldWidth, fh, SWP_MOVE | SWP_SIZE);
    if (isSimple(hwnd)) WinSetWindowPos(s.list, NULLHANDLE, 0, 0, cx, std::max<LONG>(0, cy - fh), SWP_MOVE | SWP_SIZE);
    else if (!s.listShowing) WinSetWindowPos(s.list, NULLHANDLE, 0, 0, cx, droppedHeight(hwnd), SWP_SIZE);
}

void hideList(HWND hwnd, ComboState& s) {
    if (isSimple(hwnd) || !s.listShowing) return;
    // The flag is cleared first because releasing the capture, hiding and moving the focus can
    // send messages back into droppedListProc and focusLeaving. With the flag down, a nested
    // hideList returns at once.
    s.listShowing = false;
    s.pressInList = false;
    if (WinQueryCapture(HWND_DESKTOP) == s.list) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    WinShowWindow(s.list, FALSE);
    // A host that activated the popup handed it the focus; it goes back.
    if (WinQueryFocus(HWND_DESKTOP) == s.list) WinSetFocus(HWND_DESKTOP, s.field);
}

// Below the field, or above it when the screen has no room below.
void showList(HWND hwnd, ComboState& s) {
    if (isSimple(hwnd) || s.listShowing || !isEnabled(hwnd)) return;
    notify(hwnd, CBN_SHOWLIST);
    RECTL r = windowRect(hwnd);
    LONG fh = fieldHeight(hwnd, r.yTop);
    LONG height = droppedHeight(hwnd);
    POINTL corner{0, r.yTop - fh};
    WinMapWindowPoints(hwnd, HWND_DESKTOP, &corner, 1);
    LONG screenHeight = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    LONG y = corner.y - pm::theme::kComboListGap - height;
    // y grows upward, so a negative y means the list would run off the bottom. With a corner at
    // 40, a field of 22, a height of 178 and no gap, y is -138; 40 + 22 + 178 = 240 fits a screen
    // of 768, so the list opens at 62. When neither side fits, it starts at the screen's bottom
    // edge.
    if (y < 0 && corner.y + fh + height <= screenHeight) y = corner.y + fh + pm::theme::kComboListGap;
    y = std::max<LONG>(0, y);
    s.listShowing = true;
    WinSetWindowPos(s.list, HWND_TOP, corner.x, y, r.xRight, height, SWP_MOVE | SWP_SIZE | SWP_ZORDER | SWP_SHOW);
    SHORT selected = (SHORT)SHORT1FROMMR(WinSendMsg(s.list, LM_QUERYSELECTION, MPFROMSHORT((USHORT)LIT_FIRST), nullptr));
    if (selected >= 0) {
        SHORT top = (SHORT)SHORT1FROMMR(WinSendMsg(s.list, LM_QUERYTOPINDEX, nullptr, nullptr));
        if (selected < top) WinSendMsg(s.list, LM_SETTOPINDEX, MPFROMSHORT(selected), nullptr);
    }
    // The list takes the mouse and the field keeps the keyboard: the capture brings clicks outside
    // the list to droppedListProc, which closes it.
    WinSetCapture(HWND_DESKTOP, s.list);
    if (WinQueryFocus(HWND_DESKTOP) != s.field) WinSetFocus(HWND_DESKTOP, s.field);
}

void toggleList(HWND hwnd, ComboState& s) {
    if (s.listShowing) hideList(hwnd, s);
    else showList(hwnd, s);
}

// The selected item's text goes into the field, selected there.
void takeSelection(ComboState& s) {
    // The list box answers with a negative index when nothing is selected, hence the cast to a
    // signed SHORT before the test.
    SHORT selected = (SHORT)SHORT1FROMMR(WinSendMsg(s.list, LM_QUERYSELECTION, MPFROMSHORT((USHORT)LIT_FIRST), nullptr));
    if (selected < 0) return;
    SHORT length = (SHORT)SHORT1FROMMR(WinSendMsg(s.list, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(selected), nullptr));
    if (length < 0) return;
    // One byte more than the length leaves room for the NUL. For "abc" the buffer is 4 bytes, the
    // resize cuts it back to 3, and the field then selects 0 to 3.
    std::string text((size_t)length + 1, '\0');
    WinSendMsg(s.list, LM_QUERYITEMTEXT, MPFROM2SHORT(selected, (USHORT)(length + 1)), MPFROMP(text.data()));
    text.resize(std::char_traits<char>::length(text.c_str()));
    WinSetWindowText(s.field, text.c_str());
    WinSendMsg(s.field, EM_SETSEL, MPFROM2SHORT(0, (USHORT)text.size()), nullptr);
}

// The combo box owns both children, so their WM_CONTROL messages arrive here and go on to its own
// owner under CBN_ codes. Codes without a counterpart are dropped.
MRESULT onControl(HWND hwnd, ComboState& s, MPARAM mp1, MPARAM mp2) {
    HWND from = HWNDFROMMP(mp2);
    USHORT code = SHORT2FROMMP(mp1);
    if (from == s.field) {
        switch (code) {
        case EN_CHANGE: notify(hwnd, CBN_EFCHANGE); break;
        case EN_SCROLL: notify(hwnd, CBN_EFSCROLL); break;
        case EN_MEMERROR: notify(hwnd, CBN_MEMERROR); break;
        default: break;
        }
    } else if (from == s.list) {
        switch (code) {
        case LN_SELECT:
            // The field is filled before the owner is told, so an owner that reads the text on
            // CBN_LBSELECT gets the new choice.
            takeSelection(s);
            notify(hwnd, CBN_LBSELECT);
            break;
        case LN_SCROLL: notify(hwnd, CBN_LBSCROLL); break;
        case LN_ENTER:
            hideList(hwnd, s);
            notify(hwnd, CBN_ENTER);
            break;
        default: break;
        }
    }
    return nullptr;
}

MRESULT onChar(HWND hwnd, ComboState& s, MPARAM mp1, MPARAM mp2) {
    USHORT flags = SHORT1FROMMP(mp1), vk = SHORT2FROMMP(mp2), ch = SHORT1FROMMP(mp2);
    if (flags & KC_KEYUP) return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    bool alt = flags & KC_ALT;
    if (flags & KC_VIRTUALKEY) {
        // F4 counts only without Alt, which leaves Alt+F4 to the default handling.
        if ((vk == VK_DOWN && alt) || (vk == VK_F4 && !alt)) {
            toggleList(hwnd, s);
            return MRFROMSHORT(TRUE);
        }
        // With Alt held the switch sees 0, which matches no case, so such keys fall through to the
        // default procedure.
        switch (alt ? 0 : vk) {
        case VK_UP:
        case VK_DOWN:
        case VK_PAGEUP:
        case VK_PAGEDOWN:
            // Sent to the list even while it is closed: the list moves its selection, and its
            // LN_SELECT brings the text into the field through onControl.
            WinSendMsg(s.list, WM_CHAR, mp1, mp2);
            return MRFROMSHORT(TRUE);
        case VK_NEWLINE:
        case VK_ENTER: {
            bool wasShowing = s.listShowing;
            hideList(hwnd, s);
            notify(hwnd, CBN_ENTER);
            // Enter on an open list is used up by closing it. On a closed one it goes on to the
            // default procedure, so a dialog can still act on it.
            if (wasShowing) return MRFROMSHORT(TRUE);
            break;
        }
        case VK_ESC:
            if (s.listShowing) {
                hideList(hwnd, s);
                return MRFROMSHORT(TRUE);
            }
            break;
        default: break;
        }
    } else if ((flags & KC_CHAR) && isDropDownList(hwnd) && !alt && !(flags & KC_CTRL) && ch > 0x20) {
        // The test above 0x20 leaves the space and control characters to the default procedure.
        WinSendMsg(s.list, WM_CHAR, mp1, mp2);  // type-ahead in the list
        return MRFROMSHORT(TRUE);
    }
    return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
}

// The wheel over a closed drop-down moves its choice a step a notch, as
// the arrow keys do; an open list scrolls itself.
bool takesWheel(HWND hwnd, const ComboState& s, bool horizontal) {
    return !horizontal && !isSimple(hwnd) && !s.listShowing;
}

void wheelStep(HWND hwnd, ComboState& s, USHORT command) {
    if ((command != SB_LINEUP && command != SB_LINEDOWN) || !isEnabled(hwnd)) return;
    USHORT vk = command == SB_LINEUP ? VK_UP : VK_DOWN;
    // A notch becomes a virtual-key press with repeat count 1, so wheel and arrow keys share one
    // path through onChar. Page and thumb commands have already been turned away.
    onChar(hwnd, s, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, vk));
}

// The field of a drop-down list is no place to type: a click there opens
// and closes the list.
// The focus going anywhere but between the field and the dropped list
// closes the list; mp1 of WM_SETFOCUS names where it goes.
void focusLeaving(HWND combo, HWND to) {
    ComboState* s = stateOf(combo);
    if (s && to != s->field && to != s->list) hideList(combo, *s);
}

// Subclass procedure of the field. The field is a child of the combo box, so the parent leads to
// the state; the dropped list hangs on the desktop and has to go through its owner instead.
MRESULT EXPENTRY comboFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    HWND combo = WinQueryWindow(hwnd, QW_PARENT);
    ComboState* s = stateOf(combo);
    if (msg == WM_SETFOCUS && !SHORT1FROMMP(mp2)) {
        // The field finishes losing the focus before the list is closed, since closing may itself
        // move the focus.
        MRESULT r = gFieldProc(hwnd, msg, mp1, mp2);
        focusLeaving(combo, HWNDFROMMP(mp1));
        return r;
    }
    if (s && isDropDownList(combo) && (msg == WM_BUTTON1DOWN || msg == WM_BUTTON1DBLCLK)) {
        if (!isEnabled(combo)) return MRFROMSHORT(TRUE);
        if (WinQueryFocus(HWND_DESKTOP) != hwnd) WinSetFocus(HWND_DESKTOP, hwnd);
        // The focus change can run other code that destroys the combo box, so the state is fetched
        // again before use.
        if ((s = stateOf(combo))) toggleList(combo, *s);
        return MRFROMSHORT(TRUE);
    }
    return gFieldProc(hwnd, msg, mp1, mp2);
}

// The casts to SHORT matter under capture, when the mouse may be left of or below the window:
// 0xFFFB must read as -5, not 65531. Right and top edges are outside.
bool inside(HWND hwnd, MPARAM mp1) {
    RECTL r = windowRect(hwnd);
    LONG x = (SHORT)SHORT1FROMMP(mp1), y = (SHORT)SHORT2FROMMP(mp1);
    return x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop;
}

// The dropped list holds the capture: a press outside closes it, a
// release after a press on an item takes that item.
MRESULT EXPENTRY droppedListProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    HWND combo = WinQueryWindow(hwnd, QW_OWNER);
    ComboState* s = stateOf(combo);
    // Until the list is dropped it behaves as a plain list box, as it does while the combo box is
    // still being created or is already gone.
    if (!s || !s->listShowing || s->list != hwnd) return gListProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_SETFOCUS:
        if (!SHORT1FROMMP(mp2)) {
            MRESULT r = gListProc(hwnd, msg, mp1, mp2);
            focusLeaving(combo, HWNDFROMMP(mp1));
            return r;
        }
        return gListProc(hwnd, msg, mp1, mp2);
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK:
    case WM_BUTTON2DOWN:
    case WM_BUTTON3DOWN:
        if (!inside(hwnd, mp1)) {
            hideList(combo, *s);
            return MRFROMSHORT(TRUE);
        }
        // Other buttons pressed inside the list are swallowed: they neither select nor close it.
        if (msg != WM_BUTTON1DOWN && msg != WM_BUTTON1DBLCLK) return MRFROMSHORT(TRUE);
        s->pressInList = true;
        return gListProc(hwnd, msg, mp1, mp2);
    case WM_BUTTON1UP: {
        // The click that opened the list was pressed on the button, yet its release arrives here
        // because of the capture. pressInList is false then, so the list stays open.
        bool pressed = s->pressInList;
        s->pressInList = false;
        MRESULT r = gListProc(hwnd, msg, mp1, mp2);
        // The list's own handling can notify the owner, which may close the list or destroy the
        // combo box; both are checked before the state is used again.
        if (!(s = stateOf(combo)) || !s->listShowing) return r;
        // A release on the scroll bar lies inside the window but picks no item, so the list stays
        // open and takes the capture again.
        bool onBar = WinSendMsg(hwnd, kListHitsScrollBar, mp1, nullptr) != nullptr;
        if (pressed && inside(hwnd, mp1) && !onBar) hideList(combo, *s);
        else WinSetCapture(HWND_DESKTOP, hwnd);
        return r;
    }
    default: return gListProc(hwnd, msg, mp1, mp2);
    }
}

// Only the button is drawn here, as field and list are windows that paint themselves. It looks
// pressed for as long as the list is open.
void paint(HWND hwnd, ComboState& s) {
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
    if (!hps) return;
    if (!isSimple(hwnd)) pm::theme::drawComboButton(hps, buttonRect(hwnd), s.buttonPressed || s.listShowing, !isEnabled(hwnd));
    WinEndPaint(hps);
}

MRESULT onCreate(HWND hwnd, const CREATESTRUCT* cs) {
    auto* s = new ComboState;
    WinSetWindowPtr(hwnd, QWL_USER, s);
    ULONG style = cs ? cs->flStyle : styleOf(hwnd);
    bool simple = !(style & (CBS_DROPDOWN | CBS_DROPDOWNLIST));
    ULONG fieldStyle = WS_VISIBLE | ES_MARGIN | ES_AUTOSCROLL | ((style & CBS_DROPDOWNLIST) ? ES_READONLY : 0);
    // Both children start at 1 by 1; layout gives them their real size on WM_SIZE. The window text
    // goes straight into the field.
    s->field = WinCreateWindow(hwnd, WC_ENTRYFIELD, cs && cs->pszText ? cs->pszText : "", fieldStyle, 0, 0, 1, 1, hwnd,
                               HWND_TOP, kFieldId, nullptr, nullptr);
    if (simple)
        s->list = WinCreateWindow(hwnd, WC_LISTBOX, "", WS_VISIBLE, 0, 0, 1, 1, hwnd, HWND_TOP, kListId, nullptr, nullptr);
    else
        s->list = WinCreateWindow(HWND_DESKTOP, WC_LISTBOX, "", WS_SAVEBITS, 0, 0, 1, 1, hwnd, HWND_TOP, kListId,
                                  nullptr, nullptr);
    if (!s->field || !s->list) return MRFROMSHORT(TRUE);  // refuse the window
    WinSendMsg(s->field, EM_SETTEXTLIMIT, MPFROMSHORT(kFieldTextLimit), nullptr);
    PFNWP oldField = WinSubclassWindow(s->field, comboFieldProc);
    // The first combo box stores the original procedure. Later ones subclass windows of the same
    // class, so one pointer serves them all.
    if (!gFieldProc) gFieldProc = oldField;
    if (!simple) {
        PFNWP oldList = WinSubclassWindow(s->list, droppedListProc);
        if (!gListProc) gListProc = oldList;
    }
    return MRFROMSHORT(FALSE);
}

MRESULT EXPENTRY comboBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    ComboState* s = stateOf(hwnd);
    if (msg == WM_CREATE) return onCreate(hwnd, static_cast<const CREATESTRUCT*>(mp2));
    if (!s) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    // List box messages are recognised by number range and answered by the list, so owners can
    // treat the combo box as a list box. A failed insert is also reported as CBN_MEMERROR.
    if (msg >= LM_QUERYITEMCOUNT && msg <= LM_DELETEALL) {
        MRESULT r = WinSendMsg(s->list, msg, mp1, mp2);
        if (msg == LM_INSERTITEM && (SHORT)SHORT1FROMMR(r) == LIT_MEMERROR) notify(hwnd, CBN_MEMERROR);
        return r;
    }
    if (msg >= EM_QUERYCHANGED && msg <= EM_SETINSERTMODE) return WinSendMsg(s->field, msg, mp1, mp2);
    switch (msg) {
    case WM_DESTROY:
        hideList(hwnd, *s);
        // The popup goes while the state still exists, since messages sent during its destruction
        // reach droppedListProc, which reads that state.
        if (!isSimple(hwnd)) WinDestroyWindow(s->list);
        delete s;
        WinSetWindowPtr(hwnd, QWL_USER, nullptr);
        return nullptr;
    case WM_SETWINDOWPARAMS:
    // The window text of the combo box is that of its field, both when set and when queried.
    case WM_QUERYWINDOWPARAMS: return WinSendMsg(s->field, msg, mp1, mp2);
    case WM_SIZE:
    case WM_PRESPARAMCHANGED:
        layout(hwnd, *s);
        WinInvalidateRect(hwnd, nullptr, TRUE);
        return nullptr;
    case WM_WINDOWPOSCHANGED:
        WinDefWindowProc(hwnd, msg, mp1, mp2);
        // The popup is placed in desktop coordinates and does not follow the combo box, so a
        // change of position closes it.
        hideList(hwnd, *s);
        return nullptr;
    case WM_HITTEST: {
        // Below the field a drop-down combo box is not there.
        if (isSimple(hwnd)) return MRFROMLONG(isEnabled(hwnd) ? HT_NORMAL : HT_ERROR);
        LONG y = (SHORT)SHORT2FROMMP(mp1);
        RECTL b = buttonRect(hwnd);
        // Transparent hands the mouse to whatever lies behind. With a height of 200 and a field of
        // 22, any y below 178 belongs to the window underneath.
        if (y < b.yBottom) return MRFROMLONG(HT_TRANSPARENT);
        return MRFROMLONG(isEnabled(hwnd) ? HT_NORMAL : HT_ERROR);
    }
    case WM_PAINT: paint(hwnd, *s); return nullptr;
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK: {
        if (!isEnabled(hwnd)) return MRFROMSHORT(TRUE);
        if (WinQueryFocus(HWND_DESKTOP) != s->field) WinSetFocus(HWND_DESKTOP, s->field);
        if (!(s = stateOf(hwnd))) return MRFROMSHORT(TRUE);
        LONG x = (SHORT)SHORT1FROMMP(mp1), y = (SHORT)SHORT2FROMMP(mp1);
        RECTL b = buttonRect(hwnd);
        if (!isSimple(hwnd) && x >= b.xLeft && x < b.xRight && y >= b.yBottom && y < b.yTop) toggleList(hwnd, *s);
        WinInvalidateRect(hwnd, &b, FALSE);
        return MRFROMSHORT(TRUE);
    }
    case WM_CHAR: return onChar(hwnd, *s, mp1, mp2);
    case pm::win::kQueryWheelLines: return MRFROMSHORT(takesWheel(hwnd, *s, SHORT1FROMMP(mp1)) ? 1 : 0);
    case WM_VSCROLL: wheelStep(hwnd, *s, SHORT2FROMMP(mp2)); return nullptr;
    case WM_CONTROL: return onControl(hwnd, *s, mp1, mp2);
    case WM_SETFOCUS:
        if (SHORT1FROMMP(mp2)) WinSetFocus(HWND_DESKTOP, s->field);
        return nullptr;
    case WM_ENABLE: {
        BOOL on = SHORT1FROMMP(mp1) != 0;
        // The list closes before the children are disabled, so the popup does not keep the capture
        // for a disabled control.
        if (!on) hideList(hwnd, *s);
        WinEnableWindow(s->field, on);
        WinEnableWindow(s->list, on);
        WinInvalidateRect(hwnd, nullptr, TRUE);
        return nullptr;
    }
    case WM_SHOW:
        if (!SHORT1FROMMP(mp1)) hideList(hwnd, *s);
        return nullptr;
    case CBM_SHOWLIST:
        if (SHORT1FROMMP(mp1)) showList(hwnd, *s);
        else hideList(hwnd, *s);
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return MRFROMSHORT(TRUE);
    // The list of a simple combo box is permanently visible, so the answer there is true whatever
    // the flag says.
    case CBM_ISLISTSHOWING: return MRFROMSHORT(s->listShowing || isSimple(hwnd));
    case CBM_HILITE: {
        bool was = s->hilite;
        s->hilite = SHORT1FROMMP(mp1) != 0;
        USHORT length = (USHORT)WinQueryWindowTextLength(s->field);
        // Highlighting selects the whole text; removing it leaves an empty selection at the end.
        // The answer is the previous state.
        WinSendMsg(s->field, EM_SETSEL, s->hilite ? MPFROM2SHORT(0, length) : MPFROM2SHORT(length, length), nullptr);
        return MRFROMSHORT(was);
    }
    case WM_QUERYDLGCODE: return MRFROMSHORT(DLGC_ENTRYFIELD);
    case WM_ERASEBACKGROUND: return MRFROMSHORT(FALSE);
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Describes the control as JSON read live from its children, for instance
// {"items":["a","b"],"selected":1,"text":"b"}. The text is reported apart from the selection
// because an editable field may hold something that is not in the list.
std::string automationData(HWND hwnd) {
    ComboState* s = stateOf(hwnd);
    if (!s) return "{\"items\":[],\"selected\":-1,\"text\":\"\"}";
    std::string items = "[";
    SHORT n = (SHORT)SHORT1FROMMR(WinSendMsg(s->list, LM_QUERYITEMCOUNT, nullptr, nullptr));
    for (SHORT i = 0; i < n; ++i) {
        SHORT length = (SHORT)SHORT1FROMMR(WinSendMsg(s->list, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(i), nullptr));
        // A negative length, the list's error answer, is raised to 0, which leaves a one-byte
        // buffer for the NUL.
        std::string text((size_t)std::max<SHORT>(length, 0) + 1, '\0');
        WinSendMsg(s->list, LM_QUERYITEMTEXT, MPFROM2SHORT(i, (USHORT)text.size()), MPFROMP(text.data()));
        text.resize(std::char_traits<char>::length(text.c_str()));
        items += (i ? "," : "") + pm::automation::quote(text);
    }
    SHORT selected = (SHORT)SHORT1FROMMR(WinSendMsg(s->list, LM_QUERYSELECTION, MPFROMSHORT((USHORT)LIT_FIRST), nullptr));
    return "{\"items\":" + items + "],\"selected\":" + std::to_string(selected) +
           ",\"text\":" + pm::automation::quote(windowText(s->field)) + "}";
}

}  // namespace

extern "C" void pm_register_combobox_class(void) {
    // The extra window bytes hold the single pointer that stateOf reads.
    WinRegisterClass(0, WC_COMBOBOX, comboBoxProc, CS_PUBLIC | CS_PARENTCLIP | CS_SYNCPAINT | CS_SIZEREDRAW,
                     sizeof(void*));
    pm::automation::registerClassData(WC_COMBOBOX, automationData);
}
