// Pointers and icons: the system pointers and icons, drawn by us, and
// pointers made from bitmaps or decoded pixels.
#include <cmath>
#include <cstring>

#include "gpi/GpiObjects.h"
#include "gpi/gpi_internal.h"
#include "pmwin.h"

namespace pm::gpi {

namespace {

// Makes pointers and icons and hands them out as handles. System ones are drawn with cairo on
// first request and then shared through a map; others are built from mask and colour bitmaps or
// from raw pixels. Each result is a Pointer with an ARGB image, a hot spot and an icon flag,
// placed in the pointers() store, which owns it from then on. Going the other way,
// WinQueryPointerInfo turns an image back into bitmaps, which live until WinDestroyPointer removes
// the pointer.
constexpr int kPointerSize = 32;  // SV_CXPOINTER, SV_CYPOINTER

// Artwork helpers; coordinates are cairo's (top-left origin) on a 32 by
// 32 canvas.
void outlineFill(cairo_t* cr, double fr, double fg, double fb) {
    // The fill keeps the path so that the stroke can outline it; the stroke then clears it. The
    // line width is left at 1, so callers wanting thicker lines afterwards must set it again.
    cairo_set_source_rgb(cr, fr, fg, fb);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// Adds a closed shape to the current path without painting it; outlineFill does that.
void polygon(cairo_t* cr, std::initializer_list<std::pair<double, double>> pts) {
    bool first = true;
    for (auto [x, y] : pts) {
        if (first) cairo_move_to(cr, x, y);
        else cairo_line_to(cr, x, y);
        first = false;
    }
    cairo_close_path(cr);
}

void glyph(cairo_t* cr, const char* text, double size, double cx, double cy, double r, double g, double b) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text, &e);
    // Centres the ink of the text and not its advance width: ink 4 wide with a bearing of 2,
    // centred on 16, starts the pen at 12 and covers 14 to 18.
    cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, cy - e.height / 2 - e.y_bearing);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_show_text(cr, text);
}

// The two ends must differ, because the direction is found by dividing by their distance. For (3,
// 16) to (29, 16) the shaft runs from 8 to 24, and the right head has its tip at 29 and its base
// corners at (23, 11) and (23, 21).
void doubleArrow(cairo_t* cr, double x0, double y0, double x1, double y1) {
    double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy), ux = dx / len, uy = dy / len;
    double px = -uy, py = ux;
    auto head = [&](double x, double y, double sx, double sy) {
        polygon(cr, {{x, y}, {x - sx * 6 + px * 5, y - sy * 6 + py * 5}, {x - sx * 6 - px * 5, y - sy * 6 - py * 5}});
        outlineFill(cr, 1, 1, 1);
    };
    cairo_set_line_width(cr, 4);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, x0 + ux * 5, y0 + uy * 5);
    cairo_line_to(cr, x1 - ux * 5, y1 - uy * 5);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 2);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, x0 + ux * 5, y0 + uy * 5);
    cairo_line_to(cr, x1 - ux * 5, y1 - uy * 5);
    cairo_stroke(cr);
    head(x1, y1, ux, uy);
    head(x0, y0, -ux, -uy);
}

// A page 17 by 21 with a folded corner. Callers pass positions ending in .5, so the straight
// lines, 1 wide, fall on whole pixels instead of blurring over two.
void document(cairo_t* cr, double x, double y) {
    polygon(cr, {{x, y}, {x + 12, y}, {x + 17, y + 5}, {x + 17, y + 21}, {x, y + 21}});
    outlineFill(cr, 1, 1, 1);
    polygon(cr, {{x + 12, y}, {x + 12, y + 5}, {x + 17, y + 5}});
    outlineFill(cr, 0.8, 0.8, 0.8);
}

// Draws system pointer `id`; the hot spot goes to (hx, hy) in cairo's
// top-left coordinates.
bool drawSystem(cairo_t* cr, LONG id, double& hx, double& hy, bool& isIcon) {
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    // Defaults for the cases below: a hot spot in the middle and a pointer, not an icon. They are
    // set before the switch, so the outputs hold values even for an unknown id.
    hx = hy = 16;
    isIcon = false;
    switch (id) {
    case SPTR_ARROW:
        hx = hy = 1;
        polygon(cr, {{1.5, 1.5}, {1.5, 22}, {7, 17}, {11, 26}, {14, 24.5}, {10.5, 16}, {17, 16}});
        outlineFill(cr, 1, 1, 1);
        return true;
    case SPTR_TEXT:
        cairo_set_line_width(cr, 3);
        cairo_set_source_rgb(cr, 1, 1, 1);
        // The first pass draws a white halo 3 wide, the second the black bar 1 wide on top, which
        // keeps the pointer visible on dark and light backgrounds.
        for (int pass = 0; pass < 2; ++pass) {
            cairo_move_to(cr, 11, 5);
            cairo_line_to(cr, 21, 5);
            cairo_move_to(cr, 16, 5);
            cairo_line_to(cr, 16, 27);
            cairo_move_to(cr, 11, 27);
            cairo_line_to(cr, 21, 27);
            cairo_stroke(cr);
            cairo_set_line_width(cr, 1);
            cairo_set_source_rgb(cr, 0, 0, 0);
        }
        return true;
    case SPTR_WAIT:
        polygon(cr, {{8, 3}, {24, 3}, {24, 7}, {18, 16}, {24, 25}, {24, 29}, {8, 29}, {8, 25}, {14, 16}, {8, 7}});
        outlineFill(cr, 1, 1, 1);
        polygon(cr, {{11, 8}, {21, 8}, {16, 14}});
        outlineFill(cr, 0.6, 0.5, 0.1);
        polygon(cr, {{16, 20}, {22, 27}, {10, 27}});
        outlineFill(cr, 0.6, 0.5, 0.1);
        return true;
    case SPTR_SIZE:
    case SPTR_MOVE:
        doubleArrow(cr, 3, 16, 29, 16);
        doubleArrow(cr, 16, 3, 16, 29);
        return true;
    case SPTR_SIZENWSE: doubleArrow(cr, 5, 5, 27, 27); return true;
    case SPTR_SIZENESW: doubleArrow(cr, 27, 5, 5, 27); return true;
    case SPTR_SIZEWE: doubleArrow(cr, 3, 16, 29, 16); return true;
    case SPTR_SIZENS: doubleArrow(cr, 16, 3, 16, 29); return true;
    case SPTR_ILLEGAL:
        cairo_set_line_width(cr, 4);
        cairo_arc(cr, 16, 16, 11, 0, 2 * M_PI);
        // Moving starts a new subpath, so a single stroke paints the ring and the bar in the same
        // colour.
        cairo_move_to(cr, 8.5, 8.5);
        cairo_line_to(cr, 23.5, 23.5);
        cairo_set_source_rgb(cr, 0.8, 0, 0);
        cairo_stroke(cr);
        return true;
    case SPTR_FILE:
        hx = hy = 2;
        document(cr, 7.5, 5.5);
        return true;
    case SPTR_MULTFILE:
        hx = hy = 2;
        // Drawn from back to front, each page 4 further right and down.
        document(cr, 4.5, 2.5);
        document(cr, 8.5, 6.5);
        document(cr, 12.5, 10.5);
        return true;
    case SPTR_FOLDER:
        hx = hy = 2;
        polygon(cr, {{3.5, 8.5}, {12, 8.5}, {14, 11}, {28.5, 11}, {28.5, 26.5}, {3.5, 26.5}});
        outlineFill(cr, 0.95, 0.85, 0.4);
        return true;
    case SPTR_PROGRAM:
    case SPTR_APPICON:
        // The two ids share their artwork but not their kind: SPTR_PROGRAM stays a pointer.
        isIcon = id == SPTR_APPICON;
        cairo_rectangle(cr, 3.5, 5.5, 25, 21);
        outlineFill(cr, 1, 1, 1);
        cairo_rectangle(cr, 3.5, 5.5, 25, 5);
        outlineFill(cr, 0, 0, 0.5);
        return true;
    case SPTR_ICONINFORMATION:
        isIcon = true;
        cairo_arc(cr, 16, 16, 14, 0, 2 * M_PI);
        outlineFill(cr, 0.1, 0.3, 0.85);
        glyph(cr, "i", 20, 16, 16, 1, 1, 1);
        return true;
    case SPTR_ICONQUESTION:
        isIcon = true;
        cairo_arc(cr, 16, 16, 14, 0, 2 * M_PI);
        outlineFill(cr, 0.1, 0.55, 0.2);
        glyph(cr, "?", 20, 16, 16, 1, 1, 1);
        return true;
    case SPTR_ICONWARNING:
        isIcon = true;
        polygon(cr, {{16, 2}, {30, 28}, {2, 28}});
        outlineFill(cr, 1, 0.85, 0.1);
        glyph(cr, "!", 18, 16, 18, 0, 0, 0);
        return true;
    case SPTR_ICONERROR:
        isIcon = true;
        polygon(cr, {{10, 2}, {22, 2}, {30, 10}, {30, 22}, {22, 30}, {10, 30}, {2, 22}, {2, 10}});
        outlineFill(cr, 0.8, 0.05, 0.05);
        // outlineFill left the width at 1 and the colour black, so both are set again for the
        // cross.
        cairo_set_line_width(cr, 4);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_move_to(cr, 10, 10);
        cairo_line_to(cr, 22, 22);
        cairo_move_to(cr, 22, 10);
        cairo_line_to(cr, 10, 22);
        cairo_stroke(cr);
        return true;
    default: return false;
    }
}

// Guards systemPointers from lookup to insertion, so two threads asking for the same new id get
// one shared handle and not two.
std::mutex systemMutex;
std::map<LONG, HPOINTER> systemPointers;

// Returns the shared handle for `id`, or 0 for an id that drawSystem does not know; such failures
// are not cached. The handles stay valid, since WinDestroyPointer refuses them.
HPOINTER systemPointer(LONG id) {
    std::lock_guard lock(systemMutex);
    auto it = systemPointers.find(id);
    if (it != systemPointers.end()) return it->second;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPointerSize, kPointerSize);
    cairo_t* cr = cairo_create(s);
    double hx, hy;
    bool isIcon;
    bool known = drawSystem(cr, id, hx, hy, isIcon);
    cairo_destroy(cr);
    if (!known) {
        cairo_surface_destroy(s);
        return 0;
    }
    auto p = std::make_unique<Pointer>();
    p->image = s;
    p->xHotspot = (LONG)hx;
    // The arrow's 1 from the top becomes 32 - 1 - 1 = 30 from the bottom.
    p->yHotspot = kPointerSize - 1 - (LONG)hy;  // PM's hot spot counts from the bottom
    p->isIcon = isIcon;
    p->systemId = id;
    HPOINTER h = pointers().add(std::move(p));
    systemPointers[id] = h;
    return h;
}

// The source operator replaces pixels, alpha included, instead of blending them. The caller owns
// the copy, which is ARGB32 whatever the format of the source.
cairo_surface_t* copySurface(cairo_surface_t* src) {
    int w = cairo_image_surface_get_width(src), h = cairo_image_surface_get_height(src);
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(out);
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    return out;
}

// Reads memory directly: the caller must have flushed the surface and must keep x and y inside it,
// and pixels must be 4 bytes wide.
uint32_t pixelAt(cairo_surface_t* s, int x, int y) {
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + (size_t)y * cairo_image_surface_get_stride(s))[x];
}

// A mask bit counts as 1 when the pixel is white; alpha is ignored.
bool isSet(uint32_t pixel) { return (pixel & 0xFFFFFF) == 0xFFFFFF; }

// PM pointer bitmaps are twice as tall as the pointer: the AND mask in
// the lower half, the XOR mask in the upper half. With a colour bitmap
// the XOR half only marks inverted pels.
cairo_surface_t* imageFromMasks(Bitmap& masks, Bitmap* color) {
    // One row cannot hold both masks. With an odd height the last row is left unread.
    if (masks.cy < 2) return nullptr;
    int w = masks.cx, h = masks.cy / 2;
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_flush(masks.surface);
    if (color) cairo_surface_flush(color->surface);
    cairo_surface_flush(out);
    for (int y = 0; y < h; ++y) {
        auto* d = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(out) + (size_t)y * cairo_image_surface_get_stride(out));
        for (int x = 0; x < w; ++x) {
            bool xorBit = isSet(pixelAt(masks.surface, x, y));
            bool andBit = isSet(pixelAt(masks.surface, x, y + h));
            uint32_t c;
            // AND 0 gives an opaque pel: the colour bitmap's where it reaches, otherwise white for
            // XOR 1 and black for XOR 0. AND 1 with XOR 0 is clear.
            if (!andBit) {
                if (color && x < color->cx && y < color->cy) c = 0xFF000000u | (pixelAt(color->surface, x, y) & 0xFFFFFF);
                else c = xorBit ? 0xFFFFFFFFu : 0xFF000000u;
            } else {
                c = xorBit ? 0x80000000u : 0;  // screen inversion has no ARGB form: a shadow stands in
            }
            d[x] = c;
        }
    }
    cairo_surface_mark_dirty(out);
    return out;
}

}  // namespace

Pointer* pointerOf(HPOINTER hptr) { return pointers().find(hptr); }

HPOINTER createPointerARGB(const uint8_t* pixels, LONG cx, LONG cy, LONG stride, LONG xHotspot, LONG yHotspot,
                           bool isIcon) {
    // The limits on cx come before the stride test, so cx * 4 stays small. A width of 32 needs a
    // stride of at least 128 bytes.
    if (!pixels || cx <= 0 || cy <= 0 || cx > 1024 || cy > 1024 || stride < cx * 4) return 0;
    cairo_surface_t* s = surfaceOfPixels(pixels, cx, cy, stride);
    if (!s) return 0;
    auto p = std::make_unique<Pointer>();
    p->image = s;
    p->xHotspot = xHotspot;
    p->yHotspot = yHotspot;
    p->isIcon = isIcon;
    return pointers().add(std::move(p));
}

// Adds or replaces the artwork for doubled resolution, which must be exactly twice the 1x size: 64
// by 64 for a 32 by 32 pointer. On failure the earlier artwork stays, because it is released only
// once the new surface exists.
bool attachDoubleSizeImage(HPOINTER hptr, const uint8_t* pixels, LONG cx, LONG cy, LONG stride) {
    Pointer* p = pointerOf(hptr);
    if (!p || !p->image || !pixels || stride < cx * 4) return false;
    if (cx != 2 * cairo_image_surface_get_width(p->image) || cy != 2 * cairo_image_surface_get_height(p->image))
        return false;
    cairo_surface_t* s = surfaceOfPixels(pixels, cx, cy, stride);
    if (!s) return false;
    if (p->image2x) cairo_surface_destroy(p->image2x);
    p->image2x = s;
    return true;
}

// Lends the surface without adding a reference; a later attachDoubleSizeImage releases it, so a
// caller keeping it longer must take its own reference.
cairo_surface_t* doubleSizeImageOfPointer(HPOINTER hptr) {
    Pointer* p = pointerOf(hptr);
    return p ? p->image2x : nullptr;
}

// Also lends the surface. For an unknown handle the hot spot arguments are left as they were.
cairo_surface_t* surfaceOfPointer(HPOINTER hptr, LONG& xHotspot, LONG& yHotspot) {
    Pointer* p = pointerOf(hptr);
    if (!p) return nullptr;
    xHotspot = p->xHotspot;
    yHotspot = p->yHotspot;
    return p->image;
}

// Gives 0 for an unknown handle.
LONG systemPointerId(HPOINTER hptr) {
    Pointer* p = pointerOf(hptr);
    return p ? p->systemId : 0;
}

}  // namespace pm::gpi

using namespace pm::gpi;

// Without fCopy the caller gets the shared handle; with it, a separate pointer that the caller
// should destroy. systemId is not carried over, because WinDestroyPointer refuses pointers that
// have one.
HPOINTER APIENTRY WinQuerySysPointer(HWND, LONG lIdentifier, BOOL fCopy) {
    HPOINTER shared = systemPointer(lIdentifier);
    if (!shared || !fCopy) return shared;
    Pointer* p = pointerOf(shared);
    auto copy = std::make_unique<Pointer>();
    copy->image = copySurface(p->image);
    if (p->image2x) copy->image2x = copySurface(p->image2x);
    copy->xHotspot = p->xHotspot;
    copy->yHotspot = p->yHotspot;
    copy->isIcon = p->isIcon;
    return pointers().add(std::move(copy));
}

// The image is built from the mask bitmap's pixels into a new surface, so the new pointer does not
// depend on the bitmap afterwards. An fPointer of FALSE makes an icon.
HPOINTER APIENTRY WinCreatePointer(HWND, HBITMAP hbmPointer, BOOL fPointer, LONG xHotspot, LONG yHotspot) {
    Bitmap* masks = bitmaps().find(hbmPointer);
    if (!masks) return 0;
    cairo_surface_t* image = imageFromMasks(*masks, nullptr);
    if (!image) return 0;
    auto p = std::make_unique<Pointer>();
    p->image = image;
    p->xHotspot = xHotspot;
    p->yHotspot = yHotspot;
    p->isIcon = !fPointer;
    return pointers().add(std::move(p));
}

HPOINTER APIENTRY WinCreatePointerIndirect(HWND, PPOINTERINFO pptri) {
    if (!pptri) return 0;
    Bitmap* masks = bitmaps().find(pptri->hbmPointer);
    Bitmap* color = bitmaps().find(pptri->hbmColor);
    cairo_surface_t* image = nullptr;
    // The masks decide the shape if they are there; a colour bitmap alone is copied with its own
    // alpha. With neither, the call fails.
    if (masks) image = imageFromMasks(*masks, color);
    else if (color) image = copySurface(color->surface);
    if (!image) return 0;
    auto p = std::make_unique<Pointer>();
    p->image = image;
    p->xHotspot = pptri->xHotspot;
    p->yHotspot = pptri->yHotspot;
    p->isIcon = !pptri->fPointer;
    return pointers().add(std::move(p));
}

BOOL APIENTRY WinDestroyPointer(HPOINTER hptr) {
    Pointer* p = pointerOf(hptr);
    if (!p || p->systemId) return FALSE;  // the shared system pointers stay
    // The handles are read before the removal, since p must not be used after it. They are the
    // bitmaps WinQueryPointerInfo made, so handles a caller got from there end here too.
    HBITMAP made[] = {p->info.hbmPointer, p->info.hbmColor};
    pointers().remove(hptr);
    for (HBITMAP hbm : made)
        if (hbm) bitmaps().remove(hbm);
    return TRUE;
}

BOOL APIENTRY WinQueryPointerInfo(HPOINTER hptr, PPOINTERINFO pPointerInfo) {
    Pointer* p = pointerOf(hptr);
    if (!p || !pPointerInfo) return FALSE;
    // The bitmaps are made on the first query and kept in p->info, so later queries return the
    // same handles and callers must not delete them.
    if (!p->info.hbmColor) {
        int w = cairo_image_surface_get_width(p->image), h = cairo_image_surface_get_height(p->image);
        cairo_surface_flush(p->image);
        // The colour image, and masks of the same pels in PM's form.
        std::vector<uint32_t> color((size_t)w * h), masks((size_t)w * h * 2);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t px = pixelAt(p->image, x, y);
                // Masks hold one bit, so alpha is cut at half: 0x7F counts as transparent, 0x80 as
                // opaque.
                bool transparent = (px >> 24) < 0x80;
                color[(size_t)y * w + x] = 0xFF000000u | (px & 0xFFFFFF);
                masks[(size_t)y * w + x] = 0xFF000000u;                                          // XOR half
                // The same layout that imageFromMasks reads. For a 32 by 32 image, pel (3, 2) has
                // its XOR entry at 67 and its AND entry at 34 * 32 + 3 = 1091.
                masks[(size_t)(y + h) * w + x] = transparent ? 0xFFFFFFFFu : 0xFF000000u;        // AND half
            }
        p->info.hbmColor = createBitmapARGB(reinterpret_cast<uint8_t*>(color.data()), w, h, w * 4);
        p->info.hbmPointer = createBitmapARGB(reinterpret_cast<uint8_t*>(masks.data()), w, h * 2, w * 4);
        // The pixels stay 32 bits wide in memory, but a bitCount of 1 makes WinDrawBitmap treat
        // them as monochrome and apply the caller's colours.
        if (Bitmap* b = bitmaps().find(p->info.hbmPointer)) b->bitCount = 1;
        if (Bitmap* b = bitmaps().find(p->info.hbmColor)) b->bitCount = 24;
    }
    // The kind and the hot spot are filled into a copy, so p->info keeps just what was stored with
    // the bitmaps.
    POINTERINFO info = p->info;
    info.fPointer = p->isIcon ? FALSE : TRUE;
    info.xHotspot = p->xHotspot;
    info.yHotspot = p->yHotspot;
    *pPointerInfo = info;
    return TRUE;
}
