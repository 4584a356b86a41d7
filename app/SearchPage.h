// The Search page (template 3002): the criteria controls, the start
// paths, its layout, and the buttons that start and stop a search.
#ifndef QUILLON_APP_SEARCH_PAGE_H
#define QUILLON_APP_SEARCH_PAGE_H

#include "gui/text/GuiString.h"
#include "os2.h"

constexpr ULONG SearchPageTemplate = 3002;
constexpr ULONG StartPathsListId = 3028;

MRESULT EXPENTRY SearchPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Reads the criteria controls into AppSettings.Criteria.
void appCollectCriteria();

// The Search page's half of the search-locked controls: disabling
// disables every criteria and path control; enabling enables the five
// criteria check boxes, the dependents of each checked one, and the path
// controls.
void appEnableSearchControls(bool enable);

#endif
