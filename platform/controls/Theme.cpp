// PM's classic grey look: the system colour table and the drawing of the
// control parts. Everything draws through the graphics API in RGB mode.
#include "controls/Theme.h"
#include "controls/ThemeDrawing.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pmgpi.h"

namespace {

// These two bound the accepted indexes, both ends included. An index minus the first one is its
// slot in the colour table, so the SYSCLR_* constants between them have to be contiguous and in
// ascending order.
constexpr LONG kFirstSysColor = SYSCLR_SHADOWHILITEBGND;
constexpr LONG kLastSysColor = SYSCLR_HELPHILITE;

struct SysColorDefault {
    LONG index;
    LONG rgb;
};

// Values are 0xRRGGBB. The order of the rows does not matter, because each row carries the index
// that decides its slot.
constexpr SysColorDefault kSysColors[] = {
    {SYSCLR_SHADOWHILITEBGND, 0x808080}, {SYSCLR_SHADOWHILITEFGND, 0xFFFFFF},
    {SYSCLR_SHADOWTEXT, 0x808080},       {SYSCLR_ENTRYFIELD, 0xFFFFFF},
    {SYSCLR_MENUDISABLEDTEXT, 0x808080}, {SYSCLR_MENUHILITE, 0xFFFFFF},
    {SYSCLR_MENUHILITEBGND, 0x808080},   {SYSCLR_PAGEBACKGROUND, 0xCCCCCC},
    {SYSCLR_FIELDBACKGROUND, 0xCCCCCC},  {SYSCLR_BUTTONLIGHT, 0xFFFFFF},
    {SYSCLR_BUTTONMIDDLE, 0xCCCCCC},     {SYSCLR_BUTTONDARK, 0x808080},
    {SYSCLR_BUTTONDEFAULT, 0x000000},    {SYSCLR_TITLEBOTTOM, 0x808080},
    {SYSCLR_SHADOW, 0x808080},           {SYSCLR_ICONTEXT, 0x000000},
    {SYSCLR_DIALOGBACKGROUND, 0xCCCCCC}, {SYSCLR_HILITEFOREGROUND, 0xFFFFFF},
    {SYSCLR_HILITEBACKGROUND, 0x000080}, {SYSCLR_INACTIVETITLETEXTBGND, 0xCCCCCC},
    {SYSCLR_ACTIVETITLETEXTBGND, 0x000080}, {SYSCLR_INACTIVETITLETEXT, 0x808080},
    {SYSCLR_ACTIVETITLETEXT, 0xFFFFFF},  {SYSCLR_OUTPUTTEXT, 0x000000},
    {SYSCLR_WINDOWSTATICTEXT, 0x000000}, {SYSCLR_SCROLLBAR, 0xCCCCCC},
    {SYSCLR_BACKGROUND, 0x008080},       {SYSCLR_ACTIVETITLE, 0x000080},
    {SYSCLR_INACTIVETITLE, 0xCCCCCC},    {SYSCLR_MENU, 0xCCCCCC},
    {SYSCLR_WINDOW, 0xFFFFFF},           {SYSCLR_WINDOWFRAME, 0x000000},
    {SYSCLR_MENUTEXT, 0x000000},         {SYSCLR_WINDOWTEXT, 0x000000},
    {SYSCLR_TITLETEXT, 0xFFFFFF},        {SYSCLR_ACTIVEBORDER, 0xCCCCCC},
    {SYSCLR_INACTIVEBORDER, 0xCCCCCC},   {SYSCLR_APPWORKSPACE, 0xCCCCCC},
    {SYSCLR_HELPBACKGROUND, 0xFFFFFF},   {SYSCLR_HELPTEXT, 0x000080},
    {SYSCLR_HELPHILITE, 0x008080},
};
// This proves only the number of rows. If an index were listed twice, the count could still match
// while another colour got no default.
static_assert(std::size(kSysColors) == SYSCLR_CSYSCOLORS);

// Set when the table is first built under a high-contrast GTK_THEME and by followHighContrast(),
// and cleared by followClassicColors().
std::atomic<bool> gHighContrast{false};

// Which contrast colour each system colour takes.
enum class Takes { Text, Background, FieldText, FieldBackground, SelectedText, SelectedBackground, Disabled, Border };

// Maps a system colour to a role rather than to a value, so that one table serves both the
// built-in colours and those handed to followHighContrast().
struct ContrastRole {
    LONG index;
    Takes takes;
};

// Needs one row for each system colour, or that colour would keep its earlier value when high
// contrast starts. BUTTONLIGHT and BUTTONDARK both take Border, so a bevel drawn with them becomes
// a plain outline in one colour instead of a 3-D edge.
constexpr ContrastRole kContrastRoles[] = {
    {SYSCLR_SHADOWHILITEBGND, Takes::SelectedBackground}, {SYSCLR_SHADOWHILITEFGND, Takes::SelectedText},
    {SYSCLR_SHADOWTEXT, Takes::Disabled},                 {SYSCLR_ENTRYFIELD, Takes::FieldBackground},
    {SYSCLR_MENUDISABLEDTEXT, Takes::Disabled},           {SYSCLR_MENUHILITE, Takes::SelectedText},
    {SYSCLR_MENUHILITEBGND, Takes::SelectedBackground},   {SYSCLR_PAGEBACKGROUND, Takes::Background},
    {SYSCLR_FIELDBACKGROUND, Takes::Background},          {SYSCLR_BUTTONLIGHT, Takes::Border},
    {SYSCLR_BUTTONMIDDLE, Takes::Background},             {SYSCLR_BUTTONDARK, Takes::Border},
    {SYSCLR_BUTTONDEFAULT, Takes::Text},                  {SYSCLR_TITLEBOTTOM, Takes::Border},
    {SYSCLR_SHADOW, Takes::Border},                       {SYSCLR_ICONTEXT, Takes::Text},
    {SYSCLR_DIALOGBACKGROUND, Takes::Background},         {SYSCLR_HILITEFOREGROUND, Takes::SelectedText},
    {SYSCLR_HILITEBACKGROUND, Takes::SelectedBackground}, {SYSCLR_INACTIVETITLETEXTBGND, Takes::Background},
    {SYSCLR_ACTIVETITLETEXTBGND, Takes::SelectedBackground}, {SYSCLR_INACTIVETITLETEXT, Takes::Disabled},
    {SYSCLR_ACTIVETITLETEXT, Takes::SelectedText},        {SYSCLR_OUTPUTTEXT, Takes::FieldText},
    {SYSCLR_WINDOWSTATICTEXT, Takes::Text},               {SYSCLR_SCROLLBAR, Takes::Background},
    {SYSCLR_BACKGROUND, Takes::Background},               {SYSCLR_ACTIVETITLE, Takes::SelectedBackground},
    {SYSCLR_INACTIVETITLE, Takes::Background},            {SYSCLR_MENU, Takes::Background},
    {SYSCLR_WINDOW, Takes::FieldBackground},              {SYSCLR_WINDOWFRAME, Takes::Text},
    {SYSCLR_MENUTEXT, Takes::Text},                       {SYSCLR_WINDOWTEXT, Takes::Text},
    {SYSCLR_TITLETEXT, Takes::SelectedText},              {SYSCLR_ACTIVEBORDER, Takes::Border},
    {SYSCLR_INACTIVEBORDER, Takes::Border},               {SYSCLR_APPWORKSPACE, Takes::Background},
    {SYSCLR_HELPBACKGROUND, Takes::FieldBackground},      {SYSCLR_HELPTEXT, Takes::FieldText},
    {SYSCLR_HELPHILITE, Takes::SelectedBackground},
};
static_assert(std::size(kContrastRoles) == SYSCLR_CSYSCOLORS);

// The switch has no default label, so a compiler that checks enum switches can report a new role
// that is not handled. The return after it is reached only by a value outside the enumeration.
LONG contrastColor(const pm::theme::ContrastColors& c, Takes takes) {
    switch (takes) {
    case Takes::Text: return c.text;
    case Takes::Background: return c.background;
    case Takes::FieldText: return c.fieldText;
    case Takes::FieldBackground: return c.fieldBackground;
    case Takes::SelectedText: return c.selectedText;
    case Takes::SelectedBackground: return c.selectedBackground;
    case Takes::Disabled: return c.disabledText;
    case Takes::Border: return c.border;
    }
    return 0;
}

// The constructor fills the slots directly. Going through pm_theme_set_sys_color() would call
// sysColors() again while its static table is still being built, which the language does not
// allow.
struct SysColorTable {
    std::array<std::atomic<LONG>, SYSCLR_CSYSCOLORS> rgb;
    SysColorTable() {
        // The classic colours go in first, and high contrast then overwrites them where the
        // environment asks for it.
        for (const auto& c : kSysColors) rgb[c.index - kFirstSysColor].store(c.rgb);
        // Without a display to ask, the theme named in the environment
        // still decides; a gtk display reads the theme's own colours later.
        const char* theme = getenv("GTK_THEME");
        // The variable may be unset: themeBaseName() turns null into an empty name, which matches
        // neither theme.
        if (pm::theme::isHighContrastTheme(theme)) {
            auto colors = pm::theme::builtInContrastColors(pm::theme::isInverseContrastTheme(theme));
            for (const auto& r : kContrastRoles) rgb[r.index - kFirstSysColor].store(contrastColor(colors, r.takes));
            gHighContrast = true;
        }
    }
};

// The table is built on the first call, exactly once even if several threads arrive together.
// Access from outside the constructor goes through here, so no reader can see a slot before it has
// its default.
std::array<std::atomic<LONG>, SYSCLR_CSYSCOLORS>& sysColors() {
    static SysColorTable table;
    return table.rgb;
}

}  // namespace

// The answer -1 cannot be mistaken for a colour, because stored values lie between 0 and 0xFFFFFF.
// Relaxed order is enough for a single colour, but it promises nothing about several colours read
// while another thread changes them.
LONG pm_theme_sys_color(LONG sysclr) {
    if (sysclr < kFirstSysColor || sysclr > kLastSysColor) return -1;
    return sysColors()[sysclr - kFirstSysColor].load(std::memory_order_relaxed);
}

// A bad index or a value outside 24 bits is refused and leaves the table as it was. Success only
// stores the value; nothing is repainted here.
BOOL pm_theme_set_sys_color(LONG sysclr, LONG rgb) {
    if (sysclr < kFirstSysColor || sysclr > kLastSysColor || rgb < 0 || rgb > 0xFFFFFF) return FALSE;
    sysColors()[sysclr - kFirstSysColor].store(rgb, std::memory_order_relaxed);
    return TRUE;
}

namespace pm::theme {

namespace {

// The theme name without its variant: "HighContrast:dark" is "HighContrast".
std::string themeBaseName(const char* name) {
    std::string base = name ? name : "";
    // Without a colon, find() gives npos and substr() keeps the whole name.
    return base.substr(0, base.find(':'));
}

}  // namespace

// The comparison is exact and case-sensitive once the variant is cut off:
// "HighContrastInverse:dark" matches, "highcontrast" does not.
bool isHighContrastTheme(const char* gtkThemeName) {
    std::string base = themeBaseName(gtkThemeName);
    return base == "HighContrast" || base == "HighContrastInverse";
}

bool isInverseContrastTheme(const char* gtkThemeName) { return themeBaseName(gtkThemeName) == "HighContrastInverse"; }

// The values are matched to the fields of ContrastColors by position, from text to border.
// Reordering that struct would silently swap colours here.
ContrastColors builtInContrastColors(bool inverse) {
    if (inverse) return {0xF3F3F1, 0x303030, 0xFFFFFF, 0x2D2D2D, 0xFFFFFF, 0x0F3B71, 0x919191, 0x686868};
    return {0x272C2E, 0xFDFDFC, 0x000000, 0xFFFFFF, 0xFFFFFF, 0x1B6ACB, 0x929495, 0x877B6E};
}

void followHighContrast(const ContrastColors& colors) {
    // The mask drops anything above the 24 colour bits, since the setter would refuse such a value
    // and the old colour would stay. For example, 0xFF1B6ACB is stored as 0x1B6ACB.
    for (const auto& r : kContrastRoles) pm_theme_set_sys_color(r.index, contrastColor(colors, r.takes) & 0xFFFFFF);
    gHighContrast = true;
}

// This also discards colours set one by one through pm_theme_set_sys_color(), because every slot
// is written again.
void followClassicColors() {
    for (const auto& c : kSysColors) pm_theme_set_sys_color(c.index, c.rgb);
    // Has to follow the loop: the first setter call may build the table, and its constructor can
    // set this flag to true.
    gHighContrast = false;
}

bool highContrast() {
    sysColors();  // the environment is read with the table
    return gHighContrast;
}

namespace {

// A bevel `width` pels wide: `topLeft` colour on the top and left edges,
// `bottomRight` on the others, meeting on the diagonal.
void bevel(HPS hps, const RECTL& r, LONG width, LONG topLeft, LONG bottomRight) {
    for (LONG i = 0; i < width; ++i) {
        // Each pass draws one ring, one pel further in. For a 10 by 10 rectangle at the origin,
        // the first pass has l = 0, b = 0, rt = 10, t = 10: the bottom row is y = 0 and the right
        // column is x = 9. The top row stops at x = 8 and the left column starts at y = 1, so the
        // lower-left and upper-right corners take the bottomRight colour.
        LONG l = r.xLeft + i, b = r.yBottom + i, rt = r.xRight - i, t = r.yTop - i;
        // Stops once the rings have used up the rectangle. With width 2 on a 2 by 2 rectangle, the
        // second pass has l = rt = 1 and draws nothing.
        if (rt - l < 1 || t - b < 1) break;
        fill(hps, l, b, rt, b + 1, bottomRight);      // bottom
        fill(hps, rt - 1, b, rt, t, bottomRight);     // right
        fill(hps, l, t - 1, rt - 1, t, topLeft);      // top
        fill(hps, l, b + 1, l + 1, t, topLeft);       // left
    }
}

void line(HPS hps, LONG x0, LONG y0, LONG x1, LONG y1, LONG rgb) {
    GpiSetColor(hps, rgb);
    POINTL a{x0, y0}, b{x1, y1};
    GpiMove(hps, &a);
    GpiLine(hps, &b);
}

// There is no check for size: a rectangle narrower than 2 * d comes back with its edges crossed.
// bevel() and fillHalftone() both stop on such a rectangle.
RECTL inset(const RECTL& r, LONG d) { return RECTL{r.xLeft + d, r.yBottom + d, r.xRight - d, r.yTop - d}; }

}  // namespace

// Reads the table at each call. A caller that keeps the result will not see later changes of the
// system colours.
ControlColors defaultButtonColors() {
    ControlColors c;
    c.text = pm_theme_sys_color(SYSCLR_WINDOWTEXT);
    c.background = pm_theme_sys_color(SYSCLR_DIALOGBACKGROUND);
    c.face = pm_theme_sys_color(SYSCLR_BUTTONMIDDLE);
    c.light = pm_theme_sys_color(SYSCLR_BUTTONLIGHT);
    c.dark = pm_theme_sys_color(SYSCLR_BUTTONDARK);
    c.defaultOutline = pm_theme_sys_color(SYSCLR_BUTTONDEFAULT);
    return c;
}

ControlColors defaultStaticColors() {
    ControlColors c = defaultButtonColors();
    c.text = pm_theme_sys_color(SYSCLR_WINDOWSTATICTEXT);
    return c;
}

RECTL drawButtonFace(HPS hps, const RECTL& rect, const ButtonLook& look, const ControlColors& colors) {
    RgbScope scope(hps);
    // A field left at -1 stands for the theme's default, which is the system colour named beside
    // it.
    LONG face = pick(colors.face, SYSCLR_BUTTONMIDDLE), light = pick(colors.light, SYSCLR_BUTTONLIGHT);
    LONG dark = pick(colors.dark, SYSCLR_BUTTONDARK), outline = pick(colors.defaultOutline, SYSCLR_BUTTONDEFAULT);
    LONG background = pick(colors.background, SYSCLR_DIALOGBACKGROUND);
    RECTL r = rect;
    if (look.noBorder) {
        // Without a border nothing is inset, so the content rectangle is the whole button.
        fill(hps, r.xLeft, r.yBottom, r.xRight, r.yTop, face);
    } else {
        // The default button wears a dark ring; the others keep that pel
        // in the background so that they do not shift when it moves.
        LONG ring = look.isDefault ? outline : background;
        // The same colour on all four sides makes the bevel a flat ring.
        bevel(hps, r, kDefaultOutline, ring, ring);
        r = inset(r, kDefaultOutline);
        bevel(hps, r, 1, dark, dark);
        r = inset(r, 1);
        fill(hps, r.xLeft, r.yBottom, r.xRight, r.yTop, face);
        // Pressed, only the top and left edges show, because the other two are drawn in the face
        // colour.
        if (look.pressed) bevel(hps, r, 1, dark, face);
        else bevel(hps, r, kBevelWidth, light, dark);
        // Inset by the full bevel width even when the pressed bevel is one pel, so that the
        // content keeps its size and only the shift below moves it. An 80 by 24 button at the
        // origin loses 1 + 1 + 2 pels on each side, giving x 4 to 76 and y 4 to 20.
        r = inset(r, kBevelWidth);
    }
    // y grows upwards, so moving down means subtracting. The content above becomes x 5 to 77 and y
    // 3 to 19.
    if (look.pressed) {
        r.xLeft += kPressedShift;
        r.xRight += kPressedShift;
        r.yBottom -= kPressedShift;
        r.yTop -= kPressedShift;
    }
    return r;
}

void drawCheckBox(HPS hps, const RECTL& glyph, int check, const ButtonLook& look, const ControlColors& colors) {
    RgbScope scope(hps);
    LONG light = pick(colors.light, SYSCLR_BUTTONLIGHT), dark = pick(colors.dark, SYSCLR_BUTTONDARK);
    LONG text = look.disabled ? dark : pick(colors.text, SYSCLR_WINDOWTEXT);
    // A pressed or disabled box loses its entry-field interior and takes the face colour, while a
    // disabled one also has its mark in the dark colour.
    LONG interior = (look.pressed || look.disabled) ? pick(colors.face, SYSCLR_BUTTONMIDDLE) : pm_theme_sys_color(SYSCLR_ENTRYFIELD);
    // Two nested one-pel rings make the sunken look: dark over light outside, then the text colour
    // over the face colour inside. A 13-pel glyph is left with a 9 by 9 interior.
    bevel(hps, glyph, 1, dark, light);
    RECTL inner = inset(glyph, 1);
    bevel(hps, inner, 1, text, pick(colors.face, SYSCLR_BUTTONMIDDLE));
    inner = inset(inner, 1);
    fill(hps, inner.xLeft, inner.yBottom, inner.xRight, inner.yTop, interior);
    if (check == 1) {
        // A tick of two strokes, two pels thick.
        LONG w = inner.xRight - inner.xLeft, h = inner.yTop - inner.yBottom;
        // For a 13-pel glyph at the origin, inner runs from 2 to 11 both ways, so x0 = 3, ymid = 6
        // and xm = 6. The first pass draws (3,6) to (6,3) to (9,8), and the second repeats it one
        // pel higher for thickness.
        LONG x0 = inner.xLeft + 1, ymid = inner.yBottom + h / 2, xm = inner.xLeft + w / 3 + 1;
        for (LONG t = 0; t < 2; ++t) {
            line(hps, x0, ymid + t, xm, inner.yBottom + 1 + t, text);
            line(hps, xm, inner.yBottom + 1 + t, inner.xRight - 2, inner.yTop - 2 + t - 1, text);
        }
    } else if (check == 2) {
        // The pattern keeps one pel clear of the rings. Any check value other than 1 or 2 leaves
        // the interior empty.
        fillHalftone(hps, inset(inner, 1), text);
    }
}

void drawRadioButton(HPS hps, const RECTL& glyph, bool checked, const ButtonLook& look, const ControlColors& colors) {
    RgbScope scope(hps);
    LONG light = pick(colors.light, SYSCLR_BUTTONLIGHT), dark = pick(colors.dark, SYSCLR_BUTTONDARK);
    LONG text = look.disabled ? dark : pick(colors.text, SYSCLR_WINDOWTEXT);
    LONG interior = (look.pressed || look.disabled) ? pick(colors.face, SYSCLR_BUTTONMIDDLE) : pm_theme_sys_color(SYSCLR_ENTRYFIELD);
    LONG size = std::min(glyph.xRight - glyph.xLeft, glyph.yTop - glyph.yBottom);
    // A size of 13 gives radius 6 and a circle from 0 to 12 around its centre, which is 13 pels.
    // An even size of 14 gives radius 6 as well and leaves a spare pel at the right and top. In a
    // rectangle that is not square, the glyph sits at the lower left.
    LONG radius = (size - 1) / 2;
    POINTL centre{glyph.xLeft + radius, glyph.yBottom + radius};
    // These parameters describe a unit circle, so the multiplier given to GpiFullArc is the radius
    // itself, in fixed-point form.
    ARCPARAMS arc{1, 1, 0, 0};
    GpiSetArcParams(hps, &arc);
    // GpiFullArc centres on the current position and leaves it there, so this one move serves all
    // the arcs below.
    GpiMove(hps, &centre);
    GpiSetColor(hps, interior);
    GpiFullArc(hps, DRO_FILL, MAKEFIXED(radius, 0));
    // Shaded rim: dark above, light below, as a recessed frame is.
    GpiSetColor(hps, light);
    // The whole rim is drawn light first; the dark arc then covers its upper half under a clip
    // region.
    GpiFullArc(hps, DRO_OUTLINE, MAKEFIXED(radius, 0));
    RECTL upper{glyph.xLeft, centre.y, glyph.xRight, glyph.yTop};
    HRGN clip = GpiCreateRegion(hps, 1, &upper);
    HRGN old = 0;
    GpiSetClipRegion(hps, clip, &old);
    GpiSetColor(hps, dark);
    GpiFullArc(hps, DRO_OUTLINE, MAKEFIXED(radius, 0));
    // The earlier clipping has to be back before the dot is drawn, or the dot would lose its lower
    // half.
    GpiSetClipRegion(hps, old, nullptr);
    if (checked) {
        GpiSetColor(hps, text);
        // The dot has half the radius, 3 for a 13-pel glyph, and never less than 1, so a tiny
        // button still shows its state.
        GpiFullArc(hps, DRO_FILL, MAKEFIXED(std::max<LONG>(1, radius / 2), 0));
    }
}

void drawGroupBox(HPS hps, const RECTL& rect, const char* title, bool disabled, const ControlColors& colors) {
    RgbScope scope(hps);
    LONG light = pick(colors.light, SYSCLR_BUTTONLIGHT), dark = pick(colors.dark, SYSCLR_BUTTONDARK);
    LONG text = pick(colors.text, SYSCLR_WINDOWSTATICTEXT);
    LONG background = pick(colors.background, SYSCLR_DIALOGBACKGROUND);
    LONG th = textHeight(hps);
    bool hasTitle = title && *title;
    // The top edge runs through the middle of the title: with yTop = 100 and a text height of 16,
    // the frame ends at 92. If the height cannot be read it counts as 0 and the frame reaches the
    // top.
    LONG frameTop = hasTitle ? rect.yTop - th / 2 : rect.yTop;
    RECTL frame{rect.xLeft, rect.yBottom, rect.xRight, frameTop};
    // Etched: a dark frame with a light one one pel to the lower right.
    RECTL outer{frame.xLeft + 1, frame.yBottom, frame.xRight, frame.yTop - 1};
    RECTL innerFrame{frame.xLeft, frame.yBottom + 1, frame.xRight - 1, frame.yTop};
    // Light goes first so that the dark frame wins where the two cross.
    pm::theme::drawStaticFrame(hps, outer, light, 1, false);
    pm::theme::drawStaticFrame(hps, innerFrame, dark, 1, false);
    if (!hasTitle) return;
    RECTL extent{rect.xLeft + kGroupBoxIndent, rect.yTop - th, rect.xRight - kGroupBoxIndent, rect.yTop};
    RECTL measured = extent;
    // DT_QUERYEXTENT only measures and shrinks the rectangle to the text, so the colours passed do
    // not matter. The other flags have to match the drawing call below; without DT_MNEMONIC the
    // "~" would be counted in the width.
    WinDrawText(hps, -1, title, &measured, 0, 0, DT_LEFT | DT_TOP | DT_MNEMONIC | DT_QUERYEXTENT);
    // In a box from 0 to 200, a title 50 pels wide measures 6 to 56 and the gap is 4 to 58. The
    // right end is held at 194, so a long title cannot erase the frame's corner.
    RECTL gap{measured.xLeft - kGroupBoxTextPad, extent.yBottom,
              std::min(measured.xRight + kGroupBoxTextPad, extent.xRight), extent.yTop};
    // Comes after the frame and before the title: it cuts the opening in the top edge that the
    // text then fills.
    fill(hps, gap.xLeft, gap.yBottom, gap.xRight, gap.yTop, background);
    WinDrawText(hps, -1, title, &extent, disabled ? dark : text, background,
                DT_LEFT | DT_TOP | DT_MNEMONIC | (disabled ? DT_HALFTONE : 0));
}

void drawFocusRect(HPS hps, const RECTL& rect) {
    // An outline needs at least two pels each way to have separate opposite edges.
    if (rect.xRight - rect.xLeft < 2 || rect.yTop - rect.yBottom < 2) return;
    RgbScope scope(hps);
    GpiSetLineType(hps, LINETYPE_ALTERNATE);
    GpiSetColor(hps, pm_theme_sys_color(SYSCLR_WINDOWTEXT));
    // GpiBox includes both corners, while the rectangle excludes its right and top edges, hence
    // the - 1.
    POINTL a{rect.xLeft, rect.yBottom}, b{rect.xRight - 1, rect.yTop - 1};
    GpiMove(hps, &a);
    GpiBox(hps, DRO_OUTLINE, &b, 0, 0);
}

// The same bevel as drawRaisedFrame() with the two colours exchanged: dark at the top and left
// reads as sunken.
void drawRecessedFrame(HPS hps, const RECTL& rect, LONG width) {
    RgbScope scope(hps);
    bevel(hps, rect, width, pm_theme_sys_color(SYSCLR_BUTTONDARK), pm_theme_sys_color(SYSCLR_BUTTONLIGHT));
}

void drawRaisedFrame(HPS hps, const RECTL& rect, LONG width) {
    RgbScope scope(hps);
    bevel(hps, rect, width, pm_theme_sys_color(SYSCLR_BUTTONLIGHT), pm_theme_sys_color(SYSCLR_BUTTONDARK));
}

void fillHalftone(HPS hps, const RECTL& rect, LONG rgb) {
    // An empty rectangle has to be caught here because GpiBox includes its corners. With xLeft =
    // xRight = 5 the corners would be 5 and 4, and two columns would be painted.
    if (rect.xRight <= rect.xLeft || rect.yTop <= rect.yBottom) return;
    RgbScope scope(hps);
    GpiSetPattern(hps, PATSYM_HALFTONE);
    GpiSetColor(hps, rgb);
    POINTL a{rect.xLeft, rect.yBottom}, b{rect.xRight - 1, rect.yTop - 1};
    GpiMove(hps, &a);
    GpiBox(hps, DRO_FILL, &b, 0, 0);
}

void drawStaticFrame(HPS hps, const RECTL& rect, LONG rgb, LONG width, bool halftone) {
    RgbScope scope(hps);
    // A width of zero or less still gives a one-pel frame.
    LONG w = std::max<LONG>(1, width);
    // The order is bottom, top, left, right. Each strip is clamped to the opposite edge, so a
    // width larger than the rectangle fills it rather than spilling out. The corners are painted
    // twice in the same colour.
    RECTL edges[4] = {
        {rect.xLeft, rect.yBottom, rect.xRight, std::min(rect.yTop, rect.yBottom + w)},
        {rect.xLeft, std::max(rect.yBottom, rect.yTop - w), rect.xRight, rect.yTop},
        {rect.xLeft, rect.yBottom, std::min(rect.xRight, rect.xLeft + w), rect.yTop},
        {std::max(rect.xLeft, rect.xRight - w), rect.yBottom, rect.xRight, rect.yTop},
    };
    for (const RECTL& e : edges) {
        if (halftone) fillHalftone(hps, e, rgb);
        else fill(hps, e.xLeft, e.yBottom, e.xRight, e.yTop, rgb);
    }
}

void drawScrollBarArrow(HPS hps, const RECTL& rect, ScrollArrow direction, bool pressed, bool disabled) {
    LONG w = rect.xRight - rect.xLeft, h = rect.yTop - rect.yBottom;
    if (w <= 0 || h <= 0) return;
    RgbScope scope(hps);
    LONG face = pm_theme_sys_color(SYSCLR_BUTTONMIDDLE), light = pm_theme_sys_color(SYSCLR_BUTTONLIGHT);
    LONG dark = pm_theme_sys_color(SYSCLR_BUTTONDARK);
    // A push button's rings would leave a spin button's half-height
    // arrows no room: small arrow buttons get a one-pel bevel only.
    bool small = std::min(w, h) < kSmallArrowButton;
    RECTL r = rect;
    fill(hps, r.xLeft, r.yBottom, r.xRight, r.yTop, face);
    if (!small) {
        bevel(hps, r, 1, dark, dark);
        r = inset(r, 1);
    }
    // As on a push button, the inset below uses this depth whether pressed or not, so the arrow
    // keeps its size when the button goes down.
    LONG depth = small ? 1 : kBevelWidth;
    if (pressed) bevel(hps, r, 1, dark, face);
    else bevel(hps, r, depth, light, dark);
    r = inset(r, depth);
    // With two pels or less in either direction there is no room to shift, and the arrow stays in
    // place.
    if (pressed && r.xRight - r.xLeft > 2 && r.yTop - r.yBottom > 2) {
        r.xLeft += kPressedShift;
        r.xRight += kPressedShift;
        r.yBottom -= kPressedShift;
        r.yTop -= kPressedShift;
    }

    // A solid triangle, one row (or column) of pels at a time, so that it
    // stays sharp at any size.
    bool vertical = direction == ScrollArrow::Up || direction == ScrollArrow::Down;
    LONG along = vertical ? r.xRight - r.xLeft : r.yTop - r.yBottom;  // room for the base
    LONG across = vertical ? r.yTop - r.yBottom : r.xRight - r.xLeft;  // room for the point
    // The arrow has a depth of up to 4 pels on ordinary buttons and grows to a third of the room
    // on large ones: 34 pels of room allow 11.
    LONG cap = std::max(kArrowGlyphDepth, std::min(along, across) / 3);
    // A 16 by 16 button leaves 10 by 10 pels, so an up arrow gets min(8, 4, 4) = 4 rows. The
    // (along - 1) / 2 term keeps the base of 2 * tip - 1 pels, here 7, inside the room.
    LONG tip = std::min({across - (small ? 1 : 2), (along - 1) / 2, cap});
    // Where the margin took all the room, a single pel still marks the arrow. With no room at all,
    // tip stays below 1 and the next line returns.
    if (tip < 1) tip = std::min<LONG>(1, across);
    if (tip < 1 || along < 1) return;
    LONG base = 2 * tip - 1;
    LONG colour = disabled ? dark : pm_theme_sys_color(SYSCLR_WINDOWTEXT);
    // Centres the glyph. Division rounds down, so an odd spare pel ends up at the right or top.
    LONG x0 = r.xLeft + (r.xRight - r.xLeft - (vertical ? base : tip)) / 2;
    LONG y0 = r.yBottom + (r.yTop - r.yBottom - (vertical ? tip : base)) / 2;
    for (LONG i = 0; i < tip; ++i) {
        // Each step loses one pel at both ends. With tip = 4 the lengths are 7, 5, 3 and 1, ending
        // in the point.
        LONG len = base - 2 * i;
        switch (direction) {
        // y grows upwards, so Up puts its widest row at the lowest y, while Down counts rows from
        // the top. Right and Left do the same with columns.
        case ScrollArrow::Up: fill(hps, x0 + i, y0 + i, x0 + i + len, y0 + i + 1, colour); break;
        case ScrollArrow::Down: fill(hps, x0 + i, y0 + tip - 1 - i, x0 + i + len, y0 + tip - i, colour); break;
        case ScrollArrow::Right: fill(hps, x0 + i, y0 + i, x0 + i + 1, y0 + i + len, colour); break;
        case ScrollArrow::Left: fill(hps, x0 + tip - 1 - i, y0 + i, x0 + tip - i, y0 + i + len, colour); break;
        }
    }
}

void drawScrollBarTrack(HPS hps, const RECTL& rect) {
    RgbScope scope(hps);
    fill(hps, rect.xLeft, rect.yBottom, rect.xRight, rect.yTop, pm_theme_sys_color(SYSCLR_SCROLLBAR));
    // Light halftone over the scroll bar colour gives the mixed shade, so the solid fill has to
    // come first.
    fillHalftone(hps, rect, pm_theme_sys_color(SYSCLR_BUTTONLIGHT));
}

// Uses the default look, so the thumb keeps a push button's outer pel in the background colour.
// The content rectangle is not needed.
void drawScrollBarThumb(HPS hps, const RECTL& rect) { drawButtonFace(hps, rect, ButtonLook{}, defaultButtonColors()); }

void drawTab(HPS hps, const RECTL& rect, const char* text, bool selected) {
    RgbScope scope(hps);
    LONG face = pm_theme_sys_color(SYSCLR_BUTTONMIDDLE), light = pm_theme_sys_color(SYSCLR_BUTTONLIGHT);
    LONG dark = pm_theme_sys_color(SYSCLR_BUTTONDARK);
    RECTL r = rect;
    // An unselected tab is two pels lower, which makes the selected one stand out above its
    // neighbours.
    if (!selected) r.yTop -= kTabBevel;
    fill(hps, r.xLeft, r.yBottom, r.xRight, r.yTop, face);
    // Top and sides only: the selected tab opens into its page.
    for (LONG i = 0; i < kTabBevel; ++i) {
        // The left column and top row are light and the right column is dark. The right column
        // stops below the top row of the same pass, so the upper-right corner stays light.
        fill(hps, r.xLeft + i, r.yBottom, r.xLeft + i + 1, r.yTop - i, light);
        fill(hps, r.xLeft + i, r.yTop - i - 1, r.xRight - i, r.yTop - i, light);
        fill(hps, r.xRight - i - 1, r.yBottom, r.xRight - i, r.yTop - i - 1, dark);
    }
    // This light line along the bottom closes an unselected tab off from the page; the selected
    // tab leaves it out.
    if (!selected) fill(hps, rect.xLeft, rect.yBottom, rect.xRight, rect.yBottom + 1, light);
    if (text) {
        // Based on r, not rect, so the label moves with the tab's top. In a tab 24 pels high the
        // text area is y 2 to 20 when unselected and 2 to 22 when selected.
        RECTL textRect = inset(r, kTabBevel);
        WinDrawText(hps, -1, text, &textRect, pm_theme_sys_color(SYSCLR_WINDOWTEXT), face,
                    DT_CENTER | DT_VCENTER | DT_MNEMONIC);
    }
}

LONG textHeight(HPS hps) {
    FONTMETRICS fm;
    // Callers get 0 when the metrics cannot be read, so a layout has to cope with a zero height.
    if (!GpiQueryFontMetrics(hps, sizeof fm, &fm)) return 0;
    return fm.lMaxBaselineExt;
}

}  // namespace pm::theme
