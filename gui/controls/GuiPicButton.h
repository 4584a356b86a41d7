// GUIPICBUTTON: the framework's picture button. It shows one of a list of
// frames (pointers or bitmaps), optionally with a text, a border and a
// 3-D frame, acts as push button, check box, multi-state or radio button,
// and can play its frames as an animation on a timer.
#ifndef QUILLON_GUI_PIC_BUTTON_H
#define QUILLON_GUI_PIC_BUTTON_H

#include "gui/core/GuiWindow.h"
#include "os2.h"

class GuiImage;

constexpr const char* GuiPicButtonClassName = "GUIPICBUTTON";

// Private messages.
constexpr ULONG WM_GUIPBSETPICTURE = 0x100A;
constexpr ULONG WM_GUIPBQUERYPICTURE = 0x100B;
constexpr ULONG WM_GUIPBSETFRAMEFLAGS = 0x100C;
constexpr ULONG WM_GUIPBQUERYFRAMEFLAGS = 0x100D;

// Kinds (style bits 0..2).
enum GuiPicButtonKind : USHORT {
    PicKindPush = 0,
    PicKindCheckBox = 1,
    PicKindMultiState = 2,
    PicKindRadio = 3,
    PicKindAnimation = 4,
    PicKindAnimatedPush = 5,
};

// Style bits.
constexpr ULONG PBS_KINDMASK = 0x0007;
constexpr ULONG PBS_DEFAULT = 0x0008;
constexpr ULONG PBS_NOPOINTERFOCUS = 0x0010;  // also: picture beside the text
constexpr ULONG PBS_KEEPPOSITION = 0x0020;
constexpr ULONG PBS_FILLPARENT = 0x0040;
constexpr ULONG PBS_PLACEMASK = 0x0F00;
constexpr ULONG PBS_FILLBACKGROUND = 0x1000;
constexpr ULONG PBS_DISABLEDFRAME = 0x2000;
constexpr ULONG PBS_FILLFACE = 0x4000;
constexpr ULONG PBS_OWNERDRAW = 0x8000;

// Frame flags.
constexpr USHORT PBF_INVERTED = 0x0002;
constexpr USHORT PBF_HALFTONED = 0x0004;
constexpr USHORT PBF_TILE = 0x0008;
constexpr USHORT PBF_STRETCH = 0x0010;
constexpr USHORT PBF_MARK = 0x0020;
constexpr USHORT PBF_PLACEMASK = 0x0F00;
constexpr USHORT PBF_NEWFRAME = 0x0501;

// Notification codes (WM_CONTROL to the owner).
enum GuiPicButtonNotification : USHORT {
    PBN_CLICKED = 1,
    PBN_STEP = 2,
    PBN_CYCLE = 3,
    PBN_POINTERMOVE = 4,
    PBN_BUTTON2DOWN = 5,
    PBN_BUTTON2UP = 6,
};

// Properties beyond the generic ones.
enum GuiPicButtonProperty : ULONG {
    PicPropBorderLineType = 15,
    PicPropBorderWidth = 16,
    PicPropDepth = 17,
    PicPropPattern = 18,
    PicPropUser19 = 19,
    PicPropUser20 = 20,
    PicPropInterval = 21,
    PicPropFrameCount = 22,
    PicPropUser23 = 23,
    PicPropUser24 = 24,
    PicPropCurrentFrame = 26,
    PicPropOffsetX = 27,
    PicPropOffsetY = 28,
    PicPropMarkedCount = 29,
    PicPropCheck = 30,
};

// Owner-draw parts offered with WM_DRAWITEM under PBS_OWNERDRAW.
enum GuiPicButtonPart : ULONG {
    PicPartOutline = 1,
    PicPartBorder = 2,
    PicPartFrame3D = 3,
    PicPartPicture = 4,
    PicPartText = 5,
    PicPartPictureBackground = 6,
    PicPartFocus = 7,
};

struct GuiPicButtonDrawItem {
    HWND hwnd;
    HPS hps;
    ULONG part;
    USHORT frame;
    BOOL down;
    RECTL rect;
};

bool guiRegisterPicButtonClass(HAB hab);

// The wrapper's private-message operations on a bound "Animated Button".
bool guiPicButtonSetPicture(const GuiWindow& button, USHORT frame, const GuiImage* image);
GuiImage* guiPicButtonQueryPicture(const GuiWindow& button, USHORT frame);  // caller deletes
bool guiPicButtonSetFrameFlags(const GuiWindow& button, USHORT frame, USHORT flags);
USHORT guiPicButtonQueryFrameFlags(const GuiWindow& button, USHORT frame);

#endif
