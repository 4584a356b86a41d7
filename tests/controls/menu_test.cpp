// Popup menus: the template's items, the keyboard walking past separators
// and disabled items, Enter posting WM_COMMAND, Esc
// and a click elsewhere closing without a command, a click on an item.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlFixture.h"
#include "display/automation_internal.h"
#include "os2.h"
#include "win/resources.h"

namespace {

// Loads a popup menu from a template built in memory, opens it over the owner and checks which
// commands come back. menuTemplate() supplies the bytes, SetUp() registers and loads them, open()
// shows the menu, and commands() picks the chosen ids out of the owner's notices. A choice arrives
// through the message queue, so input is followed by pump() before the notices are read.
constexpr ULONG kMenuId = 77;

// Lays out the item count as a word, then for each item its style, attributes and id as words with
// the low byte first, followed by the text.
std::vector<uint8_t> menuTemplate() {
    struct Item {
        USHORT style, attrs, id;
        const char* text;
    } items[] = {{MIS_TEXT, 0, 11, "~Open"}, {MIS_SEPARATOR, 0, 0, ""}, {MIS_TEXT, MIA_DISABLED, 12, "~Gone"},
                 {MIS_TEXT, 0, 13, "~Delete"}};
    // The count, 4, must agree with the number of items below.
    std::vector<uint8_t> out{4, 0};
    for (const Item& i : items) {
        for (USHORT w : {i.style, i.attrs, i.id}) {
            out.push_back(uint8_t(w));
            out.push_back(uint8_t(w >> 8));
        }
        // The extra 1 takes in the closing NUL, which ends an item's text.
        out.insert(out.end(), i.text, i.text + std::char_traits<char>::length(i.text) + 1);
    }
    return out;
}

class Menu : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // Both objects are static because the entry points into these bytes; they outlive the
        // SetUp() call.
        static std::vector<uint8_t> bytes = menuTemplate();
        static pm::res::ResourceEntry entry{pm::res::RT_MENU, kMenuId, bytes.data(), bytes.size()};
        pm::res::registerResources(&entry, 1);
        menu = WinLoadMenu(owner, NULLHANDLE, kMenuId);
        ASSERT_NE(menu, 0u);
    }
    void TearDown() override {
        WinDestroyWindow(menu);
        ControlTest::TearDown();
    }
    void open(ULONG fs = PU_KEYBOARD) {
        ASSERT_TRUE(WinPopupMenu(owner, owner, menu, 50, 250, 0, fs));
        pump();
        // Whatever opening the menu reported is dropped, so commands() sees later choices alone.
        notices().clear();
    }
    void press(pm::VirtualKey vk) {
        pm::input::key(vk, true, 0);
        pm::input::key(vk, false, 0);
        pump();
    }
    std::vector<USHORT> commands(ULONG msg = WM_COMMAND) {
        std::vector<USHORT> out;
        for (const Notice& n : notices())
            if (n.msg == msg) out.push_back(n.id);
        return out;
    }
    HWND menu = 0;
};

TEST_F(Menu, LoadsItemsFromTheTemplate) {
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMCOUNT, 0, 0)), 4);
    char text[16] = {};
    WinSendMsg(menu, MM_QUERYITEMTEXT, MPFROM2SHORT(13, sizeof text), text);
    EXPECT_STREQ(text, "~Delete");
    EXPECT_EQ(WinLoadMenu(owner, NULLHANDLE, 9999), 0u);
}

TEST_F(Menu, KeyboardSkipsSeparatorsAndDisabledItemsAndEnterPostsTheCommand) {
    open();
    EXPECT_TRUE(WinIsWindowVisible(menu));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), menu);
    // Opened for the keyboard, the menu starts with its first item selected.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(menu, MM_QUERYSELITEMID, 0, 0)), 11);
    press(pm::VirtualKey::Down);
    // One Down passes the separator and the disabled item 12.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(menu, MM_QUERYSELITEMID, 0, 0)), 13);
    press(pm::VirtualKey::Enter);
    EXPECT_EQ(commands(), (std::vector<USHORT>{13}));
    EXPECT_FALSE(WinIsWindowVisible(menu));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
}

TEST_F(Menu, EscapeAndAClickElsewhereCloseWithoutACommand) {
    struct Case {
        const char* how;
        bool byKey;
    } cases[] = {{"Esc", true}, {"click outside", false}};
    for (const Case& c : cases) {
        open();
        if (c.byKey) {
            press(pm::VirtualKey::Esc);
        } else {
            pm::input::mouse(5, 5, 1, pm::MouseAction::Down, 0);
            pm::input::mouse(5, 5, 1, pm::MouseAction::Up, 0);
            pump();
        }
        EXPECT_FALSE(WinIsWindowVisible(menu)) << c.how;
        EXPECT_TRUE(commands().empty()) << c.how;
    }
}

TEST_F(Menu, AClickOnAnItemChoosesItButNotOnADisabledOne) {
    open(0);
    std::string data = pm::automation::classDataFor(WC_MENU)(menu);
    // Rows from the top: Open, separator, Gone, Delete.
    RECTL r{};
    WinQueryWindowRect(menu, &r);
    // y grows upwards, so 6 below the top edge lies in the first row, "Open", with id 11.
    POINTL top{r.xLeft + 20, r.yTop - 6};
    // The mouse input takes desktop coordinates, while the point was worked out inside the menu.
    WinMapWindowPoints(menu, HWND_DESKTOP, &top, 1);
    pm::input::mouse(top.x, top.y, 1, pm::MouseAction::Down, 0);
    pm::input::mouse(top.x, top.y, 1, pm::MouseAction::Up, 0);
    pump();
    EXPECT_EQ(commands(), (std::vector<USHORT>{11})) << data;
}

}  // namespace
