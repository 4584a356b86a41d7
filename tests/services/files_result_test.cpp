// The two vocabularies shared with the application: attribute flags and
// file result codes.
#include <gtest/gtest.h>

#include "dosfile.h"
#include "services/files/GuiFileSystem.h"

namespace {

// Fixes the translation between the application's values and the platform's: attribute flags in
// both directions, result codes from the platform only. Both tests walk a table of pairs and need
// no files or drives.
TEST(FileAttributeFlags, ReverseThePlatformBits)
{
    // Each row is checked both ways, so no flag may be lost or shared. 31 is 1 + 2 + 4 + 8 + 16,
    // all five flags at once.
    struct Case {
        GuiFileAttr framework;
        ULONG platform;
    } cases[] = {
        {GFA_ARCHIVE, FILE_ARCHIVED}, {GFA_DIRECTORY, FILE_DIRECTORY}, {GFA_SYSTEM, FILE_SYSTEM},
        {GFA_HIDDEN, FILE_HIDDEN},    {GFA_READONLY, FILE_READONLY},   {0, 0},
        {GFA_HIDDEN | GFA_SYSTEM, FILE_HIDDEN | FILE_SYSTEM},
        {31, FILE_ARCHIVED | FILE_DIRECTORY | FILE_SYSTEM | FILE_HIDDEN | FILE_READONLY},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GuiAttrToPlatform(c.framework), c.platform) << c.framework;
        EXPECT_EQ(GuiAttrFromPlatform(c.platform), c.framework) << c.framework;
    }
    // A platform bit without a counterpart, here 0x40, is dropped and does not disturb the others.
    EXPECT_EQ(GuiAttrFromPlatform(0x40 | FILE_READONLY), GFA_READONLY);
}

TEST(FileResultCodes, TranslateEveryPlatformCode)
{
    // Several platform codes share one result, such as the sharing errors and ERROR_DIRECTORY with
    // GFR_ACCESS_DENIED, so the translation cannot be reversed. Codes without a result of their
    // own become GFR_FAILED.
    struct Case {
        APIRET platform;
        GuiFileResult expected;
    } cases[] = {
        {NO_ERROR, GFR_OK},
        {ERROR_FILE_NOT_FOUND, GFR_FILE_NOT_FOUND},
        {ERROR_PATH_NOT_FOUND, GFR_PATH_NOT_FOUND},
        {ERROR_ACCESS_DENIED, GFR_ACCESS_DENIED},
        {ERROR_SHARING_VIOLATION, GFR_ACCESS_DENIED},
        {ERROR_SHARING_BUFFER_EXCEEDED, GFR_ACCESS_DENIED},
        {ERROR_DIRECTORY, GFR_ACCESS_DENIED},
        {ERROR_DRIVE_LOCKED, GFR_DRIVE_LOCKED},
        {ERROR_BUFFER_OVERFLOW, GFR_BUFFER_OVERFLOW},
        {ERROR_DISK_FULL, GFR_DISK_FULL},
        {ERROR_INVALID_EA_NAME, GFR_EA_NOT_FOUND},
        {ERROR_INVALID_DRIVE, GFR_FAILED},
        {ERROR_NO_MORE_FILES, GFR_FAILED},
        {0xFFFFFFFFu, GFR_FAILED},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GuiFileResultFromPlatform(c.platform), c.expected) << c.platform;
}

}  // namespace
