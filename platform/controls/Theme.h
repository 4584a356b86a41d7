// The one theme module: system colours and the drawing of every control
// part, so that the look changes in one place. Coordinates are PM's
// (bottom-left origin, y up) in the presentation space given; rectangles
// include their left and bottom edges and exclude their right and top.
#ifndef QUILLON_THEME_H
#define QUILLON_THEME_H

#include "os2def.h"
#include "pmgpi.h"

OS2_BEGIN_DECLS
// The RGB value of a SYSCLR_* colour; -1 for an index that is none.
LONG pm_theme_sys_color(LONG sysclr);
// Changes a system colour for this process (WinSetSysColors).
BOOL pm_theme_set_sys_color(LONG sysclr, LONG rgb);
OS2_END_DECLS

namespace pm::theme {

// High contrast: where the desktop's GTK theme is a high-contrast one, the
// system colours take that theme's colours, and they win over the colours
// a window's presentation parameters name.
struct ContrastColors {
    LONG text;                // on windows and dialogs
    LONG background;
    LONG fieldText;           // in entry fields, lists and containers
    LONG fieldBackground;
    LONG selectedText;
    LONG selectedBackground;
    LONG disabledText;
    LONG border;              // frames, bevels, separators
};
// "HighContrast" and "HighContrastInverse", with or without a variant
// (":dark"); null and every other name are not.
bool isHighContrastTheme(const char* gtkThemeName);
bool isInverseContrastTheme(const char* gtkThemeName);
// Those themes' own colours, for where the theme cannot be read.
ContrastColors builtInContrastColors(bool inverse);
// Every system colour from the contrast colours, from now on.
void followHighContrast(const ContrastColors& colors);
// The classic colours again, for a desktop that left high contrast.
void followClassicColors();
bool highContrast();

// Named metrics, in pixels.
inline constexpr LONG kBevelWidth = 2;          // 3-D edge of push buttons
inline constexpr LONG kDefaultOutline = 1;      // dark ring of the default push button
inline constexpr LONG kPressedShift = 1;        // face content moves down-right while pressed
inline constexpr LONG kCheckBoxSize = 13;       // check box and radio button glyphs
inline constexpr LONG kCheckGap = 4;            // glyph to text
inline constexpr LONG kFocusInset = 3;          // focus rectangle inside a push button
inline constexpr LONG kGroupBoxIndent = 6;      // group box title from the left edge
inline constexpr LONG kGroupBoxTextPad = 2;     // blank around the group box title
inline constexpr LONG kFrameWidth = 1;          // static frames
inline constexpr LONG kScrollArrowSize = 16;
inline constexpr LONG kSmallArrowButton = 12;   // below this an arrow button has a one-pel bevel
inline constexpr LONG kArrowGlyphDepth = 4;     // the arrow's point to its base on a full-size button
inline constexpr LONG kTabBevel = 2;

// What a button face looks like right now.
struct ButtonLook {
    bool pressed = false;
    bool isDefault = false;
    bool focused = false;
    bool disabled = false;
    bool noBorder = false;
};

// Colours of a control, already resolved to RGB (presentation
// parameters applied by the control).
struct ControlColors {
    LONG text = -1;        // -1: the theme's own default
    LONG background = -1;
    LONG face = -1;
    LONG light = -1;
    LONG dark = -1;
    LONG defaultOutline = -1;
};
ControlColors defaultButtonColors();
ControlColors defaultStaticColors();

// Push button: outline, bevel and face; answers the content rectangle
// (where the text goes, shifted while pressed).
RECTL drawButtonFace(HPS hps, const RECTL& rect, const ButtonLook& look, const ControlColors& colors);
// check: 0 unchecked, 1 checked, 2 indeterminate.
void drawCheckBox(HPS hps, const RECTL& glyph, int check, const ButtonLook& look, const ControlColors& colors);
void drawRadioButton(HPS hps, const RECTL& glyph, bool checked, const ButtonLook& look,
                     const ControlColors& colors);
// A group box: an etched frame with the title (UTF-8, may carry "~")
// broken into its top edge.
void drawGroupBox(HPS hps, const RECTL& rect, const char* title, bool disabled, const ControlColors& colors);
void drawFocusRect(HPS hps, const RECTL& rect);
void drawRecessedFrame(HPS hps, const RECTL& rect, LONG width);
void drawRaisedFrame(HPS hps, const RECTL& rect, LONG width);
// A one-colour frame `width` pixels wide (static frames, lines).
void drawStaticFrame(HPS hps, const RECTL& rect, LONG rgb, LONG width, bool halftone);
void fillHalftone(HPS hps, const RECTL& rect, LONG rgb);

enum class ScrollArrow { Up, Down, Left, Right };
void drawScrollBarArrow(HPS hps, const RECTL& rect, ScrollArrow direction, bool pressed, bool disabled);
void drawScrollBarTrack(HPS hps, const RECTL& rect);
void drawScrollBarThumb(HPS hps, const RECTL& rect);
// A notebook tab; the selected one is drawn joined to the page below it.
void drawTab(HPS hps, const RECTL& rect, const char* text, bool selected);

// Text height of the PS's font (ascender + descender), for layouts.
LONG textHeight(HPS hps);

}  // namespace pm::theme

#endif
