/* Control program, process half: date and time, info blocks, module
   names, threads, semaphores, priorities, program start, message files
   and a few process-wide switches. */
#ifndef QUILLON_DOSPROC_H
#define QUILLON_DOSPROC_H

#include "os2def.h"
#include "doserr.h"

OS2_BEGIN_DECLS

typedef PID* PPID;
typedef TID* PTID;
typedef HEV* PHEV;
typedef uint32_t BOOL32;

/* ---- Date and time ---------------------------------------------------- */

/* Local date and time. timezone is in minutes west of UTC (CET is -60),
   -1 when unknown; weekday 0 is Sunday. */
typedef struct _DATETIME {
    UCHAR hours;
    UCHAR minutes;
    UCHAR seconds;
    UCHAR hundredths;
    UCHAR day;
    UCHAR month;
    USHORT year;
    SHORT timezone;
    UCHAR weekday;
} DATETIME, *PDATETIME;

APIRET APIENTRY DosGetDateTime(PDATETIME pdt);

/* ---- Info blocks and module name -------------------------------------- */

typedef struct _TIB2 {
    ULONG tib2_ultid;       /* thread id, 1 for the first thread */
    ULONG tib2_ulpri;       /* priority class in the high byte, level low */
    ULONG tib2_version;
    USHORT tib2_usMCCount;
    USHORT tib2_fMCForceFlag;
} TIB2, *PTIB2;

typedef struct _TIB {
    PVOID tib_pexchain;
    PVOID tib_pstack;       /* lowest address of the stack */
    PVOID tib_pstacklimit;  /* one past its highest address */
    PTIB2 tib_ptib2;
    ULONG tib_version;
    ULONG tib_ordinal;      /* same as tib2_ultid here */
} TIB, *PTIB;

typedef struct _PIB {
    ULONG pib_ulpid;
    ULONG pib_ulppid;
    HMODULE pib_hmte;       /* the executable's module handle */
    PCHAR pib_pchcmd;       /* program name, NUL, arguments, NUL, NUL */
    PCHAR pib_pchenv;       /* NAME=value strings, each NUL-ended, then NUL */
    ULONG pib_flstatus;
    ULONG pib_ultype;       /* 3: a PM program */
} PIB, *PPIB;

/* The blocks stay valid for the life of the calling thread (TIB) or the
   process (PIB); either pointer may be null. */
APIRET APIENTRY DosGetInfoBlocks(PTIB* pptib, PPIB* pppib);

/* The executable's path in drive form, e.g. X:\DIR\QUILLON. hmod is the
   process's pib_hmte or 0. */
APIRET APIENTRY DosQueryModuleName(HMODULE hmod, ULONG cbName, PCHAR pch);

/* ---- Process-wide switches -------------------------------------------- */

#define FERR_DISABLEHARDERR 0x00000000
#define FERR_ENABLEHARDERR 0x00000001
#define FERR_ENABLEEXCEPTION 0x00000000
#define FERR_DISABLEEXCEPTION 0x00000002

/* There are no hard-error pop-ups on this host; the switch is recorded
   and can be read back with pm_dos_hard_errors_enabled(). */
APIRET APIENTRY DosError(ULONG error);
BOOL pm_dos_hard_errors_enabled(void);

APIRET APIENTRY DosSetRelMaxFH(PLONG pcbReqCount, PULONG pcbCurMaxFH);
APIRET APIENTRY DosSetMaxFH(ULONG cFH);
APIRET APIENTRY DosSleep(ULONG msec);
APIRET APIENTRY DosBeep(ULONG frequency, ULONG duration);

/* A process-wide recursive lock. The host cannot freeze other threads,
   so only threads that also enter the section are held off. */
APIRET APIENTRY DosEnterCritSec(void);
APIRET APIENTRY DosExitCritSec(void);

#define QSV_MAX_PATH_LENGTH 1
#define QSV_MAX_TEXT_SESSIONS 2
#define QSV_MAX_PM_SESSIONS 3
#define QSV_MAX_VDM_SESSIONS 4
#define QSV_BOOT_DRIVE 5
#define QSV_DYN_PRI_VARIATION 6
#define QSV_MAX_WAIT 7
#define QSV_MIN_SLICE 8
#define QSV_MAX_SLICE 9
#define QSV_PAGE_SIZE 10
#define QSV_VERSION_MAJOR 11
#define QSV_VERSION_MINOR 12
#define QSV_VERSION_REVISION 13
#define QSV_MS_COUNT 14
#define QSV_TIME_LOW 15
#define QSV_TIME_HIGH 16
#define QSV_TOTPHYSMEM 17
#define QSV_TOTRESMEM 18
#define QSV_TOTAVAILMEM 19
#define QSV_MAXPRMEM 20
#define QSV_MAXSHMEM 21
#define QSV_TIMER_INTERVAL 22
#define QSV_MAX_COMP_LENGTH 23
#define QSV_FOREGROUND_FS_SESSION 24
#define QSV_FOREGROUND_PROCESS 25
#define QSV_NUMPROCESSORS 26
#define QSV_MAX QSV_NUMPROCESSORS

/* Fills one ULONG per index from iStart to iLast. */
APIRET APIENTRY DosQuerySysInfo(ULONG iStart, ULONG iLast, PVOID pBuf, ULONG cbBuf);

/* ---- Threads ---------------------------------------------------------- */

/* The parameter is pointer-sized so that a pointer can travel in it. */
typedef VOID (*PFNTHREAD)(uintptr_t param);

#define CREATE_READY 0x00000000
#define CREATE_SUSPENDED 0x00000001
#define STACK_SPARSE 0x00000000
#define STACK_COMMITTED 0x00000002

#define DCWW_WAIT 0
#define DCWW_NOWAIT 1

/* Stacks smaller than this are raised to it: deep directory walks need
   room on a 64-bit host. */
#define PM_MIN_THREAD_STACK (1024u * 1024u)

APIRET APIENTRY DosCreateThread(PTID ptid, PFNTHREAD pfn, uintptr_t param, ULONG flags, ULONG cbStack);
/* *ptid 0 waits for any thread of the process; the id of the thread that
   ended comes back in *ptid. */
APIRET APIENTRY DosWaitThread(PTID ptid, ULONG option);
APIRET APIENTRY DosSuspendThread(TID tid);
APIRET APIENTRY DosResumeThread(TID tid);
/* Ends the calling thread at once; another thread ends at its next wait
   or sleep in the control program. */
APIRET APIENTRY DosKillThread(TID tid);

#define EXIT_THREAD 0
#define EXIT_PROCESS 1
VOID APIENTRY DosExit(ULONG action, ULONG result);

/* The C runtime's thread start. Returns the new thread's id, or (TID)-1
   when it could not be started. */
TID pm_begin_thread(void (*fn)(void*), unsigned stackSize, void* arg);
/* Ends the calling thread started by pm_begin_thread or DosCreateThread. */
void pm_end_thread(void);

/* ---- Priorities ------------------------------------------------------- */

#define PRTYS_PROCESS 0
#define PRTYS_PROCESSTREE 1
#define PRTYS_THREAD 2

#define PRTYC_NOCHANGE 0
#define PRTYC_IDLETIME 1
#define PRTYC_REGULAR 2
#define PRTYC_TIMECRITICAL 3
#define PRTYC_FOREGROUNDSERVER 4

#define PRTYD_MINIMUM (-31)
#define PRTYD_MAXIMUM 31

/* id: a thread id (0 = the caller) for PRTYS_THREAD, a process id (0 =
   this process) otherwise. A class the host does not let this user have
   fails with ERROR_ACCESS_DENIED. */
APIRET APIENTRY DosSetPriority(ULONG scope, ULONG ulClass, LONG delta, ULONG id);

/* ---- Semaphores ------------------------------------------------------- */

#define DC_SEM_SHARED 0x01
#define DCMW_WAIT_ANY 0x02
#define DCMW_WAIT_ALL 0x04

#define SEM_INDEFINITE_WAIT ((ULONG)-1)
#define SEM_IMMEDIATE_RETURN 0UL

/* Names start with \SEM32\ and are known within this process. */
APIRET APIENTRY DosCreateMutexSem(PCSZ pszName, PHMTX phmtx, ULONG flAttr, BOOL32 fState);
APIRET APIENTRY DosOpenMutexSem(PCSZ pszName, PHMTX phmtx);
APIRET APIENTRY DosCloseMutexSem(HMTX hmtx);
APIRET APIENTRY DosRequestMutexSem(HMTX hmtx, ULONG ulTimeout);
APIRET APIENTRY DosReleaseMutexSem(HMTX hmtx);
APIRET APIENTRY DosQueryMutexSem(HMTX hmtx, PPID ppid, PTID ptid, PULONG pulCount);

APIRET APIENTRY DosCreateEventSem(PCSZ pszName, PHEV phev, ULONG flAttr, BOOL32 fState);
APIRET APIENTRY DosOpenEventSem(PCSZ pszName, PHEV phev);
APIRET APIENTRY DosCloseEventSem(HEV hev);
APIRET APIENTRY DosResetEventSem(HEV hev, PULONG pulPostCt);
APIRET APIENTRY DosPostEventSem(HEV hev);
APIRET APIENTRY DosWaitEventSem(HEV hev, ULONG ulTimeout);
APIRET APIENTRY DosQueryEventSem(HEV hev, PULONG pulPostCt);

/* ---- Programs --------------------------------------------------------- */

typedef struct _RESULTCODES {
    ULONG codeTerminate;    /* EXEC_SYNC: how it ended; async: the process id */
    ULONG codeResult;       /* EXEC_SYNC: its exit code */
} RESULTCODES, *PRESULTCODES;

#define EXEC_SYNC 0
#define EXEC_ASYNC 1
#define EXEC_ASYNCRESULT 2
#define EXEC_TRACE 3
#define EXEC_BACKGROUND 4

#define TC_EXIT 0
#define TC_HARDERROR 1
#define TC_TRAP 2
#define TC_KILLPROCESS 3
#define TC_EXCEPTION 4

#define DCWA_PROCESS 0
#define DCWA_PROCESSTREE 1

/* pArg: program name, NUL, argument text, NUL, NUL (or null). pEnv: an
   environment block, or null to inherit ours. On failure the name that
   could not be started is copied to pObjname. */
APIRET APIENTRY DosExecPgm(PCHAR pObjname, LONG cbObjname, ULONG execFlag, PCSZ pArg, PCSZ pEnv,
                           PRESULTCODES pRes, PCSZ pName);
/* Waits for a child started with EXEC_ASYNCRESULT (pid 0: any of them). */
APIRET APIENTRY DosWaitChild(ULONG action, ULONG option, PRESULTCODES pRes, PPID ppid, PID pid);

/* ---- Message files ---------------------------------------------------- */

/* Inserts %1..%9 come from pTable (cTable at most 9). The file is looked
   up as given, then beside the executable, then on DPATH. Error and
   warning texts start with their id ("QLN0003: "). *pcbMsg is the length
   of the text placed in pBuf, which is not NUL-terminated. */
APIRET APIENTRY DosGetMessage(PCHAR* pTable, ULONG cTable, PCHAR pBuf, ULONG cbBuf, ULONG msgnumber,
                              PCSZ pszFile, PULONG pcbMsg);
/* The call behind DosGetMessage; msgSeg is accepted and not needed here. */
APIRET APIENTRY DosTrueGetMessage(PVOID msgSeg, PCHAR* pTable, ULONG cTable, PCHAR pBuf, ULONG cbBuf,
                                  ULONG msgnumber, PCSZ pszFile, PULONG pcbMsg);
/* Puts the inserts into a text that is already in memory. */
APIRET APIENTRY DosInsertMessage(PCHAR* pTable, ULONG cTable, PCSZ pszMsg, ULONG cbMsg, PCHAR pBuf,
                                 ULONG cbBuf, PULONG pcbMsg);

OS2_END_DECLS

#endif
