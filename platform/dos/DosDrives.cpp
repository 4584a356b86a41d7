// The drive table: C: is the root file system, every other storage or
// network mount gets the next letter from D: in mount-point order; pseudo
// file systems are no drives. OS2_DRIVES ("C:=/,D:=/srv/cd:CDFS") replaces
// the table.
#include "dos/DosInternal.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

namespace pm::dosfile {

namespace {

// Keeps a table that ties drive letters to host directories and answers lookups in both
// directions. The mount list, or the environment setting, goes through buildTable into a table
// that is not changed once currentTable or resetFileSystemState has published it. Lookups take a
// shared pointer to that table under tableLock and then read it without the lock, so a reset can
// swap in a new one while older readers finish with theirs. The drive bit map is kept beside it in
// atomics, so asking for it needs no lock once a table exists.
struct Mount {
    std::string point;
    std::string type;
};

struct DriveTable {
    std::vector<Drive> drives;                       // by letter
    // Keyed by host directory without a trailing slash: a drive at /srv/cd is stored as "/srv" ->
    // "cd".
    std::map<std::string, std::set<std::string>> hidden;  // parent -> names
    std::vector<Mount> mounts;
};

// Guards the pointer, not the table behind it. The first build also runs under it, so threads that
// arrive together wait for one result instead of each building their own.
std::mutex tableLock;
std::shared_ptr<const DriveTable>& table = *new std::shared_ptr<const DriveTable>;  // walks may outlive exit
std::atomic<ULONG> knownMap {0};
// Set after knownMap is stored, so whoever reads true here also finds a filled map.
std::atomic<bool> mapReady {false};

ULONG mapOf(const DriveTable& t)
{
    // Bit 0 stands for A:, so a table with C: and D: gives 4 + 8 = 12.
    ULONG map = 0;
    for (const Drive& d : t.drives)
        if (d.letter >= 'A' && d.letter <= 'Z')
            map |= 1u << (d.letter - 'A');
    return map;
}

// These types get no letter of their own in the automatic table. The root is added without this
// test, so an overlay root still becomes C:, and OS2_DRIVES may name a directory on any of them.
const std::set<std::string>& pseudoTypes()
{
    static const std::set<std::string> types = {
        "proc",     "sysfs",      "devtmpfs",  "devpts",   "tmpfs",      "ramfs",     "cgroup",   "cgroup2",
        "securityfs", "debugfs",  "tracefs",   "pstore",   "bpf",        "configfs",  "fusectl",  "mqueue",
        "hugetlbfs", "autofs",    "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs",     "squashfs", "overlay",
        "selinuxfs", "devfs",     "sockfs",    "pipefs",   "nfsd",       "fuse.gvfsd-fuse", "fuse.portal",
        "fuse.lxcfs", "erofs",    "zonefs",    "binder",   "cpuset",     "none",
    };
    return types;
}

bool isNetworkType(const std::string& type)
{
    static const std::set<std::string> types = {"nfs", "nfs4", "9p", "afs", "ceph", "glusterfs", "fuse.sshfs",
                                                "sshfs", "davfs", "fuse.davfs2", "ncpfs", "coda", "fuse.rclone",
                                                "fuse.s3fs", "lustre", "gfs2", "ocfs2", "orangefs", "virtiofs"};
    return types.count(type) != 0;
}

bool isSmbType(const std::string& type) { return type == "cifs" || type == "smb3" || type == "smbfs"; }

std::string upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

// The order of the tests matters: network types come before the "fuse." prefix is cut off, so
// fuse.sshfs reports NETFS and not SSHFS. buildTable later reads the remote flag out of this name.
std::string reportedName(const std::string& type)
{
    if (type == "iso9660" || type == "udf")
        return "CDFS";
    if (isSmbType(type))
        return "LAN";
    if (isNetworkType(type))
        return "NETFS";
    if (type == "vfat" || type == "msdos" || type == "fat")
        return "FAT";
    if (type.rfind("fuse.", 0) == 0)
        return upper(type.substr(5));
    if (type.empty())
        return "UNKNOWN";
    return upper(type);
}

// Mount points in /proc/self/mountinfo escape blanks and backslashes.
std::string unescape(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A code is a backslash and three octal digits: "my\040disk" holds octal 40, which is 32,
        // a blank. The length test keeps a backslash near the end as plain text, and the extra
        // step of 3 plus the loop's own passes all four characters.
        if (s[i] == '\\' && i + 3 < s.size() + 0 && isdigit(static_cast<unsigned char>(s[i + 1]))) {
            out += static_cast<char>(std::strtol(s.substr(i + 1, 3).c_str(), nullptr, 8));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::vector<Mount> readMounts()
{
    std::vector<Mount> mounts;
    // If the file can't be opened the loop never runs and the list is empty; buildTable then still
    // makes C: with the name UNKNOWN.
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, devno, root, point;
        fields >> id >> parent >> devno >> root >> point;
        std::string word;
        // The number of optional fields before the lone "-" varies from line to line, so the type
        // can only be found by reading up to that mark.
        while (fields >> word && word != "-") {
        }
        std::string type;
        fields >> type;
        if (point.empty() || type.empty())
            continue;
        point = unescape(point);
        // A later mount at the same point hides the earlier one.
        mounts.erase(std::remove_if(mounts.begin(), mounts.end(), [&](const Mount& m) { return m.point == point; }),
                     mounts.end());
        mounts.push_back({point, type});
    }
    return mounts;
}

bool isPseudo(const Mount& m)
{
    // A tmpfs on /tmp holds ordinary user files, so it counts as storage and can get a letter.
    if (m.type == "tmpfs" && m.point == "/tmp")
        return false;
    return pseudoTypes().count(m.type) != 0;
}

// The mount holding a host path: the longest mount point above it.
const Mount* mountOf(const std::vector<Mount>& mounts, const std::string& path)
{
    const Mount* best = nullptr;
    for (const Mount& m : mounts) {
        // The added slash keeps /srv/cd from claiming /srv/cdrom. The result points into the
        // caller's vector and is null if no mount covers the path.
        bool under = m.point == "/" || path == m.point || path.rfind(m.point + "/", 0) == 0;
        if (under && (!best || m.point.size() > best->point.size()))
            best = &m;
    }
    return best;
}

std::string trimSlashes(std::string dir)
{
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

// Mounts can also sit on single files; those can't be the root of a drive.
bool isDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A letter already present is overwritten, so of two OS2_DRIVES items for one letter the later
// wins.
void addDrive(DriveTable& t, char letter, const std::string& dir, const std::string& fsName,
              const std::string& type = std::string())
{
    // The bare "fuse" prefix also catches fuseblk, not just the "fuse." types.
    bool watchable = type.rfind("fuse", 0) != 0 && !isNetworkType(type) && !isSmbType(type);
    for (Drive& d : t.drives)
        if (d.letter == letter) {
            d.hostDir = dir;
            d.fsName = fsName;
            d.watchable = watchable;
            return;
        }
    Drive d;
    d.letter = letter;
    d.hostDir = dir;
    d.fsName = fsName;
    d.watchable = watchable;
    t.drives.push_back(d);
}

std::shared_ptr<const DriveTable> buildTable()
{
    auto t = std::make_shared<DriveTable>();
    t->mounts = readMounts();
    const char* table = getenv("OS2_DRIVES");
    if (table && *table) {
        std::stringstream items(table);
        std::string item;
        while (std::getline(items, item, ',')) {
            // The shortest usable item is four characters, "C:=/". Items that don't fit are
            // skipped without stopping the rest.
            if (item.size() < 4 || item[1] != ':' || item[2] != '=' || !isalpha(static_cast<unsigned char>(item[0])))
                continue;
            char letter = static_cast<char>(toupper(static_cast<unsigned char>(item[0])));
            std::string dir = item.substr(3);
            std::string fsName;
            size_t colon = dir.rfind(':');
            // The last colon starts a file system name only if no slash follows it: "/srv/cd:CDFS"
            // splits, while "/a:b/c" stays whole.
            if (colon != std::string::npos && dir.find('/', colon) == std::string::npos) {
                fsName = dir.substr(colon + 1);
                dir.resize(colon);
            }
            if (dir.empty() || dir[0] != '/')
                continue;
            dir = trimSlashes(dir);
            // The type is looked up even when the item names a file system, because addDrive
            // decides from it whether the drive can be watched.
            const Mount* m = mountOf(t->mounts, dir);
            std::string type = m ? m->type : std::string();
            if (fsName.empty())
                fsName = reportedName(type);
            addDrive(*t, letter, dir, fsName, type);
        }
    }
    // Also reached when OS2_DRIVES is set but none of its items was usable.
    if (t->drives.empty()) {
        const Mount* root = mountOf(t->mounts, "/");
        addDrive(*t, 'C', "/", reportedName(root ? root->type : std::string()), root ? root->type : std::string());
        std::vector<Mount> storage;
        for (const Mount& m : t->mounts)
            if (m.point != "/" && !isPseudo(m) && isDirectory(m.point))
                storage.push_back(m);
        std::sort(storage.begin(), storage.end(), [](const Mount& a, const Mount& b) { return a.point < b.point; });
        char letter = 'D';
        for (const Mount& m : storage) {
            // The character after 'Z' ends the loop, so at most 23 mounts, D: to Z:, get letters.
            if (letter > 'Z')
                break;
            addDrive(*t, letter++, m.point, reportedName(m.type), m.type);
        }
    }
    for (Drive& d : t->drives) {
        std::string upperName = d.fsName;
        d.remote = upperName.find("LAN") != std::string::npos || upperName.find("NET") != std::string::npos;
        if (d.remote)
            d.watchable = false;
    }
    // OS2_DRIVES may list letters in any order.
    std::sort(t->drives.begin(), t->drives.end(), [](const Drive& a, const Drive& b) { return a.letter < b.letter; });

    // What listings leave out: pseudo mounts and the roots of the drives.
    auto hide = [&](const std::string& point) {
        if (point == "/")
            return;
        // "/proc" gives parent "/" and name "proc"; "/srv/cd" gives "/srv" and "cd".
        size_t slash = point.rfind('/');
        std::string parent = slash == 0 ? "/" : point.substr(0, slash);
        t->hidden[parent].insert(point.substr(slash + 1));
    };
    for (const Mount& m : t->mounts)
        if (isPseudo(m))
            hide(m.point);
    for (const Drive& d : t->drives)
        hide(d.hostDir);
    return t;
}

std::shared_ptr<const DriveTable> currentTable()
{
    std::lock_guard<std::mutex> lock(tableLock);
    if (!table) {
        table = buildTable();
        knownMap = mapOf(*table);
        mapReady = true;
    }
    return table;
}

} // namespace

// Either case of the letter works. On false, out is left as it was.
bool findDrive(char letter, Drive& out)
{
    char wanted = static_cast<char>(toupper(static_cast<unsigned char>(letter)));
    auto t = currentTable();
    for (const Drive& d : t->drives)
        if (d.letter == wanted) {
            out = d;
            return true;
        }
    return false;
}

ULONG driveMap()
{
    if (!mapReady)
        currentTable();
    return knownMap;
}

std::vector<std::string> foreignMountsIn(char driveLetter, const std::string& hostDir)
{
    auto t = currentTable();
    auto it = t->hidden.find(hostDir);
    if (it == t->hidden.end())
        return {};
    Drive own;
    // This takes tableLock again, which works because currentTable released it on return.
    findDrive(driveLetter, own);
    std::vector<std::string> names;
    for (const std::string& name : it->second) {
        std::string full = hostDir == "/" ? "/" + name : hostDir + "/" + name;
        if (full != own.hostDir)
            names.push_back(name);
    }
    return names;
}

bool driveFormOfHost(std::string_view hostPath, Os2Path& out)
{
    if (hostPath.empty() || hostPath[0] != '/')
        return false;
    // "." and ".." go first, so that a path climbing out of a drive lands
    // on the drive that holds where it ends.
    std::vector<std::string_view> parts;
    size_t i = 0;
    while (i < hostPath.size()) {
        size_t end = hostPath.find('/', i);
        if (end == std::string_view::npos)
            end = hostPath.size();
        std::string_view part = hostPath.substr(i, end - i);
        // Resolved on the text alone, without following links; ".." at the root stays at the root.
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            // A backslash separates directories in the OS/2 form, so such a name can't be
            // expressed there.
            if (part.find('\\') != std::string_view::npos)
                return false;
            parts.push_back(part);
        }
        i = end + 1;
    }
    std::string normal;
    for (std::string_view part : parts) {
        normal += '/';
        normal += part;
    }
    if (normal.empty())
        normal = "/";
    auto t = currentTable();
    const Drive* best = nullptr;
    for (const Drive& d : t->drives) {
        bool under = d.hostDir == "/" || normal == d.hostDir || normal.rfind(d.hostDir + "/", 0) == 0;
        if (under && (!best || d.hostDir.size() > best->hostDir.size()))
            best = &d;
    }
    // Happens only when OS2_DRIVES leaves the root without a drive, since the automatic table has
    // C: at "/".
    if (!best)
        return false;
    // The slashes in the drive's directory count its components: /srv/cd has two, so /srv/cd/a/b
    // leaves a and b.
    size_t skip = best->hostDir == "/" ? 0 : std::count(best->hostDir.begin(), best->hostDir.end(), '/');
    out = Os2Path {};
    out.drive = best->letter;
    out.parts.assign(parts.begin() + static_cast<std::ptrdiff_t>(skip), parts.end());
    return true;
}

std::string os2PathOfHost(const std::string& hostPath)
{
    Os2Path parsed;
    return driveFormOfHost(hostPath, parsed) ? parsed.text() : std::string();
}

// The new table goes in before the caches are dropped, so that whatever refills them sees the new
// drives. The lock is released first, because it is not recursive and a drive lookup made under it
// would deadlock.
void resetFileSystemState()
{
    {
        std::lock_guard<std::mutex> lock(tableLock);
        table = buildTable();
        knownMap = mapOf(*table);
        mapReady = true;
    }
    resetCurrentDirs();
    forgetResolvedPaths();
    invalidateAllListings();
}

} // namespace pm::dosfile

// The process half maps paths through this when the file half is linked.
bool pm_dos_host_to_os2_path(const char* hostPath, char* out, size_t outSize)
{
    if (!hostPath || !out || outSize == 0)
        return false;
    std::string mapped = pm::dosfile::os2PathOfHost(hostPath);
    // Room for the ending zero is required: a path of 6 characters needs 7 bytes. A longer one is
    // refused rather than cut, and out stays untouched.
    if (mapped.empty() || mapped.size() >= outSize)
        return false;
    std::memcpy(out, mapped.c_str(), mapped.size() + 1);
    return true;
}
