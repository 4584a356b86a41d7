// DosQueryFSInfo (allocation from statvfs, label from /dev/disk/by-label),
// DosSetFSInfo and DosQueryFSAttach.
#include "dos/DosInternal.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace pm::dosfile {

namespace {

// Answers OS/2 volume queries about a drive from the host directory it maps to. The info calls
// turn a drive number into a Drive entry, then take sizes and serial number from statvfs and the
// label from udev's names. The attach query uses the drive table alone and packs its strings one
// after another into the caller's buffer. Setting a label is checked and then refused. Nothing is
// kept between calls.
constexpr USHORT kSectorSize = 512;

// Drive number 0 means the current drive, 1 is A: and 26 is Z:.
bool driveOf(ULONG disknum, Drive& out)
{
    char letter = disknum == 0 ? currentDrive() : static_cast<char>('A' + disknum - 1);
    // The range test must come first: 257 would wrap to 'A' in the char and find a drive.
    return disknum <= 26 && findDrive(letter, out);
}

// The label of the block device holding a directory, from the names
// udev gives under /dev/disk/by-label ("\x20" stands for a blank).
std::string labelOf(const std::string& hostDir)
{
    struct stat dirStat;
    if (stat(hostDir.c_str(), &dirStat) != 0)
        return {};
    DIR* dir = opendir("/dev/disk/by-label");
    if (!dir)
        return {};
    std::string label;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::string link = std::string("/dev/disk/by-label/") + entry->d_name;
        struct stat dev;
        // stat follows the udev link to the device node, so its st_rdev is compared with the
        // st_dev of the directory. A file system with no matching block device leaves the label
        // empty.
        if (stat(link.c_str(), &dev) == 0 && S_ISBLK(dev.st_mode) && dev.st_rdev == dirStat.st_dev) {
            const char* p = entry->d_name;
            while (*p) {
                // The tests stop at the first mismatch, so a name ending in a backslash is not
                // read past its terminator. MY\x20DISK becomes MY DISK.
                if (p[0] == '\\' && p[1] == 'x' && isxdigit(static_cast<unsigned char>(p[2]))
                    && isxdigit(static_cast<unsigned char>(p[3]))) {
                    char hex[3] = {p[2], p[3], 0};
                    label += static_cast<char>(std::strtol(hex, nullptr, 16));
                    p += 4;
                } else {
                    label += *p++;
                }
            }
            break;
        }
    }
    closedir(dir);
    return label;
}

} // namespace

} // namespace pm::dosfile

using namespace pm::dosfile;

APIRET APIENTRY DosQueryFSInfo(ULONG disknum, ULONG ulInfoLevel, PVOID pBuf, ULONG cbBuf)
{
    if (!pBuf)
        return ERROR_INVALID_PARAMETER;
    Drive drive;
    if (!driveOf(disknum, drive))
        return ERROR_INVALID_DRIVE;
    struct statvfs vfs;
    // A missing host directory reads as a drive without a medium, not as the missing file
    // fromErrno would report.
    if (statvfs(drive.hostDir.c_str(), &vfs) != 0)
        return errno == ENOENT ? ERROR_NOT_READY : fromErrno(errno);
    if (ulInfoLevel == FSIL_ALLOC) {
        if (cbBuf < sizeof(FSALLOCATE))
            return ERROR_BUFFER_OVERFLOW;
        FSALLOCATE out {};
        uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
        // A 4096-byte unit gives 8 sectors.
        uint64_t sectors = unit / kSectorSize ? unit / kSectorSize : 1;
        uint64_t units = vfs.f_blocks;
        uint64_t avail = vfs.f_bavail;
        // Very large volumes: bigger units rather than a wrapped count.
        while (units > 0xFFFFFFFFull) {
            // Halving the counts while doubling the unit keeps the total: 2^33 units of 8 sectors
            // take two rounds and become 2^31 units of 32.
            units /= 2;
            avail /= 2;
            sectors *= 2;
        }
        out.idFileSystem = static_cast<ULONG>(vfs.f_fsid);
        out.cSectorUnit = static_cast<ULONG>(sectors > 0xFFFFFFFFull ? 0xFFFFFFFFull : sectors);
        out.cUnit = static_cast<ULONG>(units);
        out.cUnitAvail = static_cast<ULONG>(avail);
        out.cbSector = kSectorSize;
        std::memcpy(pBuf, &out, sizeof out);
        return NO_ERROR;
    }
    if (ulInfoLevel == FSIL_VOLSER) {
        if (cbBuf < sizeof(FSINFO))
            return ERROR_BUFFER_OVERFLOW;
        FSINFO out {};
        out.ulVSN = static_cast<ULONG>(vfs.f_fsid);
        // Cut after decoding, so an escape counts as one character; the copy below also needs room
        // for the terminator.
        std::string label = labelOf(drive.hostDir).substr(0, CCHMAXVOLLABEL);
        out.vol.cch = static_cast<BYTE>(label.size());
        std::memcpy(out.vol.szVolLabel, label.c_str(), label.size() + 1);
        std::memcpy(pBuf, &out, sizeof out);
        return NO_ERROR;
    }
    return ERROR_INVALID_LEVEL;
}

// Validates its arguments in full, so a caller gets the specific error first; even a valid label
// ends in ERROR_NOT_SUPPORTED.
APIRET APIENTRY DosSetFSInfo(ULONG disknum, ULONG ulInfoLevel, PVOID pBuf, ULONG cbBuf)
{
    if (!pBuf)
        return ERROR_INVALID_PARAMETER;
    Drive drive;
    if (!driveOf(disknum, drive))
        return ERROR_INVALID_DRIVE;
    if (ulInfoLevel != FSIL_VOLSER)
        return ERROR_INVALID_LEVEL;
    if (cbBuf < 2)
        return ERROR_INSUFFICIENT_BUFFER;
    const auto* record = static_cast<const VOLUMELABEL*>(pBuf);
    // The length byte plus the characters must fit: a cch of 5 needs cbBuf of at least 6.
    if (record->cch > CCHMAXVOLLABEL || static_cast<size_t>(record->cch) + 1 > cbBuf)
        return ERROR_LABEL_TOO_LONG;
    // Host volume labels belong to the host's tools (and need privileges).
    return ERROR_NOT_SUPPORTED;
}

APIRET APIENTRY DosQueryFSAttach(PCSZ pszDeviceName, ULONG ulOrdinal, ULONG ulFSAInfoLevel, PFSQBUFFER2 pfsqb,
                                 PULONG pcbBuffLength)
{
    if (!pfsqb || !pcbBuffLength)
        return ERROR_INVALID_PARAMETER;
    char letter = 0;
    if (ulFSAInfoLevel == FSAIL_QUERYNAME) {
        // Accepts just "C:" or "C:\", in either case.
        if (!pszDeviceName || !isalpha(static_cast<unsigned char>(pszDeviceName[0])) || pszDeviceName[1] != ':'
            || (pszDeviceName[2] && !(pszDeviceName[2] == '\\' && !pszDeviceName[3])))
            return ERROR_INVALID_PATH;
        letter = static_cast<char>(toupper(static_cast<unsigned char>(pszDeviceName[0])));
    } else if (ulFSAInfoLevel == FSAIL_DRVNUMBER) {
        // The ordinal is the letter's place in the alphabet, so 3 asks for C:.
        if (ulOrdinal < 1 || ulOrdinal > 26)
            return ERROR_NO_MORE_ITEMS;
        letter = static_cast<char>('A' + ulOrdinal - 1);
    } else {
        return ERROR_INVALID_LEVEL;
    }
    Drive drive;
    if (!findDrive(letter, drive))
        return ulFSAInfoLevel == FSAIL_DRVNUMBER ? ERROR_NO_MORE_ITEMS : ERROR_INVALID_DRIVE;
    const char name[3] = {letter, ':', 0};
    // Both strings with their terminators, plus one byte for the empty attach data: EXT4 needs
    // 2+1+4+1+1 = 9 bytes from szName on.
    size_t needed = offsetof(FSQBUFFER2, szName) + 2 + 1 + drive.fsName.size() + 1 + 1;
    if (*pcbBuffLength < needed) {
        *pcbBuffLength = static_cast<ULONG>(needed);
        return ERROR_BUFFER_OVERFLOW;
    }
    pfsqb->iType = drive.remote ? FSAT_REMOTEDRV : FSAT_LOCALDRV;
    // The name lengths leave out the terminators, though the text holds them.
    pfsqb->cbName = 2;
    pfsqb->cbFSDName = static_cast<USHORT>(drive.fsName.size());
    pfsqb->cbFSAData = 0;
    auto* text = reinterpret_cast<char*>(pfsqb->szName);
    std::memcpy(text, name, 3);
    std::memcpy(text + 3, drive.fsName.c_str(), drive.fsName.size() + 1);
    text[3 + drive.fsName.size() + 1] = '\0';
    *pcbBuffLength = static_cast<ULONG>(needed);
    return NO_ERROR;
}
