// The Search page (template 3002): the criteria controls, the start
// paths, its layout, and the buttons that start and stop a search.
#ifndef QUILLON_APP_SEARCH_PAGE_H
#define QUILLON_APP_SEARCH_PAGE_H

#include "gui/core/GuiMessages.h"
#include "gui/core/GuiWindow.h"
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

// Control ids of the page.
enum SearchPageControl : ULONG {
    SearchNameCheck = 3003,
    SearchPattern = 3004,
    SearchDateCheck = 3005,
    SearchDateOp = 3006,
    SearchDateFirst = 3007,
    SearchDateSeparator1 = 3008,
    SearchDateSecond = 3009,
    SearchDateSeparator2 = 3010,
    SearchDateYear = 3011,
    SearchTimeCheck = 3012,
    SearchTimeOp = 3013,
    SearchTimeHour = 3014,
    SearchTimeSeparator = 3015,
    SearchTimeMinute = 3016,
    SearchSizeCheck = 3017,
    SearchSizeOp = 3018,
    SearchSizeBytes = 3019,
    SearchSizeLabel = 3020,
    SearchAttrCheck = 3021,
    SearchAttrReadOnly = 3022,
    SearchAttrSystem = 3023,
    SearchAttrHidden = 3024,
    SearchAttrArchive = 3025,
    SearchAttrEA = 3026,
    SearchPathsLabel = 3027,
    SearchPathsList = StartPathsListId,
    SearchAddButton = 1,
    SearchDeleteButton = 3030,
    SearchAllNoneButton = 3031,
    SearchAllDrivesButton = 3032,
    SearchGoButton = 3033,
    SearchStopButton = 3034,
    SearchAnimation = 3035,
    SearchHelpButton = 3036,
    SearchAboutButton = 3037,
    SearchColumnLine = 3038,
    SearchPathEntry = 3039,
    SearchContentCheck = 3090,
    SearchContentText = 3091,
    SearchContentMatchCase = 3092,
};

// Posted by the page to itself when loaded: the banner goes to the status
// line once the notebook holds the page.
constexpr ULONG WM_SEARCHPAGEBANNER = 0x1101;

// Properties of the platform controls the page reads and writes.
constexpr ULONG SearchPropButtonCheck = 15;
constexpr ULONG SearchPropListCount = 15;
constexpr ULONG SearchPropListSelected = 16;
constexpr ULONG SearchPropEntryLimit = 15;

// Kind names the page binds its controls with.
constexpr const char* SearchKindCheckbox = "Checkbox";
constexpr const char* SearchKindTriState = "3-State Checkbox";
constexpr const char* SearchKindPushButton = "Push Button";
constexpr const char* SearchKindCombobox = "Combobox";
constexpr const char* SearchKindSpinButton = "Spin Button";
constexpr const char* SearchKindStaticText = "Static Text";
constexpr const char* SearchKindListbox = "Listbox";
constexpr const char* SearchKindEntryField = "Entry Field";
constexpr const char* SearchKindAnimatedButton = "Animated Button";

// A control of the Search page, bound for the caller's use. The kind
// only labels the object; the control answers whatever it is.
GuiWindow appSearchControl(ULONG id, const char* kind);
// Enables or disables one control of the page.
void appEnableSearchControl(ULONG id, bool enable);
// Text of the Search page's notebook status line.
void appSearchStatus(const GuiString& text);
void appSearchStatusString(ULONG stringId);
// The page's controls from AppSettings, as when it is loaded.
void appSetUpSearchControls();
// The first character of an operator combo box's text, 0 for none.
char appOperatorOf(ULONG comboId);
// Day and month into spins 3007 and 3009 in the order of DateStyle, with
// their limits.
void appShowDateInStyle();

// Places the controls for the page's present size.
void SearchPageLayout();
// The size below which the layout keeps its minimum positions.
bool appSearchPageMinimumSize(LONG& cx, LONG& cy);

#endif
