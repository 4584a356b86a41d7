// The Preferences page: every click or keystroke goes straight into
// AppSettings; the profile is written only when the program ends.
#include "app/PreferencesPage.h"

#include "app/AppSettings.h"
#include "app/StoredSettings.h"
#include "gui/core/GuiApplication.h"
#include "gui/core/GuiErrors.h"
#include "gui/core/GuiMessages.h"
#include "services/dialogs/GuiFileDialog.h"

namespace {

// control() finds the page's children by these ids, so they must agree with the page's template.
enum PreferencesControl : ULONG {
    IdStartLabel = 3055,
    IdAllDrives = 3056,
    IdSkipCd = 3057,
    IdSkipNet = 3058,
    IdEditorLabel = 3059,
    IdEditor = 3060,
    IdBrowse = 3061,
    IdMultiFile = 3062,
    IdPrefixLabel = 3063,
    IdPrefix = 3064,
    IdPrefixPerFile = 3065,
    IdSuffixLabel = 3066,
    IdSuffix = 3067,
    IdSuffixPerFile = 3068,
    IdPriorityLabel = 3069,
    IdIdle = 3070,
    IdRegular = 3071,
    IdTimeCritical = 3072,
    IdDateStyleLabel = 3073,
    IdDayFirst = 3074,
    IdMonthFirst = 3075,
    IdHelp = 3076,
    IdDontAsk = 3077,
    IdSkipFoldersLabel = 3093,
    IdSkipFolders = 3094,
};

constexpr ULONG ButtonPropCheck = GuiPropFirstKind;
constexpr ULONG SpinPropLower = 16;
constexpr ULONG SpinPropUpper = 17;
constexpr ULONG SpinPropValue = 19;
// These two spins sit on the Search page, not on this one; rerangeDateSpins binds them through
// AppSettings.SearchPage.
constexpr ULONG FirstDateSpinId = 3007;
constexpr ULONG SecondDateSpinId = 3009;

constexpr ULONG StrBrowseTitle = 1088;
constexpr ULONG BrowseFlags = FDS_OPEN_DIALOG;
constexpr ULONG BrowseStyle = FDS_CENTER | FDS_PRELOAD_VOLINFO;

struct ControlText {
    ULONG id;
    ULONG stringId;
};

// Only fixed captions belong here. The entry fields are missing because setUpControls fills them
// from the settings through textFields.
const ControlText controlTexts[] = {
    {IdStartLabel, 1067}, {IdAllDrives, 1064}, {IdSkipCd, 1076},      {IdSkipNet, 1077},
    {IdEditorLabel, 1066}, {IdBrowse, 1063},   {IdMultiFile, 1065},   {IdPrefixLabel, 1086},
    {IdPrefixPerFile, 1084}, {IdSuffixLabel, 1068}, {IdSuffixPerFile, 1085}, {IdPriorityLabel, 1070},
    {IdIdle, 1073},        {IdRegular, 1074},  {IdTimeCritical, 1075}, {IdDateStyleLabel, 1069},
    {IdDayFirst, 1071},    {IdMonthFirst, 1072}, {IdHelp, 1032},      {IdDontAsk, 1099},
    {IdSkipFoldersLabel, 1152},
};

// Ties a check box to its setting by member pointer. The one table serves both directions:
// setUpControls shows the flag and onFlagBox stores it, so a new box needs a row here and no
// handler of its own.
struct FlagBox {
    ULONG id;
    AppFlag AppSettingsRecord::*flag;
};

// In the order the page sets them.
const FlagBox flagBoxes[] = {
    {IdDontAsk, &AppSettingsRecord::DontAskMe},
    {IdAllDrives, &AppSettingsRecord::AllDrvsOnInit},
    {IdSkipCd, &AppSettingsRecord::SkipCDDrvs},
    {IdSkipNet, &AppSettingsRecord::SkipNetDrvs},
    {IdMultiFile, &AppSettingsRecord::EditorMultiFile},
    {IdPrefixPerFile, &AppSettingsRecord::EditorPrefixPerFile},
    {IdSuffixPerFile, &AppSettingsRecord::EditorSuffixPerFile},
};

// The same pairing for entry fields: setUpControls writes the text out, and EN_CHANGE in onControl
// reads it back.
struct TextField {
    ULONG id;
    GuiString AppSettingsRecord::*text;
};

const TextField textFields[] = {
    {IdEditor, &AppSettingsRecord::Editor},
    {IdPrefix, &AppSettingsRecord::EditorPrefix},
    {IdSuffix, &AppSettingsRecord::EditorSuffix},
    {IdSkipFolders, &AppSettingsRecord::SkipFolders},
};

// The position in the array is the value kept in ThreadPriority: IdRegular at index 1 means 1.
// Reordering the entries would change what a saved setting selects.
const ULONG priorityButtons[] = {IdIdle, IdRegular, IdTimeCritical};
// Here too the index is the setting: DateStyle 0 is day first and 1 is month first, which
// rerangeDateSpins relies on.
const ULONG dateStyleButtons[] = {IdDayFirst, IdMonthFirst};

// Binds afresh on each call, so no child window is remembered beyond the life of the page.
GuiWindow control(ULONG id) {
    GuiWindow child;
    child.bindChild(AppSettings.PreferencesPage, id, "Control");
    return child;
}

// The two per-file boxes can be used only while the multi-file flag is set. Disabling them leaves
// their check marks and their stored flags as they were, so they come back unchanged.
void enablePerFileBoxes() {
    bool on = AppSettings.EditorMultiFile != 0;
    control(IdPrefixPerFile).setInt(GuiPropEnabled, on);
    control(IdSuffixPerFile).setInt(GuiPropEnabled, on);
}

void setUpControls() {
    for (const ControlText& t : controlTexts) control(t.id).setText(GuiPropText, loadString(t.stringId, 0));
    for (const FlagBox& box : flagBoxes) control(box.id).setInt(ButtonPropCheck, AppSettings.*box.flag);
    for (const TextField& field : textFields) control(field.id).setText(GuiPropText, AppSettings.*field.text);
    enablePerFileBoxes();
    // Only the matching radio button is checked. A stored style outside 0 to 1, or a priority
    // outside 0 to 2, matches nothing and checks no button.
    for (int style = 0; style < 2; ++style)
        if (AppSettings.DateStyle == style) control(dateStyleButtons[style]).setInt(ButtonPropCheck, 1);
    for (int priority = 0; priority < 3; ++priority)
        if (AppSettings.ThreadPriority == priority) control(priorityButtons[priority]).setInt(ButtonPropCheck, 1);
}

// The Search page's date spins follow the date style: day then month, or
// month then day. The values come from the spins as the user left them,
// so switching the style never undoes what was set there.
void rerangeDateSpins(SHORT previousStyle) {
    GuiWindow first, second;
    SearchCriteria& c = AppSettings.Criteria;
    // Both spins must be there before the criteria are overwritten; otherwise the stored day and
    // month are used as they stand.
    if (first.bindChild(AppSettings.SearchPage, FirstDateSpinId, "Spin Button") &&
        second.bindChild(AppSettings.SearchPage, SecondDateSpinId, "Spin Button")) {
        SHORT firstValue = (SHORT)first.getInt(SpinPropValue);
        SHORT secondValue = (SHORT)second.getInt(SpinPropValue);
        // The old style tells which spin held the day. With previousStyle 1 and the spins at 3 and
        // 25, DateDay becomes 25 and DateMonth 3.
        c.DateDay = previousStyle == 1 ? secondValue : firstValue;
        c.DateMonth = previousStyle == 1 ? firstValue : secondValue;
    }
    // DateStyle must already hold the new style here. Going on with 25 and 3 under day first, the
    // first spin gets 1 to 31 and the value 25, the second 1 to 12 and the value 3.
    bool monthFirst = AppSettings.DateStyle == 1;
    struct Range {
        GuiWindow* spin;
        LONG upper;
        LONG value;
    };
    const Range ranges[] = {
        {&first, monthFirst ? 12 : 31, monthFirst ? c.DateMonth : c.DateDay},
        {&second, monthFirst ? 31 : 12, monthFirst ? c.DateDay : c.DateMonth},
    };
    for (const Range& r : ranges) {
        if (!r.spin->isBound()) continue;
        // The limits go in before the value, because a spin button keeps its value within them: 25
        // would not be accepted while the upper limit was still 12.
        r.spin->setInt(SpinPropLower, 1);
        r.spin->setInt(SpinPropUpper, r.upper);
        r.spin->setInt(SpinPropValue, r.value);
    }
}

void browseForEditor() {
    GuiString result;
    LONG x = 0, y = 0;
    GuiFileDialog(AppSettings.MainFrame, BrowseFlags, BrowseStyle, loadString(StrBrowseTitle, 0), GuiString(), x, y,
                  result);
    // A null or empty result leaves the editor as it was. The field is rewritten from the setting
    // either way, so the two agree afterwards.
    if (!result.isNull() && result.length() > 0) AppSettings.Editor = result;
    control(IdEditor).setText(GuiPropText, AppSettings.Editor);
}

// Returns whether the id belongs to a flag box, which lets onControl go on to the radio buttons
// when it does not. The state is read from the control rather than toggled, so the flag cannot
// drift from what is shown.
bool onFlagBox(ULONG id) {
    for (const FlagBox& box : flagBoxes) {
        if (box.id != id) continue;
        AppSettings.*box.flag = control(id).getShort(ButtonPropCheck) == 1 ? 1 : 0;
        return true;
    }
    return false;
}

void onControl(ULONG id, USHORT code) {
    if (code == EN_CHANGE) {
        for (const TextField& field : textFields)
            if (field.id == id) AppSettings.*field.text = control(id).getText(GuiPropText);
        // An EN_CHANGE ends here even when no field matches, so it never reaches the button
        // handling below.
        return;
    }
    // The second of two quick clicks can arrive as BN_DBLCLICKED, and the dependent boxes must
    // follow that one too. The flag is stored first because enablePerFileBoxes reads it.
    if (id == IdMultiFile && (code == BN_CLICKED || code == BN_DBLCLICKED)) {
        onFlagBox(id);
        enablePerFileBoxes();
        return;
    }
    if (code != BN_CLICKED) return;
    if (onFlagBox(id)) return;
    for (SHORT priority = 0; priority < 3; ++priority) {
        if (priorityButtons[priority] != id) continue;
        AppSettings.ThreadPriority = priority;
        // PriorityClass is derived from ThreadPriority, so the two have to change together.
        AppSettings.PriorityClass = appPriorityClassFor(priority);
        return;
    }
    for (SHORT style = 0; style < 2; ++style) {
        if (dateStyleButtons[style] != id) continue;
        // Saved before it is overwritten: rerangeDateSpins needs the old style to read the spins
        // and the new one to set them.
        SHORT previous = AppSettings.DateStyle;
        AppSettings.DateStyle = style;
        rerangeDateSpins(previous);
        return;
    }
}

}  // namespace

void appEnablePriorityControls(bool enable) {
    if (!AppSettings.PreferencesPage.hwnd) return;  // the page may not be loaded yet
    for (ULONG id : priorityButtons) control(id).setInt(GuiPropEnabled, enable);
    // The walk reads the skipped folders while it runs.
    control(IdSkipFolders).setInt(GuiPropEnabled, enable);
}

MRESULT EXPENTRY PreferencesPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    GuiWindow& page = AppSettings.PreferencesPage;
    // Answered ahead of the handle test below, so the caller gets the page object even while it
    // has no window yet.
    if (msg == WM_GUIGETWINDOW) {
        auto* object = static_cast<GuiWindow*>(PVOIDFROMMP(mp2));
        if (object) *object = page;
        return 0;
    }
    // Until the page object has its window, control() has no parent to search, so messages take
    // the default path.
    if (!page.hwnd) return frameProc(WinDefDlgProc, hwnd, msg, mp1, mp2);

    switch (msg) {
        case WM_GUIWINDOWLOADED:
            WinRestoreWindowPos(AppProfileName, KeyPreferencesPage, hwnd);
            setUpControls();
            return 0;
        case WM_CONTROL: {
            GuiApplication& app = GuiApplication::instance();
            // A refused notification is dropped as handled. Once entered, every return inside
            // onControl comes back to leaveHandler, which keeps the pair balanced; a return placed
            // between them would break that.
            if (!app.enterHandler(LONGFROMMP(mp1))) return 0;
            onControl(SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
            app.leaveHandler();
            return 0;
        }
        case WM_COMMAND:
            if (SHORT1FROMMP(mp1) == IdBrowse) {
                browseForEditor();
                return 0;
            }
            break;
        case WM_DESTROY:
            // Stored now because the window still exists and its position can still be read.
            WinStoreWindowPos(AppProfileName, KeyPreferencesPage, hwnd);
            break;
        case WM_ACTIVATE:
            if (SHORT1FROMMP(mp1)) control(IdAllDrives).setFocus();
            break;
        case WM_WINDOWPOSCHANGED: {
            auto* swp = static_cast<PSWP>(PVOIDFROMMP(mp1));
            // Only a change of size is passed on to the children; a plain move is not.
            if (swp && (swp->fl & SWP_SIZE)) broadcast(hwnd, WM_GUIPARENTRESIZED, 0, 0);
            break;
        }
        case WM_GUIQUERYHELPLIB:
            selectHelp(nullptr, 0);
            return MRFROMLONG(1);
        default:
            break;
    }
    return frameProc(WinDefDlgProc, hwnd, msg, mp1, mp2);
}
