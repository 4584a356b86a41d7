#include "app/StoredSettings.h"

#include <stdio.h>

#include "app/ResultsSort.h"
#include "prf.h"
#include "services/profile/GuiProfile.h"

namespace {

// One table in load and save order; a key is either a 2-byte number or a
// one-string text.
struct StoredKey {
    const char* key;
    SHORT AppSettingsRecord::*number;
    GuiString AppSettingsRecord::*text;
};

const StoredKey storedKeys[] = {
    {"DontAskMe", &AppSettingsRecord::DontAskMe, nullptr},
    {"AllDrvsOnInit", &AppSettingsRecord::AllDrvsOnInit, nullptr},
    {"SkipCDDrvs", &AppSettingsRecord::SkipCDDrvs, nullptr},
    {"SkipNetDrvs", &AppSettingsRecord::SkipNetDrvs, nullptr},
    {"Editor", nullptr, &AppSettingsRecord::Editor},
    {"EditorPrefix", nullptr, &AppSettingsRecord::EditorPrefix},
    {"EditorSuffix", nullptr, &AppSettingsRecord::EditorSuffix},
    {"EditorPrefixPerFile", &AppSettingsRecord::EditorPrefixPerFile, nullptr},
    {"EditorSuffixPerFile", &AppSettingsRecord::EditorSuffixPerFile, nullptr},
    {"EditorMultiFile", &AppSettingsRecord::EditorMultiFile, nullptr},
    {"DateStyle", &AppSettingsRecord::DateStyle, nullptr},
    {"ThreadPriority", &AppSettingsRecord::ThreadPriority, nullptr},
    {"SkipFolders", nullptr, &AppSettingsRecord::SkipFolders},
};

// Criteria kept from run to run; the texts searched for are not.
struct StoredCriterion {
    const char* key;
    SHORT SearchCriteria::*number;
};

const StoredCriterion storedCriteria[] = {
    {"ContentCheck", &SearchCriteria::ContentCheck},
    {"ContentMatchCase", &SearchCriteria::ContentMatchCase},
};

constexpr uint16_t NumberSize = 2;

// The Results list's last sort choice, a 2-byte number of its own.
constexpr const char* KeyResultsSort = "ResultsSort";

void loadResultsSort(const GuiString& application) {
    SHORT stored = 0;
    if (GuiPrfReadData(HINI_USERPROFILE, application, KeyResultsSort, &stored, NumberSize, 1) == 0)
        appSetResultsSortStored(stored);
    else
        appSetResultsSortStored(0);
}

void saveResultsSort(const GuiString& application) {
    SHORT stored = appResultsSortStored();
    GuiPrfWriteData(HINI_USERPROFILE, application, KeyResultsSort, &stored, NumberSize, 1);
}

}  // namespace

void appLoadSettings() {
    appSettingsReset();
    GuiString application(AppProfileName);
    for (const StoredKey& k : storedKeys) {
        if (k.number)
            GuiPrfReadData(HINI_USERPROFILE, application, k.key, &(AppSettings.*k.number), NumberSize, 1);
        else
            GuiPrfReadStrings(HINI_USERPROFILE, application, k.key, &(AppSettings.*k.text), 1);
    }
    for (const StoredCriterion& k : storedCriteria)
        GuiPrfReadData(HINI_USERPROFILE, application, k.key, &(AppSettings.Criteria.*k.number), NumberSize, 1);
    AppSettings.PriorityClass = appPriorityClassFor(AppSettings.ThreadPriority);
    loadResultsSort(application);
}

void appBeginSavingSettings() {
    GuiPrfBeginGroup(HINI_USERPROFILE);
}

namespace {

const char* reasonText(ULONG reason) {
    switch (reason) {
    case PRFERR_BUSY:
        return "another program is using it";
    case PRFERR_DISK_FULL:
        return "the disk is full";
    default:
        return "it cannot be written";
    }
}

}  // namespace

bool appSaveSettings() {
    appBeginSavingSettings();
    GuiString application(AppProfileName);
    for (const StoredKey& k : storedKeys) {
        if (k.number) {
            GuiPrfWriteData(HINI_USERPROFILE, application, k.key, &(AppSettings.*k.number), NumberSize, 1);
        } else {
            // An empty text is stored as one NUL, as the store spells it.
            const GuiString& value = AppSettings.*k.text;
            GuiString stored = value.isNull() ? GuiString("") : value;
            GuiPrfWriteStrings(HINI_USERPROFILE, application, k.key, &stored, 1);
        }
    }
    for (const StoredCriterion& k : storedCriteria)
        GuiPrfWriteData(HINI_USERPROFILE, application, k.key, &(AppSettings.Criteria.*k.number), NumberSize, 1);
    saveResultsSort(application);
    GuiPrfGroupResult result = GuiPrfEndGroup(HINI_USERPROFILE, SettingsSaveTimeoutMs);
    GuiPrfFlush(HINI_USERPROFILE);
    if (result.outcome == GuiPrfGroupResult::Stored)
        return true;
    if (result.outcome == GuiPrfGroupResult::Kept) {
        // The kept file lies beside the profile, so its path names both.
        fprintf(stderr, "Quillon: the settings could not be stored in the user profile (%s); they are kept in %s"
                        " and stored at the next start.\n",
                reasonText(result.reason), result.keptIn.text());
        return true;
    }
    GuiString profile = GuiPrfQueryUserName();
    const char* name = profile.isNull() ? "the user profile" : profile.text();
    fprintf(stderr, "Quillon: the settings could not be stored in %s (%s); they are lost.\n", name,
            reasonText(result.reason));
    return false;
}
