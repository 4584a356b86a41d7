// GuiContainer records and columns: values by column, the texts and
// images the container owns, freeing by the container's own list, record
// info, sorting and filtering with user data, searching, emphasis and
// direct editing.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "display/automation_internal.h"
#include "gui/controls/GuiContainer.h"
#include "gui/controls/GuiContainerState.h"
#include "gui/controls/GuiContainerTexts.h"
#include "gui/controls/GuiControlClass.h"
#include "gui/core/GuiApplication.h"
#include "gui/core/GuiErrors.h"

namespace {

// These ids have to agree with the dialog template that `SetUp` loads, because `bindChild` looks
// the two containers up by them.
constexpr ULONG IddContainers = 600;
constexpr ULONG ResultsLike = 610;
constexpr ULONG Cores = 620;

// Global because `recordError` is a free function with no way to reach the fixture; `SetUp` clears
// it so that one test's errors do not show in the next.
std::vector<std::string> errors;
void recordError(const GuiString& text) { errors.push_back(text.text()); }

// Kept in order of arrival, because the direct editing test compares the whole sequence and not
// just which codes came.
std::vector<USHORT> notifications;  // the editing ones

// A WM_CONTROL message carries the control's id in the low word of mp1 and the notification code
// in the high word. Notifications from `ResultsLike` end here with an answer; other messages,
// those of the second container included, go on to `frameProc`.
MRESULT EXPENTRY dialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CONTROL && SHORT1FROMMP(mp1) == ResultsLike) {
        USHORT code = SHORT2FROMMP(mp1);
        if (code == CN_BEGINEDIT || code == CN_REALLOCPSZ || code == CN_ENDEDIT) notifications.push_back(code);
        // The container goes on with the new text only if this answer is TRUE, so the result of
        // growing the buffer has to be returned. With the 0 below, the edit would be dropped.
        if (SHORT2FROMMP(mp1) == CN_REALLOCPSZ)
            return (MRESULT)(uintptr_t)GuiContainer::ReallocEditText(static_cast<CNREDITDATA*>(PVOIDFROMMP(mp2)));
        return 0;
    }
    return frameProc(WinDefDlgProc, hwnd, msg, mp1, mp2);
}

// One result row: the fields stand in the order of the container's seven columns, and `add` writes
// them to `columns[0]` through `columns[6]`.
struct Found {
    const char* name;
    CDATE date;
    CTIME time;
    const char* attrs;
    const char* ea;
    ULONG size;
    const char* path;
};

// Loads a fresh dialog with two containers for each test. `cnr` has seven value columns and mini
// records; `cores` has full RECORDCORE records, so it serves the tests of record texts, tree
// images and image columns.
class ContainerRecordsTest : public ::testing::Test {
protected:
    // Runs once, before the first test. The control classes must be registered by then, since
    // loading the dialog creates windows of those classes.
    static void SetUpTestSuite() {
        GuiApplication& app = GuiApplication::instance();
        app.initNames("QLN131", "Quillon");
        ASSERT_TRUE(app.connect());
        guiRegisterStandardControlClasses(app.anchorBlock());
    }
    // The error sink goes in before the dialog is loaded, so that errors raised while its controls
    // are created are recorded too.
    void SetUp() override {
        errors.clear();
        notifications.clear();
        setRuntimeErrorSink(recordError);
        dialog.define(IddContainers, "Dialog", dialogProc, 0);
        ASSERT_TRUE(dialog.load(GuiApplication::desktop()));
        ASSERT_TRUE(cnr.bindChild(dialog, ResultsLike, "Container"));
        ASSERT_TRUE(cores.bindChild(dialog, Cores, "Container"));
        // CMA_FIRST starts the walk and CMA_NEXT continues from the column just found, until null
        // ends it. The tests index this vector directly, hence the check for exactly seven.
        for (PFIELDINFO f = GuiContainer::QueryColumn(cnr, nullptr, CMA_FIRST); f;
             f = GuiContainer::QueryColumn(cnr, f, CMA_NEXT))
            columns.push_back(f);
        ASSERT_EQ(columns.size(), 7u);
    }
    // Destroying the dialog frees whatever the test left: LeakSanitizer
    // then shows anything the container failed to free.
    void TearDown() override {
        // The handle is 0 when loading failed in `SetUp`. The sink is taken out after the dialog
        // has gone, so it is still in place during destruction.
        if (dialog.hwnd) dialog.destroy();
        setRuntimeErrorSink(nullptr);
    }

    // As the search builds a result: allocate, clear the flags, fill the
    // columns in order; inserted at the end without drawing when asked.
    PRECORDCORE add(const Found& f, bool insert = true) {
        // Returns null if no record could be allocated. With `insert` false the record is in the
        // container's allocation list but not shown: `allocated` finds it, `shownNames` does not.
        PRECORDCORE r = GuiContainer::AllocRecords(cnr, 1);
        if (!r) return nullptr;
        GuiRecordInfo info;
        // Read first and written back whole, so that clearing the flags leaves the rest of the
        // record info as it was.
        GuiContainer::QueryRecordInfo(cnr, r, info);
        info.flags = 0;
        GuiContainer::SetRecordInfo(cnr, r, info);
        GuiContainer::SetString(cnr, r, columns[0], f.name);
        GuiContainer::SetDate(cnr, r, columns[1], f.date);
        GuiContainer::SetTime(cnr, r, columns[2], f.time);
        GuiContainer::SetString(cnr, r, columns[3], f.attrs);
        GuiContainer::SetString(cnr, r, columns[4], f.ea);
        GuiContainer::SetULong(cnr, r, columns[5], f.size);
        GuiContainer::SetString(cnr, r, columns[6], f.path);
        // `guiRecordOrder` passes the CMA_END constant where a record pointer is expected; it is a
        // position, not an address to follow.
        if (insert) GuiContainer::InsertRecords(cnr, r, guiRecordOrder(CMA_END), nullptr, CMA_TOP, 1, false);
        return r;
    }
    // The name goes into both the first and the last column. The fixed date (1 February 2020) and
    // time (03:04:05) matter: the test of wrong types checks that year 2020 and second 5 are still
    // there.
    PRECORDCORE addNamed(const char* name, ULONG size, bool insert = true) {
        return add(Found{name, {1, 2, 2020}, {3, 4, 5, 0}, "___A", "4", size, name}, insert);
    }
    // Walks the container's own list in allocation order, so records that were removed or not yet
    // inserted are included. A window that gives no `GuiCnrData` yields an empty result.
    std::vector<PRECORDCORE> allocated() {
        std::vector<PRECORDCORE> out;
        auto* data = static_cast<GuiCnrData*>(PVOIDFROMMR(WinSendMsg(cnr.hwnd, GuiCnrMsgQueryData, 0, 0)));
        for (PRECORDCORE r = data ? data->firstRecord : nullptr; r; r = guiCnrNextAllocated(r)) out.push_back(r);
        return out;
    }
    // Walks the inserted records in their current order, which makes it the check for sorting as
    // well as for removal.
    std::vector<std::string> shownNames() {
        std::vector<std::string> out;
        for (PRECORDCORE r = GuiContainer::QueryRecord(cnr, nullptr, CMA_FIRST); r;
             r = GuiContainer::QueryRecord(cnr, r, CMA_NEXT))
            out.push_back(GuiContainer::QueryString(cnr, r, columns[0]).text());
        return out;
    }
    // Reads the pointer stored in the record's slot, `offStruct` bytes from the record's start.
    // `QueryString` gives the text but not the pointer, and the tests need to see whether a slot
    // is null or has been replaced. `memcpy` makes no demand on the slot's alignment.
    const char* rawText(PRECORDCORE r, PFIELDINFO f) {
        const char* text;
        memcpy(&text, reinterpret_cast<char*>(r) + f->offStruct, sizeof text);
        return text;
    }

    GuiWindow dialog, cnr, cores;
    std::vector<PFIELDINFO> columns;
};

TEST_F(ContainerRecordsTest, AResultRecordShowsItsSevenValuesAndKnowsItsContainer) {
    PRECORDCORE r = add(Found{"readme.txt", {22, 12, 2026}, {12, 30, 7, 0}, "R_H_", "N/A", 1234,
                              "C:\\DOCS\\readme.txt"});
    ASSERT_NE(r, nullptr);
    // Insertion is what ties the record to its container, so this holds for a record that `add`
    // has inserted.
    EXPECT_EQ(GuiContainer::RecordContainer(r), cnr.hwnd);
    EXPECT_EQ(GuiContainer::QueryRecordCount(cnr), 1u);
    EXPECT_EQ(GuiContainer::QueryString(cnr, r, columns[0]), "readme.txt");
    CDATE d = GuiContainer::QueryDate(cnr, r, columns[1]);
    EXPECT_EQ(d.day, 22);
    EXPECT_EQ(d.month, 12);
    EXPECT_EQ(d.year, 2026);
    CTIME t = GuiContainer::QueryTime(cnr, r, columns[2]);
    EXPECT_EQ(t.hours, 12);
    EXPECT_EQ(t.minutes, 30);
    EXPECT_EQ(t.seconds, 7);
    EXPECT_EQ(GuiContainer::QueryULong(cnr, r, columns[5]), 1234u);
    EXPECT_EQ(GuiContainer::QueryString(cnr, r, columns[6]), "C:\\DOCS\\readme.txt");

    pm::automation::RecordsFn records = pm::automation::recordsFor("GUICONTAINER");
    ASSERT_NE(records, nullptr);
    std::string shown = records(cnr.hwnd, 0, 10);
    // The automation text turns the date round: CDATE takes day 22, month 12, year 2026, and the
    // listing shows 2026-12-22. Numbers are quoted like the texts.
    EXPECT_NE(shown.find("\"readme.txt\",\"2026-12-22\",\"12:30:07\",\"R_H_\",\"N/A\",\"1234\""), std::string::npos)
        << shown;
    EXPECT_TRUE(errors.empty());
}

TEST_F(ContainerRecordsTest, StringsAreCopiesAndTheEmptyTextStoresNoPointer) {
    PRECORDCORE r = addNamed("first", 1);
    char name[] = "second";
    ASSERT_TRUE(GuiContainer::SetString(cnr, r, columns[0], name));
    // Changing the caller's buffer after the call shows that the cell holds its own bytes: a
    // stored pointer would now read "Xecond".
    name[0] = 'X';
    EXPECT_EQ(GuiContainer::QueryString(cnr, r, columns[0]), "second");
    EXPECT_NE(rawText(r, columns[0]), name);

    ASSERT_TRUE(GuiContainer::SetString(cnr, r, columns[0], ""));
    // An empty text clears the slot instead of storing a pointer to a lone terminator, so it reads
    // back as a null string. A null GuiString does the same.
    EXPECT_EQ(rawText(r, columns[0]), nullptr);
    EXPECT_TRUE(GuiContainer::QueryString(cnr, r, columns[0]).isNull());
    ASSERT_TRUE(GuiContainer::SetString(cnr, r, columns[3], GuiString()));
    EXPECT_EQ(rawText(r, columns[3]), nullptr);
}

TEST_F(ContainerRecordsTest, TextsOfEveryLengthReadBackAcrossTheContainersBlocks) {
    // Enough texts to fill several blocks, with long ones among them.
    const size_t lengths[] = {1, 7, 100, 8191, 8192, 70000, 3};
    std::vector<PRECORDCORE> records;
    std::vector<std::string> expected;
    for (int i = 0; i < 3000; ++i) {
        // The lengths repeat every seven records and the index is appended, so neighbouring texts
        // differ. For i = 3 the text is 8191 letters and "3", 8192 bytes; for i = 4 it is 8193
        // bytes.
        size_t length = lengths[i % std::size(lengths)];
        std::string text(length, char('a' + i % 26));
        text += std::to_string(i);
        PRECORDCORE r = addNamed("x", 0);
        // Replaces the "x" that `addNamed` put in the last column; the "x" in the first column
        // stays and is checked below.
        ASSERT_TRUE(GuiContainer::SetString(cnr, r, columns[6], text.c_str()));
        records.push_back(r);
        expected.push_back(text);
    }
    // Reading starts after the last write, so a text overwritten by a later one would show up
    // here.
    for (size_t i = 0; i < records.size(); ++i) {
        ASSERT_EQ(GuiContainer::QueryString(cnr, records[i], columns[6]), expected[i].c_str()) << i;
        ASSERT_STREQ(GuiContainer::PeekString(records[i], columns[0]), "x");
    }
}

TEST_F(ContainerRecordsTest, TextsSetOnSeveralThreadsAtOnceEachKeepTheirOwnBytes) {
    // Each thread cuts its texts from its own share of the blocks.
    constexpr int kThreads = 3;
    constexpr int kPerThread = 2000;
    std::vector<PRECORDCORE> records;
    // Records are allocated here, on one thread and without inserting them, so that the threads
    // below do nothing but set texts.
    for (int i = 0; i < kThreads * kPerThread; ++i) records.push_back(addNamed("x", 0, false));
    // A text can be worked out again from its index for the check. For i = 701 it is 1 + 701 % 700
    // = 2 letters, 'a' + 25, and the number: "zz701".
    auto textOf = [](int i) { return std::string(size_t(1 + i % 700), char('a' + i % 26)) + std::to_string(i); };
    std::vector<std::thread> threads;
    // Failures are counted and checked after the join, because a fatal assertion inside the lambda
    // would leave that lambda only, not the test.
    std::atomic<int> failed{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Thread 0 takes records 0, 3, 6 and so on, thread 1 takes 1, 4, 7: no record is
            // written by two threads, and what they share is the container's text storage.
            for (int i = t; i < kThreads * kPerThread; i += kThreads)
                if (!GuiContainer::SetString(cnr, records[size_t(i)], columns[6], textOf(i).c_str())) ++failed;
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failed.load(), 0);
    for (size_t i = 0; i < records.size(); ++i)
        ASSERT_EQ(GuiContainer::QueryString(cnr, records[i], columns[6]), textOf(int(i)).c_str()) << i;
    ASSERT_TRUE(GuiContainer::FreeRecords(cnr, nullptr, 0));
}

TEST(ContainerTexts, TextsSetInTurnInTwoContainersTakeNoMoreThanTheirBytes) {
    // A share of a block left at every turn would take a block per 16 turns.
    GuiCnrTexts first, second;
    // Texts of the two containers alternate, so even indexes belong to `first` and odd ones to
    // `second`; the check below relies on this.
    std::vector<const char*> kept;
    for (int i = 0; i < 2000; ++i) {
        kept.push_back(first.copy("abc", 3));
        kept.push_back(second.copy("xyz", 3));
    }
    // Each holds 2000 texts of 3 letters and a terminator, about 8000 bytes, well under the limit.
    // A block lost per 16 turns would mean some 125 blocks.
    EXPECT_LE(first.blockBytes(), 64u * 1024u);
    EXPECT_LE(second.blockBytes(), 64u * 1024u);
    for (size_t i = 0; i < kept.size(); ++i) ASSERT_STREQ(kept[i], i % 2 ? "xyz" : "abc") << i;
    // Texts set in a row still read back after the other container's.
    for (int i = 0; i < 100; ++i) ASSERT_STREQ(first.copy("long run", 8), "long run");
}

TEST_F(ContainerRecordsTest, TextsStayUntilTheLastRecordIsFreed) {
    auto* data = static_cast<GuiCnrData*>(PVOIDFROMMR(WinSendMsg(cnr.hwnd, GuiCnrMsgQueryData, 0, 0)));
    ASSERT_NE(data, nullptr);
    PRECORDCORE a = addNamed("a.txt", 1, false);
    PRECORDCORE b = addNamed("b.txt", 2, false);
    // Replaced texts and renamed cells: every record keeps its own.
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(GuiContainer::SetString(cnr, a, columns[0], ("a" + std::to_string(i)).c_str()));
    // Both records' texts come from the container's shared storage, so freeing `a` must not take
    // the blocks that still hold the texts of `b`.
    ASSERT_TRUE(GuiContainer::FreeRecords(cnr, a, 1));
    EXPECT_EQ(GuiContainer::QueryString(cnr, b, columns[0]), "b.txt");
    EXPECT_EQ(GuiContainer::QueryString(cnr, b, columns[6]), "b.txt");
    EXPECT_GT(data->texts.blockBytes(), 0u);
    ASSERT_TRUE(GuiContainer::FreeRecords(cnr, nullptr, 0));
    EXPECT_EQ(data->texts.blockBytes(), 0u) << "the blocks go with the last record";
    // A container whose blocks have all gone must be able to start new ones.
    PRECORDCORE again = addNamed("again.txt", 3);
    EXPECT_EQ(GuiContainer::QueryString(cnr, again, columns[0]), "again.txt");
}

TEST_F(ContainerRecordsTest, AValueOfTheWrongTypeChangesNothing) {
    PRECORDCORE r = addNamed("kept.txt", 77);
    const char* nameBefore = rawText(r, columns[0]);
    // Column 0 holds a text pointer. Storing the number there would leave 5 as the address to read
    // or free later, so the raw slot is compared and not just the text.
    EXPECT_FALSE(GuiContainer::SetULong(cnr, r, columns[0], 5));
    EXPECT_EQ(rawText(r, columns[0]), nameBefore);
    EXPECT_FALSE(GuiContainer::SetString(cnr, r, columns[5], "9"));
    EXPECT_EQ(GuiContainer::QueryULong(cnr, r, columns[5]), 77u);
    EXPECT_FALSE(GuiContainer::SetDate(cnr, r, columns[2], CDATE{1, 1, 1999}));
    EXPECT_FALSE(GuiContainer::SetTime(cnr, r, columns[1], CTIME{1, 1, 1, 0}));
    EXPECT_FALSE(GuiContainer::SetImage(cnr, r, columns[0], GuiImage()));
    EXPECT_EQ(GuiContainer::QueryDate(cnr, r, columns[1]).year, 2020);
    EXPECT_EQ(GuiContainer::QueryTime(cnr, r, columns[2]).seconds, 5);

    // Reading with the wrong type gives that type's empty value: 0, a null string, year 0 or an
    // empty image. The slot's bytes are not reinterpreted.
    EXPECT_EQ(GuiContainer::QueryULong(cnr, r, columns[0]), 0u);
    EXPECT_TRUE(GuiContainer::QueryString(cnr, r, columns[5]).isNull());
    EXPECT_EQ(GuiContainer::QueryDate(cnr, r, columns[0]).year, 0);
    EXPECT_TRUE(GuiContainer::QueryImage(cnr, r, columns[0]).isEmpty());
    EXPECT_FALSE(GuiContainer::SetString(cnr, nullptr, columns[0], "x"));
    EXPECT_FALSE(GuiContainer::SetString(cnr, r, nullptr, "x"));
    EXPECT_TRUE(errors.empty()) << "a mismatch is no runtime error";
}

TEST_F(ContainerRecordsTest, FreeingWithNoRecordFreesEveryRecordAlsoRemovedOnes) {
    PRECORDCORE removed = addNamed("removed", 1);
    PRECORDCORE never = addNamed("never inserted", 2, false);
    addNamed("shown", 3);
    // `RemoveRecords` answers with the number still inserted. Of the three records two were shown,
    // so 1 is left, while all three remain allocated.
    ASSERT_EQ(GuiContainer::RemoveRecords(cnr, removed, 1, true), 1);
    EXPECT_EQ(allocated().size(), 3u);
    // As the Search page clears: remove all, then free by the list.
    EXPECT_EQ(GuiContainer::RemoveRecords(cnr, nullptr, 0, true), 0);
    // Works because the line above removed everything from view; a record still inserted would
    // stop the freeing.
    EXPECT_TRUE(GuiContainer::FreeRecords(cnr, nullptr, 0));
    EXPECT_TRUE(allocated().empty());
    EXPECT_EQ(GuiContainer::QueryRecordCount(cnr), 0u);
    // `never` points to freed memory by now, so the answer has to come from the container's list
    // and not from the record.
    EXPECT_FALSE(GuiContainer::FreeRecords(cnr, never, 1)) << "freed records are no longer in the list";
    EXPECT_TRUE(GuiContainer::FreeRecords(cnr, nullptr, 0)) << "an empty list frees nothing and succeeds";
}

TEST_F(ContainerRecordsTest, FreeingFromARecordFollowsAllocationOrder) {
    PRECORDCORE a = addNamed("a", 1, false);
    PRECORDCORE b = addNamed("b", 2, false);
    PRECORDCORE c = addNamed("c", 3, false);
    PRECORDCORE d = addNamed("d", 4, false);
    // A chain by preccNextRecord that differs from the allocation order
    // must not matter.
    b->preccNextRecord = d;
    // Two records from `b` in allocation order are `b` and `c`. Following the altered chain would
    // have freed `b` and `d` and left `a` and `c`.
    ASSERT_TRUE(GuiContainer::FreeRecords(cnr, b, 2));
    EXPECT_EQ(allocated(), (std::vector<PRECORDCORE>{a, d}));
    ASSERT_TRUE(GuiContainer::FreeRecords(cnr, d, 5)) << "a count beyond the end stops at the end";
    EXPECT_EQ(allocated(), (std::vector<PRECORDCORE>{a}));
    (void)c;
}

TEST_F(ContainerRecordsTest, AValueThatIsNoAllocatedRecordFreesNothing) {
    addNamed("a", 1, false);
    addNamed("b", 2, false);
    // Its size field is filled in like a real record's, so it can be told apart only by its
    // absence from the list.
    RECORDCORE stranger{};
    stranger.cb = sizeof stranger;
    EXPECT_FALSE(GuiContainer::FreeRecords(cnr, &stranger, 1));
    // An order constant in the place of a record is a small number, not an address, and must be
    // refused without being followed.
    EXPECT_FALSE(GuiContainer::FreeRecords(cnr, guiRecordOrder(CMA_FIRST), 1));
    EXPECT_EQ(allocated().size(), 2u);
}

TEST_F(ContainerRecordsTest, AnInsertedRecordStopsFreeingAndKeepsItsTexts) {
    PRECORDCORE loose = addNamed("loose", 1, false);
    PRECORDCORE shown = addNamed("shown", 2);
    PRECORDCORE after = addNamed("after", 3, false);
    // Freeing runs in allocation order and stops at the first inserted record. `loose` is
    // therefore already gone although the call returns false, and `after`, which could have been
    // freed, is kept. Callers must remove records before freeing them.
    EXPECT_FALSE(GuiContainer::FreeRecords(cnr, nullptr, 0));
    EXPECT_EQ(allocated(), (std::vector<PRECORDCORE>{shown, after}));
    EXPECT_EQ(GuiContainer::QueryString(cnr, shown, columns[0]), "shown");
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"shown"}));
    (void)loose;
}

TEST_F(ContainerRecordsTest, RemovingAChainSendsOneRecordAtATimeUpToTheCount) {
    // The four new records come back linked by `preccNextRecord`, and the loops below follow that
    // link to its null end.
    PRECORDCORE first = GuiContainer::AllocRecords(cnr, 4);
    ASSERT_NE(first, nullptr);
    const char* names[] = {"w", "x", "y", "z"};
    int i = 0;
    for (PRECORDCORE r = first; r; r = r->preccNextRecord) GuiContainer::SetString(cnr, r, columns[0], names[i++]);
    EXPECT_EQ(GuiContainer::InsertRecords(cnr, first, guiRecordOrder(CMA_END), nullptr, CMA_TOP, 4, true), 4);
    for (PRECORDCORE r = first; r; r = r->preccNextRecord) EXPECT_EQ(GuiContainer::RecordContainer(r), cnr.hwnd);
    // Starts at "x" and takes "x" and "y", leaving 4 - 2 = 2. Removed records stay allocated and
    // linked, which is why the same expression can name "x" again below.
    EXPECT_EQ(GuiContainer::RemoveRecords(cnr, first->preccNextRecord, 2, true), 2) << "the last answer: 2 left";
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"w", "z"}));
    EXPECT_EQ(GuiContainer::RemoveRecords(cnr, first->preccNextRecord, 2, false), -1)
        << "a record no longer shown ends the loop";
    EXPECT_TRUE(GuiContainer::InvalidateRecords(cnr, first, 1, CMA_TEXTCHANGED));
    EXPECT_TRUE(GuiContainer::InvalidateRecords(cnr, nullptr, 0, 0));
    EXPECT_TRUE(GuiContainer::RefreshRecords(cnr, nullptr, 0));
    // "x" was removed above, so there is nothing to refresh. This failing path must also turn
    // window update back on, as the next check confirms: switching update off takes away the
    // window's visible style.
    EXPECT_FALSE(GuiContainer::RefreshRecords(cnr, first->preccNextRecord, 1));
    EXPECT_TRUE(WinIsWindowVisible(cnr.hwnd)) << "window update is on again";
}

// What the operations send, seen through a subclass of the container.
struct Sent {
    // For the three messages recorded, the second parameter holds the record count in its low word
    // and the flags in its high word; a query has no flags, so 0 is stored.
    ULONG msg;
    USHORT count;
    USHORT flags;
};
// Filled by `spyProc`; the test clears it before installing the spy.
std::vector<Sent> sent;
PFNWP containerBefore = nullptr;

// Passes each message on after noting it, so the operations really take effect and their later
// messages are the real ones.
MRESULT EXPENTRY spyProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == CM_REMOVERECORD || msg == CM_INVALIDATERECORD || msg == CM_QUERYRECORDINFO)
        sent.push_back({msg, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2)});
    return containerBefore(hwnd, msg, mp1, mp2);
}

TEST_F(ContainerRecordsTest, MultiRecordOperationsSendOneRecordPerMessage) {
    PRECORDCORE first = GuiContainer::AllocRecords(cnr, 3);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(GuiContainer::InsertRecords(cnr, first, guiRecordOrder(CMA_END), nullptr, CMA_TOP, 3, false), 3);
    sent.clear();
    containerBefore = WinSubclassWindow(cnr.hwnd, spyProc);
    ASSERT_NE(containerBefore, nullptr);
    GuiContainer::InvalidateRecords(cnr, first, 3, CMA_TEXTCHANGED);
    GuiContainer::RefreshRecords(cnr, first, 2);
    GuiContainer::RemoveRecords(cnr, first, 2, true);
    GuiContainer::RemoveRecords(cnr, nullptr, 0, false);
    // The spy comes out before the records are freed, so `sent` holds just the messages of the
    // four calls above.
    WinSubclassWindow(cnr.hwnd, containerBefore);
    // In call order: three invalidations, two queries from the refresh, two removals, then one
    // removal with count 0, which means all records. The last argument of `RemoveRecords` decides
    // whether CMA_INVALIDATE is set.
    const Sent expected[] = {
        {CM_INVALIDATERECORD, 1, CMA_TEXTCHANGED}, {CM_INVALIDATERECORD, 1, CMA_TEXTCHANGED},
        {CM_INVALIDATERECORD, 1, CMA_TEXTCHANGED}, {CM_QUERYRECORDINFO, 1, 0},
        {CM_QUERYRECORDINFO, 1, 0},                {CM_REMOVERECORD, 1, CMA_INVALIDATE},
        {CM_REMOVERECORD, 1, CMA_INVALIDATE},      {CM_REMOVERECORD, 0, 0},
    };
    // Fatal on purpose: the loop indexes `expected` by the size of `sent`.
    ASSERT_EQ(sent.size(), std::size(expected));
    for (size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i].msg, expected[i].msg);
        EXPECT_EQ(sent[i].count, expected[i].count);
        EXPECT_EQ(sent[i].flags, expected[i].flags) << "never CMA_FREE: the framework frees its records";
    }
    EXPECT_TRUE(GuiContainer::FreeRecords(cnr, nullptr, 0));
}

TEST_F(ContainerRecordsTest, APlatformContainerBoundByMistakeStillHoldsWhatInsertionWrites) {
    // A container of the platform's own class, made as a child of the dialog so that `bindChild`
    // can find it by its id, 650.
    HWND platform = WinCreateWindow(dialog.hwnd, WC_CONTAINER, "", WS_VISIBLE, 0, 0, 50, 50, dialog.hwnd, HWND_TOP,
                                    650, nullptr, nullptr);
    ASSERT_NE(platform, 0u);
    GuiWindow plain;
    ASSERT_TRUE(plain.bindChild(dialog, 650, "Container"));
    PRECORDCORE r = GuiContainer::AllocRecords(plain, 1);
    ASSERT_NE(r, nullptr);
    // Insertion also notes the container in the record, so a record allocated for a platform
    // window needs room for that too.
    EXPECT_EQ(GuiContainer::InsertRecords(plain, r, guiRecordOrder(CMA_END), nullptr, CMA_TOP, 1, false), 1);
    EXPECT_EQ(GuiContainer::RecordContainer(r), platform);
    EXPECT_FALSE(GuiContainer::FreeRecords(plain, nullptr, 0)) << "only a GUICONTAINER keeps the list";
    WinDestroyWindow(platform);  // the platform frees its inserted records
}

TEST_F(ContainerRecordsTest, RecordInfoOfRecordCoresRoundTripsAndKeepsEqualTexts) {
    PRECORDCORE r = GuiContainer::AllocRecords(cores, 1);
    ASSERT_NE(r, nullptr);
    GuiImage icon = GuiImage::fromResource(GuiImage::KindIcon, 601, 0);
    ASSERT_NE(icon.handle(), 0u);
    GuiRecordInfo info;
    // Everything is set except the collapsed image, which must come back empty.
    info.flags = CRA_RECORDREADONLY;
    info.iconX = 7;
    info.iconY = 9;
    info.iconText = "icon";
    info.text = "text";
    info.name = "name";
    info.treeText = "tree";
    info.image = icon;
    info.expandedImage = icon;
    ASSERT_TRUE(GuiContainer::SetRecordInfo(cores, r, info));
    ASSERT_NE(r->pTreeItemDesc, nullptr) << "a tree image needs the tree item description";
    EXPECT_EQ(r->pTreeItemDesc->hptrExpanded, icon.handle());
    EXPECT_EQ(r->hptrIcon, icon.handle());
    // Kept to compare the pointer and not the text: writing the info back with an equal text must
    // leave the stored copy in place.
    const char* textBefore = r->pszText;

    GuiRecordInfo back;
    ASSERT_TRUE(GuiContainer::QueryRecordInfo(cores, r, back));
    EXPECT_EQ(back.flags, (ULONG)CRA_RECORDREADONLY);
    EXPECT_EQ(back.iconX, 7);
    EXPECT_EQ(back.iconY, 9);
    EXPECT_EQ(back.iconText, "icon");
    EXPECT_EQ(back.text, "text");
    EXPECT_EQ(back.name, "name");
    EXPECT_EQ(back.treeText, "tree");
    EXPECT_EQ(back.image.handle(), icon.handle());
    EXPECT_EQ(back.expandedImage.handle(), icon.handle());
    EXPECT_TRUE(back.collapsedImage.isEmpty());

    // A change to one text and one image, written back as a whole, as callers do who query, alter
    // and set.
    back.name = "renamed";
    back.expandedImage = GuiImage();
    ASSERT_TRUE(GuiContainer::SetRecordInfo(cores, r, back));
    EXPECT_EQ(r->pszText, textBefore) << "an equal text is not replaced";
    EXPECT_STREQ(r->pszName, "renamed");
    EXPECT_EQ(r->pTreeItemDesc, nullptr) << "freed once both tree images are gone";

    EXPECT_TRUE(GuiContainer::SetRecordText(cores, r, GuiRecordText::Tree, ""));
    EXPECT_EQ(r->pszTree, nullptr);
    EXPECT_TRUE(GuiContainer::SetIconPosition(cores, r, 1, 2));
    LONG x, y;
    ASSERT_TRUE(GuiContainer::QueryIconPosition(cores, r, x, y));
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    // The tree item description was freed above with the last tree image, so setting one image
    // alone has to create it again.
    EXPECT_TRUE(GuiContainer::SetRecordImage(cores, r, GuiRecordImage::Collapsed, icon));
    EXPECT_EQ(GuiContainer::QueryRecordImage(cores, r, GuiRecordImage::Collapsed).handle(), icon.handle());
    // The record keeps its references after ours go; freeing releases them.
    EXPECT_TRUE(GuiContainer::FreeRecords(cores, r, 1));
}

TEST_F(ContainerRecordsTest, MiniRecordsHaveOnlyTheirOwnFields) {
    PRECORDCORE r = addNamed("mini", 1, false);
    // A mini record ends after the icon text and icon handle. The other texts of a RECORDCORE
    // would lie beyond it, where the column slots are.
    EXPECT_EQ(r->cb, sizeof(MINIRECORDCORE));
    GuiRecordInfo info;
    ASSERT_TRUE(GuiContainer::QueryRecordInfo(cnr, r, info));
    info.iconText = "shown";
    info.text = "not there";
    // Setting the whole info succeeds and skips what the record has no field for, while the
    // setters of a single text or image below return false for the same case.
    ASSERT_TRUE(GuiContainer::SetRecordInfo(cnr, r, info));
    EXPECT_STREQ(r->pszIcon, "shown");
    EXPECT_EQ(GuiContainer::QueryRecordText(cnr, r, GuiRecordText::Icon), "shown");
    EXPECT_TRUE(GuiContainer::QueryRecordText(cnr, r, GuiRecordText::Text).isNull());
    EXPECT_FALSE(GuiContainer::SetRecordText(cnr, r, GuiRecordText::Name, "x"));
    EXPECT_FALSE(GuiContainer::SetRecordImage(cnr, r, GuiRecordImage::Mini, GuiImage()));
    EXPECT_EQ(GuiContainer::QueryString(cnr, r, columns[0]), "mini") << "the column slots follow the mini record";
}

TEST_F(ContainerRecordsTest, ImageColumnsHoldAReference) {
    // The last column of this container is the one that holds images.
    PFIELDINFO pic = GuiContainer::QueryColumn(cores, nullptr, CMA_LAST);
    ASSERT_NE(pic, nullptr);
    PRECORDCORE r = GuiContainer::AllocRecords(cores, 1);
    LHANDLE handle;
    {
        // The inner scope ends the life of `icon`, so after it the cell's own reference is what
        // keeps the handle valid.
        GuiImage icon = GuiImage::fromResource(GuiImage::KindIcon, 601, 0);
        handle = icon.handle();
        ASSERT_TRUE(GuiContainer::SetImage(cores, r, pic, icon));
    }
    EXPECT_EQ(GuiContainer::QueryImage(cores, r, pic).handle(), handle) << "alive after our handle went";
    ASSERT_TRUE(GuiContainer::SetImage(cores, r, pic, GuiImage()));
    EXPECT_TRUE(GuiContainer::QueryImage(cores, r, pic).isEmpty());
}

// Sort and filter functions get the user data given with them.
SHORT bySize(PRECORDCORE a, PRECORDCORE b, PVOID user) {
    // The user data is the pair of container and column to compare by, since the record alone does
    // not tell where its size is stored.
    auto* ctx = static_cast<std::pair<GuiWindow*, PFIELDINFO>*>(user);
    ULONG x = GuiContainer::QueryULong(*ctx->first, a, ctx->second);
    ULONG y = GuiContainer::QueryULong(*ctx->first, b, ctx->second);
    // Compared instead of subtracted, because the result is a SHORT: sizes 40000 and 0 differ by
    // 40000, which would turn into -25536 and sort the wrong way.
    return x < y ? -1 : x > y ? 1 : 0;
}

// TRUE keeps the record in view; size 0 counts as even.
BOOL evenSize(PRECORDCORE r, PVOID user) {
    auto* ctx = static_cast<std::pair<GuiWindow*, PFIELDINFO>*>(user);
    return GuiContainer::QueryULong(*ctx->first, r, ctx->second) % 2 == 0;
}

TEST_F(ContainerRecordsTest, SortingAndFilteringCallTheApplicationWithItsUserData) {
    addNamed("three", 3);
    addNamed("one", 1);
    addNamed("two", 2);
    std::pair<GuiWindow*, PFIELDINFO> ctx{&cnr, columns[5]};
    ASSERT_TRUE(GuiContainer::Sort(cnr, bySize, &ctx));
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_TRUE(GuiContainer::Sort(cnr, nullptr, nullptr)) << "no function only stores";
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"one", "two", "three"}));

    // The container calls `bySize` with `ctx` at later insertions, so `ctx` has to live until the
    // insert sort is taken off again.
    ASSERT_TRUE(GuiContainer::SetInsertSort(cnr, bySize, &ctx));
    addNamed("zero", 0);
    // Its size equals that of "one", and a record that compares equal goes behind those already
    // there.
    addNamed("one and a half", 1);
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"zero", "one", "one and a half", "two", "three"}));
    ASSERT_TRUE(GuiContainer::SetInsertSort(cnr, nullptr, nullptr));
    // Size 0 would have put it at the front under the insert sort; at the end, it shows that the
    // requested CMA_END counts again.
    addNamed("last", 0);
    EXPECT_EQ(shownNames().back(), "last");

    ASSERT_TRUE(GuiContainer::Filter(cnr, evenSize, &ctx));
    pm::automation::RecordsFn records = pm::automation::recordsFor("GUICONTAINER");
    ASSERT_NE(records, nullptr);
    std::string shown = records(cnr.hwnd, 0, 100);
    EXPECT_NE(shown.find("\"count\":3"), std::string::npos) << shown;  // zero, two, last
    ASSERT_TRUE(GuiContainer::Filter(cnr, nullptr, nullptr));
    EXPECT_NE(records(cnr.hwnd, 0, 100).find("\"count\":6"), std::string::npos);
}

TEST_F(ContainerRecordsTest, SearchEmphasisAndTheFirstSelectedProperty) {
    PRECORDCORE a = addNamed("alpha.txt", 1);
    PRECORDCORE b = addNamed("beta.doc", 2);
    PRECORDCORE c = addNamed("gamma.txt", 3);
    EXPECT_EQ(GuiContainer::SearchString(cnr, "BETA", true, false, CV_DETAIL, nullptr), b);
    // The fourth argument asks for a match of upper and lower case, which "BETA" does not have
    // with "beta.doc".
    EXPECT_EQ(GuiContainer::SearchString(cnr, "BETA", true, true, CV_DETAIL, nullptr), nullptr);
    // The search begins after the record given: `a` also ends in ".txt" but is skipped, and
    // `beta.doc` does not match.
    EXPECT_EQ(GuiContainer::SearchString(cnr, ".txt", false, true, CV_DETAIL, a), c);

    EXPECT_EQ(cnr.sendGui(WM_GUIGETPROPERTY, guiPropertyParam(CnrPropFirstSelected, ResultsLike), 0), nullptr);
    ASSERT_TRUE(GuiContainer::SetEmphasis(cnr, b, true, CRA_SELECTED));
    ASSERT_TRUE(GuiContainer::SetEmphasis(cnr, c, true, CRA_SELECTED));
    EXPECT_EQ(GuiContainer::QuerySelected(cnr, nullptr), b);
    // The query looks after the given record, so passing each answer back in walks through the
    // selection until null.
    EXPECT_EQ(GuiContainer::QuerySelected(cnr, b), c);
    EXPECT_EQ(GuiContainer::QuerySelected(cnr, c), nullptr);
    EXPECT_EQ(PVOIDFROMMR(cnr.sendGui(WM_GUIGETPROPERTY, guiPropertyParam(CnrPropFirstSelected, ResultsLike), 0)), b);
    EXPECT_EQ(GuiContainer::QueryEmphasis(cnr, guiRecordOrder(CMA_FIRST), CRA_CURSORED), a);
    // The platform looks in front of a record for its own header.
    struct {
        // Zeroed room in front of the record, so that this look finds memory of ours with no valid
        // header in it.
        char header[32];
        RECORDCORE record;
    } stranger{};
    EXPECT_EQ(GuiContainer::QuerySelected(cnr, &stranger.record), nullptr) << "the platform's -1 becomes none";
}

TEST_F(ContainerRecordsTest, EditTextGrowsKeepingWhatFits) {
    // `cbText` does not count the terminator. For "abcdef" with 3, the new buffer has 4 bytes and
    // holds "abc"; with no old text and 5 it has 6 bytes and is empty.
    const struct {
        const char* before;
        ULONG cbText;
        const char* after;
    } cases[] = {{nullptr, 5, ""}, {"abc", 10, "abc"}, {"abcdef", 3, "abc"}, {"", 0, ""}};
    for (const auto& c : cases) {
        // Made by `strdup` because the buffer is replaced through `&text`, and the result is
        // released below with `free`.
        char* text = c.before ? strdup(c.before) : nullptr;
        CNREDITDATA edit{sizeof edit, 0, nullptr, nullptr, &text, c.cbText, CID_LEFTDVWND};
        ASSERT_TRUE(GuiContainer::ReallocEditText(&edit));
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.after);
        memset(text, 'x', c.cbText);  // all cbText + 1 bytes are there
        text[c.cbText] = 0;
        free(text);
    }
    EXPECT_FALSE(GuiContainer::ReallocEditText(nullptr));
}

TEST_F(ContainerRecordsTest, DirectEditingStoresTheNewNameInTheOwnedSlot) {
    PRECORDCORE r = addNamed("old.txt", 1);
    ASSERT_TRUE(GuiContainer::OpenEdit(cnr, r, columns[0], CID_LEFTDVWND));
    HWND field = WinWindowFromID(cnr.hwnd, CID_MLE);
    ASSERT_NE(field, 0u);
    // 26 characters in place of the 7 of "old.txt", so the slot's buffer has to grow; `dialogProc`
    // does that when CN_REALLOCPSZ arrives.
    WinSetWindowText(field, "a much longer new name.txt");
    ASSERT_TRUE(GuiContainer::CloseEdit(cnr));
    EXPECT_EQ(GuiContainer::QueryString(cnr, r, columns[0]), "a much longer new name.txt");
    EXPECT_EQ(notifications, (std::vector<USHORT>{CN_BEGINEDIT, CN_REALLOCPSZ, CN_ENDEDIT}));
    EXPECT_FALSE(GuiContainer::OpenEdit(cnr, r, columns[6], CID_LEFTDVWND)) << "a read-only column";
}

TEST_F(ContainerRecordsTest, ColumnsFreeTheirTitlesAndTheSlotCounterRestarts) {
    // The offset of the first column's slot in a record, compared at the end with that of a column
    // allocated anew.
    ULONG firstOffset = columns[0]->offStruct;
    GuiColumnInfo info;
    ASSERT_TRUE(GuiContainer::QueryColumnInfo(cnr, columns[0], info));
    info.titleText = "Name";
    ASSERT_TRUE(GuiContainer::SetColumnInfo(cnr, columns[0], info));
    EXPECT_STREQ(static_cast<const char*>(columns[0]->pTitleData), "Name");
    // The info is the one read before the title was set; writing it again adds the read-only bit
    // and must leave the other data flags alone.
    info.dataFlags |= CFA_FIREADONLY;
    ASSERT_TRUE(GuiContainer::SetColumnInfo(cnr, columns[0], info));
    EXPECT_EQ(columns[0]->flData, 0x0E11u | CFA_FIREADONLY);

    EXPECT_FALSE(GuiContainer::FreeColumns(cnr, columns[0], 1)) << "an inserted column is refused";
    // Takes out the last two of the seven columns and answers with the five that remain.
    EXPECT_EQ(GuiContainer::RemoveColumns(cnr, columns[5], 2, false), 5);
    EXPECT_EQ(cnr.getInt(CnrPropColumnCount), 5);
    EXPECT_EQ(GuiContainer::RemoveColumns(cnr, nullptr, 0, true), 0);
    // Columns can be freed now that none is inserted. From here on the pointers in `columns` are
    // stale and must not be used.
    EXPECT_TRUE(GuiContainer::FreeColumns(cnr, nullptr, 0));
    PFIELDINFO again = GuiContainer::AllocColumns(cnr, 1);
    ASSERT_NE(again, nullptr);
    // With all columns gone, slot offsets are handed out from the start again instead of growing
    // with each new set of columns.
    EXPECT_EQ(again->offStruct, firstOffset);
    EXPECT_TRUE(GuiContainer::InsertColumns(cnr, again, guiColumnOrder(CMA_FIRST), 1, true));
    EXPECT_EQ(GuiContainer::QueryColumn(cnr, nullptr, CMA_FIRST), again);
}

}  // namespace
