/* Control program, file-system half: drives, paths, directory searches,
   path information, attributes, extended attributes, file operations,
   current drive and directory, file-system information and file handles.

   Paths are OS/2 paths ("C:\DIR\FILE.TXT", case ignored); the drive table
   maps each letter to a host directory (OS2_DRIVES overrides it). */
#ifndef QUILLON_DOSFILE_H
#define QUILLON_DOSFILE_H

#include "os2def.h"
#include "doserr.h"

OS2_BEGIN_DECLS

#define CCHMAXPATH 260
#define CCHMAXPATHCOMP 256

/* ---- Packed stamps ------------------------------------------------------ */

typedef struct _FDATE {
    USHORT day : 5;
    USHORT month : 4;
    USHORT year : 7; /* years since 1980 */
} FDATE, *PFDATE;

typedef struct _FTIME {
    USHORT twosecs : 5;
    USHORT minutes : 6;
    USHORT hours : 5;
} FTIME, *PFTIME;

/* ---- Attributes --------------------------------------------------------- */

#define FILE_NORMAL 0x0000
#define FILE_READONLY 0x0001
#define FILE_HIDDEN 0x0002
#define FILE_SYSTEM 0x0004
#define FILE_DIRECTORY 0x0010
#define FILE_ARCHIVED 0x0020

/* Search masks: an entry must carry each of these bits to be listed. */
#define MUST_HAVE_READONLY (FILE_READONLY << 8)
#define MUST_HAVE_HIDDEN (FILE_HIDDEN << 8)
#define MUST_HAVE_SYSTEM (FILE_SYSTEM << 8)
#define MUST_HAVE_DIRECTORY (FILE_DIRECTORY << 8)
#define MUST_HAVE_ARCHIVED (FILE_ARCHIVED << 8)

/* ---- Information levels ------------------------------------------------- */

#define FIL_STANDARD 1
#define FIL_QUERYEASIZE 2       /* also the EA level of DosSetPathInfo */
#define FIL_QUERYEASFROMLIST 3
#define FIL_QUERYFULLNAME 5

#define DSPI_WRTTHRU 0x10       /* DosSetPathInfo option */

#define FSIL_ALLOC 1
#define FSIL_VOLSER 2

/* ---- Directory searches ------------------------------------------------- */

#define HDIR_SYSTEM ((HDIR)1)
#define HDIR_CREATE ((HDIR)-1)

typedef struct _FILEFINDBUF3 {
    ULONG oNextEntryOffset;     /* 0 for the last entry in the buffer */
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;
    ULONG cbFileAlloc;
    ULONG attrFile;
    UCHAR cchName;
    CHAR achName[CCHMAXPATHCOMP];
} FILEFINDBUF3, *PFILEFINDBUF3;

/* ---- Path information ----------------------------------------------------- */

typedef struct _FILESTATUS3 {
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;
    ULONG cbFileAlloc;
    ULONG attrFile;
} FILESTATUS3, *PFILESTATUS3;

typedef struct _FILESTATUS4 {
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;
    ULONG cbFileAlloc;
    ULONG attrFile;
    ULONG cbList;               /* EA size: 4 without EAs, else 2 x FEALIST size */
} FILESTATUS4, *PFILESTATUS4;

/* ---- Extended attributes --------------------------------------------------
   An EA value is stored as raw typed bytes: a little-endian type word, a
   length word, then the data (EAT_MVST and friends nest further). The
   list structures below are variable length: szName holds cbName
   characters and a NUL, followed at once by cbValue value bytes. */

#define EAT_BINARY 0xFFFE
#define EAT_ASCII 0xFFFD
#define EAT_BITMAP 0xFFFB
#define EAT_METAFILE 0xFFFA
#define EAT_ICON 0xFFF9
#define EAT_EA 0xFFEE
#define EAT_MVMT 0xFFDF
#define EAT_MVST 0xFFDE
#define EAT_ASN1 0xFFDD

#define FEA_NEEDEA 0x80         /* fEA flag: the file needs this EA */

typedef struct _FEA2 {
    ULONG oNextEntryOffset;     /* from this entry to the next, 0 for the last */
    BYTE fEA;
    BYTE cbName;
    USHORT cbValue;
    CHAR szName[1];
} FEA2, *PFEA2;

typedef struct _FEA2LIST {
    ULONG cbList;               /* bytes of the whole list, this field included */
    FEA2 list[1];
} FEA2LIST, *PFEA2LIST;

typedef struct _GEA2 {
    ULONG oNextEntryOffset;
    BYTE cbName;
    CHAR szName[1];
} GEA2, *PGEA2;

typedef struct _GEA2LIST {
    ULONG cbList;
    GEA2 list[1];
} GEA2LIST, *PGEA2LIST;

typedef struct _EAOP2 {
    PGEA2LIST fpGEA2List;       /* names wanted (FIL_QUERYEASFROMLIST) */
    PFEA2LIST fpFEA2List;       /* values read or to be written */
    ULONG oError;               /* offset of the entry that failed */
} EAOP2, *PEAOP2;

/* DosEnumAttribute entries have the FEA2 layout. */
typedef FEA2 DENA2;
typedef PFEA2 PDENA2;

#define ENUMEA_LEVEL_NO_VALUE 1
#define ENUMEA_REFTYPE_FHANDLE 0
#define ENUMEA_REFTYPE_PATH 1

/* ---- File-system information ---------------------------------------------- */

typedef struct _FSALLOCATE {
    ULONG idFileSystem;
    ULONG cSectorUnit;          /* sectors per allocation unit */
    ULONG cUnit;                /* allocation units in all */
    ULONG cUnitAvail;           /* allocation units free */
    USHORT cbSector;            /* bytes per sector */
} FSALLOCATE, *PFSALLOCATE;

#define CCHMAXVOLLABEL 11

typedef struct _VOLUMELABEL {
    BYTE cch;                   /* label length, without the NUL */
    CHAR szVolLabel[12];
} VOLUMELABEL, *PVOLUMELABEL;

typedef struct _FSINFO {
    ULONG ulVSN;                /* volume serial number */
    VOLUMELABEL vol;
} FSINFO, *PFSINFO;

/* DosQueryFSAttach levels and answer types. */
#define FSAIL_QUERYNAME 1
#define FSAIL_DEVNUMBER 2
#define FSAIL_DRVNUMBER 3

#define FSAT_CHARDEV 1
#define FSAT_PSEUDODEV 2
#define FSAT_LOCALDRV 3
#define FSAT_REMOTEDRV 4

/* Variable length: szName (cbName characters and a NUL), then the
   file-system driver's name (cbFSDName and a NUL), then cbFSAData bytes. */
typedef struct _FSQBUFFER2 {
    USHORT iType;
    USHORT cbName;
    USHORT cbFSDName;
    USHORT cbFSAData;
    UCHAR szName[1];
    UCHAR szFSDName[1];
    UCHAR rgFSAData[1];
} FSQBUFFER2, *PFSQBUFFER2;

/* ---- DosOpen ------------------------------------------------------------ */

/* Open flags: what to do when the file exists (low nibble) or not. */
#define OPEN_ACTION_FAIL_IF_EXISTS 0x0000
#define OPEN_ACTION_OPEN_IF_EXISTS 0x0001
#define OPEN_ACTION_REPLACE_IF_EXISTS 0x0002
#define OPEN_ACTION_FAIL_IF_NEW 0x0000
#define OPEN_ACTION_CREATE_IF_NEW 0x0010

/* Open mode. */
#define OPEN_ACCESS_READONLY 0x0000
#define OPEN_ACCESS_WRITEONLY 0x0001
#define OPEN_ACCESS_READWRITE 0x0002
#define OPEN_SHARE_DENYREADWRITE 0x0010
#define OPEN_SHARE_DENYWRITE 0x0020
#define OPEN_SHARE_DENYREAD 0x0030
#define OPEN_SHARE_DENYNONE 0x0040
#define OPEN_FLAGS_NOINHERIT 0x0080
#define OPEN_FLAGS_NO_LOCALITY 0x0000
#define OPEN_FLAGS_SEQUENTIAL 0x0100
#define OPEN_FLAGS_RANDOM 0x0200
#define OPEN_FLAGS_RANDOMSEQUENTIAL 0x0300
#define OPEN_FLAGS_NO_CACHE 0x1000
#define OPEN_FLAGS_FAIL_ON_ERROR 0x2000
#define OPEN_FLAGS_WRITE_THROUGH 0x4000
#define OPEN_FLAGS_DASD 0x8000

/* The action DosOpen took. */
#define FILE_EXISTED 0x0001
#define FILE_CREATED 0x0002
#define FILE_TRUNCATED 0x0003

/* DosSetFilePtr methods. */
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

/* ---- DosCopy ------------------------------------------------------------ */

#define DCPY_EXISTING 0x0001    /* replace an existing target */
#define DCPY_APPEND 0x0002      /* append to the target */
#define DCPY_FAILEAS 0x0004     /* fail when the EAs cannot be copied */

/* ---- Calls ---------------------------------------------------------------- */

/* Searches. flAttribute: plain files always; hidden, system and directory
   entries only when their bit is given; MUST_HAVE_* bits must all be set.
   *pcFileNames is the number wanted in, the number returned out. */
APIRET APIENTRY DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf,
                             PULONG pcFileNames, ULONG ulInfoLevel);
APIRET APIENTRY DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbBuf, PULONG pcFileNames);
APIRET APIENTRY DosFindClose(HDIR hDir);

/* Path information: FIL_STANDARD (FILESTATUS3), FIL_QUERYEASIZE
   (FILESTATUS4), FIL_QUERYEASFROMLIST (EAOP2), FIL_QUERYFULLNAME (text).
   Setting: FIL_STANDARD writes stamps (zero fields are left alone) and
   attributes; FIL_QUERYEASIZE writes the EAs of an EAOP2's FEA2LIST (a
   value length of 0 deletes the EA). */
APIRET APIENTRY DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf);
APIRET APIENTRY DosSetPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf,
                               ULONG flOptions);
APIRET APIENTRY DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf);

/* EA enumeration: entries counted from 1; *pulCount is the number wanted
   in and returned out (0 past the end). pvFile is a path (PCSZ) or a
   pointer to an HFILE, by ulRefType. */
APIRET APIENTRY DosEnumAttribute(ULONG ulRefType, PVOID pvFile, ULONG ulEntry, PVOID pvBuf, ULONG cbBuf,
                                 PULONG pulCount, ULONG ulInfoLevel);

/* Files and directories. */
APIRET APIENTRY DosDelete(PCSZ pszFile);
APIRET APIENTRY DosMove(PCSZ pszOld, PCSZ pszNew);
APIRET APIENTRY DosCopy(PCSZ pszSource, PCSZ pszTarget, ULONG ulOptions);
APIRET APIENTRY DosCreateDir(PCSZ pszDirName, PEAOP2 peaop2);
APIRET APIENTRY DosDeleteDir(PCSZ pszDir);

/* Current drive (1 = A:) and per-drive current directories. The drive
   map has bit 0 for A:. DosQueryCurrentDir writes the directory without
   drive and leading backslash ("" for the root); with too small a buffer
   it returns ERROR_BUFFER_OVERFLOW and the size needed in *pcbBuf.
   Drive 0 is the current drive. */
APIRET APIENTRY DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical);
APIRET APIENTRY DosSetDefaultDisk(ULONG disknum);
APIRET APIENTRY DosQueryCurrentDir(ULONG disknum, PBYTE pBuf, PULONG pcbBuf);
APIRET APIENTRY DosSetCurrentDir(PCSZ pszDir);

/* File-system information. disknum 0 is the current drive. */
APIRET APIENTRY DosQueryFSInfo(ULONG disknum, ULONG ulInfoLevel, PVOID pBuf, ULONG cbBuf);
APIRET APIENTRY DosSetFSInfo(ULONG disknum, ULONG ulInfoLevel, PVOID pBuf, ULONG cbBuf);
APIRET APIENTRY DosQueryFSAttach(PCSZ pszDeviceName, ULONG ulOrdinal, ULONG ulFSAInfoLevel, PFSQBUFFER2 pfsqb,
                                 PULONG pcbBuffLength);

/* File handles. */
APIRET APIENTRY DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute,
                        ULONG fsOpenFlags, ULONG fsOpenMode, PEAOP2 peaop2);
APIRET APIENTRY DosClose(HFILE hFile);
APIRET APIENTRY DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual);
APIRET APIENTRY DosWrite(HFILE hFile, const void* pBuffer, ULONG cbWrite, PULONG pcbActual);
APIRET APIENTRY DosSetFilePtr(HFILE hFile, LONG ib, ULONG method, PULONG ibActual);
APIRET APIENTRY DosSetFileSize(HFILE hFile, ULONG cbSize);

OS2_END_DECLS

#endif
