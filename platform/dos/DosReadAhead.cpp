// Read-ahead for walks: while a walk works through one directory, worker
// threads read the directories it will enter next into the listing cache,
// so the walk finds them ready. Requests are kept in depth-first order:
// the subdirectories of the walk's latest listing first, in listing
// order, each followed by its own subdirectories as a worker reads it.
// The cache bounds how many read-ahead snapshots wait to be listed, so the
// workers stay a bounded window ahead of the walk. Workers live as long as
// the process and never block the caller; read-ahead snapshots obey the
// same change detection as listings read on demand.
#include "dos/DosInternal.h"
#include "dos/HostCpus.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>

namespace pm::dosfile {

namespace {

constexpr size_t kMaxQueued = 4096;
constexpr unsigned kMaxWorkers = 4;

struct Request {
    char drive = 0;
    std::string hostDir;
    uint64_t epoch = 0;
};

std::mutex queueLock;
// Used by worker threads until exit: never destroyed.
std::condition_variable& wake = *new std::condition_variable;
std::map<ReadAheadKey, Request>& queue = *new std::map<ReadAheadKey, Request>;  // smallest key first
uint64_t batches = 0;
unsigned workers = 0;
bool workersFailed = false;
// Slots are freed under the cache's lock; workers wait for them under ours.
std::atomic<uint64_t> slotGeneration {0};
std::atomic<int> slotWaiters {0};
thread_local uint64_t slotGenerationWhenFull = 0;

unsigned wantedWorkers()
{
    // One core: the workers would only take turns with the walk. A walk
    // that comes to a folder being read ahead waits for that read, so with
    // two cores two workers keep both busy meanwhile.
    static const unsigned wanted = [] {
        unsigned cores = allowedCpuCount();
        return cores <= 1 ? 0u : std::min(kMaxWorkers, std::max(2u, cores - 1));
    }();
    return wanted;
}

// With the queue locked.
void enqueueLocked(ReadAheadKey key, Request request)
{
    queue.emplace(std::move(key), std::move(request));
    if (queue.size() > kMaxQueued)
        queue.erase(std::prev(queue.end()));
}

std::vector<std::pair<ReadAheadKey, Request>> subdirectoryRequests(char drive, const DirSnapshot& listing,
                                                                   const ReadAheadKey& parent, uint64_t epoch)
{
    std::vector<std::pair<ReadAheadKey, Request>> requests;
    std::string prefix = listing.hostDir == "/" ? "/" : listing.hostDir + "/";
    for (const EntryInfo& entry : listing.entries) {
        // Symbolic links are never entered; mount points are not listed.
        if (!(entry.attributes & FILE_DIRECTORY) || entry.symlink)
            continue;
        if (requests.size() >= kMaxQueued)
            break;
        ReadAheadKey key = parent;
        key.push_back(requests.size());
        requests.push_back({std::move(key), Request {drive, prefix + entry.name, epoch}});
    }
    return requests;
}

void work()
{
    std::unique_lock<std::mutex> lock(queueLock);
    for (;;) {
        wake.wait(lock, [] { return !queue.empty(); });
        auto first = queue.begin();
        ReadAheadKey key = first->first;
        Request request = std::move(first->second);
        queue.erase(first);
        lock.unlock();
        // Never call the cache with the queue locked: the cache calls us
        // with its own lock held.
        std::shared_ptr<const DirSnapshot> kept;
        ReadAheadResult result = readAheadIntoCache(request.drive, request.hostDir, key, request.epoch, kept);
        std::vector<std::pair<ReadAheadKey, Request>> below;
        if (kept)
            below = subdirectoryRequests(request.drive, *kept, key, request.epoch);
        lock.lock();
        for (auto& [childKey, child] : below)
            enqueueLocked(std::move(childKey), std::move(child));
        if (!below.empty())
            wake.notify_all();
        if (result == ReadAheadResult::Full) {
            // Wait for a slot, or for a request wanted sooner than this one.
            uint64_t seen = slotGenerationWhenFull;
            wake.wait(lock, [&] {
                return slotGeneration.load() != seen || (!queue.empty() && queue.begin()->first < key);
            });
            --slotWaiters;
            enqueueLocked(std::move(key), std::move(request));
        }
    }
}

// With the queue locked.
void startWorkersLocked()
{
    unsigned wanted = wantedWorkers();
    while (!workersFailed && workers < wanted) {
        try {
            std::thread(work).detach();
            ++workers;
        } catch (...) {
            workersFailed = true;  // out of threads: walks read on demand
        }
    }
}

} // namespace

unsigned allowedCpuCount()
{
    static const unsigned count = cpusAllowedNow();
    return count;
}

void requestReadAhead(char drive, const DirSnapshot& listing, uint64_t epoch)
{
    if (wantedWorkers() == 0)
        return;
    uint64_t batch;
    {
        std::lock_guard<std::mutex> lock(queueLock);
        if (workersFailed && workers == 0)
            return;
        batch = ++batches;
    }
    // Newer listings first: the walk has moved on from the older ones.
    auto requests = subdirectoryRequests(drive, listing, {UINT64_MAX - batch}, epoch);
    if (requests.empty())
        return;
    std::lock_guard<std::mutex> lock(queueLock);
    for (auto& [key, request] : requests)
        enqueueLocked(std::move(key), std::move(request));
    startWorkersLocked();
    wake.notify_all();
}

void noteReadAheadFull()
{
    ++slotWaiters;
    slotGenerationWhenFull = slotGeneration.load();
}

void readAheadSlotFreed()
{
    ++slotGeneration;
    if (slotWaiters.load() == 0)
        return;
    std::lock_guard<std::mutex> lock(queueLock);
    wake.notify_all();
}

void readAheadAgain(char drive, const std::string& hostDir, const ReadAheadKey& key, uint64_t epoch)
{
    std::lock_guard<std::mutex> lock(queueLock);
    enqueueLocked(key, Request {drive, hostDir, epoch});
}

void cancelReadAhead()
{
    std::lock_guard<std::mutex> lock(queueLock);
    queue.clear();
}

} // namespace pm::dosfile
