// The drawing of the entry field, list box and combo box parts: sunken
// fields, list rows, the list's scroll bar and the drop-down button. Kept
// apart from Theme.h for now; it joins that module later. Coordinates as
// in Theme.h (bottom-left origin, right and top edges excluded).
#ifndef QUILLON_THEME_FIELDS_H
#define QUILLON_THEME_FIELDS_H

#include <string>

#include "controls/Theme.h"
#include "os2def.h"
#include "pmgpi.h"

namespace pm::theme {

// Named metrics, in pixels.
inline constexpr LONG kFieldFrameWidth = 2;     // sunken frame of an ES_MARGIN field and of a list box
inline constexpr LONG kFieldTextInset = 2;      // blank between the frame and the text
inline constexpr LONG kTextCursorWidth = 1;     // insert cursor; overwrite covers a character
inline constexpr LONG kListRowPadding = 1;      // above and below the text of a row
inline constexpr LONG kListTextIndent = 3;      // row text from the row's left edge
inline constexpr LONG kScrollBarWidth = kScrollArrowSize;
inline constexpr LONG kScrollThumbMinimum = 8;  // the thumb never shrinks below this
inline constexpr LONG kComboButtonWidth = kScrollArrowSize;
inline constexpr LONG kComboListGap = 0;        // between the field and its dropped list

// Colours of a field, resolved to RGB by the control.
struct FieldColors {
    LONG text = -1;
    LONG background = -1;
    LONG hiliteText = -1;
    LONG hiliteBackground = -1;
    LONG disabledText = -1;
};
FieldColors defaultFieldColors();

// The sunken frame around an entry field (ES_MARGIN) or a list box;
// answers the rectangle inside it.
RECTL drawFieldFrame(HPS hps, const RECTL& rect);
void fillFieldBackground(HPS hps, const RECTL& rect, LONG rgb);

// Where text sits in `area`: the baseline that centres the font's line.
LONG fieldBaseline(HPS hps, const RECTL& area);
// The width of the first `bytes` bytes of UTF-8 text in the PS's font.
LONG textWidth(HPS hps, const char* text, LONG bytes);

// One line of field text starting at x (already scrolled), clipped to
// `area`; bytes [selStart, selEnd) drawn highlighted.
void drawFieldText(HPS hps, const RECTL& area, LONG x, const std::string& text, size_t selStart, size_t selEnd,
                   bool disabled, const FieldColors& colors);
// The text cursor at x: a bar, or a block `width` wide in overwrite mode.
void drawTextCursor(HPS hps, const RECTL& area, LONG x, LONG width, const FieldColors& colors);

// One list row; the cursored row wears a dotted outline.
void drawListRow(HPS hps, const RECTL& row, const char* text, bool selected, bool cursored, bool disabled,
                 const FieldColors& colors);

// A vertical scroll bar: arrows at the ends, track and thumb between.
struct ScrollBarLook {
    LONG thumbBottom = 0;  // absolute y of the thumb's edges
    LONG thumbTop = 0;
    bool upPressed = false;
    bool downPressed = false;
    bool disabled = false;
};
void drawVerticalScrollBar(HPS hps, const RECTL& bar, const ScrollBarLook& look);

// The combo box's drop-down button.
void drawComboButton(HPS hps, const RECTL& rect, bool pressed, bool disabled);

}  // namespace pm::theme

#endif
