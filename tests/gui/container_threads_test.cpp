// GuiContainer from worker threads, as the search and the Results page's
// All and None do: records built and inserted one by one, selections set
// and cleared by per-record sends and in one send, and freeing, all while
// the container's own thread keeps serving its queue.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "gui/controls/GuiContainer.h"
#include "gui/controls/GuiContainerState.h"
#include "gui/controls/GuiControlClass.h"
#include "gui/core/GuiApplication.h"
#include "gui/core/GuiErrors.h"
#include "gui/core/GuiThread.h"

namespace {

// These tests drive one container control from worker functions while the thread that created it
// dispatches messages. The fixture loads the dialog, binds the container, gathers its seven
// columns and publishes both through file-level pointers, because the workers ignore their
// argument. Each batch goes through run, which starts the workers and pumps the queue until the
// owner window has counted every ending. Workers report trouble only through a shared failure
// counter, and the test bodies inspect the records once the batch is over.
constexpr ULONG IddContainers = 600;
constexpr ULONG ResultsLike = 610;
constexpr ULONG RecordsPerSearch = 3000;

std::vector<std::string> errors;
void recordError(const GuiString& text) { errors.push_back(text.text()); }

std::atomic<int> ended{0};

// Counts worker endings. The thread record arrives in mp1 and is handed to a local GuiThread,
// whose destructor runs on return. The count rises only here, so run's loop depends on this
// window's messages being dispatched.
MRESULT EXPENTRY ownerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_GUITHREADENDED) {
        GuiThread release(static_cast<GuiThreadRecord*>(PVOIDFROMMP(mp1)));
        ++ended;
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT EXPENTRY dialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return frameProc(WinDefDlgProc, hwnd, msg, mp1, mp2);
}

// What the workers reach; set up before any of them starts.
GuiWindow* container = nullptr;
// Workers index this vector from 0 to 6 without checking, which is why SetUp insists on exactly
// seven columns.
std::vector<PFIELDINFO>* resultColumns = nullptr;
// Atomic because several workers may add to it at once, as when two searches run together.
std::atomic<ULONG> failures{0};

// Fills the container with records that can be checked against themselves: for i = 7 the name is
// "file7.txt", the number column holds 7 and the path is "C:\file7.txt". A record that cannot be
// allocated is counted and skipped, so the final count then falls short.
void search(GuiThreadRecord*) {
    const std::vector<PFIELDINFO>& c = *resultColumns;
    for (ULONG i = 0; i < RecordsPerSearch; ++i) {
        PRECORDCORE r = GuiContainer::AllocRecords(*container, 1);
        if (!r) {
            ++failures;
            continue;
        }
        GuiRecordInfo info;
        // Reading the info first keeps its other fields unchanged when it is written back with
        // cleared flags.
        GuiContainer::QueryRecordInfo(*container, r, info);
        info.flags = 0;
        GuiContainer::SetRecordInfo(*container, r, info);
        std::string name = "file" + std::to_string(i) + ".txt";
        GuiContainer::SetString(*container, r, c[0], name.c_str());
        GuiContainer::SetDate(*container, r, c[1], CDATE{1, 1, 2026});
        GuiContainer::SetTime(*container, r, c[2], CTIME{1, 2, 3, 0});
        GuiContainer::SetString(*container, r, c[3], "___A");
        GuiContainer::SetString(*container, r, c[4], "N/A");
        GuiContainer::SetULong(*container, r, c[5], i);
        GuiContainer::SetString(*container, r, c[6], ("C:\\" + name).c_str());
        // Inserting at the end makes the container's order match the order of i, which the first
        // test relies on.
        if (GuiContainer::InsertRecords(*container, r, guiRecordOrder(CMA_END), nullptr, CMA_TOP, 1, false) <= 0)
            ++failures;
    }
    // A null array with a count of zero covers all records, so one call after the loop serves the
    // whole batch.
    GuiContainer::InvalidateRecords(*container, nullptr, 0, 0);
}

void selectAll(GuiThreadRecord*) {
    for (PRECORDCORE r = GuiContainer::QueryRecord(*container, nullptr, CMA_FIRST); r;
         r = GuiContainer::QueryRecord(*container, r, CMA_NEXT))
        GuiContainer::SetEmphasis(*container, r, true, CRA_SELECTED);
}

// Each search resumes from a record that has just been deselected, so the loop needs QuerySelected
// to go on from r's place even though r is no longer selected.
void selectNone(GuiThreadRecord*) {
    for (PRECORDCORE r = GuiContainer::QuerySelected(*container, nullptr); r;
         r = GuiContainer::QuerySelected(*container, r))
        GuiContainer::SetEmphasis(*container, r, false, CRA_SELECTED);
}

void selectAllInOneSend(GuiThreadRecord*) {
    if (!GuiContainer::SetEmphasisAll(*container, true, CRA_SELECTED)) ++failures;
}

void selectNoneInOneSend(GuiThreadRecord*) {
    if (!GuiContainer::SetEmphasisAll(*container, false, CRA_SELECTED)) ++failures;
}

// Null with zero means every record in both calls. Records are taken out of the container before
// their memory is freed, and only a failed free is counted.
void clearAll(GuiThreadRecord*) {
    GuiContainer::RemoveRecords(*container, nullptr, 0, true);
    if (!GuiContainer::FreeRecords(*container, nullptr, 0)) ++failures;
}

class ContainerThreadsTest : public ::testing::Test {
protected:
    // Runs once for the suite. The control classes must be registered before a dialog can load,
    // and the owner's class before SetUp creates that window.
    static void SetUpTestSuite() {
        GuiApplication& app = GuiApplication::instance();
        app.initNames("QLN131", "Quillon");
        ASSERT_TRUE(app.connect());
        guiRegisterStandardControlClasses(app.anchorBlock());
        WinRegisterClass(app.anchorBlock(), "CnrThreadOwner", ownerProc, 0, 0);
    }
    void SetUp() override {
        errors.clear();
        ended = 0;
        failures = 0;
        setRuntimeErrorSink(recordError);
        dialog.define(IddContainers, "Dialog", dialogProc, 0);
        ASSERT_TRUE(dialog.load(GuiApplication::desktop()));
        ASSERT_TRUE(cnr.bindChild(dialog, ResultsLike, "Container"));
        for (PFIELDINFO f = GuiContainer::QueryColumn(cnr, nullptr, CMA_FIRST); f;
             f = GuiContainer::QueryColumn(cnr, f, CMA_NEXT))
            columns.push_back(f);
        ASSERT_EQ(columns.size(), 7u);
        container = &cnr;
        resultColumns = &columns;
        // An object window is never displayed and serves only to receive messages. It is created
        // on the test's thread, so the loop in run delivers what is sent to it.
        owner = WinCreateWindow(HWND_OBJECT, "CnrThreadOwner", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
        ASSERT_NE(owner, 0u);
    }
    // Runs even when an assertion in SetUp failed, hence the checks on both handles.
    void TearDown() override {
        if (owner) WinDestroyWindow(owner);
        if (dialog.hwnd) dialog.destroy();
        container = nullptr;
        resultColumns = nullptr;
        setRuntimeErrorSink(nullptr);
    }
    // The container's thread serves the workers' sends until they ended.
    void run(std::initializer_list<GuiThreadFunction> functions) {
        // The count runs on through a whole test, so the target is relative: with one worker
        // already ended, a batch of three waits for four. It is taken before any worker starts.
        int target = ended + (int)functions.size();
        std::vector<GuiThread> threads;
        for (GuiThreadFunction f : functions) {
            GuiThread thread;
            ASSERT_TRUE(thread.start(f, 0, owner));
            threads.push_back(thread);
        }
        HAB hab = GuiApplication::instance().anchorBlock();
        // The target is tested before WinGetMsg, which would otherwise block for a further message
        // after the last ending. Waiting on the threads must follow this loop: a worker blocked in
        // a send could not finish while this thread waited for it.
        QMSG qmsg;
        while (ended < target && WinGetMsg(hab, &qmsg, 0, 0, 0)) WinDispatchMsg(hab, &qmsg);
        for (GuiThread& t : threads) t.wait();
    }
    // Counts through the container's own search for selected records, whereas flaggedCount reads
    // the attribute bit in each record. Comparing the two shows whether both views of the
    // selection agree.
    ULONG selectedCount() {
        ULONG n = 0;
        for (PRECORDCORE r = GuiContainer::QuerySelected(cnr, nullptr); r; r = GuiContainer::QuerySelected(cnr, r)) ++n;
        return n;
    }
    ULONG flaggedCount() {
        ULONG n = 0;
        for (PRECORDCORE r = GuiContainer::QueryRecord(cnr, nullptr, CMA_FIRST); r;
             r = GuiContainer::QueryRecord(cnr, r, CMA_NEXT))
            n += (r->flRecordAttr & CRA_SELECTED) ? 1 : 0;
        return n;
    }

    GuiWindow dialog, cnr;
    std::vector<PFIELDINFO> columns;
    HWND owner = 0;
};

TEST_F(ContainerThreadsTest, ASearchThreadInsertsRecordsInTheOrderFound) {
    run({search});
    EXPECT_EQ(failures, 0u);
    ASSERT_EQ(GuiContainer::QueryRecordCount(cnr), RecordsPerSearch);
    ULONG i = 0;
    for (PRECORDCORE r = GuiContainer::QueryRecord(cnr, nullptr, CMA_FIRST); r;
         r = GuiContainer::QueryRecord(cnr, r, CMA_NEXT), ++i) {
        ASSERT_EQ(GuiContainer::QueryULong(cnr, r, columns[5]), i);
        ASSERT_EQ(GuiContainer::QueryString(cnr, r, columns[6]), ("C:\\file" + std::to_string(i) + ".txt").c_str());
        ASSERT_EQ(GuiContainer::RecordContainer(r), cnr.hwnd);
    }
    // The walk along the records must visit as many as the container reports, ending after number
    // 2999.
    EXPECT_EQ(i, RecordsPerSearch);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ContainerThreadsTest, AllAndNoneFromWorkersSelectAndClearEveryRecord) {
    run({search});
    const struct {
        const char* way;
        GuiThreadFunction all, none;
    } ways[] = {{"a send per record", selectAll, selectNone}, {"one send", selectAllInOneSend, selectNoneInOneSend}};
    // Both ways use the same records, so the second pass starts from the empty selection that the
    // first one left.
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        run({w.all});
        EXPECT_EQ(selectedCount(), RecordsPerSearch);
        EXPECT_EQ(flaggedCount(), RecordsPerSearch);
        run({w.none});
        EXPECT_EQ(selectedCount(), 0u);
        EXPECT_EQ(flaggedCount(), 0u);
    }
    EXPECT_EQ(failures, 0u);
}

TEST_F(ContainerThreadsTest, AllAndNoneRunningTogetherLeaveAConsistentSelection) {
    run({search});
    // How the two workers interleave is not fixed, so no particular number of selected records can
    // be expected, only that both counts match.
    run({selectAll, selectNone});
    EXPECT_EQ(selectedCount(), flaggedCount());
    run({selectAllInOneSend, selectNoneInOneSend, selectAll});
    EXPECT_EQ(selectedCount(), flaggedCount());
}

// Both workers write the same 3000 names and their insertions may mix, so position says nothing
// about content. Each record is instead checked against its own number: one holding 12 must be
// named "file12.txt" and have the matching path.
TEST_F(ContainerThreadsTest, TwoThreadsFillingAtOnceKeepEachRecordsTexts) {
    run({search, search});
    EXPECT_EQ(failures, 0u);
    ASSERT_EQ(GuiContainer::QueryRecordCount(cnr), 2 * RecordsPerSearch);
    for (PRECORDCORE r = GuiContainer::QueryRecord(cnr, nullptr, CMA_FIRST); r;
         r = GuiContainer::QueryRecord(cnr, r, CMA_NEXT)) {
        std::string name = GuiContainer::QueryString(cnr, r, columns[0]).text();
        ASSERT_EQ(name, "file" + std::to_string(GuiContainer::QueryULong(cnr, r, columns[5])) + ".txt");
        ASSERT_EQ(GuiContainer::QueryString(cnr, r, columns[6]), ("C:\\" + name).c_str());
    }
}

TEST_F(ContainerThreadsTest, ClearingFromAnotherThreadFreesEveryRecord) {
    run({search});
    run({clearAll});
    EXPECT_EQ(failures, 0u);
    EXPECT_EQ(GuiContainer::QueryRecordCount(cnr), 0u);
    // Asks the control for its internal data to confirm that both ends of the record list are
    // null, which a count of zero alone would not show.
    auto* data = static_cast<GuiCnrData*>(PVOIDFROMMR(WinSendMsg(cnr.hwnd, GuiCnrMsgQueryData, 0, 0)));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->firstRecord, nullptr);
    EXPECT_EQ(data->lastRecord, nullptr);
    run({search});  // the container fills again after a clearing
    EXPECT_EQ(GuiContainer::QueryRecordCount(cnr), RecordsPerSearch);
}

}  // namespace
