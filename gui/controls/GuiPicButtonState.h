// The picture button's state record and the pieces its procedure and its
// painter share.
#ifndef QUILLON_GUI_PIC_BUTTON_STATE_H
#define QUILLON_GUI_PIC_BUTTON_STATE_H

#include <vector>

#include "gui/controls/GuiPicButton.h"
#include "gui/images/GuiImage.h"

enum PicButtonStateBits : ULONG {
    PicStateUp = 0x0002,
    PicStateDown = 0x0004,
    PicStateReleasePending = 0x0008,
    PicStatePressPending = 0x0010,
    PicStateReleaseOutside = 0x0020,
    PicStateCaptured = 0x1000,
};

struct PicButtonFrame {
    ULONG flags = PBF_NEWFRAME;
    GuiImage* image = nullptr;  // owned copy; null for none
    ULONG options = 0;          // DP_* for pointers, DBM_* for bitmaps
    LONG cx = 0;
    LONG cy = 0;
    bool isBitmap = false;
};

struct PicButtonColours {
    LONG text, face, dark, light, defaultOutline, border, focus, background;
};

struct PicButtonState {
    USHORT kind = PicKindPush;
    char* text = nullptr;
    USHORT lineTypeIndex = 1;
    USHORT borderWidth = 1;
    SHORT depth = 1;
    USHORT patternIndex = 0;
    LONG user19 = 0, user20 = 0, user23 = 0, user24 = 0;
    LONG offsetX = 0, offsetY = 0;
    LONG interval = 0;
    USHORT markedCount = 0;
    USHORT startFrame = 0;
    ULONG buttonState = PicStateUp;
    USHORT checkValue = 0;  // also the cycle counter of the animation kinds
    USHORT currentFrame = 0;
    USHORT savedFrame = 0;
    BOOL hasFocus = FALSE;
    SIZEL gap{};
    bool timerRunning = false;

    RECTL whole{}, insideBorder{}, frame3d{}, content{};
    RECTL pictureUp{}, pictureDown{}, textUp{}, textDown{};
    PicButtonColours colours{};

    std::vector<PicButtonFrame> frames;

    USHORT frameCount() const { return (USHORT)frames.size(); }
    bool isPushKind() const { return kind == PicKindPush || kind == PicKindAnimatedPush; }
    bool animates() const { return kind == PicKindAnimation || kind == PicKindAnimatedPush; }
};

constexpr ULONG PicTimerId = 1;

PicButtonState* picStateOf(HWND hwnd);

// Layout and painting (GuiPicButtonPainter.cpp).
void picComputeLayout(HWND hwnd, PicButtonState& state);
void picPaint(HWND hwnd, HPS hps, PicButtonState& state);
void picDrawPictureNow(HWND hwnd, PicButtonState& state);
bool picIsDrawnDown(HWND hwnd, const PicButtonState& state);

// The table values behind the stored indices.
LONG picLineTypeOf(USHORT index);
LONG picPatternOf(USHORT index);
bool picLineTypeIndex(LONG lineType, USHORT& index);
bool picPatternIndex(LONG pattern, USHORT& index);

#endif
