// Desktop objects over a private drive, a recording launcher in place of
// the desktop's applications, and a trash inside the test's own folder.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dos/DosInternal.h"
#include "os2.h"

namespace {

namespace fs = std::filesystem;

// The tests put files on a mapped drive Q:, ask WinQueryObject for handles, pass those to
// WinSetObjectData or WinDestroyObject, and then look at the host file system for the result. A
// global environment builds the tree and sets the variables before the first test, and the other
// paths are built from root(). An open is seen through a shell script whose record launched()
// reads back. Drive and trash last for the whole run, so each test uses file names of its own.
std::string& root() {
    static std::string& dir = *new std::string;
    return dir;
}
std::string drive() { return root() + "/drive"; }
std::string trash() { return root() + "/data/Trash"; }
std::string opened() { return root() + "/opened.txt"; }

// GLib reads HOME and XDG_DATA_HOME once, so they are set before any test.
class PrivateDesktop : public ::testing::Environment {
public:
    void SetUp() override {
        char tmpl[] = "/tmp/quillon-objects-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root() = tmpl;
        fs::create_directories(drive() + "/Docs/Sub");
        fs::create_directories(root() + "/data");
        // The script appends its first argument as a line to the file in OPEN_RECORD and exits
        // with OPEN_EXIT, or 0 when that is unset. A test can thus make the launcher fail and
        // still see that it ran.
        std::ofstream(root() + "/launch") << "#!/bin/sh\n"
                                             "printf '%s\\n' \"$1\" >> \"$OPEN_RECORD\"\n"
                                             "exit ${OPEN_EXIT:-0}\n";
        chmod((root() + "/launch").c_str(), 0755);
        setenv("HOME", root().c_str(), 1);
        setenv("XDG_DATA_HOME", (root() + "/data").c_str(), 1);
        setenv("PM_OPEN_COMMAND", (root() + "/launch").c_str(), 1);
        setenv("OPEN_RECORD", opened().c_str(), 1);
        unsetenv("OPEN_EXIT");
        setenv("OS2_DRIVES", ("C:=/,Q:=" + drive()).c_str(), 1);
        pm::dosfile::resetFileSystemState();
    }
    void TearDown() override { fs::remove_all(root()); }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new PrivateDesktop);

class DesktopObjects : public ::testing::Test {
protected:
    // The record and the exit code outlive a test; left in place, launched() would also return the
    // lines of earlier tests.
    void SetUp() override {
        fs::remove(opened());
        unsetenv("OPEN_EXIT");
    }

    static void makeFile(const std::string& relative) { std::ofstream(drive() + "/" + relative) << "text"; }

    static std::vector<std::string> launched() {
        std::ifstream in(opened());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // Asks the Dos layer rather than the host, since a listing kept there could still show a file
    // the host no longer has. Only a successful search leaves a handle to close.
    static bool listed(const char* pattern) {
        HDIR dir = HDIR_CREATE;
        FILEFINDBUF3 found;
        ULONG count = 1;
        APIRET rc = DosFindFirst(pattern, &dir, FILE_NORMAL, &found, sizeof found, &count, FIL_STANDARD);
        if (rc == NO_ERROR) DosFindClose(dir);
        return rc == NO_ERROR;
    }
};

TEST_F(DesktopObjects, QueryGivesOneHandlePerExistingObject) {
    makeFile("Docs/notes.txt");
    HOBJECT file = WinQueryObject("Q:\\DOCS\\NOTES.TXT");
    EXPECT_NE(file, NULLHANDLE) << "paths reach us upper-cased";
    EXPECT_EQ(WinQueryObject("Q:\\Docs\\notes.txt"), file);
    EXPECT_EQ(WinQueryObject("q:/docs/notes.txt"), file) << "the same file with forward slashes";
    HOBJECT folder = WinQueryObject("Q:\\DOCS\\SUB");
    EXPECT_NE(folder, NULLHANDLE);
    EXPECT_NE(folder, file);
    HOBJECT driveRoot = WinQueryObject("Q:");
    EXPECT_NE(driveRoot, NULLHANDLE);
    EXPECT_EQ(WinQueryObject("Q:\\"), driveRoot);

    // No handle for a missing file, a missing folder, a drive that OS2_DRIVES does not map, a name
    // in angle brackets, an empty string, or a path without a drive letter, even if the host has
    // it.
    for (const char* none : {"Q:\\DOCS\\MISSING.TXT", "Q:\\NOWHERE\\NOTES.TXT", "R:\\DOCS", "<WP_DESKTOP>", "",
                             "DOCS\\NOTES.TXT", "/tmp"})
        EXPECT_EQ(WinQueryObject(none), NULLHANDLE) << none;
    EXPECT_EQ(WinQueryObject(nullptr), NULLHANDLE);
}

TEST_F(DesktopObjects, OpenHandsTheUriToTheLauncher) {
    makeFile("Docs/two words.txt");
    HOBJECT file = WinQueryObject("Q:\\DOCS\\TWO WORDS.TXT");
    HOBJECT folder = WinQueryObject("Q:\\DOCS");
    ASSERT_NE(file, NULLHANDLE);
    ASSERT_NE(folder, NULLHANDLE);
    EXPECT_TRUE(WinSetObjectData(folder, "OPEN=DEFAULT"));
    EXPECT_TRUE(WinSetObjectData(file, "OPEN=DEFAULT;"));
    // The record keeps the order of the calls, folder first. The space must arrive as %20, and the
    // names in their case on disk, not in the upper case of the query.
    EXPECT_EQ(launched(),
              (std::vector<std::string>{"file://" + drive() + "/Docs", "file://" + drive() + "/Docs/two%20words.txt"}));
}

TEST_F(DesktopObjects, OpenFailures) {
    makeFile("Docs/gone.txt");
    makeFile("Docs/kept.txt");
    HOBJECT gone = WinQueryObject("Q:\\DOCS\\GONE.TXT");
    HOBJECT kept = WinQueryObject("Q:\\DOCS\\KEPT.TXT");
    ASSERT_NE(gone, NULLHANDLE);
    ASSERT_NE(kept, NULLHANDLE);
    fs::remove(drive() + "/Docs/gone.txt");

    EXPECT_FALSE(WinSetObjectData(gone, "OPEN=DEFAULT")) << "the file went after the query";
    EXPECT_FALSE(WinSetObjectData(kept, "OPEN=SETTINGS"));
    EXPECT_FALSE(WinSetObjectData(kept, "TITLE=New"));
    EXPECT_FALSE(WinSetObjectData(kept, "OPEN"));
    EXPECT_FALSE(WinSetObjectData(kept, nullptr));
    EXPECT_FALSE(WinSetObjectData(0x1234, "OPEN=DEFAULT"));
    // The refusals above must come before the launcher is started, so there is no record file and
    // launched() gives an empty list.
    EXPECT_TRUE(launched().empty());

    setenv("OPEN_EXIT", "3", 1);
    EXPECT_FALSE(WinSetObjectData(kept, "OPEN=DEFAULT")) << "the launcher failed";
    // One line shows that the launcher did run, so the FALSE stems from its exit code 3.
    EXPECT_EQ(launched().size(), 1u);
}

TEST_F(DesktopObjects, DestroyMovesToTheTrash) {
    makeFile("Docs/old.txt");
    fs::create_directories(drive() + "/Docs/OldDir");
    // Looking before the destroy gives the Dos layer a chance to remember the file; without it the
    // later check would prove little.
    ASSERT_TRUE(listed("Q:\\DOCS\\OLD.TXT"));
    HOBJECT file = WinQueryObject("Q:\\DOCS\\OLD.TXT");
    HOBJECT folder = WinQueryObject("Q:\\DOCS\\OLDDIR");
    ASSERT_NE(file, NULLHANDLE);
    ASSERT_NE(folder, NULLHANDLE);

    EXPECT_TRUE(WinDestroyObject(file));
    EXPECT_FALSE(fs::exists(drive() + "/Docs/old.txt"));
    EXPECT_TRUE(fs::exists(trash() + "/files/old.txt"));
    EXPECT_TRUE(fs::exists(trash() + "/info/old.txt.trashinfo"));
    EXPECT_FALSE(listed("Q:\\DOCS\\OLD.TXT")) << "the listing must not keep the trashed file";
    EXPECT_FALSE(WinDestroyObject(file)) << "the handle is gone with its object";
    EXPECT_FALSE(WinSetObjectData(file, "OPEN=DEFAULT"));

    EXPECT_TRUE(WinDestroyObject(folder));
    EXPECT_FALSE(fs::exists(drive() + "/Docs/OldDir"));
    EXPECT_TRUE(fs::is_directory(trash() + "/files/OldDir"));
}

TEST_F(DesktopObjects, DestroyWithoutTrashKeepsTheFile) {
    makeFile("Docs/stays.txt");
    HOBJECT file = WinQueryObject("Q:\\DOCS\\STAYS.TXT");
    ASSERT_NE(file, NULLHANDLE);
    // A trash that cannot be made: its place holds a plain file.
    fs::remove_all(trash());
    std::ofstream(trash()) << "not a folder";
    EXPECT_FALSE(WinDestroyObject(file));
    EXPECT_TRUE(fs::exists(drive() + "/Docs/stays.txt"));
    // With the plain file out of the way the trash can be made again, which the last destroy
    // needs.
    fs::remove(trash());

    EXPECT_FALSE(WinDestroyObject(0x777)) << "unknown handle";
    EXPECT_TRUE(WinDestroyObject(file)) << "the handle stays usable after a failure";
}

}  // namespace
