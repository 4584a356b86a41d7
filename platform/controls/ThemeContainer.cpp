// The container's parts in PM's classic look: white work area, black
// text, dark blue selections, grey separator lines.
#include "controls/ThemeContainer.h"
#include "controls/ThemeDrawing.h"

#include <algorithm>
#include <cstring>

#include "pmgpi.h"

namespace pm::theme {

namespace {

// One clip per call: the caller's scope restores it.
void drawAligned(HPS hps, const RECTL& area, const RECTL& visible, const char* text, CellAlign align, LONG fore) {
    // The clip is the overlap of the cell and the visible area, while the text is still placed
    // from the cell's own edges. A cell spanning 0 to 100 with a visible area from 40 to 200 is
    // clipped to 40 to 100, so a half-scrolled column shows the right part of its text.
    RECTL clip{std::max(area.xLeft, visible.xLeft), std::max(area.yBottom, visible.yBottom),
               std::min(area.xRight, visible.xRight), std::min(area.yTop, visible.yTop)};
    if (!text || !*text || clip.xRight <= clip.xLeft || clip.yTop <= clip.yBottom) return;
    GpiIntersectClipRectangle(hps, &clip);
    LONG bytes = (LONG)std::strlen(text);
    LONG width = textWidth(hps, text, bytes);
    LONG x = area.xLeft + kCnrCellPadding;
    // Right wins when both right and centre are set. Text wider than the cell starts left of it
    // here, and the clip cuts off its beginning.
    if (align.right) x = area.xRight - kCnrCellPadding - width;
    else if (align.centre) x = area.xLeft + (area.xRight - area.xLeft - width) / 2;
    FONTMETRICS fm;
    // The centred baseline is also what remains when the font metrics can't be read.
    LONG baseline = fieldBaseline(hps, area);
    if ((align.top || align.bottom) && GpiQueryFontMetrics(hps, sizeof fm, &fm)) {
        // With yTop 20, a padding of 1 and an ascender of 12 the baseline is 7. Top wins over
        // bottom when both are set.
        baseline = align.top ? area.yTop - kCnrRowPadding - fm.lMaxAscender
                             : area.yBottom + kCnrRowPadding + fm.lMaxDescender;
    }
    GpiSetColor(hps, fore);
    POINTL at{x, baseline};
    GpiCharStringAt(hps, &at, bytes, text);
}

}  // namespace

// Looks the system colours up once, at the time of the call. A ContainerColors left at -1 has them
// looked up by pick on each drawing instead.
ContainerColors defaultContainerColors() {
    ContainerColors c;
    c.text = pm_theme_sys_color(SYSCLR_WINDOWTEXT);
    c.background = pm_theme_sys_color(SYSCLR_WINDOW);
    c.hiliteText = pm_theme_sys_color(SYSCLR_HILITEFOREGROUND);
    c.hiliteBackground = pm_theme_sys_color(SYSCLR_HILITEBACKGROUND);
    c.separator = pm_theme_sys_color(SYSCLR_BUTTONDARK);
    c.titleText = pm_theme_sys_color(SYSCLR_WINDOWTEXT);
    return c;
}

void fillContainerBackground(HPS hps, const RECTL& rect, const ContainerColors& colors) {
    RgbScope scope(hps);
    fill(hps, rect.xLeft, rect.yBottom, rect.xRight, rect.yTop, pick(colors.background, SYSCLR_WINDOW));
}

void drawContainerTitle(HPS hps, const RECTL& rect, const char* text, CellAlign align, bool separator,
                        const ContainerColors& colors) {
    RgbScope scope(hps);
    RECTL area = rect;
    if (separator) {
        // Etched: a dark line over a light one.
        fill(hps, rect.xLeft, rect.yBottom + 1, rect.xRight, rect.yBottom + 2, pick(colors.separator, SYSCLR_BUTTONDARK));
        fill(hps, rect.xLeft, rect.yBottom, rect.xRight, rect.yBottom + 1, pm_theme_sys_color(SYSCLR_BUTTONLIGHT));
        // The text area loses the two line rows, so a centred title sits above the line. With
        // yBottom 10 the light row is 10, the dark row 11, and the text area starts at 12.
        area.yBottom += 2;
    }
    drawAligned(hps, area, area, text, align, pick(colors.titleText, SYSCLR_WINDOWTEXT));
}

void drawColumnTitle(HPS hps, const RECTL& cell, const RECTL& visible, const char* text, CellAlign align,
                     const ContainerColors& colors) {
    RgbScope scope(hps);
    drawAligned(hps, cell, visible, text, align, pick(colors.titleText, SYSCLR_WINDOWTEXT));
}

void drawSortMark(HPS hps, const RECTL& cell, const RECTL& visible, bool ascending, const ContainerColors& colors) {
    LONG right = cell.xRight - kCnrCellPadding;
    LONG left = right - kCnrSortMarkWidth;
    // A width of 7 gives 4 rows, 7, 5, 3 and 1 pixels wide, since each row loses a pixel at both
    // sides.
    LONG rows = (kCnrSortMarkWidth + 1) / 2;
    LONG bottom = cell.yBottom + (cell.yTop - cell.yBottom - rows) / 2;
    RgbScope scope(hps);
    LONG fore = pick(colors.titleText, SYSCLR_WINDOWTEXT);
    // One line of pixels per row, narrowing towards the point.
    for (LONG i = 0; i < rows; ++i) {
        // Row 0 is the widest. As y grows upwards, ascending puts it at the bottom and the point
        // on top; descending mirrors that.
        LONG y = ascending ? bottom + i : bottom + rows - 1 - i;
        // The rows are cut to the visible area by hand, as no clip is set here.
        LONG x0 = std::max(left + i, visible.xLeft), x1 = std::min(right - i, visible.xRight);
        if (x1 > x0 && y >= visible.yBottom && y < visible.yTop) fill(hps, x0, y, x1, y + 1, fore);
    }
}

// Selection changes just the text colour here. The background has to be painted first with
// fillSelected, because RgbScope leaves the background mix alone.
void drawCellText(HPS hps, const RECTL& cell, const RECTL& visible, const char* text, CellAlign align, bool selected,
                  const ContainerColors& colors) {
    RgbScope scope(hps);
    drawAligned(hps, cell, visible, text, align,
                selected ? pick(colors.hiliteText, SYSCLR_HILITEFOREGROUND) : pick(colors.text, SYSCLR_WINDOWTEXT));
}

void fillSelected(HPS hps, const RECTL& rect, const ContainerColors& colors) {
    RgbScope scope(hps);
    fill(hps, rect.xLeft, rect.yBottom, rect.xRight, rect.yTop, pick(colors.hiliteBackground, SYSCLR_HILITEBACKGROUND));
}

void drawVertSeparator(HPS hps, LONG x, LONG yBottom, LONG yTop, const ContainerColors& colors) {
    RgbScope scope(hps);
    fill(hps, x, yBottom, x + kCnrSeparatorWidth, yTop, pick(colors.separator, SYSCLR_BUTTONDARK));
}

void drawHorzSeparator(HPS hps, LONG xLeft, LONG xRight, LONG y, const ContainerColors& colors) {
    RgbScope scope(hps);
    fill(hps, xLeft, y, xRight, y + kCnrSeparatorWidth, pick(colors.separator, SYSCLR_BUTTONDARK));
}

void drawRowCursor(HPS hps, const RECTL& row) { drawFocusRect(hps, row); }

void drawRowInUse(HPS hps, const RECTL& row, const ContainerColors& colors) {
    LONG rgb = pick(colors.separator, SYSCLR_BUTTONDARK);
    drawStaticFrame(hps, row, rgb, 1, true);
}

void drawHorizontalScrollBar(HPS hps, const RECTL& bar, const HorzScrollBarLook& look) {
    // In a bar too short for two full arrows each arrow gets half, so they don't overlap: a length
    // of 21 shared that way gives 10 each and a track of one pixel.
    LONG arrow = std::min(kScrollArrowSize, (bar.xRight - bar.xLeft) / 2);
    RECTL left{bar.xLeft, bar.yBottom, bar.xLeft + arrow, bar.yTop};
    RECTL right{bar.xRight - arrow, bar.yBottom, bar.xRight, bar.yTop};
    RECTL track{left.xRight, bar.yBottom, right.xLeft, bar.yTop};
    drawScrollBarTrack(hps, track);
    // The thumb goes over the track, so it is drawn after it. Its edges are used as given, and the
    // caller must keep them between the arrows.
    if (!look.disabled && look.thumbRight > look.thumbLeft)
        drawScrollBarThumb(hps, RECTL{look.thumbLeft, bar.yBottom, look.thumbRight, bar.yTop});
    drawScrollBarArrow(hps, left, ScrollArrow::Left, look.leftPressed, look.disabled);
    drawScrollBarArrow(hps, right, ScrollArrow::Right, look.rightPressed, look.disabled);
}

void drawScrollCorner(HPS hps, const RECTL& rect) {
    RgbScope scope(hps);
    fill(hps, rect.xLeft, rect.yBottom, rect.xRight, rect.yTop, pm_theme_sys_color(SYSCLR_DIALOGBACKGROUND));
}

}  // namespace pm::theme
