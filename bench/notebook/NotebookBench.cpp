// A notebook of three pages as the main window has it, on the headless
// display: setting the status line (done for every file a search finds),
// the repaint that follows, and turning a page.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "os2.h"

namespace {

struct Book {
    HAB hab = 0;
    HMQ hmq = 0;
    HWND frame = 0;
    HWND book = 0;
    ULONG pages[3] = {};

    Book() {
        setenv("PM_DISPLAY", "headless", 0);
        hab = WinInitialize(0);
        hmq = WinCreateMsgQueue(hab, 0);
        FRAMECDATA fcd{};
        fcd.cb = sizeof fcd;
        fcd.flCreateFlags = FCF_TITLEBAR | FCF_SIZEBORDER;
        frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "Notebook", 0, 100, 100, 600, 420, NULLHANDLE, HWND_TOP, 1,
                                &fcd, nullptr);
        book = WinCreateWindow(frame, WC_NOTEBOOK, "", BKS_SPIRALBIND | BKS_MAJORTABBOTTOM | BKS_BACKPAGESBR | WS_VISIBLE,
                               0, 0, 600, 400, frame, HWND_TOP, 3001, nullptr, nullptr);
        WinSendMsg(book, BKM_SETDIMENSIONS, MPFROM2SHORT(120, 32), MPFROMSHORT(BKA_MAJORTAB));
        const char* tabs[] = {"~Search", "~Results", "~Preferences"};
        for (int i = 0; i < 3; ++i) {
            pages[i] = LONGFROMMR(WinSendMsg(book, BKM_INSERTPAGE, MPFROMLONG(i ? pages[i - 1] : 0),
                                             MPFROM2SHORT(BKA_STATUSTEXTON | BKA_MAJOR | BKA_AUTOPAGESIZE,
                                                          i ? BKA_NEXT : BKA_FIRST)));
            HWND page = WinCreateWindow(book, WC_STATIC, tabs[i] + 1, SS_TEXT | WS_VISIBLE, 0, 0, 10, 10, book,
                                        HWND_TOP, 0, nullptr, nullptr);
            WinSendMsg(book, BKM_SETPAGEWINDOWHWND, MPFROMLONG(pages[i]), MPFROMHWND(page));
            WinSendMsg(book, BKM_SETTABTEXT, MPFROMLONG(pages[i]), MPFROMP(tabs[i]));
        }
        WinShowWindow(frame, TRUE);
        pump();
    }
    ~Book() {
        WinDestroyWindow(frame);
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
    }
    void pump() {
        QMSG m;
        while (WinPeekMsg(hab, &m, NULLHANDLE, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &m);
    }
};

Book& book() {
    static Book b;
    return b;
}

void setStatus(ULONG page, long n) {
    char text[160];
    snprintf(text, sizeof text, "Files found : %ld - Current Path : C:\\OS2\\DLL\\DIRECTORY%ld", n, n % 97);
    WinSendMsg(book().book, BKM_SETSTATUSLINETEXT, MPFROMLONG(page), MPFROMP(text));
}

// The three status lines as the walk sets them after each match, without
// painting in between (the search thread outruns the frame rate).
void BM_SetStatusLines(benchmark::State& state) {
    Book& b = book();
    long n = 0;
    for (auto _ : state)
        for (ULONG page : b.pages) setStatus(page, ++n);
    b.pump();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetStatusLines);

// One status change and the repaint it causes.
void BM_StatusLineRepaint(benchmark::State& state) {
    Book& b = book();
    long n = 0;
    for (auto _ : state) {
        setStatus(b.pages[0], ++n);
        WinUpdateWindow(b.book);
    }
}
BENCHMARK(BM_StatusLineRepaint);

// Turning between two pages, with the repaint of the whole book.
void BM_TurnPage(benchmark::State& state) {
    Book& b = book();
    int i = 0;
    for (auto _ : state) {
        WinSendMsg(b.book, BKM_TURNTOPAGE, MPFROMLONG(b.pages[i ^= 1]), nullptr);
        WinUpdateWindow(b.frame);
        b.pump();
    }
}
BENCHMARK(BM_TurnPage);

}  // namespace

BENCHMARK_MAIN();
