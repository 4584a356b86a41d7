// WC_NOTEBOOK: pages with ids, each with a page window, page data, a tab
// and a status line; one page is on top. Major tabs hang from the bottom
// of the stacked back pages, minor tabs from their right edge, the
// binding runs along the top.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "controls/ControlSupport.h"
#include "controls/ThemeNotebook.h"
#include "display/automation.h"
#include "pmbook.h"
#include "pmgpi.h"
#include "pmwin.h"

namespace {

using namespace pm::controls;
namespace theme = pm::theme;

// One page of the book. The book keeps copies of the texts, but the window, the bitmap and the
// data stay the application's: they are handed back in BKN_PAGEDELETED and not destroyed here.
struct Page {
    ULONG id = 0;
    USHORT style = 0;
    std::string tab;
    std::string status;
    HBITMAP bitmap = 0;
    HWND window = NULLHANDLE;
    bool ownsWindow = false;  // we became the owner of a window that had none
    // The owner to give back in disown(); meaningful while ownsWindow is set.
    HWND formerOwner = NULLHANDLE;
    uintptr_t data = 0;
};

struct Size {
    LONG cx;
    LONG cy;
};

enum class PageButton { None, Back, Forward };

// Per-window state, created in WM_CREATE and reached through QWL_USER. The order of pages is the
// order of the book. The top page is kept as an id, so inserting or deleting other pages does not
// disturb it; 0 means the book is empty.
struct BookState {
    std::vector<Page> pages;
    ULONG nextId = 1;
    ULONG top = 0;
    Size majorTab{theme::kDefaultMajorTabWidth, theme::kDefaultMajorTabHeight};
    Size minorTab{theme::kDefaultMinorTabWidth, theme::kDefaultMinorTabHeight};
    Size pageButton{theme::kDefaultPageButtonWidth, theme::kDefaultPageButtonHeight};
    // A negative colour counts as not set, and paint() fills in the background and major text from
    // the presentation parameters.
    theme::NotebookColors colors;
    // The page button held down by the pointer. It is set together with the capture in
    // buttonDown() and cleared in buttonUp().
    PageButton pressed = PageButton::None;
    bool focused = false;
    // The top page's status line is in the update region already: further
    // texts before the next paint need no invalidation of their own.
    bool statusPending = false;
};

// Where everything goes, for the window's present size.
struct Layout {
    RECTL sheet;       // the top page
    RECTL band;        // the binding above it
    RECTL status;      // status line inside the sheet
    RECTL back;        // page button "back"
    RECTL forward;     // page button "forward"
    RECTL page;        // the page window's rectangle
    LONG majorTabTop;  // tabs run from the margin up to here
    // Left edge of the column for minor tabs. Without minor pages the column has no width and this
    // is the right margin.
    LONG minorTabLeft;
};

BookState* stateOf(HWND hwnd) { return static_cast<BookState*>(WinQueryWindowPtr(hwnd, QWL_USER)); }
ULONG styleOf(HWND hwnd) { return WinQueryWindowULong(hwnd, QWL_STYLE); }

// Looks at the whole book and not just the top section, so the page width stays the same when
// turning between sections with and without minor tabs.
bool hasMinorPages(const BookState& s) {
    return std::any_of(s.pages.begin(), s.pages.end(), [](const Page& p) { return p.style & BKA_MINOR; });
}

LONG bindingDepth(HWND hwnd) {
    return (styleOf(hwnd) & BKS_SPIRALBIND) ? theme::kSpiralBindingDepth : theme::kSolidBindingDepth;
}

// Tall enough for the page buttons with 2 to spare, so a larger button set through
// BKM_SETDIMENSIONS also raises the page's lower edge.
LONG statusHeight(const BookState& s) { return std::max(theme::kStatusLineMinHeight, s.pageButton.cy + 2); }

// The distances from the window's edges to the page rectangle; they do
// not depend on the window's size.
RECTL pageInsets(HWND hwnd, const BookState& s) {
    // The back pages show as steps below and to the right of the sheet, which is why this depth is
    // added to the bottom and right insets and not to the others.
    const LONG backDepth = theme::kBackPageLayers * theme::kBackPageStep;
    const LONG sheetInside = theme::kSheetBorder + theme::kPageInset;
    RECTL in;
    in.xLeft = theme::kNotebookMargin + sheetInside;
    // From the bottom up: margin, major tabs, back pages, sheet border, status line, gap. The sums
    // here must agree with layoutOf(), or the page window would cover the status line or the tabs.
    in.yBottom = theme::kNotebookMargin + s.majorTab.cy + backDepth + sheetInside + statusHeight(s) +
                 theme::kStatusSeparatorGap;
    in.xRight = theme::kNotebookMargin + (hasMinorPages(s) ? s.minorTab.cx : 0) + backDepth + sheetInside;
    in.yTop = theme::kNotebookMargin + bindingDepth(hwnd) + sheetInside;
    return in;
}

// Computes the rectangles from the window's present size, tab sizes and style. Nothing is cached,
// so painting, hit testing and page placement agree as long as they all ask here.
Layout layoutOf(HWND hwnd, const BookState& s) {
    RECTL all = windowRect(hwnd);
    const LONG backDepth = theme::kBackPageLayers * theme::kBackPageStep;
    const LONG sheetInside = theme::kSheetBorder + theme::kPageInset;
    Layout l;
    l.majorTabTop = theme::kNotebookMargin + s.majorTab.cy;
    l.minorTabLeft = all.xRight - theme::kNotebookMargin - (hasMinorPages(s) ? s.minorTab.cx : 0);
    l.sheet = RECTL{theme::kNotebookMargin, l.majorTabTop + backDepth, l.minorTabLeft - backDepth,
                    all.yTop - theme::kNotebookMargin - bindingDepth(hwnd)};
    l.band = RECTL{l.sheet.xLeft, l.sheet.yTop, l.sheet.xRight, all.yTop - theme::kNotebookMargin};
    LONG statusBottom = l.sheet.yBottom + sheetInside;
    l.status = RECTL{l.sheet.xLeft + sheetInside, statusBottom, l.sheet.xRight - sheetInside,
                     statusBottom + statusHeight(s)};
    LONG buttonBottom = l.status.yBottom + (statusHeight(s) - 2 - s.pageButton.cy) / 2;
    // The forward button sits at the right end, and the back button is placed from it.
    l.forward = RECTL{l.status.xRight - s.pageButton.cx, buttonBottom, l.status.xRight, buttonBottom + s.pageButton.cy};
    l.back = RECTL{l.forward.xLeft - theme::kPageButtonGap - s.pageButton.cx, buttonBottom,
                   l.forward.xLeft - theme::kPageButtonGap, buttonBottom + s.pageButton.cy};
    RECTL in = pageInsets(hwnd, s);
    // Taken from pageInsets(), the same source BKM_CALCPAGERECT uses, so an application that sizes
    // its own pages gets the same rectangle.
    l.page = RECTL{all.xLeft + in.xLeft, all.yBottom + in.yBottom, all.xRight - in.xRight, all.yTop - in.yTop};
    return l;
}

// Returns a pointer into the page vector, or null for an unknown id. Inserting or deleting a page
// makes the pointer invalid, so look the page up again after the owner has been notified.
Page* findPage(BookState& s, ULONG id) {
    for (Page& p : s.pages)
        if (p.id == id) return &p;
    return nullptr;
}

// The page's position, or -1 for an unknown id. Id 0 is not handed out, so an empty book's top
// gives -1 too.
ptrdiff_t indexOf(const BookState& s, ULONG id) {
    for (size_t i = 0; i < s.pages.size(); ++i)
        if (s.pages[i].id == id) return (ptrdiff_t)i;
    return -1;
}

// The major page whose tab stands for the page at `index`: the page
// itself, or the nearest major page before it.
ptrdiff_t sectionOf(const BookState& s, ptrdiff_t index) {
    for (ptrdiff_t i = index; i >= 0; --i)
        if (s.pages[(size_t)i].style & BKA_MAJOR) return i;
    return -1;
}

// A tab's rectangle with the index of its page, so that drawing, clicks and the automation data
// use the same places.
struct TabPlace {
    size_t index;
    RECTL rect;
};

// One tab for each major page, from left to right in page order. Pages with neither tab style get
// no tab here or in minorTabs().
std::vector<TabPlace> majorTabs(const BookState& s, const Layout& l) {
    std::vector<TabPlace> tabs;
    LONG x = l.sheet.xLeft + theme::kTabIndent;
    for (size_t i = 0; i < s.pages.size(); ++i) {
        if (!(s.pages[i].style & BKA_MAJOR)) continue;
        tabs.push_back({i, RECTL{x, theme::kNotebookMargin, x + s.majorTab.cx, l.majorTabTop}});
        x += s.majorTab.cx + theme::kTabGap;
    }
    return tabs;
}

// The minor tabs of the top page's section, down the right edge.
std::vector<TabPlace> minorTabs(const BookState& s, const Layout& l) {
    std::vector<TabPlace> tabs;
    ptrdiff_t top = indexOf(s, s.top);
    if (top < 0) return tabs;
    // For the pages major, minor, minor, major, minor with the third on top, this is 0, and the
    // loop gives tabs to pages 1 and 2 and stops at 3. With no major page before the top page it
    // is -1, and the run starts at the first page.
    ptrdiff_t first = sectionOf(s, top);
    LONG y = l.sheet.yTop - theme::kBackPageStep;
    for (size_t i = (size_t)(first < 0 ? 0 : first); i < s.pages.size(); ++i) {
        if ((s.pages[i].style & BKA_MAJOR) && (ptrdiff_t)i != first) break;
        if (!(s.pages[i].style & BKA_MINOR)) continue;
        tabs.push_back({i, RECTL{l.minorTabLeft, y - s.minorTab.cy, l.minorTabLeft + s.minorTab.cx, y}});
        y -= s.minorTab.cy + theme::kTabGap;
    }
    return tabs;
}

// The owner is called directly and has finished when this returns. That is why callers can pass a
// structure on their stack and read back what the owner changed in it. Its handler may also insert
// or delete pages, so indexes and page pointers must not be trusted across this call.
void notify(HWND hwnd, USHORT code, void* data) {
    HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    if (owner) WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(windowId(hwnd), code), MPFROMP(data));
}

void placePageWindow(HWND hwnd, const BookState& s, const Page& p) {
    // A page without BKA_AUTOPAGESIZE is left where the application put it.
    if (!p.window || !(p.style & BKA_AUTOPAGESIZE)) return;
    Layout l = layoutOf(hwnd, s);
    // In a book too small for its tabs and borders the rectangle would turn inside out, so the
    // size stops at 0.
    WinSetWindowPos(p.window, HWND_TOP, l.page.xLeft, l.page.yBottom, std::max<LONG>(0, l.page.xRight - l.page.xLeft),
                    std::max<LONG>(0, l.page.yTop - l.page.yBottom), SWP_MOVE | SWP_SIZE);
}

void relayout(HWND hwnd, BookState& s) {
    // Hidden pages are placed as well, so they already have the right size when they come up.
    for (const Page& p : s.pages) placePageWindow(hwnd, s, p);
    WinInvalidateRect(hwnd, nullptr, FALSE);
    // Tells the owner that the page size may have changed, which matters for pages without
    // BKA_AUTOPAGESIZE that it must size itself.
    notify(hwnd, BKN_NEWPAGESIZE, reinterpret_cast<void*>(hwnd));
}

// Shows the top page's window and no other.
void showTop(HWND hwnd, BookState& s) {
    for (const Page& p : s.pages) {
        if (!p.window || p.id == s.top) continue;
        // The window's own flag: the book itself may be hidden.
        if (WinQueryWindowULong(p.window, QWL_STYLE) & WS_VISIBLE) {
            HWND focus = WinQueryFocus(HWND_DESKTOP);
            // The focus is moved to the book before the page is hidden, so that the keys do not go
            // to a window nobody can see.
            if (focus && (focus == p.window || WinIsChild(focus, p.window))) WinSetFocus(HWND_DESKTOP, hwnd);
            WinShowWindow(p.window, FALSE);
        }
    }
    if (Page* p = findPage(s, s.top); p && p->window) {
        // Placed before it is shown, so the page does not appear at an old size first.
        placePageWindow(hwnd, s, *p);
        WinShowWindow(p->window, TRUE);
    }
}

// Climbs the parents until the next one is the desktop or missing, which gives the frame or dialog
// the book lies in.
HWND topLevelOf(HWND hwnd) {
    for (HWND parent; (parent = WinQueryWindow(hwnd, QW_PARENT)) && parent != HWND_DESKTOP;) hwnd = parent;
    return hwnd;
}

// The top page's first tab stop takes the focus, as a dialog's does, when
// the focus is in the window the book lies in: a turn never takes it from
// another window.
void focusTopPage(HWND hwnd, BookState& s) {
    const Page* p = findPage(s, s.top);
    // A hidden page, or one in a hidden book, gets no focus.
    if (!p || !p->window || !WinIsWindowVisible(p->window)) return;
    HWND focus = WinQueryFocus(HWND_DESKTOP);
    HWND frame = topLevelOf(hwnd);
    if (!focus || (focus != frame && !WinIsChild(focus, frame))) return;
    // A control inside the page that already has the focus keeps it. When the book itself has the
    // focus, it goes on to the page.
    if (focus != hwnd && (focus == p->window || WinIsChild(focus, p->window))) return;
    // A page without a tab stop changes nothing, and the focus stays where it was.
    if (HWND first = WinEnumDlgItem(p->window, NULLHANDLE, EDI_FIRSTTABITEM)) WinSetFocus(HWND_DESKTOP, first);
}

// Whether a turn may move the focus into the new page. Keep is for the arrow keys, which need the
// focus to stay on the tabs for the next step.
enum class TurnFocus { ToPage, Keep };

// Posted to itself after a dialog has given the book the focus for a tab's
// mnemonic. Between the BKM_ messages and the next range.
constexpr ULONG kFocusTopPage = 0x037F;

// Turns to `id`, asking the owner first; false when it said no.
bool turnTo(HWND hwnd, BookState& s, ULONG id, TurnFocus how = TurnFocus::ToPage) {
    if (!findPage(s, id)) return false;
    // The page is up already, so the owner is not asked or told anything.
    if (id == s.top) return true;
    PAGESELECTNOTIFY pending{hwnd, s.top, id};
    notify(hwnd, BKN_PAGESELECTEDPENDING, &pending);
    // The owner refuses by setting the new id to 0. The page is looked up again because the owner
    // may have deleted it while it was being asked.
    if (pending.ulPageIdNew == 0 || !findPage(s, id)) return false;
    // Read after the question, since the owner's handler may have changed the top page itself.
    ULONG previous = s.top;
    // Changed before showTop() and BKN_PAGESELECTED, so that showTop() picks the new page and the
    // owner's queries see it on top.
    s.top = id;
    showTop(hwnd, s);
    WinInvalidateRect(hwnd, nullptr, FALSE);
    PAGESELECTNOTIFY done{hwnd, previous, id};
    notify(hwnd, BKN_PAGESELECTED, &done);
    if (how == TurnFocus::ToPage) focusTopPage(hwnd, s);
    return true;
}

// Turns to the next page in the direction of delta, or to the next major page. There is no
// wrapping: at the end of the book it returns false and nothing happens.
bool turnBy(HWND hwnd, BookState& s, int delta, bool majorOnly, TurnFocus how = TurnFocus::ToPage) {
    ptrdiff_t i = indexOf(s, s.top);
    if (i < 0) return false;
    // Major steps start from the section's own tab. For major, minor, major, minor with the last
    // on top, a step back starts at 2 and reaches 0; starting from 3 it would stop at 2, the
    // section already shown.
    if (majorOnly) i = sectionOf(s, i) < 0 ? i : sectionOf(s, i);
    for (ptrdiff_t j = i + delta; j >= 0 && j < (ptrdiff_t)s.pages.size(); j += delta)
        if (!majorOnly || (s.pages[(size_t)j].style & BKA_MAJOR)) return turnTo(hwnd, s, s.pages[(size_t)j].id, how);
    return false;
}

// Inserts a page and returns its id, or 0 when the order is unknown or the page it refers to does
// not exist. The relative id matters for BKA_NEXT and BKA_PREV alone.
MRESULT insertPage(HWND hwnd, BookState& s, ULONG relative, USHORT style, USHORT order) {
    size_t at = 0;
    switch (order) {
        case BKA_FIRST: at = 0; break;
        case BKA_LAST: at = s.pages.size(); break;
        case BKA_NEXT:
        case BKA_PREV: {
            ptrdiff_t i = indexOf(s, relative);
            if (i < 0) return MRFROMLONG(0);
            // BKA_NEXT inserts behind the named page; BKA_PREV takes its position and pushes it
            // back by one.
            at = (size_t)i + (order == BKA_NEXT ? 1 : 0);
            break;
        }
        default: return MRFROMLONG(0);
    }
    Page p;
    p.id = s.nextId++;
    // Skips the two values that can't be ids: 0 stands for no page, and all ones is the error
    // answer of the queries.
    if (s.nextId == 0 || s.nextId == 0xFFFFFFFFu) s.nextId = 1;
    p.style = style;
    bool minorsBefore = hasMinorPages(s);
    s.pages.insert(s.pages.begin() + (ptrdiff_t)at, p);
    // The first page comes on top without a notification. It has no window yet; setPageWindow()
    // shows the window when it is set.
    if (!s.top) s.top = p.id;
    // The first minor page opens the column for minor tabs and makes the sheet narrower, so the
    // page windows must be placed anew.
    if (hasMinorPages(s) != minorsBefore) relayout(hwnd, s);
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return MRFROMLONG(p.id);
}

// Gives a window back the owner it had before setPageWindow() took it over. A window that no
// longer exists is left out. Clearing the flag makes a second call do nothing.
void disown(Page& p) {
    if (p.ownsWindow && p.window && WinIsWindow(0, p.window)) WinSetOwner(p.window, p.formerOwner);
    p.ownsWindow = false;
}

// Hands the owner the page's window, data and bitmap, its last chance to free them, since the
// page's entry is already out of the book.
void sendDeleted(HWND hwnd, const Page& p) {
    DELETENOTIFY note{hwnd, p.window, p.data, p.bitmap};
    notify(hwnd, BKN_PAGEDELETED, &note);
}

// Deletes one page, a section or the whole book. The pages leave the list before anything is
// notified, so an owner that queries the book from its handlers sees it without them.
MRESULT deletePage(HWND hwnd, BookState& s, ULONG id, USHORT how) {
    size_t first = 0, last = 0;  // [first, last)
    // With BKA_ALL the id is ignored. An empty book then gives an empty range, which counts as
    // success.
    if (how & BKA_ALL) {
        last = s.pages.size();
    } else {
        ptrdiff_t i = indexOf(s, id);
        if (i < 0) return MRFROMLONG(FALSE);
        first = (size_t)i;
        last = first + 1;
        // A major page takes the minor pages of its section with it.
        if ((how & BKA_TAB) && (s.pages[first].style & BKA_MAJOR))
            while (last < s.pages.size() && !(s.pages[last].style & BKA_MAJOR)) ++last;
    }
    if (first >= last) return MRFROMLONG(TRUE);
    // Copied, because the windows and data are still needed after the entries have been erased.
    std::vector<Page> gone(s.pages.begin() + (ptrdiff_t)first, s.pages.begin() + (ptrdiff_t)last);
    bool topGone = std::any_of(gone.begin(), gone.end(), [&](const Page& p) { return p.id == s.top; });
    bool minorsBefore = hasMinorPages(s);
    s.pages.erase(s.pages.begin() + (ptrdiff_t)first, s.pages.begin() + (ptrdiff_t)last);
    ULONG previous = s.top;
    if (topGone) {
        // The page after the deleted ones comes up, else the one before.
        if (first < s.pages.size()) s.top = s.pages[first].id;
        else s.top = s.pages.empty() ? 0 : s.pages.back().id;
    }
    for (Page& p : gone) {
        disown(p);
        if (p.window && WinIsWindow(0, p.window)) {
            // As in showTop(), the focus leaves the page's window before it is hidden. The window
            // itself is not destroyed.
            HWND focus = WinQueryFocus(HWND_DESKTOP);
            if (focus && (focus == p.window || WinIsChild(focus, p.window))) WinSetFocus(HWND_DESKTOP, hwnd);
            WinShowWindow(p.window, FALSE);
        }
        sendDeleted(hwnd, p);
    }
    if (hasMinorPages(s) != minorsBefore) relayout(hwnd, s);
    // The new top page was settled with the deletion, so the owner hears BKN_PAGESELECTED without
    // being asked first. An emptied book has no new page to report.
    if (topGone) {
        showTop(hwnd, s);
        if (s.top) {
            PAGESELECTNOTIFY done{hwnd, previous, s.top};
            notify(hwnd, BKN_PAGESELECTED, &done);
        }
    }
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return MRFROMLONG(TRUE);
}

// Counts from the given page, itself included, up to the next page with the stop style. For major,
// minor, minor, major, asked for the first page with BKA_MAJOR, the answer is 3. Id 0 counts from
// the start of the book.
MRESULT queryPageCount(const BookState& s, ULONG id, USHORT range) {
    size_t from = 0;
    if (id) {
        ptrdiff_t i = indexOf(s, id);
        if (i < 0) return MRFROMLONG(BOOKERR_INVALID_PARAMETERS);
        from = (size_t)i;
    }
    if (s.pages.empty()) return MRFROMLONG(0);
    size_t to = from + 1;
    USHORT stop = range & (BKA_MAJOR | BKA_MINOR);
    // BKA_END overrides the stop styles, and the count runs to the end of the book.
    if (range & BKA_END) stop = 0;
    while (to < s.pages.size() && !(stop && (s.pages[to].style & stop))) ++to;
    return MRFROMLONG((ULONG)(to - from));
}

// Finds a page by its place in the order. The answer 0 means there is no such page, while an
// unknown starting id or order gives BOOKERR_INVALID_PARAMETERS.
MRESULT queryPageId(const BookState& s, ULONG id, USHORT order, USHORT style) {
    // Without a major or minor bit in the style a page of either kind fits; with both bits one of
    // them is enough.
    auto fits = [&](const Page& p) { return !(style & (BKA_MAJOR | BKA_MINOR)) || (p.style & style); };
    switch (order) {
        case BKA_TOP: return MRFROMLONG(s.top);
        case BKA_FIRST:
            for (const Page& p : s.pages)
                if (fits(p)) return MRFROMLONG(p.id);
            return MRFROMLONG(0);
        case BKA_LAST:
            for (auto it = s.pages.rbegin(); it != s.pages.rend(); ++it)
                if (fits(*it)) return MRFROMLONG(it->id);
            return MRFROMLONG(0);
        case BKA_NEXT:
        case BKA_PREV: {
            ptrdiff_t i = indexOf(s, id);
            if (i < 0) return MRFROMLONG(BOOKERR_INVALID_PARAMETERS);
            int step = order == BKA_NEXT ? 1 : -1;
            for (ptrdiff_t j = i + step; j >= 0 && j < (ptrdiff_t)s.pages.size(); j += step)
                if (fits(s.pages[(size_t)j])) return MRFROMLONG(s.pages[(size_t)j].id);
            return MRFROMLONG(0);
        }
        default: return MRFROMLONG(BOOKERR_INVALID_PARAMETERS);
    }
}

// Copies as much text as fits and returns the full length without the terminator. With textLen 5,
// "General" is copied as "Gene" and the answer is 7, so a caller can see that it was cut. Without
// a buffer just the length is returned.
MRESULT queryText(const std::string& text, PBOOKTEXT out) {
    if (out && out->pString && out->textLen > 0) {
        size_t n = std::min<size_t>(text.size(), out->textLen - 1);
        memcpy(out->pString, text.data(), n);
        out->pString[n] = '\0';
    }
    return MRFROMLONG((ULONG)text.size());
}

// Pointer-sized answers carry the error as all ones.
MRESULT invalidHandle() { return (MRESULT)(intptr_t)BOOKERR_INVALID_PARAMETERS; }

MRESULT setPageWindow(HWND hwnd, BookState& s, Page& p, HWND window) {
    if (window && !WinIsWindow(0, window)) return MRFROMLONG(FALSE);
    // The window being replaced is hidden and gets its former owner back. It stays a child of the
    // book.
    if (p.window && p.window != window && WinIsWindow(0, p.window)) {
        WinShowWindow(p.window, FALSE);
        disown(p);
    }
    // Covers a former window that no longer exists, for which disown() was not called. Setting the
    // same window again keeps the flag, and with it the remembered owner.
    if (p.window != window) p.ownsWindow = false;
    p.window = window;
    if (!window) return MRFROMLONG(TRUE);
    // The page rectangle is in the book's coordinates, so the window must be a child of the book
    // before it is placed.
    if (WinQueryWindow(window, QW_PARENT) != hwnd) WinSetParent(window, hwnd, FALSE);
    // A page without an owner hands its unused keys to the book, so that
    // Ctrl+PgUp/PgDn work from inside it.
    HWND owner = WinQueryWindow(window, QW_OWNER);
    // An owner chosen by the application is respected; the book steps in just where there is none
    // or it is the desktop.
    if (!p.ownsWindow && (owner == NULLHANDLE || owner == HWND_DESKTOP)) {
        p.formerOwner = owner;
        WinSetOwner(window, hwnd);
        p.ownsWindow = true;
    }
    placePageWindow(hwnd, s, p);
    // A window set for a page further back stays hidden until showTop() brings it up.
    WinShowWindow(window, p.id == s.top);
    return MRFROMLONG(TRUE);
}

// Sets the size of the major tabs, minor tabs or page buttons. Each of them enters into the page
// insets, so the page windows are placed anew.
MRESULT setDimensions(HWND hwnd, BookState& s, MPARAM mp1, USHORT which) {
    LONG cx = SHORT1FROMMP(mp1), cy = SHORT2FROMMP(mp1);
    Size* target = which == BKA_MAJORTAB ? &s.majorTab
                   : which == BKA_MINORTAB ? &s.minorTab
                   : which == BKA_PAGEBUTTON ? &s.pageButton
                                              : nullptr;
    if (!target) return MRFROMLONG(FALSE);
    *target = Size{cx, cy};
    relayout(hwnd, s);
    return MRFROMLONG(TRUE);
}

LONG colourValue(ULONG value, ULONG attr) {
    // The index forms name a system colour (SYSCLR_*, negative).
    bool isIndex = attr % 2 == 1;
    // Masking to 24 bits keeps an RGB value from being negative, which setColours() would take for
    // a failure.
    if (!isIndex) return (LONG)(value & 0xFFFFFF);
    LONG rgb = pm_theme_sys_color((LONG)value);
    return rgb;
}

// The index form and the RGB form of an attribute end in the same colour. Nothing is changed when
// the colour can't be resolved or the attribute is unknown.
MRESULT setColours(HWND hwnd, BookState& s, ULONG value, ULONG attr) {
    LONG rgb = colourValue(value, attr);
    if (rgb < 0) return MRFROMLONG(FALSE);
    switch (attr) {
        case BKA_BACKGROUNDPAGECOLORINDEX: case BKA_BACKGROUNDPAGECOLOR: s.colors.page = rgb; break;
        case BKA_BACKGROUNDMAJORCOLORINDEX: case BKA_BACKGROUNDMAJORCOLOR: s.colors.majorTab = rgb; break;
        case BKA_BACKGROUNDMINORCOLORINDEX: case BKA_BACKGROUNDMINORCOLOR: s.colors.minorTab = rgb; break;
        case BKA_FOREGROUNDMAJORCOLORINDEX: case BKA_FOREGROUNDMAJORCOLOR: s.colors.majorText = rgb; break;
        case BKA_FOREGROUNDMINORCOLORINDEX: case BKA_FOREGROUNDMINORCOLOR: s.colors.minorText = rgb; break;
        default: return MRFROMLONG(FALSE);
    }
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return MRFROMLONG(TRUE);
}

void paintBook(HWND hwnd, const BookState& s, HPS hps, const Layout& l, const theme::NotebookColors& colors,
               ptrdiff_t topIndex);
void paintStatus(HWND hwnd, const BookState& s, HPS hps, const Layout& l, const theme::NotebookColors& colors,
                 ptrdiff_t topIndex);

// Paints the book from the state and the layout. The page window is not drawn here; it paints
// itself.
void paint(HWND hwnd, BookState& s) {
    RECTL dirty{};
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &dirty);
    if (!hps) return;
    applyPresFont(hwnd, hps);
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    Layout l = layoutOf(hwnd, s);
    // The unset colours are filled in on a copy. Stored in the state, they would count as set and
    // no longer follow later changes to the presentation parameters.
    theme::NotebookColors colors = s.colors;
    if (colors.background < 0) colors.background = presColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX,
                                                             SYSCLR_DIALOGBACKGROUND);
    if (colors.majorText < 0) colors.majorText = presColor(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX,
                                                           SYSCLR_WINDOWTEXT);
    ptrdiff_t topIndex = indexOf(s, s.top);
    // A search changes the status line for every file it finds: then
    // only the status line is drawn.
    bool statusOnly = dirty.xLeft >= l.status.xLeft && dirty.xRight <= l.status.xRight &&
                      dirty.yBottom >= l.status.yBottom && dirty.yTop <= l.status.yTop;
    if (!statusOnly) paintBook(hwnd, s, hps, l, colors, topIndex);

    paintStatus(hwnd, s, hps, l, colors, topIndex);
    WinEndPaint(hps);
}

void paintBook(HWND hwnd, const BookState& s, HPS hps, const Layout& l, const theme::NotebookColors& colors,
               ptrdiff_t topIndex) {
    theme::fillNotebookBackground(hps, windowRect(hwnd), colors);
    // The major tab drawn as selected belongs to the section of the top page, so it stays in front
    // while one of its minor pages is up.
    ptrdiff_t section = topIndex < 0 ? -1 : sectionOf(s, topIndex);
    std::vector<TabPlace> majors = majorTabs(s, l);
    // Unselected tabs lie behind the back pages; the selected one is
    // drawn last, joined to the sheet.
    for (const TabPlace& t : majors) {
        if ((ptrdiff_t)t.index == section) continue;
        theme::TabLook look{s.pages[t.index].tab.c_str(), s.pages[t.index].bitmap, false, false, theme::TabEdge::Bottom};
        theme::drawNotebookTab(hps, t.rect, look, colors);
    }
    // The tab drawing takes its colours from the major fields, so the minor colours are put there
    // in a copy.
    theme::NotebookColors minorColors = colors;
    minorColors.majorTab = colors.minorTab;
    minorColors.majorText = colors.minorText;
    std::vector<TabPlace> minors = minorTabs(s, l);
    auto drawMinor = [&](const TabPlace& t, bool selected) {
        theme::TabLook look{s.pages[t.index].tab.c_str(), s.pages[t.index].bitmap, selected, false,
                            theme::TabEdge::Right};
        RECTL r = t.rect;
        // The selected minor tab is stretched left across the back pages onto the sheet's border,
        // so that it looks joined to the sheet. The clickable rectangle from minorTabs() is
        // unchanged.
        if (selected) r.xLeft = l.sheet.xRight - theme::kSheetBorder;
        theme::drawNotebookTab(hps, r, look, minorColors);
    };
    for (const TabPlace& t : minors)
        if ((ptrdiff_t)t.index != topIndex) drawMinor(t, false);
    // The back pages cover the inner ends of the unselected tabs, and the sheet covers the back
    // pages, so this order must stay.
    theme::drawBackPages(hps, l.sheet, theme::kBackPageLayers, colors);
    theme::drawNotebookSheet(hps, l.sheet, colors);
    for (const TabPlace& t : minors)
        if ((ptrdiff_t)t.index == topIndex) drawMinor(t, true);
    for (const TabPlace& t : majors) {
        if ((ptrdiff_t)t.index != section) continue;
        RECTL r = t.rect;
        // The selected major tab reaches up over the sheet's lower border in the same way. It
        // alone shows the focus mark.
        r.yTop = l.sheet.yBottom + theme::kSheetBorder;
        theme::TabLook look{s.pages[t.index].tab.c_str(), s.pages[t.index].bitmap, true, s.focused,
                            theme::TabEdge::Bottom};
        theme::drawNotebookTab(hps, r, look, colors);
    }
    if (styleOf(hwnd) & BKS_SPIRALBIND) theme::drawSpiralBinding(hps, l.sheet, l.band);
    else theme::drawSolidBinding(hps, l.band);
}

void paintStatus(HWND hwnd, const BookState& s, HPS hps, const Layout& l, const theme::NotebookColors& colors,
                 ptrdiff_t topIndex) {
    const Page* top = topIndex < 0 ? nullptr : &s.pages[(size_t)topIndex];
    RECTL statusText = l.status;
    // The text ends before the back button, so a long status is not drawn under the buttons.
    statusText.xRight = l.back.xLeft - theme::kPageButtonGap;
    bool showStatus = top && (top->style & BKA_STATUSTEXTON);
    ULONG align = styleOf(hwnd) & (BKS_STATUSTEXTRIGHT | BKS_STATUSTEXTCENTER);
    // First the whole line without text, to clear the area behind the buttons, then the text in
    // its shorter part. The buttons come last, on top.
    theme::drawStatusLine(hps, l.status, nullptr, align, colors);
    theme::drawStatusLine(hps, statusText, showStatus ? top->status.c_str() : nullptr, align, colors);
    bool disabled = !isEnabled(hwnd);
    theme::drawPageButton(hps, l.back, false, s.pressed == PageButton::Back,
                          disabled || topIndex <= 0);
    theme::drawPageButton(hps, l.forward, true, s.pressed == PageButton::Forward,
                          disabled || topIndex < 0 || topIndex + 1 >= (ptrdiff_t)s.pages.size());
}

// The right and top edges are exclusive, so rectangles that touch do not share a point.
bool inside(const RECTL& r, LONG x, LONG y) { return x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop; }

// A press on a page button just marks it and takes the capture; buttonUp() does the turn. A tab
// turns the page at once. A disabled book swallows the press.
MRESULT buttonDown(HWND hwnd, BookState& s, LONG x, LONG y) {
    if (!isEnabled(hwnd)) return MRFROMLONG(TRUE);
    Layout l = layoutOf(hwnd, s);
    if (inside(l.back, x, y) || inside(l.forward, x, y)) {
        s.pressed = inside(l.back, x, y) ? PageButton::Back : PageButton::Forward;
        WinSetCapture(HWND_DESKTOP, hwnd);
        WinInvalidateRect(hwnd, &l.status, FALSE);
        return MRFROMLONG(TRUE);
    }
    std::vector<TabPlace> tabs = majorTabs(s, l);
    std::vector<TabPlace> minors = minorTabs(s, l);
    tabs.insert(tabs.end(), minors.begin(), minors.end());
    for (const TabPlace& t : tabs) {
        if (!inside(t.rect, x, y)) continue;
        // The book takes the focus first. turnTo() then passes it on to the page's first tab stop,
        // and on a page without one it stays with the tabs.
        WinSetFocus(HWND_DESKTOP, hwnd);
        turnTo(hwnd, s, s.pages[t.index].id);
        return MRFROMLONG(TRUE);
    }
    return MRFROMLONG(TRUE);
}

// The page turns when the pointer is released over the same button it was pressed on; a release
// elsewhere cancels.
MRESULT buttonUp(HWND hwnd, BookState& s, LONG x, LONG y) {
    if (s.pressed == PageButton::None) return MRFROMLONG(TRUE);
    Layout l = layoutOf(hwnd, s);
    PageButton was = s.pressed;
    // The button is up again and the capture released before the turn, because the owner's
    // handlers run inside turnBy() and may open windows of their own.
    s.pressed = PageButton::None;
    WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    WinInvalidateRect(hwnd, &l.status, FALSE);
    if (was == PageButton::Back && inside(l.back, x, y)) turnBy(hwnd, s, -1, false);
    if (was == PageButton::Forward && inside(l.forward, x, y)) turnBy(hwnd, s, 1, false);
    return MRFROMLONG(TRUE);
}

// The major page whose tab text marks `ch` with "~", turned to.
bool turnByMnemonic(HWND hwnd, BookState& s, USHORT ch) {
    if (!ch) return false;
    for (const Page& p : s.pages)
        if ((p.style & BKA_MAJOR) && matchesMnemonic(p.tab, ch)) {
            turnTo(hwnd, s, p.id);
            // True means that the key was used, even when the owner refused the turn, so it is not
            // offered to anything else.
            return true;
        }
    return false;
}

// Ctrl+PgUp/PgDn turn a page wherever the key comes from; the arrows move
// between major tabs while the notebook itself has the focus. Other keys
// from the pages we own stop here, as they did at the page.
bool key(HWND hwnd, BookState& s, MPARAM mp1, MPARAM mp2) {
    USHORT flags = SHORT1FROMMP(mp1);
    USHORT vk = SHORT2FROMMP(mp2);
    HWND focus = WinQueryFocus(HWND_DESKTOP);
    // True when the focus is in a page window that the book took ownership of. Its unused keys
    // come here, and returning true keeps them from going further up.
    bool fromOwnPage = false;
    for (const Page& p : s.pages)
        if (p.ownsWindow && focus && (focus == p.window || WinIsChild(focus, p.window))) fromOwnPage = true;
    if (flags & KC_KEYUP) return fromOwnPage;
    // Plain characters act as tab mnemonics from the book or its own pages. With Ctrl held they
    // are left alone.
    if ((flags & KC_CHAR) && !(flags & KC_CTRL) && (fromOwnPage || focus == hwnd) && turnByMnemonic(hwnd, s, SHORT1FROMMP(mp2))) {
        // A page without a tab stop leaves the focus with the tabs.
        HWND now = WinQueryFocus(HWND_DESKTOP);
        if (!now || !WinIsChild(now, hwnd)) WinSetFocus(HWND_DESKTOP, hwnd);
        return true;
    }
    if (!(flags & KC_VIRTUALKEY)) return fromOwnPage;
    if ((flags & KC_CTRL) && (vk == VK_PAGEUP || vk == VK_PAGEDOWN)) {
        turnBy(hwnd, s, vk == VK_PAGEDOWN ? 1 : -1, false);
        return true;
    }
    // Below here the keys belong to the tabs, so they count just when the book itself has the
    // focus.
    if (focus != hwnd) return fromOwnPage;
    switch (vk) {
        // Walking the tabs keeps the focus on them.
        case VK_LEFT: case VK_UP: turnBy(hwnd, s, -1, true, TurnFocus::Keep); return true;
        case VK_RIGHT: case VK_DOWN: turnBy(hwnd, s, 1, true, TurnFocus::Keep); return true;
        default: return false;
    }
}

// Describes the pages, their texts, windows and tab places as JSON. Tab rectangles are the lower
// left corner in desktop coordinates, then width and height.
std::string automationData(HWND hwnd) {
    BookState* s = stateOf(hwnd);
    if (!s) return "{}";
    Layout l = layoutOf(hwnd, *s);
    std::vector<TabPlace> tabs = majorTabs(*s, l);
    std::vector<TabPlace> minors = minorTabs(*s, l);
    tabs.insert(tabs.end(), minors.begin(), minors.end());
    std::string out = "{\"pages\":[";
    for (size_t i = 0; i < s->pages.size(); ++i) {
        const Page& p = s->pages[i];
        // Just numbers and fixed words go through the small buffers. The texts are appended by
        // quote(), so their length does not matter.
        char head[96];
        snprintf(head, sizeof head, "%s{\"id\":%lu,\"tab\":", i ? "," : "", (unsigned long)p.id);
        out += head;
        out += pm::automation::quote(p.tab);
        out += ",\"status\":";
        out += pm::automation::quote(p.status);
        char tail[128];
        snprintf(tail, sizeof tail, ",\"hwnd\":%lu,\"tab_rect\":", (unsigned long)p.window);
        out += tail;
        auto place = std::find_if(tabs.begin(), tabs.end(), [&](const TabPlace& t) { return t.index == i; });
        // Pages without a tab at the moment, such as minor pages of another section, get null.
        if (place == tabs.end()) {
            out += "null}";
            continue;
        }
        POINTL corner{place->rect.xLeft, place->rect.yBottom};
        WinMapWindowPoints(hwnd, HWND_DESKTOP, &corner, 1);
        snprintf(tail, sizeof tail, "[%ld,%ld,%ld,%ld]}", (long)corner.x, (long)corner.y,
                 (long)(place->rect.xRight - place->rect.xLeft), (long)(place->rect.yTop - place->rect.yBottom));
        out += tail;
    }
    char end[48];
    snprintf(end, sizeof end, "],\"top\":%lu}", (unsigned long)s->top);
    return out + end;
}

// The messages that name a page in mp1. The queries come first because they need their own error
// answer for an unknown page; the setters after them answer FALSE.
MRESULT pageMessage(HWND hwnd, BookState& s, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Page* p = findPage(s, LONGFROMMP(mp1));
    switch (msg) {
        case BKM_QUERYPAGEDATA: return p ? (MRESULT)p->data : invalidHandle();
        case BKM_QUERYPAGEWINDOWHWND: return p ? (MRESULT)p->window : invalidHandle();
        case BKM_QUERYTABBITMAP: return p ? (MRESULT)p->bitmap : invalidHandle();
        case BKM_QUERYPAGESTYLE: return p ? MRFROMLONG(p->style) : MRFROMLONG(BOOKERR_INVALID_PARAMETERS);
        case BKM_QUERYTABTEXT:
            return p ? queryText(p->tab, static_cast<PBOOKTEXT>(PVOIDFROMMP(mp2)))
                     : MRFROMLONG(BOOKERR_INVALID_PARAMETERS);
        case BKM_QUERYSTATUSLINETEXT:
            return p ? queryText(p->status, static_cast<PBOOKTEXT>(PVOIDFROMMP(mp2)))
                     : MRFROMLONG(BOOKERR_INVALID_PARAMETERS);
        default: break;
    }
    if (!p) return MRFROMLONG(FALSE);
    switch (msg) {
        // Kept as it is and handed back in queries and in BKN_PAGEDELETED; the book does not look
        // into it.
        case BKM_SETPAGEDATA: p->data = (uintptr_t)mp2; return MRFROMLONG(TRUE);
        case BKM_SETPAGEWINDOWHWND: return setPageWindow(hwnd, s, *p, HWNDFROMMP(mp2));
        case BKM_SETTABBITMAP:
            p->bitmap = (HBITMAP)(uintptr_t)mp2;
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return MRFROMLONG(TRUE);
        case BKM_SETTABTEXT: {
            const char* text = static_cast<const char*>(PVOIDFROMMP(mp2));
            p->tab = text ? text : "";
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return MRFROMLONG(TRUE);
        }
        case BKM_SETSTATUSLINETEXT: {
            const char* text = static_cast<const char*>(PVOIDFROMMP(mp2));
            // The text is copied, so the caller may reuse its buffer. A null pointer clears the
            // line. For a page that isn't on top the text is just stored, to be drawn when the
            // page comes up.
            p->status = text ? text : "";
            // Only the status line changes; searches set it for every file.
            if (p->id == s.top && !s.statusPending) {
                Layout l = layoutOf(hwnd, s);
                WinInvalidateRect(hwnd, &l.status, FALSE);
                s.statusPending = true;
            }
            return MRFROMLONG(TRUE);
        }
        default: return MRFROMLONG(FALSE);
    }
}

MRESULT EXPENTRY notebookProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE) {
        // Messages that arrive before this find no state and go to the default procedure.
        WinSetWindowPtr(hwnd, QWL_USER, new BookState);
        return nullptr;
    }
    BookState* s = stateOf(hwnd);
    if (!s) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
        case WM_DESTROY:
            WinSetWindowPtr(hwnd, QWL_USER, nullptr);
            delete s;
            return nullptr;
        case WM_PAINT:
            // Cleared before painting, so a text set from here on invalidates the status line
            // again. If it stayed set, later status texts would not be drawn.
            s->statusPending = false;
            paint(hwnd, *s);
            return nullptr;
        case WM_SIZE: relayout(hwnd, *s); return nullptr;
        case WM_SETFOCUS:
            // The low word of mp2 tells whether the focus is coming or leaving. The repaint moves
            // the focus mark on the selected major tab.
            s->focused = SHORT1FROMMP(mp2) != 0;
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return nullptr;
        case WM_ENABLE:
        case WM_PRESPARAMCHANGED: WinInvalidateRect(hwnd, nullptr, FALSE); return nullptr;
        // The casts to SHORT keep the sign of points outside the window, which occur while a page
        // button holds the capture.
        case WM_BUTTON1DOWN: return buttonDown(hwnd, *s, (SHORT)SHORT1FROMMP(mp1), (SHORT)SHORT2FROMMP(mp1));
        case WM_BUTTON1UP: return buttonUp(hwnd, *s, (SHORT)SHORT1FROMMP(mp1), (SHORT)SHORT2FROMMP(mp1));
        case WM_CHAR:
            if (key(hwnd, *s, mp1, mp2)) return MRFROMLONG(TRUE);
            break;
        case WM_MATCHMNEMONIC: {
            // Only the dialog manager asks, when it acts on the key: a tab's
            // mnemonic turns to its page, and the dialog gives us the focus,
            // which then goes on to the page.
            bool turned = turnByMnemonic(hwnd, *s, SHORT1FROMMP(mp1));
            // Posted because the dialog manager gives the book the focus after this answer; moving
            // it to the page now would be undone by that.
            if (turned) WinPostMsg(hwnd, kFocusTopPage, nullptr, nullptr);
            return MRFROMLONG(turned);
        }
        case kFocusTopPage:
            // If the focus has gone elsewhere in the meantime, it is left there.
            if (WinQueryFocus(HWND_DESKTOP) == hwnd) focusTopPage(hwnd, *s);
            return nullptr;
        case BKM_INSERTPAGE:
            return insertPage(hwnd, *s, LONGFROMMP(mp1), SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
        case BKM_DELETEPAGE: return deletePage(hwnd, *s, LONGFROMMP(mp1), SHORT1FROMMP(mp2));
        case BKM_TURNTOPAGE: return MRFROMLONG(turnTo(hwnd, *s, LONGFROMMP(mp1)));
        case BKM_QUERYPAGECOUNT: return queryPageCount(*s, LONGFROMMP(mp1), SHORT1FROMMP(mp2));
        case BKM_QUERYPAGEID: return queryPageId(*s, LONGFROMMP(mp1), SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
        case BKM_SETDIMENSIONS: return setDimensions(hwnd, *s, mp1, SHORT1FROMMP(mp2));
        case BKM_SETNOTEBOOKCOLORS: return setColours(hwnd, *s, LONGFROMMP(mp1), LONGFROMMP(mp2));
        case BKM_INVALIDATETABS: WinInvalidateRect(hwnd, nullptr, FALSE); return MRFROMLONG(TRUE);
        case BKM_CALCPAGERECT: {
            auto* r = static_cast<PRECTL>(PVOIDFROMMP(mp1));
            if (!r) return MRFROMLONG(FALSE);
            RECTL in = pageInsets(hwnd, *s);
            // With insets of 10 left and 20 right, a window from 0 to 400 gives a page from 10 to
            // 380, and the other direction turns 10 to 380 back into 0 to 400. Both work because
            // the insets do not depend on the size.
            LONG sign = LONGFROMMP(mp2) ? 1 : -1;  // TRUE: window to page
            r->xLeft += sign * in.xLeft;
            r->yBottom += sign * in.yBottom;
            r->xRight -= sign * in.xRight;
            r->yTop -= sign * in.yTop;
            return MRFROMLONG(TRUE);
        }
        case BKM_QUERYPAGEDATA:
        case BKM_QUERYPAGEWINDOWHWND:
        case BKM_QUERYTABBITMAP:
        case BKM_QUERYPAGESTYLE:
        case BKM_QUERYTABTEXT:
        case BKM_QUERYSTATUSLINETEXT:
        case BKM_SETPAGEDATA:
        case BKM_SETPAGEWINDOWHWND:
        case BKM_SETTABBITMAP:
        case BKM_SETTABTEXT:
        case BKM_SETSTATUSLINETEXT:
            return pageMessage(hwnd, *s, msg, mp1, mp2);
        default: break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

extern "C" void pm_register_notebook_class(void) {
    // CS_CLIPCHILDREN keeps the book's painting off the page window, and CS_SIZEREDRAW repaints
    // the whole book on a new size, since most rectangles move with the edges. The extra window
    // bytes hold the state pointer.
    WinRegisterClass(0, WC_NOTEBOOK, notebookProc, CS_PUBLIC | CS_CLIPCHILDREN | CS_PARENTCLIP | CS_SIZEREDRAW,
                     sizeof(void*));
    pm::automation::registerClassData(WC_NOTEBOOK, automationData);
}
