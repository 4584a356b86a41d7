// The parts of a path, the full path and the file-system name.
#include <gtest/gtest.h>

#include "files_fixture.h"
#include "services/files/GuiFileInfo.h"

namespace {

TEST(PathParts, NameExtensionAndBaseName)
{
    // The extension follows the last dot of the whole path, so "C:\A.B\C" gives "B\C" although its
    // name is just "C". The base name looks at the name alone and ends at its last dot: "x.tar.gz"
    // gives "x.tar" and ".profile" gives nothing.
    struct Case {
        const char* path;
        const char* name;
        const char* extension;
        const char* baseName;
    } cases[] = {
        {"C:\\A\\B.TXT", "B.TXT", "TXT", "B"},
        {"C:\\A.B\\C", "C", "B\\C", "C"},
        {"x.tar.gz", "x.tar.gz", "gz", "x.tar"},
        {"C:NAME", "NAME", "", "NAME"},
        {"dir/sub/file.c", "file.c", "c", "file"},
        {"C:\\DIR\\", "", "", ""},
        {"", "", "", ""},
        {".profile", ".profile", "profile", ""},
    };
    for (const Case& c : cases) {
        GuiString path(c.path);
        EXPECT_EQ(Text(GuiPathName(path)), c.name) << c.path;
        EXPECT_EQ(Text(GuiPathExtension(path)), c.extension) << c.path;
        EXPECT_EQ(Text(GuiPathBaseName(path)), c.baseName) << c.path;
    }
    EXPECT_EQ(GuiPathName(GuiString()), GuiString());
}

TEST(PathParts, DriveAndDirectoryOfFullPaths)
{
    // The drive letter comes back in upper case, while the directory keeps its separators and
    // letters as written.
    struct Case {
        const char* path;
        const char* drive;
        const char* directory;
    } cases[] = {
        {"C:\\WORK\\SUB\\FILE.TXT", "C:", "\\WORK\\SUB\\"},
        {"c:\\os2", "C:", "\\"},
        // Mixed separators: the last of either, so a new name stays in its folder.
        {"C:\\A/B\\C.TXT", "C:", "\\A/B\\"},
        {"C:/DOCS\\X.TXT", "C:", "/DOCS\\"},
        {"x:/dir/f", "X:", "/dir/"},
        {"C:\\", "C:", "\\"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(GuiPathDrive(GuiString(c.path))), c.drive) << c.path;
        EXPECT_EQ(Text(GuiPathDirectory(GuiString(c.path))), c.directory) << c.path;
    }
}

TEST(PathParts, RelativePathsGoThroughTheFullPath)
{
    // The folder has to exist before it can become the current one of X:.
    TempDrive::Instance().makeDir("rel/here");
    ASSERT_EQ(GuiSetCurrentDir(GuiString("X:"), TempDrive::Instance().os2("rel/here")), GFR_OK);
    GuiString full = GuiFullPath(GuiString("file.txt"));
    EXPECT_EQ(Text(full), "X:\\rel\\here\\file.txt");
    EXPECT_EQ(GuiPathDrive(GuiString("file.txt")), GuiString("X:"));
    EXPECT_EQ(Text(GuiPathDirectory(GuiString("file.txt"))), "\\rel\\here\\");
    // The current directory outlasts the test, so it is set back to the root for those that
    // follow.
    GuiSetCurrentDir(GuiString("X:"), GuiString("X:\\"));

    // Drive, directory and a new name give a path in the same directory.
    GuiString path("X:\\rel\\here\\old.txt");
    // The directory has a separator at both ends, so the three pieces join without adding one.
    GuiString renamed = GuiPathDrive(path) + GuiPathDirectory(path) + GuiString("new.txt");
    EXPECT_EQ(renamed, GuiString("X:\\rel\\here\\new.txt"));
}

TEST(PathParts, FullPathsLongerThan260Characters)
{
    // Thirty levels add 380 characters to "long"; with the drive prefix and "/name.txt" the path
    // comes to 396.
    std::string relative = "long";
    for (int level = 0; level < 30; ++level)
        relative += "/component_" + std::to_string(level);
    TempDrive::Instance().makeDir(relative);
    ASSERT_EQ(GuiSetCurrentDir(GuiString("X:"), TempDrive::Instance().os2(relative)), GFR_OK);
    GuiString expected = TempDrive::Instance().os2(relative + "/name.txt");
    // Makes sure the path really is past 260, or the checks below would prove nothing.
    ASSERT_GT(expected.length(), 260);
    EXPECT_EQ(GuiFullPath(GuiString("name.txt")), expected);
    EXPECT_EQ(Text(GuiPathName(GuiFullPath(GuiString("name.txt")))), "name.txt");
    GuiSetCurrentDir(GuiString("X:"), GuiString("X:\\"));
}

TEST(PathParts, UnknownDrivesGiveNothing)
{
    // Q: is not in the drive table that TempDrive sets up, and both calls answer with an empty
    // GuiString.
    EXPECT_EQ(GuiFullPath(GuiString("Q:\\nothing")), GuiString());
    EXPECT_EQ(GuiFileSystemName(GuiString("Q:\\")), GuiString());
}

TEST(FileSystemName, NamesTheDrivesFileSystem)
{
    EXPECT_EQ(GuiFileSystemName(GuiString("Y:\\")), GuiString("CDFS"));
    // Only the drive decides, in either case of the letter; the rest of the path need not exist.
    EXPECT_EQ(GuiFileSystemName(GuiString("y:\\some\\file")), GuiString("CDFS"));
    std::string local = Text(GuiFileSystemName(GuiString("X:\\")));
    // The name for X: depends on the machine running the test, so it is only required to be
    // present and different from that of Y:.
    EXPECT_FALSE(local.empty());
    EXPECT_EQ(local.find("CDFS"), std::string::npos);
}

}  // namespace
