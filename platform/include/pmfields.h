/* Entry fields, list boxes and combo boxes: styles, messages and
   notifications. Plain numbers so that the resource compiler can read
   them. */
#ifndef QUILLON_PMFIELDS_H
#define QUILLON_PMFIELDS_H

/* Entry field styles */
#define ES_LEFT 0x00000000
#define ES_CENTER 0x00000001
#define ES_RIGHT 0x00000002
#define ES_AUTOSCROLL 0x00000004
#define ES_MARGIN 0x00000008
#define ES_AUTOTAB 0x00000010
#define ES_READONLY 0x00000020
#define ES_COMMAND 0x00000040
#define ES_UNREADABLE 0x00000080
#define ES_AUTOSIZE 0x00000200

/* Entry field messages */
#define EM_QUERYCHANGED 0x0140
#define EM_QUERYSEL 0x0141
#define EM_SETSEL 0x0142
#define EM_SETTEXTLIMIT 0x0143
#define EM_CUT 0x0144
#define EM_COPY 0x0145
#define EM_CLEAR 0x0146
#define EM_PASTE 0x0147
#define EM_QUERYFIRSTCHAR 0x0148
#define EM_SETFIRSTCHAR 0x0149
#define EM_QUERYREADONLY 0x014A
#define EM_SETREADONLY 0x014B
#define EM_SETINSERTMODE 0x014C

/* Entry field notifications (WM_CONTROL) */
#define EN_SETFOCUS 0x0001
#define EN_KILLFOCUS 0x0002
#define EN_CHANGE 0x0004
#define EN_SCROLL 0x0008
#define EN_MEMERROR 0x0010
#define EN_OVERFLOW 0x0020
#define EN_INSERTMODETOGGLE 0x0040

/* List box styles */
#define LS_MULTIPLESEL 0x00000001
#define LS_OWNERDRAW 0x00000002
#define LS_NOADJUSTPOS 0x00000004
#define LS_HORZSCROLL 0x00000008
#define LS_EXTENDEDSEL 0x00000010

/* List box messages */
#define LM_QUERYITEMCOUNT 0x0160
#define LM_INSERTITEM 0x0161
#define LM_SETTOPINDEX 0x0162
#define LM_DELETEITEM 0x0163
#define LM_SELECTITEM 0x0164
#define LM_QUERYSELECTION 0x0165
#define LM_SETITEMTEXT 0x0166
#define LM_QUERYITEMTEXTLENGTH 0x0167
#define LM_QUERYITEMTEXT 0x0168
#define LM_SETITEMHANDLE 0x0169
#define LM_QUERYITEMHANDLE 0x016A
#define LM_SEARCHSTRING 0x016B
#define LM_SETITEMHEIGHT 0x016C
#define LM_QUERYTOPINDEX 0x016D
#define LM_DELETEALL 0x016E

/* Special item indices */
#define LIT_MEMERROR (-7)
#define LIT_ERROR (-3)
#define LIT_NONE (-1)
#define LIT_FIRST (-1)
#define LIT_END (-1)
#define LIT_SORTASCENDING (-2)
#define LIT_SORTDESCENDING (-3)
#define LIT_CURSOR (-4)

/* LM_SEARCHSTRING flags */
#define LSS_SUBSTRING 0x0001
#define LSS_PREFIX 0x0002
#define LSS_CASESENSITIVE 0x0004

/* List box notifications */
#define LN_SELECT 1
#define LN_SETFOCUS 2
#define LN_KILLFOCUS 3
#define LN_SCROLL 4
#define LN_ENTER 5

/* Combo box styles, messages and notifications */
#define CBS_SIMPLE 0x00000001
#define CBS_DROPDOWN 0x00000002
#define CBS_DROPDOWNLIST 0x00000004

#define CBM_SHOWLIST 0x0170
#define CBM_HILITE 0x0171
#define CBM_ISLISTSHOWING 0x0172

#define CBN_EFCHANGE 1
#define CBN_EFSCROLL 2
#define CBN_MEMERROR 3
#define CBN_LBSELECT 4
#define CBN_LBSCROLL 5
#define CBN_SHOWLIST 6
#define CBN_ENTER 7

#endif
