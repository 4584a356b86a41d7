// WC_ENTRYFIELD: one line of editable UTF-8 text with a selection, a text
// limit, insert and overwrite modes, the clipboard and horizontal
// scrolling. Positions in the EM_ messages are byte offsets, always at
// character boundaries.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "controls/ControlSupport.h"
#include "controls/FieldSupport.h"
#include "controls/ThemeFields.h"
#include "display/automation.h"
#include "win/WinInternal.h"
#include "pmfields.h"
#include "pmgpi.h"
#include "pmwin.h"

namespace {

using namespace pm::controls;

// Runs a one-line text control as a window procedure over a FieldState kept in the window's
// QWL_USER pointer. Keys, mouse and EM_ messages that move the selection go through moveCursor;
// typing, pasting and deleting go through replaceSelection, which ends in textChanged. Both ways
// then bring the cursor into view and repaint. Offsets into the text are bytes, and displayPos
// maps them to the drawn string, which differs when the field is unreadable. Setting the focus or
// reporting an overflow can let the owner destroy the window, so the state is fetched again after
// those steps.
constexpr size_t kDefaultTextLimit = 32;
constexpr LONG kPlainInset = 1;  // text from the edge of a field without ES_MARGIN

// Created in WM_CREATE and deleted in WM_DESTROY. Equal anchor and cursor mean that nothing is
// selected; the anchor may lie on either side of the cursor, so code that needs an ordered range
// takes selMin and selMax.
struct FieldState {
    std::string text;
    size_t limit = kDefaultTextLimit;  // bytes, as the buffers sized from it count
    size_t anchor = 0;                 // the fixed end of the selection
    size_t cursor = 0;                 // the moving end, where the cursor is
    size_t firstChar = 0;              // first byte shown at the left edge
    bool insertMode = true;
    // Set by textChanged, and cleared when EM_QUERYCHANGED reports it. Text given at creation does
    // not set it.
    bool changed = false;
    bool focused = false;
    // The blink phase: the timer flips it, and moveCursor turns it on again while the field has
    // the focus.
    bool cursorOn = false;
    bool dragging = false;
    std::string offeredPrimary;  // the selection last made the primary one
};

// Null until WM_CREATE has stored the state and again after WM_DESTROY, which is how callers
// notice that the window went away under them.
FieldState* stateOf(HWND hwnd) { return static_cast<FieldState*>(WinQueryWindowPtr(hwnd, QWL_USER)); }

ULONG styleOf(HWND hwnd) { return WinQueryWindowULong(hwnd, QWL_STYLE); }

// In UTF-8 the bytes after a character's first have 10 as their top bits: 0xA9 & 0xC0 is 0x80,
// while the lead byte 0xC3 gives 0xC0.
bool isContinuation(char c) { return ((unsigned char)c & 0xC0) == 0x80; }

// Steps over the lead byte, then over its continuation bytes: in "éa" (C3 A9 61) position 0 leads
// to 2. At the end it stays at the end, so loops over the text need their own stop.
size_t nextChar(const std::string& t, size_t pos) {
    if (pos >= t.size()) return t.size();
    ++pos;
    while (pos < t.size() && isContinuation(t[pos])) ++pos;
    return pos;
}

size_t prevChar(const std::string& t, size_t pos) {
    if (pos == 0) return 0;
    pos = std::min(pos, t.size()) - 1;
    while (pos > 0 && isContinuation(t[pos])) --pos;
    return pos;
}

// The nearest character boundary at or before pos.
size_t snap(const std::string& t, size_t pos) {
    // An offset past the end becomes the end, which is itself a boundary. One inside a character
    // moves back to its lead byte: in "aé" (61 C3 A9) offset 2 becomes 1.
    pos = std::min(pos, t.size());
    while (pos > 0 && pos < t.size() && isContinuation(t[pos])) --pos;
    return pos;
}

// Handles code points up to 0xFFFF, which is enough for the 16-bit character of a WM_CHAR. 0xE9
// becomes C3 A9, as 0xE9 >> 6 is 3 and 0xE9 & 0x3F is 0x29.
std::string encodeUtf8(ULONG cp) {
    std::string out;
    if (cp < 0x80) {
        out += (char)cp;
    } else if (cp < 0x800) {
        out += (char)(0xC0 | (cp >> 6));
        out += (char)(0x80 | (cp & 0x3F));
    } else {
        // Half of a surrogate pair is no character of its own; the empty result makes onChar
        // insert nothing.
        if (cp >= 0xD800 && cp <= 0xDFFF) return {};
        out += (char)(0xE0 | (cp >> 12));
        out += (char)(0x80 | ((cp >> 6) & 0x3F));
        out += (char)(0x80 | (cp & 0x3F));
    }
    return out;
}

// Needs pos below the text's size. The separators are ASCII, so the lead byte of a longer
// character never matches one and such characters count as parts of words. Path and list
// separators split words: "dir/name.txt" has three.
bool isWordChar(const std::string& t, size_t pos) {
    unsigned char c = (unsigned char)t[pos];
    return !(c == ' ' || c == '\t' || c == '\\' || c == '/' || c == '.' || c == ',' || c == ';' || c == ':' || c == '|');
}

// Control data of a template's entry field: little-endian 16-bit words,
// the block's length, the text limit, then the selection's two ends. A
// shorter block carries only what fits in it.
constexpr size_t kDataLimitAt = 2, kDataSelMinAt = 4, kDataSelMaxAt = 6, kDataFullSize = 8;

// Low byte first, whatever the machine's own order: the bytes 20 00 give 32.
USHORT wordAt(const uint8_t* data, size_t at) { return USHORT(data[at] | data[at + 1] << 8); }

// The length counts its own two bytes: 4 brings the limit, 8 also the selection, and 6 leaves the
// selection alone because one end is not enough. The text must be set before this call, since both
// ends are clamped to it.
void applyControlData(FieldState& s, const void* block) {
    if (!block) return;
    auto* data = static_cast<const uint8_t*>(block);
    size_t size = wordAt(data, 0);
    if (size >= kDataLimitAt + 2) s.limit = wordAt(data, kDataLimitAt);
    if (size >= kDataFullSize) {
        s.anchor = snap(s.text, wordAt(data, kDataSelMinAt));
        s.cursor = snap(s.text, wordAt(data, kDataSelMaxAt));
    }
}

size_t selMin(const FieldState& s) { return std::min(s.anchor, s.cursor); }
size_t selMax(const FieldState& s) { return std::max(s.anchor, s.cursor); }

void notify(HWND hwnd, USHORT code) { notifyOwner(hwnd, code); }

// The owner's answer matters only for EN_OVERFLOW, where anything but null says that it dealt with
// the limit.
bool notifyAnswered(HWND hwnd, USHORT code) { return notifyOwner(hwnd, code) != nullptr; }

void redraw(HWND hwnd) { WinInvalidateRect(hwnd, nullptr, FALSE); }

// What the field shows: the text, or one "*" a character when unreadable.
// Positions map through displayPos.
bool unreadable(HWND hwnd) { return styleOf(hwnd) & ES_UNREADABLE; }

// Counts characters up to pos for an unreadable field, where each is drawn as a one-byte star: in
// "aéb" byte offset 3 becomes 2. Otherwise the drawn string is the text and the offset stays as it
// is.
size_t displayPos(HWND hwnd, const std::string& t, size_t pos) {
    if (!unreadable(hwnd)) return pos;
    size_t n = 0;
    for (size_t i = 0; i < pos && i < t.size(); i = nextChar(t, i)) ++n;
    return n;
}

std::string displayText(HWND hwnd, const std::string& t) {
    if (!unreadable(hwnd)) return t;
    return std::string(displayPos(hwnd, t, t.size()), '*');
}

// The frame and inset narrow the sides, but only the frame is taken off top and bottom.
RECTL textArea(HWND hwnd) {
    RECTL r = windowRect(hwnd);
    LONG inset = (styleOf(hwnd) & ES_MARGIN) ? pm::theme::kFieldFrameWidth + pm::theme::kFieldTextInset : kPlainInset;
    r.xLeft += inset;
    r.xRight -= inset;
    if (styleOf(hwnd) & ES_MARGIN) {
        r.yBottom += pm::theme::kFieldFrameWidth;
        r.yTop -= pm::theme::kFieldFrameWidth;
    }
    // A field narrower than its two insets gets an empty area instead of one with negative width.
    if (r.xRight < r.xLeft) r.xRight = r.xLeft;
    return r;
}

// Horizontal layout of the shown text: where byte `firstChar` starts.
struct Layout {
    std::string shown;
    size_t first = 0;  // display offset of firstChar
    LONG origin = 0;   // x of display offset `first`
};

// Measures with the font selected in hps, so the caller must have applied the window's font for
// the positions to match what is drawn.
Layout layoutOf(HWND hwnd, HPS hps, const FieldState& s) {
    Layout l;
    l.shown = displayText(hwnd, s.text);
    l.first = displayPos(hwnd, s.text, s.firstChar);
    RECTL area = textArea(hwnd);
    l.origin = area.xLeft;
    ULONG style = styleOf(hwnd);
    // Alignment applies only to text that is not scrolled and is narrower than the area. With 100
    // pixels of room and 60 of text, right alignment starts at 40 and centring at 20. Wider text
    // starts at the left edge, as scrolling expects.
    if (l.first == 0 && (style & (ES_CENTER | ES_RIGHT))) {
        LONG room = area.xRight - area.xLeft;
        LONG width = pm::theme::textWidth(hps, l.shown.c_str(), (LONG)l.shown.size());
        if (width < room) l.origin += (style & ES_RIGHT) ? room - width : (room - width) / 2;
    }
    return l;
}

LONG xOfDisplay(HPS hps, const Layout& l, size_t shownPos) {
    if (shownPos >= l.first)
        return l.origin + pm::theme::textWidth(hps, l.shown.c_str() + l.first, (LONG)(shownPos - l.first));
    // Text scrolled out at the left gets an x before the origin, so hitTest can also find
    // characters that are hidden there.
    return l.origin - pm::theme::textWidth(hps, l.shown.c_str() + shownPos, (LONG)(l.first - shownPos));
}

// The character boundary nearest to window x.
size_t hitTest(HWND hwnd, const FieldState& s, LONG x) {
    MeasurePS ps(hwnd);
    // Without a space to measure in, the answer is the present cursor, so a click leaves the
    // cursor where it was.
    if (!ps.get()) return s.cursor;
    Layout l = layoutOf(hwnd, ps.get(), s);
    size_t best = 0;
    LONG bestDistance = -1;
    // Measures every boundary, hidden ones included, so a drag beyond an edge reaches text out of
    // view and moveCursor scrolls to it. The end of the text is measured too before the loop
    // stops, as nextChar would return it forever.
    for (size_t pos = 0;; pos = nextChar(s.text, pos)) {
        LONG px = xOfDisplay(ps.get(), l, displayPos(hwnd, s.text, pos));
        LONG distance = std::abs(px - x);
        // With boundaries at 0, 8 and 16, x = 11 is 3 from the second and 5 from the third, so the
        // second wins. On a tie the earlier boundary stays.
        if (bestDistance < 0 || distance < bestDistance) {
            best = pos;
            bestDistance = distance;
        }
        if (pos >= s.text.size()) break;
    }
    return best;
}

// Scrolls so that the cursor is in view; EN_SCROLL when the view moved.
void keepCursorVisible(HWND hwnd, FieldState& s) {
    // A field without the focus shows its text from where it stands (from
    // the start after a new text): a narrow field then still shows the
    // beginning of its text rather than only the place of a cursor nobody
    // sees. The view follows the cursor again when the focus comes.
    if (!s.focused) return;
    MeasurePS ps(hwnd);
    if (!ps.get()) return;
    HPS hps = ps.get();
    RECTL area = textArea(hwnd);
    // The cursor is drawn to the right of its position, so its width is kept free at the edge.
    LONG room = std::max<LONG>(area.xRight - area.xLeft - pm::theme::kTextCursorWidth, 0);
    std::string shown = displayText(hwnd, s.text);
    size_t old = s.firstChar;
    // The text may have been shortened or replaced since the last call, leaving the old offset
    // past the end or inside a character.
    s.firstChar = snap(s.text, s.firstChar);
    // Needs a at or before b, as the difference of the two display offsets is the length that is
    // measured.
    auto widthBetween = [&](size_t a, size_t b) {
        size_t da = displayPos(hwnd, s.text, a);
        return pm::theme::textWidth(hps, shown.c_str() + da, (LONG)(displayPos(hwnd, s.text, b) - da));
    };
    bool smooth = styleOf(hwnd) & ES_AUTOSCROLL;
    if (widthBetween(0, s.text.size()) <= area.xRight - area.xLeft) {
        // All of it fits: a cursor at the end may touch the border rather
        // than scroll a narrow field's whole text out of view.
        s.firstChar = 0;
    } else if (s.cursor < s.firstChar) {
        s.firstChar = s.cursor;
        // With characters 10 pixels wide, room for 90 and the cursor at 20, the view starts at 17:
        // three characters, a third of the field, are shown before the cursor. With ES_AUTOSCROLL
        // it starts at the cursor itself.
        if (!smooth)  // jump: a third of the field back
            while (s.firstChar > 0 && widthBetween(prevChar(s.text, s.firstChar), s.cursor) <= room / 3)
                s.firstChar = prevChar(s.text, s.firstChar);
    } else if (widthBetween(s.firstChar, s.cursor) > room) {
        // The width that may remain between the left edge and the cursor. With room for 90 pixels,
        // characters of 10 and the cursor at 20, the view starts at 11 when smooth and at 14 when
        // jumping. If the text ends at 20, the last loop below pulls the jump back to 11 as well.
        LONG keep = smooth ? room : room * 2 / 3;
        // The character before the cursor stays in view, however narrow
        // the field: a view of nothing but the cursor tells nothing.
        while (nextChar(s.text, s.firstChar) < s.cursor && widthBetween(s.firstChar, s.cursor) > keep)
            s.firstChar = nextChar(s.text, s.firstChar);
    }
    // No blank at the right while text is hidden at the left.
    while (s.firstChar > 0 && widthBetween(prevChar(s.text, s.firstChar), s.text.size()) <= room)
        s.firstChar = prevChar(s.text, s.firstChar);
    // Compared with the offset on entry, so the steps above cause at most one EN_SCROLL, and none
    // when they cancel out.
    if (s.firstChar != old) {
        redraw(hwnd);
        notify(hwnd, EN_SCROLL);
    }
}

void offerSelectionAsPrimary(HWND hwnd, FieldState& s);

// Without extend the anchor follows and the selection collapses. With it the anchor stays, so
// callers that set a new range store the anchor first and then move here with extend on.
void moveCursor(HWND hwnd, FieldState& s, size_t pos, bool extend) {
    s.cursor = snap(s.text, pos);
    if (!extend) s.anchor = s.cursor;
    // Shows the cursor at once at its new place, even if the blink had just hidden it.
    s.cursorOn = s.focused;
    keepCursorVisible(hwnd, s);
    redraw(hwnd);
    offerSelectionAsPrimary(hwnd, s);
}

// The caller has already put text, anchor and cursor in their final state, so an owner that
// queries the field from within EN_CHANGE sees the new text. A view that moved is reported before
// it, by EN_SCROLL.
void textChanged(HWND hwnd, FieldState& s) {
    s.changed = true;
    keepCursorVisible(hwnd, s);
    redraw(hwnd);
    notify(hwnd, EN_CHANGE);
}

// Replaces the selection with `insert`. Refused (EN_OVERFLOW) when the
// result would pass the limit, unless the owner raises it meanwhile;
// `partial` lets a paste put in what fits.
bool replaceSelection(HWND hwnd, FieldState& s, std::string insert, bool typed, bool partial) {
    if (styleOf(hwnd) & ES_READONLY) return false;
    size_t from = selMin(s), to = selMax(s);
    // In overwrite mode a typed character takes the place of the one at the cursor. A selection is
    // replaced as usual, at the end of the text there is nothing to overwrite, and a paste always
    // inserts.
    if (typed && !s.insertMode && from == to && from < s.text.size()) to = nextChar(s.text, from);
    // What stays once the selection is gone counts against the limit. With 30 bytes, 5 of them
    // selected, and a limit of 32, 25 are kept and a 10-byte paste is cut to 7.
    size_t kept = s.text.size() - (to - from);
    if (kept + insert.size() > s.limit) {
        bool raised = notifyAnswered(hwnd, EN_OVERFLOW);
        if (!stateOf(hwnd)) return false;  // destroyed by the owner
        // The limit is read again here because the owner may have changed it with EM_SETTEXTLIMIT
        // while it handled the notification; its answer alone is not enough.
        if (!raised || kept + insert.size() > s.limit) {
            // With kept at or above the limit nothing fits, and the subtraction in the next line
            // would wrap round.
            if (!partial || kept >= s.limit) return false;
            // Cuts at a character boundary: if 7 bytes fit and the seventh would be the first half
            // of a character, 6 go in.
            insert.resize(snap(insert, s.limit - kept));
            // When not even one whole character fits, the selection is left in place and not
            // deleted for nothing.
            if (insert.empty()) return false;
        }
    }
    s.text.replace(from, to - from, insert);
    s.anchor = s.cursor = from + insert.size();
    textChanged(hwnd, s);
    return true;
}

HAB habOf(HWND hwnd) { return WinQueryAnchorBlock(hwnd); }

// The result tells a cut whether the text reached the clipboard; the callers delete the selection
// only then.
bool copySelection(HWND hwnd, FieldState& s) {
    // The text of an unreadable field never leaves it.
    if (selMin(s) == selMax(s) || unreadable(hwnd)) return false;
    std::string part = s.text.substr(selMin(s), selMax(s) - selMin(s));
    HAB hab = habOf(hwnd);
    if (!WinOpenClipbrd(hab)) return false;
    WinEmptyClipbrd(hab);
    BOOL ok = WinSetClipbrdData(hab, (LHANDLE)part.c_str(), CF_TEXT, CFI_POINTER);
    WinCloseClipbrd(hab);
    return ok;
}

// Not passed as typed, so overwrite mode does not make it take a further character.
bool clearSelection(HWND hwnd, FieldState& s) {
    if (selMin(s) == selMax(s)) return false;
    return replaceSelection(hwnd, s, std::string(), false, false);
}

// Pasted text as one line: the first, without control characters.
bool pasteLine(HWND hwnd, FieldState& s, std::string text) {
    // Without a line break the search gives npos, and substr then takes the whole text.
    text = text.substr(0, text.find_first_of("\r\n"));
    // Tabs go as well: "ab", a tab and "c" become "abc". The comparison is unsigned because the
    // bytes of non-ASCII characters would be negative in a signed char and be removed too.
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return (unsigned char)c < 0x20; }), text.end());
    // Nothing usable to paste must not reach replaceSelection, which would delete the selection.
    if (text.empty()) return false;
    return replaceSelection(hwnd, s, text, false, true);
}

bool paste(HWND hwnd, FieldState& s) {
    if (styleOf(hwnd) & ES_READONLY) return false;
    HAB hab = habOf(hwnd);
    if (!WinOpenClipbrd(hab)) return false;
    std::string text;
    // Copied into a string while the clipboard is still open, as the data belongs to the clipboard
    // and not to the field.
    if (LHANDLE data = WinQueryClipbrdData(hab, CF_TEXT)) text = reinterpret_cast<const char*>(data);
    WinCloseClipbrd(hab);
    return pasteLine(hwnd, s, std::move(text));
}

// Selected text becomes the desktop's primary selection, as in every
// Linux text field; an unreadable field's text never leaves it. Offered
// again only when it changed, not on every step of a drag.
void offerSelectionAsPrimary(HWND hwnd, FieldState& s) {
    if (selMin(s) == selMax(s) || unreadable(hwnd)) return;
    std::string part = s.text.substr(selMin(s), selMax(s) - selMin(s));
    if (part == s.offeredPrimary) return;
    s.offeredPrimary = part;
    pm::win::setPrimarySelection(part);
}

// The middle button pastes the primary selection where it is pressed.
MRESULT pastePrimaryAt(HWND hwnd, FieldState* s, LONG x) {
    if (!isEnabled(hwnd)) return MRFROMSHORT(TRUE);
    std::string text;
    bool have = pm::win::primarySelection(text);
    if (WinQueryFocus(HWND_DESKTOP) != hwnd) WinSetFocus(HWND_DESKTOP, hwnd);
    // The focus change sends messages that may end in the window's destruction, so the old pointer
    // is not used after it.
    if (!(s = stateOf(hwnd)) || !have || (styleOf(hwnd) & ES_READONLY)) return MRFROMSHORT(TRUE);
    // Moving first collapses the selection, so the paste goes in at the pointer and replaces
    // nothing.
    moveCursor(hwnd, *s, hitTest(hwnd, *s, x), false);
    pasteLine(hwnd, *s, std::move(text));
    return MRFROMSHORT(TRUE);
}

// Replaces everything without regard to the limit or ES_READONLY, which bind the user's edits.
// Null text counts as empty. The cursor and the view return to the start, and the owner gets
// EN_CHANGE as after typing.
void setText(HWND hwnd, FieldState& s, const char* text, size_t length) {
    s.text.assign(text ? text : "", text ? length : 0);
    s.anchor = s.cursor = s.firstChar = 0;
    textChanged(hwnd, s);
}

void paint(HWND hwnd) {
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
    if (!hps) return;
    FieldState* s = stateOf(hwnd);
    if (!s) {
        // A begun paint must be ended on this way out too.
        WinEndPaint(hps);
        return;
    }
    applyPresFont(hwnd, hps);
    // The colours used below are RGB values, not indexes into a colour table.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    pm::theme::FieldColors colors = fieldColorsOf(hwnd);
    RECTL rect = windowRect(hwnd);
    RECTL inside = (styleOf(hwnd) & ES_MARGIN) ? pm::theme::drawFieldFrame(hps, rect) : rect;
    pm::theme::fillFieldBackground(hps, inside, colors.background);
    RECTL area = textArea(hwnd);
    Layout l = layoutOf(hwnd, hps, *s);
    // The selection shows only with the focus; otherwise both ends are 0, which marks nothing.
    size_t a = s->focused ? displayPos(hwnd, s->text, selMin(*s)) : 0;
    size_t b = s->focused ? displayPos(hwnd, s->text, selMax(*s)) : 0;
    std::string visible = l.shown.substr(l.first);
    // The drawn string begins at the first visible character, so the selection is shifted by as
    // much. With 5 characters scrolled off, a selection from 3 to 9 is drawn from 0 to 4.
    a = a > l.first ? a - l.first : 0;
    b = b > l.first ? b - l.first : 0;
    RECTL clip{area.xLeft, inside.yBottom, area.xRight, inside.yTop};
    pm::theme::drawFieldText(hps, clip, l.origin, visible, a, b, !isEnabled(hwnd), colors);
    if (s->focused && s->cursorOn) {
        size_t at = displayPos(hwnd, s->text, s->cursor);
        LONG x = xOfDisplay(hps, l, at);
        LONG width = pm::theme::kTextCursorWidth;
        // In overwrite mode the cursor is as wide as the character that typing would replace. At
        // the end of the text there is none, and the usual width stays.
        if (!s->insertMode && at < l.shown.size()) {
            size_t next = displayPos(hwnd, s->text, nextChar(s->text, s->cursor));
            width = pm::theme::textWidth(hps, l.shown.c_str() + at, (LONG)(next - at));
        }
        pm::theme::drawTextCursor(hps, clip, x, width, colors);
    }
    WinEndPaint(hps);
}

// Goes left until the character before pos is a separator: in "foo.bar" position 7 gives 4. A pos
// with a separator just before it stays.
size_t wordStart(const std::string& t, size_t pos) {
    while (pos > 0) {
        size_t p = prevChar(t, pos);
        if (!isWordChar(t, p)) break;
        pos = p;
    }
    return pos;
}

size_t wordEnd(const std::string& t, size_t pos) {
    while (pos < t.size() && isWordChar(t, pos)) pos = nextChar(t, pos);
    return pos;
}

// Ctrl+Left / Ctrl+Right: to the start of the previous or next word.
size_t wordLeft(const std::string& t, size_t pos) {
    while (pos > 0 && !isWordChar(t, prevChar(t, pos))) pos = prevChar(t, pos);
    // The separators before the cursor were skipped above, so this runs through the word before
    // them: in "one, two" position 5 goes back to 3 and then to 0.
    return wordStart(t, pos);
}

// Leaves the present word, then skips the separators after it: in "one, two" position 1 goes to 3
// and then to 5. After the last word it ends at the end of the text.
size_t wordRight(const std::string& t, size_t pos) {
    pos = wordEnd(t, pos);
    while (pos < t.size() && !isWordChar(t, pos)) pos = nextChar(t, pos);
    return pos;
}

void toggleInsertMode(HWND hwnd, FieldState& s) {
    s.insertMode = !s.insertMode;
    redraw(hwnd);
    notify(hwnd, EN_INSERTMODETOGGLE);
}

// Keys the field handles itself answer TRUE; the others go to the owner.
MRESULT onChar(HWND hwnd, FieldState& s, MPARAM mp1, MPARAM mp2) {
    // The first parameter carries the key flags; the second has the character in its low word and
    // the virtual key in its high word.
    USHORT flags = SHORT1FROMMP(mp1), ch = SHORT1FROMMP(mp2), vk = SHORT2FROMMP(mp2);
    if (flags & KC_KEYUP) return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    bool shift = flags & KC_SHIFT, ctrl = flags & KC_CTRL, alt = flags & KC_ALT;
    bool readOnly = styleOf(hwnd) & ES_READONLY;
    // Combinations with Alt are not handled here and reach the default procedure below.
    if ((flags & KC_VIRTUALKEY) && !alt) {
        switch (vk) {
        case VK_LEFT:
            // A plain arrow on a selection collapses it to the edge on that side and moves no
            // further: with 2 to 5 selected, Left gives 2 and Right gives 5.
            if (!shift && selMin(s) != selMax(s) && !ctrl) moveCursor(hwnd, s, selMin(s), false);
            else moveCursor(hwnd, s, ctrl ? wordLeft(s.text, s.cursor) : prevChar(s.text, s.cursor), shift);
            return MRFROMSHORT(TRUE);
        case VK_RIGHT:
            if (!shift && selMin(s) != selMax(s) && !ctrl) moveCursor(hwnd, s, selMax(s), false);
            else moveCursor(hwnd, s, ctrl ? wordRight(s.text, s.cursor) : nextChar(s.text, s.cursor), shift);
            return MRFROMSHORT(TRUE);
        case VK_HOME: moveCursor(hwnd, s, 0, shift); return MRFROMSHORT(TRUE);
        case VK_END: moveCursor(hwnd, s, s.text.size(), shift); return MRFROMSHORT(TRUE);
        case VK_BACKSPACE:
            // Leaving the switch passes the key on to the default procedure, as a read-only field
            // has no use for it.
            if (readOnly) break;
            // With no selection, the character before the cursor is selected first and then
            // cleared like any other. At the start of the text both ends stay equal and nothing
            // happens, but the key still counts as handled.
            if (selMin(s) == selMax(s)) s.anchor = prevChar(s.text, s.cursor);
            clearSelection(hwnd, s);
            return MRFROMSHORT(TRUE);
        case VK_DELETE:
            if (shift) {
                // The text goes only if the copy succeeded, so an unreadable field, whose text is
                // not copied, loses nothing here.
                if (!readOnly && copySelection(hwnd, s)) clearSelection(hwnd, s);
                return MRFROMSHORT(TRUE);
            }
            if (readOnly) break;
            if (selMin(s) == selMax(s)) s.anchor = nextChar(s.text, s.cursor);
            clearSelection(hwnd, s);
            return MRFROMSHORT(TRUE);
        case VK_INSERT:
            if (shift) paste(hwnd, s);
            else if (ctrl) copySelection(hwnd, s);
            else toggleInsertMode(hwnd, s);
            return MRFROMSHORT(TRUE);
        default: break;
        }
        // Space has a virtual key but is also typed text, so it alone goes on to the character
        // handling below.
        if (vk != VK_SPACE) return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    }
    if (!(flags & KC_CHAR) || alt) return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    if (ctrl) {
        // The character may come as a letter of either case or already as a control code. 'v'
        // (118) and 'V' (86) both become 22, which is 'V' - '@', and a 22 stays as it is.
        USHORT letter = (ch >= 'a' && ch <= 'z') ? USHORT(ch - 'a' + 1) : (ch >= 'A' && ch <= 'Z') ? USHORT(ch - 'A' + 1) : ch;
        switch (letter) {
        case 'X' - '@':
            if (!readOnly && copySelection(hwnd, s)) clearSelection(hwnd, s);
            return MRFROMSHORT(TRUE);
        case 'C' - '@': copySelection(hwnd, s); return MRFROMSHORT(TRUE);
        case 'A' - '@':  // select all, as GTK fields do
            s.anchor = 0;
            moveCursor(hwnd, s, s.text.size(), true);
            return MRFROMSHORT(TRUE);
        case 'V' - '@': paste(hwnd, s); return MRFROMSHORT(TRUE);
        default: return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
        }
    }
    if (ch < 0x20 || ch == 0x7F || readOnly) return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    std::string bytes = encodeUtf8(ch);
    // A character refused for lack of room still counts as handled, so the owner does not get the
    // key as well.
    if (!bytes.empty()) replaceSelection(hwnd, s, bytes, true, false);
    return MRFROMSHORT(TRUE);
}

// The wheel moves the text sideways by characters while some of it is
// hidden at the right, or back towards its start.
MRESULT onHorzScroll(HWND hwnd, FieldState& s, USHORT command) {
    MeasurePS ps(hwnd);
    if (!ps.get()) return nullptr;
    size_t first = s.firstChar;
    if (command == SB_LINELEFT) {
        first = prevChar(s.text, first);
    } else if (command == SB_LINERIGHT) {
        RECTL area = textArea(hwnd);
        LONG room = std::max<LONG>(area.xRight - area.xLeft - pm::theme::kTextCursorWidth, 0);
        std::string shown = displayText(hwnd, s.text);
        size_t at = displayPos(hwnd, s.text, first);
        // Steps right only while the text from the left edge on is wider than the room, so the
        // wheel stops once the end is in view.
        if (pm::theme::textWidth(ps.get(), shown.c_str() + at, (LONG)(shown.size() - at)) > room)
            first = nextChar(s.text, first);
    }
    // The cursor stays where it is, even out of view, until the next call of keepCursorVisible. At
    // either end of the range nothing changed, and the owner hears nothing.
    if (first != s.firstChar) {
        s.firstChar = first;
        redraw(hwnd);
        notify(hwnd, EN_SCROLL);
    }
    return nullptr;
}

void onSetFocus(HWND hwnd, FieldState& s, bool gaining) {
    // Must be set before keepCursorVisible, which does nothing for a field without the focus.
    s.focused = gaining;
    s.cursorOn = gaining;
    if (gaining) keepCursorVisible(hwnd, s);
    // The blink timer runs only while the field has the focus; WM_DESTROY stops it too, for a
    // window that goes while focused.
    if (gaining) WinStartTimer(habOf(hwnd), hwnd, TID_CURSOR, (ULONG)WinQuerySysValue(HWND_DESKTOP, SV_CURSORRATE));
    else WinStopTimer(habOf(hwnd), hwnd, TID_CURSOR);
    redraw(hwnd);
    notify(hwnd, gaining ? EN_SETFOCUS : EN_KILLFOCUS);
}

MRESULT setWindowParams(HWND hwnd, FieldState& s, const WNDPARAMS* wp) {
    if (!wp) return MRFROMSHORT(FALSE);
    if (wp->fsStatus & WPM_TEXT) {
        // The text ends at its null or after cchText bytes, whichever comes first, so the caller
        // must set the count along with the pointer.
        size_t length = wp->pszText ? strnlen(wp->pszText, wp->cchText) : 0;
        setText(hwnd, s, wp->pszText, length);
    }
    return MRFROMSHORT(TRUE);
}

MRESULT queryWindowParams(const FieldState& s, WNDPARAMS* wp) {
    if (!wp) return MRFROMSHORT(FALSE);
    if ((wp->fsStatus & WPM_TEXT) && wp->pszText && wp->cchText > 0) {
        // On entry cchText is the size of the caller's buffer with the null: 10 leaves room for 9
        // bytes of text. The copy adds no null, so it is written separately.
        size_t n = std::min<size_t>(s.text.size(), wp->cchText - 1);
        s.text.copy(wp->pszText, n);
        wp->pszText[n] = '\0';
    }
    // Has to follow the copy, since it overwrites the buffer size with the length of the whole
    // text, which does not count the null.
    if (wp->fsStatus & WPM_CCHTEXT) wp->cchText = (ULONG)s.text.size();
    if (wp->fsStatus & WPM_CBCTLDATA) wp->cbCtlData = 0;
    if (wp->fsStatus & WPM_CBPRESPARAMS) wp->cbPresParams = 0;
    return MRFROMSHORT(TRUE);
}

bool pointerOverride(HWND hwnd) {
    HPOINTER text = WinQuerySysPointer(HWND_DESKTOP, SPTR_TEXT, FALSE);
    HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    HPOINTER p = text;
    // The owner is offered the text pointer and may answer with another; a null answer falls back
    // to the text pointer.
    if (owner) p = HPOINTER(WinSendMsg(owner, WM_CONTROLPOINTER, MPFROMSHORT(windowId(hwnd)), (MPARAM)text));
    WinSetPointer(HWND_DESKTOP, p ? p : text);
    return true;
}

// A template places an ES_MARGIN field's text, not its window: the window
// grows by the margin, half a character wide and a quarter high, so the
// border lies around the rectangle the template gives.
void growAroundTemplateRect(HWND hwnd, const CREATESTRUCT& cs) {
    SIZEL cell = pm::win::dialogCharSize();
    LONG mx = std::max<LONG>(cell.cx / 2, pm::theme::kFieldFrameWidth + pm::theme::kFieldTextInset);
    LONG my = std::max<LONG>(cell.cy / 4, pm::theme::kFieldFrameWidth);
    // Moving the origin by the margin and adding it twice to the size keeps the template's
    // rectangle centred: a margin of 4 turns x 10 and width 50 into 6 and 58.
    WinSetWindowPos(hwnd, NULLHANDLE, cs.x - mx, cs.y - my, cs.cx + 2 * mx, cs.cy + 2 * my, SWP_MOVE | SWP_SIZE);
}

MRESULT EXPENTRY entryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    FieldState* s = stateOf(hwnd);
    // Messages that come before WM_CREATE or after WM_DESTROY find no state and get default
    // handling.
    if (!s && msg != WM_CREATE) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_CREATE: {
        auto* state = new FieldState;
        WinSetWindowPtr(hwnd, QWL_USER, state);
        auto* cs = static_cast<const CREATESTRUCT*>(mp2);
        // Stored directly and not through setText, so creation sends no EN_CHANGE and the field
        // starts out unchanged.
        if (cs && cs->pszText) state->text = cs->pszText;
        // After the text, because the selection in the data is clamped to it. The first message
        // parameter takes precedence over the pointer in the create structure.
        applyControlData(*state, mp1 ? PVOIDFROMMP(mp1) : cs ? cs->pCtlData : nullptr);
        // Only for items made from a dialog template; a field created on its own keeps the
        // rectangle it was given.
        if (cs && (cs->flStyle & ES_MARGIN) && pm::win::isCreatingDialogItem(cs->hwndParent, cs->id))
            growAroundTemplateRect(hwnd, *cs);
        return MRFROMSHORT(FALSE);
    }
    case WM_DESTROY:
        WinStopTimer(habOf(hwnd), hwnd, TID_CURSOR);
        // The window may go in the middle of a drag; the capture is given back only if this field
        // still holds it.
        if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
        delete s;
        WinSetWindowPtr(hwnd, QWL_USER, nullptr);
        return nullptr;
    case WM_PAINT: paint(hwnd); return nullptr;
    case WM_SETWINDOWPARAMS: return setWindowParams(hwnd, *s, static_cast<const WNDPARAMS*>(mp1));
    case WM_QUERYWINDOWPARAMS: return queryWindowParams(*s, static_cast<WNDPARAMS*>(mp1));
    case WM_CHAR: return onChar(hwnd, *s, mp1, mp2);
    case pm::win::kQueryWheelLines: return MRFROMSHORT(SHORT1FROMMP(mp1) ? pm::win::kWheelLinesPerNotch : 0);
    case WM_HSCROLL: return onHorzScroll(hwnd, *s, SHORT2FROMMP(mp2));
    case WM_SETFOCUS: onSetFocus(hwnd, *s, SHORT1FROMMP(mp2) != 0); return nullptr;
    case WM_TIMER:
        if (SHORT1FROMMP(mp1) != TID_CURSOR) return WinDefWindowProc(hwnd, msg, mp1, mp2);
        // Turns on only with the focus, so a tick that arrives after the focus left cannot show
        // the cursor.
        s->cursorOn = !s->cursorOn && s->focused;
        redraw(hwnd);
        return nullptr;
    case WM_BUTTON1DOWN: {
        if (!isEnabled(hwnd)) return MRFROMSHORT(TRUE);
        if (WinQueryFocus(HWND_DESKTOP) != hwnd) WinSetFocus(HWND_DESKTOP, hwnd);
        if (!(s = stateOf(hwnd))) return MRFROMSHORT(TRUE);
        bool extend = SHORT2FROMMP(mp2) & KC_SHIFT;
        // The coordinate is signed: with the capture held the pointer can be left of the window,
        // where 0xFFFB means -5. With Shift the selection grows from its existing anchor.
        moveCursor(hwnd, *s, hitTest(hwnd, *s, (SHORT)SHORT1FROMMP(mp1)), extend);
        s->dragging = true;
        WinSetCapture(HWND_DESKTOP, hwnd);
        return MRFROMSHORT(TRUE);
    }
    case WM_MOUSEMOVE:
        if (s->dragging) moveCursor(hwnd, *s, hitTest(hwnd, *s, (SHORT)SHORT1FROMMP(mp1)), true);
        return MRFROMSHORT(pointerOverride(hwnd));
    case WM_BUTTON1UP:
        if (s->dragging) {
            s->dragging = false;
            if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
        }
        return MRFROMSHORT(TRUE);
    case WM_BUTTON3DOWN: return pastePrimaryAt(hwnd, s, (SHORT)SHORT1FROMMP(mp1));
    case WM_BUTTON1DBLCLK: {
        if (!isEnabled(hwnd)) return MRFROMSHORT(TRUE);
        if (WinQueryFocus(HWND_DESKTOP) != hwnd) WinSetFocus(HWND_DESKTOP, hwnd);
        if (!(s = stateOf(hwnd))) return MRFROMSHORT(TRUE);
        // hitTest gives a boundary between characters, so the word on either side of it counts: in
        // "foo bar" boundary 3 has a space after it but selects "foo". Between two separators
        // start and end stay equal and nothing is selected.
        size_t at = hitTest(hwnd, *s, (SHORT)SHORT1FROMMP(mp1));
        size_t start = at, end = at;
        if (at < s->text.size() && isWordChar(s->text, at)) end = wordEnd(s->text, at);
        if (at > 0 && isWordChar(s->text, prevChar(s->text, at))) start = wordStart(s->text, at);
        s->anchor = start;
        moveCursor(hwnd, *s, end, true);
        return MRFROMSHORT(TRUE);
    }
    case EM_QUERYCHANGED: {
        bool was = s->changed;
        s->changed = false;
        return MRFROMSHORT(was ? TRUE : FALSE);
    }
    case EM_QUERYSEL: return MRFROM2SHORT((USHORT)selMin(*s), (USHORT)selMax(*s));
    case EM_SETSEL:
        // The low word is the fixed end and the high word the cursor's. Both are clamped, so 0 and
        // 0xFFFF select the whole of a text shorter than that.
        s->anchor = snap(s->text, SHORT1FROMMP(mp1));
        moveCursor(hwnd, *s, SHORT2FROMMP(mp1), true);
        return MRFROMSHORT(TRUE);
    // Applies to later edits; text already longer is not cut.
    case EM_SETTEXTLIMIT: s->limit = SHORT1FROMMP(mp1); return MRFROMSHORT(TRUE);
    case EM_CUT:
        if (styleOf(hwnd) & ES_READONLY) return MRFROMSHORT(FALSE);
        return MRFROMSHORT(copySelection(hwnd, *s) && clearSelection(hwnd, *s));
    case EM_COPY: return MRFROMSHORT(copySelection(hwnd, *s));
    case EM_CLEAR: return MRFROMSHORT(clearSelection(hwnd, *s));
    case EM_PASTE: return MRFROMSHORT(paste(hwnd, *s));
    case EM_QUERYFIRSTCHAR: return MRFROMSHORT((USHORT)s->firstChar);
    case EM_SETFIRSTCHAR: {
        size_t first = SHORT1FROMMP(mp1);
        // An offset past the end is refused, not clamped. The end itself is accepted and leaves no
        // text in view.
        if (first > s->text.size()) return MRFROMSHORT(FALSE);
        first = snap(s->text, first);
        if (first != s->firstChar) {
            s->firstChar = first;
            redraw(hwnd);
            notify(hwnd, EN_SCROLL);
        }
        return MRFROMSHORT(TRUE);
    }
    case EM_QUERYREADONLY: return MRFROMSHORT((styleOf(hwnd) & ES_READONLY) ? TRUE : FALSE);
    case EM_SETREADONLY: {
        bool was = styleOf(hwnd) & ES_READONLY;
        // The last argument is the mask, so the window's other style bits keep their values.
        WinSetWindowBits(hwnd, QWL_STYLE, SHORT1FROMMP(mp1) ? ES_READONLY : 0, ES_READONLY);
        redraw(hwnd);
        return MRFROMSHORT(was ? TRUE : FALSE);
    }
    case EM_SETINSERTMODE: {
        bool was = s->insertMode;
        // Unlike the Insert key, this sends no EN_INSERTMODETOGGLE; the sender gets the former
        // mode as the answer.
        s->insertMode = SHORT1FROMMP(mp1) != 0;
        redraw(hwnd);
        return MRFROMSHORT(was ? TRUE : FALSE);
    }
    case WM_QUERYDLGCODE: return MRFROMSHORT(DLGC_ENTRYFIELD);
    case WM_SIZE:
        // A wider field may have room for text hidden at the left, and a narrower one may have
        // pushed the cursor out of view.
        keepCursorVisible(hwnd, *s);
        redraw(hwnd);
        return nullptr;
    case WM_ENABLE:
    case WM_PRESPARAMCHANGED: redraw(hwnd); return nullptr;
    // Nothing needs erasing beforehand, as paint fills the background itself.
    case WM_ERASEBACKGROUND: return MRFROMSHORT(FALSE);
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

std::string automationData(HWND hwnd) { return "{\"text\":" + pm::automation::quote(windowText(hwnd)) + "}"; }

}  // namespace

extern "C" void pm_register_entryfield_class(void) {
    // The extra window data holds the one pointer that stateOf reads. Resizing repaints the whole
    // field, which centred and right-aligned text needs, since its start depends on the width.
    WinRegisterClass(0, WC_ENTRYFIELD, entryFieldProc, CS_PUBLIC | CS_PARENTCLIP | CS_SYNCPAINT | CS_SIZEREDRAW,
                     sizeof(void*));
    pm::automation::registerClassData(WC_ENTRYFIELD, automationData);
}
