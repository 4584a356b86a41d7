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
// Writes every stored key; failures are ignored.
void appSaveSettings();

#endif
