// WC_LISTBOX: a list of text items, each with a handle, in single,
// multiple (LS_MULTIPLESEL) or extended (LS_EXTENDEDSEL) selection, with
// a vertical scroll bar when the items do not fit.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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

// Keeps the rows of a list box window and turns mouse, keyboard, timer and LM_ messages into
// changes of its selection, cursor and scroll position. The window procedure finds the window's
// state and hands each message to a handler; the handlers meet in a few helpers that change the
// state, redraw and then notify the owner. Layout is not stored: row height, visible rows and
// scroll bar geometry are worked out again from the window size, font and item count, so painting
// and hit testing agree. Notifications are sent synchronously, so the owner's code can run in the
// middle of a handler.
struct Item {
    std::string text;
    // The owner's value, stored and handed back as it is; the list neither reads through it nor
    // frees it.
    MPARAM handle = nullptr;
    bool selected = false;
};

// Names both the part pressed and the scroll step it repeats. Thumb is the exception: it follows
// the pointer, and scrollBy does nothing for it.
enum class ScrollPart { None, Up, Down, PageUp, PageDown, Thumb };

// One per window: allocated in WM_CREATE, reached through the QWL_USER window pointer and deleted
// in WM_DESTROY. All row numbers here are zero-based indexes into items.
struct ListState {
    std::vector<Item> items;
    // First row shown. It is clamped to 0..maxTop when it is set and again when rows are removed,
    // the window is resized or the row height is set.
    LONG top = 0;
    // Moves separately from the selection. It stays 0 while the list is empty, so test it with
    // valid() before using it as an index.
    LONG cursor = 0;   // the cursored item (the outline), when there are items
    LONG anchor = 0;   // where a shift extension starts
    LONG itemHeight = 0;  // 0: from the font
    bool focused = false;
    bool tracking = false;        // button 1 down over the items
    ScrollPart pressed = ScrollPart::None;
    LONG thumbGrab = 0;           // pointer to thumb top while dragging it
};

// Null before WM_CREATE and after WM_DESTROY, which is how handlers detect that the window went
// away during a notification.
ListState* stateOf(HWND hwnd) { return static_cast<ListState*>(WinQueryWindowPtr(hwnd, QWL_USER)); }
ULONG styleOf(HWND hwnd) { return WinQueryWindowULong(hwnd, QWL_STYLE); }
bool extended(HWND hwnd) { return styleOf(hwnd) & LS_EXTENDEDSEL; }
bool multiple(HWND hwnd) { return styleOf(hwnd) & LS_MULTIPLESEL; }
// Neither style bit set means single selection. If both are set, the callers that test extended()
// first treat the list as extended.
bool single(HWND hwnd) { return !(styleOf(hwnd) & (LS_EXTENDEDSEL | LS_MULTIPLESEL)); }

LONG count(const ListState& s) { return (LONG)s.items.size(); }
bool valid(const ListState& s, LONG i) { return i >= 0 && i < count(s); }

void redraw(HWND hwnd) { WinInvalidateRect(hwnd, nullptr, FALSE); }

// A height set with LM_SETITEMHEIGHT wins; otherwise the font is measured on each call. The result
// is at least 1, also when no presentation space is available, because other methods divide by it.
LONG rowHeight(HWND hwnd, const ListState& s) {
    if (s.itemHeight > 0) return s.itemHeight;
    MeasurePS ps(hwnd);
    LONG text = ps.get() ? pm::theme::textHeight(ps.get()) : 0;
    return std::max<LONG>(1, text + 2 * pm::theme::kListRowPadding);
}

// The window less its frame. The maxima keep the rectangle from turning inside out when the window
// is smaller than two frame widths; it becomes empty instead.
RECTL insideRect(HWND hwnd) {
    RECTL r = windowRect(hwnd);
    LONG f = pm::theme::kFieldFrameWidth;
    return RECTL{r.xLeft + f, r.yBottom + f, std::max(r.xLeft + f, r.xRight - f), std::max(r.yBottom + f, r.yTop - f)};
}

// Counts whole rows only, and at least one. An inside height of 95 with rows of 20 gives 4,
// although paint also draws part of a fifth.
LONG visibleRows(HWND hwnd, const ListState& s) {
    RECTL in = insideRect(hwnd);
    return std::max<LONG>(1, (in.yTop - in.yBottom) / rowHeight(hwnd, s));
}

// Depends on the height alone, not on rowsRect, which itself asks this method for its width.
bool hasScrollBar(HWND hwnd, const ListState& s) { return count(s) > visibleRows(hwnd, s); }

RECTL scrollBarRect(HWND hwnd) {
    RECTL in = insideRect(hwnd);
    return RECTL{std::max(in.xLeft, in.xRight - pm::theme::kScrollBarWidth), in.yBottom, in.xRight, in.yTop};
}

RECTL rowsRect(HWND hwnd, const ListState& s) {
    RECTL in = insideRect(hwnd);
    if (hasScrollBar(hwnd, s)) in.xRight = scrollBarRect(hwnd).xLeft;
    return in;
}

// The largest top that still fills the window: 20 items with 5 visible give 15, and a list that
// fits gives 0.
LONG maxTop(HWND hwnd, const ListState& s) { return std::max<LONG>(0, count(s) - visibleRows(hwnd, s)); }

struct ScrollGeometry {
    RECTL up, down, track;
    LONG thumbBottom = 0, thumbTop = 0;
};

// Works in window coordinates, where y grows upward, so the up arrow lies at the high end and the
// thumb moves down as top grows. With a track of 100, 20 items and 5 visible, the thumb is 25 long
// (if the minimum is no larger); at top 3 of 15 its offset is 75 * 3 / 15 = 15 below the track's
// top.
ScrollGeometry scrollGeometry(HWND hwnd, const ListState& s) {
    ScrollGeometry g;
    RECTL bar = scrollBarRect(hwnd);
    // In a very short bar the arrows share the height equally, which leaves the track empty but
    // never negative.
    LONG arrow = std::min(pm::theme::kScrollArrowSize, (bar.yTop - bar.yBottom) / 2);
    g.up = RECTL{bar.xLeft, bar.yTop - arrow, bar.xRight, bar.yTop};
    g.down = RECTL{bar.xLeft, bar.yBottom, bar.xRight, bar.yBottom + arrow};
    g.track = RECTL{bar.xLeft, g.down.yTop, bar.xRight, g.up.yBottom};
    LONG length = g.track.yTop - g.track.yBottom, n = std::max<LONG>(1, count(s)), v = visibleRows(hwnd, s);
    // The lower bound is itself limited to the track length, since std::clamp needs its low bound
    // not to exceed the high one.
    LONG thumb = std::clamp<LONG>(length * v / n, std::min(pm::theme::kScrollThumbMinimum, length), length);
    LONG range = maxTop(hwnd, s);
    LONG offset = range > 0 ? (length - thumb) * s.top / range : 0;
    g.thumbTop = g.track.yTop - offset;
    g.thumbBottom = g.thumbTop - thumb;
    return g;
}

// Scrolling by user or program goes through here. LN_SCROLL is sent only when the clamped position
// differs, so pressing an arrow at the end of the list stays silent.
void setTop(HWND hwnd, ListState& s, LONG top) {
    top = std::clamp<LONG>(top, 0, maxTop(hwnd, s));
    if (top == s.top) return;
    s.top = top;
    redraw(hwnd);
    notifyOwner(hwnd, LN_SCROLL);
}

// Scrolls no further than needed. With top 2 and 5 visible rows, index 9 gives top 9 - 5 + 1 = 5,
// making it the last whole row; index 1 becomes the first row.
void scrollIntoView(HWND hwnd, ListState& s, LONG index) {
    if (!valid(s, index)) return;
    LONG rows = visibleRows(hwnd, s);
    if (index < s.top) setTop(hwnd, s, index);
    else if (index >= s.top + rows) setTop(hwnd, s, index - rows + 1);
}

// The item under window y, or -1 (y beyond the last item).
LONG itemAt(HWND hwnd, const ListState& s, LONG y) {
    RECTL rows = rowsRect(hwnd, s);
    LONG h = rowHeight(hwnd, s);
    LONG offset = rows.yTop - 1 - y;
    // Rounds towards minus infinity, so a point just above the rows gives the row before top
    // rather than top itself. With h = 20, offset 19 gives row 0, offset -1 gives -1 and offset
    // -21 gives -2, all relative to top.
    LONG index = s.top + (offset >= 0 ? offset / h : -1 - (-offset - 1) / h);
    return valid(s, index) ? index : -1;
}

// Reports whether the flag really changed. The callers add these results up to decide whether
// LN_SELECT is due.
bool setSelected(ListState& s, LONG i, bool on) {
    if (!valid(s, i) || s.items[i].selected == on) return false;
    s.items[i].selected = on;
    return true;
}

// Passing an index that matches no row, such as -1, clears the whole selection. The |= form calls
// setSelected for every row; a short-circuiting || would stop at the first change.
bool selectOnly(ListState& s, LONG keep) {
    bool changed = false;
    for (LONG i = 0; i < count(s); ++i) changed |= setSelected(s, i, i == keep);
    return changed;
}

// The ends may come in either order and both are included. Without clearOthers, rows outside the
// range keep their state.
bool selectRange(ListState& s, LONG a, LONG b, bool clearOthers) {
    LONG lo = std::min(a, b), hi = std::max(a, b);
    bool changed = false;
    for (LONG i = 0; i < count(s); ++i) {
        bool inside = i >= lo && i <= hi;
        if (inside) changed |= setSelected(s, i, true);
        else if (clearOthers) changed |= setSelected(s, i, false);
    }
    return changed;
}

// Redraws even if no scrolling was needed, because the outline has moved. It does not touch the
// selection or the anchor.
void moveCursor(HWND hwnd, ListState& s, LONG index) {
    if (!valid(s, index)) return;
    s.cursor = index;
    scrollIntoView(hwnd, s, index);
    redraw(hwnd);
}

// Callers update selection, cursor and anchor first and call this afterwards, so an owner that
// queries the list during LN_SELECT sees the finished state. It takes no ListState, as the owner
// may have destroyed the window during an earlier LN_SCROLL.
void selectionChanged(HWND hwnd, bool changed) {
    if (!changed) return;
    redraw(hwnd);
    notifyOwner(hwnd, LN_SELECT);
}

// A click on an item, with the keyboard state of the click.
void clickItem(HWND hwnd, ListState& s, LONG index, bool shift, bool ctrl) {
    if (!valid(s, index)) return;
    bool changed = false;
    if (extended(hwnd)) {
        if (shift) {
            // The anchor stays put, so repeated shift clicks pivot on it: from anchor 3, a click
            // on 6 selects 3 to 6 and a following one on 1 selects 1 to 3. Ctrl with shift adds
            // the range to what is already selected.
            changed = selectRange(s, s.anchor, index, !ctrl);
        } else if (ctrl) {
            changed = setSelected(s, index, !s.items[index].selected);
            s.anchor = index;
        } else {
            changed = selectOnly(s, index);
            s.anchor = index;
        }
    } else if (multiple(hwnd)) {
        changed = setSelected(s, index, !s.items[index].selected);
        s.anchor = index;
    } else {
        changed = selectOnly(s, index);
        s.anchor = index;
    }
    moveCursor(hwnd, s, index);
    selectionChanged(hwnd, changed);
}

// Dragging with button 1 down: the selection follows the pointer.
void dragTo(HWND hwnd, ListState& s, LONG index) {
    // Movement within the cursored row ends here, so the range is recomputed only when the pointer
    // reaches another row.
    if (!valid(s, index) || index == s.cursor) return;
    bool changed = false;
    // The press that began the drag set the anchor, unless shift was held. Shrinking the drag
    // deselects the rows left behind; a multiple-selection list ignores dragging altogether.
    if (extended(hwnd)) changed = selectRange(s, s.anchor, index, true);
    else if (single(hwnd)) changed = selectOnly(s, index);
    else return;
    moveCursor(hwnd, s, index);
    selectionChanged(hwnd, changed);
}

// The cursor moved by the keyboard to `index`.
void keyTo(HWND hwnd, ListState& s, LONG index, bool shift, bool ctrl) {
    if (count(s) == 0) return;
    // Callers may pass positions beyond either end, such as cursor - page; they stop at the first
    // or last row.
    index = std::clamp<LONG>(index, 0, count(s) - 1);
    bool changed = false;
    // With ctrl alone in an extended list, and with any key in a multiple-selection list, only the
    // cursor moves and the selection stays. Space then toggles the row.
    if (extended(hwnd)) {
        if (shift) changed = selectRange(s, s.anchor, index, true);
        else if (!ctrl) {
            changed = selectOnly(s, index);
            s.anchor = index;
        }
    } else if (single(hwnd)) {
        changed = selectOnly(s, index);
        s.anchor = index;
    }
    moveCursor(hwnd, s, index);
    selectionChanged(hwnd, changed);
}

// Folds ASCII letters only; other bytes, including those of UTF-8 sequences, compare as they are.
unsigned char folded(unsigned char c) { return (c >= 'a' && c <= 'z') ? (unsigned char)(c - 'a' + 'A') : c; }

// Compares all of b with the part of a starting at `at`. The length test comes first, so a key
// running past the end of a fails without reading beyond it.
bool equalFolded(const std::string& a, size_t at, const std::string& b, bool caseSensitive) {
    if (at + b.size() > a.size()) return false;
    for (size_t i = 0; i < b.size(); ++i) {
        unsigned char x = (unsigned char)a[at + i], y = (unsigned char)b[i];
        if (caseSensitive ? x != y : folded(x) != folded(y)) return false;
    }
    return true;
}

// Substring takes precedence over prefix when both flags are given. With neither, the lengths must
// be equal too.
bool matches(const std::string& item, const std::string& key, USHORT flags) {
    bool cs = flags & LSS_CASESENSITIVE;
    if (flags & LSS_SUBSTRING) {
        for (size_t at = 0; at + key.size() <= item.size(); ++at)
            if (equalFolded(item, at, key, cs)) return true;
        return key.empty();
    }
    if (flags & LSS_PREFIX) return equalFolded(item, 0, key, cs);
    return item.size() == key.size() && equalFolded(item, 0, key, cs);
}

// From the item after `start` (from the first for LIT_FIRST), round to
// where it began.
LONG search(const ListState& s, const std::string& key, USHORT flags, LONG start) {
    LONG n = count(s);
    // The starting row is tried last, not first: with 3 rows and start 1 the order is 2, 0, 1. A
    // start on the last row wraps to 0 through the remainder.
    LONG from = start == LIT_FIRST ? 0 : start + 1;
    for (LONG k = 0; k < n; ++k) {
        LONG i = (from + k) % n;
        if (matches(s.items[i].text, key, flags)) return i;
    }
    return LIT_NONE;
}

// Sorted insertion compares without regard to ASCII case, then by bytes.
int compareItems(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = folded((unsigned char)a[i]), y = folded((unsigned char)b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    // Equal up to the shorter length, so the shorter text sorts first. Texts differing only in
    // case fall through to the byte comparison, which puts "Apple" before "apple".
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

MRESULT insertItem(HWND hwnd, ListState& s, SHORT where, const char* text) {
    std::string t = text ? text : "";
    LONG index;
    if (where == LIT_END) {
        index = count(s);
    } else if (where == LIT_SORTASCENDING || where == LIT_SORTDESCENDING) {
        bool up = where == LIT_SORTASCENDING;
        // Finds the first item that must follow the new one, so a text equal to existing ones goes
        // after them. This relies on the list already being in the requested order; nothing is
        // sorted here.
        auto after = std::find_if(s.items.begin(), s.items.end(), [&](const Item& it) {
            int c = compareItems(t, it.text);
            return up ? c < 0 : c > 0;
        });
        index = (LONG)(after - s.items.begin());
    } else if (where >= 0 && where <= count(s)) {
        index = where;
    } else {
        return MRFROMSHORT((USHORT)LIT_ERROR);
    }
    try {
        s.items.insert(s.items.begin() + index, Item{std::move(t), nullptr, false});
    } catch (const std::bad_alloc&) {
        return MRFROMSHORT((USHORT)LIT_MEMERROR);
    }
    // Rows at or after the insertion point move down one, so cursor and anchor follow their item.
    // The first item of an empty list is excluded, as both must stay at 0.
    if (count(s) > 1 && index <= s.cursor) ++s.cursor;
    if (count(s) > 1 && index <= s.anchor) ++s.anchor;
    redraw(hwnd);
    return MRFROMSHORT((USHORT)index);
}

// Expects the item to be erased already, with index its former position. Deleting row 2 moves a
// cursor on 5 to 4; deleting the cursored row leaves the cursor on its successor, or on the new
// last row if there is none.
void afterRemoval(HWND hwnd, ListState& s, LONG index) {
    if (index < s.cursor || s.cursor >= count(s)) --s.cursor;
    if (index < s.anchor || s.anchor >= count(s)) --s.anchor;
    s.cursor = std::max<LONG>(0, s.cursor);
    s.anchor = std::max<LONG>(0, s.anchor);
    // Clamped directly rather than through setTop, so the owner gets no LN_SCROLL for its own
    // removal.
    s.top = std::clamp<LONG>(s.top, 0, maxTop(hwnd, s));
    redraw(hwnd);
}

void paint(HWND hwnd) {
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
    if (!hps) return;
    ListState* s = stateOf(hwnd);
    if (!s) {
        WinEndPaint(hps);
        return;
    }
    applyPresFont(hwnd, hps);
    // Switches the presentation space to RGB colours, so colour values passed to the drawing calls
    // are taken as RGB and not as palette indexes.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    pm::theme::FieldColors colors = fieldColorsOf(hwnd);
    bool disabled = !isEnabled(hwnd);
    pm::theme::drawFieldFrame(hps, windowRect(hwnd));
    RECTL rows = rowsRect(hwnd, *s);
    pm::theme::fillFieldBackground(hps, rows, colors.background);
    LONG h = rowHeight(hwnd, *s);
    // Runs from the top edge downward. The last row may be partial; its bottom is cut at the edge
    // of the row area.
    for (LONG i = s->top, y = rows.yTop; i < count(*s) && y > rows.yBottom; ++i, y -= h) {
        RECTL row{rows.xLeft, std::max(rows.yBottom, y - h), rows.xRight, y};
        const Item& item = s->items[i];
        pm::theme::drawListRow(hps, row, item.text.c_str(), item.selected, s->focused && i == s->cursor, disabled,
                               colors);
    }
    if (hasScrollBar(hwnd, *s)) {
        ScrollGeometry g = scrollGeometry(hwnd, *s);
        pm::theme::ScrollBarLook look;
        look.thumbBottom = g.thumbBottom;
        look.thumbTop = g.thumbTop;
        look.upPressed = s->pressed == ScrollPart::Up;
        look.downPressed = s->pressed == ScrollPart::Down;
        look.disabled = disabled;
        pm::theme::drawVerticalScrollBar(hps, scrollBarRect(hwnd), look);
    }
    WinEndPaint(hps);
}

// Left and bottom edges are included, right and top excluded, so adjoining rectangles never both
// claim a point.
bool inside(const RECTL& r, LONG x, LONG y) { return x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop; }

void scrollBy(HWND hwnd, ListState& s, ScrollPart part) {
    // A page is one row less than is visible, keeping one row of context, but at least 1 so that a
    // tiny list still moves.
    LONG page = std::max<LONG>(1, visibleRows(hwnd, s) - 1);
    switch (part) {
    case ScrollPart::Up: setTop(hwnd, s, s.top - 1); break;
    case ScrollPart::Down: setTop(hwnd, s, s.top + 1); break;
    case ScrollPart::PageUp: setTop(hwnd, s, s.top - page); break;
    case ScrollPart::PageDown: setTop(hwnd, s, s.top + page); break;
    default: break;
    }
}

// The inverse of the offset in scrollGeometry, rounded to the nearest row. With room 75 and maxTop
// 15, an offset of 17 gives (255 + 37) / 75 = 3 and 18 gives (270 + 37) / 75 = 4.
void dragThumb(HWND hwnd, ListState& s, LONG y) {
    ScrollGeometry g = scrollGeometry(hwnd, s);
    LONG thumb = g.thumbTop - g.thumbBottom, room = (g.track.yTop - g.track.yBottom) - thumb;
    // A thumb that fills the track has nowhere to go, and the division below needs room above
    // zero.
    if (room <= 0) return;
    LONG offset = std::clamp<LONG>(g.track.yTop - (y + s.thumbGrab), 0, room);
    setTop(hwnd, s, (offset * maxTop(hwnd, s) + room / 2) / room);
}

bool onScrollBarDown(HWND hwnd, ListState& s, LONG x, LONG y) {
    if (!hasScrollBar(hwnd, s) || !inside(scrollBarRect(hwnd), x, y)) return false;
    ScrollGeometry g = scrollGeometry(hwnd, s);
    if (inside(g.up, x, y)) s.pressed = ScrollPart::Up;
    else if (inside(g.down, x, y)) s.pressed = ScrollPart::Down;
    else if (y >= g.thumbTop) s.pressed = ScrollPart::PageUp;
    else if (y < g.thumbBottom) s.pressed = ScrollPart::PageDown;
    else {
        s.pressed = ScrollPart::Thumb;
        // Keeping this distance lets the thumb follow the pointer without jumping its top edge to
        // it.
        s.thumbGrab = g.thumbTop - y;
    }
    scrollBy(hwnd, s, s.pressed);
    // Holding an arrow or the track repeats, first slowly, then faster.
    if (s.pressed != ScrollPart::Thumb)
        WinStartTimer(WinQueryAnchorBlock(hwnd), hwnd, TID_SCROLL,
                      (ULONG)WinQuerySysValue(HWND_DESKTOP, SV_FIRSTSCROLLRATE));
    // Capture brings the moves and the button release here even when the pointer has left the
    // window.
    WinSetCapture(HWND_DESKTOP, hwnd);
    redraw(hwnd);
    return true;
}

// Ends an item drag as well as a scroll bar press, and does nothing harmful if neither is going
// on. Button up, loss of focus and destruction all come here.
void endTracking(HWND hwnd, ListState& s) {
    bool had = s.tracking || s.pressed != ScrollPart::None;
    s.tracking = false;
    if (s.pressed != ScrollPart::None) {
        WinStopTimer(WinQueryAnchorBlock(hwnd), hwnd, TID_SCROLL);
        redraw(hwnd);
    }
    s.pressed = ScrollPart::None;
    // Capture is released only if this window still holds it, so another window's capture is left
    // alone.
    if (had && WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
}

MRESULT onButtonDown(HWND hwnd, ListState& s, MPARAM mp1, MPARAM mp2, bool dbl) {
    if (!isEnabled(hwnd)) return MRFROMSHORT(TRUE);
    // A list that pops up by itself (a combo box's) leaves the focus where
    // it is, so that its owner's window stays active.
    bool popup = WinQueryWindow(hwnd, QW_PARENT) == HWND_DESKTOP;
    if (!popup && WinQueryFocus(HWND_DESKTOP) != hwnd) WinSetFocus(HWND_DESKTOP, hwnd);
    // Changing the focus sends messages whose handlers may destroy this window, so the state is
    // looked up again before s is used.
    ListState* alive = stateOf(hwnd);
    if (!alive) return MRFROMSHORT(TRUE);
    LONG x = (SHORT)SHORT1FROMMP(mp1), y = (SHORT)SHORT2FROMMP(mp1);
    if (onScrollBarDown(hwnd, s, x, y)) return MRFROMSHORT(TRUE);
    LONG index = itemAt(hwnd, s, y);
    if (index < 0) return MRFROMSHORT(TRUE);
    USHORT keys = SHORT2FROMMP(mp2);
    if (dbl) {
        // The first click of the pair already selected; a double click
        // on an item that is not selected selects it first.
        if (!s.items[index].selected) clickItem(hwnd, s, index, false, false);
        notifyOwner(hwnd, LN_ENTER);
        return MRFROMSHORT(TRUE);
    }
    clickItem(hwnd, s, index, keys & KC_SHIFT, keys & KC_CTRL);
    // The owner may have destroyed the window while handling the notifications from clickItem; s
    // would then refer to freed memory.
    if (!stateOf(hwnd)) return MRFROMSHORT(TRUE);
    s.tracking = true;
    WinSetCapture(HWND_DESKTOP, hwnd);
    return MRFROMSHORT(TRUE);
}

MRESULT onMouseMove(HWND hwnd, ListState& s, MPARAM mp1, MPARAM mp2) {
    // The signed cast matters: with capture on, the pointer may lie below the window, where y is
    // negative.
    LONG y = (SHORT)SHORT2FROMMP(mp1);
    if (s.pressed == ScrollPart::Thumb) {
        dragThumb(hwnd, s, y);
        return MRFROMSHORT(TRUE);
    }
    if (s.tracking) {
        RECTL rows = rowsRect(hwnd, s);
        LONG index;
        // Above the rows each move aims at the row before top, and below them at the first row not
        // wholly shown, so moveCursor scrolls the list along.
        if (y >= rows.yTop) index = s.top - 1;  // above: scroll up a row
        else if (y < rows.yBottom) index = std::min(count(s) - 1, s.top + visibleRows(hwnd, s));
        else index = itemAt(hwnd, s, y);
        // Empty space under the last item counts as the last item.
        if (index < 0 && y < rows.yTop) index = count(s) - 1;
        dragTo(hwnd, s, std::clamp<LONG>(index, 0, std::max<LONG>(0, count(s) - 1)));
        return MRFROMSHORT(TRUE);
    }
    return WinDefWindowProc(hwnd, WM_MOUSEMOVE, mp1, mp2);
}

MRESULT onChar(HWND hwnd, ListState& s, MPARAM mp1, MPARAM mp2) {
    USHORT flags = SHORT1FROMMP(mp1), ch = SHORT1FROMMP(mp2), vk = SHORT2FROMMP(mp2);
    // Key releases and Alt combinations are left to the default handling.
    if ((flags & KC_KEYUP) || (flags & KC_ALT)) return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    bool shift = flags & KC_SHIFT, ctrl = flags & KC_CTRL;
    LONG page = std::max<LONG>(1, visibleRows(hwnd, s) - 1);
    // In a single-selection list with nothing selected, the first arrow
    // key selects the cursored item itself.
    bool none = single(hwnd) && std::none_of(s.items.begin(), s.items.end(), [](const Item& i) { return i.selected; });
    if (none && (flags & KC_VIRTUALKEY) && (vk == VK_UP || vk == VK_DOWN) && valid(s, s.cursor)) {
        keyTo(hwnd, s, s.cursor, false, false);
        return MRFROMSHORT(TRUE);
    }
    if (flags & KC_VIRTUALKEY) {
        switch (vk) {
        case VK_UP: keyTo(hwnd, s, s.cursor - 1, shift, ctrl); return MRFROMSHORT(TRUE);
        case VK_DOWN: keyTo(hwnd, s, s.cursor + 1, shift, ctrl); return MRFROMSHORT(TRUE);
        case VK_PAGEUP: keyTo(hwnd, s, s.cursor - page, shift, ctrl); return MRFROMSHORT(TRUE);
        case VK_PAGEDOWN: keyTo(hwnd, s, s.cursor + page, shift, ctrl); return MRFROMSHORT(TRUE);
        case VK_HOME: keyTo(hwnd, s, 0, shift, ctrl); return MRFROMSHORT(TRUE);
        case VK_END: keyTo(hwnd, s, count(s) - 1, shift, ctrl); return MRFROMSHORT(TRUE);
        case VK_SPACE:
            if (!valid(s, s.cursor)) return MRFROMSHORT(TRUE);
            if (multiple(hwnd) || (extended(hwnd) && ctrl)) {
                selectionChanged(hwnd, setSelected(s, s.cursor, !s.items[s.cursor].selected));
                s.anchor = s.cursor;
            } else {
                selectionChanged(hwnd, selectOnly(s, s.cursor));
            }
            return MRFROMSHORT(TRUE);
        case VK_NEWLINE:
        case VK_ENTER: notifyOwner(hwnd, LN_ENTER); return MRFROMSHORT(TRUE);
        default: return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
        }
    }
    if ((flags & KC_CHAR) && !ctrl && ch > 0x20 && ch < 0x80) {
        // Type-ahead: the next item starting with the letter typed.
        LONG found = search(s, std::string(1, (char)ch), LSS_PREFIX, valid(s, s.cursor) ? s.cursor : LIT_FIRST);
        if (found != LIT_NONE) keyTo(hwnd, s, found, false, false);
        return MRFROMSHORT(TRUE);
    }
    return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
}

MRESULT onListMessage(HWND hwnd, ListState& s, ULONG msg, MPARAM mp1, MPARAM mp2) {
    SHORT index = (SHORT)SHORT1FROMMP(mp1);
    switch (msg) {
    case LM_QUERYITEMCOUNT: return MRFROMSHORT((USHORT)count(s));
    case LM_INSERTITEM: return insertItem(hwnd, s, index, static_cast<const char*>(mp2));
    case LM_DELETEITEM:
        if (!valid(s, index)) return MRFROMSHORT((USHORT)LIT_ERROR);
        s.items.erase(s.items.begin() + index);
        afterRemoval(hwnd, s, index);
        return MRFROMSHORT((USHORT)count(s));
    case LM_DELETEALL:
        s.items.clear();
        s.top = s.cursor = s.anchor = 0;
        redraw(hwnd);
        return MRFROMSHORT(TRUE);
    case LM_SELECTITEM: {
        bool on = mp2 != nullptr;
        bool changed;
        // LIT_NONE clears the selection without moving the cursor or anchor.
        if (index == LIT_NONE) {
            changed = selectOnly(s, -1);
        } else {
            if (!valid(s, index)) return MRFROMSHORT(FALSE);
            // Selecting in a single-selection list must deselect the previous row; deselecting, or
            // either action in the other styles, touches this row alone.
            changed = single(hwnd) && on ? selectOnly(s, index) : setSelected(s, index, on);
            if (on) {
                s.anchor = index;
                moveCursor(hwnd, s, index);
            }
        }
        selectionChanged(hwnd, changed);
        return MRFROMSHORT(TRUE);
    }
    case LM_QUERYSELECTION: {
        if (index == LIT_CURSOR) return MRFROMSHORT((USHORT)(valid(s, s.cursor) ? s.cursor : LIT_NONE));
        if (index != LIT_FIRST && !valid(s, index)) return MRFROMSHORT((USHORT)LIT_NONE);
        // The search begins after the given row, so an owner lists the whole selection by starting
        // with LIT_FIRST and passing back each result until LIT_NONE.
        for (LONG i = index == LIT_FIRST ? 0 : index + 1; i < count(s); ++i)
            if (s.items[i].selected) return MRFROMSHORT((USHORT)i);
        return MRFROMSHORT((USHORT)LIT_NONE);
    }
    case LM_SETITEMTEXT:
        if (!valid(s, index)) return MRFROMSHORT(FALSE);
        s.items[index].text = mp2 ? static_cast<const char*>(mp2) : "";
        redraw(hwnd);
        return MRFROMSHORT(TRUE);
    case LM_QUERYITEMTEXTLENGTH:
        if (!valid(s, index)) return MRFROMSHORT((USHORT)LIT_ERROR);
        return MRFROMSHORT((USHORT)s.items[index].text.size());
    case LM_QUERYITEMTEXT: {
        USHORT room = SHORT2FROMMP(mp1);
        char* out = static_cast<char*>(mp2);
        if (!valid(s, index) || !out || room == 0) return MRFROMSHORT(0);
        const std::string& t = s.items[index].text;
        // The room includes the terminating zero. If the cut falls inside a UTF-8 character, the
        // loop steps back to its first byte: "aé" is 3 bytes, and with room 3 n goes from 2 to 1,
        // leaving "a".
        size_t n = std::min<size_t>(t.size(), room - 1);
        while (n > 0 && n < t.size() && ((unsigned char)t[n] & 0xC0) == 0x80) --n;  // whole characters only
        std::memcpy(out, t.data(), n);
        out[n] = '\0';
        return MRFROMSHORT((USHORT)n);
    }
    case LM_SETITEMHANDLE:
        if (!valid(s, index)) return MRFROMSHORT(FALSE);
        s.items[index].handle = mp2;
        return MRFROMSHORT(TRUE);
    case LM_QUERYITEMHANDLE: return valid(s, index) ? s.items[index].handle : nullptr;
    case LM_SEARCHSTRING: {
        SHORT start = (SHORT)SHORT2FROMMP(mp1);
        // A null text is refused here because search takes a std::string, which cannot be built
        // from a null pointer.
        if (!mp2 || (start != LIT_FIRST && !valid(s, start))) return MRFROMSHORT((USHORT)LIT_ERROR);
        return MRFROMSHORT((USHORT)search(s, static_cast<const char*>(mp2), SHORT1FROMMP(mp1), start));
    }
    case LM_SETTOPINDEX:
        if (!valid(s, index)) return MRFROMSHORT(FALSE);
        setTop(hwnd, s, index);
        return MRFROMSHORT(TRUE);
    case LM_QUERYTOPINDEX: return MRFROMSHORT((USHORT)(count(s) ? s.top : LIT_NONE));
    case LM_SETITEMHEIGHT:
        if (LONGFROMMP(mp1) <= 0) return MRFROMSHORT(FALSE);
        s.itemHeight = (LONG)LONGFROMMP(mp1);
        s.top = std::clamp<LONG>(s.top, 0, maxTop(hwnd, s));
        redraw(hwnd);
        return MRFROMSHORT(TRUE);
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

MRESULT EXPENTRY listBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    ListState* s = stateOf(hwnd);
    // Messages arriving before WM_CREATE or after WM_DESTROY have no state to work on and get the
    // default handling.
    if (!s && msg != WM_CREATE) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    if (msg >= LM_QUERYITEMCOUNT && msg <= LM_DELETEALL) return onListMessage(hwnd, *s, msg, mp1, mp2);
    switch (msg) {
    case WM_CREATE: WinSetWindowPtr(hwnd, QWL_USER, new ListState); return MRFROMSHORT(FALSE);
    case WM_DESTROY:
        // Stops the timer and releases the capture while the state still exists; the window
        // pointer is cleared after the delete so that stateOf reports it gone.
        endTracking(hwnd, *s);
        delete s;
        WinSetWindowPtr(hwnd, QWL_USER, nullptr);
        return nullptr;
    case WM_PAINT: paint(hwnd); return nullptr;
    case WM_BUTTON1DOWN: return onButtonDown(hwnd, *s, mp1, mp2, false);
    case WM_BUTTON1DBLCLK: return onButtonDown(hwnd, *s, mp1, mp2, true);
    case WM_MOUSEMOVE: return onMouseMove(hwnd, *s, mp1, mp2);
    case WM_BUTTON1UP: endTracking(hwnd, *s); return MRFROMSHORT(TRUE);
    case WM_TIMER:
        if (SHORT1FROMMP(mp1) != TID_SCROLL) return WinDefWindowProc(hwnd, msg, mp1, mp2);
        if (s->pressed == ScrollPart::None || s->pressed == ScrollPart::Thumb) {
            WinStopTimer(WinQueryAnchorBlock(hwnd), hwnd, TID_SCROLL);
            return nullptr;
        }
        scrollBy(hwnd, *s, s->pressed);
        // Restarting the same timer replaces the longer first delay with the regular repeat rate.
        WinStartTimer(WinQueryAnchorBlock(hwnd), hwnd, TID_SCROLL, (ULONG)WinQuerySysValue(HWND_DESKTOP, SV_SCROLLRATE));
        return nullptr;
    case WM_CHAR: return onChar(hwnd, *s, mp1, mp2);
    case WM_SETFOCUS: {
        bool gaining = SHORT1FROMMP(mp2) != 0;
        s->focused = gaining;
        if (!gaining) endTracking(hwnd, *s);
        redraw(hwnd);
        notifyOwner(hwnd, gaining ? LN_SETFOCUS : LN_KILLFOCUS);
        return nullptr;
    }
    case pm::win::kQueryWheelLines: return MRFROMSHORT(SHORT1FROMMP(mp1) ? 0 : pm::win::kWheelLinesPerNotch);
    case WM_VSCROLL: {
        // Scroll bar commands from outside and from the wheel: SB_LINEUP,
        // SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN.
        static const ScrollPart parts[] = {ScrollPart::None, ScrollPart::Up, ScrollPart::Down, ScrollPart::PageUp,
                                           ScrollPart::PageDown};
        USHORT cmd = SHORT2FROMMP(mp2);
        // The command is the index into the table, so the table's order must follow the SB_
        // values. Entry 0 does nothing and larger commands are ignored.
        if (cmd < std::size(parts)) scrollBy(hwnd, *s, parts[cmd]);
        return nullptr;
    }
    // Has its own case because its number lies outside the LM_ range tested above.
    case kListHitsScrollBar:
        return MRFROMSHORT(hasScrollBar(hwnd, *s) &&
                           inside(scrollBarRect(hwnd), (SHORT)SHORT1FROMMP(mp1), (SHORT)SHORT2FROMMP(mp1)));
    case WM_QUERYDLGCODE: return MRFROMSHORT(0);
    case WM_SIZE:
        // A taller window lowers maxTop, so without this the list could keep blank space under its
        // last row.
        s->top = std::clamp<LONG>(s->top, 0, maxTop(hwnd, *s));
        redraw(hwnd);
        return nullptr;
    case WM_ENABLE:
    case WM_PRESPARAMCHANGED: redraw(hwnd); return nullptr;
    case WM_ERASEBACKGROUND: return MRFROMSHORT(FALSE);
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Builds a JSON object with the item texts, the selected indexes and the top row. A window without
// state gives empty arrays and top 0.
std::string automationData(HWND hwnd) {
    ListState* s = stateOf(hwnd);
    std::string items = "[", selected = "[";
    if (s) {
        for (LONG i = 0; i < count(*s); ++i) {
            if (i) items += ",";
            items += pm::automation::quote(s->items[i].text);
            // The string already holds the opening bracket, so a length above 1 means an index
            // precedes this one and a comma is needed.
            if (s->items[i].selected) selected += (selected.size() > 1 ? "," : "") + std::to_string(i);
        }
    }
    return "{\"items\":" + items + "],\"selected\":" + selected + "],\"top\":" + std::to_string(s ? s->top : 0) + "}";
}

}  // namespace

extern "C" void pm_register_listbox_class(void) {
    // The extra window bytes hold one pointer, the ListState kept at QWL_USER.
    WinRegisterClass(0, WC_LISTBOX, listBoxProc, CS_PUBLIC | CS_PARENTCLIP | CS_SYNCPAINT | CS_SIZEREDRAW,
                     sizeof(void*));
    pm::automation::registerClassData(WC_LISTBOX, automationData);
}
