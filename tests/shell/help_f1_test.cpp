// F1 and help buttons in associated windows: the help table picks the
// panel by the window and the control with the focus, with the fallbacks
// and the notifications to the application.
#include "HelpFixture.h"

using namespace helptest;

namespace {

constexpr USHORT kTable = 7000;
// kBareId has an entry in kMainTable with an empty subtable and extended panel 0, while
// kStrangerId has no entry. The two lead to different notifications.
constexpr USHORT kMainId = 3000, kPageId = 3002, kOtherPageId = 3048, kBareId = 3100, kStrangerId = 3200, kBoxId = 4;

// Four words to a window: its id, its subtable, 0xFFFF, its extended help panel; a lone 0 ends the
// table. So page 3002 looks up its controls in 7001 and falls back to panel 5012.
const std::vector<uint8_t> kMainTable =
    words({kMainId, 7004, 0xFFFF, 5013, kPageId, 7001, 0xFFFF, 5012, kBareId, 7003, 0xFFFF, 0, kBoxId, 7002, 0xFFFF,
           0, kOtherPageId, 7005, 0xFFFF, 5013, 0});
// After the leading 2 come pairs of control id and panel, closed by 0: 3003 gives 5000. Control
// 3040 is left out on purpose, so that the tests have an unlisted one.
const std::vector<uint8_t> kPageSub = words({2, 3003, 5000, 3031, 5009, 3036, 5012, 0});
// A second page whose help button has the first one's id and a panel of
// its own, as notebook pages may.
const std::vector<uint8_t> kOtherPageSub = words({2, 3036, 5007, 0});
const std::vector<uint8_t> kBoxSub = words({2, 6, 5007, 7, 5007, 8, 5007, 0});
const std::vector<uint8_t> kEmptySub = words({2, 0});

void registerTables() {
    // Static, and pointing into vectors of file scope, so the entries outlive this call. A new
    // subtable needs both a row here and its number in kMainTable.
    static const pm::res::ResourceEntry entries[] = {
        {pm::res::RT_HELPTABLE, kTable, kMainTable.data(), kMainTable.size()},
        {pm::res::RT_HELPSUBTABLE, 7001, kPageSub.data(), kPageSub.size()},
        {pm::res::RT_HELPSUBTABLE, 7002, kBoxSub.data(), kBoxSub.size()},
        {pm::res::RT_HELPSUBTABLE, 7003, kEmptySub.data(), kEmptySub.size()},
        {pm::res::RT_HELPSUBTABLE, 7004, kEmptySub.data(), kEmptySub.size()},
        {pm::res::RT_HELPSUBTABLE, 7005, kOtherPageSub.data(), kOtherPageSub.size()},
    };
    pm::res::registerResources(entries, sizeof entries / sizeof entries[0]);
}

struct Heard {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1, mp2;
};
// Global because a window procedure has no access to the fixture. SetUp empties it, so a test sees
// only what its own actions caused.
std::vector<Heard> heard;
bool answerSubitemNotFound = false;

// Pages and top-level windows share this procedure, so the receiving window is recorded with each
// notification.
MRESULT EXPENTRY appProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == HM_ERROR || msg == HM_HELPSUBITEM_NOT_FOUND || msg == HM_EXT_HELP_UNDEFINED) {
        heard.push_back({hwnd, msg, mp1, mp2});
        // The answer decides what follows: FALSE lets the extended help appear, TRUE says the
        // application has dealt with the request.
        if (msg == HM_HELPSUBITEM_NOT_FOUND) return MRFROMSHORT(answerSubitemNotFound);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Passes help on to its owner with its own id, as a message box does.
MRESULT EXPENTRY boxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_HELP) {
        // Only the id in mp1 is replaced; mp2 travels on as it came. The owner then sees a request
        // from window 4, which has its own entry in kMainTable.
        WinSendMsg(WinQueryWindow(hwnd, QW_OWNER), WM_HELP, MPFROMSHORT(kBoxId), mp2);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class HelpF1Test : public HelpTest {
protected:
    // The order matters: the tables are registered before the instance is created with kTable, and
    // the instance exists before it is associated with main. The heard list is cleared last, so
    // that notifications from the activation don't count.
    void SetUp() override {
        HelpTest::SetUp();
        registerTables();
        WinRegisterClass(hab, "HelpF1App", appProc, 0, 0);
        WinRegisterClass(hab, "HelpF1Box", boxProc, 0, 0);
        pm::help::HelpDocument doc;
        for (USHORT res : {5000, 5007, 5009, 5012, 5013})
            doc.panels.push_back(panel(res, "Panel " + std::to_string(res), {"Text of " + std::to_string(res)}));
        instance = createInstance(writeLibrary("test.hlp", doc), kTable);
        main = topLevel(kMainId, NULLHANDLE);
        page = child(main, "HelpF1App", kPageId, 0, 10, 10, 300, 200);
        entry = child(page, WC_ENTRYFIELD, 3003, ES_MARGIN);
        all = child(page, WC_BUTTON, 3031, BS_PUSHBUTTON);
        other = child(page, WC_BUTTON, 3040, BS_PUSHBUTTON);
        // BS_NOPOINTERFOCUS keeps a mouse click from moving the focus, and BS_HELP makes the
        // button ask for help instead of sending a command.
        helpButton = child(page, WC_BUTTON, 3036, BS_PUSHBUTTON | BS_HELP | BS_NOPOINTERFOCUS, 200, 150);
        onMain = child(main, WC_BUTTON, 3050, BS_PUSHBUTTON, 320, 10);
        ASSERT_TRUE(WinAssociateHelpInstance(instance, main));
        activate(main);
        heard.clear();
        answerSubitemNotFound = false;
    }
    // Destroying main takes its pages and controls with it, so a test has to destroy only the
    // top-level windows it made itself.
    void TearDown() override {
        WinDestroyWindow(main);
        WinDestroyHelpInstance(instance);
        HelpTest::TearDown();
    }

    HWND topLevel(USHORT id, HWND owner) {
        HWND h = WinCreateWindow(HWND_DESKTOP, "HelpF1App", "app", WS_VISIBLE, 50, 50, 500, 400, owner, HWND_TOP, id,
                                 nullptr, nullptr);
        EXPECT_NE(h, 0u);
        return h;
    }
    HWND child(HWND parent, const char* cls, USHORT id, ULONG style, LONG x = 10, LONG y = 10, LONG cx = 80,
               LONG cy = 24) {
        // The id picks a row 26 units apart, just over the default height: 3040 % 7 is 2, so y
        // becomes 10 + 52 = 62. Ids with equal remainders, such as 3003 and 3031, share a row,
        // which would matter only to mouse input. The parent is also the owner.
        HWND h = WinCreateWindow(parent, cls, "x", style | WS_VISIBLE, x, y + id % 7 * 26, cx, cy, parent, HWND_TOP, id,
                                 nullptr, nullptr);
        EXPECT_NE(h, 0u);
        return h;
    }
    // Tells both the window manager and the help instance, since the instance keeps an active
    // window of its own.
    void activate(HWND frame) {
        WinSetActiveWindow(HWND_DESKTOP, frame);
        WinSendMsg(instance, HM_SET_ACTIVE_WINDOW, MPFROMHWND(frame), MPFROMHWND(frame));
        pump();
    }
    // The focus change is pumped through before the key goes in, so F1 meets a settled focus.
    void f1On(HWND control) {
        WinSetFocus(HWND_DESKTOP, control);
        pump();
        key(pm::VirtualKey::F1);
    }
    // The panel on show, 0 when the help window is hidden or absent.
    USHORT shown() {
        HWND w = pm::help::helpWindowOf(instance);
        return w && WinIsWindowVisible(w) ? pm::help::shownPanelOf(w) : 0;
    }
    bool heardMsg(ULONG msg, HWND to) {
        for (const Heard& h : heard)
            if (h.msg == msg && h.hwnd == to) return true;
        return false;
    }

    HWND instance = 0, main = 0, page = 0, entry = 0, all = 0, other = 0, helpButton = 0, onMain = 0;
};

TEST_F(HelpF1Test, F1ShowsThePanelOfTheFocusedControl) {
    struct Case {
        const char* what;
        HWND control;
        USHORT panel;
    } cases[] = {
        {"entry field listed in the page's subtable", entry, 5000},
        {"button listed in the page's subtable", all, 5009},
        {"control not listed: the page's extended help", other, 5012},
        {"control of the main window: its extended help", onMain, 5013},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, a panel left from the previous case could pass for the answer to this one.
        WinSendMsg(instance, HM_DISMISS_WINDOW, nullptr, nullptr);
        activate(main);
        f1On(c.control);
        EXPECT_EQ(shown(), c.panel);
    }
}

TEST_F(HelpF1Test, UnlistedControlAsksTheActiveWindowFirst) {
    f1On(other);
    ASSERT_TRUE(heardMsg(HM_HELPSUBITEM_NOT_FOUND, main));
    // A reference into the vector, good only until the next notification is added, so it is read
    // before F1 is pressed again.
    const Heard& h = heard.back();
    // HLPM_WINDOW is negative and the macro yields an unsigned value, hence the cast.
    EXPECT_EQ((SHORT)SHORT1FROMMP(h.mp1), HLPM_WINDOW);
    EXPECT_EQ(SHORT1FROMMP(h.mp2), kPageId);
    EXPECT_EQ(SHORT2FROMMP(h.mp2), 3040);

    // An application that handles it itself gets no extended help.
    WinSendMsg(instance, HM_DISMISS_WINDOW, nullptr, nullptr);
    activate(main);
    answerSubitemNotFound = true;
    f1On(other);
    EXPECT_EQ(shown(), 0);
}

// A help push button shows the panel the table gives the button in its
// own window, wherever the focus is; F1 keeps following the focus.
TEST_F(HelpF1Test, HelpButtonShowsItsOwnPanelWhateverHasTheFocus) {
    // Both help buttons have id 3036; only the parent page tells them apart, through subtable 7001
    // (panel 5012) or 7005 (panel 5007).
    HWND otherPage = child(main, "HelpF1App", kOtherPageId, 0, 10, 10, 300, 200);
    HWND otherHelp = child(otherPage, WC_BUTTON, 3036, BS_PUSHBUTTON | BS_HELP | BS_NOPOINTERFOCUS, 200, 150);
    WinShowWindow(otherPage, FALSE);
    struct Case {
        const char* what;
        HWND focus;
        bool otherPageShowing;
        USHORT panel;
    } cases[] = {
        {"focus on a listed field", entry, false, 5012},
        {"focus on the main window", onMain, false, 5012},
        {"focus on the button itself", helpButton, false, 5012},
        {"the other page on show, focus left on the hidden one", entry, true, 5007},
        {"the other page on show, focus on the main window", onMain, true, 5007},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WinSendMsg(instance, HM_DISMISS_WINDOW, nullptr, nullptr);
        WinShowWindow(page, !c.otherPageShowing);
        WinShowWindow(otherPage, c.otherPageShowing);
        activate(main);
        // Set after activate(), because activating a window can move the focus itself.
        WinSetFocus(HWND_DESKTOP, c.focus);
        pump();
        // Sent straight to the button, so the focus stays where the case put it.
        WinSendMsg(c.otherPageShowing ? otherHelp : helpButton, BM_CLICK, MPFROMSHORT(FALSE), nullptr);
        pump();
        EXPECT_EQ(shown(), c.panel);
    }
    // With the first page back, F1 on the entry field must give 5000, not the 5012 of the help
    // button.
    WinShowWindow(page, TRUE);
    WinDestroyWindow(otherPage);
    WinSendMsg(instance, HM_DISMISS_WINDOW, nullptr, nullptr);
    f1On(entry);
    EXPECT_EQ(shown(), 5000);
}

TEST_F(HelpF1Test, OwnedWindowWithoutActiveWindowUsesTheActiveOne) {
    HWND box = WinCreateWindow(HWND_DESKTOP, "HelpF1Box", "box", WS_VISIBLE, 100, 100, 200, 100, main, HWND_TOP,
                               kBoxId, nullptr, nullptr);
    HWND yes = child(box, WC_BUTTON, 6, BS_PUSHBUTTON);
    // Clears the instance's own active window, so it has to go by the one the window manager
    // reports. From there button 6 in box 4 leads through subtable 7002 to 5007.
    WinSendMsg(instance, HM_SET_ACTIVE_WINDOW, nullptr, nullptr);
    WinSetActiveWindow(HWND_DESKTOP, box);
    f1On(yes);
    EXPECT_EQ(shown(), 5007);
    // The box was never associated; the instance is found through its owner, main.
    EXPECT_EQ(WinQueryHelpInstance(yes), instance);
    WinDestroyWindow(box);
}

TEST_F(HelpF1Test, MissingHelpIsReportedToTheApplication) {
    HWND bare = topLevel(kBareId, NULLHANDLE);
    HWND control = child(bare, WC_BUTTON, 1, BS_PUSHBUTTON);
    ASSERT_TRUE(WinAssociateHelpInstance(instance, bare));
    activate(bare);
    f1On(control);
    EXPECT_EQ(shown(), 0);
    EXPECT_TRUE(heardMsg(HM_EXT_HELP_UNDEFINED, bare));

    HWND stranger = topLevel(kStrangerId, NULLHANDLE);
    HWND button = child(stranger, WC_BUTTON, 1, BS_PUSHBUTTON);
    ASSERT_TRUE(WinAssociateHelpInstance(instance, stranger));
    activate(stranger);
    // Drops what the first window reported, so that back() below belongs to this one.
    heard.clear();
    f1On(button);
    EXPECT_EQ(shown(), 0);
    ASSERT_TRUE(heardMsg(HM_ERROR, stranger));
    EXPECT_EQ(LONGFROMMP(heard.back().mp1), HMERR_HELPITEM_NOT_FOUND);
    WinDestroyWindow(bare);
    WinDestroyWindow(stranger);
}

TEST_F(HelpF1Test, AssociationCoversDescendantsUntilUndone) {
    EXPECT_EQ(WinQueryHelpInstance(main), instance);
    EXPECT_EQ(WinQueryHelpInstance(entry), instance);
    HWND lone = topLevel(kStrangerId, NULLHANDLE);
    EXPECT_EQ(WinQueryHelpInstance(lone), 0u);
    WinDestroyWindow(lone);
    // A handle that is no help instance is refused, whereas NULLHANDLE is valid and removes the
    // association.
    EXPECT_FALSE(WinAssociateHelpInstance(main + 12345, main));
    EXPECT_TRUE(WinAssociateHelpInstance(NULLHANDLE, main));
    EXPECT_EQ(WinQueryHelpInstance(entry), 0u);
    f1On(entry);
    EXPECT_EQ(shown(), 0);
}

}  // namespace

namespace {

TEST_F(HelpF1Test, ExtendedHelpOfTheActiveWindow) {
    EXPECT_EQ(WinSendMsg(instance, HM_EXT_HELP, nullptr, nullptr), nullptr);
    EXPECT_EQ(shown(), 5013);
    HWND bare = topLevel(kBareId, NULLHANDLE);
    // This window is not associated with the instance; being named as the active one is enough for
    // HM_EXT_HELP to look up its entry, whose extended panel is 0.
    activate(bare);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(instance, HM_EXT_HELP, nullptr, nullptr)), HMERR_HELPITEM_NOT_FOUND);
    EXPECT_TRUE(heardMsg(HM_EXT_HELP_UNDEFINED, bare));
    WinDestroyWindow(bare);
}

}  // namespace
