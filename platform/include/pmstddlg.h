/* The standard file and font dialogs. Both are our own PM-drawn dialogs,
   run modally (WinProcessDlg) with the desktop as parent; while they run
   their owner's top-level window is disabled.

   What the automation server sees:
   - the file dialog: a WC_FRAME with id DID_FILE_DIALOG whose title is
     pszTitle, holding a combo box DID_DRIVE_CB (the drives, "C:" ...),
     the entry fields DID_FILTER_CB (the filter, "*" by default) and
     DID_FILENAME_ED (the name typed, or a path), the list boxes
     DID_DIRECTORY_LB (".." first when not at the root, then the
     subdirectories) and DID_FILES_LB (the files that match the filter),
     the static DID_DIRECTORY_TXT (the current directory, "C:\DIR"), and
     the push buttons DID_OK_PB, DID_CANCEL_PB and, with FDS_HELPBUTTON,
     DID_HELP_PB.
   - the font dialog: a WC_FRAME with id DID_FONT_DIALOG whose title is
     pszTitle, holding the list boxes DID_NAME (families), DID_STYLE
     ("Normal", "Italic", "Bold", "Bold Italic") and DID_SIZE (points),
     the entry field DID_SIZE_ENTRY, the check boxes DID_OUTLINE,
     DID_UNDERSCORE and DID_STRIKEOUT, the static DID_SAMPLE (the preview
     text drawn in the chosen font), and DID_OK_BUTTON,
     DID_CANCEL_BUTTON and, with FNTS_HELPBUTTON, DID_HELP_BUTTON.
   A Help button sends WM_HELP to the owner with usDlgId (or the dialog's
   id) in mp1. Multiple selection (FDS_MULTIPLESEL), type lists,
   FNTS_INITFROMFATTRS and printer fonts are not offered: the flags are
   accepted and change nothing; FDS_PRELOAD_VOLINFO changes nothing
   either, as drives are listed without their labels.

   Constants are plain numbers so that the resource compiler can read
   them. */
#ifndef QUILLON_PMSTDDLG_H
#define QUILLON_PMSTDDLG_H

#include "os2def.h"
#include "pmgpi.h"

#ifndef CCHMAXPATH
#define CCHMAXPATH 260
#endif

typedef PSZ* PAPSZ;

/* ---- file dialog ---- */

/* FILEDLG fl */
#define FDS_CENTER 0x00000001
#define FDS_CUSTOM 0x00000002
#define FDS_FILTERUNION 0x00000004
#define FDS_HELPBUTTON 0x00000008
#define FDS_APPLYBUTTON 0x00000010
#define FDS_PRELOAD_VOLINFO 0x00000020
#define FDS_MODELESS 0x00000040
#define FDS_INCLUDE_EAS 0x00000080
#define FDS_OPEN_DIALOG 0x00000100
#define FDS_SAVEAS_DIALOG 0x00000200
#define FDS_MULTIPLESEL 0x00000400
#define FDS_ENABLEFILELB 0x00000800

/* FILEDLG lSRC */
#define FDS_SUCCESSFUL 0
#define FDS_ERR_DEALLOCATE_MEMORY 1
#define FDS_ERR_FILTER_TRUNC 2
#define FDS_ERR_INVALID_DIALOG 3
#define FDS_ERR_INVALID_DRIVE 4
#define FDS_ERR_INVALID_FILTER 5
#define FDS_ERR_INVALID_PATHFILE 6
#define FDS_ERR_OUT_OF_MEMORY 7
#define FDS_ERR_PATH_TOO_LONG 8
#define FDS_ERR_TOO_MANY_FILE_TYPES 9
#define FDS_ERR_INVALID_VERSION 10
#define FDS_ERR_INVALID_CUSTOM_HANDLE 11
#define FDS_ERR_DIALOG_LOAD_ERROR 12
#define FDS_ERR_DRIVE_ERROR 13

/* Item ids of the file dialog. */
#define DID_FILE_DIALOG 256
#define DID_FILENAME_TXT 257
#define DID_FILENAME_ED 258
#define DID_DRIVE_TXT 259
#define DID_DRIVE_CB 260
#define DID_FILTER_TXT 261
#define DID_FILTER_CB 262
#define DID_DIRECTORY_TXT 263
#define DID_DIRECTORY_LB 264
#define DID_FILES_TXT 265
#define DID_FILES_LB 266
#define DID_HELP_PB 267
#define DID_APPLY_PB 268
#define DID_OK_PB 1
#define DID_CANCEL_PB 2

/* cbSize is sizeof(FILEDLG); the layout is ours (pointers are
   pointer-sized), the fields and their meanings are the platform's. */
typedef struct _FILEDLG {
    ULONG cbSize;
    ULONG fl;                 /* FDS_* */
    ULONG ulUser;
    LONG lReturn;             /* DID_OK, DID_CANCEL, or 0 when the dialog failed */
    LONG lSRC;                /* FDS_SUCCESSFUL or FDS_ERR_* */
    PSZ pszTitle;             /* NULL: "Open" or "Save As" */
    PSZ pszOKButton;          /* NULL: "OK" */
    PFNWP pfnDlgProc;         /* FDS_CUSTOM only; not supported */
    PSZ pszIType;
    PAPSZ papszITypeList;
    PSZ pszIDrive;            /* "D:": start on that drive */
    PAPSZ papszIDriveList;
    HMODULE hMod;
    CHAR szFullFile[CCHMAXPATH]; /* in: a file name, a filter or a path; out: "C:\DIR\FILE" */
    PAPSZ papszFQFilename;
    ULONG ulFQFCount;
    USHORT usDlgId;
    SHORT x;                  /* in: position (without FDS_CENTER); out: where it was closed */
    SHORT y;
    SHORT sEAType;
} FILEDLG, *PFILEDLG;

/* ---- font dialog ---- */

/* FONTDLG fl */
#define FNTS_CENTER 0x00000001
#define FNTS_CUSTOM 0x00000002
#define FNTS_OWNERDRAWPREVIEW 0x00000004
#define FNTS_HELPBUTTON 0x00000008
#define FNTS_APPLYBUTTON 0x00000010
#define FNTS_RESETBUTTON 0x00000020
#define FNTS_MODELESS 0x00000040
#define FNTS_INITFROMFATTRS 0x00000080
#define FNTS_BITMAPONLY 0x00000100
#define FNTS_VECTORONLY 0x00000200
#define FNTS_FIXEDWIDTHONLY 0x00000400
#define FNTS_PROPORTIONALONLY 0x00000800
#define FNTS_NOSYNTHESIZEDFONTS 0x00001000

/* FONTDLG flFlags */
#define FNTF_NOVIEWSCREENFONTS 1
#define FNTF_NOVIEWPRINTERFONTS 2
#define FNTF_SCREENFONTSELECTED 4
#define FNTF_PRINTERFONTSELECTED 8

/* FONTDLG lSRC */
#define FNTS_SUCCESSFUL 0
#define FNTS_ERR_INVALID_DIALOG 3
#define FNTS_ERR_ALLOC_SHARED_MEM 4
#define FNTS_ERR_INVALID_PARM 5
#define FNTS_ERR_OUT_OF_MEMORY 7
#define FNTS_ERR_INVALID_VERSION 10
#define FNTS_ERR_DIALOG_LOAD_ERROR 12

/* Item ids of the font dialog. */
#define DID_FONT_DIALOG 300
#define DID_NAME 301
#define DID_STYLE 302
#define DID_DISPLAY_FILTER 303
#define DID_PRINTER_FILTER 304
#define DID_SIZE 305
#define DID_SAMPLE 306
#define DID_OUTLINE 307
#define DID_UNDERSCORE 308
#define DID_STRIKEOUT 309
#define DID_HELP_BUTTON 310
#define DID_APPLY_BUTTON 311
#define DID_RESET_BUTTON 312
#define DID_NAME_PREFIX 313
#define DID_STYLE_PREFIX 314
#define DID_SIZE_PREFIX 315
#define DID_SAMPLE_GROUPBOX 316
#define DID_EMPHASIS_GROUPBOX 317
#define DID_SIZE_ENTRY 320
#define DID_OK_BUTTON 1
#define DID_CANCEL_BUTTON 2

/* cbSize is sizeof(FONTDLG); fxPointSize is 16.16 fixed point. */
typedef struct _FONTDLG {
    ULONG cbSize;
    HPS hpsScreen;
    HPS hpsPrinter;
    PSZ pszTitle;             /* NULL: "Font" */
    PSZ pszPreview;           /* NULL: "abcdABCD" */
    PSZ pszPtSizeList;        /* "8 10 12"; NULL: a standard list */
    PFNWP pfnDlgProc;         /* FNTS_CUSTOM only; not supported */
    PSZ pszFamilyname;        /* in and out: usFamilyBufLen bytes */
    FIXED fxPointSize;
    ULONG fl;                 /* FNTS_* */
    ULONG flFlags;            /* FNTF_* */
    ULONG flType;             /* FTYPE_* */
    ULONG flTypeMask;
    ULONG flStyle;            /* FATTR_SEL_* (underscore, strikeout, outline) */
    ULONG flStyleMask;
    LONG clrFore;
    LONG clrBack;
    ULONG ulUser;
    LONG lReturn;             /* DID_OK, DID_CANCEL, or 0 when the dialog failed */
    LONG lSRC;                /* FNTS_SUCCESSFUL or FNTS_ERR_* */
    LONG lEmHeight;
    LONG lXHeight;
    LONG lExternalLeading;
    HMODULE hMod;
    FATTRS fAttrs;            /* out: the chosen font */
    SHORT sNominalPointSize;  /* decipoints */
    USHORT usWeight;          /* FWEIGHT_* */
    USHORT usWidth;           /* FWIDTH_* */
    SHORT x;
    SHORT y;
    USHORT usDlgId;
    USHORT usFamilyBufLen;
    USHORT usReserved;
} FONTDLG, *PFONTDLG;

OS2_BEGIN_DECLS

/* Run the dialog modally and answer TRUE once it has ended, whichever
   button ended it (lReturn tells which), or NULLHANDLE when it could not
   be run (lSRC tells why). FDS_MODELESS and FNTS_MODELESS are not
   supported and fail. */
HWND APIENTRY WinFileDlg(HWND hwndParent, HWND hwndOwner, PFILEDLG pfild);
HWND APIENTRY WinFontDlg(HWND hwndParent, HWND hwndOwner, PFONTDLG pfntd);

OS2_END_DECLS

#endif
