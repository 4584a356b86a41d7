// Drawing at two device pixels a pixel (HiDPI) and text at another font
// resolution: lines and text are drawn at device resolution, never a 1x
// picture blown up; pointers and bitmaps use their 2x artwork, else a
// smooth copy; bitmaps made to be drawn in are made at the screen's scale.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "gpi/gpi_internal.h"
#include "pmgpi.h"
#include "pmwin.h"

namespace {

constexpr LONG kWidth = 80, kHeight = 40;  // pixels of the window
constexpr uint32_t kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

// A window's backing surface at `scale` device pixels a pixel.
struct ScaledWindow {
    explicit ScaledWindow(int scale) : scale(scale) {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth * scale, kHeight * scale);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
        hps = pm::gpi::createWindowPS(1, surface, POINTL{0, 0}, SIZEL{kWidth, kHeight}, kHeight, {}, scale);
        GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    }
    ~ScaledWindow() {
        pm::gpi::destroyWindowPS(hps);
        cairo_surface_destroy(surface);
    }
    // Device pixel (x, y), top-left origin.
    uint32_t at(int x, int y) {
        cairo_surface_flush(surface);
        auto* row = cairo_image_surface_get_data(surface) + size_t(y) * cairo_image_surface_get_stride(surface);
        return reinterpret_cast<const uint32_t*>(row)[x];
    }
    int width() const { return cairo_image_surface_get_width(surface); }
    int height() const { return cairo_image_surface_get_height(surface); }

    int scale;
    cairo_surface_t* surface;
    HPS hps;
};

// Pixels that differ from their left neighbour at an odd x: none in a 1x
// picture stretched to twice its size, many in a true 2x rendering.
int edgesInsideDoubledPixels(ScaledWindow& w) {
    int n = 0;
    for (int y = 0; y < w.height(); ++y)
        for (int x = 1; x < w.width(); x += 2) n += w.at(x, y) != w.at(x - 1, y);
    return n;
}

TEST(GpiScale, AOnePixelLineIsTwoDevicePixelsWide) {
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        ScaledWindow w(scale);
        GpiSetColor(w.hps, 0x000000);
        POINTL from{10, 20}, to{60, 20};
        GpiMove(w.hps, &from);
        GpiLine(w.hps, &to);
        // Window row 20 counts from the bottom: device rows from the top.
        int top = (kHeight - 1 - 20) * scale;
        int column = 30 * scale;
        int dark = 0;
        for (int y = 0; y < w.height(); ++y) dark += w.at(column, y) == kBlack;
        EXPECT_EQ(dark, scale);
        for (int k = 0; k < scale; ++k) EXPECT_EQ(w.at(column, top + k), kBlack) << k;
        // Sharp: nothing half-covered beside it.
        EXPECT_EQ(w.at(column, top - 1), kWhite);
        EXPECT_EQ(w.at(column, top + scale), kWhite);
    }
}

TEST(GpiScale, TextIsDrawnAtDeviceResolution) {
    ScaledWindow w(2);
    GpiSetColor(w.hps, 0x000000);
    POINTL at{4, 12};
    const char text[] = "Quillon finds files";
    GpiCharStringAt(w.hps, &at, sizeof text - 1, text);
    EXPECT_GT(edgesInsideDoubledPixels(w), 40) << "text looks like a 1x picture blown up";
}

// 2x artwork for a 2 by 2 picture: a checkerboard of device pixels,
// which no 1x picture blown up can give.
std::vector<uint32_t> checkerboard() {
    std::vector<uint32_t> out(16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) out[size_t(y * 4 + x)] = (x + y) % 2 ? kWhite : kBlack;
    return out;
}

const uint8_t* bytes(const std::vector<uint32_t>& v) { return reinterpret_cast<const uint8_t*>(v.data()); }

TEST(GpiScale, PointersUseTheir2xArtwork) {
    std::vector<uint32_t> one(4, kBlack), twice = checkerboard();
    HPOINTER ptr = pm::gpi::createPointerARGB(bytes(one), 2, 2, 8, 0, 0, true);
    ASSERT_NE(ptr, 0u);
    EXPECT_FALSE(pm::gpi::attachDoubleSizeImage(ptr, bytes(twice), 4, 2, 16)) << "not twice the size";
    ASSERT_TRUE(pm::gpi::attachDoubleSizeImage(ptr, bytes(twice), 4, 4, 16));

    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        ScaledWindow w(scale);
        ASSERT_TRUE(WinDrawPointer(w.hps, 10, 10, ptr, DP_NORMAL));
        int left = 10 * scale, top = (kHeight - 12) * scale;
        int white = 0;
        for (int y = 0; y < 2 * scale; ++y)
            for (int x = 0; x < 2 * scale; ++x) white += w.at(left + x, top + y) == kWhite;
        EXPECT_EQ(white, scale == 2 ? 8 : 0);
    }
    WinDestroyPointer(ptr);
}

// A memory presentation space of `cx` by `cy` pels and a 24-bit header
// of that size, for bitmaps drawn in or given bits.
struct MemorySpace {
    MemorySpace(LONG cx, LONG cy) {
        dc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, 0);
        SIZEL size{cx, cy};
        hps = GpiCreatePS(0, dc, &size, PU_PELS | GPIA_ASSOC);
        header.cbFix = sizeof header;
        header.cx = ULONG(cx);
        header.cy = ULONG(cy);
        header.cPlanes = 1;
        header.cBitCount = 24;
    }
    ~MemorySpace() {
        GpiSetBitmap(hps, 0);
        GpiDestroyPS(hps);
        DevCloseDC(dc);
    }
    PBITMAPINFO2 info() { return reinterpret_cast<PBITMAPINFO2>(&header); }
    HDC dc;
    HPS hps;
    BITMAPINFOHEADER2 header{};
};

std::vector<uint32_t> devicePixels(ScaledWindow& w, int left, int top, int size) {
    std::vector<uint32_t> out;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) out.push_back(w.at(left + x, top + y));
    return out;
}

// A 2 by 2 bitmap, black on the left and white on the right, drawn at 2x:
// its 2x artwork where it has one, else a smooth copy (greys where the
// halves meet), never black and white pixels doubled; and a bitmap whose
// bits change is drawn with its new bits.
TEST(GpiScale, BitmapsUseTheir2xArtworkElseASmoothCopyThatFollowsTheirBits) {
    std::vector<uint32_t> one = {kBlack, kWhite, kBlack, kWhite}, twice = checkerboard();
    const int left = 10 * 2, top = (kHeight - 12) * 2;
    for (bool artwork : {true, false}) {
        SCOPED_TRACE(artwork ? "with 2x artwork" : "without");
        HBITMAP bm = pm::gpi::createBitmapARGB(bytes(one), 2, 2, 8);
        ASSERT_NE(bm, 0u);
        if (artwork) {
            ASSERT_TRUE(pm::gpi::attachDoubleSizeBitmap(bm, bytes(twice), 4, 4, 16));
        }
        ScaledWindow w(2);
        POINTL at{10, 10};
        ASSERT_TRUE(WinDrawBitmap(w.hps, bm, nullptr, &at, 0, 0, DBM_NORMAL));
        std::vector<uint32_t> shown = devicePixels(w, left, top, 4);
        if (artwork) {
            EXPECT_EQ(shown, twice);
        } else {
            int greys = 0;
            for (uint32_t p : shown) greys += p != kBlack && p != kWhite;
            EXPECT_GT(greys, 0) << "pels doubled";
            EXPECT_EQ(shown[0], kBlack);
            EXPECT_EQ(shown[3], kWhite);
        }

        // New bits, set through a memory space: drawn anew, not from a copy
        // of the old ones.
        {
            MemorySpace memory(2, 2);
            ASSERT_EQ(GpiSetBitmap(memory.hps, bm), 0u);
            std::vector<uint8_t> white(2 * 8, 255);  // two rows of 2 pels, padded to 8 bytes
            ASSERT_EQ(GpiSetBitmapBits(memory.hps, 0, 2, white.data(), memory.info()), 2);
        }
        if (artwork) continue;  // the artwork stays what it is
        ASSERT_TRUE(WinDrawBitmap(w.hps, bm, nullptr, &at, 0, 0, DBM_NORMAL));
        shown = devicePixels(w, left, top, 4);
        EXPECT_EQ(shown, std::vector<uint32_t>(16, kWhite));
        GpiDeleteBitmap(bm);
    }
}

// A 4 by 4 memory bitmap, made for a 2x screen, with a 2 by 2 pointer
// drawn in its bottom left corner from the pointer's 2x artwork (a
// checkerboard), and a 2x window to copy it to at pel (10, 10).
class PointerInMemoryBitmap : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<uint32_t> one(4, kBlack);
        ptr = pm::gpi::createPointerARGB(bytes(one), 2, 2, 8, 0, 0, true);
        ASSERT_TRUE(pm::gpi::attachDoubleSizeImage(ptr, bytes(twice), 4, 4, 16));
        bm = GpiCreateBitmap(memory.hps, &memory.header, 0, nullptr, nullptr);
        ASSERT_NE(bm, 0u);
        ASSERT_EQ(GpiSetBitmap(memory.hps, bm), 0u);
        ASSERT_TRUE(WinDrawPointer(memory.hps, 0, 0, ptr, DP_NORMAL));
    }
    void TearDown() override {
        GpiSetBitmap(memory.hps, 0);
        GpiDeleteBitmap(bm);
        WinDestroyPointer(ptr);
    }
    bool copyToWindow() {
        POINTL points[3] = {{10, 10}, {14, 14}, {0, 0}};
        return GpiBitBlt(w.hps, memory.hps, 3, points, ROP_SRCCOPY, BBO_IGNORE) == GPI_OK;
    }
    // Device pixels of the window at pels from (10, top) up, 2 by 2 pels.
    std::vector<uint32_t> shownAt(int top) { return devicePixels(w, 10 * 2, (kHeight - top) * 2, 4); }

    std::vector<uint32_t> twice = checkerboard();
    HPOINTER ptr = 0;
    ScaledWindow w{2};
    MemorySpace memory{4, 4};
    HBITMAP bm = 0;
};

// A picture drawn into a memory bitmap and copied to a 2x window (a
// double-buffered paint) keeps its 2x artwork: the bitmap is made at the
// screen's scale while its bits stay pels.
TEST_F(PointerInMemoryBitmap, MemoryBitmapsAreMadeAtTheScreensScale) {
    ASSERT_TRUE(copyToWindow());
    EXPECT_EQ(shownAt(12), twice);

    // Its bits are pels all the same: 4 by 4, the bottom left pel black
    // from the pointer; bits set come back as set.
    std::vector<uint8_t> bits(4 * 12, 0xAA), set(4 * 12);
    ASSERT_EQ(GpiQueryBitmapBits(memory.hps, 0, 4, bits.data(), memory.info()), 4);
    EXPECT_EQ(memory.header.cx, 4u);
    EXPECT_EQ(bits[0], 0);
    for (size_t i = 0; i < set.size(); ++i) set[i] = uint8_t(i * 5);
    ASSERT_EQ(GpiSetBitmapBits(memory.hps, 0, 4, set.data(), memory.info()), 4);
    ASSERT_EQ(GpiQueryBitmapBits(memory.hps, 0, 4, bits.data(), memory.info()), 4);
    EXPECT_EQ(bits, set);
}

// Bits set in some rows of a memory bitmap drawn at 2x leave the rows
// around them as they were drawn, at 2x.
TEST_F(PointerInMemoryBitmap, SettingSomeRowsKeepsTheOthersAtTheirResolution) {
    std::vector<uint8_t> white(2 * 12, 255);  // rows 2 and 3: 4 pels of 3 bytes each
    ASSERT_EQ(GpiSetBitmapBits(memory.hps, 2, 2, white.data(), memory.info()), 2);
    ASSERT_TRUE(copyToWindow());
    EXPECT_EQ(shownAt(12), twice) << "the pointer's rows, coarsened";
    EXPECT_EQ(shownAt(14), std::vector<uint32_t>(16, kWhite));
}

TEST(GpiScale, TextFollowsTheFontResolution) {
    FONTMETRICS at96{}, at120{};
    ASSERT_TRUE(pm::gpi::fontMetricsFor("8.Helv", at96));
    pm::gpi::setFontResolution(120);
    bool made = pm::gpi::fontMetricsFor("8.Helv", at120);
    pm::gpi::setFontResolution(3);  // no desktop's: ignored
    double kept = pm::gpi::fontResolution();
    pm::gpi::setFontResolution(96);
    ASSERT_TRUE(made);
    EXPECT_EQ(kept, 120);
    EXPECT_EQ(at96.sXDeviceRes, 96);
    EXPECT_EQ(at120.sXDeviceRes, 120);
    // 8 points: 10.7 pixels at 96 dpi, 13.3 at 120.
    EXPECT_GT(at120.lMaxBaselineExt, at96.lMaxBaselineExt);
    EXPECT_GT(at120.lAveCharWidth, at96.lAveCharWidth);
    EXPECT_NEAR(double(at120.lEmHeight) / at96.lEmHeight, 1.25, 0.15);
}

}  // namespace
