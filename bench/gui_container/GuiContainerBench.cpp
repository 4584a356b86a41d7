// GUICONTAINER with the Results page's seven columns on the headless
// display, filled as the search fills it: a worker thread allocates,
// fills and inserts one record at a time through GuiContainer, every
// call a send to the container's thread. Measured: the insertion of a
// million records, the heap they take with their owned texts, a
// screenful drawn at the top, middle and end, All and None in one send
// each and All by per-record sends from a worker, for comparison the
// bare cross-thread send and the same insertion made on the container's
// own thread, and the heap a long session of deletes or renames leaves.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "gui/controls/GuiContainer.h"
#include "gui/controls/GuiControlClass.h"
#include "gui/core/GuiApplication.h"
#include "gui/core/GuiErrors.h"
#include "gui/core/GuiThread.h"

namespace {

constexpr ULONG MillionRecords = 1000000;
constexpr ULONG SameThreadRecords = 200000;
constexpr ULONG SendCount = 200000;

std::atomic<int> threadsEnded{0};

// A runtime error box would wait for a click nobody gives.
void failOnError(const GuiString& text) {
    fprintf(stderr, "runtime error: %s\n", text.text());
    exit(1);
}

MRESULT EXPENTRY ownerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_GUITHREADENDED) {
        GuiThread release(static_cast<GuiThreadRecord*>(PVOIDFROMMP(mp1)));
        ++threadsEnded;
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void putWord(std::vector<uint8_t>& out, ULONG v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void putLong(std::vector<uint8_t>& out, ULONG v) {
    putWord(out, v & 0xFFFF);
    putWord(out, v >> 16);
}

// The Results page's control data: details view of mini records, a
// title, seven text-titled columns.
std::vector<uint8_t> resultsControlData() {
    std::vector<uint8_t> d;
    putWord(d, 0);
    putWord(d, 0);
    putLong(d, 0x004CA628);
    for (int i = 0; i < 7; ++i) putLong(d, 0);  // origin, delta, icon and tree sizes
    putWord(d, 0);
    putWord(d, 0);
    for (int i = 0; i < 4; ++i) putLong(d, (ULONG)-1);
    putLong(d, 7);
    const struct {
        ULONG flData;
        const char* title;
    } columns[] = {{0x0E11, "Name"}, {0xA612, "Date"},      {0xC612, "Time"}, {0x8E12, "Attributes"},
                   {0x8E12, "EA Size"}, {0x28612, "Size"}, {0x8C11, "Full Path"}};
    for (const auto& c : columns) {
        putLong(d, c.flData);
        putLong(d, 0x10014);
        putLong(d, (ULONG)strlen(c.title));
        d.insert(d.end(), c.title, c.title + strlen(c.title) + 1);
        putLong(d, 0);
        putWord(d, 0);
        putWord(d, 0);
    }
    d[0] = uint8_t(d.size());
    d[1] = uint8_t(d.size() >> 8);
    return d;
}

struct Results {
    HWND frame = 0;
    HWND owner = 0;
    GuiWindow cnr;  // bound by hand: the frame has no window object
    std::vector<PFIELDINFO> columns;
    ULONG filled = 0;  // records in the container

    Results() {
        setenv("PM_DISPLAY", "headless", 0);
        GuiApplication& app = GuiApplication::instance();
        app.initNames("QLN131", "Quillon");
        setRuntimeErrorSink(failOnError);
        app.connect();
        guiRegisterStandardControlClasses(app.anchorBlock());
        WinRegisterClass(app.anchorBlock(), "BenchOwner", ownerProc, 0, 0);
        owner = WinCreateWindow(HWND_OBJECT, "BenchOwner", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
        FRAMECDATA fcd{};
        fcd.cb = sizeof fcd;
        fcd.flCreateFlags = FCF_TITLEBAR | FCF_SIZEBORDER;
        frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "Results", 0, 100, 100, 600, 420, NULLHANDLE, HWND_TOP, 1,
                                &fcd, nullptr);
        std::vector<uint8_t> data = resultsControlData();
        HWND hwnd = WinCreateWindow(frame, "GUICONTAINER", "Search Results", 0x80030059 | WS_VISIBLE, 0, 0, 600, 400,
                                    frame, HWND_TOP, 3053, data.data(), nullptr);
        cnr.hwnd = cnr.hwndClient = hwnd;
        cnr.id = 3053;
        for (PFIELDINFO f = GuiContainer::QueryColumn(cnr, nullptr, CMA_FIRST); f;
             f = GuiContainer::QueryColumn(cnr, f, CMA_NEXT))
            columns.push_back(f);
        if (columns.size() != 7) {
            fprintf(stderr, "container set-up failed: window %lx, error %lx\n", (unsigned long)hwnd,
                    (unsigned long)WinGetLastError(app.anchorBlock()));
            exit(1);
        }
        WinShowWindow(frame, TRUE);
        pump();
    }
    void pump() {
        HAB hab = GuiApplication::instance().anchorBlock();
        QMSG m;
        while (WinPeekMsg(hab, &m, NULLHANDLE, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &m);
    }
    // Serves the worker's sends until it ends.
    void runWorker(GuiThreadFunction fn) {
        int target = threadsEnded + 1;
        GuiThread thread;
        thread.start(fn, 0, owner);
        HAB hab = GuiApplication::instance().anchorBlock();
        QMSG qmsg;
        while (threadsEnded < target && WinGetMsg(hab, &qmsg, 0, 0, 0)) WinDispatchMsg(hab, &qmsg);
        thread.wait();
    }
    void clear() {
        GuiContainer::RemoveRecords(cnr, nullptr, 0, true);
        GuiContainer::FreeRecords(cnr, nullptr, 0);
        filled = 0;
    }
};

Results& results() {
    static Results& r = *new Results;
    return r;
}

// As the walk builds one result.
void addResult(Results& r, ULONG i) {
    char name[32], path[96];
    snprintf(name, sizeof name, "readme%06u.txt", i);
    snprintf(path, sizeof path, "C:\\HOME\\USER\\DOCUMENTS\\%s", name);
    PRECORDCORE rec = GuiContainer::AllocRecords(r.cnr, 1);
    if (!rec) return;
    GuiRecordInfo info;
    GuiContainer::QueryRecordInfo(r.cnr, rec, info);
    info.flags = 0;
    GuiContainer::SetRecordInfo(r.cnr, rec, info);
    GuiContainer::SetString(r.cnr, rec, r.columns[0], name);
    GuiContainer::SetDate(r.cnr, rec, r.columns[1], CDATE{22, 12, 2026});
    GuiContainer::SetTime(r.cnr, rec, r.columns[2], CTIME{12, 30, 0, 0});
    GuiContainer::SetString(r.cnr, rec, r.columns[3], "___A");
    GuiContainer::SetString(r.cnr, rec, r.columns[4], "N/A");
    GuiContainer::SetULong(r.cnr, rec, r.columns[5], i);
    GuiContainer::SetString(r.cnr, rec, r.columns[6], path);
    GuiContainer::InsertRecords(r.cnr, rec, guiRecordOrder(CMA_END), nullptr, CMA_TOP, 1, false);
}

ULONG workerCount = 0;
void searchWorker(GuiThreadRecord*) {
    Results& r = results();
    for (ULONG i = 0; i < workerCount; ++i) addResult(r, i);
}

void sendWorker(GuiThreadRecord*) {
    Results& r = results();
    for (ULONG i = 0; i < SendCount; ++i) WinSendMsg(r.cnr.hwnd, WM_NULL, 0, 0);
}

void allInOneSendWorker(GuiThreadRecord*) { GuiContainer::SetEmphasisAll(results().cnr, true, CRA_SELECTED); }

void noneInOneSendWorker(GuiThreadRecord*) { GuiContainer::SetEmphasisAll(results().cnr, false, CRA_SELECTED); }

void selectAllWorker(GuiThreadRecord*) {
    Results& r = results();
    for (PRECORDCORE rec = GuiContainer::QueryRecord(r.cnr, nullptr, CMA_FIRST); rec;
         rec = GuiContainer::QueryRecord(r.cnr, rec, CMA_NEXT))
        GuiContainer::SetEmphasis(r.cnr, rec, true, CRA_SELECTED);
}

long heapBytes() {
    struct mallinfo2 m = mallinfo2();
    return long(m.uordblks + m.hblkhd);
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The cost every GuiContainer call from the search thread pays.
void BM_CrossThreadSend(benchmark::State& state) {
    Results& r = results();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        r.runWorker(sendWorker);
        state.counters["us_per_send"] = secondsSince(start) * 1e6 / SendCount;
    }
}
BENCHMARK(BM_CrossThreadSend)->Iterations(1)->Unit(benchmark::kMillisecond);

// The container's own share: the same calls without a thread between.
void BM_InsertOnContainerThread(benchmark::State& state) {
    Results& r = results();
    for (auto _ : state) {
        r.clear();
        auto start = std::chrono::steady_clock::now();
        for (ULONG i = 0; i < SameThreadRecords; ++i) addResult(r, i);
        state.counters["us_per_record"] = secondsSince(start) * 1e6 / SameThreadRecords;
        r.clear();
    }
}
BENCHMARK(BM_InsertOnContainerThread)->Iterations(1)->Unit(benchmark::kMillisecond);

// A million results from the search thread; they stay for the benchmarks
// below.
void BM_InsertMillionFromSearchThread(benchmark::State& state) {
    Results& r = results();
    for (auto _ : state) {
        r.clear();
        long before = heapBytes();
        workerCount = MillionRecords;
        auto start = std::chrono::steady_clock::now();
        r.runWorker(searchWorker);
        double seconds = secondsSince(start);
        r.filled = GuiContainer::QueryRecordCount(r.cnr);
        state.counters["records"] = r.filled;
        state.counters["us_per_record"] = seconds * 1e6 / MillionRecords;
        state.counters["bytes_per_record"] = double(heapBytes() - before) / MillionRecords;
    }
}
BENCHMARK(BM_InsertMillionFromSearchThread)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same heap figure without the owned texts: what the container itself
// keeps for each record.
void BM_BytesPerRecordWithoutTexts(benchmark::State& state) {
    Results& r = results();
    for (auto _ : state) {
        state.PauseTiming();
        r.clear();
        long before = heapBytes();
        for (ULONG i = 0; i < MillionRecords; ++i) {
            PRECORDCORE rec = GuiContainer::AllocRecords(r.cnr, 1);
            GuiContainer::InsertRecords(r.cnr, rec, guiRecordOrder(CMA_END), nullptr, CMA_TOP, 1, false);
        }
        state.counters["bytes_per_record"] = double(heapBytes() - before) / MillionRecords;
        r.clear();
        workerCount = MillionRecords;
        r.runWorker(searchWorker);  // the million results again, for what follows
        r.filled = GuiContainer::QueryRecordCount(r.cnr);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BytesPerRecordWithoutTexts)->Iterations(1)->Unit(benchmark::kMillisecond);

// A screenful at the top (0), middle (1) and end (2) of the million.
void BM_DrawScreenful(benchmark::State& state) {
    Results& r = results();
    GuiContainer::ScrollVertical(r.cnr, -2000000000);
    if (state.range(0) > 0) {
        LONG x, y, cx, cy;
        GuiContainer::QueryViewportRect(r.cnr, CMA_WORKSPACE, false, x, y, cx, cy);
        GuiContainer::ScrollVertical(r.cnr, state.range(0) == 1 ? cy / 2 : cy);
    }
    for (auto _ : state) {
        WinInvalidateRect(r.cnr.hwnd, nullptr, FALSE);
        WinUpdateWindow(r.cnr.hwnd);
    }
    state.counters["records"] = r.filled;
}
BENCHMARK(BM_DrawScreenful)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// All (1) and None (0) as the Results page does them: one send from a
// worker, the container selecting every record with a notification each.
void BM_AllOrNoneInOneSend(benchmark::State& state) {
    Results& r = results();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        r.runWorker(state.range(0) ? allInOneSendWorker : noneInOneSendWorker);
        double seconds = secondsSince(start);
        state.counters["seconds"] = seconds;
        state.counters["us_per_record"] = seconds * 1e6 / (r.filled ? r.filled : 1);
        state.counters["selected"] = GuiContainer::QuerySelected(r.cnr, nullptr) ? 1 : 0;
    }
}
BENCHMARK(BM_AllOrNoneInOneSend)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

// For comparison, All as two sends a record (next record, emphasis).
void BM_SelectAllPerRecordFromWorker(benchmark::State& state) {
    Results& r = results();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        r.runWorker(selectAllWorker);
        state.counters["us_per_record"] = secondsSince(start) * 1e6 / (r.filled ? r.filled : 1);
    }
    r.clear();
}
BENCHMARK(BM_SelectAllPerRecordFromWorker)->Iterations(1)->Unit(benchmark::kMillisecond);

// A long session on one list of 200,000 results: arg 0 deletes as the
// Results page does them (removed, freed with the list at the next
// search), 1 deletes that free each record at once, 2 renames (a new name
// and full path). The heap each action leaves behind, and its time.
void BM_SessionOfDeletesOrRenames(benchmark::State& state) {
    constexpr ULONG Actions = 20000;
    Results& r = results();
    for (auto _ : state) {
        state.PauseTiming();
        r.clear();
        for (ULONG i = 0; i < SameThreadRecords; ++i) addResult(r, i);
        long before = heapBytes();
        char name[32], path[96];
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        PRECORDCORE rec = GuiContainer::QueryRecord(r.cnr, nullptr, CMA_FIRST);
        for (ULONG i = 0; i < Actions && rec; ++i) {
            // Every tenth record from the top, as a user works down the list.
            for (int skip = 0; skip < 10 && rec; ++skip) rec = GuiContainer::QueryRecord(r.cnr, rec, CMA_NEXT);
            if (!rec) break;
            if (state.range(0) == 2) {
                snprintf(name, sizeof name, "renamed%06u.txt", i);
                snprintf(path, sizeof path, "C:\\HOME\\USER\\DOCUMENTS\\%s", name);
                GuiContainer::SetString(r.cnr, rec, r.columns[0], name);
                GuiContainer::SetString(r.cnr, rec, r.columns[6], path);
                continue;
            }
            PRECORDCORE gone = rec;
            rec = GuiContainer::QueryRecord(r.cnr, rec, CMA_NEXT);
            GuiContainer::RemoveRecords(r.cnr, gone, 1, true);
            if (state.range(0) == 1) GuiContainer::FreeRecords(r.cnr, gone, 1);
        }
        state.counters["us_per_action"] = secondsSince(start) * 1e6 / Actions;
        state.counters["heap_bytes_per_action"] = double(heapBytes() - before) / Actions;
        state.PauseTiming();
        r.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SessionOfDeletesOrRenames)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
