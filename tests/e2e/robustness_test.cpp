// The real program against hostile trees and damaged profiles: link loops,
// deep trees, odd names, trees deleted while searched, typed paths that
// lead nowhere, garbage and read-only profiles, a disk that fills while
// the settings are stored. After each the program must still answer and
// show what the user needs to see.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "QuillonSession.h"

using namespace e2e;

namespace {

namespace fs = std::filesystem;

// Window ids that the tests look up, shared by the fixture's helpers and the free functions for
// the Preferences page. SearchEndMs allows a search two minutes, since one test walks up to 6000
// files while they are being deleted.
constexpr long GoId = 3033, AddId = 1, DeleteId = 3030, AllNoneId = 3031, PathsId = 3028, PathEntryId = 3039;
constexpr long ContainerId = 3053, EditorId = 3060, DontAskMeId = 3077, SubdirQuestionId = 4;
constexpr int SearchEndMs = 120000;

// Status texts are matched letter for letter against what the program shows. FileSystemOf is only
// the beginning of a line, so it is compared as a prefix.
const std::string NoMatches = "No matching files found.";
const std::string PathMissing = "Path does not exist!";
const std::string SearchFailed = "An error occurred!";
const std::string FileSystemOf = "File System of target Path: ";

// The lambda takes unsigned char because tolower is undefined for negative values, and a plain
// char from a UTF-8 name may be negative.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(tolower(c)); });
    return s;
}

// Binary mode keeps the bytes exact, which the before-and-after comparisons of profiles depend on.
// A file that can't be opened reads as an empty string.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stream is a temporary, so it is flushed and closed by the end of the statement and the bytes
// are in the file before the program is started. Old contents are cut off first.
void writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Files the profile store set aside beside the profile.
std::vector<std::string> setAsideProfiles(const std::string& profile) {
    // Matches names that begin with the profile's own name plus ".corrupt-". SQLite's companion
    // files (-wal, -shm, -journal) are left out, so a database set aside together with its journal
    // still counts as one.
    std::vector<std::string> out;
    std::string prefix = fs::path(profile).filename().string() + ".corrupt-";
    for (const auto& entry : fs::directory_iterator(fs::path(profile).parent_path())) {
        std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && name.find("-wal") == std::string::npos &&
            name.find("-shm") == std::string::npos && name.find("-journal") == std::string::npos)
            out.push_back(entry.path().string());
    }
    return out;
}

// One line of the Results container, filled by rows() from the first and the seventh of the
// record's values.
struct Row {
    std::string name, fullPath;
};

// Fixture for the tests below: it owns the session and turns user actions into helpers. Windows
// are looked up afresh on most calls, so states such as enabled() are those of the moment.
class Robust : public testing::Test {
protected:
    QuillonSession s;

    // The program still runs and answers, with its main window up.
    ::testing::AssertionResult responsive() {
        // The checks stop at the first that fails, so a program that has ended is reported with
        // its log and not as one that won't come to rest.
        if (!s.running()) return ::testing::AssertionFailure() << "the program ended; it said:\n" << s.log();
        if (!s.idle(30000)) return ::testing::AssertionFailure() << "the program does not come to rest";
        if (!s.mainFrame().visible()) return ::testing::AssertionFailure() << "no main window";
        return ::testing::AssertionSuccess();
    }

    // Expects exit status 0 without leaving the test on failure, so the profile checks after it
    // still run. Tests call it before reading the profile, when the program has stored its
    // settings and gone.
    void closeNormally() {
        s.close();
        EXPECT_EQ(s.waitForExit(), 0) << s.log();
    }

    // Looks only below the window with id 3002, so that a small id such as AddId = 1 can't match a
    // control elsewhere. Without a match it returns an empty PmWindow.
    PmWindow onSearchPage(long id) {
        for (const PmWindow& w : flatten(s.find(byId(3002)).children()))
            if (w.id() == id) return w;
        return PmWindow{};
    }

    std::string searchStatus() { return s.searchStatus(); }

    // Items come back as the list shows them, for instance "+ C:\GONE". An answer without an
    // "items" member gives an empty vector, the same as an empty list.
    std::vector<std::string> startPaths() {
        std::vector<std::string> items;
        PmWindow list = onSearchPage(PathsId);
        if (const Json* values = list.dataMember("items"))
            for (const Json& v : values->items()) items.push_back(v.asString());
        return items;
    }

    // Selects the whole list, then deletes the selection, and waits because the list may empty
    // some time after the click. The return type has to stay void: a failing ASSERT_TRUE leaves by
    // a plain return.
    void clearStartPaths() {
        s.click(onSearchPage(AllNoneId));
        s.idle();
        s.click(onSearchPage(DeleteId));
        ASSERT_TRUE(s.waitUntil([&] { return startPaths().empty(); }));
    }

    // Replaces the text of an entry field as a user would, key by key.
    void retype(const PmWindow& entry, const std::string& text) {
        s.click(entry);
        s.key("END");
        // The length is read from a fresh lookup by handle, since the entry passed in holds the
        // state of an earlier moment. END comes first so that the BACKSPACE keys eat the text from
        // its end.
        size_t length = s.find(entry.hwnd()).dataText("text").size();
        for (size_t i = 0; i < length; ++i) s.key("BACKSPACE");
        if (!text.empty()) s.type(text);
        s.idle();
    }

    // Add with a typed path; the subdirectory question answered Yes.
    void addPath(const std::string& typed) {
        // The path has to exist at this point, because Add is disabled for one that doesn't. A
        // test that wants a vanished start path adds it first and removes the folder afterwards.
        retype(onSearchPage(PathEntryId), typed);
        s.click(onSearchPage(AddId));
        // The "y" may be typed only once the question is up, or the key would go to the search
        // page. Waiting for it to close keeps the next click from meeting the dialog.
        ASSERT_TRUE(s.waitForWindow(byId(SubdirQuestionId)));
        s.type("y");
        ASSERT_TRUE(s.waitUntil([&] { return !s.find(byId(SubdirQuestionId)); }));
        s.idle();
    }

    // Starts the search without waiting for its end, so that a test can act while it runs. go() is
    // the form that also waits.
    void clickGo() {
        s.idle();
        s.click(onSearchPage(GoId));
        s.idle();
    }

    // An enabled Go button is taken as the sign that the search is over; coming to rest alone
    // would not prove it. Both must hold in the same poll, within SearchEndMs.
    bool waitForSearchEnd() {
        return s.waitUntil([&] { return onSearchPage(GoId).enabled() && s.idle(); }, SearchEndMs);
    }

    // A search that doesn't end is recorded as a failure but the test goes on, so steps after it,
    // such as giving a folder its mode back, are still carried out.
    void go() {
        clickGo();
        EXPECT_TRUE(waitForSearchEnd()) << s.describeTopLevels() << s.log();
    }

    std::vector<Row> rows() {
        std::vector<Row> out;
        PmWindow cnr = s.waitForWindow(byClassAndId("GUICONTAINER", ContainerId));
        // Fetches the records in pages of 1000 until one comes back empty. With 2500 results the
        // offsets 0, 1000 and 2000 give rows and 3000 ends the loop. The container's order is
        // kept, which the comparisons of whole vectors rely on.
        for (long offset = 0;; offset += 1000) {
            Json answer = s.records(cnr, offset, 1000);
            const Json* records = answer.find("records");
            if (!records || records->size() == 0) break;
            for (const Json& record : records->items()) {
                const auto& v = record.find("values")->items();
                out.push_back(Row{v[0].asString(), v[6].asString()});
            }
        }
        return out;
    }

    // Asks for a single record and reads the total from "count", which is cheaper than rows() when
    // only the number matters. An answer without it gives -1, so it can't be mistaken for an empty
    // list.
    long found() {
        Json answer = s.records(s.waitForWindow(byClassAndId("GUICONTAINER", ContainerId)), 0, 1);
        const Json* n = answer.find("count");
        return n ? long(n->asNumber()) : -1;
    }

    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const Row& r : rows()) out.push_back(r.name);
        return out;
    }

    std::string drive() { return s.drivePath('C'); }
};

// ---- Trees ----------------------------------------------------------------

TEST_F(Robust, LinkLoopsAndDanglingLinksAreListedAsFilesAndNeverEntered) {
    // The one regular file in the tree. If a link to the folder or its parent were followed, this
    // name would turn up more than once.
    s.writeFile('C', "tree/plain.txt", "x");
    std::string tree = drive() + "/tree";
    // The targets "." and ".." are relative, so the system resolves them from the folder that
    // holds the link, not from the test's working directory.
    fs::create_directory_symlink(".", tree + "/self");  // its own folder
    fs::create_directory_symlink("..", tree + "/parent");
    fs::create_symlink("pong", tree + "/ping");  // two links to each other
    fs::create_symlink("ping", tree + "/pong");
    fs::create_symlink("nowhere.txt", tree + "/dangling");
    fs::create_symlink(tree + "/sub/gone", tree + "/into-missing-folder");
    ASSERT_TRUE(s.startShown());

    go();
    std::vector<std::string> shown = names();
    // The whole vector is compared, so an extra row fails the test as surely as a missing one. All
    // seven entries lie in one folder and are expected in order of name.
    std::vector<std::string> want = {"dangling", "into-missing-folder", "parent", "ping", "plain.txt", "pong", "self"};
    EXPECT_EQ(shown, want) << "status: " << searchStatus();
    EXPECT_EQ(searchStatus(), "");
    EXPECT_TRUE(responsive());
    closeNormally();
}

// A chain of folders whose OS/2 path is about `depth` characters long,
// with one file at the bottom.
struct DeepCase {
    const char* label;
    // Length of the full path as the program shows it, counted from "C:\" to the end of the file
    // name. The longer path on the host is not what is measured.
    size_t pathLength;
};

class DeepTree : public Robust, public testing::WithParamInterface<DeepCase> {};

TEST_P(DeepTree, TheFileAtTheBottomIsFoundWithItsWholePath) {
    const std::string segment = "level";  // "levelNNNN\" per folder
    std::string relative, os2 = "C:\\";
    // Each folder adds 10 characters, and the loop stops while "bottom.txt" still fits. For 260
    // the path grows from 3 to 243 in 24 folders, leaving 260 - 243 - 10 = 7 characters of
    // padding. The condition keeps the padding between 0 and 9, so the subtraction below can't
    // wrap around.
    for (int n = 0; os2.size() + 10 + 9 < GetParam().pathLength; ++n) {
        char name[16];
        snprintf(name, sizeof name, "%s%04d", segment.c_str(), n);
        relative += std::string(name) + "/";
        os2 += std::string(name) + "\\";
    }
    std::string leaf = "bottom.txt";
    std::string padding(GetParam().pathLength - os2.size() - leaf.size(), 'p');
    leaf = padding + leaf;
    s.writeFile('C', relative + leaf, "deep");
    // These two checks concern the test's own tree: the host accepted the path and its length is
    // exactly the one asked for. Without them a wrong tree would look like a failed search.
    ASSERT_TRUE(fs::exists(drive() + "/" + relative + leaf));
    ASSERT_EQ((os2 + leaf).size(), GetParam().pathLength);
    ASSERT_TRUE(s.startShown());

    go();
    std::vector<Row> shown = rows();
    ASSERT_EQ(shown.size(), 1u) << "status: " << searchStatus();
    EXPECT_EQ(shown[0].name, leaf);
    EXPECT_EQ(shown[0].fullPath, os2 + leaf);
    EXPECT_EQ(searchStatus(), "");
    EXPECT_TRUE(responsive());
    closeNormally();
}

// 260 and 261 lie on both sides of the OS/2 path limit. 3900 stays below Linux's 4096 bytes,
// leaving room for the host folder that stands in place of "C:\". The labels become part of the
// test names, so they must be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Depths, DeepTree,
                         testing::Values(DeepCase{"AtTheLimit", 260}, DeepCase{"JustBeyond", 261},
                                         DeepCase{"FarBeyond", 1200}, DeepCase{"NearTheHostLimit", 3900}),
                         [](const testing::TestParamInfo<DeepCase>& info) { return info.param.label; });

TEST_F(Robust, OddNamesAreListedAsTheyAreExceptThoseAPathCannotHold) {
    // The three spellings of "case.txt" are separate files on the host and must all be listed. The
    // name of 250 L's plus ".txt" is 254 bytes long, one below the usual limit of 255 for a file
    // name.
    const std::vector<std::string> listed = {
        "  two leading blanks.txt",
        "trailing blank.txt ",
        "trailing dots...",
        std::string(250, 'L') + ".txt",
        "Case.txt",
        "CASE.TXT",
        "case.Txt",
        "semi;colon,comma+plus=[1].txt",
        "star*and?mark.txt",
        "quote\"mark.txt",
        "new\nline.txt",
        "..leading dots",
    };
    for (const std::string& name : listed) s.writeFile('C', "odd/" + name, "n");
    // Bytes that are no UTF-8 reach the socket's JSON as U+FFFD each.
    s.writeFile('C', "odd/bad\xff\xfe-utf8.txt", "n");
    // What is written and what is expected differ for one name only, so the expectation starts as
    // a copy of the list and gets the replaced form added.
    std::vector<std::string> shownAs = listed;
    shownAs.push_back("bad\uFFFD\uFFFD-utf8.txt");
    // Written to disk but left out of the expected names: a backslash separates folders in an OS/2
    // path, so this name can't be expressed in one.
    s.writeFile('C', "odd/back\\slash.txt", "n");
    ASSERT_TRUE(s.startShown());

    go();
    std::vector<Row> shown = rows();
    // Multisets compare the names without regard to order but do notice a name listed twice. The
    // order is checked separately below.
    std::multiset<std::string> shownNames, wantNames(shownAs.begin(), shownAs.end());
    for (const Row& r : shown) {
        shownNames.insert(r.name);
        EXPECT_EQ(r.fullPath, "C:\\odd\\" + r.name);
    }
    EXPECT_EQ(shownNames, wantNames);
    // Visible names first, in case-blind order; the hidden one after them.
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().name, "..leading dots");
    // The bound i + 1 < size keeps the last row, the hidden file, out of the comparison: with 13
    // rows i runs from 1 to 11. Equality is allowed because the three spellings of "case.txt" fold
    // to the same text.
    for (size_t i = 1; i + 1 < shown.size(); ++i)
        EXPECT_LE(lower(shown[i - 1].name), lower(shown[i].name)) << i;
    EXPECT_EQ(searchStatus(), "");
    EXPECT_TRUE(responsive());
    closeNormally();
}

TEST_F(Robust, AFolderThatCannotBeListedIsPassedOver) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every folder whatever its mode; a tree deleted under the walk and a "
                        "start path that vanished cover a folder that cannot be listed";
    s.writeFile('C', "open/seen.txt", "s");
    s.writeFile('C', "shut/unseen.txt", "u");
    s.writeFile('C', "zlast/after.txt", "a");
    std::string shut = drive() + "/shut";
    // Mode 0 takes away both listing and entering the folder. It is given back right after the
    // search, so that the tree can be read and removed again.
    chmod(shut.c_str(), 0);
    ASSERT_TRUE(s.startShown());
    go();
    chmod(shut.c_str(), 0755);
    // after.txt proves that the walk went on past the shut folder. It stands second although its
    // name sorts first, because the expected order follows the folders, "open" before "zlast".
    EXPECT_EQ(names(), (std::vector<std::string>{"seen.txt", "after.txt"}));
    EXPECT_EQ(searchStatus(), "");
    EXPECT_TRUE(responsive());
    closeNormally();
}

TEST_F(Robust, AStartPathThatVanishedBeforeGoFindsNothing) {
    s.writeFile('C', "gone/a.txt", "a");
    ASSERT_TRUE(s.startShown());
    clearStartPaths();
    addPath("C:\\gone");
    // Confirms that the start path really is in the list before its folder goes; an empty list
    // would end in another status. The item shows the path in capitals, with "+" in front after
    // the Yes.
    ASSERT_EQ(startPaths(), (std::vector<std::string>{"+ C:\\GONE"}));
    fs::remove_all(drive() + "/gone");

    go();
    EXPECT_EQ(searchStatus(), NoMatches);
    EXPECT_EQ(found(), 0);
    EXPECT_TRUE(responsive());
    closeNormally();
}

TEST_F(Robust, ATreeDeletedWhileItIsSearchedNeitherCrashesNorHangs) {
    // 40 folders of 150 files make 6000, enough for the search to be still under way when the
    // deletion begins.
    constexpr int Folders = 40, FilesEach = 150;
    for (int d = 0; d < Folders; ++d) {
        std::string dir = drive() + "/big/d" + std::to_string(d);
        fs::create_directories(dir);
        for (int f = 0; f < FilesEach; ++f) std::ofstream(dir + "/f" + std::to_string(f) + ".dat") << f;
    }
    ASSERT_TRUE(s.startShown());

    // The tree goes from its far end while the walk comes from the near
    // one, so they meet somewhere inside.
    std::atomic<bool> deleting{false};
    std::thread deleter;
    clickGo();
    deleter = std::thread([&] {
        deleting = true;
        std::error_code ec;
        // The overload with an error_code is needed because the walk may hold or change what is
        // being removed: an exception leaving the thread's function would end the whole test
        // process.
        for (int d = Folders - 1; d >= 0; --d) fs::remove_all(drive() + "/big/d" + std::to_string(d), ec);
    });
    // The result is kept and asserted only after the join. Leaving the test with the thread still
    // joinable would call std::terminate from its destructor.
    bool ended = waitForSearchEnd();
    deleter.join();
    ASSERT_TRUE(ended) << s.describeTopLevels();
    EXPECT_TRUE(responsive());
    std::string status = searchStatus();
    // Where they met decides which; each is a sound end.
    EXPECT_TRUE(status == "" || status == SearchFailed || status == NoMatches) << status;
    EXPECT_LE(found(), Folders * FilesEach);

    // The same search again on what is left finds nothing, and says so.
    ASSERT_TRUE(s.turnToPage("~Search"));
    go();
    EXPECT_EQ(searchStatus(), NoMatches);
    EXPECT_EQ(found(), 0);
    EXPECT_TRUE(responsive());
    closeNormally();
}

// Delete on every result of a search, after one of the files vanished and
// with names that are no UTF-8 or hold blanks and wildcards: the others go
// to the trash, the vanished one is reported by its path and stays listed.
TEST_F(Robust, DeleteGoesOnPastAFileThatVanishedAfterTheSearch) {
    const std::vector<std::string> odd = {"bad\xff\xfe.txt", " blank lead.txt", "star*mark?.txt", "vanished.txt"};
    for (const std::string& name : odd) s.writeFile('C', "odd/" + name, "x");
    // HOME and XDG_DATA_HOME point below the session's root, so the trash is made there and not in
    // the account that runs the tests. The Trash/files folder checked at the end follows from this
    // setting.
    fs::create_directories(s.root() + "/home/data");
    StartOptions options;
    options.environment = {{"HOME", s.root() + "/home"}, {"XDG_DATA_HOME", s.root() + "/home/data"}};
    ASSERT_TRUE(s.startShown(options));
    go();
    // All four files must be listed before one is removed; the row of vanished.txt then outlives
    // its file, which is the state this test needs.
    ASSERT_EQ(found(), long(odd.size()));
    fs::remove(drive() + "/odd/vanished.txt");

    ASSERT_TRUE(s.turnToPage("~Results"));
    s.idle();
    // Each row clicked with Ctrl held, so the container keeps the focus.
    PmWindow cnr = s.waitForWindow(byClassAndId("GUICONTAINER", ContainerId));
    const Json answer = s.records(cnr);
    for (const Json& record : answer.find("records")->items()) {
        // The rectangle is x, y, width and height. The click lands 8 pixels in from the left edge
        // at half the height: a row at y 100 that is 16 high is clicked at 108.
        const Json* rect = record.find("rect");
        ASSERT_TRUE(rect && rect->isArray()) << "every row is in view";
        Json click = Json::object();
        click.set("op", Json("mouse"));
        click.set("x", Json(long(rect->items()[0].asNumber()) + 8));
        click.set("y", Json(long(rect->items()[1].asNumber() + rect->items()[3].asNumber() / 2)));
        click.set("button", Json(1));
        click.set("action", Json("click"));
        click.set("ctrl", Json(true));
        s.ok(click);
        s.idle();
    }
    long selected = 0;
    // Read again because the first answer was taken before the clicks. If a click had missed,
    // DELETE would act on fewer files and the checks below would blame the wrong step.
    const Json after = s.records(cnr);
    for (const Json& record : after.find("records")->items())
        selected += record.find("selected")->asBool() ? 1 : 0;
    ASSERT_EQ(selected, long(odd.size()));
    s.key("DELETE");
    PmWindow question = s.waitForWindow(byId(14));
    ASSERT_TRUE(question);
    s.type("y");
    PmWindow failure = s.waitForWindow(byId(13));
    ASSERT_TRUE(failure);
    // The message is looked for in the joined texts of the dialog and the windows below it, so the
    // test doesn't depend on which control holds it.
    std::string texts;
    for (const PmWindow& w : flatten({failure})) texts += w.text() + "|";
    EXPECT_NE(texts.find("Failed to delete file : C:\\odd\\vanished.txt"), std::string::npos) << texts;
    s.key("ENTER");
    ASSERT_TRUE(s.waitUntil([&] { return !s.find(byId(13)); }));
    s.idle();

    EXPECT_EQ(names(), std::vector<std::string>{"vanished.txt"});
    // None of the four may be left on the drive: three went to the trash and the test itself
    // removed the fourth. The names are compared as raw bytes, so the one that is not UTF-8 must
    // reach the trash unaltered.
    for (const std::string& name : odd) EXPECT_FALSE(fs::exists(drive() + "/odd/" + name)) << name;
    for (const std::string& name : odd) {
        if (name != "vanished.txt") {
            EXPECT_TRUE(fs::exists(s.root() + "/home/data/Trash/files/" + name)) << name;
        }
    }
    EXPECT_TRUE(responsive());
    closeNormally();
}

// ---- Typed start paths ----------------------------------------------------

struct TypedPath {
    const char* label;
    const char* typed;
    // True for files as well as folders; it decides which half of the test runs. Where it is
    // false, added is empty and is not looked at.
    bool exists;
    const char* added;  // the item Add makes, when it makes one
};

class TypedStartPath : public Robust, public testing::WithParamInterface<TypedPath> {};

TEST_P(TypedStartPath, StatusLineAndAddTellTheUserWhatThePathIs) {
    const TypedPath& c = GetParam();
    s.writeFile('C', "docs/a.txt", "a");
    s.writeFile('C', "top.txt", "t");
    ASSERT_TRUE(s.startShown());
    clearStartPaths();
    PmWindow entry = onSearchPage(PathEntryId);
    retype(entry, c.typed);
    // Makes sure the field holds exactly what was typed before the status line is judged by it.
    EXPECT_EQ(s.find(entry.hwnd()).dataText("text"), c.typed);
    if (!c.exists) {
        EXPECT_EQ(searchStatus(), PathMissing);
        EXPECT_FALSE(onSearchPage(AddId).enabled());
        // Enter on the field, the page's default action, adds nothing either.
        s.key("ENTER");
        s.idle();
        EXPECT_FALSE(s.find(byId(SubdirQuestionId)));
        EXPECT_TRUE(startPaths().empty());
    } else {
        // Only the beginning is compared, since the file system named after it depends on the
        // machine the test runs on.
        EXPECT_EQ(searchStatus().rfind(FileSystemOf, 0), 0u) << searchStatus();
        s.click(onSearchPage(AddId));
        ASSERT_TRUE(s.waitForWindow(byId(SubdirQuestionId)));
        s.type("y");
        EXPECT_TRUE(s.waitUntil([&] { return startPaths() == std::vector<std::string>{c.added}; }))
            << testing::PrintToString(startPaths());
    }
    // Go with whatever the list holds ends in a sound state.
    s.idle();
    s.click(onSearchPage(GoId));
    s.idle();
    EXPECT_TRUE(waitForSearchEnd());
    EXPECT_TRUE(responsive());
    // The list was emptied and nothing could be added, so Go has no start path. That is a
    // different outcome from a search that finds nothing.
    if (!c.exists) {
        EXPECT_EQ(searchStatus(), "Nothing to do!");
    }
    closeNormally();
}

// A typed file stands for the folder it lies in: "C:\docs\a.txt" gives "+ C:\DOCS", and a file in
// the root gives the root. The first four paths lead nowhere, one of them because it goes on below
// a file.
INSTANTIATE_TEST_SUITE_P(
    Paths, TypedStartPath,
    testing::Values(TypedPath{"Missing", "C:\\nowhere", false, ""},
                    TypedPath{"MissingBelowAFile", "C:\\docs\\a.txt\\deeper", false, ""},
                    TypedPath{"UnmappedDrive", "Q:\\data", false, ""},
                    TypedPath{"UnmappedDriveRoot", "Q:\\", false, ""},
                    TypedPath{"AFile", "C:\\docs\\a.txt", true, "+ C:\\DOCS"},
                    TypedPath{"AFileInTheRoot", "C:\\top.txt", true, "+ C:\\"}),
    [](const testing::TestParamInfo<TypedPath>& info) { return info.param.label; });

// What a file manager may drop on the start paths: things outside every
// drive, gone before the drop, links that lead nowhere, folders deeper
// than the path limit (walked like any other, so kept whole).
struct DroppedPath {
    const char* label;
    // "DEEP" is a marker, not a path: the test replaces it with the file at the bottom of the
    // chain it builds. For that case added stays empty and the expected item is put together in
    // the test.
    std::string relative;  // under the session's root
    const char* added;     // the item the drop makes after Yes, or "" for none
};

class DropOnStartPaths : public Robust, public testing::WithParamInterface<DroppedPath> {};

TEST_P(DropOnStartPaths, AddsTheFolderOrNothing) {
    const DroppedPath& c = GetParam();
    s.writeFile('C', "docs/a.txt", "a");
    s.writeFile('C', "odd dir;x/b.txt", "b");
    fs::create_directories(s.root() + "/outside");
    writeAll(s.root() + "/outside/o.txt", "o");
    fs::create_symlink("nowhere", drive() + "/docs/dangling");
    std::string deep = "driveC/deep";
    // Thirty folders, folder100 to folder129, add 10 characters each. With the 7 of "C:\DEEP" the
    // folder's path is 307 characters long, beyond the limit of 260.
    for (int i = 0; i < 30; ++i) deep += "/folder" + std::to_string(100 + i);
    fs::create_directories(s.root() + "/" + deep);
    writeAll(s.root() + "/" + deep + "/d.txt", "d");
    ASSERT_TRUE(s.startShown());
    clearStartPaths();
    std::string host = s.root() + "/" + (c.relative == "DEEP" ? deep + "/d.txt" : c.relative);
    s.drop(onSearchPage(PathsId), {host});
    s.idle();
    // Tested with an if and not awaited, because a drop from outside every drive brings up no
    // question. The idle() before it gives the question time to appear.
    if (s.find(byId(SubdirQuestionId))) {
        s.type("y");
        ASSERT_TRUE(s.waitUntil([&] { return !s.find(byId(SubdirQuestionId)); }));
        s.idle();
    }
    std::vector<std::string> expected;
    if (*c.added) expected.push_back(c.added);
    if (c.relative == "DEEP") {
        std::string item = "+ C:\\DEEP";
        for (int i = 0; i < 30; ++i) item += "\\FOLDER" + std::to_string(100 + i);
        expected.push_back(item);
    }
    EXPECT_EQ(startPaths(), expected);
    EXPECT_TRUE(responsive());
    closeNormally();
}

// For a dropped path that is gone, the nearest folder still there is expected: docs for a missing
// file in it, the drive's root when neither "gone" nor "more" exists.
INSTANTIATE_TEST_SUITE_P(
    Drops, DropOnStartPaths,
    testing::Values(DroppedPath{"AFileOutsideEveryDrive", "outside/o.txt", ""},
                    DroppedPath{"AFolderOutsideEveryDrive", "outside", ""},
                    DroppedPath{"AFileGoneBeforeTheDrop", "driveC/docs/gone.txt", "+ C:\\DOCS"},
                    // Nothing of it is left but the drive.
                    DroppedPath{"AFolderGoneBeforeTheDrop", "driveC/gone/more", "+ C:\\"},
                    DroppedPath{"ADanglingLink", "driveC/docs/dangling", "+ C:\\DOCS"},
                    DroppedPath{"AFolderWithBlanksAndSemicolons", "driveC/odd dir;x", "+ C:\\ODD DIR;X"},
                    DroppedPath{"TheDriveRootItself", "driveC", "+ C:\\"},
                    DroppedPath{"AFileDeeperThanThePathLimit", "DEEP", ""}),
    [](const testing::TestParamInfo<DroppedPath>& info) { return info.param.label; });

// ---- The profile ----------------------------------------------------------

// Makes a file immutable for as long as it lives: the one way a test run
// by root can meet a profile it may not write.
class Immutable {
public:
    // applied_ remembers whether the flag was really set, so the destructor clears only what this
    // object did. Callers must ask applied() first, as setting the flag needs a privilege and a
    // file system that knows it.
    explicit Immutable(const std::string& path) : path_(path) { applied_ = set(true); }
    ~Immutable() {
        if (applied_) set(false);
    }
    bool applied() const { return applied_; }

private:
    bool set(bool on) {
        // Opening for reading is enough to change the flags, and it is the only way back: an
        // immutable file can't be opened for writing. It also works on a folder, which one of the
        // cases locks.
        int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            // Only the one bit is changed and the flags just read are written back, so other
            // attributes of the file survive both setting and clearing.
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        close(fd);
        return done;
    }
    std::string path_;
    bool applied_ = false;
};

// What a user changes in one run: the trivia question and the editor.
void changeSettings(QuillonSession& s, const std::string& editor, long dontAsk = 1) {
    ASSERT_TRUE(s.turnToPage("~Preferences"));
    s.idle();
    // A click toggles the box, so it is clicked only when its state differs from the one wanted.
    if (s.waitForWindow(byId(DontAskMeId)).dataNumber("check") != dontAsk) s.click(s.find(byId(DontAskMeId)));
    PmWindow field = s.waitForWindow(byId(EditorId));
    s.click(field);
    s.key("END");
    size_t length = s.find(field.hwnd()).dataText("text").size();
    for (size_t i = 0; i < length; ++i) s.key("BACKSPACE");
    s.type(editor);
    s.idle();
    // Both controls are read back before the test goes on. A wrong value in the profile later is
    // then a matter of storing and not of typing.
    ASSERT_EQ(s.find(byId(DontAskMeId)).dataNumber("check"), dontAsk);
    ASSERT_EQ(s.find(field.hwnd()).dataText("text"), editor);
}

void expectSettingsShown(QuillonSession& s, const std::string& editor, long dontAsk) {
    EXPECT_EQ(s.find(byId(EditorId)).dataText("text"), editor);
    EXPECT_EQ(s.find(byId(DontAskMeId)).dataNumber("check"), dontAsk);
}

struct DamagedProfile {
    const char* label;
    std::string bytes;
};

// Fixed bytes rather than random ones, so a failure can be repeated: they begin 7, 138, 13. As 131
// is odd, every run of 256 bytes contains each byte value once, NUL included.
std::string garbage() {
    std::string bytes;
    for (int i = 0; i < 5000; ++i) bytes.push_back(char((i * 131 + 7) & 0xFF));
    return bytes;
}

class DamagedProfileStart : public Robust, public testing::WithParamInterface<DamagedProfile> {};

TEST_P(DamagedProfileStart, StartsWithDefaultsKeepsTheOldBytesAndStoresThisRun) {
    const std::string& bad = GetParam().bytes;
    // Written before the first start, so the program finds the damaged file in place of a profile.
    writeAll(s.userIni(), bad);
    ASSERT_TRUE(s.startShown());
    expectSettingsShown(s, "E.EXE", 0);
    changeSettings(s, "ROBUST.EXE");
    closeNormally();

    EXPECT_EQ(s.profileText("Editor"), "ROBUST.EXE");
    EXPECT_EQ(s.profileNumber("DontAskMe"), 1);
    std::vector<std::string> aside = setAsideProfiles(s.userIni());
    if (bad.empty()) {
        EXPECT_TRUE(aside.empty()) << "an empty file holds nothing to keep";
    } else {
        // Exactly one file may be set aside, with its bytes untouched, so that what the user had
        // can still be recovered. The new settings are in a fresh profile under the old name.
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readAll(aside[0]), bad) << "the damaged file is kept as it was";
    }

    // The second start proves that the profile written by the first is readable. The number of
    // files set aside must not grow with it.
    ASSERT_TRUE(s.restartShown());
    ASSERT_TRUE(s.turnToPage("~Preferences"));
    expectSettingsShown(s, "ROBUST.EXE", 1);
    closeNormally();
    EXPECT_EQ(setAsideProfiles(s.userIni()).size(), aside.size()) << "a sound profile is not set aside";
}

// The length 16 is given because the literal's NUL belongs to SQLite's signature and would be lost
// without it. With 84 bytes of garbage the file is 100 bytes, exactly the size of a database
// header, so it starts like a database and fails further on.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedProfileStart,
    testing::Values(DamagedProfile{"Garbage", garbage()}, DamagedProfile{"Empty", ""},
                    DamagedProfile{"TextIni", "[QLN131]\nEditor=OTHER.EXE\nDontAskMe=1\n"},
                    DamagedProfile{"TruncatedDatabase", std::string("SQLite format 3\0", 16) + garbage().substr(0, 84)}),
    [](const testing::TestParamInfo<DamagedProfile>& info) { return info.param.label; });

// A database of another program where the profile should be: its table of
// the same name holds other columns.
TEST_F(Robust, AForeignDatabaseInThePlaceOfTheProfileIsSetAside) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(s.userIni().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE profile (name TEXT, data BLOB); INSERT INTO profile VALUES ('x', x'01')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The database is closed before its bytes are read, so the copy used for comparison is the
    // finished file.
    sqlite3_close(db);
    std::string before = readAll(s.userIni());
    ASSERT_TRUE(s.startShown());
    expectSettingsShown(s, "E.EXE", 0);
    changeSettings(s, "MINE.EXE");
    closeNormally();
    EXPECT_EQ(s.profileText("Editor"), "MINE.EXE");
    std::vector<std::string> aside = setAsideProfiles(s.userIni());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readAll(aside[0]), before);
}

// A sound profile holding values of the wrong shape, as another program
// or an older version may leave them.
struct OddValue {
    const char* label;
    const char* key;
    // Stored as they are under the key, with numbers low byte first: {99, 0} is 99, and {0xFF,
    // 0xFF} is -1 as a signed 16-bit number.
    std::vector<uint8_t> bytes;
    std::vector<long> uncheckedIds;  // boxes and radio buttons that must show unchecked
};

class OddStoredValue : public Robust, public testing::WithParamInterface<OddValue> {};

TEST_P(OddStoredValue, TheProgramStartsSearchesAndStoresSoundValues) {
    const OddValue& c = GetParam();
    ASSERT_TRUE(s.setProfileBytes(c.key, c.bytes));
    s.writeFile('C', "one.txt", "1");
    ASSERT_TRUE(s.startShown());
    PmWindow frame = s.mainFrame();
    // Two of the cases store a window size of -5 or of 1 << 30; the window must still come up with
    // a positive width and height.
    EXPECT_GT(frame.cx(), 0);
    EXPECT_GT(frame.cy(), 0);
    for (long id : c.uncheckedIds) EXPECT_EQ(s.find(byId(id)).dataNumber("check"), 0) << id;

    go();
    EXPECT_EQ(names(), std::vector<std::string>{"one.txt"}) << searchStatus();
    EXPECT_TRUE(responsive());
    closeNormally();
    // Checked after the program has ended: whatever was in the profile before, the flags it stores
    // must be 0 or 1.
    for (const char* flag : {"DontAskMe", "AllDrvsOnInit", "SkipCDDrvs", "SkipNetDrvs"}) {
        auto value = s.profileNumber(flag);
        EXPECT_TRUE(value == 0 || value == 1) << flag;
    }
    EXPECT_TRUE(s.profileText("Editor").has_value());
    auto position = s.profileBytes("DLGMain");
    ASSERT_TRUE(position.has_value());
    // The stored position must have its full length again, also in the case that started with only
    // 6 bytes.
    EXPECT_EQ(position->size(), 44u);

    ASSERT_TRUE(s.restartShown());
    EXPECT_TRUE(responsive());
    closeNormally();
}

// Both flag cases contain a 1 but in four bytes and in one, and the box must show unchecked: a
// value of the wrong length doesn't count. For a number out of range none of the listed radio
// buttons may be checked.
INSTANTIATE_TEST_SUITE_P(
    Values, OddStoredValue,
    testing::Values(OddValue{"FlagOfFourBytes", "DontAskMe", {1, 0, 0, 0}, {DontAskMeId}},
                    OddValue{"FlagOfOneByte", "DontAskMe", {1}, {DontAskMeId}},
                    OddValue{"PriorityOutOfRange", "ThreadPriority", {99, 0}, {3070, 3071, 3072}},
                    OddValue{"NegativePriority", "ThreadPriority", {0xFF, 0xFF}, {3070, 3071, 3072}},
                    OddValue{"DateStyleOutOfRange", "DateStyle", {7, 0}, {3074, 3075}},
                    OddValue{"EditorWithoutItsNul", "Editor", std::vector<uint8_t>(300, 'E'), {}},
                    OddValue{"EditorOfTwoStrings", "Editor", {'A', 0, 'B', 0}, {}},
                    OddValue{"PositionCutShort", "DLGMain", {0x51, 0x4D, 0x57, 0x50, 1, 0}, {}},
                    OddValue{"PositionOfNegativeSize", "DLGMain",
                             QuillonSession::windowPositionBytes(-100000, -100000, -5, -5), {}},
                    OddValue{"PositionOfHugeSize", "DLGMain",
                             QuillonSession::windowPositionBytes(50, 50, 1 << 30, 1 << 30), {}}),
    [](const testing::TestParamInfo<OddValue>& info) { return info.param.label; });

// A profile the program may not write: what it holds is shown, and the
// program ends normally without damaging it.
struct ReadOnlyCase {
    const char* label;
    // Chooses what is locked. An immutable folder refuses new, renamed and removed entries but
    // leaves the files in it writable; an immutable file refuses writes to itself. Storing thus
    // meets a different obstacle in each case.
    bool wholeFolder;
};

class ReadOnlyProfile : public Robust, public testing::WithParamInterface<ReadOnlyCase> {};

TEST_P(ReadOnlyProfile, StoredSettingsAreShownAndTheFileIsLeftWhole) {
    // The first run is made without the lock, to have the program itself write the settings that
    // the locked run must show and preserve.
    ASSERT_TRUE(s.startShown());
    changeSettings(s, "STORED.EXE");
    closeNormally();
    ASSERT_EQ(s.profileText("Editor"), "STORED.EXE");
    std::string target = GetParam().wholeFolder ? fs::path(s.userIni()).parent_path().string() : s.userIni();
    std::string before = readAll(s.userIni());
    {
        // The lock lasts to the end of this block, and its destructor also runs when an assertion
        // or the skip leaves the test early. Otherwise the session's files could not be removed.
        Immutable locked(target);
        if (!locked.applied()) GTEST_SKIP() << "this file system or process cannot make " << target << " immutable";
        ASSERT_TRUE(s.restartShown());
        ASSERT_TRUE(s.turnToPage("~Preferences"));
        expectSettingsShown(s, "STORED.EXE", 1);
        // Both values differ from the stored ones, so a write that got through would show in the
        // byte comparison below.
        changeSettings(s, "LOST.EXE", 0);
        EXPECT_TRUE(responsive());
        closeNormally();
        EXPECT_EQ(readAll(s.userIni()), before);
    }
    EXPECT_EQ(s.profileText("Editor"), "STORED.EXE");
    EXPECT_TRUE(setAsideProfiles(s.userIni()).empty());
}

INSTANTIATE_TEST_SUITE_P(Targets, ReadOnlyProfile,
                         testing::Values(ReadOnlyCase{"File", false}, ReadOnlyCase{"Folder", true}),
                         [](const testing::TestParamInfo<ReadOnlyCase>& info) { return info.param.label; });

// The disk fills just before the settings are stored: the program is not
// killed, and the settings stored before stay whole and readable.
TEST_F(Robust, ADiskFullWhileStoringKeepsThePreviousSettings) {
    ASSERT_TRUE(s.startShown());
    changeSettings(s, "EARLIER.EXE");
    closeNormally();
    ASSERT_EQ(s.profileText("Editor"), "EARLIER.EXE");
    ASSERT_EQ(s.profileNumber("DontAskMe"), 1);

    // A file-size limit is a full disk to the program: writes past it
    // fail. The signal that would kill it is ignored, as it is inherited.
    struct sigaction ignore {}, previous{};
    // An ignored signal stays ignored across fork and exec, so it is set just before the program
    // starts and put back right after. The assertion on the start waits until then, so the test
    // process doesn't keep the changed setting.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    bool started = s.restartShown();
    sigaction(SIGXFSZ, &previous, nullptr);
    ASSERT_TRUE(started);
    ASSERT_TRUE(s.turnToPage("~Preferences"));
    expectSettingsShown(s, "EARLIER.EXE", 1);
    changeSettings(s, "LATER.EXE", 0);
    // Limits the running program alone, through its pid, and only after the settings were changed,
    // so starting and typing are unaffected. The next start is a new process without the limit.
    struct rlimit full {1, 1};
    ASSERT_EQ(prlimit(s.pid(), RLIMIT_FSIZE, &full, nullptr), 0) << strerror(errno);
    closeNormally();

    auto editor = s.profileText("Editor");
    // Either the old or the new text is accepted, as long as it is whole. The restart below must
    // then show the very value read here, and no profile may have been set aside as damaged.
    EXPECT_TRUE(editor == "EARLIER.EXE" || editor == "LATER.EXE") << editor.value_or("(none)");
    ASSERT_TRUE(s.restartShown());
    ASSERT_TRUE(s.turnToPage("~Preferences"));
    EXPECT_EQ(s.find(byId(EditorId)).dataText("text"), editor.value_or("?"));
    closeNormally();
    EXPECT_TRUE(setAsideProfiles(s.userIni()).empty());
}

}  // namespace
