// Sorting the Results list by column titles: every column both ways
// against a model sorted here, ties kept from the sort before, "N/A" last
// either way, walk order again for a new search, the choice in the profile.
#include "results_fixture.h"

#include <utime.h>

#include <ctime>

#include "app/ResultsSort.h"
#include "services/profile/GuiProfile.h"

using namespace results_test;

namespace {

int foldedCompare(const std::string& a, const std::string& b) {
    auto up = [](std::string s) {
        for (char& c : s)
            if (c >= 'a' && c <= 'z') c = (char)(c - 32);
        return s;
    };
    int c = up(a).compare(up(b));
    if (c) return c;
    return a.compare(b);
}

// -1 stands for "N/A".
long long number(const std::string& text) { return isdigit((unsigned char)text[0]) ? std::stoll(text) : -1; }

// The model's order of one column, ascending; numbers keep "N/A" last in
// both directions.
bool before(const Row& a, const Row& b, ResultColumn column, bool descending) {
    int c = 0;
    switch (column) {
        case ResultColName: c = foldedCompare(a.name, b.name); break;
        case ResultColAttributes: c = foldedCompare(a.attributes, b.attributes); break;
        case ResultColFullPath: c = foldedCompare(a.fullPath, b.fullPath); break;
        case ResultColDate:
        case ResultColTime: c = (a.date + a.time).compare(b.date + b.time); break;
        case ResultColEaSize:
        case ResultColSize: {
            long long x = number(column == ResultColSize ? a.size : a.eaSize);
            long long y = number(column == ResultColSize ? b.size : b.eaSize);
            if ((x < 0) != (y < 0)) return y < 0;
            c = x < y ? -1 : (x > y ? 1 : 0);
            break;
        }
    }
    return descending ? c > 0 : c < 0;
}

void stamp(const std::string& relative, int year, int month, int day, int hour) {
    struct tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_isdst = -1;
    struct utimbuf times{mktime(&t), mktime(&t)};
    ASSERT_EQ(utime(world().host(relative).c_str(), &times), 0);
}

class ResultsSortTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        AppSettings.Criteria.Pattern = "*.*";
        AppSettings.Criteria.NameCheck = 1;
        appSetResultsSortStored(0);
        // Names, sizes and stamps whose orders all differ from the walk's:
        // sizes 9 < 10 < 100 that text order gets wrong, a day that is
        // earlier but later in the day, two equal sizes for ties.
        struct File {
            const char* path;
            size_t bytes;
            int day, hour;
        } files[] = {
            {"b.txt", 10, 2, 8}, {"A.txt", 9, 1, 23}, {"c.TXT", 100, 3, 1},
            {"_u.txt", 10, 1, 5}, {"Sub/aa.txt", 0, 5, 12}, {"sub2/B.txt", 10, 4, 0},
        };
        for (const File& f : files) {
            world().file(f.path, std::string(f.bytes, 'x'));
            stamp(f.path, 2021, 6, f.day, f.hour);
        }
        setStartPaths({"+ X:\\"});
        ASSERT_TRUE(runSearch());
        // Two cells without a number, as file systems without EAs give.
        std::vector<PRECORDCORE> rs = records();
        ASSERT_EQ(rs.size(), 6u);
        for (size_t i : {1u, 4u})
            GuiContainer::SetString(appResultsContainer(), rs[i], appResultColumn(ResultColEaSize), stringText(1093).c_str());
        walk = rows();
    }
    std::vector<Row> rows() {
        std::vector<Row> out;
        for (PRECORDCORE r : records()) out.push_back(rowOf(r));
        return out;
    }
    static std::vector<std::string> pathsOf(const std::vector<Row>& rows) {
        std::vector<std::string> out;
        for (const Row& r : rows) out.push_back(r.fullPath);
        return out;
    }
    void clickTitle(ResultColumn column) {
        // As the container tells its owner about a title click.
        WinSendMsg(AppSettings.ResultsPage.hwnd, WM_CONTROL, MPFROM2SHORT(ResultsContainerId, CN_COLUMNTITLECLICK),
                   MPFROMP(appResultColumn(column)));
    }
    ULONG mark(ResultColumn column) {
        return appResultColumn(column)->flTitle & (CFA_SORTASCENDING | CFA_SORTDESCENDING);
    }
    std::vector<Row> walk;
};

TEST_F(ResultsSortTest, EveryColumnBothWaysAsTheModelSortsIt) {
    for (int c = 0; c < ResultColumnCount; ++c) {
        auto column = static_cast<ResultColumn>(c);
        for (bool descending : {false, true}) {
            clickTitle(column);
            // Each sort starts from the one before; stable, so the model
            // sorts its own list the same way.
            std::vector<Row> model = walk;
            std::stable_sort(model.begin(), model.end(),
                             [&](const Row& a, const Row& b) { return before(a, b, column, false); });
            if (descending)
                std::stable_sort(model.begin(), model.end(),
                                 [&](const Row& a, const Row& b) { return before(a, b, column, true); });
            EXPECT_EQ(pathsOf(rows()), pathsOf(model)) << "column " << c << (descending ? " down" : " up");
            EXPECT_EQ(mark(column), descending ? (ULONG)CFA_SORTDESCENDING : (ULONG)CFA_SORTASCENDING);
            for (int other = 0; other < ResultColumnCount; ++other)
                if (other != c) {
                    EXPECT_EQ(mark(static_cast<ResultColumn>(other)), 0u) << other;
                }
        }
        // Back to the walk's order for the next column's model.
        setStartPaths({"+ X:\\"});
        ASSERT_TRUE(runSearch());
        std::vector<PRECORDCORE> rs = records();
        for (size_t i : {1u, 4u})
            GuiContainer::SetString(appResultsContainer(), rs[i], appResultColumn(ResultColEaSize), stringText(1093).c_str());
        ASSERT_EQ(pathsOf(rows()), pathsOf(walk));
    }
}

TEST_F(ResultsSortTest, ASecondSortKeepsTheFirstAsTieBreakerAndNotApplicableStaysLast) {
    clickTitle(ResultColName);
    clickTitle(ResultColName);  // names descending
    clickTitle(ResultColSize);  // sizes ascending; equal sizes keep names descending
    std::vector<std::string> sizes, names;
    for (const Row& r : rows()) {
        sizes.push_back(r.size);
        names.push_back(r.name);
    }
    EXPECT_EQ(sizes, (std::vector<std::string>{"0", "9", "10", "10", "10", "100"}));
    EXPECT_EQ(std::vector<std::string>(names.begin() + 2, names.begin() + 5),
              (std::vector<std::string>{"_u.txt", "b.txt", "B.txt"}));

    for (int i = 0; i < 2; ++i) {
        clickTitle(ResultColEaSize);
        std::vector<Row> now = rows();
        EXPECT_EQ(now[4].eaSize, stringText(1093));
        EXPECT_EQ(now[5].eaSize, stringText(1093));
    }
}

TEST_F(ResultsSortTest, ANewSearchListsInWalkOrderAndTheChoiceIsKept) {
    clickTitle(ResultColSize);
    clickTitle(ResultColSize);
    ASSERT_NE(pathsOf(rows()), pathsOf(walk));
    setStartPaths({"+ X:\\"});
    ASSERT_TRUE(runSearch());
    EXPECT_EQ(pathsOf(rows()), pathsOf(walk));
    EXPECT_EQ(mark(ResultColSize), 0u);
    EXPECT_EQ(appResultsSortChoice().column, ResultsWalkOrder);

    // Stored at the end of a run, read at the next start.
    appSaveSettings();
    SHORT stored = 0;
    ASSERT_EQ(GuiPrfReadData(HINI_USERPROFILE, GuiString("QLN131"), GuiString("ResultsSort"), &stored, 2, 1), 0);
    EXPECT_EQ(stored, -(SHORT)(ResultColSize + 1));
    appSetResultsSortStored(0);
    appLoadSettings();
    EXPECT_EQ(appResultsSortStored(), stored);
    // The same title resumes the kept direction; another starts ascending.
    clickTitle(ResultColSize);
    EXPECT_EQ(mark(ResultColSize), (ULONG)CFA_SORTDESCENDING);
    clickTitle(ResultColName);
    EXPECT_EQ(mark(ResultColName), (ULONG)CFA_SORTASCENDING);

    // Values that do not name a column are read as walk order.
    for (SHORT bad : {(SHORT)0, (SHORT)8, (SHORT)-9, (SHORT)0x7FFF}) {
        appSetResultsSortStored(bad);
        EXPECT_EQ(appResultsSortStored(), 0) << bad;
    }
}

// Cells that the keys must order exactly as the record comparison does:
// case ties, texts that agree for eight bytes and more, texts that end
// where others go on, bytes above ASCII, numbers with leading zeros, the
// lower bound "+", more digits than a 64-bit number holds, cells without
// a number, and stamps equal to the second.
TEST_F(ResultsSortTest, KeyedOrderAgreesWithTheRecordComparison) {
    const char* names[] = {"b.txt", "B.txt", "_u.txt", "abcdefgh", "ABCDEFGH", "abcdefghi", "ABCDEFGHI",
                           "abcdefgH", "\xc3\xa9t\xc3\xa9", "Zed", "zed", "", "[x", "a"};
    const char* paths[] = {"X:\\LONG\\SHARED\\FOLDER\\one", "X:\\LONG\\SHARED\\FOLDER\\One",
                           "X:\\LONG\\SHARED\\FOLDER\\ONE\\deeper", "X:\\LONG\\SHARED\\FOLDER",
                           "X:\\LONG\\SHARED\\folder\\two", "X:\\LONG\\SHARED\\FOLDER\\ONE", "X:\\a", "x:\\A"};
    const char* sizes[] = {"10", "9", "007", "7", "N/A", "4294967295+", "4294967295", "0",
                           "123456789012345678901", "123456789012345678900", "", "n/a", "100", "N/A"};
    struct Stamp {
        USHORT year;
        UCHAR month, day, hours, minutes, seconds;
    } stamps[] = {{2021, 6, 2, 8, 0, 0}, {2021, 6, 1, 23, 59, 59}, {2021, 6, 2, 8, 0, 0}, {1999, 12, 31, 0, 0, 1},
                  {2021, 6, 2, 7, 59, 59}, {2040, 1, 1, 0, 0, 0}};

    world().clear();
    for (int i = 0; i < 14; ++i) world().file("f" + std::to_string(i / 10) + std::to_string(i % 10));
    setStartPaths({"+ X:\\"});
    ASSERT_TRUE(runSearch());
    GuiWindow cnr = appResultsContainer();
    std::vector<PRECORDCORE> rs = records();
    ASSERT_EQ(rs.size(), 14u);
    PFIELDINFO columns[ResultColumnCount];
    for (int c = 0; c < ResultColumnCount; ++c) columns[c] = appResultColumn(static_cast<ResultColumn>(c));
    for (size_t i = 0; i < rs.size(); ++i) {
        GuiContainer::SetString(cnr, rs[i], columns[ResultColName], names[i % std::size(names)]);
        GuiContainer::SetString(cnr, rs[i], columns[ResultColFullPath], paths[i % std::size(paths)]);
        GuiContainer::SetString(cnr, rs[i], columns[ResultColSize], sizes[i % std::size(sizes)]);
        GuiContainer::SetString(cnr, rs[i], columns[ResultColEaSize], sizes[(i + 3) % std::size(sizes)]);
        GuiContainer::SetString(cnr, rs[i], columns[ResultColAttributes], i % 3 ? "___A" : "r_hA");
        const Stamp& t = stamps[i % std::size(stamps)];
        GuiContainer::SetDate(cnr, rs[i], columns[ResultColDate], CDATE{t.day, t.month, t.year});
        GuiContainer::SetTime(cnr, rs[i], columns[ResultColTime], CTIME{t.hours, t.minutes, t.seconds, 0});
        GuiContainer::SetIconPosition(cnr, rs[i], (LONG)i * 3, -(LONG)i);
    }

    std::vector<PRECORDCORE> model = rs;
    for (int c = 0; c < ResultColumnCount; ++c) {
        auto column = static_cast<ResultColumn>(c);
        bool numeric = column == ResultColEaSize || column == ResultColSize;
        auto missing = [&](PRECORDCORE r) {
            const char* text = GuiContainer::PeekString(r, columns[column]);
            return !text || !isdigit((unsigned char)*text);
        };
        for (bool descending : {false, true}) {
            std::stable_sort(model.begin(), model.end(), [&](PRECORDCORE a, PRECORDCORE b) {
                if (descending && numeric && missing(a) != missing(b)) return missing(b);
                int order = appCompareResults(a, b, column, columns);
                return descending ? order > 0 : order < 0;
            });
            ASSERT_TRUE(appSortResults(column, descending));
            EXPECT_EQ(records(), model) << "column " << c << (descending ? " down" : " up");
        }
    }
    // The icon positions the sort lends itself are given back.
    for (size_t i = 0; i < rs.size(); ++i) {
        LONG x = 0, y = 0;
        GuiContainer::QueryIconPosition(cnr, rs[i], x, y);
        EXPECT_EQ(x, (LONG)i * 3);
        EXPECT_EQ(y, -(LONG)i);
    }
}

}  // namespace
