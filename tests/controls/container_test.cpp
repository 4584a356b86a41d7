// The container: records in order, removal and freeing, columns, emphasis
// and extended selection by messages and by input, the values the details
// view shows, scrolling a long list, searching, sorting and filtering.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ControlFixture.h"
#include "display/AutomationJson.h"
#include "controls/Theme.h"
#include "controls/ThemeContainer.h"
#include "display/automation_internal.h"
#include "os2.h"

namespace {

// The caller's bytes after each MINIRECORDCORE: one slot per column.
struct Values {
    // The order of these members is free, because the columns find their slot by offsetof and
    // records are allocated with sizeof(Values) extra bytes. The C type of a member must still
    // match the CFA_ type its column declares, since the control reads the slot by that type.
    PSZ name;
    CDATE date;
    CTIME time;
    PSZ attrs;
    PSZ ea;
    ULONG size;
    PSZ path;
};

// The offset counts from the start of Values, not from the start of the record; addColumns adds
// the size of the record core.
struct ColumnSpec {
    const char* title;
    ULONG flData;
    ULONG offset;
};

// Name alone lacks CFA_FIREADONLY, so it is the column the edit tests can open, while Date serves
// as the one that refuses. Tests take a prefix of this table: addColumns(1) gives Name, 2 adds
// Date, 3 adds Time.
const ColumnSpec kSeven[] = {
    {"Name", CFA_STRING | CFA_LEFT | CFA_VCENTER | CFA_SEPARATOR | CFA_HORZSEPARATOR, offsetof(Values, name)},
    {"Date", CFA_DATE | CFA_RIGHT | CFA_VCENTER | CFA_SEPARATOR | CFA_HORZSEPARATOR | CFA_FIREADONLY, offsetof(Values, date)},
    {"Time", CFA_TIME | CFA_RIGHT | CFA_VCENTER | CFA_SEPARATOR | CFA_HORZSEPARATOR | CFA_FIREADONLY, offsetof(Values, time)},
    {"Attributes", CFA_STRING | CFA_RIGHT | CFA_VCENTER | CFA_SEPARATOR | CFA_HORZSEPARATOR | CFA_FIREADONLY,
     offsetof(Values, attrs)},
    {"EA Size", CFA_STRING | CFA_RIGHT | CFA_VCENTER | CFA_SEPARATOR | CFA_HORZSEPARATOR | CFA_FIREADONLY,
     offsetof(Values, ea)},
    {"Size", CFA_ULONG | CFA_RIGHT | CFA_VCENTER | CFA_SEPARATOR | CFA_HORZSEPARATOR | CFA_FIREADONLY,
     offsetof(Values, size)},
    {"Full Path", CFA_STRING | CFA_LEFT | CFA_VCENTER | CFA_HORZSEPARATOR | CFA_FIREADONLY, offsetof(Values, path)},
};

// The first test compares the attributes the control answers with 0x004CA628, so a flag added or
// dropped here has to change that number too.
constexpr ULONG kResultsAttrs = CV_DETAIL | CV_MINI | CA_CONTAINERTITLE | CA_TITLESEPARATOR | CA_TITLECENTER |
                                CA_DETAILSVIEWTITLES | CA_DRAWICON | CA_TITLEREADONLY | CA_TREELINE;

class Container : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // The container covers the whole 400 by 300 owner from 0,0, which makes container and
        // owner coordinates the same for the tests that read pels. The id 3053 is repeated in
        // codes() and emptyingOwner, which pick out this control by it.
        cnr = make(WC_CONTAINER, "", CCS_EXTENDSEL | CCS_MINIRECORDCORE | CCS_AUTOPOSITION | WS_TABSTOP, 3053, 0, 0,
                   400, 300);
        ASSERT_NE(cnr, 0u);
        CNRINFO info{};
        info.cb = sizeof info;
        info.flWindowAttr = kResultsAttrs;
        info.pszCnrTitle = title;
        // The mask in mp2 names the members of CNRINFO to take; the members left at zero are
        // ignored.
        send(CM_SETCNRINFO, &info, MPFROMLONG(CMA_FLWINDOWATTR | CMA_CNRTITLE));
    }
    void TearDown() override {
        for (char* p : texts) std::free(p);
        ControlTest::TearDown();
    }

    MRESULT send(ULONG msg, const void* mp1, MPARAM mp2) { return WinSendMsg(cnr, msg, (MPARAM)mp1, mp2); }

    // The control allocates the column blocks as a list linked by pNextFieldInfo, and the loop
    // fills them in table order before one insert takes the whole chain. At most seven may be
    // asked for, as i indexes kSeven.
    void addColumns(size_t n = std::size(kSeven)) {
        auto* first = static_cast<PFIELDINFO>(send(CM_ALLOCDETAILFIELDINFO, MPFROMSHORT(n), nullptr));
        ASSERT_NE(first, nullptr);
        PFIELDINFO f = first;
        for (size_t i = 0; i < n; ++i, f = f->pNextFieldInfo) {
            f->flData = kSeven[i].flData;
            f->flTitle = CFA_CENTER | CFA_VCENTER | CFA_FITITLEREADONLY;
            f->pTitleData = (PVOID)kSeven[i].title;
            // The control reads a value at this distance from the record's own address. Name has
            // offset 0 in Values, so its slot begins right behind the MINIRECORDCORE.
            f->offStruct = sizeof(MINIRECORDCORE) + kSeven[i].offset;
        }
        FIELDINFOINSERT ins{sizeof ins, (PFIELDINFO)CMA_END, TRUE, (ULONG)n};
        // The answer is the number of columns now in the container, so it equals n only while
        // there were none before: call this once per test.
        ASSERT_EQ(LONGFROMMR(send(CM_INSERTDETAILFIELDINFO, first, MPFROMP(&ins))), n);
    }

    // Only the extra bytes are asked for; the control adds the core itself. With n above 1 the
    // records come back chained through preccNextRecord. They are MINIRECORDCOREs behind a
    // PRECORDCORE pointer, so only the leading members common to both layouts, such as cb,
    // flRecordAttr and preccNextRecord, may be touched.
    PRECORDCORE alloc(USHORT n = 1) {
        return static_cast<PRECORDCORE>(send(CM_ALLOCRECORD, MPFROMLONG(sizeof(Values)), MPFROMSHORT(n)));
    }
    static Values& values(PRECORDCORE r) {
        return *reinterpret_cast<Values*>(reinterpret_cast<char*>(r) + sizeof(MINIRECORDCORE));
    }
    // The copy belongs to the fixture and is freed in TearDown, so a test must not free or
    // reallocate it through the record. Growth of the vector moves the pointers it holds, not the
    // strings, so texts already handed out stay valid.
    char* own(const std::string& s) {
        texts.push_back(strdup(s.c_str()));
        return texts.back();
    }
    // The record is allocated but not yet in the container; the columns not set here stay zero, as
    // new records come zeroed.
    PRECORDCORE record(const std::string& name, ULONG size = 0) {
        PRECORDCORE r = alloc();
        values(r).name = own(name);
        values(r).size = size;
        return r;
    }
    // Inserts at `order` (CMA_FIRST, CMA_END or a record); answers the count.
    long insert(PRECORDCORE r, PRECORDCORE order = (PRECORDCORE)CMA_END, ULONG n = 1) {
        RECORDINSERT ins{sizeof ins, order, nullptr, TRUE, CMA_TOP, n};
        return (long)LONGFROMMR(send(CM_INSERTRECORD, r, MPFROMP(&ins)));
    }
    // Record i is named file<i>.txt and has size i. The sort and filter tests rely on both: they
    // compute with the size, or read the number back from the fifth character of the name. The
    // vector keeps the insertion order whatever the container does later.
    std::vector<PRECORDCORE> fill(int n) {
        std::vector<PRECORDCORE> out;
        for (int i = 0; i < n; ++i) {
            out.push_back(record("file" + std::to_string(i) + ".txt", (ULONG)i));
            insert(out.back());
        }
        return out;
    }
    // Past either end the answer is null; for a record that is not in the container it is
    // (PRECORDCORE)-1.
    PRECORDCORE query(PRECORDCORE r, USHORT cmd) {
        return static_cast<PRECORDCORE>(send(CM_QUERYRECORD, r, MPFROM2SHORT(cmd, CMA_ITEMORDER)));
    }
    std::vector<std::string> order() {
        std::vector<std::string> names;
        for (PRECORDCORE r = query(nullptr, CMA_FIRST); r; r = query(r, CMA_NEXT)) names.push_back(values(r).name);
        return names;
    }
    std::vector<PRECORDCORE> selected() {
        std::vector<PRECORDCORE> out;
        // CMA_FIRST lets the search begin with the first record, while a record as the start means
        // the search goes on behind it. Handing each hit back therefore visits each selected
        // record once and ends on null.
        MPARAM after = (MPARAM)CMA_FIRST;
        while (auto* r = static_cast<PRECORDCORE>(send(CM_QUERYRECORDEMPHASIS, after, MPFROMSHORT(CRA_SELECTED)))) {
            out.push_back(r);
            after = r;
        }
        return out;
    }
    PRECORDCORE cursored() {
        return static_cast<PRECORDCORE>(send(CM_QUERYRECORDEMPHASIS, (MPARAM)CMA_FIRST, MPFROMSHORT(CRA_CURSORED)));
    }
    // Desktop point in the middle of a record's row.
    POINTL at(PRECORDCORE r) {
        // The rectangle comes in the container's coordinates, but injected input uses the
        // desktop's, hence the mapping at the end. Staying 20 pels from the left edge keeps the
        // point inside the first column.
        RECTL rect{};
        QUERYRECORDRECT q{sizeof q, r, FALSE, CMA_TEXT};
        EXPECT_TRUE(send(CM_QUERYRECORDRECT, &rect, MPFROMP(&q)));
        POINTL p{rect.xLeft + 20, (rect.yBottom + rect.yTop) / 2};
        WinMapWindowPoints(cnr, HWND_DESKTOP, &p, 1);
        return p;
    }
    void clickOn(PRECORDCORE r, unsigned mods = 0) {
        POINTL p = at(r);
        pm::input::mouse(p.x, p.y, 1, pm::MouseAction::Down, mods);
        pm::input::mouse(p.x, p.y, 1, pm::MouseAction::Up, mods);
        pump();
    }
    void press(pm::VirtualKey vk, unsigned mods = 0) {
        pm::input::key(vk, true, mods);
        pm::input::key(vk, false, mods);
        pump();
    }
    // Asks for the JSON that automation gives for a range of rows. Its count leaves out records
    // hidden by a filter, and a row scrolled out of view has a null rect.
    std::string records(long offset = 0, long limit = 1000) {
        return pm::automation::recordsFor(WC_CONTAINER)(cnr, offset, limit);
    }
    // The container's row rectangle, in its own coordinates.
    RECTL rowRect(PRECORDCORE r) {
        RECTL rect{};
        QUERYRECORDRECT q{sizeof q, r, FALSE, CMA_TEXT};
        EXPECT_TRUE(send(CM_QUERYRECORDRECT, &rect, MPFROMP(&q)));
        return rect;
    }
    // A pel the owner shows, in owner coordinates: the container sits at 0,0.
    LONG pel(LONG x, LONG y) {
        cairo_surface_t* s = pm::ui::surfaceOf(owner);
        // Window coordinates start at the bottom and the image rows at the top, so y 0 is image
        // row 299 and y 299 is row 0. The stride is in bytes, so the row is found on the byte
        // pointer before the cast to pixels.
        auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) +
                                               (size_t)(300 - 1 - y) * cairo_image_surface_get_stride(s));
        // The top byte of a cairo pixel is alpha or unused; without it the value can be compared
        // with a theme colour.
        return (LONG)(row[x] & 0xFFFFFF);
    }
    std::vector<USHORT> codes() {
        std::vector<USHORT> out;
        for (const Notice& n : notices())
            if (n.msg == WM_CONTROL && n.id == 3053) out.push_back(n.code);
        return out;
    }

    HWND cnr = 0;
    char title[32] = "Search Results";
    std::vector<char*> texts;
};

TEST_F(Container, InsertsAtEndFirstAndAfterARecord) {
    PRECORDCORE a = record("a"), b = record("b"), c = record("c"), d = record("d");
    EXPECT_EQ(insert(a), 1);
    EXPECT_EQ(insert(b), 2);
    EXPECT_EQ(insert(c, (PRECORDCORE)CMA_FIRST), 3);
    // A record given as the order puts the new one directly behind it: c, a, b becomes c, a, d, b.
    EXPECT_EQ(insert(d, a), 4);
    EXPECT_EQ(order(), (std::vector<std::string>{"c", "a", "d", "b"}));
    EXPECT_EQ(query(nullptr, CMA_LAST), b);
    EXPECT_EQ(query(b, CMA_PREV), d);
    // Running off either end answers null rather than -1, which is kept for records the container
    // does not hold.
    EXPECT_EQ(query(c, CMA_PREV), nullptr);
    EXPECT_EQ(query(b, CMA_NEXT), nullptr);
    CNRINFO info{};
    EXPECT_EQ(LONGFROMMR(send(CM_QUERYCNRINFO, &info, MPFROMSHORT(sizeof info))), sizeof info);
    EXPECT_EQ(info.cRecords, 4u);
    EXPECT_STREQ(info.pszCnrTitle, "Search Results");
    EXPECT_EQ(info.flWindowAttr, 0x004CA628u);
}

TEST_F(Container, InsertsAChainAndRefusesBadRecords) {
    PRECORDCORE chain = alloc(3);
    ASSERT_NE(chain, nullptr);
    int i = 0;
    for (PRECORDCORE r = chain; r; r = r->preccNextRecord) values(r).name = own("n" + std::to_string(i++));
    EXPECT_EQ(i, 3);
    // The size field covers the core alone, without the extra bytes asked for.
    EXPECT_EQ(chain->cb, sizeof(MINIRECORDCORE));
    EXPECT_EQ(insert(chain, (PRECORDCORE)CMA_END, 3), 3);
    EXPECT_EQ(order(), (std::vector<std::string>{"n0", "n1", "n2"}));
    // Inserted twice, a record not ours, a chain shorter than its count.
    EXPECT_EQ(insert(chain), 0);
    // The pointer aims 64 bytes into a zeroed array, so there are readable bytes of the test's own
    // on both sides of it should the control look at them.
    alignas(16) char foreign[256] = {};
    EXPECT_EQ(insert(reinterpret_cast<PRECORDCORE>(foreign + 64)), 0);
    PRECORDCORE x = record("x");
    EXPECT_EQ(insert(x, (PRECORDCORE)CMA_END, 2), 0);
    // A refused insert leaves x outside the container, so it can still be freed, which an inserted
    // record cannot.
    EXPECT_TRUE(send(CM_FREERECORD, &x, MPFROMSHORT(1)));
    EXPECT_EQ(order().size(), 3u);
    EXPECT_EQ(query(reinterpret_cast<PRECORDCORE>(foreign + 64), CMA_NEXT), (PRECORDCORE)-1);
}

TEST_F(Container, RemovesAndFreesRecords) {
    std::vector<PRECORDCORE> r = fill(4);
    PRECORDCORE one[] = {r[1]};
    // The answer is the number of records left: 4 less 1. Without CMA_FREE the block stays
    // allocated, which is what allows r[1] to be inserted again below.
    EXPECT_EQ((long)(intptr_t)send(CM_REMOVERECORD, one, MPFROM2SHORT(1, CMA_INVALIDATE)), 3);
    EXPECT_EQ(order(), (std::vector<std::string>{"file0.txt", "file2.txt", "file3.txt"}));
    // A removed record is no longer there to remove, and may be put back.
    EXPECT_EQ((intptr_t)send(CM_REMOVERECORD, one, MPFROM2SHORT(1, 0)), -1);
    EXPECT_EQ(insert(r[1], r[0]), 4);
    EXPECT_EQ(order()[1], "file1.txt");
    // Inserted records cannot be freed.
    PRECORDCORE inserted[] = {r[2]};
    EXPECT_FALSE(send(CM_FREERECORD, inserted, MPFROMSHORT(1)));
    PRECORDCORE two[] = {r[3], r[0]};
    EXPECT_EQ((long)(intptr_t)send(CM_REMOVERECORD, two, MPFROM2SHORT(2, CMA_FREE)), 2);
    EXPECT_EQ(order(), (std::vector<std::string>{"file1.txt", "file2.txt"}));
    // A null array with a count of 0 means all records. They leave the list but stay allocated, so
    // r[1] and r[2] are still freed by hand below.
    EXPECT_EQ((long)(intptr_t)send(CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_INVALIDATE)), 0);
    EXPECT_EQ(query(nullptr, CMA_FIRST), nullptr);
    // r[1] is listed twice: freeing has to cope with a duplicate and still answer TRUE.
    PRECORDCORE rest[] = {r[1], r[2], r[1]};
    EXPECT_TRUE(send(CM_FREERECORD, rest, MPFROMSHORT(3)));
    // Listed twice for removal with CMA_FREE, a record is freed once: two
    // records made after it are two.
    std::vector<PRECORDCORE> more = fill(2);
    PRECORDCORE twice[] = {more[0], more[1], more[0]};
    EXPECT_EQ((long)(intptr_t)send(CM_REMOVERECORD, twice, MPFROM2SHORT(3, CMA_FREE)), 0);
    PRECORDCORE x = alloc(), y = alloc(), z = alloc();
    EXPECT_TRUE(x != y && y != z && x != z);
    PRECORDCORE three[] = {x, y, z};
    EXPECT_TRUE(send(CM_FREERECORD, three, MPFROMSHORT(3)));
}

TEST_F(Container, FreedBlocksComeBackZeroedAndRecordsOfEverySizeKeepTheirBytes) {
    // Records of three sizes side by side, one too big to share a slab.
    const ULONG extras[] = {sizeof(Values), 3, 20000};
    std::vector<std::pair<PRECORDCORE, ULONG>> made;
    for (int round = 0; round < 300; ++round) {
        ULONG extra = extras[round % 3];
        auto* r = static_cast<PRECORDCORE>(send(CM_ALLOCRECORD, MPFROMLONG(extra), MPFROMSHORT(1)));
        ASSERT_NE(r, nullptr);
        // The whole extra area is filled with the low byte of the round number, so a block that
        // overlaps its neighbour shows up in the checks of the first and last byte. The pattern
        // repeats after 256 rounds: round 299 writes 43.
        memset(reinterpret_cast<char*>(r) + sizeof(MINIRECORDCORE), round & 0xFF, extra);
        r->flRecordAttr = CRA_SELECTED;
        made.push_back({r, extra});
    }
    for (size_t i = 0; i < made.size(); ++i) {
        auto [r, extra] = made[i];
        const auto* bytes = reinterpret_cast<const unsigned char*>(r) + sizeof(MINIRECORDCORE);
        ASSERT_EQ(bytes[0], i & 0xFF);
        // For the records with 3 extra bytes this is byte 2, for the large ones byte 19999.
        ASSERT_EQ(bytes[extra - 1], i & 0xFF);
    }
    // The freed blocks come back as new records, with nothing of the old.
    for (size_t i = 0; i < made.size(); i += 2) {
        PRECORDCORE r = made[i].first;
        ASSERT_TRUE(send(CM_FREERECORD, &r, MPFROMSHORT(1)));
    }
    // Each size was made 100 times and half of those, 50, have just been freed. Asking for 150 of
    // the first size goes through the freed blocks of that size and beyond them.
    for (int round = 0; round < 150; ++round) {
        auto* r = static_cast<PRECORDCORE>(send(CM_ALLOCRECORD, MPFROMLONG(sizeof(Values)), MPFROMSHORT(1)));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->cb, sizeof(MINIRECORDCORE));
        // Checked before the insert, because the first record put into an empty container is given
        // CRA_CURSORED.
        EXPECT_EQ(r->flRecordAttr, 0u);
        EXPECT_EQ(r->preccNextRecord, nullptr);
        EXPECT_EQ(values(r).name, nullptr);
        EXPECT_EQ(values(r).size, 0u);
        ASSERT_EQ(insert(r), round + 1);
    }
    // The records of odd index were never inserted, so they can be freed directly, without a
    // removal first.
    for (size_t i = 1; i < made.size(); i += 2) {
        PRECORDCORE r = made[i].first;
        ASSERT_TRUE(send(CM_FREERECORD, &r, MPFROMSHORT(1)));
    }
    // Every block of a size freed: a new record still comes.
    send(CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_FREE));
    PRECORDCORE again = record("again");
    EXPECT_EQ(insert(again), 1);
    EXPECT_EQ(order(), (std::vector<std::string>{"again"}));
}

// Records allocated and never inserted belong to the container all the
// same: its end frees them, also those too big to share a slab (the leak
// checker of the sanitizer build sees any left).
TEST_F(Container, RecordsNeverInsertedGoWithTheContainer) {
    for (ULONG extra : {ULONG(sizeof(Values)), ULONG(20000)})
        ASSERT_NE(send(CM_ALLOCRECORD, MPFROMLONG(extra), MPFROMSHORT(2)), nullptr);
}

TEST_F(Container, ColumnsInOrderWithQueriesAndRemoval) {
    addColumns(3);
    // A null column goes with CMA_FIRST and CMA_LAST; CMA_NEXT and CMA_PREV start from the column
    // given.
    auto col = [&](PFIELDINFO f, USHORT cmd) {
        return static_cast<PFIELDINFO>(send(CM_QUERYDETAILFIELDINFO, f, MPFROMSHORT(cmd)));
    };
    PFIELDINFO name = col(nullptr, CMA_FIRST), date = col(name, CMA_NEXT), time = col(date, CMA_NEXT);
    ASSERT_TRUE(name && date && time);
    EXPECT_STREQ((const char*)name->pTitleData, "Name");
    EXPECT_EQ(col(nullptr, CMA_LAST), time);
    EXPECT_EQ(col(time, CMA_NEXT), nullptr);
    EXPECT_EQ(col(time, CMA_PREV), date);
    PFIELDINFO gone[] = {date};
    // The answer counts the columns left, 3 less 1. Removal only unlinks the block, so it is freed
    // separately below, and a second removal in between answers -1.
    EXPECT_EQ((long)(intptr_t)send(CM_REMOVEDETAILFIELDINFO, gone, MPFROM2SHORT(1, CMA_INVALIDATE)), 2);
    EXPECT_EQ(col(name, CMA_NEXT), time);
    EXPECT_EQ((intptr_t)send(CM_REMOVEDETAILFIELDINFO, gone, MPFROM2SHORT(1, 0)), -1);
    EXPECT_TRUE(send(CM_FREEDETAILFIELDINFO, gone, MPFROMSHORT(1)));
    CNRINFO info{};
    send(CM_QUERYCNRINFO, &info, MPFROMSHORT(sizeof info));
    EXPECT_EQ(info.cFields, 2u);
    std::string data = pm::automation::classDataFor(WC_CONTAINER)(cnr);
    pm::json::Value parsed;
    std::string error;
    ASSERT_TRUE(pm::json::parse(data, parsed, error)) << data;
    EXPECT_EQ(parsed.find("columns")->dump(), R"(["Name","Time"])");
    EXPECT_EQ(parsed.find("count")->dump(), "0");
    // Each shown title's place on the desktop, side by side in one band.
    const auto& rects = parsed.find("title_rects")->items();
    ASSERT_EQ(rects.size(), 2u) << data;
    ASSERT_EQ(rects[0].size(), 4u) << data;
    ASSERT_EQ(rects[1].size(), 4u) << data;
    // In each rectangle the first number is the left edge and the third the width, so left plus
    // width of Name must be the left edge of Time. A gap would mean that the removed Date column
    // still takes up room.
    EXPECT_EQ(rects[0].items()[0].asNumber() + rects[0].items()[2].asNumber(), rects[1].items()[0].asNumber());
    EXPECT_EQ(rects[0].items()[1].asNumber(), rects[1].items()[1].asNumber());
}

TEST_F(Container, ShowsEachDataTypeAsText) {
    addColumns();
    PRECORDCORE r = record("a.txt", 1234);
    Values& v = values(r);
    v.date = CDATE{22, 12, 2026};
    v.time = CTIME{13, 5, 9, 0};
    v.attrs = own("___A");
    v.ea = own("N/A");
    v.path = own("C:\\DATA\\a.txt");
    PRECORDCORE empty = record("");
    // Replaces the empty string by a null pointer, which has to be shown as an empty value. The
    // string itself stays in texts, so it is still freed.
    values(empty).name = nullptr;
    insert(r);
    insert(empty);
    pump();
    std::string out = records();
    // The raw string holds the text as JSON writes it, with each backslash of the path doubled.
    // The date goes in as day, month, year and comes out year first, and the single digits of the
    // time are padded to two.
    EXPECT_NE(out.find(R"({"values":["a.txt","2026-12-22","13:05:09","___A","N/A","1234","C:\\DATA\\a.txt"])"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(R"({"values":["","0000-00-00","00:00:00","","","0",""])"), std::string::npos) << out;
    // Position 1 is directly behind the opening brace, so the count is the first member of the
    // answer.
    EXPECT_EQ(out.find("\"count\":2"), 1u) << out;
}

TEST_F(Container, EmphasisByMessages) {
    std::vector<PRECORDCORE> r = fill(5);
    notices().clear();
    // Both records change from off to on, so the owner gets one CN_EMPHASIS for each.
    for (int i : {1, 3}) EXPECT_TRUE(send(CM_SETRECORDEMPHASIS, r[i], MPFROM2SHORT(TRUE, CRA_SELECTED)));
    EXPECT_EQ(selected(), (std::vector<PRECORDCORE>{r[1], r[3]}));
    EXPECT_EQ(codes(), (std::vector<USHORT>{CN_EMPHASIS, CN_EMPHASIS}));
    // Setting what is already set tells nobody.
    send(CM_SETRECORDEMPHASIS, r[1], MPFROM2SHORT(TRUE, CRA_SELECTED));
    EXPECT_EQ(codes().size(), 2u);
    send(CM_SETRECORDEMPHASIS, r[1], MPFROM2SHORT(FALSE, CRA_SELECTED));
    EXPECT_EQ(selected(), (std::vector<PRECORDCORE>{r[3]}));
    // One record is cursored at a time; the first inserted starts with it.
    EXPECT_EQ(cursored(), r[0]);
    send(CM_SETRECORDEMPHASIS, r[4], MPFROM2SHORT(TRUE, CRA_CURSORED));
    EXPECT_EQ(cursored(), r[4]);
    // The control keeps emphasis in the record's own flRecordAttr, so moving the cursor must also
    // clear the bit in the record that had it.
    EXPECT_FALSE(r[0]->flRecordAttr & CRA_CURSORED);
    send(CM_SETRECORDEMPHASIS, r[2], MPFROM2SHORT(TRUE, CRA_INUSE));
    EXPECT_EQ(send(CM_QUERYRECORDEMPHASIS, (MPARAM)CMA_FIRST, MPFROMSHORT(CRA_INUSE)), r[2]);
    // r[3] is itself selected, but the search begins behind the record it is given and finds
    // nothing in r[4].
    EXPECT_EQ(send(CM_QUERYRECORDEMPHASIS, r[3], MPFROMSHORT(CRA_SELECTED)), nullptr);
    // A removed selected record leaves the selection.
    PRECORDCORE gone[] = {r[3]};
    send(CM_REMOVERECORD, gone, MPFROM2SHORT(1, CMA_FREE));
    EXPECT_TRUE(selected().empty());
}

// The steps run in sequence on one container, each starting from the selection, cursor and anchor
// that the step before left. Adding or moving a step therefore changes what the later ones must
// expect. The vector and the cursor hold row indexes.
struct SelectionStep {
    const char* what;
    int clickRow;         // -1: a key instead
    pm::VirtualKey key;
    unsigned mods;
    std::vector<int> selected;
    int cursor;
};

TEST_F(Container, ExtendedSelectionByMouseAndKeyboard) {
    addColumns(1);
    std::vector<PRECORDCORE> r = fill(6);
    WinSetFocus(HWND_DESKTOP, cnr);
    pump();
    using VK = pm::VirtualKey;
    // Down from row 4 selects 5 alone and anchors there, so Shift+Up gives 4 and 5. Ctrl+Up then
    // moves only the cursor to 3, and Space adds that row to the two. Home anchors at 0, from
    // where Shift+End reaches all six.
    const SelectionStep steps[] = {
        {"click", 1, VK::None, 0, {1}, 1},
        {"shift+click extends from the anchor", 3, VK::None, pm::ModShift, {1, 2, 3}, 3},
        {"ctrl+click takes one out", 2, VK::None, pm::ModCtrl, {1, 3}, 2},
        {"click starts again", 4, VK::None, 0, {4}, 4},
        {"down moves and selects", -1, VK::Down, 0, {5}, 5},
        {"shift+up extends", -1, VK::Up, pm::ModShift, {4, 5}, 4},
        {"ctrl+up moves the cursor only", -1, VK::Up, pm::ModCtrl, {4, 5}, 3},
        {"space adds the cursored", -1, VK::Space, 0, {3, 4, 5}, 3},
        {"home selects the first", -1, VK::Home, 0, {0}, 0},
        {"shift+end takes all", -1, VK::End, pm::ModShift, {0, 1, 2, 3, 4, 5}, 5},
    };
    for (const SelectionStep& step : steps) {
        if (step.clickRow >= 0) clickOn(r[step.clickRow], step.mods);
        else press(step.key, step.mods);
        std::vector<PRECORDCORE> want;
        for (int i : step.selected) want.push_back(r[i]);
        EXPECT_EQ(selected(), want) << step.what;
        EXPECT_EQ(cursored(), r[step.cursor]) << step.what;
    }
    // Ctrl and a backslash clear the selection, Ctrl and a slash take all records.
    pm::input::character("\\", pm::ModCtrl);
    pump();
    EXPECT_TRUE(selected().empty());
    pm::input::character("/", pm::ModCtrl);
    pump();
    EXPECT_EQ(selected().size(), 6u);
    // The last step left the cursor on row 5 and selecting all does not move it, so row 0 must be
    // shown as selected but not cursored.
    std::string out = records(0, 1);
    EXPECT_NE(out.find(R"("selected":true,"cursored":false)"), std::string::npos) << out;
}

// A key that moves the selection takes it from every record that had it,
// whether a few were selected or more than the container keeps track of.
TEST_F(Container, CursorKeysTakeTheSelectionFromFewAndMany) {
    addColumns(1);
    std::vector<PRECORDCORE> r = fill(200);
    WinSetFocus(HWND_DESKTOP, cnr);
    pump();
    for (int many : {3, 120}) {
        // 197 and 200 have no common factor, so different values of i give different records. For
        // 3 the selected rows are 191, 194 and 197; for 120 they lie scattered and are selected
        // out of record order.
        for (int i = many; i > 0; --i) send(CM_SETRECORDEMPHASIS, r[i * 197 % 200], MPFROM2SHORT(TRUE, CRA_SELECTED));
        press(pm::VirtualKey::End);
        EXPECT_EQ(selected(), (std::vector<PRECORDCORE>{r[199]})) << many;
        EXPECT_EQ(cursored(), r[199]) << many;
        // End has left only the last record selected, so the scattered selection is built again
        // for the Home key.
        for (int i = many; i > 0; --i) send(CM_SETRECORDEMPHASIS, r[i * 197 % 200], MPFROM2SHORT(TRUE, CRA_SELECTED));
        press(pm::VirtualKey::Home);
        // Home selects row 0 and sets the anchor there; Shift+Down stretches the range to row 1.
        press(pm::VirtualKey::Down, pm::ModShift);
        EXPECT_EQ(selected(), (std::vector<PRECORDCORE>{r[0], r[1]})) << many;
        // Removing a selected record forgets it too.
        PRECORDCORE gone[] = {r[1]};
        // Taken out without CMA_FREE, because the same record goes back in at the end of the
        // round.
        send(CM_REMOVERECORD, gone, MPFROM2SHORT(1, 0));
        press(pm::VirtualKey::End);
        EXPECT_EQ(selected(), (std::vector<PRECORDCORE>{r[199]})) << many;
        // Put back behind r[0], so that row numbers and vector indexes agree again in the next
        // round.
        insert(r[1], r[0]);
    }
}

TEST_F(Container, EnterAndDoubleClickAndDragTellTheOwner) {
    addColumns(1);
    std::vector<PRECORDCORE> r = fill(3);
    WinSetFocus(HWND_DESKTOP, cnr);
    pump();
    notices().clear();
    POINTL p = at(r[2]);
    pm::input::mouse(p.x, p.y, 1, pm::MouseAction::DoubleClick, 0);
    pump();
    press(pm::VirtualKey::Enter);
    ASSERT_FALSE(notices().empty());
    std::vector<USHORT> c = codes();
    // One comes from the double click and one from the Enter key, which acts on the record the
    // double click made the cursored one.
    EXPECT_EQ(std::count(c.begin(), c.end(), CN_ENTER), 2);
    EXPECT_EQ(cursored(), r[2]);
    EXPECT_EQ(selected(), (std::vector<PRECORDCORE>{r[2]}));

    // Button 2 pressed on a record and moved: one CN_INITDRAG naming it.
    notices().clear();
    POINTL q = at(r[0]);
    pm::input::mouse(q.x, q.y, 2, pm::MouseAction::Down, 0);
    pm::input::mouse(q.x + 10, q.y, 2, pm::MouseAction::Move, 0);
    // The second move goes further still: a drag is announced once, not again for later moves of
    // the same press.
    pm::input::mouse(q.x + 20, q.y, 2, pm::MouseAction::Move, 0);
    pm::input::mouse(q.x + 20, q.y, 2, pm::MouseAction::Up, 0);
    pump();
    c = codes();
    EXPECT_EQ(std::count(c.begin(), c.end(), CN_INITDRAG), 1);
    // The release that ends a drag must not count as a click that opens the menu.
    EXPECT_EQ(std::count(c.begin(), c.end(), CN_CONTEXTMENU), 0);

    // Without moving, it is a click for the record's menu.
    notices().clear();
    pm::input::mouse(q.x, q.y, 2, pm::MouseAction::Down, 0);
    pm::input::mouse(q.x, q.y, 2, pm::MouseAction::Up, 0);
    pump();
    ASSERT_EQ(codes(), (std::vector<USHORT>{CN_CONTEXTMENU}));
    // For CN_CONTEXTMENU mp2 is the record itself, so it can be compared after the notice has been
    // answered.
    EXPECT_EQ(notices().back().mp2, r[0]);
}

TEST_F(Container, Button1OnASelectedRecordDragsTheSelection) {
    addColumns(1);
    std::vector<PRECORDCORE> r = fill(4);
    clickOn(r[0]);
    clickOn(r[2], pm::ModCtrl);
    ASSERT_EQ(selected(), (std::vector<PRECORDCORE>{r[0], r[2]}));
    // Goes by/2 and then by pels sideways, staying in the row. With 20 the moves end 10 and 20
    // pels from the press; with 0 both stay on the spot, which makes the whole a click.
    auto pressAndMove = [&](PRECORDCORE on, LONG by) {
        notices().clear();
        POINTL p = at(on);
        pm::input::mouse(p.x, p.y, 1, pm::MouseAction::Down, 0);
        pm::input::mouse(p.x + by / 2, p.y, 1, pm::MouseAction::Move, 0);
        pm::input::mouse(p.x + by, p.y, 1, pm::MouseAction::Move, 0);
        pm::input::mouse(p.x + by, p.y, 1, pm::MouseAction::Up, 0);
        pump();
    };
    // Past the threshold: one CN_INITDRAG naming the record, the selection kept.
    pressAndMove(r[2], 20);
    std::vector<USHORT> c = codes();
    ASSERT_EQ(std::count(c.begin(), c.end(), CN_INITDRAG), 1);
    for (const Notice& n : notices())
        if (n.code == CN_INITDRAG) {
            EXPECT_EQ(n.dragRecord, r[2]);
        }
    EXPECT_EQ(selected(), (std::vector<PRECORDCORE>{r[0], r[2]}));
    // The mouse must be free again after the drag, otherwise later input would still go to the
    // container.
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
    // Released where it went down: a click, which selects that record alone.
    pressAndMove(r[2], 0);
    c = codes();
    EXPECT_EQ(std::count(c.begin(), c.end(), CN_INITDRAG), 0);
    EXPECT_EQ(selected(), (std::vector<PRECORDCORE>{r[2]}));
    // On an unselected record button 1 still sweeps a selection.
    pressAndMove(r[1], 20);
    c = codes();
    EXPECT_EQ(std::count(c.begin(), c.end(), CN_INITDRAG), 0);
    // The movement stayed within one row, so the sweep takes in r[1] alone and drops the earlier
    // selection.
    EXPECT_EQ(selected(), (std::vector<PRECORDCORE>{r[1]}));
    // Removing the pressed record leaves nothing behind to drag.
    POINTL p = at(r[1]);
    pm::input::mouse(p.x, p.y, 1, pm::MouseAction::Down, 0);
    pump();
    // r[1] is selected and the pump above has delivered the press, so a drag is pending on this
    // record when its block is freed. The moves that follow must neither announce a drag nor touch
    // the record.
    send(CM_REMOVERECORD, &r[1], MPFROM2SHORT(1, CMA_INVALIDATE | CMA_FREE));
    notices().clear();
    pm::input::mouse(p.x + 20, p.y, 1, pm::MouseAction::Move, 0);
    pm::input::mouse(p.x + 20, p.y, 1, pm::MouseAction::Up, 0);
    pump();
    c = codes();
    EXPECT_EQ(std::count(c.begin(), c.end(), CN_INITDRAG), 0);
}

TEST_F(Container, CtrlASelectsAllAndF2EditsTheCursoredName) {
    addColumns(2);
    std::vector<PRECORDCORE> r = fill(3);
    WinSetFocus(HWND_DESKTOP, cnr);
    // Sets the cursor to r[1]. Ctrl+A and Ctrl and a backslash change the selection only, so the
    // cursor is still there when F2 is pressed.
    clickOn(r[1]);
    pm::input::character("a", pm::ModCtrl);
    pump();
    EXPECT_EQ(selected(), r);
    pm::input::character("\\", pm::ModCtrl);
    pump();
    EXPECT_TRUE(selected().empty());

    notices().clear();
    press(pm::VirtualKey::F2);
    // The edit field is a window of its own that takes the focus; asking for the focus is how the
    // test gets hold of it.
    HWND field = WinQueryFocus(HWND_DESKTOP);
    ASSERT_NE(field, cnr);
    std::vector<USHORT> c = codes();
    ASSERT_EQ(std::count(c.begin(), c.end(), CN_BEGINEDIT), 1);
    // The cursored record's Name, not the column after it.
    char shown[64] = "";
    WinQueryWindowText(field, sizeof shown, shown);
    EXPECT_STREQ(shown, values(r[1]).name);
    // F2 again while editing opens nothing more.
    press(pm::VirtualKey::F2);
    press(pm::VirtualKey::Esc);
    c = codes();
    EXPECT_EQ(std::count(c.begin(), c.end(), CN_BEGINEDIT), 1);
    // The second F2 opened nothing, so one Esc ends the only edit and the focus goes back to the
    // container.
    EXPECT_EQ(std::count(c.begin(), c.end(), CN_ENDEDIT), 1);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), cnr);
}

TEST_F(Container, WheelScrollsThreeRowsANotch) {
    addColumns(1);
    std::vector<PRECORDCORE> r = fill(100);
    POINTL before = at(r[10]);
    POINTL p = centre(cnr);
    pm::input::wheel(p.x, p.y, 0, 1, 0);
    pump();
    // After one notch r[13] must stand where r[10] stood, so three rows are checked without
    // knowing the row height. The notch the other way brings r[10] back.
    EXPECT_EQ(at(r[13]).y, before.y);
    pm::input::wheel(p.x, p.y, 0, -1, 0);
    pump();
    EXPECT_EQ(at(r[10]).y, before.y);
}

TEST_F(Container, ScrollsAHundredThousandRecordsToTheEnd) {
    addColumns(1);
    constexpr int kCount = 100000;
    // Record counts are passed in a 16-bit parameter, which ends at 65535, so the hundred thousand
    // come as two chains of 50000.
    PRECORDCORE chain = alloc(50000);
    PRECORDCORE chain2 = alloc(50000);
    ASSERT_TRUE(chain && chain2);
    // The numbering runs on across both chains, so a record's size is its row, 0 to 99999. The
    // names stay null.
    int i = 0;
    for (PRECORDCORE c : {chain, chain2})
        for (PRECORDCORE r = c; r; r = r->preccNextRecord) values(r).size = (ULONG)i++;
    RECORDINSERT ins{sizeof ins, (PRECORDCORE)CMA_END, nullptr, FALSE, CMA_TOP, 50000};
    send(CM_INSERTRECORD, chain, MPFROMP(&ins));
    EXPECT_EQ((long)LONGFROMMR(send(CM_INSERTRECORD, chain2, MPFROMP(&ins))), kCount);
    WinSetFocus(HWND_DESKTOP, cnr);
    pump();
    notices().clear();
    press(pm::VirtualKey::End);
    PRECORDCORE last = query(nullptr, CMA_LAST);
    EXPECT_EQ(cursored(), last);
    std::vector<USHORT> c = codes();
    EXPECT_NE(std::find(c.begin(), c.end(), CN_SCROLL), c.end());

    // The last record is in view, the first is not.
    std::string tail = records(kCount - 1, 1);
    EXPECT_EQ(tail.find("\"rect\":null"), std::string::npos) << tail;
    EXPECT_NE(records(0, 1).find("\"rect\":null"), std::string::npos);

    // The rows in view, asked for by the viewport's rectangle.
    RECTL view{};
    WinQueryWindowRect(cnr, &view);
    // The rectangle leaves out the top 60 pels of the container, where the titles are. CMA_PARTIAL
    // also counts rows that are only partly inside it.
    QUERYRECFROMRECT q{sizeof q, RECTL{0, 0, view.xRight, view.yTop - 60}, CMA_PARTIAL | CMA_ITEMORDER};
    auto* firstInView = static_cast<PRECORDCORE>(send(CM_QUERYRECORDFROMRECT, (MPARAM)CMA_FIRST, MPFROMP(&q)));
    ASSERT_NE(firstInView, nullptr);
    ASSERT_NE(firstInView, (PRECORDCORE)-1);
    // Sizes equal rows, so this says that the first row in view is among the last 40.
    EXPECT_GT(values(firstInView).size, (ULONG)kCount - 40);
    int inView = 0;
    for (PRECORDCORE r = firstInView; r && r != (PRECORDCORE)-1;
         r = static_cast<PRECORDCORE>(send(CM_QUERYRECORDFROMRECT, r, MPFROMP(&q))))
        ++inView;
    // With the first visible row at 99985 there would have to be 15 rows in view. The sum holds
    // only if the rows follow each other without a gap up to the last one.
    EXPECT_EQ(values(firstInView).size + inView, (ULONG)kCount);

    // Back to the top by message.
    send(CM_SCROLLWINDOW, MPFROMSHORT(CMA_VERTICAL), MPFROMLONG((ULONG)-100000000));
    EXPECT_EQ(records(0, 1).find("\"rect\":null"), std::string::npos);
    RECTL vp{};
    send(CM_QUERYVIEWPORTRECT, &vp, MPFROM2SHORT(CMA_WINDOW, FALSE));
    RECTL ws{};
    send(CM_QUERYVIEWPORTRECT, &ws, MPFROM2SHORT(CMA_WORKSPACE, FALSE));
    // At the very top the upper edge of the window onto the records and that of the whole
    // workspace are the same, so the huge distance was cut off at the start of the list.
    EXPECT_EQ(vp.yTop, ws.yTop);
    send(CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_FREE));
}

TEST_F(Container, SearchString) {
    addColumns(1);
    std::vector<PRECORDCORE> r;
    for (const char* n : {"alpha.txt", "Beta.doc", "gamma.txt", "beta.txt"}) {
        r.push_back(record(n));
        insert(r.back());
    }
    // A search begins behind `after` and goes round at the end, so "alpha" after r[1] still finds
    // r[0]. With CMA_FIRST the first record is examined as well. Ignoring case, "beta" stops at
    // Beta.doc; respecting it, the search goes on to beta.txt. Without prefix, ".txt" after r[0]
    // passes Beta.doc and finds gamma.txt.
    struct Case {
        const char* text;
        ULONG prefix, caseSensitive;
        PRECORDCORE after;
        PRECORDCORE want;
    } cases[] = {
        {"beta", TRUE, FALSE, (PRECORDCORE)CMA_FIRST, r[1]},
        {"beta", TRUE, TRUE, (PRECORDCORE)CMA_FIRST, r[3]},
        {"beta", TRUE, FALSE, r[1], r[3]},
        {"alpha", TRUE, FALSE, r[1], r[0]},  // round from the top
        {".txt", TRUE, FALSE, (PRECORDCORE)CMA_FIRST, nullptr},
        {".txt", FALSE, FALSE, r[0], r[2]},
        {"zeta", FALSE, FALSE, (PRECORDCORE)CMA_FIRST, nullptr},
    };
    for (const Case& c : cases) {
        SEARCHSTRING s{sizeof s, (PSZ)c.text, c.prefix, c.caseSensitive, CV_DETAIL};
        EXPECT_EQ(send(CM_SEARCHSTRING, &s, c.after), c.want) << c.text << " prefix " << c.prefix;
    }
}

// Answers -1 for the larger size, which puts it first and makes the order descending. The slot is
// computed by hand because values() is a protected member of the fixture and out of reach here.
SHORT bySizeDown(PRECORDCORE a, PRECORDCORE b, PVOID) {
    ULONG x = reinterpret_cast<Values*>(reinterpret_cast<char*>(a) + sizeof(MINIRECORDCORE))->size;
    ULONG y = reinterpret_cast<Values*>(reinterpret_cast<char*>(b) + sizeof(MINIRECORDCORE))->size;
    return x > y ? -1 : x < y ? 1 : 0;
}
// A record stays visible when this answers TRUE: sizes 0, 2 and 4 are shown, 1 and 3 hidden.
BOOL evenOnly(PRECORDCORE r, PVOID) {
    return reinterpret_cast<Values*>(reinterpret_cast<char*>(r) + sizeof(MINIRECORDCORE))->size % 2 == 0;
}

// Many sizes fall together on purpose: 1, 8 and 15 all leave 1 and compare as equal, so a sort
// that swapped ties would be noticed.
SHORT bySizeModSeven(PRECORDCORE a, PRECORDCORE b, PVOID) {
    ULONG x = reinterpret_cast<Values*>(reinterpret_cast<char*>(a) + sizeof(MINIRECORDCORE))->size % 7;
    ULONG y = reinterpret_cast<Values*>(reinterpret_cast<char*>(b) + sizeof(MINIRECORDCORE))->size % 7;
    return x < y ? -1 : x > y ? 1 : 0;
}

// Counts that fill the sort's small runs, end between them and span many
// merges: ties keep their order.
TEST_F(Container, SortIsStableAtEveryLength) {
    addColumns(1);
    for (int n : {1, 15, 16, 17, 33, 100, 1000}) {
        fill(n);
        std::vector<std::string> want = order();
        // The expected order comes from the standard library's stable sort with the same key,
        // taken from the name: "file15.txt" gives 15 and so 1. It starts from the order before the
        // control sorts, so ties must stay as inserted.
        std::stable_sort(want.begin(), want.end(), [](const std::string& a, const std::string& b) {
            auto size = [](const std::string& name) { return std::stoul(name.substr(4)) % 7; };
            return size(a) < size(b);
        });
        ASSERT_TRUE(send(CM_SORTRECORD, (PVOID)bySizeModSeven, nullptr));
        EXPECT_EQ(order(), want) << n;
        // Empties the container, so the next length does not add to this one.
        send(CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_FREE));
    }
}

TEST_F(Container, SortFilterAndSortOnInsert) {
    addColumns(1);
    std::vector<PRECORDCORE> r = fill(5);
    EXPECT_TRUE(send(CM_SORTRECORD, (PVOID)bySizeDown, nullptr));
    EXPECT_EQ(order(), (std::vector<std::string>{"file4.txt", "file3.txt", "file2.txt", "file1.txt", "file0.txt"}));
    // Inserts go to their sorted place while a sort function is set.
    CNRINFO info{};
    // CM_SORTRECORD above sorted once; the function stored here is the one used for later inserts.
    info.pSortRecord = bySizeDown;
    send(CM_SETCNRINFO, &info, MPFROMLONG(CMA_PSORTRECORD));
    PRECORDCORE mid = record("mid", 2);
    insert(mid);
    // mid has size 2 like file2.txt and must come behind it: file4, file3, file2, mid. An equal
    // record goes after those already there.
    EXPECT_EQ(order()[3], "mid");
    // Filtered records stay in the container but are not shown.
    EXPECT_TRUE(send(CM_FILTER, (PVOID)evenOnly, nullptr));
    std::string out = records();
    // Of the six records the even sizes are file4, file2, mid and file0, which gives 4.
    EXPECT_NE(out.find("\"count\":4"), std::string::npos) << out;
    EXPECT_EQ(out.find("file3.txt"), std::string::npos) << out;
    EXPECT_TRUE(r[3]->flRecordAttr & CRA_FILTERED);
    // Walking with CM_QUERYRECORD still meets the hidden records, unlike the rows shown to
    // automation.
    EXPECT_EQ(order().size(), 6u);
    send(CM_FILTER, nullptr, nullptr);
    EXPECT_NE(records().find("\"count\":6"), std::string::npos);
}

// Emphasis set on every record in one pass, against the same change made
// one record at a time as the Results page's workers used to: the owner
// hears the same CN_EMPHASIS in the same order and every answer after it
// is the same.
struct EmphasisSeen {
    // The position in the vector that emphasisRecords points to, not an address. Two runs allocate
    // different records, and only positions let their logs be compared.
    long index;
    ULONG changed;
    bool operator==(const EmphasisSeen&) const = default;
};
// The listener is a plain window procedure, so the records, the log and the procedure to forward
// to are handed to it through these globals. They are set around the action under test; while
// emphasisRecords is null the listener logs nothing.
std::vector<PRECORDCORE>* emphasisRecords = nullptr;
std::vector<EmphasisSeen> emphasisSeen;
PFNWP ownerBeforeSubclass = nullptr;

MRESULT EXPENTRY emphasisListener(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CONTROL && SHORT2FROMMP(mp1) == CN_EMPHASIS && emphasisRecords) {
        auto* n = static_cast<const NOTIFYRECORDEMPHASIS*>(mp2);
        // A record that is not in the vector gives its size as the index, which no expected list
        // contains.
        auto at = std::find(emphasisRecords->begin(), emphasisRecords->end(), n->pRecord);
        emphasisSeen.push_back({long(at - emphasisRecords->begin()), n->fEmphasisMask});
    }
    // Passed on whether logged or not, so the fixture's own list of notices still fills.
    return ownerBeforeSubclass(hwnd, msg, mp1, mp2);
}

struct EmphasisCase {
    const char* what;
    int records;
    std::vector<int> preset;  // selected before, or in use for CRA_INUSE
    bool filtered;            // odd sizes hidden
    BOOL on;
    USHORT attrs;
};

// Holds flags, positions and text but no addresses, so the outcomes of two runs with separately
// allocated records can be compared member by member.
struct EmphasisOutcome {
    std::vector<EmphasisSeen> seen;
    std::vector<ULONG> attrs;
    std::vector<long> selected;
    std::string shown;
};

// Record by record is the reference; All and Ctrl+A the passes checked
// against it. Ctrl+A and Ctrl+\\ leave the records a filter hides alone.
enum class How { ByRecord, ByShownRecord, AllMessage, Keys };

class EmphasisInOnePass : public Container {
protected:
    // Starts each run from the same state. The old filter and records go first, then records are
    // made and preset, and only then is the filter set, so that hidden records can be selected
    // too. The listener goes in last, which keeps this preparation out of the log.
    EmphasisOutcome run(const EmphasisCase& c, How how) {
        send(CM_FILTER, nullptr, nullptr);
        send(CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_FREE));
        std::vector<PRECORDCORE> r = fill(c.records);
        USHORT presetAttr = c.attrs == CRA_INUSE ? CRA_INUSE : CRA_SELECTED;
        for (int i : c.preset) send(CM_SETRECORDEMPHASIS, r[i], MPFROM2SHORT(TRUE, presetAttr));
        if (c.filtered) send(CM_FILTER, (PVOID)evenOnly, nullptr);
        if (how == How::Keys) {
            // Keys go to the window with the focus, and the pump deals with the focus change
            // before the listener starts.
            WinSetFocus(HWND_DESKTOP, cnr);
            pump();
        }
        emphasisRecords = &r;
        emphasisSeen.clear();
        ownerBeforeSubclass = WinSubclassWindow(owner, emphasisListener);
        bool skipHidden = how == How::ByShownRecord;
        if (how == How::AllMessage) {
            EXPECT_TRUE(send(CM_SETALLRECORDEMPHASIS, nullptr, MPFROM2SHORT(c.on, c.attrs)));
        } else if (how == How::Keys) {
            pm::input::character(c.on ? "a" : "\\", pm::ModCtrl);
            pump();
        } else if (c.on) {
            // This walk includes hidden records; the test in the loop decides whether they are
            // left alone.
            for (PRECORDCORE x = query(nullptr, CMA_FIRST); x; x = query(x, CMA_NEXT))
                if (!skipHidden || !(x->flRecordAttr & CRA_FILTERED))
                    send(CM_SETRECORDEMPHASIS, x, MPFROM2SHORT(TRUE, c.attrs));
        } else {
            MPARAM after = (MPARAM)CMA_FIRST;
            while (auto* x = static_cast<PRECORDCORE>(send(CM_QUERYRECORDEMPHASIS, after, MPFROMSHORT(c.attrs)))) {
                if (!skipHidden || !(x->flRecordAttr & CRA_FILTERED))
                    send(CM_SETRECORDEMPHASIS, x, MPFROM2SHORT(FALSE, c.attrs));
                // The search goes on behind x even when x was skipped. A hidden record keeps its
                // selection, so starting again from the top would find it for ever.
                after = x;
            }
        }
        WinSubclassWindow(owner, ownerBeforeSubclass);
        emphasisRecords = nullptr;
        pump();
        EmphasisOutcome out;
        out.seen = emphasisSeen;
        for (PRECORDCORE x : r) out.attrs.push_back(x->flRecordAttr);
        for (PRECORDCORE x : selected()) out.selected.push_back(long(std::find(r.begin(), r.end(), x) - r.begin()));
        // 200 rows are more than the largest case has, so all shown rows are compared.
        out.shown = records(0, 200);
        return out;
    }
    void expectSame(const EmphasisCase& c, How reference, How checked) {
        // Both ways run on records built afresh, so what the first changed cannot help the second.
        EmphasisOutcome byRecord = run(c, reference);
        EmphasisOutcome onePass = run(c, checked);
        EXPECT_EQ(onePass.seen, byRecord.seen);
        EXPECT_EQ(onePass.attrs, byRecord.attrs);
        EXPECT_EQ(onePass.selected, byRecord.selected);
        EXPECT_EQ(onePass.shown, byRecord.shown);
    }
};

TEST_F(EmphasisInOnePass, TellsAndAnswersAsOneRecordAtATime) {
    addColumns(1);
    std::vector<int> evens, every;
    for (int i = 0; i < 150; i += 2) evens.push_back(i);
    for (int i = 0; i < 150; ++i) every.push_back(i);
    // In the first case records 1 and 4 are already selected, so the owner hears only of 0, 2, 3
    // and 5. The vectors evens and every select 75 and 150 records, against a handful in the small
    // cases, so that both a short and a long selection are cleared.
    const EmphasisCase cases[] = {
        {"all, two already selected", 6, {1, 4}, false, TRUE, CRA_SELECTED},
        {"none, a few selected", 6, {0, 2, 5}, false, FALSE, CRA_SELECTED},
        {"none, too many selected to be kept apart", 150, evens, false, FALSE, CRA_SELECTED},
        {"all, hidden records too", 7, {3}, true, TRUE, CRA_SELECTED},
        {"none over a filter", 7, {1, 2, 3}, true, FALSE, CRA_SELECTED},
        {"none over a filter, too many to be kept apart", 150, every, true, FALSE, CRA_SELECTED},
        {"in use on", 5, {2}, false, TRUE, CRA_INUSE},
        {"in use off", 5, {0, 4}, false, FALSE, CRA_INUSE},
        {"none, nothing selected", 4, {}, false, FALSE, CRA_SELECTED},
    };
    for (const EmphasisCase& c : cases) {
        SCOPED_TRACE(c.what);
        expectSame(c, How::ByRecord, How::AllMessage);
        // The keys act on the selection only, so the CRA_INUSE cases have no counterpart among
        // them.
        if (c.attrs == CRA_SELECTED) {
            SCOPED_TRACE("by Ctrl+A or Ctrl+\\");
            expectSame(c, How::ByShownRecord, How::Keys);
        }
    }
    // What the selection count keeps: a click after All takes the
    // selection down to the one record clicked.
    for (How how : {How::AllMessage, How::Keys}) {
        run({"all", 8, {}, false, TRUE, CRA_SELECTED}, how);
        // The records of the run are known only inside it, so the third one is found again by
        // walking the container.
        PRECORDCORE third = query(query(query(nullptr, CMA_FIRST), CMA_NEXT), CMA_NEXT);
        clickOn(third);
        EXPECT_EQ(selected(), (std::vector<PRECORDCORE>{third}));
    }
}

// A click or a Shift key that takes the selection from many records
// tells the owner of each loss and gain in record order, once, hidden
// records included where the click's rule reaches them.
struct SelectionSweep {
    const char* what;
    bool filtered;
    int click;  // the record clicked, or -1 for Shift+End
    std::vector<long> selectedChanges;  // records whose selection the owner hears of, in order
    std::vector<long> selectedAfter;
};

TEST_F(EmphasisInOnePass, SweepsOfTheSelectionTellEachChangeOnceInOrder) {
    addColumns(1);
    constexpr int kCount = 150;
    // Lists the rows from `from` up to but not including `to`, leaving out `except`; -1 leaves out
    // none.
    auto every = [](int from, int to, int step, int except) {
        std::vector<long> out;
        for (int i = from; i < to; i += step)
            if (i != except) out.push_back(i);
        return out;
    };
    std::vector<long> oddAndLast = every(1, kCount, 2, -1);
    // Puts 148 in front of 149, giving 1, 3, ... 147, 148, 149, since the selection is read back
    // in record order.
    oddAndLast.insert(oddAndLast.end() - 1, kCount - 2);
    // A click on row 5 with all 150 selected must report the other 149; row 5 keeps its selection
    // and is not reported. With the odd rows hidden, the last one shown is 148: Shift+End reports
    // 0 to 146 in steps of 2, while 148 and the hidden rows stay selected.
    const SelectionSweep sweeps[] = {
        {"a click after all", false, 5, every(0, kCount, 1, 5), {5}},
        {"a click over a filter clears the hidden too", true, 6, every(0, kCount, 1, 6), {6}},
        {"Shift+End over a filter leaves the hidden", true, -1, every(0, kCount, 2, kCount - 2), oddAndLast},
    };
    for (const SelectionSweep& c : sweeps) {
        SCOPED_TRACE(c.what);
        send(CM_FILTER, nullptr, nullptr);
        send(CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_FREE));
        std::vector<PRECORDCORE> r = fill(kCount);
        // Comes before the filter, so the records about to be hidden are selected as well.
        send(CM_SETALLRECORDEMPHASIS, nullptr, MPFROM2SHORT(TRUE, CRA_SELECTED));
        if (c.filtered) send(CM_FILTER, (PVOID)evenOnly, nullptr);
        WinSetFocus(HWND_DESKTOP, cnr);
        pump();
        emphasisRecords = &r;
        emphasisSeen.clear();
        ownerBeforeSubclass = WinSubclassWindow(owner, emphasisListener);
        if (c.click >= 0) clickOn(r[c.click]);
        else press(pm::VirtualKey::End, pm::ModShift);
        WinSubclassWindow(owner, ownerBeforeSubclass);
        emphasisRecords = nullptr;
        std::vector<long> changes, after;
        // A notice may also report the cursor moving, so only those whose mask includes the
        // selection are counted.
        for (const EmphasisSeen& e : emphasisSeen)
            if (e.changed & CRA_SELECTED) changes.push_back(e.index);
        for (PRECORDCORE x : selected()) after.push_back(long(std::find(r.begin(), r.end(), x) - r.begin()));
        EXPECT_EQ(changes, c.selectedChanges);
        EXPECT_EQ(after, c.selectedAfter);
    }
}

// An owner that empties the list from the first notification of a pass:
// the pass stops there and touches no record it freed.
MRESULT EXPENTRY emptyingOwner(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CONTROL && SHORT2FROMMP(mp1) == CN_EMPHASIS) {
        emphasisSeen.push_back({0, static_cast<const NOTIFYRECORDEMPHASIS*>(mp2)->fEmphasisMask});
        // Sent, not posted, so the list is emptied while the control is still in the middle of its
        // pass. The test of the size limits this to the first notice. A pass that went on would
        // log a second entry and fail the count of 1.
        if (emphasisSeen.size() == 1)
            WinSendMsg(WinWindowFromID(hwnd, 3053), CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_FREE));
    }
    return ownerBeforeSubclass(hwnd, msg, mp1, mp2);
}

TEST_F(EmphasisInOnePass, StopsWhenTheOwnerEmptiesTheList) {
    addColumns(1);
    struct Pass {
        const char* what;
        bool filtered, selectedBefore;
        const char* ctrlKey;  // null: CM_SETALLRECORDEMPHASIS
    };
    const Pass passes[] = {
        {"All by message", false, false, nullptr},
        {"Ctrl+A over a filter", true, false, "a"},
        {"Ctrl+\\ over a filter, many selected", true, true, "\\"},
    };
    for (const Pass& p : passes) {
        SCOPED_TRACE(p.what);
        // Records need no clearing here, because the pass before ended with an empty list.
        send(CM_FILTER, nullptr, nullptr);
        fill(150);
        if (p.selectedBefore) send(CM_SETALLRECORDEMPHASIS, nullptr, MPFROM2SHORT(TRUE, CRA_SELECTED));
        if (p.filtered) send(CM_FILTER, (PVOID)evenOnly, nullptr);
        WinSetFocus(HWND_DESKTOP, cnr);
        pump();
        emphasisSeen.clear();
        ownerBeforeSubclass = WinSubclassWindow(owner, emptyingOwner);
        if (p.ctrlKey) pm::input::character(p.ctrlKey, pm::ModCtrl);
        else send(CM_SETALLRECORDEMPHASIS, nullptr, MPFROM2SHORT(TRUE, CRA_SELECTED));
        pump();
        WinSubclassWindow(owner, ownerBeforeSubclass);
        // One notice although 150 records were there to change: nothing more may be told once the
        // list is gone.
        EXPECT_EQ(emphasisSeen.size(), 1u);
        EXPECT_EQ(query(nullptr, CMA_FIRST), nullptr);
    }
}

TEST_F(EmphasisInOnePass, RefusesTheCursorAndKeepsOneSelectionInSingleSelection) {
    EXPECT_TRUE(send(CM_SETALLRECORDEMPHASIS, nullptr, MPFROM2SHORT(TRUE, CRA_SELECTED))) << "no records";
    std::vector<PRECORDCORE> r = fill(3);
    notices().clear();
    // Only one record can have the cursor, so setting it on all is refused, without a notice and
    // without moving it.
    EXPECT_FALSE(send(CM_SETALLRECORDEMPHASIS, nullptr, MPFROM2SHORT(TRUE, CRA_CURSORED)));
    EXPECT_EQ(cursored(), r[0]);
    EXPECT_TRUE(codes().empty());

    // Has an id of its own, so its notices do not appear in codes(). The helpers send to cnr,
    // which is why this container is filled with direct messages.
    HWND single = make(WC_CONTAINER, "", CCS_SINGLESEL | CCS_MINIRECORDCORE, 3054, 0, 0, 200, 100);
    std::vector<PRECORDCORE> s;
    for (int i = 0; i < 3; ++i) {
        s.push_back(static_cast<PRECORDCORE>(WinSendMsg(single, CM_ALLOCRECORD, MPFROMLONG(sizeof(Values)), MPFROMSHORT(1))));
        RECORDINSERT ins{sizeof ins, (PRECORDCORE)CMA_END, nullptr, TRUE, CMA_TOP, 1};
        WinSendMsg(single, CM_INSERTRECORD, s.back(), MPFROMP(&ins));
    }
    WinSendMsg(single, CM_SETRECORDEMPHASIS, s[0], MPFROM2SHORT(TRUE, CRA_SELECTED));
    // In single selection a newly selected record takes the selection from the one before. Going
    // through all three hands it from s[0] to s[1] to s[2], so only the last keeps it.
    EXPECT_TRUE(WinSendMsg(single, CM_SETALLRECORDEMPHASIS, nullptr, MPFROM2SHORT(TRUE, CRA_SELECTED)));
    std::vector<bool> chosen;
    for (PRECORDCORE x : s) chosen.push_back(x->flRecordAttr & CRA_SELECTED);
    EXPECT_EQ(chosen, (std::vector<bool>{false, false, true})) << "as selecting each in turn leaves it";
    WinDestroyWindow(single);
}

// A click on a column title tells the owner which column, and leaves the
// records alone; the sorted column's title carries a mark drawn only
// while its flag is set.
TEST_F(Container, TitleClickNamesTheColumnAndTheSortMarkShows) {
    // The length of 7 counts the six characters of the font name and its closing zero.
    WinSetPresParam(cnr, PP_FONTNAMESIZE, 7, (PVOID) "8.Helv");
    addColumns(2);
    std::vector<PRECORDCORE> r = fill(3);
    send(CM_SETRECORDEMPHASIS, r[1], MPFROM2SHORT(TRUE, CRA_SELECTED));
    PFIELDINFO name = static_cast<PFIELDINFO>(send(CM_QUERYDETAILFIELDINFO, nullptr, MPFROMSHORT(CMA_FIRST)));
    ASSERT_NE(name, nullptr);
    RECTL row{};
    QUERYRECORDRECT q{sizeof q, r[0], FALSE, CMA_TEXT};
    ASSERT_TRUE(send(CM_QUERYRECORDRECT, &row, MPFROMP(&q)));
    // y grows upwards, so 4 pels above the top of the first row is inside the band of column
    // titles.
    POINTL title{row.xLeft + 5, row.yTop + 4};  // in the column title band, over Name
    WinMapWindowPoints(cnr, HWND_DESKTOP, &title, 1);
    WinSetFocus(HWND_DESKTOP, cnr);
    pump();
    notices().clear();
    pm::input::mouse(title.x, title.y, 1, pm::MouseAction::Down, 0);
    pm::input::mouse(title.x, title.y, 1, pm::MouseAction::Up, 0);
    pump();
    ASSERT_EQ(codes(), (std::vector<USHORT>{CN_COLUMNTITLECLICK}));
    EXPECT_EQ(notices().back().mp2, name);
    // The selection made before the click is still there: a title click is not a click on a
    // record.
    EXPECT_EQ(selected(), (std::vector<PRECORDCORE>{r[1]}));

    // Past the last column nothing is named.
    POINTL beyond{row.xLeft + 395, title.y};
    notices().clear();
    pm::input::mouse(beyond.x, beyond.y, 1, pm::MouseAction::Down, 0);
    pm::input::mouse(beyond.x, beyond.y, 1, pm::MouseAction::Up, 0);
    pump();
    EXPECT_TRUE(codes().empty());

    // Repaints the container and copies the ten lines of pels directly above the first row, 400
    // wide. Comparing two such copies shows whether anything in the lower part of the titles has
    // changed.
    auto band = [&]() {
        WinInvalidateRect(cnr, nullptr, FALSE);
        WinUpdateWindow(owner);
        pump();
        cairo_surface_t* s = pm::ui::surfaceOf(owner);
        // cairo asks for a flush before the image data is read directly, so that pending drawing
        // is in it.
        cairo_surface_flush(s);
        std::vector<uint32_t> pels;
        for (LONG y = row.yTop; y < row.yTop + 10; ++y) {
            auto* line = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) +
                                                    (size_t)(300 - 1 - y) * cairo_image_surface_get_stride(s));
            pels.insert(pels.end(), line, line + 400);
        }
        return pels;
    };
    std::vector<uint32_t> plain = band();
    struct Case {
        ULONG mark;
    } cases[] = {{CFA_SORTASCENDING}, {CFA_SORTDESCENDING}};
    std::vector<std::vector<uint32_t>> marked;
    for (const Case& c : cases) {
        name->flTitle |= c.mark;
        // The flag is written straight into the control's column block, so the control has to be
        // told that the column changed.
        send(CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);
        marked.push_back(band());
        EXPECT_NE(marked.back(), plain) << c.mark;
        // Cleared again, so the next round shows one mark alone and the last comparison finds the
        // plain band.
        name->flTitle &= ~c.mark;
    }
    EXPECT_NE(marked[0], marked[1]);  // up and down differ
    send(CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);
    EXPECT_EQ(band(), plain);
    // The flags only draw a mark; they do not sort the records.
    EXPECT_EQ(order(), (std::vector<std::string>{"file0.txt", "file1.txt", "file2.txt"}));
}

PFNWP ownerDefault;
// An owner that grows edit buffers as the framework does.
MRESULT EXPENTRY reallocatingOwner(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CONTROL && SHORT2FROMMP(mp1) == CN_REALLOCPSZ) {
        auto* d = static_cast<PCNREDITDATA>(mp2);
        // ppszText points at the record's own text pointer, so storing the new address through it
        // updates the record. The old text must therefore come from malloc or strdup.
        char* grown = static_cast<char*>(std::realloc(*d->ppszText, d->cbText + 1));
        if (!grown) return (MRESULT)FALSE;
        *d->ppszText = grown;
        // Forwarded so that the notice is logged. The fixture's procedure answers null, which
        // would refuse the new buffer, so its answer is dropped and TRUE returned.
        ownerDefault(hwnd, msg, mp1, mp2);
        return (MRESULT)TRUE;
    }
    return ownerDefault(hwnd, msg, mp1, mp2);
}

TEST_F(Container, EditsANameCell) {
    addColumns(2);
    PRECORDCORE a = record("a.txt"), b = record("b.txt");
    insert(a);
    insert(b);
    // Edited texts are reallocated by the owner: give the record a heap text of its own.
    values(a).name = strdup("a.txt");
    ownerDefault = WinSubclassWindow(owner, reallocatingOwner);
    PFIELDINFO name = static_cast<PFIELDINFO>(send(CM_QUERYDETAILFIELDINFO, nullptr, MPFROMSHORT(CMA_FIRST)));
    PFIELDINFO date = name->pNextFieldInfo;
    struct Refusal {
        const char* what;
        PRECORDCORE record;
        PFIELDINFO column;
    } refusals[] = {{"read-only column", a, date}, {"no record", nullptr, name}, {"no column", a, nullptr}};
    // Each request lacks one condition for an edit: a writable column, a record, or a column at
    // all.
    for (const Refusal& r : refusals) {
        CNREDITDATA d{sizeof d, cnr, r.record, r.column, nullptr, 0, CID_LEFTDVWND};
        EXPECT_FALSE(send(CM_OPENEDIT, &d, nullptr)) << r.what;
    }
    notices().clear();
    CNREDITDATA d{sizeof d, cnr, a, name, nullptr, 0, CID_LEFTDVWND};
    ASSERT_TRUE(send(CM_OPENEDIT, &d, nullptr));
    pump();
    HWND field = WinQueryFocus(HWND_DESKTOP);
    ASSERT_NE(field, cnr);
    WinSetWindowText(field, "a much longer name.txt");
    press(pm::VirtualKey::Enter);
    EXPECT_STREQ(values(a).name, "a much longer name.txt");
    auto editCodes = [&] {
        std::vector<USHORT> c = codes();
        // Opening and closing the field moves the focus away from the container and back, and
        // those notices would only blur the order of the edit's own.
        c.erase(std::remove_if(c.begin(), c.end(), [](USHORT x) { return x == CN_SETFOCUS || x == CN_KILLFOCUS; }),
                c.end());
        return c;
    };
    // The larger buffer is asked for between begin and end, before the new text is stored. The Esc
    // case below has no CN_REALLOCPSZ, as nothing is stored.
    EXPECT_EQ(editCodes(), (std::vector<USHORT>{CN_BEGINEDIT, CN_REALLOCPSZ, CN_ENDEDIT}));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), cnr);
    // Esc drops the edit; the owner still hears that it ended.
    notices().clear();
    ASSERT_TRUE(send(CM_OPENEDIT, &d, nullptr));
    WinSetWindowText(WinQueryFocus(HWND_DESKTOP), "dropped");
    press(pm::VirtualKey::Esc);
    EXPECT_STREQ(values(a).name, "a much longer name.txt");
    EXPECT_EQ(editCodes(), (std::vector<USHORT>{CN_BEGINEDIT, CN_ENDEDIT}));
    // Alt and a click on the cell open the same edit.
    notices().clear();
    clickOn(a, pm::ModAlt);
    ASSERT_NE(WinQueryFocus(HWND_DESKTOP), cnr);
    press(pm::VirtualKey::Esc);
    EXPECT_EQ(editCodes(), (std::vector<USHORT>{CN_BEGINEDIT, CN_ENDEDIT}));
    WinSubclassWindow(owner, ownerDefault);
    std::free(values(a).name);
}

PFNWP containerDefault;
MRESULT EXPENTRY greenBackground(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == CM_PAINTBACKGROUND) {
        auto* ob = static_cast<POWNERBACKGROUND>(mp1);
        // Switches the presentation space to RGB values; otherwise 0x00FF00 would be taken as a
        // colour index.
        GpiCreateLogColorTable(ob->hps, 0, LCOLF_RGB, 0, 0, nullptr);
        WinFillRect(ob->hps, &ob->rclBackground, 0x00FF00);
        // TRUE says the background is done; the container would otherwise paint its own.
        return (MRESULT)TRUE;
    }
    return containerDefault(hwnd, msg, mp1, mp2);
}

TEST_F(Container, OwnerPaintedBackgroundOnlyWhenAsked) {
    containerDefault = WinSubclassWindow(cnr, greenBackground);
    auto pelAt = [&](LONG x, LONG y) {
        WinInvalidateRect(cnr, nullptr, FALSE);
        WinUpdateWindow(owner);
        pump();
        cairo_surface_t* s = pm::ui::surfaceOf(owner);
        cairo_surface_flush(s);
        auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) +
                                               (size_t)(300 - 1 - y) * cairo_image_surface_get_stride(s));
        return (LONG)(row[x] & 0xFFFFFF);
    };
    // The green procedure is already installed, so finding the window colour here shows that it
    // has no effect until CA_OWNERPAINTBACKGROUND is set. With no records or columns in the
    // container, the pel at 200,100 is plain background.
    EXPECT_EQ(pelAt(200, 100), pm_theme_sys_color(SYSCLR_WINDOW));
    CNRINFO info{};
    info.flWindowAttr = kResultsAttrs | CA_OWNERPAINTBACKGROUND;
    send(CM_SETCNRINFO, &info, MPFROMLONG(CMA_FLWINDOWATTR));
    EXPECT_EQ(pelAt(200, 100), 0x00FF00);
    WinSubclassWindow(cnr, containerDefault);
}

// What the details view looks like. QUILLON_CONTAINER_SHOT names a PNG to
// write for a person to look at.
TEST_F(Container, DrawsTitleColumnsAndSelection) {
    WinSetPresParam(cnr, PP_FONTNAMESIZE, 7, (PVOID) "8.Helv");
    addColumns();
    const char* names[] = {"readme.txt", "photo.jpg", "notes.doc", "quillon.exe"};
    for (int i = 0; i < 4; ++i) {
        PRECORDCORE r = record(names[i], 1000u * (i + 1) + 17);
        Values& v = values(r);
        v.date = CDATE{(UCHAR)(10 + i), 12, 2026};
        v.time = CTIME{(UCHAR)(9 + i), 30, 15, 0};
        v.attrs = own(i % 2 ? "R_HA" : "___A");
        v.ea = own(i == 2 ? "N/A" : "42");
        v.path = own(std::string("C:\\DATA\\") + names[i]);
        insert(r);
        if (i == 1) send(CM_SETRECORDEMPHASIS, r, MPFROM2SHORT(TRUE, CRA_SELECTED));
    }
    WinUpdateWindow(owner);
    pump();
    cairo_surface_t* s = pm::ui::surfaceOf(owner);
    ASSERT_NE(s, nullptr);
    cairo_surface_flush(s);
    if (const char* shot = getenv("QUILLON_CONTAINER_SHOT")) cairo_surface_write_to_png(s, shot);
    // The selected row is drawn in the highlight colour.
    PRECORDCORE second = query(query(nullptr, CMA_FIRST), CMA_NEXT);
    RECTL rect = rowRect(second);
    // The point is close to the lower left corner of the row, where the text does not reach.
    EXPECT_EQ(pel(rect.xLeft + 1, rect.yBottom + 2), pm_theme_sys_color(SYSCLR_HILITEBACKGROUND));
    // Two pels above the top of the second row lies the first, which is not selected.
    EXPECT_EQ(pel(rect.xLeft + 1, rect.yTop + 2), pm_theme_sys_color(SYSCLR_WINDOW));
}

// A click after every record was selected, and a Shift range over many
// rows, change the selection of records far out of view: what is on the
// screen afterwards shows the new selection, row by row.
TEST_F(Container, SelectionChangesOverManyRowsRepaintTheRowsInView) {
    addColumns(1);
    std::vector<PRECORDCORE> r = fill(150);
    WinSetFocus(HWND_DESKTOP, cnr);
    pm::input::character("a", pm::ModCtrl);
    pump();
    // Reads the colour on the screen, not the record's flag, so a row whose selection changed
    // without a repaint is caught.
    auto shownSelected = [&](PRECORDCORE x) {
        WinUpdateWindow(owner);
        pump();
        cairo_surface_flush(pm::ui::surfaceOf(owner));
        RECTL rect = rowRect(x);
        return pel(rect.xLeft + 1, rect.yBottom + 2) == pm_theme_sys_color(SYSCLR_HILITEBACKGROUND);
    };
    EXPECT_TRUE(shownSelected(r[1]));
    clickOn(r[2]);
    EXPECT_FALSE(shownSelected(r[1]));
    EXPECT_TRUE(shownSelected(r[2]));
    EXPECT_FALSE(shownSelected(r[3]));
    press(pm::VirtualKey::End, pm::ModShift);
    // The click on row 2 set the anchor, so the range runs from 2 to 149, which is 148 records.
    EXPECT_EQ(selected().size(), 148u);
    EXPECT_TRUE(shownSelected(r[140]));
    press(pm::VirtualKey::Home, pm::ModShift);
    // The anchor is still row 2 after Shift+End, so Shift+Home turns the range round to rows 0 to
    // 2 and drops all below.
    EXPECT_EQ(selected(), (std::vector<PRECORDCORE>{r[0], r[1], r[2]}));
    EXPECT_TRUE(shownSelected(r[1]));
    EXPECT_FALSE(shownSelected(r[5]));
}

// Scroll bars by mouse: an arrow scrolls a row, the track a page, and a
// swipe with button 1 selects the rows it passes.
TEST_F(Container, ScrollBarsAndSwipeByMouse) {
    WinSetPresParam(cnr, PP_FONTNAMESIZE, 7, (PVOID) "8.Helv");
    addColumns();
    std::vector<PRECORDCORE> r = fill(60);
    // The seven columns with this long path are wider than the view and 60 rows are higher, so
    // there is something to scroll in both directions.
    values(r[0]).path = own("C:\\A VERY LONG DIRECTORY NAME\\THAT DOES NOT FIT\\file0.txt");
    WinSetFocus(HWND_DESKTOP, cnr);
    WinUpdateWindow(owner);
    pump();
    auto viewTop = [&] {
        RECTL vp{};
        send(CM_QUERYVIEWPORTRECT, &vp, MPFROM2SHORT(CMA_WINDOW, FALSE));
        return vp.yTop;
    };
    auto clickAt = [&](LONG x, LONG y) {  // container coordinates
        POINTL p{x, y};
        WinMapWindowPoints(cnr, HWND_DESKTOP, &p, 1);
        pm::input::mouse(p.x, p.y, 1, pm::MouseAction::Down, 0);
        pm::input::mouse(p.x, p.y, 1, pm::MouseAction::Up, 0);
        pump();
    };
    RECTL first{};
    QUERYRECORDRECT q{sizeof q, r[0], FALSE, CMA_TEXT};
    send(CM_QUERYRECORDRECT, &first, MPFROMP(&q));
    LONG rowHeight = first.yTop - first.yBottom;
    LONG top = viewTop();
    // The middle of the vertical bar: in from the right edge by the frame and half the bar's
    // width.
    LONG barX = 400 - pm::theme::kCnrFrameWidth - pm::theme::kScrollBarWidth / 2;
    // Measured from the bottom: the frame, then the horizontal bar, then half of the arrow that
    // sits above it.
    LONG bottomArrowY = pm::theme::kCnrFrameWidth + pm::theme::kScrollBarWidth + pm::theme::kScrollArrowSize / 2;
    notices().clear();
    clickAt(barX, bottomArrowY);
    // Workspace coordinates grow upwards, so scrolling down one row lowers the top of the view by
    // one row height.
    EXPECT_EQ(viewTop(), top - rowHeight);
    std::vector<USHORT> c = codes();
    EXPECT_NE(std::find(c.begin(), c.end(), CN_SCROLL), c.end());
    clickAt(barX, 60);  // the track below the thumb
    EXPECT_LT(viewTop(), top - 5 * rowHeight);
    send(CM_SCROLLWINDOW, MPFROMSHORT(CMA_VERTICAL), MPFROMLONG((ULONG)-100000));
    EXPECT_EQ(viewTop(), top);
    // Horizontal: the right arrow.
    RECTL vp{};
    send(CM_QUERYVIEWPORTRECT, &vp, MPFROM2SHORT(CMA_WINDOW, FALSE));
    // The right arrow ends where the vertical bar's strip begins, so the width of that bar is
    // taken off as well.
    clickAt(400 - pm::theme::kCnrFrameWidth - pm::theme::kScrollBarWidth - pm::theme::kScrollArrowSize / 2,
            pm::theme::kCnrFrameWidth + pm::theme::kScrollBarWidth / 2);
    RECTL after{};
    send(CM_QUERYVIEWPORTRECT, &after, MPFROM2SHORT(CMA_WINDOW, FALSE));
    EXPECT_GT(after.xLeft, vp.xLeft);
    send(CM_SCROLLWINDOW, MPFROMSHORT(CMA_HORIZONTAL), MPFROMLONG((ULONG)-100000));

    // Swipe from row 2 down to row 5.
    POINTL from = at(r[2]), to = at(r[5]);
    // Nothing is selected yet, so pressing button 1 here starts a sweep, not a drag. One move
    // jumps from row 2 to row 5 without touching 3 and 4, and these must be selected all the same.
    pm::input::mouse(from.x, from.y, 1, pm::MouseAction::Down, 0);
    pm::input::mouse(to.x, to.y, 1, pm::MouseAction::Move, 0);
    pm::input::mouse(to.x, to.y, 1, pm::MouseAction::Up, 0);
    pump();
    EXPECT_EQ(selected(), (std::vector<PRECORDCORE>{r[2], r[3], r[4], r[5]}));
    // Stops 3 pels into a row, seven rows down, so the picture shows rows cut off at the edges of
    // the view.
    send(CM_SCROLLWINDOW, MPFROMSHORT(CMA_VERTICAL), MPFROMLONG(7 * rowHeight + 3));
    WinUpdateWindow(owner);
    pump();
    if (const char* shot = getenv("QUILLON_CONTAINER_SHOT2")) cairo_surface_write_to_png(pm::ui::surfaceOf(owner), shot);
}

}  // namespace
