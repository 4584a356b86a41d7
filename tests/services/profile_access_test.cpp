// Profile access through the real profile store, in temporary files.
#include <gtest/gtest.h>

#include <cstring>

#include "files_fixture.h"
#include "prf.h"
#include "services/profile/GuiProfile.h"

namespace {

// Writes values to a profile through the GuiPrf functions and reads them back, either through the
// same family or, with Raw, as the bytes the platform holds. Strings are stored one after another,
// each with its NUL, while data is a plain block of element size times count. Reads, writes and
// deletes answer 0 for success and -1 for failure. The fixture names an application after the
// running test and deletes it before and after, so keys do not carry over. The last two tests
// leave the fixture and work on separate profile files.
class ProfileAccess : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = GuiString(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The result is not checked, as the application need not exist yet.
        GuiPrfDeleteApp(HINI_USERPROFILE, app);
    }
    void TearDown() override { GuiPrfDeleteApp(HINI_USERPROFILE, app); }

    // The stored bytes as the platform holds them.
    std::string Raw(const char* key)
    {
        char buffer[256] = {};
        // Goes in as the room in the buffer and comes back as the number of bytes stored. The
        // string is built from that length, so NULs inside the value survive.
        ULONG length = sizeof(buffer);
        if (!PrfQueryProfileData(HINI_USERPROFILE, app.text(), key, buffer, &length))
            return "<none>";
        return std::string(buffer, length);
    }

    GuiString app;
};

TEST_F(ProfileAccess, StringsAreStoredEachWithItsNul)
{
    GuiString one[] = {GuiString("E.EXE")};
    ASSERT_EQ(GuiPrfWriteStrings(HINI_USERPROFILE, app, GuiString("Editor"), one, 1), 0);
    // Five characters and the NUL make 6 bytes. The explicit length is needed, since a std::string
    // made from the literal alone would stop at the NUL.
    EXPECT_EQ(Raw("Editor"), std::string("E.EXE\0", 6));
    EXPECT_EQ(GuiPrfQuerySize(HINI_USERPROFILE, app, GuiString("Editor")), 6u);

    // An empty string still takes its NUL: 2 + 1 + 3 = 6 bytes.
    GuiString three[] = {GuiString("a"), GuiString(""), GuiString("bc")};
    ASSERT_EQ(GuiPrfWriteStrings(HINI_USERPROFILE, app, GuiString("List"), three, 3), 0);
    EXPECT_EQ(Raw("List"), std::string("a\0\0bc\0", 6));
}

TEST_F(ProfileAccess, StringsReadBackAsWritten)
{
    GuiString written[] = {GuiString("prefix /x"), GuiString("suffix")};
    ASSERT_EQ(GuiPrfWriteStrings(HINI_USERPROFILE, app, GuiString("Cmd"), written, 2), 0);
    // Old contents that the read has to replace.
    GuiString read[2] = {GuiString("old"), GuiString("old")};
    ASSERT_EQ(GuiPrfReadStrings(HINI_USERPROFILE, app, GuiString("Cmd"), read, 2), 0);
    EXPECT_EQ(read[0], written[0]);
    EXPECT_EQ(read[1], written[1]);

    // Only as many as asked for.
    GuiString first[1];
    // Asking for fewer strings than are stored is no error.
    ASSERT_EQ(GuiPrfReadStrings(HINI_USERPROFILE, app, GuiString("Cmd"), first, 1), 0);
    EXPECT_EQ(first[0], written[0]);
}

TEST_F(ProfileAccess, AnEmptyStringEndsTheCuttingAndKeepsTheTarget)
{
    GuiString empty[] = {GuiString("")};
    ASSERT_EQ(GuiPrfWriteStrings(HINI_USERPROFILE, app, GuiString("Empty"), empty, 1), 0);
    GuiString target[] = {GuiString("default")};
    // The value exists, so the read succeeds, yet an empty string is not copied and the caller's
    // default stays.
    EXPECT_EQ(GuiPrfReadStrings(HINI_USERPROFILE, app, GuiString("Empty"), target, 1), 0);
    EXPECT_EQ(target[0], GuiString("default"));

    // Stored as a, NUL, NUL, c, NUL. Cutting stops at the empty second string, so c is never
    // reached and only the first target changes.
    GuiString gap[] = {GuiString("a"), GuiString(""), GuiString("c")};
    ASSERT_EQ(GuiPrfWriteStrings(HINI_USERPROFILE, app, GuiString("Gap"), gap, 3), 0);
    GuiString read[3] = {GuiString("x"), GuiString("y"), GuiString("z")};
    EXPECT_EQ(GuiPrfReadStrings(HINI_USERPROFILE, app, GuiString("Gap"), read, 3), 0);
    EXPECT_EQ(read[0], GuiString("a"));
    EXPECT_EQ(read[1], GuiString("y"));
    EXPECT_EQ(read[2], GuiString("z"));
}

TEST_F(ProfileAccess, MissingValuesFailAndChangeNothing)
{
    GuiString strings[] = {GuiString("keep")};
    EXPECT_EQ(GuiPrfReadStrings(HINI_USERPROFILE, app, GuiString("Nothing"), strings, 1), -1);
    EXPECT_EQ(strings[0], GuiString("keep"));
    // A recognisable pattern, so that even a partly overwritten value would show.
    uint16_t flag = 0x5A5A;
    EXPECT_EQ(GuiPrfReadData(HINI_USERPROFILE, app, GuiString("Nothing"), &flag, 2, 1), -1);
    EXPECT_EQ(flag, 0x5A5A);
    // Size 0 is the answer for a key that does not exist.
    EXPECT_EQ(GuiPrfQuerySize(HINI_USERPROFILE, app, GuiString("Nothing")), 0u);
}

TEST_F(ProfileAccess, DataIsExactlyTheCallersBytes)
{
    // Two elements of 2 bytes each are stored as they lie in memory. The expected bytes have the
    // low one first, 0x0102 as 02 01, so the test assumes a little-endian machine.
    uint16_t flags[] = {0x0102, 0x0304};
    ASSERT_EQ(GuiPrfWriteData(HINI_USERPROFILE, app, GuiString("Flags"), flags, 2, 2), 0);
    EXPECT_EQ(Raw("Flags"), std::string("\x02\x01\x04\x03", 4));
    uint16_t back[2] = {};
    ASSERT_EQ(GuiPrfReadData(HINI_USERPROFILE, app, GuiString("Flags"), back, 2, 2), 0);
    EXPECT_EQ(back[0], 0x0102);
    EXPECT_EQ(back[1], 0x0304);
}

TEST_F(ProfileAccess, DataOfAnotherLengthKeepsTheDefault)
{
    int32_t four = 0x11223344;
    ASSERT_EQ(GuiPrfWriteData(HINI_USERPROFILE, app, GuiString("Flag"), &four, 4, 1), 0);
    uint16_t flag = 7;
    // 4 bytes are stored and 2 * 1 = 2 are asked for. The read fails instead of copying the part
    // that would fit, so a caller keeps its default when the stored size differs.
    EXPECT_EQ(GuiPrfReadData(HINI_USERPROFILE, app, GuiString("Flag"), &flag, 2, 1), -1);
    EXPECT_EQ(flag, 7);
}

TEST_F(ProfileAccess, BadArgumentsFail)
{
    GuiString none;
    GuiString key("K");
    GuiString strings[] = {GuiString("v")};
    uint16_t value = 1;
    // Each call has one bad argument: a null application or key, a null pointer, or a size or
    // count of zero.
    EXPECT_EQ(GuiPrfWriteStrings(HINI_USERPROFILE, none, key, strings, 1), -1);
    EXPECT_EQ(GuiPrfWriteStrings(HINI_USERPROFILE, app, none, strings, 1), -1);
    EXPECT_EQ(GuiPrfWriteStrings(HINI_USERPROFILE, app, key, nullptr, 1), -1);
    EXPECT_EQ(GuiPrfWriteStrings(HINI_USERPROFILE, app, key, strings, 0), -1);
    EXPECT_EQ(GuiPrfReadStrings(HINI_USERPROFILE, app, key, strings, 0), -1);
    EXPECT_EQ(GuiPrfWriteData(HINI_USERPROFILE, app, key, nullptr, 2, 1), -1);
    EXPECT_EQ(GuiPrfWriteData(HINI_USERPROFILE, app, key, &value, 0, 1), -1);
    EXPECT_EQ(GuiPrfWriteData(HINI_USERPROFILE, app, key, &value, 2, 0), -1);
    EXPECT_EQ(GuiPrfReadData(HINI_USERPROFILE, none, key, &value, 2, 1), -1);
    // None of the refused writes left anything under the key.
    EXPECT_EQ(GuiPrfQuerySize(HINI_USERPROFILE, app, key), 0u);
}

TEST_F(ProfileAccess, KeysAndApplicationsAreJoinedByTabs)
{
    // An application without keys gives the null string.
    EXPECT_EQ(GuiPrfQueryKeys(HINI_USERPROFILE, app), GuiString());
    uint16_t value = 1;
    ASSERT_EQ(GuiPrfWriteData(HINI_USERPROFILE, app, GuiString("A"), &value, 2, 1), 0);
    ASSERT_EQ(GuiPrfWriteData(HINI_USERPROFILE, app, GuiString("B"), &value, 2, 1), 0);
    EXPECT_EQ(GuiPrfQueryKeys(HINI_USERPROFILE, app), GuiString("A\tB"));

    std::string apps = Text(GuiPrfQueryApps(HINI_USERPROFILE));
    // A tab is put on both ends of the list and of the name, so the name matches as a whole entry,
    // first, middle or last, and not as part of a longer one.
    EXPECT_NE(("\t" + apps + "\t").find("\t" + std::string(app.text()) + "\t"), std::string::npos) << apps;
}

TEST_F(ProfileAccess, DeletingKeysAndApplications)
{
    uint16_t value = 1;
    ASSERT_EQ(GuiPrfWriteData(HINI_USERPROFILE, app, GuiString("A"), &value, 2, 1), 0);
    ASSERT_EQ(GuiPrfWriteData(HINI_USERPROFILE, app, GuiString("B"), &value, 2, 1), 0);
    EXPECT_EQ(GuiPrfDeleteKey(HINI_USERPROFILE, app, GuiString("A")), 0);
    // Deleting one key leaves its neighbour in place; deleting the application then takes the
    // rest.
    EXPECT_EQ(GuiPrfQueryKeys(HINI_USERPROFILE, app), GuiString("B"));
    EXPECT_EQ(GuiPrfDeleteApp(HINI_USERPROFILE, app), 0);
    EXPECT_EQ(GuiPrfQueryKeys(HINI_USERPROFILE, app), GuiString());
}

TEST(ProfileFiles, OpenWriteCloseAndReopen)
{
    // Lies under the temporary root, so the fixture removes it at exit.
    std::string path = TempDrive::Instance().host("other.ini");
    HINI profile = GuiPrfOpen(GuiString(path.c_str()));
    ASSERT_NE(profile, NULLHANDLE);
    GuiString value[] = {GuiString("kept")};
    ASSERT_EQ(GuiPrfWriteStrings(profile, GuiString("App"), GuiString("Key"), value, 1), 0);
    // Closed before it is opened again, so that the second read depends on what was kept in the
    // file.
    EXPECT_EQ(GuiPrfClose(profile), TRUE);

    profile = GuiPrfOpen(GuiString(path.c_str()));
    ASSERT_NE(profile, NULLHANDLE);
    GuiString read[] = {GuiString()};
    EXPECT_EQ(GuiPrfReadStrings(profile, GuiString("App"), GuiString("Key"), read, 1), 0);
    EXPECT_EQ(read[0], GuiString("kept"));
    EXPECT_EQ(GuiPrfClose(profile), TRUE);

    // A null name opens nothing.
    EXPECT_EQ(GuiPrfOpen(GuiString()), NULLHANDLE);
}

TEST(ProfileFiles, UserProfileCanBeSwitched)
{
    // Kept so that the profile can be switched back at the end; other tests use HINI_USERPROFILE
    // too.
    GuiString original = GuiPrfQueryUserName();
    ASSERT_NE(original, GuiString());
    EXPECT_NE(GuiPrfQuerySystemName(), GuiString());

    std::string other = TempDrive::Instance().host("switched-user.ini");
    ASSERT_EQ(GuiPrfResetUser(GuiString(other.c_str())), 0);
    std::string now = Text(GuiPrfQueryUserName());
    // Only the file name is looked for, so the form in which the platform gives the path does not
    // matter.
    EXPECT_NE(now.find("switched-user.ini"), std::string::npos) << now;
    uint16_t value = 3;
    EXPECT_EQ(GuiPrfWriteData(HINI_USERPROFILE, GuiString("Switched"), GuiString("K"), &value, 2, 1), 0);

    ASSERT_EQ(GuiPrfResetUser(original), 0);
    // The value is absent after switching back, which shows that the write went to the other file.
    EXPECT_EQ(GuiPrfQuerySize(HINI_USERPROFILE, GuiString("Switched"), GuiString("K")), 0u);
}

}  // namespace
