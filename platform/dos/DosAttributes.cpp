// Host status -> OS/2 status and attributes. read-only is the owner's
// write permission; hidden is a leading "." or the stored bit; system is a
// socket, FIFO or device, or the stored bit; archive is the stored bit,
// set for a file without stored bits. Stored bits live in user.DOSATTRIB
// ("0x22"; Samba's binary form starts with the same text).
#include "dos/DosInternal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pm::dosfile {

namespace {

// The only bits taken from the stored attribute. Masking with them keeps a stored value from
// turning a file into a directory.
constexpr ULONG kStoredBits = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;
constexpr ULONG kMaxCb = 0xFFFFFFFFu;

// Sizes too big for the 32-bit fields are reported as 0xFFFFFFFF instead of wrapping: 5 GiB would
// otherwise show as 1 GiB.
ULONG clamp32(uint64_t v) { return v > kMaxCb ? kMaxCb : static_cast<ULONG>(v); }

// The data has a length and no terminator, so the hex digits are copied into a zero-filled buffer
// first. Copying stops at the first byte that is no hex digit, which is how binary data after the
// text is ignored: "0x22" followed by a zero byte gives 0x22, hidden and archived.
bool parseStored(const char* data, size_t length, ULONG& bits)
{
    if (length < 3 || data[0] != '0' || (data[1] != 'x' && data[1] != 'X'))
        return false;
    char text[16] = {};
    size_t n = 0;
    for (size_t i = 2; i < length && n < sizeof text - 1 && isxdigit(static_cast<unsigned char>(data[i])); ++i)
        text[n++] = data[i];
    if (n == 0)
        return false;
    bits = static_cast<ULONG>(std::strtoul(text, nullptr, 16)) & kStoredBits;
    return true;
}

void toTimespec(const struct statx_timestamp& t, struct timespec& out)
{
    out.tv_sec = t.tv_sec;
    out.tv_nsec = t.tv_nsec;
}

} // namespace

bool readStoredAttributes(const std::string& host, ULONG& bits)
{
    // A value longer than the buffer makes getxattr fail, and the entry then counts as having no
    // stored bits.
    char data[256];
    ssize_t n = getxattr(host.c_str(), kDosAttribXattr, data, sizeof data);
    return n > 0 && parseStored(data, static_cast<size_t>(n), bits);
}

ULONG attributesFor(std::string_view name, mode_t mode, bool symlink, bool haveStored, ULONG stored)
{
    // For a link the mode may be its target's, so a link to a directory has to be excluded here by
    // the flag.
    bool directory = S_ISDIR(mode) && !symlink;
    ULONG attr = directory ? FILE_DIRECTORY : 0;
    if (!(mode & S_IWUSR))
        attr |= FILE_READONLY;
    bool dotName = !name.empty() && name[0] == '.' && name != "." && name != "..";
    if (dotName || (haveStored && (stored & FILE_HIDDEN)))
        attr |= FILE_HIDDEN;
    if (S_ISSOCK(mode) || S_ISFIFO(mode) || S_ISCHR(mode) || S_ISBLK(mode) || (haveStored && (stored & FILE_SYSTEM)))
        attr |= FILE_SYSTEM;
    // Stored bits decide alone when present, so a stored "0x0" means not archived. Without them
    // files are archived and directories are not.
    if (haveStored ? (stored & FILE_ARCHIVED) != 0 : !directory)
        attr |= FILE_ARCHIVED;
    return attr;
}

APIRET statHostEntry(const std::string& host, std::string_view name, bool wantEaSize, EntryInfo& out)
{
    return statHostEntryAt(AT_FDCWD, host, name, wantEaSize, out);
}

APIRET statHostEntryAt(int dirFd, const std::string& host, std::string_view name, bool wantEaSize, EntryInfo& out)
{
    struct statx sx {};
    unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
    std::string relative;
    const char* target = host.c_str();
    // With a directory handle the entry is looked up by its bare name. The full host path is still
    // needed below for following links and reading the stored bits.
    if (dirFd != AT_FDCWD) {
        relative.assign(name);
        target = relative.c_str();
    }
    if (statx(dirFd, target, AT_SYMLINK_NOFOLLOW, mask, &sx) != 0)
        return fromErrno(errno);
    out = EntryInfo {};
    out.name.assign(name);
    if (S_ISLNK(sx.stx_mode)) {
        // Listed as a file with its target's stamps and size, if any.
        out.symlink = true;
        struct statx target {};
        // A dangling link fails here and keeps the link's own status, so it is still listed.
        // Otherwise the mode, size and stamps all become the target's, and only out.symlink
        // remembers the link.
        if (statx(AT_FDCWD, host.c_str(), 0, mask, &target) == 0)
            sx = target;
    }
    out.mode = sx.stx_mode;
    out.size = S_ISDIR(sx.stx_mode) ? 0 : sx.stx_size;
    // statx counts blocks in units of 512 bytes whatever the file system's block size: 8 blocks
    // are 4096 bytes.
    out.allocated = sx.stx_blocks * 512;
    toTimespec(sx.stx_mtime, out.mtime);
    toTimespec(sx.stx_atime, out.atime);
    if (sx.stx_mask & STATX_BTIME) {
        toTimespec(sx.stx_btime, out.btime);
        out.hasBirth = true;
    }
    ULONG stored = 0;
    bool haveStored = false;
    bool listed = false;
    if (wantEaSize) {
        std::vector<HostEa> eas;
        bool dosAttrib = false;
        // The listing also reports whether the stored attribute exists, which saves a read for
        // entries without it. If listing fails, the call goes on with the EA size unknown and
        // reads the stored bits directly.
        APIRET rc = dirFd != AT_FDCWD ? listHostEasAt(dirFd, target, host, eas, true, &dosAttrib)
                                      : listHostEas(host, eas, true, &dosAttrib);
        if (rc == NO_ERROR) {
            out.eaListSize = eaListSizeFor(eas);
            out.eaSizeKnown = true;
            listed = true;
            haveStored = dosAttrib && readStoredAttributes(host, stored);
        }
    }
    if (!listed)
        haveStored = readStoredAttributes(host, stored);
    out.attributes = attributesFor(name, out.mode, out.symlink, haveStored, stored);
    // Must come before packedValid is set, because fillStatus3 copies the packed form when that
    // flag is true. Later changes to the other fields do not show in it until the flag is cleared.
    fillStatus3(out, out.packed);
    out.packedValid = true;
    return NO_ERROR;
}

void fillStatus3(const EntryInfo& info, FILESTATUS3& out)
{
    if (info.packedValid) {
        out = info.packed;
        return;
    }
    out = FILESTATUS3 {};
    // Without a birth time the creation date and time stay zero.
    if (info.hasBirth)
        packStamp(info.btime, out.fdateCreation, out.ftimeCreation);
    packStamp(info.atime, out.fdateLastAccess, out.ftimeLastAccess);
    packStamp(info.mtime, out.fdateLastWrite, out.ftimeLastWrite);
    out.cbFile = clamp32(info.size);
    out.cbFileAlloc = clamp32(info.allocated);
    out.attrFile = info.attributes;
}

// Stores an attribute only where the wanted bits differ from what the host entry implies by
// itself. For a plain "a.txt", archived alone is implied, so any stored value is removed; hidden
// and archived writes "0x22"; nothing wanted writes "0x0", since a missing value would read as
// archived.
APIRET applyAttributes(const std::string& host, const EntryInfo& current, ULONG wanted)
{
    bool directory = (current.attributes & FILE_DIRECTORY) != 0;
    ULONG desired = wanted & (FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED);
    // Passing no stored bits yields what the name, type and mode give on their own.
    ULONG implied = attributesFor(current.name, current.mode, current.symlink, false, 0)
                    & (FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED);
    bool makeReadOnly = (wanted & FILE_READONLY) && !(current.attributes & FILE_READONLY);
    bool clearReadOnly = !(wanted & FILE_READONLY) && (current.attributes & FILE_READONLY);
    mode_t mode = current.mode & 07777;

    // Setting user xattrs needs write permission: clear read-only first,
    // set it last.
    if (clearReadOnly && chmod(host.c_str(), mode | S_IWUSR) != 0)
        return fromErrno(errno);

    ULONG storedNow = 0;
    bool haveStored = readStoredAttributes(host, storedNow);
    bool needStored = (desired & ~implied) != 0 || (implied & FILE_ARCHIVED && !(desired & FILE_ARCHIVED))
                      || (directory && (desired & FILE_ARCHIVED));
    int rc = 0;
    if (needStored) {
        ULONG bits = desired | (wanted & FILE_READONLY);
        if (!haveStored || storedNow != (bits & kStoredBits)) {
            char text[16];
            int n = std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(bits));
            rc = setxattr(host.c_str(), kDosAttribXattr, text, static_cast<size_t>(n), 0) == 0 ? 0 : errno;
        }
    } else if (haveStored) {
        // An attribute that is already gone counts as removed.
        rc = removexattr(host.c_str(), kDosAttribXattr) == 0 || errno == ENODATA ? 0 : errno;
    }
    if (rc != 0) {
        // Puts the old mode back, so a failed change does not leave the file writable.
        if (clearReadOnly)
            chmod(host.c_str(), mode);
        return rc == ENOTSUP ? ERROR_NOT_SUPPORTED : fromErrno(rc);
    }
    // Takes write permission from everyone, while clearing read-only returns it to the owner
    // alone: 0664 becomes 0444, and later 0644.
    if (makeReadOnly && chmod(host.c_str(), mode & ~static_cast<mode_t>(0222)) != 0)
        return fromErrno(errno);
    return NO_ERROR;
}

} // namespace pm::dosfile
