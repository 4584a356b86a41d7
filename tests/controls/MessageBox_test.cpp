// Message boxes driven by keys: each case posts itself a message that,
// once the box's modal loop runs, types the keys and checks the box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlFixture.h"

namespace {

using MessageBox = ControlTest;

// Answers modal message boxes from inside their own loop. WinMessageBox returns only once the box
// is answered, so a test first stores a function in onUser(), posts WM_USER to the owner and then
// opens the box; the box's loop dispatches the message, and ownerProc runs the function while the
// box is up. The function types keys or inspects the box, and leaves what it saw in captured
// locals for checks after the return. In a key entry, a non-null text wins over the virtual key.
struct Press {
    pm::VirtualKey vk = pm::VirtualKey::None;
    const char* text = nullptr;  // a typed character instead
};

HWND activeBox() { return WinQueryActiveWindow(HWND_DESKTOP); }

std::vector<std::string> buttonTexts(HWND box) {
    std::vector<std::string> texts;
    HENUM e = WinBeginEnumWindows(box);
    for (HWND h; (h = WinGetNextWindow(e));) {
        char cls[16] = {};
        WinQueryClassName(h, sizeof cls, cls);
        // The box's icon and text are children as well, so only windows of the button class are
        // kept. The texts come in the order of the enumeration, with their tildes.
        if (std::string(cls) != WC_BUTTON) continue;
        char text[32] = {};
        WinQueryWindowText(h, sizeof text, text);
        texts.push_back(text);
    }
    WinEndEnumWindows(e);
    return texts;
}

TEST_F(MessageBox, AnswersByKey) {
    struct Case {
        ULONG style;
        // Typed in order into one box. With Abort, Retry and Ignore, Tab moves from the first
        // button to the second, and Enter then answers MBID_RETRY.
        std::vector<Press> keys;
        ULONG expected;
    } cases[] = {
        {MB_OK, {{pm::VirtualKey::Enter}}, MBID_OK},
        {MB_OK, {{pm::VirtualKey::Esc}}, MBID_OK},
        {MB_OKCANCEL, {{pm::VirtualKey::Enter}}, MBID_OK},
        {MB_OKCANCEL | MB_DEFBUTTON2, {{pm::VirtualKey::Enter}}, MBID_CANCEL},
        {MB_OKCANCEL, {{pm::VirtualKey::Esc}}, MBID_CANCEL},
        {MB_YESNO | MB_ICONQUESTION, {{pm::VirtualKey::None, "n"}}, MBID_NO},
        {MB_YESNO, {{pm::VirtualKey::Esc}, {pm::VirtualKey::None, "y"}}, MBID_YES},  // no cancel: Esc does nothing
        {MB_YESNOCANCEL | MB_DEFBUTTON3, {{pm::VirtualKey::Enter}}, MBID_CANCEL},
        {MB_ABORTRETRYIGNORE, {{pm::VirtualKey::Tab}, {pm::VirtualKey::Enter}}, MBID_RETRY},
        {MB_RETRYCANCEL | MB_ICONHAND, {{pm::VirtualKey::None, "r"}}, MBID_RETRY},
        {MB_ENTER, {{pm::VirtualKey::Enter}}, MBID_ENTER},
        {MB_YESNO | MB_MOVEABLE | MB_DEFBUTTON2, {{pm::VirtualKey::Space}}, MBID_NO},
    };
    for (const Case& c : cases) {
        bool ownerWasDisabled = false;
        onUser() = [&] {
            // Has to be read while the box is up: by the time WinMessageBox returns, the owner is
            // enabled again, as checked below.
            ownerWasDisabled = !WinIsWindowEnabled(owner);
            for (const Press& p : c.keys) {
                if (p.text) pm::input::character(p.text, 0);
                else {
                    pm::input::key(p.vk, true, 0);
                    pm::input::key(p.vk, false, 0);
                }
            }
        };
        // Posted, not sent, and before the call: sent, it would run at once with no box to type
        // into; after the call would be too late.
        WinPostMsg(owner, WM_USER, nullptr, nullptr);
        ULONG answer = WinMessageBox(HWND_DESKTOP, owner, "The search found nothing.", "Quillon", 1, c.style);
        EXPECT_EQ(answer, c.expected) << "style 0x" << std::hex << c.style;
        EXPECT_TRUE(ownerWasDisabled) << "style 0x" << std::hex << c.style;
        EXPECT_TRUE(WinIsWindowEnabled(owner));
    }
}

TEST_F(MessageBox, LaysOutTextIconAndButtons) {
    std::string longText;
    // 40 times 5 makes 200 characters, far too long for one line in a box that must stay under 600
    // wide.
    for (int i = 0; i < 40; ++i) longText += "word ";
    HWND box = 0;
    std::vector<std::string> texts;
    RECTL textRect{}, boxRect{};
    HWND iconStatic = 0;
    onUser() = [&] {
        // Everything is copied out here because the box is destroyed before WinMessageBox returns;
        // the last check of the test confirms that.
        box = activeBox();
        texts = buttonTexts(box);
        HWND text = WinWindowFromID(box, 2);
        WinQueryWindowRect(text, &textRect);
        WinQueryWindowRect(box, &boxRect);
        iconStatic = WinWindowFromID(box, 1);
        // Comes last, as this key ends the box. With a Cancel button present, Esc answers
        // MBID_CANCEL.
        pm::input::key(pm::VirtualKey::Esc, true, 0);
    };
    WinPostMsg(owner, WM_USER, nullptr, nullptr);
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, owner, longText.c_str(), "Delete", 1, MB_YESNOCANCEL | MB_ICONHAND | MB_HELP),
              (ULONG)MBID_CANCEL);
    EXPECT_EQ(texts, (std::vector<std::string>{"~Yes", "~No", "Cancel", "Help"}));
    EXPECT_NE(iconStatic, 0u);
    // Long texts wrap: several lines, and the box stays a sensible width.
    EXPECT_GT(textRect.yTop - textRect.yBottom, 30);
    EXPECT_LT(boxRect.xRight - boxRect.xLeft, 600);
    EXPECT_FALSE(WinIsWindow(hab, box));
}

TEST_F(MessageBox, HelpGoesToTheOwnerAndTheBoxStays) {
    onUser() = [&] {
        HWND help = WinWindowFromID(activeBox(), MBID_HELP);
        ASSERT_NE(help, 0u);
        WinSendMsg(help, BM_CLICK, MPFROMSHORT(TRUE), nullptr);
        // Typed after the help request: the box must still be there to take it.
        pm::input::key(pm::VirtualKey::Enter, true, 0);
    };
    WinPostMsg(owner, WM_USER, nullptr, nullptr);
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, owner, "Text", "Title", 4242, MB_OK | MB_HELP), (ULONG)MBID_OK);
    bool helped = false;
    // 4242 is the id given to WinMessageBox, so the owner is told which box wants help, not which
    // button was pressed.
    for (const Notice& n : notices()) helped = helped || (n.msg == WM_HELP && n.id == 4242);
    EXPECT_TRUE(helped);
}

TEST_F(MessageBox, BadStylesAreRefused) {
    // Nothing is posted to answer a box here: the call must return by itself, without entering a
    // modal loop.
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, owner, "x", "y", 1, 0x000F), (ULONG)MBID_ERROR);
}

TEST_F(MessageBox, NullTextsAreShownEmpty) {
    onUser() = [&] { pm::input::key(pm::VirtualKey::Enter, true, 0); };
    WinPostMsg(owner, WM_USER, nullptr, nullptr);
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, owner, nullptr, nullptr, 1, MB_OK), (ULONG)MBID_OK);
}

}  // namespace
