// Round trips of WinSendMsg across threads and within one, and WinPostMsg
// throughput. The receiving thread is the user-interface thread (the
// first queue), waiting in WinGetMsg, as the search thread finds it.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <thread>

#include "os2.h"

namespace {

constexpr const char* kClass = "BenchReceiver";
std::atomic<long> gPostsSeen{0};

MRESULT EXPENTRY receiverProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_USER)
        return mp1;
    if (msg == WM_USER + 1) {
        gPostsSeen.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The UI thread with one window, running its message loop.
class Receiver {
public:
    Receiver()
    {
        std::promise<void> ready;
        auto f = ready.get_future();
        thread_ = std::thread([this, &ready] {
            HAB hab = WinInitialize(0);
            hmq_ = WinCreateMsgQueue(hab, 4096);
            WinRegisterClass(hab, kClass, receiverProc, 0, 0);
            hwnd = WinCreateWindow(HWND_DESKTOP, kClass, "", 0, 0, 0, 1, 1, NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
            ready.set_value();
            QMSG m;
            while (WinGetMsg(hab, &m, NULLHANDLE, 0, 0))
                WinDispatchMsg(hab, &m);
            WinDestroyWindow(hwnd);
            WinDestroyMsgQueue(hmq_);
            WinTerminate(hab);
        });
        f.get();
    }
    ~Receiver()
    {
        WinPostQueueMsg(hmq_, WM_QUIT, nullptr, nullptr);
        thread_.join();
    }
    HWND hwnd = NULLHANDLE;

private:
    HMQ hmq_ = NULLHANDLE;
    std::thread thread_;
};

Receiver& receiver()
{
    static Receiver* r = new Receiver;  // lives for the process
    return *r;
}

// The calling (benchmark) thread's own queue.
void ensureQueue()
{
    thread_local bool done = false;
    if (done)
        return;
    HAB hab = WinInitialize(0);
    WinCreateMsgQueue(hab, 4096);
    done = true;
}

void BM_SendAcrossThreads(benchmark::State& state)
{
    HWND target = receiver().hwnd;
    ensureQueue();
    ULONG i = 0;
    for (auto _ : state) {
        MRESULT r = WinSendMsg(target, WM_USER, MPFROMLONG(++i), nullptr);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendAcrossThreads)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

void BM_SendSameThread(benchmark::State& state)
{
    ensureQueue();
    HAB hab = WinInitialize(0);
    WinRegisterClass(hab, kClass, receiverProc, 0, 0);
    HWND w = WinCreateWindow(HWND_DESKTOP, kClass, "", 0, 0, 0, 1, 1, NULLHANDLE, HWND_TOP, 2, nullptr, nullptr);
    ULONG i = 0;
    for (auto _ : state) {
        MRESULT r = WinSendMsg(w, WM_USER, MPFROMLONG(++i), nullptr);
        benchmark::DoNotOptimize(r);
    }
    WinDestroyWindow(w);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendSameThread);

// Posts to the UI thread from another thread, retrying while the queue
// is full; items per second is what a progress stream could sustain.
void BM_PostAcrossThreads(benchmark::State& state)
{
    HWND target = receiver().hwnd;
    ensureQueue();
    long posted = 0;
    for (auto _ : state) {
        while (!WinPostMsg(target, WM_USER + 1, nullptr, nullptr))
            std::this_thread::yield();
        ++posted;
    }
    // Count only what was taken out of the queue, too.
    while (gPostsSeen.load(std::memory_order_relaxed) < posted)
        std::this_thread::yield();
    gPostsSeen = 0;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostAcrossThreads)->UseRealTime();

// Post and retrieve on one thread, in batches that fit the queue.
void BM_PostAndRetrieveSameThread(benchmark::State& state)
{
    ensureQueue();
    HAB hab = WinInitialize(0);
    WinRegisterClass(hab, kClass, receiverProc, 0, 0);
    HWND w = WinCreateWindow(HWND_DESKTOP, kClass, "", 0, 0, 0, 1, 1, NULLHANDLE, HWND_TOP, 3, nullptr, nullptr);
    constexpr int kBatch = 1000;
    QMSG m;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            WinPostMsg(w, WM_USER + 2, nullptr, nullptr);
        while (WinPeekMsg(hab, &m, NULLHANDLE, 0, 0, PM_REMOVE))
            WinDispatchMsg(hab, &m);
    }
    WinDestroyWindow(w);
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_PostAndRetrieveSameThread);

}  // namespace

int main(int argc, char** argv)
{
    setenv("PM_DISPLAY", "headless", 0);
    receiver();  // the first queue: the user-interface thread
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
