// The drawing of the container's parts: the container title, column
// titles, cells, separators, emphasis and the horizontal scroll bar. Kept
// apart from Theme.h for now; it joins that module later. Coordinates as
// in Theme.h (bottom-left origin, right and top edges excluded).
#ifndef QUILLON_THEME_CONTAINER_H
#define QUILLON_THEME_CONTAINER_H

#include "controls/Theme.h"
#include "controls/ThemeFields.h"
#include "os2def.h"
#include "pmgpi.h"

namespace pm::theme {

// Named metrics, in pixels.
inline constexpr LONG kCnrFrameWidth = kFieldFrameWidth;  // sunken edge around the whole container
inline constexpr LONG kCnrTitlePadding = 3;                // above and below the container title
inline constexpr LONG kCnrColumnTitlePadding = 2;          // above and below the column titles
inline constexpr LONG kCnrRowPadding = 1;                  // above and below the text of a row
inline constexpr LONG kCnrCellPadding = 4;                 // cell text from the cell's sides
inline constexpr LONG kCnrSeparatorWidth = 1;              // vertical and horizontal separator lines
inline constexpr LONG kCnrMinimumColumnWidth = 8;          // an automatic column is never narrower
inline constexpr LONG kCnrSortMarkWidth = 7;               // the sorted column's triangle
inline constexpr LONG kCnrSortMarkGap = 3;                 // between the title text and the triangle

struct ContainerColors {
    LONG text = -1;
    LONG background = -1;
    LONG hiliteText = -1;
    LONG hiliteBackground = -1;
    LONG separator = -1;
    LONG titleText = -1;
};
ContainerColors defaultContainerColors();

// Horizontal alignment of text in a cell: CFA_LEFT, CFA_RIGHT or
// CFA_CENTER bits; vertical: CFA_TOP, CFA_VCENTER, CFA_BOTTOM.
struct CellAlign {
    bool right = false;
    bool centre = false;
    bool top = false;
    bool bottom = false;
};

void fillContainerBackground(HPS hps, const RECTL& rect, const ContainerColors& colors);
// The container title over `rect`, with an etched separator under it.
void drawContainerTitle(HPS hps, const RECTL& rect, const char* text, CellAlign align, bool separator,
                        const ContainerColors& colors);
// A column title cell; the band of all titles gets its line under it
// from drawHorzSeparator.
// Texts are aligned in `cell` and drawn only where it meets `visible`.
void drawColumnTitle(HPS hps, const RECTL& cell, const RECTL& visible, const char* text, CellAlign align,
                     const ContainerColors& colors);
// The small triangle at the right of a sorted column's title: point up
// for ascending, down for descending.
void drawSortMark(HPS hps, const RECTL& cell, const RECTL& visible, bool ascending, const ContainerColors& colors);
void drawCellText(HPS hps, const RECTL& cell, const RECTL& visible, const char* text, CellAlign align, bool selected,
                  const ContainerColors& colors);
// The selected background of a row part.
void fillSelected(HPS hps, const RECTL& rect, const ContainerColors& colors);
void drawVertSeparator(HPS hps, LONG x, LONG yBottom, LONG yTop, const ContainerColors& colors);
void drawHorzSeparator(HPS hps, LONG xLeft, LONG xRight, LONG y, const ContainerColors& colors);
// Cursored rows wear a dotted outline, in-use rows a halftone one.
void drawRowCursor(HPS hps, const RECTL& row);
void drawRowInUse(HPS hps, const RECTL& row, const ContainerColors& colors);

// A horizontal scroll bar: arrows at the ends, track and thumb between.
struct HorzScrollBarLook {
    LONG thumbLeft = 0;  // absolute x of the thumb's edges
    LONG thumbRight = 0;
    bool leftPressed = false;
    bool rightPressed = false;
    bool disabled = false;
};
void drawHorizontalScrollBar(HPS hps, const RECTL& bar, const HorzScrollBarLook& look);
// The square where both scroll bars meet.
void drawScrollCorner(HPS hps, const RECTL& rect);

}  // namespace pm::theme

#endif
