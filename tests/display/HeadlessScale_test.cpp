// The headless display at GTK's scale and text-scaling variables: the
// backing surface of a top-level window has the scale's device pixels, a
// window paints into it at that scale, and text is sized at the
// resolution asked.
#include <gtest/gtest.h>

#include <cstdlib>

#include "display/display_driver.h"
#include "gpi/gpi_internal.h"
#include "os2.h"

namespace {

// Before the driver is made, which reads them once.
const bool kEnvironmentSet = [] {
    setenv("GDK_SCALE", "2", 1);
    setenv("GDK_DPI_SCALE", "1.25", 1);
    return true;
}();

constexpr LONG kFrameX = 100, kFrameY = 100, kFrameCx = 120, kFrameCy = 80;
constexpr LONG kBlue = 0x0000FF;

MRESULT EXPENTRY paintsABlueSquare(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg != WM_PAINT)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    RECTL all{0, 0, kFrameCx, kFrameCy}, square{10, 10, 20, 20};
    WinFillRect(hps, &all, 0xFFFFFF);
    WinFillRect(hps, &square, kBlue);
    WinEndPaint(hps);
    return nullptr;
}

class HeadlessScale : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(kEnvironmentSet);
        hab = WinInitialize(0);
        hmq = WinCreateMsgQueue(hab, 0);
        WinRegisterClass(hab, "ScaleTestWindow", paintsABlueSquare, 0, 0);
    }
    static void pump()
    {
        QMSG m;
        while (WinPeekMsg(hab, &m, NULLHANDLE, 0, 0, PM_REMOVE))
            WinDispatchMsg(hab, &m);
    }
    static inline HAB hab = 0;
    static inline HMQ hmq = 0;
};

TEST_F(HeadlessScale, TheDriverTellsTheScaleAndResolutionAsked)
{
    EXPECT_STREQ(pm::displayDriver().name(), "headless");
    EXPECT_EQ(pm::displayDriver().scaleFactor(NULLHANDLE, RECTL{0, 0, 10, 10}), 2);
    EXPECT_DOUBLE_EQ(pm::displayDriver().fontResolution(), 120);
    EXPECT_DOUBLE_EQ(pm::gpi::fontResolution(), 120) << "text takes it from the queue's start";
}

TEST_F(HeadlessScale, ATopLevelWindowPaintsAtDeviceResolution)
{
    HWND w = WinCreateWindow(HWND_DESKTOP, "ScaleTestWindow", "", WS_VISIBLE, kFrameX, kFrameY, kFrameCx, kFrameCy,
                             NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
    ASSERT_NE(w, 0u);
    pump();
    cairo_surface_t* surface = pm::ui::surfaceOf(w);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(surface), 2 * kFrameCx);
    EXPECT_EQ(cairo_image_surface_get_height(surface), 2 * kFrameCy);
    cairo_surface_flush(surface);
    auto pixel = [&](int x, int y) {
        auto* row = cairo_image_surface_get_data(surface) + size_t(y) * cairo_image_surface_get_stride(surface);
        return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
    };
    // The square [10, 20) from the bottom: device rows from the top.
    int top = 2 * (kFrameCy - 20), bottom = 2 * (kFrameCy - 10) - 1;
    EXPECT_EQ(pixel(20, top), uint32_t(kBlue));
    EXPECT_EQ(pixel(39, bottom), uint32_t(kBlue));
    EXPECT_NE(pixel(19, top), uint32_t(kBlue));
    EXPECT_NE(pixel(40, bottom), uint32_t(kBlue));

    // Told its scale changed when it did not, it keeps its surface.
    pm::input::rescaled(w);
    EXPECT_EQ(pm::ui::surfaceOf(w), surface);
    WinDestroyWindow(w);
}

}  // namespace
