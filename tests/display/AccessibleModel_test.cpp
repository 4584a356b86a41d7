// The accessible model on the headless display: a small dialog of the
// control kinds the program's pages use, read as a screen reader reads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/AccessibleModel.h"
#include "os2.h"

using namespace pm::a11y;

namespace {

constexpr const char* kOwnerClass = "AccessibleTestOwner";
// Control ids land here in the order their messages arrive; it sits at file scope because a window
// procedure gets no fixture pointer, and SetUp empties it for each test.
std::vector<USHORT> clicked;

// Push buttons report a press through WM_COMMAND, other buttons through WM_CONTROL with
// BN_CLICKED, so both are recorded. The message still goes on to WinDefWindowProc.
MRESULT EXPENTRY ownerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_CONTROL && SHORT2FROMMP(mp1) == BN_CLICKED)
        clicked.push_back(SHORT1FROMMP(mp1));
    if (msg == WM_COMMAND)
        clicked.push_back(SHORT1FROMMP(mp1));
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Each test gets a fresh owner with eight controls. Creation order matters: make() puts each
// window behind its siblings, so z-order equals creation order, and the expected names rest on
// which label comes before a control.
class AccessibleModel : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        hab = WinInitialize(0);
        WinCreateMsgQueue(hab, 0);
        WinRegisterClass(hab, kOwnerClass, ownerProc, 0, 0);
    }

    void SetUp() override
    {
        clicked.clear();
        owner = WinCreateWindow(HWND_DESKTOP, kOwnerClass, "Finder", WS_VISIBLE, 100, 100, 500, 300, NULLHANDLE,
                                HWND_TOP, 1, nullptr, nullptr);
        label = make(WC_STATIC, "~Pattern:", SS_TEXT, 10);
        entry = make(WC_ENTRYFIELD, "*.txt", ES_MARGIN | WS_TABSTOP, 11);
        separator = make(WC_STATIC, "/", SS_TEXT, 12);
        second = make(WC_ENTRYFIELD, "", WS_TABSTOP, 13);
        check = make(WC_BUTTON, "~Hidden", BS_AUTO3STATE | WS_TABSTOP, 14);
        list = make(WC_LISTBOX, "", LS_MULTIPLESEL | WS_TABSTOP, 15);
        go = make(WC_BUTTON, "~Go!", BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP, 16);
        // Made without WS_VISIBLE, so it exists as a sibling that the tree has to leave out.
        hidden = make(WC_BUTTON, "Stop", BS_PUSHBUTTON, 17, false);
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("C:\\"));
        // Check value 2 is the third state of a 3-state box, which the state test expects as
        // Indeterminate and not Checked.
        WinSendMsg(check, BM_SETCHECK, MPFROMSHORT(2), nullptr);
        WinSetActiveWindow(HWND_DESKTOP, owner);
        // Handles what creation and activation have posted, so that a test starts with an empty
        // queue.
        pump();
    }

    void TearDown() override
    {
        WinDestroyWindow(owner);
        pump();
    }

    HWND make(const char* cls, const char* text, ULONG style, USHORT id, bool visible = true)
    {
        static LONG y = 10;
        // The static y runs on across calls and tests: 40, 70, up to 220, then 250 wraps to 0. The
        // top edge stays below 274, inside the owner's height of 300, but position says nothing
        // about order.
        y = (y + 30) % 250;
        return WinCreateWindow(owner, cls, text, style | (visible ? WS_VISIBLE : 0), 10, y, 150, 24, owner,
                               HWND_BOTTOM, id, nullptr, nullptr);
    }

    static void pump()
    {
        QMSG m;
        while (WinPeekMsg(hab, &m, NULLHANDLE, 0, 0, PM_REMOVE))
            WinDispatchMsg(hab, &m);
    }

    // A whole window is named by Part::Window with index -1; list items and page tabs use other
    // parts of the same handle.
    static Ref at(HWND hwnd) { return Ref{hwnd, Part::Window, -1}; }

    static HAB hab;
    HWND owner = 0, label = 0, entry = 0, separator = 0, second = 0, check = 0, list = 0, go = 0, hidden = 0;
};

HAB AccessibleModel::hab = 0;

TEST_F(AccessibleModel, RolesAndNamesFollowClassStyleAndLabels)
{
    struct Case {
        HWND window;
        Role role;
        const char* name;
    };
    const Case cases[] = {
        {label, Role::Label, "Pattern:"},
        {entry, Role::Entry, "Pattern:"},      // the label before it
        {second, Role::Entry, "Pattern:"},     // past a separator
        {check, Role::CheckBox, "Hidden"},
        {list, Role::List, "Hidden"},          // a check box that switches it on
        {go, Role::PushButton, "Go!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(roleOf(at(c.window)), c.role);
        EXPECT_EQ(nameOf(at(c.window)), c.name);
    }
    // A single tilde marks the mnemonic and is dropped, while a doubled one stands for a literal
    // tilde.
    EXPECT_EQ(withoutMnemonic("A~ll ~~x"), "All ~x");
}

TEST_F(AccessibleModel, ComboBoxFieldTakesTheComboBoxLabel)
{
    // Both windows are added behind the fixture's controls, so this static is the sibling directly
    // before the combo box.
    HWND named = make(WC_STATIC, "~Name:", SS_TEXT, 20);
    HWND combo = make(WC_COMBOBOX, "*.*", CBS_DROPDOWN | WS_TABSTOP, 21);
    ASSERT_TRUE(named && combo);
    // Stays without a window if no child has the Entry role, which the assertion after the loop
    // catches.
    Ref field;
    for (const Ref& child : childrenOf(at(combo)))
        if (roleOf(child) == Role::Entry)
            field = child;
    ASSERT_TRUE(field.hwnd) << "the combo box shows its field";
    EXPECT_EQ(nameOf(at(combo)), "Name:");
    EXPECT_EQ(nameOf(field), "Name:");
}

// A notebook with the focus has it on its top page's tab: the tab is
// what a reader hears, the tab list itself takes no focus.
TEST_F(AccessibleModel, NotebookFocusIsOnTheTopTab)
{
    HWND book = make(WC_NOTEBOOK, "", BKS_MAJORTABBOTTOM | WS_TABSTOP, 22);
    ULONG ids[2] = {};
    const char* tabs[] = {"~Search", "~Results"};
    for (int i = 0; i < 2; ++i) {
        // The first page needs no reference page; the second is inserted after ids[0], so the
        // first id must be known before the second pass.
        ids[i] = LONGFROMMR(WinSendMsg(book, BKM_INSERTPAGE, MPFROMLONG(i ? ids[0] : 0),
                                       MPFROM2SHORT(BKA_MAJOR | BKA_AUTOPAGESIZE, i ? BKA_NEXT : BKA_FIRST)));
        ASSERT_NE(ids[i], 0u);
        WinSendMsg(book, BKM_SETTABTEXT, MPFROMLONG(ids[i]), MPFROMP(tabs[i]));
    }
    WinSendMsg(book, BKM_TURNTOPAGE, MPFROMLONG(ids[1]), nullptr);
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, book));
    pump();
    // For a page tab the third member of Ref holds the notebook's page id, not a position.
    Ref top{book, Part::PageTab, long(ids[1])}, other{book, Part::PageTab, long(ids[0])};
    EXPECT_EQ(focusObject(), top);
    EXPECT_EQ(nameOf(top), "Results");
    // Masking and comparing with the full set demands all three bits; a plain truth test would
    // pass with just one of them.
    EXPECT_EQ(statesOf(top) & (Focusable | Focused | Selected), unsigned(Focusable | Focused | Selected));
    EXPECT_EQ(statesOf(other) & (Focused | Selected), 0u);
    EXPECT_EQ(statesOf(at(book)) & (Focusable | Focused), 0u);
}

TEST_F(AccessibleModel, TreeHoldsVisibleWindowsAndListItems)
{
    std::vector<Ref> children = childrenOf(at(owner));
    // SetUp makes eight controls and one is invisible, which leaves seven. A control added to
    // SetUp changes this count.
    ASSERT_EQ(children.size(), 7u);  // the hidden Stop button is left out
    for (const Ref& r : children)
        EXPECT_NE(r.hwnd, hidden);
    std::vector<Ref> items = childrenOf(at(list));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(roleOf(items[0]), Role::ListItem);
    EXPECT_EQ(nameOf(items[0]), "C:\\");
    EXPECT_EQ(parentOf(items[0]), at(list));
    EXPECT_EQ(parentOf(at(go)), at(owner));
}

TEST_F(AccessibleModel, StatesShowCheckFocusAndEditing)
{
    unsigned checkStates = statesOf(at(check));
    EXPECT_TRUE(checkStates & Indeterminate);
    EXPECT_FALSE(checkStates & Checked);
    EXPECT_TRUE(statesOf(at(go)) & Default);
    EXPECT_TRUE(statesOf(at(entry)) & Editable);
    EXPECT_TRUE(statesOf(at(list)) & MultiSelectable);
    WinEnableWindow(go, FALSE);
    // The mask covers two bits, so the expectation fails if either is still set on the disabled
    // button.
    EXPECT_FALSE(statesOf(at(go)) & (Enabled | Focusable));
    WinSetFocus(HWND_DESKTOP, entry);
    EXPECT_TRUE(statesOf(at(entry)) & Focused);
    EXPECT_EQ(focusObject(), at(entry));
    WinSendMsg(entry, EM_SETREADONLY, MPFROMSHORT(TRUE), nullptr);
    EXPECT_TRUE(statesOf(at(entry)) & ReadOnly);
}

TEST_F(AccessibleModel, ActionsActAsTheKeyboard)
{
    ASSERT_EQ(actionsOf(at(go)), std::vector<std::string>{"click"});
    ASSERT_EQ(actionsOf(at(check)), std::vector<std::string>{"toggle"});
    EXPECT_TRUE(doAction(at(go), 0));
    // The press reaches ownerProc through the message queue, so the clicked list is looked at
    // after pumping.
    pump();
    EXPECT_EQ(clicked, std::vector<USHORT>{16});
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), go);
    // An auto 3-state box steps 0, 1, 2, 0. SetUp left it at 2, so it is put back to 0 for one
    // toggle to end at Checked.
    WinSendMsg(check, BM_SETCHECK, MPFROMSHORT(0), nullptr);
    EXPECT_TRUE(doAction(at(check), 0));
    pump();
    EXPECT_TRUE(statesOf(at(check)) & Checked) << "space on an auto 3-state box";
    WinEnableWindow(go, FALSE);
    EXPECT_FALSE(doAction(at(go), 0));
    // The button offers one action, so index 1 is also past the end of its list.
    EXPECT_FALSE(doAction(at(go), 1));
}

TEST_F(AccessibleModel, EntryTextCountsCharacters)
{
    WinSetWindowText(entry, "h\xC3\xA9llo");  // five characters, six bytes
    EXPECT_TRUE(hasText(at(entry)));
    EXPECT_EQ(characterCount(textOf(at(entry))), 5);
    // Offsets count characters: 1 to 3 covers the accented e and the first l, which are bytes 1 to
    // 3 of the UTF-8 text, three bytes in all.
    EXPECT_TRUE(setSelection(at(entry), 1, 3));
    long start = 0, end = 0;
    ASSERT_TRUE(selectionOf(at(entry), start, end));
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 3);
    EXPECT_EQ(characters(textOf(at(entry)), start, end), "\xC3\xA9l");
    EXPECT_EQ(textOf(at(label)), "Pattern:");
    EXPECT_FALSE(hasText(at(go)));
}

TEST_F(AccessibleModel, ChangesBecomeEvents)
{
    Snapshot before = snapshotOf(owner);
    WinSetWindowText(entry, "*.doc");
    WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("D:\\"));
    WinEnableWindow(go, FALSE);
    WinSetFocus(HWND_DESKTOP, check);
    std::vector<Event> events = changesBetween(before, snapshotOf(owner));
    // Compares kind and window handle but not the part, so an event on a list item matches through
    // the handle of its list.
    auto has = [&](EventKind kind, HWND hwnd) {
        for (const Event& e : events)
            if (e.kind == kind && e.ref.hwnd == hwnd)
                return true;
        return false;
    };
    EXPECT_TRUE(has(EventKind::TextChanged, entry));
    EXPECT_TRUE(has(EventKind::ChildAdded, list));
    EXPECT_TRUE(has(EventKind::StateChanged, go));
    EXPECT_TRUE(has(EventKind::Focus, check));
    EXPECT_FALSE(has(EventKind::TextChanged, label));
    // Two snapshots with no change between them must compare equal, or a reader would hear events
    // for nothing.
    EXPECT_TRUE(changesBetween(snapshotOf(owner), snapshotOf(owner)).empty());
}

}  // namespace
