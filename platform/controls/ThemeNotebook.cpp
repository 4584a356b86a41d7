// The notebook in PM's classic look: a grey sheet on a stack of back
// pages, spiral rings along the binding, tabs hanging from the pages.
#include "controls/ThemeNotebook.h"
#include "controls/ThemeDrawing.h"

#include <algorithm>

#include "pmbook.h"
#include "pmgpi.h"
#include "pmwin.h"

namespace pm::theme {

namespace {

// One-pel edges: top and left in one colour, bottom and right in the other.
void edge(HPS hps, const RECTL& r, LONG topLeft, LONG bottomRight) {
    // Bottom and right are filled last, so the top-right and bottom-left corner pixels take the
    // `bottomRight` colour.
    fill(hps, r.xLeft, r.yTop - 1, r.xRight, r.yTop, topLeft);
    fill(hps, r.xLeft, r.yBottom, r.xLeft + 1, r.yTop, topLeft);
    fill(hps, r.xLeft, r.yBottom, r.xRight, r.yBottom + 1, bottomRight);
    fill(hps, r.xRight - 1, r.yBottom, r.xRight, r.yTop, bottomRight);
}

RECTL inset(const RECTL& r, LONG d) { return RECTL{r.xLeft + d, r.yBottom + d, r.xRight - d, r.yTop - d}; }

LONG lighter(LONG rgb) {
    LONG r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    // Each channel moves halfway to 255, rounded down, and so cannot overflow into its neighbour:
    // 0xCC (204) becomes 204 + 25 = 229, and 0 becomes 127.
    r += (255 - r) / 2;
    g += (255 - g) / 2;
    b += (255 - b) / 2;
    return (r << 16) | (g << 8) | b;
}

}  // namespace

NotebookColors defaultNotebookColors() {
    // These are the system colours at the moment of the call. A held copy doesn't follow later
    // changes, while a field of -1 is resolved when something is drawn.
    NotebookColors c;
    c.background = pm_theme_sys_color(SYSCLR_DIALOGBACKGROUND);
    c.page = pm_theme_sys_color(SYSCLR_PAGEBACKGROUND);
    c.majorTab = pm_theme_sys_color(SYSCLR_BUTTONMIDDLE);
    c.majorText = pm_theme_sys_color(SYSCLR_WINDOWTEXT);
    c.minorTab = pm_theme_sys_color(SYSCLR_BUTTONMIDDLE);
    c.minorText = pm_theme_sys_color(SYSCLR_WINDOWTEXT);
    return c;
}

void fillNotebookBackground(HPS hps, const RECTL& rect, const NotebookColors& colors) {
    RgbScope scope(hps);
    fill(hps, rect.xLeft, rect.yBottom, rect.xRight, rect.yTop, pick(colors.background, SYSCLR_DIALOGBACKGROUND));
}

void drawBackPages(HPS hps, const RECTL& sheet, LONG layers, const NotebookColors& colors) {
    RgbScope scope(hps);
    // The back pages use a paler tone of the page colour, which sets them off from the sheet in
    // front.
    LONG paper = lighter(pick(colors.page, SYSCLR_PAGEBACKGROUND));
    LONG outline = pm_theme_sys_color(SYSCLR_BUTTONDARK);
    // The deepest sheet first, so each nearer one covers it.
    for (LONG i = layers; i >= 1; --i) {
        // Each layer is the sheet's own size moved right and down, so just a strip of it shows at
        // the right and bottom. The sheet must be drawn after this call to cover the rest, and the
        // caller must leave layers * kBackPageStep pixels free on those two sides. Zero layers
        // draw nothing.
        LONG d = i * kBackPageStep;
        RECTL r{sheet.xLeft + d, sheet.yBottom - d, sheet.xRight + d, sheet.yTop - d};
        fill(hps, r.xLeft, r.yBottom, r.xRight, r.yTop, paper);
        edge(hps, r, outline, outline);
    }
}

void drawNotebookSheet(HPS hps, const RECTL& sheet, const NotebookColors& colors) {
    RgbScope scope(hps);
    LONG light = pm_theme_sys_color(SYSCLR_BUTTONLIGHT), dark = pm_theme_sys_color(SYSCLR_BUTTONDARK);
    fill(hps, sheet.xLeft, sheet.yBottom, sheet.xRight, sheet.yTop, pick(colors.page, SYSCLR_PAGEBACKGROUND));
    edge(hps, sheet, pm_theme_sys_color(SYSCLR_WINDOWFRAME), pm_theme_sys_color(SYSCLR_WINDOWFRAME));
    // Ring 0 is the frame line above; the bevel fills rings 1 to kSheetBorder - 1. A border of 3,
    // for example, gives two bevel rings, and a border of 1 gives none.
    for (LONG i = 1; i < kSheetBorder; ++i) edge(hps, inset(sheet, i), light, dark);
}

void drawSpiralBinding(HPS hps, const RECTL& sheet, const RECTL& band) {
    RgbScope scope(hps);
    // All three are RGB values, so they depend on the scope's RGB mode. Wire and shine are fixed
    // and don't follow the system colours.
    LONG wire = 0x404040, shine = 0xE8E8E8, hole = pm_theme_sys_color(SYSCLR_BUTTONDARK);
    // Half a pitch stays free at the left, and the loop ends before a ring would enter the last
    // half pitch at the right. With a pitch of 12, a ring width of 6 and a sheet from 0 to 100,
    // rings would start at 6, 18 and so on up to 78; one at 90 would end at 96, past the limit of
    // 94.
    LONG first = sheet.xLeft + kSpiralRingPitch / 2;
    for (LONG x = first; x + kSpiralRingWidth <= sheet.xRight - kSpiralRingPitch / 2; x += kSpiralRingPitch) {
        // The punched hole, then the ring coming out of it over the edge.
        LONG holeTop = sheet.yTop - kSpiralRingOverlap + 3;
        // The hole is 3 pixels high, starts kSpiralRingOverlap below the sheet's top edge and is
        // one pixel narrower than the ring on each side. It goes first so that the ring's lower
        // end lies over it.
        fill(hps, x + 1, holeTop - 3, x + kSpiralRingWidth - 1, holeTop, hole);
        POINTL a{x, holeTop - 2};
        // GpiBox includes its corner points, unlike the rectangles passed to `fill`, hence the - 1
        // on both coordinates.
        POINTL b{x + kSpiralRingWidth - 1, band.yTop - 1};
        GpiSetColor(hps, wire);
        GpiMove(hps, &a);
        // The box runs from the current position set by GpiMove to b. Corner axes as wide as the
        // ring itself round off its ends.
        GpiBox(hps, DRO_OUTLINE, &b, kSpiralRingWidth, kSpiralRingWidth);
        GpiSetColor(hps, shine);
        POINTL c{x + 1, holeTop};
        POINTL d{x + 1, band.yTop - 3};
        // The highlight is a line one pixel inside the ring's left side. It needs its own GpiMove,
        // because GpiLine starts at the current position.
        GpiMove(hps, &c);
        GpiLine(hps, &d);
    }
}

void drawSolidBinding(HPS hps, const RECTL& band) {
    RgbScope scope(hps);
    fill(hps, band.xLeft, band.yBottom, band.xRight, band.yTop, pm_theme_sys_color(SYSCLR_BUTTONDARK));
    // A frame-coloured line replaces the band's topmost pixel row, so it has to come after the
    // fill.
    fill(hps, band.xLeft, band.yTop - 1, band.xRight, band.yTop, pm_theme_sys_color(SYSCLR_WINDOWFRAME));
}

void drawNotebookTab(HPS hps, const RECTL& rect, const TabLook& look, const NotebookColors& colors) {
    RgbScope scope(hps);
    // The selected tab takes the page colour so that, with its joining side left open, it blends
    // into the sheet.
    LONG face = look.selected ? pick(colors.page, SYSCLR_PAGEBACKGROUND) : pick(colors.majorTab, SYSCLR_BUTTONMIDDLE);
    LONG light = pm_theme_sys_color(SYSCLR_BUTTONLIGHT), dark = pm_theme_sys_color(SYSCLR_BUTTONDARK);
    LONG frame = pm_theme_sys_color(SYSCLR_WINDOWFRAME);
    fill(hps, rect.xLeft, rect.yBottom, rect.xRight, rect.yTop, face);
    // Outline on the three free sides; the side that joins the page stays
    // open for the selected tab.
    if (look.edge == TabEdge::Bottom) {
        // A bottom tab meets the page along its top, so the frame covers the bottom, left and
        // right. The bevel lies one pixel further in, light at the left and dark at the bottom and
        // right.
        fill(hps, rect.xLeft, rect.yBottom, rect.xRight, rect.yBottom + 1, frame);
        fill(hps, rect.xLeft, rect.yBottom, rect.xLeft + 1, rect.yTop, frame);
        fill(hps, rect.xRight - 1, rect.yBottom, rect.xRight, rect.yTop, frame);
        fill(hps, rect.xLeft + 1, rect.yBottom + 1, rect.xLeft + 2, rect.yTop, light);
        fill(hps, rect.xLeft + 2, rect.yBottom + 1, rect.xRight - 1, rect.yBottom + 2, dark);
        fill(hps, rect.xRight - 2, rect.yBottom + 1, rect.xRight - 1, rect.yTop, dark);
        // The fourth side closes the outline and separates an unselected tab from the page.
        if (!look.selected) fill(hps, rect.xLeft, rect.yTop - 1, rect.xRight, rect.yTop, frame);
    } else {
        // Every edge value other than Bottom is drawn this way, as a tab on the right side of the
        // page whose joining side is the left one. Here the light bevel runs along the top and the
        // dark one down the right.
        fill(hps, rect.xRight - 1, rect.yBottom, rect.xRight, rect.yTop, frame);
        fill(hps, rect.xLeft, rect.yTop - 1, rect.xRight, rect.yTop, frame);
        fill(hps, rect.xLeft, rect.yBottom, rect.xRight, rect.yBottom + 1, frame);
        fill(hps, rect.xLeft, rect.yTop - 2, rect.xRight - 1, rect.yTop - 1, light);
        fill(hps, rect.xRight - 2, rect.yBottom + 1, rect.xRight - 1, rect.yTop - 1, dark);
        if (!look.selected) fill(hps, rect.xLeft, rect.yBottom, rect.xLeft + 1, rect.yTop, frame);
    }
    RECTL content{rect.xLeft + kTabTextPad, rect.yBottom + kSheetBorder, rect.xRight - kTabTextPad,
                  rect.yTop - kSheetBorder};
    // A bitmap takes precedence over text. If it can't be queried, or the tab is too small for its
    // padding, the tab stays blank; the text is not used instead.
    if (look.bitmap) {
        BITMAPINFOHEADER info{};
        // The query reads cbFix to learn which size of header it has been given, so it must be set
        // before the call.
        info.cbFix = sizeof info;
        RECTL target = inset(RECTL{rect.xLeft, rect.yBottom, rect.xRight, rect.yTop}, kTabBitmapPad);
        if (GpiQueryBitmapParameters(look.bitmap, &info) && target.xRight > target.xLeft && target.yTop > target.yBottom)
            WinDrawBitmap(hps, look.bitmap, nullptr, reinterpret_cast<PPOINTL>(&target), 0, 0, DBM_STRETCH);
    } else if (look.text && *look.text) {
        // The -1 says that the text is null-terminated, and DT_MNEMONIC turns a "~" into the
        // underline of the next character.
        WinDrawText(hps, -1, look.text, &content, pick(colors.majorText, SYSCLR_WINDOWTEXT), face,
                    DT_CENTER | DT_VCENTER | DT_MNEMONIC);
    }
    // The focus outline sits one pixel inside the border and is drawn last, over the bitmap or
    // text.
    if (look.focused) drawFocusRect(hps, inset(rect, kSheetBorder + 1));
}

void drawStatusLine(HPS hps, const RECTL& rect, const char* text, ULONG align, const NotebookColors& colors) {
    RgbScope scope(hps);
    LONG face = pick(colors.page, SYSCLR_PAGEBACKGROUND);
    fill(hps, rect.xLeft, rect.yBottom, rect.xRight, rect.yTop, face);
    // Etched separator above the status text.
    fill(hps, rect.xLeft, rect.yTop - 2, rect.xRight, rect.yTop - 1, pm_theme_sys_color(SYSCLR_BUTTONDARK));
    // In a rect from 0 to 20 the dark line is row 18 and the light one row 19, which leaves 0 to
    // 18 for the text.
    fill(hps, rect.xLeft, rect.yTop - 1, rect.xRight, rect.yTop, pm_theme_sys_color(SYSCLR_BUTTONLIGHT));
    // The return comes after the fill and the separator, so a status line set to empty text still
    // erases the old one.
    if (!text || !*text) return;
    RECTL area{rect.xLeft + kStatusTextIndent, rect.yBottom, rect.xRight - kStatusTextIndent, rect.yTop - 2};
    // Left is the default: an `align` that is neither of the two values tested below ends up here.
    ULONG flags = DT_VCENTER | DT_LEFT;
    if (align == BKS_STATUSTEXTRIGHT) flags = DT_VCENTER | DT_RIGHT;
    if (align == BKS_STATUSTEXTCENTER) flags = DT_VCENTER | DT_CENTER;
    WinDrawText(hps, -1, text, &area, pm_theme_sys_color(SYSCLR_WINDOWTEXT), face, flags);
}

void drawPageButton(HPS hps, const RECTL& rect, bool forward, bool pressed, bool disabled) {
    ButtonLook look;
    look.pressed = pressed;
    look.disabled = disabled;
    // The face is drawn first and answers the content rectangle, which moves while the button is
    // pressed. The arrow is centred in that rectangle and so moves along with it.
    RECTL content = drawButtonFace(hps, rect, look, defaultButtonColors());
    RgbScope scope(hps);
    LONG colour = disabled ? pm_theme_sys_color(SYSCLR_BUTTONDARK) : pm_theme_sys_color(SYSCLR_WINDOWTEXT);
    LONG cx = (content.xLeft + content.xRight) / 2, cy = (content.yBottom + content.yTop) / 2;
    // A solid triangle, one column at a time, pointing back or forward.
    for (LONG i = 0; i <= kPageButtonArrow; ++i) {
        // Column i is 2 * (kPageButtonArrow - i) + 1 pixels high, so i = 0 is the base and the
        // last column is the one-pixel tip. For an arrow of 4, forward runs from cx - 2 to cx + 2
        // with heights 9, 7, 5, 3 and 1; back runs the same columns from right to left.
        LONG x = forward ? cx - kPageButtonArrow / 2 + i : cx + kPageButtonArrow / 2 - i;
        LONG half = kPageButtonArrow - i;
        fill(hps, x, cy - half, x + 1, cy + half + 1, colour);
    }
}

}  // namespace pm::theme
