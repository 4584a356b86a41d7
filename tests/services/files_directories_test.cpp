// Directories, the current drive and directory, drives, temporary files
// and file size, on the temporary drive X:.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "files_fixture.h"
#include "services/files/GuiFileSystem.h"

namespace {

// Drives the directory, drive and temporary file services on the shared drive X: and checks the
// outcome with std::filesystem on the host side. The current drive and directory are state that
// outlives a single test, so tests that change them go back to the root of X: when they are done.
// Q: stands for a drive that does not exist. Failing calls are checked for side effects as well as
// for their result.
const TempDrive& Drive() { return TempDrive::Instance(); }

TEST(EnsureDir, ByWhatThePathHolds)
{
    Drive().writeFile("ensure/file", "x");
    Drive().makeDir("ensure/dir");
    // A file in the way is an error, while a directory already there is a success. Only the last
    // level is created, so a missing parent fails; GuiMakePath is the call that makes all levels.
    EXPECT_EQ(GuiEnsureDir(Drive().os2("ensure/file")), GFR_EXISTS);
    EXPECT_EQ(GuiEnsureDir(Drive().os2("ensure/dir")), GFR_OK);
    EXPECT_EQ(GuiEnsureDir(Drive().os2("ensure/new")), GFR_OK);
    EXPECT_TRUE(std::filesystem::is_directory(Drive().host("ensure/new")));
    EXPECT_EQ(GuiEnsureDir(Drive().os2("ensure/missing/new")), GFR_FILE_NOT_FOUND);
}

TEST(MakePath, CreatesEveryLevelAndNormalisesSeparators)
{
    GuiString path("X:/made/a\\b/c");
    EXPECT_EQ(GuiMakePath(path), GFR_OK);
    // The path is changed in place: the caller gets it back with backslashes throughout.
    EXPECT_EQ(path, GuiString("X:\\made\\a\\b\\c"));
    EXPECT_TRUE(std::filesystem::is_directory(Drive().host("made/a/b/c")));
    // Again: every level is there already.
    EXPECT_EQ(GuiMakePath(path), GFR_OK);
}

TEST(MakePath, StopsAtALevelThatIsAFile)
{
    Drive().writeFile("blocked/file", "x");
    GuiString path("X:\\blocked\\file\\deeper\\deepest");
    // The walk meets a file at the second level and must stop there, with that file left as it
    // was.
    EXPECT_EQ(GuiMakePath(path), GFR_EXISTS);
    EXPECT_TRUE(std::filesystem::is_regular_file(Drive().host("blocked/file")));
}

TEST(RemoveDir, OnlyEmptyDirectories)
{
    Drive().writeFile("rmdir/full/f", "x");
    Drive().makeDir("rmdir/empty");
    // The directory must be refused while it holds a file, and that file must still be there
    // afterwards.
    EXPECT_EQ(GuiRemoveDir(Drive().os2("rmdir/full")), GFR_ACCESS_DENIED);
    EXPECT_TRUE(Drive().exists("rmdir/full/f"));
    EXPECT_EQ(GuiRemoveDir(Drive().os2("rmdir/empty")), GFR_OK);
    EXPECT_FALSE(Drive().exists("rmdir/empty"));
    EXPECT_NE(GuiRemoveDir(Drive().os2("rmdir/never")), GFR_OK);
}

TEST(RemoveTree, RemovesEverythingBelowButNotWhatLinksPointAt)
{
    Drive().writeFile("outside/keep.txt", "keep");
    Drive().writeFile("tree/a.txt", "1");
    Drive().writeFile("tree/sub/b.txt", "2");
    Drive().writeFile("tree/sub/deeper/c.txt", "3");
    Drive().writeFile("tree/.hidden", "4");
    Drive().writeFile("tree/sub/ro.txt", "5");
    // Removal has to cope with a read-only file, and with hidden and system entries that a plain
    // directory search would pass over.
    ASSERT_EQ(GuiSetAttributes(Drive().os2("tree/sub/ro.txt"), GFA_READONLY), GFR_OK);
    ASSERT_EQ(GuiSetAttributes(Drive().os2("tree/a.txt"), GFA_SYSTEM | GFA_HIDDEN), GFR_OK);
    // The link itself has to go, but must not be followed. Walking into it as a directory would
    // delete outside/keep.txt, which is checked at the end.
    std::filesystem::create_directory_symlink(Drive().host("outside"), Drive().host("tree/link"));
    Drive().writeFile("tree/.cache/inner.txt", "6");
    Drive().makeDir("tree/hiddendir/empty");
    ASSERT_EQ(GuiSetAttributes(Drive().os2("tree/hiddendir"), GFA_HIDDEN | GFA_SYSTEM), GFR_OK);
    // A pipe is neither a regular file nor a directory. If the walk skipped it, tree/sub would not
    // be empty and could not be removed.
    ASSERT_EQ(mkfifo(Drive().host("tree/sub/pipe").c_str(), 0644), 0);

    EXPECT_EQ(GuiRemoveTree(Drive().os2("tree")), GFR_OK);
    EXPECT_FALSE(Drive().exists("tree"));
    EXPECT_TRUE(Drive().exists("outside/keep.txt"));
}

TEST(RemoveTree, PathsLongerThan260Characters)
{
    std::string relative = "deep";
    // Levels 0 to 9 add 12 characters each and levels 10 to 29 add 13, so relative grows to 4 +
    // 120 + 260 = 384 characters.
    for (int level = 0; level < 30; ++level)
        relative += "/level_" + std::to_string(level) + "_dir";
    GuiString path = Drive().os2(relative);
    ASSERT_GT(path.length(), 260);
    EXPECT_EQ(GuiMakePath(path), GFR_OK);
    ASSERT_TRUE(std::filesystem::is_directory(Drive().host(relative)));
    // A file at the very bottom makes the removal work at the full path length, not just on empty
    // directories.
    Drive().writeFile(relative + "/leaf.txt", "x");
    EXPECT_EQ(GuiRemoveTree(Drive().os2("deep")), GFR_OK);
    EXPECT_FALSE(Drive().exists("deep"));
}

TEST(RemoveTree, MissingDirectoryFails)
{
    EXPECT_NE(GuiRemoveTree(Drive().os2("no-such-tree")), GFR_OK);
}

TEST(CurrentDirectory, SetAndQuery)
{
    Drive().makeDir("cur/sub");
    ASSERT_EQ(GuiSetCurrentDir(GuiString("X:"), Drive().os2("cur/sub")), GFR_OK);
    EXPECT_EQ(GuiQueryCurrentDrive(), GuiString("X:"));
    // The drive is asked for in lower case, but the answer carries the upper-case letter.
    std::string current = Text(GuiQueryCurrentDir(GuiString("x:")));
    EXPECT_EQ(current, "X:\\cur\\sub");

    ASSERT_EQ(GuiSetCurrentDir(GuiString("X:"), GuiString("X:\\")), GFR_OK);
    // The root keeps its trailing backslash, while a subdirectory is reported without one.
    EXPECT_EQ(GuiQueryCurrentDir(GuiString("X:")), GuiString("X:\\"));

    EXPECT_NE(GuiSetCurrentDir(GuiString("X:"), Drive().os2("cur/none")), GFR_OK);
    EXPECT_NE(GuiSetDrive(GuiString("Q:")), GFR_OK);
    // Neither failed call may have moved the current drive.
    EXPECT_EQ(GuiQueryCurrentDrive(), GuiString("X:"));
    EXPECT_EQ(GuiQueryCurrentDir(GuiString("Q:")), GuiString());
}

TEST(Drives, LettersOfTheDriveTable)
{
    // The letters come back as one string without separators, in alphabetical order.
    EXPECT_EQ(GuiQueryDrives(), GuiString("CXY"));
    ULONG total = 0, available = 0;
    ASSERT_EQ(GuiQueryDiskSpace(GuiString("X:\\"), total, available), GFR_OK);
    EXPECT_GT(total, 0u);
    EXPECT_LE(available, total);
    // Volumes of 4 GB and more report the largest 32-bit count rather
    // than a wrapped one.
    std::filesystem::space_info host = std::filesystem::space(Drive().root());
    // A volume of 5 GiB, for example, would wrap to 1 GiB in 32 bits, so it has to report
    // 0xFFFFFFFF instead.
    if (host.capacity >= 0x100000000ull)
        EXPECT_EQ(total, 0xFFFFFFFFu);
    else
        EXPECT_EQ(total, host.capacity);
    ULONG untouched = 77;
    // The same variable is passed for both results, so one check covers both staying unwritten.
    EXPECT_NE(GuiQueryDiskSpace(GuiString("Q:\\"), untouched, untouched), GFR_OK);
    EXPECT_EQ(untouched, 77u);
}

TEST(Drives, VolumeLabelsLongerThanElevenAreRefused)
{
    EXPECT_EQ(GuiSetVolumeLabel(GuiString("X:"), GuiString("TWELVE_CHARS")), GFR_FAILED);
    EXPECT_EQ(GuiQueryVolumeLabel(GuiString("Q:")), GuiString());
}

TEST(TempFileName, TakesTheFirstFreeNumber)
{
    Drive().makeDir("temp");
    ASSERT_EQ(GuiSetCurrentDir(GuiString("X:"), Drive().os2("temp")), GFR_OK);
    // With number 0000 taken the search must go on to 0001. The names carry no directory, so the
    // current directory has to be set to X:\temp first.
    Drive().writeFile("temp/tmp~0000.tmp", "taken");
    GuiString name = GuiTempFileName();
    EXPECT_EQ(name, GuiString("tmp~0001.tmp"));
    EXPECT_TRUE(std::filesystem::is_regular_file(Drive().host("temp/tmp~0001.tmp")));
    EXPECT_EQ(std::filesystem::file_size(Drive().host("temp/tmp~0001.tmp")), 0u);
    GuiFileAttr flags = 0;
    ASSERT_EQ(GuiQueryAttributes(Drive().os2("temp/tmp~0001.tmp"), flags), GFR_OK);
    EXPECT_TRUE(flags & GFA_HIDDEN);
    // The first call has created its file and not just proposed a name, so the second call moves
    // on to 0002.
    EXPECT_EQ(GuiTempFileName(), GuiString("tmp~0002.tmp"));
    // The current directory is shared by the whole process, so it goes back to the root for the
    // tests that follow.
    GuiSetCurrentDir(GuiString("X:"), GuiString("X:\\"));
}

TEST(SetFileSize, GrowsAndCuts)
{
    Drive().writeFile("size/f", "0123456789");
    // The ten bytes are cut to 4 first and then grown to 100, so both directions are tried on one
    // file.
    EXPECT_EQ(GuiSetFileSize(Drive().os2("size/f"), 4), GFR_OK);
    EXPECT_EQ(std::filesystem::file_size(Drive().host("size/f")), 4u);
    EXPECT_EQ(GuiSetFileSize(Drive().os2("size/f"), 100), GFR_OK);
    EXPECT_EQ(std::filesystem::file_size(Drive().host("size/f")), 100u);
    EXPECT_NE(GuiSetFileSize(Drive().os2("size/none"), 1), GFR_OK);
    // Setting the size of a missing file must not create it.
    EXPECT_FALSE(Drive().exists("size/none"));
}

}  // namespace
