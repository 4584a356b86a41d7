// Reading and setting attributes, and deleting files whatever their
// attributes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "files_fixture.h"
#include "services/files/GuiFileSystem.h"

namespace {

// Checks attributes by setting them through the file services and reading them back, and with
// stat() where the host's own permissions or stamps matter. Drive() hands out the one temporary
// drive that the tests share. A test names a file relative to it, then uses os2() for the path the
// services take and host() for the path the host takes. Since the drive is shared, the tests keep
// to different file names.
const TempDrive& Drive() { return TempDrive::Instance(); }

TEST(Attributes, PlainFilesAreArchivedAndDirectoriesSaySo)
{
    Drive().writeFile("attr/plain", "x");
    Drive().makeDir("attr/dir");
    // -1 equals none of the expected values, so a query that reports success without setting flags
    // is noticed.
    GuiFileAttr flags = -1;
    ASSERT_EQ(GuiQueryAttributes(Drive().os2("attr/plain"), flags), GFR_OK);
    EXPECT_EQ(flags, GFA_ARCHIVE);
    ASSERT_EQ(GuiQueryAttributes(Drive().os2("attr/dir"), flags), GFR_OK);
    EXPECT_TRUE(flags & GFA_DIRECTORY);
    EXPECT_EQ(GuiQueryAttributes(Drive().os2("attr/none"), flags), GFR_FILE_NOT_FOUND);
}

TEST(Attributes, SetFlagsReadBack)
{
    Drive().writeFile("attr/set", "x");
    // The flags of one round must be gone in the next, so setting replaces them and does not add
    // to them. The 0 matters too: it must read back as 0, not as the archive flag that a new file
    // shows.
    const GuiFileAttr cases[] = {GFA_READONLY,
                                 GFA_HIDDEN,
                                 GFA_SYSTEM,
                                 GFA_ARCHIVE,
                                 0,
                                 GFA_READONLY | GFA_HIDDEN | GFA_SYSTEM | GFA_ARCHIVE,
                                 GFA_HIDDEN | GFA_ARCHIVE};
    for (GuiFileAttr wanted : cases) {
        ASSERT_EQ(GuiSetAttributes(Drive().os2("attr/set"), wanted), GFR_OK) << wanted;
        GuiFileAttr flags = -1;
        ASSERT_EQ(GuiQueryAttributes(Drive().os2("attr/set"), flags), GFR_OK);
        EXPECT_EQ(flags, wanted);
    }
}

TEST(Attributes, ReadOnlyTakesAwayWritePermission)
{
    Drive().writeFile("attr/ro", "x");
    ASSERT_EQ(GuiSetAttributes(Drive().os2("attr/ro"), GFA_READONLY), GFR_OK);
    struct stat st = {};
    ASSERT_EQ(stat(Drive().host("attr/ro").c_str(), &st), 0);
    // 0222 covers the write bits of owner, group and others, and read-only must clear all three.
    // Going back, only the owner's bit 0200 is required.
    EXPECT_EQ(st.st_mode & 0222, 0u);
    ASSERT_EQ(GuiSetAttributes(Drive().os2("attr/ro"), GFA_ARCHIVE), GFR_OK);
    ASSERT_EQ(stat(Drive().host("attr/ro").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & 0200, 0u);
}

TEST(Attributes, SettingKeepsTheLastWriteStamp)
{
    Drive().writeFile("attr/stamp", "x");
    struct stat before = {};
    ASSERT_EQ(stat(Drive().host("attr/stamp").c_str(), &before), 0);
    ASSERT_EQ(GuiSetAttributes(Drive().os2("attr/stamp"), GFA_HIDDEN), GFR_OK);
    struct stat after = {};
    ASSERT_EQ(stat(Drive().host("attr/stamp").c_str(), &after), 0);
    // Seconds alone would mostly agree even after a touched stamp, because the test runs so
    // quickly. The nanoseconds make the check sharp.
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST(DeleteFile, WhateverTheAttributes)
{
    const GuiFileAttr cases[] = {0, GFA_READONLY, GFA_HIDDEN, GFA_READONLY | GFA_HIDDEN | GFA_SYSTEM};
    for (GuiFileAttr flags : cases) {
        // The file is written anew in each round, because the round before has deleted it.
        Drive().writeFile("del/f", "x");
        ASSERT_EQ(GuiSetAttributes(Drive().os2("del/f"), flags), GFR_OK);
        EXPECT_EQ(GuiDeleteFile(Drive().os2("del/f")), GFR_OK) << flags;
        EXPECT_FALSE(Drive().exists("del/f")) << flags;
    }
    EXPECT_EQ(GuiDeleteFile(Drive().os2("del/none")), GFR_FILE_NOT_FOUND);
    // What cannot be deleted keeps its attributes.
    Drive().makeDir("del/dir");
    // Read-only does not stop a file from being deleted, but this is a directory and the call must
    // fail. If attributes are cleared for the attempt, they have to be back afterwards.
    ASSERT_EQ(GuiSetAttributes(Drive().os2("del/dir"), GFA_HIDDEN | GFA_READONLY), GFR_OK);
    EXPECT_NE(GuiDeleteFile(Drive().os2("del/dir")), GFR_OK);
    EXPECT_TRUE(Drive().exists("del/dir"));
    GuiFileAttr flags = 0;
    ASSERT_EQ(GuiQueryAttributes(Drive().os2("del/dir"), flags), GFR_OK);
    // The mask leaves out other flags, such as the directory flag.
    EXPECT_EQ(flags & (GFA_HIDDEN | GFA_READONLY), GFA_HIDDEN | GFA_READONLY);
}

}  // namespace
