// The framework's message set and property numbers. Every framework
// window answers these; see GuiWindow for the accessors.
#ifndef QUILLON_GUI_MESSAGES_H
#define QUILLON_GUI_MESSAGES_H

#include "os2.h"

constexpr ULONG WM_GUIDATAINDEX = 0x1001;
constexpr ULONG WM_GUIGETWINDOW = 0x1002;
constexpr ULONG WM_GUIGETPROPERTY = 0x1003;
constexpr ULONG WM_GUISETPROPERTY = 0x1004;
constexpr ULONG WM_GUIWINDOWLOADED = 0x1005;
constexpr ULONG WM_GUIPARENTRESIZED = 0x1006;
constexpr ULONG WM_GUITHREADENDED = 0x1007;
constexpr ULONG WM_GUIQUERYQUIT = 0x1008;
constexpr ULONG WM_GUIQUERYHELPLIB = 0x1009;

// Generic properties; per-kind properties start at GuiPropFirstKind.
enum GuiProperty : ULONG {
    GuiPropId = 1,
    GuiPropParent = 2,
    GuiPropOwner = 3,
    GuiPropX = 4,
    GuiPropY = 5,
    GuiPropWidth = 6,
    GuiPropHeight = 7,
    GuiPropText = 10,
    GuiPropVisible = 11,
    GuiPropEnabled = 12,
    GuiPropUpdate = 13,
    GuiPropPointer = 14,
    GuiPropFirstKind = 15,
};

// Answers of WM_GUIDATAINDEX.
constexpr ULONG GuiDataIndexFramework = 0x10000;  // plus the byte index of the words
constexpr ULONG GuiDataIndexNoWords = 0x1FFFF;    // frames and dialogs

// Each framework control class reserves this many bytes of window words
// after its platform class's words; the mouse pointer (a GuiImage*) sits
// at GuiWordPointer within them.
constexpr ULONG GuiFrameworkWordBytes = 16;
constexpr ULONG GuiWordPointer = 8;

inline MPARAM guiPropertyParam(ULONG property, ULONG id) {
    return MPFROM2SHORT(id & 0xFFFF, property & 0xFFFF);
}
inline ULONG guiPropertyOf(MPARAM mp1) { return SHORT2FROMMP(mp1); }

#endif
