// The Preferences page (template 3054): editor command line, search
// priority, date style, drive options and skipped folders, each in
// effect at once.
#ifndef QUILLON_APP_PREFERENCES_PAGE_H
#define QUILLON_APP_PREFERENCES_PAGE_H

#include "os2.h"

constexpr ULONG PreferencesPageTemplate = 3054;

MRESULT EXPENTRY PreferencesPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Enables or disables the page's search-locked controls: the priority
// radio buttons 3070 to 3072 and the skipped folders field 3094.
void appEnablePriorityControls(bool enable);

#endif
