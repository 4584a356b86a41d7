// The container's details view: the container title, a band of column
// titles, then one row per shown record, scrolled by pixels in both
// directions. Only the rows in view are measured and drawn, so a
// screenful costs the same anywhere in a long list.
#include <algorithm>
#include <cstring>
#include <string>

#include "controls/ContainerState.h"
#include "controls/ControlSupport.h"
#include "controls/FieldSupport.h"
#include "controls/ThemeContainer.h"
#include "pmcnr.h"
#include "pmgpi.h"
#include "pmwin.h"

namespace pm::container {

namespace theme = pm::theme;

namespace {

constexpr LONG kDragThreshold = 4;  // pointer travel with a button down that starts a drag

// A rectangle with no width or no height counts as empty. layoutOf relies on this: an absent title
// has zero height and an absent scroll bar is all zeros.
bool empty(const RECTL& r) { return r.xRight <= r.xLeft || r.yTop <= r.yBottom; }
// The result is inverted, not zeroed, when the two do not overlap, so callers must test it with
// empty() or compare its edges before relying on it.
RECTL meet(const RECTL& a, const RECTL& b) {
    return RECTL{std::max(a.xLeft, b.xLeft), std::max(a.yBottom, b.yBottom), std::min(a.xRight, b.xRight),
                 std::min(a.yTop, b.yTop)};
}
// Left and bottom edges belong to the rectangle, right and top edges do not, so a point on the
// border of two adjoining areas falls in just one of them.
bool inside(const RECTL& r, LONG x, LONG y) { return x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop; }

// The font is measured once and kept while rowHeight is above zero; setting rowHeight back to 0 is
// what makes the next call measure again.
void measureFont(CnrState& s) {
    if (s.rowHeight > 0) return;
    pm::controls::MeasurePS ps(s.hwnd);
    s.lineHeight = ps.get() ? theme::textHeight(ps.get()) : 12;
    // A negative line spacing is treated as none, so it cannot pull rows closer than the text and
    // padding need.
    LONG spacing = s.info.cyLineSpacing > 0 ? s.info.cyLineSpacing : 0;
    // Never below 1, because hit testing and painting divide by the row height.
    s.rowHeight = std::max<LONG>(1, s.lineHeight + 2 * theme::kCnrRowPadding + spacing);
}

// Null for a picture title, whose data is not text; columnWidth then measures no title text at
// all.
const char* columnTitle(PFIELDINFO f) {
    if (f->flTitle & CFA_BITMAPORICON) return nullptr;
    return static_cast<const char*>(f->pTitleData);
}

// 0 when the column carries no sort mark, else CFA_SORTASCENDING or
// CFA_SORTDESCENDING.
ULONG sortMarkOf(PFIELDINFO f) {
    // Ascending wins when both bits are set.
    if (f->flTitle & CFA_SORTASCENDING) return CFA_SORTASCENDING;
    return f->flTitle & CFA_SORTDESCENDING;
}

// Conflicting flags are settled here: right beats centre and top beats bottom, so the drawing code
// never sees both of a pair.
theme::CellAlign alignOf(ULONG flags) {
    theme::CellAlign a;
    a.right = flags & CFA_RIGHT;
    a.centre = (flags & CFA_CENTER) && !a.right;
    a.top = flags & CFA_TOP;
    a.bottom = (flags & CFA_BOTTOM) && !a.top;
    return a;
}

theme::CellAlign titleAlign(ULONG attrs) {
    theme::CellAlign a;
    a.right = attrs & CA_TITLERIGHT;
    a.centre = !a.right && !(attrs & CA_TITLELEFT);  // centred unless told otherwise
    return a;
}

LONG measure(HPS hps, const std::string& text) {
    return theme::textWidth(hps, text.c_str(), (LONG)text.size()) + 2 * theme::kCnrCellPadding;
}

// Window coordinates grow upwards, so on a vertical bar thumbStart is the lower edge of the thumb
// and thumbEnd the upper; on a horizontal bar they are the left and right edges.
struct ScrollGeometry {
    RECTL back, forward, track;
    LONG thumbStart = 0, thumbEnd = 0;  // along the axis, absolute
};

// Thumb size is the viewed share of the content and thumb position the scrolled share of the
// range. With a track of 200, a view of 100 and content of 400 the thumb is 50 long, if the
// minimum allows; an offset of 150 out of 300 then puts it 150 * 150 / 300 = 75 from the start.
ScrollGeometry geometryOf(const RECTL& bar, Axis axis, LONG offset, LONG content, LONG view) {
    ScrollGeometry g;
    bool v = axis == Axis::Vertical;
    LONG length = v ? bar.yTop - bar.yBottom : bar.xRight - bar.xLeft;
    // On a very short bar the arrows shrink to half its length, so they meet in the middle instead
    // of overlapping.
    LONG arrow = std::min(theme::kScrollArrowSize, length / 2);
    if (v) {
        g.back = RECTL{bar.xLeft, bar.yTop - arrow, bar.xRight, bar.yTop};
        g.forward = RECTL{bar.xLeft, bar.yBottom, bar.xRight, bar.yBottom + arrow};
        g.track = RECTL{bar.xLeft, g.forward.yTop, bar.xRight, g.back.yBottom};
    } else {
        g.back = RECTL{bar.xLeft, bar.yBottom, bar.xLeft + arrow, bar.yTop};
        g.forward = RECTL{bar.xRight - arrow, bar.yBottom, bar.xRight, bar.yTop};
        g.track = RECTL{g.back.xRight, bar.yBottom, g.forward.xLeft, bar.yTop};
    }
    LONG track = v ? g.track.yTop - g.track.yBottom : g.track.xRight - g.track.xLeft;
    // The product is taken in 64 bits, since a long list times the track length can exceed a LONG.
    LONG thumb = content > 0 ? (LONG)((long long)track * view / content) : track;
    // The lower bound is itself limited to the track, because std::clamp needs its low bound not
    // to exceed the high one.
    thumb = std::clamp<LONG>(thumb, std::min(theme::kScrollThumbMinimum, track), track);
    LONG range = std::max<LONG>(0, content - view);
    LONG pos = range > 0 ? (LONG)((long long)(track - thumb) * offset / range) : 0;
    // Offset 0 is the start of the list, which lies at the top, so the vertical thumb is measured
    // down from the track's upper edge.
    if (v) {
        g.thumbEnd = g.track.yTop - pos;
        g.thumbStart = g.thumbEnd - thumb;
    } else {
        g.thumbStart = g.track.xLeft + pos;
        g.thumbEnd = g.thumbStart + thumb;
    }
    return g;
}

// Zero when the content fits, which pins the offset at the start. Both limits depend on the row
// area left after the scroll bars are placed.
LONG maxScrollY(const DetailsLayout& l) {
    return std::max<LONG>(0, l.contentHeight - (l.rows.yTop - l.rows.yBottom));
}
LONG maxScrollX(const DetailsLayout& l) {
    return std::max<LONG>(0, l.contentWidth - (l.rows.xRight - l.rows.xLeft));
}

// The distance is signed and is the one really moved after clamping, which can be less than was
// asked for.
void notifyScroll(CnrState& s, LONG inc, ULONG dir) {
    NOTIFYSCROLL n{s.hwnd, inc, dir};
    notifyOwner(s, CN_SCROLL, &n);
}

}  // namespace

// Measures on demand, so callers need not have run layoutOf first.
LONG rowHeightOf(CnrState& s) {
    measureFont(s);
    return s.rowHeight;
}

// Hidden columns are 0 wide, a fixed cxWidth is used as given, and otherwise the width is measured
// from the title and cached. growAutoWidths later widens the cached value to fit the cell text.
LONG columnWidth(CnrState& s, size_t column) {
    PFIELDINFO f = s.columns[column];
    if (!columnShown(f)) return 0;
    if (f->cxWidth > 0) return (LONG)f->cxWidth;
    // A changed number of columns drops the whole cache, as the entries are matched to columns by
    // index alone.
    if (s.autoWidths.size() != s.columns.size()) s.autoWidths.assign(s.columns.size(), 0);
    // Zero in the cache means not yet measured.
    if (s.autoWidths[column] == 0) {
        pm::controls::MeasurePS ps(s.hwnd);
        const char* title = columnTitle(f);
        LONG w = ps.get() && title ? measure(ps.get(), title) : 0;
        // Room on both sides, so that a centred title clears the mark.
        if (sortMarkOf(f)) w += 2 * (theme::kCnrSortMarkWidth + theme::kCnrSortMarkGap);
        s.autoWidths[column] = std::max(w, theme::kCnrMinimumColumnWidth);
    }
    return s.autoWidths[column];
}

// Worked out afresh on each call from the window size, attributes, columns and rows. Areas are cut
// from the top downwards, the scroll bars come last, and the remainder is the row area that
// scrolling, painting and hit testing share.
DetailsLayout layoutOf(CnrState& s) {
    DetailsLayout l;
    RECTL all = pm::controls::windowRect(s.hwnd);
    // The frame is taken off each side; the std::max calls below keep a window smaller than its
    // frame from giving an inverted rectangle.
    LONG f = theme::kCnrFrameWidth;
    l.inside = RECTL{all.xLeft + f, all.yBottom + f, std::max(all.xLeft + f, all.xRight - f),
                     std::max(all.yBottom + f, all.yTop - f)};
    // Must come before the title heights and the content height, which use lineHeight and
    // rowHeight.
    measureFont(s);
    LONG top = l.inside.yTop;
    ULONG attrs = s.info.flWindowAttr;
    if (attrs & CA_CONTAINERTITLE) {
        LONG h = s.lineHeight + 2 * theme::kCnrTitlePadding + ((attrs & CA_TITLESEPARATOR) ? 2 : 0);
        l.title = RECTL{l.inside.xLeft, std::max(l.inside.yBottom, top - h), l.inside.xRight, top};
        top = l.title.yBottom;
    } else {
        // A title that is not shown keeps a zero-height rectangle at its place, so empty() is true
        // for it and nothing is taken from the space below.
        l.title = RECTL{l.inside.xLeft, top, l.inside.xRight, top};
    }
    if (attrs & CA_DETAILSVIEWTITLES) {
        LONG h = s.lineHeight + 2 * theme::kCnrColumnTitlePadding + theme::kCnrSeparatorWidth;
        l.columnTitles = RECTL{l.inside.xLeft, std::max(l.inside.yBottom, top - h), l.inside.xRight, top};
        top = l.columnTitles.yBottom;
    } else {
        l.columnTitles = RECTL{l.inside.xLeft, top, l.inside.xRight, top};
    }
    for (size_t i = 0; i < s.columns.size(); ++i) l.contentWidth += columnWidth(s, i);
    // Counts the shown records, not the whole set, so hiding records shortens the scroll range.
    l.contentHeight = (LONG)rowsOf(s).size() * s.rowHeight;
    // Each bar takes room from the other's length: decide both together.
    LONG bar = theme::kScrollBarWidth;
    LONG viewW = l.inside.xRight - l.inside.xLeft, viewH = top - l.inside.yBottom;
    bool needV = false, needH = false;
    // The second pass lets a horizontal bar found in the first bring in a vertical one. With a 100
    // by 100 view, bars of 10 and content 120 wide and 95 high, pass one finds only the horizontal
    // bar; pass two compares 95 with 90 and adds the vertical one.
    for (int pass = 0; pass < 2; ++pass) {
        needV = l.contentHeight > viewH - (needH ? bar : 0);
        needH = l.contentWidth > viewW - (needV ? bar : 0);
    }
    l.rows = RECTL{l.inside.xLeft, l.inside.yBottom + (needH ? bar : 0), l.inside.xRight - (needV ? bar : 0), top};
    // In a window too small for its bars the row area collapses to nothing instead of turning
    // inside out.
    l.rows.xRight = std::max(l.rows.xLeft, l.rows.xRight);
    l.rows.yBottom = std::min(l.rows.yBottom, l.rows.yTop);
    l.vbar = needV ? RECTL{l.rows.xRight, l.rows.yBottom, l.inside.xRight, top} : RECTL{0, 0, 0, 0};
    l.hbar = needH ? RECTL{l.inside.xLeft, l.inside.yBottom, l.rows.xRight, l.rows.yBottom} : RECTL{0, 0, 0, 0};
    // The band of column titles ends where the rows do, so titles and cells are cut at the same
    // right edge.
    l.columnTitles.xRight = l.rows.xRight;
    return l;
}

// The rectangle is scrolled but not clipped, so it may lie partly or wholly out of view. With
// rows.yTop 300, a height of 20 and scrollY 30, row 2 spans 290 down to 270.
RECTL rowRect(CnrState& s, const DetailsLayout& l, long row) {
    LONG h = rowHeightOf(s);
    LONG top = l.rows.yTop + s.scrollY - (LONG)(row * h);
    // At least as wide as the view, so the row still fills the area when the columns are narrower
    // than the window.
    LONG width = std::max(l.contentWidth, l.rows.xRight - l.rows.xLeft);
    return RECTL{l.rows.xLeft - s.scrollX, top - h, l.rows.xLeft - s.scrollX + width, top};
}

// Brings the offsets back into range after the content or the window has changed. It neither
// repaints nor notifies, which is left to the caller.
void clampScroll(CnrState& s) {
    DetailsLayout l = layoutOf(s);
    s.scrollY = std::clamp<LONG>(s.scrollY, 0, maxScrollY(l));
    s.scrollX = std::clamp<LONG>(s.scrollX, 0, maxScrollX(l));
}

// Positive pixels move towards the end of the list. A move that clamping reduces to nothing
// returns early, with no repaint and no CN_SCROLL.
void scrollVertical(CnrState& s, LONG pixels) {
    DetailsLayout l = layoutOf(s);
    LONG to = std::clamp<LONG>(s.scrollY + pixels, 0, maxScrollY(l));
    if (to == s.scrollY) return;
    LONG inc = to - s.scrollY;
    // The new offset is stored before the owner is notified, so anything the owner asks for while
    // handling CN_SCROLL reflects the new position.
    s.scrollY = to;
    WinInvalidateRect(s.hwnd, nullptr, FALSE);
    notifyScroll(s, inc, CMA_VERTICAL);
}

// The horizontal counterpart of scrollVertical; positive pixels bring columns further right into
// view.
void scrollHorizontal(CnrState& s, LONG pixels) {
    DetailsLayout l = layoutOf(s);
    LONG to = std::clamp<LONG>(s.scrollX + pixels, 0, maxScrollX(l));
    if (to == s.scrollX) return;
    LONG inc = to - s.scrollX;
    s.scrollX = to;
    WinInvalidateRect(s.hwnd, nullptr, FALSE);
    notifyScroll(s, inc, CMA_HORIZONTAL);
}

void scrollIntoView(CnrState& s, PRECORDCORE r) {
    long row = rowOf(s, r);
    // A record that is not among the shown rows has no place to scroll to.
    if (row < 0) return;
    DetailsLayout l = layoutOf(s);
    RECTL rect = rowRect(s, l, row);
    // Moves by the smallest distance that brings the row's edge to the edge of the view. A row
    // whose top is 310 in an area ending at 300 scrolls by -10. The top is tested first, so it
    // wins when the row is taller than the view.
    if (rect.yTop > l.rows.yTop) scrollVertical(s, -(rect.yTop - l.rows.yTop));
    else if (rect.yBottom < l.rows.yBottom) scrollVertical(s, l.rows.yBottom - rect.yBottom);
}

void invalidateRow(CnrState& s, PRECORDCORE r) {
    if (!WinIsWindowVisible(s.hwnd)) return;
    long row = rowOf(s, r);
    if (row < 0) return;
    DetailsLayout l = layoutOf(s);
    RECTL rect = rowRect(s, l, row);
    // Row edges that merely touch the area count as outside, as top edges are exclusive.
    if (rect.yTop <= l.rows.yBottom || rect.yBottom >= l.rows.yTop) return;
    // The update covers the full width of the view whatever the horizontal offset, since the
    // selection, cursor and in-use marks are not tied to one cell.
    rect.xLeft = l.rows.xLeft;
    rect.xRight = l.rows.xRight;
    WinInvalidateRect(s.hwnd, &rect, FALSE);
}

// Automatic columns take the width of the widest value in view, so only
// the rows about to be drawn are measured.
void growAutoWidths(CnrState& s, HPS hps) {
    DetailsLayout l = layoutOf(s);
    const std::vector<PRECORDCORE>& rows = rowsOf(s);
    // Already measured by layoutOf above, so it can be divided by.
    LONG h = s.rowHeight;
    // The extra 2 covers rows cut at both ends. With a view of 100, rows of 20 and scrollY 30,
    // first is 1 and last is 8, which takes in rows 1 to 6 that can be seen.
    long first = s.scrollY / h, last = std::min<long>((long)rows.size(), first + (l.rows.yTop - l.rows.yBottom) / h + 2);
    for (size_t c = 0; c < s.columns.size(); ++c) {
        PFIELDINFO f = s.columns[c];
        if (!columnShown(f) || f->cxWidth > 0 || (f->flData & CFA_BITMAPORICON)) continue;
        // Called for its side effect: it sizes the cache and fills this entry from the title, so
        // that indexing autoWidths below is valid.
        columnWidth(s, c);
        for (long i = first; i < last; ++i) {
            std::string text = cellText(rows[i], f);
            // Widths only grow here, so a column does not shrink and jump about as rows with
            // shorter text scroll into view.
            if (!text.empty()) s.autoWidths[c] = std::max(s.autoWidths[c], measure(hps, text));
        }
    }
}

void paintDetails(CnrState& s) {
    HPS hps = WinBeginPaint(s.hwnd, NULLHANDLE, nullptr);
    if (!hps) return;
    pm::controls::applyPresFont(s.hwnd, hps);
    // Switches the presentation space to RGB values, so the colours set afterwards are read as RGB
    // and not as colour indexes.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    theme::ContainerColors colors = theme::defaultContainerColors();
    using pm::controls::presColor;
    colors.text = presColor(s.hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, SYSCLR_WINDOWTEXT);
    colors.titleText = colors.text;
    colors.background = presColor(s.hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, SYSCLR_WINDOW);
    colors.hiliteText =
        presColor(s.hwnd, PP_HILITEFOREGROUNDCOLOR, PP_HILITEFOREGROUNDCOLORINDEX, SYSCLR_HILITEFOREGROUND);
    colors.hiliteBackground =
        presColor(s.hwnd, PP_HILITEBACKGROUNDCOLOR, PP_HILITEBACKGROUNDCOLORINDEX, SYSCLR_HILITEBACKGROUND);

    // Must run before the layout is taken, since wider columns change the content width and with
    // it the need for scroll bars.
    growAutoWidths(s, hps);
    DetailsLayout l = layoutOf(s);
    theme::drawFieldFrame(hps, pm::controls::windowRect(s.hwnd));
    ULONG attrs = s.info.flWindowAttr;
    // With CA_OWNERPAINTBACKGROUND the window's procedure (a subclass,
    // usually) may paint the background itself and answer TRUE.
    OWNERBACKGROUND owned{s.hwnd, hps, l.inside, CID_LEFTDVWND};
    // The message is sent only when the attribute is set; without it, or when the answer is FALSE,
    // the theme fills the background.
    if (!(attrs & CA_OWNERPAINTBACKGROUND) || !WinSendMsg(s.hwnd, CM_PAINTBACKGROUND, &owned, nullptr))
        theme::fillContainerBackground(hps, l.inside, colors);
    if (!empty(l.title))
        theme::drawContainerTitle(hps, l.title, s.title.c_str(), titleAlign(attrs), attrs & CA_TITLESEPARATOR, colors);

    // Column edges in window x, scrolled.
    std::vector<LONG> left(s.columns.size() + 1);
    // Column i spans left[i] to left[i + 1], and a hidden column has equal edges. The titles and
    // the cells both use this table, which keeps them lined up.
    left[0] = l.rows.xLeft - s.scrollX;
    for (size_t i = 0; i < s.columns.size(); ++i) left[i + 1] = left[i] + columnWidth(s, i);

    if (!empty(l.columnTitles)) {
        // Parts are cut to the band by hand: the theme clips once per call.
        RECTL band = l.columnTitles;
        for (size_t i = 0; i < s.columns.size(); ++i) {
            PFIELDINFO f = s.columns[i];
            if (!columnShown(f) || left[i + 1] <= band.xLeft || left[i] >= band.xRight) continue;
            // The cell starts above the line drawn along the bottom of the band, so a title does
            // not cover it.
            RECTL cell{left[i], band.yBottom + theme::kCnrSeparatorWidth, left[i + 1], band.yTop};
            theme::drawColumnTitle(hps, cell, band, columnTitle(f), alignOf(f->flTitle), colors);
            if (ULONG mark = sortMarkOf(f)) theme::drawSortMark(hps, cell, band, mark == CFA_SORTASCENDING, colors);
            // The separator takes the last pixels inside the column, not space between columns.
            LONG sep = left[i + 1] - theme::kCnrSeparatorWidth;
            if ((f->flData & CFA_SEPARATOR) && sep >= band.xLeft && sep < band.xRight)
                theme::drawVertSeparator(hps, sep, band.yBottom, band.yTop, colors);
        }
        theme::drawHorzSeparator(hps, band.xLeft, band.xRight, band.yBottom, colors);
    }

    const std::vector<PRECORDCORE>& rows = rowsOf(s);
    LONG h = s.rowHeight;
    if (!empty(l.rows)) {
        RECTL area = l.rows;
        long first = s.scrollY / h;
        for (long i = first; i < (long)rows.size(); ++i) {
            RECTL row = rowRect(s, l, i);
            // Rows run downwards, so the first one wholly below the area ends the loop; together
            // with starting at the first visible row this keeps painting independent of the list's
            // length.
            if (row.yTop <= area.yBottom) break;
            PRECORDCORE r = rows[i];
            bool selected = r->flRecordAttr & CRA_SELECTED;
            RECTL visibleRow = meet(RECTL{area.xLeft, row.yBottom, area.xRight, row.yTop}, area);
            // The highlight covers the columns alone, from the first edge to the last, and not the
            // blank space to their right.
            if (selected)
                theme::fillSelected(hps, meet(RECTL{left.front(), row.yBottom, left.back(), row.yTop}, visibleRow),
                                    colors);
            for (size_t c = 0; c < s.columns.size(); ++c) {
                PFIELDINFO f = s.columns[c];
                if (!columnShown(f)) continue;
                RECTL cell{left[c], row.yBottom, left[c + 1], row.yTop};
                if (f->flData & CFA_BITMAPORICON) {
                    LHANDLE image;
                    // offStruct is a byte offset into the record, and copying the handle out makes
                    // no assumption about its alignment.
                    std::memcpy(&image, reinterpret_cast<const char*>(r) + f->offStruct, sizeof image);
                    // The drawing calls below are given no clipping rectangle, so a picture whose
                    // cell is cut by the left or right edge is left out until the whole cell is in
                    // view.
                    if (image && cell.xLeft >= area.xLeft && cell.xRight <= area.xRight) {
                        if (attrs & CA_DRAWBITMAP) {
                            POINTL at{cell.xLeft + theme::kCnrCellPadding, cell.yBottom};
                            WinDrawBitmap(hps, image, nullptr, &at, 0, 0, DBM_NORMAL);
                        } else {
                            WinDrawPointer(hps, cell.xLeft + theme::kCnrCellPadding, cell.yBottom, image, DP_MINI);
                        }
                    }
                } else {
                    std::string text = cellText(r, f);
                    if (cell.xRight > area.xLeft && cell.xLeft < area.xRight)
                        theme::drawCellText(hps, cell, visibleRow, text.c_str(), alignOf(f->flData), selected, colors);
                }
                LONG sep = left[c + 1] - theme::kCnrSeparatorWidth;
                if ((f->flData & CFA_SEPARATOR) && sep >= area.xLeft && sep < area.xRight)
                    theme::drawVertSeparator(hps, sep, visibleRow.yBottom, visibleRow.yTop, colors);
                // A strip one pixel high along the cell's bottom; it is tested against the area
                // because the last row may have its lower edge out of view.
                RECTL under = meet(RECTL{left[c], row.yBottom, left[c + 1], row.yBottom + 1}, area);
                if ((f->flData & CFA_HORZSEPARATOR) && under.xRight > under.xLeft && under.yTop > under.yBottom)
                    theme::drawHorzSeparator(hps, under.xLeft, under.xRight, under.yBottom, colors);
            }
            if (visibleRow.yTop > visibleRow.yBottom) {
                // Drawn after the cells so that these marks lie on top of them. The cursor shows
                // only while the container has the focus.
                if (r->flRecordAttr & CRA_INUSE) theme::drawRowInUse(hps, visibleRow, colors);
                if (s.focused && r == s.cursor) theme::drawRowCursor(hps, visibleRow);
            }
        }
    }

    if (!empty(l.vbar)) {
        ScrollGeometry g = geometryOf(l.vbar, Axis::Vertical, s.scrollY, l.contentHeight, l.rows.yTop - l.rows.yBottom);
        theme::ScrollBarLook look;
        look.thumbBottom = g.thumbStart;
        look.thumbTop = g.thumbEnd;
        // Both bars share one pressed part, so the axis has to match too, or the arrows of both
        // would look pressed.
        look.upPressed = s.pressed == ScrollPart::LineBack && s.pressedAxis == Axis::Vertical;
        look.downPressed = s.pressed == ScrollPart::LineForward && s.pressedAxis == Axis::Vertical;
        theme::drawVerticalScrollBar(hps, l.vbar, look);
    }
    if (!empty(l.hbar)) {
        ScrollGeometry g =
            geometryOf(l.hbar, Axis::Horizontal, s.scrollX, l.contentWidth, l.rows.xRight - l.rows.xLeft);
        theme::HorzScrollBarLook look;
        look.thumbLeft = g.thumbStart;
        look.thumbRight = g.thumbEnd;
        look.leftPressed = s.pressed == ScrollPart::LineBack && s.pressedAxis == Axis::Horizontal;
        look.rightPressed = s.pressed == ScrollPart::LineForward && s.pressedAxis == Axis::Horizontal;
        theme::drawHorizontalScrollBar(hps, l.hbar, look);
    }
    // The square where the bars meet belongs to neither, so it has to be drawn separately.
    if (!empty(l.vbar) && !empty(l.hbar))
        theme::drawScrollCorner(hps, RECTL{l.vbar.xLeft, l.hbar.yBottom, l.vbar.xRight, l.hbar.yTop});
    WinEndPaint(hps);
}

// Input.

namespace {

bool extendedSel(CnrState& s) { return styleOf(s.hwnd) & CCS_EXTENDSEL; }
// Extended selection takes precedence when both styles are set.
bool multipleSel(CnrState& s) { return (styleOf(s.hwnd) & CCS_MULTIPLESEL) && !extendedSel(s); }

// Passing null for keep clears the whole selection. The early return avoids walking the records
// when nothing would change.
void deselectAllBut(CnrState& s, PRECORDCORE keep) {
    if (s.selectedCount == 0 || (s.selectedCount == 1 && keep && (keep->flRecordAttr & CRA_SELECTED))) return;
    long k = keep ? indexOf(s, keep) : -1;
    // The excepted place is the single index of keep, or none when keep is null or is not found.
    setEmphasisEach(s, false, false, CRA_SELECTED, {}, k >= 0 ? Places{size_t(k), size_t(k)} : kNowhere);
}

// Both ends are included and may come in either order, so a range can be extended upwards from the
// anchor. They must be real rows: the conversion to size_t would turn -1 into a huge index.
void selectRange(CnrState& s, long from, long to) {
    if (from > to) std::swap(from, to);
    Places range{size_t(from), size_t(to)};
    // Outside the range first, so that CN_EMPHASIS tells losses before gains.
    if (s.selectedCount) setEmphasisEach(s, true, false, CRA_SELECTED, {}, range);
    setEmphasisEach(s, true, true, CRA_SELECTED, range);
}

// Moving the cursor leaves the selection alone, which lets the keyboard travel without selecting.
void moveCursor(CnrState& s, PRECORDCORE r) {
    setEmphasis(s, r, true, CRA_CURSORED);
    scrollIntoView(s, r);
}

// A click or a key on a record, with the extended-selection rules.
void choose(CnrState& s, PRECORDCORE r, bool shift, bool ctrl, bool byKey) {
    if (extendedSel(s)) {
        // Shift leaves the anchor where it is, so the range can be adjusted: with the anchor on
        // row 3, shift on row 7 selects 3 to 7, and shift on row 5 then leaves 3 to 5.
        if (shift) {
            long a = rowOf(s, s.anchor ? s.anchor : r);
            // The anchor may no longer be among the shown rows; the range then shrinks to the
            // chosen record.
            if (a < 0) a = rowOf(s, r);
            selectRange(s, a, rowOf(s, r));
        } else if (ctrl) {
            if (!byKey) setEmphasis(s, r, !(r->flRecordAttr & CRA_SELECTED), CRA_SELECTED);
            s.anchor = r;
        } else {
            // Other records are deselected first, so here too the losses are reported before the
            // gain.
            deselectAllBut(s, r);
            setEmphasis(s, r, true, CRA_SELECTED);
            s.anchor = r;
        }
    } else if (multipleSel(s)) {
        // Each click toggles this record and leaves the others as they are, while a key merely
        // moves the cursor.
        if (!byKey) setEmphasis(s, r, !(r->flRecordAttr & CRA_SELECTED), CRA_SELECTED);
    } else {
        deselectAllBut(s, r);
        setEmphasis(s, r, true, CRA_SELECTED);
    }
    moveCursor(s, r);
}

// The inverse of rowRect. The top edge is exclusive, hence the -1. With rows.yTop 300, a height of
// 20 and scrollY 30, y 285 gives (299 - 285 + 30) / 20 = 2, the row spanning 290 to 270. Below the
// last row the result is null.
PRECORDCORE recordAt(CnrState& s, const DetailsLayout& l, LONG x, LONG y) {
    if (!inside(l.rows, x, y)) return nullptr;
    LONG h = rowHeightOf(s);
    long row = (l.rows.yTop - 1 - y + s.scrollY) / h;
    const std::vector<PRECORDCORE>& rows = rowsOf(s);
    return row >= 0 && row < (long)rows.size() ? rows[row] : nullptr;
}

void scrollByPart(CnrState& s, Axis axis, ScrollPart part) {
    DetailsLayout l = layoutOf(s);
    bool v = axis == Axis::Vertical;
    LONG line = v ? rowHeightOf(s) : theme::kScrollArrowSize;
    // A vertical page is the whole rows in view less one, so one row stays visible for
    // orientation, but never less than a line. A view of 110 with rows of 20 moves by 100 - 20 =
    // 80.
    LONG page = v ? std::max<LONG>(line, (l.rows.yTop - l.rows.yBottom) / line * line - line)
                  : std::max<LONG>(line, l.rows.xRight - l.rows.xLeft - line);
    LONG amount = 0;
    switch (part) {
    case ScrollPart::LineBack: amount = -line; break;
    case ScrollPart::LineForward: amount = line; break;
    case ScrollPart::PageBack: amount = -page; break;
    case ScrollPart::PageForward: amount = page; break;
    // Thumb and None move nothing, so onScrollBarDown can pass on whatever part it found.
    default: return;
    }
    if (v) scrollVertical(s, amount);
    else scrollHorizontal(s, amount);
}

// Returns false when the point is on neither bar, and the caller goes on to treat the press as one
// on the titles or rows.
bool onScrollBarDown(CnrState& s, const DetailsLayout& l, LONG x, LONG y) {
    Axis axis;
    RECTL bar;
    if (!empty(l.vbar) && inside(l.vbar, x, y)) {
        axis = Axis::Vertical;
        bar = l.vbar;
    } else if (!empty(l.hbar) && inside(l.hbar, x, y)) {
        axis = Axis::Horizontal;
        bar = l.hbar;
    } else {
        return false;
    }
    bool v = axis == Axis::Vertical;
    ScrollGeometry g = v ? geometryOf(bar, axis, s.scrollY, l.contentHeight, l.rows.yTop - l.rows.yBottom)
                         : geometryOf(bar, axis, s.scrollX, l.contentWidth, l.rows.xRight - l.rows.xLeft);
    LONG along = v ? y : x;
    s.pressedAxis = axis;
    // Arrows are tested first, then the track on either side of the thumb. Going back means above
    // the thumb on a vertical bar, where y is larger, and left of it on a horizontal one.
    if (inside(g.back, x, y)) s.pressed = ScrollPart::LineBack;
    else if (inside(g.forward, x, y)) s.pressed = ScrollPart::LineForward;
    else if (v ? along >= g.thumbEnd : along < g.thumbStart) s.pressed = ScrollPart::PageBack;
    else if (v ? along < g.thumbStart : along >= g.thumbEnd) s.pressed = ScrollPart::PageForward;
    else {
        s.pressed = ScrollPart::Thumb;
        // Remembers how far the pointer is from the thumb's leading edge, top or left, so that
        // dragThumb does not make the thumb jump to the pointer.
        s.thumbGrab = v ? g.thumbEnd - y : x - g.thumbStart;
    }
    scrollByPart(s, axis, s.pressed);
    // With the capture the moves and the release arrive even when the pointer leaves the window;
    // onButton1Up gives it back.
    WinSetCapture(HWND_DESKTOP, s.hwnd);
    WinInvalidateRect(s.hwnd, nullptr, FALSE);
    return true;
}

// Turns a pointer position back into an offset, the inverse of geometryOf. With a track of 200, a
// thumb of 50, a view of 100 and content of 400, a thumb position of 75 gives 75 * 300 / 150 =
// 150.
void dragThumb(CnrState& s, LONG x, LONG y) {
    DetailsLayout l = layoutOf(s);
    bool v = s.pressedAxis == Axis::Vertical;
    RECTL bar = v ? l.vbar : l.hbar;
    // The bar can disappear during a drag if the content shrinks to fit.
    if (empty(bar)) return;
    LONG view = v ? l.rows.yTop - l.rows.yBottom : l.rows.xRight - l.rows.xLeft;
    LONG content = v ? l.contentHeight : l.contentWidth;
    ScrollGeometry g = geometryOf(bar, s.pressedAxis, v ? s.scrollY : s.scrollX, content, view);
    LONG thumb = g.thumbEnd - g.thumbStart;
    LONG room = (v ? g.track.yTop - g.track.yBottom : g.track.xRight - g.track.xLeft) - thumb;
    // A thumb that fills the track has nowhere to go, and the division below needs a room above
    // zero.
    if (room <= 0) return;
    LONG pos = v ? g.track.yTop - (y + s.thumbGrab) : x - s.thumbGrab - g.track.xLeft;
    pos = std::clamp<LONG>(pos, 0, room);
    LONG target = (LONG)((long long)pos * std::max<LONG>(0, content - view) / room);
    // The scroll functions take a distance, so the current offset is subtracted from the target.
    if (v) scrollVertical(s, target - s.scrollY);
    else scrollHorizontal(s, target - s.scrollX);
}

// The in-place edit of the cell of `column` in the record's row, as
// Alt and a click or F2 open it.
bool editCell(CnrState& s, PRECORDCORE r, PFIELDINFO column) {
    CNREDITDATA data{sizeof(CNREDITDATA), s.hwnd, r, column, nullptr, 0, CID_LEFTDVWND};
    return openEdit(s, &data);
}

// F2 renames: the first text column that can be edited, as a file
// manager edits the name.
bool editCursored(CnrState& s) {
    // Needs a record with the cursor, and leaves an edit that is already open undisturbed.
    if (!s.cursor || s.editWindow) return false;
    for (PFIELDINFO f : s.columns)
        if (columnShown(f) && (f->flData & CFA_STRING) && !(f->flData & CFA_FIREADONLY)) return editCell(s, s.cursor, f);
    return false;
}

void startDrag(CnrState& s, POINTL at) {
    // Set before the owner is notified, so that mouse moves handled during CN_INITDRAG do not
    // begin a second drag.
    s.dragStarted = true;
    DetailsLayout l = layoutOf(s);
    PRECORDCORE r = recordAt(s, l, at.x, at.y);
    // The record is null when the press was on blank space; the owner is still notified, with zero
    // offsets.
    CNRDRAGINIT d{s.hwnd, r, at.x, at.y, 0, 0};
    if (r) {
        RECTL rect = rowRect(s, l, rowOf(s, r));
        // The offsets run from the row's lower left corner to the press point. That corner
        // includes the horizontal scroll, so cx counts from the start of the row and not from the
        // edge of the view.
        d.cx = at.x - rect.xLeft;
        d.cy = at.y - rect.yBottom;
    }
    notifyOwner(s, CN_INITDRAG, &d);
}

// The larger of the two distances counts, not their sum: a move of 3 by 3 is still a click, one of
// 4 by 0 is a drag.
bool pastThreshold(POINTL from, LONG x, LONG y) {
    return std::max(std::abs(x - from.x), std::abs(y - from.y)) >= kDragThreshold;
}

}  // namespace

MRESULT onScroll(CnrState& s, Axis axis, USHORT command) {
    // Presentation Manager gives the left and right commands the same values as the up and down
    // ones, so one switch serves both axes.
    switch (command) {
    case SB_LINEUP: scrollByPart(s, axis, ScrollPart::LineBack); break;
    case SB_LINEDOWN: scrollByPart(s, axis, ScrollPart::LineForward); break;
    case SB_PAGEUP: scrollByPart(s, axis, ScrollPart::PageBack); break;
    case SB_PAGEDOWN: scrollByPart(s, axis, ScrollPart::PageForward); break;
    default: break;
    }
    return nullptr;
}

// The shown column whose title lies under window x, or null.
static PFIELDINFO columnTitleAt(CnrState& s, const DetailsLayout& l, LONG x) {
    LONG left = l.rows.xLeft - s.scrollX;
    for (size_t i = 0; i < s.columns.size(); ++i) {
        LONG width = columnWidth(s, i);
        // A width of 0 marks a hidden column, which cannot be hit.
        if (width > 0 && x >= left && x < left + width) return s.columns[i];
        left += width;
    }
    return nullptr;
}

MRESULT onButton1Down(CnrState& s, MPARAM mp1, MPARAM mp2, bool dbl) {
    if (!pm::controls::isEnabled(s.hwnd)) return MRFROMSHORT(TRUE);
    HWND hwnd = s.hwnd;
    if (WinQueryFocus(HWND_DESKTOP) != hwnd) WinSetFocus(HWND_DESKTOP, hwnd);
    // Changing the focus sends messages whose handlers may destroy the window, so the state is
    // looked up again by handle before s is used further.
    CnrState* alive = stateOf(hwnd);
    if (!alive) return MRFROMSHORT(TRUE);
    // The open edit is closed and kept before the layout is taken, as new text or a changed list
    // could move what lies under the pointer.
    if (s.editWindow) closeEdit(s, true);
    // The halves are signed: without the SHORT cast a coordinate of -5 would read as 65531.
    LONG x = (SHORT)SHORT1FROMMP(mp1), y = (SHORT)SHORT2FROMMP(mp1);
    DetailsLayout l = layoutOf(s);
    if (onScrollBarDown(s, l, x, y)) return MRFROMSHORT(TRUE);
    if (!dbl && inside(l.columnTitles, x, y)) {
        if (PFIELDINFO f = columnTitleAt(s, l, x)) notifyOwner(s, CN_COLUMNTITLECLICK, f);
        return MRFROMSHORT(TRUE);
    }
    PRECORDCORE r = recordAt(s, l, x, y);
    if (!r) return MRFROMSHORT(TRUE);
    USHORT keys = SHORT2FROMMP(mp2);
    if ((keys & KC_ALT) && !dbl) {
        // Alt and a click edit the cell under the pointer in place.
        LONG left = rowRect(s, l, 0).xLeft;
        for (size_t i = 0; i < s.columns.size(); ++i) {
            LONG width = columnWidth(s, i);
            // A press to the right of the last column matches nothing and falls through to the
            // ordinary click handling.
            if (x >= left && x < left + width) {
                editCell(s, r, s.columns[i]);
                return MRFROMSHORT(TRUE);
            }
            left += width;
        }
    }
    if (dbl) {
        // A record that is already selected is left as it is, so a double click does not break up
        // a selection of several records.
        if (!(r->flRecordAttr & CRA_SELECTED)) choose(s, r, false, false, false);
        // The second field tells the owner how the record was entered: FALSE for the mouse here,
        // TRUE for the Enter key in onChar.
        NOTIFYRECORDENTER n{hwnd, FALSE, r};
        notifyOwner(s, CN_ENTER, &n);
        return MRFROMSHORT(TRUE);
    }
    if ((r->flRecordAttr & CRA_SELECTED) && !(keys & (KC_SHIFT | KC_CTRL))) {
        // As in file managers: the selection stays for a drag with button
        // 1; a release without one makes it a click on this record.
        s.button1Record = r;
        s.button1At = POINTL{x, y};
        s.dragStarted = false;
        moveCursor(s, r);
        WinSetCapture(HWND_DESKTOP, hwnd);
        return MRFROMSHORT(TRUE);
    }
    choose(s, r, keys & KC_SHIFT, keys & KC_CTRL, false);
    // choose sends notifications, and their handlers may destroy the window, so the saved handle
    // is checked before s is touched again.
    if (!stateOf(hwnd)) return MRFROMSHORT(TRUE);
    // Only extended selection sweeps over rows with the button held. With Ctrl the press toggled
    // one record, and a sweep would replace the rest of the selection.
    s.tracking = extendedSel(s) && !(keys & KC_CTRL);
    if (s.tracking) WinSetCapture(HWND_DESKTOP, hwnd);
    return MRFROMSHORT(TRUE);
}

MRESULT onButton1Up(CnrState& s) {
    // A press on a selected record was held back by onButton1Down; the release settles whether it
    // was a click.
    if (PRECORDCORE r = s.button1Record) {
        s.button1Record = nullptr;
        // The capture is given up only if this window still holds it, as another window may have
        // taken it in the meantime.
        if (WinQueryCapture(HWND_DESKTOP) == s.hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
        // No drag took place, so the click now has its full effect: in extended selection the
        // other records are deselected.
        if (!s.dragStarted) choose(s, r, false, false, false);
        s.dragStarted = false;
        return MRFROMSHORT(TRUE);
    }
    // Noted before the fields are reset, since it decides whether there is a capture to release.
    bool had = s.tracking || s.pressed != ScrollPart::None;
    if (s.pressed != ScrollPart::None) WinInvalidateRect(s.hwnd, nullptr, FALSE);
    s.tracking = false;
    s.pressed = ScrollPart::None;
    if (had && WinQueryCapture(HWND_DESKTOP) == s.hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    return MRFROMSHORT(TRUE);
}

MRESULT onButton2Down(CnrState& s, MPARAM mp1) {
    s.button2Down = true;
    s.dragStarted = false;
    s.button2At = POINTL{(SHORT)SHORT1FROMMP(mp1), (SHORT)SHORT2FROMMP(mp1)};
    return MRFROMSHORT(TRUE);
}

MRESULT onButton2Up(CnrState& s) {
    // A release counts as a click only if the press was seen here and no drag followed it.
    bool click = s.button2Down && !s.dragStarted;
    s.button2Down = false;
    s.dragStarted = false;
    if (click) {
        // A button-2 click without a drag asks for the record's menu.
        DetailsLayout l = layoutOf(s);
        // The press point decides the record, not the release point. It is null over blank space,
        // and the owner is told all the same.
        notifyOwner(s, CN_CONTEXTMENU, recordAt(s, l, s.button2At.x, s.button2At.y));
    }
    return MRFROMSHORT(TRUE);
}

MRESULT onMouseMove(CnrState& s, MPARAM mp1, MPARAM mp2) {
    LONG x = (SHORT)SHORT1FROMMP(mp1), y = (SHORT)SHORT2FROMMP(mp1);
    // The order matters: a thumb drag comes first, then a selection sweep, then a held press on a
    // selected record, and button 2 last.
    if (s.pressed == ScrollPart::Thumb) {
        dragThumb(s, x, y);
        return MRFROMSHORT(TRUE);
    }
    if (s.tracking) {
        DetailsLayout l = layoutOf(s);
        const std::vector<PRECORDCORE>& rows = rowsOf(s);
        if (rows.empty()) return MRFROMSHORT(TRUE);
        // A pointer above or below the view is brought to its nearest edge, so sweeping outside
        // the window still picks the first or last row in view.
        LONG yy = std::clamp<LONG>(y, l.rows.yBottom, l.rows.yTop - 1);
        PRECORDCORE r = recordAt(s, l, l.rows.xLeft, yy);
        // Null means the pointer is below the end of a short list, where the last record is taken.
        if (!r) r = rows.back();
        // Acts only when the row changes, so small moves send no repeated notifications. Passing
        // shift as true extends the range from the anchor set by the press.
        if (r != s.cursor) choose(s, r, true, false, false);
        return MRFROMSHORT(TRUE);
    }
    if (s.button1Record && !s.dragStarted && pastThreshold(s.button1At, x, y)) {
        // The drag's own loop takes the release: nothing is left pending.
        POINTL at = s.button1At;
        s.button1Record = nullptr;
        if (WinQueryCapture(HWND_DESKTOP) == s.hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
        startDrag(s, at);
        s.dragStarted = false;
        return MRFROMSHORT(TRUE);
    }
    if (s.button1Record) return MRFROMSHORT(TRUE);
    if (s.button2Down && !s.dragStarted && pastThreshold(s.button2At, x, y)) {
        // dragStarted stays set until the release, which is how onButton2Up knows not to ask for a
        // menu.
        startDrag(s, s.button2At);
        return MRFROMSHORT(TRUE);
    }
    return WinDefWindowProc(s.hwnd, WM_MOUSEMOVE, mp1, mp2);
}

MRESULT onChar(CnrState& s, MPARAM mp1, MPARAM mp2) {
    USHORT flags = SHORT1FROMMP(mp1), ch = SHORT1FROMMP(mp2), vk = SHORT2FROMMP(mp2);
    if ((flags & KC_KEYUP) || (flags & KC_ALT)) return WinDefWindowProc(s.hwnd, WM_CHAR, mp1, mp2);
    bool shift = flags & KC_SHIFT, ctrl = flags & KC_CTRL;
    // Keys the edit field leaves to its owner: Enter keeps, Esc drops.
    if (s.editWindow && (flags & KC_VIRTUALKEY) && (vk == VK_ENTER || vk == VK_NEWLINE || vk == VK_ESC)) {
        // The second argument is false for Esc alone, which drops the text.
        closeEdit(s, vk != VK_ESC);
        return MRFROMSHORT(TRUE);
    }
    const std::vector<PRECORDCORE>& rows = rowsOf(s);
    // -1 stands for no cursor, or a cursor that is not among the shown rows.
    long cur = s.cursor ? rowOf(s, s.cursor) : -1;
    DetailsLayout l = layoutOf(s);
    // One row less than fits, so a row of context remains, but at least 1 so that the key still
    // moves in a tiny window.
    long page = std::max<long>(1, (l.rows.yTop - l.rows.yBottom) / rowHeightOf(s) - 1);
    // Targets may overshoot either end and are clamped here, so the key cases below need no checks
    // of their own. The empty list returns first because the clamp would have no valid range.
    auto go = [&](long to) {
        if (rows.empty()) return;
        to = std::clamp<long>(to, 0, (long)rows.size() - 1);
        PRECORDCORE r = rows[to];
        // Ctrl with a movement key moves the cursor alone in extended selection, leaving the
        // selected records for a later Space.
        if (extendedSel(s) && ctrl && !shift) moveCursor(s, r);
        else if (multipleSel(s)) moveCursor(s, r);
        else choose(s, r, shift, false, true);
    };
    if (flags & KC_VIRTUALKEY) {
        switch (vk) {
        // Without a cursor the first press of Up or Down lands on the first row.
        case VK_UP: go(cur < 0 ? 0 : cur - 1); return MRFROMSHORT(TRUE);
        case VK_DOWN: go(cur < 0 ? 0 : cur + 1); return MRFROMSHORT(TRUE);
        case VK_PAGEUP: go(cur - page); return MRFROMSHORT(TRUE);
        case VK_PAGEDOWN: go(cur + page); return MRFROMSHORT(TRUE);
        case VK_HOME: go(0); return MRFROMSHORT(TRUE);
        case VK_END: go((long)rows.size() - 1); return MRFROMSHORT(TRUE);
        case VK_LEFT: scrollHorizontal(s, -theme::kScrollArrowSize); return MRFROMSHORT(TRUE);
        case VK_RIGHT: scrollHorizontal(s, theme::kScrollArrowSize); return MRFROMSHORT(TRUE);
        case VK_F2:
            // When no cell can be edited the key goes on to the default processing at the end.
            if (!ctrl && !shift && editCursored(s)) return MRFROMSHORT(TRUE);
            break;
        case VK_SPACE:
            if (s.cursor) {
                bool on = !(s.cursor->flRecordAttr & CRA_SELECTED);
                // In single selection Space always selects and never clears, after deselecting the
                // others; in the other two modes it toggles.
                if (!extendedSel(s) && !multipleSel(s)) {
                    deselectAllBut(s, s.cursor);
                    on = true;
                }
                setEmphasis(s, s.cursor, on, CRA_SELECTED);
                s.anchor = s.cursor;
            }
            return MRFROMSHORT(TRUE);
        case VK_NEWLINE:
        case VK_ENTER: {
            // The cursor may be null in an empty container, and the owner then receives a null
            // record.
            NOTIFYRECORDENTER n{s.hwnd, TRUE, s.cursor};
            notifyOwner(s, CN_ENTER, &n);
            return MRFROMSHORT(TRUE);
        }
        default: break;
        }
    }
    // 'A' - '@' is 1, the control code that Ctrl+A can arrive as instead of the letter.
    bool selectAllKey = ch == '/' || ch == 'a' || ch == 'A' || ch == 'A' - '@';  // Ctrl+A as in GTK lists
    if ((flags & KC_CHAR) && ctrl && (selectAllKey || ch == '\\') && !(styleOf(s.hwnd) & CCS_SINGLESEL)) {
        bool on = ch != '\\';
        // Selecting everything needs a style that permits several records, so here the key is
        // taken without effect. Ctrl and backslash still go on to clear the selection.
        if (on && !extendedSel(s) && !multipleSel(s)) return MRFROMSHORT(TRUE);
        setEmphasisEach(s, true, on, CRA_SELECTED);
        return MRFROMSHORT(TRUE);
    }
    return WinDefWindowProc(s.hwnd, WM_CHAR, mp1, mp2);
}

}  // namespace pm::container
