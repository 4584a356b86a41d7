/*
 * Moves the settings between AppSettings and the user profile, driven by two tables that tie each
 * profile key to a member. Loading resets the settings, reads each key and remembers what it
 * found. Saving compares the current values with the remembered ones and writes only the
 * differences, all inside one profile group. The outcome of closing that group decides whether the
 * remembered values are brought up to date and what the caller is told. The sort choice of the
 * Results list takes the same path through functions of its own.
 */
#include "app/StoredSettings.h"

#include <stdio.h>

#include <iterator>

#include "app/ResultsSort.h"
#include "prf.h"
#include "services/profile/GuiProfile.h"

namespace {

// One table in load and save order; a key is either a 2-byte number or a
// one-string text.
struct StoredKey {
    const char* key;
    // Exactly one of the two member pointers is set in each row. The loops test number first and
    // otherwise use text unchecked, so a row with neither would go through a null member pointer.
    SHORT AppSettingsRecord::*number;
    GuiString AppSettingsRecord::*text;
};

// A new setting needs only a row here: loading, saving and the remembered values all run over the
// table. Changing a key's spelling leaves the value stored under the old one unread.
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

// Must stay the size of a SHORT, because the reads and writes go straight to SHORT variables.
constexpr uint16_t NumberSize = 2;

// The Results list's last sort choice, a 2-byte number of its own.
constexpr const char* KeyResultsSort = "ResultsSort";

bool loadResultsSort(const GuiString& application) {
    SHORT stored = 0;
    bool read = GuiPrfReadData(HINI_USERPROFILE, application, KeyResultsSort, &stored, NumberSize, 1) == 0;
    // A failed read sets the choice to 0, whereas the table keys keep the value they had. The
    // return value still tells the two cases apart for the next save.
    appSetResultsSortStored(read ? stored : 0);
    return read;
}

void saveResultsSort(const GuiString& application) {
    SHORT stored = appResultsSortStored();
    GuiPrfWriteData(HINI_USERPROFILE, application, KeyResultsSort, &stored, NumberSize, 1);
}

// What each key held when it was read or last stored. A save writes only the
// keys that changed since, or that could not be read: another copy of the
// program on the same profile keeps the changes it stored meanwhile.
struct KnownValue {
    // While false, the value counts as changed whatever it is: a key missing at load is written by
    // the next save even if nobody touched the setting.
    bool known = false;
    SHORT number = 0;
    GuiString text;
};
// Matched to the tables by index, so entry i here always belongs to row i there.
KnownValue knownKeys[std::size(storedKeys)];
KnownValue knownCriteria[std::size(storedCriteria)];
KnownValue knownSort;

bool unchanged(const KnownValue& known, SHORT number) { return known.known && known.number == number; }
bool unchanged(const KnownValue& known, const GuiString& text) {
    // Null and empty are told apart explicitly, whatever the comparison of the texts makes of
    // them.
    return known.known && known.text.isNull() == text.isNull() && known.text == text;
}

void rememberNumber(KnownValue& known, bool read, SHORT number) { known = {read, number, GuiString()}; }
void rememberText(KnownValue& known, bool read, const GuiString& text) { known = {read, 0, text}; }

// Takes the current values as the stored ones, for skipped keys too, so a second save without
// changes writes no key. It must run before any setting changes again.
void rememberStored() {
    for (size_t i = 0; i < std::size(storedKeys); ++i) {
        const StoredKey& k = storedKeys[i];
        if (k.number)
            rememberNumber(knownKeys[i], true, AppSettings.*k.number);
        else
            rememberText(knownKeys[i], true, AppSettings.*k.text);
    }
    for (size_t i = 0; i < std::size(storedCriteria); ++i)
        rememberNumber(knownCriteria[i], true, AppSettings.Criteria.*storedCriteria[i].number);
    rememberNumber(knownSort, true, appResultsSortStored());
}

}  // namespace

void appLoadSettings() {
    // Comes first, so that a key that cannot be read leaves the reset value in place.
    appSettingsReset();
    GuiString application(AppProfileName);
    for (size_t i = 0; i < std::size(storedKeys); ++i) {
        const StoredKey& k = storedKeys[i];
        if (k.number) {
            bool read =
                GuiPrfReadData(HINI_USERPROFILE, application, k.key, &(AppSettings.*k.number), NumberSize, 1) == 0;
            // The value is recorded even after a failed read, but marked unknown, so it is never
            // compared.
            rememberNumber(knownKeys[i], read, AppSettings.*k.number);
        } else {
            bool read = GuiPrfReadStrings(HINI_USERPROFILE, application, k.key, &(AppSettings.*k.text), 1) == 0;
            rememberText(knownKeys[i], read, AppSettings.*k.text);
        }
    }
    for (size_t i = 0; i < std::size(storedCriteria); ++i) {
        SHORT& value = AppSettings.Criteria.*storedCriteria[i].number;
        bool read = GuiPrfReadData(HINI_USERPROFILE, application, storedCriteria[i].key, &value, NumberSize, 1) == 0;
        rememberNumber(knownCriteria[i], read, value);
    }
    // Derived rather than stored, so it has to wait until ThreadPriority has been read.
    AppSettings.PriorityClass = appPriorityClassFor(AppSettings.ThreadPriority);
    bool sortRead = loadResultsSort(application);
    rememberNumber(knownSort, sortRead, appResultsSortStored());
}

void appBeginSavingSettings() {
    // May run well before appSaveSettings, as the windows close, so that their positions join the
    // same group.
    GuiPrfBeginGroup(HINI_USERPROFILE);
}

namespace {

// The phrases are set in brackets inside both messages below, hence no capital or full stop.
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
    // The group may be open already; what was stored in it so far is then committed together with
    // the settings, by the one GuiPrfEndGroup below.
    appBeginSavingSettings();
    GuiString application(AppProfileName);
    for (size_t i = 0; i < std::size(storedKeys); ++i) {
        const StoredKey& k = storedKeys[i];
        if (k.number) {
            if (unchanged(knownKeys[i], AppSettings.*k.number)) continue;
            GuiPrfWriteData(HINI_USERPROFILE, application, k.key, &(AppSettings.*k.number), NumberSize, 1);
        } else {
            const GuiString& value = AppSettings.*k.text;
            if (unchanged(knownKeys[i], value)) continue;
            // An empty text is stored as one NUL, as the store spells it.
            GuiString stored = value.isNull() ? GuiString("") : value;
            GuiPrfWriteStrings(HINI_USERPROFILE, application, k.key, &stored, 1);
        }
    }
    for (size_t i = 0; i < std::size(storedCriteria); ++i) {
        SHORT& value = AppSettings.Criteria.*storedCriteria[i].number;
        if (unchanged(knownCriteria[i], value)) continue;
        GuiPrfWriteData(HINI_USERPROFILE, application, storedCriteria[i].key, &value, NumberSize, 1);
    }
    if (!unchanged(knownSort, appResultsSortStored())) saveResultsSort(application);
    // The single writes are not checked one by one: this result speaks for the whole group, after
    // waiting up to 2000 ms for a busy profile.
    GuiPrfGroupResult result = GuiPrfEndGroup(HINI_USERPROFILE, SettingsSaveTimeoutMs);
    GuiPrfFlush(HINI_USERPROFILE);
    // Kept counts like Stored, since those values reach the profile at the next start. After
    // Failed the old remembered values stay, so another save would try the same keys again.
    if (result.outcome != GuiPrfGroupResult::Failed) rememberStored();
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
    // The profile's name can be null, and the message needs a text to print.
    const char* name = profile.isNull() ? "the user profile" : profile.text();
    fprintf(stderr, "Quillon: the settings could not be stored in %s (%s); they are lost.\n", name,
            reasonText(result.reason));
    return false;
}
