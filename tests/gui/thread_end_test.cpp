// A worker's end against its owner: the last handle released while the
// worker runs its end sequence, and an owner that waits for workers which
// are waiting on it.
#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <vector>

#include "gui/core/GuiApplication.h"
#include "gui/core/GuiThread.h"

namespace {

constexpr ULONG WM_TESTPING = WM_USER + 1;
constexpr ULONG LongLimitMs = 60000;

HWND pingTarget = 0;
std::atomic<int> pings{0};
std::atomic<bool> released{false};

MRESULT EXPENTRY targetProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // A send from another thread runs here on the thread that owns the window, and only when that
    // thread serves its messages. Until then the sender stays blocked.
    if (msg == WM_TESTPING) return MRFROMLONG(++pings);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void returnsAtOnce(GuiThreadRecord*) {}
void sendsThreeTimes(GuiThreadRecord*) {
    for (int i = 0; i < 3; ++i) WinSendMsg(pingTarget, WM_TESTPING, 0, 0);
}
// Keeps its worker running for as long as a test needs it, until released turns true.
void waitsForRelease(GuiThreadRecord*) {
    while (!released) sched_yield();
}

class GuiThreadEndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        GuiApplication::instance().initNames("QLN131", "Quillon");
        ASSERT_TRUE(GuiApplication::instance().connect());
        WinRegisterClass(GuiApplication::instance().anchorBlock(), "PingTarget", targetProc, 0, 0);
        // Created on the test's thread, so that thread has to answer the pings.
        pingTarget = WinCreateWindow(HWND_OBJECT, "PingTarget", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
        ASSERT_NE(pingTarget, 0u);
    }
};

// The handle goes the moment the record says ended, while the worker
// still has its queue and connection to take down.
TEST_F(GuiThreadEndTest, LastHandleReleasedAsTheWorkerEndsFreesTheRecordSafely) {
    size_t before = GuiThread::registeredCount();
    std::vector<TID> workers;
    // Many rounds, because the overlap between the handle's release and the worker's end lasts
    // only a moment.
    for (int i = 0; i < 200; ++i) {
        GuiThread thread;
        ASSERT_TRUE(thread.start(returnsAtOnce, 0, NULLHANDLE));
        workers.push_back(thread.threadId());
        while (thread.isRunning()) sched_yield();
    }
    // The handles are gone, so the workers are awaited by thread id. Only after their full end can
    // the count be compared.
    for (TID tid : workers) DosWaitThread(&tid, DCWW_WAIT);
    EXPECT_EQ(GuiThread::registeredCount(), before);
}

TEST_F(GuiThreadEndTest, WaitServingAnswersTheSendsOfTheWorkersItWaitsFor) {
    pings = 0;
    GuiThread first, second;
    ASSERT_TRUE(first.start(sendsThreeTimes, 0, NULLHANDLE));
    ASSERT_TRUE(second.start(sendsThreeTimes, 0, NULLHANDLE));
    EXPECT_TRUE(GuiThread::waitServing({&first, &second}, LongLimitMs));
    // Two workers with three sends each. An owner that waited without serving messages would leave
    // both stuck in their first send.
    EXPECT_EQ(pings, 6);
    EXPECT_FALSE(first.isRunning());
    EXPECT_FALSE(second.isRunning());
}

TEST_F(GuiThreadEndTest, WaitServingOnAWorkerThatGoesOnAnswersFalseAtItsLimit) {
    released = false;
    GuiThread busy;
    ASSERT_TRUE(busy.start(waitsForRelease, 0, NULLHANDLE));
    GuiThread empty;
    // A limit of 0 answers at once, and busy is still running. The object that was never started
    // does not hold up the wait, as the next call shows.
    EXPECT_FALSE(GuiThread::waitServing({&busy, &empty}, 0));
    // Has to come before the second wait, which would otherwise run to its limit.
    released = true;
    EXPECT_TRUE(GuiThread::waitServing({&busy, &empty}, LongLimitMs));
    EXPECT_TRUE(GuiThread::waitServing({&busy}, 0)) << "an ended worker stays ended";
}

}  // namespace
