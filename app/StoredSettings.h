// The settings kept in the user profile under the application "QLN131",
// loaded at start and saved at the end.
#ifndef QUILLON_STORED_SETTINGS_H
#define QUILLON_STORED_SETTINGS_H

#include "app/AppSettings.h"

constexpr const char* AppProfileName = "QLN131";

// Window-position keys.
constexpr const char* KeyMainWindow = "DLGMain";
constexpr const char* KeySearchPage = "WNDSearch";
constexpr const char* KeyResultsPage = "WNDResults";
constexpr const char* KeyPreferencesPage = "WNDSettings";

// Resets the criteria, then reads every stored key; a key that is
// missing or of the wrong size keeps the current value.
void appLoadSettings();
// Opens the one change in which everything stored at the program's end
// commits: the window positions as the windows close, then the settings.
void appBeginSavingSettings();
// Writes every stored key and commits them, with what was stored since
// appBeginSavingSettings, as one change; then the profile file is left
// complete by itself. Another process holding the profile delays this by
// a few seconds at most: what cannot be stored is kept for the next start
// and standard error says so. False when the settings are lost.
bool appSaveSettings();

// How long the end of the program waits for a profile another process holds.
constexpr ULONG SettingsSaveTimeoutMs = 2000;

#endif
