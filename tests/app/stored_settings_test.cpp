#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "app/StoredSettings.h"
#include "services/profile/GuiProfile.h"

namespace {

// A user profile of its own for the whole test program.
struct ProfileFile {
    std::string dir;
    ProfileFile() {
        char pattern[] = "/tmp/quillon-settings-XXXXXX";
        dir = mkdtemp(pattern);
        setenv("USER_INI", (dir + "/os2user.ini").c_str(), 1);
        setenv("SYSTEM_INI", (dir + "/os2sys.ini").c_str(), 1);
    }
    ~ProfileFile() { std::filesystem::remove_all(dir); }
};
ProfileFile profile;

class StoredSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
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

    appSettingsAtStart();
    appLoadSettings();
    EXPECT_STREQ(AppSettings.Editor.text(), "/usr/bin/vim");
    EXPECT_STREQ(AppSettings.EditorSuffix.text(), "--");
    EXPECT_EQ(AppSettings.EditorMultiFile, 1);
    EXPECT_EQ(AppSettings.DateStyle, 1);
    EXPECT_EQ(AppSettings.ThreadPriority, 0);
    EXPECT_EQ(AppSettings.PriorityClass, (ULONG)PRTYC_IDLETIME);
    EXPECT_EQ(AppSettings.SkipCDDrvs, 1);
    EXPECT_STREQ(AppSettings.Criteria.Pattern.text(), "*.*");
}

TEST_F(StoredSettingsTest, EmptyEditorAndWrongSizedFlagKeepTheDefaults) {
    appLoadSettings();
    AppSettings.Editor = "";
    appSaveSettings();
    LONG fourBytes = 1;
    GuiPrfWriteData(HINI_USERPROFILE, AppProfileName, "SkipNetDrvs", &fourBytes, 4, 1);
    SHORT seven = 7;
    GuiPrfWriteData(HINI_USERPROFILE, AppProfileName, "ThreadPriority", &seven, 2, 1);
    appSettingsAtStart();
    AppSettings.SkipNetDrvs = 1;
    appLoadSettings();
    EXPECT_STREQ(AppSettings.Editor.text(), "E.EXE");
    EXPECT_EQ(AppSettings.SkipNetDrvs, 1);
    EXPECT_EQ(AppSettings.ThreadPriority, 7);
    EXPECT_EQ(AppSettings.PriorityClass, (ULONG)PRTYC_REGULAR);
    EXPECT_EQ(GuiPrfQuerySize(HINI_USERPROFILE, AppProfileName, "Editor"), 1u);
}

}  // namespace

namespace {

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
    EXPECT_EQ(GuiPrfQuerySize(HINI_USERPROFILE, AppProfileName, "ContentText"), 0);
}

}  // namespace
