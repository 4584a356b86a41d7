/*
 * Runs worker threads that each own an anchor block, a message queue and a hook, and shares one
 * reference-counted record between a worker and the handles on it. GuiThread::start links a new
 * record into a mutex-guarded list and launches threadBody, which sets up the window-system
 * connection, calls the thread function and then runs guiThreadEndSequence. The sequence drops the
 * worker's reference, posts WM_GUITHREADENDED to a live owner window and takes the connection
 * down. Records are freed only in GuiThread::release, so a record whose count fell to zero in the
 * end sequence stays listed until a handle made from it is dropped.
 */
#include "gui/core/GuiThread.h"

#include <chrono>
#include <mutex>
#include <new>

#include "gui/core/GuiApplication.h"
#include "gui/core/GuiErrors.h"
#include "gui/core/GuiMessages.h"
#include "gui/core/GuiWindow.h"
#include "gui/core/GuiWindowRegistry.h"

namespace {

// Installing and releasing the hook must name the same type, so threadBody and
// guiThreadEndSequence share this constant.
constexpr ULONG QueueHookType = HK_MSGFILTER;

struct ThreadRegistry {
    std::mutex mutex;
    GuiThreadRecord* head = nullptr;
};

ThreadRegistry& registry() {
    static ThreadRegistry r;
    return r;
}

// Builds the registry during static initialisation instead of at the first thread start.
[[maybe_unused]] ThreadRegistry& registryAtStart = registry();

// The caller holds the registry mutex. backLink holds the address of whichever pointer leads to
// the record, the head or a neighbour's next, so unlink needs no search and no special case for
// the first record.
void link(GuiThreadRecord* record) {
    ThreadRegistry& r = registry();
    record->next = r.head;
    record->backLink = &r.head;
    if (r.head) r.head->backLink = &record->next;
    r.head = record;
}

void unlink(GuiThreadRecord* record) {
    *record->backLink = record->next;
    if (record->next) record->next->backLink = record->backLink;
    record->next = nullptr;
    // Pointing backLink at the record's own next makes another unlink write only into the record
    // itself.
    record->backLink = &record->next;
}

// The host thread is gone: not only its function, its end sequence too.
bool hostThreadEnded(TID tid) {
    if (tid == GuiNoThread) return true;
    // Any answer but "not terminated" counts as ended, including an error for an id the host no
    // longer knows.
    return DosWaitThread(&tid, DCWW_NOWAIT) != ERROR_THREAD_NOT_TERMINATED;
}

void threadBody(void* argument) {
    auto* record = static_cast<GuiThreadRecord*>(argument);
    record->anchorBlock = WinInitialize(0);
    record->messageQueue = WinCreateMsgQueue(record->anchorBlock, GuiThreadQueueSize);
    guiCurrentQueue = record->messageQueue;
    // With TRUE the queue gets no WM_QUIT at system shutdown, so shutdown does not wait for this
    // worker to answer one.
    WinCancelShutdown(record->messageQueue, TRUE);
    WinSetHook(record->anchorBlock, record->messageQueue, QueueHookType, guiQueueHookAsPfn(), 0);
    record->function(record);
    guiThreadEndSequence(record, 0);
}

}  // namespace

void guiThreadEndSequence(GuiThreadRecord* record, USHORT code) {
    // Once the running thread's reference is dropped, the owner may release
    // the last handle and free the record: nothing below may read it.
    HAB anchorBlock;
    HMQ queue;
    HWND owner;
    {
        std::lock_guard<std::mutex> lock(registry().mutex);
        anchorBlock = record->anchorBlock;
        queue = record->messageQueue;
        owner = record->owner;
        --record->count;
        record->ended = TRUE;
    }
    GuiWindowRegistry::removeThread(GuiWindowRegistry::currentThread());
    // The post comes before WinTerminate because the window check still needs this thread's anchor
    // block. The record travels as a bare pointer without a reference of its own.
    if (owner && WinIsWindow(anchorBlock, owner))
        WinPostMsg(owner, WM_GUITHREADENDED, MPFROMP(record), MPFROMSHORT(code));
    WinReleaseHook(anchorBlock, queue, QueueHookType, guiQueueHookAsPfn(), 0);
    WinDestroyMsgQueue(queue);
    WinTerminate(anchorBlock);
    guiCurrentQueue = 0;
}

GuiThread::GuiThread(GuiThreadRecord* record) : record_(record) {
    if (!record_) return;
    std::lock_guard<std::mutex> lock(registry().mutex);
    ++record_->count;
}

GuiThread::GuiThread(const GuiThread& other) : GuiThread(other.record_) {}

GuiThread& GuiThread::operator=(const GuiThread& other) {
    GuiThreadRecord* incoming = other.record_;
    // The new reference is taken before the old one is dropped. Assigning a handle to itself at
    // count 1 goes 1, 2, 1; the other order would free the record in between.
    if (incoming) {
        std::lock_guard<std::mutex> lock(registry().mutex);
        ++incoming->count;
    }
    release();
    record_ = incoming;
    return *this;
}

GuiThread::~GuiThread() { release(); }

void GuiThread::release() {
    if (!record_) return;
    GuiThreadRecord* toFree = nullptr;
    {
        std::lock_guard<std::mutex> lock(registry().mutex);
        LONG before = record_->count--;
        // The count before the decrement decides: 1 means this was the last reference. Unlinking
        // happens under the lock, the delete after it.
        if (before < 2) {
            unlink(record_);
            toFree = record_;
        }
    }
    delete toFree;
    record_ = nullptr;
}

GuiThread GuiThread::start(GuiThreadFunction function, ULONG stackSize, const GuiWindow& owner) {
    GuiThread thread;
    // The result is dropped, so the caller gets a handle either way; after a failed start its
    // threadId() is GuiNoThread.
    thread.start(function, stackSize, owner.hwndClient);
    return thread;
}

bool GuiThread::start(GuiThreadFunction function, ULONG stackSize, HWND owner) {
    if (record_) {
        runtimeError(GuiErrThreadAlreadyStarted, 0, nullptr);
        return false;
    }
    auto* record = new (std::nothrow) GuiThreadRecord{0, 0, GuiNoThread, FALSE, function, owner, 1, nullptr, nullptr};
    if (!record) return false;
    record->backLink = &record->next;
    record_ = record;

    // The lock is held across the launch. A worker that finishes at once blocks in its end
    // sequence until the id and its reference are stored, so the count goes from 1 to 2 before the
    // worker can lower it.
    std::lock_guard<std::mutex> lock(registry().mutex);
    link(record);
    if (record->threadId != GuiNoThread && !record->ended) {
        runtimeError(GuiErrThreadAlreadyStarted, 0, nullptr);
        return false;
    }
    TID tid = pm_begin_thread(threadBody, stackSize ? stackSize : GuiDefaultThreadStack, record);
    record->threadId = tid;
    if (tid == GuiNoThread) return false;
    ++record->count;
    return true;
}

bool GuiThread::end(USHORT code) {
    if (!isRunning()) {
        runtimeError(GuiErrThreadNotStarted, 0, nullptr);
        return false;
    }
    GuiThreadRecord* record = record_;
    // The handle lets go first; the running thread's own reference keeps the record alive for the
    // end sequence.
    release();
    guiThreadEndSequence(record, code);
    pm_end_thread();
    return true;
}

bool GuiThread::wait() {
    if (!record_) {
        runtimeError(GuiErrThreadNotStarted, 0, nullptr);
        return false;
    }
    // The ended flag is set early in the end sequence, so true here does not prove that the host
    // thread is gone; waitServing asks the host itself.
    if (!isRunning()) return true;
    TID tid = record_->threadId;
    return DosWaitThread(&tid, DCWW_WAIT) == NO_ERROR;
}

bool GuiThread::suspend() {
    if (!isRunning()) {
        runtimeError(GuiErrThreadNotStarted, 0, nullptr);
        return false;
    }
    return DosSuspendThread(record_->threadId) == NO_ERROR;
}

bool GuiThread::resume() {
    if (!isRunning()) {
        runtimeError(GuiErrThreadNotStarted, 0, nullptr);
        return false;
    }
    return DosResumeThread(record_->threadId) == NO_ERROR;
}

bool GuiThread::isRunning() const {
    if (!record_) return false;
    std::lock_guard<std::mutex> lock(registry().mutex);
    return record_->threadId != GuiNoThread && !record_->ended;
}

bool GuiThread::waitServing(std::initializer_list<const GuiThread*> threads, ULONG limitMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    HAB hab = WinQueryAnchorBlock(HWND_DESKTOP);
    for (;;) {
        bool allEnded = true;
        for (const GuiThread* thread : threads)
            if (thread && !hostThreadEnded(thread->threadId())) allEnded = false;
        if (allEnded) return true;
        if (Clock::now() >= deadline) return false;
        QMSG msg;
        // Peeking delivers messages sent from other threads, while PM_NOREMOVE leaves posted ones
        // queued for the caller's own loop.
        WinPeekMsg(hab, &msg, NULLHANDLE, 0, 0, PM_NOREMOVE);
        DosSleep(1);
    }
}

// The equality operators compare this value, so two handles without a started thread compare
// equal.
TID GuiThread::threadId() const {
    if (!record_) return GuiNoThread;
    std::lock_guard<std::mutex> lock(registry().mutex);
    return record_->threadId;
}

size_t GuiThread::registeredCount() {
    std::lock_guard<std::mutex> lock(registry().mutex);
    size_t count = 0;
    for (GuiThreadRecord* r = registry().head; r; r = r->next) ++count;
    return count;
}
