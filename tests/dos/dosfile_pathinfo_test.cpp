/*
 * Checks how OS/2-style path calls map onto host files. The tests build small trees with the
 * fixture's makeDir and makeFile, then ask for the same entries through drive-form, relative and
 * host spellings, and compare sizes, full names, attributes and stamps or the error code. The
 * default drive and the current directory are shared by the calls of a test, so lookups that lean
 * on them must stand on the right side of the calls that change them.
 */
#include "dosfile_fixture.h"

#include <cstring>
#include <ctime>

TEST_F(DosFileTest, PathsResolveWithoutRegardToCase)
{
    makeDir("Work");
    makeDir("Work/Src");
    makeFile("Work/Src/Main.cpp", "abc");
    FILESTATUS3 status;
    const char* forms[] = {"X:\\WORK\\SRC\\MAIN.CPP", "x:/work/src/main.cpp", "X:\\Work\\.\\Src\\..\\Src\\Main.cpp",
                           "\\WORK\\SRC\\MAIN.CPP", "WORK\\SRC\\MAIN.CPP"};
    // The last two forms name no drive, so they hold only while X: is the default drive with its
    // root as current directory; DosSetCurrentDir therefore comes after this loop.
    for (const char* form : forms) {
        ASSERT_EQ(DosQueryPathInfo(form, FIL_STANDARD, &status, sizeof status), NO_ERROR) << form;
        EXPECT_EQ(status.cbFile, 3u) << form;
    }
    // A missing last name and a missing folder on the way give different codes, and callers can
    // tell the two apart.
    EXPECT_EQ(DosQueryPathInfo("X:\\WORK\\NONE.CPP", FIL_STANDARD, &status, sizeof status), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DosQueryPathInfo("X:\\NONE\\MAIN.CPP", FIL_STANDARD, &status, sizeof status), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(DosQueryPathInfo("Q:\\", FIL_STANDARD, &status, sizeof status), ERROR_INVALID_DRIVE);
    EXPECT_EQ(DosQueryPathInfo("X:\\WORK", FIL_STANDARD, &status, 10), ERROR_BUFFER_OVERFLOW);

    char full[CCHMAXPATH];
    ASSERT_EQ(DosSetCurrentDir("X:\\WORK"), NO_ERROR);
    // SRC is entered and left again by the two dots, which leaves X:\WORK\a.txt. No a.txt was
    // made, so a full name does not need an existing file, and WORK keeps the spelling given to
    // DosSetCurrentDir.
    ASSERT_EQ(DosQueryPathInfo("SRC\\..\\a.txt", FIL_QUERYFULLNAME, full, sizeof full), NO_ERROR);
    EXPECT_STREQ(full, "X:\\WORK\\a.txt");
    // Four bytes cannot hold X:\WORK\SRC and its NUL.
    EXPECT_EQ(DosQueryPathInfo("SRC", FIL_QUERYFULLNAME, full, 4), ERROR_BUFFER_OVERFLOW);
}

TEST_F(DosFileTest, HostPathsNameTheDriveThatHoldsThem)
{
    makeDir("Work");
    makeDir("Work/Src");
    makeFile("Work/Src/Main.cpp", "abc");
    // Disks count from 1 for A, so this is 3. With C: as default, an answer on X: must come from
    // the host path itself and not from the current drive.
    ASSERT_EQ(DosSetDefaultDisk('C' - 'A' + 1), NO_ERROR);
    struct Case {
        std::string given, full;
    } cases[] = {
        {host("Work/Src/Main.cpp"), "X:\\Work\\Src\\Main.cpp"},
        {host("Work/../Work/./Src/"), "X:\\Work\\Src"},
        {root, "X:\\"},
        {"/nowhere/x", "C:\\nowhere\\x"},
        // A backslash makes it a drive-form path on the current drive.
        {"/Work\\Src", "C:\\Work\\Src"},
    };
    char full[CCHMAXPATH];
    // A path under the fixture's root gets X: although C: could name it too; dot parts and the
    // trailing slash are gone from the result.
    for (const Case& c : cases) {
        ASSERT_EQ(DosQueryPathInfo(c.given.c_str(), FIL_QUERYFULLNAME, full, sizeof full), NO_ERROR) << c.given;
        EXPECT_EQ(std::string(full), c.full) << c.given;
    }
    FILESTATUS3 status;
    ASSERT_EQ(DosQueryPathInfo(host("WORK/SRC/MAIN.CPP").c_str(), FIL_STANDARD, &status, sizeof status), NO_ERROR);
    EXPECT_EQ(status.cbFile, 3u);
}

TEST_F(DosFileTest, TheHostPathOfAnyFormFindsTheRealFile)
{
    makeDir("Work");
    makeDir("Work/Src");
    makeFile("Work/Src/Main.cpp", "abc");
    std::string real = host("Work/Src/Main.cpp");
    struct Case {
        std::string given, host;
    } cases[] = {
        {"X:\\WORK\\SRC\\MAIN.CPP", real},
        {"x:/work/src/main.cpp", real},
        {"X:/WORK\\SRC/Main.cpp", real},
        {"WORK\\SRC\\MAIN.CPP", real},
        {host("WORK/SRC/MAIN.CPP"), real},
        {real, real},
        {"X:\\", root},
        // A new name in a folder that exists: the folder as on disk.
        {"X:\\WORK\\SRC\\NEW.TXT", host("Work/Src/NEW.TXT")},
        // Host paths that resolve nowhere stay as given.
        {"/nowhere/at/all", "/nowhere/at/all"},
        {"X:\\NONE\\A.TXT", ""},
        {"Q:\\A.TXT", ""},
        {"", ""},
    };
    // An empty result means no host path: the drive is unknown or a folder on the way is missing.
    // Only the last name may be missing, and it then keeps the spelling it was given.
    for (const Case& c : cases)
        EXPECT_EQ(pm::dosfile::hostPathOf(c.given), c.host) << c.given;
}

TEST_F(DosFileTest, DeepPathsBeyond260Characters)
{
    std::string relative;
    std::string os2 = "X:";
    // Ten names of 11 characters with their backslash and twenty of 12 make 350; with the drive
    // and \LEAF the path comes to 357, well over 260.
    for (int i = 0; i < 30; ++i) {
        relative += (i ? "/" : "") + std::string("directory") + std::to_string(i);
        os2 += "\\DIRECTORY" + std::to_string(i);
        makeDir(relative);
    }
    makeFile(relative + "/leaf", "x");
    os2 += "\\LEAF";
    ASSERT_GT(os2.size(), 260u);
    FILESTATUS3 status;
    EXPECT_EQ(DosQueryPathInfo(os2.c_str(), FIL_STANDARD, &status, sizeof status), NO_ERROR);
    EXPECT_EQ(status.cbFile, 1u);
}

TEST_F(DosFileTest, StampsAndAttributesRoundTrip)
{
    makeFile("f.txt");
    // Sub-second precision must survive writing back what was read.
    struct timespec times[2] = {{1700000001, 500000000}, {1700000001, 500000000}};
    // FILESTATUS3 keeps time in two-second steps: second 21 is stored as 10 and reads back as 20.
    // Writing the packed value out blindly would lose a second and a half here.
    ASSERT_EQ(utimensat(AT_FDCWD, host("f.txt").c_str(), times, 0), 0);
    FILESTATUS3 status;
    ASSERT_EQ(DosQueryPathInfo("X:\\F.TXT", FIL_STANDARD, &status, sizeof status), NO_ERROR);
    EXPECT_EQ(status.attrFile, static_cast<ULONG>(FILE_ARCHIVED));
    struct tm local {};
    time_t when = 1700000001;
    localtime_r(&when, &local);
    // The packed year counts from 1980 and tm_year from 1900; tm_mon starts at 0, the packed month
    // at 1.
    EXPECT_EQ(status.fdateLastWrite.year + 1980, local.tm_year + 1900);
    EXPECT_EQ(status.fdateLastWrite.month, local.tm_mon + 1);
    EXPECT_EQ(status.ftimeLastWrite.twosecs, local.tm_sec / 2);

    struct Case {
        ULONG set;
    } cases[] = {{FILE_HIDDEN | FILE_ARCHIVED}, {FILE_SYSTEM}, {FILE_READONLY | FILE_HIDDEN}, {0}, {FILE_ARCHIVED}};
    // The same status goes back each time with its stamps untouched. The last case must stay
    // FILE_ARCHIVED, as the checks on write permission and stored bits below depend on it.
    for (const Case& c : cases) {
        status.attrFile = c.set;
        ASSERT_EQ(DosSetPathInfo("X:\\F.TXT", FIL_STANDARD, &status, sizeof status, 0), NO_ERROR);
        EXPECT_EQ(attributes("X:\\F.TXT"), c.set) << std::hex << c.set;
    }
    struct stat st;
    ASSERT_EQ(stat(host("f.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_nsec, 500000000) << "an unchanged stamp is left alone";
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);
    char stored[16];
    EXPECT_LT(getxattr(host("f.txt").c_str(), "user.DOSATTRIB", stored, sizeof stored), 0)
        << "plain archived file keeps no stored bits";

    // A new write stamp is set; an impossible one is refused.
    status.fdateLastWrite.year = 20;
    // Year 20 is 2000, a leap year, so 29 February exists; twosecs 4 stands for second 8.
    status.fdateLastWrite.month = 2;
    status.fdateLastWrite.day = 29;
    status.ftimeLastWrite.hours = 13;
    status.ftimeLastWrite.minutes = 5;
    status.ftimeLastWrite.twosecs = 4;
    ASSERT_EQ(DosSetPathInfo("X:\\F.TXT", FIL_STANDARD, &status, sizeof status, 0), NO_ERROR);
    FILESTATUS3 again;
    ASSERT_EQ(DosQueryPathInfo("X:\\F.TXT", FIL_STANDARD, &again, sizeof again), NO_ERROR);
    EXPECT_EQ(std::memcmp(&again.fdateLastWrite, &status.fdateLastWrite, 2), 0);
    EXPECT_EQ(std::memcmp(&again.ftimeLastWrite, &status.ftimeLastWrite, 2), 0);
    status.fdateLastWrite.month = 13;
    EXPECT_EQ(DosSetPathInfo("X:\\F.TXT", FIL_STANDARD, &status, sizeof status, 0), ERROR_INVALID_PARAMETER);
}

TEST_F(DosFileTest, DirectoriesDotFilesAndDevices)
{
    makeDir("d");
    makeFile(".profile");
    // A FIFO is neither a regular file nor a folder, and is expected to show as a system file.
    mkfifo(host("pipe").c_str(), 0644);
    EXPECT_EQ(attributes("X:\\D"), static_cast<ULONG>(FILE_DIRECTORY));
    EXPECT_EQ(attributes("X:\\.PROFILE"), static_cast<ULONG>(FILE_HIDDEN | FILE_ARCHIVED));
    EXPECT_EQ(attributes("X:\\PIPE"), static_cast<ULONG>(FILE_SYSTEM | FILE_ARCHIVED));
    EXPECT_EQ(attributes("X:\\"), static_cast<ULONG>(FILE_DIRECTORY));
}
