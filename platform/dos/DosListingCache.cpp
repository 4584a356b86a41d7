// Directory listings, kept while nothing changes in them. A walk lists
// each directory three times and then queries every file in it; reading
// the host once and answering the rest from here keeps that near the
// cost of one bare readdir + statx + listxattr pass. Without inotify, or
// on network and FUSE drives, nothing is kept.
//
// Why answers are current: the kernel queues an inotify event before the
// changing call returns. A call that answers from the cache first asks
// whether the queue holds anything (FIONREAD, the one system call left on
// that path) and, if it does, drains it under the lock. So a change made
// before a listing starts is applied before it answers, whoever made it.
// A thread that finds the queue empty and then takes the lock also sees
// the work of any thread that emptied the queue before it, because
// reading the queue and applying what it held happen under that same
// lock. Only the repeats of one file's query share a look (see
// RecentAnswer): a look shared by different files would miss a change
// the caller made through the host between them, such as a file of the
// folder deleted while the walk was at the one before it.
//
// A walk that comes to a folder a read-ahead is reading waits for that
// read rather than making its own, and a read-ahead leaves alone a folder
// someone is reading: on few CPUs the second read was pure loss.
//
// A directory being read (on demand or ahead) is registered as a pending
// read after its watch is added and before readdir starts; any event for
// its watch drained meanwhile marks it, and a marked read is not kept.
// The drain after the read and the insertion happen under one lock, so an
// event is either seen by the pending read or later drops the snapshot.
//
// inotify watches a directory, not the path to it: a rename of a folder
// above one that is kept reaches no watch of ours. So a listing is
// answered from the cache only while its path still names the directory
// read (device, inode and change time), checked at every listing; file
// queries of the listing a thread has just made need no second check.
//
// With the process short of descriptors, a listing the walk waits for is
// not an unreadable folder: it takes the descriptor kept in reserve, or
// waits for another listing to close one, and fails only after a while.
#include "dos/DosInternal.h"

#include <dirent.h>
#include <fcntl.h>
#if defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#endif
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <list>
#include <mutex>
#include <map>
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace pm::dosfile {

namespace {

// Room for the read-ahead snapshots and the walk's own working set.
constexpr size_t kMaxSnapshots = 256;
// Read-ahead snapshots not yet listed; bounds memory and wasted reads.
constexpr size_t kMaxUnusedAhead = 64;
constexpr size_t kWakeBatch = 16;
// A read-ahead of a directory larger than this is not kept.
constexpr size_t kMaxAheadEntries = 65536;
// Bounds what inotify cannot report to a thread that did not list the
// directory itself, such as a rename of an unwatched parent directory.
constexpr auto kMaxAge = std::chrono::seconds(5);
// How long a listing waits for a descriptor before it fails.
constexpr auto kDescriptorWait = std::chrono::seconds(10);
constexpr auto kFirstDescriptorRetry = std::chrono::milliseconds(1);
constexpr auto kLastDescriptorRetry = std::chrono::milliseconds(100);
constexpr uint32_t kWatchMask = IN_ATTRIB | IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MODIFY | IN_MOVE_SELF
                                | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ONLYDIR;

struct Cached {
    std::shared_ptr<DirSnapshot> snapshot;
    int wd = -1;
    std::list<std::string>::iterator recent;
    bool unusedAhead = false;  // read ahead and not listed yet
    bool childrenRequested = false;
    ReadAheadKey key;
    // Of a read-ahead: what asking for it again takes.
    char drive = 0;
    uint64_t epoch = 0;
};

struct PendingRead {
    std::string hostDir;
    int wd = -1;
    bool changed = false;
    bool ahead = false;
};

// Held for short spells by the walk and the read-ahead workers alike:
// spinning a little beats sleeping in the kernel and waking again.
class SpinningMutex {
public:
    void lock()
    {
        // With one or two CPUs the walk, a worker and the user-interface
        // thread take turns on them: the holder is most likely not running.
        int spins = allowedCpuCount() > 2 ? kSpins : 0;
        for (int i = 0; i < spins; ++i) {
            if (mutex_.try_lock())
                return;
            __builtin_ia32_pause();
        }
        mutex_.lock();
    }
    void unlock() { mutex_.unlock(); }
    // For a plain condition variable: condition_variable_any copies a
    // shared_ptr on every wait, a virtual call the sanitizers check through
    // a pipe, which fails when the process has no descriptor to spare.
    std::mutex& native() { return mutex_; }

private:
    static constexpr int kSpins = 2000;
    std::mutex mutex_;
};

SpinningMutex cacheLock;
std::atomic<int> notifyFd {-2};  // -2: not tried yet, -1: unavailable
// Process-wide and used by worker threads until exit: never destroyed.
std::unordered_map<std::string, Cached>& cache = *new std::unordered_map<std::string, Cached>;
std::list<std::string>& recentlyUsed = *new std::list<std::string>;  // most recent first
std::unordered_multimap<int, std::string>& dirsByWatch = *new std::unordered_multimap<int, std::string>;
std::list<PendingRead*>& pendingReads = *new std::list<PendingRead*>;
// Told when a read-ahead's read ends, for a walk that came to the folder
// while it was being read: reading it again would only double the work.
std::condition_variable& readAheadEnded = *new std::condition_variable;
constexpr auto kReadAheadWait = std::chrono::seconds(1);
// Read-ahead snapshots not listed yet, by key.
std::map<ReadAheadKey, std::string>& unusedAhead = *new std::map<ReadAheadKey, std::string>;
// Drains in progress: a thread that finds the queue empty while one runs
// cannot answer without the lock (the events may be read but not applied).
std::atomic<int> draining {0};
size_t reservedAhead = 0;  // read-aheads in progress that will be kept
std::atomic<uint64_t> epoch {1};

bool shortOfResources(int err) { return err == EMFILE || err == ENFILE || err == ENOMEM; }

// ---- Watches -----------------------------------------------------------------
//
// Adding and removing a watch are system calls that the kernel serializes
// on its own; none is made under the cache lock, so the walk's lookups
// do not wait behind a worker's watch calls. A watch no listing uses is
// queued for removal, and removed in batches by whichever thread queues
// the batch's last one, once it has let go of the lock.
//
// The race: an add of a folder still watched returns the existing watch,
// which a removal may take away before or after the listing registers it.
// A queued removal is called off by the registration; one under way, or
// done after the add began (the ring below), makes the read not kept.

constexpr size_t kRemovalBatch = 16;
constexpr size_t kRemovalsRemembered = 1024;
std::unordered_set<int>& removalQueued = *new std::unordered_set<int>;
std::unordered_set<int>& removalRunning = *new std::unordered_set<int>;
std::array<int, kRemovalsRemembered> removedWatches {};  // by removal count
std::atomic<uint64_t> removalsDone {0};

void drainLocked();
bool watchInUseLocked(int wd);

int notifier()
{
    int fd = notifyFd.load(std::memory_order_acquire);
    if (fd != -2)
        return fd;
    std::lock_guard<SpinningMutex> lock(cacheLock);
    fd = notifyFd.load(std::memory_order_relaxed);
    if (fd == -2) {
        fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // Short of descriptors now is no reason to give up caching for good.
        if (fd >= 0 || !shortOfResources(errno))
            notifyFd.store(fd < 0 ? -1 : fd, std::memory_order_release);
    }
    return fd;
}

std::vector<int> takeRemovalsLocked(size_t atLeast)
{
    std::vector<int> batch;
    if (removalQueued.size() < atLeast || removalQueued.empty())
        return batch;
    batch.assign(removalQueued.begin(), removalQueued.end());
    removalQueued.clear();
    removalRunning.insert(batch.begin(), batch.end());
    return batch;
}

// The removals taken, made without the lock; each one queues an
// IN_IGNORED event, read here so the next look at the queue finds none.
void runRemovals(std::vector<int> batch)
{
    while (!batch.empty()) {
        int fd = notifyFd.load(std::memory_order_acquire);
        for (int wd : batch)
            inotify_rm_watch(fd, wd);
        std::lock_guard<SpinningMutex> lock(cacheLock);
        uint64_t done = removalsDone.load(std::memory_order_relaxed);
        for (int wd : batch) {
            removalRunning.erase(wd);
            removedWatches[done++ % kRemovalsRemembered] = wd;
        }
        removalsDone.store(done);
        drainLocked();
        batch = takeRemovalsLocked(kRemovalBatch);
    }
}

// Whether a read may use the watch its add returned, the add having begun
// after `removalsBefore` removals were done. With the lock held.
bool claimWatchLocked(int wd, uint64_t removalsBefore)
{
    if (removalRunning.count(wd))
        return false;
    uint64_t done = removalsDone.load(std::memory_order_relaxed);
    if (done - removalsBefore > kRemovalsRemembered) {
        // Cannot tell: if the watch is a new one, nobody else removes it.
        if (!watchInUseLocked(wd))
            removalQueued.insert(wd);
        return false;
    }
    for (uint64_t i = removalsBefore; i < done; ++i)
        if (removedWatches[i % kRemovalsRemembered] == wd)
            return false;
    removalQueued.erase(wd);
    return true;
}

// The cache lock; on leaving it, a batch of watch removals is made.
class CacheGuard {
public:
    explicit CacheGuard(SpinningMutex& m) : mutex_(m) { mutex_.lock(); }
    ~CacheGuard()
    {
        std::vector<int> batch = takeRemovalsLocked(kRemovalBatch);
        mutex_.unlock();
        if (!batch.empty())
            runRemovals(std::move(batch));
    }
    CacheGuard(const CacheGuard&) = delete;
    CacheGuard& operator=(const CacheGuard&) = delete;

private:
    SpinningMutex& mutex_;
};

// ---- Descriptors for listings ----------------------------------------------

std::mutex descriptorLock;
std::condition_variable& descriptorClosed = *new std::condition_variable;
int reserveFd = -1;
std::atomic<bool> reserveWanted {true};
std::atomic<int> descriptorWaiters {0};

bool descriptorsShort() { return descriptorWaiters.load(std::memory_order_relaxed) > 0; }

// After a listing has closed its directory.
void listingClosed()
{
    if (reserveWanted.load(std::memory_order_relaxed)) {
        std::lock_guard<std::mutex> lock(descriptorLock);
        if (reserveFd < 0)
            reserveFd = open("/", O_PATH | O_CLOEXEC);
        reserveWanted.store(reserveFd < 0, std::memory_order_relaxed);
    }
    if (descriptorsShort()) {
        std::lock_guard<std::mutex> lock(descriptorLock);
        descriptorClosed.notify_all();
    }
}

// opendir, waiting out a shortage of descriptors or memory unless this is
// a read-ahead, which simply gives up. errno tells why on failure.
DIR* openListing(const std::string& hostDir, bool ahead)
{
    DIR* dir = opendir(hostDir.c_str());
    if (dir || ahead || !shortOfResources(errno))
        return dir;
    ++descriptorWaiters;
    auto deadline = std::chrono::steady_clock::now() + kDescriptorWait;
    auto retry = kFirstDescriptorRetry;
    std::unique_lock<std::mutex> lock(descriptorLock);
    for (;;) {
        if (reserveFd >= 0) {
            close(reserveFd);
            reserveFd = -1;
            reserveWanted.store(true, std::memory_order_relaxed);
        }
        dir = opendir(hostDir.c_str());
        int err = errno;
        if (dir || !shortOfResources(err) || std::chrono::steady_clock::now() >= deadline) {
            --descriptorWaiters;
            errno = err;
            return dir;
        }
        descriptorClosed.wait_for(lock, retry);
        retry = std::min(retry * 2, std::chrono::duration_cast<std::chrono::milliseconds>(kLastDescriptorRetry));
    }
}

std::atomic<uint64_t> snapshotSerials {0};

// The listing this thread made last, its path checked when it was made to
// name the directory read. Another snapshot of that same directory state
// (a read-ahead of the folder the walk read itself meanwhile) is as good.
struct Verified {
    uint64_t serial = 0;
    dev_t device = 0;
    ino_t inode = 0;
    struct timespec changed {};
    std::string hostDir;
};
thread_local Verified verified;

void noteVerified(const DirSnapshot& snapshot)
{
    Verified& v = verified;
    if (v.serial == snapshot.serial)
        return;
    v.serial = snapshot.serial;
    v.device = snapshot.device;
    v.inode = snapshot.inode;
    v.changed = snapshot.changed;
    v.hostDir = snapshot.hostDir;
}

// Whether the path, as stat found it, still names the directory read.
bool namesSnapshot(const struct stat& now, const DirSnapshot& snapshot)
{
    return now.st_dev == snapshot.device && now.st_ino == snapshot.inode
           && now.st_ctim.tv_sec == snapshot.changed.tv_sec && now.st_ctim.tv_nsec == snapshot.changed.tv_nsec;
}

bool identityConfirmed(const DirSnapshot& snapshot)
{
    const Verified& v = verified;
    if (snapshot.serial == v.serial)
        return true;
    if (v.serial != 0 && snapshot.device == v.device && snapshot.inode == v.inode
        && snapshot.changed.tv_sec == v.changed.tv_sec && snapshot.changed.tv_nsec == v.changed.tv_nsec
        && snapshot.hostDir == v.hostDir)
        return true;
    struct stat now;
    return stat(snapshot.hostDir.c_str(), &now) == 0 && namesSnapshot(now, snapshot);
}

// Whether inotify holds events not yet applied.
bool eventsQueued()
{
    int fd = notifyFd.load(std::memory_order_acquire);
    if (fd < 0)
        return false;
    int bytes = 0;
    return ioctl(fd, FIONREAD, &bytes) != 0 || bytes > 0;
}

bool beingReadLocked(const std::string& hostDir, bool aheadOnly)
{
    return std::any_of(pendingReads.begin(), pendingReads.end(),
                       [&](const PendingRead* p) { return p->hostDir == hostDir && (p->ahead || !aheadOnly); });
}

bool watchInUseLocked(int wd)
{
    if (dirsByWatch.count(wd))
        return true;
    return std::any_of(pendingReads.begin(), pendingReads.end(), [&](const PendingRead* p) { return p->wd == wd; });
}

void releaseWatchLocked(int wd)
{
    if (wd >= 0 && notifyFd.load(std::memory_order_relaxed) >= 0 && !watchInUseLocked(wd))
        removalQueued.insert(wd);
}

void slotFreedLocked();

bool dropLocked(const std::string& hostDir)
{
    auto it = cache.find(hostDir);
    if (it == cache.end())
        return false;
    Cached& c = it->second;
    int wd = c.wd;
    bool freedSlot = c.unusedAhead;
    if (freedSlot)
        unusedAhead.erase(c.key);
    c.snapshot->live.store(false, std::memory_order_release);
    recentlyUsed.erase(c.recent);
    auto range = dirsByWatch.equal_range(wd);
    for (auto at = range.first; at != range.second; ++at)
        if (at->second == hostDir) {
            dirsByWatch.erase(at);
            break;
        }
    cache.erase(it);
    releaseWatchLocked(wd);
    if (freedSlot)
        slotFreedLocked();
    return true;
}

void dropAllLocked()
{
    while (!recentlyUsed.empty())
        dropLocked(std::string(recentlyUsed.back()));
    for (PendingRead* p : pendingReads)
        p->changed = true;
}

void dropWatchLocked(int wd)
{
    for (PendingRead* p : pendingReads)
        if (p->wd == wd)
            p->changed = true;
    for (;;) {
        auto it = dirsByWatch.find(wd);
        if (it == dirsByWatch.end())
            break;
        dropLocked(std::string(it->second));
    }
}

void drainLocked()
{
    int fd = notifyFd.load(std::memory_order_relaxed);
    if (fd < 0)
        return;
    struct Counted {
        Counted() { ++draining; }
        ~Counted() { --draining; }
    } counted;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            bool directoryMoved = (event->mask & IN_ISDIR) && (event->mask & (IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE));
            if (event->mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF) || directoryMoved) {
                // Paths below may have changed meaning: start over.
                dropAllLocked();
                forgetResolvedPaths();
                continue;
            }
            dropWatchLocked(event->wd);
        }
    }
}

std::chrono::steady_clock::time_point coarseNow()
{
    // The age bound is seconds; the coarse clock is plenty and cheaper.
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return std::chrono::steady_clock::time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
}

bool tooOld(const DirSnapshot& snapshot) { return coarseNow() - snapshot.taken > kMaxAge; }

Cached* findLocked(const std::string& hostDir)
{
    auto it = cache.find(hostDir);
    if (it == cache.end())
        return nullptr;
    if (tooOld(*it->second.snapshot)) {
        dropLocked(hostDir);
        return nullptr;
    }
    return &it->second;
}

void touchLocked(Cached& c) { recentlyUsed.splice(recentlyUsed.begin(), recentlyUsed, c.recent); }

// Wakes blocked workers only once a batch of slots is free, so that a walk
// consuming read-ahead snapshots does not wake a thread for each.
void slotFreedLocked()
{
    if (unusedAhead.size() + reservedAhead + kWakeBatch <= kMaxUnusedAhead)
        readAheadSlotFreed();
}

void markListedLocked(Cached& c)
{
    if (!c.unusedAhead)
        return;
    c.unusedAhead = false;
    unusedAhead.erase(c.key);
    slotFreedLocked();
}

// Takes a slot for a read-ahead of this key, giving up the unused one
// wanted last if this one is wanted sooner; false when there is none.
bool reserveAheadLocked(const ReadAheadKey& key)
{
    if (unusedAhead.size() + reservedAhead >= kMaxUnusedAhead) {
        // The unused one wanted last gives way to one wanted sooner.
        if (unusedAhead.empty() || !(key < std::prev(unusedAhead.end())->first)) {
            noteReadAheadFull();
            return false;
        }
        // Still wanted, only later: asked for again, it is read once the
        // ones wanted sooner are in, before the walk comes to it.
        std::string later = std::prev(unusedAhead.end())->second;
        const Cached& given = cache.find(later)->second;
        readAheadAgain(given.drive, later, given.key, given.epoch);
        dropLocked(later);
    }
    ++reservedAhead;
    return true;
}

void insertLocked(const std::string& hostDir, std::shared_ptr<DirSnapshot> snapshot, int wd, bool ahead,
                  const ReadAheadKey& key, char drive, uint64_t requestEpoch)
{
    auto existing = cache.find(hostDir);
    if (existing != cache.end()) {
        // Read meanwhile by someone else: theirs is as good. A walk that
        // read it too has listed it, so its read-ahead slot is free.
        if (!ahead)
            markListedLocked(existing->second);
        return;
    }
    recentlyUsed.push_front(hostDir);
    Cached& c = cache[hostDir];
    c.snapshot = std::move(snapshot);
    c.snapshot->live.store(true, std::memory_order_release);
    c.wd = wd;
    c.recent = recentlyUsed.begin();
    c.unusedAhead = ahead;
    c.childrenRequested = ahead;  // the worker queues them itself
    c.key = key;
    c.drive = drive;
    c.epoch = requestEpoch;
    if (ahead)
        unusedAhead.emplace(key, hostDir);
    dirsByWatch.emplace(wd, hostDir);
    // Evict the least recently used, but never a read-ahead still waiting
    // for its walk (there are few of those, and they are bounded).
    auto kept = recentlyUsed.end();  // everything from here on stays
    while (cache.size() > kMaxSnapshots && kept != recentlyUsed.begin()) {
        auto candidate = std::prev(kept);
        if (cache.find(*candidate)->second.unusedAhead) {
            kept = candidate;
            continue;
        }
        dropLocked(std::string(*candidate));
    }
}

// A folder this large has its entries' facts read by helper threads too,
// each taking the next share of names in listing order: the reads are
// system calls that wait on the file system, not on each other.
constexpr size_t kSharedReadFrom = 512;
constexpr size_t kNamesPerShare = 128;
constexpr unsigned kMaxFactReaders = 4;

bool stopsTheRead(APIRET rc) { return rc == ERROR_NOT_ENOUGH_MEMORY || rc == ERROR_TOO_MANY_OPEN_FILES; }

// Status, attributes and EA size of every name, into the same places of
// infos and results. Once a read fails for want of memory or descriptors
// the rest is left unread: the listing fails anyway.
void readFacts(int dirFd, const std::string& prefix, const std::vector<std::string>& names,
               std::vector<EntryInfo>& infos, std::vector<APIRET>& results)
{
    std::atomic<size_t> nextShare {0};
    std::atomic<bool> stopped {false};
    size_t shares = (names.size() + kNamesPerShare - 1) / kNamesPerShare;
    auto read = [&] {
        std::string full;
        while (!stopped.load(std::memory_order_relaxed)) {
            size_t share = nextShare++;
            if (share >= shares)
                return;
            size_t end = std::min(names.size(), (share + 1) * kNamesPerShare);
            for (size_t i = share * kNamesPerShare; i < end; ++i) {
                full.assign(prefix).append(names[i]);
                results[i] = statHostEntryAt(dirFd, full, names[i], true, infos[i]);
                if (stopsTheRead(results[i])) {
                    stopped = true;
                    return;
                }
            }
        }
    };
    unsigned helpers = 0;
    if (names.size() >= kSharedReadFrom)
        helpers = std::min<unsigned>(kMaxFactReaders, allowedCpuCount()) - 1;
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < helpers; ++i) {
        try {
            threads.emplace_back(read);
        } catch (...) {
            break;  // out of threads: the rest is ours
        }
    }
    read();
    for (std::thread& t : threads)
        t.join();
}

APIRET readDirectory(char drive, const std::string& hostDir, DirSnapshot& out, size_t maxEntries, bool ahead)
{
    DIR* dir = openListing(hostDir, ahead);
    if (!dir)
        return errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : fromErrno(errno);
    struct Closer {
        DIR* dir;
        ~Closer()
        {
            closedir(dir);
            listingClosed();
        }
    } closer {dir};
    out.serial = ++snapshotSerials;
    struct stat self;
    if (fstat(dirfd(dir), &self) == 0) {
        out.device = self.st_dev;
        out.inode = self.st_ino;
        out.changed = self.st_ctim;
    }
    std::vector<std::string> hidden = foreignMountsIn(drive, hostDir);
    std::set<std::string> leaveOut(hidden.begin(), hidden.end());
    out.hostDir = hostDir;
    std::string prefix = hostDir == "/" ? "/" : hostDir + "/";
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        dirent* entry = readdir(dir);
        if (!entry) {
            if (errno != 0)
                return fromErrno(errno);  // a part of the listing is not a listing
            break;
        }
        std::string_view name(entry->d_name);
        if (name == "." || name == ".." || name.find('\\') != std::string_view::npos)
            continue;
        if (!leaveOut.empty() && leaveOut.count(std::string(name)))
            continue;
        if (names.size() >= maxEntries)
            return ERROR_NOT_ENOUGH_MEMORY;
        names.emplace_back(name);
    }
    std::vector<EntryInfo> infos(names.size());
    std::vector<APIRET> results(names.size(), NO_ERROR);
    readFacts(dirfd(dir), prefix, names, infos, results);
    out.entries.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        if (results[i] == ERROR_NOT_ENOUGH_MEMORY || results[i] == ERROR_TOO_MANY_OPEN_FILES)
            return results[i];
        if (results[i] != NO_ERROR)
            continue;  // gone since readdir, or unreadable: not listed
        out.entries.push_back(std::move(infos[i]));
    }
    std::sort(out.entries.begin(), out.entries.end(),
              [](const EntryInfo& a, const EntryInfo& b) { return compareNames(a.name, b.name) < 0; });
    return NO_ERROR;
}

// Reads a directory and keeps it when the drive allows and nothing
// changed in it while it was read. Read-aheads of a directory already
// cached, or on a drive that is not kept, read nothing.
struct ReadRequest {
    char drive = 0;
    bool ahead = false;
    const ReadAheadKey* key = nullptr;
    uint64_t epoch = 0;
};

APIRET readAndKeep(const std::string& hostDir, const ReadRequest& request, std::shared_ptr<DirSnapshot>* out,
                   bool& full, bool& kept)
{
    full = false;
    kept = false;
    Drive d;
    bool cacheable = findDrive(request.drive, d) && d.watchable;
    // A walk waiting for a descriptor comes first.
    if (request.ahead && (!cacheable || descriptorsShort()))
        return NO_ERROR;
    PendingRead pending;
    pending.hostDir = hostDir;
    pending.ahead = request.ahead;
    if (cacheable) {
        uint64_t removalsBefore = removalsDone.load();
        if (request.ahead) {
            CacheGuard lock(cacheLock);
            if (request.epoch != epoch.load(std::memory_order_relaxed) || cache.count(hostDir)
                || beingReadLocked(hostDir, false))
                return NO_ERROR;
            if (!reserveAheadLocked(*request.key)) {
                full = true;
                return NO_ERROR;
            }
        }
        int fd = notifier();
        // Watch before reading, so a change made while we read is seen. A
        // change whose event is drained before the read is registered
        // below was made before readdir starts, and readdir sees it.
        pending.wd = fd >= 0 ? inotify_add_watch(fd, hostDir.c_str(), kWatchMask) : -1;
        CacheGuard lock(cacheLock);
        cacheable = pending.wd >= 0 && claimWatchLocked(pending.wd, removalsBefore);
        if (cacheable) {
            pendingReads.push_back(&pending);
        } else if (request.ahead) {
            --reservedAhead;
            slotFreedLocked();
            return NO_ERROR;
        }
    }
    auto snapshot = std::make_shared<DirSnapshot>();
    snapshot->taken = coarseNow();
    APIRET rc = readDirectory(request.drive, hostDir, *snapshot, request.ahead ? kMaxAheadEntries : SIZE_MAX,
                              request.ahead);
    if (cacheable) {
        bool queued = eventsQueued();
        CacheGuard lock(cacheLock);
        if (queued)
            drainLocked();
        pendingReads.remove(&pending);
        if (request.ahead) {
            --reservedAhead;  // becomes an unused snapshot, or comes free below
            readAheadEnded.notify_all();
        }
        bool keep = rc == NO_ERROR && !pending.changed && (!request.ahead || request.epoch == epoch.load());
        static const ReadAheadKey none;
        if (keep) {
            insertLocked(hostDir, snapshot, pending.wd, request.ahead, request.key ? *request.key : none, request.drive,
                         request.epoch);
            auto it = cache.find(hostDir);
            kept = it != cache.end() && it->second.snapshot == snapshot;
        } else {
            releaseWatchLocked(pending.wd);
        }
        if (request.ahead && !kept)
            slotFreedLocked();
    }
    if (rc == NO_ERROR && out)
        *out = std::move(snapshot);
    return rc;
}

// The entry named exactly so in a snapshot, trying the one after this
// thread's last answer first: callers mostly go in listing order.
const EntryInfo* findEntry(const DirSnapshot& snapshot, std::string_view name)
{
    thread_local const DirSnapshot* hintSnapshot = nullptr;
    thread_local size_t hint = 0;
    const auto& entries = snapshot.entries;
    const EntryInfo* found = nullptr;
    if (hintSnapshot == &snapshot) {
        for (size_t i = hint; i < hint + 2 && i < entries.size(); ++i)
            if (entries[i].name == name) {
                found = &entries[i];
                break;
            }
    }
    if (!found) {
        auto at = std::lower_bound(entries.begin(), entries.end(), name, [](const EntryInfo& e, std::string_view n) {
            return compareNames(e.name, n) < 0;
        });
        if (at == entries.end() || at->name != name)
            return nullptr;
        found = &*at;
    }
    hintSnapshot = &snapshot;
    hint = static_cast<size_t>(found - entries.data());
    return found;
}

// The live snapshot of a directory, trying this thread's last one before
// the table: a walk asks about one directory many times in a row.
thread_local std::shared_ptr<DirSnapshot> lastSnapshot;

const DirSnapshot* liveSnapshotLocked(const std::string& hostDir)
{
    std::shared_ptr<DirSnapshot>& last = lastSnapshot;
    if (last && last->live.load(std::memory_order_relaxed) && last->hostDir == hostDir) {
        if (!tooOld(*last))
            return last.get();
        dropLocked(hostDir);
        last.reset();
        return nullptr;
    }
    Cached* c = findLocked(hostDir);
    if (!c) {
        last.reset();
        return nullptr;
    }
    // An answer is a use: the folders above a walk are asked about for
    // every folder below them ("." and ".."), long after they were listed.
    touchLocked(*c);
    last = c->snapshot;
    return last.get();
}

// Nothing queued and nobody applying what was: a snapshot this thread
// used last is current while it is live, and may answer without the
// lock. Drops clear `live` before a drain ends, and reading the queue
// orders us after it.
bool currentWithoutLock(const DirSnapshot* snapshot, const std::string& hostDir)
{
    return snapshot && draining.load() == 0 && snapshot->live.load(std::memory_order_acquire)
           && snapshot->hostDir == hostDir;
}

} // namespace

APIRET listDirectory(char drive, const std::string& hostDir, std::shared_ptr<const DirSnapshot>& out,
                     const struct stat* namedNow)
{
    uint64_t requestEpoch = epoch.load();
    bool queued = eventsQueued();
    struct stat now;
    bool named = namedNow ? (now = *namedNow, true) : stat(hostDir.c_str(), &now) == 0;
    // A walk lists each directory several times in a row.
    thread_local std::shared_ptr<DirSnapshot> lastListed;
    if (!queued && named && currentWithoutLock(lastListed.get(), hostDir) && !tooOld(*lastListed)
        && namesSnapshot(now, *lastListed)) {
        out = lastListed;
        noteVerified(*lastListed);
        return NO_ERROR;
    }
    std::shared_ptr<DirSnapshot> first;  // a listing used for the first time
    for (bool waited = false;; waited = true) {
        // Remote directories are never kept, so a hit is always local.
        CacheGuard lock(cacheLock);
        if (queued)
            drainLocked();
        Cached* c = findLocked(hostDir);
        if (!c && !waited && beingReadLocked(hostDir, true)) {
            std::unique_lock<std::mutex> held(cacheLock.native(), std::adopt_lock);
            readAheadEnded.wait_for(held, kReadAheadWait, [&] { return !beingReadLocked(hostDir, true); });
            held.release();  // the guard unlocks
            queued = eventsQueued();
            continue;
        }
        if (c && !(named && namesSnapshot(now, *c->snapshot))) {
            dropLocked(hostDir);
            c = nullptr;
        }
        if (c) {
            touchLocked(*c);
            out = c->snapshot;
            lastListed = c->snapshot;
            noteVerified(*c->snapshot);
            markListedLocked(*c);
            if (c->childrenRequested)
                return NO_ERROR;
            c->childrenRequested = true;
            first = c->snapshot;
        }
        break;
    }
    if (!first) {
        bool full, kept;
        APIRET rc = readAndKeep(hostDir, {drive, false, nullptr, requestEpoch}, &first, full, kept);
        if (rc != NO_ERROR)
            return rc;
        out = first;
        noteVerified(*first);
        if (!kept)
            return NO_ERROR;  // reading ahead below it would be wasted
        CacheGuard lock(cacheLock);
        auto it = cache.find(hostDir);
        if (it == cache.end() || it->second.snapshot != first || it->second.childrenRequested)
            return NO_ERROR;
        it->second.childrenRequested = true;
    }
    requestReadAhead(drive, *first, requestEpoch);
    return NO_ERROR;
}

ReadAheadResult readAheadIntoCache(char drive, const std::string& hostDir, const ReadAheadKey& key,
                                   uint64_t requestEpoch, std::shared_ptr<const DirSnapshot>& kept)
{
    bool full, wasKept;
    std::shared_ptr<DirSnapshot> snapshot;
    readAndKeep(hostDir, {drive, true, &key, requestEpoch}, &snapshot, full, wasKept);
    if (wasKept)
        kept = std::move(snapshot);
    return full ? ReadAheadResult::Full : ReadAheadResult::Done;
}

uint64_t listingEpoch() { return epoch.load(); }

namespace {

// Drops a snapshot whose path names another directory now.
void forgetSnapshot(const DirSnapshot& snapshot)
{
    CacheGuard lock(cacheLock);
    auto it = cache.find(snapshot.hostDir);
    if (it != cache.end() && it->second.snapshot.get() == &snapshot)
        dropLocked(snapshot.hostDir);
}

// The entry as the table has it once queued changes are applied; null
// when there is none. It stays valid after the lock: this thread's last
// snapshot holds it.
const EntryInfo* liveEntryLocked(const std::string& hostDir, std::string_view name, bool queued)
{
    if (cache.empty())
        return nullptr;
    if (queued)
        drainLocked();
    const DirSnapshot* snapshot = liveSnapshotLocked(hostDir);
    return snapshot ? findEntry(*snapshot, name) : nullptr;
}

} // namespace

bool cachedEntry(const std::string& hostDir, std::string_view name, bool wantEaSize, EntryInfo& out, bool synced)
{
    bool queued = !synced && eventsQueued();
    std::shared_ptr<DirSnapshot> from;
    {
        CacheGuard lock(cacheLock);
        const EntryInfo* found = liveEntryLocked(hostDir, name, queued);
        if (!found || (wantEaSize && !found->eaSizeKnown))
            return false;
        out = *found;
        from = lastSnapshot;
    }
    if (synced || identityConfirmed(*from))
        return true;
    forgetSnapshot(*from);
    return false;
}

namespace {

// The walk asks about one file several times in a row (date, time, size,
// attributes, EA size). A repeat within a few microseconds of the look at
// the change queue is answered from the same entry: a change another
// program made in that span could as well have come just after the last
// of them. Our own changes end the span: those through paths drop the
// listing, and writes through handles are counted.
constexpr int kRepeatsWithoutLook = 4;
constexpr auto kRepeatWindow = std::chrono::microseconds(100);

// The repeats' clock, read five times a file: the processor's invariant
// time-stamp counter where there is one, which needs no call into the C
// library's clock. It runs at 1 GHz or more, so taking 1,000 ticks for a
// microsecond can only make the window shorter than meant. On a CPU whose
// counter lags the last one the difference wraps and the window is over,
// which only costs a look.
class RepeatClock {
public:
    static uint64_t now()
    {
#if defined(__x86_64__)
        if (invariantCounter())
            return __rdtsc();
#endif
        return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count());
    }
    static bool within(uint64_t since, uint64_t until)
    {
        // Nanoseconds or ticks at 1 GHz and more: the same bound.
        constexpr uint64_t kWindowTicks = uint64_t(kRepeatWindow.count()) * 1000;
        return until - since < kWindowTicks;
    }

private:
#if defined(__x86_64__)
    static bool invariantCounter()
    {
        static const bool invariant = [] {
            unsigned a = 0, b = 0, c = 0, d = 0;
            if (!__get_cpuid(0x80000000u, &a, &b, &c, &d) || a < 0x80000007u)
                return false;
            __get_cpuid(0x80000007u, &a, &b, &c, &d);
            return (d & (1u << 8)) != 0;
        }();
        return invariant;
    }
#endif
};
std::atomic<uint64_t> handleWrites {0};

struct RecentAnswer {
    // Held, so that the entry stays valid and no later snapshot can take
    // this one's address while the answer is remembered.
    std::shared_ptr<const DirSnapshot> snapshot;
    const EntryInfo* entry = nullptr;
    std::string name;
    uint64_t lookedAt = 0;  // RepeatClock
    uint64_t writes = 0;
    int repeats = 0;
};
thread_local RecentAnswer recentAnswer;

const EntryInfo* repeatedAnswer(const DirSnapshot* last, const std::string& hostDir, std::string_view name)
{
    RecentAnswer& r = recentAnswer;
    if (!r.entry || r.snapshot.get() != last || r.repeats >= kRepeatsWithoutLook || r.name != name)
        return nullptr;
    if (r.writes != handleWrites.load(std::memory_order_acquire) || !currentWithoutLock(last, hostDir))
        return nullptr;
    if (!RepeatClock::within(r.lookedAt, RepeatClock::now()))
        return nullptr;
    ++r.repeats;
    return r.entry;
}

} // namespace

void noteHandleWrite() { handleWrites.fetch_add(1, std::memory_order_release); }

bool cachedStatus(const std::string& hostDir, std::string_view name, bool wantEaSize, FILESTATUS3& status,
                  ULONG& eaListSize)
{
    const DirSnapshot* last = lastSnapshot.get();
    const EntryInfo* found = last ? repeatedAnswer(last, hostDir, name) : nullptr;
    if (!found) {
        uint64_t writes = handleWrites.load(std::memory_order_acquire);
        uint64_t lookedAt = RepeatClock::now();
        bool queued = eventsQueued();
        RecentAnswer& r = recentAnswer;
        r.entry = nullptr;
        if (!queued && currentWithoutLock(last, hostDir) && !tooOld(*last)) {
            found = findEntry(*last, name);
            if (found) {
                if (r.snapshot.get() != last)
                    r.snapshot = lastSnapshot;
                r.entry = found;
                r.name.assign(name);
                r.lookedAt = lookedAt;
                r.writes = writes;
                r.repeats = 0;
            }
        } else {
            CacheGuard lock(cacheLock);
            found = liveEntryLocked(hostDir, name, queued);
        }
    }
    if (!found || (wantEaSize && !found->eaSizeKnown))
        return false;
    // Found in lastSnapshot, whichever way: it holds the entry.
    if (!identityConfirmed(*lastSnapshot)) {
        std::shared_ptr<DirSnapshot> stale = lastSnapshot;
        recentAnswer = RecentAnswer {};
        forgetSnapshot(*stale);
        return false;
    }
    fillStatus3(*found, status);
    eaListSize = found->eaListSize;
    return true;
}

void invalidateListing(const std::string& hostDir)
{
    CacheGuard lock(cacheLock);
    for (PendingRead* p : pendingReads)
        if (p->hostDir == hostDir)
            p->changed = true;
    dropLocked(hostDir);
}

void invalidateAllListings()
{
    cancelReadAhead();
    CacheGuard lock(cacheLock);
    ++epoch;
    dropAllLocked();
}

} // namespace pm::dosfile
