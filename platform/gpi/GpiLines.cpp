// Lines, boxes, arcs and pels. Lines run through pel centres and include
// both end points, as PM draws them.
#include <algorithm>
#include <cmath>

#include "gpi/GpiObjects.h"
#include "gpi/GpiPaths.h"

namespace pm::gpi {

// Sets up dash, width, caps, joins and colour for the next stroke and needs a cairo context. An
// invisible line returns false before anything is set, so callers must then skip the stroke.
bool applyLineAttributes(PresSpace& ps) {
    cairo_t* cr = ps.cr;
    const double px = 1.0;  // one PM unit
    switch (ps.attrs.lineType) {
    case LINETYPE_INVISIBLE: return false;
    case LINETYPE_DOT: {
        // Lengths alternate between on and off, here one unit drawn and two left out. They do not
        // grow with the line width.
        static const double d[] = {1, 2};
        cairo_set_dash(cr, d, 2, 0);
        break;
    }
    case LINETYPE_SHORTDASH: {
        static const double d[] = {3, 3};
        cairo_set_dash(cr, d, 2, 0);
        break;
    }
    case LINETYPE_DASHDOT: {
        static const double d[] = {4, 2, 1, 2};
        cairo_set_dash(cr, d, 4, 0);
        break;
    }
    case LINETYPE_DOUBLEDOT: {
        static const double d[] = {1, 1, 1, 3};
        cairo_set_dash(cr, d, 4, 0);
        break;
    }
    case LINETYPE_LONGDASH: {
        static const double d[] = {6, 3};
        cairo_set_dash(cr, d, 2, 0);
        break;
    }
    case LINETYPE_DASHDOUBLEDOT: {
        static const double d[] = {4, 2, 1, 1, 1, 2};
        cairo_set_dash(cr, d, 6, 0);
        break;
    }
    case LINETYPE_ALTERNATE: {
        static const double d[] = {1, 1};
        cairo_set_dash(cr, d, 2, 0);
        break;
    }
    // Clears any dash pattern an earlier line left in the context.
    default: cairo_set_dash(cr, nullptr, 0, 0); break;
    }
    cairo_set_line_width(cr, px * std::max<LONG>(1, ps.attrs.lineWidth));
    // Butt caps add nothing past the end points. strokePolyline lengthens its ends itself, so
    // square caps would make lines too long and would also widen each dash.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    setSourceRGB(cr, resolveColor(&ps, ps.attrs.color, true));
    return true;
}

// An open polyline through pel centres, lengthened by half a pel at both
// ends so that the end pels are covered.
void strokePolyline(PresSpace& ps, const std::vector<POINTL>& points) {
    if (points.empty()) return;
    prepare(ps);
    if (!applyLineAttributes(ps)) return;
    cairo_t* cr = ps.cr;
    // When all points coincide there is no direction to lengthen the line in, so the single pel is
    // filled, in the colour that applyLineAttributes has just set.
    if (points.size() == 1 || std::all_of(points.begin(), points.end(), [&](const POINTL& p) {
            return p.x == points[0].x && p.y == points[0].y;
        })) {
        cairo_rectangle(cr, points[0].x, points[0].y, 1, 1);
        cairo_fill(cr);
        return;
    }
    // Gives the centre of the pel `to`, pushed half a pel further away from `from`. For a line
    // from (0,0) to (10,0) the ends come out at x = 0 and x = 11, which covers pels 0 to 10 in
    // full.
    auto extended = [](const POINTL& from, const POINTL& to, double& x, double& y) {
        double dx = to.x - from.x, dy = to.y - from.y, len = std::hypot(dx, dy);
        x = to.x + 0.5 + (len > 0 ? 0.5 * dx / len : 0);
        y = to.y + 0.5 + (len > 0 ? 0.5 * dy / len : 0);
    };
    size_t n = points.size();
    double x, y;
    // Skips repeats of the first point, as a segment of no length gives no direction. For A, A, B
    // the start is lengthened away from B. The check above ensures that a differing point exists.
    size_t second = 1;
    while (second < n - 1 && points[second].x == points[0].x && points[second].y == points[0].y) ++second;
    extended(points[second], points[0], x, y);
    cairo_move_to(cr, x, y);
    for (size_t i = 1; i + 1 < n; ++i) cairo_line_to(cr, points[i].x + 0.5, points[i].y + 0.5);
    // The same search from the other end, for the last point that differs from the end point.
    size_t before = n - 2;
    while (before > 0 && points[before].x == points[n - 1].x && points[before].y == points[n - 1].y) --before;
    extended(points[before], points[n - 1], x, y);
    cairo_line_to(cr, x, y);
    cairo_stroke(cr);
}

// Appends `to` to the open figure. `from` is used only to start a new one; while a figure is open
// it is ignored, because the previous call has already stored that point.
void addAreaPoint(PresSpace& ps, const POINTL& from, const POINTL& to) {
    if (ps.areaFigures.empty() || ps.areaFigures.back().empty())
        ps.areaFigures.push_back({{(double)from.x, (double)from.y}});
    ps.areaFigures.back().push_back({(double)to.x, (double)to.y});
}

// A figure is closed by putting an empty one behind it, which makes the next addAreaPoint start
// afresh. Closing twice adds nothing, but the list can hold empty figures, and code that walks it
// must allow for them.
void closeAreaFigure(PresSpace& ps) {
    if (!ps.areaFigures.empty() && !ps.areaFigures.back().empty()) ps.areaFigures.push_back({});
}

// The outline path of a box from corner to corner, both included; rounded
// by the corner ellipse's full width and height. `inset` 0.5 runs through
// the pel centres of the edge (for outlines), 0 along its outer edges.
void boxPath(cairo_t* cr, LONG x0, LONG y0, LONG x1, LONG y1, LONG hRound, LONG vRound, double inset) {
    // The far edge gets 1 added because the corner pel belongs to the box. Corners at x = 2 and x
    // = 5 span 2 to 6 with inset 0, and 2.5 to 5.5 with inset 0.5.
    double left = std::min(x0, x1) + inset, right = std::max(x0, x1) + 1 - inset;
    double bottom = std::min(y0, y1) + inset, top = std::max(y0, y1) + 1 - inset;
    // The rounding values are full widths, so they are halved, then limited to half the box so
    // that opposite corners cannot overlap.
    double rx = std::min(std::abs(hRound) / 2.0, (right - left) / 2), ry = std::min(std::abs(vRound) / 2.0, (top - bottom) / 2);
    // Keeps the first arc from being joined by a line to a point left from earlier path work.
    cairo_new_sub_path(cr);
    if (rx <= 0 || ry <= 0) {
        cairo_rectangle(cr, left, bottom, right - left, top - bottom);
        return;
    }
    // Draws a quarter of a unit circle scaled to the two radii. The scale is undone before the
    // caller strokes, so the pen keeps an even width.
    auto corner = [&](double cx, double cy, double a0, double a1) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        cairo_arc(cr, 0, 0, 1, a0, a1);
        cairo_restore(cr);
    };
    // The corners run from bottom right counterclockwise with y pointing up. cairo_arc joins each
    // arc to the end of the one before, which draws the straight sides, so this order matters.
    corner(right - rx, bottom + ry, -M_PI / 2, 0);
    corner(right - rx, top - ry, 0, M_PI / 2);
    corner(left + rx, top - ry, M_PI / 2, M_PI);
    corner(left + rx, bottom + ry, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

}  // namespace pm::gpi

using namespace pm::gpi;

BOOL APIENTRY GpiMove(HPS hps, PPOINTL pptlPoint) {
    PresSpace* ps = psOf(hps);
    if (!ps || !pptlPoint) return FALSE;
    // Inside an area a move ends the current figure, and the next line starts a new one at the new
    // position.
    if (ps->inArea) closeAreaFigure(*ps);
    ps->attrs.position = *pptlPoint;
    return TRUE;
}

BOOL APIENTRY GpiSetCurrentPosition(HPS hps, PPOINTL pptlPoint) { return GpiMove(hps, pptlPoint); }

BOOL APIENTRY GpiQueryCurrentPosition(HPS hps, PPOINTL pptlPoint) {
    PresSpace* ps = psOf(hps);
    if (!ps || !pptlPoint) return FALSE;
    *pptlPoint = ps->attrs.position;
    return TRUE;
}

LONG APIENTRY GpiPolyLine(HPS hps, LONG lCount, PPOINTL aptlPoints) {
    PresSpace* ps = psOf(hps);
    if (!ps || lCount < 0 || (lCount > 0 && !aptlPoints)) return GPI_ERROR;
    if (lCount == 0) return GPI_OK;
    if (ps->inArea) {
        // In an area the points are only recorded, so this works without a cairo context. Nothing
        // is drawn here.
        POINTL from = ps->attrs.position;
        for (LONG i = 0; i < lCount; ++i) {
            addAreaPoint(*ps, from, aptlPoints[i]);
            from = aptlPoints[i];
        }
    } else if (ps->cr) {
        std::vector<POINTL> points;
        points.reserve(lCount + 1);
        // The line starts at the current position, so the list holds one point more than the
        // caller passed.
        points.push_back(ps->attrs.position);
        points.insert(points.end(), aptlPoints, aptlPoints + lCount);
        strokePolyline(*ps, points);
    }
    // Moves on even when there is no context to draw in, so that following calls continue from the
    // right place.
    ps->attrs.position = aptlPoints[lCount - 1];
    return GPI_OK;
}

// A null end point is passed on as count -1, which GpiPolyLine refuses. A count of 0 would return
// GPI_OK.
LONG APIENTRY GpiLine(HPS hps, PPOINTL pptlEndPoint) { return GpiPolyLine(hps, pptlEndPoint ? 1 : -1, pptlEndPoint); }

BOOL APIENTRY GpiSetLineType(HPS hps, LONG lLineType) {
    PresSpace* ps = psOf(hps);
    if (!ps || lLineType < LINETYPE_DEFAULT || lLineType > LINETYPE_ALTERNATE) return FALSE;
    ps->attrs.lineType = lLineType == LINETYPE_DEFAULT ? LINETYPE_SOLID : lLineType;
    return TRUE;
}

LONG APIENTRY GpiQueryLineType(HPS hps) {
    PresSpace* ps = psOf(hps);
    return ps ? ps->attrs.lineType : LINETYPE_ERROR;
}

BOOL APIENTRY GpiSetLineWidth(HPS hps, FIXED fxLineWidth) {
    PresSpace* ps = psOf(hps);
    if (!ps || fxLineWidth < 0) return FALSE;
    // Rounds 16.16 fixed point to the nearest whole width, at least 1: 0x00018000 (1.5) gives 2
    // and 0x00014000 (1.25) gives 1.
    ps->attrs.lineWidth = fxLineWidth == LINEWIDTH_DEFAULT ? 1 : std::max<LONG>(1, (fxLineWidth + 0x8000) >> 16);
    return TRUE;
}

BOOL APIENTRY GpiSetLineWidthGeom(HPS hps, LONG lLineWidth) {
    PresSpace* ps = psOf(hps);
    if (!ps || lLineWidth < 0) return FALSE;
    // Shares its field with GpiSetLineWidth, so whichever was called last decides.
    ps->attrs.lineWidth = std::max<LONG>(1, lLineWidth);
    return TRUE;
}

LONG APIENTRY GpiBox(HPS hps, LONG lControl, PPOINTL pptlPoint, LONG lHRound, LONG lVRound) {
    PresSpace* ps = psOf(hps);
    if (!ps || !pptlPoint || lControl < DRO_FILL || lControl > DRO_OUTLINEFILL) return GPI_ERROR;
    POINTL a = ps->attrs.position, b = *pptlPoint;
    if (ps->inArea) {
        // The box becomes a figure of its own: any open figure is closed first, then the corners
        // are added in order round the box. The current position stays where it was, here and when
        // drawing.
        closeAreaFigure(*ps);
        POINTL c{b.x, a.y}, d{a.x, b.y};
        addAreaPoint(*ps, a, c);
        addAreaPoint(*ps, c, b);
        addAreaPoint(*ps, b, d);
        closeAreaFigure(*ps);
        return GPI_OK;
    }
    if (!ps->cr) return GPI_ERROR;
    prepare(*ps);
    cairo_t* cr = ps->cr;
    if (lControl & DRO_FILL) {
        if (cairo_pattern_t* source = areaSource(*ps)) {
            boxPath(cr, a.x, a.y, b.x, b.y, lHRound, lVRound, 0);
            // Cairo takes its own reference to the source, so the one from areaSource is released
            // after the fill.
            cairo_set_source(cr, source);
            cairo_fill(cr);
            cairo_pattern_destroy(source);
        }
    }
    if ((lControl & DRO_OUTLINE) && applyLineAttributes(*ps)) {
        // Moving the path in by half the line width keeps the whole stroke inside the box. With
        // width 3 and corners at 2 and 5 the path runs from 3.5 to 4.5, and the stroke covers 2 to
        // 6.
        double half = 0.5 * std::max<LONG>(1, ps->attrs.lineWidth);
        boxPath(cr, a.x, a.y, b.x, b.y, lHRound, lVRound, half);
        cairo_stroke(cr);
    }
    return GPI_OK;
}

BOOL APIENTRY GpiSetArcParams(HPS hps, PARCPARAMS parcpArcParams) {
    PresSpace* ps = psOf(hps);
    if (!ps || !parcpArcParams) return FALSE;
    ps->attrs.arc = *parcpArcParams;
    return TRUE;
}

LONG APIENTRY GpiFullArc(HPS hps, LONG lControl, FIXED fxMultiplier) {
    PresSpace* ps = psOf(hps);
    if (!ps || lControl < DRO_FILL || lControl > DRO_OUTLINEFILL || fxMultiplier < 0) return GPI_ERROR;
    // The multiplier is 16.16 fixed point: 0x00018000 is 1.5, so an lP of 10 gives a horizontal
    // radius of 15.
    double m = fxMultiplier / 65536.0;
    double rx = std::abs(ps->attrs.arc.lP) * m, ry = std::abs(ps->attrs.arc.lQ) * m;
    double cx = ps->attrs.position.x + 0.5, cy = ps->attrs.position.y + 0.5;
    if (ps->inArea) {
        closeAreaFigure(*ps);
        std::vector<std::array<double, 2>> figure;
        // Area figures hold only points, so the ellipse is recorded as a polygon with 64 corners.
        for (int i = 0; i < 64; ++i) {
            double t = 2 * M_PI * i / 64;
            figure.push_back({cx + rx * std::cos(t), cy + ry * std::sin(t)});
        }
        ps->areaFigures.push_back(std::move(figure));
        closeAreaFigure(*ps);
        return GPI_OK;
    }
    if (!ps->cr) return GPI_ERROR;
    prepare(*ps);
    cairo_t* cr = ps->cr;
    auto ellipse = [&](double grow) {
        cairo_new_path(cr);
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        // The lower limit keeps the scale above zero. A zero scale cannot be inverted and would
        // put the cairo context into an error state that stops later drawing.
        cairo_scale(cr, std::max(rx + grow, 0.01), std::max(ry + grow, 0.01));
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
    };
    if (lControl & DRO_FILL) {
        if (cairo_pattern_t* source = areaSource(*ps)) {
            // The fill reaches half a pel past the radius, to the outer edge of an outline of
            // width 1: radius 5 fills to 5.5, and that outline covers 4.5 to 5.5. The outline is
            // drawn second so that it stays on top.
            ellipse(0.5);
            cairo_set_source(cr, source);
            cairo_fill(cr);
            cairo_pattern_destroy(source);
        }
    }
    if ((lControl & DRO_OUTLINE) && applyLineAttributes(*ps)) {
        ellipse(0);
        cairo_stroke(cr);
    }
    return GPI_OK;
}

LONG APIENTRY GpiSetPel(HPS hps, PPOINTL pptlPoint) {
    PresSpace* ps = psOf(hps);
    if (!ps || !pptlPoint || !ps->cr) return GPI_ERROR;
    prepare(*ps);
    setSourceRGB(ps->cr, resolveColor(ps, ps->attrs.color, true));
    cairo_rectangle(ps->cr, pptlPoint->x, pptlPoint->y, 1, 1);
    cairo_fill(ps->cr);
    return GPI_OK;
}

LONG APIENTRY GpiQueryPel(HPS hps, PPOINTL pptlPoint) {
    PresSpace* ps = psOf(hps);
    if (!ps || !pptlPoint || !ps->cr) return CLR_ERROR;
    if (pptlPoint->x < 0 || pptlPoint->y < 0 || pptlPoint->x >= ps->size.cx || pptlPoint->y >= ps->size.cy)
        return CLR_ERROR;
    cairo_surface_t* s = cairo_get_target(ps->cr);
    // Pending drawing must reach the surface's memory before the pixels are read directly below.
    cairo_surface_flush(s);
    double dx, dy;
    // The pel's centre is converted, not its corner, since a corner lies on the border between
    // pixels and could round to a neighbour after the flip and scaling.
    toDevice(*ps, pptlPoint->x + 0.5, pptlPoint->y + 0.5, dx, dy);
    int x = (int)std::floor(dx), y = (int)std::floor(dy);
    // Checked again in device pixels, because a point inside the PS size could still map outside
    // the surface and the read below has no check of its own.
    if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(s) || y >= cairo_image_surface_get_height(s))
        return CLR_ERROR;
    const uint8_t* row = cairo_image_surface_get_data(s) + (size_t)y * cairo_image_surface_get_stride(s);
    uint32_t pixel = reinterpret_cast<const uint32_t*>(row)[x];
    // Drops the alpha byte. The result is an RGB value only in RGB mode, otherwise the index of
    // the nearest colour.
    return colorForRGB(*ps, (LONG)(pixel & 0xFFFFFF));
}
