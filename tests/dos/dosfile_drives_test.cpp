/*
 * Checks how drives, current directories, volume information and wildcard patterns behave when
 * asked through the Dos calls, against a host folder the fixture serves as drive X. Each test lays
 * out host folders or OS2_DRIVES first, then asks through drive letters or numbers, where A is 1
 * and X is 24. The refusals are tested beside the answers, so the order in which arguments are
 * checked matters too. The wildcard test needs no drive or file and calls the matcher directly.
 */
#include "dosfile_fixture.h"

#include <cstring>

TEST_F(DosFileTest, DriveTableFromOs2Drives)
{
    makeDir("cd");
    // The variable must be set before the state is reset, because the queries below are expected
    // to answer from the new table.
    setenv("OS2_DRIVES", ("C:=/,E:=" + host("cd") + ":CDFS,N:=" + root + ":LAN").c_str(), 1);
    pm::dosfile::resetFileSystemState();
    ULONG current = 0, map = 0;
    ASSERT_EQ(DosQueryCurrentDisk(&current, &map), NO_ERROR);
    // Bit 0 is drive A, so C, E and N give bits 2, 4 and 13: 4 + 16 + 8192 = 8212.
    EXPECT_EQ(map, (1u << 2) | (1u << 4) | (1u << ('N' - 'A')));

    struct Case {
        const char* drive;
        const char* fsName;
        USHORT type;
    } cases[] = {{"E:", "CDFS", FSAT_LOCALDRV}, {"n:", "LAN", FSAT_REMOTEDRV}};
    for (const Case& c : cases) {
        // The names follow the fixed part of the structure, hence the 64 bytes beyond its size.
        alignas(FSQBUFFER2) unsigned char buffer[sizeof(FSQBUFFER2) + 64];
        ULONG length = sizeof buffer;
        auto* answer = reinterpret_cast<FSQBUFFER2*>(buffer);
        ASSERT_EQ(DosQueryFSAttach(c.drive, 0, FSAIL_QUERYNAME, answer, &length), NO_ERROR);
        const char* names = reinterpret_cast<const char*>(answer->szName);
        // The file system name starts after the drive name and its NUL; a drive name of two
        // characters puts it at offset 3.
        EXPECT_STREQ(names + answer->cbName + 1, c.fsName);
        EXPECT_EQ(answer->iType, c.type);
    }
    alignas(FSQBUFFER2) unsigned char small[8];
    ULONG length = sizeof small;
    EXPECT_EQ(DosQueryFSAttach("E:", 0, FSAIL_QUERYNAME, reinterpret_cast<FSQBUFFER2*>(small), &length),
              ERROR_BUFFER_OVERFLOW);
    // Q is not in the table, and that error is expected even though the buffer is still the small
    // one.
    EXPECT_EQ(DosQueryFSAttach("Q:", 0, FSAIL_QUERYNAME, reinterpret_cast<FSQBUFFER2*>(small), &length),
              ERROR_INVALID_DRIVE);
    EXPECT_EQ(DosSetDefaultDisk(17), ERROR_INVALID_DRIVE);
}

TEST_F(DosFileTest, CurrentDirectoriesPerDrive)
{
    makeDir("Work");
    makeDir("Work/Sub");
    ASSERT_EQ(DosSetCurrentDir("X:\\WORK\\SUB"), NO_ERROR);
    ULONG length = 0;
    BYTE probe = 0;
    // The call with length 0 fails on purpose: it reports the size needed, which must cover
    // "WORK\SUB" and its NUL, nine bytes.
    ASSERT_EQ(DosQueryCurrentDir('X' - 'A' + 1, &probe, &length), ERROR_BUFFER_OVERFLOW);
    std::vector<BYTE> text(length);
    ASSERT_EQ(DosQueryCurrentDir('X' - 'A' + 1, text.data(), &length), NO_ERROR);
    // The answer keeps the caller's spelling, not the host's "Work/Sub", and has neither drive nor
    // leading backslash.
    EXPECT_STREQ(reinterpret_cast<char*>(text.data()), "WORK\\SUB");
    EXPECT_EQ(DosSetCurrentDir("X:\\NONE"), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(DosQueryCurrentDir(17, text.data(), &length), ERROR_INVALID_DRIVE);
    makeFile("Work/Sub/here.txt");
    FILESTATUS3 status;
    // This also shows that the failed change to NONE left the current directory alone. The bare
    // name depends on X being the current drive; the next query names the drive itself.
    EXPECT_EQ(DosQueryPathInfo("HERE.TXT", FIL_STANDARD, &status, sizeof status), NO_ERROR);
    EXPECT_EQ(DosQueryPathInfo("X:HERE.TXT", FIL_STANDARD, &status, sizeof status), NO_ERROR);
}

TEST_F(DosFileTest, FileSystemInformation)
{
    FSALLOCATE allocation {};
    ASSERT_EQ(DosQueryFSInfo('X' - 'A' + 1, FSIL_ALLOC, &allocation, sizeof allocation), NO_ERROR);
    EXPECT_EQ(allocation.cbSector, 512);
    EXPECT_GT(allocation.cUnit, 0u);
    EXPECT_LE(allocation.cUnitAvail, allocation.cUnit);
    EXPECT_EQ(DosQueryFSInfo('X' - 'A' + 1, FSIL_ALLOC, &allocation, 10), ERROR_BUFFER_OVERFLOW);
    FSINFO info {};
    // Drive number 0 means the current drive.
    ASSERT_EQ(DosQueryFSInfo(0, FSIL_VOLSER, &info, sizeof info), NO_ERROR);
    EXPECT_LE(info.vol.cch, CCHMAXVOLLABEL);
    EXPECT_EQ(DosQueryFSInfo(17, FSIL_ALLOC, &allocation, sizeof allocation), ERROR_INVALID_DRIVE);
    VOLUMELABEL label {};
    // The stated length alone is refused, as the label's text is all zeros.
    label.cch = 12;
    EXPECT_EQ(DosSetFSInfo(0, FSIL_VOLSER, &label, sizeof label), ERROR_LABEL_TOO_LONG);
}

// A "?" may match nothing at the end of a name, so "A?" takes "A", and "*.*" takes names without a
// dot. Stray bytes that are not UTF-8 have no case, so \xc9 and \xe9 differ.
TEST(DosWildcard, OS2Rules)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "README", true},  {"*.*", "a.b.c", true}, {"*.TXT", "x.txt", true}, {"*.TXT", "x.txt.bak", false},
        {"README.*", "readme", true}, {"?.C", "a.c", true}, {"A?", "A", true}, {"A?", "ABC", false},
        {"*", ".hidden", true}, {"a*b*c", "aXbYc", true}, {"a*b*c", "aXbY", false}, {"*.", "noext", true},
        // UTF-8 names: "?" is one character, and letters with a case pair
        // match either way; a byte that is no UTF-8 is a character alone.
        {"FÏLÉ.TXT", "fïlé.txt", true}, {"f?l?.txt", "fïlé.txt", true}, {"?", "éé", false}, {"??", "é", true},
        {"ŁÓDŹ*", "łódź.txt", true}, {"Ÿ", "ÿ", true}, {"ПРИВЕТ.*", "привет.txt", true}, {"*Σ", "λόγος", true},
        {"Ä", "a", false}, {"?.txt", "\xe9.txt", true}, {"\xc9.txt", "\xe9.txt", false},
        {"\xe9*", "\xe9\xe9", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pm::dosfile::matchWildcard(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
    // Names longer than a host name may be (paths of other systems) match the same way.
    std::string longName = std::string(300, 'x') + ".txt";
    EXPECT_TRUE(pm::dosfile::matchWildcard("*.TXT", longName));
    EXPECT_FALSE(pm::dosfile::matchWildcard("*.TXT", longName + "x"));
    // The star takes 298 of the 300 x's, leaving one for each X, and "?" takes the dot.
    EXPECT_TRUE(pm::dosfile::matchWildcard("X*X?TXT", longName));
}
