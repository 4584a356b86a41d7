// The container in details view with the Results page's seven columns on
// the headless display: one record allocated, filled and inserted (done
// for every file a search finds), the heap a million records
// take with their caller bytes, a repaint of the rows in view at the
// top, middle and end of 200,000 records, cursor keys, the selection
// of every record set and cleared in one pass, by message and by Ctrl+A,
// and each way of scrolling a long list with the repaint it brings.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>

#include "controls/Theme.h"
#include "controls/ThemeContainer.h"
#include "controls/ThemeFields.h"
#include "display/display_driver.h"
#include "os2.h"

namespace {

// The caller's slots after each MINIRECORDCORE, one per column.
struct Values {
    PSZ name;
    CDATE date;
    CTIME time;
    PSZ attrs;
    PSZ ea;
    ULONG size;
    PSZ path;
};

struct Results {
    HAB hab = 0;
    HMQ hmq = 0;
    HWND frame = 0;
    HWND cnr = 0;
    char name[16] = "readme.txt";

    Results() {
        setenv("PM_DISPLAY", "headless", 0);
        hab = WinInitialize(0);
        hmq = WinCreateMsgQueue(hab, 0);
        FRAMECDATA fcd{};
        fcd.cb = sizeof fcd;
        fcd.flCreateFlags = FCF_TITLEBAR | FCF_SIZEBORDER;
        frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "Results", 0, 100, 100, 600, 420, NULLHANDLE, HWND_TOP, 1,
                                &fcd, nullptr);
        cnr = WinCreateWindow(frame, WC_CONTAINER, "", CCS_EXTENDSEL | CCS_MINIRECORDCORE | WS_VISIBLE, 0, 0, 600,
                              400, frame, HWND_TOP, 3053, nullptr, nullptr);
        CNRINFO info{};
        info.cb = sizeof info;
        info.flWindowAttr = CV_DETAIL | CV_MINI | CA_CONTAINERTITLE | CA_TITLESEPARATOR | CA_DETAILSVIEWTITLES;
        info.pszCnrTitle = (PSZ) "Search Results";
        WinSendMsg(cnr, CM_SETCNRINFO, &info, MPFROMLONG(CMA_FLWINDOWATTR | CMA_CNRTITLE));
        const ULONG types[] = {CFA_STRING, CFA_DATE, CFA_TIME, CFA_STRING, CFA_STRING, CFA_ULONG, CFA_STRING};
        const ULONG offsets[] = {offsetof(Values, name), offsetof(Values, date), offsetof(Values, time),
                                 offsetof(Values, attrs), offsetof(Values, ea), offsetof(Values, size),
                                 offsetof(Values, path)};
        const char* titles[] = {"Name", "Date", "Time", "Attributes", "EA Size", "Size", "Full Path"};
        auto* f = static_cast<PFIELDINFO>(WinSendMsg(cnr, CM_ALLOCDETAILFIELDINFO, MPFROMSHORT(7), nullptr));
        PFIELDINFO first = f;
        for (int i = 0; i < 7; ++i, f = f->pNextFieldInfo) {
            f->flData = types[i] | CFA_SEPARATOR | CFA_HORZSEPARATOR | CFA_VCENTER;
            f->flTitle = CFA_CENTER;
            f->pTitleData = (PVOID)titles[i];
            f->offStruct = sizeof(MINIRECORDCORE) + offsets[i];
        }
        FIELDINFOINSERT fi{sizeof fi, (PFIELDINFO)CMA_END, TRUE, 7};
        WinSendMsg(cnr, CM_INSERTDETAILFIELDINFO, first, &fi);
        WinShowWindow(frame, TRUE);
        pump();
    }
    ~Results() {
        WinDestroyWindow(frame);
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
    }
    void pump() {
        QMSG m;
        while (WinPeekMsg(hab, &m, NULLHANDLE, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &m);
    }
    // As the walk does: allocate, fill, insert at the end without drawing.
    void add(ULONG size) {
        auto* r = static_cast<PRECORDCORE>(WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(sizeof(Values)), MPFROMSHORT(1)));
        auto* v = reinterpret_cast<Values*>(reinterpret_cast<char*>(r) + sizeof(MINIRECORDCORE));
        v->name = name;
        v->date = CDATE{22, 12, 2026};
        v->time = CTIME{12, 30, 0, 0};
        v->size = size;
        RECORDINSERT ins{sizeof ins, (PRECORDCORE)CMA_END, nullptr, FALSE, CMA_TOP, 1};
        WinSendMsg(cnr, CM_INSERTRECORD, r, &ins);
    }
    void clear() { WinSendMsg(cnr, CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_FREE)); }
    void fill(long n) {
        clear();
        for (ULONG i = 0; i < (ULONG)n; ++i) add(i);
    }
    void paint() { WinUpdateWindow(cnr); }
    // The top of the rows area is where the first row starts when the
    // list is scrolled to the top.
    LONG rowsTop() {
        WinSendMsg(cnr, CM_SCROLLWINDOW, MPFROMSHORT(CMA_VERTICAL), MPFROMLONG((ULONG)-2000000000));
        auto* first = static_cast<PRECORDCORE>(WinSendMsg(cnr, CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER)));
        RECTL rect{};
        QUERYRECORDRECT q{sizeof q, first, FALSE, CMA_TEXT};
        WinSendMsg(cnr, CM_QUERYRECORDRECT, &rect, MPFROMP(&q));
        return rect.yTop;
    }
    LONG viewTop() {
        RECTL vp{};
        WinSendMsg(cnr, CM_QUERYVIEWPORTRECT, &vp, MPFROM2SHORT(CMA_WINDOW, FALSE));
        return vp.yTop;
    }
};

Results& results() {
    static Results r;
    return r;
}

// Heap in use (small blocks and mapped ones): unlike the resident size it
// does not hide what earlier runs left free in the heap.
long heapBytes() {
    struct mallinfo2 m = mallinfo2();
    return long(m.uordblks + m.hblkhd);
}

void BM_InsertRecord(benchmark::State& state) {
    Results& r = results();
    r.clear();
    ULONG n = 0;
    for (auto _ : state) r.add(n++);
    r.clear();
}
BENCHMARK(BM_InsertRecord);

// Bytes per record, container's share and the caller's slots together.
void BM_MillionRecordsMemory(benchmark::State& state) {
    Results& r = results();
    for (auto _ : state) {
        r.clear();
        long before = heapBytes();
        for (ULONG i = 0; i < 1000000; ++i) r.add(i);
        state.counters["bytes_per_record"] = double(heapBytes() - before) / 1e6;
        r.clear();
    }
}
BENCHMARK(BM_MillionRecordsMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// A screenful costs the same wherever it is: arg 0 top, 1 middle, 2 end.
void BM_RepaintScreenful(benchmark::State& state) {
    Results& r = results();
    r.clear();
    for (ULONG i = 0; i < 200000; ++i) r.add(i);
    WinSendMsg(r.cnr, CM_SCROLLWINDOW, MPFROMSHORT(CMA_VERTICAL), MPFROMLONG((ULONG)-2000000000));
    if (state.range(0) > 0) {
        RECTL ws{};
        WinSendMsg(r.cnr, CM_QUERYVIEWPORTRECT, &ws, MPFROM2SHORT(CMA_WORKSPACE, FALSE));
        WinSendMsg(r.cnr, CM_SCROLLWINDOW, MPFROMSHORT(CMA_VERTICAL),
                   MPFROMLONG(state.range(0) == 1 ? ws.yTop / 2 : ws.yTop));
    }
    for (auto _ : state) {
        WinInvalidateRect(r.cnr, nullptr, FALSE);
        WinUpdateWindow(r.cnr);
    }
    r.clear();
}
BENCHMARK(BM_RepaintScreenful)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A cursor key moves the cursor and the selection in the same time
// however many records there are: arg 0 the records, arg 1 the keys
// pressed in turn (0: End then Home, 1: PageDown then PageUp).
void BM_CursorKeys(benchmark::State& state) {
    Results& r = results();
    r.clear();
    for (ULONG i = 0; i < (ULONG)state.range(0); ++i) r.add(i);
    WinSetFocus(HWND_DESKTOP, r.cnr);
    auto press = [&](USHORT vk) {
        WinSendMsg(r.cnr, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, vk));
    };
    const USHORT keys[2][2] = {{VK_END, VK_HOME}, {VK_PAGEDOWN, VK_PAGEUP}};
    for (auto _ : state) {
        press(keys[state.range(1)][0]);
        press(keys[state.range(1)][1]);
    }
    r.pump();
    r.clear();
}
BENCHMARK(BM_CursorKeys)->ArgsProduct({{100000, 1000000}, {0, 1}})->Unit(benchmark::kMicrosecond);

// Two passes over every record an iteration: the time a record and pass.
void endPasses(benchmark::State& state, Results& r) {
    state.counters["ns_per_record_and_pass"] =
        benchmark::Counter(double(state.iterations()) * 2 * double(state.range(0)),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    r.pump();
    r.clear();
}

// Every record selected and then cleared in one pass each, with a
// CN_EMPHASIS to the owner for each record: arg 0 the records.
void BM_EmphasisOnEveryRecord(benchmark::State& state) {
    Results& r = results();
    r.fill(state.range(0));
    for (auto _ : state) {
        WinSendMsg(r.cnr, CM_SETALLRECORDEMPHASIS, nullptr, MPFROM2SHORT(TRUE, CRA_SELECTED));
        WinSendMsg(r.cnr, CM_SETALLRECORDEMPHASIS, nullptr, MPFROM2SHORT(FALSE, CRA_SELECTED));
    }
    endPasses(state, r);
}
BENCHMARK(BM_EmphasisOnEveryRecord)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Ctrl+A and Ctrl+\ in the details view: every record selected, then
// cleared, with a CN_EMPHASIS each: arg 0 the records.
void BM_CtrlAOnEveryRecord(benchmark::State& state) {
    Results& r = results();
    r.fill(state.range(0));
    WinSetFocus(HWND_DESKTOP, r.cnr);
    auto ctrl = [&](char ch) { WinSendMsg(r.cnr, WM_CHAR, MPFROMSH2CH(KC_CHAR | KC_CTRL, 1, 0), MPFROM2SHORT(ch, 0)); };
    for (auto _ : state) {
        ctrl('a');
        ctrl('\\');
    }
    endPasses(state, r);
}
BENCHMARK(BM_CtrlAOnEveryRecord)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Keys whose selection change reaches every record: Home after all are
// selected clears all but the first, Shift+End selects from the first to
// the last. Arg 0 the records; an iteration is both.
void BM_HomeAndShiftEndOnEveryRecord(benchmark::State& state) {
    Results& r = results();
    r.fill(state.range(0));
    WinSetFocus(HWND_DESKTOP, r.cnr);
    auto press = [&](USHORT vk, USHORT mods) {
        WinSendMsg(r.cnr, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY | mods, 1, 0), MPFROM2SHORT(0, vk));
    };
    press(VK_END, KC_SHIFT);
    for (auto _ : state) {
        press(VK_HOME, 0);
        press(VK_END, KC_SHIFT);
    }
    r.pump();
    r.clear();
}
BENCHMARK(BM_HomeAndShiftEndOnEveryRecord)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// One scroll step there and back again, each followed by the repaint of
// the rows it brings into view, so that an iteration is two steps: arg 0
// the records, arg 1 the step (0 a wheel notch, 1 a line, 2 a page, 3 a
// drag of the thumb from the top to the middle, 4 to the end). A step
// whose time grows with the records is a fault.
enum Step { Wheel, Line, Page, ThumbMiddle, ThumbEnd };

void BM_ScrollStep(benchmark::State& state) {
    Results& r = results();
    r.fill(state.range(0));
    WinSetFocus(HWND_DESKTOP, r.cnr);
    Step step = Step(state.range(1));
    RECTL win{};
    WinQueryWindowRect(r.cnr, &win);
    LONG rowsTop = r.rowsTop();
    LONG barX = win.xRight - pm::theme::kCnrFrameWidth - pm::theme::kScrollBarWidth / 2;
    // Just inside the thumb's top while the list is at its top.
    LONG thumbY = rowsTop - pm::theme::kScrollArrowSize - pm::theme::kScrollThumbMinimum / 2;
    LONG bottom = pm::theme::kCnrFrameWidth;
    RECTL vp{};
    WinSendMsg(r.cnr, CM_QUERYVIEWPORTRECT, &vp, MPFROM2SHORT(CMA_WINDOW, FALSE));
    // The thumb is at its least on a long list: half its travel is the middle.
    LONG room = (vp.yTop - vp.yBottom) - 2 * pm::theme::kScrollArrowSize - pm::theme::kScrollThumbMinimum;
    LONG middleY = thumbY - room / 2;
    RECTL ws{};
    WinSendMsg(r.cnr, CM_QUERYVIEWPORTRECT, &ws, MPFROM2SHORT(CMA_WORKSPACE, FALSE));
    if (step == Wheel || step == Line || step == Page)
        WinSendMsg(r.cnr, CM_SCROLLWINDOW, MPFROMSHORT(CMA_VERTICAL), MPFROMLONG(ws.yTop / 2));
    POINTL centre{win.xRight / 2, win.yTop / 2};
    WinMapWindowPoints(r.cnr, HWND_DESKTOP, &centre, 1);
    r.pump();
    auto vscroll = [&](USHORT cmd) { WinSendMsg(r.cnr, WM_VSCROLL, MPFROMSHORT(FID_VERTSCROLL), MPFROM2SHORT(0, cmd)); };
    auto button = [&](ULONG msg, LONG y) { WinSendMsg(r.cnr, msg, MPFROM2SHORT(barX, y), MPFROM2SHORT(0, 0)); };
    LONG before = r.viewTop(), moved = 0;
    for (auto _ : state) {
        switch (step) {
        case Wheel:
            pm::input::wheel(centre.x, centre.y, 0, 1, 0);
            r.pump();
            r.paint();
            moved = before - r.viewTop();
            pm::input::wheel(centre.x, centre.y, 0, -1, 0);
            r.pump();
            break;
        case Line:
        case Page:
            vscroll(step == Line ? SB_LINEDOWN : SB_PAGEDOWN);
            r.paint();
            moved = before - r.viewTop();
            vscroll(step == Line ? SB_LINEUP : SB_PAGEUP);
            break;
        case ThumbMiddle:
        case ThumbEnd:
            button(WM_BUTTON1DOWN, thumbY);
            button(WM_MOUSEMOVE, step == ThumbMiddle ? middleY : bottom);
            r.paint();
            moved = before - r.viewTop();
            button(WM_MOUSEMOVE, thumbY);
            button(WM_BUTTON1UP, thumbY);
            break;
        }
        r.paint();
    }
    // How far a step went, in rows of the list, to show it went at all.
    state.counters["rows_moved"] = double(moved) / double(ws.yTop) * double(state.range(0));
    r.pump();
    r.clear();
}
BENCHMARK(BM_ScrollStep)
    ->ArgsProduct({{10000, 100000, 1000000}, {Wheel, Line, Page, ThumbMiddle, ThumbEnd}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
