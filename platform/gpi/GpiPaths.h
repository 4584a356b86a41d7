// Path helpers shared by the line, area and drawing files. Private to
// platform/gpi.
#ifndef QUILLON_GPI_PATHS_H
#define QUILLON_GPI_PATHS_H

#include <vector>

#include "gpi/GpiObjects.h"

namespace pm::gpi {

void strokePolyline(PresSpace& ps, const std::vector<POINTL>& points);
void addAreaPoint(PresSpace& ps, const POINTL& from, const POINTL& to);
void closeAreaFigure(PresSpace& ps);
void boxPath(cairo_t* cr, LONG x0, LONG y0, LONG x1, LONG y1, LONG hRound, LONG vRound, double inset);

}  // namespace pm::gpi

#endif
