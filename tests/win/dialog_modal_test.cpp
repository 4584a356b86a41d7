// Dialogs: loading from a template, WM_INITDLG, modal loops that nest and
// disable their owners, dismissal, the dialog keys, quitting inside a
// modal loop, and input to windows a modal dialog disabled.
#include "MessageRecorder.h"
#include "TemplateBuilder.h"
#include "display/display_driver.h"
#include "pmctrl.h"

using namespace wintest;

namespace {

constexpr uint16_t kItemA = 101, kItemB = 102, kItemC = 103;

// The tests script a dialog from inside its own modal loop. They register handlers for WM_USER
// messages with the Recorder, post the first one, and then call WinProcessDlg, which returns only
// once a handler, a key or a command has dismissed the dialog.
class Dialogs : public WinTest {
protected:
    // A dialog frame holding three recorder items, A and C tab stops.
    std::vector<uint8_t> threeItemTemplate(uint32_t frameStyle = FS_DLGBORDER)
    {
        TemplateItem root{WC_FRAME, "Dialog", frameStyle, 10, 10, 160, 80, 500, {}};
        root.children.push_back({kRecorderClass, "a", WS_VISIBLE | WS_TABSTOP | WS_GROUP, 4, 4, 40, 12, kItemA, {}});
        // Without WS_TABSTOP, so Tab from item A has to go straight to item C.
        root.children.push_back({kRecorderClass, "b", WS_VISIBLE, 50, 4, 40, 12, kItemB, {}});
        root.children.push_back({kRecorderClass, "c", WS_VISIBLE | WS_TABSTOP, 100, 4, 40, 12, kItemC, {}});
        return TemplateBuilder::build(root);
    }
    HWND makeOwnerFrame()
    {
        return WinCreateWindow(HWND_DESKTOP, WC_FRAME, "owner", WS_VISIBLE, 0, 0, 400, 300, NULLHANDLE, HWND_TOP, 1,
                               nullptr, nullptr);
    }
    static MRESULT EXPENTRY dialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
    {
        // Noted before the handler lookup, so the parameter is caught even when a test's handler
        // takes WM_INITDLG for itself.
        if (msg == WM_INITDLG)
            initParams = mp2;
        Recorder::Handler h;
        // A registered handler replaces the default processing: its answer is returned and
        // WinDefDlgProc does not see the message.
        if (Recorder::instance().handler(hwnd, msg, h))
            return h(hwnd, msg, mp1, mp2);
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
    // Static because a window procedure has no fixture object to reach. It keeps its value from
    // one dialog to the next until another WM_INITDLG overwrites it.
    static inline MPARAM initParams = nullptr;
};

TEST_F(Dialogs, TemplateItemsAreCreatedInOrderWithDialogUnits)
{
    auto bytes = threeItemTemplate();
    // Only the address counts: it has to come back unchanged as mp2 of WM_INITDLG.
    int marker;
    HWND dlg = WinCreateDlg(HWND_DESKTOP, NULLHANDLE, dialogProc, bytes.data(), &marker);
    ASSERT_NE(dlg, NULLHANDLE);
    EXPECT_EQ(initParams, &marker);
    HWND a = WinWindowFromID(dlg, kItemA), b = WinWindowFromID(dlg, kItemB), c = WinWindowFromID(dlg, kItemC);
    ASSERT_TRUE(a && b && c);
    // Template order is z-order from the top, so tabbing follows it.
    EXPECT_EQ(WinQueryWindow(dlg, QW_TOP), a);
    EXPECT_EQ(WinQueryWindow(a, QW_NEXT), b);
    EXPECT_EQ(WinQueryWindow(a, QW_OWNER), dlg);
    // Item b's position and size as the template gives them. They are mapped in place to pels, so
    // the comparison holds whatever size the dialog font has.
    POINTL units[2] = {{50, 4}, {40, 12}};
    WinMapDlgPoints(dlg, units, 2, TRUE);
    SWP swp;
    WinQueryWindowPos(b, &swp);
    EXPECT_EQ(swp.x, units[0].x);
    EXPECT_EQ(swp.y, units[0].y);
    EXPECT_EQ(swp.cx, units[1].x);
    EXPECT_EQ(swp.cy, units[1].y);
    char text[8];
    WinQueryDlgItemText(dlg, kItemB, sizeof text, text);
    EXPECT_STREQ(text, "b");
    // WM_INITDLG answered FALSE: the first tab item is to get the focus.
    EXPECT_EQ(HWND(uintptr_t(WinQueryWindowPtr(dlg, QWL_HWNDFOCUSSAVE))), a);
    WinDestroyWindow(dlg);
}

TEST_F(Dialogs, MalformedTemplatesAreRefused)
{
    auto bytes = threeItemTemplate();
    bytes[0] = 20;  // claims to end inside the item array
    // The high byte of the length: 20 + 0 * 256 gives 20, whatever length the builder had written.
    bytes[1] = 0;
    EXPECT_EQ(WinCreateDlg(HWND_DESKTOP, NULLHANDLE, dialogProc, bytes.data(), nullptr), NULLHANDLE);
    // WinGetLastError also resets the error, so each check has to follow its failing call
    // directly.
    EXPECT_EQ(ERRORIDERROR(WinGetLastError(hab)), PMERR_INVALID_TEMPLATE);
    EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, NULLHANDLE, dialogProc, NULLHANDLE, 64999, nullptr), NULLHANDLE);
    EXPECT_EQ(ERRORIDERROR(WinGetLastError(hab)), PMERR_RESOURCE_NOT_FOUND);
}

TEST_F(Dialogs, ModalLoopsNestAndDisableTheirOwners)
{
    HWND owner = makeOwnerFrame();
    auto bytes = threeItemTemplate();
    HWND outer = WinCreateDlg(HWND_DESKTOP, owner, dialogProc, bytes.data(), nullptr);
    // Owned by outer, which makes a chain: owner, outer, inner. Both dialogs come from the same
    // template and so have the same item ids; only the window handles tell them apart.
    HWND inner = WinCreateDlg(HWND_DESKTOP, outer, dialogProc, bytes.data(), nullptr);
    ASSERT_TRUE(outer && inner);
    // Each member starts with the opposite of what is expected below, or with 0 for the result, so
    // a handler that never ran makes the test fail.
    struct Seen {
        bool ownerEnabledInOuter = true, ownerEnabledInInner = true, outerEnabledInInner = true;
        bool outerEnabledAfterInner = false, ownerEnabledAfterInner = true;
        ULONG innerResult = 0;
    } seen;
    Recorder::instance().on(outer, WM_USER, [&](HWND h, ULONG, MPARAM, MPARAM) -> MRESULT {
        seen.ownerEnabledInOuter = WinIsWindowEnabled(owner);
        // Posted, not sent: the message has to wait in the queue until the inner loop retrieves
        // it. Sent, it would run the handler before WinProcessDlg had started, with outer not yet
        // disabled.
        WinPostMsg(inner, WM_USER + 1, nullptr, nullptr);
        // Blocks inside outer's handler until inner is dismissed with 22, so the lines after it
        // see the state between the two loops.
        seen.innerResult = WinProcessDlg(inner);
        seen.outerEnabledAfterInner = WinIsWindowEnabled(h);
        seen.ownerEnabledAfterInner = WinIsWindowEnabled(owner);
        WinDismissDlg(h, 11);
        return nullptr;
    });
    Recorder::instance().on(inner, WM_USER + 1, [&](HWND h, ULONG, MPARAM, MPARAM) -> MRESULT {
        seen.ownerEnabledInInner = WinIsWindowEnabled(owner);
        seen.outerEnabledInInner = WinIsWindowEnabled(outer);
        WinDismissDlg(h, 22);
        return nullptr;
    });
    // Queued before the loop starts, since nothing after WinProcessDlg runs until the dialog is
    // dismissed.
    WinPostMsg(outer, WM_USER, nullptr, nullptr);
    EXPECT_EQ(WinProcessDlg(outer), 11u);
    EXPECT_EQ(seen.innerResult, 22u);
    EXPECT_FALSE(seen.ownerEnabledInOuter);
    EXPECT_FALSE(seen.ownerEnabledInInner);
    EXPECT_FALSE(seen.outerEnabledInInner);
    EXPECT_TRUE(seen.outerEnabledAfterInner);
    // The end of the inner loop enables only inner's own owner, outer. The frame stays disabled
    // until outer is dismissed as well.
    EXPECT_FALSE(seen.ownerEnabledAfterInner);
    EXPECT_TRUE(WinIsWindowEnabled(owner));
    EXPECT_FALSE(WinIsWindowVisible(outer));  // dismissal hides
    EXPECT_TRUE(WinQueryWindowUShort(outer, QWS_FLAGS) & FF_DLGDISMISSED);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), owner);
    // Dismissal has only hidden the dialogs and ended their loops; the windows still exist and are
    // destroyed here, the owned one before its owner.
    WinDestroyWindow(inner);
    WinDestroyWindow(outer);
    WinDestroyWindow(owner);
}

TEST_F(Dialogs, TabEscapeAndCloseThroughTheInputSink)
{
    auto bytes = threeItemTemplate();
    HWND dlg = WinCreateDlg(HWND_DESKTOP, NULLHANDLE, dialogProc, bytes.data(), nullptr);
    HWND a = WinWindowFromID(dlg, kItemA), c = WinWindowFromID(dlg, kItemC);
    // The focus at the start of each of three stages. A stage notes the focus, presses a key and
    // posts the message for the next stage, which relies on the key having been handled by then.
    std::vector<HWND> focusSeen;
    Recorder::instance().on(dlg, WM_USER, [&](HWND h, ULONG, MPARAM, MPARAM) -> MRESULT {
        focusSeen.push_back(WinQueryFocus(HWND_DESKTOP));
        pm::input::key(pm::VirtualKey::Tab, true, 0);  // a -> c: b is no tab stop
        WinPostMsg(h, WM_USER + 1, nullptr, nullptr);
        return nullptr;
    });
    Recorder::instance().on(dlg, WM_USER + 1, [&](HWND, ULONG, MPARAM, MPARAM) -> MRESULT {
        focusSeen.push_back(WinQueryFocus(HWND_DESKTOP));
        pm::input::key(pm::VirtualKey::Tab, true, 0);  // c -> a, wrapping
        WinPostMsg(dlg, WM_USER + 2, nullptr, nullptr);
        return nullptr;
    });
    // The last stage posts nothing further: Esc itself has to end the loop with DID_CANCEL.
    Recorder::instance().on(dlg, WM_USER + 2, [&](HWND, ULONG, MPARAM, MPARAM) -> MRESULT {
        focusSeen.push_back(WinQueryFocus(HWND_DESKTOP));
        pm::input::key(pm::VirtualKey::Esc, true, 0);
        return nullptr;
    });
    WinPostMsg(dlg, WM_USER, nullptr, nullptr);
    EXPECT_EQ(WinProcessDlg(dlg), ULONG(DID_CANCEL));
    EXPECT_EQ(focusSeen, (std::vector<HWND>{a, c, a}));

    // The host close button: WM_CLOSE, then DID_CANCEL.
    WinSetWindowUShort(dlg, QWS_FLAGS, WinQueryWindowUShort(dlg, QWS_FLAGS) & ~FF_DLGDISMISSED);
    Recorder::instance().on(dlg, WM_USER, [&](HWND h, ULONG, MPARAM, MPARAM) -> MRESULT {
        pm::input::close(h);
        return nullptr;
    });
    // The same dialog can run a second loop because FF_DLGDISMISSED was cleared above; with the
    // flag still set it would count as dismissed already.
    WinPostMsg(dlg, WM_USER, nullptr, nullptr);
    EXPECT_EQ(WinProcessDlg(dlg), ULONG(DID_CANCEL));
    WinDestroyWindow(dlg);
}

TEST_F(Dialogs, EnterClicksTheDefaultButton)
{
    TemplateItem root{WC_FRAME, "Dialog", FS_DLGBORDER, 10, 10, 160, 80, 500, {}};
    // First in the template, so it gets the initial focus. As it is not a button, Enter has to
    // find the default button by itself.
    root.children.push_back({kRecorderClass, "", WS_VISIBLE | WS_TABSTOP, 4, 40, 40, 12, kItemA, {}});
    root.children.push_back({WC_BUTTON, "OK", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_DEFAULT, 4, 4, 40, 14,
                             DID_OK, {}});
    // A second push button without BS_DEFAULT. Were it clicked instead, the loop would return its
    // id, 77, and not DID_OK.
    root.children.push_back({WC_BUTTON, "Other", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 50, 4, 40, 14, 77, {}});
    auto bytes = TemplateBuilder::build(root);
    HWND dlg = WinCreateDlg(HWND_DESKTOP, NULLHANDLE, dialogProc, bytes.data(), nullptr);
    ASSERT_NE(dlg, NULLHANDLE);
    Recorder::instance().on(dlg, WM_USER, [&](HWND, ULONG, MPARAM, MPARAM) -> MRESULT {
        pm::input::key(pm::VirtualKey::Enter, true, 0);  // focus on the recorder item
        return nullptr;
    });
    WinPostMsg(dlg, WM_USER, nullptr, nullptr);
    EXPECT_EQ(WinProcessDlg(dlg), ULONG(DID_OK));
    WinDestroyWindow(dlg);
}

// A template may make its dialog of another class than a frame: the class's
// own procedure still sees what the dialog procedure passes on, down to
// WM_DESTROY, where such classes let go of what they hold.
TEST_F(Dialogs, ADialogOfAnotherClassKeepsItsClassProcedure)
{
    TemplateItem root{kRecorderClass, "Dialog", 0, 10, 10, 160, 80, 500, {}};
    root.children.push_back({kRecorderClass, "a", WS_VISIBLE, 4, 4, 40, 12, kItemA, {}});
    auto bytes = TemplateBuilder::build(root);
    // WinDefDlgProc serves as the dialog procedure directly, so whatever reaches the recorder
    // class's log has come through the default processing.
    HWND dlg = WinCreateDlg(HWND_DESKTOP, NULLHANDLE, WinDefDlgProc, bytes.data(), nullptr);
    ASSERT_NE(dlg, NULLHANDLE);
    // Drops what creation logged, leaving only the messages of the destruction.
    Recorder::instance().clear();
    WinDestroyWindow(dlg);
    bool destroyed = false;
    // The child is of the recorder class too and may log its own WM_DESTROY, so the window has to
    // match as well. The handle is only compared here, as the window is gone.
    for (const Logged& l : Recorder::instance().take())
        destroyed = destroyed || (l.hwnd == dlg && l.msg == WM_DESTROY);
    EXPECT_TRUE(destroyed);
}

// A message filter hook that answers TRUE keeps the message from being processed further. Only
// WM_QUIT in a dialog's loop is refused; the rest, such as the WM_COMMAND posted below, passes.
BOOL refuseQuit(HAB, PQMSG pqmsg, ULONG msgf)
{
    return pqmsg->msg == WM_QUIT && msgf == MSGF_DIALOGBOX;
}

TEST_F(Dialogs, QuitInsideAModalLoop)
{
    auto bytes = threeItemTemplate();
    HWND dlg = WinCreateDlg(HWND_DESKTOP, NULLHANDLE, dialogProc, bytes.data(), nullptr);
    // The filter hook refuses the quit: the dialog goes on.
    ASSERT_TRUE(WinSetHook(hab, HMQ_CURRENT, HK_MSGFILTER, reinterpret_cast<PFN>(refuseQuit), NULLHANDLE));
    WinPostQueueMsg(hmq, WM_QUIT, nullptr, nullptr);
    // Queued behind the quit. No handler is registered for it, so WinDefDlgProc dismisses the
    // dialog with the command's id. A result of 33 shows that the loop outlived the quit, which
    // would have given DID_CANCEL.
    WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(33), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
    EXPECT_EQ(WinProcessDlg(dlg), 33u);
    QMSG m;
    // The refused quit was used up, not left in the queue.
    EXPECT_FALSE(WinPeekMsg(hab, &m, NULLHANDLE, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    // Released before the second half: there no command follows the quit, so a hook that still
    // refused it would leave the loop waiting.
    WinReleaseHook(hab, HMQ_CURRENT, HK_MSGFILTER, reinterpret_cast<PFN>(refuseQuit), NULLHANDLE);

    // Allowed, it ends the loop and stays queued for the loops around it.
    WinSetWindowUShort(dlg, QWS_FLAGS, WinQueryWindowUShort(dlg, QWS_FLAGS) & ~FF_DLGDISMISSED);
    WinPostQueueMsg(hmq, WM_QUIT, nullptr, nullptr);
    EXPECT_EQ(WinProcessDlg(dlg), ULONG(DID_CANCEL));
    // PM_REMOVE takes the quit out again, so that it cannot end a later message loop on this
    // queue.
    EXPECT_TRUE(WinPeekMsg(hab, &m, NULLHANDLE, WM_QUIT, WM_QUIT, PM_REMOVE));
    WinDestroyWindow(dlg);
}

TEST_F(Dialogs, MouseInputSkipsWindowsUnderAModalDialog)
{
    HWND owner = makeOwnerFrame();
    // Covers 10 to 110 both ways in an owner at 0, 0, so the click at 50, 50 falls on it.
    HWND target = makeWindow(owner, WS_VISIBLE, 10, 10, 100, 100, 5);
    auto bytes = threeItemTemplate();
    HWND dlg = WinCreateDlg(HWND_DESKTOP, owner, dialogProc, bytes.data(), nullptr);
    // Moves the dialog clear of 50, 50; otherwise it could take the click itself and the test
    // would prove nothing.
    WinSetWindowPos(dlg, HWND_TOP, 300, 200, 90, 90, SWP_MOVE | SWP_SIZE);
    int clicksOnTarget = 0;
    Recorder::instance().on(target, WM_BUTTON1DOWN, [&](HWND, ULONG, MPARAM, MPARAM) -> MRESULT {
        ++clicksOnTarget;
        return MRFROMSHORT(TRUE);
    });
    Recorder::instance().on(dlg, WM_USER, [&](HWND h, ULONG, MPARAM, MPARAM) -> MRESULT {
        // Made from within the loop, as the owner is disabled only while the dialog is up.
        pm::input::mouse(50, 50, 1, pm::MouseAction::Click, 0);  // on the disabled owner
        WinPostMsg(h, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
        return nullptr;
    });
    WinPostMsg(dlg, WM_USER, nullptr, nullptr);
    EXPECT_EQ(WinProcessDlg(dlg), ULONG(DID_OK));
    EXPECT_EQ(clicksOnTarget, 0);
    // With the dialog gone, the same click arrives, in window coordinates.
    Recorder::instance().clear();
    // The clear above empties the log but leaves the handlers in place: the count below still
    // depends on the one registered for target.
    pm::input::mouse(50, 50, 1, pm::MouseAction::Click, 0);
    pump();
    EXPECT_EQ(clicksOnTarget, 1);
    auto log = Recorder::instance().take();
    for (const Logged& l : log)
        if (l.hwnd == target && l.msg == WM_BUTTON1DOWN) {
            // 50 less the target's offset of 10 gives 40, in both directions.
            EXPECT_EQ(SHORT1FROMMP(l.mp1), 40);
            EXPECT_EQ(SHORT2FROMMP(l.mp1), 40);
        }
    WinDestroyWindow(dlg);
    WinDestroyWindow(owner);
}

}  // namespace
