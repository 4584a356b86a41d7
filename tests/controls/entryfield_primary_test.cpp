// The entry field and the primary selection: what is selected becomes the
// primary selection, the middle button pastes it where it is pressed.
#include <gtest/gtest.h>

#include "FieldFixture.h"
#include "win/WinInternal.h"

namespace {

// Drives entry fields with synthetic keys, clicks and messages and compares the primary selection
// with what the fields have selected. A selection made in a field shows up in primary();
// middleClick() carries it the other way, into a field's text. The primary selection outlives a
// single field, so a test that relies on an earlier value sets it first.
class PrimarySelection : public FieldTest {
protected:
    // The newest field holds the focus on return. Two fields in one test take different y values,
    // 10 and 60, so that their 24 pel heights do not overlap.
    HWND field(const char* initial, ULONG style = ES_MARGIN, USHORT id = 40, LONG y = 10) {
        HWND h = make(WC_ENTRYFIELD, initial, style, id, 10, y, 300, 24);
        WinSetFocus(HWND_DESKTOP, h);
        pump();
        return h;
    }
    static std::string primary() {
        std::string text;
        return pm::win::primarySelection(text) ? text : "<none>";
    }
    static void middleClick(HWND f, LONG x) {
        RECTL r{};
        WinQueryWindowRect(f, &r);
        POINTL p = at(f, x, r.yTop / 2);
        pm::input::mouse(p.x, p.y, 3, pm::MouseAction::Click, 0);
        pump();
    }
};

TEST_F(PrimarySelection, WhatIsSelectedBecomesThePrimarySelection) {
    struct Case {
        const char* name;
        std::function<void(HWND)> select;
        const char* want;
    };
    const Case cases[] = {
        {"shift and a key", [](HWND) { press(pm::VirtualKey::End, pm::ModShift); }, "alpha beta"},
        {"ctrl+A", [](HWND) { type("a", pm::ModCtrl); }, "alpha beta"},
        {"EM_SETSEL", [](HWND f) { WinSendMsg(f, EM_SETSEL, MPFROM2SHORT(6, 10), nullptr); }, "beta"},
        {"double click",
         [](HWND f) {
             RECTL r{};
             WinQueryWindowRect(f, &r);
             mouseAt(at(f, 2, r.yTop / 2), pm::MouseAction::DoubleClick);
         },
         "alpha"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case: the first two want the same text, so a leftover would let the
        // second pass unearned.
        pm::win::setPrimarySelection("before");
        setClipboard("clipboard");
        HWND f = field("alpha beta");
        // Leaves the cursor at 0 with nothing selected, so Shift+End then covers the whole text.
        press(pm::VirtualKey::Home);
        EXPECT_EQ(primary(), "before") << "an empty selection offers nothing";
        c.select(f);
        EXPECT_EQ(primary(), c.want);
        EXPECT_EQ(clipboard(), "clipboard") << "the clipboard is another thing";
        WinDestroyWindow(f);
    }
}

TEST_F(PrimarySelection, TheMiddleButtonPastesItWhereItIsPressed) {
    HWND from = field("gamma delta", ES_MARGIN, 41, 60);
    WinSendMsg(from, EM_SETSEL, MPFROM2SHORT(0, 5), nullptr);
    HWND into = field("alpha beta", ES_MARGIN, 40, 10);
    // Creating the second field moved the focus there; it goes back so that the last check proves
    // the click moves it.
    WinSetFocus(HWND_DESKTOP, from);
    middleClick(into, 1);
    EXPECT_EQ(text(into), "gammaalpha beta");
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), into);

    // One line of it, without control characters; the field's limit holds.
    pm::win::setPrimarySelection("x\ty\nsecond line");
    middleClick(into, 1);
    // The tab is dropped and the newline ends the paste: "xy" goes in at 0, which makes 17 bytes.
    EXPECT_EQ(text(into), "xygammaalpha beta");
    // One byte is left of 18, so the next paste puts in the "x" alone.
    WinSendMsg(into, EM_SETTEXTLIMIT, MPFROMSHORT(18), nullptr);
    middleClick(into, 1);
    EXPECT_EQ(text(into), "xxygammaalpha beta");
}

TEST_F(PrimarySelection, ReadOnlyAndUnreadableFieldsKeepTheirText) {
    pm::win::setPrimarySelection("pasted");
    HWND fixed = field("fixed", ES_MARGIN | ES_READONLY, 40, 10);
    middleClick(fixed, 1);
    EXPECT_EQ(text(fixed), "fixed");
    // Selecting in a read-only field still offers the text.
    WinSendMsg(fixed, EM_SETSEL, MPFROM2SHORT(0, 5), nullptr);
    EXPECT_EQ(primary(), "fixed");

    HWND secret = field("secret", ES_MARGIN | ES_UNREADABLE, 41, 60);
    WinSendMsg(secret, EM_SETSEL, MPFROM2SHORT(0, 6), nullptr);
    EXPECT_EQ(primary(), "fixed") << "an unreadable field's text never leaves it";
}

}  // namespace
