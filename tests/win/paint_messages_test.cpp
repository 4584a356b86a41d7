// Painting: WM_PAINT order and update regions, the backing surface of a
// top-level window, and WM_PAINT still arriving while another thread
// streams sends.
#include <atomic>
#include <future>

#include <cairo.h>

#include "MessageRecorder.h"
#include "display/display_driver.h"
#include "pmgpi.h"

using namespace wintest;

namespace {

class Paint : public WinTest {
protected:
    std::vector<HWND> paintOrder()
    {
        std::vector<HWND> out;
        QMSG m;
        while (WinPeekMsg(hab, &m, NULLHANDLE, 0, 0, PM_REMOVE)) {
            if (m.msg == WM_PAINT)
                out.push_back(m.hwnd);
            WinDispatchMsg(hab, &m);
        }
        return out;
    }
    // Two threads send WM_USER to `w` until `stop`; this thread dispatches
    // meanwhile and answers the senders' last messages while they leave.
    void streamSendsUntil(HWND w, std::atomic<bool>& stop)
    {
        auto sender = [&] {
            HAB h = WinInitialize(0);
            HMQ q = WinCreateMsgQueue(h, 0);
            while (!stop)
                WinSendMsg(w, WM_USER, nullptr, nullptr);
            WinDestroyMsgQueue(q);
            WinTerminate(h);
        };
        std::thread a(sender), b(sender);
        QMSG m;
        while (!stop && WinGetMsg(hab, &m, NULLHANDLE, 0, 0))
            WinDispatchMsg(hab, &m);
        std::atomic<bool> joined{false};
        std::thread joiner([&] {
            a.join();
            b.join();
            joined = true;
        });
        while (!joined)
            if (WinPeekMsg(hab, &m, NULLHANDLE, 0, 0, PM_REMOVE))
                WinDispatchMsg(hab, &m);
        joiner.join();
    }
};

TEST_F(Paint, ParentsBeforeChildrenAndOnlyCoveredChildren)
{
    HWND top = makeWindow(HWND_DESKTOP, WS_VISIBLE, 0, 0, 200, 200, 1);
    HWND left = makeWindow(top, WS_VISIBLE, 0, 0, 50, 50, 2);
    HWND right = makeWindow(top, WS_VISIBLE, 100, 0, 50, 50, 3);
    HWND inner = makeWindow(left, WS_VISIBLE, 10, 10, 10, 10, 4);
    paintOrder();
    EXPECT_EQ(paintOrder(), std::vector<HWND>{});
    RECTL r{0, 0, 60, 60};  // covers `left` and `inner`, not `right`
    WinInvalidateRect(top, &r, FALSE);
    EXPECT_EQ(paintOrder(), (std::vector<HWND>{top, left, inner}));
    (void)right;
    WinDestroyWindow(top);
}

TEST_F(Paint, ClipChildrenKeepsChildrenValid)
{
    HWND top = makeWindow(HWND_DESKTOP, WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 200, 200, 1);
    HWND child = makeWindow(top, WS_VISIBLE, 0, 0, 50, 50, 2);
    paintOrder();
    WinInvalidateRect(top, nullptr, FALSE);
    EXPECT_EQ(paintOrder(), std::vector<HWND>{top});
    WinInvalidateRect(top, nullptr, TRUE);
    EXPECT_EQ(paintOrder(), (std::vector<HWND>{top, child}));
    WinDestroyWindow(top);
}

TEST_F(Paint, UpdateRegionsAndValidation)
{
    HWND w = makeWindow(HWND_DESKTOP, WS_VISIBLE, 0, 0, 100, 100);
    paintOrder();
    RECTL a{10, 10, 20, 20}, b{50, 50, 60, 70};
    WinInvalidateRect(w, &a, FALSE);
    WinInvalidateRect(w, &b, FALSE);
    RECTL u;
    ASSERT_TRUE(WinQueryUpdateRect(w, &u));
    EXPECT_EQ(u.xLeft, 10);
    EXPECT_EQ(u.yBottom, 10);
    EXPECT_EQ(u.xRight, 60);
    EXPECT_EQ(u.yTop, 70);
    WinValidateRect(w, nullptr, FALSE);
    EXPECT_FALSE(WinQueryUpdateRect(w, &u));
    // Hidden windows gather nothing.
    WinShowWindow(w, FALSE);
    WinInvalidateRect(w, nullptr, FALSE);
    EXPECT_FALSE(WinQueryUpdateRect(w, &u));
    WinDestroyWindow(w);
}

TEST_F(Paint, DisabledUpdatesPaintNothingUntilEnabled)
{
    HWND top = makeWindow(HWND_DESKTOP, WS_VISIBLE, 0, 0, 100, 100, 1);
    HWND child = makeWindow(top, WS_VISIBLE, 0, 0, 50, 50, 2);
    paintOrder();
    WinEnableWindowUpdate(child, FALSE);
    WinInvalidateRect(child, nullptr, FALSE);
    EXPECT_EQ(paintOrder(), std::vector<HWND>{});
    WinEnableWindowUpdate(child, TRUE);
    EXPECT_EQ(paintOrder(), std::vector<HWND>{child});
    EXPECT_TRUE(WinIsWindowVisible(child));
    WinDestroyWindow(top);
}

// Fills the window with red where it paints.
MRESULT paintRed(HWND hwnd, ULONG, MPARAM, MPARAM)
{
    RECTL r;
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &r);
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    WinFillRect(hps, &r, 0xFF0000);
    WinEndPaint(hps);
    return nullptr;
}

uint32_t pixelAt(cairo_surface_t* s, int x, int yFromBottom)
{
    cairo_surface_flush(s);
    int h = cairo_image_surface_get_height(s);
    auto* row = cairo_image_surface_get_data(s) + size_t(h - 1 - yFromBottom) * size_t(cairo_image_surface_get_stride(s));
    return reinterpret_cast<uint32_t*>(row)[x] & 0xFFFFFF;
}

TEST_F(Paint, ChildPaintsIntoItsTopLevelSurfaceAtItsPlace)
{
    HWND top = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "t", WS_VISIBLE, 100, 100, 200, 100, NULLHANDLE, HWND_TOP, 1,
                               nullptr, nullptr);
    HWND child = makeWindow(top, WS_VISIBLE, 20, 10, 30, 40, 2);
    Recorder::instance().on(child, WM_PAINT, paintRed);
    paintOrder();
    cairo_surface_t* s = pm::ui::surfaceOf(top);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(s), 200);
    EXPECT_EQ(pixelAt(s, 25, 15), 0xFF0000u);   // inside the child
    EXPECT_NE(pixelAt(s, 60, 15), 0xFF0000u);   // right of it
    EXPECT_NE(pixelAt(s, 25, 55), 0xFF0000u);   // above it
    WinShowWindow(top, FALSE);
    EXPECT_EQ(pm::ui::surfaceOf(top), nullptr);
    WinDestroyWindow(top);
}

TEST_F(Paint, PaintArrivesWhileSendsStreamIn)
{
    HWND w = makeWindow(HWND_DESKTOP, WS_VISIBLE, 0, 0, 50, 50);
    paintOrder();
    constexpr int kPaintsWanted = 5;
    std::atomic<int> paints{0};
    std::atomic<long> sends{0};
    std::atomic<bool> stop{false};
    Recorder::instance().on(w, WM_PAINT, [&](HWND h, ULONG m, MPARAM a, MPARAM b) -> MRESULT {
        if (++paints >= kPaintsWanted)
            stop = true;
        return paintRed(h, m, a, b);
    });
    // Each send dirties the window again, as inserting a record would, and
    // returns only once the next send is already waiting: the queue never
    // runs dry, so only frame pacing can let WM_PAINT through.
    Recorder::instance().on(w, WM_USER, [&](HWND h, ULONG, MPARAM, MPARAM) -> MRESULT {
        ++sends;
        WinInvalidateRect(h, nullptr, FALSE);
        while (!stop && !(WinQueryQueueStatus(HWND_DESKTOP) & QS_SENDMSG))
            std::this_thread::yield();
        return nullptr;
    });
    streamSendsUntil(w, stop);
    EXPECT_GE(paints.load(), kPaintsWanted);
    EXPECT_GT(sends.load(), 10L * paints.load());  // many sends a frame
    WinDestroyWindow(w);
}

TEST_F(Paint, PostedMessagesGetThroughWhileSendsStreamIn)
{
    // As a click on "Stop" must while a search streams its results.
    HWND w = makeWindow(HWND_DESKTOP, 0, 0, 0, 10, 10);
    std::atomic<bool> stop{false};
    std::atomic<long> sends{0};
    Recorder::instance().on(w, WM_USER, [&](HWND h, ULONG, MPARAM, MPARAM) -> MRESULT {
        if (++sends == 100)  // the stream is well under way
            WinPostMsg(h, WM_USER + 1, nullptr, nullptr);
        while (!stop && !(WinQueryQueueStatus(HWND_DESKTOP) & QS_SENDMSG))
            std::this_thread::yield();
        return nullptr;
    });
    Recorder::instance().on(w, WM_USER + 1, [&](HWND, ULONG, MPARAM, MPARAM) -> MRESULT {
        stop = true;
        return nullptr;
    });
    streamSendsUntil(w, stop);
    EXPECT_TRUE(stop);
    WinDestroyWindow(w);
}

TEST_F(Paint, AFrameLeavesNoPostedMessageBehind)
{
    // More posted messages than a frame lets through, with a paint due:
    // the rest must still come, without waiting for another frame.
    std::atomic<bool> finished{false};
    std::thread t([&] {
        HAB h = WinInitialize(0);
        HMQ q = WinCreateMsgQueue(h, 500);
        HWND w = WinCreateWindow(HWND_DESKTOP, kRecorderClass, "", WS_VISIBLE, 0, 0, 10, 10, NULLHANDLE, HWND_TOP, 1,
                                 nullptr, nullptr);
        QMSG m;
        while (WinPeekMsg(h, &m, NULLHANDLE, 0, 0, PM_REMOVE))
            WinDispatchMsg(h, &m);
        constexpr int kPosted = 300;
        for (int i = 0; i < kPosted; ++i)
            ASSERT_TRUE(WinPostMsg(w, WM_USER, nullptr, nullptr));
        WinInvalidateRect(w, nullptr, FALSE);
        // Longer than a frame period, so the next retrieval starts a frame.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        int posted = 0, paints = 0;
        while (WinPeekMsg(h, &m, NULLHANDLE, 0, 0, PM_REMOVE)) {
            posted += m.msg == WM_USER;
            paints += m.msg == WM_PAINT;
            WinDispatchMsg(h, &m);
        }
        EXPECT_EQ(posted, kPosted);
        EXPECT_EQ(paints, 1);
        WinDestroyWindow(w);
        WinDestroyMsgQueue(q);
        WinTerminate(h);
        finished = true;
    });
    // Showing a top-level window needs this, the user-interface thread.
    QMSG m;
    while (!finished)
        if (WinPeekMsg(hab, &m, NULLHANDLE, 0, 0, PM_REMOVE))
            WinDispatchMsg(hab, &m);
    t.join();
}

}  // namespace
