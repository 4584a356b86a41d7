// Sorting the Results list as a user does it, by clicks on the column
// titles: every column up and down, each order compared with the test's
// own listing of the tree sorted by its own rules, ties kept in the order
// the list showed before the click.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "QuillonSession.h"

using namespace e2e;

namespace {

namespace fs = std::filesystem;

constexpr long GoButtonId = 3033;
constexpr long ContainerId = 3053;
enum Column { Name, Date, Time, Attributes, EaSize, Size, FullPath, Columns };

// One file as the test itself finds it on disk.
struct Listed {
    std::string name;
    std::string drivePath;  // "C:\DIR\name"
    time_t modified;
    bool readOnly;
    ssize_t eaBytes;        // value bytes of its one EA, -1 without
    off_t size;
};

std::string folded(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return text;
}

// The order a user expects of each column, ascending: texts without
// regard to case, date and time as one moment, sizes as numbers.
int compare(const Listed& a, const Listed& b, Column column) {
    auto texts = [](const std::string& x, const std::string& y) {
        int c = folded(x).compare(folded(y));
        return c ? c : x.compare(y);
    };
    auto numbers = [](long long x, long long y) { return x < y ? -1 : (x > y ? 1 : 0); };
    switch (column) {
        case Name: return texts(a.name, b.name);
        case Date:
        case Time: return numbers(a.modified, b.modified);
        case Attributes: return texts(a.readOnly ? "R__A" : "___A", b.readOnly ? "R__A" : "___A");
        case EaSize: return numbers(a.eaBytes, b.eaBytes);
        case Size: return numbers(a.size, b.size);
        default: return texts(a.drivePath, b.drivePath);
    }
}

class ResultsSortSession : public ::testing::Test {
protected:
    void SetUp() override {
        // Names of mixed case whose orders differ by column; two stamps,
        // two sizes and most attributes and EA sizes equal, for ties.
        struct File {
            const char* path;
            size_t bytes;
            int minute;
            bool readOnly;
            int eaBytes;
        } files[] = {
            {"b.txt", 10, 30, false, -1},         {"A.TXT", 9, 45, true, 5},
            {"c.txt", 100, 30, false, -1},        {"Notes/_u.txt", 0, 5, false, 300},
            {"Notes/aa.TXT", 10, 50, true, -1},   {"notes2/B2.txt", 12345, 15, false, 40},
            {"notes2/deep/z.txt", 7, 59, false, -1}, {"a-b.txt", 1000000, 1, false, 5},
        };
        for (const File& f : files) {
            std::string host = s.writeFile('C', f.path, std::string(f.bytes, 'x'));
            if (f.eaBytes >= 0) {
                ASSERT_EQ(setxattr(host.c_str(), "user.NOTE", std::string(f.eaBytes, 'e').data(), f.eaBytes, 0), 0);
            }
            struct tm t{};
            t.tm_year = 2021 - 1900;
            t.tm_mon = 5;
            t.tm_mday = 14;
            t.tm_hour = 9;
            t.tm_min = f.minute;
            t.tm_isdst = -1;
            time_t when = mktime(&t);
            struct timespec times[2] = {{when, 0}, {when, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, host.c_str(), times, 0), 0);
            if (f.readOnly) chmod(host.c_str(), 0444);
            std::string drive = std::string("C:\\") + f.path;
            std::replace(drive.begin(), drive.end(), '/', '\\');
            listing[fs::path(f.path).filename().string()] =
                Listed{fs::path(f.path).filename().string(), drive, when, f.readOnly, f.eaBytes, (off_t)f.bytes};
        }
        ASSERT_TRUE(s.startShown()) << s.log();
        s.click(s.waitForWindow(byId(GoButtonId)));
        PmWindow cnr = s.waitForWindow(byClassAndId("GUICONTAINER", ContainerId));
        ASSERT_TRUE(s.waitUntil([&] { return shownNames().size() == listing.size(); })) << s.log();
        ASSERT_TRUE(s.idle());
    }

    PmWindow container() { return s.find(byClassAndId("GUICONTAINER", ContainerId)); }
    std::vector<std::string> shownNames() {
        std::vector<std::string> names;
        Json answer = s.records(container());
        if (const Json* records = answer.find("records"))
            for (const Json& r : records->items()) names.push_back(r.find("values")->items()[Name].asString());
        return names;
    }
    void clickTitle(Column column) {
        PmWindow cnr = container();
        const Json* rects = cnr.dataMember("title_rects");
        ASSERT_TRUE(rects && rects->size() == Columns);
        const auto& r = rects->items()[column].items();
        ASSERT_EQ(r.size(), 4u) << "title " << column << " is out of view";
        s.mouse((long)(r[0].asNumber() + r[2].asNumber() / 2), (long)(r[1].asNumber() + r[3].asNumber() / 2), "click");
        ASSERT_TRUE(s.idle());
    }

    QuillonSession s;
    std::map<std::string, Listed> listing;
};

TEST_F(ResultsSortSession, EveryColumnBothWaysMatchesTheTreeSortedHere) {
    for (int c = 0; c < Columns; ++c) {
        auto column = static_cast<Column>(c);
        for (bool descending : {false, true}) {
            std::vector<std::string> model = shownNames();
            std::stable_sort(model.begin(), model.end(), [&](const std::string& a, const std::string& b) {
                int order = compare(listing.at(a), listing.at(b), column);
                return descending ? order > 0 : order < 0;
            });
            ASSERT_NO_FATAL_FAILURE(clickTitle(column));
            EXPECT_EQ(shownNames(), model) << "column " << c << (descending ? " down" : " up");
        }
        if (column == Size) s.screenshot(s.mainFrame(), "results-sorted-by-size");
    }
    s.close();
    EXPECT_EQ(s.waitForExit(), 0) << s.log();
}

}  // namespace
