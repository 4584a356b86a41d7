// Paths and listings of the standard file dialog, through the control
// program's own calls, so the dialog sees the drives as every other part
// of the system does.
#include "shell/FileDialogPaths.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

#include "dosfile.h"

namespace pm::shell::filedlg {

namespace {

// Resolves typed paths and lists directories, files and drives for the dialog, keeping no state
// between calls. Typed text goes through resolveTyped to a full path in the disk's own spelling,
// and kindOf then tells a directory, a file or nothing there. The two listing functions replace
// the caller's vector, sort without regard to case and return false when a search cannot be
// started. A root keeps its trailing backslash throughout, since "C:" alone means the drive's
// current directory.
constexpr ULONG kDirectoryMask = MUST_HAVE_DIRECTORY | FILE_DIRECTORY | FILE_READONLY | FILE_ARCHIVED;
// Without FILE_DIRECTORY only files are found. Neither mask has FILE_HIDDEN or FILE_SYSTEM, so
// such entries stay out of both lists.
constexpr ULONG kFileMask = FILE_READONLY | FILE_ARCHIVED;

bool lessNoCase(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; }
bool sameNoCase(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// Every entry of one search; false when the search itself failed (a
// directory without matches is not a failure).
bool find(const std::string& pattern, ULONG mask, std::vector<std::string>& out)
{
    // Asks for a search handle of its own, so nested or parallel searches do not disturb each
    // other; it has to be closed after a successful start.
    HDIR dir = HDIR_CREATE;
    FILEFINDBUF3 buffer;
    ULONG count = 1;
    APIRET rc = DosFindFirst(pattern.c_str(), &dir, mask, &buffer, sizeof buffer, &count, FIL_STANDARD);
    if (rc == ERROR_NO_MORE_FILES || rc == ERROR_FILE_NOT_FOUND)
        return true;
    if (rc != NO_ERROR)
        return false;
    while (rc == NO_ERROR && count == 1) {
        std::string name(buffer.achName, buffer.cchName);
        if (name != "." && name != "..")
            out.push_back(name);
        // The call overwrites the count with the number found, so the request for one entry is
        // renewed each time.
        count = 1;
        rc = DosFindNext(dir, &buffer, sizeof buffer, &count);
    }
    DosFindClose(dir);
    return true;
}

// Each existing component as the disk spells it: "c:\\docs" shows as
// "C:\\Docs". Components from the first missing one on stay as typed.
std::string onDiskCase(const std::string& path)
{
    if (path.size() < 2 || path[1] != ':')
        return path;
    std::string out = std::string(1, char(std::toupper((unsigned char)path[0]))) + ":";
    size_t at = 2;
    bool exists = true;
    // For c:\docs\new.txt, `out` starts as "C:", "\docs" becomes "\Docs" as found on disk, and
    // "\new.txt" is kept as typed if it does not exist.
    while (at < path.size()) {
        size_t end = path.find('\\', at + 1);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(at, end - at);  // with its backslash
        // A lone backslash has no name to look up. Once a component is missing nothing below it
        // can exist, so the searches stop.
        if (part.size() > 1 && exists && !hasWildcard(part)) {
            HDIR dir = HDIR_CREATE;
            FILEFINDBUF3 buffer;
            ULONG count = 1;
            std::string pattern = out + part;
            if (DosFindFirst(pattern.c_str(), &dir, FILE_DIRECTORY | FILE_READONLY | FILE_ARCHIVED | FILE_HIDDEN |
                             FILE_SYSTEM, &buffer, sizeof buffer, &count, FIL_STANDARD) == NO_ERROR && count == 1) {
                // The search returns the bare name, so the backslash is put back.
                part = "\\" + std::string(buffer.achName, buffer.cchName);
                DosFindClose(dir);
            } else {
                exists = false;
            }
        }
        out += part;
        at = end;
    }
    return out;
}

}  // namespace

bool isRoot(const std::string& dir) { return dir.size() == 3 && dir[1] == ':' && dir[2] == '\\'; }

std::string joinPath(const std::string& dir, const std::string& name)
{
    if (dir.empty())
        return name;
    return dir.back() == '\\' ? dir + name : dir + "\\" + name;
}

std::string parentOf(const std::string& dir)
{
    if (isRoot(dir))
        return dir;
    size_t cut = dir.find_last_of('\\');
    if (cut == std::string::npos)
        return dir;
    // The cut at index 2 is the root's own backslash, which must stay: C:\docs gives C:\, while
    // C:\docs\old gives C:\docs.
    if (cut <= 2)
        return dir.substr(0, 2) + "\\";
    return dir.substr(0, cut);
}

bool hasWildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

// "*.c; *.h;" gives "*.c" and "*.h": parts are trimmed and empty ones dropped. The result has at
// least one entry, "*" if nothing else is left.
std::vector<std::string> splitFilters(const std::string& filter)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at <= filter.size()) {
        size_t end = filter.find(';', at);
        if (end == std::string::npos)
            end = filter.size();
        std::string part = filter.substr(at, end - at);
        while (!part.empty() && part.front() == ' ')
            part.erase(part.begin());
        while (!part.empty() && part.back() == ' ')
            part.pop_back();
        if (!part.empty())
            out.push_back(part);
        at = end + 1;
    }
    if (out.empty())
        out.push_back("*");
    return out;
}

// Text with a drive is taken as it is, text with a leading slash gets the drive of `dir`, and the
// rest is joined to `dir`. `full` is written only on success.
bool resolveTyped(const std::string& dir, const std::string& typed, std::string& full)
{
    if (typed.empty() || dir.size() < 2)
        return false;
    std::string path;
    if (typed.size() >= 2 && typed[1] == ':')
        path = typed;
    else if (typed[0] == '\\' || typed[0] == '/')
        path = dir.substr(0, 2) + typed;
    else
        path = joinPath(dir, typed);
    for (char& c : path)
        if (c == '/')
            c = '\\';
    char buffer[CCHMAXPATH * 4];
    // Works out "." and ".." without needing the file to exist, so the name of a new file resolves
    // too.
    if (DosQueryPathInfo(path.c_str(), FIL_QUERYFULLNAME, buffer, sizeof buffer) != NO_ERROR)
        return false;
    full = onDiskCase(buffer);
    if (full.size() == 2 && full[1] == ':')
        full += '\\';
    return true;
}

// Any failed query counts as missing, including one on a drive that cannot be read.
PathKind kindOf(const std::string& path)
{
    FILESTATUS3 status;
    if (DosQueryPathInfo(path.c_str(), FIL_STANDARD, &status, sizeof status) != NO_ERROR)
        return PathKind::Missing;
    return (status.attrFile & FILE_DIRECTORY) ? PathKind::Directory : PathKind::File;
}

bool listDirectories(const std::string& dir, std::vector<std::string>& out)
{
    out.clear();
    if (!find(joinPath(dir, "*"), kDirectoryMask, out))
        return false;
    std::sort(out.begin(), out.end(), lessNoCase);
    return true;
}

bool listFiles(const std::string& dir, const std::vector<std::string>& filters, std::vector<std::string>& out)
{
    out.clear();
    for (const std::string& filter : filters)
        if (!find(joinPath(dir, filter), kFileMask, out))
            return false;
    std::sort(out.begin(), out.end(), lessNoCase);
    // A file can match several filters, as a.c does with "*.c;a*". Sorting has put the repeats
    // side by side, which std::unique needs.
    out.erase(std::unique(out.begin(), out.end(), sameNoCase), out.end());
    return true;
}

std::vector<std::string> drives()
{
    std::vector<std::string> out;
    ULONG current = 0, map = 0;
    if (DosQueryCurrentDisk(&current, &map) != NO_ERROR)
        return out;
    // Bit 0 stands for A, so a map of binary 1101 gives A:, C: and D:.
    for (int i = 0; i < 26; ++i)
        if (map & (1u << i))
            out.push_back(std::string(1, char('A' + i)) + ":");
    return out;
}

char currentDrive()
{
    ULONG current = 0, map = 0;
    if (DosQueryCurrentDisk(&current, &map) != NO_ERROR || current < 1 || current > 26)
        return 'C';
    // Drives are numbered from 1, so 3 gives 'C'.
    return char('A' + current - 1);
}

std::string currentDirectoryOf(char drive)
{
    std::string root = std::string(1, char(std::toupper((unsigned char)drive))) + ":\\";
    char buffer[CCHMAXPATH * 4] = {};
    ULONG size = sizeof buffer;
    if (DosQueryCurrentDir(ULONG(root[0] - 'A' + 1), reinterpret_cast<PBYTE>(buffer), &size) != NO_ERROR)
        return root;
    // The call returns the path without drive or leading backslash, and an empty string at the
    // root: "docs" on C becomes C:\docs.
    return buffer[0] ? root + buffer : root;
}

}  // namespace pm::shell::filedlg
