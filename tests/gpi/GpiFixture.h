// A memory presentation space with a bitmap selected, in RGB mode, for
// drawing and reading pels back.
#ifndef QUILLON_TEST_GPI_FIXTURE_H
#define QUILLON_TEST_GPI_FIXTURE_H

#include <gtest/gtest.h>

#include "gpi/gpi_internal.h"
#include "pmgpi.h"

// Base for tests that draw and then read pels. hps starts with hbm selected, cleared to paper, and
// colours given as 0xRRGGBB.
class MemoryPS : public ::testing::Test {
protected:
    static constexpr LONG kWidth = 64, kHeight = 48;
    static constexpr LONG kPaper = 0xFFFFFF;

    void SetUp() override {
        hdc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, 0);
        ASSERT_NE(hdc, 0u);
        SIZEL size{0, 0};
        hps = GpiCreatePS(0, hdc, &size, PU_PELS | GPIA_ASSOC);
        ASSERT_NE(hps, 0u);
        hbm = makeBitmap(kWidth, kHeight, 24);
        ASSERT_NE(hbm, 0u);
        // A new space holds no bitmap, so the previous handle is 0.
        ASSERT_EQ(GpiSetBitmap(hps, hbm), 0u);
        ASSERT_TRUE(GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr));
        clear(kPaper);
    }
    void TearDown() override {
        // GpiDeleteBitmap refuses a selected bitmap, so it is taken out first.
        GpiSetBitmap(hps, 0);
        GpiDeleteBitmap(hbm);
        GpiDestroyPS(hps);
        DevCloseDC(hdc);
    }

    // Creates the bitmap without initial bits and without selecting it; the caller deletes it.
    HBITMAP makeBitmap(LONG cx, LONG cy, USHORT bits) {
        BITMAPINFOHEADER2 h{};
        h.cbFix = sizeof h;
        h.cx = cx;
        h.cy = cy;
        h.cPlanes = 1;
        h.cBitCount = bits;
        return GpiCreateBitmap(hps, &h, 0, nullptr, nullptr);
    }
    // Goes through normal drawing, so an active clip region limits it.
    void clear(LONG rgb) {
        RECTL all{0, 0, kWidth, kHeight};
        WinFillRect(hps, &all, rgb);
    }
    LONG pel(LONG x, LONG y) {
        POINTL p{x, y};
        return GpiQueryPel(hps, &p);
    }
    // Pels of `rgb` inside [x0, x1) x [y0, y1).
    int count(LONG rgb, LONG x0 = 0, LONG y0 = 0, LONG x1 = kWidth, LONG y1 = kHeight) {
        // Reads pel by pel, so only exact colour matches count; antialiased edges do not.
        int n = 0;
        for (LONG y = y0; y < y1; ++y)
            for (LONG x = x0; x < x1; ++x) n += pel(x, y) == rgb;
        return n;
    }
    // Both corners belong to the box. rgb stays the current colour afterwards.
    void box(LONG control, LONG x0, LONG y0, LONG x1, LONG y1, LONG rgb) {
        GpiSetColor(hps, rgb);
        POINTL a{x0, y0}, b{x1, y1};
        GpiMove(hps, &a);
        GpiBox(hps, control, &b, 0, 0);
    }

    HDC hdc = 0;
    HPS hps = 0;
    HBITMAP hbm = 0;
};

#endif
