// The combo box: its field and list as one control, the dropped list over
// other windows, selection by key and by click, and the CBN_ codes.
#include <gtest/gtest.h>

#include <cairo.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "FieldFixture.h"
#include "controls/ThemeFields.h"
#include "display/automation_internal.h"

namespace {

// Exercises the combo box as one control made of parts: an entry field as its child, and a list
// that is a top-level window it owns, or a child too in the simple style. Messages go mostly to
// the combo box's own handle, clicks to desktop points worked out from the parts' rectangles, and
// keys to whichever window has the focus. Results are read from the text, the selection, the
// list's visibility and the CBN_ codes the owner recorded. combo() empties the notices after
// filling the list, so the codes begin with the test's own actions.
class ComboBox : public FieldTest {
protected:
    // A combo box at the top of the owner: field on top, room for the
    // list below, where a sibling button sits.
    HWND combo(ULONG style, std::vector<std::string> items = {"=", "<", ">"}, USHORT id = 60) {
        HWND h = make(WC_COMBOBOX, "", style, id, 10, 150, 120, 140);
        for (const std::string& s : items) WinSendMsg(h, LM_INSERTITEM, MPFROMSHORT((USHORT)LIT_END), MPFROMP(s.c_str()));
        pump();
        notices().clear();
        return h;
    }
    static HWND fieldOf(HWND combo) {
        // Goes through the direct children from top to bottom and tells the field by its class
        // name, so it needs no knowledge of the child ids.
        for (HWND c = WinQueryWindow(combo, QW_TOP); c; c = WinQueryWindow(c, QW_NEXT)) {
            char cls[8] = {};
            WinQueryClassName(c, sizeof cls, cls);
            if (std::string(cls) == WC_ENTRYFIELD) return c;
        }
        return NULLHANDLE;
    }
    // The dropped list: a top-level window the combo box owns.
    static HWND droppedList(HWND combo) {
        // Goes through the top-level windows and compares the owner, since the list is not among
        // the combo box's children. A hidden list is found too, so tests can fetch it before it
        // drops.
        HWND found = NULLHANDLE;
        HENUM e = WinBeginEnumWindows(HWND_DESKTOP);
        for (HWND h; (h = WinGetNextWindow(e));)
            if (WinQueryWindow(h, QW_OWNER) == combo) found = h;
        WinEndEnumWindows(e);
        return found;
    }
    static bool showing(HWND combo) { return SHORT1FROMMR(WinSendMsg(combo, CBM_ISLISTSHOWING, nullptr, nullptr)); }
    static SHORT selected(HWND combo) {
        // The cast to a signed value lets "nothing selected" come out as a negative index instead
        // of a large positive one.
        return (SHORT)SHORT1FROMMR(WinSendMsg(combo, LM_QUERYSELECTION, MPFROMSHORT((USHORT)LIT_FIRST), nullptr));
    }
    static POINTL buttonPoint(HWND combo) {
        RECTL r{};
        WinQueryWindowRect(combo, &r);
        // Half a button width in from the right edge and 5 below the top. The combo box's
        // rectangle also takes in the room for the list, so its middle would miss the button.
        return at(combo, r.xRight - pm::theme::kComboButtonWidth / 2, r.yTop - 5);
    }
    static RECTL desktopRect(HWND h) {
        SWP swp{};
        WinQueryWindowPos(h, &swp);
        // WinQueryWindowPos gives a position relative to the parent, so only the size is taken
        // from it; the corner comes from mapping the window's own origin to the desktop.
        POINTL p{0, 0};
        WinMapWindowPoints(h, HWND_DESKTOP, &p, 1);
        return RECTL{p.x, p.y, p.x + swp.cx, p.y + swp.cy};
    }
    // Desktop point of row `row` of a list whose rows are `rowHeight` tall.
    static POINTL listRow(HWND list, LONG row, LONG rowHeight) {
        RECTL r = desktopRect(list);
        // Rows count down from the top while y grows upwards. Row 2 of height 18 has its middle 2
        // * 18 + 9 = 45 below the inner edge of the frame.
        return POINTL{r.xLeft + 20, r.yTop - pm::theme::kFieldFrameWidth - row * rowHeight - rowHeight / 2};
    }
};

// Tests that click on rows first set this height with LM_SETITEMHEIGHT, so that listRow() does not
// depend on the font.
constexpr LONG kRow = 18;

TEST_F(ComboBox, DroppedListOpensOverASiblingAndAClickTakesAnItem) {
    HWND c = combo(CBS_DROPDOWN);
    // The button spans y 160 to 190, inside the combo box's 150 to 290, and so lies in the room
    // under the field where the list will drop.
    HWND sibling = make(WC_BUTTON, "Under", 0, 7, 10, 160, 120, 30);
    HWND list = droppedList(c);
    ASSERT_NE(list, 0u);
    EXPECT_FALSE(WinIsWindowVisible(list));
    WinSendMsg(c, LM_SETITEMHEIGHT, MPFROMLONG(kRow), nullptr);
    mouseAt(buttonPoint(c), pm::MouseAction::Click);
    EXPECT_TRUE(showing(c));
    EXPECT_TRUE(WinIsWindowVisible(list));
    EXPECT_EQ(codes(60), std::vector<USHORT>{CBN_SHOWLIST});
    // The list lies over the sibling and takes the pointer there.
    RECTL l = desktopRect(list), s = desktopRect(sibling);
    EXPECT_LT(l.yBottom, s.yTop);
    EXPECT_GT(l.yTop, s.yBottom);
    // A point inside both windows: the middle of the button's width, and 2 above the higher of the
    // two lower edges. The hit test then has a real choice to make.
    POINTL over{(s.xLeft + s.xRight) / 2, std::max(l.yBottom, s.yBottom) + 2};
    EXPECT_EQ(WinWindowFromPoint(HWND_DESKTOP, &over, TRUE), list);
    EXPECT_EQ(l.yTop, desktopRect(fieldOf(c)).yBottom);  // right below the field
    notices().clear();
    mouseAt(listRow(list, 2, kRow), pm::MouseAction::Down);
    mouseAt(listRow(list, 2, kRow), pm::MouseAction::Up);
    EXPECT_FALSE(showing(c));
    EXPECT_EQ(text(c), ">");
    EXPECT_EQ(selected(c), 2);
    // The field's change is reported before the selection, and closing the list adds no code of
    // its own.
    EXPECT_EQ(codes(60), (std::vector<USHORT>{CBN_EFCHANGE, CBN_LBSELECT}));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
    EXPECT_TRUE(notices().size() == 2);  // the sibling heard nothing
}

TEST_F(ComboBox, WithoutRoomBelowTheListOpensAbove) {
    // With the owner at the bottom of the desktop and the combo box at its lower edge, nothing is
    // left under the field. The list must then stand on the field's top edge.
    WinSetWindowPos(owner, NULLHANDLE, 100, 0, 400, 300, SWP_MOVE | SWP_SIZE);
    HWND c = make(WC_COMBOBOX, "", CBS_DROPDOWN, 60, 10, 0, 120, 30);
    WinSendMsg(c, LM_INSERTITEM, MPFROMSHORT((USHORT)LIT_END), MPFROMP("only"));
    WinSendMsg(c, CBM_SHOWLIST, MPFROMSHORT(TRUE), nullptr);
    ASSERT_TRUE(showing(c));
    RECTL l = desktopRect(droppedList(c)), f = desktopRect(fieldOf(c));
    EXPECT_EQ(l.yBottom, f.yTop);
    EXPECT_EQ(l.xLeft, f.xLeft);
}

TEST_F(ComboBox, AClickOutsideClosesTheListAndIsNotPassedOn) {
    HWND c = combo(CBS_DROPDOWN);
    // Spans x 250 to 350, clear of the combo box and its list at 10 to 130, so this click is
    // outside both.
    HWND other = make(WC_BUTTON, "Far", 0, 8, 250, 10, 100, 30);
    mouseAt(buttonPoint(c), pm::MouseAction::Click);
    ASSERT_TRUE(showing(c));
    click(other);
    EXPECT_FALSE(showing(c));
    EXPECT_TRUE(codes(8).empty());
    mouseAt(buttonPoint(c), pm::MouseAction::Click);
    EXPECT_TRUE(showing(c));
    // The open list must not treat this press as an outside click that closes it and then let the
    // button open it once more.
    mouseAt(buttonPoint(c), pm::MouseAction::Click);  // the button closes it again
    EXPECT_FALSE(showing(c));
}

TEST_F(ComboBox, BelowTheFieldTheComboBoxIsNotThere) {
    HWND c = combo(CBS_DROPDOWN);
    // The button lies within the combo box's own rectangle, but the list is not dropped. The click
    // must therefore pass through the unused room to the sibling behind it.
    HWND under = make(WC_BUTTON, "Under", BS_PUSHBUTTON, 9, 10, 160, 120, 30);
    click(under);
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_EQ(notices()[0].msg, (ULONG)WM_COMMAND);
    EXPECT_EQ(notices()[0].id, 9);
    EXPECT_FALSE(showing(c));
}

TEST_F(ComboBox, KeysChangeTheSelectionOfADropDownList) {
    HWND c = combo(CBS_DROPDOWNLIST);
    WinSendMsg(c, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
    EXPECT_EQ(text(c), "=");
    WinSetFocus(HWND_DESKTOP, c);
    pump();
    // The focus was set on the combo box, which must hand it on to its field; the keys below
    // depend on that.
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), fieldOf(c));
    notices().clear();
    press(pm::VirtualKey::Down);
    EXPECT_EQ(text(c), "<");
    EXPECT_EQ(codes(60), (std::vector<USHORT>{CBN_EFCHANGE, CBN_LBSELECT}));
    press(pm::VirtualKey::Down);
    // The second press has nowhere to go: index 2 is the last of three items. That is why the
    // single Up that follows lands on 1.
    press(pm::VirtualKey::Down);  // stays on the last
    EXPECT_EQ(text(c), ">");
    press(pm::VirtualKey::Up);
    EXPECT_EQ(selected(c), 1);
    // No item begins with x, so the selection stays at index 1. The "=" typed next does match and
    // moves it to index 0.
    type("x");  // no typing in a drop-down list
    EXPECT_EQ(text(c), "<");
    type("=");  // but the first letter finds an item
    EXPECT_EQ(text(c), "=");
    // Two ways to open the list by key, Alt+Down and F4, with Esc between them to close it.
    press(pm::VirtualKey::Down, pm::ModAlt);
    EXPECT_TRUE(showing(c));
    press(pm::VirtualKey::Esc);
    EXPECT_FALSE(showing(c));
    press(pm::VirtualKey::F4);
    EXPECT_TRUE(showing(c));
    press(pm::VirtualKey::Down);
    // Down has already moved from "=" to "<" and reported it. Dropping those codes leaves only
    // what Enter sends, and shows that Enter closes the list without selecting again.
    notices().clear();
    press(pm::VirtualKey::Enter);
    EXPECT_FALSE(showing(c));
    EXPECT_EQ(text(c), "<");
    EXPECT_EQ(codes(60), std::vector<USHORT>{CBN_ENTER});
}

TEST_F(ComboBox, AClickOnADropDownListFieldOpensTheList) {
    HWND c = combo(CBS_DROPDOWNLIST);
    // This field takes no typing, so a click anywhere on it works like the button: the first opens
    // the list, the second closes it.
    click(fieldOf(c));
    EXPECT_TRUE(showing(c));
    click(fieldOf(c));
    EXPECT_FALSE(showing(c));
}

// The Search page's operator boxes leave their field room for one sign:
// focus and the cursor after it must not scroll the sign out of view.
TEST_F(ComboBox, ANarrowDropDownListKeepsItsTextInView) {
    // Made directly, as combo() has a fixed width of 120; 31 leaves little beside the button.
    HWND c = make(WC_COMBOBOX, "", CBS_DROPDOWNLIST, 61, 10, 150, 31, 140);
    for (const char* s : {"=", "<", ">"}) WinSendMsg(c, LM_INSERTITEM, MPFROMSHORT((USHORT)LIT_END), MPFROMP(s));
    WinSendMsg(c, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
    pump();
    click(fieldOf(c));
    EXPECT_TRUE(showing(c));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), fieldOf(c));
    // End puts the cursor behind the last character, the place most likely to scroll the field.
    // The first visible character must still be number 0.
    press(pm::VirtualKey::End);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(fieldOf(c), EM_QUERYFIRSTCHAR, nullptr, nullptr)), 0);
}

TEST_F(ComboBox, TypingInTheFieldAndTheWindowText) {
    HWND c = combo(CBS_DROPDOWN, {});
    WinSetFocus(HWND_DESKTOP, c);
    pump();
    notices().clear();
    type("*.c");
    EXPECT_EQ(text(c), "*.c");
    // One change code for each character typed, so three for "*.c".
    EXPECT_EQ(codes(60), (std::vector<USHORT>{CBN_EFCHANGE, CBN_EFCHANGE, CBN_EFCHANGE}));
    press(pm::VirtualKey::Enter);
    EXPECT_EQ(codes(60).back(), CBN_ENTER);
    // The combo box's window text and its field's text are the same thing in both directions: it
    // is set through one handle here and read through the other.
    WinSetWindowText(c, "*.*");
    EXPECT_EQ(text(fieldOf(c)), "*.*");
    // Entry field messages reach the field.
    WinSendMsg(c, EM_SETSEL, MPFROM2SHORT(0, 2), nullptr);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(c, EM_QUERYSEL, nullptr, nullptr)), LONGFROMMR(MRFROM2SHORT(0, 2)));
    // A pattern longer than a plain field's 32 bytes fits.
    std::string patterns = "*.cpp|*.h|*.c|*.hpp|*.txt|*.doc|*.rc";
    // Emptied first, so that the typed pattern does not join the "*.*" set above.
    WinSetWindowText(c, "");
    type(patterns);
    EXPECT_EQ(text(c), patterns);
}

TEST_F(ComboBox, SelectingAnItemPutsItsTextIntoTheField) {
    HWND c = combo(CBS_DROPDOWN, {});
    // The Search page's set-up: append the pattern, select item 0.
    EXPECT_EQ((SHORT)SHORT1FROMMR(WinSendMsg(c, LM_INSERTITEM, MPFROMSHORT((USHORT)LIT_END), MPFROMP("*.txt"))), 0);
    WinSendMsg(c, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
    EXPECT_EQ(text(c), "*.txt");
    // Selecting by message sends the same two codes as a user's choice. The insertion before it
    // sends none, or the list would be longer.
    EXPECT_EQ(codes(60), (std::vector<USHORT>{CBN_EFCHANGE, CBN_LBSELECT}));
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(c, LM_QUERYITEMCOUNT, nullptr, nullptr)), 1);
    // Searching ignores case when no flag asks otherwise: "*.TXT" finds the item "*.txt" at index
    // 0.
    EXPECT_EQ((SHORT)SHORT1FROMMR(WinSendMsg(c, LM_SEARCHSTRING, MPFROM2SHORT(0, (USHORT)LIT_FIRST), MPFROMP("*.TXT"))), 0);
}

TEST_F(ComboBox, DoubleClickInTheListIsEnter) {
    HWND c = combo(CBS_DROPDOWN);
    WinSendMsg(c, LM_SETITEMHEIGHT, MPFROMLONG(kRow), nullptr);
    WinSendMsg(c, CBM_SHOWLIST, MPFROMSHORT(TRUE), nullptr);
    ASSERT_TRUE(showing(c));
    notices().clear();
    mouseAt(listRow(droppedList(c), 1, kRow), pm::MouseAction::DoubleClick);
    EXPECT_FALSE(showing(c));
    EXPECT_EQ(text(c), "<");
    // Only the last code is compared, because selecting the row may report its own changes before
    // the Enter.
    EXPECT_EQ(codes(60).back(), CBN_ENTER);
}

TEST_F(ComboBox, SimpleComboBoxKeepsItsListShown) {
    HWND c = combo(CBS_SIMPLE);
    EXPECT_TRUE(showing(c));
    HWND list = NULLHANDLE;
    // In the simple style the list is a child, so droppedList() would not find it; it is the child
    // that is not the field.
    for (HWND h = WinQueryWindow(c, QW_TOP); h; h = WinQueryWindow(h, QW_NEXT))
        if (h != fieldOf(c)) list = h;
    ASSERT_NE(list, 0u);
    EXPECT_TRUE(WinIsWindowVisible(list));
    WinSetFocus(HWND_DESKTOP, c);
    press(pm::VirtualKey::Down);
    // Nothing was selected before, so the first Down takes item 0 and does not step past it.
    EXPECT_EQ(text(c), "=");
    press(pm::VirtualKey::F4);
    EXPECT_TRUE(WinIsWindowVisible(list));
}

TEST_F(ComboBox, DisablingDisablesTheParts) {
    HWND c = combo(CBS_DROPDOWN);
    WinSendMsg(c, CBM_SHOWLIST, MPFROMSHORT(TRUE), nullptr);
    // Disabling has to close a list that is already open. The second CBM_SHOWLIST below checks
    // that a disabled combo box will not open it again.
    WinEnableWindow(c, FALSE);
    EXPECT_FALSE(showing(c));
    EXPECT_FALSE(WinIsWindowEnabled(fieldOf(c)));
    WinSendMsg(c, CBM_SHOWLIST, MPFROMSHORT(TRUE), nullptr);
    EXPECT_FALSE(showing(c));
}

TEST_F(ComboBox, DestroyingTheComboBoxTakesItsListAlong) {
    HWND c = combo(CBS_DROPDOWN);
    // Fetched before the destruction, since afterwards no owner is left to find it by. The list is
    // no child, so it has to go by being owned.
    HWND list = droppedList(c);
    WinDestroyWindow(c);
    EXPECT_FALSE(WinIsWindow(hab, list));
}

TEST_F(ComboBox, FocusLeavingClosesTheList) {
    HWND c = combo(CBS_DROPDOWN);
    HWND other = make(WC_ENTRYFIELD, "", ES_MARGIN, 8, 250, 10, 100, 24);
    WinSendMsg(c, CBM_SHOWLIST, MPFROMSHORT(TRUE), nullptr);
    ASSERT_TRUE(showing(c));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), fieldOf(c));
    // Moves the focus without any click, so the list must close on the loss of focus alone, and it
    // must give up the pointer capture as well.
    WinSetFocus(HWND_DESKTOP, other);
    pump();
    EXPECT_FALSE(showing(c));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
}

TEST_F(ComboBox, AListThatTookTheFocusGivesItBack) {
    // A host window manager may activate the popup window itself.
    HWND c = combo(CBS_DROPDOWN);
    WinSendMsg(c, CBM_SHOWLIST, MPFROMSHORT(TRUE), nullptr);
    HWND list = droppedList(c);
    // The list belongs to the combo box, so focus moving to it does not count as leaving. The keys
    // must work from there too, and Esc must put the focus back on the field.
    WinSetFocus(HWND_DESKTOP, list);
    pump();
    EXPECT_TRUE(showing(c));
    press(pm::VirtualKey::Down);
    EXPECT_EQ(text(c), "=");
    press(pm::VirtualKey::Esc);
    EXPECT_FALSE(showing(c));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), fieldOf(c));
}

TEST_F(ComboBox, AutomationDataOfTheThreeControls) {
    HWND c = combo(CBS_DROPDOWN, {"*.c", "a\"b"});
    // Item 1 contains a quotation mark, so the expected text shows it escaped both in the items
    // and in the field's text.
    WinSendMsg(c, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
    HWND l = make(WC_LISTBOX, "", LS_MULTIPLESEL, 61, 200, 10, 100, 100);
    for (const char* s : {"x", "y", "z"}) WinSendMsg(l, LM_INSERTITEM, MPFROMSHORT((USHORT)LIT_END), MPFROMP(s));
    WinSendMsg(l, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
    WinSendMsg(l, LM_SELECTITEM, MPFROMSHORT(2), MPFROMSHORT(TRUE));
    HWND e = make(WC_ENTRYFIELD, "äb", ES_MARGIN, 62, 200, 120, 100, 24);
    // Compared as exact strings, so key order and spacing count. A multiple-selection list gives
    // its selection as an array, [0,2], where the combo box gives one index.
    struct Case {
        const char* cls;
        HWND h;
        const char* json;
    } cases[] = {
        {WC_COMBOBOX, c, R"({"items":["*.c","a\"b"],"selected":1,"text":"a\"b"})"},
        {WC_LISTBOX, l, R"({"items":["x","y","z"],"selected":[0,2],"top":0})"},
        {WC_ENTRYFIELD, e, R"({"text":"äb"})"},
    };
    for (const Case& k : cases) {
        pm::automation::DataFn fn = pm::automation::classDataFor(k.cls);
        ASSERT_NE(fn, nullptr) << k.cls;
        EXPECT_EQ(fn(k.h), k.json);
    }
}

// One picture of the three controls, for a person to look at: kept when
// QUILLON_SCREENSHOT names a file.
TEST_F(ComboBox, Screenshot) {
    HWND e = make(WC_ENTRYFIELD, "C:\\Ünïcode\\€", ES_MARGIN | ES_AUTOSCROLL, 1, 10, 260, 200, 22);
    HWND l = make(WC_LISTBOX, "", LS_MULTIPLESEL | LS_EXTENDEDSEL, 2, 10, 130, 200, 120);
    for (const char* s : {"+ C:\\", "+ D:\\DATA", "- E:\\", "+ F:\\MUSIC", "+ G:\\", "+ H:\\", "+ I:\\", "+ J:\\"})
        WinSendMsg(l, LM_INSERTITEM, MPFROMSHORT((USHORT)LIT_SORTASCENDING), MPFROMP(s));
    // The list sorts its items on insertion, so these indices mean places in the sorted order, not
    // in the order of the array above.
    WinSendMsg(l, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
    WinSendMsg(l, LM_SELECTITEM, MPFROMSHORT(3), MPFROMSHORT(TRUE));
    HWND c = make(WC_COMBOBOX, "*.*", CBS_DROPDOWN, 3, 230, 150, 140, 130);
    HWND d = make(WC_COMBOBOX, "", CBS_DROPDOWNLIST, 4, 230, 100, 60, 80);
    for (const char* s : {"=", "<", ">"}) WinSendMsg(d, LM_INSERTITEM, MPFROMSHORT((USHORT)LIT_END), MPFROMP(s));
    WinSendMsg(d, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
    HWND off = make(WC_ENTRYFIELD, "disabled", ES_MARGIN, 5, 230, 60, 140, 22);
    WinEnableWindow(off, FALSE);
    WinSetFocus(HWND_DESKTOP, e);
    WinSendMsg(e, EM_SETSEL, MPFROM2SHORT(3, 10), nullptr);
    pump();
    cairo_surface_t* surface = pm::ui::surfaceOf(owner);
    ASSERT_NE(surface, nullptr);
    cairo_surface_flush(surface);
    const char* keep = getenv("QUILLON_SCREENSHOT");
    // The process id keeps test programs running at the same time from writing to the same file.
    // Without the variable, both pictures are removed once written, so the test then only checks
    // that they can be made.
    std::string path = keep ? keep : std::string("/tmp/quillon-fields-") + std::to_string(getpid()) + ".png";
    ASSERT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
    if (!keep) unlink(path.c_str());
    // And the dropped list, a window of its own.
    WinSendMsg(c, LM_INSERTITEM, MPFROMSHORT((USHORT)LIT_END), MPFROMP("*.*"));
    WinSendMsg(c, LM_INSERTITEM, MPFROMSHORT((USHORT)LIT_END), MPFROMP("*.TXT|*.DOC"));
    WinSendMsg(c, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
    WinSendMsg(c, CBM_SHOWLIST, MPFROMSHORT(TRUE), nullptr);
    pump();
    // The dropped list does not appear on the owner's surface, so it needs a picture from its own.
    cairo_surface_t* dropped = pm::ui::surfaceOf(droppedList(c));
    ASSERT_NE(dropped, nullptr);
    cairo_surface_flush(dropped);
    std::string listPath = path + ".list.png";
    ASSERT_EQ(cairo_surface_write_to_png(dropped, listPath.c_str()), CAIRO_STATUS_SUCCESS);
    if (!keep) unlink(listPath.c_str());
}

}  // namespace
