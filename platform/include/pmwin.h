/* Window manager: anchor blocks and queues, messages, windows and classes,
   window words, positions, focus, painting, timers, hooks, dialogs,
   presentation parameters, system values, pointers, clipboard and errors.

   Constants are plain numbers or parenthesised expressions of other
   constants, without casts: the resource compiler reads this header to
   resolve style names. */
#ifndef QUILLON_PMWIN_H
#define QUILLON_PMWIN_H

#include "os2def.h"

/* Closed by OS2_END_DECLS at the foot of the header, so a new typedef or prototype belongs between
   the two. */
OS2_BEGIN_DECLS

typedef LHANDLE HENUM;
/* HENUM, HACCEL and HPROGRAM are one underlying type, LHANDLE, so the compiler does not notice
   when one is passed in place of another. */
typedef LHANDLE HACCEL;
typedef LHANDLE HPROGRAM;
typedef ULONG ERRORID;
typedef ERRORID* PERRORID;
/* C allows a function pointer to be converted to this type and back, but a call through the wrong
   type is undefined. WinSetHook takes its procedure in this form, so a PFNQUEUEHOOK has to be cast
   on the way in and cast back before it is called. */
typedef void (*PFN)(void);  /* any procedure; cast to its real type */

/* ---- Errors ----------------------------------------------------------- */

#define PMERR_OK 0x0000
#define PMERR_INVALID_HWND 0x1001
#define PMERR_INVALID_HMQ 0x1002
#define PMERR_PARAMETER_OUT_OF_RANGE 0x1003
#define PMERR_CALL_FROM_WRONG_THREAD 0x1009
#define PMERR_RESOURCE_NOT_FOUND 0x100A
#define PMERR_INVALID_STRING_PARM 0x100B
#define PMERR_NO_MSG_QUEUE 0x100C
#define PMERR_MSG_QUEUE_ALREADY_EXISTS 0x100D
#define PMERR_INVALID_HAB 0x100E
#define PMERR_INVALID_FLAG 0x1019
#define PMERR_INVALID_HPTR 0x101B
#define PMERR_INVALID_HENUM 0x101C
#define PMERR_HOOK_NOT_FOUND 0x101E
#define PMERR_QUEUE_FULL 0x1020
#define PMERR_CLASS_NOT_FOUND 0x1021
#define PMERR_INVALID_CLASS_NAME 0x1022
#define PMERR_TIMER_NOT_FOUND 0x1023
#define PMERR_TOO_MANY_TIMERS 0x1024
#define PMERR_INVALID_TEMPLATE 0x1025
#define PMERR_CLIPBOARD_NOT_OPEN 0x1026
#define PMERR_INVALID_FORMAT 0x1027
#define PMERR_PROFILE_ERROR 0x1028
#define PMERR_NO_MEMORY 0x1029
#define PMERR_INVALID_PARAMETER 0x102A
#define PMERR_WINDOW_DESTROYED 0x102B
#define PMERR_NOT_IN_MODAL_LOOP 0x102C
/* These three codes stand out of numeric order: 0x1016 to 0x1018 belong between PMERR_INVALID_HAB
   and PMERR_INVALID_FLAG. Look through the whole list, not just its end, before choosing a number
   for a new error. */
#define PMERR_INVALID_HATOMTBL 0x1016
#define PMERR_INVALID_ATOM 0x1017
#define PMERR_INVALID_ATOM_NAME 0x1018

/* Severity in the high word of an ERRORID. */
#define SEVERITY_NOERROR 0x0000
#define SEVERITY_WARNING 0x0004
#define SEVERITY_ERROR 0x0008
#define SEVERITY_SEVERE 0x000C
#define SEVERITY_UNRECOVERABLE 0x0010
/* Keeps the low 16 bits, the part to compare with PMERR_*. For 0x00081001 it gives 0x1001,
   PMERR_INVALID_HWND. */
#define ERRORIDERROR(errid) ((errid) & 0xFFFF)
/* The shift brings the high word down to where the SEVERITY_* values lie: 0x00081001 gives 0x0008,
   SEVERITY_ERROR. */
#define ERRORIDSEV(errid) (((errid) >> 16) & 0xFFFF)

/* The block refers to its texts by offset, not by pointer, and in two steps: offaoffszMsg leads to
   an array of offsets, and each of those leads to a string. Offsets count from the start of this
   structure, so a copy of the structure alone loses the texts. */
typedef struct _ERRINFO {
    ULONG cbFixedErrInfo;
    ERRORID idError;
    ULONG cDetailLevel;
    ULONG offaoffszMsg;   /* offset of an array of message-text offsets */
    ULONG offBinaryData;
} ERRINFO, *PERRINFO;

/* ---- Messages ---------------------------------------------------------- */

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_OTHERWINDOWDESTROYED 0x0003
#define WM_ENABLE 0x0004
#define WM_SHOW 0x0005
#define WM_MOVE 0x0006
#define WM_SIZE 0x0007
#define WM_ADJUSTWINDOWPOS 0x0008
#define WM_CALCVALIDRECTS 0x0009
#define WM_SETWINDOWPARAMS 0x000A
#define WM_QUERYWINDOWPARAMS 0x000B
#define WM_HITTEST 0x000C
#define WM_ACTIVATE 0x000D
#define WM_SETFOCUS 0x000F
#define WM_SETSELECTION 0x0010
#define WM_COMMAND 0x0020
#define WM_SYSCOMMAND 0x0021
#define WM_HELP 0x0022
#define WM_PAINT 0x0023
#define WM_TIMER 0x0024
#define WM_SEM1 0x0025
#define WM_SEM2 0x0026
#define WM_SEM3 0x0027
#define WM_SEM4 0x0028
#define WM_CLOSE 0x0029
/* WinGetMsg answers FALSE when it takes this message, which is what ends the usual
   get-and-dispatch loop. */
#define WM_QUIT 0x002A
#define WM_SYSCOLORCHANGE 0x002B
#define WM_SYSVALUECHANGED 0x002D
#define WM_PRESPARAMCHANGED 0x002F
#define WM_CONTROL 0x0030
#define WM_VSCROLL 0x0031
#define WM_HSCROLL 0x0032
#define WM_INITMENU 0x0033
#define WM_MENUSELECT 0x0034
#define WM_MENUEND 0x0035
#define WM_DRAWITEM 0x0036
#define WM_MEASUREITEM 0x0037
#define WM_CONTROLPOINTER 0x0038
#define WM_QUERYDLGCODE 0x003A
#define WM_INITDLG 0x003B
#define WM_SUBSTITUTESTRING 0x003C
#define WM_MATCHMNEMONIC 0x003D
#define WM_SAVEAPPLICATION 0x003E
#define WM_FLASHWINDOW 0x0040
#define WM_FORMATFRAME 0x0041
#define WM_UPDATEFRAME 0x0042
#define WM_FOCUSCHANGE 0x0043
#define WM_SETBORDERSIZE 0x0044
#define WM_TRACKFRAME 0x0045
#define WM_MINMAXFRAME 0x0046
#define WM_SETICON 0x0047
#define WM_QUERYICON 0x0048
#define WM_SETACCELTABLE 0x0049
#define WM_QUERYACCELTABLE 0x004A
#define WM_TRANSLATEACCEL 0x004B
#define WM_QUERYTRACKINFO 0x004C
#define WM_QUERYBORDERSIZE 0x004D
#define WM_NEXTMENU 0x004E
#define WM_ERASEBACKGROUND 0x004F
#define WM_QUERYFRAMEINFO 0x0050
#define WM_QUERYFOCUSCHAIN 0x0051
#define WM_OWNERPOSCHANGE 0x0052
#define WM_CALCFRAMERECT 0x0053
#define WM_WINDOWPOSCHANGED 0x0055
#define WM_ADJUSTFRAMEPOS 0x0056
#define WM_QUERYFRAMECTLCOUNT 0x0059
#define WM_QUERYHELPINFO 0x005B
#define WM_SETHELPINFO 0x005C
#define WM_ERROR 0x005D
#define WM_RENDERFMT 0x0060
#define WM_RENDERALLFMTS 0x0061
#define WM_DESTROYCLIPBOARD 0x0062
/* WM_MOUSEFIRST and WM_MOUSELAST are the inclusive ends of a filter range, 0x0070 to 0x0079, for
   WinGetMsg and WinPeekMsg. They are not messages of their own: the first shares its value with
   WM_MOUSEMOVE, the last with WM_BUTTON3DBLCLK. */
#define WM_MOUSEFIRST 0x0070
#define WM_MOUSEMOVE 0x0070
/* The range from here to WM_BUTTONCLICKLAST leaves out WM_MOUSEMOVE. Each button has three values
   in the order down, up, double click, so the down message of button n is 0x0071 + 3 * (n - 1);
   button 3 gives 0x0077. */
#define WM_BUTTONCLICKFIRST 0x0071
#define WM_BUTTON1DOWN 0x0071
#define WM_BUTTON1UP 0x0072
#define WM_BUTTON1DBLCLK 0x0073
#define WM_BUTTON2DOWN 0x0074
#define WM_BUTTON2UP 0x0075
#define WM_BUTTON2DBLCLK 0x0076
#define WM_BUTTON3DOWN 0x0077
#define WM_BUTTON3UP 0x0078
#define WM_BUTTON3DBLCLK 0x0079
#define WM_BUTTONCLICKLAST 0x0079
#define WM_MOUSELAST 0x0079
/* Lies directly above WM_MOUSELAST, so a mouse filter that runs one too far also takes keystrokes. */
#define WM_CHAR 0x007A
#define WM_VIOCHAR 0x007B
#define WM_QUERYCONVERTPOS 0x00B0
#define WM_MSGBOXINIT 0x010E
#define WM_MSGBOXDISMISS 0x010F
/* A second mouse range, far from the first. One filter reaching from WM_MOUSEFIRST to
   WM_EXTMOUSELAST would also take in WM_CHAR and whatever else lies between 0x0079 and 0x0410. */
#define WM_EXTMOUSEFIRST 0x0410
#define WM_CHORD 0x0410
#define WM_BUTTON1MOTIONSTART 0x0411
#define WM_BUTTON1MOTIONEND 0x0412
#define WM_BUTTON1CLICK 0x0413
#define WM_BUTTON2MOTIONSTART 0x0414
#define WM_BUTTON2MOTIONEND 0x0415
#define WM_BUTTON2CLICK 0x0416
#define WM_BUTTON3MOTIONSTART 0x0417
#define WM_BUTTON3MOTIONEND 0x0418
#define WM_BUTTON3CLICK 0x0419
#define WM_EXTMOUSELAST 0x0419
/* The drag, select and open messages start at 0x0420, beyond WM_EXTMOUSELAST, so a filter on the
   extended mouse range does not return them. */
#define WM_BEGINDRAG 0x0420
#define WM_ENDDRAG 0x0421
#define WM_SINGLESELECT 0x0422
#define WM_OPEN 0x0423
#define WM_CONTEXTMENU 0x0424
#define WM_CONTEXTHELP 0x0425
#define WM_TEXTEDIT 0x0426
#define WM_BEGINSELECT 0x0427
#define WM_ENDSELECT 0x0428
/* Private messages are numbered from here upwards, as WM_USER + n. The values below belong to the
   system. */
#define WM_USER 0x1000

/* WM_COMMAND sources (low word of mp2). */
#define CMDSRC_OTHER 0
#define CMDSRC_PUSHBUTTON 1
#define CMDSRC_MENU 2
#define CMDSRC_ACCELERATOR 3
#define CMDSRC_FONTDLG 4
#define CMDSRC_FILEDLG 5

/* WM_SYSCOMMAND codes. */
#define SC_SIZE 0x8000
#define SC_MOVE 0x8001
#define SC_MINIMIZE 0x8002
#define SC_MAXIMIZE 0x8003
#define SC_CLOSE 0x8004
#define SC_NEXT 0x8005
#define SC_APPMENU 0x8006
#define SC_SYSMENU 0x8007
#define SC_RESTORE 0x8008
#define SC_NEXTFRAME 0x8009
/* The numbers are hexadecimal and skip here: 0x8009 is followed by 0x8010, not 0x800A. Do not step
   through the SC_* codes by adding one. */
#define SC_NEXTWINDOW 0x8010
#define SC_TASKMANAGER 0x8011
#define SC_HIDE 0x802A

/* WM_HITTEST answers. */
#define HT_NORMAL 0
/* The parentheses keep the minus sign with its number when the macro stands inside a larger
   expression. */
#define HT_TRANSPARENT (-1)
#define HT_DISCARD (-2)
#define HT_ERROR (-3)

/* ---- Messages and queues ---------------------------------------------- */

typedef struct _QMSG {
    /* The record carries the time and the pointer position of the message along with its
       parameters. Code that handles a message late should use these values, as the pointer may
       have moved since. */
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    ULONG time;
    POINTL ptl;
    ULONG reserved;
} QMSG, *PQMSG;

/* WinPeekMsg */
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

/* WinQueryQueueStatus */
#define QS_KEY 0x0001
#define QS_MOUSEBUTTON 0x0002
#define QS_MOUSEMOVE 0x0004
/* The union of QS_MOUSEBUTTON (0x0002) and QS_MOUSEMOVE (0x0004). Testing with & is true when
   either bit is set. */
#define QS_MOUSE 0x0006
#define QS_TIMER 0x0008
#define QS_PAINT 0x0010
#define QS_POSTMSG 0x0020
#define QS_SEM1 0x0040
#define QS_SEM2 0x0080
#define QS_SEM3 0x0100
#define QS_SEM4 0x0200
#define QS_SENDMSG 0x0400

/* WinBroadcastMsg */
#define BMSG_POST 0x0000
/* BMSG_POST is zero and cannot be tested with &. Posting to windows is what remains when neither
   BMSG_SEND nor BMSG_POSTQUEUE is set. */
#define BMSG_SEND 0x0001
#define BMSG_POSTQUEUE 0x0002
#define BMSG_DESCENDANTS 0x0004
#define BMSG_FRAMEONLY 0x0008

/* The smallest queue WinCreateMsgQueue makes, whatever it is asked. */
#define MQ_MINIMUM_SIZE 32

/* The first call of a thread that uses the window manager. The order is WinInitialize,
   WinCreateMsgQueue, the windows and their message loop, WinDestroyMsgQueue, and WinTerminate
   last. */
HAB APIENTRY WinInitialize(ULONG flOptions);
BOOL APIENTRY WinTerminate(HAB hab);
HAB APIENTRY WinQueryAnchorBlock(HWND hwnd);
/* A small cmsg is raised to MQ_MINIMUM_SIZE, so asking for 10 gives room for 32 messages. */
HMQ APIENTRY WinCreateMsgQueue(HAB hab, LONG cmsg);
BOOL APIENTRY WinDestroyMsgQueue(HMQ hmq);
/* fCancelAlways FALSE cancels the shutdown in progress; TRUE keeps the
   queue out of every later shutdown. */
BOOL APIENTRY WinCancelShutdown(HMQ hmq, BOOL fCancelAlways);

/* Waits until a message is there. A NULLHANDLE window and a message range of 0 to 0 filter nothing
   out. FALSE stands for WM_QUIT, so a loop with a narrow filter needs its own way to end. */
BOOL APIENTRY WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast);
/* Returns at once, with FALSE when nothing matches. With PM_NOREMOVE the message stays queued, and
   the next call finds the same one again. */
BOOL APIENTRY WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast,
                         ULONG fl);
BOOL APIENTRY WinWaitMsg(HAB hab, ULONG msgFilterFirst, ULONG msgFilterLast);
MRESULT APIENTRY WinDispatchMsg(HAB hab, PQMSG pqmsg);
/* Returns once the message is queued, before it is handled. Memory that mp1 or mp2 points to must
   therefore outlive the caller, which rules out local variables. A FALSE answer means that the
   message will not arrive, so whatever was allocated for it is still the sender's to free. */
BOOL APIENTRY WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL APIENTRY WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2);
/* Returns only after the window procedure has answered, so pointers to the caller's local
   variables are valid in mp1 and mp2. The procedure can run other code and send messages back, so
   the caller's state must be consistent before the call. */
MRESULT APIENTRY WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL APIENTRY WinBroadcastMsg(HWND hwndParent, ULONG msg, MPARAM mp1, MPARAM mp2, ULONG rgf);
BOOL APIENTRY WinInSendMsg(HAB hab);
ULONG APIENTRY WinQueryMsgTime(HAB hab);
BOOL APIENTRY WinQueryMsgPos(HAB hab, PPOINTL pptl);
ULONG APIENTRY WinGetCurrentTime(HAB hab);
ULONG APIENTRY WinQueryQueueStatus(HWND hwndDesktop);

/* The value packs severity and code together. Pass it through ERRORIDERROR before comparing it
   with a PMERR_* number: 0x00081001 is not equal to PMERR_INVALID_HWND, though its low word is. */
ERRORID APIENTRY WinGetLastError(HAB hab);
/* The block it answers is given back with WinFreeErrorInfo, not with the C library's free. */
PERRINFO APIENTRY WinGetErrorInfo(HAB hab);
BOOL APIENTRY WinFreeErrorInfo(PERRINFO perrinfo);

/* ---- Hooks ------------------------------------------------------------- */

#define HK_SENDMSG 0
#define HK_INPUT 1
#define HK_MSGFILTER 2
#define HK_JOURNALRECORD 3
#define HK_JOURNALPLAYBACK 4
#define HK_HELP 5

/* Message-filter codes: which modal loop calls the HK_MSGFILTER hook. */
#define MSGF_DIALOGBOX 1
#define MSGF_MESSAGEBOX 2
#define MSGF_TRACK 8
#define MSGF_DRAG 0x0010

/* HK_INPUT and HK_MSGFILTER hooks have this form; TRUE discards the
   message. For HK_INPUT, fs is PM_REMOVE or PM_NOREMOVE; for
   HK_MSGFILTER it is the MSGF_* code. */
typedef BOOL (*PFNQUEUEHOOK)(HAB hab, PQMSG pqmsg, ULONG fs);

#define HMQ_CURRENT 1
/* hmq NULLHANDLE or HMQ_CURRENT: the calling thread's queue. */
BOOL APIENTRY WinSetHook(HAB hab, HMQ hmq, LONG iHook, PFN pfnHook, HMODULE hmod);
/* The hook is found by its arguments, so pass the same queue, hook kind, procedure and module that
   WinSetHook was given. */
BOOL APIENTRY WinReleaseHook(HAB hab, HMQ hmq, LONG iHook, PFN pfnHook, HMODULE hmod);
/* For modal loops a program runs itself: call it on each message before dispatching it, and skip
   the message when the answer is TRUE. */
BOOL APIENTRY WinCallMsgFilter(HAB hab, PQMSG pqmsg, ULONG msgf);

/* ---- Windows ----------------------------------------------------------- */

#define HWND_DESKTOP 1
#define HWND_OBJECT 2
#define HWND_TOP 3
#define HWND_BOTTOM 4
#define HWND_THREADCAPTURE 5

/* Window styles (the low word belongs to the class). */
#define WS_VISIBLE 0x80000000UL
#define WS_DISABLED 0x40000000UL
#define WS_CLIPCHILDREN 0x20000000UL
#define WS_CLIPSIBLINGS 0x10000000UL
#define WS_PARENTCLIP 0x08000000UL
#define WS_SAVEBITS 0x04000000UL
#define WS_SYNCPAINT 0x02000000UL
#define WS_MINIMIZED 0x01000000UL
#define WS_MAXIMIZED 0x00800000UL
#define WS_ANIMATE 0x00400000UL
/* The lowest bit above the class's half of the style word. Class styles must fit in 16 bits, or
   they would switch on WS_GROUP and its neighbours. */
#define WS_GROUP 0x00010000UL
#define WS_TABSTOP 0x00020000UL
#define WS_MULTISELECT 0x00040000UL

/* Class styles. */
#define CS_MOVENOTIFY 0x00000001UL
/* A class without this style has only the newly uncovered part repainted when a window grows. One
   whose drawing depends on the window size, such as centred text, needs it. */
#define CS_SIZEREDRAW 0x00000004UL
#define CS_HITTEST 0x00000008UL
#define CS_PUBLIC 0x00000010UL
#define CS_FRAME 0x00000020UL
/* From here to CS_SYNCPAINT each value equals that of the WS_* style with the same ending, such as
   0x20000000 for WS_CLIPCHILDREN. The bits can thus be carried from class to window style
   unshifted; change both lists together. */
#define CS_CLIPCHILDREN 0x20000000UL
#define CS_CLIPSIBLINGS 0x10000000UL
#define CS_PARENTCLIP 0x08000000UL
#define CS_SAVEBITS 0x04000000UL
#define CS_SYNCPAINT 0x02000000UL

/* Public classes. */
#define WC_FRAME "#1"
/* Class names here are strings, not numbers cast to pointers. Compare them by content, as two uses
   of the same literal need not have the same address. */
#define WC_COMBOBOX "#2"
#define WC_BUTTON "#3"
#define WC_MENU "#4"
#define WC_STATIC "#5"
#define WC_ENTRYFIELD "#6"
#define WC_LISTBOX "#7"
#define WC_SCROLLBAR "#8"
#define WC_TITLEBAR "#9"
#define WC_MLE "#10"
#define WC_SPINBUTTON "#32"
#define WC_CONTAINER "#37"
#define WC_SLIDER "#38"
#define WC_VALUESET "#39"
#define WC_NOTEBOOK "#40"

/* A class built on top of another reads the base's procedure and cbWindowData from here. It
   registers with at least that many window bytes and puts its own after them, or it would
   overwrite the base's data. */
typedef struct _CLASSINFO {
    ULONG flClassStyle;
    PFNWP pfnWindowProc;
    ULONG cbWindowData;
} CLASSINFO, *PCLASSINFO;

/* mp2 of WM_CREATE. */
typedef struct _CREATESTRUCT {
    /* The fields run exactly opposite to the parameters of WinCreateWindow, from pPresParams back
       to hwndParent. Height therefore comes before width and y before x, which matters to an
       initializer that goes by position. */
    PVOID pPresParams;
    PVOID pCtlData;
    ULONG id;
    HWND hwndInsertBehind;
    HWND hwndOwner;
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    ULONG flStyle;
    PSZ pszText;
    PSZ pszClass;
    HWND hwndParent;
} CREATESTRUCT, *PCREATESTRUCT;

/* WM_SETWINDOWPARAMS / WM_QUERYWINDOWPARAMS */
typedef struct _WNDPARAMS {
    ULONG fsStatus;
    /* On a query this is the room in the buffer at pszText. Ask with WPM_CCHTEXT first to learn
       how much is needed. */
    ULONG cchText;
    PSZ pszText;
    ULONG cbPresParams;
    PVOID pPresParams;
    ULONG cbCtlData;
    PVOID pCtlData;
} WNDPARAMS, *PWNDPARAMS;

/* The WPM_* bits go into fsStatus and tell which members of WNDPARAMS take part; the others are
   not to be relied on. */
#define WPM_TEXT 0x0001
#define WPM_CTLDATA 0x0002
#define WPM_PRESPARAMS 0x0004
#define WPM_CCHTEXT 0x0008
#define WPM_CBCTLDATA 0x0010
#define WPM_CBPRESPARAMS 0x0020

/* cbWindowData reserves the bytes reached by window word indices 0 and up. A class that keeps a
   pointer at QWP_USER must ask for at least sizeof(PVOID), which is 8 in a 64-bit program and not
   4. */
BOOL APIENTRY WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData);
BOOL APIENTRY WinQueryClassInfo(HAB hab, PCSZ pszClassName, PCLASSINFO pClassInfo);
LONG APIENTRY WinQueryClassName(HWND hwnd, LONG cchMax, PCHAR pch);
/* Answers the procedure that was in place before. Keep it and call it for messages the new one
   does not handle, since it holds the window's original behaviour. */
PFNWP APIENTRY WinSubclassWindow(HWND hwnd, PFNWP pfnwp);

/* WM_CREATE reaches the window procedure before this call returns. The procedure must use the
   handle it is passed, not a variable that is to receive the result. */
HWND APIENTRY WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y,
                              LONG cx, LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id, PVOID pCtlData,
                              PVOID pPresParams);
/* The window's children are destroyed with it, so their handles must not be used afterwards
   either. */
BOOL APIENTRY WinDestroyWindow(HWND hwnd);
MRESULT APIENTRY WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

HWND APIENTRY WinQueryDesktopWindow(HAB hab, HDC hdc);
HWND APIENTRY WinQueryObjectWindow(HWND hwndDesktop);
BOOL APIENTRY WinQueryWindowProcess(HWND hwnd, PID* ppid, TID* ptid);

/* Window words: indices 0 and up are the class's bytes; the negative ones
   are the window manager's own. Pointer-sized values go through
   WinQueryWindowPtr/WinSetWindowPtr. */
#define QWS_USER 0
/* The three USER names mean the same offset in different widths, not three separate slots. A ULONG
   written here overwrites part of a pointer stored at QWP_USER. */
#define QWL_USER 0
#define QWP_USER 0
/* The prefix tells the accessor: QWS_ goes with the UShort calls, QWL_ with ULong and QWP_ with
   Ptr. */
#define QWS_ID (-1)
#define QWL_STYLE (-2)
#define QWP_PFNWP (-3)
#define QWL_HMQ (-4)
#define QWL_RESERVED (-5)

/* Frame window words. */
#define QWS_FLAGS 8
/* The QWS_* frame words are two bytes each and lie side by side from 8 to 23. A ULong access to
   one of them would also touch its neighbour. */
#define QWS_RESULT 10
#define QWS_XRESTORE 12
#define QWS_YRESTORE 14
#define QWS_CXRESTORE 16
#define QWS_CYRESTORE 18
#define QWS_XMINIMIZE 20
#define QWS_YMINIMIZE 22
/* The offsets step by 8 from here on, 24, 32, 40 and 48, so each slot has room for a pointer-sized
   value in spite of the QWL_ prefix. */
#define QWL_HWNDFOCUSSAVE 24
#define QWL_DEFBUTTON 32
#define QWL_PSSCBLK 40
#define QWL_FRAMECTLS 48

/* An answer of 0 can be a stored zero or a failure; only the error code tells them apart. */
USHORT APIENTRY WinQueryWindowUShort(HWND hwnd, LONG index);
BOOL APIENTRY WinSetWindowUShort(HWND hwnd, LONG index, USHORT us);
ULONG APIENTRY WinQueryWindowULong(HWND hwnd, LONG index);
BOOL APIENTRY WinSetWindowULong(HWND hwnd, LONG index, ULONG ul);
PVOID APIENTRY WinQueryWindowPtr(HWND hwnd, LONG index);
BOOL APIENTRY WinSetWindowPtr(HWND hwnd, LONG index, PVOID p);
/* Sets the bits of flMask in the 32-bit word to those of flData. */
BOOL APIENTRY WinSetWindowBits(HWND hwnd, LONG index, ULONG flData, ULONG flMask);

/* ---- Relations --------------------------------------------------------- */

#define QW_NEXT 0
#define QW_PREV 1
#define QW_TOP 2
#define QW_BOTTOM 3
#define QW_OWNER 4
#define QW_PARENT 5
#define QW_NEXTTOP 6
#define QW_PREVTOP 7
#define QW_FRAMEOWNER 8

/* WinEnumDlgItem */
#define EDI_FIRSTTABITEM 0
/* Tab items are the controls with WS_TABSTOP. A group runs from one control with WS_GROUP up to
   the next such control, so the order in which siblings were created decides both walks. */
#define EDI_LASTTABITEM 1
#define EDI_NEXTTABITEM 2
#define EDI_PREVTABITEM 3
#define EDI_FIRSTGROUPITEM 4
#define EDI_LASTGROUPITEM 5
#define EDI_NEXTGROUPITEM 6
#define EDI_PREVGROUPITEM 7

HWND APIENTRY WinQueryWindow(HWND hwnd, LONG cmd);
/* Looks at direct children only. With a frame and FID_CLIENT it finds the client window, but a
   control inside the client has to be looked up from the client. */
HWND APIENTRY WinWindowFromID(HWND hwndParent, ULONG id);
BOOL APIENTRY WinIsWindow(HAB hab, HWND hwnd);
BOOL APIENTRY WinIsChild(HWND hwnd, HWND hwndParent);
BOOL APIENTRY WinSetParent(HWND hwnd, HWND hwndNewParent, BOOL fRedraw);
BOOL APIENTRY WinSetOwner(HWND hwnd, HWND hwndNewOwner);
/* Each enumeration must be closed with WinEndEnumWindows, also when the loop over WinGetNextWindow
   is left early. NULLHANDLE from WinGetNextWindow marks the end. */
HENUM APIENTRY WinBeginEnumWindows(HWND hwnd);
HWND APIENTRY WinGetNextWindow(HENUM henum);
BOOL APIENTRY WinEndEnumWindows(HENUM henum);
/* pptl in hwnd's coordinates; fChildren TRUE looks through descendants. */
HWND APIENTRY WinWindowFromPoint(HWND hwnd, PPOINTL pptl, BOOL fChildren);
HWND APIENTRY WinEnumDlgItem(HWND hwndDlg, HWND hwnd, ULONG code);

/* ---- Positions --------------------------------------------------------- */

typedef struct _SWP {
    ULONG fl;
    /* Height precedes width and y precedes x, the reverse of the WinSetWindowPos parameters.
       Assign by name. */
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    HWND hwndInsertBehind;
    HWND hwnd;
    ULONG ulReserved1;
    ULONG ulReserved2;
} SWP, *PSWP;

/* These bits decide which arguments count: cx and cy need SWP_SIZE, x and y need SWP_MOVE, and
   hwndInsertBehind needs SWP_ZORDER. Without its bit an argument is ignored, so passing 0 there
   does no harm. */
#define SWP_SIZE 0x0001
#define SWP_MOVE 0x0002
#define SWP_ZORDER 0x0004
#define SWP_SHOW 0x0008
#define SWP_HIDE 0x0010
#define SWP_NOREDRAW 0x0020
#define SWP_NOADJUST 0x0040
#define SWP_ACTIVATE 0x0080
#define SWP_DEACTIVATE 0x0100
#define SWP_EXTSTATECHANGE 0x0200
#define SWP_MINIMIZE 0x0400
#define SWP_MAXIMIZE 0x0800
#define SWP_RESTORE 0x1000
#define SWP_FOCUSACTIVATE 0x2000
#define SWP_FOCUSDEACTIVATE 0x4000
#define SWP_NOAUTOCLOSE 0x8000

/* WM_ACTIVATE mp1 low word; WM_SETFOCUS mp2 low word. */
BOOL APIENTRY WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);
/* Takes an array of cswp entries, each naming its own window in hwnd and its own flags in fl, so
   both must be filled in for every entry. */
BOOL APIENTRY WinSetMultWindowPos(HAB hab, PSWP pswp, ULONG cswp);
BOOL APIENTRY WinQueryWindowPos(HWND hwnd, PSWP pswp);
BOOL APIENTRY WinQueryWindowRect(HWND hwnd, PRECTL prclDest);
/* cwpt counts points, not bytes. A RECTL is laid out as two points, so a rectangle is mapped by
   casting its address and passing 2. */
BOOL APIENTRY WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL prgptl, LONG cwpt);
/* fClient TRUE: prcl holds the frame rectangle and becomes the client's;
   FALSE the other way round. */
BOOL APIENTRY WinCalcFrameRect(HWND hwndFrame, PRECTL prcl, BOOL fClient);

/* Window positions in the user profile. */
BOOL APIENTRY WinStoreWindowPos(PCSZ pszAppName, PCSZ pszKeyName, HWND hwnd);
BOOL APIENTRY WinRestoreWindowPos(PCSZ pszAppName, PCSZ pszKeyName, HWND hwnd);

/* ---- Showing and enabling --------------------------------------------- */

BOOL APIENTRY WinShowWindow(HWND hwnd, BOOL fShow);
BOOL APIENTRY WinEnableWindow(HWND hwnd, BOOL fEnable);
BOOL APIENTRY WinIsWindowVisible(HWND hwnd);
BOOL APIENTRY WinIsWindowEnabled(HWND hwnd);
/* WinIsWindowVisible goes by the visible style of the window and its parents, even when other
   windows cover it. This one asks whether some part can actually be seen, so it is the test for
   skipping needless drawing. */
BOOL APIENTRY WinIsWindowShowing(HWND hwnd);

/* ---- Text and presentation parameters --------------------------------- */

BOOL APIENTRY WinSetWindowText(HWND hwnd, PCSZ pszText);
/* The buffer size includes the terminating NUL, while WinQueryWindowTextLength does not count it.
   For the text "Open" the length is 4 and the buffer needs 5; a smaller one gets the text cut
   short. */
LONG APIENTRY WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCHAR pchBuffer);
LONG APIENTRY WinQueryWindowTextLength(HWND hwnd);

typedef struct _PARAM {
    ULONG id;
    ULONG cb;
    /* Declared with one byte but really cb bytes long, so sizeof(PARAM) is not the step to the
       next entry. With 4-byte ULONGs and cb 7, the next entry starts 15 bytes on, and need not be
       aligned. */
    BYTE ab[1];
} PARAM, *PPARAM;

/* cb counts the bytes of aparam: each entry is id, cb and cb bytes. */
typedef struct _PRESPARAMS {
    ULONG cb;
    /* Only aparam[0] can be reached by index, as the entries differ in length; walk the others by
       byte offset until cb bytes are used up. A single entry holding a 4-byte colour makes cb 12:
       4 for id, 4 for its own cb and 4 for the data. */
    PARAM aparam[1];
} PRESPARAMS, *PPRESPARAMS;

#define PP_FOREGROUNDCOLOR 1L
/* Each *INDEX parameter is numbered one above the colour it belongs to, which suits the id1 and
   id2 pair of WinQueryPresParam. Whether the colour itself is odd or even varies: 1 here, but 18
   for PP_ACTIVECOLOR. */
#define PP_FOREGROUNDCOLORINDEX 2L
#define PP_BACKGROUNDCOLOR 3L
#define PP_BACKGROUNDCOLORINDEX 4L
#define PP_HILITEFOREGROUNDCOLOR 5L
#define PP_HILITEFOREGROUNDCOLORINDEX 6L
#define PP_HILITEBACKGROUNDCOLOR 7L
#define PP_HILITEBACKGROUNDCOLORINDEX 8L
#define PP_DISABLEDFOREGROUNDCOLOR 9L
#define PP_DISABLEDFOREGROUNDCOLORINDEX 10L
#define PP_DISABLEDBACKGROUNDCOLOR 11L
#define PP_DISABLEDBACKGROUNDCOLORINDEX 12L
#define PP_BORDERCOLOR 13L
#define PP_BORDERCOLORINDEX 14L
/* The value is a string with the point size first, a dot, and then the face name, as in "10.Helv".
   Its cb includes the terminating NUL. */
#define PP_FONTNAMESIZE 15L
#define PP_FONTHANDLE 16L
#define PP_RESERVED 17L
#define PP_ACTIVECOLOR 18L
#define PP_ACTIVECOLORINDEX 19L
#define PP_INACTIVECOLOR 20L
#define PP_INACTIVECOLORINDEX 21L
#define PP_ACTIVETEXTFGNDCOLOR 22L
#define PP_ACTIVETEXTFGNDCOLORINDEX 23L
#define PP_ACTIVETEXTBGNDCOLOR 24L
#define PP_ACTIVETEXTBGNDCOLORINDEX 25L
#define PP_INACTIVETEXTFGNDCOLOR 26L
#define PP_INACTIVETEXTFGNDCOLORINDEX 27L
#define PP_INACTIVETEXTBGNDCOLOR 28L
#define PP_INACTIVETEXTBGNDCOLORINDEX 29L
#define PP_SHADOW 30L
#define PP_MENUFOREGROUNDCOLOR 31L
#define PP_MENUFOREGROUNDCOLORINDEX 32L
#define PP_MENUBACKGROUNDCOLOR 33L
#define PP_MENUBACKGROUNDCOLORINDEX 34L
#define PP_MENUHILITEFGNDCOLOR 35L
#define PP_MENUHILITEFGNDCOLORINDEX 36L
#define PP_MENUHILITEBGNDCOLOR 37L
#define PP_MENUHILITEBGNDCOLORINDEX 38L
#define PP_MENUDISABLEDFGNDCOLOR 39L
#define PP_MENUDISABLEDFGNDCOLORINDEX 40L
#define PP_MENUDISABLEDBGNDCOLOR 41L
#define PP_MENUDISABLEDBGNDCOLORINDEX 42L
#define PP_USER 0x8000L

/* WinQueryPresParam */
#define QPF_NOINHERIT 0x0001
#define QPF_ID1COLORINDEX 0x0002
/* Says that id2 names a colour index and that the answer is wanted as RGB, so the caller need not
   care which of the two ids was found. */
#define QPF_ID2COLORINDEX 0x0004
#define QPF_PURERGBCOLOR 0x0008
/* The union of the four flags above, 1 + 2 + 4 + 8. A new QPF_* flag has to be added here as well. */
#define QPF_VALIDFLAGS 0x000F

BOOL APIENTRY WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, PVOID pbParam);
/* The first of id1 and id2 found on the window (or, without
   QPF_NOINHERIT, on its owners); *pulId receives which. Answers the
   bytes copied, 0 when neither is set. */
ULONG APIENTRY WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, PULONG pulId, ULONG cbBuf, PVOID pbBuf,
                                 ULONG fs);
BOOL APIENTRY WinRemovePresParam(HWND hwnd, ULONG id);

/* ---- Focus, activation, capture --------------------------------------- */

#define FC_NOSETFOCUS 0x0001
/* Another name for the same bit, as is FC_NOBRINGTOPFIRSTWINDOW for FC_NOLOSEFOCUS. Neither effect
   of such a pair can be asked for alone. */
#define FC_NOBRINGTOTOP FC_NOSETFOCUS
#define FC_NOLOSEFOCUS 0x0002
#define FC_NOBRINGTOPFIRSTWINDOW FC_NOLOSEFOCUS
#define FC_NOSETACTIVE 0x0004
#define FC_NOLOSEACTIVE 0x0008
#define FC_NOSETSELECTION 0x0010
#define FC_NOLOSESELECTION 0x0020
#define FC_QUERYTASKLIST 0x0040
#define FC_SETACTIVEFOCUS 0x0080

BOOL APIENTRY WinSetFocus(HWND hwndDesktop, HWND hwndSetFocus);
HWND APIENTRY WinQueryFocus(HWND hwndDesktop);
BOOL APIENTRY WinFocusChange(HWND hwndDesktop, HWND hwndSetFocus, ULONG flFocusChange);
BOOL APIENTRY WinSetActiveWindow(HWND hwndDesktop, HWND hwnd);
HWND APIENTRY WinQueryActiveWindow(HWND hwndDesktop);
/* Passing NULLHANDLE as hwnd gives the capture up. Do so on every way out of a drag, or mouse
   messages keep going to the one window. */
BOOL APIENTRY WinSetCapture(HWND hwndDesktop, HWND hwnd);
HWND APIENTRY WinQueryCapture(HWND hwndDesktop);

/* ---- Painting ---------------------------------------------------------- */

HPS APIENTRY WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint);
/* Completes WinBeginPaint. A WM_PAINT handler needs the pair even when it draws nothing, since
   that is what marks the area as painted; otherwise WM_PAINT keeps coming back. */
BOOL APIENTRY WinEndPaint(HPS hps);
HPS APIENTRY WinGetPS(HWND hwnd);
HPS APIENTRY WinGetScreenPS(HWND hwndDesktop);
/* Gives back what WinGetPS or WinGetScreenPS answered. A presentation space from WinBeginPaint
   goes to WinEndPaint instead. */
BOOL APIENTRY WinReleasePS(HPS hps);
/* A NULL prcl stands for the whole window. The call only records the area as needing paint;
   WinUpdateWindow is there for when the drawing cannot wait for the message loop. */
BOOL APIENTRY WinInvalidateRect(HWND hwnd, PRECTL prcl, BOOL fIncludeChildren);
BOOL APIENTRY WinInvalidateRegion(HWND hwnd, HRGN hrgn, BOOL fIncludeChildren);
BOOL APIENTRY WinValidateRect(HWND hwnd, PRECTL prcl, BOOL fIncludeChildren);
BOOL APIENTRY WinQueryUpdateRect(HWND hwnd, PRECTL prcl);
BOOL APIENTRY WinUpdateWindow(HWND hwnd);
BOOL APIENTRY WinEnableWindowUpdate(HWND hwnd, BOOL fEnable);
BOOL APIENTRY WinLockWindowUpdate(HWND hwndDesktop, HWND hwndLockUpdate);

#define SW_SCROLLCHILDREN 0x0001
#define SW_INVALIDATERGN 0x0002
/* Moves the existing pixels and leaves a strip uncovered. With SW_INVALIDATERGN that strip is
   repainted through WM_PAINT; without it the caller must draw the area reported in hrgnUpdate or
   prclUpdate. */
LONG APIENTRY WinScrollWindow(HWND hwnd, LONG dx, LONG dy, PRECTL prclScroll, PRECTL prclClip, HRGN hrgnUpdate,
                              PRECTL prclUpdate, ULONG rgfsw);

/* ---- Timers ------------------------------------------------------------ */

#define TID_USERMAX 0x7FFF
/* Ids above TID_USERMAX are the system's own. A program that starts a timer with one of these
   would clash with the cursor, scroll or flash timer. */
#define TID_CURSOR 0xFFFF
#define TID_SCROLL 0xFFFE
#define TID_FLASHWINDOW 0xFFFD

ULONG APIENTRY WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout);
BOOL APIENTRY WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer);

/* ---- Keyboard ---------------------------------------------------------- */

/* WM_CHAR mp1: flags (low word), repeat count, scan code;
   mp2: character (low word), virtual key (high word). */
#define KC_NONE 0x0000
/* The flags tell which halves of mp2 are valid: the character only with KC_CHAR, the virtual key
   only with KC_VIRTUALKEY. Check the flag before reading the value. */
#define KC_CHAR 0x0001
#define KC_VIRTUALKEY 0x0002
#define KC_SCANCODE 0x0004
#define KC_SHIFT 0x0008
#define KC_CTRL 0x0010
#define KC_ALT 0x0020
/* A key press and its release both arrive as WM_CHAR. A handler that does not look at this bit
   acts twice for each stroke. */
#define KC_KEYUP 0x0040
#define KC_PREVDOWN 0x0080
#define KC_LONEKEY 0x0100
#define KC_DEADKEY 0x0200
#define KC_COMPOSITE 0x0400
#define KC_INVALIDCOMP 0x0800
#define KC_TOGGLE 0x1000
#define KC_INVALIDCHAR 0x2000

#define VK_BUTTON1 0x01
#define VK_BUTTON2 0x02
#define VK_BUTTON3 0x03
#define VK_BREAK 0x04
#define VK_BACKSPACE 0x05
#define VK_TAB 0x06
#define VK_BACKTAB 0x07
#define VK_NEWLINE 0x08
#define VK_SHIFT 0x09
#define VK_CTRL 0x0A
#define VK_ALT 0x0B
#define VK_ALTGRAF 0x0C
#define VK_PAUSE 0x0D
#define VK_CAPSLOCK 0x0E
#define VK_ESC 0x0F
/* Virtual keys are not character codes. The space bar is 0x10 here, while 0x20, the ASCII space,
   is VK_F1, so mixing up the two halves of mp2 turns one into the other. */
#define VK_SPACE 0x10
#define VK_PAGEUP 0x11
#define VK_PAGEDOWN 0x12
#define VK_END 0x13
#define VK_HOME 0x14
#define VK_LEFT 0x15
#define VK_UP 0x16
#define VK_RIGHT 0x17
#define VK_DOWN 0x18
#define VK_PRINTSCRN 0x19
#define VK_INSERT 0x1A
#define VK_DELETE 0x1B
#define VK_SCRLLOCK 0x1C
#define VK_NUMLOCK 0x1D
#define VK_ENTER 0x1E
#define VK_SYSRQ 0x1F
/* VK_F1 to VK_F12 are consecutive, so a function key's number is vk - VK_F1 + 1: for VK_F10 that
   is 0x29 - 0x20 + 1 = 10. */
#define VK_F1 0x20
#define VK_F2 0x21
#define VK_F3 0x22
#define VK_F4 0x23
#define VK_F5 0x24
#define VK_F6 0x25
#define VK_F7 0x26
#define VK_F8 0x27
#define VK_F9 0x28
#define VK_F10 0x29
#define VK_F11 0x2A
#define VK_F12 0x2B
/* The same value as VK_F10, so a switch with a case for each does not compile. */
#define VK_MENU VK_F10
#define VK_ENDDRAG 0x38

/* WM_QUERYDLGCODE answers. */
#define DLGC_ENTRYFIELD 0x0001
#define DLGC_BUTTON 0x0002
#define DLGC_RADIOBUTTON 0x0004
#define DLGC_STATIC 0x0008
/* The answers are bits to be combined: the default push button reports DLGC_PUSHBUTTON |
   DLGC_DEFAULT, 0x0030. */
#define DLGC_DEFAULT 0x0010
#define DLGC_PUSHBUTTON 0x0020
#define DLGC_CHECKBOX 0x0040
#define DLGC_SCROLLBAR 0x0080
#define DLGC_MENU 0x0100
#define DLGC_TABONCLICK 0x0200
#define DLGC_MLE 0x0400

/* ---- Frames ------------------------------------------------------------ */

/* Frame styles (class bits of WC_FRAME windows). */
#define FS_ICON 0x00000001UL
#define FS_ACCELTABLE 0x00000002UL
#define FS_SHELLPOSITION 0x00000004UL
#define FS_TASKLIST 0x00000008UL
#define FS_NOBYTEALIGN 0x00000010UL
#define FS_NOMOVEWITHOWNER 0x00000020UL
#define FS_SYSMODAL 0x00000040UL
/* FS_* and FCF_* number the same ideas differently: 0x80 is the dialog border here but
   FCF_HORZSCROLL among the creation flags. Never pass one set where the other is expected. */
#define FS_DLGBORDER 0x00000080UL
#define FS_BORDER 0x00000100UL
#define FS_SCREENALIGN 0x00000200UL
#define FS_MOUSEALIGN 0x00000400UL
#define FS_SIZEBORDER 0x00000800UL
#define FS_AUTOICON 0x00001000UL
/* Equals FS_ICON | FS_ACCELTABLE | FS_SHELLPOSITION | FS_TASKLIST. */
#define FS_STANDARD 0x0000000FUL

/* Frame creation flags: which frame controls WinCreateStdWindow makes. */
#define FCF_TITLEBAR 0x00000001UL
#define FCF_SYSMENU 0x00000002UL
#define FCF_MENU 0x00000004UL
#define FCF_SIZEBORDER 0x00000008UL
#define FCF_MINBUTTON 0x00000010UL
#define FCF_MAXBUTTON 0x00000020UL
/* FCF_MINBUTTON and FCF_MAXBUTTON together. To test for both, compare (flags & FCF_MINMAX) with
   FCF_MINMAX, as a nonzero result alone may mean just one. */
#define FCF_MINMAX 0x00000030UL
#define FCF_VERTSCROLL 0x00000040UL
#define FCF_HORZSCROLL 0x00000080UL
#define FCF_DLGBORDER 0x00000100UL
#define FCF_BORDER 0x00000200UL
#define FCF_SHELLPOSITION 0x00000400UL
#define FCF_TASKLIST 0x00000800UL
#define FCF_NOBYTEALIGN 0x00001000UL
#define FCF_NOMOVEWITHOWNER 0x00002000UL
#define FCF_ICON 0x00004000UL
#define FCF_ACCELTABLE 0x00008000UL
/* The same number as WS_GROUP, which is why creation flags travel in a word of their own and are
   not merged into the window style. */
#define FCF_SYSMODAL 0x00010000UL
#define FCF_SCREENALIGN 0x00020000UL
#define FCF_MOUSEALIGN 0x00040000UL
#define FCF_HIDEBUTTON 0x01000000UL
/* FCF_HIDEBUTTON combined with FCF_MAXBUTTON, so it also counts as a request for the maximize
   button. */
#define FCF_HIDEMAX 0x01000020UL
#define FCF_CLOSEBUTTON 0x04000000UL
#define FCF_AUTOICON 0x40000000UL
/* Covers the low six flags plus shell position, task list, icon and accelerator table. The menu,
   icon and accelerator bits refer to resources under idResources; a program without them clears
   0xC004, which leaves 0x0C3B. */
#define FCF_STANDARD 0x0000CC3FUL

/* Frame flags word (QWS_FLAGS). */
#define FF_FLASHWINDOW 0x0001
/* The FF_* bits share one 16-bit word. To change one, read the word, alter the bit and write it
   back, or the other states are lost. */
#define FF_ACTIVE 0x0002
#define FF_FLASHHILITE 0x0004
#define FF_OWNERHIDDEN 0x0008
#define FF_DLGDISMISSED 0x0010
#define FF_OWNERDISABLED 0x0020
#define FF_SELECTED 0x0040
#define FF_NOACTIVATESWP 0x0080

/* Frame control ids. */
#define FID_SYSMENU 0x8002
/* Child ids of the frame's own controls, to be looked up with WinWindowFromID on the frame. A
   program's own children of a frame should stay clear of 0x8002 to 0x8008. */
#define FID_TITLEBAR 0x8003
#define FID_MINMAX 0x8004
#define FID_MENU 0x8005
#define FID_VERTSCROLL 0x8006
#define FID_HORZSCROLL 0x8007
#define FID_CLIENT 0x8008

/* Scroll commands: SHORT2FROMMP(mp2) of WM_VSCROLL and WM_HSCROLL. */
#define SB_LINEUP 1
#define SB_LINEDOWN 2
/* The left and right codes repeat the up and down values. Only the message, WM_HSCROLL or
   WM_VSCROLL, tells the direction. */
#define SB_LINELEFT 1
#define SB_LINERIGHT 2
#define SB_PAGEUP 3
#define SB_PAGEDOWN 4
#define SB_PAGELEFT 3
#define SB_PAGERIGHT 4
#define SB_SLIDERTRACK 5
/* Comes once, when the slider is let go, while SB_SLIDERTRACK comes repeatedly during the drag. A
   window that is slow to draw can ignore the tracking and scroll on this code alone. */
#define SB_SLIDERPOSITION 6
#define SB_ENDSCROLL 7

/* Control data of WC_FRAME windows. */
typedef struct _FRAMECDATA {
    /* Set this to sizeof(FRAMECDATA). Adding up the member sizes can come out too small, as the
       compiler may pad after this 16-bit member. */
    USHORT cb;
    ULONG flCreateFlags;
    HMODULE hmodResources;
    USHORT idResources;
} FRAMECDATA, *PFRAMECDATA;

/* Answers the frame and stores the client in *phwndClient. The client is a child of the frame, so
   destroying the frame removes both, while destroying the client leaves the frame standing. */
HWND APIENTRY WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags, PCSZ pszClientClass,
                                 PCSZ pszTitle, ULONG flClientStyle, HMODULE hmod, ULONG idResources,
                                 PHWND phwndClient);

/* ---- Dialogs ----------------------------------------------------------- */

#define DID_OK 1
/* DID_OK and DID_CANCEL have the same numbers as the OK and Cancel button ids of the file and font
   dialogs and as MBID_OK and MBID_CANCEL. Changing them here alone would break that match. */
#define DID_CANCEL 2
/* Arrives in a ULONG as 65535, so a comparison with -1 does not find it. */
#define DID_ERROR 0xFFFF

/* pdlgt points at a binary dialog template, which starts with its own
   16-bit length. */
HWND APIENTRY WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                         PVOID pCreateParams);
HWND APIENTRY WinCreateDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, PVOID pdlgt, PVOID pCreateParams);
/* Loads the dialog, runs it and destroys it before answering. Its controls can no longer be read
   then, so the dialog procedure must save what was entered before dismissing. */
ULONG APIENTRY WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                         PVOID pCreateParams);
ULONG APIENTRY WinProcessDlg(HWND hwndDlg);
/* Ends the modal loop and makes usResult the answer of WinProcessDlg, but does not destroy the
   window. After WinLoadDlg or WinCreateDlg the caller can still read the controls and must then
   call WinDestroyWindow. */
BOOL APIENTRY WinDismissDlg(HWND hwndDlg, ULONG usResult);
/* Dialog procedures pass unhandled messages here, not to WinDefWindowProc. For WM_COMMAND the
   default is to dismiss the dialog, so a button that should leave it open must be handled without
   coming here. */
MRESULT APIENTRY WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
/* Dialog units to pixels (fCalcWindowCoords TRUE) or back. */
BOOL APIENTRY WinMapDlgPoints(HWND hwndDlg, PPOINTL prgwptl, ULONG cwpt, BOOL fCalcWindowCoords);
MRESULT APIENTRY WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2);
ULONG APIENTRY WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer);
LONG APIENTRY WinQueryDlgItemTextLength(HWND hwndDlg, ULONG idItem);
BOOL APIENTRY WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText);
BOOL APIENTRY WinQueryDlgItemShort(HWND hwndDlg, ULONG idItem, PSHORT pResult, BOOL fSigned);
/* A negative number passes through usValue as its 16-bit pattern, and fSigned decides how it is
   shown: -5 arrives as 65531 and reads "-5" only when fSigned is TRUE. */
BOOL APIENTRY WinSetDlgItemShort(HWND hwndDlg, ULONG idItem, USHORT usValue, BOOL fSigned);

/* Menus and accelerator tables come from resources: NULLHANDLE with
   PMERR_RESOURCE_NOT_FOUND when the module has no such resource.
   Accelerator tables are not built. */
HWND APIENTRY WinLoadMenu(HWND hwndFrame, HMODULE hmod, ULONG idMenu);
/* Popup menus (WC_MENU), loaded from MENU templates. */
#define MIT_NONE (-1)
#define MIS_TEXT 0x0001
#define MIS_SEPARATOR 0x0004
#define MIA_HILITED 0x8000
#define MIA_DISABLED 0x4000
#define MM_QUERYITEMCOUNT 0x0184
#define MM_QUERYITEMTEXT 0x018B
#define MM_SETITEMATTR 0x0192
#define MM_QUERYITEMATTR 0x0193
#define MM_QUERYSELITEMID 0x0197
#define MM_ITEMIDFROMPOSITION 0x0190
#define MM_ENDMENUMODE 0x0195
#define PU_POSITIONONITEM 0x0001
#define PU_KEYBOARD 0x0200
#define PU_MOUSEBUTTON1 0x0400
#define PU_MOUSEBUTTON2 0x0800
/* Together with PU_POSITIONONITEM, this gives idItem its meaning; without either flag the item id
   has no use. */
#define PU_SELECTITEM 0x0020
/* (x, y): the menu's top left corner in hwndParent's coordinates; the
   menu is kept on the screen. WM_MENUSELECT goes to the owner as the
   highlight moves, WM_COMMAND (CMDSRC_MENU) is posted for the chosen
   item, WM_HELP for F1 on an item, WM_MENUEND when the menu closes. */
BOOL APIENTRY WinPopupMenu(HWND hwndParent, HWND hwndOwner, HWND hwndMenu, LONG x, LONG y, LONG idItem, ULONG fs);
HACCEL APIENTRY WinLoadAccelTable(HAB hab, HMODULE hmod, ULONG idAccelTable);
BOOL APIENTRY WinSetAccelTable(HAB hab, HACCEL haccel, HWND hwndFrame);
BOOL APIENTRY WinDestroyAccelTable(HACCEL haccel);

/* ---- Message boxes ----------------------------------------------------- */

#define MB_OK 0x0000
/* The button sets are numbers, not bits, so pick exactly one. MB_OKCANCEL | MB_YESNO makes 0x0005,
   which is MB_YESNOCANCEL. */
#define MB_OKCANCEL 0x0001
#define MB_RETRYCANCEL 0x0002
#define MB_ABORTRETRYIGNORE 0x0003
#define MB_YESNO 0x0004
#define MB_YESNOCANCEL 0x0005
#define MB_CANCEL 0x0006
#define MB_ENTER 0x0007
#define MB_ENTERCANCEL 0x0008
#define MB_NOICON 0x0000
#define MB_CUANOTIFICATION 0x0000
#define MB_ICONQUESTION 0x0010
#define MB_ICONEXCLAMATION 0x0020
#define MB_CUAWARNING 0x0020
/* The icons are numbers too: 0x0030 has the bits of both the question and the exclamation icon.
   Mask out the whole icon field before comparing. */
#define MB_ICONASTERISK 0x0030
#define MB_ICONHAND 0x0040
#define MB_CUACRITICAL 0x0040
#define MB_QUERY MB_ICONQUESTION
#define MB_WARNING MB_CUAWARNING
#define MB_INFORMATION MB_ICONASTERISK
#define MB_CRITICAL MB_CUACRITICAL
#define MB_ERROR MB_CRITICAL
#define MB_DEFBUTTON1 0x0000
#define MB_DEFBUTTON2 0x0100
#define MB_DEFBUTTON3 0x0200
#define MB_APPLMODAL 0x0000
#define MB_SYSTEMMODAL 0x1000
#define MB_HELP 0x2000
#define MB_MOVEABLE 0x4000
#define MB_NONMODAL 0x8000

#define MBID_OK 1
#define MBID_CANCEL 2
#define MBID_ABORT 3
#define MBID_RETRY 4
#define MBID_IGNORE 5
#define MBID_YES 6
#define MBID_NO 7
#define MBID_HELP 8
#define MBID_ENTER 9
/* Means that no choice was made. Code that only checks for an answer other than MBID_NO would take
   this for a yes, so test for the wanted answer. */
#define MBID_ERROR 0xFFFF

/* flStyle takes at most one value from each group, joined with |. A question whose second button
   is the default is MB_YESNO | MB_QUERY | MB_DEFBUTTON2, 0x0114. */
ULONG APIENTRY WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow,
                             ULONG flStyle);

/* ---- System values and colours ---------------------------------------- */

#define SV_SWAPBUTTON 0
#define SV_DBLCLKTIME 1
#define SV_CXDBLCLK 2
#define SV_CYDBLCLK 3
#define SV_CXSIZEBORDER 4
#define SV_CYSIZEBORDER 5
#define SV_ALARM 6
#define SV_CURSORRATE 9
#define SV_FIRSTSCROLLRATE 10
#define SV_SCROLLRATE 11
#define SV_NUMBEREDLISTS 12
#define SV_WARNINGFREQ 13
#define SV_NOTEFREQ 14
#define SV_ERRORFREQ 15
#define SV_WARNINGDURATION 16
#define SV_NOTEDURATION 17
#define SV_ERRORDURATION 18
#define SV_CXSCREEN 20
#define SV_CYSCREEN 21
#define SV_CXVSCROLL 22
#define SV_CYHSCROLL 23
#define SV_CYVSCROLLARROW 24
#define SV_CXHSCROLLARROW 25
#define SV_CXBORDER 26
#define SV_CYBORDER 27
#define SV_CXDLGFRAME 28
#define SV_CYDLGFRAME 29
#define SV_CYTITLEBAR 30
#define SV_CYVSLIDER 31
#define SV_CXHSLIDER 32
#define SV_CXMINMAXBUTTON 33
#define SV_CYMINMAXBUTTON 34
#define SV_CYMENU 35
#define SV_CXFULLSCREEN 36
#define SV_CYFULLSCREEN 37
#define SV_CXICON 38
#define SV_CYICON 39
#define SV_CXPOINTER 40
#define SV_CYPOINTER 41
#define SV_DEBUG 42
#define SV_CMOUSEBUTTONS 43
/* Two names for index 43; setting one sets the other. */
#define SV_CPOINTERBUTTONS 43
#define SV_POINTERLEVEL 44
#define SV_CURSORLEVEL 45
#define SV_TRACKRECTLEVEL 46
#define SV_CTIMERS 47
#define SV_MOUSEPRESENT 48
#define SV_CXBYTEALIGN 49
#define SV_CYBYTEALIGN 50
#define SV_CXMOTIONSTART 51
#define SV_CYMOTIONSTART 52
/* Well above 52, the highest index named here, so an index below this limit need not have a name
   in the list. */
#define SV_CSYSVALUES 108

/* Zero is a proper value for switches such as SV_SWAPBUTTON as well as the answer on failure. */
LONG APIENTRY WinQuerySysValue(HWND hwndDesktop, LONG iSysValue);
BOOL APIENTRY WinSetSysValue(HWND hwndDesktop, LONG iSysValue, LONG lValue);
/* clr is a SYSCLR_* index (negative); answers RGB. */
LONG APIENTRY WinQuerySysColor(HWND hwndDesktop, LONG clr, LONG lReserved);
BOOL APIENTRY WinSetSysColors(HWND hwndDesktop, ULONG flOptions, ULONG flFormat, LONG clrFirst, ULONG cclr,
                              PLONG pclr);

/* ---- Pointers ---------------------------------------------------------- */

#define SPTR_ARROW 1
#define SPTR_TEXT 2
#define SPTR_WAIT 3
#define SPTR_SIZE 4
#define SPTR_MOVE 5
#define SPTR_SIZENWSE 6
#define SPTR_SIZENESW 7
#define SPTR_SIZEWE 8
#define SPTR_SIZENS 9
#define SPTR_APPICON 10
#define SPTR_ICONINFORMATION 11
#define SPTR_ICONQUESTION 12
#define SPTR_ICONERROR 13
#define SPTR_ICONWARNING 14
#define SPTR_ILLEGAL 18
#define SPTR_FILE 19
#define SPTR_FOLDER 20
#define SPTR_MULTFILE 21
#define SPTR_PROGRAM 22
/* Equal to the last index, SPTR_PROGRAM, so a pointer added above 22 means raising this too. */
#define SPTR_CPTR 22

BOOL APIENTRY WinSetPointer(HWND hwndDesktop, HPOINTER hptrNew);
HPOINTER APIENTRY WinQueryPointer(HWND hwndDesktop);
BOOL APIENTRY WinQueryPointerPos(HWND hwndDesktop, PPOINTL pptl);
/* Works on a level, not a plain switch: each hide must be matched by one show, or the pointer
   stays hidden. */
BOOL APIENTRY WinShowPointer(HWND hwndDesktop, BOOL fShow);

/* ---- Window list, alarm ------------------------------------------------ */

#define MAXNAMEL 60

typedef struct _SWCNTRL {
    HWND hwnd;
    HWND hwndIcon;
    HPROGRAM hprog;
    PID idProcess;
    ULONG idSession;
    ULONG uchVisibility;
    ULONG fbJump;
    /* Room for MAXNAMEL characters and the NUL, 64 bytes in all. Longer titles must be cut before
       they are copied in. */
    CHAR szSwtitle[MAXNAMEL + 4];
    ULONG bProgType;
} SWCNTRL, *PSWCNTRL;

#define SWL_INVISIBLE 0x01
#define SWL_GRAYED 0x02
#define SWL_VISIBLE 0x04
/* These two go into fbJump, and the three above into uchVisibility. The values overlap, 0x02 being
   both SWL_GRAYED and SWL_JUMPABLE, so the compiler does not catch a swap. */
#define SWL_NOTJUMPABLE 0x01
#define SWL_JUMPABLE 0x02

/* Keep the handle it answers, as changing or removing the entry later requires it. */
HSWITCH APIENTRY WinAddSwitchEntry(PSWCNTRL pswctl);
/* Answers 0 for success, as does WinChangeSwitchEntry, the opposite of the BOOL calls around it. */
ULONG APIENTRY WinRemoveSwitchEntry(HSWITCH hsw);
ULONG APIENTRY WinChangeSwitchEntry(HSWITCH hsw, PSWCNTRL pswctl);

#define WA_WARNING 0
#define WA_NOTE 1
#define WA_ERROR 2
BOOL APIENTRY WinAlarm(HWND hwndDesktop, ULONG rgfType);

/* ---- Clipboard --------------------------------------------------------- */

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_DSPTEXT 3
#define CF_DSPBITMAP 4
#define CF_METAFILE 5
#define CF_DSPMETAFILE 6
#define CF_PALETTE 9

#define CFI_OWNERFREE 0x0001
#define CFI_OWNERDISPLAY 0x0002
#define CFI_HANDLE 0x0200
/* Tells that ulData is an address, where CFI_HANDLE says it is a handle. Text needs this flag. */
#define CFI_POINTER 0x0400

/* ---- Atoms: names shared by the programs of the desktop, such as
   clipboard formats. A format named as the host names one
   ("text/uri-list") is that host format. ---- */

typedef LHANDLE HATOMTBL;
/* An atom can be passed as the fmt of the clipboard calls. Programs agree on the name and each
   looks up the number, which should not be written into code or files. */
typedef ULONG ATOM;

HATOMTBL APIENTRY WinQuerySystemAtomTable(VOID);
/* Adds a use of the name (case kept, compared without regard to case). */
ATOM APIENTRY WinAddAtom(HATOMTBL hatomtbl, PCSZ pszAtomName);
/* Only looks the name up and adds no use, so it must not be balanced with WinDeleteAtom. Zero
   means that there is no such atom. */
ATOM APIENTRY WinFindAtom(HATOMTBL hatomtbl, PCSZ pszAtomName);
/* Drops a use; answers 0 once the atom is gone, else the atom. */
ATOM APIENTRY WinDeleteAtom(HATOMTBL hatomtbl, ATOM atom);
/* The name's length; the name is copied into the buffer, cut to fit. */
ULONG APIENTRY WinQueryAtomName(HATOMTBL hatomtbl, ATOM atom, PSZ pchBuffer, ULONG cchBufferMax);

/* To put data on the clipboard, the order is open, WinEmptyClipbrd, one WinSetClipbrdData for each
   format, close. Close it soon on every path, since other programs cannot open it meanwhile. */
BOOL APIENTRY WinOpenClipbrd(HAB hab);
BOOL APIENTRY WinCloseClipbrd(HAB hab);
BOOL APIENTRY WinEmptyClipbrd(HAB hab);
/* CF_TEXT data, and data of a format named by an atom, is a pointer to
   NUL-terminated bytes (CFI_POINTER); they are copied. Each format set
   since WinEmptyClipbrd is offered together. */
BOOL APIENTRY WinSetClipbrdData(HAB hab, LHANDLE ulData, ULONG fmt, ULONG rgfFmtInfo);
/* A pointer to the bytes, valid until the clipboard is closed. */
LHANDLE APIENTRY WinQueryClipbrdData(HAB hab, ULONG fmt);
/* Tells whether a format is there without fetching the data, which is enough to decide whether
   Paste should be enabled. */
BOOL APIENTRY WinQueryClipbrdFmtInfo(HAB hab, ULONG fmt, PULONG prgfFmtInfo);

OS2_END_DECLS

#endif
