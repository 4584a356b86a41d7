// The Results page (template 3048): the container of found files, its
// count title, All and None, and renaming a file in place.
#ifndef QUILLON_APP_RESULTS_PAGE_H
#define QUILLON_APP_RESULTS_PAGE_H

#include "app/DirectoryWalk.h"
#include "os2.h"

constexpr ULONG ResultsPageTemplate = 3048;
constexpr ULONG ResultsContainerId = 3053;

MRESULT EXPENTRY ResultsPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Called on the search thread for every accepted file; false when the
// record could not be made.
bool appAddResultRecord(const WalkMatch& match);
// Fetches the seven column descriptions into AppSettings.ResultColumns.
void appFetchResultColumns();
// Removes and frees every record; FoundCount and AllocatedCount to 0.
void appClearResults();
// "<FoundCount>  files matching search pattern"; optionally redraws all.
void appSetResultsTitle(bool invalidateAll);
// Enables or disables the container and buttons 3049, 3050, 3031, 3051.
void appEnableResultsControls(bool enable);

// The container takes the page's width and the height above the buttons.
void appSizeResultsContainer();
// A~ll and ~None: each starts a worker thread owned by the page.
void appSelectAllResults();
void appSelectNoResults();
// Ends running A~ll and ~None walkers, serving their sends meanwhile;
// called before the records are freed.
void appStopResultsSelection();
// Renaming a file by editing its Name cell (CN_BEGINEDIT, CN_ENDEDIT).
void appResultsBeginEdit();
void appResultsEndEdit(const CNREDITDATA* edit);

#endif
