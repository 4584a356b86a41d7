// The button control: what a click, a key or a message does, checked
// through the notifications its owner receives.
#include <gtest/gtest.h>

#include <cairo.h>

#include "ControlFixture.h"

namespace {

using Button = ControlTest;

// Drives real button windows with pointer and key input or direct BM_ messages, then reads the
// outcome from the notices the owner recorded, the button's answers to query messages, and the
// focus or capture. The fixture empties the notice list before each test, so a size check covers
// everything heard since then or since a later clear. The first test also pins down how a push
// button's WM_COMMAND is packed: the id comes from mp1, the low half of mp2 names the source and
// the high half says whether the pointer caused it.
TEST_F(Button, PushButtonClickPostsCommandWithItsId) {
    HWND b = make(WC_BUTTON, "~Go!", BS_PUSHBUTTON, 3019);
    click(b);
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_EQ(notices()[0].msg, (ULONG)WM_COMMAND);
    EXPECT_EQ(notices()[0].id, 3019);
    EXPECT_EQ(SHORT1FROMMP(notices()[0].mp2), CMDSRC_PUSHBUTTON);
    EXPECT_EQ(SHORT2FROMMP(notices()[0].mp2), TRUE);  // by the pointer
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), b);
}

TEST_F(Button, ReleasingOutsideCancelsTheClick) {
    HWND b = make(WC_BUTTON, "Stop", BS_PUSHBUTTON, 7);
    mouse(centre(b), pm::MouseAction::Down);
    EXPECT_TRUE(SHORT1FROMMR(WinSendMsg(b, BM_QUERYHILITE, nullptr, nullptr)));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), b);
    // The button is 120 wide, so its edge is only 60 from the centre. The point stays inside the
    // owner: 100 + 10 + 60 + 300 = 470, and the owner spans 100 to 500. The capture is what keeps
    // bringing these moves to the button.
    POINTL outside{centre(b).x + 300, centre(b).y};
    mouse(outside, pm::MouseAction::Move);
    EXPECT_FALSE(SHORT1FROMMR(WinSendMsg(b, BM_QUERYHILITE, nullptr, nullptr)));
    mouse(centre(b), pm::MouseAction::Move);
    EXPECT_TRUE(SHORT1FROMMR(WinSendMsg(b, BM_QUERYHILITE, nullptr, nullptr)));
    // The move before this one turned the highlight back on, so the place of the release itself
    // has to cancel the click, not the last highlight seen.
    mouse(outside, pm::MouseAction::Up);
    EXPECT_TRUE(notices().empty());
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
    EXPECT_FALSE(SHORT1FROMMR(WinSendMsg(b, BM_QUERYHILITE, nullptr, nullptr)));
}

TEST_F(Button, DisabledButtonsIgnoreClicks) {
    HWND push = make(WC_BUTTON, "OK", BS_PUSHBUTTON | WS_DISABLED, 1, 10, 10);
    HWND box = make(WC_BUTTON, "Check", BS_AUTOCHECKBOX | WS_DISABLED, 2, 10, 60);
    click(push);
    click(box);
    // Sending BM_CLICK skips the pointer routing, so here the control itself must refuse, not just
    // the search for a window under the pointer.
    WinSendMsg(push, BM_CLICK, MPFROMSHORT(TRUE), nullptr);
    WinSendMsg(box, BM_CLICK, MPFROMSHORT(TRUE), nullptr);
    // WinSendMsg does not pump. A notification that was posted would still sit in the queue, and
    // the empty check below would pass too early.
    pump();
    EXPECT_TRUE(notices().empty());
    EXPECT_EQ(check(box), 0);
    // The same box answers once it is enabled, which shows that the zero above came from the
    // disabled state and not from a click that missed.
    WinEnableWindow(box, TRUE);
    click(box);
    EXPECT_EQ(check(box), 1);
}

TEST_F(Button, CheckBoxKinds) {
    struct Case {
        ULONG style;
        // The expected check state after each click in turn, starting from unchecked. Its length
        // also sets the number of clicks: {1, 2, 0, 1} makes four, one full round of the three
        // states and one step more.
        std::vector<USHORT> afterClicks;
    } cases[] = {
        {BS_AUTOCHECKBOX, {1, 0, 1}},
        {BS_AUTO3STATE, {1, 2, 0, 1}},
        {BS_CHECKBOX, {0, 0}},  // the owner decides
        {BS_3STATE, {0, 0}},
    };
    USHORT id = 100;
    for (const Case& c : cases) {
        notices().clear();
        // The id goes up before use, so the four cases get 101 to 104, and a notice from another
        // case's button would fail the id check.
        HWND b = make(WC_BUTTON, "~Read-only", c.style, ++id);
        for (size_t i = 0; i < c.afterClicks.size(); ++i) {
            click(b);
            EXPECT_EQ(check(b), c.afterClicks[i]) << "style " << c.style << " click " << i;
        }
        // One notice for each click, also for the kinds whose state stays 0: the owner can only
        // decide about a click it hears of.
        ASSERT_EQ(notices().size(), c.afterClicks.size()) << c.style;
        for (const Notice& n : notices()) {
            EXPECT_EQ(n.msg, (ULONG)WM_CONTROL);
            EXPECT_EQ(n.id, id);
            EXPECT_EQ(n.code, BN_CLICKED);
            EXPECT_EQ(HWNDFROMMP(n.mp2), b);
        }
        // Each case uses the same default place, and make() puts a new window behind its siblings.
        // If the old button stayed, it would lie on top and take the next case's clicks.
        WinDestroyWindow(b);
    }
}

TEST_F(Button, DoubleClickTogglesTwiceAndSaysSo) {
    HWND b = make(WC_BUTTON, "~Name", BS_AUTOCHECKBOX, 3003);
    mouse(centre(b), pm::MouseAction::Down);
    mouse(centre(b), pm::MouseAction::Up);
    // DoubleClick takes the place of the second Down, and its own Up follows. The state goes 0, 1,
    // 0 and so ends as it began; only the two notices prove that both toggles happened.
    mouse(centre(b), pm::MouseAction::DoubleClick);
    mouse(centre(b), pm::MouseAction::Up);
    EXPECT_EQ(check(b), 0);
    ASSERT_EQ(notices().size(), 2u);
    EXPECT_EQ(notices()[0].code, BN_CLICKED);
    EXPECT_EQ(notices()[1].code, BN_DBLCLICKED);
    EXPECT_EQ(notices()[1].id, 3003);
}

TEST_F(Button, SetCheckClampsAndAnswersThePreviousState) {
    HWND two = make(WC_BUTTON, "a", BS_CHECKBOX, 1);
    HWND three = make(WC_BUTTON, "b", BS_3STATE, 2, 10, 60);
    HWND push = make(WC_BUTTON, "c", BS_PUSHBUTTON, 3, 10, 110);
    // The answer is the state before the change. A two-state box takes 2 as 1, while the
    // three-state box keeps the 2 and gives it back as the previous state on the next call.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(two, BM_SETCHECK, MPFROMSHORT(2), nullptr)), 0);
    EXPECT_EQ(check(two), 1);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(three, BM_SETCHECK, MPFROMSHORT(2), nullptr)), 0);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(three, BM_SETCHECK, MPFROMSHORT(0), nullptr)), 2);
    WinSendMsg(push, BM_SETCHECK, MPFROMSHORT(1), nullptr);
    EXPECT_EQ(check(push), 0);
    EXPECT_TRUE(notices().empty());  // setting is not clicking
}

TEST_F(Button, RadioGroupsUncheckTheirSiblings) {
    // WS_GROUP marks the first button of a group, so r1, r2 and r3 belong together and the fourth
    // button starts a new group. The order of creation matters, as it becomes the sibling order.
    HWND r1 = make(WC_BUTTON, "Drive ~A", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 11, 10, 10);
    HWND r2 = make(WC_BUTTON, "Drive ~B", BS_AUTORADIOBUTTON, 12, 10, 45);
    HWND r3 = make(WC_BUTTON, "Drive ~C", BS_AUTORADIOBUTTON, 13, 10, 80);
    HWND other = make(WC_BUTTON, "Other group", BS_AUTORADIOBUTTON | WS_GROUP, 14, 10, 115);
    WinSendMsg(other, BM_SETCHECK, MPFROMSHORT(1), nullptr);
    // SHORT1FROMMR gives an unsigned 16-bit value. Without the cast, "none checked" would read as
    // 65535 and never equal -1.
    EXPECT_EQ((SHORT)SHORT1FROMMR(WinSendMsg(r1, BM_QUERYCHECKINDEX, nullptr, nullptr)), -1);
    click(r1);
    click(r3);
    EXPECT_EQ(check(r1), 0);
    EXPECT_EQ(check(r2), 0);
    EXPECT_EQ(check(r3), 1);
    EXPECT_EQ(check(other), 1);
    // The index counts from zero within the group, so the third button is 2. The question goes to
    // r1 here and to r3 below, neither being the checked one for its own answer alone: the reply
    // is about the group.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(r1, BM_QUERYCHECKINDEX, nullptr, nullptr)), 2);
    click(r2);
    EXPECT_EQ(check(r3), 0);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(r3, BM_QUERYCHECKINDEX, nullptr, nullptr)), 1);
    // Three clicks give three notices. Neither the siblings that were unchecked on the way nor the
    // BM_SETCHECK above adds one.
    ASSERT_EQ(notices().size(), 3u);
    EXPECT_EQ(notices()[0].id, 11);
    EXPECT_EQ(notices()[1].id, 13);
    EXPECT_EQ(notices()[2].id, 12);
}

TEST_F(Button, HelpButtonsSendHelp) {
    HWND b = make(WC_BUTTON, "Help", BS_PUSHBUTTON | BS_HELP, 99);
    click(b);
    // Exactly one notice: WM_HELP comes in place of WM_COMMAND, not along with it.
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_EQ(notices()[0].msg, (ULONG)WM_HELP);
    EXPECT_EQ(notices()[0].id, 99);
}

TEST_F(Button, NoPointerFocusKeepsTheFocusWhereItWas) {
    HWND keeper = make(WC_BUTTON, "Keeper", BS_PUSHBUTTON, 1, 10, 10);
    HWND b = make(WC_BUTTON, "Help", BS_PUSHBUTTON | BS_NOPOINTERFOCUS, 2, 10, 60);
    WinSetFocus(HWND_DESKTOP, keeper);
    click(b);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), keeper);
    EXPECT_EQ(notices().size(), 1u);
}

TEST_F(Button, SpaceBarClicksOnRelease) {
    HWND b = make(WC_BUTTON, "Check", BS_AUTOCHECKBOX, 5);
    WinSetFocus(HWND_DESKTOP, b);
    pump();
    // The fixture's key() sends press and release together, so the two halves are sent by hand to
    // look at the button in between: highlighted, but not yet toggled.
    pm::input::key(pm::VirtualKey::Space, true, 0);
    pump();
    EXPECT_TRUE(SHORT1FROMMR(WinSendMsg(b, BM_QUERYHILITE, nullptr, nullptr)));
    EXPECT_EQ(check(b), 0);
    pm::input::key(pm::VirtualKey::Space, false, 0);
    pump();
    EXPECT_EQ(check(b), 1);
    EXPECT_EQ(notices().size(), 1u);
}

TEST_F(Button, DialogCodesAndDefaultEmphasis) {
    // Codes are compared whole, so an extra bit fails too. BS_DEFAULT swaps DLGC_PUSHBUTTON for
    // DLGC_DEFAULT instead of adding to it.
    struct Case {
        ULONG style;
        USHORT code;
    } cases[] = {
        {BS_PUSHBUTTON, DLGC_BUTTON | DLGC_PUSHBUTTON},
        {BS_PUSHBUTTON | BS_DEFAULT, DLGC_BUTTON | DLGC_DEFAULT},
        {BS_CHECKBOX, DLGC_BUTTON | DLGC_CHECKBOX},
        {BS_AUTO3STATE, DLGC_BUTTON | DLGC_CHECKBOX},
        {BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
        {BS_USERBUTTON, DLGC_BUTTON},
    };
    for (const Case& c : cases) {
        HWND b = make(WC_BUTTON, "x", c.style, 1);
        EXPECT_EQ(SHORT1FROMMR(WinSendMsg(b, WM_QUERYDLGCODE, nullptr, nullptr)), c.code) << c.style;
        WinDestroyWindow(b);
    }
    HWND b = make(WC_BUTTON, "OK", BS_PUSHBUTTON, 1);
    WinSendMsg(b, BM_SETDEFAULT, MPFROMSHORT(TRUE), nullptr);
    EXPECT_TRUE(WinQueryWindowULong(b, QWL_STYLE) & BS_DEFAULT);
    WinSendMsg(b, BM_SETDEFAULT, MPFROMSHORT(FALSE), nullptr);
    EXPECT_FALSE(WinQueryWindowULong(b, QWL_STYLE) & BS_DEFAULT);
}

TEST_F(Button, Mnemonics) {
    HWND b = make(WC_BUTTON, "~Find", BS_PUSHBUTTON, 1);
    HWND plain = make(WC_BUTTON, "Find", BS_PUSHBUTTON, 2, 10, 60);
    // Case does not matter for the marked letter, an unmarked letter of the same text does not
    // match, and a text without a tilde has no mnemonic at all.
    struct Case {
        HWND h;
        USHORT ch;
        bool match;
    } cases[] = {{b, 'f', true}, {b, 'F', true}, {b, 'i', false}, {plain, 'f', false}};
    for (const Case& c : cases)
        EXPECT_EQ(SHORT1FROMMR(WinSendMsg(c.h, WM_MATCHMNEMONIC, MPFROMSHORT(c.ch), nullptr)) != 0, c.match) << (char)c.ch;
}

TEST_F(Button, UserButtonsAskTheOwnerToPaint) {
    HWND b = make(WC_BUTTON, "", BS_USERBUTTON, 77);
    WinInvalidateRect(b, nullptr, FALSE);
    WinUpdateWindow(b);
    pump();
    bool painted = false;
    // Looks for the paint request among all notices instead of counting them, since the window may
    // be painted more than once.
    for (const Notice& n : notices())
        if (n.msg == WM_CONTROL && n.id == 77 && n.code == BN_PAINT) {
            painted = true;
            EXPECT_EQ(static_cast<USERBUTTON*>(n.mp2) != nullptr, true);
        }
    EXPECT_TRUE(painted);
}

TEST_F(Button, ControlDataSetsTheFirstState) {
    BTNCDATA data{};
    data.cb = sizeof data;
    data.fsCheckState = 1;
    // Created directly because make() passes no control data; WS_VISIBLE, which make() would add,
    // has to be given here.
    HWND b = WinCreateWindow(owner, WC_BUTTON, "x", BS_AUTOCHECKBOX | WS_VISIBLE, 10, 10, 100, 30, owner, HWND_TOP, 1,
                             &data, nullptr);
    EXPECT_EQ(check(b), 1);
}

TEST_F(Button, IconButtonsShowTheirImage) {
    // The information icon is mostly blue; a text button has none.
    BTNCDATA data{};
    data.cb = sizeof data;
    data.hImage = WinQuerySysPointer(HWND_DESKTOP, SPTR_ICONINFORMATION, FALSE);
    HWND icon = WinCreateWindow(owner, WC_BUTTON, "", BS_PUSHBUTTON | BS_ICON | WS_VISIBLE, 10, 10, 60, 50, owner,
                                HWND_TOP, 1, &data, nullptr);
    HWND text = make(WC_BUTTON, "Info", BS_PUSHBUTTON, 2, 100, 10, 60, 50);
    WinUpdateWindow(owner);
    pump();
    cairo_surface_t* s = pm::ui::surfaceOf(owner);
    ASSERT_NE(s, nullptr);
    cairo_surface_flush(s);
    auto bluish = [&](HWND h) {
        SWP swp{};
        WinQueryWindowPos(h, &swp);
        int n = 0;
        for (LONG y = swp.y; y < swp.y + swp.cy; ++y) {
            // Window coordinates grow upwards from the bottom, surface rows downwards from the
            // top. The owner is 300 high, so y = 10 is row 289.
            auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) + (size_t)(299 - y) * cairo_image_surface_get_stride(s));
            for (LONG x = swp.x; x < swp.x + swp.cx; ++x) {
                uint32_t p = row[x];
                // Counts a pel with much blue and little red: 0x0000FF counts, while a grey such
                // as 0xC0C0C0 fails on its red part.
                n += (p & 0xFF) > 0xA0 && ((p >> 16) & 0xFF) < 0x60;
            }
        }
        return n;
    };
    EXPECT_GT(bluish(icon), 200);
    EXPECT_EQ(bluish(text), 0);
}

}  // namespace
