/* Profile (initialisation file) access. Values are addressed by profile
   handle, application name and key name; they are byte strings of any
   length. */
#ifndef QUILLON_PRF_H
#define QUILLON_PRF_H

#include "os2def.h"

OS2_BEGIN_DECLS

#define HINI_PROFILE ((HINI)0)
#define HINI_USERPROFILE ((HINI)-1)
#define HINI_SYSTEMPROFILE ((HINI)-2)
#define HINI_USER HINI_USERPROFILE
#define HINI_SYSTEM HINI_SYSTEMPROFILE

typedef struct _PRFPROFILE {
    ULONG cchUserName;
    PSZ pszUserName;
    ULONG cchSysName;
    PSZ pszSysName;
} PRFPROFILE, *PPRFPROFILE;

/* A file that does not exist yet is created. 0 on failure. */
HINI APIENTRY PrfOpenProfile(HAB hab, PCSZ pszFileName);
BOOL APIENTRY PrfCloseProfile(HINI hini);

/* A null key lists the application's keys, a null application the
   applications: each name NUL-terminated, then one more NUL. */
BOOL APIENTRY PrfQueryProfileSize(HINI hini, PCSZ pszApp, PCSZ pszKey, PULONG pulReqLen);
/* *pulBufferLength in: the buffer's size; out: the bytes placed. A value
   larger than the buffer is cut to fit and the call fails. */
BOOL APIENTRY PrfQueryProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer, PULONG pulBufferLength);
/* Returns the bytes placed, the terminating NUL included; pszDefault is
   placed when there is no such key (0 when it is null). */
ULONG APIENTRY PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault, PVOID pBuffer,
                                     ULONG cchBufferMax);
LONG APIENTRY PrfQueryProfileInt(HINI hini, PCSZ pszApp, PCSZ pszKey, LONG sDefault);

/* Null data deletes the key; a null key deletes the whole application. */
BOOL APIENTRY PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pData, ULONG cchDataLen);
BOOL APIENTRY PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszData);

/* The names of the current user and system profiles. With buffers that
   are missing or too small, the cch fields receive the sizes needed and
   the call fails. */
BOOL APIENTRY PrfQueryProfile(HAB hab, PPRFPROFILE pPrfProfile);
/* Switches to other user and system profile files. */
BOOL APIENTRY PrfReset(HAB hab, PPRFPROFILE pPrfProfile);

/* Why the calling thread's last profile call failed. */
#define PRFERR_NONE 0
#define PRFERR_INVALID_HANDLE 1
#define PRFERR_INVALID_PARAMETER 2
#define PRFERR_NOT_FOUND 3
#define PRFERR_BUFFER_TOO_SMALL 4
#define PRFERR_CANNOT_OPEN 5
#define PRFERR_WRITE_FAILED 6
#define PRFERR_READ_FAILED 7
#define PRFERR_NO_MEMORY 8
#define PRFERR_BUSY 9       /* another process holds the profile's lock */
#define PRFERR_DISK_FULL 10
ULONG pm_prf_last_error(void);

/* Writes to the profile from here until pm_prf_end_batch are held (and
   seen by this process's reads) and then committed together, or not at
   all. */
BOOL pm_prf_begin_batch(HINI hini);
/* Commits the held writes, waiting at most ulTimeoutMs for another
   process's lock. Writes the lock kept out are kept in the pending-writes
   file beside the profile, whose host path pszKeptIn receives, and are
   applied when the profile is next opened; other failures (a read-only
   profile, a full disk) commit nothing. pm_prf_last_error says why. */
#define PRF_BATCH_COMMITTED 0
#define PRF_BATCH_KEPT 1
#define PRF_BATCH_FAILED 2
ULONG pm_prf_end_batch(HINI hini, ULONG ulTimeoutMs, PSZ pszKeptIn, ULONG cchKeptIn);
/* Folds the profile's log back into its file and closes the file, so the
   file alone holds every value; it opens again on its next use. */
BOOL pm_prf_flush(HINI hini);

OS2_END_DECLS

#endif
