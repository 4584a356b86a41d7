// The current drive and a current directory per drive, kept by us as OS/2
// keeps them. They start from the host's working directory; the host's
// working directory follows the current drive's so that relative host
// paths and started programs agree with us.
#include "dos/DosInternal.h"

#include <unistd.h>

#include <cctype>
#include <cstring>
#include <map>
#include <mutex>

namespace pm::dosfile {

namespace {

// A drive missing from dirs, or mapped to an empty list, is at its root. The parts hold neither
// drive letter nor separators.
struct CurrentDirs {
    bool loaded = false;
    char drive = 'C';
    std::map<char, std::vector<std::string>> dirs;
};

// Guards state. loadLocked asks for the drive map while holding it, which may take the drive
// table's lock, so the order is this lock first and the table's second. Code holding the table's
// lock must not call in here.
std::mutex dirsLock;
// Allocated and not freed, so threads still running during exit do not meet a destroyed map.
CurrentDirs& state = *new CurrentDirs;

// The caller holds dirsLock. Runs once until resetCurrentDirs replaces the state; loaded is set up
// front, so a failed getcwd or an unmappable directory leaves the default drive at its root and is
// not retried.
void loadLocked()
{
    if (state.loaded)
        return;
    state.loaded = true;
    state.dirs.clear();
    ULONG map = driveMap();
    state.drive = 'C';
    // Without a C: the lowest existing letter becomes current: a map of 0x18 (D: and E:) gives D:.
    // An empty map leaves C.
    if (!(map & (1u << ('C' - 'A'))))
        for (int i = 0; i < 26; ++i)
            if (map & (1u << i)) {
                state.drive = static_cast<char>('A' + i);
                break;
            }
    char buffer[4096];
    if (!getcwd(buffer, sizeof buffer))
        return;
    std::string os2 = os2PathOfHost(buffer);
    Os2Path parsed;
    if (os2.empty() || parseOs2Path(os2.c_str(), parsed) != NO_ERROR)
        return;
    state.drive = parsed.drive;
    state.dirs[parsed.drive] = parsed.parts;
}

// Called after dirsLock is released, with a copy of the parts, so resolving and chdir do not hold
// up other threads. Failure is ignored: the OS/2 state has already changed and stays in force.
void followOnHost(char drive, const std::vector<std::string>& parts)
{
    Os2Path path;
    path.drive = drive;
    path.parts = parts;
    std::string host;
    if (resolveHostDir(path, parts.size(), host) == NO_ERROR && chdir(host.c_str()) != 0) {
        // The host directory is only a convenience for relative host paths.
    }
}

} // namespace

char currentDrive()
{
    std::lock_guard<std::mutex> lock(dirsLock);
    loadLocked();
    return state.drive;
}

std::vector<std::string> currentDirOf(char drive)
{
    std::lock_guard<std::mutex> lock(dirsLock);
    loadLocked();
    auto it = state.dirs.find(drive);
    return it == state.dirs.end() ? std::vector<std::string>() : it->second;
}

// The next query reloads from the host's working directory, so directories set on other drives are
// forgotten.
void resetCurrentDirs()
{
    std::lock_guard<std::mutex> lock(dirsLock);
    state = CurrentDirs {};
}

// Compares part by part without regard to case. A drive at its root does not count, so a root
// directory gives false.
bool isCurrentDirOfAnyDrive(const Os2Path& path)
{
    std::lock_guard<std::mutex> lock(dirsLock);
    loadLocked();
    for (const auto& [drive, parts] : state.dirs)
        if (drive == path.drive && !parts.empty() && parts.size() == path.parts.size()) {
            bool same = true;
            for (size_t i = 0; i < parts.size() && same; ++i)
                same = equalNoCase(parts[i], path.parts[i]);
            if (same)
                return true;
        }
    return false;
}

} // namespace pm::dosfile

using namespace pm::dosfile;

APIRET APIENTRY DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical)
{
    if (!pdisknum || !plogical)
        return ERROR_INVALID_PARAMETER;
    *pdisknum = static_cast<ULONG>(currentDrive() - 'A' + 1);
    *plogical = driveMap();
    return NO_ERROR;
}

APIRET APIENTRY DosSetDefaultDisk(ULONG disknum)
{
    if (disknum < 1 || disknum > 26 || !(driveMap() & (1u << (disknum - 1))))
        return ERROR_INVALID_DRIVE;
    char drive = static_cast<char>('A' + disknum - 1);
    std::vector<std::string> parts;
    {
        std::lock_guard<std::mutex> lock(dirsLock);
        loadLocked();
        state.drive = drive;
        // Indexing adds an empty list for a drive not visited before, which means its root.
        parts = state.dirs[drive];
    }
    followOnHost(drive, parts);
    return NO_ERROR;
}

APIRET APIENTRY DosQueryCurrentDir(ULONG disknum, PBYTE pBuf, PULONG pcbBuf)
{
    if (!pcbBuf)
        return ERROR_INVALID_PARAMETER;
    char drive = disknum == 0 ? currentDrive() : static_cast<char>('A' + disknum - 1);
    // The range test must come first: for a number above 26 it short-circuits before drive is used
    // as a shift count.
    if (disknum > 26 || !(driveMap() & (1u << (drive - 'A'))))
        return ERROR_INVALID_DRIVE;
    // The result has no drive and no leading backslash. Parts OS2 and APPS give "OS2\APPS",
    // needing 9 bytes with the terminator; a root gives an empty string, needing 1.
    std::string text;
    for (const std::string& part : currentDirOf(drive)) {
        if (!text.empty())
            text += '\\';
        text += part;
    }
    ULONG needed = static_cast<ULONG>(text.size() + 1);
    // A null buffer works as a size query: the needed length comes back with the overflow error.
    if (!pBuf || *pcbBuf < needed) {
        *pcbBuf = needed;
        return ERROR_BUFFER_OVERFLOW;
    }
    std::memcpy(pBuf, text.c_str(), needed);
    *pcbBuf = needed;
    return NO_ERROR;
}

APIRET APIENTRY DosSetCurrentDir(PCSZ pszDir)
{
    Os2Path path;
    APIRET rc = parseOs2Path(pszDir, path);
    // Syntax errors and missing directories all become "path not found"; a bad drive keeps its own
    // code.
    if (rc != NO_ERROR)
        return rc == ERROR_INVALID_DRIVE ? rc : ERROR_PATH_NOT_FOUND;
    std::string host;
    rc = resolveHostDir(path, path.parts.size(), host);
    if (rc != NO_ERROR)
        return rc == ERROR_INVALID_DRIVE ? rc : ERROR_PATH_NOT_FOUND;
    bool onCurrent;
    {
        std::lock_guard<std::mutex> lock(dirsLock);
        loadLocked();
        // Stored after the directory has been resolved on the host, so a failed call leaves the
        // old one in place. Setting the directory of another drive does not switch to that drive,
        // and the host's working directory then stays put.
        state.dirs[path.drive] = path.parts;
        onCurrent = path.drive == state.drive;
    }
    if (onCurrent)
        followOnHost(path.drive, path.parts);
    return NO_ERROR;
}
