// Repainting a dialog of twenty controls, and the drawing calls the
// controls' painting is made of.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "os2.h"

namespace {

// Times the repainting of a whole dialog and, apart from it, single drawing calls into an
// off-screen bitmap. The dialog is built once, on first use, and shared by every run of the full
// repaint, while the drawing benchmarks each make their own memory space before their timed loop.
// Both types acquire their handles while being constructed and release them in reverse order when
// destroyed.
struct Dialog {
    HAB hab = 0;
    HMQ hmq = 0;
    HWND frame = 0;

    Dialog() {
        // The final 0 keeps a PM_DISPLAY that is already set, so headless is only the default.
        setenv("PM_DISPLAY", "headless", 0);
        hab = WinInitialize(0);
        hmq = WinCreateMsgQueue(hab, 0);
        FRAMECDATA fcd{};
        fcd.cb = sizeof fcd;
        fcd.flCreateFlags = FCF_TITLEBAR | FCF_DLGBORDER;
        frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "Repaint", FS_DLGBORDER, 100, 100, 600, 400, NULLHANDLE,
                                HWND_TOP, 1, &fcd, nullptr);
        // Ten statics and ten buttons, as on the Search page.
        for (int i = 0; i < 10; ++i) {
            // Rows are 34 apart and 30 high, measured up from the bottom edge: i = 0 gives y = 360
            // and i = 9 gives 54. Over ten rows, i % 5 uses each style twice.
            LONG y = 360 - i * 34;
            ULONG kinds[] = {SS_TEXT | DT_LEFT | DT_VCENTER | DT_MNEMONIC, SS_TEXT | DT_RIGHT, SS_GROUPBOX, SS_HALFTONEFRAME,
                             SS_TEXT | DT_WORDBREAK};
            std::string label = "~Label number " + std::to_string(i);
            WinCreateWindow(frame, WC_STATIC, label.c_str(), kinds[i % 5] | WS_VISIBLE, 10, y, 250, 30, frame,
                            HWND_BOTTOM, 100 + i, nullptr, nullptr);
            ULONG buttons[] = {BS_PUSHBUTTON, BS_AUTOCHECKBOX, BS_AUTORADIOBUTTON, BS_PUSHBUTTON | BS_DEFAULT,
                               BS_AUTO3STATE};
            std::string text = "~Button " + std::to_string(i);
            WinCreateWindow(frame, WC_BUTTON, text.c_str(), buttons[i % 5] | WS_VISIBLE | WS_TABSTOP, 300, y, 200, 30,
                            frame, HWND_BOTTOM, 200 + i, nullptr, nullptr);
        }
        WinShowWindow(frame, TRUE);
        pump();
    }
    ~Dialog() {
        WinDestroyWindow(frame);
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
    }
    // WinPeekMsg returns at once on an empty queue, where WinGetMsg would wait, so this ends as
    // soon as nothing is pending.
    void pump() {
        QMSG m;
        while (WinPeekMsg(hab, &m, NULLHANDLE, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &m);
    }
};

Dialog& dialog() {
    static Dialog d;
    return d;
}

void BM_FullRepaint(benchmark::State& state) {
    Dialog& d = dialog();
    for (auto _ : state) {
        WinInvalidateRect(d.frame, nullptr, TRUE);
        // Paints the invalid area before it returns, which keeps the work inside the timed
        // iteration; the pump then clears whatever else was queued.
        WinUpdateWindow(d.frame);
        d.pump();
    }
    state.SetItemsProcessed(state.iterations() * 20);
    state.SetLabel("items = controls");
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond);

// The pieces: a memory space of the dialog's size.
struct Memory {
    // Members are initialised in the order declared, and ps needs dc, so dc must stay first.
    HDC dc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, 0);
    HPS ps = GpiCreatePS(0, dc, nullptr, PU_PELS | GPIA_ASSOC);
    HBITMAP bm = 0;
    Memory() {
        BITMAPINFOHEADER2 h{};
        h.cbFix = sizeof h;
        h.cx = 600;
        h.cy = 400;
        h.cPlanes = 1;
        h.cBitCount = 24;
        bm = GpiCreateBitmap(ps, &h, 0, nullptr, nullptr);
        GpiSetBitmap(ps, bm);
        // Makes colours plain RGB values instead of table indices, as the 0xCCCCCC in the
        // benchmarks expects.
        GpiCreateLogColorTable(ps, 0, LCOLF_RGB, 0, 0, nullptr);
    }
    ~Memory() {
        // A bitmap cannot be deleted while it is selected into a presentation space, so it is
        // taken out first.
        GpiSetBitmap(ps, 0);
        GpiDeleteBitmap(bm);
        GpiDestroyPS(ps);
        DevCloseDC(dc);
    }
};

void BM_FillRect(benchmark::State& state) {
    Memory m;
    RECTL r{10, 10, 210, 40};
    for (auto _ : state) benchmark::DoNotOptimize(WinFillRect(m.ps, &r, 0xCCCCCC));
}
BENCHMARK(BM_FillRect);

void BM_DrawTextLabel(benchmark::State& state) {
    Memory m;
    RECTL r{10, 10, 210, 40};
    for (auto _ : state)
        benchmark::DoNotOptimize(WinDrawText(m.ps, -1, "~Search for files", &r, 0, 0xCCCCCC, DT_VCENTER | DT_MNEMONIC));
}
BENCHMARK(BM_DrawTextLabel);

void BM_TextExtent(benchmark::State& state) {
    Memory m;
    POINTL box[TXTBOX_COUNT];
    for (auto _ : state) benchmark::DoNotOptimize(GpiQueryTextBox(m.ps, 17, "Search for files", TXTBOX_COUNT, box));
}
BENCHMARK(BM_TextExtent);

}  // namespace

BENCHMARK_MAIN();
