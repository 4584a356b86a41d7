// Listings with the attribute filters the directory walk uses.
#include <gtest/gtest.h>

#include <vector>

#include "dosproc.h"
#include "files_fixture.h"
#include "services/files/GuiFileSystem.h"

namespace {

// Searches a prepared directory with different patterns and attribute flags and compares the names
// found with fixed lists. ListAll runs one whole search: the first call fills in the handle, an
// empty name ends the loop, and the close is checked. The suite set-up builds the directory once
// for the FindListing tests, which only read it. Two tests call the search functions directly, to
// watch the handle when nothing matches and after the last name. The last test checks a
// platform-wide switch that a listing changes.
std::vector<std::string> ListAll(const GuiString& pattern, GuiFileAttr flags)
{
    std::vector<std::string> names;
    GuiFindHandle* handle = nullptr;
    for (GuiString name = GuiFindFirst(pattern, flags, handle); name.length() > 0; name = GuiFindNext(handle))
        names.push_back(name.text());
    // Also runs when nothing matched: the handle is then null, and closing null is expected to
    // give GFR_OK.
    EXPECT_EQ(GuiFindClose(handle), GFR_OK);
    return names;
}

class FindListing : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const TempDrive& drive = TempDrive::Instance();
        for (const char* name : {"find/plain.txt", "find/Readonly.txt", "find/hidden.txt", "find/system.txt",
                                 "find/other.doc", "find/.dotfile"})
            drive.writeFile(name, "x");
        drive.makeDir("find/sub");
        drive.makeDir("find/hiddendir");
        // Attributes can be set only once the files and folders exist, so this comes after they
        // are made.
        ASSERT_EQ(GuiSetAttributes(drive.os2("find/Readonly.txt"), GFA_READONLY), GFR_OK);
        ASSERT_EQ(GuiSetAttributes(drive.os2("find/hidden.txt"), GFA_HIDDEN), GFR_OK);
        ASSERT_EQ(GuiSetAttributes(drive.os2("find/system.txt"), GFA_SYSTEM | GFA_ARCHIVE), GFR_OK);
        ASSERT_EQ(GuiSetAttributes(drive.os2("find/hiddendir"), GFA_HIDDEN), GFR_OK);
    }
};

TEST_F(FindListing, FiltersByAttributes)
{
    using Names = std::vector<std::string>;
    // Flags of 0 give plain and read-only files, but no hidden ones, system ones or directories.
    // With flags set, one matching bit is enough: system.txt has no hidden bit and still appears
    // for GFA_HIDDEN | GFA_SYSTEM. A leading dot counts as hidden, and hiddendir shows up in
    // neither the hidden nor the directory list. The names come sorted without regard to case, so
    // plain.txt stands before Readonly.txt.
    struct Case {
        const char* pattern;
        GuiFileAttr flags;
        Names expected;
    } cases[] = {
        {"find/*", 0, {"other.doc", "plain.txt", "Readonly.txt"}},
        {"find/*.TXT", 0, {"plain.txt", "Readonly.txt"}},
        {"find/P*", 0, {"plain.txt"}},
        {"find/*", GFA_HIDDEN | GFA_SYSTEM, {".dotfile", "hidden.txt", "system.txt"}},
        {"find/*.txt", GFA_HIDDEN | GFA_SYSTEM, {"hidden.txt", "system.txt"}},
        {"find/*", GFA_DIRECTORY, {".", "..", "sub"}},
        {"find/*", GFA_READONLY, {"Readonly.txt"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListAll(TempDrive::Instance().os2(c.pattern), c.flags), c.expected) << c.pattern << " " << c.flags;
}

TEST_F(FindListing, NothingFoundGivesNoHandle)
{
    // Starts as a non-null value, so the check below proves that the search itself cleared the
    // handle.
    GuiFindHandle* handle = reinterpret_cast<GuiFindHandle*>(1);
    GuiString name = GuiFindFirst(TempDrive::Instance().os2("find/*.none"), 0, handle);
    EXPECT_EQ(name.length(), 0);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(GuiFindClose(nullptr), GFR_OK);

    // Only directories would match the pattern, but plain files are asked.
    name = GuiFindFirst(TempDrive::Instance().os2("find/sub"), 0, handle);
    EXPECT_EQ(name.length(), 0);
    EXPECT_EQ(handle, nullptr);

    // A missing directory looks the same to the caller as a pattern without a match.
    name = GuiFindFirst(TempDrive::Instance().os2("nowhere/*"), 0, handle);
    EXPECT_EQ(name.length(), 0);
    EXPECT_EQ(handle, nullptr);
}

TEST_F(FindListing, NextAfterTheEndStaysEmpty)
{
    GuiFindHandle* handle = nullptr;
    GuiString name = GuiFindFirst(TempDrive::Instance().os2("find/P*"), 0, handle);
    ASSERT_EQ(name, GuiString("plain.txt"));
    ASSERT_NE(handle, nullptr);
    // P* matches plain.txt alone, so the list is already at its end here. Asking again must stay
    // harmless, and the handle still has to be closed.
    EXPECT_EQ(GuiFindNext(handle).length(), 0);
    EXPECT_EQ(GuiFindNext(handle).length(), 0);
    EXPECT_EQ(GuiFindClose(handle), GFR_OK);
}

TEST(HardErrors, ListingSwitchesThePopUpsOffForGood)
{
    // Switched on first, so that the false result at the end comes from the listing and not from
    // an earlier test.
    DosError(FERR_ENABLEHARDERR);
    GuiFindHandle* handle = nullptr;
    GuiFindFirst(TempDrive::Instance().os2("*"), 0, handle);
    GuiFindClose(handle);
    EXPECT_FALSE(pm_dos_hard_errors_enabled());
}

}  // namespace
