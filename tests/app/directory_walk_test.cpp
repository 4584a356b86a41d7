/*
 * Runs the program's directory walk over a generated tree on drive X: and checks what reaches the
 * sink: order, columns, criteria, progress and the result code. A global object makes the tree's
 * folder and sets the drive map before any test runs, and the fixture fills it once. Each test
 * sets the program-wide settings, calls appWalk with a recording sink and compares what was
 * recorded; hooks in the sink stop the walk, refuse a result or delete a file midway. Some tests
 * add folders of their own to the shared tree, which later walks from its root would also meet.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/DirectoryWalk.h"
#include "../dos/host_limits_fixture.h"

namespace {

// Drive X: is a fresh tree for the whole test program, set before the
// first platform call.
struct WalkTree {
    std::string root;
    // mkdtemp fills in the X's in place, so the pattern is a local array. C: maps to the host's
    // root folder, X: to the new folder.
    WalkTree() {
        char pattern[] = "/tmp/quillon-walk-XXXXXX";
        root = mkdtemp(pattern);
        std::string drives = "C:=/,X:=" + root;
        setenv("OS2_DRIVES", drives.c_str(), 1);
    }
    ~WalkTree() { std::filesystem::remove_all(root); }
    // Makes missing parent folders first. The stream is a temporary that closes at the end of its
    // statement, so the content is on disk before a walk looks at the size.
    void file(const std::string& relative, const std::string& content = "x") const {
        std::filesystem::create_directories(std::filesystem::path(root + "/" + relative).parent_path());
        std::ofstream(root + "/" + relative) << content;
    }
    std::string host(const std::string& relative) const { return root + "/" + relative; }
};
WalkTree tree;

// Keeps everything the walk reports, and lets a test step in at each match.
struct Recorder : WalkSink {
    std::vector<WalkMatch> matches;
    std::vector<std::string> progress_;
    // Its answer goes back to the walk: false refuses the match. Without a hook every match is
    // accepted.
    std::function<bool(const WalkMatch&)> onMatch;
    bool addMatch(const WalkMatch& match) override {
        // Stored before the hook is asked, so a refused match is still in the list: one refusal at
        // the start leaves one entry.
        matches.push_back(match);
        return onMatch ? onMatch(match) : true;
    }
    void progress(const GuiString& text) override { progress_.push_back(text.text()); }
    std::vector<std::string> paths() const {
        std::vector<std::string> out;
        for (const auto& m : matches) out.push_back(m.fullPath.text());
        return out;
    }
};

class DirectoryWalkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tree.file("b.txt", "0123456789");
        tree.file("A.TXT");
        tree.file("ro.txt");
        // No write permission for anyone, which the walk is to show as the R attribute.
        chmod(tree.host("ro.txt").c_str(), 0444);
        tree.file(".hidden.txt");
        tree.file("notes.doc");
        tree.file("ea.txt");
        // An ASCII EA: type word 0xFFFD, length 5, "hello".
        const unsigned char value[] = {0xFD, 0xFF, 5, 0, 'h', 'e', 'l', 'l', 'o'};
        // The two numbers are stored low byte first, so the value has 2 + 2 + 5 = 9 bytes. The
        // folder's file system has to accept user attributes, or the tests on EA sizes find none.
        setxattr(tree.host("ea.txt").c_str(), "user.NOTE", value, sizeof value, 0);
        tree.file("sub/c.txt");
        tree.file("sub/deeper/d.txt");
        tree.file(".dotdir/e.txt");
    }
    // The settings and the count are program-wide, so what one test changes would otherwise reach
    // the next.
    void SetUp() override {
        appSettingsAtStart();
        appSettingsReset();
        AppSettings.FoundCount = 0;
    }
    void TearDown() override { appFreeDragNames(); }
};

// Seven files fit: notes.doc does not match, and .dotdir\e.txt is missing because that folder is
// not entered. A.TXT shows that case does not count in the pattern. The walk covers the whole
// drive, so this test has to stay ahead of those that add the gone, many and deep folders.
TEST_F(DirectoryWalkTest, OrderIsFilesThenHiddenThenSubtreesDepthFirst) {
    Recorder sink;
    EXPECT_EQ(appWalk("X:\\", "*.txt", sink), WalkComplete);
    std::vector<std::string> expected = {"X:\\A.TXT",  "X:\\b.txt",          "X:\\ea.txt",
                                         "X:\\ro.txt", "X:\\.hidden.txt",    "X:\\sub\\c.txt",
                                         "X:\\sub\\deeper\\d.txt"};
    EXPECT_EQ(sink.paths(), expected);
    EXPECT_EQ(AppSettings.FoundCount, 7);
}

TEST_F(DirectoryWalkTest, ColumnsCarryAttributesSizesAndEaSizes) {
    Recorder sink;
    appWalk("X:\\", "*.txt", sink);
    for (const auto& m : sink.matches) {
        std::string name = m.name.text();
        if (name == "ro.txt") {
            // The four places stand for attributes, with an underscore for one that is not set.
            EXPECT_STREQ(m.attributes.text(), "R__A");
        }
        if (name == ".hidden.txt") {
            EXPECT_STREQ(m.attributes.text(), "__HA");
        }
        if (name == "b.txt") {
            EXPECT_STREQ(m.attributes.text(), "___A");
            EXPECT_EQ(m.size, 10);
            EXPECT_STREQ(m.eaSize.text(), "0");
        }
        if (name == "ea.txt") {
            EXPECT_GT(atoi(m.eaSize.text()), 0) << m.eaSize.text();
        }
        EXPECT_GE(m.year, 2020);
    }
}

TEST_F(DirectoryWalkTest, WithoutSubdirectoriesOnlyTheTopLevel) {
    AppSettings.IncludeSubdirs = 0;
    Recorder sink;
    EXPECT_EQ(appWalk("X:\\", "*.txt", sink), WalkComplete);
    EXPECT_EQ(sink.matches.size(), 5u);
}

// Five files at the top and two below match the pattern, but only ea.txt has an extended
// attribute. It is neither read-only nor hidden and still passes, so 2 does not ask for those
// attributes.
TEST_F(DirectoryWalkTest, CriteriaFilterAndEaTriState) {
    AppSettings.Criteria.AttrCheck = 1;
    AppSettings.Criteria.AttrReadOnly = 2;
    AppSettings.Criteria.AttrHidden = 2;
    AppSettings.Criteria.AttrEA = 1;  // only files with EAs
    Recorder sink;
    appWalk("X:\\", "*.txt", sink);
    ASSERT_EQ(sink.matches.size(), 1u);
    EXPECT_STREQ(sink.matches[0].name.text(), "ea.txt");
}

TEST_F(DirectoryWalkTest, StopAfterTheFirstMatchEndsEveryLevel) {
    Recorder sink;
    // Returning true keeps this apart from a refusal: the flag alone has to end the walk, with
    // WalkStopped and not WalkFailed, though six more files match.
    sink.onMatch = [](const WalkMatch&) {
        AppSettings.StopRequested = 1;
        return true;
    };
    EXPECT_EQ(appWalk("X:\\", "*.txt", sink), WalkStopped);
    EXPECT_EQ(sink.matches.size(), 1u);
    AppSettings.StopRequested = 0;
}

TEST_F(DirectoryWalkTest, ProgressCountsWhatWasFound) {
    Recorder sink;
    appWalk("X:\\sub\\", "*.txt", sink);
    // Has to be an ASSERT, since back() on an empty vector is undefined. The last text names the
    // deepest folder and the count for c.txt and d.txt together.
    ASSERT_FALSE(sink.progress_.empty());
    EXPECT_NE(sink.progress_.back().find("2 - "), std::string::npos);
    EXPECT_NE(sink.progress_.back().find("X:\\sub\\deeper\\"), std::string::npos);
}

// Two ways a match can go wrong. A sink that refuses ends the walk with WalkFailed at the first
// match. A file deleted after the walk began, here b.txt while a.txt is being added, is dropped
// and the walk still completes.
TEST_F(DirectoryWalkTest, RefusedResultFailsButAVanishedFileIsLeftOut) {
    Recorder refusing;
    refusing.onMatch = [](const WalkMatch&) { return false; };
    EXPECT_EQ(appWalk("X:\\", "*.txt", refusing), WalkFailed);
    EXPECT_EQ(refusing.matches.size(), 1u);

    tree.file("gone/a.txt");
    tree.file("gone/b.txt");
    Recorder deleting;
    deleting.onMatch = [](const WalkMatch&) {
        std::filesystem::remove(tree.host("gone/b.txt"));
        return true;
    };
    EXPECT_EQ(appWalk("X:\\gone\\", "*.txt", deleting), WalkComplete);
    ASSERT_EQ(deleting.matches.size(), 1u);
    EXPECT_EQ(deleting.paths(), std::vector<std::string>{"X:\\gone\\a.txt"});
}

TEST_F(DirectoryWalkTest, MissingDirectoryFindsNothing) {
    Recorder sink;
    EXPECT_EQ(appWalk("X:\\nowhere\\", "*", sink), WalkComplete);
    EXPECT_TRUE(sink.matches.empty());
}

// Out of descriptors is no empty folder: the walk still lists everything.
TEST_F(DirectoryWalkTest, NoDescriptorToSpareStillFindsEveryFile) {
    // Six folders with four files each give the 24 expected below. None lies directly in many, so
    // each file needs a subfolder to be opened.
    for (int d = 0; d < 6; ++d)
        for (int f = 0; f < 4; ++f) tree.file("many/d" + std::to_string(d) + "/f" + std::to_string(f) + ".txt");
    Recorder before;
    ASSERT_EQ(appWalk("X:\\sub\\", "*", before), WalkComplete);
    Recorder sink;
    SHORT result;
    {
        // Exists only for the one walk; the result is carried out of the block and checked
        // afterwards.
        NoSpareDescriptors exhausted;
        result = appWalk("X:\\many\\", "*.txt", sink);
    }
    EXPECT_EQ(result, WalkComplete);
    EXPECT_EQ(sink.matches.size(), 24u);
}

// A folder too deep for the host to name is reported once the rest of the
// tree has been walked, not skipped as if it held nothing.
TEST_F(DirectoryWalkTest, FolderTooDeepForTheHostFailsTheWalkAfterTheRest) {
    tree.file("deep/a.txt");
    tree.file("deep/zz/z.txt");
    // The file in the chain does not appear in the expected list. What is checked is that the walk
    // says WalkFailed and still delivers both files it can reach.
    DeepChain chain(tree.host("deep"), "lost.txt");
    Recorder sink;
    EXPECT_EQ(appWalk("X:\\deep\\", "*.txt", sink), WalkFailed);
    EXPECT_EQ(sink.paths(), (std::vector<std::string>{"X:\\deep\\a.txt", "X:\\deep\\zz\\z.txt"}));
}

}  // namespace
