// A million records laid out as the Results container holds them, with
// names, paths, sizes and stamps in no order, sorted by each column as a
// title click sorts them: the keys built and ranked, then CM_SORTRECORD
// on GUICONTAINER by rank. Each timed sort starts from another column's
// order, as a user's click does.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "app/ResultsSort.h"
#include "gui/controls/GuiContainer.h"
#include "gui/controls/GuiControlClass.h"
#include "gui/core/GuiApplication.h"
#include "gui/core/GuiErrors.h"

namespace {

// Every benchmark case shares one container, so the time and memory for inserting this many
// records is spent once per process.
constexpr ULONG MillionRecords = 1000000;

// Used both as the runtime's error sink and directly by the set-up. It exits with status 1, so no
// timings come from a container that was only partly built.
void failOnError(const GuiString& text) {
    fprintf(stderr, "runtime error: %s\n", text.text());
    exit(1);
}

// Appends the low 16 bits, low byte first; higher bits of v are dropped.
void putWord(std::vector<uint8_t>& out, ULONG v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
// Low word first, so 0x004CA628 goes out as 28 A6 4C 00.
void putLong(std::vector<uint8_t>& out, ULONG v) {
    putWord(out, v & 0xFFFF);
    putWord(out, v >> 16);
}

// The Results page's container control data, Size as text as the page
// sets it up.
std::vector<uint8_t> resultsControlData() {
    std::vector<uint8_t> d;
    putWord(d, 0);
    putWord(d, 0);
    putLong(d, 0x004CA628);
    for (int i = 0; i < 7; ++i) putLong(d, 0);
    putWord(d, 0);
    putWord(d, 0);
    for (int i = 0; i < 4; ++i) putLong(d, (ULONG)-1);
    // Number of column entries that follow; it must equal the rows in the table below.
    putLong(d, 7);
    // Row order matters: the constructor stores the columns by position and fill() then looks them
    // up by ResultColumn value.
    const struct {
        ULONG flData;
        const char* title;
    } columns[] = {{0x0E11, "Name"},    {0xA612, "Date"}, {0xC612, "Time"},     {0x8E12, "Attributes"},
                   {0x8E12, "EA Size"}, {0x8E12, "Size"}, {0x8C11, "Full Path"}};
    for (const auto& c : columns) {
        putLong(d, c.flData);
        putLong(d, 0x10014);
        // The length leaves out the terminating zero, although the next line writes that byte too.
        putLong(d, (ULONG)strlen(c.title));
        d.insert(d.end(), c.title, c.title + strlen(c.title) + 1);
        putLong(d, 0);
        putWord(d, 0);
        putWord(d, 0);
    }
    // The total is known only now, so it replaces the zero word written first. The fixed part
    // takes 60 bytes and each column 21 plus its title, 249 in all, stored as F9 00. The field has
    // 16 bits, so the data must stay below 65536 bytes.
    d[0] = uint8_t(d.size());
    d[1] = uint8_t(d.size() >> 8);
    return d;
}

struct Million {
    GuiWindow cnr;
    PFIELDINFO columns[ResultColumnCount] = {};

    Million() {
        // The final 0 keeps a PM_DISPLAY already set by the caller.
        setenv("PM_DISPLAY", "headless", 0);
        GuiApplication& app = GuiApplication::instance();
        app.initNames("QLN131", "Quillon");
        // Installed before connect() so that an error raised while connecting also ends the run.
        setRuntimeErrorSink(failOnError);
        app.connect();
        guiRegisterStandardControlClasses(app.anchorBlock());
        FRAMECDATA fcd{};
        fcd.cb = sizeof fcd;
        fcd.flCreateFlags = FCF_TITLEBAR | FCF_SIZEBORDER;
        HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "Results", 0, 100, 100, 600, 420, NULLHANDLE, HWND_TOP,
                                     1, &fcd, nullptr);
        std::vector<uint8_t> data = resultsControlData();
        HWND hwnd = WinCreateWindow(frame, "GUICONTAINER", "Search Results", 0x80030059 | WS_VISIBLE, 0, 0, 600, 400,
                                    frame, HWND_TOP, 3053, data.data(), nullptr);
        // The GuiContainer calls take a GuiWindow, so one is filled in by hand around the raw
        // handle, with the same id as in the creation call.
        cnr.hwnd = cnr.hwndClient = hwnd;
        cnr.id = 3053;
        PFIELDINFO f = GuiContainer::QueryColumn(cnr, nullptr, CMA_FIRST);
        for (int i = 0; i < ResultColumnCount && f; ++i, f = GuiContainer::QueryColumn(cnr, f, CMA_NEXT))
            columns[i] = f;
        // The array starts out null and fills in order, so a null last entry shows that the
        // container gave fewer columns than expected. fill() needs all of them.
        if (!columns[ResultColumnCount - 1]) failOnError("container set-up failed");
        fill();
    }

    // Names of mixed case under a few hundred folders; sizes, stamps and
    // EA sizes drawn at random, some "N/A".
    void fill() {
        // The fixed seed repeats the same draws on each run of a build, which keeps timings
        // comparable.
        std::mt19937 random(1);
        const char* stems[] = {"readme", "Photo", "notes", "INDEX", "main", "Makefile", "report", "data"};
        const char* types[] = {".txt", ".JPG", ".cpp", ".h", ".html", "", ".tar.gz", ".md"};
        for (ULONG i = 0; i < MillionRecords; ++i) {
            char name[48], path[160], ea[16], size[24];
            snprintf(name, sizeof name, "%s%u%s", stems[random() % 8], (unsigned)(random() % 100000),
                     types[random() % 8]);
            snprintf(path, sizeof path, "C:\\HOME\\USER\\PROJECTS\\P%03u\\SRC\\%s", (unsigned)(random() % 400), name);
            snprintf(size, sizeof size, "%u", (unsigned)(random() % 10000000));
            // About one record in four gets "N/A" instead of a number from 0 to 299.
            if (random() % 4) snprintf(ea, sizeof ea, "%u", (unsigned)(random() % 300));
            else strcpy(ea, "N/A");
            PRECORDCORE rec = GuiContainer::AllocRecords(cnr, 1);
            GuiContainer::SetRecordFlags(cnr, rec, 0);
            GuiContainer::SetString(cnr, rec, columns[ResultColName], name);
            // Days stop at 28 so that the date is valid in every month.
            GuiContainer::SetDate(cnr, rec, columns[ResultColDate],
                                  CDATE{(UCHAR)(1 + random() % 28), (UCHAR)(1 + random() % 12),
                                        (USHORT)(1995 + random() % 30)});
            GuiContainer::SetTime(cnr, rec, columns[ResultColTime],
                                  CTIME{(UCHAR)(random() % 24), (UCHAR)(random() % 60), (UCHAR)(random() % 60), 0});
            // Only two values occur, about two to one, so sorting by this column is almost
            // entirely ties.
            GuiContainer::SetString(cnr, rec, columns[ResultColAttributes], (random() % 3) ? "___A" : "R_HA");
            GuiContainer::SetString(cnr, rec, columns[ResultColEaSize], ea);
            GuiContainer::SetString(cnr, rec, columns[ResultColSize], size);
            GuiContainer::SetString(cnr, rec, columns[ResultColFullPath], path);
            GuiContainer::InsertRecords(cnr, rec, guiRecordOrder(CMA_END), nullptr, CMA_TOP, 1, false);
        }
    }
};

Million& million() {
    // Built on the first call and deliberately kept on the heap, so no destructor runs at exit.
    static Million& m = *new Million;
    return m;
}

// Fetching the container before the loop keeps its construction out of the timings.
void BM_SortMillionByColumn(benchmark::State& state) {
    Million& m = million();
    auto column = static_cast<ResultColumn>(state.range(0));
    bool descending = state.range(1) != 0;
    // Another column's order to start from: sizes are in no order.
    auto scramble = column == ResultColSize ? ResultColName : ResultColSize;
    for (auto _ : state) {
        state.PauseTiming();
        // Without this untimed sort, the second and third iterations would start from records
        // already in the requested order.
        appSortContainer(m.cnr, m.columns, scramble, false);
        state.ResumeTiming();
        if (!appSortContainer(m.cnr, m.columns, column, descending)) state.SkipWithError("sort refused");
    }
    state.counters["records"] = GuiContainer::QueryRecordCount(m.cnr);
}
// Seven columns in two directions make 14 cases. The count is fixed at three because each
// iteration also pays for an untimed sort of all the records.
BENCHMARK(BM_SortMillionByColumn)
    ->ArgsProduct({{ResultColName, ResultColDate, ResultColTime, ResultColAttributes, ResultColEaSize, ResultColSize,
                    ResultColFullPath},
                   {0, 1}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
