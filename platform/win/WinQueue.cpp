// Anchor blocks, per-thread message queues, send and post within and
// across threads, retrieval, hooks, broadcast, and WM_QUIT on SIGTERM.
//
// Retrieval order: sent messages, posted and input messages in arrival
// order, WM_TIMER, WM_PAINT. While sends stream in, a frame's worth of
// painting (and the posted messages waiting) still gets through every
// kFramePeriod, so the display keeps refreshing and input is not starved.
#include <algorithm>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "pmbook.h"
#include "display/automation.h"
#include "display/display_driver.h"
#include "dos/HostCpus.h"
#include "gpi/gpi_internal.h"
#include "win/WinInternal.h"

namespace pm::win {

void registerPublicClasses();

namespace {

constexpr auto kFramePeriod = std::chrono::milliseconds(30);
constexpr int kSpinIterations = 4000;         // about 20-50 us before sleeping
constexpr int kFollowingSendSpins = 100;      // a few microseconds
constexpr int kSendsPerPeek = 256;
// A send that follows a send within this time is taken before a paint:
// a worker streaming sends would otherwise wait out a paint each time.
constexpr auto kSendSettle = std::chrono::microseconds(1000);
constexpr size_t kInputQueueLimit = 4096;     // input beyond this is dropped
constexpr size_t kPostedDuringFrame = 64;     // posted messages let through per frame
// On one or two CPUs an owner that slot values stream to sleeps at most
// this long and is not woken for each value: every wake would take a CPU
// from the sender or its helpers. It takes them in batches, hundreds a
// wake, while the frame still comes in time. With more CPUs one is
// usually free to answer at once.
constexpr auto kDozePeriod = std::chrono::milliseconds(10);
constexpr int kDozeAtMostCpus = 2;
// Values applied this recently mean the stream goes on.
constexpr auto kStreamWindow = std::chrono::milliseconds(100);

struct Registry {
    std::mutex lock;
    std::vector<Queue*> queues;   // live queues
    std::vector<Queue*> retired;  // kept: a leaving sender may still signal one
    std::thread::id uiThread;
    bool uiThreadSet = false;
    Queue* ui = nullptr;
    ULONG nextQueue = 1;
    ULONG nextHab = 1;
};

Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}

thread_local Queue* tQueue = nullptr;
thread_local HAB tHab = NULLHANDLE;
thread_local ERRORID tError = 0;

const Clock::time_point gStart = Clock::now();

inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// CPUs the process may run on, looked at when a queue is made: with one,
// a waiting thread holds the only CPU its partner could answer on.
std::atomic<int> gAllowedCpus{1};

void publishCpu(Queue* q) { q->cpu.store(sched_getcpu(), std::memory_order_relaxed); }

// Whether spinning for `partner` can pay: it runs on another CPU now, or
// was just woken and has another CPU to wake on.
bool partnerRunsElsewhere(const Queue* partner, int myCpu)
{
    if (!partner)
        return false;
    if (partner->sleeping.load(std::memory_order_relaxed))
        return gAllowedCpus.load(std::memory_order_relaxed) > 1;
    return partner->cpu.load(std::memory_order_relaxed) != myCpu;
}

void futexWait(std::atomic<uint32_t>& word, uint32_t expected, long timeoutMs)
{
    timespec timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000000};
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected,
            timeoutMs < 0 ? nullptr : &timeout, nullptr, 0);
}

void futexWakeAll(std::atomic<uint32_t>& word)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr, nullptr, 0);
}

Queue* queueOf(HMQ hmq)
{
    if (hmq == NULLHANDLE || hmq == HMQ_CURRENT)
        return tQueue;
    Registry& r = registry();
    std::lock_guard g(r.lock);
    for (Queue* q : r.queues)
        if (q->hmq == hmq)
            return q;
    return nullptr;
}

bool inRange(ULONG msg, ULONG first, ULONG last)
{
    if (first == 0 && last == 0)
        return true;
    if (first <= last)
        return msg >= first && msg <= last;
    return msg <= last || msg >= first;
}

bool matchesWindow(HWND msgHwnd, HWND filter)
{
    if (filter == NULLHANDLE)
        return true;
    return msgHwnd == filter || WinIsChild(msgHwnd, filter);
}

bool isInputMessage(ULONG msg)
{
    return (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || msg == WM_CHAR ||
           (msg >= WM_EXTMOUSEFIRST && msg <= WM_EXTMOUSELAST) || (msg >= WM_BEGINDRAG && msg <= WM_ENDSELECT);
}

SendChannel* pendingInbound(Queue* q)
{
    size_t n = q->inboundCount.load(std::memory_order_acquire);
    for (size_t i = 0; i < n; ++i) {
        SendChannel* c = q->inbound[i].load(std::memory_order_relaxed);
        if (c && c->pendingFor(q))
            return c;
    }
    return nullptr;
}

// What ends a wait besides a signal: a send on one of the queue's
// channels, or the reply the waiting sender expects.
struct WaitEnd {
    const SendChannel* awaited = nullptr;
    uint32_t awaitedSeq = 0;

    bool reached(Queue* q) const
    {
        if (awaited && awaited->reply.seq.load(std::memory_order_acquire) == awaitedSeq)
            return true;
        return pendingInbound(q) != nullptr || q->latestValuesPending.load() != 0;
    }
};

// ---- Latest-value slots ------------------------------------------------------

bool statusLineTextOf(HWND, MPARAM, MPARAM mp2, std::string& value)
{
    const char* text = static_cast<const char*>(PVOIDFROMMP(mp2));
    value.assign(text ? text : "");
    return true;
}

MRESULT deliverStatusLineText(HWND hwnd, MPARAM key, const std::string& value)
{
    return callWindowProc(hwnd, BKM_SETSTATUSLINETEXT, key, MPFROMP(value.c_str()));
}

bool windowTextOf(HWND, MPARAM mp1, MPARAM, std::string& value)
{
    const auto* wp = static_cast<const WNDPARAMS*>(PVOIDFROMMP(mp1));
    if (!wp || wp->fsStatus != WPM_TEXT)
        return false;
    if (wp->pszText)
        value.assign(wp->pszText, strnlen(wp->pszText, wp->cchText));
    else
        value.clear();
    return true;
}

MRESULT deliverWindowText(HWND hwnd, MPARAM, const std::string& value)
{
    WNDPARAMS wp{};
    wp.fsStatus = WPM_TEXT;
    wp.cchText = ULONG(value.size());
    wp.pszText = const_cast<PSZ>(value.c_str());
    return callWindowProc(hwnd, WM_SETWINDOWPARAMS, MPFROMP(&wp), nullptr);
}

constexpr SendKind kStandardKinds[] = {
    {WC_NOTEBOOK, BKM_SETSTATUSLINETEXT, SendPath::Latest, true, statusLineTextOf, deliverStatusLineText, nullptr},
    {WC_STATIC, WM_SETWINDOWPARAMS, SendPath::Latest, false, windowTextOf, deliverWindowText, nullptr},
};

// Kinds and class aliases added at registration; read without a lock up
// to their published counts.
constexpr size_t kMaxRegisteredKinds = 16;
SendKind gRegisteredKinds[kMaxRegisteredKinds];
std::atomic<size_t> gRegisteredKindCount{0};
struct KindAlias {
    std::string className;
    std::string baseClass;
};
constexpr size_t kMaxKindAliases = 8;
KindAlias gKindAliases[kMaxKindAliases];
std::atomic<size_t> gKindAliasCount{0};
std::mutex gKindRegistration;

bool isKindMessage(ULONG msg)
{
    for (const SendKind& k : kStandardKinds)
        if (k.msg == msg)
            return true;
    size_t n = gRegisteredKindCount.load(std::memory_order_acquire);
    for (size_t i = 0; i < n; ++i)
        if (gRegisteredKinds[i].msg == msg)
            return true;
    return false;
}

bool classIs(const std::string& name, const char* wanted)
{
    if (name == wanted)
        return true;
    size_t n = gKindAliasCount.load(std::memory_order_acquire);
    for (size_t i = 0; i < n; ++i)
        if (gKindAliases[i].className == name && gKindAliases[i].baseClass == wanted)
            return true;
    return false;
}

const SendKind* latestValueKind(const Window& w, ULONG msg)
{
    if (!isKindMessage(msg) || !w.cls)
        return nullptr;
    for (const SendKind& k : kStandardKinds)
        if (k.msg == msg && classIs(w.cls->name, k.className))
            return &k;
    size_t n = gRegisteredKindCount.load(std::memory_order_acquire);
    for (size_t i = 0; i < n; ++i)
        if (gRegisteredKinds[i].msg == msg && classIs(w.cls->name, gRegisteredKinds[i].className))
            return &gRegisteredKinds[i];
    return nullptr;
}

// The target queue's slot for this window, message and key, made on first
// use; null when the message cannot travel in one.
LatestValueSlot* latestValueSlot(Queue* target, HWND hwnd, ULONG msg, MPARAM mp1, const SendKind*& kind)
{
    struct Entry {
        HWND hwnd = NULLHANDLE;
        ULONG msg = 0;
        MPARAM key = nullptr;
        Queue* target = nullptr;
        LatestValueSlot* slot = nullptr;
        const SendKind* kind = nullptr;
        uint64_t epoch = ~uint64_t(0);
    };
    // Room for what a search sends for every match: the allocation, the
    // insertion and one status text for each page.
    constexpr unsigned kCached = 8;
    thread_local Entry cache[kCached];
    thread_local unsigned nextVictim = 0;
    uint64_t epoch = gWindowHandlesFreed.load(std::memory_order_acquire);
    for (const Entry& e : cache)
        if (e.hwnd == hwnd && e.msg == msg && e.target == target && e.epoch == epoch &&
            (!e.kind->keyedByMp1 || e.key == mp1)) {
            kind = e.kind;
            return e.slot;
        }
    WindowPtr w = findWindow(hwnd);
    if (!w || w->queue != target)
        return nullptr;
    kind = latestValueKind(*w, msg);
    if (!kind)
        return nullptr;
    MPARAM key = kind->keyedByMp1 ? mp1 : nullptr;
    LatestValueSlot* slot = nullptr;
    {
        std::lock_guard g(target->mutex);
        if (target->destroyed)
            return nullptr;
        for (LatestValueSlot& s : target->latestValues)
            if (s.hwnd == hwnd && s.msg == msg && s.key == key && s.window == w)
                slot = &s;
        if (!slot) {
            slot = &target->latestValues.emplace_back();
            slot->hwnd = hwnd;
            slot->msg = msg;
            slot->key = key;
            slot->window = w;
            slot->kind = kind;
            target->latestValueCount.store(target->latestValues.size(), std::memory_order_release);
        }
    }
    cache[nextVictim++ % kCached] = Entry{hwnd, msg, key, target, slot, kind, epoch};
    return slot;
}

// The window whose queued values are being handed over on this thread:
// those were answered already, so they leave every answer as given.
thread_local const Window* tDeliveringQueued = nullptr;

}  // namespace

thread_local const Window* tCallerThreadWindow = nullptr;

void registerSendKind(const SendKind& kind)
{
    std::lock_guard g(gKindRegistration);
    size_t n = gRegisteredKindCount.load(std::memory_order_relaxed);
    for (size_t i = 0; i < n; ++i)
        if (gRegisteredKinds[i].msg == kind.msg && std::strcmp(gRegisteredKinds[i].className, kind.className) == 0)
            return;
    if (n == kMaxRegisteredKinds)
        return;
    gRegisteredKinds[n] = kind;
    gRegisteredKindCount.store(n + 1, std::memory_order_release);
}

void shareSendKinds(const char* className, const char* baseClass)
{
    std::lock_guard g(gKindRegistration);
    size_t n = gKindAliasCount.load(std::memory_order_relaxed);
    for (size_t i = 0; i < n; ++i)
        if (gKindAliases[i].className == className && gKindAliases[i].baseClass == baseClass)
            return;
    if (n == kMaxKindAliases)
        return;
    gKindAliases[n] = KindAlias{className, baseClass};
    gKindAliasCount.store(n + 1, std::memory_order_release);
}

bool leavesAnswersAlone(const Window& w, ULONG msg, MPARAM mp1)
{
    if (msg == WM_PAINT)
        return true;
    // Reading a window's text, as the automation server and accessibility
    // clients do many times a second, changes nothing a slot's answer
    // follows from; it still sees the values sent before it.
    if (msg == WM_QUERYWINDOWPARAMS && w.cls && w.proc == w.cls->proc)
        return true;
    const SendKind* kind = latestValueKind(w, msg);
    if (!kind || w.proc != w.cls->proc)
        return false;
    if (kind->path == SendPath::Queued)
        return tDeliveringQueued == &w;
    if (kind->path != SendPath::Latest)
        return false;
    std::string ignored;
    return kind->valueOf(w.hwnd, mp1, nullptr, ignored);
}

void barCallerThreadSends(Window& w)
{
    w.callerThreadBarred.store(true);
    while (w.callerThreadCalls.load() != 0)
        sched_yield();
}

void applyLatestValues(Queue* q)
{
    if (q->latestValuesPending.load(std::memory_order_acquire) == 0)
        return;
    size_t n = q->latestValueCount.load(std::memory_order_acquire);
    // Values are swapped in and out of the slots: with a buffer kept from
    // the last call, a stream of them allocates nothing. A call made while
    // delivering finds the buffer taken and makes its own.
    thread_local std::string spare;
    std::string value;
    value.swap(spare);
    bool applied = false;
    for (size_t i = 0; i < n; ++i) {
        LatestValueSlot* slot;
        {
            std::lock_guard g(q->mutex);
            slot = &q->latestValues[i];
        }
        const SendKind* kind = slot->kind;
        if (kind->path == SendPath::Queued) {
            // What is there now, in order; what comes meanwhile waits for
            // the next look, so that a stream of sends cannot hold the
            // owner here. Counted as pending until handed over, so the
            // queue never looks idle with a value in hand.
            size_t due;
            {
                std::lock_guard g(slot->lock);
                due = slot->queued.size();
            }
            applied = applied || due > 0;
            for (size_t k = 0; k < due; ++k) {
                {
                    std::lock_guard g(slot->lock);
                    if (slot->queued.empty())
                        break;
                    slot->queued.popInto(value);
                }
                const Window* outer = tDeliveringQueued;
                tDeliveringQueued = slot->window.get();
                ++q->inSend;
                kind->deliver(slot->hwnd, slot->key, value);
                --q->inSend;
                tDeliveringQueued = outer;
            }
            bool uncount = false;
            {
                std::lock_guard g(slot->lock);
                if (slot->pending && slot->queued.empty()) {
                    slot->pending = false;
                    uncount = true;
                }
            }
            if (uncount)
                q->latestValuesPending.fetch_sub(1);
            continue;
        }
        {
            std::lock_guard g(slot->lock);
            if (!slot->pending)
                continue;
            value.swap(slot->value);
            slot->pending = false;
        }
        q->latestValuesPending.fetch_sub(1);
        applied = true;
        if (!latestValueKind(*slot->window, slot->msg))
            continue;
        ++q->inSend;
        kind->deliver(slot->hwnd, slot->key, value);
        --q->inSend;
    }
    if (applied)
        q->lastValuesApplied = Clock::now();
    if (spare.capacity() < value.capacity())
        spare.swap(value);
}

namespace {

// A send that need not wait for its owner: answered on the caller's thread
// by a procedure safe there, or from its slot while the answer remembered
// for it holds. False: it goes the normal way.
bool sendThroughSlot(Queue* target, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT& answer)
{
    if (!isKindMessage(msg))
        return false;
    const SendKind* kind = nullptr;
    LatestValueSlot* slot = latestValueSlot(target, hwnd, msg, mp1, kind);
    if (!slot)
        return false;
    Window& w = *slot->window;
    if (kind->path == SendPath::CallerThread) {
        // A subclass may answer otherwise, or not safely here.
        if (w.proc != w.cls->proc)
            return false;
        w.callerThreadCalls.fetch_add(1);
        if (w.callerThreadBarred.load()) {
            w.callerThreadCalls.fetch_sub(1);
            return false;
        }
        const Window* outer = tCallerThreadWindow;
        tCallerThreadWindow = &w;
        answer = w.proc(hwnd, msg, mp1, mp2);
        tCallerThreadWindow = outer;
        w.callerThreadCalls.fetch_sub(1);
        return true;
    }
    bool newlyPending = false;
    bool taken = false;
    {
        std::lock_guard g(slot->lock);
        // Announced before the epoch is read, both sequentially consistent:
        // an owner moves the epoch before it looks for values, so either it
        // finds this one (and waits for the lock to take it) or this sees
        // the epoch moved and the send takes the normal way.
        target->latestValuesPending.fetch_add(1);
        uint64_t epoch = w.stateEpoch.load();
        if (slot->answerKnown && slot->answerEpoch == epoch && w.proc == w.cls->proc) {
            if (kind->path == SendPath::Queued) {
                std::string& value = slot->queued.next();
                if (kind->valueOf(hwnd, mp1, mp2, value)) {
                    slot->answer = kind->nextAnswer(slot->answer, value);
                    slot->queued.push();
                    taken = true;
                }
            } else {
                taken = kind->valueOf(hwnd, mp1, mp2, slot->value);
            }
        }
        if (taken && !slot->pending) {
            slot->pending = true;
            newlyPending = true;
        } else {
            target->latestValuesPending.fetch_sub(1);
        }
        if (taken)
            answer = slot->answer;
    }
    // A dozing owner looks again soon by itself.
    if (newlyPending && target->sleeping.load() && !target->dozing.load())
        target->signal();
    return taken;
}

// After a send that could have gone through a Latest slot: its answer
// holds as long as the window handles nothing that could change it.
void rememberSlotAnswer(Queue* target, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, uint64_t epoch, MRESULT answer)
{
    const SendKind* kind = nullptr;
    LatestValueSlot* slot = latestValueSlot(target, hwnd, msg, mp1, kind);
    std::string ignored;
    if (!slot || kind->path != SendPath::Latest || !kind->valueOf(hwnd, mp1, mp2, ignored))
        return;
    std::lock_guard g(slot->lock);
    slot->answer = answer;
    slot->answerEpoch = epoch;
    slot->answerKnown = true;
}

// The owner, having answered a send of a Queued kind the normal way: the
// next one follows from this answer while the window handles nothing else.
// Only the owner moves the epoch, so the one read here is the answer's.
void rememberQueuedAnswer(Queue* q, HWND hwnd, ULONG msg, MPARAM mp1, MRESULT answer)
{
    if (!answer || !isKindMessage(msg))
        return;
    const SendKind* kind = nullptr;
    LatestValueSlot* slot = latestValueSlot(q, hwnd, msg, mp1, kind);
    if (!slot || kind->path != SendPath::Queued)
        return;
    std::lock_guard g(slot->lock);
    slot->answer = answer;
    slot->answerEpoch = slot->window->stateEpoch.load(std::memory_order_relaxed);
    slot->answerKnown = true;
}

// Sleeps until the queue is signalled after `seen`, the wait's end is
// reached or the timeout passes. It spins first only while `partner`, who
// is to act, runs on another CPU: spinning on the CPU the partner needs
// would only keep it from running. `sleeping` is raised before the last
// look at `signals` and the channels, and a signaller or channel writer
// stores before it looks at `sleeping` (both sequentially consistent), so
// one of the two always sees the other.
void waitForSignal(Queue* q, uint32_t seen, long timeoutMs, const WaitEnd& end = {}, const Queue* partner = nullptr)
{
    publishCpu(q);
    int myCpu = q->cpu.load(std::memory_order_relaxed);
    for (int i = 0; i < kSpinIterations; ++i) {
        if (q->signals.load(std::memory_order_acquire) != seen || end.reached(q))
            return;
        if ((i & 63) == 0 && !partnerRunsElsewhere(partner, myCpu))
            break;
        cpuRelax();
    }
    IdleWait idle;
    q->sleeping.store(true);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (q->signals.load() == seen && !end.reached(q)) {
        if (q->ui)
            pm::displayDriver().waitEvents(int(std::min<long>(timeoutMs, 0x7FFFFFFF)));
        else
            futexWait(q->signals, seen, timeoutMs);
    }
    q->sleeping.store(false);
    publishCpu(q);
}

// Answers the channel's request if it is this queue's to answer.
bool answerChannel(Queue* q, SendChannel& c)
{
    uint32_t seq;
    if (!c.claimFor(q, seq))
        return false;
    HWND hwnd = c.request.hwnd;
    ULONG msg = c.request.msg;
    MPARAM mp1 = c.request.mp1;
    MPARAM mp2 = c.request.mp2;
    Queue* sender = c.request.sender;
    q->lastSender = sender;
    ++q->inSend;
    MRESULT r = callWindowProc(hwnd, msg, mp1, mp2);
    --q->inSend;
    rememberQueuedAnswer(q, hwnd, msg, mp1, r);
    c.reply.result = r;
    c.reply.seq.store(seq);
    if (sender->sleeping.load())
        sender->signal();
    return true;
}

// Handles one message sent to this queue's windows; false when none waits.
bool handleOneSent(Queue* q)
{
    applyLatestValues(q);
    if (SendChannel* c = pendingInbound(q); c && answerChannel(q, *c))
        return true;
    if (q->sentWaiting.load(std::memory_order_acquire) == 0)
        return false;
    SentMessage* sm;
    {
        std::lock_guard g(q->mutex);
        if (q->sent.empty())
            return false;
        sm = q->sent.front();
        q->sent.pop_front();
        q->sentWaiting.store(q->sent.size(), std::memory_order_relaxed);
    }
    Queue* sender = sm->sender;
    q->lastSender = sender;
    ++q->inSend;
    MRESULT r = callWindowProc(sm->hwnd, sm->msg, sm->mp1, sm->mp2);
    --q->inSend;
    rememberQueuedAnswer(q, sm->hwnd, sm->msg, sm->mp1, r);
    sm->result = r;
    sm->done.store(true, std::memory_order_release);  // sm may be gone after this
    sender->signal();
    return true;
}

// Makes the sender's channel one that the target answers; false when the
// target has no room for another (the send then takes the shared inbox).
bool registerChannel(Queue* self, Queue* target)
{
    for (Queue* q : self->inboundOf)
        if (q == target)
            return true;
    std::lock_guard g(target->mutex);
    size_t n = target->inboundCount.load(std::memory_order_relaxed);
    if (n == Queue::kMaxInbound)
        return false;
    target->inbound[n].store(&self->outgoing, std::memory_order_relaxed);
    target->inboundCount.store(n + 1, std::memory_order_release);
    self->inboundOf.push_back(target);
    return true;
}

// The queue of a window, from a small per-thread cache that is good until
// a window handle is freed; false for a handle that is no window.
bool queueOfWindow(HWND hwnd, Queue*& out)
{
    struct Entry {
        HWND hwnd = NULLHANDLE;
        Queue* queue = nullptr;
        uint64_t epoch = ~uint64_t(0);
    };
    thread_local Entry cache[4];
    thread_local unsigned nextVictim = 0;
    uint64_t epoch = gWindowHandlesFreed.load(std::memory_order_acquire);
    for (const Entry& e : cache)
        if (e.hwnd == hwnd && e.epoch == epoch && hwnd != NULLHANDLE) {
            out = e.queue;
            return true;
        }
    WindowPtr w = findWindow(hwnd);
    if (!w)
        return false;
    out = w->queue;
    cache[nextVictim++ % 4] = Entry{hwnd, out, epoch};
    return true;
}

// A send through the sender's own channel; the reply comes on it too.
MRESULT sendOnChannel(Queue* self, Queue* target, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    SendChannel& c = self->outgoing;
    self->outgoingInUse = true;
    publishCpu(self);
    uint32_t seq = c.request.seq.load(std::memory_order_relaxed) + 1;
    c.request.hwnd = hwnd;
    c.request.msg = msg;
    c.request.mp1 = mp1;
    c.request.mp2 = mp2;
    c.request.sender = self;
    c.request.target.store(target, std::memory_order_relaxed);
    c.request.seq.store(seq);
    if (target->destroyed.load()) {
        // The owner answers nothing more; it may or may not have seen this
        // send as it went. Under its lock the answer is settled either way.
        std::lock_guard g(target->mutex);
        uint32_t before = seq - 1;
        if (c.reply.taken.compare_exchange_strong(before, seq)) {
            c.reply.result = nullptr;
            c.reply.seq.store(seq);
        }
    } else if (target->sleeping.load()) {
        target->signal();
    }
    WaitEnd end{&c, seq};
    while (c.reply.seq.load(std::memory_order_acquire) != seq) {
        uint32_t seen = self->signals.load(std::memory_order_acquire);
        if (handleOneSent(self))
            continue;
        if (self->ui)
            runUiTasks();
        if (c.reply.seq.load(std::memory_order_acquire) == seq)
            break;
        waitForSignal(self, seen, -1, end, target);
    }
    self->outgoingInUse = false;
    return c.reply.result;
}

// Marks a posted keyboard message whose window is the focus at retrieval.
constexpr ULONG kToFocusAtRetrieval = 0x464F4355;

// The window a keyboard message goes to when it is taken: the focus (or
// the active window) if it is one of this queue's; null leaves the message
// with the window it was posted to.
HWND keyboardWindowNow(Queue* q)
{
    HWND h = focusWindow();
    if (!h)
        h = activeWindow();
    WindowPtr w = h ? findWindow(h) : nullptr;
    return w && w->queue == q ? h : NULLHANDLE;
}

bool takePosted(Queue* q, QMSG& out, HWND filter, ULONG first, ULONG last, bool remove)
{
    // The focus is read without the queue lock (it takes the window
    // table's), so a marked message sends the look round once more.
    bool focusRead = false;
    HWND focusNow = NULLHANDLE;
    for (;;) {
        if (focusRead)
            focusNow = keyboardWindowNow(q);
        std::lock_guard g(q->mutex);
        bool again = false;
        for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
            if (it->reserved == kToFocusAtRetrieval) {
                if (!focusRead) {
                    again = true;
                    break;
                }
                if (focusNow)
                    it->hwnd = focusNow;
                it->reserved = 0;
            }
            if (!inRange(it->msg, first, last) || !matchesWindow(it->hwnd, filter))
                continue;
            out = *it;
            if (remove) {
                if (isInputMessage(it->msg))
                    --q->postedInput;
                q->posted.erase(it);
                q->postedCount.store(q->posted.size(), std::memory_order_relaxed);
            }
            return true;
        }
        if (!again)
            return false;
        focusRead = true;
    }
}

bool callInputHooks(Queue* q, QMSG& m, ULONG fs)
{
    auto hooks = q->inputHooks;
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it)
        if (reinterpret_cast<PFNQUEUEHOOK>(*it)(q->hab, &m, fs))
            return true;
    return false;
}

bool postTo(Queue* q, const QMSG& m, bool input)
{
    {
        std::lock_guard g(q->mutex);
        if (q->destroyed)
            return fail(PMERR_INVALID_HMQ, false);
        // Counted by kind, the way retrieval uncounts them: a WM_CHAR
        // posted by a program must not drive the input count below zero.
        bool counted = isInputMessage(m.msg);
        if (input) {
            if (m.msg == WM_MOUSEMOVE && !q->posted.empty() && q->posted.back().msg == WM_MOUSEMOVE &&
                q->posted.back().hwnd == m.hwnd) {
                q->posted.back() = m;
                return true;
            }
            if (q->postedInput >= kInputQueueLimit)
                return fail(PMERR_QUEUE_FULL, false);
        } else if (!counted && q->posted.size() - q->postedInput >= q->capacity) {
            return fail(PMERR_QUEUE_FULL, false);
        }
        if (counted)
            ++q->postedInput;
        q->posted.push_back(m);
        q->postedCount.store(q->posted.size(), std::memory_order_relaxed);
    }
    q->signal();
    return true;
}

// A worker's sends come in bursts, the next one a fraction of a
// microsecond after the answer to the last: waiting for it here a moment
// answers it at once, where the rest of the retrieval loop would first
// look at posted messages, timers and paints.
void awaitFollowingSend(Queue* q, uint32_t seen)
{
    if (!partnerRunsElsewhere(q->lastSender, sched_getcpu()))
        return;
    for (int i = 0; i < kFollowingSendSpins; ++i) {
        if (pendingInbound(q) || q->sentWaiting.load(std::memory_order_acquire) != 0
            || q->signals.load(std::memory_order_acquire) != seen)
            return;
        cpuRelax();
    }
}

// The retrieval loop shared by WinGetMsg and WinPeekMsg.
bool fetch(Queue* q, QMSG& out, HWND filter, ULONG first, ULONG last, bool remove, bool wait)
{
    int sendsThisCall = 0;
    q->messageInHand.store(false, std::memory_order_release);
    q->inputInHand.store(false, std::memory_order_release);
    for (;;) {
        uint32_t seen = q->signals.load(std::memory_order_acquire);
        applyLatestValues(q);
        if (q->ui)
            runUiTasks();
        auto now = Clock::now();
        bool paintPending = queueHasPaint(q);
        // A frame is due once painting or posted messages have waited a
        // frame period; it ends below, when the paints and a share of the
        // posted messages are out.
        if (!q->drainForFrame) {
            bool postedWaiting = q->postedCount.load(std::memory_order_acquire) != 0;
            if (!paintPending && !postedWaiting)
                q->lastFrame = now;
            else if (now - q->lastFrame >= kFramePeriod) {
                q->drainForFrame = true;
                q->postedThisFrame = 0;
            }
        }

        // A peek that leaves messages in place would see the same posted
        // message or paint forever and never end the frame: it takes the
        // sends first, whatever the frame. A peek answers a stream of sends
        // up to a bound and then returns, so a loop of peeks still gets to
        // look at its own state.
        bool sendsAllowed = wait || sendsThisCall < kSendsPerPeek;
        if ((!q->drainForFrame || !remove) && sendsAllowed && handleOneSent(q)) {
            q->lastSentHandled = now;
            ++sendsThisCall;
            if (wait)
                awaitFollowingSend(q, seen);
            continue;
        }
        bool sendsStreaming = now - q->lastSentHandled < kSendSettle;

        if (q->drainForFrame && inRange(WM_PAINT, first, last)) {
            if (HWND h = nextWindowToPaint(q, filter)) {
                out = QMSG{h, WM_PAINT, nullptr, nullptr, WinGetCurrentTime(q->hab), q->msgPos, 0};
                q->msgTime = out.time;
                return true;
            }
        }

        bool postedAllowed = !q->drainForFrame || q->postedThisFrame < kPostedDuringFrame;
        if (postedAllowed && takePosted(q, out, filter, first, last, remove)) {
            if (q->drainForFrame)
                ++q->postedThisFrame;
            if (remove && callInputHooks(q, out, PM_REMOVE))
                continue;
            q->msgTime = out.time;
            q->msgPos = out.ptl;
            return true;
        }
        if (q->drainForFrame) {
            // Painted and the posted backlog is through: show the frame,
            // then back to the sends.
            q->drainForFrame = false;
            q->lastFrame = now;
            if (q->ui)
                flushPresents();
            continue;  // what the frame left waiting goes the normal way
        }
        if (inRange(WM_TIMER, first, last) && takeDueTimer(q, filter, out)) {
            if (!remove) {
                // Peeking leaves the timer due.
            } else if (callInputHooks(q, out, PM_REMOVE)) {
                continue;
            }
            q->msgTime = out.time;
            return true;
        }
        if (inRange(WM_PAINT, first, last) && !sendsStreaming) {
            if (HWND h = nextWindowToPaint(q, filter)) {
                out = QMSG{h, WM_PAINT, nullptr, nullptr, WinGetCurrentTime(q->hab), q->msgPos, 0};
                q->msgTime = out.time;
                return true;
            }
        }
        if (q->ui)
            flushPresents();
        if (!wait)
            return false;
        ULONG timerMs = nextTimerTimeout(q);
        long timeout = timerMs == ~0u ? -1 : long(timerMs);
        if (queueHasPaint(q)) {
            long frameMs = long(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    q->lastFrame + kFramePeriod - Clock::now())
                                    .count());
            frameMs = std::max(frameMs, 1L);
            if (sendsStreaming)
                frameMs = 1;  // paint when the sends pause
            timeout = timeout < 0 ? frameMs : std::min(timeout, frameMs);
        }
        if (q->signals.load(std::memory_order_acquire) != seen)
            continue;
        bool doze = gAllowedCpus.load(std::memory_order_relaxed) <= kDozeAtMostCpus
                    && now - q->lastValuesApplied < kStreamWindow;
        if (doze) {
            long dozeMs = long(kDozePeriod.count());
            timeout = timeout < 0 ? dozeMs : std::min(timeout, dozeMs);
            q->dozing.store(true);
        }
        if (timeout != 0)
            waitForSignal(q, seen, timeout, {}, q->lastSender);
        if (doze)
            q->dozing.store(false);
    }
}

// ---- SIGTERM and SIGINT -----------------------------------------------------------
// And SIGHUP (the terminal or the session ended) and SIGQUIT: each asks the
// program to end through its normal path, which stores the settings. The
// handlers stay for the whole run, so a second signal during that end only
// asks again; once no queue is left to ask, the settings are stored.

// The signals that end the program as a close would.
const int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

int gSignalPipe[2] = {-1, -1};

void onTerminationSignal(int sig)
{
    unsigned char b = static_cast<unsigned char>(sig);
    ssize_t ignored = write(gSignalPipe[1], &b, 1);
    (void)ignored;
}

void signalWatcher()
{
    for (;;) {
        unsigned char b;
        ssize_t n = read(gSignalPipe[0], &b, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        Queue* target = nullptr;
        {
            Registry& r = registry();
            std::lock_guard g(r.lock);
            if (r.ui && !r.ui->destroyed && !r.ui->cancelShutdownAlways)
                target = r.ui;
            for (size_t i = 0; !target && i < r.queues.size(); ++i)
                if (!r.queues[i]->cancelShutdownAlways)
                    target = r.queues[i];
            if (target) {
                QMSG m{NULLHANDLE, WM_QUIT, nullptr, nullptr, WinGetCurrentTime(0), {0, 0}, 0};
                // Over the capacity on purpose: a full queue must still quit.
                std::lock_guard qg(target->mutex);
                target->posted.push_back(m);
                target->postedCount.store(target->posted.size(), std::memory_order_relaxed);
            }
        }
        if (target) {
            target->signal();
        } else {
            // Nobody to ask: the signal does what it would have done.
            std::signal(b, SIG_DFL);
            kill(getpid(), b);
        }
    }
}

void installSignalHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (pipe2(gSignalPipe, O_CLOEXEC) != 0)
            return;
        std::thread(signalWatcher).detach();
        struct sigaction sa {};
        sa.sa_handler = onTerminationSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        for (int sig : kEndingSignals)
            sigaction(sig, &sa, nullptr);
    });
}

}  // namespace

void Queue::signal()
{
    signals.fetch_add(1);
    if (!sleeping.load())
        return;
    if (ui)
        pm::displayDriver().wake();
    else
        futexWakeAll(signals);
}

Queue* currentQueue() { return tQueue; }

Queue* uiQueue()
{
    Registry& r = registry();
    std::lock_guard g(r.lock);
    return r.ui;
}

bool onUiThread()
{
    Registry& r = registry();
    std::lock_guard g(r.lock);
    return !r.uiThreadSet || r.uiThread == std::this_thread::get_id();
}

void setError(ERRORID id) { tError = id ? ((ERRORID(SEVERITY_ERROR) << 16) | id) : 0; }

namespace {

bool postInputMarked(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, ULONG mark)
{
    WindowPtr w = findWindow(hwnd);
    Queue* q = w && w->queue ? w->queue : tQueue;
    if (!q)
        return false;
    QMSG m{hwnd, msg, mp1, mp2, WinGetCurrentTime(0), {0, 0}, mark};
    WinQueryPointerPos(HWND_DESKTOP, &m.ptl);
    return postTo(q, m, true);
}

} // namespace

bool postInput(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) { return postInputMarked(hwnd, msg, mp1, mp2, 0); }

bool postKeyboardInput(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return postInputMarked(hwnd, msg, mp1, mp2, kToFocusAtRetrieval);
}

void runUiTasks()
{
    Queue* q = tQueue;
    if (!q || !q->ui)
        return;
    applyLatestValues(q);
    // A task is queued before the queue is signalled, and the loop reads
    // the signal count before it comes here: a task it misses now
    // wakes it again.
    while (q->uiTaskCount.load(std::memory_order_acquire) != 0) {
        std::function<void()>* task;
        {
            std::lock_guard g(q->mutex);
            if (q->uiTasks.empty())
                return;
            task = q->uiTasks.front();
            q->uiTasks.pop_front();
            q->uiTaskCount.store(q->uiTasks.size(), std::memory_order_relaxed);
        }
        (*task)();
    }
}

std::vector<Queue*> liveQueues()
{
    Registry& r = registry();
    std::lock_guard g(r.lock);
    return r.queues;
}

}  // namespace pm::win

namespace pm::ui {

void runOnUiThread(const std::function<void()>& fn)
{
    using namespace pm::win;
    Queue* ui = uiQueue();
    if (!ui || ui == tQueue || ui->destroyed) {
        fn();
        return;
    }
    struct Completion {
        std::atomic<bool> done{false};
        std::mutex m;
        std::condition_variable cv;
    } c;
    Queue* waiter = tQueue;
    std::function<void()> task = [&] {
        fn();
        if (Queue* w = waiter) {
            // Once done is seen the caller returns, and this closure and
            // everything it refers to are gone: only the queue lives on.
            c.done.store(true, std::memory_order_release);
            w->signal();
        } else {
            std::lock_guard g(c.m);
            c.done.store(true, std::memory_order_release);
            c.cv.notify_all();
        }
    };
    {
        std::lock_guard g(ui->mutex);
        ui->uiTasks.push_back(&task);
        ui->uiTaskCount.store(ui->uiTasks.size(), std::memory_order_relaxed);
    }
    ui->signal();
    if (waiter) {
        // Keep answering sends meanwhile: the UI thread may be sending to us.
        while (!c.done.load(std::memory_order_acquire)) {
            uint32_t seen = waiter->signals.load(std::memory_order_acquire);
            if (handleOneSent(waiter))
                continue;
            if (!c.done.load(std::memory_order_acquire))
                waitForSignal(waiter, seen, -1, {}, ui);
        }
        return;
    }
    std::unique_lock l(c.m);
    c.cv.wait(l, [&] { return c.done.load(std::memory_order_acquire); });
}

bool earlierInputWaiting()
{
    using namespace pm::win;
    Queue* ui = uiQueue();
    for (Queue* q : liveQueues()) {
        if (q->inputInHand.load(std::memory_order_acquire))
            return true;
        if (q == ui && q->messageInHand.load(std::memory_order_acquire))
            return true;
        std::lock_guard g(q->mutex);
        if (q->postedInput != 0 || (q == ui && !q->posted.empty()))
            return true;
    }
    return false;
}

bool isIdle()
{
    using namespace pm::win;
    if (anyProcRunning())
        return false;
    Queue* ui = uiQueue();
    for (Queue* q : liveQueues()) {
        if (q == ui && q->messageInHand.load(std::memory_order_acquire))
            return false;
        {
            std::lock_guard g(q->mutex);
            if (!q->sent.empty() || !q->posted.empty() || !q->uiTasks.empty())
                return false;
        }
        if (pendingInbound(q) || q->latestValuesPending.load() != 0)
            return false;
        if (queueHasPaint(q))
            return false;
    }
    return !anyProcRunning();
}

}  // namespace pm::ui

using namespace pm::win;

extern "C" {

HAB APIENTRY WinInitialize(ULONG)
{
    if (tHab)
        return tHab;
    registerPublicClasses();
    Registry& r = registry();
    std::lock_guard g(r.lock);
    tHab = HAB(0x48410000u | (r.nextHab++ & 0xFFFF));
    return tHab;
}

BOOL APIENTRY WinTerminate(HAB hab)
{
    if (!tHab || hab != tHab)
        return fail(PMERR_INVALID_HAB, BOOL(FALSE));
    if (tQueue)
        WinDestroyMsgQueue(tQueue->hmq);
    tHab = NULLHANDLE;
    return TRUE;
}

HMQ APIENTRY WinCreateMsgQueue(HAB hab, LONG cmsg)
{
    if (tQueue)
        return fail(PMERR_MSG_QUEUE_ALREADY_EXISTS, HMQ(NULLHANDLE));
    if (!tHab)
        WinInitialize(0);
    auto* q = new Queue;  // never freed: senders may still touch it as they leave
    q->hab = tHab;
    q->thread = std::this_thread::get_id();
    q->tid = TID(gettid());
    q->capacity = std::max<size_t>(cmsg > 0 ? size_t(cmsg) : 0, MQ_MINIMUM_SIZE);
    q->lastFrame = Clock::now();
    gAllowedCpus.store(int(pm::cpusAllowedNow()), std::memory_order_relaxed);
    bool first;
    {
        Registry& r = registry();
        std::lock_guard g(r.lock);
        first = !r.uiThreadSet;
        if (first) {
            r.uiThreadSet = true;
            r.uiThread = q->thread;
        }
        q->ui = r.uiThread == q->thread;
        q->hmq = HMQ(0x4D510000u | (r.nextQueue++ & 0xFFFF));
        r.queues.push_back(q);
        if (q->ui)
            r.ui = q;
    }
    tQueue = q;
    installSignalHandlers();
    if (q->ui) {
        // Text is sized at the desktop's resolution before any dialog
        // measures its units.
        pm::gpi::setFontResolution(pm::displayDriver().fontResolution());
        pm::automation::startIfRequested();
    }
    return q->hmq;
}

BOOL APIENTRY WinDestroyMsgQueue(HMQ hmq)
{
    Queue* q = queueOf(hmq);
    if (!q || q != tQueue)
        return fail(PMERR_INVALID_HMQ, BOOL(FALSE));
    // The queue's windows go with it.
    for (;;) {
        HWND victim = NULLHANDLE;
        for (HWND root : {HWND(HWND_DESKTOP), HWND(HWND_OBJECT)}) {
            HENUM e = WinBeginEnumWindows(root);
            for (HWND h; !victim && (h = WinGetNextWindow(e));) {
                WindowPtr w = findWindow(h);
                if (w && w->queue == q)
                    victim = h;
            }
            WinEndEnumWindows(e);
            if (victim)
                break;
        }
        if (!victim)
            break;
        WinDestroyWindow(victim);
    }
    std::deque<SentMessage*> orphans;
    std::vector<Queue*> channelSenders;
    {
        std::lock_guard g(q->mutex);
        q->destroyed = true;
        std::atomic_thread_fence(std::memory_order_seq_cst);
        orphans.swap(q->sent);
        q->sentWaiting.store(0);
        q->posted.clear();
        q->postedCount.store(0, std::memory_order_relaxed);
        q->timers.clear();
        // Channel senders that published before seeing `destroyed` are
        // answered here; those after it answer themselves under this lock.
        size_t n = q->inboundCount.load(std::memory_order_acquire);
        for (size_t i = 0; i < n; ++i) {
            SendChannel* c = q->inbound[i].load(std::memory_order_relaxed);
            uint32_t seq;
            if (!c || !c->claimFor(q, seq))
                continue;
            c->reply.result = nullptr;
            c->reply.seq.store(seq);
            channelSenders.push_back(c->request.sender);
        }
    }
    for (Queue* sender : channelSenders)
        sender->signal();
    for (SentMessage* sm : orphans) {
        Queue* sender = sm->sender;
        sm->result = nullptr;
        sm->done.store(true, std::memory_order_release);
        sender->signal();
    }
    runUiTasks();
    {
        Registry& r = registry();
        std::lock_guard g(r.lock);
        r.queues.erase(std::remove(r.queues.begin(), r.queues.end(), q), r.queues.end());
        r.retired.push_back(q);
        if (r.ui == q)
            r.ui = nullptr;
    }
    tQueue = nullptr;
    return TRUE;
}

BOOL APIENTRY WinCancelShutdown(HMQ hmq, BOOL fCancelAlways)
{
    Queue* q = queueOf(hmq);
    if (!q)
        return fail(PMERR_INVALID_HMQ, BOOL(FALSE));
    if (fCancelAlways) {
        std::lock_guard g(q->mutex);
        q->cancelShutdownAlways = true;
    }
    return TRUE;
}

namespace {

// Until its owner comes back to retrieval, a message taken out is still
// under way: the queue is not idle, and input after it waits to be aimed.
void noteInHand(Queue* q, const QMSG& m)
{
    if (m.msg == WM_QUIT)
        return;
    q->messageInHand.store(true, std::memory_order_release);
    if (isInputMessage(m.msg))
        q->inputInHand.store(true, std::memory_order_release);
}

}  // namespace

BOOL APIENTRY WinGetMsg(HAB, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast)
{
    Queue* q = tQueue;
    if (!q)
        return fail(PMERR_NO_MSG_QUEUE, BOOL(FALSE));
    if (!pqmsg)
        return fail(PMERR_INVALID_PARAMETER, BOOL(FALSE));
    fetch(q, *pqmsg, hwndFilter, msgFilterFirst, msgFilterLast, true, true);
    noteInHand(q, *pqmsg);
    return pqmsg->msg != WM_QUIT;
}

BOOL APIENTRY WinPeekMsg(HAB, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast, ULONG fl)
{
    Queue* q = tQueue;
    if (!q)
        return fail(PMERR_NO_MSG_QUEUE, BOOL(FALSE));
    if (!pqmsg)
        return fail(PMERR_INVALID_PARAMETER, BOOL(FALSE));
    bool remove = (fl & PM_REMOVE) != 0;
    if (!fetch(q, *pqmsg, hwndFilter, msgFilterFirst, msgFilterLast, remove, false))
        return FALSE;
    if (remove)
        noteInHand(q, *pqmsg);
    return TRUE;
}

BOOL APIENTRY WinWaitMsg(HAB hab, ULONG msgFilterFirst, ULONG msgFilterLast)
{
    Queue* q = tQueue;
    if (!q)
        return fail(PMERR_NO_MSG_QUEUE, BOOL(FALSE));
    for (;;) {
        uint32_t seen = q->signals.load(std::memory_order_acquire);
        QMSG m;
        if (WinPeekMsg(hab, &m, NULLHANDLE, msgFilterFirst, msgFilterLast, PM_NOREMOVE))
            return TRUE;
        ULONG t = nextTimerTimeout(q);
        waitForSignal(q, seen, t == ~0u ? -1 : long(t), {}, q->lastSender);
    }
}

MRESULT APIENTRY WinDispatchMsg(HAB, PQMSG pqmsg)
{
    if (!pqmsg || pqmsg->hwnd == NULLHANDLE)
        return nullptr;
    WindowPtr w = findWindow(pqmsg->hwnd);
    if (!w)
        return nullptr;
    if (w->queue && w->queue != tQueue)
        return WinSendMsg(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
    return callWindowProc(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
}

BOOL APIENTRY WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Queue* q = queueOf(hmq);
    if (!q)
        return fail(PMERR_INVALID_HMQ, BOOL(FALSE));
    QMSG m{NULLHANDLE, msg, mp1, mp2, WinGetCurrentTime(0), {0, 0}, 0};
    return postTo(q, m, false);
}

BOOL APIENTRY WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Queue* q = tQueue;
    if (hwnd != NULLHANDLE) {
        WindowPtr w = findWindow(hwnd);
        if (!w)
            return fail(PMERR_INVALID_HWND, BOOL(FALSE));
        if (w->queue)
            q = w->queue;
    }
    if (!q)
        return fail(PMERR_NO_MSG_QUEUE, BOOL(FALSE));
    QMSG m{hwnd, msg, mp1, mp2, WinGetCurrentTime(0), {0, 0}, 0};
    return postTo(q, m, false);
}

MRESULT APIENTRY WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Queue* target = nullptr;
    if (!queueOfWindow(hwnd, target))
        return fail(PMERR_INVALID_HWND, MRESULT(nullptr));
    Queue* self = tQueue;
    if (!target || target == self)
        return callWindowProc(hwnd, msg, mp1, mp2);
    if (!self)
        return fail(PMERR_NO_MSG_QUEUE, MRESULT(nullptr));
    if (target->destroyed.load())
        return fail(PMERR_INVALID_HMQ, MRESULT(nullptr));
    MRESULT answer;
    if (sendThroughSlot(target, hwnd, msg, mp1, mp2, answer))
        return answer;
    if (!self->outgoingInUse && registerChannel(self, target)) {
        // Read before the send: a change the send cannot see moves it on.
        uint64_t epoch = 0;
        bool slotted = msg == BKM_SETSTATUSLINETEXT || msg == WM_SETWINDOWPARAMS;
        WindowPtr w = slotted ? findWindow(hwnd) : nullptr;
        if (w)
            epoch = w->stateEpoch.load(std::memory_order_acquire);
        answer = sendOnChannel(self, target, hwnd, msg, mp1, mp2);
        if (w && !target->destroyed.load())
            rememberSlotAnswer(target, hwnd, msg, mp1, mp2, epoch, answer);
        return answer;
    }

    SentMessage sm;
    sm.hwnd = hwnd;
    sm.msg = msg;
    sm.mp1 = mp1;
    sm.mp2 = mp2;
    sm.sender = self;
    {
        std::lock_guard g(target->mutex);
        if (target->destroyed)
            return fail(PMERR_INVALID_HMQ, MRESULT(nullptr));
        target->sent.push_back(&sm);
        target->sentWaiting.store(target->sent.size(), std::memory_order_release);
    }
    target->signal();
    // Answer sends to our own windows while we wait, so that two threads
    // sending to each other never deadlock.
    while (!sm.done.load(std::memory_order_acquire)) {
        uint32_t seen = self->signals.load(std::memory_order_acquire);
        if (handleOneSent(self))
            continue;
        if (self->ui)
            runUiTasks();
        if (sm.done.load(std::memory_order_acquire))
            break;
        waitForSignal(self, seen, -1, {}, target);
    }
    return sm.result;
}

BOOL APIENTRY WinInSendMsg(HAB)
{
    return tQueue && tQueue->inSend > 0;
}

BOOL APIENTRY WinBroadcastMsg(HWND hwndParent, ULONG msg, MPARAM mp1, MPARAM mp2, ULONG rgf)
{
    if (rgf & BMSG_POSTQUEUE) {
        for (Queue* q : liveQueues())
            WinPostQueueMsg(q->hmq, msg, mp1, mp2);
        return TRUE;
    }
    if (!findWindow(hwndParent))
        return fail(PMERR_INVALID_HWND, BOOL(FALSE));
    std::vector<HWND> targets;
    std::function<void(HWND)> collect = [&](HWND parent) {
        WindowPtr p = findWindow(parent);
        if (!p)
            return;
        std::vector<HWND> kids;
        {
            TableGuard g(tableLock());
            kids = p->children;
        }
        for (HWND c : kids) {
            WindowPtr cw = findWindow(c);
            if (!cw)
                continue;
            if (!(rgf & BMSG_FRAMEONLY) || (cw->cls->style & CS_FRAME))
                targets.push_back(c);
            if (rgf & BMSG_DESCENDANTS)
                collect(c);
        }
    };
    collect(hwndParent);
    for (HWND h : targets) {
        if (!findWindow(h))
            continue;
        if (rgf & BMSG_SEND)
            WinSendMsg(h, msg, mp1, mp2);
        else
            WinPostMsg(h, msg, mp1, mp2);
    }
    return TRUE;
}

ULONG APIENTRY WinQueryMsgTime(HAB)
{
    return tQueue ? tQueue->msgTime : 0;
}

BOOL APIENTRY WinQueryMsgPos(HAB, PPOINTL pptl)
{
    if (!tQueue || !pptl)
        return FALSE;
    *pptl = tQueue->msgPos;
    return TRUE;
}

ULONG APIENTRY WinGetCurrentTime(HAB)
{
    return ULONG(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - gStart).count());
}

ULONG APIENTRY WinQueryQueueStatus(HWND)
{
    Queue* q = tQueue;
    if (!q)
        return 0;
    ULONG fs = 0;
    {
        std::lock_guard g(q->mutex);
        if (!q->sent.empty() || pendingInbound(q) || q->latestValuesPending.load() != 0)
            fs |= QS_SENDMSG;
        for (const QMSG& m : q->posted) {
            if (m.msg == WM_CHAR)
                fs |= QS_KEY;
            else if (m.msg == WM_MOUSEMOVE)
                fs |= QS_MOUSEMOVE;
            else if (isInputMessage(m.msg))
                fs |= QS_MOUSEBUTTON;
            else
                fs |= QS_POSTMSG;
        }
    }
    if (nextTimerTimeout(q) == 0)
        fs |= QS_TIMER;
    if (queueHasPaint(q))
        fs |= QS_PAINT;
    return fs;
}

BOOL APIENTRY WinSetHook(HAB, HMQ hmq, LONG iHook, PFN pfnHook, HMODULE)
{
    Queue* q = queueOf(hmq);
    if (!q || q != tQueue)
        return fail(PMERR_INVALID_HMQ, BOOL(FALSE));
    if (!pfnHook)
        return fail(PMERR_INVALID_PARAMETER, BOOL(FALSE));
    if (iHook == HK_INPUT)
        q->inputHooks.push_back(pfnHook);
    else if (iHook == HK_MSGFILTER)
        q->filterHooks.push_back(pfnHook);
    else
        return fail(PMERR_PARAMETER_OUT_OF_RANGE, BOOL(FALSE));
    return TRUE;
}

BOOL APIENTRY WinReleaseHook(HAB, HMQ hmq, LONG iHook, PFN pfnHook, HMODULE)
{
    Queue* q = queueOf(hmq);
    if (!q || q != tQueue)
        return fail(PMERR_INVALID_HMQ, BOOL(FALSE));
    std::vector<PFN>* hooks = iHook == HK_INPUT ? &q->inputHooks : iHook == HK_MSGFILTER ? &q->filterHooks : nullptr;
    if (!hooks)
        return fail(PMERR_PARAMETER_OUT_OF_RANGE, BOOL(FALSE));
    auto it = std::find(hooks->begin(), hooks->end(), pfnHook);
    if (it == hooks->end())
        return fail(PMERR_HOOK_NOT_FOUND, BOOL(FALSE));
    hooks->erase(it);
    return TRUE;
}

BOOL APIENTRY WinCallMsgFilter(HAB, PQMSG pqmsg, ULONG msgf)
{
    Queue* q = tQueue;
    if (!q || !pqmsg)
        return FALSE;
    auto hooks = q->filterHooks;
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it)
        if (reinterpret_cast<PFNQUEUEHOOK>(*it)(q->hab, pqmsg, msgf))
            return TRUE;
    return FALSE;
}

ERRORID APIENTRY WinGetLastError(HAB)
{
    ERRORID e = tError;
    tError = 0;
    return e;
}

PERRINFO APIENTRY WinGetErrorInfo(HAB hab)
{
    ERRORID e = WinGetLastError(hab);
    if (!e)
        return nullptr;
    char text[32];
    int n = snprintf(text, sizeof text, "PMERR 0x%04X", unsigned(ERRORIDERROR(e)));
    size_t size = sizeof(ERRINFO) + sizeof(ULONG) + size_t(n) + 1;
    auto* info = static_cast<PERRINFO>(calloc(1, size));
    if (!info)
        return nullptr;
    info->cbFixedErrInfo = sizeof(ERRINFO);
    info->idError = e;
    info->cDetailLevel = 1;
    info->offaoffszMsg = sizeof(ERRINFO);
    info->offBinaryData = 0;
    ULONG textOffset = sizeof(ERRINFO) + sizeof(ULONG);
    std::memcpy(reinterpret_cast<char*>(info) + sizeof(ERRINFO), &textOffset, sizeof textOffset);
    std::memcpy(reinterpret_cast<char*>(info) + textOffset, text, size_t(n) + 1);
    return info;
}

BOOL APIENTRY WinFreeErrorInfo(PERRINFO perrinfo)
{
    free(perrinfo);
    return TRUE;
}

}  // extern "C"
