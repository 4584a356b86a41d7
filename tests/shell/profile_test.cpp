// The profile store: OS/2's query and write semantics, listings, handles,
// damaged files, two writing processes, a full disk, writes committed
// together, a profile another process holds, and the file left complete.
#include <gtest/gtest.h>

#include "os2.h"
#include "../ProfileLockHolder.h"

#include <sqlite3.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Makes a string from a pointer and a length, so that NULs inside the data count in comparisons.
std::string bytes(const void* p, size_t n)
{
    return std::string(static_cast<const char*>(p), n);
}

// Builds the expected form of a listing: each name with its NUL, then one more NUL to close the
// list. For example, names({"K2"}) is the four bytes K, 2, NUL, NUL.
std::string names(std::initializer_list<const char*> list)
{
    std::string s;
    for (const char* n : list) {
        s += n;
        s.push_back('\0');
    }
    s.push_back('\0');
    return s;
}

// A value as another process reading the file would find it.
std::optional<std::string> valueInFile(const std::string& path, const char* app, const char* key)
{
    sqlite3* db = nullptr;
    std::optional<std::string> value;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM profile WHERE app = ?1 AND key = ?2", -1, &q, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_text(q, 1, app, -1, SQLITE_STATIC);
            sqlite3_bind_text(q, 2, key, -1, SQLITE_STATIC);
            if (sqlite3_step(q) == SQLITE_ROW)
                value = std::string(static_cast<const char*>(sqlite3_column_blob(q, 0)),
                                    size_t(sqlite3_column_bytes(q, 0)));
        }
        sqlite3_finalize(q);
    }
    sqlite3_close_v2(db);
    return value;
}


// Gives each test its own user and system profile in a new temporary folder. PrfReset points the
// process at them, so the tests do not touch the profiles of whoever runs them.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/quillon-prf-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        user = dir + "/user.ini";
        system = dir + "/system.ini";
        // The lengths include the terminating NUL, hence the + 1. The structure takes writable
        // pointers, which data() on a non-const string supplies.
        PRFPROFILE prf {static_cast<ULONG>(user.size() + 1), user.data(), static_cast<ULONG>(system.size() + 1),
                        system.data()};
        ASSERT_TRUE(PrfReset(0, &prf));
    }
    void TearDown() override { fs::remove_all(dir); }

    // Reads a value through a buffer of the given room and returns exactly the bytes the call
    // reported. A missing value comes back as an empty string and a cut one as its first part, so
    // a test that has to tell success from failure passes ok.
    std::string read(HINI hini, const char* app, const char* key, ULONG room = 4096, BOOL* ok = nullptr)
    {
        // One byte more than the call is told about. If the '#' in it changes, the query has
        // written past the room it was given.
        std::vector<char> buf(room + 1, '#');
        // The length works both ways: the room on the way in, the number of bytes stored in the
        // buffer on the way out.
        ULONG len = room;
        BOOL result = PrfQueryProfileData(hini, app, key, buf.data(), &len);
        if (ok)
            *ok = result;
        EXPECT_EQ(buf[room], '#') << "wrote past the buffer";
        return std::string(buf.data(), len);
    }

    std::string dir, user, system;
};

TEST_F(ProfileTest, DataAndStringsRoundTrip)
{
    // Data is stored as it lies in memory. On a little-endian machine 0x0102 is the byte 02
    // followed by 01, which is what the read below expects.
    const USHORT flag = 0x0102;
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "QLN131", "DateStyle", const_cast<USHORT*>(&flag), 2));
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "QLN131", "Editor", "E.EXE"));
    ULONG size = 0;
    ASSERT_TRUE(PrfQueryProfileSize(HINI_USERPROFILE, "QLN131", "DateStyle", &size));
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(read(HINI_USERPROFILE, "QLN131", "DateStyle"), std::string("\x02\x01", 2));
    ASSERT_TRUE(PrfQueryProfileSize(HINI_USERPROFILE, "QLN131", "Editor", &size));
    EXPECT_EQ(size, 6u) << "a string is stored with its NUL";
    // The explicit count keeps the NUL in the expected string; without it the constructor would
    // stop after "E.EXE" and the comparison would fail.
    EXPECT_EQ(read(HINI_USERPROFILE, "QLN131", "Editor"), std::string("E.EXE\0", 6));

    // Binary values keep every byte, NULs included; an empty value is a value.
    const char raw[] = {0, 1, 0, static_cast<char>(0xFF)};
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "QLN131", "Raw", const_cast<char*>(raw), 4));
    EXPECT_EQ(read(HINI_USERPROFILE, "QLN131", "Raw"), bytes(raw, 4));
    // A length of 0 with a valid pointer stores an empty value. It is the null pointer that
    // deletes a key, as the deletion test shows, so the two must not be confused.
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "QLN131", "Empty", const_cast<char*>(raw), 0));
    ASSERT_TRUE(PrfQueryProfileSize(HINI_USERPROFILE, "QLN131", "Empty", &size));
    EXPECT_EQ(size, 0u);

    // Overwriting replaces the value whatever its length.
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "QLN131", "Editor", "EPM.EXE /r"));
    EXPECT_EQ(read(HINI_USERPROFILE, "QLN131", "Editor"), std::string("EPM.EXE /r\0", 11));
}

TEST_F(ProfileTest, MissingValuesFailAndLeaveTheBufferAlone)
{
    // Starts at 77 so that the 0 checked below must have been written by the failing call.
    ULONG size = 77;
    EXPECT_FALSE(PrfQueryProfileSize(HINI_USERPROFILE, "QLN131", "Nothing", &size));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(pm_prf_last_error(), static_cast<ULONG>(PRFERR_NOT_FOUND));
    char buf[4] = {'k', 'e', 'e', 'p'};
    ULONG len = sizeof buf;
    // Here the application is missing as well as the key. The length is set to 0, but the four
    // bytes in the buffer must stay as they were.
    EXPECT_FALSE(PrfQueryProfileData(HINI_USERPROFILE, "NoApp", "Nothing", buf, &len));
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(bytes(buf, 4), "keep");
}

// A buffer that is too small still receives as much as fits, but the call returns FALSE. The
// stored value is ten digits and a NUL, so room for 4 gives "0123" and room for 11 is just enough.
TEST_F(ProfileTest, SmallBufferTruncatesAndFails)
{
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "App", "Key", "0123456789"));
    BOOL ok = TRUE;
    EXPECT_EQ(read(HINI_USERPROFILE, "App", "Key", 4, &ok), "0123");
    EXPECT_FALSE(ok);
    EXPECT_EQ(pm_prf_last_error(), static_cast<ULONG>(PRFERR_BUFFER_TOO_SMALL));
    EXPECT_EQ(read(HINI_USERPROFILE, "App", "Key", 11, &ok), std::string("0123456789\0", 11));
    EXPECT_TRUE(ok);
}

// Listings follow the order in which names were first written, not the alphabet: "Editor" stays
// ahead of "DateStyle" even after it is written again.
TEST_F(ProfileTest, NullKeyListsKeysAndNullAppListsApps)
{
    for (const char* key : {"Editor", "DateStyle", "Priority"})
        ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "QLN131", key, "x"));
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "PM_SystemFonts", "DefaultFont", "10.System Proportional"));
    // Rewriting a key keeps its place.
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "QLN131", "Editor", "y"));

    // The list takes 7 + 10 + 9 bytes for the names with their NULs and one for the closing NUL,
    // 27 in all. The size query has to report that same total.
    std::string keys = names({"Editor", "DateStyle", "Priority"});
    ULONG size = 0;
    ASSERT_TRUE(PrfQueryProfileSize(HINI_USERPROFILE, "QLN131", nullptr, &size));
    EXPECT_EQ(size, keys.size());
    EXPECT_EQ(read(HINI_USERPROFILE, "QLN131", nullptr), keys);
    EXPECT_EQ(read(HINI_USERPROFILE, nullptr, nullptr), names({"QLN131", "PM_SystemFonts"}));

    char buf[64];
    // The string query also lists keys when the key is null, and its count includes the closing
    // NUL, so it can be compared with the whole list.
    ULONG n = PrfQueryProfileString(HINI_USERPROFILE, "QLN131", nullptr, nullptr, buf, sizeof buf);
    EXPECT_EQ(bytes(buf, n), keys);

    // An application the profile does not hold has no keys to list.
    EXPECT_FALSE(PrfQueryProfileSize(HINI_USERPROFILE, "Unknown", nullptr, &size));
    // The failing query must set the size to 0; otherwise the 27 from the query above would still
    // be there.
    EXPECT_EQ(size, 0u);
}

// A null value deletes one key and a null key deletes the whole application. An application whose
// last key is deleted drops out of the listing too.
TEST_F(ProfileTest, DeletingKeysAndApplications)
{
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "A", "K1", "1"));
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "A", "K2", "2"));
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "B", "K", "3"));
    EXPECT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "A", "K1", nullptr, 0));
    EXPECT_EQ(read(HINI_USERPROFILE, "A", nullptr), names({"K2"}));
    EXPECT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "A", "K2", nullptr));
    EXPECT_EQ(read(HINI_USERPROFILE, nullptr, nullptr), names({"B"}));
    EXPECT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "B", nullptr, nullptr, 0));
    // Listing the applications of an empty profile succeeds with size 0, without even a closing
    // NUL. This differs from listing the keys of an unknown application, which fails.
    ULONG size = 99;
    EXPECT_TRUE(PrfQueryProfileSize(HINI_USERPROFILE, nullptr, nullptr, &size));
    EXPECT_EQ(size, 0u);
    // A null application lists names in a query but has no meaning in a write, so the call is
    // refused as a bad parameter.
    EXPECT_FALSE(PrfWriteProfileString(HINI_USERPROFILE, nullptr, "K", "x"));
    EXPECT_EQ(pm_prf_last_error(), static_cast<ULONG>(PRFERR_INVALID_PARAMETER));
}

// The string query returns the number of characters stored, including the NUL it adds. It cuts a
// value or a default to fit the room and always ends it: "hello" in 3 bytes becomes "he" and
// returns 3.
TEST_F(ProfileTest, QueryStringAndInt)
{
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "App", "Text", "hello"));
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "App", "Number", "-42"));
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "App", "Word", "abc"));
    // Two digits stored as data without a NUL. The string query must add one, giving 3, and the
    // integer query must not read on past the two bytes.
    const char raw[] = {'7', '3'};
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "App", "NoNul", const_cast<char*>(raw), 2));
    char buf[16];
    struct Case {
        const char* key;
        const char* def;
        ULONG room;
        const char* text;
        ULONG result;
    } cases[] = {
        {"Text", "dflt", 16, "hello", 6},
        {"Text", "dflt", 3, "he", 3},
        {"Missing", "dflt", 16, "dflt", 5},
        {"Missing", "default", 4, "def", 4},
        {"NoNul", nullptr, 16, "73", 3},
    };
    for (const Case& c : cases) {
        // Refilled before each call, so the NUL that EXPECT_STREQ stops at has to come from the
        // query and not from an earlier case.
        memset(buf, '#', sizeof buf);
        EXPECT_EQ(PrfQueryProfileString(HINI_USERPROFILE, "App", c.key, c.def, buf, c.room), c.result) << c.key;
        EXPECT_STREQ(buf, c.text) << c.key;
    }
    // With neither a value nor a default there is nothing to copy, and the count is 0.
    EXPECT_EQ(PrfQueryProfileString(HINI_USERPROFILE, "App", "Missing", nullptr, buf, sizeof buf), 0u);
    EXPECT_EQ(PrfQueryProfileInt(HINI_USERPROFILE, "App", "Number", 5), -42);
    EXPECT_EQ(PrfQueryProfileInt(HINI_USERPROFILE, "App", "NoNul", 5), 73);
    EXPECT_EQ(PrfQueryProfileInt(HINI_USERPROFILE, "App", "Missing", 5), 5);
    // The default of 5 is for missing keys only. A value that exists but does not start with a
    // number gives 0.
    EXPECT_EQ(PrfQueryProfileInt(HINI_USERPROFILE, "App", "Word", 5), 0);
}

// HINI_PROFILE looks in the user profile first and then in the system profile, so "Where" gives
// "user" while "OnlySystem" is still found.
TEST_F(ProfileTest, BothProfilesReadUserFirstAndWritesGoToTheUser)
{
    ASSERT_TRUE(PrfWriteProfileString(HINI_SYSTEMPROFILE, "Shared", "Where", "system"));
    ASSERT_TRUE(PrfWriteProfileString(HINI_SYSTEMPROFILE, "Shared", "OnlySystem", "s"));
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Shared", "Where", "user"));
    EXPECT_EQ(read(HINI_PROFILE, "Shared", "Where"), std::string("user\0", 5));
    EXPECT_EQ(read(HINI_PROFILE, "Shared", "OnlySystem"), std::string("s\0", 2));
    // "Where" is in both profiles but is listed once.
    EXPECT_EQ(read(HINI_PROFILE, "Shared", nullptr), names({"Where", "OnlySystem"}));
    // The user handle on its own does not fall through to the system profile.
    EXPECT_EQ(read(HINI_USERPROFILE, "Shared", nullptr), names({"Where"}));
}

// The names contain quotes and SQL fragments and must be stored and found unchanged. If they
// became part of a statement, the first could end it early and the second could match rows it does
// not name.
TEST_F(ProfileTest, NamesAreDataNotSql)
{
    const char* app = "x'); DROP TABLE profile; --";
    const char* key = "\" OR 1=1 --";
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, app, key, "v"));
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Other", "K", "w"));
    EXPECT_EQ(read(HINI_USERPROFILE, app, key), std::string("v\0", 2));
    EXPECT_EQ(read(HINI_USERPROFILE, nullptr, nullptr), names({app, "Other"}));
    BOOL ok = TRUE;
    // The odd key was written under the other application, so looking it up here has to fail
    // rather than return the value of "K".
    read(HINI_USERPROFILE, "Other", key, 16, &ok);
    EXPECT_FALSE(ok);
}

TEST_F(ProfileTest, OpenedProfilesAndHandles)
{
    std::string path = dir + "/other.ini";
    HINI hini = PrfOpenProfile(0, path.c_str());
    ASSERT_NE(hini, 0u);
    ASSERT_TRUE(PrfWriteProfileString(hini, "App", "Key", "in other"));
    BOOL ok = TRUE;
    read(HINI_USERPROFILE, "App", "Key", 16, &ok);
    EXPECT_FALSE(ok) << "the other file is not the user profile";
    EXPECT_TRUE(PrfCloseProfile(hini));
    // A handle is dead once it is closed. A second close and a later write are both refused, the
    // close with PRFERR_INVALID_HANDLE.
    EXPECT_FALSE(PrfCloseProfile(hini));
    EXPECT_EQ(pm_prf_last_error(), static_cast<ULONG>(PRFERR_INVALID_HANDLE));
    EXPECT_FALSE(PrfWriteProfileString(hini, "App", "Key", "x"));
    // The predefined user profile is not opened by the caller, so it cannot be closed by one
    // either.
    EXPECT_FALSE(PrfCloseProfile(HINI_USERPROFILE));

    // Opening the file again shows that the value was kept on disk and not just for the life of
    // the first handle.
    hini = PrfOpenProfile(0, path.c_str());
    ASSERT_NE(hini, 0u);
    EXPECT_EQ(read(hini, "App", "Key"), std::string("in other\0", 9));
    PrfCloseProfile(hini);

    EXPECT_EQ(PrfOpenProfile(0, nullptr), 0u);
    // Opening creates a missing file, as the start of this test relies on, but not the missing
    // folders above it.
    EXPECT_EQ(PrfOpenProfile(0, (dir + "/no/such/dir/x.ini").c_str()), 0u);
    EXPECT_EQ(pm_prf_last_error(), static_cast<ULONG>(PRFERR_CANNOT_OPEN));
}

TEST_F(ProfileTest, QueryProfileGivesSizesThenNames)
{
    // The first call offers no room. It fails, yet fills in the lengths needed with their NULs, so
    // the caller can allocate buffers and ask again. More than 1 means that the name is not empty.
    PRFPROFILE prf {0, nullptr, 0, nullptr};
    EXPECT_FALSE(PrfQueryProfile(0, &prf));
    ASSERT_GT(prf.cchUserName, 1u);
    ASSERT_GT(prf.cchSysName, 1u);
    std::vector<char> u(prf.cchUserName), s(prf.cchSysName);
    prf.pszUserName = u.data();
    prf.pszSysName = s.data();
    ASSERT_TRUE(PrfQueryProfile(0, &prf));
    std::string userName = u.data();
    EXPECT_TRUE(userName.ends_with("user.ini")) << userName;
    EXPECT_TRUE(std::string(s.data()).ends_with("system.ini"));

    // Reset to a new user profile, keeping the system one.
    std::string other = dir + "/second.ini";
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "App", "First", "1"));
    // The system name and length just returned are passed back as they are, which changes only the
    // user profile.
    PRFPROFILE next {static_cast<ULONG>(other.size() + 1), other.data(), prf.cchSysName, s.data()};
    ASSERT_TRUE(PrfReset(0, &next));
    BOOL ok = TRUE;
    // "First" went into the previous user file, so it must not be visible through the same handle
    // constant after the reset.
    read(HINI_USERPROFILE, "App", "First", 16, &ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(PrfReset(0, nullptr));
    // The user and the system profile may not be the same file, and a reset that asks for this is
    // refused.
    PRFPROFILE same {static_cast<ULONG>(other.size() + 1), other.data(), static_cast<ULONG>(other.size() + 1),
                     other.data()};
    EXPECT_FALSE(PrfReset(0, &same));
}

// Opening a file that is no profile at all still succeeds: the file is moved aside under a
// ".corrupt-" name and an empty profile takes its place. The old bytes must survive unchanged.
TEST_F(ProfileTest, DamagedFileIsSetAsideAndReplaced)
{
    std::string path = dir + "/damaged.ini";
    const std::string garbage = "this is no database, but its bytes must survive\n";
    std::ofstream(path) << garbage;
    HINI hini = PrfOpenProfile(0, path.c_str());
    ASSERT_NE(hini, 0u);
    ASSERT_TRUE(PrfWriteProfileString(hini, "App", "Key", "fresh"));
    EXPECT_EQ(read(hini, "App", "Key"), std::string("fresh\0", 6));
    PrfCloseProfile(hini);

    int setAside = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (name.starts_with("damaged.ini.corrupt-")) {
            ++setAside;
            std::ifstream in(entry.path());
            std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(kept, garbage);
        }
    }
    // Exactly one copy: the open, the write and the read that follow must not set the new file
    // aside again.
    EXPECT_EQ(setAside, 1);
}

// Settings files whose damage the quick look at opening does not see (an
// index that no longer agrees with its rows): the settings still readable
// move into a fresh file that takes the next write, and the damaged bytes
// are kept beside it.
TEST_F(ProfileTest, SubtlyDamagedFilesKeepTheirReadableSettings)
{
    for (const char* name : {"settings-damaged-index.ini", "settings-damaged-rows.ini"}) {
        SCOPED_TRACE(name);
        // Both fixtures are copied to the same name, which is why the loop has to clear up at its
        // end.
        std::string path = dir + "/damaged.ini";
        const std::string fixture = std::string(QUILLON_SOURCE_DIR) + "/tests/shell/fixtures/" + name;
        fs::copy_file(fixture, path);
        HINI hini = PrfOpenProfile(0, path.c_str());
        ASSERT_NE(hini, 0u);
        EXPECT_EQ(read(hini, "QLN131", "Editor"), std::string("E.EXE\0", 6));
        // The write comes after a read that already worked, since a file like this can still be
        // readable and fail only when it is changed. The settings must then be there together with
        // the new key.
        ASSERT_TRUE(PrfWriteProfileString(hini, "Fuzz", "Key", "value"));
        EXPECT_EQ(read(hini, "Fuzz", "Key"), std::string("value\0", 6));
        EXPECT_EQ(read(hini, "QLN131", "Editor"), std::string("E.EXE\0", 6));
        ULONG size = 0;
        ASSERT_TRUE(PrfQueryProfileSize(hini, "QLN131", nullptr, &size));
        // Comparing the size of the key list shows that the settings were carried over without
        // tying the test to the order in which they were recovered.
        EXPECT_EQ(size, names({"DLGMain", "WNDSettings", "WNDResults", "WNDSearch", "DontAskMe", "AllDrvsOnInit",
                               "SkipCDDrvs", "SkipNetDrvs", "Editor", "EditorPrefix", "EditorSuffix",
                               "EditorPrefixPerFile", "EditorSuffixPerFile", "EditorMultiFile", "DateStyle"})
                            .size());
        PrfCloseProfile(hini);

        int setAside = 0;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string().starts_with("damaged.ini.corrupt-")) {
                ++setAside;
                // Only the size is compared here, as a sign that the whole damaged file was kept.
                EXPECT_EQ(fs::file_size(entry.path()), fs::file_size(fixture));
            }
        EXPECT_EQ(setAside, 1);
        // Removes the profile, the copy set aside and any other file sharing the name. Otherwise
        // copy_file would fail on the existing target in the next round, and the count of copies
        // would include the old one.
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string().starts_with("damaged.ini"))
                fs::remove(entry.path());
    }
}

// Two children write 150 different keys each to the same profile at the same time. A writer that
// finds the file busy has to wait or try again, for a single failed write fails the test.
TEST_F(ProfileTest, TwoProcessesWritingAtOnceLoseNothing)
{
    const int perChild = 150;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            int failures = 0;
            for (int i = 0; i < perChild; ++i) {
                // The child's number is part of the key, so the two never write the same one and
                // the total must be 300.
                std::string key = "child" + std::to_string(c) + "-" + std::to_string(i);
                if (!PrfWriteProfileString(HINI_USERPROFILE, "Race", key.c_str(), key.c_str()))
                    ++failures;
            }
            // _exit leaves at once, so the child does not go on to run the parent's remaining
            // tests and teardown.
            _exit(failures ? 1 : 0);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        // Both children must have ended before the list is read, or keys still being written would
        // look like lost ones.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ULONG size = 0;
    ASSERT_TRUE(PrfQueryProfileSize(HINI_USERPROFILE, "Race", nullptr, &size));
    // The size just queried is used as the room, so the list is read whole: 1540 bytes of names
    // from each child and the closing NUL, 3081 in all.
    std::string list = read(HINI_USERPROFILE, "Race", nullptr, size);
    int count = 0;
    // Steps from name to name by its length and NUL. The i + 1 in the condition stops the loop at
    // the closing NUL, which would otherwise count as an empty name.
    for (size_t i = 0; i + 1 < list.size(); i += strlen(list.c_str() + i) + 1)
        ++count;
    EXPECT_EQ(count, 2 * perChild);
    EXPECT_EQ(read(HINI_USERPROFILE, "Race", "child1-149"), std::string("child1-149\0", 11));
}

TEST_F(ProfileTest, FullDiskFailsTheWriteAndKeepsEarlierSettings)
{
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "App", "Before", "kept"));
    // The limit is set in a child because it applies to the whole process and, once the hard limit
    // is lowered, an ordinary process cannot raise it again.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A file size limit stands in for a full disk.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {};
        // Leaves 8192 bytes for the file to grow, so small writes by the store can still succeed
        // while the value of 1048576 bytes below cannot fit.
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(fs::file_size(user)) + 8192;
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string big(1 << 20, 'x');
        bool wrote = PrfWriteProfileData(HINI_USERPROFILE, "App", "Big", big.data(), static_cast<ULONG>(big.size()));
        // The exit status is the child's only report, so each failed check has its own bit. A
        // status of 5, for example, means that the write succeeded (1) and the earlier value could
        // not be read (4).
        int result = 0;
        if (wrote)
            result |= 1;
        if (pm_prf_last_error() != PRFERR_WRITE_FAILED)
            result |= 2;
        char buf[8];
        ULONG len = sizeof buf;
        // Read in the same process that has just failed to write, which shows that the failure
        // does not spoil the open profile.
        if (!PrfQueryProfileData(HINI_USERPROFILE, "App", "Before", buf, &len) || std::string(buf, len) != std::string("kept\0", 5))
            result |= 4;
        _exit(result);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Checked first because the exit status has a meaning only if the child ended normally and was
    // not killed by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed checks (bits): " << WEXITSTATUS(status);
    EXPECT_EQ(read(HINI_USERPROFILE, "App", "Before"), std::string("kept\0", 5));
    BOOL ok = TRUE;
    read(HINI_USERPROFILE, "App", "Big", 16, &ok);
    EXPECT_FALSE(ok);
    // A later write from the parent, which has no limit, must work: the failed one may not leave
    // the file locked or damaged.
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "App", "After", "fine"));
}

TEST_F(ProfileTest, BatchedWritesAreSeenAtOnceAndCommitTogether)
{
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "QLN131", "Editor", "E.EXE"));
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "QLN131", "Gone", "x"));
    ASSERT_TRUE(pm_prf_begin_batch(HINI_USERPROFILE));
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "QLN131", "Editor", "VI.EXE"));
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "QLN131", "EditorPrefix", "-r"));
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "QLN131", "Gone", nullptr, 0));

    EXPECT_EQ(read(HINI_USERPROFILE, "QLN131", "Editor"), std::string("VI.EXE\0", 7));
    EXPECT_EQ(read(HINI_USERPROFILE, "QLN131", nullptr), names({"Editor", "EditorPrefix"}));
    EXPECT_EQ(valueInFile(user, "QLN131", "Editor"), std::string("E.EXE\0", 6)) << "nothing in the file yet";
    EXPECT_FALSE(valueInFile(user, "QLN131", "EditorPrefix"));

    char kept[256] = "untouched";
    EXPECT_EQ(pm_prf_end_batch(HINI_USERPROFILE, 1000, kept, sizeof kept), ULONG(PRF_BATCH_COMMITTED));
    EXPECT_STREQ(kept, "");
    EXPECT_EQ(valueInFile(user, "QLN131", "Editor"), std::string("VI.EXE\0", 7));
    EXPECT_EQ(valueInFile(user, "QLN131", "EditorPrefix"), std::string("-r\0", 3));
    EXPECT_FALSE(valueInFile(user, "QLN131", "Gone"));
}

TEST_F(ProfileTest, TwoInstancesClosingTogetherLeaveOneWholeSet)
{
    const char* keys[] = {"DontAskMe", "Editor", "EditorPrefix", "EditorSuffix", "DateStyle", "ThreadPriority"};
    for (int round = 0; round < 5; ++round) {
        pid_t children[2];
        for (int who = 0; who < 2; ++who) {
            children[who] = fork();
            ASSERT_GE(children[who], 0);
            if (children[who] == 0) {
                std::string tag = "instance" + std::to_string(who);
                pm_prf_begin_batch(HINI_USERPROFILE);
                for (const char* key : keys)
                    PrfWriteProfileString(HINI_USERPROFILE, "QLN131", key, tag.c_str());
                _exit(pm_prf_end_batch(HINI_USERPROFILE, 10000, nullptr, 0) == PRF_BATCH_COMMITTED ? 0 : 1);
            }
        }
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        std::string first = read(HINI_USERPROFILE, "QLN131", keys[0]);
        for (const char* key : keys)
            EXPECT_EQ(read(HINI_USERPROFILE, "QLN131", key), first) << "round " << round << ", " << key;
    }
}

TEST_F(ProfileTest, FullDiskFailsTheWholeBatchAndReportsIt)
{
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "App", "A", "old"));
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "App", "B", "old"));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        std::error_code ignored;
        uintmax_t wal = fs::file_size(user + "-wal", ignored);
        uintmax_t largest = std::max<uintmax_t>(fs::file_size(user), wal == uintmax_t(-1) ? 0 : wal);
        struct rlimit limit {};
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(largest + (3 << 19));
        setrlimit(RLIMIT_FSIZE, &limit);
        // The first value fits in the room left, the second does not.
        std::string big(1 << 20, 'x');
        pm_prf_begin_batch(HINI_USERPROFILE);
        PrfWriteProfileData(HINI_USERPROFILE, "App", "A", big.data(), ULONG(big.size()));
        PrfWriteProfileData(HINI_USERPROFILE, "App", "B", big.data(), ULONG(big.size()));
        int result = 0;
        if (pm_prf_end_batch(HINI_USERPROFILE, 1000, nullptr, 0) != PRF_BATCH_FAILED)
            result |= 1;
        // A file size limit reads as a failed write, a full disk as full.
        ULONG reason = pm_prf_last_error();
        if (reason != PRFERR_DISK_FULL && reason != PRFERR_WRITE_FAILED)
            result |= 2;
        _exit(result);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed checks (bits): " << WEXITSTATUS(status);
    EXPECT_EQ(valueInFile(user, "App", "A"), std::string("old\0", 4));
    EXPECT_EQ(valueInFile(user, "App", "B"), std::string("old\0", 4));
}

TEST_F(ProfileTest, BatchALockedProfileRefusesIsKeptBesideItUntilItOpensAgain)
{
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "QLN131", "Editor", "E.EXE"));
    std::string pending = user + "-pending";
    {
        ProfileLockHolder other(user);
        ASSERT_TRUE(other.held());
        pm_prf_begin_batch(HINI_USERPROFILE);
        PrfWriteProfileString(HINI_USERPROFILE, "QLN131", "Editor", "VI.EXE");
        PrfWriteProfileString(HINI_USERPROFILE, "QLN131", "EditorSuffix", "--");
        char kept[4096] = "";
        ASSERT_EQ(pm_prf_end_batch(HINI_USERPROFILE, 100, kept, sizeof kept), ULONG(PRF_BATCH_KEPT));
        EXPECT_EQ(pm_prf_last_error(), ULONG(PRFERR_BUSY));
        EXPECT_EQ(kept, pending);
        EXPECT_TRUE(fs::exists(pending));
        EXPECT_EQ(read(HINI_USERPROFILE, "QLN131", "Editor"), std::string("VI.EXE\0", 7)) << "still seen here";
        pm_prf_flush(HINI_USERPROFILE);
        EXPECT_EQ(read(HINI_USERPROFILE, "QLN131", "Editor"), std::string("VI.EXE\0", 7)) << "and after reopening";
        EXPECT_TRUE(fs::exists(pending));
    }
    // The next open, with the lock gone, applies them.
    pm_prf_flush(HINI_USERPROFILE);
    EXPECT_EQ(read(HINI_USERPROFILE, "QLN131", "EditorSuffix"), std::string("--\0", 3));
    EXPECT_FALSE(fs::exists(pending));
    EXPECT_EQ(valueInFile(user, "QLN131", "Editor"), std::string("VI.EXE\0", 7));
    EXPECT_EQ(valueInFile(user, "QLN131", "EditorSuffix"), std::string("--\0", 3));
}

// A program holding the profile for itself at the start: its settings are
// read as they stand, and a save waits beside it until the lock is gone.
TEST_F(ProfileTest, AProfileLockedForAnotherProgramAloneIsReadAndItsChangesKept)
{
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "QLN131", "Editor", "E.EXE"));
    pm_prf_flush(HINI_USERPROFILE);
    std::string pending = user + "-pending";
    {
        ProfileLockHolder other(user, ProfileLockHolder::Exclusive);
        ASSERT_TRUE(other.held());
        EXPECT_EQ(read(HINI_USERPROFILE, "QLN131", "Editor"), std::string("E.EXE\0", 6));
        pm_prf_begin_batch(HINI_USERPROFILE);
        PrfWriteProfileString(HINI_USERPROFILE, "QLN131", "Editor", "VI.EXE");
        char kept[4096] = "";
        ASSERT_EQ(pm_prf_end_batch(HINI_USERPROFILE, 100, kept, sizeof kept), ULONG(PRF_BATCH_KEPT));
        EXPECT_EQ(kept, pending);
        EXPECT_FALSE(PrfWriteProfileString(HINI_USERPROFILE, "QLN131", "EditorSuffix", "--"));
        EXPECT_EQ(pm_prf_last_error(), ULONG(PRFERR_BUSY));
    }
    // Still open read-only: the next write takes the file again.
    EXPECT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "QLN131", "EditorSuffix", "--"));
    pm_prf_flush(HINI_USERPROFILE);
    EXPECT_EQ(valueInFile(user, "QLN131", "Editor"), std::string("VI.EXE\0", 7));
    EXPECT_EQ(valueInFile(user, "QLN131", "EditorSuffix"), std::string("--\0", 3));
    EXPECT_FALSE(fs::exists(pending));
}

// A profile that cannot be opened at all fails the save that holds it.
TEST_F(ProfileTest, ABatchForAProfileThatCannotBeOpenedFails)
{
    pm_prf_flush(HINI_USERPROFILE);
    fs::remove(user);
    fs::create_directory(user);
    pm_prf_begin_batch(HINI_USERPROFILE);
    PrfWriteProfileString(HINI_USERPROFILE, "QLN131", "Editor", "VI.EXE");
    char kept[4096] = "";
    EXPECT_EQ(pm_prf_end_batch(HINI_USERPROFILE, 100, kept, sizeof kept), ULONG(PRF_BATCH_FAILED));
    fs::remove(user);
}

// A pipe in its place would block the start for as long as nobody writes.
TEST_F(ProfileTest, UnreadablePendingFileIsSetAsideAndTheProfileOpens)
{
    const std::function<void(const std::string&)> makeUnreadable[] = {
        [](const std::string& path) { std::ofstream(path) << "QPRF-PENDING-1\nP\x05"; },  // cut short
        [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
    };
    int expectedAside = 0;
    for (const auto& make : makeUnreadable) {
        ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "QLN131", "Editor", "E.EXE"));
        pm_prf_flush(HINI_USERPROFILE);
        make(user + "-pending");
        EXPECT_EQ(read(HINI_USERPROFILE, "QLN131", "Editor"), std::string("E.EXE\0", 6));
        EXPECT_FALSE(fs::exists(fs::symlink_status(user + "-pending")));
        int setAside = 0;
        for (const auto& entry : fs::directory_iterator(dir))
            setAside += entry.path().filename().string().rfind("user.ini-pending.unreadable-", 0) == 0;
        EXPECT_EQ(setAside, ++expectedAside);
    }
}

TEST_F(ProfileTest, FlushLeavesTheFileCompleteByItself)
{
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "QLN131", ("Key" + std::to_string(i)).c_str(), "v"));
    ASSERT_TRUE(pm_prf_flush(HINI_USERPROFILE));
    std::error_code ignored;
    EXPECT_LE(fs::file_size(user + "-wal", ignored) + 1, 1u) << "no log left beside the file";
    fs::create_directories(dir + "/copy");
    fs::copy_file(user, dir + "/copy/user.ini");
    EXPECT_EQ(valueInFile(dir + "/copy/user.ini", "QLN131", "Key19"), std::string("v\0", 2));
    // And it opens again on its next use.
    EXPECT_EQ(read(HINI_USERPROFILE, "QLN131", "Key0"), std::string("v\0", 2));
}

} // namespace
