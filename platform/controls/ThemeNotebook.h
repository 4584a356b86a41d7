// The drawing of the notebook's parts: the spiral or solid binding, the
// stacked back pages, the top sheet, tabs, the status line and the page
// buttons. Kept apart from Theme.h for now; it joins that module later.
// Coordinates as in Theme.h (bottom-left origin, right and top excluded).
#ifndef QUILLON_THEME_NOTEBOOK_H
#define QUILLON_THEME_NOTEBOOK_H

#include "controls/Theme.h"
#include "os2def.h"
#include "pmgpi.h"

namespace pm::theme {

// Named metrics, in pixels.
inline constexpr LONG kNotebookMargin = 2;         // blank around the whole book
inline constexpr LONG kSpiralBindingDepth = 14;    // band the spiral rings take above the sheet
inline constexpr LONG kSolidBindingDepth = 6;
inline constexpr LONG kSpiralRingPitch = 11;       // ring to ring
inline constexpr LONG kSpiralRingWidth = 5;
inline constexpr LONG kSpiralRingOverlap = 6;      // how far a ring reaches into the sheet
inline constexpr LONG kBackPageLayers = 3;         // sheets shown behind the top one
inline constexpr LONG kBackPageStep = 3;           // offset of each back sheet
inline constexpr LONG kSheetBorder = 2;            // bevel of the top sheet
inline constexpr LONG kPageInset = 3;              // sheet border to page window
inline constexpr LONG kStatusLineMinHeight = 16;
inline constexpr LONG kStatusTextIndent = 4;
inline constexpr LONG kStatusSeparatorGap = 2;     // etched line between page and status line
inline constexpr LONG kTabIndent = 4;              // first major tab from the sheet's left edge
inline constexpr LONG kTabGap = 1;                 // between neighbouring tabs
inline constexpr LONG kTabTextPad = 6;             // text or bitmap to the tab's sides
inline constexpr LONG kTabBitmapPad = 3;
inline constexpr LONG kPageButtonGap = 2;          // between the two page buttons
inline constexpr LONG kPageButtonArrow = 4;        // half the arrow's height

// The platform's default dimensions, used until BKM_SETDIMENSIONS.
inline constexpr LONG kDefaultMajorTabWidth = 80;
inline constexpr LONG kDefaultMajorTabHeight = 24;
inline constexpr LONG kDefaultMinorTabWidth = 60;
inline constexpr LONG kDefaultMinorTabHeight = 18;
inline constexpr LONG kDefaultPageButtonWidth = 21;
inline constexpr LONG kDefaultPageButtonHeight = 21;

struct NotebookColors {
    LONG background = -1;  // around the book
    LONG page = -1;
    LONG majorTab = -1;
    LONG majorText = -1;
    LONG minorTab = -1;
    LONG minorText = -1;
};
NotebookColors defaultNotebookColors();

enum class TabEdge { Bottom, Right };

struct TabLook {
    const char* text = nullptr;  // UTF-8, may carry "~"
    HBITMAP bitmap = 0;
    bool selected = false;
    bool focused = false;
    TabEdge edge = TabEdge::Bottom;  // where the tab hangs from its page
};

void fillNotebookBackground(HPS hps, const RECTL& rect, const NotebookColors& colors);
// The sheets behind `sheet`, each one kBackPageStep further right and down.
void drawBackPages(HPS hps, const RECTL& sheet, LONG layers, const NotebookColors& colors);
// The top sheet: page colour, a raised edge.
void drawNotebookSheet(HPS hps, const RECTL& sheet, const NotebookColors& colors);
// Along the sheet's top edge: rings through punched holes, or a solid band.
void drawSpiralBinding(HPS hps, const RECTL& sheet, const RECTL& band);
void drawSolidBinding(HPS hps, const RECTL& band);
// A tab; the selected one is drawn joined to its page.
void drawNotebookTab(HPS hps, const RECTL& rect, const TabLook& look, const NotebookColors& colors);
// The status line with its etched top edge.
void drawStatusLine(HPS hps, const RECTL& rect, const char* text, ULONG align, const NotebookColors& colors);
// A page button: a small raised face with an arrow.
void drawPageButton(HPS hps, const RECTL& rect, bool forward, bool pressed, bool disabled);

}  // namespace pm::theme

#endif
