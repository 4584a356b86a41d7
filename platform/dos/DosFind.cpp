// DosFindFirst/Next/Close. Plain files are always listed; hidden, system
// and directory entries only when their bit is in the mask, and every
// MUST_HAVE bit must be set. Directory searches below a drive root list
// "." and ".." first; the rest comes sorted by name without regard to case.
#include "dos/DosInternal.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>

namespace pm::dosfile {

namespace {

// Runs directory searches over a snapshot taken when the search starts. startSearch splits the
// path, takes the snapshot and gathers pointers to the entries that fit; fill packs them into the
// caller's buffer and moves the search position on. DosFindFirst does both before it registers the
// search under a handle, DosFindNext looks the handle up and goes on filling, and DosFindClose
// drops it. searchLock guards the handle map and the handle counter but not a search's position,
// so one handle must serve one caller at a time.
constexpr ULONG kSelectBits = FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;
constexpr ULONG kAttrBits = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FILE_ARCHIVED;
// The low byte holds the bits an entry may have, the next byte the same bits as MUST_HAVE.
constexpr ULONG kAllowedMask = kAttrBits | (kAttrBits << 8);
constexpr size_t kMaxSearches = 65536;
constexpr HDIR kFirstHandle = 2;

// entries points into dots and into the snapshot. The snapshot must be held as long as the search
// lives, dots must not grow once its elements are pointed to, and a copy of a Search would still
// point into the original's dots.
struct Search {
    std::shared_ptr<const DirSnapshot> snapshot;
    std::vector<EntryInfo> dots;
    std::vector<const EntryInfo*> entries;
    // Index of the first entry not yet returned; it moves only after an entry has been written.
    size_t next = 0;
};

std::mutex searchLock;
// A walk thread may still be searching while the process exits: never destroyed.
std::map<HDIR, std::shared_ptr<Search>>& searches = *new std::map<HDIR, std::shared_ptr<Search>>;
HDIR nextHandle = kFirstHandle;
// Moved under searchLock by every change of the table.
std::atomic<uint64_t> searchesChanged {0};

// The search this thread went on with last: a walk asks for the next
// names of one handle many times in a row, and needs no lock for that
// while the table is as it was.
struct LastSearch {
    HDIR handle = 0;
    uint64_t changes = 0;
    std::shared_ptr<Search> search;
};
thread_local LastSearch lastSearch;

// Read-only and archived bits in the low byte restrict nothing. With just FILE_DIRECTORY in the
// mask, a hidden directory is left out because its hidden bit is not allowed; adding
// FILE_DIRECTORY << 8 leaves only directories.
bool selected(const EntryInfo& entry, ULONG mask)
{
    ULONG attr = entry.attributes;
    if ((attr & kSelectBits) & ~mask)
        return false;
    ULONG must = (mask >> 8) & kAttrBits;
    return (attr & must) == must;
}

// On entry count is the number of entries wanted, on return the number written. Fewer come back
// when the buffer or the search runs out.
APIRET fill(Search& search, PVOID buffer, ULONG cbBuf, PULONG count)
{
    ULONG wanted = *count;
    ULONG written = 0;
    auto* base = static_cast<unsigned char*>(buffer);
    size_t at = 0;
    FILEFINDBUF3* previous = nullptr;
    while (written < wanted && search.next < search.entries.size()) {
        const EntryInfo& entry = *search.entries[search.next];
        size_t size = offsetof(FILEFINDBUF3, achName) + entry.name.size() + 1;
        // Entries start on multiples of 4: after one that ends at 37 the next begins at 40.
        size_t start = (at + 3) & ~static_cast<size_t>(3);
        // The entry that did not fit stays next in line, so a later call with enough room returns
        // it.
        if (start + size > cbBuf) {
            if (written == 0) {
                *count = 0;
                return ERROR_BUFFER_OVERFLOW;
            }
            break;
        }
        // Set only now that a following entry is certain; the last one keeps an offset of 0.
        if (previous)
            previous->oNextEntryOffset = static_cast<ULONG>(start - (reinterpret_cast<unsigned char*>(previous) - base));
        auto* out = reinterpret_cast<FILEFINDBUF3*>(base + start);
        FILESTATUS3 status;
        fillStatus3(entry, status);
        out->oNextEntryOffset = 0;
        out->fdateCreation = status.fdateCreation;
        out->ftimeCreation = status.ftimeCreation;
        out->fdateLastAccess = status.fdateLastAccess;
        out->ftimeLastAccess = status.ftimeLastAccess;
        out->fdateLastWrite = status.fdateLastWrite;
        out->ftimeLastWrite = status.ftimeLastWrite;
        out->cbFile = status.cbFile;
        out->cbFileAlloc = status.cbFileAlloc;
        out->attrFile = status.attrFile;
        out->cchName = static_cast<UCHAR>(entry.name.size());
        std::memcpy(out->achName, entry.name.c_str(), entry.name.size() + 1);
        previous = out;
        at = start + size;
        ++written;
        ++search.next;
    }
    *count = written;
    return written ? NO_ERROR : ERROR_NO_MORE_FILES;
}

// The length of the host path of the first `count` components: the same
// bytes as the OS/2 names (a name found without regard to case is as long).
size_t hostLength(const Drive& drive, const Os2Path& path, size_t count)
{
    size_t length = drive.hostDir == "/" ? 0 : drive.hostDir.size();
    for (size_t i = 0; i < count; ++i)
        length += 1 + path.parts[i].size();
    return std::max<size_t>(length, 1);
}

APIRET startSearch(PCSZ searchPath, ULONG mask, Search& search)
{
    Os2Path path;
    APIRET rc = parseOs2Path(searchPath, path);
    if (rc != NO_ERROR)
        return rc;
    if (path.parts.empty())
        return ERROR_PATH_NOT_FOUND;
    std::string pattern = path.parts.back();
    path.parts.pop_back();
    std::string hostDir;
    struct stat named;
    bool fresh = false;
    rc = resolveHostDir(path, path.parts.size(), hostDir, &named, &fresh);
    if (rc != NO_ERROR) {
        // A directory the host cannot name is no missing directory.
        Drive drive;
        if (findDrive(path.drive, drive) && hostLength(drive, path, path.parts.size()) >= PATH_MAX)
            return ERROR_FILENAME_EXCED_RANGE;
        return rc == ERROR_INVALID_DRIVE ? rc : ERROR_PATH_NOT_FOUND;
    }
    rc = listDirectory(path.drive, hostDir, search.snapshot, fresh ? &named : nullptr);
    if (rc != NO_ERROR)
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : rc;

    if ((mask & FILE_DIRECTORY) && !path.parts.empty() && matchWildcard(pattern, ".")) {
        std::string parentHost;
        if (resolveHostDir(path, path.parts.size() - 1, parentHost) == NO_ERROR) {
            const char* names[] = {".", ".."};
            const std::string* hosts[] = {&hostDir, &parentHost};
            for (int i = 0; i < 2; ++i) {
                if (!matchWildcard(pattern, names[i]))
                    continue;
                EntryInfo dot;
                // A walk has just listed the directory above: its entry
                // for this directory saves a statx.
                const std::string& host = *hosts[i];
                size_t slash = host.rfind('/');
                std::string above = slash == 0 ? "/" : host.substr(0, slash);
                bool found = slash != std::string::npos && slash + 1 < host.size()
                             && cachedEntry(above, std::string_view(host).substr(slash + 1), false, dot, true);
                if (found)
                    dot.name = names[i];
                else if (statHostEntry(host, names[i], false, dot) != NO_ERROR)
                    continue;
                if (selected(dot, mask))
                    search.dots.push_back(dot);
            }
        }
    }
    search.entries.reserve(search.dots.size() + search.snapshot->entries.size());
    for (const EntryInfo& dot : search.dots)
        search.entries.push_back(&dot);
    bool wild = hasWildcards(pattern);
    for (const EntryInfo& entry : search.snapshot->entries) {
        bool fits = wild ? matchWildcard(pattern, entry.name) : equalNoCase(pattern, entry.name);
        if (fits && selected(entry, mask))
            search.entries.push_back(&entry);
    }
    return search.entries.empty() ? ERROR_NO_MORE_FILES : NO_ERROR;
}

} // namespace

} // namespace pm::dosfile

using namespace pm::dosfile;

APIRET APIENTRY DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf,
                             PULONG pcFileNames, ULONG ulInfoLevel)
{
    if (!pszFileSpec || !phdir || !pfindbuf || !pcFileNames || *pcFileNames == 0)
        return ERROR_INVALID_PARAMETER;
    if (ulInfoLevel != FIL_STANDARD)
        return ERROR_INVALID_LEVEL;
    if (flAttribute & ~kAllowedMask)
        return ERROR_INVALID_PARAMETER;
    HDIR wanted = *phdir;
    {
        std::lock_guard<std::mutex> lock(searchLock);
        if (wanted != HDIR_CREATE && wanted != HDIR_SYSTEM && !searches.count(wanted))
            return ERROR_INVALID_HANDLE;
    }
    auto search = std::make_shared<Search>();
    APIRET rc = startSearch(pszFileSpec, flAttribute, *search);
    if (rc == NO_ERROR)
        rc = fill(*search, pfindbuf, cbBuf, pcFileNames);
    else
        *pcFileNames = 0;
    std::lock_guard<std::mutex> lock(searchLock);
    ++searchesChanged;
    if (wanted != HDIR_CREATE)
        searches.erase(wanted);  // a reused handle ends its old search
    if (rc != NO_ERROR)
        return rc;
    HDIR handle = wanted;
    if (wanted == HDIR_CREATE) {
        if (searches.size() >= kMaxSearches)
            return ERROR_NO_MORE_SEARCH_HANDLES;
        while (searches.count(nextHandle) || nextHandle < kFirstHandle || nextHandle == HDIR_CREATE)
            nextHandle = nextHandle >= 0x7FFFFFFF ? kFirstHandle : nextHandle + 1;
        handle = nextHandle++;
    }
    searches[handle] = search;
    *phdir = handle;
    return NO_ERROR;
}

APIRET APIENTRY DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbBuf, PULONG pcFileNames)
{
    if (!pfindbuf || !pcFileNames || *pcFileNames == 0)
        return ERROR_INVALID_PARAMETER;
    LastSearch& last = lastSearch;
    if (last.handle != hDir || last.changes != searchesChanged.load(std::memory_order_acquire) || !last.search) {
        std::lock_guard<std::mutex> lock(searchLock);
        auto it = searches.find(hDir);
        if (it == searches.end()) {
            last = LastSearch {};
            return ERROR_INVALID_HANDLE;
        }
        last = LastSearch {hDir, searchesChanged.load(std::memory_order_relaxed), it->second};
    }
    return fill(*last.search, pfindbuf, cbBuf, pcFileNames);
}

APIRET APIENTRY DosFindClose(HDIR hDir)
{
    std::lock_guard<std::mutex> lock(searchLock);
    ++searchesChanged;
    if (lastSearch.handle == hDir)
        lastSearch = LastSearch {};
    return searches.erase(hDir) ? NO_ERROR : ERROR_INVALID_HANDLE;
}
