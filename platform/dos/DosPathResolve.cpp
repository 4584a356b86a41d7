// OS/2 paths -> host paths. Paths reach us upper-cased while host names
// keep their case, so each component is tried by its exact bytes and then
// without regard to case; resolved directories are cached, which keeps
// the scan off the path of a walk's many queries.
#include "dos/DosInternal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <atomic>
#include <mutex>
#include <unordered_map>

namespace pm::dosfile {

namespace {

// Turns OS/2 path text into a drive and a list of components, then into a host directory and an
// entry in it. parseOs2Path does the text, resolveUncached walks the directories, and locateIn
// finds the last component. Two caches shorten this: resolvedDirs, shared under cacheLock, and a
// per-thread record of the last directory, valid while its generation equals resolveGeneration. A
// cached directory may be gone from the disk; locate notices this by ERROR_PATH_NOT_FOUND, forgets
// both caches and tries once more.
constexpr size_t kMaxComponent = 255;
// At this size the whole map is emptied; that costs only fresh lookups.
constexpr size_t kMaxCachedDirs = 65536;

std::mutex cacheLock;
// Allocated and never deleted, so the map still exists for threads that run while static objects
// are being destroyed.
std::unordered_map<std::string, std::string>& resolvedDirs = *new std::unordered_map<std::string, std::string>;  // "C\\A\\B" -> host
// Bumped whenever resolved directories may have changed meaning.
std::atomic<uint64_t> resolveGeneration {1};

// The directory of the last absolute path this thread located: a walk
// queries every file of a directory in a row, by the same prefix text.
struct LastDirectory {
    // Compared byte by byte: another case or a forward slash misses and takes the full route.
    std::string prefix;  // "X:\\DIR\\SUB" exactly as given
    std::string hostDir;
    char drive = 0;
    // The global counter starts at 1, so the record of a new thread matches nothing until it is
    // filled.
    uint64_t generation = 0;
};
thread_local LastDirectory lastDirectory;

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Built into a reused buffer: this runs for every query of a walk.
const std::string& cacheKey(char drive, const std::vector<std::string>& parts, size_t count)
{
    // Callers get a reference to this buffer, and the next call on the same thread overwrites it.
    thread_local std::string key;
    key.assign(1, drive);
    for (size_t i = 0; i < count; ++i) {
        key += '\\';
        key += parts[i];
    }
    return key;
}

std::string join(const std::string& dir, const std::string& name)
{
    if (dir == "/")
        return "/" + name;
    return dir + "/" + name;
}

// The entry of hostDir named like name without regard to case; the first
// in listing order when several are.
int findCaseless(const std::string& hostDir, const std::string& name, std::string& actual)
{
    DIR* dir = opendir(hostDir.c_str());
    if (!dir)
        return errno;
    bool found = false;
    while (dirent* entry = readdir(dir)) {
        std::string_view candidate(entry->d_name);
        if (candidate == "." || candidate == "..")
            continue;
        // The smallest name by compareNames wins, so the result does not depend on the order
        // readdir delivers. The name is copied, as the entry need not outlive the next readdir.
        if (equalNoCase(candidate, name) && (!found || compareNames(candidate, actual) < 0)) {
            actual.assign(candidate);
            found = true;
        }
    }
    closedir(dir);
    return found ? 0 : ENOENT;
}

APIRET resolveUncached(const Os2Path& path, size_t count, std::string& hostDir, bool useCache,
                       struct stat* lastStatus = nullptr, bool* fresh = nullptr)
{
    if (fresh)
        *fresh = false;
    size_t start = 0;
    std::string host;
    if (useCache) {
        std::lock_guard<std::mutex> lock(cacheLock);
        for (size_t k = count; k > 0; --k) {
            auto it = resolvedDirs.find(cacheKey(path.drive, path.parts, k));
            if (it != resolvedDirs.end()) {
                host = it->second;
                start = k;
                break;
            }
        }
    }
    if (start == 0) {
        Drive drive;
        if (!findDrive(path.drive, drive))
            return ERROR_INVALID_DRIVE;
        host = drive.hostDir;
    }
    for (size_t i = start; i < count; ++i) {
        const std::string& part = path.parts[i];
        std::string next = join(host, part);
        struct stat st;
        if (stat(next.c_str(), &st) != 0) {
            std::string actual;
            if (errno != ENOENT || findCaseless(host, part, actual) != 0)
                return ERROR_PATH_NOT_FOUND;
            next = join(host, actual);
            if (stat(next.c_str(), &st) != 0)
                return ERROR_PATH_NOT_FOUND;
        }
        if (!S_ISDIR(st.st_mode))
            return ERROR_PATH_NOT_FOUND;
        if (lastStatus && i + 1 == count) {
            *lastStatus = st;
            *fresh = true;
        }
        host = next;
        std::lock_guard<std::mutex> lock(cacheLock);
        if (resolvedDirs.size() >= kMaxCachedDirs)
            resolvedDirs.clear();
        resolvedDirs[cacheKey(path.drive, path.parts, i + 1)] = host;
    }
    hostDir = host;
    return NO_ERROR;
}

} // namespace

std::string Os2Path::text() const
{
    std::string out(1, drive);
    out += ":\\";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out += '\\';
        out += parts[i];
    }
    return out;
}

APIRET parseOs2Path(PCSZ path, Os2Path& out)
{
    if (!path)
        return ERROR_INVALID_PARAMETER;
    std::string_view text(path);
    if (text.empty())
        return ERROR_PATH_NOT_FOUND;
    // "~" and "~/docs" as a shell reads them: the user's home folder.
    std::string fromHome;
    if (text[0] == '~' && (text.size() == 1 || text[1] == '/')) {
        const char* home = getenv("HOME");
        if (home && home[0] == '/') {
            fromHome = home + std::string(text.substr(1));
            text = fromHome;
        }
    }
    // A path typed or dropped the Linux way names a host folder: the
    // drive that holds it answers, whatever the current drive is.
    if (isHostForm(text) && driveFormOfHost(text, out)) {
        for (const std::string& part : out.parts)
            if (part.size() > kMaxComponent)
                return ERROR_FILENAME_EXCED_RANGE;
        return NO_ERROR;
    }
    out = Os2Path {};
    std::string_view rest = text;
    bool absolute = false;
    if (text.size() >= 2 && text[1] == ':') {
        if (!isalpha(static_cast<unsigned char>(text[0])))
            return ERROR_INVALID_DRIVE;
        out.drive = static_cast<char>(toupper(static_cast<unsigned char>(text[0])));
        rest = text.substr(2);
        if (!(driveMap() & (1u << (out.drive - 'A'))))
            return ERROR_INVALID_DRIVE;
    } else {
        if (text.size() >= 2 && isSeparator(text[0]) && isSeparator(text[1]))
            return ERROR_BAD_NETPATH;  // no UNC names on this host
        out.drive = currentDrive();
    }
    if (!rest.empty() && isSeparator(rest[0]))
        absolute = true;
    if (!absolute)
        out.parts = currentDirOf(out.drive);
    out.parts.reserve(out.parts.size() + 8);
    size_t i = 0;
    while (i <= rest.size()) {
        size_t end = i;
        while (end < rest.size() && !isSeparator(rest[end]))
            ++end;
        std::string_view part = rest.substr(i, end - i);
        if (part == "..") {
            if (!out.parts.empty())
                out.parts.pop_back();
        } else if (!part.empty() && part != ".") {
            if (part.size() > kMaxComponent)
                return ERROR_FILENAME_EXCED_RANGE;
            out.parts.emplace_back(part);
        }
        i = end + 1;
    }
    return NO_ERROR;
}

bool isHostForm(std::string_view path)
{
    return path.size() >= 1 && path[0] == '/' && !(path.size() >= 2 && path[1] == '/')
           && path.find('\\') == std::string_view::npos;
}

std::string hostPathOf(std::string_view path)
{
    if (path.empty())
        return {};
    std::string text(path);
    if (isHostForm(path)) {
        // Exact host paths stay as they are, also outside every drive and
        // when they do not exist yet.
        struct stat st;
        if (lstat(text.c_str(), &st) == 0)
            return text;
    }
    HostPath host;
    APIRET rc = locate(text.c_str(), host, nullptr, false);
    if (rc == NO_ERROR || rc == ERROR_FILE_NOT_FOUND)
        return host.host;
    return isHostForm(path) ? text : std::string();
}

APIRET resolveHostDir(const Os2Path& path, size_t count, std::string& hostDir, struct stat* lastStatus, bool* fresh)
{
    return resolveUncached(path, count, hostDir, true, lastStatus, fresh);
}

// The per-thread records cannot be reached from here; raising the generation makes them all stale
// at once.
void forgetResolvedPaths()
{
    std::lock_guard<std::mutex> lock(cacheLock);
    resolvedDirs.clear();
    ++resolveGeneration;
}

namespace {

// The last component inside a resolved host directory. ERROR_PATH_NOT_FOUND
// when the directory itself is gone.
APIRET locateIn(const std::string& wanted, HostPath& out, EntryInfo& entry, bool wantEaSize)
{
    // The caller must have set out.dir. If nothing is found, name and host keep the wanted
    // spelling, which DosOpen uses to create the file.
    out.name = wanted;
    out.host = join(out.dir, wanted);
    if (cachedEntry(out.dir, wanted, wantEaSize, entry))
        return NO_ERROR;  // the cache holds exact names only
    APIRET rc = statHostEntry(out.host, wanted, wantEaSize, entry);
    if (rc != ERROR_FILE_NOT_FOUND)
        return rc;
    std::string actual;
    int err = findCaseless(out.dir, wanted, actual);
    if (err == 0) {
        out.name = actual;
        out.host = join(out.dir, actual);
        return statHostEntry(out.host, actual, wantEaSize, entry);
    }
    if (err != ENOENT && err != ENOTDIR)
        return fromErrno(err);
    // Tells a missing file from a missing directory. The difference matters: only
    // ERROR_PATH_NOT_FOUND makes locate drop the caches and retry.
    struct stat st;
    if (stat(out.dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return ERROR_FILE_NOT_FOUND;
    return ERROR_PATH_NOT_FOUND;
}

// "X:\\DIR\\NAME" with an ordinary last component: its prefix and name.
bool splitAbsolute(std::string_view text, std::string_view& prefix, std::string_view& name)
{
    if (text.size() < 4 || text[1] != ':' || !isSeparator(text[2]))
        return false;
    size_t last = text.size();
    // For "C:\DIR\F.TXT" the loop stops at 7, just after the last separator; the name is then
    // "F.TXT" and the prefix "C:\DIR".
    while (last > 0 && !isSeparator(text[last - 1]))
        --last;
    --last;  // text[2] is a separator, so one is found
    name = text.substr(last + 1);
    prefix = text.substr(0, last);
    return !name.empty() && name != "." && name != ".." && name.size() <= kMaxComponent
           && !(text.size() >= 3 && isSeparator(text[text.size() - 1]));
}

} // namespace

APIRET locate(const Os2Path& path, HostPath& out, EntryInfo* info, bool wantEaSize)
{
    out = HostPath {};
    out.drive = path.drive;
    EntryInfo scratch;
    EntryInfo& entry = info ? *info : scratch;
    // The root has no last component to look for, so the drive's own directory is checked.
    if (path.parts.empty()) {
        Drive drive;
        if (!findDrive(path.drive, drive))
            return ERROR_INVALID_DRIVE;
        out.host = drive.hostDir;
        return statHostEntry(out.host, "", wantEaSize, entry) == NO_ERROR ? NO_ERROR : ERROR_PATH_NOT_FOUND;
    }
    const std::string& wanted = path.parts.back();
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The first attempt may use cached directories, the second walks the disk from the drive's
        // root.
        APIRET rc = resolveUncached(path, path.parts.size() - 1, out.dir, attempt == 0);
        if (rc != NO_ERROR)
            return rc;
        rc = locateIn(wanted, out, entry, wantEaSize);
        if (rc != ERROR_PATH_NOT_FOUND)
            return rc;
        // The directory went away: the cached mapping may be stale.
        forgetResolvedPaths();
    }
    return ERROR_PATH_NOT_FOUND;
}

bool quickCachedStatus(PCSZ path, bool wantEaSize, FILESTATUS3& status, ULONG& eaListSize)
{
    std::string_view prefix, name;
    if (!path || !splitAbsolute(path, prefix, name))
        return false;
    const LastDirectory& last = lastDirectory;
    return last.generation == resolveGeneration && last.prefix == prefix
           && cachedStatus(last.hostDir, name, wantEaSize, status, eaListSize);
}

APIRET locate(PCSZ path, HostPath& out, EntryInfo* info, bool wantEaSize, Os2Path* parsed)
{
    std::string_view prefix, name;
    bool plain = path && splitAbsolute(path, prefix, name);
    // The shortcut never parses the path, so it is closed to callers who want the parsed form.
    if (!parsed && plain) {
        LastDirectory& last = lastDirectory;
        if (last.generation == resolveGeneration && last.prefix == prefix) {
            out = HostPath {};
            out.drive = last.drive;
            out.dir = last.hostDir;
            EntryInfo scratch;
            APIRET rc = locateIn(std::string(name), out, info ? *info : scratch, wantEaSize);
            if (rc != ERROR_PATH_NOT_FOUND)
                return rc;
        }
    }
    Os2Path local;
    Os2Path& p = parsed ? *parsed : local;
    // Read before resolving: if the caches are forgotten meanwhile, the numbers differ below and
    // the outdated directory is not recorded.
    uint64_t generation = resolveGeneration;
    APIRET rc = parseOs2Path(path, p);
    if (rc != NO_ERROR)
        return rc;
    rc = locate(p, out, info, wantEaSize);
    // A missing file still proves its directory, so that is worth remembering too.
    if (plain && (rc == NO_ERROR || rc == ERROR_FILE_NOT_FOUND) && !p.parts.empty()
        && generation == resolveGeneration) {
        lastDirectory.prefix.assign(prefix);
        lastDirectory.hostDir = out.dir;
        lastDirectory.drive = p.drive;
        lastDirectory.generation = generation;
    }
    return rc;
}

} // namespace pm::dosfile
