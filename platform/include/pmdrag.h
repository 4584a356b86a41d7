/* Direct manipulation: dragging objects between windows, ours and the
   host's. A drag is described by a DRAGINFO block with its DRAGITEMs
   right behind it; names travel as string handles. */
#ifndef QUILLON_PMDRAG_H
#define QUILLON_PMDRAG_H

#include "os2def.h"

/* ---- String handles ---------------------------------------------------- */

typedef LHANDLE HSTR;
typedef HSTR* PHSTR;

/* ---- Messages ---------------------------------------------------------- */

#define DM_DISCARDOBJECT 0x031F
#define DM_PRINTOBJECT 0x0320
#define DM_DRAGOVERNOTIFY 0x0321
#define DM_RENDERFILE 0x0322
#define DM_FILERENDERED 0x0323
#define DM_DRAGERROR 0x0324
#define DM_EMPHASIZETARGET 0x0325
/* To the source of DrgDragFiles, once per file: mp1 HSTR of the file's
   full name, mp2 the DF_* flags in its low word. */
#define DM_DRAGFILECOMPLETE 0x0326
#define DM_RENDERPREPARE 0x0327
#define DM_RENDERCOMPLETE 0x0328
#define DM_RENDER 0x0329
#define DM_PRINT 0x032A
#define DM_ENDCONVERSATION 0x032B
#define DM_DROPHELP 0x032C
/* To the target: mp1 PDRAGINFO. DM_DRAGOVER answers
   MRFROM2SHORT(DOR_*, DO_*); DM_DRAGLEAVE and DM_DROP answer 0. */
#define DM_DRAGLEAVE 0x032D
#define DM_DRAGOVER 0x032E
#define DM_DROP 0x032F

/* DM_DRAGOVER answers (low word) */
#define DOR_NODROP 0x0000    /* not here, not now */
#define DOR_DROP 0x0001      /* a drop is welcome */
#define DOR_NODROPOP 0x0002  /* not with this operation */
#define DOR_NEVERDROP 0x0003 /* never: stop asking this window */

/* Operations (DRAGINFO usOperation, DM_DRAGOVER answer high word) */
#define DO_DEFAULT 0xBFFE
#define DO_UNKNOWN 0xBFFF
#define DO_COPY 0x0010
#define DO_MOVE 0x0020
#define DO_LINK 0x0018
#define DO_CREATE 0x0040

/* DRAGITEM fsSupportedOps */
#define DO_COPYABLE 0x0001
#define DO_MOVEABLE 0x0002
#define DO_LINKABLE 0x0004

/* DRAGITEM fsControl */
#define DC_OPEN 0x0001
#define DC_REF 0x0002
#define DC_GROUP 0x0004
#define DC_CONTAINER 0x0008
#define DC_PREPARE 0x0010
#define DC_REMOVEABLEMEDIA 0x0020

/* DM_DRAGFILECOMPLETE flags */
#define DF_MOVE 0x0001
#define DF_SOURCE 0x0002
#define DF_SUCCESSFUL 0x0004

/* DRAGIMAGE fl */
#define DRG_ICON 0x00000001
#define DRG_BITMAP 0x00000002
#define DRG_POLYGON 0x00000004
#define DRG_STRETCH 0x00000008
#define DRG_TRANSPARENT 0x00000010
#define DRG_CLOSED 0x00000020

/* Types and rendering mechanisms of files */
#define DRT_UNKNOWN "Unknown"
#define DRT_TEXT "Plain Text"
#define DRM_OS2FILE "DRM_OS2FILE"
#define DRF_UNKNOWN "DRF_UNKNOWN"

/* ---- Structures -------------------------------------------------------- */

typedef struct _DRAGITEM {
    HWND hwndItem;          /* the source window the item came from */
    ULONG ulItemID;         /* the source's own reference to the item */
    HSTR hstrType;          /* "Plain Text", "Unknown"... */
    HSTR hstrRMF;           /* rendering mechanism and format: "<DRM_OS2FILE,DRF_UNKNOWN>" */
    HSTR hstrContainerName; /* directory holding the file, with trailing backslash */
    HSTR hstrSourceName;    /* the file's name in that directory */
    HSTR hstrTargetName;    /* suggested name at the target */
    SHORT cxOffset;         /* image offset from the pointer hot spot */
    SHORT cyOffset;
    USHORT fsControl;       /* DC_* */
    USHORT fsSupportedOps;  /* DO_COPYABLE... */
} DRAGITEM, *PDRAGITEM;

typedef struct _DRAGINFO {
    ULONG cbDraginfo;   /* this header and the items that follow it */
    USHORT cbDragitem;  /* sizeof(DRAGITEM) */
    USHORT usOperation; /* DO_* the user chose (DO_DEFAULT without modifier) */
    HWND hwndSource;
    SHORT xDrop;        /* pointer position, desktop coordinates */
    SHORT yDrop;
    USHORT cditem;
    USHORT usReserved;
    /* cditem DRAGITEMs follow */
} DRAGINFO, *PDRAGINFO;

typedef struct _DRAGIMAGE {
    USHORT cb;          /* sizeof(DRAGIMAGE) */
    USHORT cptl;        /* points of a DRG_POLYGON */
    LHANDLE hImage;     /* HPOINTER or HBITMAP */
    SIZEL sizlStretch;
    ULONG fl;           /* DRG_* */
    SHORT cxOffset;
    SHORT cyOffset;
} DRAGIMAGE, *PDRAGIMAGE;

typedef struct _DRAGTRANSFER {
    ULONG cb;           /* sizeof(DRAGTRANSFER) */
    HWND hwndClient;
    PDRAGITEM pditem;
    HSTR hstrSelectedRMF;
    HSTR hstrRenderToName;
    ULONG ulTargetInfo;
    USHORT usOperation;
    USHORT fsReply;
} DRAGTRANSFER, *PDRAGTRANSFER;

OS2_BEGIN_DECLS

/* String handles: DrgAddStrHandle gives a new handle (0 on failure);
   DrgQueryStrName copies up to cbBuffer - 1 bytes and a NUL and returns
   the bytes copied, 0 for a bad handle. */
HSTR APIENTRY DrgAddStrHandle(PCSZ psz);
BOOL APIENTRY DrgDeleteStrHandle(HSTR hstr);
ULONG APIENTRY DrgQueryStrName(HSTR hstr, ULONG cbBuffer, PSZ pBuffer);
ULONG APIENTRY DrgQueryStrNameLen(HSTR hstr);

/* Drag information blocks. The source allocates one; a target accesses
   it on each DM_DRAGOVER or DM_DROP and frees its access again. The
   block goes away when every holder has freed it. */
PDRAGINFO APIENTRY DrgAllocDraginfo(ULONG cditem);
BOOL APIENTRY DrgAccessDraginfo(PDRAGINFO pdinfo);
BOOL APIENTRY DrgFreeDraginfo(PDRAGINFO pdinfo);
BOOL APIENTRY DrgDeleteDraginfoStrHandles(PDRAGINFO pdinfo);
ULONG APIENTRY DrgQueryDragitemCount(PDRAGINFO pdinfo);
PDRAGITEM APIENTRY DrgQueryDragitemPtr(PDRAGINFO pdinfo, ULONG i);
BOOL APIENTRY DrgSetDragitem(PDRAGINFO pdinfo, PDRAGITEM pditem, ULONG cbBuffer, ULONG iItem);
BOOL APIENTRY DrgQueryDragitem(PDRAGINFO pdinfo, ULONG cbBuffer, PDRAGITEM pditem, ULONG iItem);

/* Runs a drag from hwndSource until the drop (button release) or until
   the key vkTerminate (VK_ENDDRAG: the button that started it) is
   released, or Esc cancels. Returns the window that took the drop, or
   NULLHANDLE. A modal loop: nests like the others. */
HWND APIENTRY DrgDrag(HWND hwndSource, PDRAGINFO pdinfo, PDRAGIMAGE pdimg, ULONG cdimg, LONG vkTerminate,
                      PVOID pRsvd);

/* Drags files named by full paths ("C:\DIR\NAME"). Our windows receive
   DM_DRAGOVER/DM_DROP with one DRM_OS2FILE item a file; over host
   windows the drag goes to the host as a file list. A move by the
   target comes back as DM_DRAGFILECOMPLETE with DF_MOVE, once per
   file. apszTypes and apszTargets may be null. TRUE when dropped. */
BOOL APIENTRY DrgDragFiles(HWND hwnd, PSZ* apszFiles, PSZ* apszTypes, PSZ* apszTargets, ULONG cFiles,
                           HPOINTER hptrDrag, ULONG vkTerm, BOOL fSourceRender, ULONG ulRsvd);

OS2_END_DECLS

#endif
