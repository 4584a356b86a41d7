// Automation input is aimed when the input before it has been handled: a
// click that follows typed text finds the button the text enabled, even
// when the character is still being handled as the click arrives.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "os2.h"
#include "display/automation_internal.h"
#include "display/display_driver.h"
#include "win/WinInternal.h"

namespace {

constexpr ULONG kButtonId = 7;
constexpr ULONG WM_SLOWWORK = WM_USER + 1;

std::atomic<bool> gInCharHandler{false};
std::atomic<bool> gClickAnswered{false};
std::atomic<int> gCommands{0};
HWND gButton = NULLHANDLE;
HWND gWorker = NULLHANDLE;

// The character's handler asks another thread for work and enables the
// button when the answer comes back.
MRESULT EXPENTRY typingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_CHAR:
        if (!(SHORT1FROMMP(mp1) & KC_KEYUP)) {
            gInCharHandler = true;
            WinSendMsg(gWorker, WM_SLOWWORK, nullptr, nullptr);
            WinEnableWindow(gButton, TRUE);
        }
        return MRESULT(TRUE);
    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == kButtonId)
            ++gCommands;
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The other thread answers once the user-interface thread has run a task
// of the automation server while it waited for the answer.
MRESULT EXPENTRY workerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg != WM_SLOWWORK)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    pm::win::Queue* ui = pm::win::uiQueue();
    bool sawTask = false;
    for (;;) {
        bool pending = ui->uiTaskCount.load() != 0;
        if (pending)
            sawTask = true;
        else if (sawTask || gClickAnswered)
            return nullptr;
        std::this_thread::yield();
    }
}

std::string request(const std::string& line) { return pm::automation::answerRequest(line); }

TEST(AutomationInputOrder, AClickAfterTypingFindsTheButtonTheTypingEnabled)
{
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    ASSERT_TRUE(WinRegisterClass(hab, "TypingTarget", typingProc, 0, 0));

    std::atomic<bool> workerReady{false}, workerStop{false};
    std::thread worker([&] {
        HAB whab = WinInitialize(0);
        HMQ whmq = WinCreateMsgQueue(whab, 0);
        WinRegisterClass(whab, "SlowWorker", workerProc, 0, 0);
        gWorker = WinCreateWindow(HWND_OBJECT, "SlowWorker", "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 1, nullptr,
                                  nullptr);
        workerReady = true;
        QMSG m;
        while (!workerStop) {
            if (WinPeekMsg(whab, &m, NULLHANDLE, 0, 0, PM_REMOVE))
                WinDispatchMsg(whab, &m);
            else
                WinWaitMsg(whab, 0, 0);
        }
        WinDestroyWindow(gWorker);
        WinDestroyMsgQueue(whmq);
        WinTerminate(whab);
    });
    while (!workerReady)
        std::this_thread::yield();

    HWND frame = WinCreateWindow(HWND_DESKTOP, "TypingTarget", "typing", WS_VISIBLE, 100, 100, 300, 200, NULLHANDLE,
                                 HWND_TOP, 1, nullptr, nullptr);
    gButton = WinCreateWindow(frame, WC_BUTTON, "Add", WS_VISIBLE | WS_DISABLED | BS_PUSHBUTTON, 10, 10, 80, 30,
                              frame, HWND_TOP, kButtonId, nullptr, nullptr);
    WinSetFocus(HWND_DESKTOP, frame);

    std::atomic<bool> clientDone{false};
    std::string typed, clicked, idle;
    std::thread client([&] {
        typed = request(R"({"op":"key","text":"x"})");
        while (!gInCharHandler)
            std::this_thread::yield();
        clicked = request(R"({"op":"click","hwnd":)" + std::to_string((unsigned long long)gButton) + "}");
        gClickAnswered = true;
        idle = request(R"({"op":"idle","timeout_ms":30000})");
        clientDone = true;
        WinPostMsg(frame, WM_NULL, nullptr, nullptr);
    });

    QMSG m;
    while (!clientDone) {
        if (WinPeekMsg(hab, &m, NULLHANDLE, 0, 0, PM_REMOVE))
            WinDispatchMsg(hab, &m);
        else
            WinWaitMsg(hab, 0, 0);
    }
    client.join();
    workerStop = true;
    WinPostMsg(gWorker, WM_NULL, nullptr, nullptr);
    worker.join();

    EXPECT_EQ(typed, R"({"ok":true})");
    EXPECT_EQ(clicked, R"({"ok":true})");
    EXPECT_EQ(idle, R"({"ok":true})");
    EXPECT_EQ(gCommands.load(), 1) << "the click did not reach the enabled button";

    WinDestroyWindow(frame);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
}

}  // namespace
