// A search as a user runs it: Go on a generated tree, the Results rows
// read over the automation socket and compared with a listing this test
// makes itself; criteria on both sides of their values; Stop midway.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "QuillonSession.h"

using namespace e2e;

namespace {

namespace fs = std::filesystem;

constexpr long GoId = 3033, StopId = 3034, ContainerId = 3053;

// Every column is kept as the text the page shows, so a difference in formatting counts as a
// mismatch. Rows are built by position both from the host's files and from the container's values,
// so the order of these fields must stay in step with the column order.
struct Row {
    std::string name, date, time, attributes, eaSize, size, fullPath;
    bool operator==(const Row&) const = default;
};

// gtest prints rows through this when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Row& r) {
    return out << r.fullPath << " [" << r.date << " " << r.time << " " << r.attributes << " ea " << r.eaSize
               << " size " << r.size << "]";
}

std::string lower(std::string s) {
    // The unsigned char parameter keeps bytes above 127 from reaching tolower as negative values,
    // which would be undefined.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)tolower(c); });
    return s;
}

// The row a file must get, from the host's own view of it.
Row hostRow(const std::string& host, const std::string& os2Path, const std::string& name) {
    // Zeroed so that a failed stat, as on a dangling link, gives zero fields rather than random
    // ones.
    struct stat st {};
    stat(host.c_str(), &st);  // links show their target
    struct tm local {};
    localtime_r(&st.st_mtime, &local);
    char date[48], time[48];
    snprintf(date, sizeof date, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // Clearing the lowest bit rounds down to an even second: 13:05:37 is expected as 13:05:36.
    snprintf(time, sizeof time, "%02d:%02d:%02d", local.tm_hour, local.tm_min,
             local.tm_sec & ~1);  // stamps keep two-second steps
    bool special = S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
    // Four fixed positions: read-only, system, hidden, archive. A read-only plain file gives
    // "R__A", a writable .profile "__HA" and a writable pipe "_S_A". Only the owner's write bit
    // decides the first.
    std::string attributes = std::string((st.st_mode & S_IWUSR) ? "_" : "R") + (special ? "S" : "_") +
                             (name[0] == '.' ? "H" : "_") + "A";
    // The call without a buffer returns the space needed, and the second call fills it with names
    // that each end in a zero byte, hence the step of strlen plus one. Zero or an error leaves the
    // file without EAs. Only names under "user." count, and DOSATTRIB among them does not.
    ssize_t names = listxattr(host.c_str(), nullptr, 0);
    bool hasUserEas = false;
    if (names > 0) {
        std::vector<char> list((size_t)names);
        listxattr(host.c_str(), list.data(), list.size());
        for (size_t at = 0; at < list.size(); at += strlen(&list[at]) + 1)
            if (strncmp(&list[at], "user.", 5) == 0 && strcmp(&list[at], "user.DOSATTRIB") != 0) hasUserEas = true;
    }
    // The exact EA size is not worked out here, so "*" asks only for a positive one. A link to a
    // directory was followed by stat and so has size 0.
    return Row{name, date, time, attributes, hasUserEas ? "*" : "0", 
               std::to_string(S_ISDIR(st.st_mode) ? 0 : (long long)st.st_size), os2Path};
}

// Normal files, then hidden and system ones, then each visible
// subdirectory; names in case-blind order. Links are files.
void expectedRows(const std::string& hostDir, const std::string& os2Dir, std::vector<Row>& out,
                  const std::function<bool(const Row&)>& keep) {
    // The iterator gives no fixed order, so names are gathered in three groups and sorted
    // afterwards. is_directory follows links, so without the symlink test a link such as docs-link
    // would be entered as a folder, and a link to a parent would recurse without end.
    std::vector<std::string> normal, hiddenOrSystem, dirs;
    for (const auto& entry : fs::directory_iterator(hostDir)) {
        std::string name = entry.path().filename().string();
        bool special = entry.is_fifo() || entry.is_socket();
        if (entry.is_directory() && !entry.is_symlink())
            (name[0] == '.' ? hiddenOrSystem : dirs).push_back(name);
        else
            (name[0] == '.' || special ? hiddenOrSystem : normal).push_back(name);
    }
    // README.TXT sorts before readme2.txt, since after lowering the first difference is "."
    // against "2".
    auto byName = [](const std::string& a, const std::string& b) { return lower(a) < lower(b); };
    for (auto* list : {&normal, &hiddenOrSystem, &dirs}) std::sort(list->begin(), list->end(), byName);
    for (auto* list : {&normal, &hiddenOrSystem})
        for (const auto& n : *list) {
            fs::path p = fs::path(hostDir) / n;
            // symlink_status does not follow links, so a link to a directory keeps its row while a
            // real hidden directory is passed over. As such a directory is not in dirs either,
            // nothing below it is listed.
            if (fs::is_directory(fs::symlink_status(p))) continue;  // hidden directories are not results
            Row row = hostRow(p.string(), os2Dir + n, n);
            if (keep(row)) out.push_back(row);
        }
    // Names are appended straight to os2Dir, so it must end in a backslash, while hostDir must not
    // need one. A folder is entered even when keep refused every file beside it.
    for (const auto& d : dirs) expectedRows(hostDir + "/" + d, os2Dir + d + "\\", out, keep);
}

class SearchSession {
public:
    QuillonSession s;

    // Makes a file of the given size filled with one letter. An age of zero leaves the fresh time
    // stamps; otherwise access and modification time both move back by that many seconds. The host
    // path is returned so that callers can change mode or attributes.
    std::string file(const std::string& relative, size_t size, time_t ageSeconds = 0) {
        std::string host = s.writeFile('C', relative, std::string(size, 'q'));
        if (ageSeconds) {
            struct timespec times[2];
            clock_gettime(CLOCK_REALTIME, &times[0]);
            times[0].tv_sec -= ageSeconds;
            times[1] = times[0];
            utimensat(AT_FDCWD, host.c_str(), times, 0);
        }
        return host;
    }

    bool start() { return s.startShown(); }

    PmWindow container() { return s.waitForWindow(byClassAndId("GUICONTAINER", ContainerId)); }

    // Asks for one record but reads the total that comes with it. The -1 for an answer without a
    // total keeps polls for "more than 0" waiting.
    long count() {
        Json answer = s.records(container(), 0, 1);
        const Json* n = answer.find("count");
        return n ? (long)n->asNumber() : -1;
    }

    // Reads blocks of 1000 until one comes back empty, so 4000 rows take five requests. Call it
    // once the search has ended, as rows added between requests could make the blocks disagree.
    std::vector<Row> rows() {
        std::vector<Row> out;
        PmWindow cnr = container();
        for (long offset = 0;; offset += 1000) {
            Json answer = s.records(cnr, offset, 1000);
            const Json* records = answer.find("records");
            if (!records || records->size() == 0) break;
            for (const Json& record : records->items()) {
                const auto& v = record.find("values")->items();
                out.push_back(Row{v[0].asString(), v[1].asString(), v[2].asString(), v[3].asString(),
                                  v[4].asString(), v[5].asString(), v[6].asString()});
            }
        }
        return out;
    }

    std::string searchStatus() { return s.searchStatus(); }


    // Go, then wait until Go is enabled again and the program is idle.
    void go() {
        s.idle();
        s.click(s.waitForWindow(byId(GoId)));
        s.idle();  // the click handled: Go is disabled until the end
        // Go is looked up afresh in each round. Running out of time is recorded as a failure, but
        // the caller carries on.
        EXPECT_TRUE(s.waitUntil([&] { return s.find(byId(GoId)).enabled() && s.idle(); }, 120000)) << s.log();
    }
};

// The EA Size column: "*" in an expected row stands for any positive size.
void expectSameRows(const std::vector<Row>& shown, const std::vector<Row>& expected) {
    // The loop indexes both lists by the same number, so unequal lengths must end it here. This
    // leaves only the helper, not the calling test.
    ASSERT_EQ(shown.size(), expected.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        Row want = expected[i];
        // After the check for a positive size the shown value is copied into the expectation, so
        // the comparison below still covers the other columns.
        if (want.eaSize == "*") {
            EXPECT_GT(atoi(shown[i].eaSize.c_str()), 0) << shown[i];
            want.eaSize = shown[i].eaSize;
        }
        EXPECT_EQ(shown[i], want) << "row " << i;
    }
}

TEST(SearchResults, RowsMatchAnIndependentListingAndCriteriaCutBothWays) {
    SearchSession t;
    constexpr time_t TwoDays = 2 * 24 * 3600;
    t.file("README.TXT", 4096);
    t.file("readme2.txt", 4095);
    t.file("Makefile", 4097);
    // This file meets the later read-only condition and fails only on its date, as the next one
    // fails only for being hidden. That leaves locked.txt as the sole match of the second search.
    chmod(t.file("old.log", 4096, TwoDays).c_str(), 0444);
    chmod(t.file(".hidden-ro", 1).c_str(), 0444);
    t.file(".profile", 4096);
    t.file("docs/Guide.doc", 4096);
    t.file("docs/guide-old.doc", 4096, TwoDays);
    t.file("docs/Deep/Nested/leaf.c", 12);
    t.file(".config/app/settings.ini", 4096);  // never entered
    std::string ro = t.file("docs/locked.txt", 4096);
    chmod(ro.c_str(), 0444);
    std::string withEa = t.file("notes.txt", 100);
    const unsigned char value[] = {0xFD, 0xFF, 5, 0, 'h', 'e', 'l', 'l', 'o'};
    setxattr(withEa.c_str(), "user.NOTE", value, sizeof value, 0);
    std::string drive = t.s.drivePath('C');
    mkfifo((drive + "/pipe").c_str(), 0644);
    // A link to a folder must appear as one row of its own, without the contents of docs being
    // listed a second time through it.
    symlink((drive + "/docs").c_str(), (drive + "/docs-link").c_str());

    ASSERT_TRUE(t.start());
    t.go();
    std::vector<Row> all;
    expectedRows(drive, "C:\\", all, [](const Row&) { return true; });
    // Keeps two empty lists from passing as equal. The tree above gives thirteen rows, with
    // settings.ini left out.
    ASSERT_GT(all.size(), 10u);
    expectSameRows(t.rows(), all);
    EXPECT_EQ(t.searchStatus(), "");
    EXPECT_EQ(t.container().dataText("title"), std::to_string(all.size()) + "  files matching search pattern");

    // Date (today, "=") and the attributes (read-only, neither system nor
    // hidden, archive and EAs untested), the values the page starts with:
    // files a day off, writable, hidden or system drop out.
    ASSERT_TRUE(t.s.turnToPage("~Search"));
    t.s.idle();
    for (long check : {3005L, 3021L}) {
        t.s.click(t.s.waitForWindow(byId(check)));
        t.s.idle();
        EXPECT_EQ(t.s.find(byId(check)).dataNumber("check"), 1) << check;
    }
    t.go();
    // Only the date is used from this row, so the path is empty and the name a filler.
    std::string todayText = hostRow(drive + "/README.TXT", "", "x").date;
    std::vector<Row> todayReadOnly;
    expectedRows(drive, "C:\\", todayReadOnly,
                 [&](const Row& r) { return r.attributes == "R__A" && r.date == todayText; });
    std::vector<std::string> names;
    for (const Row& r : t.rows()) names.push_back(r.name);
    // The literal name checks the result without relying on the filter used for todayReadOnly.
    EXPECT_EQ(names, (std::vector<std::string>{"locked.txt"}));
    expectSameRows(t.rows(), todayReadOnly);

    t.s.close();
    EXPECT_EQ(t.s.waitForExit(), 0);
}

// Files f0.dat... in folders of a hundred under tree/, up to `files`.
void growTree(const std::string& drive, int files) {
    for (int n = 0; n < files; ++n) {
        std::string dir = drive + "/tree/d" + std::to_string(n / 100);
        if (n % 100 == 0) fs::create_directories(dir);
        std::string path = dir + "/f" + std::to_string(n % 100) + ".dat";
        if (!fs::exists(path)) std::ofstream(path) << n;
    }
}

TEST(SearchResults, StopDuringALargeSearchKeepsWhatWasFound) {
    SearchSession t;
    std::string drive = t.s.drivePath('C');
    ASSERT_TRUE(t.start());
    // Stop has to land after the first result and before the last: a
    // search that ends first (or is stopped before it found anything)
    // proves nothing, so it is tried again on a tree four times larger.
    const std::string cancelled = "Cancelled - goto Results to see files so far.";
    long shown = 0;
    int files = 1000;
    for (int attempt = 0; attempt < 5; ++attempt) {
        files *= 4;
        growTree(drive, files);
        t.s.idle();
        ASSERT_TRUE(t.s.turnToPage("~Search"));
        t.s.click(t.s.waitForWindow(byId(GoId)));
        t.s.idle();  // the click handled: the search has started
        ASSERT_TRUE(t.s.waitUntil([&] { return t.count() > 0 || t.s.find(byId(GoId)).enabled(); }, 120000));
        Json request = Json::object();
        request.set("op", "click");
        request.set("hwnd", (unsigned long long)t.s.find(byId(StopId)).hwnd());
        t.s.request(request);  // refused when the search has ended
        // Stop gives Go back at once; the thread may still add the row it
        // was at, until its end puts the end status in the status line.
        ASSERT_TRUE(t.s.waitUntil([&] { return t.s.find(byId(GoId)).enabled() && t.s.searchEnded(); }, 120000));
        t.s.idle();
        shown = t.count();
        if (t.searchStatus() == cancelled && shown > 0) break;
    }
    ASSERT_EQ(t.searchStatus(), cancelled) << "every search ended before Stop, up to " << files << " files";
    EXPECT_LT(shown, files);
    // What is listed is the start of the full listing, in order.
    std::vector<Row> all;
    expectedRows(drive, "C:\\", all, [](const Row&) { return true; });
    std::vector<Row> rows = t.rows();
    ASSERT_EQ((long)rows.size(), shown);
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].fullPath, all[i].fullPath) << i;
    EXPECT_EQ(t.container().dataText("title"), std::to_string(shown) + "  files matching search pattern");

    t.s.close();
    EXPECT_EQ(t.s.waitForExit(), 0);
}

TEST(SearchResults, AltClickOnANameRenamesTheFileAndKeepsTheNewNameAsAnEa) {
    SearchSession t;
    std::string old = t.file("docs/old name.txt", 10);
    ASSERT_TRUE(t.start());
    t.go();
    ASSERT_EQ(t.count(), 1);
    ASSERT_TRUE(t.s.turnToPage("~Results"));
    t.s.idle();
    Json answer = t.s.records(t.container(), 0, 1);
    const Json* rect = answer.find("records")->items()[0].find("rect");
    ASSERT_TRUE(rect && rect->isArray()) << "the row is in view";
    // Built by hand to carry the alt flag. The point lies 8 to the right of the row's left edge
    // and halfway up its height: a rect of 20, 100, 80, 16 would give 28, 108.
    Json click = Json::object();
    click.set("op", Json("mouse"));
    click.set("x", Json(long(rect->items()[0].asNumber()) + 8));
    click.set("y", Json(long(rect->items()[1].asNumber() + rect->items()[3].asNumber() / 2)));
    click.set("button", Json(1));
    click.set("action", Json("click"));
    click.set("alt", Json(true));
    t.s.ok(click);
    t.s.idle();
    t.s.type("new name.txt");
    t.s.key("ENTER");
    t.s.idle();

    std::string renamed = fs::path(old).parent_path() / "new name.txt";
    EXPECT_FALSE(fs::exists(old));
    ASSERT_TRUE(fs::exists(renamed));
    char value[64] = {};
    ssize_t n = getxattr(renamed.c_str(), "user..LONGNAME", value, sizeof value);
    // The text starts after four leading bytes, so a longer value is required before subtracting.
    // A missing attribute returns -1 and stops here too.
    ASSERT_GT(n, 4);
    EXPECT_EQ(std::string(value + 4, size_t(n - 4)), "new name.txt");
    // Read again without a new search, so the list itself must have taken over the new name.
    EXPECT_EQ(t.rows()[0].name, "new name.txt");
    EXPECT_EQ(t.rows()[0].fullPath, "C:\\docs\\new name.txt");

    t.s.close();
    EXPECT_EQ(t.s.waitForExit(), 0);
}

// A look at a full Results page: QUILLON_SCREENSHOT_DIR keeps the picture.
TEST(SearchResults, ScreenshotOfAHundredThousandRows) {
    // Tested before the session and its 100000 files are made, so an ordinary run costs nothing.
    if (!getenv("QUILLON_SCREENSHOT_DIR")) GTEST_SKIP() << "set QUILLON_SCREENSHOT_DIR to a folder to take it";
    SearchSession t;
    std::string drive = t.s.drivePath('C');
    for (int d = 0; d < 100; ++d) {
        std::string sub = drive + "/data/batch" + std::to_string(d);
        fs::create_directories(sub);
        // File f holds f bytes, which spreads the size column from 0 to 999.
        for (int f = 0; f < 1000; ++f) std::ofstream(sub + "/record" + std::to_string(f) + ".txt") << std::string(f, 'x');
    }
    ASSERT_TRUE(t.start());
    t.go();
    EXPECT_EQ(t.count(), 100000);
    std::printf("screenshot: %s\n", t.s.screenshot(t.s.mainFrame(), "results-100k").c_str());
    t.s.close();
    EXPECT_EQ(t.s.waitForExit(), 0);
}

}  // namespace
