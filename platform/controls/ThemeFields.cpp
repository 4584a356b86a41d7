// Fields, list rows, the list's scroll bar and the drop-down button in
// PM's classic look: white sunken fields, highlighted selections.
#include "controls/ThemeFields.h"
#include "controls/ThemeDrawing.h"

#include <algorithm>

#include "pmgpi.h"

namespace pm::theme {

namespace {

// Top and left edges in one colour, bottom and right in the other.
void edge(HPS hps, const RECTL& r, LONG topLeft, LONG bottomRight) {
    // The order decides the shared corners: top and left are filled last, so the top-right and
    // bottom-left pixels take the `topLeft` colour.
    fill(hps, r.xLeft, r.yBottom, r.xRight, r.yBottom + 1, bottomRight);
    fill(hps, r.xRight - 1, r.yBottom, r.xRight, r.yTop, bottomRight);
    fill(hps, r.xLeft, r.yTop - 1, r.xRight, r.yTop, topLeft);
    fill(hps, r.xLeft, r.yBottom, r.xLeft + 1, r.yTop, topLeft);
}

// Nothing stops the sides from crossing when the rectangle is smaller than 2 * d, so callers pass
// rectangles with room for the inset.
RECTL inset(const RECTL& r, LONG d) { return RECTL{r.xLeft + d, r.yBottom + d, r.xRight - d, r.yTop - d}; }

void drawRun(HPS hps, LONG& x, LONG baseline, const char* text, LONG bytes, LONG fore) {
    // An empty run leaves x where it was. Otherwise x, taken by reference, moves on by the run's
    // width so that the next run continues from there. The length is explicit, so a run may be a
    // slice from the middle of a string.
    if (bytes <= 0) return;
    GpiSetColor(hps, fore);
    POINTL at{x, baseline};
    GpiCharStringAt(hps, &at, bytes, text);
    x += textWidth(hps, text, bytes);
}

}  // namespace

FieldColors defaultFieldColors() {
    FieldColors c;
    c.text = pm_theme_sys_color(SYSCLR_WINDOWTEXT);
    c.background = pm_theme_sys_color(SYSCLR_ENTRYFIELD);
    c.hiliteText = pm_theme_sys_color(SYSCLR_HILITEFOREGROUND);
    c.hiliteBackground = pm_theme_sys_color(SYSCLR_HILITEBACKGROUND);
    c.disabledText = pm_theme_sys_color(SYSCLR_BUTTONDARK);
    return c;
}

RECTL drawFieldFrame(HPS hps, const RECTL& rect) {
    RgbScope scope(hps);
    // Outer ring shaded like a hole in the dialog, inner ring darker.
    edge(hps, rect, pm_theme_sys_color(SYSCLR_BUTTONDARK), pm_theme_sys_color(SYSCLR_BUTTONLIGHT));
    RECTL inner = inset(rect, 1);
    edge(hps, inner, pm_theme_sys_color(SYSCLR_WINDOWFRAME), pm_theme_sys_color(SYSCLR_BUTTONMIDDLE));
    return inset(rect, kFieldFrameWidth);
}

void fillFieldBackground(HPS hps, const RECTL& rect, LONG rgb) {
    RgbScope scope(hps);
    fill(hps, rect.xLeft, rect.yBottom, rect.xRight, rect.yTop, rgb);
}

LONG fieldBaseline(HPS hps, const RECTL& area) {
    FONTMETRICS fm;
    if (!GpiQueryFontMetrics(hps, sizeof fm, &fm)) return area.yBottom;
    // For an area from 0 to 20 with ascender 12 and descender 3, the line is 15 high, (20 - 15) /
    // 2 = 2 remains below it, and the baseline is 2 + 3 = 5. A line taller than the area gives a
    // negative offset, so it sticks out at both ends.
    LONG line = fm.lMaxAscender + fm.lMaxDescender;
    return area.yBottom + (area.yTop - area.yBottom - line) / 2 + fm.lMaxDescender;
}

LONG textWidth(HPS hps, const char* text, LONG bytes) {
    if (bytes <= 0 || !text) return 0;
    POINTL box[TXTBOX_COUNT];
    if (!GpiQueryTextBox(hps, bytes, text, TXTBOX_COUNT, box)) return 0;
    // The concatenation point is where a following string would start, so it counts the advance of
    // trailing blanks, which the ink's extent would miss. A failed query counts as width 0.
    return box[TXTBOX_CONCAT].x;
}

void drawFieldText(HPS hps, const RECTL& area, LONG x, const std::string& text, size_t selStart, size_t selEnd,
                   bool disabled, const FieldColors& colors) {
    RgbScope scope(hps);
    RECTL clip = area;
    // x may lie left of `area` when the field is scrolled; the clip cuts off what sticks out. The
    // scope's destructor removes the clip again.
    GpiIntersectClipRectangle(hps, &clip);
    LONG baseline = fieldBaseline(hps, area);
    LONG fore = disabled ? pick(colors.disabledText, SYSCLR_BUTTONDARK) : pick(colors.text, SYSCLR_WINDOWTEXT);
    // The start is limited first because std::clamp needs its lower bound not above its upper one.
    // With 5 bytes of text, a selection of 2..9 becomes 2..5, and a reversed 4..2 becomes 4..4,
    // which highlights nothing.
    selStart = std::min(selStart, text.size());
    selEnd = std::clamp(selEnd, selStart, text.size());
    const char* p = text.c_str();
    // Up to three runs share x: before, inside and after the selection. "hello" with selection [1,
    // 3) is drawn as "h", "el" and "lo".
    drawRun(hps, x, baseline, p, (LONG)selStart, fore);
    if (selEnd > selStart) {
        // The highlight is filled before its text, over the full height of the area; the other way
        // round it would cover the letters. `drawRun` advances x only afterwards, so the fill
        // starts at the same x as the text.
        LONG width = textWidth(hps, p + selStart, (LONG)(selEnd - selStart));
        fill(hps, x, area.yBottom, x + width, area.yTop, pick(colors.hiliteBackground, SYSCLR_HILITEBACKGROUND));
        drawRun(hps, x, baseline, p + selStart, (LONG)(selEnd - selStart), pick(colors.hiliteText, SYSCLR_HILITEFOREGROUND));
    }
    drawRun(hps, x, baseline, p + selEnd, (LONG)(text.size() - selEnd), fore);
}

void drawTextCursor(HPS hps, const RECTL& area, LONG x, LONG width, const FieldColors& colors) {
    RgbScope scope(hps);
    RECTL clip = area;
    GpiIntersectClipRectangle(hps, &clip);
    RECTL bar{x, area.yBottom, x + std::max(kTextCursorWidth, width), area.yTop};
    // A block inverts the pixels below it so that the covered character stays readable, which
    // means the text must be drawn first. A width of 1 or less, 0 included, gives the plain bar.
    if (width > kTextCursorWidth) WinInvertRect(hps, &bar);
    else fill(hps, bar.xLeft, bar.yBottom, bar.xRight, bar.yTop, pick(colors.text, SYSCLR_WINDOWTEXT));
}

void drawListRow(HPS hps, const RECTL& row, const char* text, bool selected, bool cursored, bool disabled,
                 const FieldColors& colors) {
    RgbScope scope(hps);
    // Selection takes precedence over the disabled look in both colours: a row that is selected
    // and disabled is drawn as selected.
    LONG back = selected ? pick(colors.hiliteBackground, SYSCLR_HILITEBACKGROUND) : pick(colors.background, SYSCLR_ENTRYFIELD);
    LONG fore = selected ? pick(colors.hiliteText, SYSCLR_HILITEFOREGROUND)
                         : disabled ? pick(colors.disabledText, SYSCLR_BUTTONDARK) : pick(colors.text, SYSCLR_WINDOWTEXT);
    // The background is painted even for null or empty text, so a blank row still wipes out what
    // was there before.
    fill(hps, row.xLeft, row.yBottom, row.xRight, row.yTop, back);
    RECTL clip = row;
    GpiIntersectClipRectangle(hps, &clip);
    if (text && *text) {
        RECTL textArea{row.xLeft + kListTextIndent, row.yBottom, row.xRight, row.yTop};
        LONG x = textArea.xLeft;
        drawRun(hps, x, fieldBaseline(hps, textArea), text, (LONG)std::char_traits<char>::length(text), fore);
    }
    // Comes last, as the row's fill would otherwise wipe out the outline.
    if (cursored) drawFocusRect(hps, row);
}

void drawVerticalScrollBar(HPS hps, const RECTL& bar, const ScrollBarLook& look) {
    // With y pointing up, the up arrow sits at the yTop end. A bar 100 high has the down arrow at
    // 0..16, the track at 16..84 and the up arrow at 84..100; below 32 the arrows shrink to half
    // the height each.
    LONG arrow = std::min(kScrollArrowSize, (bar.yTop - bar.yBottom) / 2);
    RECTL up{bar.xLeft, bar.yTop - arrow, bar.xRight, bar.yTop};
    RECTL down{bar.xLeft, bar.yBottom, bar.xRight, bar.yBottom + arrow};
    RECTL track{bar.xLeft, down.yTop, bar.xRight, up.yBottom};
    drawScrollBarTrack(hps, track);
    // The thumb needs thumbTop above thumbBottom; equal edges, the default, draw none. Both are
    // absolute and not limited to the track here, so the caller works them out.
    if (!look.disabled && look.thumbTop > look.thumbBottom)
        drawScrollBarThumb(hps, RECTL{bar.xLeft, look.thumbBottom, bar.xRight, look.thumbTop});
    drawScrollBarArrow(hps, up, ScrollArrow::Up, look.upPressed, look.disabled);
    drawScrollBarArrow(hps, down, ScrollArrow::Down, look.downPressed, look.disabled);
}

void drawComboButton(HPS hps, const RECTL& rect, bool pressed, bool disabled) {
    // The whole button is a scroll bar's down arrow, so a change to that drawing changes combo
    // boxes too.
    drawScrollBarArrow(hps, rect, ScrollArrow::Down, pressed, disabled);
}

}  // namespace pm::theme
