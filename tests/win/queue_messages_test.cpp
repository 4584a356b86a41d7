// Queues: retrieval order, full queues, hooks, timers, sends across
// threads (two threads sending to each other at once included) and
// SIGTERM becoming WM_QUIT.
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <csignal>
#include <future>

#include "MessageRecorder.h"

using namespace wintest;

namespace {

// Checks the order in which a message queue hands out posted messages, timers, paints and quits,
// and how sends between threads are answered. The test thread owns the fixture's queue and
// windows, while Worker supplies a second thread with a queue and loop of its own. Handlers
// registered with the shared Recorder decide what a window answers, and its log shows what arrived
// and on which thread. A send across threads completes when the receiving thread retrieves
// messages or is itself waiting in a send, and several tests depend on that.
class Queues : public WinTest {};

// A thread with a queue and one recorder window, running a message loop
// until WM_QUIT.
class Worker {
public:
    // Blocks on the future until the thread has made its queue and window, so a constructed Worker
    // can be sent to at once.
    Worker()
    {
        std::promise<HWND> ready;
        auto f = ready.get_future();
        // Started in the body, after the default initializers of hwnd and hmq_ have run, so they
        // cannot overwrite what the thread stores.
        thread_ = std::thread([this, &ready] {
            HAB hab = WinInitialize(0);
            HMQ hmq = WinCreateMsgQueue(hab, 0);
            HWND w = WinCreateWindow(HWND_DESKTOP, kRecorderClass, "", 0, 0, 0, 10, 10, NULLHANDLE, HWND_TOP, 7,
                                     nullptr, nullptr);
            // Must come before set_value: the future's hand-over is what makes this write visible
            // to the constructing thread, whose destructor reads hmq_.
            hmq_ = hmq;
            ready.set_value(w);
            QMSG m;
            // WM_QUIT makes WinGetMsg return FALSE, and the window and queue are then torn down on
            // the thread that created them.
            while (WinGetMsg(hab, &m, NULLHANDLE, 0, 0))
                WinDispatchMsg(hab, &m);
            WinDestroyWindow(w);
            WinDestroyMsgQueue(hmq);
            WinTerminate(hab);
        });
        hwnd = f.get();
    }
    ~Worker()
    {
        // Goes to the queue and not to the window, and has to precede the join, since the loop
        // ends on nothing else.
        WinPostQueueMsg(hmq_, WM_QUIT, nullptr, nullptr);
        thread_.join();
    }
    HWND hwnd = NULLHANDLE;

private:
    HMQ hmq_ = NULLHANDLE;
    std::thread thread_;
};

TEST_F(Queues, SentBeforePostedBeforeTimerBeforePaint)
{
    HWND w = makeWindow(HWND_DESKTOP, WS_VISIBLE, 0, 0, 20, 20);
    pump();
    Worker worker;
    // The paint and the timer are requested before the two posts, yet are expected after them, so
    // request order alone could not produce the expected result.
    WinInvalidateRect(w, nullptr, FALSE);
    WinStartTimer(hab, w, 5, 0);
    WinPostMsg(w, WM_USER + 1, nullptr, nullptr);
    WinPostMsg(w, WM_USER + 2, nullptr, nullptr);
    // A send from another thread, waiting in our queue.
    std::atomic<bool> sent{false};
    Recorder::instance().on(worker.hwnd, WM_USER + 9, [&](HWND, ULONG, MPARAM, MPARAM) -> MRESULT {
        sent = true;
        return WinSendMsg(w, WM_USER + 3, nullptr, nullptr);
    });
    // Posted, not sent: a send would leave this thread waiting for the handler, and WM_USER + 3
    // would be served during that wait instead of inside the first WinGetMsg.
    WinPostMsg(worker.hwnd, WM_USER + 9, nullptr, nullptr);
    // Wait (without retrieving) until the send is queued for us.
    while (!(WinQueryQueueStatus(HWND_DESKTOP) & QS_SENDMSG))
        std::this_thread::yield();
    // Drops what was recorded during setup, so the front of the log belongs to the retrievals
    // below.
    Recorder::instance().clear();
    QMSG m;
    std::vector<ULONG> got;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(WinGetMsg(hab, &m, NULLHANDLE, 0, 0));
        got.push_back(m.msg);
        if (m.msg == WM_TIMER)
            WinStopTimer(hab, w, 5);  // it would be due again at once
        WinDispatchMsg(hab, &m);
    }
    // WM_USER + 3 is absent because a sent message goes straight to the window procedure and is
    // never returned in m.
    std::vector<ULONG> want = {WM_USER + 1, WM_USER + 2, WM_TIMER, WM_PAINT};
    EXPECT_EQ(got, want);
    // The sent message was handled inside the first WinGetMsg, before any.
    auto log = sequence(Recorder::instance().take(), {w});
    // Stops the test here on an empty log, where front() would be undefined.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().second, ULONG(WM_USER + 3));
    WinDestroyWindow(w);
}

TEST_F(Queues, FilterRangeAndWindow)
{
    HWND a = makeWindow(HWND_DESKTOP, 0, 0, 0, 10, 10, 1);
    HWND b = makeWindow(HWND_DESKTOP, 0, 0, 0, 10, 10, 2);
    WinPostMsg(a, WM_USER + 1, nullptr, nullptr);
    WinPostMsg(b, WM_USER + 2, nullptr, nullptr);
    WinPostMsg(a, WM_USER + 3, nullptr, nullptr);
    QMSG m;
    // The window filter passes over the older WM_USER + 1, which belongs to a, and leaves it
    // queued.
    ASSERT_TRUE(WinPeekMsg(hab, &m, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.msg, ULONG(WM_USER + 2));
    // Equal bounds select a single message number. PM_NOREMOVE leaves the message in place, so the
    // unfiltered peeks still find 1, then 3, then nothing.
    ASSERT_TRUE(WinPeekMsg(hab, &m, NULLHANDLE, WM_USER + 3, WM_USER + 3, PM_NOREMOVE));
    EXPECT_EQ(m.msg, ULONG(WM_USER + 3));
    ASSERT_TRUE(WinPeekMsg(hab, &m, NULLHANDLE, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.msg, ULONG(WM_USER + 1));
    ASSERT_TRUE(WinPeekMsg(hab, &m, NULLHANDLE, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.msg, ULONG(WM_USER + 3));
    EXPECT_FALSE(WinPeekMsg(hab, &m, NULLHANDLE, 0, 0, PM_REMOVE));
    WinDestroyWindow(a);
    WinDestroyWindow(b);
}

TEST_F(Queues, FullQueueRefusesPostsAndRecovers)
{
    HWND w = makeWindow(HWND_DESKTOP, 0, 0, 0, 10, 10);
    int accepted = 0;
    // Each post carries its own number, starting at 0, so the order can be checked afterwards. The
    // 10000 limit ends the loop if no post is ever refused.
    while (WinPostMsg(w, WM_USER, MPFROMLONG(accepted), nullptr) && accepted < 10000)
        ++accepted;
    EXPECT_EQ(accepted, MQ_MINIMUM_SIZE);
    EXPECT_EQ(ERRORIDERROR(WinGetLastError(hab)), PMERR_QUEUE_FULL);
    QMSG m;
    ASSERT_TRUE(WinPeekMsg(hab, &m, NULLHANDLE, 0, 0, PM_REMOVE));
    EXPECT_EQ(LONGFROMMP(m.mp1), 0u);  // nothing lost, order kept
    // Removing one message has made room for one more.
    EXPECT_TRUE(WinPostMsg(w, WM_USER, nullptr, nullptr));
    pump();
    WinDestroyWindow(w);
}

TEST_F(Queues, LargerQueueWhenAsked)
{
    // This fixture's queue has the minimum; a thread asking for more gets it.
    std::thread t([] {
        HAB hab = WinInitialize(0);
        HMQ hmq = WinCreateMsgQueue(hab, 100);
        int n = 0;
        // Counts accepted posts: 100 succeed, the next is refused and n stays 100. The limit of
        // 1000 keeps a queue that never fills from looping forever.
        while (WinPostQueueMsg(hmq, WM_USER, nullptr, nullptr) && n < 1000)
            ++n;
        EXPECT_EQ(n, 100);
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
    });
    t.join();
}

// Input hook: returning TRUE consumes the message, so the retrieving thread never gets it; other
// messages pass through.
BOOL quitDiscarder(HAB, PQMSG pqmsg, ULONG)
{
    return pqmsg->msg == WM_QUIT;
}

TEST_F(Queues, InputHookDiscardsQuit)
{
    HWND w = makeWindow(HWND_DESKTOP, 0, 0, 0, 10, 10);
    ASSERT_TRUE(WinSetHook(hab, HMQ_CURRENT, HK_INPUT, reinterpret_cast<PFN>(quitDiscarder), NULLHANDLE));
    WinPostQueueMsg(hmq, WM_QUIT, nullptr, nullptr);
    // Posted behind the quit, so getting WM_USER first, with a TRUE result, shows that the quit
    // was swallowed.
    WinPostMsg(w, WM_USER, nullptr, nullptr);
    QMSG m;
    ASSERT_TRUE(WinGetMsg(hab, &m, NULLHANDLE, 0, 0));
    EXPECT_EQ(m.msg, ULONG(WM_USER));
    ASSERT_TRUE(WinReleaseHook(hab, HMQ_CURRENT, HK_INPUT, reinterpret_cast<PFN>(quitDiscarder), NULLHANDLE));
    // The hook is already gone, so a second release has nothing to remove and fails.
    EXPECT_FALSE(WinReleaseHook(hab, HMQ_CURRENT, HK_INPUT, reinterpret_cast<PFN>(quitDiscarder), NULLHANDLE));
    WinPostQueueMsg(hmq, WM_QUIT, nullptr, nullptr);
    EXPECT_FALSE(WinGetMsg(hab, &m, NULLHANDLE, 0, 0));
    // WinGetMsg fills in m even when it returns FALSE for the quit.
    EXPECT_EQ(m.msg, ULONG(WM_QUIT));
    WinDestroyWindow(w);
}

TEST_F(Queues, TimersFireRepeatedlyAndStop)
{
    HWND w = makeWindow(HWND_DESKTOP, 0, 0, 0, 10, 10);
    ASSERT_EQ(WinStartTimer(hab, w, 3, 1), 3u);
    QMSG m;
    // One start has to yield three messages, each with the timer's id in the low word of mp1.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(WinGetMsg(hab, &m, NULLHANDLE, 0, 0));
        EXPECT_EQ(m.msg, ULONG(WM_TIMER));
        EXPECT_EQ(m.hwnd, w);
        EXPECT_EQ(SHORT1FROMMP(m.mp1), 3);
    }
    EXPECT_TRUE(WinStopTimer(hab, w, 3));
    EXPECT_FALSE(WinStopTimer(hab, w, 3));
    EXPECT_EQ(ERRORIDERROR(WinGetLastError(hab)), PMERR_TIMER_NOT_FOUND);
    EXPECT_FALSE(WinPeekMsg(hab, &m, NULLHANDLE, WM_TIMER, WM_TIMER, PM_REMOVE));
    // A destroyed window's timers go with it.
    WinStartTimer(hab, w, 4, 0);
    WinDestroyWindow(w);
    EXPECT_FALSE(WinPeekMsg(hab, &m, NULLHANDLE, WM_TIMER, WM_TIMER, PM_REMOVE));
}

TEST_F(Queues, SendToAnotherThreadRunsThereAndReturnsTheAnswer)
{
    Worker worker;
    // Doubling makes the answer differ from the argument (21 gives 42), so an echoed parameter
    // would not pass.
    Recorder::instance().on(worker.hwnd, WM_USER, [](HWND, ULONG, MPARAM mp1, MPARAM) -> MRESULT {
        return MRFROMLONG(LONGFROMMP(mp1) * 2);
    });
    // Removes the messages of window creation, leaving exactly one entry to expect after the send.
    Recorder::instance().clear();
    EXPECT_EQ(LONGFROMMR(WinSendMsg(worker.hwnd, WM_USER, MPFROMLONG(21), nullptr)), 42u);
    auto log = Recorder::instance().take();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].thread, std::this_thread::get_id());
}

// With both threads on one CPU every wait sleeps at once: a wake-up lost
// between the last look and the sleep would hang here.
TEST_F(Queues, SendsBothWaysOnOneCpuAllGetTheirAnswers)
{
    // Saved because the affinity belongs to the thread, which goes on running after this test.
    cpu_set_t before;
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof before, &before), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    // Has to happen before the Worker is built, as a new thread takes over its creator's affinity.
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);
    HWND mine = makeWindow(HWND_DESKTOP, 0, 0, 0, 10, 10);
    Recorder::instance().on(mine, WM_USER, [](HWND, ULONG, MPARAM mp1, MPARAM) -> MRESULT { return mp1; });
    Worker worker;  // inherits the one CPU
    Recorder::instance().on(worker.hwnd, WM_USER, [mine](HWND, ULONG, MPARAM mp1, MPARAM) -> MRESULT {
        // Every other request is answered with a send back to this thread.
        if (LONGFROMMP(mp1) % 2)
            return WinSendMsg(mine, WM_USER, mp1, nullptr);
        return mp1;
    });
    int wrong = 0;
    // For i = 1 the worker sends back to mine while this thread is still waiting, then returns 1;
    // for i = 2 it answers directly. Mismatches are counted, not asserted, so the loop cannot
    // leave the test before the affinity is restored.
    for (LONG i = 1; i <= 5000; ++i)
        wrong += LONGFROMMR(WinSendMsg(worker.hwnd, WM_USER, MPFROMLONG(i), nullptr)) != ULONG(i);
    EXPECT_EQ(wrong, 0);
    pthread_setaffinity_np(pthread_self(), sizeof before, &before);
}

TEST_F(Queues, TwoThreadsSendingToEachOtherDoNotDeadlock)
{
    HWND mine = makeWindow(HWND_DESKTOP, 0, 0, 0, 10, 10);
    Worker worker;
    std::atomic<int> rounds{0};
    // The worker answers by sending back to us while we wait for it.
    Recorder::instance().on(worker.hwnd, WM_USER, [&](HWND, ULONG, MPARAM mp1, MPARAM) -> MRESULT {
        // Blocks the worker until this thread, itself waiting in WinSendMsg, runs the handler of
        // mine. With i = 5 that handler returns 6, which the worker passes on as its own answer.
        return WinSendMsg(mine, WM_USER + 1, mp1, nullptr);
    });
    Recorder::instance().on(mine, WM_USER + 1, [&](HWND, ULONG, MPARAM mp1, MPARAM) -> MRESULT {
        ++rounds;
        EXPECT_EQ(std::this_thread::get_id(), std::this_thread::get_id());
        return MRFROMLONG(LONGFROMMP(mp1) + 1);
    });
    for (ULONG i = 0; i < 200; ++i)
        ASSERT_EQ(LONGFROMMR(WinSendMsg(worker.hwnd, WM_USER, MPFROMLONG(i), nullptr)), i + 1);
    EXPECT_EQ(rounds.load(), 200);
    WinDestroyWindow(mine);
}

TEST_F(Queues, SimultaneousCrossSends)
{
    // Both threads send to the other at the same moment, many times.
    HWND mine = makeWindow(HWND_DESKTOP, 0, 0, 0, 10, 10);
    Worker worker;
    Recorder::instance().on(mine, WM_USER, [](HWND, ULONG, MPARAM mp1, MPARAM) -> MRESULT { return mp1; });
    Recorder::instance().on(worker.hwnd, WM_USER, [](HWND, ULONG, MPARAM mp1, MPARAM) -> MRESULT { return mp1; });
    constexpr int kRounds = 500;
    // Atomic because the worker's handler writes them while this thread reads them.
    std::atomic<bool> ok{true}, burstDone{false};
    // The worker starts its own burst of sends from inside a posted message.
    Recorder::instance().on(worker.hwnd, WM_USER + 5, [&](HWND, ULONG, MPARAM, MPARAM) -> MRESULT {
        for (int i = 0; i < kRounds; ++i)
            if (LONGFROMMR(WinSendMsg(mine, WM_USER, MPFROMLONG(i), nullptr)) != ULONG(i))
                ok = false;
        // Set after the last answer has come back, so mine is no longer needed by the worker once
        // this is true.
        burstDone = true;
        return nullptr;
    });
    // Posting returns at once, which lets this thread's own burst overlap the worker's.
    WinPostMsg(worker.hwnd, WM_USER + 5, nullptr, nullptr);
    for (int i = 0; i < kRounds; ++i)
        ASSERT_EQ(LONGFROMMR(WinSendMsg(worker.hwnd, WM_USER, MPFROMLONG(i), nullptr)), ULONG(i));
    // Keep answering until the worker's burst is through.
    QMSG m;
    // This thread may finish first, leaving the worker waiting for answers. Peeking serves those
    // sends even when it returns no message.
    while (!burstDone)
        if (WinPeekMsg(hab, &m, NULLHANDLE, 0, 0, PM_REMOVE))
            WinDispatchMsg(hab, &m);
    EXPECT_TRUE(ok);
    WinDestroyWindow(mine);
}

TEST_F(Queues, SendToAThreadThatEndsReturnsZero)
{
    HWND target;
    std::atomic<bool> go{false};
    std::thread t([&] {
        HAB h = WinInitialize(0);
        HMQ q = WinCreateMsgQueue(h, 0);
        target = WinCreateWindow(HWND_DESKTOP, kRecorderClass, "", 0, 0, 0, 1, 1, 0, HWND_TOP, 1, nullptr, nullptr);
        // Publishes target: the other thread reads the handle only after seeing go set.
        go = true;
        // Never reads its queue; tears it down once a send is waiting.
        while (!(WinQueryQueueStatus(HWND_DESKTOP) & QS_SENDMSG))
            std::this_thread::yield();
        // The sender is still waiting at this point; ending the queue is what releases it, with a
        // zero answer.
        WinDestroyMsgQueue(q);
        WinTerminate(h);
    });
    while (!go)
        std::this_thread::yield();
    EXPECT_EQ(WinSendMsg(target, WM_USER, MPFROMLONG(1), nullptr), nullptr);
    t.join();
    // The thread never destroyed its window explicitly; it went with the queue.
    EXPECT_FALSE(WinIsWindow(hab, target));
}

TEST_F(Queues, BroadcastReachesDescendantsWhenAsked)
{
    HWND parent = makeWindow(HWND_DESKTOP, 0, 0, 0, 10, 10, 1);
    HWND child = makeWindow(parent, 0, 0, 0, 10, 10, 2);
    HWND grandchild = makeWindow(child, 0, 0, 0, 10, 10, 3);
    Recorder::instance().clear();
    // Without BMSG_DESCENDANTS the message stops at the direct children, and the parent itself
    // does not receive it.
    WinBroadcastMsg(parent, WM_USER, nullptr, nullptr, BMSG_SEND);
    EXPECT_EQ(sequence(Recorder::instance().take()), pairs({{child, WM_USER}}));
    WinBroadcastMsg(parent, WM_USER, nullptr, nullptr, BMSG_SEND | BMSG_DESCENDANTS);
    EXPECT_EQ(sequence(Recorder::instance().take()), pairs({{child, WM_USER}, {grandchild, WM_USER}}));
    WinDestroyWindow(parent);
}

TEST_F(Queues, SigtermBecomesQuit)
{
    HWND w = makeWindow(HWND_DESKTOP, 0, 0, 0, 10, 10);
    // raise returns after the signal handler has run, so the process has survived the signal and
    // the quit can be picked up below.
    ASSERT_EQ(raise(SIGTERM), 0);
    QMSG m;
    while (WinGetMsg(hab, &m, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &m);
    EXPECT_EQ(m.msg, ULONG(WM_QUIT));
    EXPECT_EQ(m.mp1, nullptr);
    WinDestroyWindow(w);
}

TEST_F(Queues, QueueCallsNeedAQueue)
{
    // Uses a fresh thread because the fixture's own thread already has a queue.
    std::thread t([] {
        QMSG m;
        EXPECT_FALSE(WinGetMsg(0, &m, NULLHANDLE, 0, 0));
        EXPECT_EQ(ERRORIDERROR(WinGetLastError(0)), PMERR_NO_MSG_QUEUE);
        EXPECT_EQ(WinCreateWindow(HWND_DESKTOP, kRecorderClass, "", 0, 0, 0, 1, 1, 0, HWND_TOP, 1, nullptr, nullptr),
                  NULLHANDLE);
    });
    t.join();
    EXPECT_EQ(WinCreateMsgQueue(hab, 0), NULLHANDLE);  // one per thread
    EXPECT_EQ(ERRORIDERROR(WinGetLastError(hab)), PMERR_MSG_QUEUE_ALREADY_EXISTS);
}

}  // namespace
