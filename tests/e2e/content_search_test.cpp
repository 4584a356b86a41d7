// The Containing criterion and the skipped folders as a user meets them:
// text typed in the Search page's contents field, Match case, Go, and the
// Results rows compared with a listing this test makes itself; folders
// named on the Preferences page left out; both kept after a restart;
// Stop during a long contents search.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "QuillonSession.h"

using namespace e2e;

namespace {

namespace fs = std::filesystem;

constexpr long GoId = 3033, StopId = 3034, ContainerId = 3053;
constexpr long ContainingId = 3090, ContentFieldId = 3091, MatchCaseId = 3092, SkipFoldersId = 3094;
const char* const Cancelled = "Cancelled - goto Results to see files so far.";

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)tolower(c); });
    return s;
}

std::string contentsOf(const std::string& host) {
    std::ifstream in(host, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// The walk's order: normal files, then hidden ones, then each visible
// folder not skipped; names in case-blind order.
void expectedPaths(const std::string& hostDir, const std::string& os2Dir, std::vector<std::string>& out,
                   const std::function<bool(const std::string& host)>& keep,
                   const std::vector<std::string>& skipped = {}) {
    std::vector<std::string> normal, hidden, dirs;
    for (const auto& entry : fs::directory_iterator(hostDir)) {
        std::string name = entry.path().filename().string();
        if (entry.is_directory() && !entry.is_symlink()) {
            if (name[0] != '.' && std::find(skipped.begin(), skipped.end(), lower(name)) == skipped.end())
                dirs.push_back(name);
        } else {
            (name[0] == '.' ? hidden : normal).push_back(name);
        }
    }
    auto byName = [](const std::string& a, const std::string& b) { return lower(a) < lower(b); };
    for (auto* list : {&normal, &hidden, &dirs}) std::sort(list->begin(), list->end(), byName);
    for (auto* list : {&normal, &hidden})
        for (const auto& n : *list)
            if (keep(hostDir + "/" + n)) out.push_back(os2Dir + n);
    for (const auto& d : dirs) expectedPaths(hostDir + "/" + d, os2Dir + d + "\\", out, keep, skipped);
}

class ContentSession {
public:
    QuillonSession s;

    PmWindow control(long id) {
        PmWindow page = s.find(byId(3002));
        for (const PmWindow& w : flatten(page.children()))
            if (w.id() == id) return w;
        return PmWindow{};
    }
    PmWindow field(long comboId) {
        for (const PmWindow& w : control(comboId).children())
            if (w.className() == "#6") return w;
        return PmWindow{};
    }

    void typeContents(const std::string& text) {
        s.click(field(ContentFieldId));
        s.key("END");
        for (int i = 0; i < 40; ++i) s.key("BACKSPACE");
        s.type(text);
        s.idle();
    }
    void click(long id) {
        s.click(s.waitForWindow(byId(id)));
        s.idle();
    }

    std::vector<std::string> paths() { return s.columnTexts(s.waitForWindow(byClassAndId("GUICONTAINER", ContainerId)), 6); }
    long count() { return s.find(byClass("GUICONTAINER")).dataNumber("count"); }


    std::string searchStatus() { return s.searchStatus(); }

    void go() {
        ASSERT_TRUE(s.turnToPage("~Search"));
        s.idle();
        s.click(s.waitForWindow(byId(GoId)));
        s.idle();
        EXPECT_TRUE(s.waitUntil([&] { return s.find(byId(GoId)).enabled() && s.idle(); }, 120000)) << s.log();
        // Found files turn the notebook to the Results page; the criteria are on the Search page.
        ASSERT_TRUE(s.turnToPage("~Search"));
        s.idle();
    }
};

TEST(ContentSearch, RowsAreTheFilesHoldingTheTextWithAndWithoutMatchCase) {
    ContentSession t;
    t.s.writeFile('C', "letter.txt", "Dear Sir,\nHello and welcome.\n");
    t.s.writeFile('C', "shout.txt", "HELLO THERE");
    t.s.writeFile('C', "other.txt", "goodbye");
    t.s.writeFile('C', "empty.txt", "");
    t.s.writeFile('C', ".hidden.txt", "hello from a hidden file");
    t.s.writeFile('C', "tool.bin", std::string("\x7F" "ELF\0\0\1\0", 8) + "hello" + std::string(9000, '\0'));
    t.s.writeFile('C', "image.bin", std::string("\x89PNG\0\0\0\0 helo", 13));
    t.s.writeFile('C', "docs/deutsch.txt", "Grüße aus KÖLN und München");
    t.s.writeFile('C', "docs/russian.txt", "ПРИВЕТ, мир");
    t.s.writeFile('C', "docs/deep/er/notes.md", "say hello twice: hello");
    std::string big = t.s.writeFile('C', "docs/big.log", std::string(3 << 20, '.') + "Hello at the end");
    std::string drive = t.s.drivePath('C');
    // What cannot be read is no match and does not stop the search: a link
    // to a folder is listed as a file, and (unless run as root) a file
    // nobody may read.
    fs::create_directory_symlink(drive + "/docs", drive + "/docs-link");
    std::string locked = t.s.writeFile('C', "locked.txt", "hello, but locked");
    chmod(locked.c_str(), 0);
    bool lockedReadable = access(locked.c_str(), R_OK) == 0;

    ASSERT_TRUE(t.s.startShown());
    t.click(ContainingId);
    EXPECT_EQ(t.control(ContainingId).dataNumber("check"), 1);
    EXPECT_TRUE(t.control(ContentFieldId).enabled());
    EXPECT_TRUE(t.control(MatchCaseId).enabled());

    struct Case {
        const char* text;
        bool matchCase;
    } cases[] = {{"hello", false}, {"Hello", true}, {"köln", false}, {"KÖLN", true}, {"привет", false}};
    for (const Case& c : cases) {
        if ((t.control(MatchCaseId).dataNumber("check") == 1) != c.matchCase) t.click(MatchCaseId);
        t.typeContents(c.text);
        EXPECT_EQ(t.control(ContentFieldId).dataText("text"), c.text);
        t.go();
        std::vector<std::string> expected;
        std::string wanted = c.text;
        expectedPaths(drive, "C:\\", expected, [&](const std::string& host) {
            if (host == locked && !lockedReadable) return false;
            if (fs::is_directory(host)) return false;
            std::string data = contentsOf(host);
            if (c.matchCase) return data.find(wanted) != std::string::npos;
            if (wanted == "köln") return data.find("KÖLN") != std::string::npos || data.find("köln") != std::string::npos;
            if (wanted == "привет") return data.find("ПРИВЕТ") != std::string::npos;
            return lower(data).find(lower(wanted)) != std::string::npos;
        });
        EXPECT_FALSE(expected.empty()) << c.text;
        EXPECT_EQ(t.paths(), expected) << c.text << (c.matchCase ? " match case" : "");
        EXPECT_NE(t.searchStatus(), "An error occurred!") << c.text;
    }
    // The field's list keeps every text searched for.
    PmWindow field = t.control(ContentFieldId);
    const Json* items = field.dataMember("items");
    ASSERT_TRUE(items);
    EXPECT_EQ(items->size(), std::size(cases));

    // The criterion off: every file again, whatever the field holds.
    t.click(ContainingId);
    EXPECT_FALSE(t.control(ContentFieldId).enabled());
    t.go();
    EXPECT_GT(t.count(), 10);

    t.s.close();
    EXPECT_EQ(t.s.waitForExit(), 0) << t.s.log();
    fs::remove(big);
}

TEST(ContentSearch, SkippedFoldersAndTheCriterionAreKeptAfterARestart) {
    ContentSession t;
    const char* files[] = {"a.txt",          "node_modules/pkg/index.js", "src/main.c",
                           "src/build/o.txt", "src/lib/Build/x.txt",      "src/lib/keep.txt",
                           "build/top.txt",  "work/deep/er/node_modules/y.js"};
    for (const char* f : files) t.s.writeFile('C', f, "marker");
    std::string drive = t.s.drivePath('C');

    ASSERT_TRUE(t.s.startShown());
    ASSERT_TRUE(t.s.turnToPage("~Preferences"));
    t.s.idle();
    t.s.click(t.s.waitForWindow(byId(SkipFoldersId)));
    t.s.type("NODE_MODULES | buil?");
    t.s.idle();
    t.s.screenshot(t.s.mainFrame(), "preferences_skip_folders");
    ASSERT_TRUE(t.s.turnToPage("~Search"));
    t.click(ContainingId);
    t.click(MatchCaseId);
    t.typeContents("marker");
    t.s.screenshot(t.s.mainFrame(), "content_search_default_size");
    t.go();
    std::vector<std::string> expected;
    expectedPaths(drive, "C:\\", expected, [](const std::string&) { return true; }, {"node_modules", "build"});
    EXPECT_EQ(expected.size(), 3u);
    EXPECT_EQ(t.paths(), expected);

    t.s.close();
    ASSERT_EQ(t.s.waitForExit(), 0) << t.s.log();
    EXPECT_EQ(t.s.profileText("SkipFolders"), "NODE_MODULES | buil?");
    EXPECT_EQ(t.s.profileNumber("ContentCheck"), 1);
    EXPECT_EQ(t.s.profileNumber("ContentMatchCase"), 1);

    ASSERT_TRUE(t.s.storeWindowPosition("DLGMain", 40, 40, 900, 640));
    ASSERT_TRUE(t.s.restartShown());
    EXPECT_EQ(t.control(ContainingId).dataNumber("check"), 1);
    EXPECT_EQ(t.control(MatchCaseId).dataNumber("check"), 1);
    EXPECT_TRUE(t.control(ContentFieldId).enabled());
    EXPECT_EQ(t.control(ContentFieldId).dataText("text"), "") << "the texts searched for are not kept";
    t.s.screenshot(t.s.mainFrame(), "content_search_enlarged");
    ASSERT_TRUE(t.s.turnToPage("~Preferences"));
    t.s.idle();
    EXPECT_EQ(t.s.find(byId(SkipFoldersId)).dataText("text"), "NODE_MODULES | buil?");

    // A skipped folder typed as a start path is searched all the same.
    ASSERT_TRUE(t.s.turnToPage("~Search"));
    t.typeContents("marker");
    t.s.click(t.control(3031));  // All: select every start path
    t.s.idle();
    t.s.click(t.control(3030));  // Delete
    t.s.idle();
    t.s.click(t.control(3039));
    t.s.key("END");
    t.s.type("node_modules");
    t.s.click(t.control(1));
    ASSERT_TRUE(t.s.waitForWindow(byId(4)));
    t.s.type("y");
    t.s.waitUntil([&] { return !t.s.find(byId(4)); });
    t.go();
    EXPECT_EQ(t.paths(), (std::vector<std::string>{"C:\\NODE_MODULES\\pkg\\index.js"}));

    t.s.close();
    EXPECT_EQ(t.s.waitForExit(), 0) << t.s.log();
}

TEST(ContentSearch, StopDuringALongContentsSearchKeepsAPrefixOfTheRows) {
    ContentSession t;
    std::string drive = t.s.drivePath('C');
    ASSERT_TRUE(t.s.startShown());
    t.click(ContainingId);
    t.typeContents("needle");
    // Stop has to land after the first row and before the last: a search
    // that ends first proves nothing, so it is tried on a larger tree.
    int files = 500;
    long shown = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        files *= 4;
        std::string page(8 * 1024, 'h');
        for (int n = 0; n < files; ++n) {
            std::string dir = drive + "/tree/d" + std::to_string(n / 100);
            std::string path = dir + "/f" + std::to_string(n % 100) + ".txt";
            if (n % 100 == 0) fs::create_directories(dir);
            if (!fs::exists(path)) std::ofstream(path) << page << "needle " << n;
        }
        t.s.idle();
        ASSERT_TRUE(t.s.turnToPage("~Search"));
        t.s.click(t.s.waitForWindow(byId(GoId)));
        t.s.idle();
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
        if (t.searchStatus() == Cancelled && shown > 0) break;
    }
    ASSERT_EQ(t.searchStatus(), Cancelled) << "every search ended before Stop, up to " << files << " files";
    EXPECT_LT(shown, files);
    std::vector<std::string> all;
    expectedPaths(drive, "C:\\", all, [](const std::string& host) { return host.find("/tree/") != std::string::npos; });
    std::vector<std::string> rows = t.paths();
    ASSERT_EQ((long)rows.size(), shown);
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], all[i]) << i;

    t.s.close();
    EXPECT_EQ(t.s.waitForExit(), 0) << t.s.log();
}

}  // namespace
