// Bitmaps, memory device contexts and bit-block transfers. Bitmaps are
// held as cairo ARGB32 surfaces; their bits go in and out in PM's
// bottom-up 1, 4, 8, 24 and 32 bits-per-pel forms.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "gpi/GpiObjects.h"
#include "gpi/gpi_internal.h"

namespace pm::gpi {

namespace {

// Caps both sides of a bitmap in readHeader and createBitmapARGB. At 32 bits a pel the largest one
// holds 16384 * 16384 * 4 = 2^30 bytes, so the sizes worked out from cx and cy stay within 32
// bits.
constexpr LONG kMaxBitmapSide = 16384;
constexpr ULONG kOldHeaderSize = 12;  // BITMAPINFOHEADER

// A bitmap header in either layout, as far as we need it.
struct InfoHeader {
    // palette points into the caller's own header block and is not a copy, so an InfoHeader must
    // not outlive the block it was read from.
    LONG cx = 0, cy = 0;
    USHORT bitCount = 0;
    const uint8_t* palette = nullptr;
    size_t paletteEntry = 4;  // RGB2, or 3 for RGB
    ULONG paletteCount = 0;
};

// Copies the bytes out rather than casting the pointer, so a field may sit at an odd address and
// no aliasing rule is broken.
template <typename T>
T readAt(const void* base, size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const uint8_t*>(base) + offset, sizeof value);
    return value;
}

// The first field, cbFix, tells the layouts apart: 12 means 16-bit sizes and three-byte colours,
// 16 or more means 32-bit sizes and four-byte colours. out is filled in before it is checked, so
// its contents count only when the result is true.
bool readHeader(const void* info, InfoHeader& out) {
    if (!info) return false;
    ULONG cbFix = readAt<ULONG>(info, 0);
    if (cbFix == kOldHeaderSize) {
        out.cx = readAt<USHORT>(info, 4);
        out.cy = readAt<USHORT>(info, 6);
        // Planes times bits per plane, so one plane of 8 bits gives 8. The product must be one of
        // the five forms tested at the end.
        out.bitCount = (USHORT)(readAt<USHORT>(info, 8) * readAt<USHORT>(info, 10));
        out.paletteEntry = 3;
    } else if (cbFix >= 16 && cbFix <= sizeof(BITMAPINFOHEADER2)) {
        out.cx = (LONG)readAt<ULONG>(info, 4);
        out.cy = (LONG)readAt<ULONG>(info, 8);
        out.bitCount = (USHORT)(readAt<USHORT>(info, 12) * readAt<USHORT>(info, 14));
        out.paletteEntry = 4;
    } else {
        return false;
    }
    // A palette form has 2^bitCount colours, 16 for 4 bits. cclrUsed can lower that but not raise
    // it, which keeps the count within the table setPelBits allocates. It is read only when the
    // header is long enough to contain the whole field.
    if (out.bitCount <= 8) {
        out.paletteCount = 1u << out.bitCount;
        if (cbFix >= offsetof(BITMAPINFOHEADER2, cclrImportant)) {
            ULONG used = readAt<ULONG>(info, offsetof(BITMAPINFOHEADER2, cclrUsed));
            if (used > 0 && used < out.paletteCount) out.paletteCount = used;
        }
    }
    // The colour table follows the header at the length the header itself gives, which may be less
    // than the full structure.
    out.palette = static_cast<const uint8_t*>(info) + cbFix;
    return out.cx > 0 && out.cy > 0 && out.cx <= kMaxBitmapSide && out.cy <= kMaxBitmapSide &&
           (out.bitCount == 1 || out.bitCount == 4 || out.bitCount == 8 || out.bitCount == 24 || out.bitCount == 32);
}

// Rows are padded to whole 32-bit words. Three pels of 24 bits are 72 bits: (72 + 31) / 32 = 3
// words, so 12 bytes.
size_t rowBytes(LONG cx, USHORT bitCount) { return ((size_t)cx * bitCount + 31) / 32 * 4; }

// With full alpha the premultiplied form that ARGB32 requires equals the plain colour, so no
// multiplication is needed.
uint32_t opaque(uint8_t r, uint8_t g, uint8_t b) { return 0xFF000000u | (uint32_t)r << 16 | (uint32_t)g << 8 | b; }

// The colours 1, 4 and 8 bit bits are read back with when they were not
// set in that form: black and white, PM's sixteen, and a colour cube.
std::vector<RGB2> standardPalette(USHORT bitCount) {
    std::vector<RGB2> p;
    // Takes 0xRRGGBB and stores it in RGB2's order of blue, green, red.
    auto add = [&](uint32_t rgb) { p.push_back(RGB2{(BYTE)(rgb & 0xFF), (BYTE)(rgb >> 8 & 0xFF), (BYTE)(rgb >> 16 & 0xFF), 0}); };
    if (bitCount == 1) {
        add(0x000000);
        add(0xFFFFFF);
        return p;
    }
    static const uint32_t sixteen[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
                                         0xCCCCCC, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    for (uint32_t c : sixteen) add(c);
    if (bitCount == 8) {
        // The sixteen colours are followed by 6 * 6 * 6 = 216 cube entries in steps of 51, making
        // 232. The last 24 places are greys from 8 to 238 in steps of 10, which brings the table
        // to exactly 256.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b) add((uint32_t)(r * 51) << 16 | (uint32_t)(g * 51) << 8 | (uint32_t)(b * 51));
        for (int i = 0; p.size() < 256; ++i) add((uint32_t)(8 + i * 10) * 0x010101);
    }
    return p;
}

// Least squared distance over red, green and blue; alpha is ignored. On a tie the lower index
// wins, and an empty palette gives 0. Against black and white, 0x7F7F7F is 3 * 127 * 127 from
// black and 3 * 128 * 128 from white, so it becomes black.
int nearestIndex(const std::vector<RGB2>& palette, uint32_t pixel) {
    int r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
    int best = 0;
    long bestDistance = -1;
    for (size_t i = 0; i < palette.size(); ++i) {
        long dr = palette[i].bRed - r, dg = palette[i].bGreen - g, db = palette[i].bBlue - b;
        long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = (int)i;
            if (d == 0) break;
        }
    }
    return best;
}

// PM counts rows from the bottom and cairo from the top: in a bitmap 10 high, PM row 0 is cairo
// row 9. The stride is in bytes, so it is added before the cast to pixels. Flush the surface
// before using the pointer.
uint32_t* rowOf(cairo_surface_t* s, LONG pmRow, LONG height) {
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) +
                                       (size_t)(height - 1 - pmRow) * cairo_image_surface_get_stride(s));
}

// A copy of `src` (`w` by `h` pixels) at `cw` by `ch`, sampled with `filter`.
cairo_surface_t* resampled(cairo_surface_t* src, int w, int h, int cw, int ch, cairo_filter_t filter) {
    // A side that comes out as 0 is raised to one pixel. The caller owns the surface returned.
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(cw, 1), std::max(ch, 1));
    cairo_t* c = cairo_create(out);
    cairo_scale(c, double(cw) / w, double(ch) / h);
    cairo_set_source_surface(c, src, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(c), filter);
    // Edge pixels are not faded against the transparent outside.
    cairo_pattern_set_extend(cairo_get_source(c), CAIRO_EXTEND_PAD);
    cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
    cairo_paint(c);
    cairo_destroy(c);
    cairo_surface_flush(out);
    return out;
}

// Rounds to the nearest pixel, halves away from zero: 5 pels at 1.5 make 8 pixels.
int pixelsFor(LONG pels, double scale) { return (int)std::lround(pels * scale); }

// Runs `work` on the bitmap as one pixel a pel: bits are pels, whatever
// resolution the bitmap is drawn at. The pels `work` writes (a PM
// rectangle, null for none) go back; the rest keeps what was drawn there
// at the bitmap's own resolution.
template <typename Work>
LONG atOnePixelAPel(Bitmap& bm, const RECTL* written, Work work) {
    // At scale 1 the surface already has one pixel a pel and work runs on it directly. Otherwise
    // bm.surface is swapped for a reduced copy while work runs, so work must reach the pixels
    // through bm and keep no pointer to them afterwards.
    if (bm.scale == 1.0) return work();
    cairo_surface_t* full = bm.surface;
    cairo_surface_flush(full);
    int fullCx = pixelsFor(bm.cx, bm.scale), fullCy = pixelsFor(bm.cy, bm.scale);
    bm.surface = resampled(full, fullCx, fullCy, bm.cx, bm.cy, CAIRO_FILTER_NEAREST);
    LONG result = work();
    if (written && written->xRight > written->xLeft && written->yTop > written->yBottom) {
        cairo_t* c = cairo_create(full);
        // Each edge is rounded by itself rather than the width and height. Strips written in
        // separate calls therefore meet without a gap, since their shared edge rounds to the same
        // pixel. With cy 100 and scale 1.5, PM rows 10 to 30 become cairo rows 105 to 135.
        int x0 = pixelsFor(written->xLeft, bm.scale), x1 = pixelsFor(written->xRight, bm.scale);
        int y0 = pixelsFor(bm.cy - written->yTop, bm.scale), y1 = pixelsFor(bm.cy - written->yBottom, bm.scale);
        cairo_rectangle(c, x0, y0, x1 - x0, y1 - y0);
        cairo_clip(c);
        // The ratio comes from the rounded size, not from bm.scale: 5 pels at 1.5 are 8 pixels, a
        // ratio of 1.6, and with 1.5 the copy would not reach the last pixel.
        cairo_scale(c, double(fullCx) / bm.cx, double(fullCy) / bm.cy);
        cairo_set_source_surface(c, bm.surface, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(c), CAIRO_FILTER_NEAREST);
        cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
        cairo_paint(c);
        cairo_destroy(c);
        cairo_surface_mark_dirty(full);
    }
    // The original surface goes back in place instead of being replaced, because a presentation
    // space that has the bitmap selected was attached to that very surface.
    cairo_surface_destroy(bm.surface);
    bm.surface = full;
    return result;
}

LONG setPelBits(Bitmap& bm, LONG start, LONG scans, const uint8_t* bits, const InfoHeader& h);

// Writes `scans` rows starting at `start` (bottom row 0).
LONG setBits(Bitmap& bm, LONG start, LONG scans, const uint8_t* bits, const InfoHeader& h) {
    // The smooth copy shows the old contents, so it goes before the bits change.
    dropSmoothCopy(bm);
    // Cuts the range the same way setPelBits does, so the area copied back is the area written.
    // With cy 100, start 90 and 20 scans, 10 rows remain. A refused range gives 0 rows, an empty
    // rectangle, and nothing is copied back.
    LONG rows = start < 0 || scans < 0 || start >= bm.cy ? 0 : std::min(scans, bm.cy - start);
    RECTL written{0, start, std::min(h.cx, bm.cx), start + rows};
    return atOnePixelAPel(bm, &written, [&] { return setPelBits(bm, start, scans, bits, h); });
}

// Expects a bitmap at one pixel a pel, which atOnePixelAPel provides. Returns the number of rows
// written, 0 when start lies outside the bitmap.
LONG setPelBits(Bitmap& bm, LONG start, LONG scans, const uint8_t* bits, const InfoHeader& h) {
    if (start < 0 || scans < 0 || start >= bm.cy) return 0;
    scans = std::min(scans, bm.cy - start);
    std::vector<uint32_t> colors;
    if (h.bitCount <= 8) {
        // The table has a place for each index the bits can hold, so no lookup runs past it.
        // Places the caller gave no colour stay opaque black: with cclrUsed 10 in a 4 bit form,
        // indexes 10 to 15 are black.
        colors.resize(1u << h.bitCount, 0xFF000000u);
        // The colours are kept with the bitmap so that queryPelBits can hand back the same table.
        // Bits of 24 or 32 leave the earlier palette as it was.
        bm.palette.clear();
        for (ULONG i = 0; i < h.paletteCount; ++i) {
            const uint8_t* e = h.palette + i * h.paletteEntry;
            colors[i] = opaque(e[2], e[1], e[0]);
            bm.palette.push_back(RGB2{e[0], e[1], e[2], 0});
        }
    }
    cairo_surface_flush(bm.surface);
    // The step between source rows follows the width in the caller's header, even where that is
    // wider than the bitmap and the extra pels are skipped.
    size_t stride = rowBytes(h.cx, h.bitCount);
    LONG width = std::min(h.cx, bm.cx);
    for (LONG y = 0; y < scans; ++y) {
        const uint8_t* src = bits + (size_t)y * stride;
        uint32_t* dst = rowOf(bm.surface, start + y, bm.cy);
        for (LONG x = 0; x < width; ++x) {
            switch (h.bitCount) {
            // The leftmost pel is in the highest bit: x = 10 is byte 1, shifted right by 5. With 4
            // bits the even pel takes the high half of the byte, so x = 3 is the low half of byte
            // 1.
            case 1: dst[x] = colors[(src[x / 8] >> (7 - x % 8)) & 1]; break;
            case 4: dst[x] = colors[(src[x / 2] >> (x % 2 ? 0 : 4)) & 0xF]; break;
            case 8: dst[x] = colors[src[x]]; break;
            case 24: dst[x] = opaque(src[x * 3 + 2], src[x * 3 + 1], src[x * 3]); break;
            case 32: dst[x] = opaque(src[x * 4 + 2], src[x * 4 + 1], src[x * 4]); break;
            }
        }
    }
    // Cairo has to be told that its pixels were changed behind its back, or it may go on using
    // what it had cached.
    cairo_surface_mark_dirty(bm.surface);
    return scans;
}

LONG queryPelBits(Bitmap& bm, LONG start, LONG scans, uint8_t* bits, PBITMAPINFO2 info, const InfoHeader& h);

LONG queryBits(Bitmap& bm, LONG start, LONG scans, uint8_t* bits, PBITMAPINFO2 info, const InfoHeader& h) {
    // Nothing is written to the bitmap, so the null rectangle lets the reduced copy be dropped
    // after reading.
    return atOnePixelAPel(bm, nullptr, [&] { return queryPelBits(bm, start, scans, bits, info, h); });
}

LONG queryPelBits(Bitmap& bm, LONG start, LONG scans, uint8_t* bits, PBITMAPINFO2 info, const InfoHeader& h) {
    if (start < 0 || scans < 0 || start >= bm.cy) return 0;
    scans = std::min(scans, bm.cy - start);
    std::vector<RGB2> palette;
    if (h.bitCount <= 8) {
        // The bitmap's own colours serve if they fill the requested form, or if that form is the
        // bitmap's own. A 4 bit bitmap with 16 colours asked for 8 bits has too few, so it is
        // matched against the standard 256 instead.
        palette = bm.palette.size() == (1u << h.bitCount) || (bm.bitCount == h.bitCount && !bm.palette.empty())
                      ? bm.palette
                      : standardPalette(h.bitCount);
        // Pads a short palette with black, so the caller receives a full table and nearestIndex
        // still finds the real colours first.
        palette.resize(1u << h.bitCount, RGB2{0, 0, 0, 0});
        // The caller must have room after the header for 2^bitCount entries: for 8 bits that is
        // 768 bytes in the old layout and 1024 in the newer one.
        uint8_t* table = reinterpret_cast<uint8_t*>(info) + info->cbFix;
        for (size_t i = 0; i < palette.size(); ++i) {
            uint8_t* e = table + i * h.paletteEntry;
            e[0] = palette[i].bBlue;
            e[1] = palette[i].bGreen;
            e[2] = palette[i].bRed;
            if (h.paletteEntry == 4) e[3] = 0;
        }
    }
    cairo_surface_flush(bm.surface);
    size_t stride = rowBytes(h.cx, h.bitCount);
    LONG width = std::min(h.cx, bm.cx);
    for (LONG y = 0; y < scans; ++y) {
        uint8_t* dst = bits + (size_t)y * stride;
        // The 1 and 4 bit forms are put together with OR, so the row must start at zero. This also
        // clears the padding at its end.
        std::memset(dst, 0, stride);
        const uint32_t* src = rowOf(bm.surface, start + y, bm.cy);
        for (LONG x = 0; x < width; ++x) {
            uint32_t p = src[x];
            switch (h.bitCount) {
            case 1: dst[x / 8] |= (uint8_t)(nearestIndex(palette, p) << (7 - x % 8)); break;
            case 4: dst[x / 2] |= (uint8_t)(nearestIndex(palette, p) << (x % 2 ? 0 : 4)); break;
            case 8: dst[x] = (uint8_t)nearestIndex(palette, p); break;
            case 24:
                dst[x * 3] = p & 0xFF;
                dst[x * 3 + 1] = p >> 8 & 0xFF;
                dst[x * 3 + 2] = p >> 16 & 0xFF;
                break;
            case 32:
                dst[x * 4] = p & 0xFF;
                dst[x * 4 + 1] = p >> 8 & 0xFF;
                dst[x * 4 + 2] = p >> 16 & 0xFF;
                dst[x * 4 + 3] = 0;
                break;
            }
        }
    }
    return scans;
}

Bitmap* selectedBitmap(HPS hps) {
    PresSpace* ps = psOf(hps);
    return ps ? bitmaps().find(ps->bitmap) : nullptr;
}

// On failure cairo returns a surface in an error state, not null; this turns it into null so that
// callers have one test. The caller owns the result, which starts out as zeros, that is,
// transparent.
cairo_surface_t* newSurface(LONG cx, LONG cy) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cx, cy);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return s;
}

// ROP3: bit (P << 2 | S << 1 | D) of the code is the result for those inputs.
uint32_t rop3(uint8_t rop, uint32_t p, uint32_t s, uint32_t d) {
    // Works on whole words, so the 24 colour bits are computed side by side. Code 0x66 has bits 1,
    // 2, 5 and 6 set, the cases where S and D differ, which makes it S xor D. The alpha byte is
    // then forced to full, whatever the inputs held there.
    uint32_t result = 0;
    for (int i = 0; i < 8; ++i) {
        if (!(rop >> i & 1)) continue;
        uint32_t term = ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
        result |= term;
    }
    return 0xFF000000u | (result & 0xFFFFFF);
}

// An input matters if flipping it changes a result bit. Shifting by 2 lines up the cases with S =
// 1 over those with S = 0, and 0x33 keeps the four pairs. For 0xCC this gives 0x33, so the source
// is used, while the two tests below give 0: neither pattern nor destination is.
bool usesSource(LONG rop) { return (((rop >> 2) ^ rop) & 0x33) != 0; }
bool usesPattern(LONG rop) { return (((rop >> 4) ^ rop) & 0x0F) != 0; }
bool usesDest(LONG rop) { return (((rop >> 1) ^ rop) & 0x55) != 0; }

}  // namespace

// The surface is borrowed from the presentation space's context without a reference of its own, so
// the caller must not destroy it. Without a context it is null, which blit refuses for a code that
// needs a source.
SourceView viewOf(const PresSpace& ps) {
    SourceView v;
    v.surface = ps.cr ? cairo_get_target(ps.cr) : nullptr;
    v.origin = ps.origin;
    v.surfaceHeight = ps.surfaceHeight;
    v.scale = ps.scale;
    return v;
}

namespace {

// Smooth copies are made and dropped by whichever thread draws.
std::mutex gSmoothCopies;

}  // namespace

// Takes the lock itself, and a std::mutex cannot be locked twice by one thread. Code that already
// holds gSmoothCopies must call bm.dropSmooth() directly, as bitmapImageFor does.
void dropSmoothCopy(Bitmap& bm) {
    std::lock_guard g(gSmoothCopies);
    bm.dropSmooth();
}

// Unlike viewOf, this hands over a reference that the caller must destroy after use. The scale is
// that of the image chosen, while surfaceHeight stays in pels.
SourceView viewOfBitmap(Bitmap& bm, double targetScale) {
    SourceView v;
    v.surface = bitmapImageFor(bm, targetScale, v.scale);
    v.surfaceHeight = bm.cy;
    return v;
}

namespace {

// The largest scale noted so far; it starts at 1 and does not go down.
std::atomic<double> gWindowScale{1.0};

// The smooth copy of `image` (`scale` pixels a pel) at `wanted` pixels a pel.
cairo_surface_t* smoothCopy(cairo_surface_t* image, double scale, double wanted) {
    // The new size is relative to the scale the image already has: 100 pixels at 2 a pel, wanted
    // at 3, become 150.
    int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    cairo_surface_flush(image);
    int cw = std::max(1, (int)std::lround(w * wanted / scale)), ch = std::max(1, (int)std::lround(h * wanted / scale));
    return resampled(image, w, h, cw, ch, wanted > scale ? CAIRO_FILTER_GOOD : CAIRO_FILTER_BEST);
}

}  // namespace

void noteWindowScale(double scale) {
    double seen = gWindowScale.load(std::memory_order_relaxed);
    // A failed exchange reloads seen with the current value, so the loop ends once this scale is
    // stored or another thread has stored one at least as large. Relaxed order is enough, as no
    // other data is published through the number.
    while (scale > seen && !gWindowScale.compare_exchange_weak(seen, scale, std::memory_order_relaxed)) {
    }
}

double memoryBitmapScale() { return gWindowScale.load(std::memory_order_relaxed); }

cairo_filter_t filterFor(double ratioX, double ratioY, double deviceScale, double imageScale) {
    // The ratios are target pixels per source pixel. An unstretched copy needs no smoothing, and
    // between two sides at scale 1 a stretch keeps hard pixel edges. A bitmap at scale 1 shown at
    // 2 has ratio 2 and is smoothed; one already at 2 has ratio 1 and is copied as it is.
    bool exact = std::fabs(ratioX - 1) < 1e-9 && std::fabs(ratioY - 1) < 1e-9;
    if (exact || (deviceScale == 1.0 && imageScale == 1.0)) return CAIRO_FILTER_NEAREST;
    return CAIRO_FILTER_GOOD;
}

// Takes the bitmap's own surface if it is fine enough, then the double-size image, then a cached
// smooth copy. imageScale reports what was chosen and may be less than deviceScale: at 3 the
// double-size image still reports 2. Each path returns a new reference for the caller to destroy.
cairo_surface_t* bitmapImageFor(Bitmap& bm, double deviceScale, double& imageScale) {
    imageScale = bm.scale;
    if (deviceScale <= bm.scale) return cairo_surface_reference(bm.surface);
    if (bm.image2x && deviceScale >= 2) {
        imageScale = 2;
        return cairo_surface_reference(bm.image2x);
    }
    // One selected in a presentation space may change under any paint.
    if (bm.selectedIn) return cairo_surface_reference(bm.surface);
    // Held from the test until the reference is taken; otherwise another thread could drop the
    // copy in between. One copy is cached, for one scale, so asking for another scale rebuilds it.
    // Callers that still hold the former copy keep it alive through their own reference.
    std::lock_guard g(gSmoothCopies);
    if (!bm.smooth || bm.smoothScale != deviceScale) {
        bm.dropSmooth();
        bm.smooth = smoothCopy(bm.surface, bm.scale, deviceScale);
        bm.smoothScale = deviceScale;
    }
    imageScale = deviceScale;
    return cairo_surface_reference(bm.smooth);
}

// Follows the same order as bitmapImageFor and shares its lock, with the plain image counted as
// one pixel a pel. The caller destroys the reference returned.
cairo_surface_t* pointerImageFor(Pointer& p, double deviceScale, double& imageScale) {
    imageScale = 1;
    if (deviceScale <= 1) return cairo_surface_reference(p.image);
    if (p.image2x && deviceScale >= 2) {
        imageScale = 2;
        return cairo_surface_reference(p.image2x);
    }
    std::lock_guard g(gSmoothCopies);
    if (!p.smooth || p.smoothScale != deviceScale) {
        if (p.smooth) cairo_surface_destroy(p.smooth);
        p.smooth = smoothCopy(p.image, 1, deviceScale);
        p.smoothScale = deviceScale;
    }
    imageScale = deviceScale;
    return cairo_surface_reference(p.smooth);
}

// The first two points are opposite corners of the target, the third and fourth those of the
// source. Two points suffice for a code without a source. blend counts only for ROP_SRCCOPY, where
// the source's alpha is then respected.
LONG blit(PresSpace& target, const SourceView* source, LONG count, const POINTL* pts, LONG rop, bool blend) {
    if (!target.cr || !pts || count < 2 || count > 4 || rop < 0 || rop > 0xFF) return GPI_ERROR;
    bool needSource = usesSource(rop);
    if (needSource && (count < 3 || !source || !source->surface)) return GPI_ERROR;
    // The corners may come in either order and are sorted here, so swapping them does not mirror
    // the picture. An empty rectangle succeeds without drawing.
    RECTL t{std::min(pts[0].x, pts[1].x), std::min(pts[0].y, pts[1].y), std::max(pts[0].x, pts[1].x),
            std::max(pts[0].y, pts[1].y)};
    if (t.xRight == t.xLeft || t.yTop == t.yBottom) return GPI_OK;
    RECTL s{0, 0, 0, 0};
    if (needSource) {
        // With three points the source takes the target's size: a target from x 10 to 50 with a
        // source point at x 5 reads 5 to 45.
        if (count == 4)
            s = RECTL{std::min(pts[2].x, pts[3].x), std::min(pts[2].y, pts[3].y), std::max(pts[2].x, pts[3].x),
                      std::max(pts[2].y, pts[3].y)};
        else
            s = RECTL{pts[2].x, pts[2].y, pts[2].x + (t.xRight - t.xLeft), pts[2].y + (t.yTop - t.yBottom)};
        if (s.xRight == s.xLeft || s.yTop == s.yBottom) return GPI_OK;
    }
    prepare(target);
    cairo_t* cr = target.cr;
    cairo_surface_t* targetSurface = cairo_get_target(cr);
    cairo_surface_flush(targetSurface);

    // Device rectangle of the target.
    double tx0, ty0, tx1, ty1;
    // PM's y runs upwards and the device's downwards, so the corner at yTop gives the smaller
    // device y and the height comes out positive. An area that rounds to no pixels counts as done.
    toDevice(target, t.xLeft, t.yTop, tx0, ty0);
    toDevice(target, t.xRight, t.yBottom, tx1, ty1);
    int dw = (int)std::lround(tx1 - tx0), dh = (int)std::lround(ty1 - ty0);
    if (dw <= 0 || dh <= 0) return GPI_OK;

    // The source, already stretched to the target's device size.
    cairo_surface_t* stretched = nullptr;
    if (needSource) {
        // The source is first copied to a surface of its own, so a blit within one presentation
        // space may have overlapping areas.
        stretched = newSurface(dw, dh);
        if (!stretched) return GPI_ERROR;
        double sx0 = source->scale * (source->origin.x + s.xLeft);
        // Source rows are counted from the top in pixels: height 100, origin 0, yTop 30 and scale
        // 2 give 2 * (100 - 30) = 140.
        double sy0 = source->scale * (source->surfaceHeight - source->origin.y - s.yTop);
        double sw = source->scale * (s.xRight - s.xLeft), sh = source->scale * (s.yTop - s.yBottom);
        cairo_t* c = cairo_create(stretched);
        cairo_scale(c, dw / sw, dh / sh);
        cairo_set_source_surface(c, source->surface, -sx0, -sy0);
        cairo_pattern_set_filter(cairo_get_source(c), filterFor(dw / sw, dh / sh, target.scale, source->scale));
        cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
        cairo_paint(c);
        cairo_destroy(c);
    }

    cairo_save(cr);
    // The clip rectangle is in the presentation space's coordinates, so it must be set before
    // deviceSpace() changes to device pixels, in which the surfaces are placed at tx0, ty0.
    cairo_rectangle(cr, t.xLeft, t.yBottom, t.xRight - t.xLeft, t.yTop - t.yBottom);
    cairo_clip(cr);
    deviceSpace(target);
    if (rop == ROP_SRCCOPY) {
        cairo_set_source_surface(cr, stretched, tx0, ty0);
        cairo_set_operator(cr, blend ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
    } else {
        // result serves twice: it receives the old target pixels if the code uses them, and the
        // loop below then overwrites them in place with the outcome.
        cairo_surface_t* result = newSurface(dw, dh);
        cairo_surface_t* pattern = usesPattern(rop) ? newSurface(dw, dh) : nullptr;
        if (!result || (usesPattern(rop) && !pattern)) {
            if (result) cairo_surface_destroy(result);
            if (pattern) cairo_surface_destroy(pattern);
            if (stretched) cairo_surface_destroy(stretched);
            cairo_restore(cr);
            return GPI_ERROR;
        }
        if (pattern) {
            cairo_t* c = cairo_create(pattern);
            // Shifts the small surface so that its first pixel stands for tx0, ty0 on the device.
            // The fill pattern then lines up with neighbouring areas instead of starting afresh at
            // each blit.
            cairo_translate(c, -tx0, -ty0);
            cairo_matrix_t m;
            prepare(target);  // PS matrix for the pattern's device anchoring
            cairo_get_matrix(cr, &m);
            cairo_transform(c, &m);
            cairo_pattern_t* src = areaSource(target);
            // Without an area source the surface keeps its zeros, and P counts as 0.
            if (src) {
                cairo_set_source(c, src);
                cairo_paint(c);
                cairo_pattern_destroy(src);
            }
            cairo_destroy(c);
            // prepare() reset the clip; set it again for the write below.
            cairo_rectangle(cr, t.xLeft, t.yBottom, t.xRight - t.xLeft, t.yTop - t.yBottom);
            cairo_clip(cr);
            deviceSpace(target);
        }
        if (usesDest(rop)) {
            cairo_t* c = cairo_create(result);
            cairo_set_source_surface(c, targetSurface, -tx0, -ty0);
            cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
            cairo_paint(c);
            cairo_destroy(c);
        }
        cairo_surface_flush(result);
        if (stretched) cairo_surface_flush(stretched);
        if (pattern) cairo_surface_flush(pattern);
        for (int y = 0; y < dh; ++y) {
            auto* d = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(result) + (size_t)y * cairo_image_surface_get_stride(result));
            const uint32_t* sp = stretched ? reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(stretched) +
                                                                              (size_t)y * cairo_image_surface_get_stride(stretched))
                                           : nullptr;
            const uint32_t* pp = pattern ? reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(pattern) +
                                                                            (size_t)y * cairo_image_surface_get_stride(pattern))
                                         : nullptr;
            // An input that is absent reads as 0. That cannot alter the outcome, since it is left
            // out just when the code does not depend on it.
            for (int x = 0; x < dw; ++x) d[x] = rop3((uint8_t)rop, pp ? pp[x] : 0, sp ? sp[x] : 0, d[x]);
        }
        cairo_surface_mark_dirty(result);
        cairo_set_source_surface(cr, result, tx0, ty0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_surface_destroy(result);
        if (pattern) cairo_surface_destroy(pattern);
    }
    cairo_restore(cr);
    if (stretched) cairo_surface_destroy(stretched);
    return GPI_OK;
}

// The pixels must already be in cairo's ARGB32 form, top row first, as they are copied
// unconverted. Rows go one at a time because the two strides may differ. The caller owns the
// surface, or gets null.
cairo_surface_t* surfaceOfPixels(const uint8_t* pixels, LONG cx, LONG cy, LONG stride) {
    cairo_surface_t* s = newSurface(cx, cy);
    if (!s) return nullptr;
    cairo_surface_flush(s);
    for (LONG y = 0; y < cy; ++y)
        std::memcpy(cairo_image_surface_get_data(s) + (size_t)y * cairo_image_surface_get_stride(s),
                    pixels + (size_t)y * stride, (size_t)cx * 4);
    cairo_surface_mark_dirty(s);
    return s;
}

// The sides are checked before the stride, so cx * 4 cannot overflow.
HBITMAP createBitmapARGB(const uint8_t* pixels, LONG cx, LONG cy, LONG stride) {
    if (!pixels || cx <= 0 || cy <= 0 || cx > kMaxBitmapSide || cy > kMaxBitmapSide || stride < cx * 4) return 0;
    auto bm = std::make_unique<Bitmap>();
    bm->surface = surfaceOfPixels(pixels, cx, cy, stride);
    if (!bm->surface) return 0;
    bm->cx = cx;
    bm->cy = cy;
    bm->bitCount = 32;
    return bitmaps().add(std::move(bm));
}

// Accepts just twice the bitmap's size, and only for a bitmap at scale 1: bitmapImageFor reports
// this image as scale 2 without looking at it. A second call replaces the earlier image.
bool attachDoubleSizeBitmap(HBITMAP hbm, const uint8_t* pixels, LONG cx, LONG cy, LONG stride) {
    Bitmap* bm = bitmaps().find(hbm);
    if (!bm || !pixels || stride < cx * 4 || bm->scale != 1.0 || cx != 2 * bm->cx || cy != 2 * bm->cy) return false;
    cairo_surface_t* s = surfaceOfPixels(pixels, cx, cy, stride);
    if (!s) return false;
    if (bm->image2x) cairo_surface_destroy(bm->image2x);
    bm->image2x = s;
    return true;
}

// Returns the bitmap's own surface without adding a reference, so it must not be destroyed by the
// caller or used after the bitmap is gone.
cairo_surface_t* surfaceOfBitmap(HBITMAP hbm) {
    Bitmap* bm = bitmaps().find(hbm);
    return bm ? bm->surface : nullptr;
}

}  // namespace pm::gpi

using namespace pm::gpi;

HDC APIENTRY DevOpenDC(HAB, LONG lType, PCSZ, LONG, PDEVOPENDATA, HDC) {
    if (lType != OD_MEMORY && lType != OD_INFO) return 0;
    auto dc = std::make_unique<Device>();
    dc->type = lType;
    return devices().add(std::move(dc));
}

HMODULE APIENTRY DevCloseDC(HDC hdc) {
    auto dc = devices().remove(hdc);
    if (!dc) return DEV_ERROR;
    // The presentation space outlives its device context, so its handle to it is cleared.
    if (PresSpace* ps = psOf(dc->ps)) ps->hdc = 0;
    return DEV_OK;
}

HBITMAP APIENTRY GpiCreateBitmap(HPS, PBITMAPINFOHEADER2 pbmpNew, ULONG flOptions, PBYTE pbInitData,
                                 PBITMAPINFO2 pbmiInfoTable) {
    InfoHeader h;
    if (!readHeader(pbmpNew, h)) return GPI_ERROR;
    auto bm = std::make_unique<Bitmap>();
    // Made to be drawn in and shown: at the screen's resolution.
    bm->scale = memoryBitmapScale();
    // The surface is sized in pixels, while cx and cy below stay in pels: 100 pels at scale 2 are
    // 200 pixels, yet queries still report 100.
    bm->surface = newSurface(pixelsFor(h.cx, bm->scale), pixelsFor(h.cy, bm->scale));
    if (!bm->surface) return GPI_ERROR;
    bm->cx = h.cx;
    bm->cy = h.cy;
    bm->bitCount = h.bitCount;
    // New bitmaps are black, as bits of zero would be.
    cairo_t* c = cairo_create(bm->surface);
    // A new ARGB32 surface is all zeros, which is transparent; painting gives black with full
    // alpha.
    cairo_set_source_rgb(c, 0, 0, 0);
    cairo_paint(c);
    cairo_destroy(c);
    if (flOptions & CBM_INIT) {
        InfoHeader init;
        if (!pbInitData || !readHeader(pbmiInfoTable, init)) return GPI_ERROR;
        // The table describes the form and row width of the initial bits, but the number of rows
        // is the new bitmap's height, so the buffer must hold that many.
        setBits(*bm, 0, bm->cy, pbInitData, init);
    }
    return bitmaps().add(std::move(bm));
}

BOOL APIENTRY GpiDeleteBitmap(HBITMAP hbm) {
    Bitmap* bm = bitmaps().find(hbm);
    if (!bm || bm->selectedIn) return FALSE;  // still selected: PM refuses too
    bitmaps().remove(hbm);
    return TRUE;
}

HBITMAP APIENTRY GpiSetBitmap(HPS hps, HBITMAP hbm) {
    PresSpace* ps = psOf(hps);
    // A presentation space that belongs to a window takes no bitmap. Selecting the bitmap it
    // already has is allowed; one held by another presentation space is refused.
    if (!ps || ps->hwnd) return HBM_ERROR;
    Bitmap* bm = nullptr;
    if (hbm) {
        bm = bitmaps().find(hbm);
        if (!bm || (bm->selectedIn && bm->selectedIn != hps)) return HBM_ERROR;
    }
    HBITMAP old = ps->bitmap;
    // The old bitmap is released before the new one is marked. When both are the same, the reverse
    // order would leave it unmarked while still selected, and GpiDeleteBitmap would let it go.
    if (Bitmap* previous = bitmaps().find(old)) previous->selectedIn = 0;
    ps->bitmap = hbm;
    ps->origin = POINTL{0, 0};
    // Drawing follows the bitmap's resolution, so coordinates in the presentation space remain
    // pels.
    ps->scale = bm ? bm->scale : 1.0;
    if (bm) {
        bm->selectedIn = hps;
        dropSmoothCopy(*bm);  // what is drawn in it from now on is new
        ps->size = SIZEL{bm->cx, bm->cy};
        attachSurface(*ps, bm->surface, bm->cy);
    } else {
        attachSurface(*ps, nullptr, 0);
    }
    return old;
}

BOOL APIENTRY GpiQueryBitmapInfoHeader(HBITMAP hbm, PBITMAPINFOHEADER2 pbmpData) {
    Bitmap* bm = bitmaps().find(hbm);
    if (!bm || !pbmpData) return FALSE;
    // The caller's cbFix says how much room it has. The full header is built aside and just its
    // first cb bytes are copied out, so fields beyond that are left untouched.
    ULONG cb = pbmpData->cbFix;
    if (cb == kOldHeaderSize) return GpiQueryBitmapParameters(hbm, reinterpret_cast<PBITMAPINFOHEADER>(pbmpData));
    if (cb < 16 || cb > sizeof(BITMAPINFOHEADER2)) return FALSE;
    BITMAPINFOHEADER2 full{};
    full.cbFix = cb;
    full.cx = bm->cx;
    full.cy = bm->cy;
    full.cPlanes = 1;
    full.cBitCount = bm->bitCount;
    full.ulCompression = BCA_UNCOMP;
    // Counts the padded rows: 10 by 10 pels at 4 bits take 8 bytes a row, 80 in all.
    full.cbImage = (ULONG)(rowBytes(bm->cx, bm->bitCount) * bm->cy);
    full.cclrUsed = bm->bitCount <= 8 ? 1u << bm->bitCount : 0;
    std::memcpy(pbmpData, &full, cb);
    return TRUE;
}

BOOL APIENTRY GpiQueryBitmapParameters(HBITMAP hbm, PBITMAPINFOHEADER pbmpData) {
    Bitmap* bm = bitmaps().find(hbm);
    if (!bm || !pbmpData) return FALSE;
    // cbFix is set here, not read, so the caller need not fill it in. The sides fit 16 bits
    // because kMaxBitmapSide is 16384.
    pbmpData->cbFix = kOldHeaderSize;
    pbmpData->cx = (USHORT)bm->cx;
    pbmpData->cy = (USHORT)bm->cy;
    pbmpData->cPlanes = 1;
    pbmpData->cBitCount = bm->bitCount;
    return TRUE;
}

// Works on the bitmap selected in hps and returns the number of rows set, which is less than
// lScans where the range runs past the top.
LONG APIENTRY GpiSetBitmapBits(HPS hps, LONG lScanStart, LONG lScans, PBYTE pbBuffer, PBITMAPINFO2 pbmiInfoTable) {
    Bitmap* bm = selectedBitmap(hps);
    InfoHeader h;
    if (!bm || !pbBuffer || !readHeader(pbmiInfoTable, h)) return GPI_ALTERROR;
    return setBits(*bm, lScanStart, lScans, pbBuffer, h);
}

LONG APIENTRY GpiQueryBitmapBits(HPS hps, LONG lScanStart, LONG lScans, PBYTE pbBuffer, PBITMAPINFO2 pbmiInfoTable) {
    Bitmap* bm = selectedBitmap(hps);
    if (!bm || !pbBuffer || !pbmiInfoTable) return GPI_ALTERROR;
    // The caller names the form; the size is the bitmap's.
    ULONG cb = pbmiInfoTable->cbFix;
    // The size is written into the caller's header before readHeader checks it, so whatever cx and
    // cy held on entry does not matter. A cbFix of neither layout is left alone here and refused
    // by readHeader.
    if (cb == kOldHeaderSize) {
        auto* old = reinterpret_cast<PBITMAPINFOHEADER>(pbmiInfoTable);
        old->cx = (USHORT)bm->cx;
        old->cy = (USHORT)bm->cy;
    } else if (cb >= 16 && cb <= sizeof(BITMAPINFOHEADER2)) {
        pbmiInfoTable->cx = bm->cx;
        pbmiInfoTable->cy = bm->cy;
    }
    InfoHeader h;
    if (!readHeader(pbmiInfoTable, h)) return GPI_ALTERROR;
    return queryBits(*bm, lScanStart, lScans, pbBuffer, pbmiInfoTable, h);
}

LONG APIENTRY GpiBitBlt(HPS hpsTarget, HPS hpsSource, LONG lCount, PPOINTL aptlPoints, LONG lRop, ULONG) {
    PresSpace* target = psOf(hpsTarget);
    if (!target) return GPI_ERROR;
    PresSpace* source = psOf(hpsSource);
    SourceView view;
    // A missing source is passed on as null, since codes that use just the pattern or the target
    // work without one.
    if (source) view = viewOf(*source);
    return blit(*target, source ? &view : nullptr, lCount, aptlPoints, lRop, false);
}

LONG APIENTRY GpiWCBitBlt(HPS hpsTarget, HBITMAP hbmSource, LONG lCount, PPOINTL aptlPoints, LONG lRop, ULONG) {
    PresSpace* target = psOf(hpsTarget);
    Bitmap* bm = bitmaps().find(hbmSource);
    if (!target) return GPI_ERROR;
    SourceView view;
    if (bm) view = viewOfBitmap(*bm, target->scale);
    LONG result = blit(*target, bm ? &view : nullptr, lCount, aptlPoints, lRop, false);
    // Gives back the reference taken by viewOfBitmap, whether or not blit succeeded.
    if (view.surface) cairo_surface_destroy(view.surface);
    return result;
}
