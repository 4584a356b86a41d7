/*
 * Checks the values a settings reset gives, the matching of one file against the search criteria
 * and the splitting of a pattern list, all without a window. The matching tests take freshly reset
 * criteria, in which the date, time, size and attribute checks are off, switch on what a case
 * needs and pass them to appMatchFile with a hand-made FileFacts. The reset works on the global
 * AppSettings and also leaves drag names there, so each test that resets ends with
 * appFreeDragNames.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/SearchMatch.h"

namespace {

SearchCriteria resetCriteria() {
    appSettingsAtStart();
    appSettingsReset();
    // Returned by value, so a case can change its criteria and leave the global ones as the reset
    // made them.
    return AppSettings.Criteria;
}

FileFacts fileOn(SHORT year, SHORT month, SHORT day, SHORT hour, SHORT minute, int64_t size) {
    // The five values after the size are fixed attribute flags; only AttributeTriStates varies
    // them.
    return FileFacts{year, month, day, hour, minute, size, 0, 0, 0, 1, 0};
}

TEST(SettingsReset, GivesTheStartValues) {
    SearchCriteria c = resetCriteria();
    EXPECT_EQ(c.NameCheck, 1);
    EXPECT_STREQ(c.Pattern.text(), "*.*");
    // The OR is 0 only if all four flags are 0, so one line covers them.
    EXPECT_EQ(c.DateCheck | c.TimeCheck | c.AttrCheck | c.SizeCheck, 0);
    EXPECT_EQ(c.DateOp, '=');
    EXPECT_EQ(c.TimeOp, '=');
    EXPECT_EQ(c.SizeOp, '=');
    EXPECT_EQ(c.SizeBytes, 4096);
    EXPECT_EQ(c.AttrReadOnly, 1);
    EXPECT_EQ(c.AttrSystem, 0);
    EXPECT_EQ(c.AttrHidden, 0);
    EXPECT_EQ(c.AttrArchive, 2);
    EXPECT_EQ(c.AttrEA, 2);
    // Date and time start from the moment held in StartStamp, so they are compared with it and not
    // with constants.
    EXPECT_EQ(c.DateYear, GuiYear(AppSettings.StartStamp));
    EXPECT_EQ(c.TimeMinute, GuiMinute(AppSettings.StartStamp));
    EXPECT_STREQ(AppSettings.CurrentPath.text(), "C:\\");
    EXPECT_EQ(AppSettings.SelectAllNext, 1);
    EXPECT_NE(AppSettings.DragNames[0], nullptr);
    appFreeDragNames();
}

// 0, 1 and 2 each have a class of their own; a value outside that range, such as 7 or -1, falls
// back to the regular class.
TEST(SettingsReset, PriorityClassFromStoredPriority) {
    struct {
        SHORT stored;
        ULONG priorityClass;
    } cases[] = {{0, PRTYC_IDLETIME}, {1, PRTYC_REGULAR}, {2, PRTYC_TIMECRITICAL}, {7, PRTYC_REGULAR}, {-1, PRTYC_REGULAR}};
    for (const auto& c : cases) EXPECT_EQ(appPriorityClassFor(c.stored), c.priorityClass) << c.stored;
}

struct MatchCase {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*setUp)(SearchCriteria&);
    FileFacts file;
    bool matches;
};

// Sets 3 May 1996. One case passes 0 as the operator, and then a file of any date is expected to
// match.
void dateIs(SearchCriteria& c, char op) {
    c.DateCheck = 1;
    c.DateYear = 1996;
    c.DateMonth = 5;
    c.DateDay = 3;
    c.DateOp = op;
}
// Sets 10:15. The case with 9:59 has the earlier hour but the larger minute, so it fails if the
// two are compared separately.
void timeIs(SearchCriteria& c, char op) {
    c.TimeCheck = 1;
    c.TimeHour = 10;
    c.TimeMinute = 15;
    c.TimeOp = op;
}
// For sizes both '<' and '>' accept an equal value, unlike date and time. File sizes are 64 bits
// wide: cut to 32, 4 GiB would become 0 and 3 GiB a negative number.
void sizeIs(SearchCriteria& c, char op, LONG bytes) {
    c.SizeCheck = 1;
    c.SizeOp = op;
    c.SizeBytes = bytes;
}

TEST(MatchFile, EachCriterionAsTheUserMeansIt) {
    const MatchCase cases[] = {
        {"date = same day late", [](SearchCriteria& c) { dateIs(c, '='); }, fileOn(1996, 5, 3, 23, 59, 1), true},
        {"date < same day", [](SearchCriteria& c) { dateIs(c, '<'); }, fileOn(1996, 5, 3, 0, 0, 1), false},
        {"date < day before", [](SearchCriteria& c) { dateIs(c, '<'); }, fileOn(1996, 5, 2, 12, 0, 1), true},
        {"date > next year", [](SearchCriteria& c) { dateIs(c, '>'); }, fileOn(1997, 1, 1, 0, 0, 1), true},
        {"date other operator", [](SearchCriteria& c) { dateIs(c, 0); }, fileOn(1990, 1, 1, 0, 0, 1), true},
        {"date 1980 is before", [](SearchCriteria& c) { dateIs(c, '<'); }, fileOn(1980, 5, 1, 0, 0, 1), true},
        {"date 1980 is not after", [](SearchCriteria& c) { dateIs(c, '>'); }, fileOn(1980, 5, 1, 0, 0, 1), false},
        {"no date is not before", [](SearchCriteria& c) { dateIs(c, '<'); }, fileOn(0, 0, 0, 0, 0, 1), false},
        {"30 February is not 1 March",
         [](SearchCriteria& c) {
             // 1996 is a leap year, so 30 February turned into a day count would land on 1 March;
             // the case expects the two to stay different.
             dateIs(c, '=');
             c.DateMonth = 3;
             c.DateDay = 1;
         },
         fileOn(1996, 2, 30, 0, 0, 1), false},
        {"time = same minute", [](SearchCriteria& c) { timeIs(c, '='); }, fileOn(2001, 1, 1, 10, 15, 1), true},
        {"time < same minute", [](SearchCriteria& c) { timeIs(c, '<'); }, fileOn(2001, 1, 1, 10, 15, 1), false},
        {"time < earlier", [](SearchCriteria& c) { timeIs(c, '<'); }, fileOn(2001, 1, 1, 9, 59, 1), true},
        {"time > later", [](SearchCriteria& c) { timeIs(c, '>'); }, fileOn(2001, 1, 1, 10, 16, 1), true},
        {"size < equal", [](SearchCriteria& c) { sizeIs(c, '<', 4096); }, fileOn(2001, 1, 1, 0, 0, 4096), true},
        {"size > equal", [](SearchCriteria& c) { sizeIs(c, '>', 4096); }, fileOn(2001, 1, 1, 0, 0, 4096), true},
        {"size < larger", [](SearchCriteria& c) { sizeIs(c, '<', 4096); }, fileOn(2001, 1, 1, 0, 0, 4097), false},
        {"size = 0 empty", [](SearchCriteria& c) { sizeIs(c, '=', 0); }, fileOn(2001, 1, 1, 0, 0, 0), true},
        {"size 4 GiB is not 0", [](SearchCriteria& c) { sizeIs(c, '=', 0); }, fileOn(2001, 1, 1, 0, 0, 1LL << 32), false},
        {"size 3 GiB > 1 GiB", [](SearchCriteria& c) { sizeIs(c, '>', 1 << 30); }, fileOn(2001, 1, 1, 0, 0, 3LL << 30), true},
        {"size 3 GiB not < 1 GiB", [](SearchCriteria& c) { sizeIs(c, '<', 1 << 30); }, fileOn(2001, 1, 1, 0, 0, 3LL << 30), false},
        {"criteria off", [](SearchCriteria& c) { c.SizeBytes = 1; }, fileOn(1980, 1, 1, 0, 0, 99), true},
    };
    for (const auto& c : cases) {
        // Reset for each row, or a check switched on by one row would still be on in the next.
        SearchCriteria criteria = resetCriteria();
        c.setUp(criteria);
        EXPECT_EQ(appMatchFile(criteria, c.file), c.matches) << c.what;
    }
    appFreeDragNames();
}

TEST(MatchFile, AttributeTriStates) {
    SearchCriteria criteria = resetCriteria();
    criteria.AttrCheck = 1;  // read-only 1, system 0, hidden 0, archive 2, EA 2
    FileFacts plain = fileOn(2001, 1, 1, 0, 0, 1);
    EXPECT_FALSE(appMatchFile(criteria, plain));  // not read-only
    FileFacts readOnly = plain;
    readOnly.readOnly = 1;
    EXPECT_TRUE(appMatchFile(criteria, readOnly));
    readOnly.archive = 0;
    readOnly.hasEas = 1;
    EXPECT_TRUE(appMatchFile(criteria, readOnly));  // indeterminate never excludes
    // Hidden is wanted as 0, so the file now fails although read-only still fits.
    readOnly.hidden = 1;
    EXPECT_FALSE(appMatchFile(criteria, readOnly));
    appFreeDragNames();
}

// Each separator adds one piece: "|a||b|" has four of them and gives five pieces, and an empty
// pattern gives one empty piece.
TEST(SplitPatterns, PiecesInOrderEmptyOnesKept) {
    struct {
        const char* pattern;
        std::vector<std::string> pieces;
    } cases[] = {
        {"*.*", {"*.*"}},
        {"*.c|*.h", {"*.c", "*.h"}},
        {"|a||b|", {"", "a", "", "b", ""}},
        {"", {""}},
    };
    for (const auto& c : cases) {
        std::vector<GuiString> got = appSplitPatterns(GuiString(c.pattern), GuiString("|"));
        // Must stop here on a mismatch, as the loop indexes the expected pieces by the size of the
        // result.
        ASSERT_EQ(got.size(), c.pieces.size()) << c.pattern;
        for (size_t i = 0; i < got.size(); ++i) EXPECT_STREQ(got[i].text(), c.pieces[i].c_str()) << c.pattern;
    }
}

}  // namespace
