// Focus moves, activation and their message sequences; the frame's saved
// focus; capture.
#include "MessageRecorder.h"

using namespace wintest;

namespace {

// The children log their messages through their recorder class, while a plain WC_FRAME does not.
// Subclassing the frame puts its activation and focus messages into the same log, so one sequence
// shows the order across frames and children.
class Focus : public WinTest {
protected:
    // A frame with two recorder children; the frame itself is a plain
    // frame, subclassed to log what it gets.
    HWND makeFrame(ULONG id)
    {
        HWND f = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "", WS_VISIBLE, 0, 0, 200, 200, NULLHANDLE, HWND_TOP, id,
                                 nullptr, nullptr);
        // Every frame made here shares the one framePrevious. That works because each is a new
        // WC_FRAME window, whose procedure before subclassing is the class's own. What a frame
        // gets during creation comes too early to be logged.
        framePrevious = WinSubclassWindow(f, frameLogger);
        return f;
    }
    static MRESULT EXPENTRY frameLogger(HWND h, ULONG m, MPARAM a, MPARAM b)
    {
        if (m == WM_ACTIVATE || m == WM_SETFOCUS)
            Recorder::instance().add({h, m, a, b, std::this_thread::get_id()});
        // mp1 is FALSE when the frame loses activation. The focus is noted before the frame's own
        // procedure runs, so this is what that procedure finds when it saves the focus.
        if (m == WM_ACTIVATE && !SHORT1FROMMP(a))
            focusWhenDeactivated = WinQueryFocus(HWND_DESKTOP);
        // The frame's own procedure still has to run: the tests check its FF_ACTIVE flag and the
        // focus window it saves and restores.
        return framePrevious(h, m, a, b);
    }
    static inline PFNWP framePrevious = nullptr;
    // Not reset between tests, so it is meaningful only after a deactivation in the same test.
    static inline HWND focusWhenDeactivated = NULLHANDLE;
};

// Reduces a log to window and message, in the order received. Other messages and the parameters
// are dropped, so the sequences can be compared whole.
std::vector<std::pair<HWND, ULONG>> focusMessages(const std::vector<Logged>& log)
{
    std::vector<std::pair<HWND, ULONG>> out;
    for (const Logged& l : log)
        if (l.msg == WM_SETFOCUS || l.msg == WM_ACTIVATE)
            out.emplace_back(l.hwnd, l.msg);
    return out;
}

TEST_F(Focus, MovingFocusWithinAFrame)
{
    HWND f = makeFrame(1);
    HWND a = makeWindow(f, WS_VISIBLE, 0, 0, 10, 10, 10);
    HWND b = makeWindow(f, WS_VISIBLE, 20, 0, 10, 10, 11);
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, a));
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), f);
    // Drops the messages of the first focus change, which also activated the frame.
    Recorder::instance().clear();
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, b));
    // Kept whole because the parameters are checked below. Entries 0 and 1 are taken from the
    // unfiltered log, so the two WM_SETFOCUS messages have to be its first.
    auto log = Recorder::instance().take();
    // No WM_ACTIVATE for the frame: it was active already and stays so.
    EXPECT_EQ(focusMessages(log), pairs({{a, WM_SETFOCUS}, {b, WM_SETFOCUS}}));
    // Losing: mp1 names the new focus, mp2 FALSE; gaining: the old, TRUE.
    EXPECT_EQ(HWNDFROMMP(log[0].mp1), b);
    EXPECT_EQ(SHORT1FROMMP(log[0].mp2), FALSE);
    EXPECT_EQ(HWNDFROMMP(log[1].mp1), a);
    EXPECT_EQ(SHORT1FROMMP(log[1].mp2), TRUE);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), b);
    WinDestroyWindow(f);
}

TEST_F(Focus, MovingFocusToAnotherFrameActivatesIt)
{
    HWND f1 = makeFrame(1);
    HWND a = makeWindow(f1, WS_VISIBLE, 0, 0, 10, 10, 10);
    HWND f2 = makeFrame(2);
    HWND b = makeWindow(f2, WS_VISIBLE, 0, 0, 10, 10, 11);
    WinSetFocus(HWND_DESKTOP, a);
    Recorder::instance().clear();
    WinSetFocus(HWND_DESKTOP, b);
    auto got = focusMessages(Recorder::instance().take());
    // The old side is finished before the new one starts: a loses the focus, f1 is deactivated, f2
    // is activated, b gains the focus. Neither frame gets a WM_SETFOCUS of its own.
    std::vector<Expected> want = {{a, WM_SETFOCUS}, {f1, WM_ACTIVATE}, {f2, WM_ACTIVATE}, {b, WM_SETFOCUS}};
    EXPECT_EQ(got, pairs(want));
    EXPECT_EQ(focusWhenDeactivated, a);  // so the frame can remember it
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), f2);
    EXPECT_TRUE(WinQueryWindowUShort(f2, QWS_FLAGS) & FF_ACTIVE);
    EXPECT_FALSE(WinQueryWindowUShort(f1, QWS_FLAGS) & FF_ACTIVE);
    WinDestroyWindow(f1);
    WinDestroyWindow(f2);
}

TEST_F(Focus, ReactivatedFrameGetsItsFocusBack)
{
    HWND f1 = makeFrame(1);
    HWND a1 = makeWindow(f1, WS_VISIBLE, 0, 0, 10, 10, 10);
    // The second child takes the focus, so a frame that merely chose its first child on
    // reactivation would fail the test.
    HWND b1 = makeWindow(f1, WS_VISIBLE, 20, 0, 10, 10, 11);
    HWND f2 = makeFrame(2);
    HWND a2 = makeWindow(f2, WS_VISIBLE, 0, 0, 10, 10, 12);
    WinSetFocus(HWND_DESKTOP, b1);
    // Deactivates f1, which is when f1 saves b1 as its focus window.
    WinSetFocus(HWND_DESKTOP, a2);
    EXPECT_EQ(HWND(uintptr_t(WinQueryWindowPtr(f1, QWL_HWNDFOCUSSAVE))), b1);
    // Names only the frame; which child gets the focus is left to what the frame saved.
    WinSetActiveWindow(HWND_DESKTOP, f1);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), b1);
    WinSetActiveWindow(HWND_DESKTOP, f2);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), a2);
    (void)a1;
    WinDestroyWindow(f1);
    WinDestroyWindow(f2);
}

TEST_F(Focus, DestroyingTheFocusWindowMovesFocusToItsParent)
{
    HWND f = makeFrame(1);
    HWND a = makeWindow(f, WS_VISIBLE, 0, 0, 10, 10, 10);
    WinSetFocus(HWND_DESKTOP, a);
    WinDestroyWindow(a);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), f);
    WinDestroyWindow(f);
    // No other frame is left to take over, so focus and activation both end at NULLHANDLE and do
    // not keep a destroyed handle.
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), NULLHANDLE);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), NULLHANDLE);
}

TEST_F(Focus, DestroyingTheActiveDialogActivatesItsOwner)
{
    HWND owner = makeFrame(1);
    HWND inOwner = makeWindow(owner, WS_VISIBLE, 0, 0, 10, 10, 10);
    WinSetFocus(HWND_DESKTOP, inOwner);
    // Has an owner, unlike the windows from makeFrame, and that decides who is activated when it
    // goes.
    HWND dlg = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "", WS_VISIBLE, 0, 0, 50, 50, owner, HWND_TOP, 2, nullptr,
                               nullptr);
    WinSetActiveWindow(HWND_DESKTOP, dlg);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), dlg);
    WinDestroyWindow(dlg);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), owner);
    // Activating the dialog made the owner save inOwner, so the focus returns to the child and not
    // just to the frame.
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), inOwner);
    WinDestroyWindow(owner);
}

TEST_F(Focus, CaptureIsReleasedWithItsWindow)
{
    HWND w = makeWindow(HWND_DESKTOP, WS_VISIBLE, 0, 0, 10, 10);
    ASSERT_TRUE(WinSetCapture(HWND_DESKTOP, w));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), w);
    // Destroyed while it still holds the capture, with no release beforehand.
    WinDestroyWindow(w);
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
}

// An active window without an owner going out of sight hands activation
// to the frame below it, whose focus comes back where it was; a disabled
// frame is passed over.
TEST_F(Focus, ActiveWindowGoingAwayActivatesTheFrameBelow)
{
    struct Case {
        const char* name;
        bool destroy;
        bool disabledBetween;
    };
    const Case cases[] = {
        {"destroyed", true, false},
        {"hidden", false, false},
        {"destroyed over a disabled frame", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND below = makeFrame(1);
        HWND inBelow = makeWindow(below, WS_VISIBLE, 0, 0, 10, 10, 10);
        // A sibling that could wrongly get the focus in place of inBelow.
        makeWindow(below, WS_VISIBLE, 20, 0, 10, 10, 11);
        WinSetFocus(HWND_DESKTOP, inBelow);
        HWND between = NULLHANDLE;
        if (c.disabledBetween) {
            // Made after below and before about, each at HWND_TOP, so it lies between them in
            // z-order and is the first candidate met on the way down.
            between = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "", WS_VISIBLE | WS_DISABLED, 0, 0, 50, 50, NULLHANDLE,
                                      HWND_TOP, 3, nullptr, nullptr);
        }
        // Not made with makeFrame, so its own WM_ACTIVATE is not logged and is absent from the
        // sequence expected below.
        HWND about = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "", WS_VISIBLE, 0, 0, 50, 50, NULLHANDLE, HWND_TOP, 2,
                                     nullptr, nullptr);
        HWND inAbout = makeWindow(about, WS_VISIBLE, 0, 0, 10, 10, 12);
        WinSetFocus(HWND_DESKTOP, inAbout);
        ASSERT_EQ(WinQueryActiveWindow(HWND_DESKTOP), about);
        Recorder::instance().clear();
        if (c.destroy)
            WinDestroyWindow(about);
        else
            WinShowWindow(about, FALSE);
        EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), below);
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), inBelow);
        auto got = focusMessages(Recorder::instance().take());
        // The frame takes the focus first and hands it to the window it saved.
        std::vector<Expected> want = {{inAbout, WM_SETFOCUS}, {below, WM_ACTIVATE}, {below, WM_SETFOCUS},
                                      {inBelow, WM_SETFOCUS}};
        EXPECT_EQ(got, pairs(want));
        // Only the hidden case still has this window.
        if (WinIsWindow(0, about))
            WinDestroyWindow(about);
        if (between)
            WinDestroyWindow(between);
        // Each case clears away its frames, as one left over could be activated in the next case.
        WinDestroyWindow(below);
    }
}

// A dialog hidden while its owner is still disabled by it leaves nothing
// active; the owner is not passed over for another window.
TEST_F(Focus, HiddenDialogOfADisabledOwnerActivatesNoOtherWindow)
{
    // Visible and enabled, so it could be activated if the search went past the disabled owner.
    HWND other = makeFrame(1);
    HWND owner = makeFrame(2);
    HWND dlg = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "", WS_VISIBLE, 0, 0, 50, 50, owner, HWND_TOP, 3, nullptr,
                               nullptr);
    WinSetActiveWindow(HWND_DESKTOP, dlg);
    // Disabled by hand, as a modal loop would do, and still disabled when the dialog is hidden.
    WinEnableWindow(owner, FALSE);
    WinShowWindow(dlg, FALSE);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), NULLHANDLE);
    WinDestroyWindow(dlg);
    WinDestroyWindow(owner);
    WinDestroyWindow(other);
}

}  // namespace
