// Regions as lists of disjoint rectangles, and clipping to them.
#include <algorithm>
#include <set>

#include "gpi/GpiObjects.h"

namespace pm::gpi {

// Represents a region as a list of rectangles that include their left and bottom edges but not
// their right and top ones, so neighbours can touch without sharing a point. Caller input goes
// through normalised, which orders the corners and drops empty rectangles, and set operations go
// through combineRects, which returns a fresh list. The Gpi calls find regions by handle, and
// several report the shape of the result through complexity. A presentation space stores just the
// handle of its clip region, so a change to that region shows the next time prepare runs.
static bool nonEmpty(const RECTL& r) { return r.xRight > r.xLeft && r.yTop > r.yBottom; }

static bool inside(const std::vector<RECTL>& rects, LONG x, LONG y) {
    for (const RECTL& r : rects)
        if (x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop) return true;
    return false;
}

// Cuts the plane along every edge of both operands and keeps the cells
// the operation selects; cells are merged along each band, then bands
// with the same spans are merged upwards.
std::vector<RECTL> combineRects(const std::vector<RECTL>& a, const std::vector<RECTL>& b, LONG mode) {
    // The sets sort the edges and drop repeats, so no cell has zero width or height. For a =
    // {0,0,10,10} and b = {5,0,15,10}, vx is 0, 5, 10, 15 and vy is 0, 10: three cells in one
    // band.
    std::set<LONG> xs, ys;
    for (const auto* list : {&a, &b})
        for (const RECTL& r : *list) {
            xs.insert(r.xLeft);
            xs.insert(r.xRight);
            ys.insert(r.yBottom);
            ys.insert(r.yTop);
        }
    std::vector<LONG> vx(xs.begin(), xs.end()), vy(ys.begin(), ys.end());
    std::vector<std::vector<RECTL>> bands;
    for (size_t j = 0; j + 1 < vy.size(); ++j) {
        std::vector<RECTL> band;
        for (size_t i = 0; i + 1 < vx.size(); ++i) {
            // No operand edge runs through a cell, so its lower left corner answers for the whole
            // cell.
            bool ina = inside(a, vx[i], vy[j]), inb = inside(b, vx[i], vy[j]);
            bool keep = false;
            // In the example above OR keeps all three cells, AND the middle one, XOR the outer two
            // and DIFF the first. An unlisted mode keeps nothing.
            switch (mode) {
            case CRGN_OR: keep = ina || inb; break;
            case CRGN_AND: keep = ina && inb; break;
            case CRGN_XOR: keep = ina != inb; break;
            case CRGN_DIFF: keep = ina && !inb; break;
            case CRGN_COPY: keep = ina; break;
            }
            if (!keep) continue;
            // Touching cells grow into one rectangle: OR gives {0,0,15,10}, while XOR has a gap
            // from 5 to 10 and so gives two.
            if (!band.empty() && band.back().xRight == vx[i]) band.back().xRight = vx[i + 1];
            else band.push_back(RECTL{vx[i], vy[j], vx[i + 1], vy[j + 1]});
        }
        if (band.empty()) continue;
        if (!bands.empty()) {
            std::vector<RECTL>& below = bands.back();
            // Bands without cells are skipped, so the band below may not be adjacent; the height
            // test keeps equal spans apart when there is a gap. Rectangles of one band share
            // yBottom and yTop, so the first speaks for the band.
            bool same = below.size() == band.size() && below[0].yTop == band[0].yBottom;
            for (size_t k = 0; same && k < band.size(); ++k)
                same = below[k].xLeft == band[k].xLeft && below[k].xRight == band[k].xRight;
            if (same) {
                // {0,0,10,10} with {0,10,10,20} above it ends as the single {0,0,10,20}, which
                // complexity reports as RGN_RECT.
                for (RECTL& r : below) r.yTop = band[0].yTop;
                continue;
            }
        }
        bands.push_back(std::move(band));
    }
    std::vector<RECTL> out;
    for (auto& band : bands) out.insert(out.end(), band.begin(), band.end());
    return out;
}

void regionToPath(cairo_t* cr, const std::vector<RECTL>& rects) {
    // An empty list leaves an empty path, so clipping to it hides everything. The coordinates are
    // PS units and need the PM matrix set beforehand.
    cairo_new_path(cr);
    for (const RECTL& r : rects)
        if (nonEmpty(r)) cairo_rectangle(cr, r.xLeft, r.yBottom, r.xRight - r.xLeft, r.yTop - r.yBottom);
}

static LONG complexity(const Region& r) {
    if (r.rects.empty()) return RGN_NULL;
    return r.rects.size() == 1 ? RGN_RECT : RGN_COMPLEX;
}

static std::vector<RECTL> normalised(LONG count, const RECTL* rects) {
    std::vector<RECTL> out;
    for (LONG i = 0; i < count; ++i) {
        RECTL r = rects[i];
        // Corners may come in either order: {10,10,0,0} becomes {0,0,10,10}, where nonEmpty would
        // otherwise drop it.
        if (r.xLeft > r.xRight) std::swap(r.xLeft, r.xRight);
        if (r.yBottom > r.yTop) std::swap(r.yBottom, r.yTop);
        if (nonEmpty(r)) out.push_back(r);
    }
    // Overlapping input rectangles become disjoint.
    return out.size() > 1 ? combineRects(out, {}, CRGN_OR) : out;
}

}  // namespace pm::gpi

using namespace pm::gpi;

HRGN APIENTRY GpiCreateRegion(HPS, LONG lCount, PRECTL arclRectangles) {
    // A count of 0 is valid, even with a null array, and makes an empty region.
    if (lCount < 0 || (lCount > 0 && !arclRectangles)) return 0;
    auto region = std::make_unique<Region>();
    region->rects = normalised(lCount, arclRectangles);
    return regions().add(std::move(region));
}

BOOL APIENTRY GpiDestroyRegion(HPS hps, HRGN hrgn) {
    // A region in use as a clip region belongs to its presentation space.
    bool inUse = false;
    presSpaces().forEach([&](HPS, PresSpace& ps) { inUse = inUse || ps.attrs.clipRegion == hrgn; });
    if (inUse) return FALSE;
    return regions().remove(hrgn) ? TRUE : FALSE;
}

BOOL APIENTRY GpiSetRegion(HPS, HRGN hrgn, LONG lCount, PRECTL arclRectangles) {
    Region* r = regions().find(hrgn);
    if (!r || lCount < 0 || (lCount > 0 && !arclRectangles)) return FALSE;
    r->rects = normalised(lCount, arclRectangles);
    return TRUE;
}

LONG APIENTRY GpiCombineRegion(HPS, HRGN hrgnDest, HRGN hrgnSrc1, HRGN hrgnSrc2, LONG lMode) {
    Region* dest = regions().find(hrgnDest);
    Region* a = regions().find(hrgnSrc1);
    // CRGN_COPY uses hrgnSrc1 alone, so hrgnSrc2 is not looked up and need not be valid.
    Region* b = lMode == CRGN_COPY ? nullptr : regions().find(hrgnSrc2);
    if (!dest || !a || (lMode != CRGN_COPY && !b)) return RGN_ERROR;
    if (lMode != CRGN_OR && lMode != CRGN_AND && lMode != CRGN_XOR && lMode != CRGN_DIFF && lMode != CRGN_COPY)
        return RGN_ERROR;
    // The result is complete before it is assigned, so dest may also be one of the sources.
    dest->rects = combineRects(a->rects, b ? b->rects : std::vector<RECTL>{}, lMode);
    return complexity(*dest);
}

LONG APIENTRY GpiQueryRegionBox(HPS, HRGN hrgn, PRECTL prclBound) {
    Region* r = regions().find(hrgn);
    if (!r || !prclBound) return RGN_ERROR;
    RECTL box{0, 0, 0, 0};
    for (size_t i = 0; i < r->rects.size(); ++i) {
        const RECTL& q = r->rects[i];
        // Starting from the first rectangle keeps the zero box out of the result: a lone
        // {5,5,10,10} would otherwise stretch to {0,0,10,10}. An empty region returns the zero box
        // and RGN_NULL.
        if (i == 0) box = q;
        box.xLeft = std::min(box.xLeft, q.xLeft);
        box.yBottom = std::min(box.yBottom, q.yBottom);
        box.xRight = std::max(box.xRight, q.xRight);
        box.yTop = std::max(box.yTop, q.yTop);
    }
    *prclBound = box;
    return complexity(*r);
}

LONG APIENTRY GpiPtInRegion(HPS, HRGN hrgn, PPOINTL pptlPoint) {
    Region* r = regions().find(hrgn);
    if (!r || !pptlPoint) return PRGN_ERROR;
    return inside(r->rects, pptlPoint->x, pptlPoint->y) ? PRGN_INSIDE : PRGN_OUTSIDE;
}

LONG APIENTRY GpiSetClipRegion(HPS hps, HRGN hrgn, HRGN* phrgnOld) {
    PresSpace* ps = psOf(hps);
    if (!ps) return RGN_ERROR;
    Region* r = nullptr;
    if (hrgn) {
        r = regions().find(hrgn);
        if (!r) return RGN_ERROR;
        bool elsewhere = false;
        // A region can be the current clip of one space at a time, since a space may remove its
        // clip region when it replaces it.
        presSpaces().forEach([&](HPS other, PresSpace& o) {
            elsewhere = elsewhere || (other != hps && o.attrs.clipRegion == hrgn);
        });
        if (elsewhere) return RGN_ERROR;
    }
    HRGN old = ps->attrs.clipRegion;
    ps->attrs.clipRegion = hrgn;
    // A caller that passes phrgnOld receives the old region and becomes responsible for destroying
    // it.
    if (phrgnOld) *phrgnOld = old;
    else if (old && old != hrgn && !heldBySave(*ps, old)) regions().remove(old);  // nobody can reach it any more
    if (!r) return RGN_RECT;  // no clip region: clipped to the window only
    return complexity(*r);
}

LONG APIENTRY GpiIntersectClipRectangle(HPS hps, PRECTL prclRectangle) {
    PresSpace* ps = psOf(hps);
    if (!ps || !prclRectangle) return RGN_ERROR;
    std::vector<RECTL> rect = normalised(1, prclRectangle);
    Region* current = regions().find(ps->attrs.clipRegion);
    // Without a clip region the whole space is the starting clip: in a 100 by 50 space
    // {-10,10,40,80} gives {0,10,40,50}. An empty rectangle gives a region with no rectangles,
    // which hides all drawing.
    std::vector<RECTL> base = current ? current->rects : std::vector<RECTL>{RECTL{0, 0, ps->size.cx, ps->size.cy}};
    auto result = combineRects(base, rect, CRGN_AND);
    // A clip that a saved state names is replaced, not changed, so that
    // restoring that state brings the old clip back.
    if (current && !heldBySave(*ps, ps->attrs.clipRegion)) {
        current->rects = std::move(result);
        return complexity(*current);
    }
    auto region = std::make_unique<Region>();
    region->rects = std::move(result);
    LONG c = complexity(*region);
    ps->attrs.clipRegion = regions().add(std::move(region));
    return c;
}
