// Cross-thread sends through the senders' own channels: which thread
// answers and with what, chains of sends through three threads, more
// senders than a queue keeps channels for, queues and windows going away
// under senders, the queue status while a send waits, and modal loops
// run from inside a send.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "MessageRecorder.h"
#include "TemplateBuilder.h"
#include "display/display_driver.h"
#include "pmctrl.h"

using namespace wintest;

namespace {

constexpr ULONG kAsk = WM_USER + 40;   // answered with a value naming request and answerer
constexpr ULONG kHop = WM_USER + 41;   // mp1: hops still to go
constexpr ULONG kRun = WM_USER + 42;   // mp1: std::function<MRESULT()>* run by the receiver
constexpr ULONG kStop = WM_USER + 43;

using Task = std::function<MRESULT()>;

// A case that deadlocks fails the run instead of stalling it.
class Watchdog {
public:
    explicit Watchdog(const char* what, int seconds = 120)
        : thread_([this, what, seconds] {
              std::unique_lock l(m_);
              if (!cv_.wait_for(l, std::chrono::seconds(seconds), [&] { return done_; })) {
                  fprintf(stderr, "no progress for %d s: %s\n", seconds, what);
                  std::abort();
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard g(m_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

MRESULT runTask(HWND, ULONG, MPARAM mp1, MPARAM) { return (*static_cast<Task*>(mp1))(); }

// A thread with a queue and one recorder window, in a message loop until
// WM_QUIT or until its queue is gone. kRun runs a task on it.
class Peer {
public:
    Peer()
    {
        std::promise<void> ready;
        auto f = ready.get_future();
        thread_ = std::thread([this, &ready] {
            HAB hab = WinInitialize(0);
            hmq = WinCreateMsgQueue(hab, 0);
            id = std::this_thread::get_id();
            hwnd = WinCreateWindow(HWND_DESKTOP, kRecorderClass, "", 0, 0, 0, 10, 10, NULLHANDLE, HWND_TOP, 7,
                                   nullptr, nullptr);
            Recorder::instance().on(hwnd, kRun, runTask);
            ready.set_value();
            QMSG m;
            while (WinGetMsg(hab, &m, NULLHANDLE, 0, 0))
                WinDispatchMsg(hab, &m);
            if (WinIsWindow(hab, hwnd))
                WinDestroyWindow(hwnd);
            WinDestroyMsgQueue(hmq);
            WinTerminate(hab);
        });
        f.get();
    }
    ~Peer()
    {
        WinPostQueueMsg(hmq, WM_QUIT, nullptr, nullptr);
        thread_.join();
    }
    // Runs fn on this peer's thread, inside a send from the caller.
    MRESULT run(Task fn) { return WinSendMsg(hwnd, kRun, &fn, nullptr); }

    HWND hwnd = NULLHANDLE;
    HMQ hmq = NULLHANDLE;
    std::thread::id id;

private:
    std::thread thread_;
};

// Runs fn on a new thread that has a queue (no window, no loop).
std::thread withQueue(std::function<void()> fn)
{
    return std::thread([fn = std::move(fn)] {
        HAB hab = WinInitialize(0);
        HMQ hmq = WinCreateMsgQueue(hab, 0);
        fn();
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
    });
}

class Channels : public WinTest {
protected:
    void TearDown() override
    {
        Recorder::instance().clearHandlers();
        WinTest::TearDown();
    }
};

// ---- Which thread answers, with which value -----------------------------------

struct Senders {
    const char* name;
    bool fromTestThread;  // the user-interface queue
    int workers;          // threads with queues of their own, sending at once
};

class AlternatingTargets : public Channels, public ::testing::WithParamInterface<Senders> {};

TEST_P(AlternatingTargets, EachAnswerComesFromTheTargetsThread)
{
    Watchdog dog("alternating sends");
    Peer peers[3];
    std::atomic<int> wrongThread{0};
    for (int i = 0; i < 3; ++i) {
        Recorder::instance().on(peers[i].hwnd, kAsk, [&, i](HWND, ULONG, MPARAM mp1, MPARAM) {
            if (std::this_thread::get_id() != peers[i].id)
                ++wrongThread;
            return MRFROMLONG(LONGFROMMP(mp1) * 4 + i);
        });
    }
    constexpr int kRounds = 3000;
    // One sender: mismatches as (round, got) pairs, the first few.
    auto sendAll = [&](int who, std::vector<std::pair<int, long>>& wrong) {
        for (int r = 0; r < kRounds; ++r) {
            int i = (r + r / 3 + who) % 3;  // not a fixed cycle: every order of the three comes up
            LONG value = (who << 20) | r;
            LONG got = LONGFROMMR(WinSendMsg(peers[i].hwnd, kAsk, MPFROMLONG(value), nullptr));
            if (got != value * 4 + i && wrong.size() < 5)
                wrong.emplace_back(r, got);
        }
    };
    const Senders& s = GetParam();
    std::vector<std::vector<std::pair<int, long>>> wrong(size_t(s.workers) + 1);
    std::vector<std::thread> threads;
    for (int w = 0; w < s.workers; ++w)
        threads.push_back(withQueue([&, w] { sendAll(w + 1, wrong[size_t(w) + 1]); }));
    if (s.fromTestThread)
        sendAll(0, wrong[0]);
    for (auto& t : threads)
        t.join();
    for (size_t w = 0; w < wrong.size(); ++w)
        for (auto& [round, got] : wrong[w])
            ADD_FAILURE() << "sender " << w << " round " << round << " got " << got;
    EXPECT_EQ(wrongThread.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Senders, AlternatingTargets,
                         ::testing::Values(Senders{"UserInterfaceThread", true, 0}, Senders{"Worker", false, 1},
                                           Senders{"UserInterfaceAndThreeWorkers", true, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Chains through three threads ------------------------------------------------

// A -> B -> C -> A -> ...: the first send of each thread takes its channel,
// the ones made while it waits take the shared inbox. Two chains run at
// once, started at different threads.
TEST_F(Channels, ChainsThroughThreeThreadsMixChannelAndInboxSends)
{
    Watchdog dog("chain of sends");
    Peer ring[3];
    std::atomic<int> wrongThread{0};
    for (int i = 0; i < 3; ++i) {
        Recorder::instance().on(ring[i].hwnd, kHop, [&, i](HWND, ULONG, MPARAM mp1, MPARAM) {
            if (std::this_thread::get_id() != ring[i].id)
                ++wrongThread;
            LONG left = LONGFROMMP(mp1);
            if (left == 0)
                return MRFROMLONG(1000 * (i + 1));
            MRESULT r = WinSendMsg(ring[(i + 1) % 3].hwnd, kHop, MPFROMLONG(left - 1), nullptr);
            return MRFROMLONG(LONGFROMMR(r) + 1);
        });
    }
    // Starting at `first` with n hops, the chain ends at (first + n) % 3.
    auto expect = [](int first, int n) { return n + 1000 * ((first + n) % 3 + 1); };
    std::atomic<int> wrong{0};
    auto chains = [&](int first, int rounds) {
        for (int r = 0; r < rounds; ++r) {
            int n = r % 11;
            LONG got = LONGFROMMR(WinSendMsg(ring[first].hwnd, kHop, MPFROMLONG(n), nullptr));
            if (got != expect(first, n))
                ++wrong;
        }
    };
    std::thread other = withQueue([&] { chains(1, 400); });
    chains(0, 400);
    other.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(wrongThread.load(), 0);
}

// ---- More senders than a queue keeps channels for --------------------------------

TEST_F(Channels, MoreSendersThanChannelSlotsAllGetTheirOwnAnswers)
{
    Watchdog dog("many senders");
    Peer target;
    std::atomic<int> wrongThread{0};
    Recorder::instance().on(target.hwnd, kAsk, [&](HWND, ULONG, MPARAM mp1, MPARAM) {
        if (std::this_thread::get_id() != target.id)
            ++wrongThread;
        return MRFROMLONG(LONGFROMMP(mp1) * 4 + 1);
    });
    constexpr int kSenders = 44, kSends = 300;
    std::atomic<int> wrong{0}, started{0};
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s) {
        senders.push_back(withQueue([&, s] {
            // All registered before any finishes: the late ones find no slot.
            ++started;
            while (started.load() < kSenders)
                std::this_thread::yield();
            for (int k = 0; k < kSends; ++k) {
                LONG value = (s << 16) | k;
                if (LONG(LONGFROMMR(WinSendMsg(target.hwnd, kAsk, MPFROMLONG(value), nullptr))) != value * 4 + 1)
                    ++wrong;
            }
        }));
    }
    for (auto& t : senders)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(wrongThread.load(), 0);
}

// ---- Targets going away under their senders -----------------------------------------

enum class Goes { Queue, Window };

struct Departure {
    const char* name;
    Goes what;
};

class TargetGoesAway : public Channels, public ::testing::WithParamInterface<Departure> {};

// Senders keep sending while the target, after some answers, stops
// answering and then loses its window or its whole queue. Every send
// returns; the ones after that fail. One sender sends from inside a send
// it answers, so its sends take the shared inbox.
TEST_P(TargetGoesAway, SendersMidSendAllReturn)
{
    Watchdog dog("target going away");
    constexpr int kSenders = 6;
    std::promise<HWND> made;
    std::atomic<int> answered{0}, waiting{0};
    std::atomic<bool> gone{false};
    const Goes what = GetParam().what;
    std::thread target([&] {
        HAB hab = WinInitialize(0);
        HMQ hmq = WinCreateMsgQueue(hab, 0);
        HWND w = WinCreateWindow(HWND_DESKTOP, kRecorderClass, "", 0, 0, 0, 10, 10, NULLHANDLE, HWND_TOP, 9,
                                 nullptr, nullptr);
        Recorder::instance().on(w, kAsk, [&](HWND, ULONG, MPARAM mp1, MPARAM) {
            ++answered;
            return MRFROMLONG(LONGFROMMP(mp1) + 1);
        });
        made.set_value(w);
        QMSG m;
        while (answered.load() < 200)
            if (WinPeekMsg(hab, &m, NULLHANDLE, 0, 0, PM_REMOVE))
                WinDispatchMsg(hab, &m);
        // Stop answering until the senders are waiting on us.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (waiting.load() < kSenders && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        WinDestroyWindow(w);
        if (what == Goes::Window) {
            // Still alive, and still answering whatever is left.
            for (int i = 0; i < 200; ++i) {
                while (WinPeekMsg(hab, &m, NULLHANDLE, 0, 0, PM_REMOVE))
                    WinDispatchMsg(hab, &m);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        WinDestroyMsgQueue(hmq);
        gone = true;
        WinTerminate(hab);
    });
    HWND w = made.get_future().get();

    std::atomic<int> wrongAnswer{0}, stillAnswered{0};
    auto sendUntilRefused = [&] {
        bool counted = false;
        for (LONG k = 1;; ++k) {
            if (!counted && answered.load() >= 200) {
                counted = true;
                ++waiting;
            }
            LONG got = LONGFROMMR(WinSendMsg(w, kAsk, MPFROMLONG(k), nullptr));
            if (got == 0)
                break;
            if (got != k + 1)
                ++wrongAnswer;
        }
        if (!counted)
            ++waiting;
        // Refused from now on, with an error.
        WinGetLastError(0);
        if (WinSendMsg(w, kAsk, MPFROMLONG(5), nullptr) != nullptr)
            ++stillAnswered;
    };
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders - 1; ++s)
        senders.push_back(withQueue(sendUntilRefused));
    {
        Peer outer, inner;
        // outer's send to inner is its outermost; inner sends back into it,
        // and outer's sends to the target from there are nested.
        Task loop = [&]() -> MRESULT {
            sendUntilRefused();
            return MRFROMLONG(1);
        };
        Task back = [&]() -> MRESULT { return WinSendMsg(outer.hwnd, kRun, &loop, nullptr); };
        Task start = [&]() -> MRESULT { return WinSendMsg(inner.hwnd, kRun, &back, nullptr); };
        EXPECT_EQ(LONGFROMMR(outer.run(start)), 1);
        for (auto& t : senders)
            t.join();
    }
    target.join();
    EXPECT_TRUE(gone.load());
    EXPECT_EQ(wrongAnswer.load(), 0);
    EXPECT_EQ(stillAnswered.load(), 0);
    EXPECT_GE(answered.load(), 200);
}

INSTANTIATE_TEST_SUITE_P(Departures, TargetGoesAway,
                         ::testing::Values(Departure{"QueueDestroyed", Goes::Queue},
                                           Departure{"WindowDestroyed", Goes::Window}),
                         [](const auto& info) { return std::string(info.param.name); });

// A handle freed by one thread and given to another thread's window: a
// sender that knew the old window reaches the new one, on its thread.
TEST_F(Channels, ReusedHandleReachesTheNewOwner)
{
    Watchdog dog("reused handle");
    Peer first, second;
    HWND h = first.hwnd;
    auto answerer = [&](HWND, ULONG, MPARAM, MPARAM) -> MRESULT {
        auto me = std::this_thread::get_id();
        return MRFROMLONG(me == first.id ? 1 : me == second.id ? 2 : 3);
    };
    Recorder::instance().on(h, kAsk, answerer);
    std::atomic<int> fromWorker{0};
    auto ask = [&] { return LONGFROMMR(WinSendMsg(h, kAsk, nullptr, nullptr)); };
    // Both this thread and a worker learn where h lives.
    ASSERT_EQ(ask(), 1);
    std::promise<void> workerKnows, handleReused;
    auto reused = handleReused.get_future().share();
    std::thread worker = withQueue([&] {
        fromWorker = ask() * 10;
        workerKnows.set_value();
        reused.wait();
        fromWorker = fromWorker + ask();
    });
    workerKnows.get_future().wait();

    first.run([&]() -> MRESULT { return MRFROMLONG(WinDestroyWindow(h)); });
    // Window handles cycle through a slot's generations; go round to h.
    HWND got = second.run([&]() -> MRESULT {
        for (int i = 0; i < 1 << 16; ++i) {
            HWND n = WinCreateWindow(HWND_DESKTOP, kRecorderClass, "", 0, 0, 0, 10, 10, NULLHANDLE, HWND_TOP, 8,
                                     nullptr, nullptr);
            if (n == h || n == NULLHANDLE)
                return MRESULT(n);
            WinDestroyWindow(n);
        }
        return MRESULT(nullptr);
    }) == MRESULT(h) ? h : NULLHANDLE;
    ASSERT_EQ(got, h) << "the handle did not come round again";
    EXPECT_EQ(ask(), 2);
    handleReused.set_value();
    worker.join();
    EXPECT_EQ(fromWorker.load(), 12);
    TID tid = 0;
    EXPECT_TRUE(WinQueryWindowProcess(h, nullptr, &tid));
    second.run([&]() -> MRESULT { return MRFROMLONG(WinDestroyWindow(h)); });
    // Gone for good: refused, from what the cache knew as well.
    WinGetLastError(hab);
    EXPECT_EQ(WinSendMsg(h, kAsk, nullptr, nullptr), nullptr);
    EXPECT_EQ(ERRORIDERROR(WinGetLastError(hab)), PMERR_INVALID_HWND);
}

// ---- Queue status and idleness while a channel send waits --------------------------

TEST_F(Channels, QueueStatusShowsOnlySendsWaitingForThisQueue)
{
    Watchdog dog("queue status");
    HWND mine = makeWindow(HWND_DESKTOP, 0, 0, 0, 10, 10);
    Peer elsewhere;
    std::atomic<bool> release{false};
    ULONG statusInside = ~0u;
    Recorder::instance().on(mine, kAsk, [&](HWND, ULONG, MPARAM mp1, MPARAM) {
        // The send being answered is no longer waiting.
        statusInside = WinQueryQueueStatus(HWND_DESKTOP);
        return MRFROMLONG(LONGFROMMP(mp1) + 1);
    });
    Recorder::instance().on(elsewhere.hwnd, kAsk, [&](HWND, ULONG, MPARAM mp1, MPARAM) {
        if (std::this_thread::get_id() != elsewhere.id)
            return MRFROMLONG(99);  // answered by the wrong queue
        while (!release.load())
            std::this_thread::yield();
        return MRFROMLONG(LONGFROMMP(mp1) + 2);
    });
    auto waitForStatus = [&](bool set) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (bool(WinQueryQueueStatus(HWND_DESKTOP) & QS_SENDMSG) != set)
            if (std::chrono::steady_clock::now() > until)
                return false;
        return true;
    };

    std::atomic<int> phase{0};
    LONG firstAnswer = 0, secondAnswer = 0;
    std::thread sender = withQueue([&] {
        firstAnswer = LONGFROMMR(WinSendMsg(mine, kAsk, MPFROMLONG(10), nullptr));
        phase = 1;
        // The same channel, now waiting for another queue.
        secondAnswer = LONGFROMMR(WinSendMsg(elsewhere.hwnd, kAsk, MPFROMLONG(20), nullptr));
        phase = 2;
    });
    ASSERT_TRUE(waitForStatus(true)) << "a send waiting for us is not shown";
    EXPECT_FALSE(pm::ui::isIdle());
    QMSG m;
    while (phase.load() == 0)
        WinPeekMsg(hab, &m, NULLHANDLE, 0, 0, PM_NOREMOVE);
    EXPECT_EQ(firstAnswer, 11);
    EXPECT_EQ(statusInside & QS_SENDMSG, 0u);
    // Waiting for the other queue: nothing for us, and we do not answer it.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (std::chrono::steady_clock::now() < until) {
        EXPECT_EQ(WinQueryQueueStatus(HWND_DESKTOP) & QS_SENDMSG, 0u);
        WinPeekMsg(hab, &m, NULLHANDLE, 0, 0, PM_NOREMOVE);
    }
    EXPECT_EQ(phase.load(), 1);
    release = true;
    sender.join();
    EXPECT_EQ(secondAnswer, 22);
    EXPECT_TRUE(waitForStatus(false));
    WinDestroyWindow(mine);
}

// ---- Modal loops inside a channel send -------------------------------------------------

enum class Loop { GetMsg, Dialog };

struct ModalCase {
    const char* name;
    Loop loop;
};

class ModalInsideSend : public Channels, public ::testing::WithParamInterface<ModalCase> {
protected:
    static MRESULT EXPENTRY dialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
    {
        if (msg == kStop) {
            WinDismissDlg(hwnd, 77);
            return nullptr;
        }
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
};

// While the window procedure answers one thread's send it runs a modal
// loop; the other thread's sends are answered inside it, the first send
// is not answered a second time, and its answer is the loop's result.
TEST_P(ModalInsideSend, FurtherSendsAreAnsweredInsideTheLoop)
{
    Watchdog dog("modal loop inside a send");
    HWND mine = makeWindow(HWND_DESKTOP, 0, 0, 0, 10, 10);
    std::atomic<int> modalEntered{0};
    std::atomic<HWND> stopAt{NULLHANDLE};
    const Loop loop = GetParam().loop;
    auto bytes = TemplateBuilder::build(TemplateItem{WC_FRAME, "Modal", FS_DLGBORDER, 10, 10, 100, 50, 600, {}});
    Recorder::instance().on(mine, kRun, [&](HWND, ULONG, MPARAM, MPARAM) -> MRESULT {
        ++modalEntered;
        if (loop == Loop::Dialog) {
            HWND dlg = WinCreateDlg(HWND_DESKTOP, NULLHANDLE, dialogProc, bytes.data(), nullptr);
            stopAt = dlg;
            ULONG r = WinProcessDlg(dlg);
            WinDestroyWindow(dlg);
            return MRFROMLONG(r);
        }
        stopAt = mine;
        bool stop = false;
        Recorder::instance().on(mine, kStop, [&](HWND, ULONG, MPARAM, MPARAM) -> MRESULT {
            stop = true;
            return nullptr;
        });
        QMSG m;
        while (!stop && WinGetMsg(hab, &m, NULLHANDLE, 0, 0))
            WinDispatchMsg(hab, &m);
        return MRFROMLONG(77);
    });
    std::atomic<int> wrongThread{0};
    auto me = std::this_thread::get_id();
    Recorder::instance().on(mine, kAsk, [&](HWND, ULONG, MPARAM mp1, MPARAM) {
        if (std::this_thread::get_id() != me)
            ++wrongThread;
        return MRFROMLONG(LONGFROMMP(mp1) * 2);
    });

    LONG modalResult = 0;
    std::atomic<bool> modalDone{false};
    std::thread opener = withQueue([&] {
        modalResult = LONGFROMMR(WinSendMsg(mine, kRun, nullptr, nullptr));
        modalDone = true;
    });
    std::atomic<int> wrong{0};
    std::thread asker = withQueue([&] {
        while (stopAt.load() == NULLHANDLE)
            std::this_thread::yield();
        for (LONG k = 1; k <= 500; ++k)
            if (LONG(LONGFROMMR(WinSendMsg(mine, kAsk, MPFROMLONG(k), nullptr))) != k * 2)
                ++wrong;
        // Still inside the loop: the opener has had no answer.
        if (modalDone.load())
            ++wrong;
        WinPostMsg(stopAt.load(), kStop, nullptr, nullptr);
    });
    QMSG m;
    while (!modalDone.load())
        if (WinPeekMsg(hab, &m, NULLHANDLE, 0, 0, PM_REMOVE))
            WinDispatchMsg(hab, &m);
    opener.join();
    asker.join();
    EXPECT_EQ(modalEntered.load(), 1);
    EXPECT_EQ(modalResult, 77);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(wrongThread.load(), 0);
    WinDestroyWindow(mine);
}

INSTANTIATE_TEST_SUITE_P(Loops, ModalInsideSend,
                         ::testing::Values(ModalCase{"GetMsgLoop", Loop::GetMsg}, ModalCase{"ProcessDlg", Loop::Dialog}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
