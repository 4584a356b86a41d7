/* The help manager: help instances, help tables and the HM_* messages.
   Constants are plain numbers so that the resource compiler can read
   them. */
#ifndef QUILLON_PMHELP_H
#define QUILLON_PMHELP_H

#include "os2def.h"

/* ---- messages to a help instance ---- */
#define HM_MSG_BASE 0x0220
#define HM_DISMISS_WINDOW 0x0221
#define HM_DISPLAY_HELP 0x0222
#define HM_EXT_HELP 0x0223
#define HM_SET_ACTIVE_WINDOW 0x0224
#define HM_LOAD_HELP_TABLE 0x0225
#define HM_CREATE_HELP_TABLE 0x0226
#define HM_SET_HELP_WINDOW_TITLE 0x0227
#define HM_SET_SHOW_PANEL_ID 0x0228
#define HM_REPLACE_HELP_FOR_HELP 0x0229
#define HM_HELP_INDEX 0x022A
#define HM_HELP_CONTENTS 0x022B
#define HM_KEYS_HELP 0x022C
#define HM_SET_HELP_LIBRARY_NAME 0x022D
/* ---- messages from the help manager to the application ---- */
#define HM_ERROR 0x022E
#define HM_HELPSUBITEM_NOT_FOUND 0x022F
#define HM_QUERY_KEYS_HELP 0x0230
#define HM_TUTORIAL 0x0231
#define HM_EXT_HELP_UNDEFINED 0x0232
#define HM_ACTIONBAR_COMMAND 0x0233
#define HM_INFORM 0x0234
#define HM_SET_OBJCOM_WINDOW 0x0238
#define HM_UPDATE_OBJCOM_WINDOW_CHAIN 0x0239
#define HM_QUERY_DDF_DATA 0x023A
#define HM_INVALIDATE_DDF_DATA 0x023B
#define HM_QUERY 0x023C
#define HM_SET_COVERPAGE_SIZE 0x023D

/* HM_DISPLAY_HELP mp2: what mp1 names. */
#define HM_RESOURCEID 0
#define HM_PANELNAME 1

/* HM_HELPSUBITEM_NOT_FOUND mp1: where help was asked for. */
#define HLPM_FRAME (-1)
#define HLPM_WINDOW (-2)
#define HLPM_MENU (-3)

/* HM_SET_SHOW_PANEL_ID mp1. */
#define CMIC_HIDE_PANEL_ID 0x0000
#define CMIC_SHOW_PANEL_ID 0x0001
#define CMIC_TOGGLE_PANEL_ID 0x0002

/* HM_ERROR mp1: error codes. */
#define HMERR_NO_FRAME_WND_IN_CHAIN 0x00001001UL
#define HMERR_INVALID_ASSOC_APP_WND 0x00001002UL
#define HMERR_INVALID_ASSOC_HELP_INST 0x00001003UL
#define HMERR_INVALID_DESTROY_HELP_INST 0x00001004UL
#define HMERR_NO_HELP_INST_IN_CHAIN 0x00001005UL
#define HMERR_INVALID_HELP_INSTANCE_HDL 0x00001006UL
#define HMERR_INVALID_QUERY_APP_WND 0x00001007UL
#define HMERR_HELP_INST_CALLED_INVALID 0x00001008UL
#define HMERR_HELPTABLE_UNDEFINE 0x00001009UL
#define HMERR_HELP_INSTANCE_UNDEFINE 0x0000100AUL
#define HMERR_HELPITEM_NOT_FOUND 0x0000100BUL
#define HMERR_INVALID_HELPSUBITEM_SIZE 0x0000100CUL
#define HMERR_HELPSUBITEM_NOT_FOUND 0x0000100DUL
#define HMERR_INDEX_NOT_FOUND 0x00002001UL
#define HMERR_CONTENT_NOT_FOUND 0x00002002UL
#define HMERR_OPEN_LIB_FILE 0x00002003UL
#define HMERR_READ_LIB_FILE 0x00002004UL
#define HMERR_CLOSE_LIB_FILE 0x00002005UL
#define HMERR_INVALID_LIB_FILE 0x00002006UL
#define HMERR_NO_MEMORY 0x00002007UL
#define HMERR_ALLOCATE_SEGMENT 0x00002008UL
#define HMERR_FREE_MEMORY 0x00002009UL
#define HMERR_PANEL_NOT_FOUND 0x00002010UL
#define HMERR_DATABASE_NOT_OPEN 0x00002011UL
#define HMERR_LOAD_DLL 0x00002013UL

/* A help table given as a resource: high word 0xFFFF, low word the id. */
#define HM_HELPTABLE_RESOURCE(id) ((PHELPTABLE)(uintptr_t)(0xFFFF0000UL | (USHORT)(id)))

#ifndef RC_INVOKED

/* A help subtable in memory: the number of words per entry, then the
   entries (control id, panel id, ...), ended by a 0 word. */
typedef USHORT HELPSUBTABLE;
typedef HELPSUBTABLE* PHELPSUBTABLE;

/* A help table in memory: one entry per window, ended by an entry whose
   window id is 0. */
typedef struct _HELPTABLE {
    USHORT idAppWindow;
    PHELPSUBTABLE phstHelpSubTable;
    USHORT idExtPanel;
} HELPTABLE;
typedef HELPTABLE* PHELPTABLE;

typedef struct _HELPINIT {
    ULONG cb;
    ULONG ulReturnCode;
    PSZ pszTutorialName;
    PHELPTABLE phtHelpTable; /* a pointer, or HM_HELPTABLE_RESOURCE(id) */
    HMODULE hmodHelpTableModule;
    HMODULE hmodAccelActionBarModule;
    ULONG idAccelTable;
    ULONG idActionBar;
    PSZ pszHelpWindowTitle;
    ULONG fShowPanelId;
    PSZ pszHelpLibraryName; /* one or more file names, separated by blanks */
} HELPINIT;
typedef HELPINIT* PHELPINIT;

OS2_BEGIN_DECLS
HWND APIENTRY WinCreateHelpInstance(HAB hab, PHELPINIT phinitHMInitStructure);
BOOL APIENTRY WinDestroyHelpInstance(HWND hwndHelpInstance);
BOOL APIENTRY WinAssociateHelpInstance(HWND hwndHelpInstance, HWND hwndApp);
HWND APIENTRY WinQueryHelpInstance(HWND hwndApp);
OS2_END_DECLS

#endif /* RC_INVOKED */

#endif
