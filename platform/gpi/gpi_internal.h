// The seam between the window manager and the graphics engine: how a
// window's presentation space is made over its top-level window's backing
// surface. Implemented in platform/gpi, called by platform/win.
#ifndef QUILLON_GPI_INTERNAL_H
#define QUILLON_GPI_INTERNAL_H

#include <cairo.h>

#include <stdint.h>

#include <vector>

#include "os2def.h"
#include "pmgpi.h"

namespace pm::gpi {

// A presentation space that draws window `hwnd` into `surface`.
// `origin` is the window's lower-left corner in the surface, in PM
// coordinates (bottom-left origin, y up, `surfaceHeight` tall); drawing is
// clipped to the union of `clip` (same coordinates; empty = the whole
// window rectangle `size`). `scale` is device pixels per PM unit.
HPS createWindowPS(HWND hwnd, cairo_surface_t* surface, POINTL origin, SIZEL size,
                   LONG surfaceHeight, const std::vector<RECTL>& clip, double scale);
void destroyWindowPS(HPS hps);

// The cairo context behind a presentation space (for the theme module and
// the controls); null for a bad handle.
cairo_t* cairoOf(HPS hps);

// Bitmaps and pointers from decoded pixels (cairo ARGB32, premultiplied,
// top row first, `stride` bytes a row), for the image readers. The pixels
// are copied.
HBITMAP createBitmapARGB(const uint8_t* pixels, LONG cx, LONG cy, LONG stride);
cairo_surface_t* surfaceOfBitmap(HBITMAP hbm);  // owned by the bitmap; null for a bad handle
// Gives a bitmap its picture drawn at twice the size (the 2x artwork);
// false unless it is exactly twice the bitmap's size.
bool attachDoubleSizeBitmap(HBITMAP hbm, const uint8_t* pixels, LONG cx, LONG cy, LONG stride);
HPOINTER createPointerARGB(const uint8_t* pixels, LONG cx, LONG cy, LONG stride,
                           LONG xHotspot, LONG yHotspot, bool isIcon);
// The image and hot spot of a pointer or icon (system pointers included).
cairo_surface_t* surfaceOfPointer(HPOINTER hptr, LONG& xHotspot, LONG& yHotspot);
// Gives a pointer or icon its picture drawn at twice the size (the 2x
// artwork), used where a surface has two device pixels a pixel; false
// unless it is exactly twice the size of the pointer's image.
bool attachDoubleSizeImage(HPOINTER hptr, const uint8_t* pixels, LONG cx, LONG cy, LONG stride);
// That picture, or null when the pointer has none.
cairo_surface_t* doubleSizeImageOfPointer(HPOINTER hptr);

// The SPTR_* id of a shared system pointer handle, 0 for any other.
LONG systemPointerId(HPOINTER hptr);

// The window a presentation space draws (0 for memory spaces).
HWND windowOfPS(HPS hps);
// Makes "points.Face" (a PP_FONTNAMESIZE value such as "8.Helv") the
// space's font; false for a malformed name.
bool setFont(HPS hps, const char* fontNameSize);
// The resolution at which point sizes become pixels (96 unless the
// desktop asks for another): fonts made afterwards follow it.
void setFontResolution(double dotsPerInch);
double fontResolution();
// The metrics of a font by its PP_FONTNAMESIZE name, e.g. for dialog
// units; false for a malformed name.
bool fontMetricsFor(const char* fontNameSize, FONTMETRICS& out);
// The mean letter advance of a font, unrounded (a rounded one puts dialog
// units up to half a pel a character off the font), and its line height.
bool dialogCellFor(const char* fontNameSize, double& averageWidth, LONG& height);

}  // namespace pm::gpi

#endif
