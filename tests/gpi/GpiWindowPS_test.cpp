// Window presentation spaces: a window's place in its top-level surface,
// the clip list, and the device scale.
#include <gtest/gtest.h>

#include <cairo.h>

#include "gpi/gpi_internal.h"
#include "pmgpi.h"

namespace {

class WindowPS : public ::testing::Test {
protected:
    static constexpr int kSurfaceW = 100, kSurfaceH = 80;
    void SetUp() override {
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSurfaceW * 2, kSurfaceH * 2);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    void TearDown() override { cairo_surface_destroy(surface); }
    // Device pel (x, y), top-left origin.
    uint32_t device(int x, int y) {
        cairo_surface_flush(surface);
        return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface) +
                                           (size_t)y * cairo_image_surface_get_stride(surface))[x] & 0xFFFFFF;
    }
    int countDevice(uint32_t rgb) {
        int n = 0;
        for (int y = 0; y < cairo_image_surface_get_height(surface); ++y)
            for (int x = 0; x < cairo_image_surface_get_width(surface); ++x) n += device(x, y) == rgb;
        return n;
    }
    cairo_surface_t* surface = nullptr;
};

TEST_F(WindowPS, DrawsAtTheWindowsPlaceClippedToIt) {
    // A 20 x 10 window whose lower-left corner is at (30, 40) in a 100 x
    // 80 surface, at scale 1.
    cairo_surface_t* s1 = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSurfaceW, kSurfaceH);
    HPS hps = pm::gpi::createWindowPS(77, s1, POINTL{30, 40}, SIZEL{20, 10}, kSurfaceH, {}, 1.0);
    ASSERT_NE(hps, 0u);
    EXPECT_EQ(pm::gpi::windowOfPS(hps), 77u);
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    RECTL everything{-1000, -1000, 1000, 1000};
    WinFillRect(hps, &everything, 0xFF0000);
    EXPECT_FALSE(GpiDestroyPS(hps));  // window spaces go back through the window manager
    pm::gpi::destroyWindowPS(hps);
    cairo_surface_flush(s1);
    int red = 0, firstRow = -1, firstCol = -1;
    for (int y = 0; y < kSurfaceH; ++y)
        for (int x = 0; x < kSurfaceW; ++x) {
            uint32_t p = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s1) + (size_t)y * cairo_image_surface_get_stride(s1))[x] & 0xFFFFFF;
            if (p == 0xFF0000) {
                if (!red) {
                    firstRow = y;
                    firstCol = x;
                }
                ++red;
            }
        }
    EXPECT_EQ(red, 200);
    EXPECT_EQ(firstCol, 30);
    EXPECT_EQ(firstRow, kSurfaceH - 40 - 10);  // the window's top edge
    cairo_surface_destroy(s1);
}

TEST_F(WindowPS, ClipListAndScale) {
    // Scale 2: every PM unit is 2 x 2 device pels. Only two rectangles of
    // the window may be drawn.
    std::vector<RECTL> clip = {{0, 0, 5, 5}, {10, 0, 15, 5}};
    HPS hps = pm::gpi::createWindowPS(1, surface, POINTL{0, 0}, SIZEL{40, 40}, kSurfaceH, clip, 2.0);
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    RECTL all{0, 0, 40, 40};
    WinFillRect(hps, &all, 0x0000FF);
    EXPECT_EQ(countDevice(0x0000FF), 2 * 25 * 4);
    EXPECT_EQ(device(0, kSurfaceH * 2 - 1), 0x0000FFu);  // PM (0, 0) is the bottom-left device pel
    // Text and lines honour the same clip.
    GpiSetColor(hps, 0x00FF00);
    POINTL a{0, 20}, b{39, 20};
    GpiMove(hps, &a);
    GpiLine(hps, &b);
    EXPECT_EQ(countDevice(0x00FF00), 0);
    pm::gpi::destroyWindowPS(hps);
    EXPECT_EQ(pm::gpi::cairoOf(hps), nullptr);
}

TEST_F(WindowPS, AnEmptyClipListEntryClipsEverything) {
    std::vector<RECTL> clip = {{5, 5, 5, 5}};
    HPS hps = pm::gpi::createWindowPS(1, surface, POINTL{0, 0}, SIZEL{40, 40}, kSurfaceH, clip, 2.0);
    RECTL all{0, 0, 40, 40};
    WinFillRect(hps, &all, CLR_BLACK);
    EXPECT_EQ(countDevice(0x000000), 0);
    pm::gpi::destroyWindowPS(hps);
}

TEST_F(WindowPS, ScreenPelsReadBackThroughBitBlt) {
    HPS window = pm::gpi::createWindowPS(1, surface, POINTL{10, 10}, SIZEL{20, 20}, kSurfaceH, {}, 2.0);
    GpiCreateLogColorTable(window, 0, LCOLF_RGB, 0, 0, nullptr);
    RECTL spot{0, 0, 4, 4};
    WinFillRect(window, &spot, 0x123456);
    // Copy the window's lower-left 4 x 4 units into a memory bitmap.
    HDC dc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, 0);
    HPS mem = GpiCreatePS(0, dc, nullptr, PU_PELS | GPIA_ASSOC);
    BITMAPINFOHEADER2 h{};
    h.cbFix = sizeof h;
    h.cx = 8;
    h.cy = 8;
    h.cPlanes = 1;
    h.cBitCount = 24;
    HBITMAP bm = GpiCreateBitmap(mem, &h, 0, nullptr, nullptr);
    GpiSetBitmap(mem, bm);
    GpiCreateLogColorTable(mem, 0, LCOLF_RGB, 0, 0, nullptr);
    POINTL pts[3] = {{0, 0}, {8, 8}, {0, 0}};
    ASSERT_EQ(GpiBitBlt(mem, window, 3, pts, ROP_SRCCOPY, 0), GPI_OK);
    POINTL in{3, 3}, out{4, 4};
    EXPECT_EQ(GpiQueryPel(mem, &in), 0x123456);
    EXPECT_EQ(GpiQueryPel(mem, &out), 0xFFFFFF);
    GpiSetBitmap(mem, 0);
    GpiDeleteBitmap(bm);
    GpiDestroyPS(mem);
    DevCloseDC(dc);
    pm::gpi::destroyWindowPS(window);
}

}  // namespace
