// The criteria half of the Search page: set-up from the settings, the
// notifications of the check boxes and fields, collecting the criteria,
// the search lock, and the layout on resizing.
#include "search_page_fixture.h"
#include "services/datetime/GuiDateTime.h"

namespace search_test {
namespace {

using Criteria = SearchPageTest;

// Settings that differ from the defaults everywhere it shows.
void fillCriteria(SHORT dateStyle) {
    SearchCriteria& c = AppSettings.Criteria;
    // Keeps the page from filling the start paths with drives while it loads.
    AppSettings.AllDrvsOnInit = 0;
    AppSettings.DateStyle = dateStyle;
    c.NameCheck = 1;
    c.Pattern = "*.cpp";
    c.DateCheck = 1;
    // Month 5 and day 3 are both valid as either, so a swap of the two passes the limits and shows
    // only in the values.
    c.DateYear = 1996;
    c.DateMonth = 5;
    c.DateDay = 3;
    // Hour and minute are left out on purpose of the expectations: the set-up test wants the time
    // of StartStamp in the fields, not a value from here.
    c.TimeCheck = 1;
    c.SizeCheck = 1;
    c.SizeBytes = 4096;
    c.AttrCheck = 1;
    // The five boxes get all three states between them, so a box stuck on one state is noticed.
    c.AttrReadOnly = 1;
    c.AttrSystem = 0;
    c.AttrHidden = 2;
    c.AttrArchive = 1;
    c.AttrEA = 0;
}

// The settings are filled in the fixture's hook because the page takes them over at set-up; a test
// body would come too late.
class CriteriaDayFirst : public SearchPageTest {
    void prepareSettings() override { fillCriteria(0); }
};
class CriteriaMonthFirst : public SearchPageTest {
    void prepareSettings() override { fillCriteria(1); }
};

// The controls that hang on one of the five check boxes. The set-up and lock tests walk this list,
// so a new dependent control has to be added here to be covered.
const ULONG AllDependents[] = {SearchPattern,      SearchDateOp,       SearchDateFirst,   SearchDateSecond,
                               SearchDateYear,     SearchTimeOp,       SearchTimeHour,    SearchTimeMinute,
                               SearchSizeOp,       SearchSizeBytes,    SearchAttrReadOnly, SearchAttrSystem,
                               SearchAttrHidden,   SearchAttrArchive,  SearchAttrEA};

TEST_F(CriteriaDayFirst, SetUpShowsTheSettings) {
    for (ULONG id : {SearchNameCheck, SearchDateCheck, SearchTimeCheck, SearchSizeCheck, SearchAttrCheck}) {
        EXPECT_TRUE(enabled(id)) << id;
        EXPECT_EQ(check(id), 1) << id;
    }
    // Dependents start disabled whatever the boxes say; the pattern box is on.
    for (ULONG id : AllDependents) EXPECT_EQ(enabled(id), id == SearchPattern) << id;

    EXPECT_EQ(text(SearchPattern), "*.cpp");
    // With date style 0 the first field is the day, and the upper limits 31 and 12 have to follow
    // the same order as the values.
    EXPECT_EQ(spin(SearchDateFirst), 3);
    EXPECT_EQ(spin(SearchDateFirst, SpinPropUpper), 31);
    EXPECT_EQ(spin(SearchDateSecond), 5);
    EXPECT_EQ(spin(SearchDateSecond, SpinPropUpper), 12);
    EXPECT_EQ(spin(SearchDateYear), 1996);
    EXPECT_EQ(spin(SearchDateYear, SpinPropUpper), 9999);
    EXPECT_EQ(spin(SearchSizeBytes), 4096);
    // The largest signed 32-bit value, which is as far as the size in the criteria can go.
    EXPECT_EQ(spin(SearchSizeBytes, SpinPropUpper), 2147483647);
    // The time fields start from the start stamp even though the other fields come from the
    // criteria.
    EXPECT_EQ(spin(SearchTimeHour), GuiHour(AppSettings.StartStamp));
    EXPECT_EQ(spin(SearchTimeHour, SpinPropUpper), 23);
    EXPECT_EQ(spin(SearchTimeMinute), GuiMinute(AppSettings.StartStamp));
    EXPECT_EQ(spin(SearchTimeMinute, SpinPropUpper), 59);
    // The criteria must hold the same minute as the field, or a search without any edit would
    // compare with another time than the one shown.
    EXPECT_EQ(AppSettings.Criteria.TimeMinute, GuiMinute(AppSettings.StartStamp));

    const std::pair<ULONG, SHORT> triStates[] = {{SearchAttrReadOnly, 1}, {SearchAttrSystem, 0},
                                                 {SearchAttrHidden, 2},   {SearchAttrArchive, 1},
                                                 {SearchAttrEA, 0}};
    for (const auto& [id, state] : triStates) EXPECT_EQ(check(id), state) << id;

    for (ULONG op : {SearchDateOp, SearchTimeOp, SearchSizeOp}) {
        GuiWindow combo = control(op, SearchKindCombobox);
        // Stops the test if the list is short, since items 1 and 2 are read next.
        // CollectReadsEveryControl relies on the same positions, 1 for '<' and 2 for '>'.
        ASSERT_EQ(combo.getShort(SearchPropListCount), 3) << op;
        EXPECT_STREQ(combo.itemText(1).text(), "<");
        EXPECT_STREQ(combo.itemText(2).text(), ">");
        EXPECT_EQ(text(op), "=") << op;
    }
    // Taken from the date service, because the separator depends on the system's settings and no
    // fixed character would hold everywhere.
    std::string dateSeparator = GuiDateSeparator().text();
    EXPECT_EQ(text(SearchDateSeparator1), dateSeparator);
    EXPECT_EQ(text(SearchDateSeparator2), dateSeparator);
    EXPECT_EQ(text(SearchTimeSeparator), std::string(GuiTimeSeparator().text()));

    EXPECT_TRUE(enabled(SearchAddButton));
    EXPECT_FALSE(enabled(SearchStopButton));
    EXPECT_EQ(control(SearchAnimation, SearchKindAnimatedButton).getInt(GuiPropVisible), 0);
    const std::pair<ULONG, ULONG> texts[] = {{SearchNameCheck, 1006}, {SearchSizeLabel, 1044},
                                             {SearchAllDrivesButton, 1031}, {SearchGoButton, 1012},
                                             {SearchPathsLabel, 1050}};
    for (const auto& [id, stringId] : texts) {
        // Checked first, because an empty string compared with an empty control text would pass
        // without proving anything.
        EXPECT_FALSE(string(stringId).empty()) << stringId;
        EXPECT_EQ(text(id), string(stringId)) << id;
    }
}

TEST_F(Criteria, TheBannerReachesTheStatusLineOnceThePageIsInTheNotebook) {
    // Guards the next check: an empty banner would equal an empty status line.
    EXPECT_FALSE(string(1022).empty());
    EXPECT_EQ(status(), string(1022));
}

TEST_F(CriteriaMonthFirst, DateStyleOneShowsTheMonthFirstAndCollectsItBack) {
    // The mirror image of the day-first set-up: month 5 with limit 12 comes first, day 3 with
    // limit 31 second.
    EXPECT_EQ(spin(SearchDateFirst), 5);
    EXPECT_EQ(spin(SearchDateFirst, SpinPropUpper), 12);
    EXPECT_EQ(spin(SearchDateSecond), 3);
    EXPECT_EQ(spin(SearchDateSecond, SpinPropUpper), 31);

    control(SearchDateFirst, SearchKindSpinButton).setInt(SpinPropValue, 7);
    // 21 cannot be a month, so collecting the two fields in the wrong order gives a clearly wrong
    // result.
    control(SearchDateSecond, SearchKindSpinButton).setInt(SpinPropValue, 21);
    appCollectCriteria();
    EXPECT_EQ(AppSettings.Criteria.DateMonth, 7);
    EXPECT_EQ(AppSettings.Criteria.DateDay, 21);
    // The year field was not touched, so collecting has to give back the value it was set up with.
    EXPECT_EQ(AppSettings.Criteria.DateYear, 1996);
}

TEST_F(Criteria, CheckBoxesSetTheirFlagAndTheirDependents) {
    struct Case {
        ULONG box;
        // A pointer to the member, so one loop can check a different flag of the same global
        // criteria for each box.
        AppFlag SearchCriteria::*flag;
        std::vector<ULONG> dependents;
    } cases[] = {
        {SearchNameCheck, &SearchCriteria::NameCheck, {SearchPattern}},
        {SearchDateCheck, &SearchCriteria::DateCheck, {SearchDateOp, SearchDateFirst, SearchDateSecond, SearchDateYear}},
        {SearchTimeCheck, &SearchCriteria::TimeCheck, {SearchTimeOp, SearchTimeHour, SearchTimeMinute}},
        {SearchSizeCheck, &SearchCriteria::SizeCheck, {SearchSizeOp, SearchSizeBytes}},
        {SearchAttrCheck, &SearchCriteria::AttrCheck,
         {SearchAttrReadOnly, SearchAttrSystem, SearchAttrHidden, SearchAttrArchive, SearchAttrEA}},
    };
    for (const Case& c : cases) {
        // Two clicks take each box through both states whatever it started with; the name box
        // starts on and the others off.
        for (int round = 0; round < 2; ++round) {
            click(c.box);
            // The expected state is read from the box itself, so the flag and the dependents are
            // compared with what the user sees.
            SHORT state = check(c.box);
            EXPECT_EQ(AppSettings.Criteria.*(c.flag), state) << c.box;
            for (ULONG id : c.dependents) EXPECT_EQ(enabled(id), state == 1) << c.box << " " << id;
        }
    }
}

TEST_F(Criteria, AttributeBoxesKeepAllThreeStates) {
    // The attribute boxes are disabled until this box is on.
    click(SearchAttrCheck);
    const std::pair<ULONG, AppTriState SearchCriteria::*> boxes[] = {
        {SearchAttrReadOnly, &SearchCriteria::AttrReadOnly}, {SearchAttrSystem, &SearchCriteria::AttrSystem},
        {SearchAttrHidden, &SearchCriteria::AttrHidden},     {SearchAttrArchive, &SearchCriteria::AttrArchive},
        {SearchAttrEA, &SearchCriteria::AttrEA}};
    for (const auto& [id, field] : boxes) {
        std::vector<SHORT> states;
        // Three clicks take a three-state box once round, so each state has to turn up exactly
        // once.
        for (int i = 0; i < 3; ++i) {
            click(id);
            EXPECT_EQ(AppSettings.Criteria.*field, check(id)) << id;
            states.push_back(check(id));
        }
        // Boxes start in different states and so pass through them in a different order; 2, 0, 1
        // and 1, 2, 0 both sort to 0, 1, 2.
        std::sort(states.begin(), states.end());
        EXPECT_EQ(states, (std::vector<SHORT>{0, 1, 2})) << id;
    }
}

TEST_F(Criteria, PatternIsKeptTrimmedAsTyped) {
    // Setting the text is enough to update the criteria, with no collecting in between. Only the
    // outer blanks go; the list with its '|' stays one string and is not split here.
    control(SearchPattern, SearchKindCombobox).setText(GuiPropText, "  *.c|*.h  ");
    EXPECT_STREQ(AppSettings.Criteria.Pattern.text(), "*.c|*.h");
}

TEST_F(Criteria, SizeArrowsStepByKilobytes) {
    click(SearchSizeCheck);
    GuiWindow size = control(SearchSizeBytes, SearchKindSpinButton);
    // Starts from 0 so that one step up is exactly 1024 and one step down comes back to the lower
    // end.
    size.setInt(SpinPropValue, 0);
    auto clickArrow = [&](bool up) {
        RECTL r;
        WinQueryWindowRect(size.hwnd, &r);
        // Window coordinates count from the bottom left, so a point just under yTop hits the up
        // arrow and one just above yBottom the down arrow, both close to the right edge.
        POINTL at{r.xRight - 3, up ? r.yTop - 2 : r.yBottom + 2};
        WinSendMsg(size.hwnd, WM_BUTTON1DOWN, MPFROM2SHORT(at.x, at.y), 0);
        // The button has to be released as well, or the arrow would stay pressed and could go on
        // stepping.
        WinSendMsg(size.hwnd, WM_BUTTON1UP, MPFROM2SHORT(at.x, at.y), 0);
    };
    clickArrow(true);
    EXPECT_EQ(size.getInt(SpinPropValue), 1024);
    EXPECT_EQ(AppSettings.Criteria.SizeBytes, 1024);
    clickArrow(false);
    EXPECT_EQ(size.getInt(SpinPropValue), 0);
    EXPECT_EQ(AppSettings.Criteria.SizeBytes, 0);
}

// Typed into the size field, a number is what the search compares with,
// also one the arrows cannot reach; one outside the limits is refused and
// the field shows the size searched.
TEST_F(Criteria, TypedSizeIsTheSizeSearched) {
    click(SearchSizeCheck);
    GuiWindow size = control(SearchSizeBytes, SearchKindSpinButton);
    // The entry field inside the spin button has the same id as the spin button itself; typed keys
    // have to go to this inner window.
    HWND field = WinWindowFromID(size.hwnd, SearchSizeBytes);
    ASSERT_NE(field, 0u);
    auto typeSize = [&](const char* typed) {
        // Clears the field, or the new digits would be added to those of the case before.
        WinSetWindowText(field, "");
        // One key message per character, so the text takes the way of real typing instead of being
        // set through the value property.
        for (const char* c = typed; *c; ++c)
            WinSendMsg(field, WM_CHAR, MPFROMSH2CH(KC_CHAR, 1, 0), MPFROM2SHORT((USHORT)*c, 0));
    };
    struct Case {
        const char* typed;
        LONG searched;
        const char* shown;
    };
    // The order of the rows matters: 99999999999 is above the limit 2147483647 and is refused, so
    // the 4095 expected there is what the row before left behind.
    const Case cases[] = {
        {"70000", 70000, "70000"}, {"0", 0, "0"}, {"4095", 4095, "4095"}, {"99999999999", 4095, "4095"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        typeSize(c.typed);
        // Collecting is the step that takes over the typed text, and on a refusal it also puts the
        // field back.
        appCollectCriteria();
        EXPECT_EQ(AppSettings.Criteria.SizeBytes, c.searched);
        char shown[32] = "";
        WinQueryWindowText(field, sizeof shown, shown);
        EXPECT_STREQ(shown, c.shown);
    }
}

TEST_F(Criteria, MinuteChangesTakeTheHourAlong) {
    click(SearchTimeCheck);
    const SHORT startHour = AppSettings.Criteria.TimeHour;
    // The modulo keeps the new values within the limits and still different from the start: 23:59
    // becomes 0:00.
    const SHORT hour = (startHour + 1) % 24, minute = (AppSettings.Criteria.TimeMinute + 1) % 60;
    control(SearchTimeHour, SearchKindSpinButton).setInt(SpinPropValue, hour);
    EXPECT_EQ(AppSettings.Criteria.TimeHour, startHour);  // the hour has no handler of its own
    control(SearchTimeMinute, SearchKindSpinButton).setInt(SpinPropValue, minute);
    // The handler of the minute reads both fields, so the hour set before arrives only now.
    EXPECT_EQ(AppSettings.Criteria.TimeHour, hour);
    EXPECT_EQ(AppSettings.Criteria.TimeMinute, minute);
}

TEST_F(Criteria, CollectReadsEveryControl) {
    click(SearchDateCheck);
    click(SearchTimeCheck);
    click(SearchSizeCheck);
    click(SearchAttrCheck);
    // Item 1 is '<' and item 2 is '>'. The size operator is not touched, so it has to come back as
    // '='.
    control(SearchDateOp, SearchKindCombobox).selectItem(1, true);
    control(SearchTimeOp, SearchKindCombobox).selectItem(2, true);
    // The first field is expected back as the day, so the test depends on a page that was set up
    // day first.
    control(SearchDateFirst, SearchKindSpinButton).setInt(SpinPropValue, 3);
    control(SearchDateSecond, SearchKindSpinButton).setInt(SpinPropValue, 5);
    control(SearchDateYear, SearchKindSpinButton).setInt(SpinPropValue, 1996);
    control(SearchTimeHour, SearchKindSpinButton).setInt(SpinPropValue, 10);
    control(SearchTimeMinute, SearchKindSpinButton).setInt(SpinPropValue, 15);
    control(SearchSizeBytes, SearchKindSpinButton).setInt(SpinPropValue, 4096);
    // Moves the box away from its start state; the criteria are then compared with the box and not
    // with a constant.
    click(SearchAttrReadOnly);
    SHORT readOnly = check(SearchAttrReadOnly);
    appCollectCriteria();

    const SearchCriteria& c = AppSettings.Criteria;
    EXPECT_EQ(c.DateCheck, 1);
    EXPECT_EQ(c.DateOp, '<');
    EXPECT_EQ(c.DateDay, 3);
    EXPECT_EQ(c.DateMonth, 5);
    EXPECT_EQ(c.DateYear, 1996);
    EXPECT_EQ(c.TimeCheck, 1);
    EXPECT_EQ(c.TimeOp, '>');
    EXPECT_EQ(c.TimeHour, 10);
    EXPECT_EQ(c.TimeMinute, 15);
    EXPECT_EQ(c.SizeCheck, 1);
    EXPECT_EQ(c.SizeOp, '=');
    EXPECT_EQ(c.SizeBytes, 4096);
    EXPECT_EQ(c.AttrCheck, 1);
    EXPECT_EQ(c.AttrReadOnly, readOnly);
    EXPECT_EQ(c.AttrHidden, check(SearchAttrHidden));
}

TEST_F(Criteria, CollectKeepsAPatternHistoryAndNameOffMeansEveryFile) {
    GuiWindow pattern = control(SearchPattern, SearchKindCombobox);
    pattern.setText(GuiPropText, "*.c");
    appCollectCriteria();
    // Collecting the same pattern a second time must not add a second entry, which the count of 2
    // below proves.
    appCollectCriteria();
    pattern.setText(GuiPropText, "*.*");
    appCollectCriteria();
    ASSERT_EQ(pattern.getShort(SearchPropListCount), 2);
    // The newest pattern stands at the top of the list and pushes the older one down.
    EXPECT_STREQ(pattern.itemText(0).text(), "*.*");
    EXPECT_STREQ(pattern.itemText(1).text(), "*.c");

    pattern.setText(GuiPropText, "*.h");
    click(SearchNameCheck);
    // Makes sure the click really switched the box off, as everything below depends on it.
    ASSERT_EQ(check(SearchNameCheck), 0);
    // With the box off, both the criteria and the field go to "*.*", so a pattern typed earlier
    // cannot narrow the search.
    appCollectCriteria();
    EXPECT_EQ(AppSettings.Criteria.NameCheck, 0);
    EXPECT_STREQ(AppSettings.Criteria.Pattern.text(), "*.*");
    EXPECT_EQ(text(SearchPattern), "*.*");
    EXPECT_EQ(pattern.getShort(SearchPropListCount), 3);  // "*.h" was searched for before
}

TEST_F(Criteria, EmptyOperatorTextGivesNoOperator) {
    EXPECT_EQ(appOperatorOf(SearchDateOp), '=');
    control(SearchDateOp, SearchKindCombobox).setText(GuiPropText, "");
    // With 0 as the operator a date check excludes no file, as the case "date other operator" of
    // the match tests shows.
    EXPECT_EQ(appOperatorOf(SearchDateOp), 0);
}

TEST_F(Criteria, SearchLockDisablesAllAndUnlockFollowsTheBoxes) {
    // Two boxes are switched on beside the name box, so that unlocking finds some boxes on and
    // others off.
    click(SearchDateCheck);
    click(SearchAttrCheck);
    appEnableSearchControls(false);
    for (ULONG id : {SearchNameCheck, SearchDateCheck, SearchTimeCheck, SearchSizeCheck, SearchAttrCheck})
        EXPECT_FALSE(enabled(id)) << id;
    for (ULONG id : AllDependents) EXPECT_FALSE(enabled(id)) << id;
    for (ULONG id : {SearchPathEntry, SearchPathsList, SearchAddButton, SearchAllDrivesButton})
        EXPECT_FALSE(enabled(id)) << id;

    // Unlocking must not simply enable everything: the five boxes come back, but a dependent
    // control only if its own box is on.
    appEnableSearchControls(true);
    for (ULONG id : {SearchNameCheck, SearchDateCheck, SearchTimeCheck, SearchSizeCheck, SearchAttrCheck})
        EXPECT_TRUE(enabled(id)) << id;
    // The dependents of name, date and attributes. Time and size are off, so their controls are
    // missing here and have to stay disabled.
    const std::vector<ULONG> on = {SearchPattern,      SearchDateOp,     SearchDateFirst,  SearchDateSecond,
                                   SearchDateYear,     SearchAttrReadOnly, SearchAttrSystem, SearchAttrHidden,
                                   SearchAttrArchive,  SearchAttrEA};
    for (ULONG id : AllDependents)
        EXPECT_EQ(enabled(id), std::find(on.begin(), on.end(), id) != on.end()) << id;
    for (ULONG id : {SearchPathEntry, SearchPathsList, SearchAddButton, SearchAllDrivesButton})
        EXPECT_TRUE(enabled(id)) << id;
}

// ---- Layout -------------------------------------------------------------

struct Placement {
    // The coordinates count from the bottom left corner of the page, so a larger y lies higher up.
    LONG x, y, cx, cy;
};

class Layout : public SearchPageTest {
protected:
    Placement at(ULONG id) {
        GuiWindow w = control(id);
        return {w.getInt(GuiPropX), w.getInt(GuiPropY), w.getInt(GuiPropWidth), w.getInt(GuiPropHeight)};
    }
    void resize(LONG cx, LONG cy) {
        // With SWP_SIZE alone the position arguments are ignored; the page keeps its place and
        // lays out its controls for the new size.
        WinSetWindowPos(AppSettings.SearchPage.hwnd, 0, 0, 0, cx, cy, SWP_SIZE);
    }
    Placement page() {
        // Reads the size back from the page, so the tests start from the size it really has and
        // not from the one asked for.
        GuiWindow& p = AppSettings.SearchPage;
        return {0, 0, p.getInt(GuiPropWidth), p.getInt(GuiPropHeight)};
    }
};

TEST_F(Layout, GrowingMovesTheButtonColumnAndStretchesThePaths) {
    const LONG s = AppSettings.LayoutSpacing;
    // Starts from a size well above the minimum; below it the positions stop following the page
    // and the differences would not be exact.
    resize(700, 400);
    Placement before = page();
    Placement go = at(SearchGoButton), entry = at(SearchPathEntry), list = at(SearchPathsList),
              name = at(SearchNameCheck), date = at(SearchDateCheck);

    resize(before.cx + 120, before.cy + 80);
    EXPECT_EQ(at(SearchGoButton).x, go.x + 120);
    EXPECT_EQ(at(SearchGoButton).y, go.y);  // the column keeps its heights
    for (ULONG id : {SearchStopButton, SearchHelpButton, SearchAboutButton}) EXPECT_EQ(at(id).x, go.x + 120) << id;
    Placement animation = at(SearchAnimation);
    // The animation is centred over the Go button. The halves are taken separately, because
    // integer division of the difference could be one off.
    EXPECT_EQ(animation.x, at(SearchGoButton).x + go.cx / 2 - animation.cx / 2);
    EXPECT_EQ(at(SearchPathEntry).cx, entry.cx + 120);
    EXPECT_EQ(at(SearchPathsList).cx, list.cx + 120);
    // The list takes all the extra height while its lower edge stays put, so the rows above it
    // move up by the same 80.
    EXPECT_EQ(at(SearchPathsList).cy, list.cy + 80);
    EXPECT_EQ(at(SearchPathsList).y, list.y);
    EXPECT_EQ(at(SearchNameCheck).y, name.y + 80);
    EXPECT_EQ(at(SearchDateCheck).y, date.y + 80);

    // The rows hang from the top edge, s apart.
    Placement nameNow = at(SearchNameCheck);
    // With a page 480 high, s 8 and rows 20 high, the name row lies at 480 - 8 - 20 = 452, the
    // date row at 424 and the time row at 396.
    EXPECT_EQ(nameNow.y, before.cy + 80 - s - nameNow.cy);
    EXPECT_EQ(at(SearchDateCheck).y, nameNow.y - s - nameNow.cy);
    EXPECT_EQ(at(SearchTimeCheck).y, nameNow.y - 2 * (s + nameNow.cy));
    for (ULONG id : {SearchSizeCheck, SearchSizeBytes, SearchSizeLabel}) EXPECT_EQ(at(id).y, nameNow.y) << id;
    for (ULONG id : {SearchDateFirst, SearchDateYear, SearchAttrCheck, SearchAttrEA})
        EXPECT_EQ(at(id).y, at(SearchDateCheck).y) << id;
    for (ULONG id : {SearchPattern, SearchSizeOp}) {
        Placement combo = at(id);
        // Upper edges are compared, because the window of a combo box also includes its drop-down
        // list and its y lies far below the row.
        EXPECT_EQ(combo.y + combo.cy, nameNow.y + nameNow.cy - 2) << id;
    }
    Placement line = at(SearchColumnLine);
    EXPECT_EQ(line.y, at(SearchTimeCheck).y);
    // From the bottom of the time row, three rows and three gaps reach exactly to the upper edge
    // of the page.
    EXPECT_EQ(line.cy, 3 * nameNow.cy + 3 * s);
}

TEST_F(Layout, ShrinkingBelowTheMinimumKeepsTheMinimumPositions) {
    // Both sizes are below the minimum, so the second resize must not move or shrink anything any
    // more.
    resize(60, 40);
    std::vector<Placement> small;
    const ULONG ids[] = {SearchGoButton, SearchNameCheck, SearchPathEntry, SearchPathsList, SearchPattern,
                         SearchTimeCheck, SearchPathsLabel};
    for (ULONG id : ids) small.push_back(at(id));
    resize(30, 20);
    for (size_t i = 0; i < std::size(ids); ++i) {
        Placement now = at(ids[i]);
        EXPECT_EQ(now.x, small[i].x) << ids[i];
        EXPECT_EQ(now.y, small[i].y) << ids[i];
        EXPECT_EQ(now.cx, small[i].cx) << ids[i];
        EXPECT_EQ(now.cy, small[i].cy) << ids[i];
    }
    // Nothing overlaps at the minimum: the button column stays right of the
    // EA box and the list box keeps four lines of height.
    Placement ea = at(SearchAttrEA), entry = at(SearchPathEntry);
    EXPECT_GE(at(SearchGoButton).x + at(SearchGoButton).cx, ea.x + ea.cx);
    EXPECT_GE(at(SearchPathsList).cy, 4 * entry.cy);
    // y grows upwards, so the upper edge of the list has to lie below the time row.
    EXPECT_GT(at(SearchTimeCheck).y, at(SearchPathsList).y + at(SearchPathsList).cy);
}

TEST_F(Criteria, PositionIsStoredWhenThePageGoes) {
    ULONG size = 0;
    // Destroying the page is what writes its position to the user profile, so the entry is asked
    // for only afterwards.
    AppSettings.SearchPage.destroy();
    EXPECT_TRUE(PrfQueryProfileSize(HINI_USERPROFILE, "QLN131", "WNDSearch", &size));
    EXPECT_GT(size, 0u);
}

}  // namespace
}  // namespace search_test
