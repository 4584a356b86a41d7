// The list box: items and their errors, sorted insertion, the three
// selection kinds by mouse and keyboard, searching and scrolling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FieldFixture.h"
#include "controls/ThemeFields.h"

namespace {

constexpr LONG kRow = 20;  // item height the tests set, so rows sit where they expect

// Tests build a list with list(), act on it by messages or at points from rowPoint(), and compare
// items(), selection() and top() with what they expect.
class ListBox : public FieldTest {
protected:
    // LIT_END appends, so items keep the order given. Unlike field() above, this does not set the
    // focus: a test that uses the keyboard must click the list or focus it first. The notices are
    // cleared last, so filling the list leaves no trace in them.
    HWND list(ULONG style = 0, std::vector<std::string> items = {}, LONG cy = 6 * kRow + 4, USHORT id = 50) {
        HWND h = make(WC_LISTBOX, "", style, id, 10, 10, 200, cy);
        WinSendMsg(h, LM_SETITEMHEIGHT, MPFROMLONG(kRow), nullptr);
        for (const std::string& s : items) WinSendMsg(h, LM_INSERTITEM, MPFROMSHORT((USHORT)LIT_END), MPFROMP(s.c_str()));
        pump();
        notices().clear();
        return h;
    }
    // Named positions and error answers are negative, while the message carries unsigned shorts.
    // Casting on the way in and back keeps comparisons with LIT_ERROR and the like true.
    static SHORT insert(HWND h, SHORT where, const char* text) {
        return (SHORT)SHORT1FROMMR(WinSendMsg(h, LM_INSERTITEM, MPFROMSHORT((USHORT)where), MPFROMP(text)));
    }
    static std::string itemText(HWND h, SHORT i) {
        // The zeroed buffer gives an empty string if the query writes nothing. Longer texts are
        // cut to what fits in 256 bytes with the terminator.
        char buf[256] = {};
        WinSendMsg(h, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof buf), MPFROMP(buf));
        return buf;
    }
    static std::vector<std::string> items(HWND h) {
        std::vector<std::string> out;
        SHORT n = (SHORT)SHORT1FROMMR(WinSendMsg(h, LM_QUERYITEMCOUNT, nullptr, nullptr));
        for (SHORT i = 0; i < n; ++i) out.push_back(itemText(h, i));
        return out;
    }
    // Every selected index, walked the way the program walks them.
    static std::vector<SHORT> selection(HWND h) {
        std::vector<SHORT> out;
        SHORT i = LIT_FIRST;
        // Each answer becomes the start of the next query, which looks behind it. The bound ends
        // the walk if LIT_NONE does not come, so a faulty list fails the test instead of hanging
        // it.
        for (int guard = 0; guard < 1000; ++guard) {
            i = (SHORT)SHORT1FROMMR(WinSendMsg(h, LM_QUERYSELECTION, MPFROMSHORT((USHORT)i), nullptr));
            if (i == LIT_NONE) break;
            out.push_back(i);
        }
        return out;
    }
    // Desktop point in the middle of visible row `row` (0 = top row).
    static POINTL rowPoint(HWND h, LONG row) {
        RECTL r{};
        WinQueryWindowRect(h, &r);
        // Window coordinates grow upwards, so rows are counted down from the top edge. Row 2 has
        // its middle 2 * 20 + 10 = 50 below the inner edge of the frame. The row is relative to
        // the scroll position, not an item index.
        return at(h, 40, r.yTop - pm::theme::kFieldFrameWidth - row * kRow - kRow / 2);
    }
    static void clickRow(HWND h, LONG row, unsigned mods = 0) {
        mouseAt(rowPoint(h, row), pm::MouseAction::Down, mods);
        mouseAt(rowPoint(h, row), pm::MouseAction::Up, mods);
    }
    static SHORT top(HWND h) { return (SHORT)SHORT1FROMMR(WinSendMsg(h, LM_QUERYTOPINDEX, nullptr, nullptr)); }
};

using Items = std::vector<std::string>;
using Indices = std::vector<SHORT>;

TEST_F(ListBox, SortedInsertion) {
    // The answers are the index each item got when it went in, not its final place. In the first
    // case "+ D:\" gets 0 and later moves to 2. "+ c:\a" landing before "+ D:\" shows that sorting
    // ignores case, and a plus sign sorts before a minus. Inserting at 0 each time reverses the
    // order.
    struct Case {
        SHORT how;
        Items inserts;
        Items expected;
        std::vector<SHORT> answers;
    } cases[] = {
        {LIT_SORTASCENDING, {"+ D:\\", "- C:\\OS2", "+ C:\\", "+ c:\\a"}, {"+ C:\\", "+ c:\\a", "+ D:\\", "- C:\\OS2"},
         {0, 1, 0, 1}},
        {LIT_SORTDESCENDING, {"b", "c", "a"}, {"c", "b", "a"}, {0, 0, 2}},
        {LIT_END, {"b", "c", "a"}, {"b", "c", "a"}, {0, 1, 2}},
        {0, {"b", "c", "a"}, {"a", "c", "b"}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        HWND h = list();
        std::vector<SHORT> answers;
        for (const std::string& s : c.inserts) answers.push_back(insert(h, c.how, s.c_str()));
        EXPECT_EQ(items(h), c.expected) << c.how;
        EXPECT_EQ(answers, c.answers) << c.how;
        WinDestroyWindow(h);
    }
}

TEST_F(ListBox, BadIndicesGetErrorAnswers) {
    HWND h = list(0, {"one", "two"});
    // With two items, 0 to 2 are valid places, 2 meaning behind the last. 3 is past that, and -9
    // is none of the named positions.
    EXPECT_EQ(insert(h, 3, "x"), LIT_ERROR);
    EXPECT_EQ(insert(h, -9, "x"), LIT_ERROR);
    // The refusal depends on the message: LIT_ERROR where an index, count or length is expected,
    // FALSE where success is reported, and 0 for the number of bytes copied.
    struct Case {
        ULONG msg;
        MPARAM mp1;
        SHORT answer;
    } cases[] = {
        {LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(2), LIT_ERROR},
        {LM_QUERYITEMTEXTLENGTH, MPFROMSHORT((USHORT)-1), LIT_ERROR},
        {LM_DELETEITEM, MPFROMSHORT(5), LIT_ERROR},
        {LM_SETITEMTEXT, MPFROMSHORT(2), FALSE},
        {LM_SELECTITEM, MPFROMSHORT(7), FALSE},
        {LM_SETTOPINDEX, MPFROMSHORT(2), FALSE},
        {LM_SETITEMHANDLE, MPFROMSHORT(2), FALSE},
        {LM_QUERYITEMTEXT, MPFROM2SHORT(2, 10), 0},
    };
    for (const Case& c : cases) {
        char buf[10] = "unchanged";
        // LM_QUERYITEMTEXT writes through this pointer and so needs a real buffer; the string
        // literal serves the other messages.
        MPARAM mp2 = c.msg == LM_QUERYITEMTEXT ? MPFROMP(buf) : MPFROMP("x");
        EXPECT_EQ((SHORT)SHORT1FROMMR(WinSendMsg(h, c.msg, c.mp1, mp2)), c.answer) << std::hex << c.msg;
    }
    // None of the refused calls may have added, changed or removed an item.
    EXPECT_EQ(items(h), (Items{"one", "two"}));
    EXPECT_EQ(WinSendMsg(h, LM_QUERYITEMHANDLE, MPFROMSHORT(9), nullptr), nullptr);
}

TEST_F(ListBox, ItemTextHandlesAndDeletion) {
    HWND h = list(0, {"äöü€", "two", "three"});
    // The length is in bytes, 2 + 2 + 2 + 3, without the terminator.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(h, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(0), nullptr)), 9);
    char small[6] = {};
    // Room for five bytes: whole characters only.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(h, LM_QUERYITEMTEXT, MPFROM2SHORT(0, sizeof small), MPFROMP(small))), 4);
    // ü would bring the text to six bytes and leave no room for the terminator, so the copy stops
    // after four.
    EXPECT_STREQ(small, "äö");
    int payload = 7;
    EXPECT_TRUE(SHORT1FROMMR(WinSendMsg(h, LM_SETITEMHANDLE, MPFROMSHORT(1), MPFROMP(&payload))));
    EXPECT_EQ(WinSendMsg(h, LM_QUERYITEMHANDLE, MPFROMSHORT(1), nullptr), (MRESULT)&payload);
    EXPECT_TRUE(SHORT1FROMMR(WinSendMsg(h, LM_SETITEMTEXT, MPFROMSHORT(2), MPFROMP("3"))));
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(h, LM_DELETEITEM, MPFROMSHORT(0), nullptr)), 2);  // items left
    EXPECT_EQ(items(h), (Items{"two", "3"}));
    // The handle belongs to the item, not to the index: after item 0 is deleted, "two" moves from
    // 1 to 0 and brings its handle along.
    EXPECT_EQ(WinSendMsg(h, LM_QUERYITEMHANDLE, MPFROMSHORT(0), nullptr), (MRESULT)&payload);
    EXPECT_TRUE(SHORT1FROMMR(WinSendMsg(h, LM_DELETEALL, nullptr, nullptr)));
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(h, LM_QUERYITEMCOUNT, nullptr, nullptr)), 0);
    // An empty list has no top item, so the answer is LIT_NONE and not 0.
    EXPECT_EQ(top(h), LIT_NONE);
}

TEST_F(ListBox, SingleSelectionFollowsClicksAndKeys) {
    HWND h = list(0, {"a", "b", "c", "d"});
    // The click also gives the list the focus, which the key presses further down depend on.
    clickRow(h, 1);
    EXPECT_EQ(selection(h), Indices{1});
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), h);
    clickRow(h, 3);
    EXPECT_EQ(selection(h), Indices{3});
    press(pm::VirtualKey::Up);
    EXPECT_EQ(selection(h), Indices{2});
    press(pm::VirtualKey::Home);
    EXPECT_EQ(selection(h), Indices{0});
    press(pm::VirtualKey::End);
    EXPECT_EQ(selection(h), Indices{3});
    // Two clicks and three keys each moved the selection, which makes five LN_SELECT. The focus
    // notice precedes the first of them.
    EXPECT_EQ(codes(50), (std::vector<USHORT>{LN_SETFOCUS, LN_SELECT, LN_SELECT, LN_SELECT, LN_SELECT, LN_SELECT}));
    press(pm::VirtualKey::End);  // no change, no notification
    EXPECT_EQ(countOf(50, LN_SELECT), 5u);
    press(pm::VirtualKey::Enter);
    EXPECT_EQ(codes(50).back(), LN_ENTER);
    // A double click first selects the row under it, then reports LN_ENTER just as the Enter key
    // does.
    mouseAt(rowPoint(h, 0), pm::MouseAction::DoubleClick);
    EXPECT_EQ(selection(h), Indices{0});
    EXPECT_EQ(codes(50).back(), LN_ENTER);
}

TEST_F(ListBox, ExtendedSelectionWithShiftAndCtrl) {
    HWND h = list(LS_MULTIPLESEL | LS_EXTENDEDSEL, {"+ C:\\", "+ D:\\", "- E:\\", "+ F:\\", "+ G:\\"});
    clickRow(h, 0);
    EXPECT_EQ(selection(h), Indices{0});
    // Shift selects everything between the anchor, set by the plain click on row 0, and the
    // clicked row.
    clickRow(h, 2, pm::ModShift);
    EXPECT_EQ(selection(h), (Indices{0, 1, 2}));
    // Ctrl toggles one row and leaves the others, so the selection may have gaps.
    clickRow(h, 1, pm::ModCtrl);
    EXPECT_EQ(selection(h), (Indices{0, 2}));
    clickRow(h, 4, pm::ModCtrl);
    EXPECT_EQ(selection(h), (Indices{0, 2, 4}));
    clickRow(h, 3);  // a plain click starts again
    EXPECT_EQ(selection(h), Indices{3});
    // The click on 3 set the anchor there. Two steps up take the cursor to 1 and the range grows
    // to 1 through 3.
    press(pm::VirtualKey::Up, pm::ModShift);
    press(pm::VirtualKey::Up, pm::ModShift);
    EXPECT_EQ(selection(h), (Indices{1, 2, 3}));
    // Without Shift the cursor moves on from 1, not from the anchor, and the range shrinks to the
    // new row.
    press(pm::VirtualKey::Down);
    EXPECT_EQ(selection(h), Indices{2});
    // Dragging extends from where the button went down.
    mouseAt(rowPoint(h, 1), pm::MouseAction::Down);
    mouseAt(rowPoint(h, 3), pm::MouseAction::Move);
    mouseAt(rowPoint(h, 3), pm::MouseAction::Up);
    EXPECT_EQ(selection(h), (Indices{1, 2, 3}));
    // The release at the end of the drag must also let go of the mouse capture.
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
}

TEST_F(ListBox, MultipleSelectionToggles) {
    HWND h = list(LS_MULTIPLESEL, {"a", "b", "c"});
    clickRow(h, 0);
    clickRow(h, 2);
    EXPECT_EQ(selection(h), (Indices{0, 2}));
    clickRow(h, 0);
    EXPECT_EQ(selection(h), Indices{2});
    // The last click left the cursor on 0, so Down takes it to 1.
    press(pm::VirtualKey::Down);  // moves the cursor only
    EXPECT_EQ(selection(h), Indices{2});
    press(pm::VirtualKey::Space);
    EXPECT_EQ(selection(h), (Indices{1, 2}));
    // LIT_CURSOR asks for the item with the cursor, whether or not it is selected.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(h, LM_QUERYSELECTION, MPFROMSHORT((USHORT)LIT_CURSOR), nullptr)), 1);
    // LIT_NONE in place of an index deselects every item at once.
    WinSendMsg(h, LM_SELECTITEM, MPFROMSHORT((USHORT)LIT_NONE), MPFROMSHORT(FALSE));
    EXPECT_TRUE(selection(h).empty());
    WinSendMsg(h, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
    WinSendMsg(h, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
    EXPECT_EQ(selection(h), (Indices{0, 1}));
    // In this style, selecting or deselecting by message affects the named item alone.
    WinSendMsg(h, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(FALSE));
    EXPECT_EQ(selection(h), Indices{1});
}

TEST_F(ListBox, SelectionIndicesFollowInsertsAndDeletes) {
    HWND h = list(LS_MULTIPLESEL, {"b", "d"});
    WinSendMsg(h, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
    // "a" goes in at 0 and pushes the selected "d" from 1 to 2; "c" then goes in at 2 and pushes
    // it to 3.
    insert(h, LIT_SORTASCENDING, "a");
    insert(h, LIT_SORTASCENDING, "c");
    EXPECT_EQ(items(h), (Items{"a", "b", "c", "d"}));
    EXPECT_EQ(selection(h), Indices{3});
    // Deleting the first selected item until none is left.
    WinSendMsg(h, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
    // Each pass asks from LIT_FIRST again because a deletion shifts the later indices. "a" goes at
    // 0, after which "d" is found at 2 instead of 3.
    for (SHORT i; (i = (SHORT)SHORT1FROMMR(WinSendMsg(h, LM_QUERYSELECTION, MPFROMSHORT((USHORT)LIT_FIRST), nullptr))) !=
                  LIT_NONE;)
        WinSendMsg(h, LM_DELETEITEM, MPFROMSHORT(i), nullptr);
    EXPECT_EQ(items(h), (Items{"b", "c"}));
}

TEST_F(ListBox, SearchString) {
    HWND h = list(0, {"+ C:\\", "- C:\\OS2", "+ D:\\DATA", "+ d:\\data", "apple"});
    // The search begins behind the start index and wraps round, so starting at 2 passes over the
    // match at 2 and finds 3. Case counts only with LSS_CASESENSITIVE. No match gives LIT_NONE,
    // but a start of 9 in a list of five is an error.
    struct Case {
        USHORT flags;
        SHORT start;
        const char* key;
        SHORT found;
    } cases[] = {
        {LSS_PREFIX, LIT_FIRST, "+ d", 2},
        {LSS_PREFIX | LSS_CASESENSITIVE, LIT_FIRST, "+ d", 3},
        {LSS_PREFIX, 2, "+ d", 3},           // after the start
        {LSS_PREFIX, 3, "+ c", 0},           // round to the beginning
        {LSS_SUBSTRING, LIT_FIRST, "os2", 1},
        {LSS_SUBSTRING | LSS_CASESENSITIVE, LIT_FIRST, "os2", LIT_NONE},
        {0, LIT_FIRST, "APPLE", 4},          // the whole text
        {0, LIT_FIRST, "app", LIT_NONE},
        {LSS_PREFIX, 9, "a", LIT_ERROR},
    };
    for (const Case& c : cases)
        EXPECT_EQ((SHORT)SHORT1FROMMR(WinSendMsg(h, LM_SEARCHSTRING, MPFROM2SHORT(c.flags, (USHORT)c.start),
                                                 MPFROMP(c.key))),
                  c.found)
            << c.key << " flags " << c.flags << " from " << c.start;
}

TEST_F(ListBox, TypeAheadByFirstLetter) {
    HWND h = list(0, {"apple", "banana", "blueberry", "cherry"});
    // Typed characters go to the focus window, and list() does not set the focus.
    WinSetFocus(HWND_DESKTOP, h);
    type("b");
    EXPECT_EQ(selection(h), Indices{1});
    // The search starts behind the current item and ignores case, so B goes on from "banana" to
    // "blueberry". The next b wraps round to "banana".
    type("B");
    EXPECT_EQ(selection(h), Indices{2});
    type("b");
    EXPECT_EQ(selection(h), Indices{1});
    type("z");
    // A letter no item begins with leaves the selection where it was.
    EXPECT_EQ(selection(h), Indices{1});
}

TEST_F(ListBox, ScrollBarAndKeysScroll) {
    std::vector<std::string> many;
    for (int i = 0; i < 20; ++i) many.push_back("item " + std::to_string(i));
    // The height holds exactly five rows, so with 20 items the last possible top index is 15.
    HWND h = list(0, many, 5 * kRow + 2 * pm::theme::kFieldFrameWidth);
    EXPECT_EQ(top(h), 0);
    RECTL r{};
    WinQueryWindowRect(h, &r);
    // The horizontal middle of the scroll bar, which runs inside the frame at the right edge.
    LONG barX = r.xRight - pm::theme::kFieldFrameWidth - pm::theme::kScrollBarWidth / 2;
    mouseAt(at(h, barX, pm::theme::kFieldFrameWidth + 2), pm::MouseAction::Click);  // the down arrow
    EXPECT_EQ(top(h), 1);
    // A click on the scroll bar gives the list the focus too, before it scrolls.
    EXPECT_EQ(codes(50), (std::vector<USHORT>{LN_SETFOCUS, LN_SCROLL}));
    mouseAt(at(h, barX, r.yTop - pm::theme::kFieldFrameWidth - 2), pm::MouseAction::Click);  // the up arrow
    EXPECT_EQ(top(h), 0);
    // Dragging the thumb to the bottom shows the last items.
    mouseAt(at(h, barX, r.yTop - pm::theme::kFieldFrameWidth - pm::theme::kScrollArrowSize - 2),
            pm::MouseAction::Down);
    // The pointer goes below the track, and the position stops at its end, 20 - 5 = 15.
    mouseAt(at(h, barX, 0), pm::MouseAction::Move);
    mouseAt(at(h, barX, 0), pm::MouseAction::Up);
    EXPECT_EQ(top(h), 15);
    EXPECT_TRUE(selection(h).empty());  // the scroll bar selects nothing
    // Moving away from the bottom first means that End has to scroll as well as select.
    WinSendMsg(h, LM_SETTOPINDEX, MPFROMSHORT(3), nullptr);
    EXPECT_EQ(top(h), 3);
    WinSetFocus(HWND_DESKTOP, h);
    press(pm::VirtualKey::End);
    EXPECT_EQ(selection(h), Indices{19});
    EXPECT_EQ(top(h), 15);
    // A page is one row less than the five shown: 19 goes to 15, still in view as the top row,
    // then 15 to 11, which makes the list scroll.
    press(pm::VirtualKey::PageUp);
    EXPECT_EQ(selection(h), Indices{15});
    press(pm::VirtualKey::PageUp);
    EXPECT_EQ(selection(h), Indices{11});
    EXPECT_EQ(top(h), 11);
}

TEST_F(ListBox, HoldingAnArrowRepeats) {
    std::vector<std::string> many;
    for (int i = 0; i < 20; ++i) many.push_back("item " + std::to_string(i));
    HWND h = list(0, many, 5 * kRow + 2 * pm::theme::kFieldFrameWidth);
    RECTL r{};
    WinQueryWindowRect(h, &r);
    POINTL down = at(h, r.xRight - pm::theme::kFieldFrameWidth - pm::theme::kScrollBarWidth / 2,
                     pm::theme::kFieldFrameWidth + 2);
    // The press itself scrolls one row at once. The two ticks below add one each, which makes
    // three.
    mouseAt(down, pm::MouseAction::Down);
    EXPECT_EQ(top(h), 1);
    // The repeat timer's ticks, sent here rather than waited for.
    WinSendMsg(h, WM_TIMER, MPFROMSHORT(TID_SCROLL), nullptr);
    WinSendMsg(h, WM_TIMER, MPFROMSHORT(TID_SCROLL), nullptr);
    EXPECT_EQ(top(h), 3);
    mouseAt(down, pm::MouseAction::Up);
    // A tick can already be queued when the button goes up, so the list must ignore it once the
    // repeat has ended.
    WinSendMsg(h, WM_TIMER, MPFROMSHORT(TID_SCROLL), nullptr);  // a late tick does nothing
    EXPECT_EQ(top(h), 3);
}

TEST_F(ListBox, DisabledListsTakeNoClicks) {
    HWND h = list(0, {"a", "b"});
    WinEnableWindow(h, FALSE);
    clickRow(h, 1);
    EXPECT_TRUE(selection(h).empty());
    // Not even LN_SETFOCUS arrives, so the click did not give the disabled list the focus.
    EXPECT_TRUE(codes(50).empty());
}

}  // namespace
