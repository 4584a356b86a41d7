/* Loading resources linked into the program: strings, messages,
   pointers, icons and bitmaps. Module handle 0 is the executable. */
#ifndef QUILLON_PMRES_H
#define QUILLON_PMRES_H

#include "os2def.h"

OS2_BEGIN_DECLS

/* Copies string `id` of the string table into the buffer, cut to
   lcchMax - 1 bytes and NUL-terminated; returns its length, 0 when there
   is no such string. */
LONG APIENTRY WinLoadString(HAB hab, HMODULE hmod, ULONG id, LONG lcchMax, PSZ pchBuffer);
/* The same for the message table. */
LONG APIENTRY WinLoadMessage(HAB hab, HMODULE hmod, ULONG id, LONG lcchMax, PSZ pchBuffer);

/* A pointer or icon from a POINTER or ICON resource; 0 when missing or
   unreadable. */
HPOINTER APIENTRY WinLoadPointer(HWND hwndDesktop, HMODULE hmod, ULONG idres);
/* A bitmap from a BITMAP resource, stretched to lWidth x lHeight unless
   both are 0 (natural size). */
HBITMAP APIENTRY GpiLoadBitmap(HPS hps, HMODULE hmod, ULONG idBitmap, LONG lWidth, LONG lHeight);

/* A system bitmap (SBMP_*). The platform draws its frame controls
   itself and keeps no system bitmaps, so this gives 0. */
HBITMAP APIENTRY WinGetSysBitmap(HWND hwndDesktop, ULONG ibm);

OS2_END_DECLS

#endif
