// Help tables as the resource compiler writes them, and as applications
// build them in memory; malformed tables are refused whole.
#include "HelpFixture.h"
#include "shell/HelpTable.h"

using namespace helptest;
using pm::help::HelpSubitem;
using pm::help::HelpTableData;
using pm::help::HelpWindowEntry;

namespace {

TEST(HelpTableParse, MainTables) {
    // A table is entries of four words with 0xFFFF as the third, closed by a zero word. Two
    // windows therefore take nine words. Without the end word the table is refused even when its
    // entries are whole.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool ok;
        size_t entries;
    } cases[] = {
        {"two windows", words({3000, 4001, 0xFFFF, 5012, 3040, 4003, 0xFFFF, 0, 0}), true, 2},
        {"only the end word", words({0}), true, 0},
        {"bytes after the end word are ignored", words({3000, 4001, 0xFFFF, 5012, 0, 77}), true, 1},
        {"no end word", words({3000, 4001, 0xFFFF, 5012}), false, 0},
        {"entry cut short", words({3000, 4001, 0xFFFF}), false, 0},
        {"marker word is not 0xFFFF", words({3000, 4001, 0, 5012, 0}), false, 0},
        {"odd number of bytes", {0xB8, 0x0B, 0xA1}, false, 0},
        {"empty", {}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<HelpWindowEntry> out;
        EXPECT_EQ(pm::help::parseMainTable(c.bytes.data(), c.bytes.size(), out), c.ok);
        // The number of entries is compared only for accepted tables, so the 0 given with the
        // refused ones is not checked.
        if (c.ok) {
            EXPECT_EQ(out.size(), c.entries);
        }
    }
    std::vector<HelpWindowEntry> out;
    auto bytes = words({3002, 4002, 0xFFFF, 5012, 0});
    ASSERT_TRUE(pm::help::parseMainTable(bytes.data(), bytes.size(), out));
    // The fields follow the order of the words, with the 0xFFFF marker checked but not kept.
    EXPECT_EQ(out[0].window, 3002);
    EXPECT_EQ(out[0].subtableId, 4002);
    EXPECT_EQ(out[0].extendedPanel, 5012);
}

TEST(HelpTableParse, Subtables) {
    // The first word gives the words per entry and must be at least 2, for control and panel. With
    // 3, the words 6, 5007, 99 make one entry of which 99 is skipped, and reading goes on at 7.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool ok;
        std::vector<std::pair<USHORT, USHORT>> items;
    } cases[] = {
        {"two items", words({2, 3003, 5000, 3004, 5000, 0}), true, {{3003, 5000}, {3004, 5000}}},
        {"empty", words({2, 0}), true, {}},
        {"wider entries keep the first two words", words({3, 6, 5007, 99, 7, 5008, 98, 0}), true, {{6, 5007}, {7, 5008}}},
        {"entry size below two", words({1, 6, 0}), false, {}},
        {"entry cut short", words({2, 6}), false, {}},
        {"no end word", words({2, 6, 5007}), false, {}},
        {"no size word", {}, false, {}},
        {"wide entry cut short", words({4, 6, 5007, 1}), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<HelpSubitem> out;
        // This is an ASSERT because the comparisons below index out and c.items together and make
        // sense only if parsing went as expected.
        ASSERT_EQ(pm::help::parseSubtable(c.bytes.data(), c.bytes.size(), out), c.ok);
        if (!c.ok) continue;
        ASSERT_EQ(out.size(), c.items.size());
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].control, c.items[i].first);
            EXPECT_EQ(out[i].panel, c.items[i].second);
        }
    }
}

// These tables differ in where they fail. 7100 is whole, 7110 names subtable 7199, which is not
// registered, 7120 leads to a subtable with an entry size of 0, and 7130 stops after the marker
// word.
const std::vector<uint8_t> kGoodMain = words({3048, 7101, 0xFFFF, 5013, 0});
const std::vector<uint8_t> kGoodSub = words({2, 3049, 5017, 3031, 5009, 3051, 5009, 0});
const std::vector<uint8_t> kMissingSubMain = words({3048, 7199, 0xFFFF, 5013, 0});
const std::vector<uint8_t> kBadSubMain = words({3048, 7102, 0xFFFF, 5013, 0});
const std::vector<uint8_t> kBadSub = words({0, 3049, 5017, 0});
const std::vector<uint8_t> kBadMain = words({3048, 7101, 0xFFFF});

// The array is static and points into the vectors above, so the registered data remains valid
// after the function returns.
void registerTables() {
    static const pm::res::ResourceEntry entries[] = {
        {pm::res::RT_HELPTABLE, 7100, kGoodMain.data(), kGoodMain.size()},
        {pm::res::RT_HELPSUBTABLE, 7101, kGoodSub.data(), kGoodSub.size()},
        {pm::res::RT_HELPTABLE, 7110, kMissingSubMain.data(), kMissingSubMain.size()},
        {pm::res::RT_HELPTABLE, 7120, kBadSubMain.data(), kBadSubMain.size()},
        {pm::res::RT_HELPSUBTABLE, 7102, kBadSub.data(), kBadSub.size()},
        {pm::res::RT_HELPTABLE, 7130, kBadMain.data(), kBadMain.size()},
    };
    pm::res::registerResources(entries, sizeof entries / sizeof entries[0]);
}

TEST(HelpTableLoad, FromTheResources) {
    registerTables();
    HelpTableData table;
    // Zero means success. The load also brings in the subtables, so panelOf() below needs no
    // further lookup.
    ASSERT_EQ(pm::help::loadResourceTable(7100, table), 0u);
    const HelpWindowEntry* results = table.find(3048);
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->extendedPanel, 5013);
    EXPECT_EQ(results->panelOf(3049), 5017);
    EXPECT_EQ(results->panelOf(3051), 5009);
    // A control that is not listed gives panel 0, which is distinct from a window that is not
    // listed, where find() returns null.
    EXPECT_EQ(results->panelOf(3052), 0);
    EXPECT_EQ(table.find(3054), nullptr);

    // A malformed subtable has its own error code. A missing table, a missing subtable and a
    // malformed main table share HMERR_HELPTABLE_UNDEFINE.
    struct Case {
        const char* what;
        USHORT id;
        ULONG error;
    } cases[] = {
        {"no such table", 7199, HMERR_HELPTABLE_UNDEFINE},
        {"a subtable is missing", 7110, HMERR_HELPTABLE_UNDEFINE},
        {"a subtable is malformed", 7120, HMERR_INVALID_HELPSUBITEM_SIZE},
        {"the main table is malformed", 7130, HMERR_HELPTABLE_UNDEFINE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HelpTableData t;
        EXPECT_EQ(pm::help::loadResourceTable(c.id, t), c.error);
        // In 7110 and 7120 the main table itself is well formed, yet its window must not be left
        // in the result when the subtable fails.
        EXPECT_TRUE(t.windows.empty());
    }
}

TEST(HelpTableLoad, FromMemory) {
    // In memory a window points straight at its subtable's words, which have the same layout as in
    // the resources. In the wide one the entry is 6, 5007, 0, and only the zero after it is the
    // end.
    USHORT sub[] = {2, 3003, 5000, 3005, 5001, 0};
    USHORT wide[] = {3, 6, 5007, 0, 0};
    // An entry with window id 0 ends the array. No length is passed, so that entry is required.
    HELPTABLE table[] = {{3002, sub, 5012}, {4, wide, 0}, {3040, nullptr, 0}, {0, nullptr, 0}};
    HelpTableData out;
    ASSERT_EQ(pm::help::copyMemoryTable(table, out), 0u);
    ASSERT_EQ(out.windows.size(), 3u);
    EXPECT_EQ(out.find(3002)->panelOf(3005), 5001);
    EXPECT_EQ(out.find(4)->panelOf(6), 5007);
    // A null subtable pointer is accepted and means a window without listed controls.
    EXPECT_TRUE(out.find(3040)->subitems.empty());

    USHORT bad[] = {1, 6, 0};
    HELPTABLE badTable[] = {{3002, bad, 0}, {0, nullptr, 0}};
    EXPECT_EQ(pm::help::copyMemoryTable(badTable, out), HMERR_INVALID_HELPSUBITEM_SIZE);
    // A null table is reported through the return value, with the same code as an undefined
    // resource table.
    EXPECT_EQ(pm::help::copyMemoryTable(nullptr, out), HMERR_HELPTABLE_UNDEFINE);
}

}  // namespace
