/*
 * Covers the calls that change the tree: delete, move, copy, directory creation and removal, and
 * opening, writing and resizing files. Each step checks the return code, and where data could be
 * lost the host's view of the file is read as well, mostly through readHost. Steps within a test
 * build on one another, since files and directories left by one call are the starting point of the
 * next. Paths are given in a different case from the host names on purpose.
 */
#include "dosfile_fixture.h"

#include <fstream>
#include <sstream>

namespace {

// A file that cannot be opened reads as an empty string, so compare against non-empty text to
// prove that a file exists.
std::string readHost(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST_F(DosFileTest, DeleteMoveAndDirectories)
{
    makeFile("ro.txt");
    chmod(host("ro.txt").c_str(), 0444);
    EXPECT_EQ(DosDelete("X:\\RO.TXT"), ERROR_ACCESS_DENIED) << "read-only files are refused, as on OS/2";
    EXPECT_EQ(DosDelete("X:\\NONE"), ERROR_FILE_NOT_FOUND);

    makeFile("a.txt", "A");
    makeFile("b.txt", "B");
    EXPECT_EQ(DosMove("X:\\A.TXT", "X:\\B.TXT"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(readHost(host("b.txt")), "B") << "an existing target is never replaced";
    // Source and target differ in case alone and so name the same file; it must not be refused as
    // an existing target the way B.TXT was. The host check below confirms the new spelling.
    EXPECT_EQ(DosMove("X:\\A.TXT", "X:\\A.txt"), NO_ERROR) << "a change of case";
    EXPECT_EQ(access(host("A.txt").c_str(), F_OK), 0);
    EXPECT_EQ(DosMove("X:\\A.TXT", "C:\\A.TXT"), ERROR_NOT_SAME_DEVICE);
    EXPECT_EQ(DosMove("X:\\A.TXT", "X:\\NODIR\\A.TXT"), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(DosDelete("X:\\a.TXT"), NO_ERROR);

    EXPECT_EQ(DosCreateDir("X:\\NEW", nullptr), NO_ERROR);
    // "new" matches the existing "NEW", so no second directory appears beside it.
    EXPECT_EQ(DosCreateDir("X:\\new", nullptr), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosCreateDir("X:\\NONE\\SUB", nullptr), ERROR_PATH_NOT_FOUND);
    makeFile("NEW/inside");
    // The directory still holds a file, and DosDelete refuses directories altogether, so inside
    // has to go before NEW can be removed.
    EXPECT_EQ(DosDeleteDir("X:\\NEW"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosDelete("X:\\NEW"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosDelete("X:\\NEW\\INSIDE"), NO_ERROR);
    ASSERT_EQ(DosSetCurrentDir("X:\\NEW"), NO_ERROR);
    EXPECT_EQ(DosDeleteDir("X:\\NEW"), ERROR_CURRENT_DIRECTORY);
    // Moving the current directory elsewhere is what makes the removal below possible.
    ASSERT_EQ(DosSetCurrentDir("X:\\"), NO_ERROR);
    EXPECT_EQ(DosDeleteDir("X:\\NEW"), NO_ERROR);
    // A missing directory gives the path error, while DosDelete on a missing file gave the file
    // error.
    EXPECT_EQ(DosDeleteDir("X:\\NEW"), ERROR_PATH_NOT_FOUND);
}

TEST_F(DosFileTest, CopyKeepsEasAndRefusesWhatItShould)
{
    makeFile("src", "data");
    // The value contains a NUL byte, so its length is given outright: four bytes of header and
    // four of "Text".
    setxattr(host("src").c_str(), "user..TYPE", "\xFD\xFF\x04\x00Text", 8, 0);
    setxattr(host("src").c_str(), "user.DOSATTRIB", "0x22", 4, 0);
    ASSERT_EQ(DosCopy("X:\\SRC", "X:\\DST", 0), NO_ERROR);
    EXPECT_EQ(readHost(host("DST")), "data");
    char value[16];
    EXPECT_EQ(getxattr(host("DST").c_str(), "user..TYPE", value, sizeof value), 8);
    // The stored 0x22 is hidden (0x02) plus archived (0x20), and the copy carries both.
    EXPECT_EQ(attributes("X:\\DST"), static_cast<ULONG>(FILE_HIDDEN | FILE_ARCHIVED));

    makeFile("other", "old");
    // The content of "other" tells the modes apart: refused it stays "old", appended it becomes
    // "olddata", replaced it becomes "data".
    EXPECT_EQ(DosCopy("X:\\SRC", "X:\\OTHER", 0), ERROR_ACCESS_DENIED);
    EXPECT_EQ(readHost(host("other")), "old");
    EXPECT_EQ(DosCopy("X:\\SRC", "X:\\OTHER", DCPY_APPEND), NO_ERROR);
    EXPECT_EQ(readHost(host("other")), "olddata");
    EXPECT_EQ(DosCopy("X:\\SRC", "X:\\OTHER", DCPY_EXISTING), NO_ERROR);
    EXPECT_EQ(readHost(host("other")), "data");
    EXPECT_EQ(DosCopy("X:\\SRC", "X:\\src", DCPY_EXISTING), ERROR_ACCESS_DENIED) << "onto itself";
    EXPECT_EQ(DosCopy("X:\\NONE", "X:\\X", 0), ERROR_FILE_NOT_FOUND);
}

TEST_F(DosFileTest, OpenActionsSizesAndHandles)
{
    // The action field is compared when the open succeeds, so the 0 in the failing rows is a
    // filler.
    struct Case {
        bool exists;
        ULONG flags;
        APIRET rc;
        ULONG action;
    } cases[] = {
        {false, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS, NO_ERROR, FILE_CREATED},
        {true, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS, ERROR_OPEN_FAILED, 0},
        {true, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW, NO_ERROR, FILE_EXISTED},
        {false, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW, ERROR_OPEN_FAILED, 0},
        {true, OPEN_ACTION_REPLACE_IF_EXISTS, NO_ERROR, FILE_TRUNCATED},
    };
    for (const Case& c : cases) {
        // The previous round may have left F behind; each case starts from a state set by its
        // exists field alone.
        unlink(host("F").c_str());
        if (c.exists)
            makeFile("F", "content");
        HFILE file = 0;
        ULONG action = 0;
        APIRET rc = DosOpen("X:\\F", &file, &action, 0, FILE_NORMAL, c.flags,
                            OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE, nullptr);
        EXPECT_EQ(rc, c.rc) << std::hex << c.flags << " exists " << c.exists;
        if (rc == NO_ERROR) {
            EXPECT_EQ(action, c.action);
            EXPECT_EQ(DosClose(file), NO_ERROR);
        }
    }
    HFILE file = 0;
    ULONG action = 0;
    ASSERT_EQ(DosOpen("X:\\TMP~0000.TMP", &file, &action, 0, FILE_HIDDEN,
                      OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS,
                      OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE, nullptr),
              NO_ERROR);
    ULONG written = 0;
    EXPECT_EQ(DosWrite(file, "hello", 5, &written), NO_ERROR);
    // Five bytes were written, so this cuts "hello" to the 2 bytes checked below.
    EXPECT_EQ(DosSetFileSize(file, 2), NO_ERROR);
    EXPECT_EQ(DosClose(file), NO_ERROR);
    EXPECT_EQ(DosClose(file), ERROR_INVALID_HANDLE);
    FILESTATUS3 status;
    ASSERT_EQ(DosQueryPathInfo("X:\\TMP~0000.TMP", FIL_STANDARD, &status, sizeof status), NO_ERROR);
    EXPECT_EQ(status.cbFile, 2u);
    // The file was created with FILE_HIDDEN alone; the archived bit is added to a newly written
    // file.
    EXPECT_EQ(status.attrFile, static_cast<ULONG>(FILE_HIDDEN | FILE_ARCHIVED));

    makeFile("ro");
    chmod(host("ro").c_str(), 0444);
    EXPECT_EQ(DosOpen("X:\\RO", &file, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_WRITEONLY, nullptr),
              ERROR_ACCESS_DENIED);
    // Open flags of 0 name no action for an existing or a new file, which is a bad parameter even
    // though the file can be read.
    EXPECT_EQ(DosOpen("X:\\RO", &file, &action, 0, 0, 0, OPEN_ACCESS_READONLY, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(DosFileTest, FullDiskIsReportedAndLosesNothing)
{
    HFILE file = 0;
    ULONG action = 0;
    ASSERT_EQ(DosOpen("/dev/full", &file, &action, 0, 0, 0, 0, nullptr), ERROR_INVALID_PARAMETER);
    // /dev becomes drive F: so that the host's /dev/full, where each write fails for lack of
    // space, can be opened as a file.
    setenv("OS2_DRIVES", ("C:=/,X:=" + root + ",F:=/dev").c_str(), 1);
    pm::dosfile::resetFileSystemState();
    ASSERT_EQ(DosOpen("F:\\FULL", &file, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_WRITEONLY, nullptr),
              NO_ERROR);
    // Starts at a value the call would not report, so the 0 below proves that written was set on
    // failure.
    ULONG written = 99;
    EXPECT_EQ(DosWrite(file, "x", 1, &written), ERROR_DISK_FULL);
    EXPECT_EQ(written, 0u);
    DosClose(file);
}
