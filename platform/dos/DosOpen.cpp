// DosOpen and the file-handle calls. A handle is the host descriptor, so
// handles 0, 1 and 2 are the standard ones as on OS/2. Share modes are
// not enforced: the host has no mandatory locks.
#include "dos/DosInternal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace pm::dosfile {

namespace {

// The low four bits of fsOpenFlags choose what happens when the file exists, the next four what
// happens when it does not. 0x12 splits into ifExists 0x02 (replace) and ifNew 0x10 (create).
constexpr ULONG kExistsMask = 0x000F;
constexpr ULONG kNewMask = 0x00F0;
constexpr ULONG kAccessMask = 0x0007;

// The range test comes first, so a large unsigned handle cannot turn negative in the cast. F_GETFD
// then fails for a number that is not open, without touching the descriptor.
bool toFd(HFILE handle, int& fd)
{
    if (handle > 0x7FFFFFFF || fcntl(static_cast<int>(handle), F_GETFD) < 0)
        return false;
    fd = static_cast<int>(handle);
    return true;
}

} // namespace

} // namespace pm::dosfile

using namespace pm::dosfile;

APIRET APIENTRY DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute,
                        ULONG fsOpenFlags, ULONG fsOpenMode, PEAOP2 peaop2)
{
    if (!pszFileName || !phf || !pulAction)
        return ERROR_INVALID_PARAMETER;
    ULONG ifExists = fsOpenFlags & kExistsMask;
    ULONG ifNew = fsOpenFlags & kNewMask;
    ULONG access = fsOpenMode & kAccessMask;
    // With both action fields 0 the call would fail whether or not the file exists, so that pair
    // is refused here along with unknown bits.
    if ((fsOpenFlags & ~(kExistsMask | kNewMask)) || ifExists > OPEN_ACTION_REPLACE_IF_EXISTS
        || (ifNew != 0 && ifNew != OPEN_ACTION_CREATE_IF_NEW) || access > OPEN_ACCESS_READWRITE
        || (ifExists == 0 && ifNew == 0))
        return ERROR_INVALID_PARAMETER;
    if (fsOpenMode & OPEN_FLAGS_DASD)
        return ERROR_NOT_SUPPORTED;
    HostPath where;
    EntryInfo info;
    // ERROR_FILE_NOT_FOUND still leaves where.dir and where.host filled in, which the create
    // branch relies on. A name that differs only in case counts as existing.
    APIRET rc = locate(pszFileName, where, &info, false);
    if (rc != NO_ERROR && rc != ERROR_FILE_NOT_FOUND)
        return rc;
    bool exists = rc == NO_ERROR;
    int flags = O_CLOEXEC | (access == OPEN_ACCESS_READONLY ? O_RDONLY
                             : access == OPEN_ACCESS_WRITEONLY ? O_WRONLY : O_RDWR);
    ULONG action;
    int fd;
    if (exists) {
        if (ifExists == OPEN_ACTION_FAIL_IF_EXISTS)
            return ERROR_OPEN_FAILED;
        if (info.attributes & FILE_DIRECTORY)
            return ERROR_ACCESS_DENIED;
        bool replace = ifExists == OPEN_ACTION_REPLACE_IF_EXISTS;
        // Tested here as well as by the host, because a privileged user gets past the mode bits.
        if ((info.attributes & FILE_READONLY) && (replace || access != OPEN_ACCESS_READONLY))
            return ERROR_ACCESS_DENIED;
        // Truncating needs write access: O_TRUNC together with O_RDONLY has no defined result.
        if (replace && access == OPEN_ACCESS_READONLY)
            return ERROR_INVALID_PARAMETER;
        fd = open(where.host.c_str(), flags | (replace ? O_TRUNC : 0));
        if (fd < 0)
            return fromErrno(errno);
        action = replace ? FILE_TRUNCATED : FILE_EXISTED;
        // O_TRUNC has already emptied the file, so this extends it to cbFile with zero bytes. A
        // plain open of an existing file ignores cbFile.
        if (replace && cbFile && ftruncate(fd, cbFile) != 0) {
            // Translated before close, which may overwrite errno.
            rc = fromErrno(errno);
            close(fd);
            return rc;
        }
    } else {
        if (ifNew != OPEN_ACTION_CREATE_IF_NEW)
            return ERROR_OPEN_FAILED;
        mode_t mode = (ulAttribute & FILE_READONLY) ? 0444 : 0666;
        // O_EXCL covers the gap since locate: a file that appeared meanwhile gives EEXIST instead
        // of being opened. A 0444 mode does not limit this descriptor, only later opens.
        fd = open(where.host.c_str(), flags | O_CREAT | O_EXCL, mode);
        if (fd < 0)
            return errno == EEXIST ? ERROR_OPEN_FAILED : fromErrno(errno);
        action = FILE_CREATED;
        rc = NO_ERROR;
        if (cbFile && ftruncate(fd, cbFile) != 0)
            rc = fromErrno(errno);
        // Read-only alone is carried by the mode bits, so only hidden or system calls for the
        // extended attribute. Hidden (0x02) is stored with archived (0x20) as the text "0x22".
        ULONG stored = ulAttribute & (FILE_HIDDEN | FILE_SYSTEM);
        if (rc == NO_ERROR && stored) {
            char text[16];
            int n = std::snprintf(text, sizeof text, "0x%x",
                                  static_cast<unsigned>(stored | FILE_ARCHIVED | (ulAttribute & FILE_READONLY)));
            if (fsetxattr(fd, kDosAttribXattr, text, static_cast<size_t>(n), 0) != 0)
                rc = errno == ENOTSUP ? ERROR_EAS_NOT_SUPPORTED : fromErrno(errno);
        }
        if (rc == NO_ERROR && peaop2 && peaop2->fpFEA2List)
            rc = writeFea2List(where.host, peaop2->fpFEA2List, &peaop2->oError);
        // O_EXCL proved that this call created the file, so a failed setup may remove it again.
        // The caller's handle and action are set only on success.
        if (rc != NO_ERROR) {
            close(fd);
            unlink(where.host.c_str());
            return rc;
        }
    }
    // A file opened only to be read changes nothing a listing shows: readers
    // opening the files of a folder being walked keep its listing.
    if (action != FILE_EXISTED || access != OPEN_ACCESS_READONLY)
        invalidateListing(where.dir);
    *phf = static_cast<HFILE>(fd);
    *pulAction = action;
    return NO_ERROR;
}

APIRET APIENTRY DosClose(HFILE hFile)
{
    int fd;
    if (!toFd(hFile, fd))
        return ERROR_INVALID_HANDLE;
    return close(fd) == 0 ? NO_ERROR : fromErrno(errno);
}

// Keeps reading until cbRead bytes or end of file. Asking for 16 bytes of a 10-byte file reads 10,
// then 0, and returns NO_ERROR with a count of 10.
APIRET APIENTRY DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual)
{
    int fd;
    if (!pcbActual || (!pBuffer && cbRead))
        return ERROR_INVALID_PARAMETER;
    if (!toFd(hFile, fd))
        return ERROR_INVALID_HANDLE;
    ULONG done = 0;
    while (done < cbRead) {
        ssize_t n = read(fd, static_cast<char*>(pBuffer) + done, cbRead - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *pcbActual = done;
            // toFd has just found the descriptor open, so EBADF here means it was not opened for
            // reading.
            return errno == EBADF ? ERROR_ACCESS_DENIED : fromErrno(errno);
        }
        if (n == 0)
            break;
        done += static_cast<ULONG>(n);
    }
    *pcbActual = done;
    return NO_ERROR;
}

APIRET APIENTRY DosWrite(HFILE hFile, const void* pBuffer, ULONG cbWrite, PULONG pcbActual)
{
    int fd;
    if (!pcbActual || (!pBuffer && cbWrite))
        return ERROR_INVALID_PARAMETER;
    if (!toFd(hFile, fd))
        return ERROR_INVALID_HANDLE;
    ULONG done = 0;
    while (done < cbWrite) {
        // The host may accept fewer bytes than asked, so each pass continues from done.
        ssize_t n = write(fd, static_cast<const char*>(pBuffer) + done, cbWrite - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *pcbActual = done;
            return errno == EBADF ? ERROR_ACCESS_DENIED : fromErrno(errno);
        }
        done += static_cast<ULONG>(n);
    }
    *pcbActual = done;
    // A handle carries no directory, so the change is reported without naming one, unlike in
    // DosOpen. Writing zero bytes reports nothing.
    if (done)
        noteHandleWrite();
    return NO_ERROR;
}

APIRET APIENTRY DosSetFilePtr(HFILE hFile, LONG ib, ULONG method, PULONG ibActual)
{
    int fd;
    if (method > FILE_END)
        return ERROR_INVALID_FUNCTION;
    if (!toFd(hFile, fd))
        return ERROR_INVALID_HANDLE;
    int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : SEEK_END;
    off_t at = lseek(fd, ib, whence);
    // whence is already known to be valid, so EINVAL means a position before the start: from 10,
    // moving by -20 would give -10. The pointer then stays where it was.
    if (at < 0)
        return errno == EINVAL ? ERROR_NEGATIVE_SEEK : fromErrno(errno);
    if (ibActual)
        *ibActual = static_cast<ULONG>(at);
    return NO_ERROR;
}

APIRET APIENTRY DosSetFileSize(HFILE hFile, ULONG cbSize)
{
    int fd;
    if (!toFd(hFile, fd))
        return ERROR_INVALID_HANDLE;
    // The host may report a descriptor not open for writing as either EBADF or EINVAL. Growth
    // reads back as zeros, and the file pointer does not move.
    if (ftruncate(fd, cbSize) != 0)
        return errno == EBADF || errno == EINVAL ? ERROR_ACCESS_DENIED : fromErrno(errno);
    noteHandleWrite();
    return NO_ERROR;
}
