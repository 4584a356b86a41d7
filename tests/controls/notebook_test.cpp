// The notebook control: page order and ids, page windows and their sizes,
// turning pages by message, mouse and keyboard with the owner's
// notifications, deleting, texts, dimensions, the automation data and
// what the book looks like.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ControlFixture.h"
#include "controls/ThemeNotebook.h"
#include "display/automation_internal.h"

namespace {

// One notification as the owner saw it, with its structure copied.
struct BookNote {
    // The code decides which other members are filled: current and next for the two page selection
    // notices, page and data for a deleted page. The rest stay 0.
    USHORT code;
    ULONG current = 0;
    ULONG next = 0;
    HWND page = 0;
    uintptr_t data = 0;
};

// Kept outside the fixture because recordingOwner, a plain window procedure, has no fixture object
// to write to. It lasts from test to test, so SetUp() empties it.
std::vector<BookNote>& bookNotes() {
    static std::vector<BookNote> list;
    return list;
}
// The page that recordingOwner refuses to have turned to; 0 refuses none.
ULONG& vetoTurnTo() {
    static ULONG id = 0;
    return id;
}
// The owner's procedure from before the subclassing. SetUp() stores it, and recordingOwner hands
// it each message that is not WM_CONTROL.
PFNWP ownerDefault = nullptr;

// Records each notification of the book and ends it here. The values are copied at once, because
// mp2 points to a structure of the sender.
MRESULT EXPENTRY recordingOwner(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CONTROL) {
        BookNote n{SHORT2FROMMP(mp1)};
        switch (n.code) {
            case BKN_PAGESELECTED:
            case BKN_PAGESELECTEDPENDING: {
                auto* p = static_cast<PPAGESELECTNOTIFY>(PVOIDFROMMP(mp2));
                n.current = p->ulPageIdCur;
                // Copied before the veto below overwrites the field, so the record still names the
                // page that was asked for.
                n.next = p->ulPageIdNew;
                // The owner refuses a turn by writing 0 over the new page's id in the pending
                // notice, while the sender still waits for the answer.
                if (n.code == BKN_PAGESELECTEDPENDING && vetoTurnTo() && p->ulPageIdNew == vetoTurnTo())
                    p->ulPageIdNew = 0;
                break;
            }
            case BKN_PAGEDELETED: {
                auto* d = static_cast<PDELETENOTIFY>(PVOIDFROMMP(mp2));
                n.page = d->hwndPage;
                n.data = d->ulAppPageData;
                break;
            }
            default: break;
        }
        // Codes without a case above, such as BKN_NEWPAGESIZE, are recorded too, with their code
        // alone.
        bookNotes().push_back(n);
        return nullptr;
    }
    return ownerDefault(hwnd, msg, mp1, mp2);
}

constexpr USHORT kPageStyle = BKA_STATUSTEXTON | BKA_MAJOR | BKA_AUTOPAGESIZE;

class Notebook : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // The list and the veto are static and would carry over from the test before.
        bookNotes().clear();
        vetoTurnTo() = 0;
        // Comes before the book is created, so the record covers the book's notifications from the
        // start.
        ownerDefault = WinSubclassWindow(owner, recordingOwner);
        book = make(WC_NOTEBOOK, "", BKS_SPIRALBIND | BKS_MAJORTABBOTTOM | BKS_BACKPAGESBR | WS_TABSTOP, 100, 10, 10,
                    380, 280);
    }

    // Returns the new page's id, or 0 if the book refuses. The relative page counts for BKA_NEXT
    // and BKA_PREV; the calls with BKA_FIRST and BKA_LAST pass 0.
    ULONG insert(ULONG relative, USHORT order, USHORT style = kPageStyle) {
        return LONGFROMMR(WinSendMsg(book, BKM_INSERTPAGE, MPFROMLONG(relative), MPFROM2SHORT(style, order)));
    }
    // The window starts as a small child of the owner; handing it to the book with
    // BKM_SETPAGEWINDOWHWND changes its parent and, for automatic pages, its size.
    HWND pageWindow(const char* text) {
        return WinCreateWindow(owner, WC_STATIC, text, SS_TEXT | WS_VISIBLE, 0, 0, 10, 10, owner, HWND_TOP, 0,
                               nullptr, nullptr);
    }
    // Three pages with windows, tab texts and page data 1..3.
    void threePages() {
        ULONG previous = 0;
        const char* tabs[] = {"~Search", "~Results", "~Preferences"};
        for (int i = 0; i < 3; ++i) {
            // Each page goes in behind the one before, so ids[] and windows[] are in page order
            // and ids[0] is on top.
            ids[i] = insert(previous, i == 0 ? BKA_FIRST : BKA_NEXT);
            ASSERT_NE(ids[i], 0u);
            // Skips the "~" that marks the mnemonic, so the window's text is "Search" and not
            // "~Search".
            windows[i] = pageWindow(tabs[i] + 1);
            WinSendMsg(book, BKM_SETPAGEWINDOWHWND, MPFROMLONG(ids[i]), MPFROMHWND(windows[i]));
            WinSendMsg(book, BKM_SETPAGEDATA, MPFROMLONG(ids[i]), MPFROMLONG(i + 1));
            WinSendMsg(book, BKM_SETTABTEXT, MPFROMLONG(ids[i]), MPFROMP(tabs[i]));
            previous = ids[i];
        }
        // Building the book reports notices of its own; the tests should see just what they cause.
        bookNotes().clear();
    }
    std::vector<ULONG> order() {
        std::vector<ULONG> out;
        // The walk ends with 0 after the last page. The error value has to end it as well: asking
        // for the page after an invalid id gives the same error again, and the loop would not
        // stop.
        for (ULONG id = query(0, BKA_FIRST); id && id != (ULONG)-1; id = query(id, BKA_NEXT)) out.push_back(id);
        return out;
    }
    // A style of BKA_MAJOR or BKA_MINOR makes the search pass over pages of the other kind; 0
    // takes both.
    ULONG query(ULONG id, USHORT how, USHORT style = 0) {
        return LONGFROMMR(WinSendMsg(book, BKM_QUERYPAGEID, MPFROMLONG(id), MPFROM2SHORT(how, style)));
    }
    ULONG top() { return query(0, BKA_TOP); }
    bool turn(ULONG id) { return LONGFROMMR(WinSendMsg(book, BKM_TURNTOPAGE, MPFROMLONG(id), nullptr)) != 0; }
    // Asks twice: without a buffer for the length, then with one that has room for the NUL. A
    // length of 0 or below comes back in angle brackets, so "<0>" is a page without text and
    // "<-1>" an unknown page.
    std::string text(ULONG msg, ULONG id) {
        BOOKTEXT probe{nullptr, 0};
        LONG length = (LONG)LONGFROMMR(WinSendMsg(book, msg, MPFROMLONG(id), MPFROMP(&probe)));
        if (length <= 0) return "<" + std::to_string(length) + ">";
        std::string buffer((size_t)length + 1, '\0');
        BOOKTEXT fill{buffer.data(), (ULONG)length + 1};
        WinSendMsg(book, msg, MPFROMLONG(id), MPFROMP(&fill));
        return buffer.c_str();
    }
    std::string data() { return pm::automation::classDataFor(WC_NOTEBOOK)(book); }
    // Turns the book's window rectangle into that of the page area, in the book's own coordinates.
    // TRUE asks for this direction, FALSE for the way back.
    RECTL pageRect() {
        RECTL r;
        WinQueryWindowRect(book, &r);
        WinSendMsg(book, BKM_CALCPAGERECT, MPFROMP(&r), MPFROMLONG(TRUE));
        return r;
    }

    HWND book = 0;
    // ids[i] and windows[i] belong to the same page, and its page data is i + 1.
    ULONG ids[3] = {};
    HWND windows[3] = {};
};

TEST_F(Notebook, InsertOrdersPlacePagesRelativeToOthers) {
    ULONG a = insert(0, BKA_FIRST);
    // The order grows like this: a; a b; a c b; d a c b; e d a c b.
    ULONG b = insert(0, BKA_LAST);
    ULONG c = insert(a, BKA_NEXT);
    ULONG d = insert(a, BKA_PREV);
    ULONG e = insert(0, BKA_FIRST, BKA_MINOR);
    EXPECT_EQ(order(), (std::vector<ULONG>{e, d, a, c, b}));
    EXPECT_EQ(top(), a) << "the first page inserted comes up";
    EXPECT_EQ(insert(0xDEAD, BKA_NEXT), 0u) << "relative to a page that is not there";
    EXPECT_EQ(insert(a, 0x0777), 0u) << "no order";

    EXPECT_EQ(query(0, BKA_LAST), b);
    // The first page, e, is minor and is passed over.
    EXPECT_EQ(query(0, BKA_FIRST, BKA_MAJOR), d);
    // Going back from a, the major page d is passed over to reach e.
    EXPECT_EQ(query(a, BKA_PREV, BKA_MINOR), e);
    EXPECT_EQ(query(b, BKA_NEXT), 0u) << "nothing after the last";
    // An unknown page gives the error value, which is not the 0 that stands for the end.
    EXPECT_EQ(query(0xDEAD, BKA_NEXT), (ULONG)BOOKERR_INVALID_PARAMETERS);

    auto count = [&](ULONG from, USHORT range) {
        return LONGFROMMR(WinSendMsg(book, BKM_QUERYPAGECOUNT, MPFROMLONG(from), MPFROMSHORT(range)));
    };
    EXPECT_EQ(count(0, BKA_END), 5u);
    // The starting page is counted: c and b.
    EXPECT_EQ(count(c, BKA_END), 2u);
    // e is followed by the major page d, so the range holds e alone.
    EXPECT_EQ(count(e, BKA_MAJOR), 1u) << "up to the next major page";
    EXPECT_EQ(count(0xDEAD, BKA_END), (ULONG)BOOKERR_INVALID_PARAMETERS);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(book, BKM_QUERYPAGESTYLE, MPFROMLONG(e), nullptr)), (ULONG)BKA_MINOR);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(book, BKM_QUERYPAGESTYLE, MPFROMLONG(0xDEAD), nullptr)),
              (ULONG)BOOKERR_INVALID_PARAMETERS);
}

TEST_F(Notebook, PageWindowsBelongToTheBookAndOnlyTheTopOneShows) {
    threePages();
    RECTL page = pageRect();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(WinQueryWindow(windows[i], QW_PARENT), book);
        SWP swp{};
        WinQueryWindowPos(windows[i], &swp);
        // The page windows are children of the book, so their positions compare directly with the
        // rectangle in book coordinates.
        EXPECT_EQ(swp.x, page.xLeft);
        EXPECT_EQ(swp.y, page.yBottom);
        EXPECT_EQ(swp.cx, page.xRight - page.xLeft);
        EXPECT_EQ(swp.cy, page.yTop - page.yBottom);
        EXPECT_EQ(WinIsWindowVisible(windows[i]) != 0, i == 0) << i;
        EXPECT_EQ((HWND)WinSendMsg(book, BKM_QUERYPAGEWINDOWHWND, MPFROMLONG(ids[i]), nullptr), windows[i]);
        EXPECT_EQ((uintptr_t)WinSendMsg(book, BKM_QUERYPAGEDATA, MPFROMLONG(ids[i]), nullptr), (uintptr_t)i + 1);
    }
    EXPECT_EQ((intptr_t)WinSendMsg(book, BKM_QUERYPAGEDATA, MPFROMLONG(0xDEAD), nullptr),
              (intptr_t)BOOKERR_INVALID_PARAMETERS);

    // A page without BKA_AUTOPAGESIZE keeps the size it was given.
    ULONG fixed = insert(0, BKA_LAST, BKA_MAJOR);
    HWND small = pageWindow("fixed");
    WinSetWindowPos(small, HWND_TOP, 0, 0, 33, 22, SWP_SIZE);
    WinSendMsg(book, BKM_SETPAGEWINDOWHWND, MPFROMLONG(fixed), MPFROMHWND(small));
    SWP swp{};
    WinQueryWindowPos(small, &swp);
    EXPECT_EQ(swp.cx, 33);
    // The first page is still on top, so a window given to another page is hidden.
    EXPECT_FALSE(WinIsWindowVisible(small));

    // Resizing the book resizes the automatic pages.
    WinSetWindowPos(book, HWND_TOP, 0, 0, 300, 200, SWP_SIZE);
    // Asked for again, since the rectangle from before the resizing no longer holds.
    page = pageRect();
    WinQueryWindowPos(windows[0], &swp);
    EXPECT_EQ(swp.cx, page.xRight - page.xLeft);
    EXPECT_EQ(swp.cy, page.yTop - page.yBottom);
}

TEST_F(Notebook, TurningShowsTheNewPageAndTellsTheOwner) {
    threePages();
    EXPECT_TRUE(turn(ids[2]));
    EXPECT_EQ(top(), ids[2]);
    EXPECT_TRUE(WinIsWindowVisible(windows[2]));
    EXPECT_FALSE(WinIsWindowVisible(windows[0]));
    // Exactly two notices: the pending one, which can still be refused, and then the one that
    // reports the turn.
    ASSERT_EQ(bookNotes().size(), 2u);
    EXPECT_EQ(bookNotes()[0].code, BKN_PAGESELECTEDPENDING);
    EXPECT_EQ(bookNotes()[1].code, BKN_PAGESELECTED);
    EXPECT_EQ(bookNotes()[1].current, ids[0]);
    EXPECT_EQ(bookNotes()[1].next, ids[2]);

    bookNotes().clear();
    // Turning to the page that is already on top succeeds but tells the owner nothing.
    EXPECT_TRUE(turn(ids[2])) << "already on top";
    EXPECT_TRUE(bookNotes().empty());
    EXPECT_FALSE(turn(0xDEAD));

    // An owner that refuses in the pending notice keeps the page.
    vetoTurnTo() = ids[1];
    EXPECT_FALSE(turn(ids[1]));
    EXPECT_EQ(top(), ids[2]);
    EXPECT_TRUE(WinIsWindowVisible(windows[2]));
    // After the refusal the second notice does not follow, and the call returns false.
    ASSERT_EQ(bookNotes().size(), 1u);
    EXPECT_EQ(bookNotes()[0].code, BKN_PAGESELECTEDPENDING);
}

TEST_F(Notebook, TabsAndKeysTurnPages) {
    threePages();
    // A click on the third tab, through the input path.
    std::string d = data();
    // Gives the middle of the i-th tab. Each "tab_rect" holds x, y, width and height in desktop
    // coordinates, which the mouse input takes as they are.
    auto rectOf = [&](int i) {
        size_t at = d.find("\"tab_rect\":[");
        // Searching from at + 1 steps past the match just found; without it the same tab would
        // come up again.
        for (int k = 0; k < i; ++k) at = d.find("\"tab_rect\":[", at + 1);
        LONG r[4];
        sscanf(d.c_str() + at, "\"tab_rect\":[%d,%d,%d,%d]", &r[0], &r[1], &r[2], &r[3]);
        return POINTL{r[0] + r[2] / 2, r[1] + r[3] / 2};
    };
    mouse(rectOf(2), pm::MouseAction::Down);
    mouse(rectOf(2), pm::MouseAction::Up);
    EXPECT_EQ(top(), ids[2]);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), book) << "the tab takes the focus";

    struct Case {
        pm::VirtualKey vk;
        unsigned modifiers;
        // An index into ids[]. The cases build on each other: the click left page 2 on top, and
        // each key starts from the page the last one reached.
        int expected;
    } cases[] = {
        {pm::VirtualKey::Left, 0, 1},
        {pm::VirtualKey::Left, 0, 0},
        {pm::VirtualKey::Left, 0, 0},  // stays on the first page
        {pm::VirtualKey::Right, 0, 1},
        {pm::VirtualKey::PageDown, pm::ModCtrl, 2},
        {pm::VirtualKey::PageDown, pm::ModCtrl, 2},
        {pm::VirtualKey::PageUp, pm::ModCtrl, 1},
        {pm::VirtualKey::PageUp, 0, 1},  // without Ctrl: not for the notebook
    };
    for (const Case& c : cases) {
        pm::input::key(c.vk, true, c.modifiers);
        pm::input::key(c.vk, false, c.modifiers);
        pump();
        EXPECT_EQ(top(), ids[c.expected]) << (int)c.vk;
    }

    // A tab's mnemonic, typed on the book or asked by a dialog.
    pm::input::character("p", 0);
    pump();
    // "p" matches "~Preferences" although the tab has a capital letter.
    EXPECT_EQ(top(), ids[2]);
    // The match itself turns the page; the result tells whether some tab had the letter.
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(book, WM_MATCHMNEMONIC, MPFROMSHORT('S'), nullptr)));
    EXPECT_EQ(top(), ids[0]);
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(book, WM_MATCHMNEMONIC, MPFROMSHORT('x'), nullptr)));
    EXPECT_EQ(top(), ids[0]);
}

// After a turn the new page's first tab stop has the focus, as a
// dialog's has; walking the tabs with the arrows keeps it on the tabs,
// and a turn never takes the focus from another window.
TEST_F(Notebook, ATurnGivesTheFocusToThePagesFirstTabStop) {
    threePages();
    HWND firstStop[3], secondStop[3];
    // In template order: each one below the ones before it.
    for (int i = 0; i < 3; ++i) {
        // The label comes first in the page but is no tab stop, so a turn has to pass over it to
        // reach the first button.
        WinCreateWindow(windows[i], WC_STATIC, "label", SS_TEXT | WS_VISIBLE, 0, 40, 40, 10, windows[i], HWND_BOTTOM,
                        10, nullptr, nullptr);
        firstStop[i] = WinCreateWindow(windows[i], WC_BUTTON, "~first", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0,
                                       20, 40, 20, windows[i], HWND_BOTTOM, 11, nullptr, nullptr);
        secondStop[i] = WinCreateWindow(windows[i], WC_BUTTON, "second", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0,
                                        0, 40, 20, windows[i], HWND_BOTTOM, 12, nullptr, nullptr);
    }
    auto focus = [] { return WinQueryFocus(HWND_DESKTOP); };

    // The focus starts on a control of the page that is about to be hidden, and not on its first
    // stop.
    WinSetFocus(HWND_DESKTOP, secondStop[0]);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(book, BKM_TURNTOPAGE, MPFROMLONG(ids[1]), nullptr)));
    EXPECT_EQ(focus(), firstStop[1]) << "turned by message";

    // With the focus on the book itself, the arrow keys walk along the tabs.
    WinSetFocus(HWND_DESKTOP, book);
    pm::input::key(pm::VirtualKey::Left, true, 0);
    pm::input::key(pm::VirtualKey::Left, false, 0);
    pump();
    EXPECT_EQ(top(), ids[0]);
    EXPECT_EQ(focus(), book) << "walking the tabs";

    pm::input::key(pm::VirtualKey::PageDown, true, pm::ModCtrl);
    pm::input::key(pm::VirtualKey::PageDown, false, pm::ModCtrl);
    pump();
    EXPECT_EQ(top(), ids[1]);
    EXPECT_EQ(focus(), firstStop[1]) << "turned by Ctrl+PgDn";

    // A dialog that matched a tab's mnemonic gives the book the focus.
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(book, WM_MATCHMNEMONIC, MPFROMSHORT('p'), nullptr)));
    // Stands in for the dialog's part after a match. The book does not keep the focus but passes
    // it to the first stop of the page it has just turned to.
    WinSetFocus(HWND_DESKTOP, book);
    pump();
    EXPECT_EQ(focus(), firstStop[2]) << "turned by a tab's mnemonic";

    // A child of the desktop, so it lies outside the book and its pages.
    HWND elsewhere = WinCreateWindow(HWND_DESKTOP, WC_BUTTON, "elsewhere", BS_PUSHBUTTON | WS_VISIBLE, 500, 500, 60,
                                     20, NULLHANDLE, HWND_TOP, 13, nullptr, nullptr);
    WinSetFocus(HWND_DESKTOP, elsewhere);
    WinSendMsg(book, BKM_TURNTOPAGE, MPFROMLONG(ids[0]), nullptr);
    EXPECT_EQ(focus(), elsewhere) << "the focus in another window";
    // Destroyed by hand, as its parent is the desktop and not a window of the fixture.
    WinDestroyWindow(elsewhere);
}

TEST_F(Notebook, PageButtonsTurnOnePage) {
    threePages();
    // The forward button ends the status line, under the page's right edge.
    RECTL page = pageRect();
    // y grows upwards, so the way down from the page's bottom edge is subtracted: the gap at the
    // separator, half the button's height and 2 more. Half the button's width from the right edge
    // gives its middle.
    POINTL forward{page.xRight - pm::theme::kDefaultPageButtonWidth / 2,
                   page.yBottom - pm::theme::kStatusSeparatorGap - pm::theme::kDefaultPageButtonHeight / 2 - 2};
    // The point was worked out in book coordinates, while the mouse needs desktop ones.
    WinMapWindowPoints(book, HWND_DESKTOP, &forward, 1);
    mouse(forward, pm::MouseAction::Down);
    mouse(forward, pm::MouseAction::Up);
    EXPECT_EQ(top(), ids[1]);
}

TEST_F(Notebook, DeletingPagesTellsTheOwnerAndKeepsATopPage) {
    threePages();
    // Puts the middle page on top, so deleting it forces the book to choose another.
    turn(ids[1]);
    bookNotes().clear();
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(book, BKM_DELETEPAGE, MPFROMLONG(ids[1]), MPFROMSHORT(BKA_SINGLE))));
    EXPECT_EQ(top(), ids[2]) << "the next page comes up";
    EXPECT_TRUE(WinIsWindowVisible(windows[2]));
    EXPECT_FALSE(WinIsWindowVisible(windows[1]));
    // Bringing up the next page may add notices, so just the first one is checked.
    ASSERT_GE(bookNotes().size(), 1u);
    EXPECT_EQ(bookNotes()[0].code, BKN_PAGEDELETED);
    EXPECT_EQ(bookNotes()[0].page, windows[1]);
    // The data threePages() gave the second page, 1 + 1.
    EXPECT_EQ(bookNotes()[0].data, 2u);
    // The id is no longer valid once its page is gone.
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(book, BKM_DELETEPAGE, MPFROMLONG(ids[1]), MPFROMSHORT(BKA_SINGLE))));

    // BKA_TAB takes a major page with its minor pages.
    ULONG minor = insert(ids[0], BKA_NEXT, BKA_MINOR);
    EXPECT_EQ(order(), (std::vector<ULONG>{ids[0], minor, ids[2]}));
    WinSendMsg(book, BKM_DELETEPAGE, MPFROMLONG(ids[0]), MPFROMSHORT(BKA_TAB));
    // The range ends before ids[2], which is the next major page.
    EXPECT_EQ(order(), (std::vector<ULONG>{ids[2]}));

    bookNotes().clear();
    WinSendMsg(book, BKM_DELETEPAGE, 0, MPFROMSHORT(BKA_ALL));
    EXPECT_TRUE(order().empty());
    EXPECT_EQ(top(), 0u);
    // One page was left, so deleting all of them reports one.
    ASSERT_EQ(bookNotes().size(), 1u);
    EXPECT_EQ(bookNotes()[0].page, windows[2]);
}

TEST_F(Notebook, TabAndStatusTexts) {
    threePages();
    EXPECT_EQ(text(BKM_QUERYTABTEXT, ids[1]), "~Results");
    EXPECT_EQ(text(BKM_QUERYSTATUSLINETEXT, ids[1]), "<0>");
    WinSendMsg(book, BKM_SETSTATUSLINETEXT, MPFROMLONG(ids[1]), MPFROMP("Files found : 3"));
    EXPECT_EQ(text(BKM_QUERYSTATUSLINETEXT, ids[1]), "Files found : 3");
    EXPECT_EQ(text(BKM_QUERYTABTEXT, 0xDEAD), "<-1>");
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(book, BKM_SETTABTEXT, MPFROMLONG(0xDEAD), MPFROMP("x"))));

    // A short buffer gets what fits, ended with NUL.
    char small[5];
    BOOKTEXT room{small, sizeof small};
    // The result is the full length of "~Preferences", 12, and not the number of characters
    // copied. The buffer of 5 holds four of them and the NUL.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(book, BKM_QUERYTABTEXT, MPFROMLONG(ids[2]), MPFROMP(&room))), 12u);
    EXPECT_STREQ(small, "~Pre");

    // A null text removes the status line's text.
    WinSendMsg(book, BKM_SETSTATUSLINETEXT, MPFROMLONG(ids[1]), nullptr);
    EXPECT_EQ(text(BKM_QUERYSTATUSLINETEXT, ids[1]), "<0>");
}

TEST_F(Notebook, DimensionsMoveThePageAndCalcPageRectGoesBothWays) {
    threePages();
    RECTL before = pageRect();
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(book, BKM_SETDIMENSIONS, MPFROM2SHORT(120, 32), MPFROMSHORT(BKA_MAJORTAB))));
    RECTL after = pageRect();
    // The tabs lie at the bottom, so the page's lower edge moves by the change in their height
    // while its left edge stays.
    EXPECT_EQ(after.yBottom - before.yBottom, 32 - pm::theme::kDefaultMajorTabHeight);
    EXPECT_EQ(after.xLeft, before.xLeft);
    bool resized = false;
    // Other notices may be recorded too, so one BKN_NEWPAGESIZE among them is enough.
    for (const BookNote& n : bookNotes()) resized |= n.code == BKN_NEWPAGESIZE;
    EXPECT_TRUE(resized);
    SWP swp{};
    WinQueryWindowPos(windows[0], &swp);
    EXPECT_EQ(swp.y, after.yBottom) << "the page window follows";

    // 100 + 10 leads from the desktop's origin to the book's corner, which lies at 10, 10 in the
    // owner. The margin and the indent lead on to the first tab, and 120, 32 is the size set
    // above.
    EXPECT_NE(data().find("\"tab_rect\":[" + std::to_string(100 + 10 + pm::theme::kNotebookMargin +
                                                            pm::theme::kTabIndent) +
                          "," + std::to_string(100 + 10 + pm::theme::kNotebookMargin) + ",120,32]"),
              std::string::npos)
        << data();

    // Taking the page rectangle back has to give exactly the window rectangle pageRect() started
    // from.
    RECTL back = after;
    WinSendMsg(book, BKM_CALCPAGERECT, MPFROMP(&back), MPFROMLONG(FALSE));
    RECTL window;
    WinQueryWindowRect(book, &window);
    EXPECT_EQ(back.xLeft, window.xLeft);
    EXPECT_EQ(back.yBottom, window.yBottom);
    EXPECT_EQ(back.xRight, window.xRight);
    EXPECT_EQ(back.yTop, window.yTop);
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(book, BKM_SETDIMENSIONS, MPFROM2SHORT(1, 1), MPFROMSHORT(0x40))));
}

TEST_F(Notebook, AutomationDataDescribesEveryPage) {
    EXPECT_EQ(data(), "{\"pages\":[],\"top\":0}");
    threePages();
    // The quotes test the escaping: the data has to hold them with a backslash in front.
    WinSendMsg(book, BKM_SETSTATUSLINETEXT, MPFROMLONG(ids[0]), MPFROMP("Found \"x\""));
    // Moves the top page away from the first one, so "top" cannot match by chance.
    turn(ids[1]);
    std::string d = data();
    EXPECT_NE(d.find("{\"id\":" + std::to_string(ids[0]) + ",\"tab\":\"~Search\",\"status\":\"Found \\\"x\\\"\""
                     ",\"hwnd\":" + std::to_string(windows[0]) + ",\"tab_rect\":["),
              std::string::npos)
        << d;
    EXPECT_NE(d.find("\"top\":" + std::to_string(ids[1]) + "}"), std::string::npos) << d;
}

// What the book looks like: the selected tab joins the sheet, the others
// are outlined below the back pages. QUILLON_NOTEBOOK_SHOT names a PNG to
// write for a person to look at.
TEST_F(Notebook, SelectedTabJoinsThePage) {
    threePages();
    // 7 is the size of the value in bytes: the six characters of "8.Helv" and the NUL.
    WinSetPresParam(book, PP_FONTNAMESIZE, 7, (PVOID) "8.Helv");
    // The positions read below depend on these numbers: 32 gives the tabs' top edge and 120 the
    // place of the second tab.
    WinSendMsg(book, BKM_SETDIMENSIONS, MPFROM2SHORT(120, 32), MPFROMSHORT(BKA_MAJORTAB));
    WinSendMsg(book, BKM_SETDIMENSIONS, MPFROM2SHORT(25, 20), MPFROMSHORT(BKA_PAGEBUTTON));
    WinSendMsg(book, BKM_SETSTATUSLINETEXT, MPFROMLONG(ids[0]), MPFROMP("Files found : 12 - Current Path : C:\\OS2"));
    // The pixels are read straight from the owner's surface, so the painting has to be finished
    // first.
    WinUpdateWindow(owner);
    pump();
    cairo_surface_t* s = pm::ui::surfaceOf(owner);
    ASSERT_NE(s, nullptr);
    cairo_surface_flush(s);
    if (const char* shot = getenv("QUILLON_NOTEBOOK_SHOT")) cairo_surface_write_to_png(s, shot);
    // Image rows run from the top while y grows upwards, so with a height of 300, y = 0 is row
    // 299. The mask keeps the 24 colour bits and drops the top byte.
    auto pel = [&](LONG x, LONG y) {  // owner coordinates
        // Cairo may hold back drawing; a flush is needed before its image data is read directly.
        cairo_surface_flush(s);
        auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) +
                                               (size_t)(300 - 1 - y) * cairo_image_surface_get_stride(s));
        return (LONG)(row[x] & 0xFFFFFF);
    };
    LONG page = pm_theme_sys_color(SYSCLR_PAGEBACKGROUND), frame = pm_theme_sys_color(SYSCLR_WINDOWFRAME);
    // Left edge of the first tab, in owner coordinates: the book's place at 10, then the margin
    // and the indent.
    LONG tabX = 10 + pm::theme::kNotebookMargin + pm::theme::kTabIndent;
    LONG tabTop = 10 + pm::theme::kNotebookMargin + 32;
    // Just above the tabs' top edge, where the back pages lie: the
    // selected tab runs on in the page colour, the second is closed.
    EXPECT_EQ(pel(tabX + 4, tabTop + 1), page);
    // The second tab starts 121 further right, one more than the tab width of 120. Its top row,
    // one below tabTop, is drawn in the frame colour.
    EXPECT_EQ(pel(tabX + 121 + 4, tabTop - 1), frame);

    // The page colour can be changed, by value or by system colour.
    EXPECT_TRUE(LONGFROMMR(
        WinSendMsg(book, BKM_SETNOTEBOOKCOLORS, MPFROMLONG(0x00C0E0), MPFROMLONG(BKA_BACKGROUNDPAGECOLOR))));
    // The new colour is not on the surface until the book has been painted again.
    WinUpdateWindow(owner);
    pump();
    EXPECT_EQ(pel(tabX + 4, tabTop + 1), 0x00C0E0);
    // System colours are negative numbers, hence the cast; the index form of the attribute makes
    // the book look the value up instead of taking it as RGB.
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(book, BKM_SETNOTEBOOKCOLORS, MPFROMLONG((ULONG)SYSCLR_WINDOW),
                                      MPFROMLONG(BKA_BACKGROUNDPAGECOLORINDEX))));
    WinUpdateWindow(owner);
    pump();
    EXPECT_EQ(pel(tabX + 4, tabTop + 1), pm_theme_sys_color(SYSCLR_WINDOW));
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(book, BKM_SETNOTEBOOKCOLORS, MPFROMLONG(0), MPFROMLONG(0x7F))));
}

}  // namespace
