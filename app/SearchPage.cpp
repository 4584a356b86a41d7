// The Search page's window procedure: set-up when loaded, the criteria
// notifications, the commands of its buttons, and its window position.
#include "app/SearchPage.h"

#include <initializer_list>
#include <utility>

#include "app/AppSettings.h"
#include "app/MainWindow.h"
#include "app/SearchThread.h"
#include "app/StartPaths.h"
#include "gui/controls/GuiPicButton.h"
#include "gui/controls/GuiSpinButton.h"
#include "gui/core/GuiApplication.h"
#include "gui/core/GuiErrors.h"
#include "gui/core/GuiMessages.h"
#include "services/datetime/GuiDateTime.h"

namespace {

// Application and key names for the stored window position. WM_DESTROY writes under this pair and
// windowLoaded reads under it, so a change to either name makes an already stored position go
// unfound.
constexpr const char* ProfileApplication = "QLN131";
constexpr const char* PositionKey = "WNDSearch";
constexpr ULONG BannerString = 1022;
constexpr ULONG TitleString = 1000;

// Bytes that one arrow notification adds to or takes from the size in onSizeBytes.
constexpr LONG SizeSpinStep = 1024;
// The largest signed 32-bit value, so the size asked for on the page stops one byte short of 2 GB.
constexpr LONG SizeSpinUpper = 2147483647;
constexpr SHORT TypedPathLimit = 4095;  // the host's PATH_MAX, less its NUL

// The texts the page takes from the string table when it is loaded.
struct ControlText {
    ULONG id;
    // Passed on to appSearchControl as a label; the id alone picks the control.
    const char* kind;
    ULONG stringId;
};
// Walked at the end of appSetUpSearchControls. A row whose string comes back empty leaves its
// control's text as it was.
constexpr ControlText ControlTexts[] = {
    {SearchNameCheck, SearchKindCheckbox, 1006},      {SearchDateCheck, SearchKindCheckbox, 1007},
    {SearchTimeCheck, SearchKindCheckbox, 1008},      {SearchSizeCheck, SearchKindCheckbox, 1010},
    {SearchSizeLabel, SearchKindStaticText, 1044},    {SearchAttrCheck, SearchKindCheckbox, 1009},
    {SearchPathsLabel, SearchKindStaticText, 1050},   {SearchAddButton, SearchKindPushButton, 1020},
    {SearchDeleteButton, SearchKindPushButton, 1021}, {SearchAllNoneButton, SearchKindPushButton, 1018},
    {SearchAllDrivesButton, SearchKindPushButton, 1031}, {SearchGoButton, SearchKindPushButton, 1012},
    {SearchStopButton, SearchKindPushButton, 1013},   {SearchHelpButton, SearchKindPushButton, 1032},
    {SearchAboutButton, SearchKindPushButton, 1015},  {SearchContentCheck, SearchKindCheckbox, 1150},
    {SearchContentMatchCase, SearchKindCheckbox, 1151},
};

// The first entry is the one fillOperators selects. appOperatorOf keeps just the first character
// of the chosen text, so a new operator must differ from the others in that character: "<=" would
// be read as "<".
const GuiString OperatorTexts[] = {"=", "<", ">"};

// The second of two quick clicks can be reported as a double click. Without that code here, the
// criteria and the enabled state of the dependent controls would lag behind what the box shows.
bool isClick(USHORT code) { return code == BN_CLICKED || code == BN_DBLCLICKED; }

// Asks the control itself, so callers store what the box really shows and need not track its
// switching. They treat 1 as checked.
SHORT checkState(ULONG id) { return appSearchControl(id, SearchKindCheckbox).getShort(SearchPropButtonCheck); }

LONG spinValue(ULONG id) { return appSearchControl(id, SearchKindSpinButton).getInt(SpinPropValue); }

void setSpin(ULONG id, LONG lower, LONG upper, LONG value) {
    GuiWindow spin = appSearchControl(id, SearchKindSpinButton);
    // Upper first: a lower limit above the old upper one would be refused.
    spin.setInt(SpinPropUpper, upper);
    spin.setInt(SpinPropLower, lower);
    // The value goes last, when both new limits stand; set earlier it would meet the limits left
    // from before.
    spin.setInt(SpinPropValue, value);
}

void enableEach(std::initializer_list<ULONG> ids, bool enable) {
    for (ULONG id : ids) appEnableSearchControl(id, enable);
}

// Expects an empty combo box, since the entries are appended and nothing is cleared: a second call
// would list the operators twice. Item 0, "=", ends up selected.
void fillOperators(ULONG comboId) {
    GuiWindow combo = appSearchControl(comboId, SearchKindCombobox);
    for (const GuiString& op : OperatorTexts) combo.insertItem(LIT_END, op);
    combo.selectItem(0, true);
}

// Puts a spin button into another's group, where the master's arrows serve whichever field of the
// group is being edited. The year is master of the two day and month fields, and the minute is
// master of the hour.
void makeServant(ULONG servantId, ULONG masterId) {
    GuiWindow master = appSearchControl(masterId, SearchKindSpinButton);
    appSearchControl(servantId, SearchKindSpinButton).setObject(SpinPropMaster, &master);
}

// ---- Notifications of the criteria controls -------------------------------

void onNameCheck(USHORT code) {
    if (!isClick(code)) return;
    AppSettings.Criteria.NameCheck = checkState(SearchNameCheck);
    appEnableSearchControl(SearchPattern, AppSettings.Criteria.NameCheck == 1);
}

// Blanks around the pattern are dropped here, unlike in onContentText, where they count as part of
// the text sought.
void onPattern(USHORT code) {
    if (code != CBN_EFCHANGE && code != CBN_SHOWLIST) return;
    AppSettings.Criteria.Pattern = appSearchControl(SearchPattern, SearchKindCombobox).getText(GuiPropText).trimmed();
}

// Stores the check state and frees or blocks the operator and the three date spins. Those spins
// have no row in Notifications: appSearchGo calls appCollectCriteria to read the controls before
// it starts the thread.
void onDateCheck(USHORT code) {
    if (!isClick(code)) return;
    AppSettings.Criteria.DateCheck = checkState(SearchDateCheck);
    enableEach({SearchDateOp, SearchDateFirst, SearchDateSecond, SearchDateYear}, AppSettings.Criteria.DateCheck == 1);
}

void onDateOp(USHORT code) {
    if (code == CBN_EFCHANGE || code == CBN_SHOWLIST) AppSettings.Criteria.DateOp = appOperatorOf(SearchDateOp);
}

void onTimeCheck(USHORT code) {
    if (!isClick(code)) return;
    AppSettings.Criteria.TimeCheck = checkState(SearchTimeCheck);
    enableEach({SearchTimeOp, SearchTimeHour, SearchTimeMinute}, AppSettings.Criteria.TimeCheck == 1);
}

void onTimeOp(USHORT code) {
    if (code == CBN_EFCHANGE) AppSettings.Criteria.TimeOp = appOperatorOf(SearchTimeOp);
}

// Takes hour and minute together, because the hour is a servant of the minute and has no row of
// its own in Notifications. The casts lose nothing within the limits set at loading, 0 to 23 and 0
// to 59.
void onTimeMinute(USHORT code) {
    if (code != SPBN_CHANGE) return;
    AppSettings.Criteria.TimeHour = (SHORT)spinValue(SearchTimeHour);
    AppSettings.Criteria.TimeMinute = (SHORT)spinValue(SearchTimeMinute);
}

void onSizeCheck(USHORT code) {
    if (!isClick(code)) return;
    AppSettings.Criteria.SizeCheck = checkState(SearchSizeCheck);
    enableEach({SearchSizeOp, SearchSizeBytes}, AppSettings.Criteria.SizeCheck == 1);
}

void onSizeOp(USHORT code) {
    if (code == CBN_ENTER) AppSettings.Criteria.SizeOp = appOperatorOf(SearchSizeOp);
}

// The page does the stepping for this spin button. On an arrow it reads the value and writes it
// back 1024 higher or lower, so 2048 becomes 3072 on an up arrow. The arrow cases change just the
// control; the criteria take the value on a change or at the end of spinning.
void onSizeBytes(USHORT code) {
    GuiWindow spin = appSearchControl(SearchSizeBytes, SearchKindSpinButton);
    switch (code) {
        case SPBN_CHANGE:
        case SPBN_ENDSPIN: AppSettings.Criteria.SizeBytes = spin.getInt(SpinPropValue); break;
        case SPBN_UPARROW: spin.setInt(SpinPropValue, spin.getInt(SpinPropValue) + SizeSpinStep); break;
        case SPBN_DOWNARROW: spin.setInt(SpinPropValue, spin.getInt(SpinPropValue) - SizeSpinStep); break;
        default: break;
    }
}

void onAttrCheck(USHORT code) {
    if (!isClick(code)) return;
    AppSettings.Criteria.AttrCheck = checkState(SearchAttrCheck);
    enableEach({SearchAttrReadOnly, SearchAttrSystem, SearchAttrHidden, SearchAttrArchive, SearchAttrEA},
               AppSettings.Criteria.AttrCheck == 1);
}

// Finds the criteria field that belongs to a three-state box. onTriState writes through the result
// without a test, so an id given to that template must have a case here.
AppTriState* triStateField(ULONG id) {
    SearchCriteria& c = AppSettings.Criteria;
    switch (id) {
        case SearchAttrReadOnly: return &c.AttrReadOnly;
        case SearchAttrSystem: return &c.AttrSystem;
        case SearchAttrHidden: return &c.AttrHidden;
        case SearchAttrArchive: return &c.AttrArchive;
        case SearchAttrEA: return &c.AttrEA;
        default: return nullptr;
    }
}

// A Notification row holds a plain function that receives the code but not the id. The template
// argument supplies the id, which lets one body serve the five attribute boxes.
template <ULONG Id>
void onTriState(USHORT code) {
    if (code == BN_CLICKED) *triStateField(Id) = appSearchControl(Id, SearchKindTriState).getShort(SearchPropButtonCheck);
}

void onContentCheck(USHORT code) {
    if (!isClick(code)) return;
    AppSettings.Criteria.ContentCheck = checkState(SearchContentCheck);
    enableEach({SearchContentText, SearchContentMatchCase}, AppSettings.Criteria.ContentCheck == 1);
}

// Blanks in the text are searched for too, so it is taken as typed.
void onContentText(USHORT code) {
    if (code != CBN_EFCHANGE && code != CBN_SHOWLIST) return;
    AppSettings.Criteria.ContentText = appSearchControl(SearchContentText, SearchKindCombobox).getText(GuiPropText);
}

void onContentMatchCase(USHORT code) {
    if (isClick(code)) AppSettings.Criteria.ContentMatchCase = checkState(SearchContentMatchCase);
}

// The typed path is no search criterion, so nothing is stored here; appStartPathChanged deals with
// the change.
void onPathEntry(USHORT code) {
    if (code == EN_CHANGE) appStartPathChanged();
}

struct Notification {
    ULONG id;
    void (*handle)(USHORT code);
};
// One row per control whose notifications matter to the page. dispatchControl stops at the first
// row with a matching id, so a second row for the same control would never run.
constexpr Notification Notifications[] = {
    {SearchNameCheck, onNameCheck},
    {SearchPattern, onPattern},
    {SearchDateCheck, onDateCheck},
    {SearchDateOp, onDateOp},
    {SearchTimeCheck, onTimeCheck},
    {SearchTimeOp, onTimeOp},
    {SearchTimeMinute, onTimeMinute},
    {SearchSizeCheck, onSizeCheck},
    {SearchSizeOp, onSizeOp},
    {SearchSizeBytes, onSizeBytes},
    {SearchAttrCheck, onAttrCheck},
    {SearchAttrReadOnly, onTriState<SearchAttrReadOnly>},
    {SearchAttrSystem, onTriState<SearchAttrSystem>},
    {SearchAttrHidden, onTriState<SearchAttrHidden>},
    {SearchAttrArchive, onTriState<SearchAttrArchive>},
    {SearchAttrEA, onTriState<SearchAttrEA>},
    {SearchPathEntry, onPathEntry},
    {SearchContentCheck, onContentCheck},
    {SearchContentText, onContentText},
    {SearchContentMatchCase, onContentMatchCase},
};

// Runs the matching handler between enterHandler and leaveHandler. Because the pair stands here,
// handlers may return early without upsetting it. A notification from a control without a row is
// dropped.
void dispatchControl(USHORT id, USHORT code) {
    for (const Notification& n : Notifications) {
        if (n.id != id) continue;
        GuiApplication& app = GuiApplication::instance();
        // When entry is refused the notification is dropped, and leaveHandler is not called
        // because nothing was entered.
        if (!app.enterHandler(WM_CONTROL)) return;
        n.handle(code);
        app.leaveHandler();
        return;
    }
}

// ---- Commands ---------------------------------------------------------------

struct Command {
    ULONG id;
    void (*run)();
};
// Maps command ids to functions without arguments. The Add button has id 1, which is also
// Presentation Manager's DID_OK, so a command sent under that id adds a path. Stop and Esc share
// appSearchStop, which returns at once when no thread end is awaited.
constexpr Command Commands[] = {
    {SearchAddButton, appStartPathAdd},
    {SearchDeleteButton, appStartPathDelete},
    {SearchAllNoneButton, appStartPathAllNone},
    {SearchAllDrivesButton, appStartPathAllDrives},
    {SearchGoButton, appSearchGo},
    {SearchStopButton, appSearchStop},
    {DID_CANCEL, appSearchStop},  // Esc; nothing when no search runs
    {SearchAboutButton, appShowAbout},
};

// An id without a row does nothing, and the window procedure answers 0 for it all the same.
void dispatchCommand(USHORT id) {
    for (const Command& c : Commands)
        if (c.id == id) c.run();
}

// Brings the page into its starting state. The order matters: the stored position is restored and
// the controls are filled before the layout, so the controls are placed for the size the page
// really has.
MRESULT windowLoaded(HWND hwnd) {
    // Pages are loaded before they join the notebook, which has no status
    // line for them yet.
    if (AppSettings.PageIds[0])
        appSearchStatusString(BannerString);
    else
        WinPostMsg(hwnd, WM_SEARCHPAGEBANNER, 0, 0);
    WinRestoreWindowPos(ProfileApplication, PositionKey, hwnd);
    appSetUpSearchControls();
    SearchPageLayout();
    return 0;
}

}  // namespace

// Binds anew on each call and does not report whether that worked. A caller that depends on the
// control being there has to test the returned object with isBound().
GuiWindow appSearchControl(ULONG id, const char* kind) {
    GuiWindow control;
    control.bindChild(AppSettings.SearchPage, id, kind);
    return control;
}

void appEnableSearchControl(ULONG id, bool enable) {
    // The push button kind stands in for check boxes, spin buttons and the rest as well; this
    // works because the kind is just a label.
    appSearchControl(id, SearchKindPushButton).setInt(GuiPropEnabled, enable ? 1 : 0);
}

// Page 0 is the Search page in AppSettings.PageIds. appSetPageStatus drops the text while that
// entry is still 0, which is why windowLoaded posts itself a message to show the banner later.
void appSearchStatus(const GuiString& text) { appSetPageStatus(0, text); }

void appSearchStatusString(ULONG stringId) { appSearchStatus(loadString(stringId, 0)); }

char appOperatorOf(ULONG comboId) {
    GuiString text = appSearchControl(comboId, SearchKindCombobox).getText(GuiPropText);
    return text.length() > 0 ? text.text()[0] : 0;
}

// Copies the criteria into the controls, and needs AppSettings.SearchPage bound first. The time of
// day also goes the other way, from the start stamp into the criteria. The dependents of date,
// time, size and attributes start disabled whatever their check box holds, while the contents row
// follows its box.
void appSetUpSearchControls() {
    SearchCriteria& c = AppSettings.Criteria;

    // Name.
    appEnableSearchControl(SearchNameCheck, true);
    appSearchControl(SearchNameCheck, SearchKindCheckbox).setShort(SearchPropButtonCheck, c.NameCheck);
    GuiWindow pattern = appSearchControl(SearchPattern, SearchKindCombobox);
    pattern.setInt(GuiPropEnabled, 1);
    pattern.insertItem(LIT_END, c.Pattern);
    // Selecting the item just added brings the pattern into the entry part of the combo box.
    pattern.selectItem(0, true);

    // Date: the order of day and month follows the date style.
    appEnableSearchControl(SearchDateCheck, true);
    appSearchControl(SearchDateCheck, SearchKindCheckbox).setShort(SearchPropButtonCheck, c.DateCheck);
    appEnableSearchControl(SearchDateOp, false);
    fillOperators(SearchDateOp);
    setSpin(SearchDateYear, 0, 9999, c.DateYear);
    appEnableSearchControl(SearchDateYear, false);
    GuiString dateSeparator = GuiDateSeparator();
    appSearchControl(SearchDateSeparator1, SearchKindStaticText).setText(GuiPropText, dateSeparator);
    appSearchControl(SearchDateSeparator2, SearchKindStaticText).setText(GuiPropText, dateSeparator);
    makeServant(SearchDateFirst, SearchDateYear);
    makeServant(SearchDateSecond, SearchDateYear);
    appShowDateInStyle();
    enableEach({SearchDateFirst, SearchDateSecond}, false);

    // Time of day, from the moment the program started.
    appEnableSearchControl(SearchTimeCheck, true);
    appSearchControl(SearchTimeCheck, SearchKindCheckbox).setShort(SearchPropButtonCheck, c.TimeCheck);
    appEnableSearchControl(SearchTimeOp, false);
    fillOperators(SearchTimeOp);
    appEnableSearchControl(SearchTimeMinute, false);
    // Replaces the minute held in the criteria as well as the one shown, so both agree even if the
    // user never touches the spin button. The hour is treated alike below.
    c.TimeMinute = GuiMinute(AppSettings.StartStamp);
    setSpin(SearchTimeMinute, 0, 59, c.TimeMinute);
    appSearchControl(SearchTimeSeparator, SearchKindStaticText).setText(GuiPropText, GuiTimeSeparator());
    makeServant(SearchTimeHour, SearchTimeMinute);
    appEnableSearchControl(SearchTimeHour, false);
    c.TimeHour = GuiHour(AppSettings.StartStamp);
    setSpin(SearchTimeHour, 0, 23, c.TimeHour);

    // Attributes.
    appEnableSearchControl(SearchAttrCheck, true);
    appSearchControl(SearchAttrCheck, SearchKindCheckbox).setShort(SearchPropButtonCheck, c.AttrCheck);
    const std::pair<ULONG, AppTriState> triStates[] = {
        {SearchAttrReadOnly, c.AttrReadOnly}, {SearchAttrSystem, c.AttrSystem}, {SearchAttrHidden, c.AttrHidden},
        {SearchAttrArchive, c.AttrArchive},   {SearchAttrEA, c.AttrEA},
    };
    for (const auto& [id, state] : triStates) {
        appSearchControl(id, SearchKindTriState).setShort(SearchPropButtonCheck, state);
        // The stored state stays visible, but cannot be changed until the attribute check box is
        // clicked on.
        appEnableSearchControl(id, false);
    }

    // Size: a spin button of its own, stepped by the page.
    appEnableSearchControl(SearchSizeCheck, true);
    appSearchControl(SearchSizeCheck, SearchKindCheckbox).setShort(SearchPropButtonCheck, c.SizeCheck);
    appEnableSearchControl(SearchSizeOp, false);
    fillOperators(SearchSizeOp);
    // The null window as master keeps this spin button out of any group; onSizeBytes answers its
    // arrows.
    appSearchControl(SearchSizeBytes, SearchKindSpinButton).setObject(SpinPropMaster, &GuiApplication::nullWindow());
    appEnableSearchControl(SearchSizeBytes, false);
    setSpin(SearchSizeBytes, 0, SizeSpinUpper, c.SizeBytes);

    // Contents: the check box and the case choice come from the profile,
    // so the row starts enabled when it was left checked.
    appEnableSearchControl(SearchContentCheck, true);
    appSearchControl(SearchContentCheck, SearchKindCheckbox).setShort(SearchPropButtonCheck, c.ContentCheck);
    appSearchControl(SearchContentMatchCase, SearchKindCheckbox).setShort(SearchPropButtonCheck, c.ContentMatchCase);
    appSearchControl(SearchContentText, SearchKindCombobox).setText(GuiPropText, c.ContentText);
    enableEach({SearchContentText, SearchContentMatchCase}, c.ContentCheck == 1);

    // Path controls and the search buttons.
    // A path typed or pasted from the host may be as long as the host allows:
    // the walk goes deeper than CCHMAXPATH. The field's own default is shorter.
    appSearchControl(SearchPathEntry, SearchKindEntryField).setShort(SearchPropEntryLimit, TypedPathLimit);
    enableEach({SearchPathEntry, SearchAddButton, SearchDeleteButton, SearchAllNoneButton}, true);
    // Nothing is running yet. From here on setGoEnabled switches Go and Stop in opposite
    // directions.
    appEnableSearchControl(SearchStopButton, false);
    appSearchControl(SearchAnimation, SearchKindAnimatedButton).setInt(GuiPropVisible, 0);

    // Texts.
    for (const ControlText& t : ControlTexts) {
        GuiString text = loadString(t.stringId, 0);
        // An empty string would wipe out the text the control already has, so it is skipped.
        if (text.length() > 0) appSearchControl(t.id, t.kind).setText(GuiPropText, text);
    }
    if (AppSettings.MainFrame.isBound()) AppSettings.MainFrame.setText(GuiPropText, loadString(TitleString, 0));

    // Comes last, when the path controls have been given their limit, state and texts.
    if (AppSettings.AllDrvsOnInit == 1) appStartPathAllDrives();
}

// Answers the page's own messages and passes the rest to the dialog default. Cases that break
// still reach that default; cases that return do not.
MRESULT EXPENTRY SearchPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Answered ahead of the test for a bound page, so the query gets a reply even before binding.
    // A null pointer in mp2 is passed over.
    if (msg == WM_GUIGETWINDOW) {
        if (auto* object = static_cast<GuiWindow*>(PVOIDFROMMP(mp2))) *object = AppSettings.SearchPage;
        return 0;
    }
    // Messages can arrive while the window is being created, before AppSettings.SearchPage refers
    // to it. The handlers below reach their controls through that object, so until then the
    // default takes everything.
    if (!AppSettings.SearchPage.hwnd) return frameProc(WinDefDlgProc, hwnd, msg, mp1, mp2);

    MRESULT dragAnswer = 0;
    // The start path drag gets the first look at a message. dragAnswer counts only when the call
    // returns true.
    if (appStartPathDragMessage(msg, mp1, mp2, dragAnswer)) return dragAnswer;

    switch (msg) {
        case WM_GUIWINDOWLOADED: return windowLoaded(hwnd);
        case WM_WINDOWPOSCHANGED: {
            auto* position = static_cast<PSWP>(PVOIDFROMMP(mp1));
            // A plain move or a change of stacking order leaves the layout as it is.
            if (position && (position->fl & SWP_SIZE)) {
                broadcast(hwnd, WM_GUIPARENTRESIZED, 0, 0);
                SearchPageLayout();
            }
            break;
        }
        // The window still exists during WM_DESTROY, so its position can still be read.
        case WM_DESTROY: WinStoreWindowPos(ProfileApplication, PositionKey, hwnd); break;
        case WM_ACTIVATE:
            // The low half of mp1 is nonzero when the window is being activated and zero when it
            // loses activation, in which case the focus is left alone.
            if (SHORT1FROMMP(mp1)) appSearchControl(SearchNameCheck, SearchKindCheckbox).setFocus();
            break;
        // Must not fall through: the dialog default dismisses the dialog on WM_COMMAND, so a
        // button press would close the page.
        case WM_COMMAND: dispatchCommand(SHORT1FROMMP(mp1)); return 0;
        case WM_CONTROL: dispatchControl(SHORT1FROMMP(mp1), SHORT2FROMMP(mp1)); return 0;
        case WM_GUITHREADENDED:
            // appSearchGo names the page's client window when it starts the thread, and the end
            // comes back as this message with the thread's record and its code. Handling it clears
            // the awaited end, and a Go pressed in the meantime then starts its search.
            appSearchThreadEnded(static_cast<GuiThreadRecord*>(PVOIDFROMMP(mp1)), SHORT1FROMMP(mp2));
            return 0;
        case WM_GUIQUERYHELPLIB: selectHelp(nullptr, 0); return MRFROMSHORT(1);
        case WM_SEARCHPAGEBANNER: appSearchStatusString(BannerString); return 0;
        default: break;
    }
    return frameProc(WinDefDlgProc, hwnd, msg, mp1, mp2);
}
