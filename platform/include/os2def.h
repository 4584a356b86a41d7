/* Base types of the platform API: integers, handles, message parameters,
   points and rectangles. Handles and message parameters are pointer-sized
   because the program keeps pointers in them. */
#ifndef QUILLON_OS2DEF_H
#define QUILLON_OS2DEF_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define OS2_EXTERN_C extern "C"
/* Declarations placed between OS2_BEGIN_DECLS and OS2_END_DECLS get C linkage in C++, and both
   macros expand to nothing in C. The opening brace sits in one macro and the closing brace in the
   other, so a header must use them in pairs. */
#define OS2_BEGIN_DECLS extern "C" {
#define OS2_END_DECLS }
#else
#define OS2_EXTERN_C
#define OS2_BEGIN_DECLS
#define OS2_END_DECLS
#endif

#define APIENTRY
#define EXPENTRY

typedef char CHAR;
typedef unsigned char UCHAR;
typedef unsigned char BYTE;
typedef int16_t SHORT;
typedef uint16_t USHORT;
/* Fixed 32 bits rather than the compiler's long, which is 64 bits wide on many 64-bit systems and
   would change the layout of the structures built from it. */
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef uint32_t BOOL;
typedef void VOID;

typedef CHAR* PCHAR;
typedef UCHAR* PUCHAR;
typedef BYTE* PBYTE;
typedef SHORT* PSHORT;
typedef USHORT* PUSHORT;
typedef LONG* PLONG;
typedef ULONG* PULONG;
typedef BOOL* PBOOL;
typedef void* PVOID;
typedef PVOID* PPVOID;
typedef char* PSZ;
typedef const char* PCSZ;
typedef PSZ* PPSZ;

typedef ULONG APIRET;

/* The handle types built on this one are plain aliases, so the compiler accepts an HPS where an
   HWND is expected, and C++ cannot overload on the difference. */
typedef uintptr_t LHANDLE;
typedef LHANDLE HWND;
typedef LHANDLE HAB;
typedef LHANDLE HMQ;
typedef LHANDLE HPS;
typedef LHANDLE HDC;
typedef LHANDLE HBITMAP;
typedef LHANDLE HPOINTER;
typedef LHANDLE HMODULE;
typedef LHANDLE HRGN;
typedef LHANDLE HFILE;
typedef LHANDLE HDIR;
typedef LHANDLE HMTX;
typedef LHANDLE HEV;
typedef LHANDLE HINI;
typedef LHANDLE HSWITCH;
typedef LHANDLE HOBJECT;
typedef LHANDLE HAPP;
typedef ULONG PID;
typedef ULONG TID;
typedef HWND* PHWND;
typedef HFILE* PHFILE;
typedef HDIR* PHDIR;
typedef HMTX* PHMTX;
typedef HMODULE* PHMODULE;

typedef void* MPARAM;
typedef void* MRESULT;
typedef MPARAM* PMPARAM;
typedef MRESULT (*PFNWP)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

#ifndef FALSE
#define FALSE 0
#endif
#ifndef TRUE
#define TRUE 1
#endif
#define NULLHANDLE ((LHANDLE)0)

typedef struct _POINTL {
    LONG x;
    LONG y;
} POINTL, *PPOINTL;

/* The bottom comes before the top, so a positional initialiser reads left, bottom, right, top. */
typedef struct _RECTL {
    LONG xLeft;
    LONG yBottom;
    LONG xRight;
    LONG yTop;
} RECTL, *PRECTL;

typedef struct _SIZEL {
    LONG cx;
    LONG cy;
} SIZEL, *PSIZEL;

typedef LONG COLOR;

/* Word and parameter packing. Message parameters carry 32-bit values in
   their low half on this 64-bit build; pointers use the whole width. */
#define MAKEULONG(l, h) ((ULONG)(((USHORT)(l)) | ((ULONG)((USHORT)(h))) << 16))
/* Each half is cut to 16 bits before joining, so a negative low word cannot spill into the high
   one: MAKELONG(-1, 2) is 0x0002FFFF. */
#define MAKELONG(l, h) ((LONG)MAKEULONG(l, h))
#define MAKEUSHORT(l, h) ((USHORT)(((UCHAR)(l)) | ((USHORT)((UCHAR)(h))) << 8))
#define LOUSHORT(l) ((USHORT)((ULONG)(l) & 0xFFFF))
#define HIUSHORT(l) ((USHORT)(((ULONG)(l) >> 16) & 0xFFFF))
#define LOUCHAR(w) ((UCHAR)((w) & 0xFF))
#define HIUCHAR(w) ((UCHAR)(((USHORT)(w) >> 8) & 0xFF))

#define MPVOID ((MPARAM)0)
#define MPFROMP(p) ((MPARAM)(p))
#define MPFROMHWND(h) ((MPARAM)(uintptr_t)(h))
/* Where plain char is signed, the byte 0x82 widens to 0xFF82 here. CHAR1FROMMP masks it back to
   0x82, while SHORT1FROMMP would not. */
#define MPFROMCHAR(c) ((MPARAM)(uintptr_t)(USHORT)(c))
#define MPFROMSHORT(s) ((MPARAM)(uintptr_t)(USHORT)(s))
#define MPFROM2SHORT(s1, s2) ((MPARAM)(uintptr_t)MAKEULONG(s1, s2))
/* MPFROMSH2CH(0x1234, 0x41, 0x42) gives 0x42411234, so SHORT1FROMMP returns 0x1234, CHAR3FROMMP
   0x41 and CHAR4FROMMP 0x42. */
#define MPFROMSH2CH(s, c1, c2) ((MPARAM)(uintptr_t)MAKEULONG(s, MAKEUSHORT(c1, c2)))
/* The cast through ULONG stops sign extension: -1 travels as 0x00000000FFFFFFFF. LONGFROMMP hands
   back a ULONG, so a reader that expects a negative number must cast it to LONG. Pointers need
   MPFROMP, since this path drops their upper half. */
#define MPFROMLONG(l) ((MPARAM)(uintptr_t)(ULONG)(l))

#define PVOIDFROMMP(mp) ((PVOID)(mp))
#define HWNDFROMMP(mp) ((HWND)(uintptr_t)(mp))
#define CHAR1FROMMP(mp) ((UCHAR)((uintptr_t)(mp) & 0xFF))
#define CHAR2FROMMP(mp) ((UCHAR)(((uintptr_t)(mp) >> 8) & 0xFF))
#define CHAR3FROMMP(mp) ((UCHAR)(((uintptr_t)(mp) >> 16) & 0xFF))
#define CHAR4FROMMP(mp) ((UCHAR)(((uintptr_t)(mp) >> 24) & 0xFF))
#define SHORT1FROMMP(mp) ((USHORT)((uintptr_t)(mp) & 0xFFFF))
#define SHORT2FROMMP(mp) ((USHORT)(((uintptr_t)(mp) >> 16) & 0xFFFF))
#define LONGFROMMP(mp) ((ULONG)(uintptr_t)(mp))

#define MRFROMP(p) ((MRESULT)(p))
#define MRFROMSHORT(s) ((MRESULT)(uintptr_t)(USHORT)(s))
#define MRFROM2SHORT(s1, s2) ((MRESULT)(uintptr_t)MAKEULONG(s1, s2))
#define MRFROMLONG(l) ((MRESULT)(uintptr_t)(ULONG)(l))
#define PVOIDFROMMR(mr) ((PVOID)(mr))
#define SHORT1FROMMR(mr) ((USHORT)((uintptr_t)(mr) & 0xFFFF))
#define SHORT2FROMMR(mr) ((USHORT)(((uintptr_t)(mr) >> 16) & 0xFFFF))
#define LONGFROMMR(mr) ((ULONG)(uintptr_t)(mr))

#endif
