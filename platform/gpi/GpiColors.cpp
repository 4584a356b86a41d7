// Colours: index and RGB colour tables, mixes, attribute bundles. System
// colours come from the theme module.
#include <climits>

#include "controls/Theme.h"
#include "gpi/GpiObjects.h"

namespace pm::gpi {

// PM's default colour table; 0 and 7 follow the window colours.
static LONG defaultIndexColor(LONG index) {
    static const LONG table[16] = {
        0xFFFFFF, 0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF, 0xFFFF00, 0x000000,
        0x808080, 0x000080, 0x800000, 0x800080, 0x008000, 0x008080, 0x808000, 0xCCCCCC,
    };
    // These two are looked up on each call, so a theme change shows at once and the table's own
    // entries 0 and 7 are not used. The other entries are 0xRRGGBB: index 1 gives 0x0000FF, blue.
    // The index must lie in 0..15, which both callers ensure.
    if (index == CLR_BACKGROUND) return pm_theme_sys_color(SYSCLR_WINDOW);
    if (index == CLR_NEUTRAL) return pm_theme_sys_color(SYSCLR_WINDOWTEXT);
    return table[index];
}

static bool isSysColor(LONG c) { return c >= SYSCLR_SHADOWHILITEBGND && c <= SYSCLR_HELPHILITE; }

// Looks in the PS's own table first, so an entry there overrides the default of the same index,
// even 0 or 7. An index found in neither table falls back to the neutral colour instead of
// failing. A null PS has only the defaults.
static LONG indexColor(const PresSpace* ps, LONG index) {
    if (ps) {
        auto it = ps->attrs.colorTable.find(index);
        if (it != ps->attrs.colorTable.end()) return it->second;
    }
    if (index >= 0 && index < 16) return defaultIndexColor(index);
    return defaultIndexColor(CLR_NEUTRAL);
}

LONG resolveColor(const PresSpace* ps, LONG color, bool foreground) {
    switch (color) {
    // CLR_DEFAULT goes through the index lookup even in RGB mode, so it follows a private table
    // entry for the neutral or background index.
    case CLR_DEFAULT: return indexColor(ps, foreground ? CLR_NEUTRAL : CLR_BACKGROUND);
    case CLR_WHITE: return 0xFFFFFF;
    case CLR_BLACK: return 0x000000;
    default: break;
    }
    // Must come before the RGB and index cases, which would otherwise read a system colour's
    // number as an RGB value or a table index.
    if (isSysColor(color)) return pm_theme_sys_color(color);
    // The top byte is dropped, so 0x12345678 becomes 0x345678. A negative value is no RGB and goes
    // on to the index lookup.
    if (ps && ps->attrs.rgbMode && color >= 0) return color & 0xFFFFFF;
    return indexColor(ps, color);
}

void setSourceRGB(cairo_t* cr, LONG rgb) {
    // Cairo wants each channel in 0..1: 0xFF8000 becomes 1.0, about 0.502 and 0.
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

// Squared distance between two 0xRRGGBB colours, channel by channel. No root is taken because only
// the order matters: 0x0000FF against 0x000080 gives 127 * 127 = 16129. The largest result, black
// against white, is 195075.
static long distance(LONG a, LONG b) {
    long dr = ((a >> 16) & 0xFF) - ((b >> 16) & 0xFF);
    long dg = ((a >> 8) & 0xFF) - ((b >> 8) & 0xFF);
    long db = (a & 0xFF) - (b & 0xFF);
    return dr * dr + dg * dg + db * db;
}

LONG colorForRGB(const PresSpace& ps, LONG rgb) {
    if (ps.attrs.rgbMode) return rgb;
    LONG best = CLR_NEUTRAL;
    long bestDistance = LONG_MAX;
    auto consider = [&](LONG index, LONG value) {
        // The strict comparison lets the first of several equally near colours win: private
        // entries come before the defaults, and lower indexes before higher ones within each
        // group.
        long d = distance(value, rgb);
        if (d < bestDistance) {
            bestDistance = d;
            best = index;
        }
    };
    for (auto& [index, value] : ps.attrs.colorTable) consider(index, value);
    // A default index that the private table redefines is skipped, since resolving it would give
    // the private colour and not the default one.
    for (LONG i = 0; i < 16; ++i)
        if (!ps.attrs.colorTable.count(i)) consider(i, defaultIndexColor(i));
    return best;
}

// Maps many PM mixes onto few cairo operators. DIFFERENCE with a white source inverts what is
// there, and drawing it again restores it. MULTIPLY gives black under a black source and keeps the
// destination under a white one. Mixes not named here overpaint.
cairo_operator_t operatorForMix(LONG mix) {
    switch (mix) {
    case FM_XOR:
    case FM_INVERT:
    case FM_NOTXORSRC: return CAIRO_OPERATOR_DIFFERENCE;
    case FM_LEAVEALONE: return CAIRO_OPERATOR_DEST;
    case FM_AND:
    case FM_MASKSRCNOT: return CAIRO_OPERATOR_MULTIPLY;
    default: return CAIRO_OPERATOR_OVER;
    }
}

}  // namespace pm::gpi

using namespace pm::gpi;

BOOL APIENTRY GpiSetColor(HPS hps, LONG lColor) {
    PresSpace* ps = psOf(hps);
    if (!ps) return FALSE;
    // The value is stored as given and resolved only when something is drawn, so a later change of
    // colour table or RGB mode also changes what this colour means.
    ps->attrs.color = lColor;
    return TRUE;
}

LONG APIENTRY GpiQueryColor(HPS hps) {
    PresSpace* ps = psOf(hps);
    return ps ? ps->attrs.color : CLR_ERROR;
}

BOOL APIENTRY GpiSetBackColor(HPS hps, LONG lColor) {
    PresSpace* ps = psOf(hps);
    if (!ps) return FALSE;
    ps->attrs.backColor = lColor;
    return TRUE;
}

LONG APIENTRY GpiQueryBackColor(HPS hps) {
    PresSpace* ps = psOf(hps);
    return ps ? ps->attrs.backColor : CLR_ERROR;
}

BOOL APIENTRY GpiSetMix(HPS hps, LONG lMixMode) {
    PresSpace* ps = psOf(hps);
    if (!ps || lMixMode < FM_DEFAULT || lMixMode > FM_ONE) return FALSE;
    // The default is replaced here, so a GpiQueryMix after this call reports FM_OVERPAINT and not
    // FM_DEFAULT.
    ps->attrs.mix = lMixMode == FM_DEFAULT ? FM_OVERPAINT : lMixMode;
    return TRUE;
}

LONG APIENTRY GpiQueryMix(HPS hps) {
    PresSpace* ps = psOf(hps);
    return ps ? ps->attrs.mix : FM_ERROR;
}

BOOL APIENTRY GpiSetBackMix(HPS hps, LONG lMixMode) {
    PresSpace* ps = psOf(hps);
    if (!ps || lMixMode < BM_DEFAULT || lMixMode > BM_LEAVEALONE) return FALSE;
    ps->attrs.backMix = lMixMode == BM_DEFAULT ? BM_LEAVEALONE : lMixMode;
    return TRUE;
}

LONG APIENTRY GpiQueryBackMix(HPS hps) {
    PresSpace* ps = psOf(hps);
    return ps ? ps->attrs.backMix : BM_ERROR;
}

BOOL APIENTRY GpiCreateLogColorTable(HPS hps, ULONG flOptions, LONG lFormat, LONG lStart, LONG lCount,
                                     PLONG alTable) {
    PresSpace* ps = psOf(hps);
    if (!ps || lCount < 0 || (lCount > 0 && !alTable)) return FALSE;
    // Done before the format is looked at, so with LCOL_RESET new entries land in an empty table.
    // Without it they are merged into the existing one.
    if (flOptions & LCOL_RESET) {
        ps->attrs.colorTable.clear();
        ps->attrs.rgbMode = false;
    }
    switch (lFormat) {
    case LCOLF_DEFAULT:
        ps->attrs.colorTable.clear();
        ps->attrs.rgbMode = false;
        return TRUE;
    case LCOLF_RGB:
        // Only the mode changes. Table entries stay stored and count again once an index format
        // switches RGB mode off.
        ps->attrs.rgbMode = true;
        return TRUE;
    case LCOLF_CONSECRGB:
        if (lStart < 0) return FALSE;
        ps->attrs.rgbMode = false;
        // Consecutive indexes: lStart 16 with two values sets entries 16 and 17. The mask keeps
        // stored colours to 0xRRGGBB, as the distance search and the theme-free lookups expect.
        for (LONG i = 0; i < lCount; ++i) ps->attrs.colorTable[lStart + i] = alTable[i] & 0xFFFFFF;
        return TRUE;
    case LCOLF_INDRGB:
        // The array holds index and RGB pairs, so {20, 0xFF0000, 21, 0x00FF00} sets two entries,
        // and an odd count is refused before anything is stored.
        if (lCount % 2) return FALSE;
        ps->attrs.rgbMode = false;
        for (LONG i = 0; i + 1 < lCount; i += 2) {
            if (alTable[i] < 0) return FALSE;
            ps->attrs.colorTable[alTable[i]] = alTable[i + 1] & 0xFFFFFF;
        }
        return TRUE;
    default: return FALSE;
    }
}

LONG APIENTRY GpiQueryColorData(HPS hps, LONG lCount, PLONG alArray) {
    PresSpace* ps = psOf(hps);
    if (!ps || lCount < 0 || (lCount > 0 && !alArray)) return FALSE;
    LONG highest = 15;
    // The map is sorted by index, so its last key is the highest. A table whose highest entry is
    // 40 reports 40; one that ends at 9 still reports 15, because the defaults reach that far.
    if (!ps->attrs.colorTable.empty()) highest = std::max<LONG>(highest, ps->attrs.colorTable.rbegin()->first);
    LONG data[3] = {ps->attrs.rgbMode ? LCOLF_RGB : LCOLF_INDRGB, 0, ps->attrs.rgbMode ? 0xFFFFFF : highest};
    // Fills format, lowest index and highest index in that order, as far as the caller's count
    // allows. Elements past the third are left untouched.
    for (LONG i = 0; i < lCount && i < 3; ++i) alArray[i] = data[i];
    return TRUE;
}

LONG APIENTRY GpiQueryRGBColor(HPS hps, ULONG, LONG lColorIndex) {
    PresSpace* ps = psOf(hps);
    if (!ps) return GPI_ALTERROR;
    return resolveColor(ps, lColorIndex, true);
}

LONG APIENTRY GpiQueryColorIndex(HPS hps, ULONG, LONG lRgbColor) {
    PresSpace* ps = psOf(hps);
    if (!ps || lRgbColor < 0) return GPI_ALTERROR;
    // In RGB mode this returns the masked colour itself, otherwise the index of the nearest
    // colour.
    return colorForRGB(*ps, lRgbColor & 0xFFFFFF);
}

BOOL APIENTRY GpiSetAttrs(HPS hps, LONG lPrimType, ULONG flAttrMask, ULONG flDefMask, PVOID ppbunAttrs) {
    PresSpace* ps = psOf(hps);
    // A bundle is needed as soon as one selected attribute is not also in the default mask.
    // Selecting colour and type with only colour defaulted still needs it, for the type.
    if (!ps || (flAttrMask & ~flDefMask && !ppbunAttrs)) return FALSE;
    Attributes& a = ps->attrs;
    // A fresh object supplies the defaults, so they stay in step with the member initialisers of
    // Attributes.
    Attributes defaults;
    // Both arguments are evaluated before the choice is made, so the bundle's fields are read even
    // when the default wins. The zeroed bundle in each case below stands in for a null pointer for
    // that reason.
    auto pick = [&](ULONG bit, auto value, auto deflt) { return (flDefMask & bit) ? deflt : value; };
    switch (lPrimType) {
    case PRIM_LINE: {
        LINEBUNDLE empty{};
        const LINEBUNDLE& b = ppbunAttrs ? *static_cast<PLINEBUNDLE>(ppbunAttrs) : empty;
        // The PS holds one colour and one mix for lines, areas and text alike, so setting them for
        // one primitive type changes them for the others too.
        if (flAttrMask & LBB_COLOR) a.color = pick(LBB_COLOR, b.lColor, defaults.color);
        if (flAttrMask & LBB_MIX_MODE) a.mix = pick(LBB_MIX_MODE, (LONG)b.usMixMode, defaults.mix);
        // The width is 16.16 fixed point and its fraction is cut off: 0x00028000 (2.5) gives 2,
        // and anything below 1 gives 1.
        if (flAttrMask & LBB_WIDTH) a.lineWidth = pick(LBB_WIDTH, std::max<LONG>(1, b.fxWidth >> 16), 1);
        // Writes the same field as LBB_WIDTH, so the geometric width wins when both bits are set.
        if (flAttrMask & LBB_GEOM_WIDTH) a.lineWidth = pick(LBB_GEOM_WIDTH, std::max<LONG>(1, b.lGeomWidth), 1);
        if (flAttrMask & LBB_TYPE) a.lineType = pick(LBB_TYPE, (LONG)b.usType, defaults.lineType);
        return TRUE;
    }
    case PRIM_AREA: {
        AREABUNDLE empty{};
        const AREABUNDLE& b = ppbunAttrs ? *static_cast<PAREABUNDLE>(ppbunAttrs) : empty;
        if (flAttrMask & ABB_COLOR) a.color = pick(ABB_COLOR, b.lColor, defaults.color);
        if (flAttrMask & ABB_BACK_COLOR) a.backColor = pick(ABB_BACK_COLOR, b.lBackColor, defaults.backColor);
        if (flAttrMask & ABB_MIX_MODE) a.mix = pick(ABB_MIX_MODE, (LONG)b.usMixMode, defaults.mix);
        if (flAttrMask & ABB_BACK_MIX_MODE)
            a.backMix = pick(ABB_BACK_MIX_MODE, (LONG)b.usBackMixMode, defaults.backMix);
        if (flAttrMask & ABB_SYMBOL) a.pattern = pick(ABB_SYMBOL, (LONG)b.usSymbol, defaults.pattern);
        if (flAttrMask & ABB_REF_POINT) a.refPoint = pick(ABB_REF_POINT, b.ptlRefPoint, defaults.refPoint);
        return TRUE;
    }
    case PRIM_CHAR: {
        CHARBUNDLE empty{};
        const CHARBUNDLE& b = ppbunAttrs ? *static_cast<PCHARBUNDLE>(ppbunAttrs) : empty;
        if (flAttrMask & CBB_COLOR) a.color = pick(CBB_COLOR, b.lColor, defaults.color);
        if (flAttrMask & CBB_BACK_COLOR) a.backColor = pick(CBB_BACK_COLOR, b.lBackColor, defaults.backColor);
        if (flAttrMask & CBB_MIX_MODE) a.mix = pick(CBB_MIX_MODE, (LONG)b.usMixMode, defaults.mix);
        if (flAttrMask & CBB_BACK_MIX_MODE)
            a.backMix = pick(CBB_BACK_MIX_MODE, (LONG)b.usBackMixMode, defaults.backMix);
        if (flAttrMask & CBB_SET) a.charSet = pick(CBB_SET, (LONG)b.usSet, defaults.charSet);
        // Only the whole part of the cell height is kept. The default of 0 selects the font's own
        // size.
        if (flAttrMask & CBB_BOX) a.charBoxHeight = pick(CBB_BOX, (LONG)(b.sizfxCell.cy >> 16), 0);
        return TRUE;
    }
    default: return FALSE;
    }
}
