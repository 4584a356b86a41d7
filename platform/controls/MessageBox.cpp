// WinMessageBox: a dialog drawn by us, made of a frame, an icon, a
// word-wrapped text and a row of push buttons, run as a modal loop.
#include <algorithm>
#include <string>
#include <vector>

#include "controls/ControlSupport.h"
#include "controls/Theme.h"
#include "pmctrl.h"
#include "pmgpi.h"
#include "pmwin.h"
#include "win/WinInternal.h"

namespace {

// Layout metrics, in pels.
constexpr LONG kMargin = 12;
constexpr LONG kIconGap = 12;
constexpr LONG kButtonGap = 8;
constexpr LONG kButtonPadding = 20;
constexpr LONG kButtonMinWidth = 72;
constexpr LONG kButtonExtraHeight = 10;
constexpr LONG kTextToButtons = 14;
constexpr LONG kTextMaxChars = 60;  // average characters on a line before it wraps
constexpr LONG kIconSize = 32;
constexpr ULONG kIconId = 1;
constexpr ULONG kTextId = 2;
constexpr const char* kDefaultCaption = "Error";
// The style word is read in groups of four bits: button set in bits 0-3, icon in bits 4-7, default
// button in bits 8-11.
constexpr ULONG kButtonSetMask = 0x000F;
constexpr ULONG kIconMask = 0x00F0;
constexpr ULONG kDefButtonMask = 0x0F00;

// The text points at a string literal, so copies share it and nobody frees it. A "~" marks the
// mnemonic letter.
struct ButtonSpec {
    ULONG id;
    const char* text;
};

// What the window procedure needs while the box is up. It lives on WinMessageBox's stack and the
// frame holds only a pointer to it. `buttons` holds the valid answers, so Help is left out.
struct Box {
    std::vector<ButtonSpec> buttons;
    HWND owner = NULLHANDLE;
    ULONG idWindow = 0;
};

// Fills `out` in left-to-right order. An unlisted set gives false, and WinMessageBox then returns
// MBID_ERROR before it has created a window.
bool buttonsFor(ULONG style, std::vector<ButtonSpec>& out) {
    static const ButtonSpec ok{MBID_OK, "OK"}, cancel{MBID_CANCEL, "Cancel"}, yes{MBID_YES, "~Yes"},
        no{MBID_NO, "~No"}, retry{MBID_RETRY, "~Retry"}, abort{MBID_ABORT, "~Abort"}, ignore{MBID_IGNORE, "~Ignore"},
        enter{MBID_ENTER, "~Enter"};
    switch (style & kButtonSetMask) {
    case MB_OK: out = {ok}; break;
    case MB_OKCANCEL: out = {ok, cancel}; break;
    case MB_RETRYCANCEL: out = {retry, cancel}; break;
    case MB_ABORTRETRYIGNORE: out = {abort, retry, ignore}; break;
    case MB_YESNO: out = {yes, no}; break;
    case MB_YESNOCANCEL: out = {yes, no, cancel}; break;
    case MB_CANCEL: out = {cancel}; break;
    case MB_ENTER: out = {enter}; break;
    case MB_ENTERCANCEL: out = {enter, cancel}; break;
    default: return false;
    }
    return true;
}

// Zero means no icon, and the layout then reserves no column for one.
LONG iconFor(ULONG style) {
    switch (style & kIconMask) {
    case MB_ICONQUESTION: return SPTR_ICONQUESTION;
    case MB_ICONEXCLAMATION: return SPTR_ICONWARNING;
    case MB_ICONASTERISK: return SPTR_ICONINFORMATION;
    case MB_ICONHAND: return SPTR_ICONERROR;
    default: return 0;
    }
}

bool hasButton(const Box& box, ULONG id) {
    return std::any_of(box.buttons.begin(), box.buttons.end(), [&](const ButtonSpec& b) { return b.id == id; });
}

// Subclass procedure of the frame. The id given to WinDismissDlg ends the modal loop and becomes
// the result of WinProcessDlg.
MRESULT EXPENTRY messageBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto* box = static_cast<Box*>(WinQueryWindowPtr(hwnd, QWL_USER));
    switch (msg) {
    case WM_COMMAND: {
        if (!box) break;
        ULONG id = SHORT1FROMMP(mp1);
        // Only ids from the chosen set close the box. In a Yes/No box Escape sends DID_CANCEL,
        // which matches neither button, so nothing happens; in an OK box it is answered as
        // MBID_OK.
        if (hasButton(*box, id)) {
            WinDismissDlg(hwnd, id);
        } else if (id == DID_CANCEL && box->buttons.size() == 1) {
            // Escape or the close button answers a one-button box with its button.
            WinDismissDlg(hwnd, box->buttons.front().id);
        }
        // Boxes that ask a question (Yes/No...) wait for an answer.
        return nullptr;
    }
    case WM_HELP:
        // Help is passed to the owner under the box's own id and leaves the box open.
        if (box && box->owner) WinSendMsg(box->owner, WM_HELP, MPFROMSHORT(box->idWindow), mp2);
        return nullptr;
    default: break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

struct TextBlock {
    LONG width = 0, height = 0;
};

// The size the text takes when wrapped at `maxWidth`.
TextBlock measureText(const std::string& text, LONG maxWidth, LONG lineHeight) {
    HPS hps = GpiCreatePS(0, 0, nullptr, PU_PELS);
    TextBlock block;
    size_t at = 0;
    LONG lines = 0;
    while (at < text.size()) {
        // Set up afresh for each line, because DT_QUERYEXTENT overwrites the rectangle with the
        // extent of the text.
        RECTL r{0, 0, maxWidth, 1000};
        // With DT_WORDBREAK the call handles one line and returns the number of characters that
        // fitted, which is where the next line starts.
        LONG used = WinDrawText(hps, (LONG)(text.size() - at), text.c_str() + at, &r, 0, 0, DT_WORDBREAK | DT_QUERYEXTENT);
        // Without progress the loop would never end.
        if (used <= 0) break;
        block.width = std::max(block.width, r.xRight - r.xLeft);
        at += used;
        ++lines;
    }
    GpiDestroyPS(hps);
    // Empty text still takes the height of one line.
    block.height = std::max<LONG>(1, lines) * lineHeight;
    block.width = std::min(block.width, maxWidth);
    return block;
}

LONG textWidth(const char* text) {
    HPS hps = GpiCreatePS(0, 0, nullptr, PU_PELS);
    RECTL r{0, 0, 10000, 1000};
    // DT_MNEMONIC keeps the "~" out of the measured width. A length of -1 means the text is
    // null-terminated.
    WinDrawText(hps, -1, text, &r, 0, 0, DT_MNEMONIC | DT_QUERYEXTENT);
    GpiDestroyPS(hps);
    return r.xRight - r.xLeft;
}

// Centred on the owner's top-level window when it shows, else on the desktop.
POINTL placement(HWND owner, LONG cx, LONG cy) {
    RECTL area{0, 0, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN)};
    if (owner && owner != HWND_DESKTOP && WinIsWindowVisible(owner)) {
        HWND top = owner;
        // Climbs until the parent is the desktop, so a box owned by a nested control is centred on
        // the whole window around it.
        for (HWND p; (p = WinQueryWindow(top, QW_PARENT)) && p != HWND_DESKTOP;) top = p;
        RECTL r{0, 0, 0, 0};
        WinQueryWindowRect(top, &r);
        // A RECTL is two points in a row, so both corners are mapped in one call.
        WinMapWindowPoints(top, HWND_DESKTOP, reinterpret_cast<PPOINTL>(&r), 2);
        area = r;
    }
    // On a desktop 1024 wide, a box 300 wide starts at 0 + (1024 - 300) / 2 = 362.
    POINTL at{area.xLeft + (area.xRight - area.xLeft - cx) / 2, area.yBottom + (area.yTop - area.yBottom - cy) / 2};
    at.x = std::max<LONG>(0, at.x);
    at.y = std::max<LONG>(0, at.y);
    return at;
}

}  // namespace

// Measures everything first, then creates the hidden frame, sizes it, adds the controls, and only
// then shows it and runs the loop. Returns the id of the chosen button, or MBID_ERROR.
extern "C" ULONG APIENTRY WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow,
                                        ULONG flStyle) {
    Box box;
    if (!buttonsFor(flStyle, box.buttons)) return MBID_ERROR;
    bool help = flStyle & MB_HELP;
    ULONG defIndex = (flStyle & kDefButtonMask) >> 8;
    // Checked before Help joins the row, so Help can't be the default. An index past the set falls
    // back to the first button.
    if (defIndex >= box.buttons.size()) defIndex = 0;
    box.owner = hwndOwner;
    box.idWindow = idWindow;
    std::string text = pszText ? pszText : "";
    const char* caption = pszCaption ? pszCaption : kDefaultCaption;
    LONG icon = iconFor(flStyle);

    FONTMETRICS fm{};
    HPS probe = GpiCreatePS(0, 0, nullptr, PU_PELS);
    GpiQueryFontMetrics(probe, sizeof fm, &fm);
    GpiDestroyPS(probe);
    // The metrics start out as zero, so a failed query still gives a usable height of 1.
    LONG lineHeight = std::max<LONG>(1, fm.lMaxBaselineExt);
    LONG buttonHeight = lineHeight + kButtonExtraHeight;

    // `row` is what gets drawn; box.buttons stays the list of answers that close the box.
    std::vector<ButtonSpec> row = box.buttons;
    if (help) row.push_back(ButtonSpec{MBID_HELP, "Help"});
    LONG buttonWidth = kButtonMinWidth;
    // All buttons share the width of the widest. A label of 60 pels gives 60 + 20 = 80; one of 40
    // gives 60, which is raised to 72.
    for (const ButtonSpec& b : row) buttonWidth = std::max(buttonWidth, textWidth(b.text) + kButtonPadding);
    // Three buttons of 80 pels take 3 * 80 + 2 * 8 = 256.
    LONG rowWidth = (LONG)row.size() * buttonWidth + (LONG)(row.size() - 1) * kButtonGap;

    TextBlock block = measureText(text, kTextMaxChars * std::max<LONG>(1, fm.lAveCharWidth), lineHeight);
    LONG iconWidth = icon ? kIconSize + kIconGap : 0;
    LONG contentWidth = std::max(rowWidth, iconWidth + block.width);
    LONG contentHeight = std::max<LONG>(icon ? kIconSize : 0, block.height);
    LONG clientCx = contentWidth + 2 * kMargin;
    LONG clientCy = kMargin + contentHeight + kTextToButtons + buttonHeight + kMargin;

    HWND parent = hwndParent ? hwndParent : HWND_DESKTOP;
    // MB_NONMODAL only leaves the frame without an owner; the call still waits in WinProcessDlg.
    bool modal = !(flStyle & MB_NONMODAL);
    FRAMECDATA fcd{};
    fcd.cb = sizeof fcd;
    fcd.flCreateFlags = FCF_TITLEBAR | FCF_DLGBORDER | ((flStyle & MB_MOVEABLE) ? FCF_SYSMENU : 0);
    // Created without a size and hidden, since the border and title metrics are asked of an
    // existing frame.
    HWND frame = WinCreateWindow(parent, WC_FRAME, caption, FS_DLGBORDER | WS_CLIPSIBLINGS | WS_SAVEBITS, 0, 0, 0, 0,
                                 modal ? hwndOwner : NULLHANDLE, HWND_TOP, idWindow, &fcd, nullptr);
    if (!frame) return MBID_ERROR;
    // Set before subclassing, so the procedure finds the box from its first message on.
    WinSetWindowPtr(frame, QWL_USER, &box);
    WinSubclassWindow(frame, messageBoxProc);
    pm::win::FrameMetrics metrics = pm::win::frameMetrics(frame);
    LONG frameCx = clientCx + 2 * metrics.border, frameCy = clientCy + 2 * metrics.border + metrics.title;
    POINTL at = placement(hwndOwner, frameCx, frameCy);
    WinSetWindowPos(frame, HWND_TOP, at.x, at.y, frameCx, frameCy, SWP_MOVE | SWP_SIZE);

    // The controls are children of the frame itself, not of a client window, so the border is part
    // of their position. The y axis points up.
    LONG left = metrics.border + kMargin, bottom = metrics.border + kMargin;
    // With a border of 4, buttons 26 high and content 32 high: 16 + 26 + 14 + 32 = 88.
    LONG contentTop = bottom + buttonHeight + kTextToButtons + contentHeight;
    if (icon) {
        std::string name = "#" + std::to_string(icon);
        WinCreateWindow(frame, WC_STATIC, name.c_str(), SS_SYSICON | WS_VISIBLE, left, contentTop - kIconSize, kIconSize,
                        kIconSize, frame, HWND_BOTTOM, kIconId, nullptr, nullptr);
    }
    WinCreateWindow(frame, WC_STATIC, text.c_str(), SS_TEXT | DT_LEFT | DT_TOP | DT_WORDBREAK | WS_VISIBLE,
                    left + iconWidth, contentTop - block.height, contentWidth - iconWidth, block.height, frame,
                    HWND_BOTTOM, kTextId, nullptr, nullptr);
    LONG x = metrics.border + (clientCx - rowWidth) / 2;
    HWND focus = NULLHANDLE;
    for (size_t i = 0; i < row.size(); ++i) {
        bool isDefault = i == defIndex;
        // Only the first button starts a group, so the arrow keys cover the whole row. BS_HELP
        // makes the Help button send WM_HELP instead of WM_COMMAND.
        ULONG style = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE | (i == 0 ? WS_GROUP : 0) | (isDefault ? BS_DEFAULT : 0) |
                      (row[i].id == MBID_HELP ? BS_HELP | BS_NOPOINTERFOCUS : 0);
        HWND b = WinCreateWindow(frame, WC_BUTTON, row[i].text, style, x, bottom, buttonWidth, buttonHeight, frame,
                                 HWND_BOTTOM, row[i].id, nullptr, nullptr);
        if (isDefault) focus = b;
        x += buttonWidth + kButtonGap;
    }
    // The frame gives the focus to this saved window when it is activated.
    if (focus) WinSetWindowPtr(frame, QWL_HWNDFOCUSSAVE, reinterpret_cast<PVOID>(focus));
    WinShowWindow(frame, TRUE);
    if (focus) WinSetFocus(HWND_DESKTOP, focus);
    ULONG result = WinProcessDlg(frame);
    // The box is on this stack frame: messages sent during destruction must find a null pointer
    // and take the default path.
    WinSetWindowPtr(frame, QWL_USER, nullptr);
    WinDestroyWindow(frame);
    return result == DID_ERROR ? MBID_ERROR : result;
}
