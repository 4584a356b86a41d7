/*
 * Checks that settings survive a save and the next load, also when another program changes or
 * locks the profile or when the file cannot grow. Each test begins with the application's profile
 * entries deleted and the settings at their start values. Calling appSettingsAtStart() and then
 * appLoadSettings() plays the part of the next program start. The tests work on the global
 * AppSettings from one side and use GuiPrf calls from the other, to plant or inspect stored
 * entries directly.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/StoredSettings.h"
#include "services/profile/GuiProfile.h"
#include "../ProfileLockHolder.h"

namespace {

// A user profile of its own for the whole test program.
struct ProfileFile {
    std::string dir;
    // Runs during static initialization, so both environment variables are set before a test opens
    // a profile. mkdtemp() writes the final name into the array it is given, which therefore has
    // to be writable.
    ProfileFile() {
        char pattern[] = "/tmp/quillon-settings-XXXXXX";
        dir = mkdtemp(pattern);
        setenv("USER_INI", (dir + "/os2user.ini").c_str(), 1);
        setenv("SYSTEM_INI", (dir + "/os2sys.ini").c_str(), 1);
    }
    ~ProfileFile() { std::filesystem::remove_all(dir); }
    std::string user() const { return dir + "/os2user.ini"; }
    // Where a save leaves the settings while another program holds the profile.
    std::string pending() const { return user() + "-pending"; }
};
ProfileFile profile;


class StoredSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The profile file is shared by all tests here, so entries left by the one before would
        // otherwise be loaded as this one's settings.
        GuiPrfDeleteApp(HINI_USERPROFILE, AppProfileName);
        appSettingsAtStart();
    }
    void TearDown() override { appFreeDragNames(); }
};

TEST_F(StoredSettingsTest, FreshProfileGivesTheDefaults) {
    appLoadSettings();
    EXPECT_STREQ(AppSettings.Editor.text(), "E.EXE");
    EXPECT_EQ(AppSettings.EditorPrefix.length(), 0);
    EXPECT_EQ(AppSettings.AllDrvsOnInit, 1);
    EXPECT_EQ(AppSettings.SkipNetDrvs, 1);
    EXPECT_EQ(AppSettings.SkipCDDrvs, 0);
    EXPECT_EQ(AppSettings.DontAskMe, 0);
    EXPECT_EQ(AppSettings.ThreadPriority, 1);
    EXPECT_EQ(AppSettings.PriorityClass, (ULONG)PRTYC_REGULAR);
    EXPECT_EQ(AppSettings.DateStyle, 0);
    EXPECT_STREQ(AppSettings.Criteria.Pattern.text(), "*.*");
}

TEST_F(StoredSettingsTest, SavedSettingsComeBackAtTheNextStart) {
    appLoadSettings();
    AppSettings.Editor = "/usr/bin/vim";
    AppSettings.EditorSuffix = "--";
    AppSettings.EditorMultiFile = 1;
    AppSettings.DateStyle = 1;
    AppSettings.ThreadPriority = 0;
    AppSettings.SkipCDDrvs = 1;
    AppSettings.Criteria.Pattern = "*.c";  // criteria are not stored
    appSaveSettings();

    // Resets the values in memory. Without it the checks below would pass on what is still there,
    // even if nothing had been stored.
    appSettingsAtStart();
    appLoadSettings();
    EXPECT_STREQ(AppSettings.Editor.text(), "/usr/bin/vim");
    EXPECT_STREQ(AppSettings.EditorSuffix.text(), "--");
    EXPECT_EQ(AppSettings.EditorMultiFile, 1);
    EXPECT_EQ(AppSettings.DateStyle, 1);
    EXPECT_EQ(AppSettings.ThreadPriority, 0);
    // PriorityClass was not set by this test: loading derives it from ThreadPriority, where 0
    // gives idle time and the default 1 gives the regular class.
    EXPECT_EQ(AppSettings.PriorityClass, (ULONG)PRTYC_IDLETIME);
    EXPECT_EQ(AppSettings.SkipCDDrvs, 1);
    EXPECT_STREQ(AppSettings.Criteria.Pattern.text(), "*.*");
}

// Two copies of the program on one profile: what one stored while the other
// ran stays, unless the other changed that setting too.
TEST_F(StoredSettingsTest, ASaveKeepsWhatAnotherCopyStoredMeanwhile) {
    appLoadSettings();
    appSaveSettings();  // a profile with every key
    appSettingsAtStart();
    appLoadSettings();
    GuiString otherEditor("kate");
    SHORT otherStyle = 1, otherThreads = 0;
    // Written past appSaveSettings(), so this copy does not learn of the change, just as if a
    // second process had made it.
    GuiPrfWriteStrings(HINI_USERPROFILE, AppProfileName, "Editor", &otherEditor, 1);
    GuiPrfWriteData(HINI_USERPROFILE, AppProfileName, "DateStyle", &otherStyle, 2, 1);
    GuiPrfWriteData(HINI_USERPROFILE, AppProfileName, "ThreadPriority", &otherThreads, 2, 1);
    GuiPrfFlush(HINI_USERPROFILE);
    AppSettings.ThreadPriority = 2;  // changed here too: the later save wins
    AppSettings.SkipCDDrvs = 1;
    // Only settings changed since the load are written. ThreadPriority went from 1 to 2 and
    // replaces the other copy's 0; DateStyle is still 0 as loaded, so the stored 1 stays.
    appSaveSettings();

    appSettingsAtStart();
    appLoadSettings();
    EXPECT_STREQ(AppSettings.Editor.text(), "kate");
    EXPECT_EQ(AppSettings.DateStyle, 1);
    EXPECT_EQ(AppSettings.ThreadPriority, 2);
    EXPECT_EQ(AppSettings.SkipCDDrvs, 1);

    // A change after one save is stored by the next.
    AppSettings.Editor = "vi";
    appSaveSettings();
    // This is the value of the last load again. A save that compared with the load, and not with
    // the save just before, would see no change and leave "vi" in the profile.
    AppSettings.Editor = "kate";
    appSaveSettings();
    appSettingsAtStart();
    appLoadSettings();
    EXPECT_STREQ(AppSettings.Editor.text(), "kate");
}

TEST_F(StoredSettingsTest, EmptyEditorAndWrongSizedFlagKeepTheDefaults) {
    appLoadSettings();
    AppSettings.Editor = "";
    appSaveSettings();
    LONG fourBytes = 1;
    GuiPrfWriteData(HINI_USERPROFILE, AppProfileName, "SkipNetDrvs", &fourBytes, 4, 1);
    // The right size but no known priority: the number is loaded as stored, while the class
    // becomes the regular one.
    SHORT seven = 7;
    GuiPrfWriteData(HINI_USERPROFILE, AppProfileName, "ThreadPriority", &seven, 2, 1);
    appSettingsAtStart();
    AppSettings.SkipNetDrvs = 1;
    appLoadSettings();
    EXPECT_STREQ(AppSettings.Editor.text(), "E.EXE");
    EXPECT_EQ(AppSettings.SkipNetDrvs, 1);
    EXPECT_EQ(AppSettings.ThreadPriority, 7);
    EXPECT_EQ(AppSettings.PriorityClass, (ULONG)PRTYC_REGULAR);
    // One byte is the terminating null, so the empty text really was stored, and E.EXE comes from
    // the load replacing it.
    EXPECT_EQ(GuiPrfQuerySize(HINI_USERPROFILE, AppProfileName, "Editor"), 1u);
}

TEST_F(StoredSettingsTest, SaveWhileAnotherProgramHoldsTheProfileKeepsTheSettingsForTheNextStart) {
    appLoadSettings();
    appSaveSettings();
    AppSettings.Editor = "VI.EXE";
    AppSettings.DontAskMe = 1;
    {
        // Holds the lock to the end of this block, so the profile is free again for the load that
        // follows.
        ProfileLockHolder other(profile.user());
        ASSERT_TRUE(other.held());
        testing::internal::CaptureStderr();
        // The save counts as successful although the profile is locked, since the settings are
        // kept in the pending file.
        EXPECT_TRUE(appSaveSettings());
        std::string told = testing::internal::GetCapturedStderr();
        EXPECT_NE(told.find("kept in " + profile.pending()), std::string::npos) << told;
        EXPECT_TRUE(std::filesystem::exists(profile.pending()));
    }
    appSettingsAtStart();
    appLoadSettings();
    EXPECT_STREQ(AppSettings.Editor.text(), "VI.EXE");
    EXPECT_EQ(AppSettings.DontAskMe, 1);
    EXPECT_FALSE(std::filesystem::exists(profile.pending())) << "applied when the profile opened";
}

TEST_F(StoredSettingsTest, FullDiskDuringTheSaveLeavesTheOldSettingsWholeAndSaysSo) {
    appLoadSettings();
    AppSettings.Editor = "OLD.EXE";
    appSaveSettings();
    // The file size limit holds for the whole process, and lowering the hard limit cannot be
    // undone without privileges, so the save runs in a child.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A file size limit stands in for a full disk: room for one of the
        // large texts below, not for all of them.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {};
        // With SIGXFSZ ignored, a write beyond the limit fails and does not end the process. 3 <<
        // 19 is 1.5 MB and each text is 1 MB, so the save breaks off part of the way through.
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(std::filesystem::file_size(profile.user()) + (3 << 19));
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string big(1 << 20, 'x');
        AppSettings.DontAskMe = 1;
        AppSettings.Editor = big.c_str();
        AppSettings.EditorPrefix = big.c_str();
        AppSettings.EditorSuffix = big.c_str();
        testing::internal::CaptureStderr();
        bool stored = appSaveSettings();
        std::string told = testing::internal::GetCapturedStderr();
        // _exit() skips static destructors; ProfileFile's would delete the directory the parent
        // still needs. Bit 1 means the save claimed success, bit 2 that the message was missing,
        // so 0 is the good result.
        _exit((stored ? 1 : 0) | (told.find("could not be stored") == std::string::npos ? 2 : 0));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed checks (bits): " << WEXITSTATUS(status);
    appSettingsAtStart();
    appLoadSettings();
    // Lengths, not the megabyte texts, in a failure's message.
    EXPECT_EQ(AppSettings.Editor.length(), 7);
    EXPECT_STREQ(AppSettings.Editor.length() == 7 ? AppSettings.Editor.text() : "", "OLD.EXE");
    EXPECT_EQ(AppSettings.EditorPrefix.length(), 0);
    // This small value would have fitted, but a failed save must store none of its changes.
    EXPECT_EQ(AppSettings.DontAskMe, 0);
}

TEST_F(StoredSettingsTest, AfterTheSaveTheProfileFileAloneHoldsTheSettings) {
    appLoadSettings();
    AppSettings.Editor = "VI.EXE";
    appSaveSettings();
    std::string copy = profile.dir + "/copy.ini";
    // Only this one file is copied, so settings still waiting in a journal beside it would be
    // missing from the copy.
    std::filesystem::copy_file(profile.user(), copy, std::filesystem::copy_options::overwrite_existing);
    HINI opened = GuiPrfOpen(copy.c_str());
    ASSERT_NE(opened, NULLHANDLE);
    GuiString editor;
    EXPECT_EQ(GuiPrfReadStrings(opened, AppProfileName, "Editor", &editor, 1), 0);
    EXPECT_STREQ(editor.text(), "VI.EXE");
    GuiPrfClose(opened);
}

}  // namespace

namespace {

// The two content flags are stored, unlike Criteria.Pattern, but the text searched for must not
// reach the profile.
TEST_F(StoredSettingsTest, ContentsCriterionAndSkippedFoldersComeBackButNotTheText) {
    appLoadSettings();
    EXPECT_EQ(AppSettings.Criteria.ContentCheck, 0);
    EXPECT_EQ(AppSettings.Criteria.ContentMatchCase, 0);
    EXPECT_EQ(AppSettings.SkipFolders.length(), 0);

    AppSettings.Criteria.ContentCheck = 1;
    AppSettings.Criteria.ContentMatchCase = 1;
    AppSettings.Criteria.ContentText = "secret words";
    AppSettings.SkipFolders = "node_modules|build*";
    appSaveSettings();

    appSettingsAtStart();
    appLoadSettings();
    EXPECT_EQ(AppSettings.Criteria.ContentCheck, 1);
    EXPECT_EQ(AppSettings.Criteria.ContentMatchCase, 1);
    EXPECT_EQ(AppSettings.Criteria.ContentText.length(), 0);
    EXPECT_STREQ(AppSettings.SkipFolders.text(), "node_modules|build*");
    // Size 0 means there is no entry at all, as a stored empty text would have size 1. The empty
    // ContentText above could not show that by itself.
    EXPECT_EQ(GuiPrfQuerySize(HINI_USERPROFILE, AppProfileName, "ContentText"), 0);
}

}  // namespace
