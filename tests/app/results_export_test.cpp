// Save List...: CSV fields quoted as RFC 4180 asks, the list read back
// from the file and compared with the rows shown (names with commas,
// quotes, line breaks and non-ASCII letters), the path list, and a write
// that fails leaving no part of a file behind.
#include "results_fixture.h"

#include "app/ResultsExport.h"
#include "app/ResultsSort.h"

using namespace results_test;

namespace {

// RFC 4180, as a spreadsheet reads it.
std::vector<std::vector<std::string>> parseCsv(const std::string& text) {
    // Starts with one open line so that lines.back() is valid from the first character on.
    std::vector<std::vector<std::string>> lines(1);
    std::string field;
    // fieldStarted tells an opening quote from one met later: a quote opens quoting only as the
    // first character of a field.
    bool quoted = false, fieldStarted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one, and ++i steps over its twin. In "say
            // ""hi"".txt" both pairs shrink to single quotes, and the last quote, having no twin,
            // closes the field.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') field += text[++i];
            else if (c == '"') quoted = false;
            else field += c;
        } else if (c == '"' && !fieldStarted) {
            quoted = fieldStarted = true;
        } else if (c == ',') {
            lines.back().push_back(field);
            field.clear();
            fieldStarted = false;
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // Only CR followed by LF ends a line, and only outside quotes. A lone LF is kept as
            // data, so a list written with bare LF endings would fail the line count.
            lines.back().push_back(field);
            field.clear();
            fieldStarted = false;
            lines.emplace_back();
            ++i;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    // The CRLF after the last record has opened one more line, which is dropped here. Fields are
    // stored only at a comma or CRLF, so the last record needs its CRLF too.
    if (lines.back().empty() && field.empty()) lines.pop_back();
    return lines;
}

std::string readAll(const std::string& host) {
    // Binary mode keeps CR and LF as written. A file that cannot be opened reads as an empty
    // string.
    std::ifstream in(host, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> entries(const std::string& hostDir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(hostDir)) out.push_back(e.path().filename().string());
    // Directory iteration has no set order, so the names are sorted to be compared with a fixed
    // list.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ResultsExportFormat, FieldsAreQuotedOnlyWhenTheyMustBe) {
    struct Case {
        const char* field;
        const char* written;
    } cases[] = {
        {"plain.txt", "plain.txt"},
        {"", ""},
        {"a,b.txt", "\"a,b.txt\""},
        {"say \"hi\".txt", "\"say \"\"hi\"\".txt\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rhere", "\"cr\rhere\""},
        {"caf\xC3\xA9 \xE6\x97\xA5.txt", "caf\xC3\xA9 \xE6\x97\xA5.txt"},
        {" blank ", " blank "},
    };
    // Comma, quote, CR and LF each force quoting; blanks at the ends, UTF-8 bytes and an empty
    // field do not.
    for (const Case& c : cases) EXPECT_EQ(appCsvField(c.field), c.written) << c.field;
}

TEST(ResultsExportFormat, TheNameEndingChoosesPlainPathsOrCsv) {
    struct Case {
        const char* name;
        ResultsListFormat format;
    } cases[] = {
        {"X:\\LIST.TXT", ResultsListFormat::PathList}, {"X:\\list.txt", ResultsListFormat::PathList},
        {"X:\\list.csv", ResultsListFormat::Csv},      {"X:\\list", ResultsListFormat::Csv},
        {"X:\\txt", ResultsListFormat::Csv},           {"X:\\list.txt.csv", ResultsListFormat::Csv},
    };
    // Only a final ".txt", in either case, selects the path list. "X:\txt" has no dot and
    // "list.txt.csv" ends otherwise, so both are CSV, as is a name with no ending.
    for (const Case& c : cases) EXPECT_EQ(appResultsListFormatFor(c.name), c.format) << c.name;
}

class ResultsExportTest : public ProgramTest {
protected:
    void SetUp() override {
        // Must come first: the base SetUp empties drive X:, and would delete files made before it.
        ProgramTest::SetUp();
        AppSettings.Criteria.Pattern = "*.*";
        AppSettings.Criteria.NameCheck = 1;
        // Each file holds its own name, so a test can open a path from the list and see that it
        // leads to the right file.
        for (const char* name : oddNames) world().file(std::string("in/") + name, name);
        setStartPaths({"+ X:\\IN"});
        ASSERT_TRUE(runSearch());
        ASSERT_EQ(records().size(), std::size(oddNames));
        world().dir("out");
    }
    static std::vector<PFIELDINFO> columns() {
        std::vector<PFIELDINFO> out;
        // Filled in enum order, so that a ResultColumn value is also the index of its column.
        for (int i = 0; i < ResultColumnCount; ++i) out.push_back(appResultColumn(static_cast<ResultColumn>(i)));
        return out;
    }
    static constexpr const char* oddNames[] = {
        "a,b.txt", "say \"hi\".txt", "two\nlines.txt", "caf\xC3\xA9 \xE6\x97\xA5.txt", "plain.txt",
    };
};

TEST_F(ResultsExportTest, TheCsvReadBackIsTheListAsShown) {
    ASSERT_TRUE(appSortResults(ResultColName, true));
    // The vector from columns() is a temporary, so the pointer handed over is good only during
    // this call.
    std::vector<ResultsListRow> rows = appResultsListRows(appResultsContainer(), columns().data());
    ResultsListRow titles;
    // Each title differs (T0, T1, ...), so swapped or lost columns show up in the first line.
    for (int i = 0; i < ResultsListColumns; ++i) titles[i] = "T" + std::to_string(i);
    ASSERT_EQ(appWriteWholeFile("X:\\OUT\\LIST.CSV", appResultsCsv(titles, rows)), (APIRET)NO_ERROR);

    std::vector<std::vector<std::string>> lines = parseCsv(readAll(world().host("out/LIST.CSV")));
    std::vector<PRECORDCORE> shown = records();
    // One line for the titles and one per record. The name with a line break must not add a line,
    // which holds only if it was quoted.
    ASSERT_EQ(lines.size(), shown.size() + 1);
    EXPECT_EQ(lines[0], std::vector<std::string>(titles.begin(), titles.end()));
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        Row row = rowOf(shown[i]);
        const std::vector<std::string>& line = lines[i + 1];
        ASSERT_EQ(line.size(), (size_t)ResultsListColumns);
        EXPECT_EQ(line[ResultColName], row.name);
        EXPECT_EQ(line[ResultColAttributes], row.attributes);
        EXPECT_EQ(line[ResultColSize], row.size);
        EXPECT_EQ(line[ResultColFullPath], row.fullPath);
        // The full path column is compared with the shown cell, whereas this extra one is the path
        // in the host's file system.
        EXPECT_EQ(line[ResultsListHostPath], world().host("in/" + row.name));
        EXPECT_EQ(readAll(line[ResultsListHostPath]), row.name);
        // ISO 8601: 2024-05-17 and 13:04:59.
        ASSERT_EQ(line[ResultColDate].size(), 10u);
        EXPECT_EQ(line[ResultColDate][4], '-');
        ASSERT_EQ(line[ResultColTime].size(), 8u);
        EXPECT_EQ(line[ResultColTime][2], ':');
        EXPECT_TRUE(line[ResultColEaSize].empty() || isdigit((unsigned char)line[ResultColEaSize][0]));
    }
    std::vector<std::string> names;
    for (size_t i = 1; i < lines.size(); ++i) names.push_back(lines[i][ResultColName]);
    // Walking backwards with "less than" checks a descending order in which equal names are
    // allowed.
    EXPECT_TRUE(std::is_sorted(names.rbegin(), names.rend(), [](const std::string& a, const std::string& b) {
        return lower(a) < lower(b);
    }));
}

TEST_F(ResultsExportTest, ThePathListHasOneHostPathALine) {
    std::vector<ResultsListRow> rows = appResultsListRows(appResultsContainer(), columns().data());
    std::string expected;
    // Built in the order of the container; paths go in as they are, without the quoting of the CSV
    // form.
    for (PRECORDCORE r : records()) expected += world().host("in/" + rowOf(r).name) + "\n";
    EXPECT_EQ(appResultsPathList(rows), expected);
}

TEST_F(ResultsExportTest, AWriteReplacesWholeOrFailsLeavingNothingBehind) {
    world().file("out/KEEP.CSV", "old");
    EXPECT_EQ(appWriteWholeFile("X:\\OUT\\KEEP.CSV", "new"), (APIRET)NO_ERROR);
    EXPECT_EQ(readAll(world().host("out/KEEP.CSV")), "new");

    struct Case {
        const char* path;
        APIRET rc;
    } failures[] = {
        {"X:\\OUT\\MISSING\\LIST.CSV", ERROR_PATH_NOT_FOUND},
        {"X:\\OUT", ERROR_ACCESS_DENIED},  // a folder is never replaced
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(appWriteWholeFile(c.path, "text"), c.rc);
        EXPECT_GT(appWriteErrorText(c.rc).length(), 0);
    }
    // A leftover temporary file would appear as an extra name here. The root is looked at as well,
    // since it is the folder that holds the target X:\OUT.
    EXPECT_EQ(entries(world().host("out")), std::vector<std::string>{"KEEP.CSV"});
    EXPECT_EQ(entries(world().root), (std::vector<std::string>{"in", "out"}));
}

}  // namespace
