// errno -> OS/2 return codes for the file half.
#include "dos/DosInternal.h"

#include <cerrno>

namespace pm::dosfile {

// Folds host errno values into the fewer OS/2 codes, so several causes share one answer and the
// original errno can't be recovered from it. Zero maps to success, and a value not listed becomes
// ERROR_GEN_FAILURE, so a failure is never reported as NO_ERROR. Callers that need a finer meaning
// test errno first, as DosQueryFSInfo does for ENOENT.
APIRET fromErrno(int err)
{
    switch (err) {
    case 0: return NO_ERROR;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EEXIST:
    case EISDIR:
    case ENOTEMPTY: return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EROFS: return ERROR_WRITE_PROTECT;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOTSUP: return ERROR_NOT_SUPPORTED;
    // The xattr calls give these when a value or list exceeds a size limit or the buffer.
    case E2BIG:
    case ERANGE: return ERROR_EAS_DIDNT_FIT;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return ERROR_NOT_READY;
    case ESTALE:
    case ENOTCONN:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ETIMEDOUT: return ERROR_BAD_NETPATH;
    case EIO: return ERROR_GEN_FAILURE;
    default: return ERROR_GEN_FAILURE;
    }
}

} // namespace pm::dosfile
