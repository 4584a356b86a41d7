// Areas and fill patterns: GpiBeginArea/GpiEndArea and the PATSYM_*
// patterns, which are 8 by 8 pel masks anchored to the device.
#include <cmath>

#include "gpi/GpiObjects.h"
#include "gpi/GpiPaths.h"

namespace pm::gpi {

// Turns the current pattern attributes into a cairo source and fills areas with it. patternBit
// decides for each pel of an 8 by 8 tile whether it takes the foreground, and areaSource builds a
// repeating pattern from those answers, or a plain colour where no tile is needed. GpiBeginArea
// opens an area in the presentation space and empties its list of figures; GpiEndArea takes the
// collected figures, fills them and draws the outline if asked. The two calls must alternate,
// which the inArea flag enforces.
static bool patternBit(LONG symbol, int x, int y) {
    static const int bayer[8][8] = {
        {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
        {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
        {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21},
    };
    // Each is constant along one diagonal direction. The mask also works for negative differences:
    // x = 0, y = 1 gives -1 & 3 = 3. Periods of 4 divide the tile's 8, so the lines continue
    // across tile edges.
    int d1 = (x + y) & 3, d2 = (x - y) & 3;
    switch (symbol) {
    case PATSYM_VERT: return x % 4 == 0;
    case PATSYM_HORIZ: return y % 4 == 0;
    case PATSYM_DIAG1: return d1 == 0;
    case PATSYM_DIAG2: return d1 < 2;
    case PATSYM_DIAG3: return d2 == 0;
    case PATSYM_DIAG4: return d2 < 2;
    case PATSYM_HALFTONE: return ((x + y) & 1) == 0;
    case PATSYM_HATCH: return x % 4 == 0 || y % 4 == 0;
    case PATSYM_DIAGHATCH: return d1 == 0 || d2 == 0;
    // The table holds 0 to 63 once each, so the threshold is the number of pels set: 64 * 8 / 9 =
    // 56 for DENSE1 and 64 / 9 = 7 for DENSE8. Symbols outside the range come out solid.
    default:
        // DENSE1 is nearly solid, DENSE8 nearly empty.
        if (symbol >= PATSYM_DENSE1 && symbol <= PATSYM_DENSE8) return bayer[y][x] < 64 * (9 - symbol) / 9;
        return true;
    }
}

// ARGB32 holds premultiplied colour; with alpha at 255 the components need no scaling.
static uint32_t opaque(LONG rgb) { return 0xFF000000u | (uint32_t)(rgb & 0xFFFFFF); }

// Returns a new pattern that the caller must destroy, or nullptr when there is nothing to paint:
// an empty pattern with a background mix other than BM_OVERPAINT.
cairo_pattern_t* areaSource(PresSpace& ps) {
    LONG fg = resolveColor(&ps, ps.attrs.color, true);
    LONG bg = resolveColor(&ps, ps.attrs.backColor, false);
    bool paintBack = ps.attrs.backMix == BM_OVERPAINT;
    LONG symbol = ps.attrs.pattern;
    auto solid = [](LONG rgb) {
        return cairo_pattern_create_rgb(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
    };
    if (symbol == PATSYM_SOLID || symbol == PATSYM_DEFAULT) return solid(fg);
    if (symbol == PATSYM_NOSHADE || symbol == PATSYM_BLANK) return paintBack ? solid(bg) : nullptr;
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_surface_flush(tile);
    uint8_t* data = cairo_image_surface_get_data(tile);
    // The stride is in bytes, so rows are stepped on the byte pointer before the cast to pixels.
    int stride = cairo_image_surface_get_stride(tile);
    for (int y = 0; y < 8; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        // A clear pel is fully transparent unless the background is painted, so what lies below
        // shows through.
        for (int x = 0; x < 8; ++x) row[x] = patternBit(symbol, x, y) ? opaque(fg) : (paintBack ? opaque(bg) : 0);
    }
    // Tells cairo that the pixels were changed behind its back.
    cairo_surface_mark_dirty(tile);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
    // The pattern holds its own reference, so the tile lives until the pattern is destroyed.
    cairo_surface_destroy(tile);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    // Keeps pels sharp instead of blending neighbouring ones.
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    // Pattern space = device pixels, so patterns line up across calls.
    cairo_matrix_t userToDevice;
    cairo_get_matrix(ps.cr, &userToDevice);
    // A pattern matrix leads from user space to pattern space, so the current user-to-device
    // matrix makes one tile pel one device pixel. The matrix in ps.cr must be the one later used
    // for painting.
    cairo_pattern_set_matrix(pattern, &userToDevice);
    return pattern;
}

}  // namespace pm::gpi

using namespace pm::gpi;

BOOL APIENTRY GpiSetPattern(HPS hps, LONG lPatternSymbol) {
    PresSpace* ps = psOf(hps);
    if (!ps) return FALSE;
    bool known = (lPatternSymbol >= PATSYM_DEFAULT && lPatternSymbol <= PATSYM_DIAGHATCH) ||
                 lPatternSymbol == PATSYM_BLANK;
    if (!known) return FALSE;
    // The default is stored as solid, so GpiQueryPattern reports PATSYM_SOLID after it.
    ps->attrs.pattern = lPatternSymbol == PATSYM_DEFAULT ? PATSYM_SOLID : lPatternSymbol;
    return TRUE;
}

LONG APIENTRY GpiQueryPattern(HPS hps) {
    PresSpace* ps = psOf(hps);
    return ps ? ps->attrs.pattern : PATSYM_ERROR;
}

BOOL APIENTRY GpiBeginArea(HPS hps, ULONG flOptions) {
    PresSpace* ps = psOf(hps);
    if (!ps || ps->inArea) return FALSE;
    ps->inArea = true;
    ps->areaOptions = flOptions;
    ps->areaFigures.clear();
    return TRUE;
}

LONG APIENTRY GpiEndArea(HPS hps) {
    PresSpace* ps = psOf(hps);
    if (!ps || !ps->inArea) return GPI_ERROR;
    // The area is closed before anything can fail, so an error here does not block the next
    // GpiBeginArea.
    ps->inArea = false;
    auto figures = std::move(ps->areaFigures);
    // A moved-from vector may hold anything; clearing it gives a known empty list.
    ps->areaFigures.clear();
    if (!ps->cr) return GPI_ERROR;
    prepare(*ps);
    cairo_t* cr = ps->cr;
    auto buildPath = [&] {
        cairo_new_path(cr);
        for (const auto& figure : figures) {
            // A single point encloses nothing.
            if (figure.size() < 2) continue;
            // Half a unit moves the corner to the middle of the pel: at unit scale, a line of
            // width 1 through 3.5 covers the pel from 3 to 4 exactly.
            cairo_move_to(cr, figure[0][0] + 0.5, figure[0][1] + 0.5);
            for (size_t i = 1; i < figure.size(); ++i) cairo_line_to(cr, figure[i][0] + 0.5, figure[i][1] + 0.5);
            cairo_close_path(cr);
        }
    };
    if (cairo_pattern_t* source = areaSource(*ps)) {
        buildPath();
        // With even-odd, a part enclosed twice stays empty; with winding it is filled if both
        // outlines run the same way.
        cairo_set_fill_rule(cr, (ps->areaOptions & BA_WINDING) ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        cairo_set_source(cr, source);
        // Keeps the path for the stroke below, which uses the same source.
        cairo_fill_preserve(cr);
        // The boundary pels belong to the area.
        cairo_set_dash(cr, nullptr, 0, 0);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        cairo_pattern_destroy(source);
        // Later fills on this context would otherwise inherit even-odd.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    }
    if ((ps->areaOptions & BA_BOUNDARY) && applyLineAttributes(*ps)) {
        // cairo_stroke above consumed the path, and after a null source none was built.
        buildPath();
        cairo_stroke(cr);
    }
    return GPI_OK;
}
