// DosDelete, DosMove, DosCopy, DosCreateDir, DosDeleteDir.
#include "dos/DosInternal.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace pm::dosfile {

namespace {

// Deletes, moves and copies files and creates and removes directories on the host. The exported
// calls first let locate turn the DOS path into a host path, then check attributes and state, then
// change the disk, and finally drop the cached listings the change made stale. Moves and directory
// removals also forget resolved paths. DosCopy sends its data through copyData, which retries
// interrupted calls, finishes short writes and leaves both descriptors open for its caller to
// close.
APIRET copyData(int from, int to)
{
    char buffer[65536];
    for (;;) {
        ssize_t n = read(from, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fromErrno(errno);
        }
        if (n == 0)
            return NO_ERROR;
        // A write may take only part of the buffer: after 40000 of 65536 bytes the next one starts
        // at offset 40000 with 25536 left.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(to, buffer + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return fromErrno(errno);
            }
            done += w;
        }
    }
}

} // namespace

} // namespace pm::dosfile

using namespace pm::dosfile;

APIRET APIENTRY DosDelete(PCSZ pszFile)
{
    HostPath where;
    EntryInfo info;
    APIRET rc = locate(pszFile, where, &info, false);
    if (rc != NO_ERROR)
        return rc;
    // unlink looks at the permissions of the directory, not of the file, so a read-only file has
    // to be refused here.
    if ((info.attributes & FILE_DIRECTORY) || (info.attributes & FILE_READONLY))
        return ERROR_ACCESS_DENIED;
    if (unlink(where.host.c_str()) != 0)
        return fromErrno(errno);
    invalidateListing(where.dir);
    return NO_ERROR;
}

APIRET APIENTRY DosMove(PCSZ pszOld, PCSZ pszNew)
{
    HostPath from, to;
    Os2Path fromPath, toPath;
    APIRET rc = locate(pszOld, from, nullptr, false, &fromPath);
    if (rc != NO_ERROR)
        return rc;
    rc = locate(pszNew, to, nullptr, false, &toPath);
    if (fromPath.drive != toPath.drive)
        return ERROR_NOT_SAME_DEVICE;
    if (rc == NO_ERROR) {
        // Only a change of case of the same name may land on an existing entry.
        struct stat a, b;
        bool same = stat(from.host.c_str(), &a) == 0 && stat(to.host.c_str(), &b) == 0 && a.st_ino == b.st_ino
                    && a.st_dev == b.st_dev && from.dir == to.dir;
        if (!same)
            return ERROR_ACCESS_DENIED;
        // Takes the last name as the caller typed it, since its case is what changes: with
        // "readme" on disk and "README" typed, the rename goes to "README". The root is handled
        // apart to avoid a double slash.
        to.host = (to.dir == "/" ? "/" : to.dir + "/") + toPath.parts.back();
        if (to.host == from.host)
            return NO_ERROR;
        if (rename(from.host.c_str(), to.host.c_str()) != 0)
            return fromErrno(errno);
    } else if (rc == ERROR_FILE_NOT_FOUND) {
        // RENAME_NOREPLACE makes the host refuse a target that appeared after locate looked,
        // instead of overwriting it.
        if (renameat2(AT_FDCWD, from.host.c_str(), AT_FDCWD, to.host.c_str(), RENAME_NOREPLACE) != 0)
            return errno == EEXIST ? ERROR_ACCESS_DENIED : fromErrno(errno);
    } else {
        return rc;
    }
    // The moved entry may be a directory, and then cached paths through it no longer hold.
    forgetResolvedPaths();
    invalidateListing(from.dir);
    invalidateListing(to.dir);
    return NO_ERROR;
}

APIRET APIENTRY DosCopy(PCSZ pszSource, PCSZ pszTarget, ULONG ulOptions)
{
    if (ulOptions & ~static_cast<ULONG>(DCPY_EXISTING | DCPY_APPEND | DCPY_FAILEAS))
        return ERROR_INVALID_PARAMETER;
    HostPath from, to;
    EntryInfo fromInfo, toInfo;
    APIRET rc = locate(pszSource, from, &fromInfo, false);
    if (rc != NO_ERROR)
        return rc;
    if (fromInfo.attributes & FILE_DIRECTORY)
        return ERROR_ACCESS_DENIED;  // trees are not copied by this call
    // A missing target is the normal case for a copy, so only other errors end the call.
    APIRET targetRc = locate(pszTarget, to, &toInfo, false);
    if (targetRc != NO_ERROR && targetRc != ERROR_FILE_NOT_FOUND)
        return targetRc;
    bool exists = targetRc == NO_ERROR;
    bool append = (ulOptions & DCPY_APPEND) != 0;
    if (exists) {
        struct stat a, b;
        // Inode and device also catch hard links and other spellings of the same file. Appending a
        // file to itself would keep reading what it has just written.
        if (stat(from.host.c_str(), &a) == 0 && stat(to.host.c_str(), &b) == 0 && a.st_ino == b.st_ino
            && a.st_dev == b.st_dev)
            return ERROR_ACCESS_DENIED;  // onto itself
        // DCPY_APPEND alone is enough to touch an existing file; otherwise DCPY_EXISTING is
        // required.
        if ((toInfo.attributes & (FILE_DIRECTORY | FILE_READONLY)) || (!append && !(ulOptions & DCPY_EXISTING)))
            return ERROR_ACCESS_DENIED;
    }
    int source = open(from.host.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return fromErrno(errno);
    // Appending writes into the target directly and leaves its EAs, times and mode alone; a
    // failure keeps the part already added. With no target yet, DCPY_APPEND falls through to the
    // ordinary copy.
    if (append && exists) {
        int target = open(to.host.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (target < 0) {
            rc = fromErrno(errno);
        } else {
            rc = copyData(source, target);
            // close can report a delayed write error, but an earlier error takes precedence.
            if (close(target) != 0 && rc == NO_ERROR)
                rc = fromErrno(errno);
        }
        close(source);
        invalidateListing(to.dir);
        return rc;
    }
    // A new file beside the target, renamed over it when complete, so a
    // full disk never leaves a half-written target or loses the old one.
    std::string temporary = to.dir == "/" ? "/.os2copy-XXXXXX" : to.dir + "/.os2copy-XXXXXX";
    // mkostemp replaces the X characters in place, so temporary then holds the real name for the
    // rename or unlink below.
    int target = mkostemp(temporary.data(), O_CLOEXEC);
    if (target < 0) {
        rc = fromErrno(errno);
        close(source);
        return rc;
    }
    rc = copyData(source, target);
    if (rc == NO_ERROR)
        rc = copyHostXattrs(source, target, (ulOptions & DCPY_FAILEAS) != 0);
    if (rc == NO_ERROR) {
        struct stat st;
        if (fstat(source, &st) == 0) {
            // Times are set after the data, because writing would change them again. The mode
            // follows the EAs, since a read-only mode could make the host refuse user xattrs.
            struct timespec times[2] = {st.st_atim, st.st_mtim};
            futimens(target, times);
            fchmod(target, st.st_mode & 07777);
        }
        // Flushed before the rename, so the target's name does not come to stand for data that is
        // not yet on disk. EINVAL means the target cannot be synced and is accepted.
        if (fsync(target) != 0 && errno != EINVAL)
            rc = fromErrno(errno);
    }
    if (close(target) != 0 && rc == NO_ERROR)
        rc = fromErrno(errno);
    close(source);
    if (rc == NO_ERROR) {
        if (rename(temporary.c_str(), to.host.c_str()) != 0)
            rc = fromErrno(errno);
    }
    // Also covers a failed rename, so no temporary file is left behind on an error return.
    if (rc != NO_ERROR)
        unlink(temporary.c_str());
    invalidateListing(to.dir);
    return rc;
}

APIRET APIENTRY DosCreateDir(PCSZ pszDirName, PEAOP2 peaop2)
{
    HostPath where;
    APIRET rc = locate(pszDirName, where, nullptr, false);
    // Finding nothing is the wanted outcome here; an existing file or directory of that name is
    // refused.
    if (rc == NO_ERROR)
        return ERROR_ACCESS_DENIED;
    if (rc != ERROR_FILE_NOT_FOUND)
        return rc;
    if (mkdir(where.host.c_str(), 0777) != 0)
        return errno == ENOENT ? ERROR_PATH_NOT_FOUND : fromErrno(errno);
    // If the EAs cannot be written the new directory is removed again, so the call fails as a
    // whole. oError receives the offset of the entry at fault where writeFea2List reports one.
    if (peaop2 && peaop2->fpFEA2List) {
        rc = writeFea2List(where.host, peaop2->fpFEA2List, &peaop2->oError);
        if (rc != NO_ERROR) {
            rmdir(where.host.c_str());
            return rc;
        }
    }
    invalidateListing(where.dir);
    return NO_ERROR;
}

APIRET APIENTRY DosDeleteDir(PCSZ pszDir)
{
    HostPath where;
    EntryInfo info;
    Os2Path path;
    APIRET rc = locate(pszDir, where, &info, false, &path);
    if (rc == ERROR_FILE_NOT_FOUND)
        return ERROR_PATH_NOT_FOUND;
    if (rc != NO_ERROR)
        return rc;
    if (path.parts.empty())
        return ERROR_ACCESS_DENIED;  // a drive root
    if (!(info.attributes & FILE_DIRECTORY))
        return ERROR_ACCESS_DENIED;
    if (isCurrentDirOfAnyDrive(path))
        return ERROR_CURRENT_DIRECTORY;
    // The host refuses a directory that is not empty, so no separate check is made.
    if (rmdir(where.host.c_str()) != 0)
        return fromErrno(errno);
    forgetResolvedPaths();
    invalidateListing(where.dir);
    // The directory's own listing goes too, or a new directory at the same path could be shown
    // with old contents.
    invalidateListing(where.host);
    return NO_ERROR;
}
