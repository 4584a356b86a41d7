// The entry field: typing, the limit, UTF-8 positions, the selection, the
// clipboard and the notifications its owner receives.
#include <gtest/gtest.h>

#include "FieldFixture.h"

namespace {

// Sends keys, mouse actions and EM_ messages to one entry field and checks its text, its selection
// and the notifications its owner gets. field() creates and focuses the control and then empties
// the notices, so codes(40) and countOf(40, ...) report what the test itself caused. sel() reads
// the selection back as byte offsets. Many steps build on the cursor and selection left by the
// step before, so their order matters.
class EntryField : public FieldTest {
protected:
    HWND field(const char* initial = "", ULONG style = ES_MARGIN | ES_AUTOSCROLL, USHORT id = 40, LONG cx = 200) {
        HWND h = make(WC_ENTRYFIELD, initial, style, id, 10, 10, cx, 24);
        WinSetFocus(HWND_DESKTOP, h);
        pump();
        notices().clear();
        return h;
    }
    // The two ends come packed in one result, the lower one first whichever end is the anchor:
    // after setting 6, 3 this gives 3, 6.
    static std::pair<USHORT, USHORT> sel(HWND h) {
        MRESULT r = WinSendMsg(h, EM_QUERYSEL, nullptr, nullptr);
        return {SHORT1FROMMR(r), SHORT2FROMMR(r)};
    }
};

using Sel = std::pair<USHORT, USHORT>;

TEST_F(EntryField, TypingPastTheLimitOverflowsAndKeepsTheText) {
    HWND f = field();
    WinSendMsg(f, EM_SETTEXTLIMIT, MPFROMSHORT(5), nullptr);
    type("abcdefg");
    EXPECT_EQ(text(f), "abcde");
    // Five characters fit and each reports a change; "f" and "g" are refused and each reports an
    // overflow instead.
    std::vector<USHORT> expected{EN_CHANGE, EN_CHANGE, EN_CHANGE, EN_CHANGE, EN_CHANGE, EN_OVERFLOW, EN_OVERFLOW};
    EXPECT_EQ(codes(40), expected);
    // The second parameter of the notification carries the field's handle.
    for (const Notice& n : notices()) EXPECT_EQ(HWNDFROMMP(n.mp2), f);
    EXPECT_TRUE(SHORT1FROMMR(WinSendMsg(f, EM_QUERYCHANGED, nullptr, nullptr)));
    EXPECT_FALSE(SHORT1FROMMR(WinSendMsg(f, EM_QUERYCHANGED, nullptr, nullptr)));  // read once
}

TEST_F(EntryField, DefaultLimitIs32Bytes) {
    HWND f = field();
    // 40 typed against a limit of 32 leaves 8 refused keys, each with its own overflow.
    type(std::string(40, 'x'));
    EXPECT_EQ(text(f).size(), 32u);
    EXPECT_EQ(countOf(40, EN_OVERFLOW), 8u);
}

// The control data a template gives: its length word, the text limit,
// then the two ends of the selection.
TEST_F(EntryField, ControlDataAtCreationSetsTheLimitAndSelection) {
    struct Case {
        const char* name;
        // The first word is the block's length in bytes and decides how many of the others count.
        // With 4, the limit 10 is read and the 7, 7 behind it is ignored; with 2, even the limit
        // is ignored and the default 32 stays.
        std::vector<USHORT> words;
        size_t acceptedChars;
        Sel selection;
    };
    const Case cases[] = {
        {"a template's 255", {8, 255, 0, 0}, 255, {0, 0}},
        {"limit and selection", {8, 40, 1, 3}, 40, {1, 3}},
        {"a block with the limit only", {4, 10, 7, 7}, 10, {0, 0}},
        {"a block too short for the limit", {2, 10}, 32, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> block;
        for (USHORT w : c.words) {
            // Words go in low byte first: 255 becomes FF 00.
            block.push_back(uint8_t(w & 0xFF));
            block.push_back(uint8_t(w >> 8));
        }
        HWND f = WinCreateWindow(owner, WC_ENTRYFIELD, "abcd", ES_MARGIN | ES_AUTOSCROLL | WS_VISIBLE, 10, 10, 200,
                                 24, owner, HWND_BOTTOM, 41, block.data(), nullptr);
        ASSERT_NE(f, 0u);
        // Read before the text is replaced, as the selection 1 to 3 refers to "abcd".
        EXPECT_EQ(sel(f), c.selection);
        WinSetWindowText(f, "");
        WinSetFocus(HWND_DESKTOP, f);
        // More than the largest limit in the table, 255, so the size reached is the limit itself.
        type(std::string(300, 'x'));
        EXPECT_EQ(text(f).size(), c.acceptedChars);
        WinDestroyWindow(f);
    }
}

TEST_F(EntryField, TheLimitCountsBytesAndNeverSplitsACharacter) {
    HWND f = field();
    WinSendMsg(f, EM_SETTEXTLIMIT, MPFROMSHORT(5), nullptr);
    type("äöü");  // two bytes each
    // "ä" and "ö" take 4 of the 5 bytes. "ü" would end at 6, so it is refused whole, with one
    // overflow and no half character.
    EXPECT_EQ(text(f), "äö");
    EXPECT_EQ(countOf(40, EN_OVERFLOW), 1u);
    // A paste puts in the whole characters that fit.
    WinSendMsg(f, EM_SETTEXTLIMIT, MPFROMSHORT(8), nullptr);
    setClipboard("€€");
    WinSendMsg(f, EM_PASTE, nullptr, nullptr);
    // 4 bytes are in use and 4 are free. One "€" takes 3 and makes 7; a second would reach 10,
    // past the limit of 8.
    EXPECT_EQ(text(f), "äö€");
}

TEST_F(EntryField, Utf8TextMovesByCharacters) {
    HWND f = field("äöü€");  // bytes 0, 2, 4, 6, 9
    press(pm::VirtualKey::End);
    EXPECT_EQ(sel(f), Sel(9, 9));
    press(pm::VirtualKey::Left);
    EXPECT_EQ(sel(f), Sel(6, 6));
    press(pm::VirtualKey::Left, pm::ModShift);
    // The anchor stays at 6 while the cursor steps back over the two bytes of "ü" to 4.
    EXPECT_EQ(sel(f), Sel(4, 6));
    press(pm::VirtualKey::Backspace);  // deletes the selected ü
    EXPECT_EQ(text(f), "äö€");
    EXPECT_EQ(sel(f), Sel(4, 4));
    // The cursor stands at 4, before the "€", so one Delete removes all three of its bytes.
    press(pm::VirtualKey::Delete);
    EXPECT_EQ(text(f), "äö");
    press(pm::VirtualKey::Home);
    press(pm::VirtualKey::Right, pm::ModShift);
    EXPECT_EQ(sel(f), Sel(0, 2));
    // Positions inside a character snap back to its start.
    WinSendMsg(f, EM_SETSEL, MPFROM2SHORT(1, 3), nullptr);
    // 1 lies inside "ä" and becomes 0; 3 lies inside "ö" and becomes 2.
    EXPECT_EQ(sel(f), Sel(0, 2));
    WinSendMsg(f, EM_SETSEL, MPFROM2SHORT(0, 0xFFFF), nullptr);
    // An end past the text is cut to its length, here 4 bytes.
    EXPECT_EQ(sel(f), Sel(0, 4));
}

TEST_F(EntryField, SelectionKeepsItsAnchor) {
    HWND f = field("C:\\OS2\\DLL");
    WinSendMsg(f, EM_SETSEL, MPFROM2SHORT(6, 3), nullptr);  // anchor 6, cursor 3
    EXPECT_EQ(sel(f), Sel(3, 6));
    press(pm::VirtualKey::Left, pm::ModShift);
    EXPECT_EQ(sel(f), Sel(2, 6));
    press(pm::VirtualKey::End, pm::ModShift);
    // The cursor runs from 2 past the anchor to 10. The anchor at 6 does not move, so it turns
    // from the upper end into the lower one.
    EXPECT_EQ(sel(f), Sel(6, 10));
    press(pm::VirtualKey::Left);  // collapses to the start
    // With a selection, Left without Shift does not step from the cursor at 10 to 9 but goes to
    // the lower end.
    EXPECT_EQ(sel(f), Sel(6, 6));
    // Nothing is selected here, so "X" is inserted at 6, behind "OS2". The replacing follows
    // below: "D" takes the place of the selected "C:" and ":" is inserted after it.
    type("X");  // typing replaces a selection
    WinSendMsg(f, EM_SETSEL, MPFROM2SHORT(0, 2), nullptr);
    type("D:");
    EXPECT_EQ(text(f), "D:\\OS2X\\DLL");
}

TEST_F(EntryField, CtrlASelectsAll) {
    HWND f = field("C:\\OS2\\DLL");
    // Starts from an empty selection in the middle, so both ends have to move.
    WinSendMsg(f, EM_SETSEL, MPFROM2SHORT(3, 3), nullptr);
    type("a", pm::ModCtrl);
    EXPECT_EQ(sel(f), Sel(0, 10));
    // The "a" acts as a command and does not reach the text.
    EXPECT_EQ(text(f), "C:\\OS2\\DLL");
    type("X");
    EXPECT_EQ(text(f), "X");
}

TEST_F(EntryField, ClipboardRoundTrips) {
    struct Case {
        const char* name;
        std::function<void()> cut, paste;
    } cases[] = {
        {"ctrl+x / ctrl+v", [] { type("x", pm::ModCtrl); }, [] { type("v", pm::ModCtrl); }},
        {"shift+del / shift+ins", [] { press(pm::VirtualKey::Delete, pm::ModShift); },
         [] { press(pm::VirtualKey::Insert, pm::ModShift); }},
    };
    for (const Case& c : cases) {
        HWND f = field("hello world");
        setClipboard("");
        // Covers "hello " with its blank, so the paste at the end gives "worldhello ".
        WinSendMsg(f, EM_SETSEL, MPFROM2SHORT(0, 6), nullptr);
        c.cut();
        EXPECT_EQ(text(f), "world") << c.name;
        EXPECT_EQ(clipboard(), "hello ") << c.name;
        press(pm::VirtualKey::End);
        c.paste();
        EXPECT_EQ(text(f), "worldhello ") << c.name;
        WinDestroyWindow(f);
    }
}

TEST_F(EntryField, ClipboardMessages) {
    HWND f = field("alpha beta");
    WinSendMsg(f, EM_SETSEL, MPFROM2SHORT(6, 10), nullptr);
    EXPECT_TRUE(SHORT1FROMMR(WinSendMsg(f, EM_COPY, nullptr, nullptr)));
    EXPECT_EQ(clipboard(), "beta");
    press(pm::VirtualKey::Insert, pm::ModCtrl);  // copy as well
    EXPECT_EQ(text(f), "alpha beta");
    EXPECT_TRUE(SHORT1FROMMR(WinSendMsg(f, EM_CLEAR, nullptr, nullptr)));
    EXPECT_EQ(text(f), "alpha ");
    // EM_CLEAR deletes the selection without touching the clipboard, unlike a cut.
    EXPECT_EQ(clipboard(), "beta");
    EXPECT_FALSE(SHORT1FROMMR(WinSendMsg(f, EM_CUT, nullptr, nullptr)));  // nothing selected
    // A paste is one line without control characters.
    setClipboard("gam\tma\nsecond line");
    WinSendMsg(f, EM_PASTE, nullptr, nullptr);
    // The tab is dropped and the text from the newline on is left out: "alpha " and "gamma".
    EXPECT_EQ(text(f), "alpha gamma");
}

TEST_F(EntryField, UnreadableTextStaysInTheField) {
    HWND f = field("secret", ES_MARGIN | ES_UNREADABLE);
    setClipboard("before");
    WinSendMsg(f, EM_SETSEL, MPFROM2SHORT(0, 6), nullptr);
    EXPECT_FALSE(SHORT1FROMMR(WinSendMsg(f, EM_COPY, nullptr, nullptr)));
    type("x", pm::ModCtrl);
    // Ctrl+X neither copies nor deletes here, so the clipboard and the field both keep what they
    // had.
    EXPECT_EQ(clipboard(), "before");
    EXPECT_EQ(text(f), "secret");
}

TEST_F(EntryField, ReadOnlyRefusesEditsButNotTheSelection) {
    HWND f = field("fixed", ES_MARGIN | ES_READONLY);
    EXPECT_TRUE(SHORT1FROMMR(WinSendMsg(f, EM_QUERYREADONLY, nullptr, nullptr)));
    type("abc");
    press(pm::VirtualKey::Backspace);
    setClipboard("pasted");
    type("v", pm::ModCtrl);
    EXPECT_EQ(text(f), "fixed");
    press(pm::VirtualKey::End, pm::ModShift);
    // The refused keys left the cursor at 0, so Shift+End selects all five characters.
    EXPECT_EQ(sel(f), Sel(0, 5));
    // A refused edit is silent: neither a change nor an overflow is reported.
    EXPECT_TRUE(codes(40).empty());
    // The result is the former state, not success. The selection stays, which is why "!" replaces
    // the whole of "fixed".
    EXPECT_TRUE(SHORT1FROMMR(WinSendMsg(f, EM_SETREADONLY, MPFROMSHORT(FALSE), nullptr)));  // was read-only
    type("!");
    EXPECT_EQ(text(f), "!");
}

TEST_F(EntryField, InsertKeyTogglesOverwrite) {
    HWND f = field("abcd");
    press(pm::VirtualKey::Insert);
    EXPECT_EQ(codes(40), std::vector<USHORT>{EN_INSERTMODETOGGLE});
    type("XY");
    // In overwrite mode "X" and "Y" take the places of "a" and "b".
    EXPECT_EQ(text(f), "XYcd");
    type("ZWV");  // past the end it appends
    // "Z" and "W" replace "c" and "d"; "V" finds nothing to replace and makes the text longer.
    EXPECT_EQ(text(f), "XYZWV");
    // Returns the mode that was in force, overwrite, hence false; from here on typing inserts
    // again.
    EXPECT_FALSE(SHORT1FROMMR(WinSendMsg(f, EM_SETINSERTMODE, MPFROMSHORT(TRUE), nullptr)));
    press(pm::VirtualKey::Home);
    type("_");
    EXPECT_EQ(text(f), "_XYZWV");
}

TEST_F(EntryField, FocusNotificationsInOrder) {
    HWND a = field("", ES_MARGIN, 41);
    // make() does not give this field the focus, so the click below is what moves it from 41 to
    // 42.
    HWND b = make(WC_ENTRYFIELD, "", ES_MARGIN, 42, 10, 60, 200, 24);
    click(b);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), b);
    // Exactly two notices: the field that loses the focus reports before the one that gets it.
    ASSERT_EQ(notices().size(), 2u);
    EXPECT_EQ(notices()[0].id, 41);
    EXPECT_EQ(notices()[0].code, EN_KILLFOCUS);
    EXPECT_EQ(notices()[1].id, 42);
    EXPECT_EQ(notices()[1].code, EN_SETFOCUS);
    (void)a;
}

TEST_F(EntryField, ScrollsToKeepTheCursorInView) {
    HWND f = field("", ES_MARGIN | ES_AUTOSCROLL, 40, 60);
    // The text below has 37 characters and would overflow the default limit of 32.
    WinSendMsg(f, EM_SETTEXTLIMIT, MPFROMSHORT(200), nullptr);
    type("a long path typed into a narrow field");
    EXPECT_GT(SHORT1FROMMR(WinSendMsg(f, EM_QUERYFIRSTCHAR, nullptr, nullptr)), 0);
    EXPECT_GT(countOf(40, EN_SCROLL), 0u);
    press(pm::VirtualKey::Home);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(f, EM_QUERYFIRSTCHAR, nullptr, nullptr)), 0);
    EXPECT_TRUE(SHORT1FROMMR(WinSendMsg(f, EM_SETFIRSTCHAR, MPFROMSHORT(7), nullptr)));
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(f, EM_QUERYFIRSTCHAR, nullptr, nullptr)), 7);
    // 500 lies beyond the 37 characters, so the request is refused.
    EXPECT_FALSE(SHORT1FROMMR(WinSendMsg(f, EM_SETFIRSTCHAR, MPFROMSHORT(500), nullptr)));
}

TEST_F(EntryField, MouseClickDragAndDoubleClick) {
    HWND f = field("alpha beta gamma", ES_MARGIN, 40, 300);
    RECTL r{};
    WinQueryWindowRect(f, &r);
    LONG mid = r.yTop / 2;
    mouseAt(at(f, 1, mid), pm::MouseAction::Click);
    EXPECT_EQ(sel(f), Sel(0, 0));
    // The press at the left sets the anchor at 0, the move takes the cursor to the end, and the
    // release gives up the capture.
    mouseAt(at(f, 1, mid), pm::MouseAction::Down);
    mouseAt(at(f, r.xRight - 2, mid), pm::MouseAction::Move);
    mouseAt(at(f, r.xRight - 2, mid), pm::MouseAction::Up);
    EXPECT_EQ(sel(f), Sel(0, 16));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
    // The point lies right of the text and picks the last word, bytes 11 to 16.
    mouseAt(at(f, r.xRight - 2, mid), pm::MouseAction::DoubleClick);
    EXPECT_EQ(sel(f), Sel(11, 16));  // "gamma"
    mouseAt(at(f, 1, mid), pm::MouseAction::Click, pm::ModShift);  // extends from the word's start
    EXPECT_EQ(sel(f), Sel(0, 11));
}

TEST_F(EntryField, AlignedTextIsHitWhereItIsShown) {
    struct Case {
        ULONG style;
        LONG x;
        // The expected cursor for a click at x in a field 300 wide holding "ab": 0 before the
        // text, 2 behind it. The same x of 150 gives 2 when the text is at the left and 0 when it
        // is at the right.
        USHORT cursor;
    } cases[] = {
        {ES_MARGIN, 1, 0},  {ES_MARGIN, 150, 2},              // left: the text ends early
        {ES_MARGIN | ES_RIGHT, 150, 0}, {ES_MARGIN | ES_RIGHT, 298, 2},
        {ES_MARGIN | ES_CENTER, 100, 0}, {ES_MARGIN | ES_CENTER, 200, 2},
    };
    for (const Case& c : cases) {
        HWND f = field("ab", c.style, 40, 300);
        mouseAt(at(f, c.x, 12), pm::MouseAction::Click);
        EXPECT_EQ(sel(f), Sel(c.cursor, c.cursor)) << c.style << " at " << c.x;
        WinDestroyWindow(f);
    }
}

TEST_F(EntryField, WindowTextGoesThroughTheField) {
    HWND f = field("start");
    EXPECT_EQ(text(f), "start");
    WinSetWindowText(f, "C:\\Ünïcode\\€");
    EXPECT_EQ(text(f), "C:\\Ünïcode\\€");
    // The length is in bytes, so "Ü", "ï" and "€" count for more than one.
    EXPECT_EQ(WinQueryWindowTextLength(f), (LONG)std::string("C:\\Ünïcode\\€").size());
    // Setting the whole text reports a single change, not one for each character.
    EXPECT_EQ(codes(40), std::vector<USHORT>{EN_CHANGE});
    EXPECT_EQ(sel(f), Sel(0, 0));
    WinSetWindowText(f, nullptr);
    EXPECT_EQ(text(f), "");
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(f, WM_QUERYDLGCODE, nullptr, nullptr)), DLGC_ENTRYFIELD);
}

TEST_F(EntryField, DisabledFieldsTakeNoInput) {
    HWND f = field("keep");
    HWND other = make(WC_ENTRYFIELD, "", ES_MARGIN, 43, 10, 60, 200, 24);
    WinSetFocus(HWND_DESKTOP, other);
    WinEnableWindow(f, FALSE);
    pump();
    // Drops the notices from moving the focus away, which would otherwise count against the
    // disabled field.
    notices().clear();
    click(f);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), other);
    EXPECT_TRUE(codes(40).empty());
}

}  // namespace
