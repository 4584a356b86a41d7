// Shared by the file half of the control program: the drive table, OS/2
// path -> host path resolution, host status and attributes, the listing
// cache, errno translation and stamp packing.
#ifndef QUILLON_DOS_INTERNAL_H
#define QUILLON_DOS_INTERNAL_H

#include "dosfile.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pm::dosfile {

// ---- Errors --------------------------------------------------------------

APIRET fromErrno(int err);

// ---- Drives ----------------------------------------------------------------

struct Os2Path;

struct Drive {
    char letter = 0;
    std::string hostDir;  // no trailing slash, except "/"
    std::string fsName;   // reported name: "EXT4", "CDFS", "LAN"...
    bool remote = false;
    bool watchable = true;  // inotify sees every change (not so for FUSE or network)
};

// A copy of the drive entry for the letter (any case); false when unmapped.
bool findDrive(char letter, Drive& out);
// Drive map: bit 0 for A:.
ULONG driveMap();
// Names of the entries of a host directory that a listing of the drive
// leaves out: mount points of other drives and of pseudo file systems.
std::vector<std::string> foreignMountsIn(char driveLetter, const std::string& hostDir);
// The drive holding a host path, as "C:\DIR\NAME"; empty when none does
// or a name cannot be written in an OS/2 path.
std::string os2PathOfHost(const std::string& hostPath);
// The same as a parsed path ("." and ".." taken out first); false when no
// drive holds it.
bool driveFormOfHost(std::string_view hostPath, Os2Path& out);
// Re-reads OS2_DRIVES and the mount table; forgets current directories,
// resolution and listing caches. For tests.
void resetFileSystemState();

// ---- Paths -----------------------------------------------------------------

// An OS/2 path after parsing: drive, components without "." and "..".
struct Os2Path {
    char drive = 0;
    std::vector<std::string> parts;

    std::string text() const;  // "C:\DIR\NAME"
};

// Parses absolute, drive-relative and current-directory-relative forms.
APIRET parseOs2Path(PCSZ path, Os2Path& out);

struct HostPath {
    std::string host;      // full host path
    std::string dir;       // host directory holding it ("" for a drive root)
    std::string name;      // last component as on disk (or as given if new)
    char drive = 0;
};

// Finds a path on its drive: the directories through the cache of
// resolved directories, each component by its exact bytes first, then
// without regard to case. NO_ERROR with info filled when the path exists;
// ERROR_FILE_NOT_FOUND when only the last component is missing (out then
// names the host path to create); ERROR_PATH_NOT_FOUND when a directory
// is missing.
struct EntryInfo;
APIRET locate(PCSZ path, HostPath& out, EntryInfo* info, bool wantEaSize, Os2Path* parsed = nullptr);
APIRET locate(const Os2Path& path, HostPath& out, EntryInfo* info, bool wantEaSize);
// The status of an absolute path straight from the listing cache, when
// its directory is the one this thread located last; false otherwise
// (then locate() answers).
bool quickCachedStatus(PCSZ path, bool wantEaSize, FILESTATUS3& status, ULONG& eaListSize);
// Resolves a directory's host path (all components). With lastStatus, a
// status of the directory taken in this call is left there and *fresh
// set; a mapping already known takes none.
APIRET resolveHostDir(const Os2Path& path, size_t count, std::string& hostDir, struct stat* lastStatus = nullptr,
                      bool* fresh = nullptr);
void forgetResolvedPaths();

// The host path of a path in any form the program may hold: drive form
// with either slash, relative, or a host path ("/home/me/x"). Each
// component is matched by its exact bytes first, then without regard to
// case. A path whose last component is missing names it in its resolved
// directory; a host path that resolves nowhere stays as given. Empty when
// a directory of a drive-form path is missing or the drive is unknown.
// Every call that hands a path to the host goes through this.
std::string hostPathOf(std::string_view path);
// Whether a path is written the Linux way: one leading slash and no
// backslash anywhere.
bool isHostForm(std::string_view path);

// Case-insensitive ASCII comparison, then bytes: the listing order.
int compareNames(std::string_view a, std::string_view b);
bool equalNoCase(std::string_view a, std::string_view b);

// ---- Current drive and directories ----------------------------------------

char currentDrive();
// Components of the drive's current directory.
std::vector<std::string> currentDirOf(char drive);
void resetCurrentDirs();
// Refuses removal of a directory that is some drive's current directory.
bool isCurrentDirOfAnyDrive(const Os2Path& path);

// ---- Wildcards ---------------------------------------------------------------

bool hasWildcards(std::string_view pattern);
bool matchWildcard(std::string_view pattern, std::string_view name);

// ---- Stamps ------------------------------------------------------------------

void packStamp(const struct timespec& when, FDATE& date, FTIME& time);
bool unpackStamp(FDATE date, FTIME time, struct timespec& out);
bool stampIsZero(FDATE date, FTIME time);

// ---- Host status ---------------------------------------------------------------

// Everything the personality reports about one directory entry.
struct EntryInfo {
    std::string name;
    struct timespec mtime {};
    struct timespec atime {};
    struct timespec btime {};
    bool hasBirth = false;
    uint64_t size = 0;
    uint64_t allocated = 0;
    mode_t mode = 0;          // of the target for a symbolic link
    bool symlink = false;
    ULONG attributes = 0;     // FILE_* bits
    ULONG eaListSize = 4;     // FIL_QUERYEASIZE cbList
    bool eaSizeKnown = false;
    FILESTATUS3 packed {};    // the stamps above, packed once
    bool packedValid = false;
};

// Reads status, attributes and (if wanted) the EA size of a host path.
APIRET statHostEntry(const std::string& host, std::string_view name, bool wantEaSize, EntryInfo& out);
// The same for an entry of an open directory (host is still needed for
// the xattrs, which have no *at calls here).
APIRET statHostEntryAt(int dirFd, const std::string& host, std::string_view name, bool wantEaSize, EntryInfo& out);
void fillStatus3(const EntryInfo& info, FILESTATUS3& out);

// Stored attribute bits in user.DOSATTRIB; false when there are none.
bool readStoredAttributes(const std::string& host, ULONG& bits);
// Attributes from mode, name and stored bits.
ULONG attributesFor(std::string_view name, mode_t mode, bool symlink, bool haveStored, ULONG stored);
// Sets read-only through the mode and the rest as stored bits.
APIRET applyAttributes(const std::string& host, const EntryInfo& current, ULONG wanted);

// ---- Extended attributes ---------------------------------------------------

inline constexpr char kUserPrefix[] = "user.";
inline constexpr char kDosAttribXattr[] = "user.DOSATTRIB";

struct HostEa {
    std::string name;             // EA name, without "user."
    std::string xattr;            // host xattr name
    std::vector<unsigned char> value;  // typed OS/2 value bytes
};

// The EA names of a host path (values not read), in listing order.
// hasDosAttrib, when given, tells whether user.DOSATTRIB is there.
APIRET listHostEas(const std::string& host, std::vector<HostEa>& out, bool withValues, bool* hasDosAttrib = nullptr);
// The same for the entry `name` of an open folder whose host path is host.
APIRET listHostEasAt(int dirFd, const char* name, const std::string& host, std::vector<HostEa>& out,
                     bool withValues, bool* hasDosAttrib = nullptr);
// The same for an open file.
APIRET listFdEas(int fd, std::vector<HostEa>& out, bool withValues);
// FEALIST size of a set of EAs, doubled; 4 without EAs.
ULONG eaListSizeFor(const std::vector<HostEa>& eas);
// Writes (or deletes, for an empty value) the EAs of an FEA2LIST.
APIRET writeFea2List(const std::string& host, const FEA2LIST* list, ULONG* errorOffset);
// Copies every user.* xattr; failEas turns an unsupported target into an error.
APIRET copyHostXattrs(int fromFd, int toFd, bool failEas);

// ---- Listing cache ---------------------------------------------------------

// One directory listing: its entries sorted by name, "." and ".." apart.
struct DirSnapshot {
    std::string hostDir;
    std::vector<EntryInfo> entries;
    bool complete = true;
    // The directory read: a later listing of the same path is answered
    // from here only while the path still names it, unchanged.
    dev_t device = 0;
    ino_t inode = 0;
    struct timespec changed {};
    uint64_t serial = 0;
    // Set by the cache only, under its lock.
    mutable std::atomic<bool> live {false};
    mutable std::chrono::steady_clock::time_point taken {};
};

// The current listing of a host directory, from the cache when nothing
// has changed in it since it was read. Entries hold status, attributes
// and EA sizes. A first listing also asks for its subdirectories to be
// read ahead.
// named: the path's status, just taken by the caller, which saves taking
// it again.
APIRET listDirectory(char drive, const std::string& hostDir, std::shared_ptr<const DirSnapshot>& out,
                     const struct stat* named = nullptr);
// A fresh cached entry for a host path, or false. synced: the caller has
// just brought the cache up to date in this same call.
bool cachedEntry(const std::string& hostDir, std::string_view name, bool wantEaSize, EntryInfo& out,
                 bool synced = false);
// The packed status (and EA size) of a fresh cached entry, without copying it.
bool cachedStatus(const std::string& hostDir, std::string_view name, bool wantEaSize, FILESTATUS3& status,
                  ULONG& eaListSize);
// Our own changes to a directory's entries or to a file in it.
void invalidateListing(const std::string& hostDir);
// A write through a handle: no cached answer may predate it.
void noteHandleWrite();
void invalidateAllListings();

// ---- Read-ahead --------------------------------------------------------------

// Where a directory comes in a depth-first walk: the newest walk listing
// first (its batch number, counted down), then the place of each
// directory among its siblings. Smaller keys are wanted sooner.
using ReadAheadKey = std::vector<uint64_t>;

// Reads a directory into the cache for a listing soon to come; kept is
// the snapshot when it was kept. Full: the read-ahead snapshots waiting
// to be listed are at their bound and all are wanted sooner.
enum class ReadAheadResult { Done, Full };
ReadAheadResult readAheadIntoCache(char drive, const std::string& hostDir, const ReadAheadKey& key, uint64_t epoch,
                                   std::shared_ptr<const DirSnapshot>& kept);
// Read-ahead requests made before the last invalidateAllListings are dropped.
uint64_t listingEpoch();

// Queues the subdirectories of a listing the walk has just made for the
// read-ahead workers, ahead of everything queued before.
void requestReadAhead(char drive, const DirSnapshot& listing, uint64_t epoch);
// Both with the cache locked: a read-ahead found no slot; a slot came free.
void noteReadAheadFull();
void readAheadSlotFreed();
// With the cache locked: a read-ahead snapshot gave way to one wanted
// sooner; it is queued again in its place.
void readAheadAgain(char drive, const std::string& hostDir, const ReadAheadKey& key, uint64_t epoch);
void cancelReadAhead();
// The CPUs this process may run on, looked at once: with one, a thread
// that spins or reads ahead only takes turns with the walk.
unsigned allowedCpuCount();

} // namespace pm::dosfile

#endif
