// The Results page's context menu: opened by button 2 clicked on a
// record, Shift+F10 or the menu key; its items act on the selected
// records, or on the record under the pointer when that is not selected.
#ifndef QUILLON_APP_RESULTS_MENU_H
#define QUILLON_APP_RESULTS_MENU_H

#include <string>

#include "os2.h"

constexpr ULONG ResultsMenuId = 3060;
enum ResultsMenuItem : USHORT {
    ResultsMenuOpen = 3061,
    ResultsMenuOpenFolder = 3062,
    ResultsMenuEdit = 3063,
    ResultsMenuRename = 3064,
    ResultsMenuCopyPath = 3065,
    ResultsMenuCopyName = 3066,
    ResultsMenuDelete = 3067,
    ResultsMenuSelectAll = 3068,
    ResultsMenuSaveList = 3069,
};

// CN_CONTEXTMENU: `under` is the record under the pointer (may be none).
void appResultsContextMenu(PRECORDCORE under, bool fromKeyboard);
// WM_COMMAND of a menu item; false for other ids.
bool appResultsMenuCommand(USHORT id);
// Copy Path (and Ctrl+C) or Copy Name: the selected records, one a line.
// Paths are the host's, given as text and as file URIs in the forms file
// managers paste.
void appCopyResults(bool names);
// A host path as a file URI, every byte but letters, digits, "/-._~"
// percent-encoded.
std::string appFileUri(const std::string& hostPath);

#endif
