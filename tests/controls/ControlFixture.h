// One message queue for the whole test program, an owner window that
// records the notifications its controls send, and input helpers that go
// through the same path as host input.
#ifndef QUILLON_TEST_CONTROL_FIXTURE_H
#define QUILLON_TEST_CONTROL_FIXTURE_H

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "display/display_driver.h"
#include "os2.h"

// Gives control tests an owner window whose procedure logs WM_CONTROL, WM_COMMAND and WM_HELP,
// plus static helpers that create controls, inject input and read state back. The queue and window
// class are made once and shared by the suites that derive from the fixture, while the owner
// window and the emptied log belong to one test. The input helpers drain the queue after
// injecting, so a test may read the log straight after the call. The log and the WM_USER hook are
// statics because the owner procedure is a plain callback without a fixture object.
struct Notice {
    ULONG msg;
    USHORT id;
    USHORT code;
    MPARAM mp2;
    // What a drag notice's block named while it lived: the block is the
    // sender's and is gone once the notice has been answered.
    PRECORDCORE dragRecord = nullptr;
};

class ControlTest : public ::testing::Test {
protected:
    static constexpr const char* kOwnerClass = "ControlTestOwner";

    static void SetUpTestSuite() {
        // Runs again for each derived suite, but the statics are shared, so the first queue is
        // kept and the class is registered once.
        if (hab) return;
        hab = WinInitialize(0);
        hmq = WinCreateMsgQueue(hab, 0);
        WinRegisterClass(hab, kOwnerClass, ownerProc, 0, 0);
    }

    void SetUp() override {
        ASSERT_NE(hmq, 0u);
        notices().clear();
        onUser() = nullptr;
        owner = WinCreateWindow(HWND_DESKTOP, kOwnerClass, "owner", WS_VISIBLE, 100, 100, 400, 300, NULLHANDLE,
                                HWND_TOP, 1, nullptr, nullptr);
        ASSERT_NE(owner, 0u);
        WinSetActiveWindow(HWND_DESKTOP, owner);
        pump();
    }
    void TearDown() override {
        WinDestroyWindow(owner);
        pump();
    }

    HWND make(const char* cls, const char* text, ULONG style, USHORT id, LONG x = 10, LONG y = 10, LONG cx = 120,
              LONG cy = 30) {
        HWND h = WinCreateWindow(owner, cls, text, style | WS_VISIBLE, x, y, cx, cy, owner, HWND_BOTTOM, id, nullptr,
                                 nullptr);
        EXPECT_NE(h, 0u);
        return h;
    }

    static void pump() {
        QMSG m;
        while (WinPeekMsg(hab, &m, NULLHANDLE, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &m);
    }

    static POINTL centre(HWND h) {
        RECTL r{};
        WinQueryWindowRect(h, &r);
        // A control of 120 by 30 gives (60, 15) here, then mapped to the desktop, where injected
        // mouse input is placed.
        POINTL p{(r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2};
        WinMapWindowPoints(h, HWND_DESKTOP, &p, 1);
        return p;
    }
    static void mouse(POINTL p, pm::MouseAction a) {
        pm::input::mouse(p.x, p.y, 1, a, 0);
        pump();
    }
    static void click(HWND h) {
        mouse(centre(h), pm::MouseAction::Down);
        mouse(centre(h), pm::MouseAction::Up);
    }
    static void key(pm::VirtualKey vk) {
        pm::input::key(vk, true, 0);
        pm::input::key(vk, false, 0);
        pump();
    }

    static USHORT check(HWND h) { return SHORT1FROMMR(WinSendMsg(h, BM_QUERYCHECK, nullptr, nullptr)); }

    // Notifications the owner received, in order.
    static std::vector<Notice>& notices() {
        static std::vector<Notice> list;
        return list;
    }
    // Run on WM_USER posted to the owner (from inside modal loops).
    static std::function<void()>& onUser() {
        static std::function<void()> fn;
        return fn;
    }

    static MRESULT EXPENTRY ownerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
        switch (msg) {
        case WM_CONTROL:
        case WM_COMMAND:
        case WM_HELP:
            notices().push_back(Notice{msg, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1), mp2});
            // Commands and help requests share this case without a drag block, so the message and
            // code are tested before mp2 is cast.
            if (msg == WM_CONTROL && SHORT2FROMMP(mp1) == CN_INITDRAG && mp2)
                notices().back().dragRecord = static_cast<PCNRDRAGINIT>(mp2)->pRecord;
            return nullptr;
        case WM_PAINT: {
            RECTL r;
            HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &r);
            WinFillRect(hps, &r, SYSCLR_DIALOGBACKGROUND);
            WinEndPaint(hps);
            return nullptr;
        }
        case WM_USER:
            if (onUser()) {
                // Called through a copy, so the hook may clear or replace onUser() while it runs
                // without destroying the closure being executed.
                std::function<void()> fn = onUser();
                fn();
            }
            return nullptr;
        default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
        }
    }

    static inline HAB hab = 0;
    static inline HMQ hmq = 0;
    HWND owner = 0;
};

#endif
