/*
 * Runs short GuiThread bodies that notify an owner window, then checks the end code, the record
 * and the errors that result. A thread's end reaches ownerProc as WM_GUITHREADENDED, which logs it
 * in endedMessages, while runtime errors go through recordError into errors. The tests must pump
 * the message queue before they look at the log, because the message is handled only when it is
 * dispatched. Both logs are globals, so SetUp empties them for each test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "gui/core/GuiApplication.h"
#include "gui/core/GuiErrors.h"
#include "gui/core/GuiMessages.h"
#include "gui/core/GuiThread.h"

namespace {

struct Ended {
    // Compared by address only; the tests do not read through it.
    GuiThreadRecord* record;
    USHORT code;
};
std::vector<Ended> endedMessages;
std::vector<std::string> errors;

void recordError(const GuiString& text) { errors.push_back(text.text()); }

MRESULT EXPENTRY ownerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_GUITHREADENDED) {
        // The record travels in mp1 and the end code in the low 16 bits of mp2.
        endedMessages.push_back({static_cast<GuiThreadRecord*>(PVOIDFROMMP(mp1)), SHORT1FROMMP(mp2)});
        GuiThread release(static_cast<GuiThreadRecord*>(PVOIDFROMMP(mp1)));
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class GuiThreadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        GuiApplication::instance().initNames("QLN131", "Quillon");
        ASSERT_TRUE(GuiApplication::instance().connect());
        WinRegisterClass(GuiApplication::instance().anchorBlock(), "TestOwner", ownerProc, 0, 0);
    }
    void SetUp() override {
        endedMessages.clear();
        errors.clear();
        setRuntimeErrorSink(recordError);
        owner_ = WinCreateWindow(HWND_OBJECT, "TestOwner", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
        ASSERT_NE(owner_, 0u);
    }
    void TearDown() override {
        // A test that destroys the owner itself sets owner_ to 0, so the window is not destroyed
        // twice.
        if (owner_) WinDestroyWindow(owner_);
        setRuntimeErrorSink(nullptr);
    }
    // Runs the owner's queue until a thread-ended message arrived.
    void pumpUntilEnded(size_t count) {
        // WinGetMsg waits while the queue is empty and returns FALSE on WM_QUIT, so the loop can
        // stop below count. Callers therefore assert the size before they index the log.
        QMSG qmsg;
        HAB hab = GuiApplication::instance().anchorBlock();
        while (endedMessages.size() < count && WinGetMsg(hab, &qmsg, 0, 0, 0)) WinDispatchMsg(hab, &qmsg);
    }
    HWND owner_ = 0;
};

// Atomic because the started threads increment it.
std::atomic<int> ran{0};
void returns(GuiThreadRecord*) { ++ran; }
void endsWithThree(GuiThreadRecord* record) {
    GuiThread self(record);
    self.end(3);
}

TEST_F(GuiThreadTest, ReturningThreadPostsEndCodeZero) {
    GuiThread thread;
    ASSERT_TRUE(thread.start(returns, 0, owner_));
    pumpUntilEnded(1);
    ASSERT_EQ(endedMessages.size(), 1u);
    EXPECT_EQ(endedMessages[0].code, 0);
    EXPECT_EQ(endedMessages[0].record, thread.record());
    EXPECT_FALSE(thread.isRunning());
    EXPECT_TRUE(thread.wait());
    EXPECT_TRUE(errors.empty());
}

TEST_F(GuiThreadTest, EndPostsItsCode) {
    GuiThread thread;
    ASSERT_TRUE(thread.start(endsWithThree, 0, owner_));
    pumpUntilEnded(1);
    ASSERT_EQ(endedMessages.size(), 1u);
    EXPECT_EQ(endedMessages[0].code, 3);
}

TEST_F(GuiThreadTest, OwnerDestroyedFirstGetsNothing) {
    GuiThread thread;
    WinDestroyWindow(owner_);
    HWND gone = owner_;
    owner_ = 0;
    ASSERT_TRUE(thread.start(returns, 0, gone));
    // The result of wait is not looked at; the polling loop after it makes sure the thread is over
    // before the queue is examined.
    thread.wait();
    while (thread.isRunning()) DosSleep(1);
    QMSG qmsg;
    EXPECT_FALSE(WinPeekMsg(GuiApplication::instance().anchorBlock(), &qmsg, 0, WM_GUITHREADENDED, WM_GUITHREADENDED,
                            PM_REMOVE));
    EXPECT_TRUE(endedMessages.empty());
}

TEST_F(GuiThreadTest, HandlesShareRecordsAndCompareByThread) {
    GuiThread empty1, empty2;
    EXPECT_TRUE(empty1 == empty2);
    GuiThread thread;
    ASSERT_TRUE(thread.start(returns, 0, owner_));
    GuiThread copy = thread;
    EXPECT_TRUE(copy == thread);
    EXPECT_FALSE(copy == empty1);
    // Lets the ended message be handled while the owner still exists, before TearDown destroys it.
    pumpUntilEnded(1);
}

TEST_F(GuiThreadTest, MisuseReportsErrorsSixAndSeven) {
    GuiThread empty;
    EXPECT_FALSE(empty.end(1));
    EXPECT_FALSE(empty.wait());
    EXPECT_FALSE(empty.suspend());
    GuiThread thread;
    ASSERT_TRUE(thread.start(returns, 0, owner_));
    EXPECT_FALSE(thread.start(returns, 0, owner_));
    pumpUntilEnded(1);
    // Three calls on the empty handle plus the second start make four errors, in call order.
    ASSERT_EQ(errors.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_NE(errors[i].find("Thread not started"), std::string::npos);
    EXPECT_NE(errors[3].find("Thread already started"), std::string::npos);
}

}  // namespace
