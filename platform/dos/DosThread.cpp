// Threads: DosCreateThread, the C runtime's thread start, waiting,
// suspending, resuming and ending them.
#include "dos/DosProcInternal.h"

#include <errno.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>

namespace pm::proc {
namespace {

// Never destroyed: detached threads still end, and signal here, after
// static destruction has begun.
std::mutex& endLock = *new std::mutex;
std::condition_variable& endSignal = *new std::condition_variable;
// Ended threads nobody waited for yet; bounded so that a program that
// never waits does not grow it without end.
std::deque<TID>& endedUnwaited = *new std::deque<TID>;
// On overflow markEnded drops the oldest id, so the 4097th unwaited end pushes out the first.
constexpr size_t kMaxUnwaited = 4096;

// Set by threadEntry alone, so it stays null in host threads and the suspend handler does nothing
// there. It is a raw pointer: the shared_ptr in threadEntry's frame keeps the record alive while
// the body runs.
thread_local ThreadRecord* signalRecord = nullptr;

// A host signal is the only way to stop another thread where it stands.
int suspendSignalNumber() { return SIGRTMIN + 4; }
// Interrupts a sleep so that a kill request is seen at once.
int wakeSignalNumber() { return SIGRTMIN + 5; }

// Empty on purpose: the signal must have a handler, since its default action would end the
// process, and its arrival is enough to break off a blocking call.
void onWakeSignal(int) {}

void onSuspendSignal(int)
{
    // The interrupted code may be about to read errno, and sem_wait can overwrite it.
    int savedErrno = errno;
    if (ThreadRecord* rec = signalRecord) {
        // DosSuspendThread spins on this flag to learn that the target has stopped.
        rec->parked = true;
        // The count decides, not the semaphore: a leftover post or a sem_wait broken off by
        // another signal just leads to another look at the count.
        while (rec->suspendCount.load() > 0)
            sem_wait(&rec->resumeSignal);
        rec->parked = false;
    }
    errno = savedErrno;
}

void installSuspendHandler()
{
    // Signal actions belong to the whole process, so one installation serves every thread started
    // later.
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_handler = onSuspendSignal;
        sigemptyset(&action.sa_mask);
        // Lets many interrupted system calls carry on after a resume instead of failing with
        // EINTR.
        action.sa_flags = SA_RESTART;
        sigaction(suspendSignalNumber(), &action, nullptr);
        struct sigaction wake {};
        wake.sa_handler = onWakeSignal;
        sigemptyset(&wake.sa_mask);
        // sa_flags stays zero here, without SA_RESTART, so that a blocked sleep returns with EINTR
        // instead of being restarted.
        sigaction(wakeSignalNumber(), &wake, nullptr);
    });
}

void markEnded(ThreadRecord& rec)
{
    {
        std::lock_guard<std::mutex> guard(endLock);
        rec.ended = true;
        endedUnwaited.push_back(rec.tid);
        if (endedUnwaited.size() > kMaxUnwaited)
            endedUnwaited.pop_front();
        // In the same step: once a wait has taken the end, another wait for
        // the id must find it gone.
        forgetThread(rec.tid);
    }
    endSignal.notify_all();
}

// Lives on the starter's stack until the new thread has taken what it
// needs and posted ready.
struct StartBlock {
    std::shared_ptr<ThreadRecord> record;
    std::function<void()> body;
    sem_t ready;
};

// Runs on destruction, so a thread that ends by pthread_exit or
// cancellation (both unwind the stack) is still marked ended.
struct EndGuard {
    ThreadRecord& rec;
    ~EndGuard() { markEnded(rec); }
};

// Takes its own copies of the record and the body before posting ready, because the StartBlock
// goes away with the starter's frame soon after. Nothing may touch start after the post.
void* threadEntry(void* arg)
{
    StartBlock* start = static_cast<StartBlock*>(arg);
    std::shared_ptr<ThreadRecord> rec = start->record;
    std::function<void()> body = std::move(start->body);
    adoptThread(rec);
    signalRecord = rec.get();
    // From here the starter may return the id: the record knows the host
    // thread, so priorities and suspension reach the right one.
    sem_post(&start->ready);
    // Declared after rec, so it is destroyed first and its reference is still valid when markEnded
    // runs.
    EndGuard guard {*rec};
    // A thread created suspended waits here, without any signal, until DosResumeThread or
    // DosKillThread brings the count to zero.
    while (rec->suspendCount.load() > 0)
        sem_wait(&rec->resumeSignal);
    body();
    return nullptr;
}

// Raises the request to the minimum, then rounds up to whole pages. With 4096-byte pages, a
// request of 10000 that is above the minimum becomes 14095 / 4096 * 4096 = 12288.
size_t safeStackSize(size_t requested)
{
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_t size = std::max<size_t>(requested, PM_MIN_THREAD_STACK);
    return (size + page - 1) / page * page;
}

APIRET startThread(std::function<void()> body, size_t stackSize, bool suspended, TID& tid)
{
    installSuspendHandler();
    auto rec = std::make_shared<ThreadRecord>();
    rec->startedByUs = true;
    rec->tib2.tib2_ulpri = packPriority(PRTYC_REGULAR, 0);
    // Set before the thread exists, so it cannot slip into its body first.
    if (suspended)
        rec->suspendCount = 1;
    // The id is taken before pthread_create so the new thread finds it in its record; a failed
    // start has to give it back through forgetThread.
    reserveThreadId(rec);

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Nobody calls pthread_join; waiting goes through endSignal and the queue, so the host may
    // free the thread as soon as it ends.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attr, safeStackSize(stackSize));
    StartBlock start {rec, std::move(body), {}};
    sem_init(&start.ready, 0, 0);
    pthread_t handle;
    int rc = pthread_create(&handle, &attr, threadEntry, &start);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        sem_destroy(&start.ready);
        forgetThread(rec->tid);
        return rc == EAGAIN ? ERROR_MAX_THRDS_REACHED : ERROR_NOT_ENOUGH_MEMORY;
    }
    // sem_wait may return early on a signal. Leaving then would destroy the StartBlock while the
    // new thread still reads it.
    while (sem_wait(&start.ready) != 0) {
    }
    sem_destroy(&start.ready);
    tid = rec->tid;
    return NO_ERROR;
}

// Removes one id from the queue and tells whether it was there. The caller must hold endLock.
bool takeUnwaited(TID tid)
{
    auto it = std::find(endedUnwaited.begin(), endedUnwaited.end(), tid);
    if (it == endedUnwaited.end())
        return false;
    endedUnwaited.erase(it);
    return true;
}

} // namespace

// Ends the calling thread if a kill was requested, and otherwise returns. pthread_exit unwinds the
// stack, so EndGuard still reports the end.
void exitIfKilled()
{
    std::shared_ptr<ThreadRecord> self = currentThread();
    if (self->startedByUs && self->killRequested.load())
        pthread_exit(nullptr);
}

} // namespace pm::proc

using namespace pm::proc;

extern "C" APIRET APIENTRY DosCreateThread(PTID ptid, PFNTHREAD pfn, uintptr_t param, ULONG flags, ULONG cbStack)
{
    if (!ptid || !pfn)
        return ERROR_INVALID_PARAMETER;
    // Any flag bit other than these two is refused, before an id is used up.
    if (flags & ~(CREATE_SUSPENDED | STACK_COMMITTED))
        return ERROR_INVALID_PARAMETER;
    currentThread();
    TID tid = 0;
    APIRET rc = startThread([pfn, param] { pfn(param); }, cbStack, (flags & CREATE_SUSPENDED) != 0, tid);
    if (rc == NO_ERROR)
        *ptid = tid;
    return rc;
}

// Failure is reported as the id with all bits set, for a null function as well as for a failed
// start.
extern "C" TID pm_begin_thread(void (*fn)(void*), unsigned stackSize, void* arg)
{
    if (!fn)
        return static_cast<TID>(-1);
    currentThread();
    TID tid = 0;
    if (startThread([fn, arg] { fn(arg); }, stackSize, false, tid) != NO_ERROR)
        return static_cast<TID>(-1);
    return tid;
}

extern "C" void pm_end_thread(void)
{
    pthread_exit(nullptr);
}

// Waits for one thread, or for any when *ptid is 0, in which case the id of the longest-ended
// unwaited thread is written back. Both waits wake every 50 ms, since a signal does not end a
// condition wait and a kill request has to be noticed.
extern "C" APIRET APIENTRY DosWaitThread(PTID ptid, ULONG option)
{
    if (!ptid || (option != DCWW_WAIT && option != DCWW_NOWAIT))
        return ERROR_INVALID_PARAMETER;
    TID self = currentThread()->tid;
    TID wanted = *ptid;
    if (wanted == self)
        return ERROR_INVALID_THREADID;
    std::unique_lock<std::mutex> lock(endLock);
    if (wanted == 0) {
        // With the queue empty, a wait makes sense only while another thread started here still
        // runs; otherwise it would last forever.
        while (endedUnwaited.empty()) {
            bool othersRunning = false;
            for (auto& rec : allThreads())
                if (rec->tid != self && rec->startedByUs && !rec->ended)
                    othersRunning = true;
            if (!othersRunning)
                return ERROR_INVALID_THREADID;
            if (option == DCWW_NOWAIT)
                return ERROR_THREAD_NOT_TERMINATED;
            endSignal.wait_for(lock, std::chrono::milliseconds(50));
            if (currentThread()->killRequested.load()) {
                // markEnded locks endLock as this thread unwinds, so it is released first.
                // DosKillThread sets the flag on threads started here alone, so exitIfKilled does
                // not come back to this loop.
                lock.unlock();
                exitIfKilled();
            }
        }
        *ptid = endedUnwaited.front();
        endedUnwaited.pop_front();
        return NO_ERROR;
    }
    // The queue is asked first because an ended thread's record may already be forgotten. endLock
    // stays held up to the wait, so an end cannot slip in between the two lookups unnoticed.
    if (takeUnwaited(wanted))
        return NO_ERROR;
    std::shared_ptr<ThreadRecord> rec = findThread(wanted);
    if (!rec)
        return ERROR_INVALID_THREADID;
    if (option == DCWW_NOWAIT && !rec->ended)
        return ERROR_THREAD_NOT_TERMINATED;
    while (!endSignal.wait_for(lock, std::chrono::milliseconds(50), [&] { return rec->ended.load(); })) {
        if (currentThread()->killRequested.load()) {
            lock.unlock();
            exitIfKilled();
        }
    }
    // The thread queued its id when it ended; without removing it, a later wait for any thread
    // would report it a second time.
    takeUnwaited(wanted);
    return NO_ERROR;
}

extern "C" APIRET APIENTRY DosSuspendThread(TID tid)
{
    std::shared_ptr<ThreadRecord> rec = findThread(tid);
    if (!rec || !rec->startedByUs || rec->ended)
        return ERROR_INVALID_THREADID;
    // Suspensions nest: just the step from 0 to 1 sends the signal, and later calls raise the
    // count of a thread already held.
    if (rec->suspendCount.fetch_add(1) == 0) {
        if (pthread_kill(rec->handle, suspendSignalNumber()) != 0) {
            // The signal was not sent, so the count is taken back; otherwise a resume would appear
            // to have something to undo.
            rec->suspendCount.fetch_sub(1);
            return ERROR_INVALID_THREADID;
        }
        // OS/2 returns once the thread has stopped.
        while (!rec->parked && !rec->ended && rec.get() != currentThread().get())
            sched_yield();
    }
    return NO_ERROR;
}

extern "C" APIRET APIENTRY DosResumeThread(TID tid)
{
    std::shared_ptr<ThreadRecord> rec = findThread(tid);
    if (!rec || !rec->startedByUs)
        return ERROR_INVALID_THREADID;
    // Lowers the count without letting it fall below zero. A failed exchange reloads count, and
    // the check for zero is made again with the new value.
    int count = rec->suspendCount.load();
    do {
        if (count <= 0)
            return ERROR_NOT_FROZEN;
    } while (!rec->suspendCount.compare_exchange_weak(count, count - 1));
    // After two suspensions the first resume goes from 2 to 1 and posts nothing; the second goes
    // from 1 to 0 and releases the thread.
    if (count == 1)
        sem_post(&rec->resumeSignal);
    return NO_ERROR;
}

extern "C" APIRET APIENTRY DosKillThread(TID tid)
{
    std::shared_ptr<ThreadRecord> self = currentThread();
    if (tid == self->tid) {
        if (!self->startedByUs)
            return ERROR_INVALID_THREADID;
        pthread_exit(nullptr);
    }
    std::shared_ptr<ThreadRecord> rec = findThread(tid);
    // Host threads (the first one, toolkit threads) are not ours to end.
    if (!rec || !rec->startedByUs || rec->ended)
        return ERROR_INVALID_THREADID;
    rec->killRequested = true;
    // Clears all nested suspensions at once, since a parked thread could not act on the request.
    // The flag is set before this, so the thread sees it once it runs.
    if (rec->suspendCount.exchange(0) > 0)
        sem_post(&rec->resumeSignal);
    pthread_kill(rec->handle, wakeSignalNumber());
    return NO_ERROR;
}

extern "C" VOID APIENTRY DosExit(ULONG action, ULONG result)
{
    // Ends just this thread and drops result. Host threads fall through to exit, even with
    // EXIT_THREAD.
    if (action == EXIT_THREAD && currentThread()->startedByUs)
        pthread_exit(nullptr);
    // The first thread ending ends the process, as on OS/2.
    exit(static_cast<int>(result));
}
