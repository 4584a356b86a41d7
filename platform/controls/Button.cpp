// WC_BUTTON: push buttons, check boxes, radio buttons, three-state and
// user buttons, with their auto variants.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "controls/ControlSupport.h"
#include "controls/Theme.h"
#include "display/automation.h"
#include "pmctrl.h"
#include "pmgpi.h"
#include "pmwin.h"

namespace {

using namespace pm::controls;

// Runs the button window class: one procedure handles messages for push, check, radio, three-state
// and user buttons. WM_CREATE allocates a ButtonState and stores it in the window's QWL_USER word,
// and WM_DESTROY frees it and clears the word. A press and release of the mouse, a press and
// release of the space bar, and BM_CLICK end in click, which either posts a command to the owner
// or updates the check and sends WM_CONTROL. Changes to the check and the pressed look go through
// setCheck and setHilite, which invalidate the window so that paint draws it again from the stored
// state. The class must be registered before a button can be created.
struct ButtonState {
    USHORT check = 0;       // 0, 1, or 2 for indeterminate
    bool hilite = false;    // drawn pressed
    bool tracking = false;  // button 1 went down here and the pointer is captured
    bool spaceDown = false;
    bool doubleClick = false;  // the press being tracked began as a double click
    bool focused = false;
    LHANDLE image = 0;      // BS_ICON pointer or BS_BITMAP bitmap
};

// Null once WM_DESTROY has cleared the word, so the helpers that use the state test it first.
ButtonState* stateOf(HWND hwnd) { return static_cast<ButtonState*>(WinQueryWindowPtr(hwnd, QWL_USER)); }
ULONG styleOf(HWND hwnd) { return WinQueryWindowULong(hwnd, QWL_STYLE); }
ULONG kindOf(HWND hwnd) { return styleOf(hwnd) & BS_PRIMARYSTYLES; }

// A user button is in none of these three groups; code that tests them has to handle it
// separately.
bool isPush(ULONG kind) { return kind == BS_PUSHBUTTON; }
bool isCheck(ULONG kind) { return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE; }
bool isRadio(ULONG kind) { return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON; }

void redraw(HWND hwnd) { WinInvalidateRect(hwnd, nullptr, FALSE); }

// Worked out from the style bits alone, so it needs no ButtonState.
USHORT dlgCode(HWND hwnd) {
    ULONG kind = kindOf(hwnd);
    if (isPush(kind)) return DLGC_BUTTON | ((styleOf(hwnd) & BS_DEFAULT) ? DLGC_DEFAULT : DLGC_PUSHBUTTON);
    if (isRadio(kind)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
    if (isCheck(kind)) return DLGC_BUTTON | DLGC_CHECKBOX;
    return DLGC_BUTTON;
}

// Sent, not posted: the owner's handler has finished by the time this returns, and it may have
// changed or destroyed the button.
void notify(HWND hwnd, USHORT code) {
    HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    if (owner) WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(windowId(hwnd), code), MPFROMHWND(hwnd));
}

// Tells the owner nothing, so a check set through BM_SETCHECK is silent; click does the notifying.
// An unchanged value causes no repaint.
void setCheck(HWND hwnd, USHORT check) {
    ButtonState* s = stateOf(hwnd);
    if (s && s->check != check) {
        s->check = check;
        redraw(hwnd);
    }
}

// What a click does, from the mouse, the space bar or BM_CLICK.
void click(HWND hwnd, bool fromPointer, USHORT code = BN_CLICKED) {
    ButtonState* s = stateOf(hwnd);
    // A disabled button ignores BM_CLICK as well as the mouse and the keyboard.
    if (!s || !isEnabled(hwnd)) return;
    ULONG style = styleOf(hwnd), kind = style & BS_PRIMARYSTYLES;
    HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    switch (kind) {
    // Push buttons return from this case without a WM_CONTROL, so code is unused here and a double
    // click posts a command as a single click does. The message is posted, so the owner acts on it
    // after this call. BS_HELP wins when BS_SYSCOMMAND is set too.
    case BS_PUSHBUTTON: {
        if (!owner) return;
        MPARAM source = MPFROM2SHORT(CMDSRC_PUSHBUTTON, fromPointer ? TRUE : FALSE);
        MPARAM id = MPFROMSHORT(windowId(hwnd));
        if (style & BS_HELP) WinPostMsg(owner, WM_HELP, id, source);
        else if (style & BS_SYSCOMMAND) WinPostMsg(owner, WM_SYSCOMMAND, id, source);
        else WinPostMsg(owner, WM_COMMAND, id, source);
        return;
    }
    // Any nonzero check goes to 0, so an indeterminate 2 given at creation is cleared by the first
    // click.
    case BS_AUTOCHECKBOX: setCheck(hwnd, s->check ? 0 : 1); break;
    // Cycles 0, 1, 2 and back to 0, since (2 + 1) % 3 is 0.
    case BS_AUTO3STATE: setCheck(hwnd, (USHORT)((s->check + 1) % 3)); break;
    // The rest of the group is cleared before this button is set. Clearing goes through
    // BM_SETCHECK, which does not notify, so the owner hears just from the button that was
    // clicked.
    case BS_AUTORADIOBUTTON:
        for (HWND h : groupOf(hwnd)) {
            if (h == hwnd) continue;
            if (dlgCode(h) & DLGC_RADIOBUTTON) WinSendMsg(h, BM_SETCHECK, MPFROMSHORT(0), nullptr);
        }
        setCheck(hwnd, 1);
        break;
    // The kinds without an auto variant keep their check here; the owner gets the notification and
    // decides whether to send BM_SETCHECK.
    default: break;
    }
    notify(hwnd, code);
}

// Does nothing when the look is already right, so calling it on every mouse move during a drag
// does not cause a repaint each time.
void setHilite(HWND hwnd, bool on) {
    ButtonState* s = stateOf(hwnd);
    if (s && s->hilite != on) {
        s->hilite = on;
        redraw(hwnd);
    }
}

// With the pointer captured, positions left of or below the window are negative. The SHORT casts
// keep the sign: 0xFFFB reads as -5, not 65531, and so counts as outside. The right and top edges
// are exclusive.
bool pointerInside(HWND hwnd, MPARAM mp1) {
    SHORT x = (SHORT)SHORT1FROMMP(mp1), y = (SHORT)SHORT2FROMMP(mp1);
    RECTL r = windowRect(hwnd);
    return x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop;
}

// Starts from the theme's colours and lets presentation parameters override them, with a system
// colour as the last resort. The face follows the background parameter on push buttons; the other
// kinds keep the theme's face colour.
pm::theme::ControlColors colorsOf(HWND hwnd, bool push) {
    pm::theme::ControlColors c = pm::theme::defaultButtonColors();
    c.text = presColor(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, SYSCLR_WINDOWTEXT);
    c.background = presColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, SYSCLR_DIALOGBACKGROUND);
    c.face = push ? presColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, SYSCLR_BUTTONMIDDLE) : c.face;
    c.light = presColor(hwnd, PP_HILITEBACKGROUNDCOLOR, PP_HILITEBACKGROUNDCOLORINDEX, SYSCLR_BUTTONLIGHT);
    c.dark = presColor(hwnd, PP_DISABLEDBACKGROUNDCOLOR, PP_DISABLEDBACKGROUNDCOLORINDEX, SYSCLR_BUTTONDARK);
    c.defaultOutline = presColor(hwnd, PP_ACTIVECOLOR, PP_ACTIVECOLORINDEX, SYSCLR_BUTTONDEFAULT);
    return c;
}

void drawImage(HPS hps, ULONG style, LHANDLE image, const RECTL& area, bool disabled) {
    LONG cx = 0, cy = 0;
    if (style & BS_BITMAP) {
        BITMAPINFOHEADER h{};
        // A handle that is not a usable bitmap leaves the image area blank.
        if (!GpiQueryBitmapParameters(image, &h)) return;
        cx = h.cx;
        cy = h.cy;
    } else {
        cx = WinQuerySysValue(HWND_DESKTOP, (style & BS_MINIICON) ? SV_CXICON : SV_CXPOINTER);
        cy = WinQuerySysValue(HWND_DESKTOP, (style & BS_MINIICON) ? SV_CYICON : SV_CYPOINTER);
        // A mini icon is taken as half the system icon size, so 32 becomes 16.
        if (style & BS_MINIICON) {
            cx /= 2;
            cy /= 2;
        }
    }
    // Centres the image: in an area 100 wide, a 32 wide image starts 34 from the left. An image
    // larger than the area gets a negative offset and sticks out on both sides.
    LONG x = area.xLeft + (area.xRight - area.xLeft - cx) / 2, y = area.yBottom + (area.yTop - area.yBottom - cy) / 2;
    if (style & BS_BITMAP) {
        POINTL at{x, y};
        WinDrawBitmap(hps, image, nullptr, &at, CLR_NEUTRAL, CLR_BACKGROUND, disabled ? DBM_HALFTONE : DBM_NORMAL);
    } else {
        WinDrawPointer(hps, x, y, image, (disabled ? DP_HALFTONED : DP_NORMAL) | ((style & BS_MINIICON) ? DP_MINI : 0));
    }
}

void paint(HWND hwnd) {
    ButtonState* s = stateOf(hwnd);
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
    if (!hps) return;
    // WinBeginPaint has succeeded by now, so WinEndPaint must still be called even though there is
    // nothing to draw.
    if (!s) {
        WinEndPaint(hps);
        return;
    }
    applyPresFont(hwnd, hps);
    // Puts the presentation space in RGB mode, so the colour arguments below are taken as RGB
    // values and not as colour indexes. It has to come before any drawing.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    ULONG style = styleOf(hwnd), kind = style & BS_PRIMARYSTYLES;
    RECTL rect = windowRect(hwnd);
    std::string text = windowText(hwnd);
    bool disabled = !isEnabled(hwnd);
    pm::theme::ButtonLook look;
    look.pressed = s->hilite;
    look.isDefault = style & BS_DEFAULT;
    look.focused = s->focused;
    look.disabled = disabled;
    look.noBorder = style & BS_NOBORDER;
    ULONG textFlags = DT_MNEMONIC | (disabled ? DT_HALFTONE : 0);

    // The owner draws a user button. The USERBUTTON lives on this stack frame, so the message must
    // be sent, not posted, and the pointer is good just for the length of that call. With no owner
    // nothing is drawn.
    if (kind == BS_USERBUTTON) {
        USERBUTTON ub{hwnd, hps, (s->hilite ? (ULONG)BDS_HILITED : 0) | (disabled ? (ULONG)BDS_DISABLED : 0) |
                                      ((style & BS_DEFAULT) ? (ULONG)BDS_DEFAULT : 0), 0};
        HWND owner = WinQueryWindow(hwnd, QW_OWNER);
        if (owner) WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(windowId(hwnd), BN_PAINT), MPFROMP(&ub));
    } else if (isPush(kind)) {
        pm::theme::ControlColors colors = colorsOf(hwnd, true);
        RECTL content = pm::theme::drawButtonFace(hps, rect, look, colors);
        // An image needs both a handle and one of the two style bits; otherwise the window text is
        // drawn.
        if (s->image && (style & (BS_ICON | BS_BITMAP))) {
            drawImage(hps, style, s->image, content, disabled);
        } else {
            WinDrawText(hps, -1, text.c_str(), &content, colors.text, colors.face,
                        DT_CENTER | DT_VCENTER | textFlags);
        }
        if (s->focused) {
            RECTL focus{content.xLeft + pm::theme::kFocusInset - pm::theme::kBevelWidth, content.yBottom + 1,
                        content.xRight - pm::theme::kFocusInset + pm::theme::kBevelWidth, content.yTop - 1};
            pm::theme::drawFocusRect(hps, focus);
        }
    } else {
        pm::theme::ControlColors colors = colorsOf(hwnd, false);
        WinFillRect(hps, &rect, colors.background);
        LONG size = pm::theme::kCheckBoxSize;
        LONG mid = (rect.yBottom + rect.yTop) / 2;
        // Adding the full size to the bottom edge keeps the height exact when size is odd: with
        // mid 10 and size 13 the glyph runs from 4 to 17, where mid + size / 2 would lose one
        // unit.
        RECTL glyph{rect.xLeft, mid - size / 2, rect.xLeft + size, mid - size / 2 + size};
        if (isRadio(kind)) pm::theme::drawRadioButton(hps, glyph, s->check != 0, look, colors);
        else pm::theme::drawCheckBox(hps, glyph, s->check, look, colors);
        RECTL textRect{glyph.xRight + pm::theme::kCheckGap, rect.yBottom, rect.xRight, rect.yTop};
        WinDrawText(hps, -1, text.c_str(), &textRect, colors.text, colors.background, DT_LEFT | DT_VCENTER | textFlags);
        if (s->focused && !text.empty()) {
            RECTL extent = textRect;
            // DT_QUERYEXTENT draws nothing and shrinks extent to the space the text takes, so the
            // focus rectangle fits the label and not the whole window. Its right edge is capped at
            // the window's.
            WinDrawText(hps, -1, text.c_str(), &extent, 0, 0, DT_LEFT | DT_VCENTER | DT_MNEMONIC | DT_QUERYEXTENT);
            RECTL focus{extent.xLeft - 1, extent.yBottom - 1, std::min(extent.xRight + 1, rect.xRight), extent.yTop + 1};
            pm::theme::drawFocusRect(hps, focus);
        }
    }
    WinEndPaint(hps);
}

MRESULT onChar(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    ButtonState* s = stateOf(hwnd);
    USHORT flags = SHORT1FROMMP(mp1), vk = SHORT2FROMMP(mp2);
    if (!s || !(flags & KC_VIRTUALKEY) || (flags & (KC_CTRL | KC_ALT)))
        return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    bool up = flags & KC_KEYUP;
    if (vk == VK_SPACE) {
        if (!up) {
            // KC_PREVDOWN marks the repeats of a held key, so holding the space bar starts one
            // press, not many.
            if (!(flags & KC_PREVDOWN) && isEnabled(hwnd)) {
                s->spaceDown = true;
                setHilite(hwnd, true);
            }
        } else if (s->spaceDown) {
            // A release counts when its press began here; a space bar pressed in another window
            // does not click. The flag and the look are reset before click, because click can run
            // the owner's code.
            s->spaceDown = false;
            setHilite(hwnd, false);
            click(hwnd, false);
        }
        return MRFROMSHORT(TRUE);
    }
    return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
}

MRESULT EXPENTRY buttonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    ButtonState* s = stateOf(hwnd);
    switch (msg) {
    case WM_CREATE: {
        auto* state = new ButtonState;
        if (auto* data = static_cast<const BTNCDATA*>(mp1)) {
            // cb tells how much of the structure the caller filled in. The two state fields are
            // read when it reaches past fsHiliteState, and the image when the whole structure is
            // there, so a shorter block is not read beyond its end. A check above 2 becomes 0.
            if (data->cb >= offsetof(BTNCDATA, fsHiliteState) + sizeof(USHORT)) {
                state->check = data->fsCheckState <= 2 ? data->fsCheckState : 0;
                state->hilite = data->fsHiliteState != 0;
            }
            if (data->cb >= sizeof(BTNCDATA)) state->image = data->hImage;
        }
        WinSetWindowPtr(hwnd, QWL_USER, state);
        return MRFROMSHORT(FALSE);
    }
    case WM_DESTROY:
        // Releases the capture when this window still holds it, so a capture since taken by
        // another window is left alone.
        if (s && s->tracking && WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
        delete s;
        WinSetWindowPtr(hwnd, QWL_USER, nullptr);
        return nullptr;
    case WM_PAINT: paint(hwnd); return nullptr;
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK:
        // A press on a disabled button is answered as handled and starts no tracking, so its
        // release does nothing either.
        if (!s || !isEnabled(hwnd)) return MRFROMSHORT(TRUE);
        if (!(styleOf(hwnd) & BS_NOPOINTERFOCUS)) WinSetFocus(HWND_DESKTOP, hwnd);
        s->tracking = true;
        s->doubleClick = msg == WM_BUTTON1DBLCLK;
        WinSetCapture(HWND_DESKTOP, hwnd);
        setHilite(hwnd, true);
        return MRFROMSHORT(TRUE);
    case WM_MOUSEMOVE:
        // While the button is held, the pressed look goes when the pointer leaves the window and
        // comes back when it returns.
        if (s && s->tracking) setHilite(hwnd, pointerInside(hwnd, mp1));
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_BUTTON1UP:
        // A release whose press did not start on this button is ignored.
        if (!s || !s->tracking) return MRFROMSHORT(TRUE);
        s->tracking = false;
        if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
        setHilite(hwnd, false);
        // Releasing outside cancels the press. The click comes last, after tracking, capture and
        // look are reset, since the owner's handler may open another window or destroy this one.
        if (pointerInside(hwnd, mp1)) click(hwnd, true, s->doubleClick ? BN_DBLCLICKED : BN_CLICKED);
        return MRFROMSHORT(TRUE);
    case WM_CHAR: return onChar(hwnd, mp1, mp2);
    case BM_CLICK:
        click(hwnd, false);
        return nullptr;
    case BM_QUERYCHECK: return MRFROMSHORT(s ? s->check : 0);
    case BM_SETCHECK: {
        if (!s) return MRFROMSHORT(0);
        USHORT old = s->check;
        ULONG kind = kindOf(hwnd);
        USHORT wanted = SHORT1FROMMP(mp1);
        // A value too high for the kind is lowered, not refused: 2 sent to a plain check box
        // stores 1, while the three-state kinds keep 2. Push buttons leave their check alone. The
        // answer is the check from before the call.
        USHORT highest = (kind == BS_3STATE || kind == BS_AUTO3STATE) ? 2 : 1;
        if (!isPush(kind)) setCheck(hwnd, wanted > highest ? highest : wanted);
        return MRFROMSHORT(old);
    }
    // Counts radio buttons alone, so other controls in the group do not shift the index. With A, B
    // and C in the group and B checked the answer is 1. It is -1 when none is checked or when this
    // is not a radio button.
    case BM_QUERYCHECKINDEX: {
        if (!isRadio(kindOf(hwnd))) return MRFROMSHORT((USHORT)-1);
        SHORT index = 0;
        for (HWND h : groupOf(hwnd)) {
            if (!(SHORT1FROMMR(WinSendMsg(h, WM_QUERYDLGCODE, nullptr, nullptr)) & DLGC_RADIOBUTTON)) continue;
            if (SHORT1FROMMR(WinSendMsg(h, BM_QUERYCHECK, nullptr, nullptr))) return MRFROMSHORT(index);
            ++index;
        }
        return MRFROMSHORT((USHORT)-1);
    }
    case BM_QUERYHILITE: return MRFROMSHORT(s && s->hilite ? TRUE : FALSE);
    case BM_SETHILITE: {
        bool old = s && s->hilite;
        setHilite(hwnd, SHORT1FROMMP(mp1) != 0);
        return MRFROMSHORT(old ? TRUE : FALSE);
    }
    case BM_SETDEFAULT:
        if (!isPush(kindOf(hwnd))) return MRFROMSHORT(FALSE);
        // The last argument is a mask, so no style bit but BS_DEFAULT changes.
        WinSetWindowBits(hwnd, QWL_STYLE, SHORT1FROMMP(mp1) ? BS_DEFAULT : 0, BS_DEFAULT);
        redraw(hwnd);
        return MRFROMSHORT(TRUE);
    case WM_QUERYDLGCODE: return MRFROMSHORT(dlgCode(hwnd));
    case WM_MATCHMNEMONIC: return MRFROMSHORT(matchesMnemonic(windowText(hwnd), SHORT1FROMMP(mp1)) ? TRUE : FALSE);
    case WM_SETFOCUS:
        if (s) {
            s->focused = SHORT1FROMMP(mp2) != 0;
            // Losing the focus while the space bar is down cancels the press without a click,
            // because the key's release will go to another window.
            if (!s->focused && s->spaceDown) {
                s->spaceDown = false;
                setHilite(hwnd, false);
            }
            redraw(hwnd);
        }
        return nullptr;
    case WM_ENABLE:
        redraw(hwnd);
        return nullptr;
    // FALSE leaves the background unerased. Painting covers it, which avoids a flash between
    // erasing and drawing.
    case WM_ERASEBACKGROUND: return MRFROMSHORT(FALSE);
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Gives a small JSON object such as {"check":1,"default":false}. The check is asked for by
// message, which answers 0 when there is no state.
std::string automationData(HWND hwnd) {
    USHORT check = SHORT1FROMMR(WinSendMsg(hwnd, BM_QUERYCHECK, nullptr, nullptr));
    bool isDefault = WinQueryWindowULong(hwnd, QWL_STYLE) & BS_DEFAULT;
    return "{\"check\":" + std::to_string(check) + ",\"default\":" + (isDefault ? "true" : "false") + "}";
}

}  // namespace

extern "C" void pm_register_button_class(void) {
    // The extra bytes hold the ButtonState pointer behind QWL_USER; without them stateOf would
    // have nowhere to read. CS_SIZEREDRAW is needed because text, glyph and image are placed from
    // the window's size.
    WinRegisterClass(0, WC_BUTTON, buttonProc, CS_PUBLIC | CS_PARENTCLIP | CS_SYNCPAINT | CS_SIZEREDRAW, sizeof(void*));
    pm::automation::registerClassData(WC_BUTTON, automationData);
}
