// Mutex and event semaphores. Named ones ("\SEM32\...") are known within
// this process; a shared flag is accepted and means nothing more here.
#include "dos/DosProcInternal.h"

#include <string.h>
#include <strings.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <map>

namespace {

// Implements mutex and event semaphores on top of standard mutexes and condition variables. Two
// tables, one per kind, map handles to shared semaphore objects and names to handles; tableLock
// guards both. Calls that work on a semaphore look up the handle, drop tableLock, then take the
// semaphore's own lock, and their shared reference keeps the object alive if it is closed
// meanwhile. Waits go through waitPolling, which wakes at short intervals so that a dead mutex
// owner or a kill request is noticed without a signal.
constexpr ULONG kMaxCount = 65535;

// lock guards the fields below it, except name, which is fixed before the semaphore enters the
// table. A free mutex has count 0 and owner 0; nested requests by the owner raise count.
struct MutexSem {
    std::mutex lock;
    std::condition_variable released;
    TID owner = 0;
    ULONG count = 0;
    ULONG opens = 1;
    ULONG waiters = 0;
    std::string name;
};

// Stays posted, letting every waiter through, until it is reset; postCount holds the posts since
// then.
struct EventSem {
    std::mutex lock;
    std::condition_variable posted;
    ULONG postCount = 0;
    ULONG opens = 1;
    ULONG waiters = 0;
    std::string name;
};

template <typename Sem>
struct SemTable {
    std::map<LHANDLE, std::shared_ptr<Sem>> byHandle;
    std::map<std::string, LHANDLE> byName;
};

// Lock order is tableLock, then a semaphore's lock, then the thread registry's lock inside
// ownerDied. Taking them the other way round could deadlock.
std::mutex tableLock;
// Shared by both tables, so a mutex handle does not also name an event.
LHANDLE nextHandle = 0x1000;
SemTable<MutexSem>& mutexes()
{
    static auto* table = new SemTable<MutexSem>();
    return *table;
}
SemTable<EventSem>& events()
{
    static auto* table = new SemTable<EventSem>();
    return *table;
}

// Names compare without regard to case, as OS/2 file-like names do.
APIRET checkName(PCSZ name, std::string& key)
{
    // A null name leaves key empty, which createSem takes as an unnamed semaphore.
    if (!name)
        return NO_ERROR;
    static const char prefix[] = "\\SEM32\\";
    // The bare prefix is refused, and the 255 limit includes the prefix.
    if (strncasecmp(name, prefix, sizeof prefix - 1) != 0 || strlen(name) == sizeof prefix - 1 || strlen(name) > 255)
        return ERROR_INVALID_NAME;
    key = name;
    for (char& c : key)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return NO_ERROR;
}

template <typename Sem>
APIRET createSem(SemTable<Sem>& table, PCSZ name, LHANDLE* handle, ULONG flAttr, std::shared_ptr<Sem>& made)
{
    if (!handle || (flAttr & ~static_cast<ULONG>(DC_SEM_SHARED)))
        return ERROR_INVALID_PARAMETER;
    std::string key;
    if (APIRET rc = checkName(name, key))
        return rc;
    // The duplicate check and the insertion share one lock, so two threads cannot both create the
    // same name.
    std::lock_guard<std::mutex> guard(tableLock);
    if (!key.empty() && table.byName.count(key))
        return ERROR_DUPLICATE_NAME;
    made = std::make_shared<Sem>();
    made->name = key;
    LHANDLE h = nextHandle++;
    table.byHandle[h] = made;
    if (!key.empty())
        table.byName[key] = h;
    *handle = h;
    return NO_ERROR;
}

template <typename Sem>
APIRET openSem(SemTable<Sem>& table, PCSZ name, LHANDLE* handle)
{
    if (!handle)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> guard(tableLock);
    LHANDLE h = 0;
    // With a name, *handle is output only; without one, it must already hold the handle to open
    // again.
    if (name) {
        std::string key;
        if (APIRET rc = checkName(name, key))
            return rc;
        auto it = table.byName.find(key);
        if (it == table.byName.end())
            return ERROR_SEM_NOT_FOUND;
        h = it->second;
    } else {
        h = *handle;
    }
    auto it = table.byHandle.find(h);
    if (it == table.byHandle.end())
        return ERROR_INVALID_HANDLE;
    std::lock_guard<std::mutex> semGuard(it->second->lock);
    if (it->second->opens >= kMaxCount)
        return ERROR_TOO_MANY_OPENS;
    ++it->second->opens;
    *handle = h;
    return NO_ERROR;
}

template <typename Sem>
std::shared_ptr<Sem> lookup(SemTable<Sem>& table, LHANDLE h)
{
    std::lock_guard<std::mutex> guard(tableLock);
    auto it = table.byHandle.find(h);
    return it == table.byHandle.end() ? nullptr : it->second;
}

// busy matters only for the last close. With opens at 2, the first close succeeds even while the
// semaphore is in use; the second then returns ERROR_SEM_BUSY and leaves opens at 1.
template <typename Sem, typename BusyTest>
APIRET closeSem(SemTable<Sem>& table, LHANDLE h, BusyTest busy)
{
    std::lock_guard<std::mutex> guard(tableLock);
    auto it = table.byHandle.find(h);
    if (it == table.byHandle.end())
        return ERROR_INVALID_HANDLE;
    // This reference outlives semGuard, so erasing the table entry cannot destroy the mutex while
    // it is still locked.
    std::shared_ptr<Sem> sem = it->second;
    std::lock_guard<std::mutex> semGuard(sem->lock);
    if (sem->opens == 1 && busy(*sem))
        return ERROR_SEM_BUSY;
    if (--sem->opens == 0) {
        if (!sem->name.empty())
            table.byName.erase(sem->name);
        table.byHandle.erase(it);
    }
    return NO_ERROR;
}

// Counts a waiter for as long as it waits, also when its thread is ended
// in the middle of the wait.
class WaiterCount {
public:
    // The counter is a plain ULONG, so create and destroy this object with the semaphore's lock
    // held.
    explicit WaiterCount(ULONG& count) : count_(count) { ++count_; }
    ~WaiterCount() { --count_; }
    WaiterCount(const WaiterCount&) = delete;
    WaiterCount& operator=(const WaiterCount&) = delete;

private:
    ULONG& count_;
};

// Waits on cv until ready() or the OS/2 timeout passes, looking again
// now and then: nobody signals when an owner thread ends without
// releasing, nor when this thread is to be ended.
template <typename Ready>
bool waitPolling(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, ULONG timeout, Ready ready)
{
    using namespace std::chrono;
    constexpr milliseconds slice(50);
    // Tested before the timeout, so a call with SEM_IMMEDIATE_RETURN still succeeds when nothing
    // has to be waited for.
    if (ready())
        return true;
    if (timeout == SEM_IMMEDIATE_RETURN)
        return false;
    auto deadline = steady_clock::now() + milliseconds(timeout);
    for (;;) {
        // The last slice is cut to the deadline: a timeout of 120 ms looks again after about 50,
        // 100 and 120 ms.
        auto wake = steady_clock::now() + slice;
        if (timeout != SEM_INDEFINITE_WAIT && wake > deadline)
            wake = deadline;
        if (cv.wait_until(lock, wake, ready))
            return true;
        pm::proc::exitIfKilled();
        if (timeout != SEM_INDEFINITE_WAIT && steady_clock::now() >= deadline)
            return false;
    }
}

// An id no longer in the registry counts as dead, the same as a record marked ended.
bool ownerDied(TID owner)
{
    if (owner == 0)
        return false;
    auto rec = pm::proc::findThread(owner);
    return !rec || rec->ended;
}

} // namespace

extern "C" APIRET APIENTRY DosCreateMutexSem(PCSZ pszName, PHMTX phmtx, ULONG flAttr, BOOL32 fState)
{
    std::shared_ptr<MutexSem> sem;
    TID self = pm::proc::currentTid();
    APIRET rc = createSem(mutexes(), pszName, phmtx, flAttr, sem);
    // A nonzero fState makes the caller the owner with one request, so a single release frees the
    // mutex.
    if (rc == NO_ERROR && fState) {
        std::lock_guard<std::mutex> guard(sem->lock);
        sem->owner = self;
        sem->count = 1;
    }
    return rc;
}

extern "C" APIRET APIENTRY DosOpenMutexSem(PCSZ pszName, PHMTX phmtx)
{
    return openSem(mutexes(), pszName, phmtx);
}

extern "C" APIRET APIENTRY DosCloseMutexSem(HMTX hmtx)
{
    // A mutex whose owner has ended does not count as busy; otherwise it could not be closed until
    // somebody took it over.
    return closeSem(mutexes(), hmtx, [](MutexSem& s) { return s.count > 0 && !ownerDied(s.owner); });
}

extern "C" APIRET APIENTRY DosRequestMutexSem(HMTX hmtx, ULONG ulTimeout)
{
    std::shared_ptr<MutexSem> sem = lookup(mutexes(), hmtx);
    if (!sem)
        return ERROR_INVALID_HANDLE;
    TID self = pm::proc::currentTid();
    std::unique_lock<std::mutex> lock(sem->lock);
    // The owner never waits for itself. Each nested request needs its own release.
    if (sem->owner == self) {
        if (sem->count >= kMaxCount)
            return ERROR_TOO_MANY_SEM_REQUESTS;
        ++sem->count;
        return NO_ERROR;
    }
    // A semaphore whose owner ended without releasing it is handed over,
    // and the new owner is told.
    bool died = false;
    bool got;
    {
        WaiterCount waiting(sem->waiters);
        got = waitPolling(sem->released, lock, ulTimeout, [&] {
            if (sem->count == 0)
                return true;
            if (ownerDied(sem->owner)) {
                died = true;
                return true;
            }
            return false;
        });
    }
    if (!got)
        return ERROR_TIMEOUT;
    sem->owner = self;
    // The dead owner's nesting is dropped: a count of 3 becomes 1 for the new owner.
    sem->count = 1;
    return died ? ERROR_SEM_OWNER_DIED : NO_ERROR;
}

extern "C" APIRET APIENTRY DosReleaseMutexSem(HMTX hmtx)
{
    std::shared_ptr<MutexSem> sem = lookup(mutexes(), hmtx);
    if (!sem)
        return ERROR_INVALID_HANDLE;
    TID self = pm::proc::currentTid();
    std::unique_lock<std::mutex> lock(sem->lock);
    if (sem->owner != self || sem->count == 0)
        return ERROR_NOT_OWNER;
    // Only the outermost release frees the mutex. One waiter is woken because only one can take
    // it, and unlocking first lets that waiter go on at once.
    if (--sem->count == 0) {
        sem->owner = 0;
        lock.unlock();
        sem->released.notify_one();
    }
    return NO_ERROR;
}

// Null outputs are skipped. After the owner's death its id and count are still reported, along
// with ERROR_SEM_OWNER_DIED.
extern "C" APIRET APIENTRY DosQueryMutexSem(HMTX hmtx, PPID ppid, PTID ptid, PULONG pulCount)
{
    std::shared_ptr<MutexSem> sem = lookup(mutexes(), hmtx);
    if (!sem)
        return ERROR_INVALID_HANDLE;
    std::lock_guard<std::mutex> guard(sem->lock);
    bool owned = sem->count > 0;
    if (ppid)
        *ppid = owned ? static_cast<PID>(getpid()) : 0;
    if (ptid)
        *ptid = owned ? sem->owner : 0;
    if (pulCount)
        *pulCount = sem->count;
    return owned && ownerDied(sem->owner) ? ERROR_SEM_OWNER_DIED : NO_ERROR;
}

extern "C" APIRET APIENTRY DosCreateEventSem(PCSZ pszName, PHEV phev, ULONG flAttr, BOOL32 fState)
{
    std::shared_ptr<EventSem> sem;
    APIRET rc = createSem(events(), pszName, phev, flAttr, sem);
    if (rc == NO_ERROR && fState) {
        std::lock_guard<std::mutex> guard(sem->lock);
        sem->postCount = 1;
    }
    return rc;
}

extern "C" APIRET APIENTRY DosOpenEventSem(PCSZ pszName, PHEV phev)
{
    return openSem(events(), pszName, phev);
}

extern "C" APIRET APIENTRY DosCloseEventSem(HEV hev)
{
    // The last close is refused while threads wait.
    return closeSem(events(), hev, [](EventSem& s) { return s.waiters > 0; });
}

extern "C" APIRET APIENTRY DosResetEventSem(HEV hev, PULONG pulPostCt)
{
    std::shared_ptr<EventSem> sem = lookup(events(), hev);
    if (!sem)
        return ERROR_INVALID_HANDLE;
    std::lock_guard<std::mutex> guard(sem->lock);
    // Stored before the check, so the caller receives 0 along with ERROR_ALREADY_RESET.
    if (pulPostCt)
        *pulPostCt = sem->postCount;
    if (sem->postCount == 0)
        return ERROR_ALREADY_RESET;
    sem->postCount = 0;
    return NO_ERROR;
}

extern "C" APIRET APIENTRY DosPostEventSem(HEV hev)
{
    std::shared_ptr<EventSem> sem = lookup(events(), hev);
    if (!sem)
        return ERROR_INVALID_HANDLE;
    std::unique_lock<std::mutex> lock(sem->lock);
    if (sem->postCount >= kMaxCount)
        return ERROR_TOO_MANY_POSTS;
    // ERROR_ALREADY_POSTED does not mean the post was lost: a second post returns it and still
    // raises the count to 2.
    bool already = sem->postCount++ > 0;
    lock.unlock();
    sem->posted.notify_all();
    return already ? ERROR_ALREADY_POSTED : NO_ERROR;
}

extern "C" APIRET APIENTRY DosWaitEventSem(HEV hev, ULONG ulTimeout)
{
    std::shared_ptr<EventSem> sem = lookup(events(), hev);
    if (!sem)
        return ERROR_INVALID_HANDLE;
    std::unique_lock<std::mutex> lock(sem->lock);
    WaiterCount waiting(sem->waiters);
    // Waiting leaves postCount alone, so later waits also succeed at once until a reset.
    bool got = waitPolling(sem->posted, lock, ulTimeout, [&] { return sem->postCount > 0; });
    return got ? NO_ERROR : ERROR_TIMEOUT;
}

extern "C" APIRET APIENTRY DosQueryEventSem(HEV hev, PULONG pulPostCt)
{
    std::shared_ptr<EventSem> sem = lookup(events(), hev);
    if (!sem)
        return ERROR_INVALID_HANDLE;
    if (!pulPostCt)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> guard(sem->lock);
    *pulPostCt = sem->postCount;
    return NO_ERROR;
}
