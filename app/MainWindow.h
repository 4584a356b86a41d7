// The main frame's client (class FRMMain) with the notebook of the three
// pages, and the About dialog opened from the Search page.
#ifndef QUILLON_APP_MAIN_WINDOW_H
#define QUILLON_APP_MAIN_WINDOW_H

#include "os2.h"

constexpr ULONG MainFrameTemplate = 3000;
constexpr ULONG MainNotebookId = 3001;
constexpr ULONG AboutTemplate = 3040;
constexpr const char* MainClientClass = "FRMMain";

MRESULT EXPENTRY MainWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY AboutDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The framework's control classes, then FRMMain.
bool appRegisterWindowClasses(HAB hab);

// WM_COMMAND 3037 on the Search page.
void appShowAbout();

#endif
