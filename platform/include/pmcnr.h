/* The container (WC_CONTAINER): styles, messages, notifications, record
   and column flags, and the structures passed with them. Plain numbers so
   that the resource compiler can read them. Structures hold pointers and
   handles at their natural, pointer-sized width; their cb fields carry
   sizeof of our own layouts. */
#ifndef QUILLON_PMCNR_H
#define QUILLON_PMCNR_H

#include "os2def.h"

/* Window styles. */
#define CCS_EXTENDSEL 0x00000001
#define CCS_MULTIPLESEL 0x00000002
#define CCS_SINGLESEL 0x00000004
#define CCS_AUTOPOSITION 0x00000008
#define CCS_VERIFYPOINTERS 0x00000010
#define CCS_READONLY 0x00000020
#define CCS_MINIRECORDCORE 0x00000040

/* Messages. */
#define CM_ALLOCDETAILFIELDINFO 0x0330
#define CM_ALLOCRECORD 0x0331
#define CM_ARRANGE 0x0332
#define CM_ERASERECORD 0x0333
#define CM_FILTER 0x0334
#define CM_FREEDETAILFIELDINFO 0x0335
#define CM_FREERECORD 0x0336
#define CM_HORZSCROLLSPLITWINDOW 0x0337
#define CM_INSERTDETAILFIELDINFO 0x0338
#define CM_INSERTRECORD 0x0339
#define CM_INVALIDATEDETAILFIELDINFO 0x033A
#define CM_INVALIDATERECORD 0x033B
#define CM_PAINTBACKGROUND 0x033C
#define CM_QUERYCNRINFO 0x033D
#define CM_QUERYDETAILFIELDINFO 0x033E
#define CM_QUERYDRAGIMAGE 0x033F
#define CM_QUERYRECORD 0x0340
#define CM_QUERYRECORDEMPHASIS 0x0341
#define CM_QUERYRECORDFROMRECT 0x0342
#define CM_QUERYRECORDRECT 0x0343
#define CM_QUERYVIEWPORTRECT 0x0344
#define CM_REMOVEDETAILFIELDINFO 0x0345
#define CM_REMOVERECORD 0x0346
#define CM_SCROLLWINDOW 0x0347
#define CM_SEARCHSTRING 0x0348
#define CM_SETCNRINFO 0x0349
#define CM_SETRECORDEMPHASIS 0x034A
#define CM_SORTRECORD 0x034B
#define CM_OPENEDIT 0x034C
#define CM_CLOSEEDIT 0x034D
#define CM_COLLAPSETREE 0x034E
#define CM_EXPANDTREE 0x034F
#define CM_QUERYRECORDINFO 0x0350
/* Ours, in the platform's range below WM_USER: CM_SETRECORDEMPHASIS for
   every inserted record in one pass. mp1 0, mp2 as there (on/off, CRA_*
   attributes other than CRA_CURSORED); CN_EMPHASIS for each record that
   changes, in record order. */
#define CM_SETALLRECORDEMPHASIS 0x0FE8

/* Notifications (WM_CONTROL code). */
#define CN_DRAGAFTER 101
#define CN_DRAGLEAVE 102
#define CN_DRAGOVER 103
#define CN_DROP 104
#define CN_DROPHELP 105
#define CN_ENTER 106
#define CN_INITDRAG 107
#define CN_EMPHASIS 108
#define CN_KILLFOCUS 109
#define CN_SCROLL 110
#define CN_QUERYDELTA 111
#define CN_SETFOCUS 112
#define CN_REALLOCPSZ 113
#define CN_BEGINEDIT 114
#define CN_ENDEDIT 115
#define CN_COLLAPSETREE 116
#define CN_EXPANDTREE 117
#define CN_HELP 118
#define CN_CONTEXTMENU 119
/* A click on a column title of the details view; mp2 is the column. */
#define CN_COLUMNTITLECLICK 140

/* Ids of the container's parts, as edits and notifications name them. */
#define CID_LEFTCOLTITLEWND 0x7FF0
#define CID_RIGHTCOLTITLEWND 0x7FF1
#define CID_BLANKBOX 0x7FF2
#define CID_HSCROLL 0x7FF3
#define CID_RIGHTHSCROLL 0x7FF4
#define CID_CNRTITLEWND 0x7FF5
#define CID_LEFTDVWND 0x7FF7
#define CID_RIGHTDVWND 0x7FF8
#define CID_VSCROLL 0x7FF9
#define CID_MLE 0x7FFA

/* Record emphasis and attributes (flRecordAttr). */
#define CRA_SELECTED 0x00000001
#define CRA_TARGET 0x00000002
#define CRA_CURSORED 0x00000004
#define CRA_INUSE 0x00000008
#define CRA_FILTERED 0x00000010
#define CRA_DROPONABLE 0x00000020
#define CRA_RECORDREADONLY 0x00000040
#define CRA_EXPANDED 0x00000080
#define CRA_COLLAPSED 0x00000100

/* Orders and positions: insertion, queries, scrolling, searching. */
#define CMA_TOP 0x0001
#define CMA_BOTTOM 0x0002
#define CMA_LEFT 0x0004
#define CMA_RIGHT 0x0008
#define CMA_FIRST 0x0010
#define CMA_LAST 0x0020
#define CMA_END 0x0040
#define CMA_PREV 0x0080
#define CMA_NEXT 0x0100
#define CMA_HORIZONTAL 0x0200
#define CMA_VERTICAL 0x0400
#define CMA_ICON 0x0800
#define CMA_TEXT 0x1000
#define CMA_PARTIAL 0x2000
#define CMA_COMPLETE 0x4000
#define CMA_PARENT 0x0001
#define CMA_FIRSTCHILD 0x0002
#define CMA_LASTCHILD 0x0004
/* Query order (with CMA_FIRST... in the high word of CM_QUERYRECORD). */
#define CMA_ITEMORDER 0x0001
#define CMA_WINDOW 0x0001
#define CMA_WORKSPACE 0x0002
#define CMA_ZORDER 0x0008
/* CM_REMOVERECORD, CM_INVALIDATERECORD. */
#define CMA_FREE 0x0001
#define CMA_REPOSITION 0x0002
#define CMA_INVALIDATE 0x0004
#define CMA_TEXTCHANGED 0x0008
#define CMA_ERASE 0x0010
#define CMA_NOREPOSITION 0x0020

/* CM_SETCNRINFO: which CNRINFO fields to take. */
#define CMA_CNRTITLE 0x0001
#define CMA_DELTA 0x0002
#define CMA_FLWINDOWATTR 0x0004
#define CMA_LINESPACING 0x0008
#define CMA_PFIELDINFOLAST 0x0010
#define CMA_PSORTRECORD 0x0020
#define CMA_PTLORIGIN 0x0040
#define CMA_SLBITMAPORICON 0x0080
#define CMA_XVERTSPLITBAR 0x0100
#define CMA_PFIELDINFOOBJECT 0x0200
#define CMA_TREEICON 0x0400
#define CMA_TREEBITMAP 0x0800
#define CMA_CXTREEINDENT 0x1000
#define CMA_CXTREELINE 0x2000
#define CMA_SLTREEBITMAPORICON 0x4000

/* Views and attributes (CNRINFO flWindowAttr). */
#define CV_TEXT 0x00000001
#define CV_NAME 0x00000002
#define CV_ICON 0x00000004
#define CV_DETAIL 0x00000008
#define CV_FLOW 0x00000010
#define CV_MINI 0x00000020
#define CV_TREE 0x00000040
#define CV_EXACTLENGTH 0x10000000
#define CA_OWNERDRAW 0x00004000
#define CA_CONTAINERTITLE 0x00000200
#define CA_TITLESEPARATOR 0x00000400
#define CA_TITLELEFT 0x00000800
#define CA_TITLERIGHT 0x00001000
#define CA_TITLECENTER 0x00002000
#define CA_DETAILSVIEWTITLES 0x00008000
#define CA_ORDEREDTARGETEMPH 0x00010000
#define CA_DRAWBITMAP 0x00020000
#define CA_DRAWICON 0x00040000
#define CA_TITLEREADONLY 0x00080000
#define CA_OWNERPAINTBACKGROUND 0x00100000
#define CA_MIXEDTARGETEMPH 0x00200000
#define CA_TREELINE 0x00400000

/* Column data type, alignment and attributes (FIELDINFO flData and
   flTitle). */
#define CFA_LEFT 0x00000001
#define CFA_RIGHT 0x00000002
#define CFA_CENTER 0x00000004
#define CFA_TOP 0x00000008
#define CFA_VCENTER 0x00000010
#define CFA_BOTTOM 0x00000020
#define CFA_INVISIBLE 0x00000040
#define CFA_BITMAPORICON 0x00000100
#define CFA_SEPARATOR 0x00000200
#define CFA_HORZSEPARATOR 0x00000400
#define CFA_STRING 0x00000800
#define CFA_OWNER 0x00001000
#define CFA_DATE 0x00002000
#define CFA_TIME 0x00004000
#define CFA_FIREADONLY 0x00008000
#define CFA_FITITLEREADONLY 0x00010000
#define CFA_ULONG 0x00020000
/* flTitle: the column the records are sorted by, and which way. */
#define CFA_SORTASCENDING 0x00040000
#define CFA_SORTDESCENDING 0x00080000
#define CFA_IGNORE 0x80000000

/* The six fields match the start of RECORDCORE in order and size, so code that needs just these
   can read either kind of record through one pointer type. Moving a field in one structure means
   moving it in the other. */
typedef struct _MINIRECORDCORE {
    ULONG cb;
    ULONG flRecordAttr;
    POINTL ptlIcon;
    struct _MINIRECORDCORE* preccNextRecord;
    PSZ pszIcon;
    HPOINTER hptrIcon;
} MINIRECORDCORE, *PMINIRECORDCORE;

typedef struct _TREEITEMDESC {
    HBITMAP hbmExpanded;
    HBITMAP hbmCollapsed;
    HPOINTER hptrExpanded;
    HPOINTER hptrCollapsed;
} TREEITEMDESC, *PTREEITEMDESC;

/* Programs put their own fields behind this header. With 8-byte pointers it takes 96 bytes and
   MINIRECORDCORE takes 40, so the extra data starts at a different offset for each kind. */
typedef struct _RECORDCORE {
    ULONG cb;
    ULONG flRecordAttr;
    POINTL ptlIcon;
    struct _RECORDCORE* preccNextRecord;
    PSZ pszIcon;
    HPOINTER hptrIcon;
    HPOINTER hptrMiniIcon;
    HBITMAP hbmBitmap;
    HBITMAP hbmMiniBitmap;
    PTREEITEMDESC pTreeItemDesc;
    /* The views have a string each: pszText for the text view, pszName for the name view, pszTree
       for the tree view and pszIcon for the icon view. Several of them may point to the same
       string. */
    PSZ pszText;
    PSZ pszName;
    PSZ pszTree;
} RECORDCORE, *PRECORDCORE;

typedef struct _FIELDINFO {
    ULONG cb;
    ULONG flData;
    ULONG flTitle;
    PVOID pTitleData;
    /* Byte offset of the column's value from the start of the record, normally taken with
       offsetof. For pszIcon in a RECORDCORE it is 24 with 8-byte pointers: 4 + 4 for cb and
       flRecordAttr, 8 for ptlIcon, 8 for the next pointer. A CFA_STRING column finds a PSZ there,
       not the characters themselves. */
    ULONG offStruct;
    PVOID pUserData;
    struct _FIELDINFO* pNextFieldInfo;
    ULONG cxWidth;
} FIELDINFO, *PFIELDINFO;

/* The order field holds either a small constant cast to a pointer or a real column, so compare it
   with CMA_FIRST and CMA_END before following it. */
typedef struct _FIELDINFOINSERT {
    ULONG cb;
    PFIELDINFO pFieldInfoOrder; /* CMA_FIRST, CMA_END or a column */
    ULONG fInvalidateFieldInfo;
    ULONG cFieldInfoInsert;
} FIELDINFOINSERT, *PFIELDINFOINSERT;

/* As with columns, pRecordOrder may be a constant and not an address. A null pRecordParent puts
   the records at the top level, and zOrder takes CMA_TOP or CMA_BOTTOM. */
typedef struct _RECORDINSERT {
    ULONG cb;
    PRECORDCORE pRecordOrder; /* CMA_FIRST, CMA_END or a record */
    PRECORDCORE pRecordParent;
    ULONG fInvalidateRecord;
    ULONG zOrder;
    ULONG cRecordsInsert;
} RECORDINSERT, *PRECORDINSERT;

/* Returns a negative, zero or positive value for p1 before, equal to or after p2. The result has
   just 16 bits, so compare values rather than subtracting them: a difference of 65536 would come
   back as 0, meaning equal. */
typedef SHORT (*PFNCNRCOMPARE)(PRECORDCORE p1, PRECORDCORE p2, PVOID pStorage);
/* TRUE keeps the record in view and FALSE filters it out. */
typedef BOOL (*PFNCNRFILTER)(PRECORDCORE p, PVOID pStorage);

typedef struct _CNRINFO {
    ULONG cb;
    PFNCNRCOMPARE pSortRecord;
    PFIELDINFO pFieldInfoLast;
    PFIELDINFO pFieldInfoObject;
    PSZ pszCnrTitle;
    ULONG flWindowAttr;
    POINTL ptlOrigin;
    /* Number of records from either end of the list at which scrolling raises CN_QUERYDELTA, so
       that a program can load records a part at a time. */
    ULONG cDelta;
    ULONG cRecords;
    SIZEL slBitmapOrIcon;
    SIZEL slTreeBitmapOrIcon;
    HBITMAP hbmExpanded;
    HBITMAP hbmCollapsed;
    HPOINTER hptrExpanded;
    HPOINTER hptrCollapsed;
    LONG cyLineSpacing;
    LONG cxTreeIndent;
    LONG cxTreeLine;
    ULONG cFields;
    LONG xVertSplitbar;
} CNRINFO, *PCNRINFO;

/* A CFA_DATE column expects this structure inside the record at offStruct, not a pointer to it;
   CTIME serves CFA_TIME in the same way. Both take four bytes. */
typedef struct _CDATE {
    UCHAR day;
    UCHAR month;
    USHORT year;
} CDATE, *PCDATE;

typedef struct _CTIME {
    UCHAR hours;
    UCHAR minutes;
    UCHAR seconds;
    UCHAR ucReserved;
} CTIME, *PCTIME;

typedef struct _QUERYRECORDRECT {
    ULONG cb;
    PRECORDCORE pRecord;
    ULONG fRightSplitWindow;
    ULONG fsExtent; /* CMA_ICON, CMA_TEXT or both */
} QUERYRECORDRECT, *PQUERYRECORDRECT;

typedef struct _QUERYRECFROMRECT {
    ULONG cb;
    RECTL rect;
    ULONG fsSearch; /* CMA_PARTIAL or CMA_COMPLETE, with CMA_ITEMORDER */
} QUERYRECFROMRECT, *PQUERYRECFROMRECT;

typedef struct _SEARCHSTRING {
    ULONG cb;
    PSZ pszSearch;
    ULONG fsPrefix;
    ULONG fsCaseSensitive;
    ULONG usView;
} SEARCHSTRING, *PSEARCHSTRING;

typedef struct _CNREDITDATA {
    ULONG cb;
    HWND hwndCnr;
    PRECORDCORE pRecord;
    PFIELDINFO pFieldInfo;
    /* Points to the record's or column's string pointer rather than to the text, so that a handler
       of CN_REALLOCPSZ can replace the buffer. The handler makes room for cbText bytes before the
       edited text is copied in. */
    PSZ* ppszText;
    ULONG cbText;
    ULONG id;
} CNREDITDATA, *PCNREDITDATA;

/* Notification data (mp2 of WM_CONTROL). */
typedef struct _NOTIFYRECORDEMPHASIS {
    /* Notification structures such as this one start with the container's window and have no cb
       field, unlike the structures passed with messages. */
    HWND hwndCnr;
    PRECORDCORE pRecord;
    /* Tells which CRA_ bits changed, not their new state; that has to be read from the record's
       flRecordAttr. */
    ULONG fEmphasisMask;
} NOTIFYRECORDEMPHASIS, *PNOTIFYRECORDEMPHASIS;

typedef struct _NOTIFYRECORDENTER {
    HWND hwndCnr;
    ULONG fKey; /* TRUE: the Enter key, FALSE: a double click */
    PRECORDCORE pRecord;
} NOTIFYRECORDENTER, *PNOTIFYRECORDENTER;

typedef struct _NOTIFYSCROLL {
    HWND hwndCnr;
    LONG lScrollInc;
    ULONG fScroll; /* CMA_VERTICAL or CMA_HORIZONTAL */
} NOTIFYSCROLL, *PNOTIFYSCROLL;

typedef struct _CNRDRAGINIT {
    HWND hwndCnr;
    PRECORDCORE pRecord;
    LONG x; /* pointer, container window coordinates */
    LONG y;
    LONG cx; /* pointer relative to the record's origin */
    LONG cy;
} CNRDRAGINIT, *PCNRDRAGINIT;

/* Goes with CA_OWNERPAINTBACKGROUND and CM_PAINTBACKGROUND. The painter draws through hps inside
   rclBackground, and idWindow tells which CID_ part is being painted. */
typedef struct _OWNERBACKGROUND {
    HWND hwnd;
    HPS hps;
    RECTL rclBackground;
    LONG idWindow;
} OWNERBACKGROUND, *POWNERBACKGROUND;

#endif
