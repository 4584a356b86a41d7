// The input sink: keys and characters to the focus window with their KC_
// flags, the mouse to the window under it or to the capture, host close,
// host moves and drops.
#include "MessageRecorder.h"
#include "display/display_driver.h"
#include "win/WinInternal.h"

using namespace wintest;

namespace {

// Feeds host events into pm::input and checks which window receives which message. SetUp builds a
// frame at 100, 100 holding a recorder child that has the focus, then empties the queue and the
// log so that tests start quiet. Most tests inject events and call delivered, which dispatches
// what is queued and returns the logged messages of one kind. Mouse moves are instead read
// straight from the queue, and host moves and drops are checked right after the call.
class Input : public WinTest {
protected:
    void SetUp() override
    {
        WinTest::SetUp();
        frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "f", WS_VISIBLE, 100, 100, 300, 200, NULLHANDLE, HWND_TOP, 1,
                                nullptr, nullptr);
        // At 10, 10 inside the frame, the child covers 110 to 160 on the desktop in both
        // directions; the mouse tests count from there.
        child = makeWindow(frame, WS_VISIBLE, 10, 10, 50, 50, 2);
        WinSetFocus(HWND_DESKTOP, child);
        // Pumping must come before the clear, or messages left over from creation would show up in
        // the first test's log.
        pump();
        Recorder::instance().clear();
    }
    void TearDown() override
    {
        // The frame goes while the base fixture is still set up, and takes the child with it.
        WinDestroyWindow(frame);
        WinTest::TearDown();
    }
    std::vector<Logged> delivered(ULONG msg)
    {
        pump();
        std::vector<Logged> out;
        // Taking the log empties it, so messages of other kinds are dropped and the next call sees
        // only newer events.
        for (const Logged& l : Recorder::instance().take())
            if (l.msg == msg)
                out.push_back(l);
        return out;
    }
    HWND frame = NULLHANDLE, child = NULLHANDLE;
};

struct KeyCase {
    const char* name;
    pm::VirtualKey key;
    bool down;
    unsigned mods;
    USHORT flags;  // expected KC_ flags
    // The character is expected in the low short of mp2 and the virtual key in the high one.
    USHORT ch, vk;
};

TEST_F(Input, VirtualKeysBecomeCharMessages)
{
    // Shift with Tab turns into VK_BACKTAB but keeps the character 0x09, whereas the host's own
    // BackTab gets KC_SHIFT without any modifier and has no character. Releasing a key adds
    // KC_KEYUP and KC_PREVDOWN.
    const KeyCase cases[] = {
        {"enter", pm::VirtualKey::Enter, true, 0, KC_VIRTUALKEY | KC_CHAR, 0x0D, VK_NEWLINE},
        {"enter up", pm::VirtualKey::Enter, false, 0, KC_VIRTUALKEY | KC_CHAR | KC_KEYUP | KC_PREVDOWN, 0x0D,
         VK_NEWLINE},
        {"shift tab", pm::VirtualKey::Tab, true, pm::ModShift, KC_VIRTUALKEY | KC_CHAR | KC_SHIFT, 0x09, VK_BACKTAB},
        {"backtab", pm::VirtualKey::BackTab, true, 0, KC_VIRTUALKEY | KC_SHIFT, 0, VK_BACKTAB},
        {"ctrl down", pm::VirtualKey::Down, true, pm::ModCtrl, KC_VIRTUALKEY | KC_CTRL, 0, VK_DOWN},
        {"esc", pm::VirtualKey::Esc, true, 0, KC_VIRTUALKEY | KC_CHAR, 0x1B, VK_ESC},
        {"delete", pm::VirtualKey::Delete, true, 0, KC_VIRTUALKEY, 0, VK_DELETE},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        pm::input::key(c.key, c.down, c.mods);
        auto got = delivered(WM_CHAR);
        // Exactly one message: a key with both a virtual key and a character must not arrive as
        // two.
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].hwnd, child);
        EXPECT_EQ(SHORT1FROMMP(got[0].mp1), c.flags);
        EXPECT_EQ(SHORT1FROMMP(got[0].mp2), c.ch);
        EXPECT_EQ(SHORT2FROMMP(got[0].mp2), c.vk);
    }
}

TEST_F(Input, CharactersCarryTheirCodePoint)
{
    pm::input::character("a", 0);
    // The two bytes decode to (0x03 << 6) | 0x29 = 0xE9, the value expected in mp2.
    pm::input::character("\xC3\xA9", pm::ModShift);  // é
    auto got = delivered(WM_CHAR);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(SHORT1FROMMP(got[0].mp1), KC_CHAR);
    EXPECT_EQ(SHORT1FROMMP(got[0].mp2), 'a');
    EXPECT_EQ(SHORT1FROMMP(got[1].mp1), KC_CHAR | KC_SHIFT);
    EXPECT_EQ(SHORT1FROMMP(got[1].mp2), 0xE9);
    pm::input::character("\xC3", 0);  // broken UTF-8 is dropped
    EXPECT_TRUE(delivered(WM_CHAR).empty());
}

TEST_F(Input, ProgramPostedKeysLeaveRoomForInput)
{
    // A WM_CHAR posted by a program is taken off the queue like typed
    // input; it must not use up the room kept for the user's input.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(WinPostMsg(child, WM_CHAR, MPFROM2SHORT(KC_CHAR, 1), MPFROMSHORT('x')));
    // Dispatching takes the three posted messages off the queue; the typed character that follows
    // must still find room.
    EXPECT_EQ(delivered(WM_CHAR).size(), 3u);
    pm::input::character("a", 0);
    EXPECT_EQ(delivered(WM_CHAR).size(), 1u);
}

TEST_F(Input, KeysTypedAfterAClickGoWhereTheClickMovedTheFocus)
{
    // The click is still queued when the keys arrive; the window that takes
    // the focus on its button-down must get them, not the old focus.
    HWND field = makeWindow(frame, WS_VISIBLE, 100, 10, 50, 50, 3);  // 200..250 on the desktop
    // This handler runs only when the click is dispatched inside delivered, after both keys have
    // been injected.
    Recorder::instance().on(field, WM_BUTTON1DOWN, [](HWND hwnd, ULONG, MPARAM, MPARAM) {
        WinSetFocus(HWND_DESKTOP, hwnd);
        return MRFROMLONG(TRUE);
    });
    // The field starts at 200, 110 on the desktop, so this point is 10, 20 inside it. Pumping
    // before the keys are sent would defeat the test.
    pm::input::mouse(210, 130, 1, pm::MouseAction::Click, 0);
    pm::input::key(pm::VirtualKey::End, true, 0);
    pm::input::character("d", 0);
    auto got = delivered(WM_CHAR);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].hwnd, field);
    EXPECT_EQ(got[1].hwnd, field);
    EXPECT_EQ(SHORT1FROMMP(got[1].mp2), 'd');
    // The recorder is a single shared instance, so the handler is removed before the next test.
    Recorder::instance().clearHandlers();
}

TEST_F(Input, F1AsksForHelp)
{
    pm::input::key(pm::VirtualKey::F1, true, 0);
    EXPECT_EQ(delivered(WM_HELP).size(), 1u);
}

TEST_F(Input, MouseGoesUnderThePointerOrToTheCapture)
{
    pm::input::mouse(125, 130, 1, pm::MouseAction::Down, 0);  // child at 110..160
    auto got = delivered(WM_BUTTON1DOWN);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].hwnd, child);
    // Positions are relative to the receiving window: 125 - 110 = 15 and 130 - 110 = 20.
    EXPECT_EQ(SHORT1FROMMP(got[0].mp1), 15);
    EXPECT_EQ(SHORT2FROMMP(got[0].mp1), 20);
    WinSetCapture(HWND_DESKTOP, child);
    pm::input::mouse(390, 290, 1, pm::MouseAction::Up, 0);  // far outside the child
    got = delivered(WM_BUTTON1UP);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].hwnd, child);
    // Capture does not clip the position: 390 - 110 = 280, well beyond the child's width of 50.
    EXPECT_EQ(SHORT(SHORT1FROMMP(got[0].mp1)), 280);
    // Capture is given up so that the following clicks are routed by position again.
    WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    pm::input::mouse(130, 130, 2, pm::MouseAction::DoubleClick, 0);
    EXPECT_EQ(delivered(WM_BUTTON2DBLCLK).size(), 1u);
    // A disabled window gets nothing.
    WinEnableWindow(child, FALSE);
    Recorder::instance().clear();
    pm::input::mouse(125, 130, 1, pm::MouseAction::Click, 0);
    EXPECT_TRUE(delivered(WM_BUTTON1DOWN).empty());
}

TEST_F(Input, MouseMovesCoalesce)
{
    for (int i = 0; i < 10; ++i)
        pm::input::mouse(120 + i, 130, 0, pm::MouseAction::Move, 0);
    QMSG m;
    int moves = 0;
    // Nothing is dispatched between the moves, so they are all still pending and have to merge
    // into one message. The last is at 129, which gives 129 - 110 = 19.
    while (WinPeekMsg(hab, &m, NULLHANDLE, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) {
        ++moves;
        EXPECT_EQ(SHORT1FROMMP(m.mp1), 19);  // the last position
    }
    EXPECT_EQ(moves, 1);
}

TEST_F(Input, HostCloseAndMove)
{
    // The frame is not a recorder, so the WM_CLOSE counted below can only be the one that reached
    // this client.
    HWND client = makeWindow(frame, WS_VISIBLE, 0, 0, 10, 10, FID_CLIENT, frame);
    pm::input::close(frame);
    EXPECT_EQ(delivered(WM_CLOSE).size(), 1u);  // the frame hands it to its client
    (void)client;
    // The rectangle holds edges, not a size: 450 - 50 = 400 wide and 360 - 60 = 300 high.
    pm::input::hostMoved(frame, RECTL{50, 60, 450, 360});
    SWP swp;
    WinQueryWindowPos(frame, &swp);
    EXPECT_EQ(swp.x, 50);
    EXPECT_EQ(swp.y, 60);
    EXPECT_EQ(swp.cx, 400);
    EXPECT_EQ(swp.cy, 300);
}

TEST_F(Input, DropsGoToTheHandlerWithTheTarget)
{
    HWND target = NULLHANDLE;
    std::vector<std::string> paths;
    pm::win::setDropHandler([&](HWND h, const std::vector<std::string>& p) {
        target = h;
        paths = p;
    });
    // With no window named, the target is found from the desktop position, and 130, 130 lies in
    // the child. The handler has run by the time the call returns, so no pumping is needed.
    pm::input::drop(NULLHANDLE, 130, 130, {"/tmp/a", "/tmp/b c"});
    EXPECT_EQ(target, child);
    EXPECT_EQ(paths, (std::vector<std::string>{"/tmp/a", "/tmp/b c"}));
    // The point 0, 0 misses the child, so the named frame itself is the target.
    pm::input::drop(frame, 0, 0, {"/x"});
    EXPECT_EQ(target, frame);
    // The handler refers to this test's local variables and must be removed before they go out of
    // scope.
    pm::win::setDropHandler(nullptr);
}

}  // namespace
