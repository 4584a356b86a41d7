// Size, existence, copying and renaming.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "files_fixture.h"
#include "services/files/GuiFileInfo.h"

namespace {

// Checks file size, existence, renaming and copying by calling the services with drive paths and
// then looking at the result through host paths. Content() reads a file back whole, so the tests
// can show that a refused operation left both source and target as they were. Extended attributes
// are written before a rename or copy and read afterwards, to show that they travel with the file.
// Within a test the steps build on each other, so their order matters.
const TempDrive& Drive() { return TempDrive::Instance(); }

std::string Content(const std::string& relative)
{
    std::ifstream in(Drive().host(relative), std::ios::binary);
    // A file that cannot be opened gives an empty string, just like an empty file. Where absence
    // matters, the tests ask exists() instead.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(FileSize, CountsBytesStillInAStreamBuffer)
{
    Drive().makeDir("size");
    FILE* out = std::fopen(Drive().host("size/buffered").c_str(), "w");
    ASSERT_NE(out, nullptr);
    // The text is neither flushed nor closed yet, so it may still be in the stdio buffer of this
    // process. The size must be 12 all the same.
    std::fputs("twelve bytes", out);
    ULONG size = 0;
    EXPECT_EQ(GuiFileSize(Drive().os2("size/buffered"), size), GFR_OK);
    EXPECT_EQ(size, 12u);
    std::fclose(out);

    // The 5 must survive the failed call: size is written on success only.
    size = 5;
    EXPECT_EQ(GuiFileSize(Drive().os2("size/none"), size), GFR_FILE_NOT_FOUND);
    EXPECT_EQ(size, 5u);
}

TEST(FileExists, FilesAndDirectories)
{
    Drive().writeFile("exists/f", "x");
    EXPECT_TRUE(GuiFileExists(Drive().os2("exists/f")));
    EXPECT_TRUE(GuiFileExists(Drive().os2("exists")));
    // The file was created in lower case, so this finds it only if names are matched without
    // regard to case.
    EXPECT_TRUE(GuiFileExists(GuiString("X:\\EXISTS\\F")));
    EXPECT_FALSE(GuiFileExists(Drive().os2("exists/none")));
    EXPECT_FALSE(GuiFileExists(GuiString()));
}

TEST(RenameFile, NeverOverwrites)
{
    Drive().writeFile("ren/a", "A");
    Drive().writeFile("ren/b", "B");
    // The host's own rename() would replace the target silently, so the service has to refuse an
    // existing one itself.
    EXPECT_EQ(GuiRenameFile(Drive().os2("ren/a"), Drive().os2("ren/b")), GFR_ACCESS_DENIED);
    EXPECT_EQ(Content("ren/a"), "A");
    EXPECT_EQ(Content("ren/b"), "B");

    EXPECT_EQ(GuiRenameFile(Drive().os2("ren/a"), Drive().os2("ren/c")), GFR_OK);
    EXPECT_FALSE(Drive().exists("ren/a"));
    EXPECT_EQ(Content("ren/c"), "A");

    EXPECT_EQ(GuiRenameFile(Drive().os2("ren/none"), Drive().os2("ren/d")), GFR_FILE_NOT_FOUND);
}

TEST(RenameFile, KeepsTheEasAndTakesANewLongName)
{
    Drive().writeFile("ren2/old.txt", "x");
    // .TYPE is written under the old name and read under the new one. .LONGNAME is written by the
    // test after the rename.
    ASSERT_EQ(GuiWriteEaString(Drive().os2("ren2/old.txt"), GuiString(".TYPE"), GuiString("Plain Text")), GFR_OK);
    ASSERT_EQ(GuiRenameFile(Drive().os2("ren2/old.txt"), Drive().os2("ren2/New Name.txt")), GFR_OK);
    GuiString renamed = Drive().os2("ren2/New Name.txt");
    ASSERT_EQ(GuiWriteEaString(renamed, GuiString(".LONGNAME"), GuiString("New Name.txt")), GFR_OK);
    EXPECT_EQ(GuiReadEaString(renamed, GuiString(".TYPE")), GuiString("Plain Text"));
    EXPECT_EQ(GuiReadEaString(renamed, GuiString(".LONGNAME")), GuiString("New Name.txt"));
}

TEST(CopyFile, ByTheCopyFlags)
{
    Drive().writeFile("copy/src", "source");
    ASSERT_EQ(GuiWriteEaLong(Drive().os2("copy/src"), GuiString("L"), 42), GFR_OK);
    EXPECT_EQ(GuiCopyFile(Drive().os2("copy/src"), Drive().os2("copy/dst"), 0), GFR_OK);
    EXPECT_EQ(Content("copy/dst"), "source");
    int32_t l = 0;
    EXPECT_EQ(GuiReadEaLong(Drive().os2("copy/dst"), GuiString("L"), l), GFR_OK);
    EXPECT_EQ(l, 42);

    Drive().writeFile("copy/other", "other");
    // With no flag an existing target is refused. GCF_REPLACE then makes it "source", and
    // GCF_APPEND adds the source once more, which gives "sourcesource". The last check needs the
    // replacing step before it.
    EXPECT_EQ(GuiCopyFile(Drive().os2("copy/src"), Drive().os2("copy/other"), 0), GFR_EXISTS);
    EXPECT_EQ(Content("copy/other"), "other");
    EXPECT_EQ(GuiCopyFile(Drive().os2("copy/src"), Drive().os2("copy/other"), GCF_REPLACE), GFR_OK);
    EXPECT_EQ(Content("copy/other"), "source");
    EXPECT_EQ(GuiCopyFile(Drive().os2("copy/src"), Drive().os2("copy/other"), GCF_APPEND), GFR_OK);
    EXPECT_EQ(Content("copy/other"), "sourcesource");

    EXPECT_NE(GuiCopyFile(Drive().os2("copy/none"), Drive().os2("copy/x"), 0), GFR_OK);
    // A copy that fails for want of a source must not leave an empty target behind.
    EXPECT_FALSE(Drive().exists("copy/x"));
}

}  // namespace
