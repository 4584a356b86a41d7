// Collecting the criteria from the Search page's controls, the order of
// day and month in the date spins, and enabling the criteria controls
// around a search.
#include "app/AppSettings.h"
#include "app/SearchPage.h"
#include "app/StartPaths.h"
#include "gui/controls/GuiSpinButton.h"

namespace {

// A check box and the controls that only make sense while it is checked.
struct CheckGroup {
    ULONG check;
    // Five slots because the attribute group is the largest; unused slots are zero, and count
    // keeps the loop from reaching them.
    ULONG dependents[5];
    int count;
};
constexpr CheckGroup CheckGroups[] = {
    {SearchNameCheck, {SearchPattern}, 1},
    {SearchDateCheck, {SearchDateOp, SearchDateFirst, SearchDateSecond, SearchDateYear}, 4},
    {SearchTimeCheck, {SearchTimeOp, SearchTimeHour, SearchTimeMinute}, 3},
    {SearchAttrCheck, {SearchAttrReadOnly, SearchAttrSystem, SearchAttrHidden, SearchAttrArchive, SearchAttrEA}, 5},
    {SearchSizeCheck, {SearchSizeOp, SearchSizeBytes}, 2},
    {SearchContentCheck, {SearchContentText, SearchContentMatchCase}, 2},
};

constexpr LONG DaysUpper = 31;
constexpr LONG MonthsUpper = 12;

SHORT check(ULONG id) { return appSearchControl(id, SearchKindCheckbox).getShort(SearchPropButtonCheck); }
// The value a spin field shows; text typed there that the spin button
// cannot hold is put back to its value first, so what is searched is what
// the field shows.
LONG spinValue(ULONG id) {
    GuiWindow control = appSearchControl(id, SearchKindSpinButton);
    if (control.hwnd) WinSendMsg(control.hwnd, SPBM_QUERYVALUE, 0, MPFROM2SHORT(0, SPBQ_ALWAYSUPDATE));
    return control.getInt(SpinPropValue);
}
SHORT spin(ULONG id) { return (SHORT)spinValue(id); }

bool dayComesFirst() { return AppSettings.DateStyle != 1; }

// Both limits are replaced before the value is set, so a spin that turns from month to day takes
// 25 against 1 to 31 and not against the old 1 to 12.
void rangeSpin(ULONG id, LONG upper, LONG value) {
    GuiWindow control = appSearchControl(id, SearchKindSpinButton);
    control.setInt(SpinPropUpper, upper);
    control.setInt(SpinPropLower, 1);
    control.setInt(SpinPropValue, value);
}

}  // namespace

// Criteria is the source and the spins are the target. For 14 March, DateStyle 1 puts 3 in the
// first spin and 14 in the second; any other style puts 14 first.
void appShowDateInStyle() {
    const SearchCriteria& c = AppSettings.Criteria;
    if (dayComesFirst()) {
        rangeSpin(SearchDateFirst, DaysUpper, c.DateDay);
        rangeSpin(SearchDateSecond, MonthsUpper, c.DateMonth);
    } else {
        rangeSpin(SearchDateFirst, MonthsUpper, c.DateMonth);
        rangeSpin(SearchDateSecond, DaysUpper, c.DateDay);
    }
}

void appCollectCriteria() {
    SearchCriteria& c = AppSettings.Criteria;

    // The pattern list remembers every pattern searched for.
    GuiWindow pattern = appSearchControl(SearchPattern, SearchKindCombobox);
    if (c.Pattern.length() > 0) {
        bool listed = false;
        SHORT count = pattern.getShort(SearchPropListCount);
        for (SHORT i = 0; i < count && !listed; ++i) listed = pattern.itemText(i) == c.Pattern;
        if (!listed) pattern.insertItem(LIT_END, c.Pattern);
    }

    c.NameCheck = check(SearchNameCheck);
    if (c.NameCheck == 0) {
        c.Pattern = "*.*";
        pattern.setText(GuiPropText, c.Pattern);
    }

    c.DateCheck = check(SearchDateCheck);
    c.DateOp = appOperatorOf(SearchDateOp);
    if (dayComesFirst()) {
        c.DateDay = spin(SearchDateFirst);
        c.DateMonth = spin(SearchDateSecond);
    } else {
        c.DateDay = spin(SearchDateSecond);
        c.DateMonth = spin(SearchDateFirst);
    }
    c.DateYear = spin(SearchDateYear);

    c.TimeCheck = check(SearchTimeCheck);
    c.TimeOp = appOperatorOf(SearchTimeOp);
    c.TimeMinute = spin(SearchTimeMinute);
    c.TimeHour = spin(SearchTimeHour);

    c.AttrCheck = check(SearchAttrCheck);
    c.AttrReadOnly = check(SearchAttrReadOnly);
    c.AttrSystem = check(SearchAttrSystem);
    c.AttrHidden = check(SearchAttrHidden);
    c.AttrArchive = check(SearchAttrArchive);
    c.AttrEA = check(SearchAttrEA);

    c.SizeCheck = check(SearchSizeCheck);
    c.SizeOp = appOperatorOf(SearchSizeOp);
    c.SizeBytes = spinValue(SearchSizeBytes);

    // The contents field keeps every text searched for, like the pattern's.
    GuiWindow content = appSearchControl(SearchContentText, SearchKindCombobox);
    c.ContentText = content.getText(GuiPropText);
    c.ContentCheck = check(SearchContentCheck);
    c.ContentMatchCase = check(SearchContentMatchCase);
    if (c.ContentCheck == 1 && c.ContentText.length() > 0) {
        bool listed = false;
        SHORT count = content.getShort(SearchPropListCount);
        for (SHORT i = 0; i < count && !listed; ++i) listed = content.itemText(i) == c.ContentText;
        if (!listed) content.insertItem(LIT_END, c.ContentText);
    }
}

void appEnableSearchControls(bool enable) {
    for (const CheckGroup& group : CheckGroups) {
        appEnableSearchControl(group.check, enable);
        // The state comes from the control itself, not from Criteria. When enable is false the box
        // is not read and its dependents are disabled.
        bool dependentsOn = enable && check(group.check) == 1;
        for (int i = 0; i < group.count; ++i) appEnableSearchControl(group.dependents[i], dependentsOn);
    }
    appEnableStartPathControls(enable);
}
