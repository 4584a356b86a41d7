// Drawing at two device pixels a pixel (HiDPI) and text at another font
// resolution: lines and text are drawn at device resolution, never a 1x
// picture blown up, and pointers use their 2x artwork.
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

TEST(GpiScale, PointersUseTheir2xArtwork) {
    // A 2 by 2 picture whose 2x artwork is a checkerboard of device pixels,
    // which no 1x picture blown up can give.
    std::vector<uint32_t> one(4, kBlack), twice(16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) twice[size_t(y * 4 + x)] = (x + y) % 2 ? kWhite : kBlack;
    auto bytes = [](std::vector<uint32_t>& v) { return reinterpret_cast<const uint8_t*>(v.data()); };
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
