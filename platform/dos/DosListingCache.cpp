// Directory listings, kept while nothing changes in them. A walk lists
// each directory three times and then queries every file in it; reading
// the host once and answering the rest from here keeps that near the
// cost of one bare readdir + statx + listxattr pass. Changes are seen
// through inotify (events are queued before the changing call returns, so
// draining the queue before each answer sees every change made so far);
// without inotify, or on network and FUSE drives, nothing is kept.
#include "dos/DosInternal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <list>
#include <mutex>
#include <set>
#include <ctime>

namespace pm::dosfile {

namespace {

constexpr size_t kMaxSnapshots = 64;
// Bounds what inotify cannot report, such as a rename of an unwatched
// parent directory.
constexpr auto kMaxAge = std::chrono::seconds(5);
constexpr uint32_t kWatchMask = IN_ATTRIB | IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MODIFY | IN_MOVE_SELF
                                | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ONLYDIR;

struct Cached {
    std::shared_ptr<DirSnapshot> snapshot;
    int wd = -1;
    std::chrono::steady_clock::time_point taken;
};

std::mutex cacheLock;
int notifyFd = -2;  // -2: not tried yet, -1: unavailable
std::list<Cached>& snapshots = *new std::list<Cached>;  // most recent first

int notifier()
{
    if (notifyFd == -2) {
        notifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (notifyFd < 0)
            notifyFd = -1;
    }
    return notifyFd;
}

void dropLocked(std::list<Cached>::iterator it)
{
    int wd = it->wd;
    snapshots.erase(it);
    bool shared = std::any_of(snapshots.begin(), snapshots.end(), [&](const Cached& c) { return c.wd == wd; });
    if (wd >= 0 && !shared && notifyFd >= 0)
        inotify_rm_watch(notifyFd, wd);
}

void dropAllLocked()
{
    while (!snapshots.empty())
        dropLocked(snapshots.begin());
}

void drainLocked()
{
    if (notifyFd < 0 || snapshots.empty())
        return;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        ssize_t n = read(notifyFd, buffer, sizeof buffer);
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
            for (auto it = snapshots.begin(); it != snapshots.end();) {
                auto next = std::next(it);
                if (it->wd == event->wd)
                    dropLocked(it);
                it = next;
            }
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

std::list<Cached>::iterator findLocked(const std::string& hostDir)
{
    for (auto it = snapshots.begin(); it != snapshots.end(); ++it)
        if (it->snapshot->hostDir == hostDir) {
            if (coarseNow() - it->taken > kMaxAge) {
                dropLocked(it);
                return snapshots.end();
            }
            return it;
        }
    return snapshots.end();
}

APIRET readDirectory(char drive, const std::string& hostDir, DirSnapshot& out)
{
    DIR* dir = opendir(hostDir.c_str());
    if (!dir)
        return errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : fromErrno(errno);
    std::vector<std::string> hidden = foreignMountsIn(drive, hostDir);
    std::set<std::string> leaveOut(hidden.begin(), hidden.end());
    out.hostDir = hostDir;
    std::string prefix = hostDir == "/" ? "/" : hostDir + "/";
    std::string full;
    errno = 0;
    while (dirent* entry = readdir(dir)) {
        std::string_view name(entry->d_name);
        if (name == "." || name == ".." || name.find('\\') != std::string_view::npos)
            continue;
        if (!leaveOut.empty() && leaveOut.count(std::string(name)))
            continue;
        full.assign(prefix).append(name);
        EntryInfo info;
        APIRET rc = statHostEntryAt(dirfd(dir), full, name, true, info);
        if (rc != NO_ERROR)
            continue;  // gone since readdir, or unreadable: not listed
        out.entries.push_back(std::move(info));
    }
    closedir(dir);
    std::sort(out.entries.begin(), out.entries.end(),
              [](const EntryInfo& a, const EntryInfo& b) { return compareNames(a.name, b.name) < 0; });
    return NO_ERROR;
}

} // namespace

APIRET listDirectory(char drive, const std::string& hostDir, std::shared_ptr<const DirSnapshot>& out)
{
    int wd = -1;
    bool cacheable;
    {
        // Remote directories are never kept, so a hit is always local.
        std::lock_guard<std::mutex> lock(cacheLock);
        drainLocked();
        auto it = findLocked(hostDir);
        if (it != snapshots.end()) {
            snapshots.splice(snapshots.begin(), snapshots, it);
            out = it->snapshot;
            return NO_ERROR;
        }
    }
    Drive d;
    cacheable = findDrive(drive, d) && d.watchable;
    if (cacheable) {
        std::lock_guard<std::mutex> lock(cacheLock);
        int fd = notifier();
        // Watch before reading, so a change made while we read is seen.
        wd = fd >= 0 ? inotify_add_watch(fd, hostDir.c_str(), kWatchMask) : -1;
        cacheable = wd >= 0;
    }
    auto snapshot = std::make_shared<DirSnapshot>();
    auto taken = coarseNow();
    APIRET rc = readDirectory(drive, hostDir, *snapshot);
    if (rc != NO_ERROR)
        return rc;
    out = snapshot;
    if (cacheable) {
        std::lock_guard<std::mutex> lock(cacheLock);
        drainLocked();  // a change during the read leaves this one out
        auto again = findLocked(hostDir);
        if (again != snapshots.end())
            dropLocked(again);
        // The watch may have been removed by the drain when it was shared.
        if (inotify_add_watch(notifyFd, hostDir.c_str(), kWatchMask) == wd) {
            snapshots.push_front({snapshot, wd, taken});
            while (snapshots.size() > kMaxSnapshots)
                dropLocked(std::prev(snapshots.end()));
        }
    }
    return NO_ERROR;
}

bool cachedEntry(const std::string& hostDir, std::string_view name, bool wantEaSize, EntryInfo& out)
{
    std::lock_guard<std::mutex> lock(cacheLock);
    if (snapshots.empty())
        return false;
    drainLocked();
    auto it = findLocked(hostDir);
    if (it == snapshots.end())
        return false;
    const auto& entries = it->snapshot->entries;
    // Callers mostly ask for the entries in listing order: try the one
    // after the last answer before searching.
    thread_local const DirSnapshot* hintSnapshot = nullptr;
    thread_local size_t hint = 0;
    auto found = entries.end();
    if (hintSnapshot == it->snapshot.get()) {
        for (size_t i = hint; i < hint + 2 && i < entries.size(); ++i)
            if (entries[i].name == name) {
                found = entries.begin() + static_cast<ptrdiff_t>(i);
                break;
            }
    }
    if (found == entries.end()) {
        found = std::lower_bound(entries.begin(), entries.end(), name, [](const EntryInfo& e, std::string_view n) {
            return compareNames(e.name, n) < 0;
        });
        if (found == entries.end() || found->name != name)
            return false;
    }
    hintSnapshot = it->snapshot.get();
    hint = static_cast<size_t>(found - entries.begin());
    if (wantEaSize && !found->eaSizeKnown)
        return false;
    out = *found;
    return true;
}

void invalidateListing(const std::string& hostDir)
{
    std::lock_guard<std::mutex> lock(cacheLock);
    for (auto it = snapshots.begin(); it != snapshots.end(); ++it)
        if (it->snapshot->hostDir == hostDir) {
            dropLocked(it);
            return;
        }
}

void invalidateAllListings()
{
    std::lock_guard<std::mutex> lock(cacheLock);
    dropAllLocked();
}

} // namespace pm::dosfile
