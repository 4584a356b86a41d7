// The picture button's layout and drawing: background, outline, border,
// 3-D frame, picture (through an off-screen bitmap), text and focus.
#include <string.h>

#include "gui/controls/GuiPicButtonState.h"
#include "gui/core/GuiApplication.h"

namespace {

// Draws a picture button from the rectangles and colours cached in PicButtonState.
// picComputeLayout fills that cache and has to run before picPaint, and again whenever the size,
// text, first frame, border or depth changes, because picPaint only reads it. Painting goes from
// the outside in: outline, border, 3-D frame, picture, text, focus. Most parts are first offered
// to the owner window and drawn here only if it declines. picDrawPictureNow runs the same paint
// clipped to the picture, for a quick frame change.
constexpr LONG LineTypes[] = {8, 7, 9, 1, 2, 3, 4, 5, 6};
// Both tables map a small index, kept in the state, to the Gpi value used for drawing; the
// position in the table is the index. Reordering entries changes the look of every button that
// holds an index.
constexpr LONG Patterns[] = {16, 15, 17, 18, 19, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
constexpr LONG OutlineWidth = 1;
constexpr LONG DownShift = 1;

LONG colour(HWND hwnd, ULONG rgbAttribute, ULONG indexAttribute, LONG systemDefault) {
    return presColour(hwnd, rgbAttribute, indexAttribute, systemDefault);
}

// face and background read the same presentation parameters and differ only in the system colour
// passed as default. defaultOutline and focus use identical arguments, so they come out alike.
void readColours(HWND hwnd, PicButtonColours& c) {
    c.text = colour(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, SYSCLR_WINDOWTEXT);
    c.face = colour(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, SYSCLR_BUTTONMIDDLE);
    c.dark = colour(hwnd, PP_DISABLEDBACKGROUNDCOLOR, PP_DISABLEDBACKGROUNDCOLORINDEX, SYSCLR_BUTTONDARK);
    c.light = colour(hwnd, PP_HILITEBACKGROUNDCOLOR, PP_HILITEBACKGROUNDCOLORINDEX, SYSCLR_BUTTONLIGHT);
    c.defaultOutline = colour(hwnd, PP_ACTIVECOLOR, PP_ACTIVECOLORINDEX, SYSCLR_BUTTONDEFAULT);
    c.border = colour(hwnd, PP_BORDERCOLOR, PP_BORDERCOLORINDEX, SYSCLR_BUTTONDARK);
    c.focus = colour(hwnd, PP_ACTIVECOLOR, PP_ACTIVECOLORINDEX, SYSCLR_BUTTONDEFAULT);
    c.background = colour(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, SYSCLR_DIALOGBACKGROUND);
}

// A rectangle too small for the inset collapses to an empty one instead of turning inside out:
// 0..10 inset by 6 gives left 6 and right 4, and right is then raised to 6.
RECTL inset(RECTL r, LONG by) {
    r.xLeft += by;
    r.yBottom += by;
    r.xRight -= by;
    r.yTop -= by;
    if (r.xRight < r.xLeft) r.xRight = r.xLeft;
    if (r.yTop < r.yBottom) r.yTop = r.yBottom;
    return r;
}

RECTL shifted(RECTL r, LONG dx, LONG dy) {
    r.xLeft += dx;
    r.xRight += dx;
    r.yBottom += dy;
    r.yTop += dy;
    return r;
}

// Places a cx by cy box inside `area` by DT_CENTER/DT_RIGHT/DT_VCENTER/
// DT_BOTTOM bits (none: left and top).
RECTL place(const RECTL& area, LONG cx, LONG cy, ULONG bits) {
    RECTL r;
    LONG width = area.xRight - area.xLeft, height = area.yTop - area.yBottom;
    // DT_CENTER wins over DT_RIGHT if both are set. A 32-wide box in a 100-wide area starts at
    // (100 - 32) / 2 = 34; a box wider than the area gets a negative offset and overhangs both
    // sides.
    if (bits & DT_CENTER)
        r.xLeft = area.xLeft + (width - cx) / 2;
    else if (bits & DT_RIGHT)
        r.xLeft = area.xRight - cx;
    else
        r.xLeft = area.xLeft;
    if (bits & DT_VCENTER)
        r.yBottom = area.yBottom + (height - cy) / 2;
    else if (bits & DT_BOTTOM)
        r.yBottom = area.yBottom;
    else
        r.yBottom = area.yTop - cy;
    r.xRight = r.xLeft + cx;
    r.yTop = r.yBottom + cy;
    return r;
}

// Returns true only if the owner answered WM_DRAWITEM with a nonzero result, which means the part
// is done. Without PBS_OWNERDRAW or an owner it returns false and the caller draws. The item lives
// on this stack frame, so its address is valid only while the message is being handled.
bool offerToOwner(HWND hwnd, HPS hps, const PicButtonState& s, ULONG part, const RECTL& rect) {
    if (!(WinQueryWindowULong(hwnd, QWL_STYLE) & PBS_OWNERDRAW)) return false;
    HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    if (!owner) return false;
    GuiPicButtonDrawItem item{hwnd, hps, part, s.currentFrame, (BOOL)(picIsDrawnDown(hwnd, s) ? TRUE : FALSE), rect};
    return WinSendMsg(owner, WM_DRAWITEM, MPFROMSHORT(WinQueryWindowUShort(hwnd, QWS_ID)), MPFROMP(&item)) != 0;
}

void frameRect(HPS hps, const RECTL& r, LONG width, LONG colour) {
    if (width <= 0) return;
    WinDrawBorder(hps, const_cast<PRECTL>(&r), width, width, colour, colour, DB_STANDARD);
}

void drawLineRect(HPS hps, const RECTL& r, LONG lineType, LONG colour) {
    GpiSetColor(hps, colour);
    GpiSetLineType(hps, lineType);
    POINTL corner{r.xLeft, r.yBottom};
    GpiMove(hps, &corner);
    // RECTL's right and top edges are exclusive while GpiBox includes its corner, hence the - 1.
    // The line type is put back to solid afterwards so that later drawing in this presentation
    // space is not dashed; the colour stays changed.
    POINTL opposite{r.xRight - 1, r.yTop - 1};
    GpiBox(hps, DRO_OUTLINE, &opposite, 0, 0);
    GpiSetLineType(hps, LINETYPE_SOLID);
}

// The sign of depth selects raised (positive) or sunken (negative), its magnitude the number of
// one-pixel rings. Depth -2 draws two rings with dark at top and left and light at bottom and
// right.
void draw3d(HPS hps, const RECTL& r, LONG depth, LONG light, LONG dark) {
    bool sunken = depth < 0;
    LONG width = sunken ? -depth : depth;
    if (width <= 0) return;
    LONG topLeft = sunken ? dark : light;
    LONG bottomRight = sunken ? light : dark;
    for (LONG i = 0; i < width; ++i) {
        RECTL edge = inset(r, i);
        RECTL top{edge.xLeft, edge.yTop - 1, edge.xRight, edge.yTop};
        RECTL left{edge.xLeft, edge.yBottom, edge.xLeft + 1, edge.yTop};
        RECTL bottom{edge.xLeft, edge.yBottom, edge.xRight, edge.yBottom + 1};
        RECTL right{edge.xRight - 1, edge.yBottom, edge.xRight, edge.yTop};
        // Bottom and right go first, so top and left overwrite the two corner pixels they share
        // with them.
        WinFillRect(hps, &bottom, bottomRight);
        WinFillRect(hps, &right, bottomRight);
        WinFillRect(hps, &top, topLeft);
        WinFillRect(hps, &left, topLeft);
    }
}

void drawFrameImage(HPS hps, const PicButtonFrame& frame, const RECTL& area, const PicButtonState& s, bool halftone,
                    ULONG placeBits) {
    HPOINTER handle = frame.image ? (HPOINTER)frame.image->handle() : 0;
    // The size check also protects the tiling loops below, which step by cx and cy and would never
    // end with a step of zero.
    if (!handle || frame.cx <= 0 || frame.cy <= 0) return;
    auto drawAt = [&](LONG x, LONG y, LONG cx, LONG cy) {
        if (frame.isBitmap) {
            ULONG options = frame.options | (halftone ? DBM_HALFTONE : 0);
            if (options & DBM_STRETCH) {
                // With DBM_STRETCH, WinDrawBitmap reads the destination as a full rectangle, not a
                // point, so a RECTL is passed through the POINTL parameter.
                RECTL target{x, y, x + cx, y + cy};
                WinDrawBitmap(hps, handle, nullptr, (PPOINTL)&target, 0, 0, options);
            } else {
                POINTL at{x, y};
                WinDrawBitmap(hps, handle, nullptr, &at, 0, 0, options & ~DBM_STRETCH);
            }
        } else {
            WinDrawPointer(hps, x, y, handle, frame.options | (halftone ? DP_HALFTONED : 0));
        }
    };
    if (frame.flags & PBF_TILE) {
        // Positive offsets start the tiling outside the area, so the pattern scrolls without a
        // gap: with offsetX 5 and 16-wide frames, columns start at -5, 11, 27 and so on. Whatever
        // overhangs is cut off by the off-screen bitmap.
        for (LONG y = area.yBottom - s.offsetY; y < area.yTop; y += frame.cy)
            for (LONG x = area.xLeft - s.offsetX; x < area.xRight; x += frame.cx) drawAt(x, y, frame.cx, frame.cy);
        return;
    }
    if (frame.isBitmap && (frame.flags & PBF_STRETCH)) {
        drawAt(area.xLeft, area.yBottom, area.xRight - area.xLeft, area.yTop - area.yBottom);
        return;
    }
    RECTL at = place(area, frame.cx, frame.cy, placeBits);
    drawAt(at.xLeft - s.offsetX, at.yBottom - s.offsetY, frame.cx, frame.cy);
}

}  // namespace

// An index past the end falls back to a fixed entry, here 7, and 16 for patterns, so a bad index
// still yields a usable value.
LONG picLineTypeOf(USHORT index) { return index < sizeof LineTypes / sizeof LineTypes[0] ? LineTypes[index] : LineTypes[1]; }
LONG picPatternOf(USHORT index) { return index < sizeof Patterns / sizeof Patterns[0] ? Patterns[index] : Patterns[0]; }

// Reverse of picLineTypeOf: value 1 gives index 3. For a value not in the table it returns false
// and leaves index untouched.
bool picLineTypeIndex(LONG lineType, USHORT& index) {
    for (USHORT i = 0; i < sizeof LineTypes / sizeof LineTypes[0]; ++i)
        if (LineTypes[i] == lineType) {
            index = i;
            return true;
        }
    return false;
}

bool picPatternIndex(LONG pattern, USHORT& index) {
    for (USHORT i = 0; i < sizeof Patterns / sizeof Patterns[0]; ++i)
        if (Patterns[i] == pattern) {
            index = i;
            return true;
        }
    return false;
}

// A checked check box or radio button looks pressed even when nobody holds it down; the other
// kinds look pressed only while PicStateDown is set.
bool picIsDrawnDown(HWND hwnd, const PicButtonState& s) {
    if (s.buttonState & PicStateDown) return true;
    return (s.kind == PicKindCheckBox || s.kind == PicKindRadio) && s.checkValue != 0;
}

void picComputeLayout(HWND hwnd, PicButtonState& s) {
    readColours(hwnd, s.colours);
    WinQueryWindowRect(hwnd, &s.whole);
    RECTL r = s.whole;
    if (s.isPushKind()) r = inset(r, OutlineWidth);
    // Each layer is cut from the one before. A push kind of 100 by 40 with border 2 and depth -3
    // loses 1, then 2, then 3 on each side, leaving content 6..94 by 6..34.
    s.insideBorder = inset(r, s.borderWidth);
    s.frame3d = s.insideBorder;
    s.content = inset(s.frame3d, s.depth < 0 ? -s.depth : s.depth);

    ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    bool hasPicture = !s.frames.empty() && s.frames[0].cx > 0;
    bool hasText = s.text && s.text[0];
    RECTL picture = s.content, text = s.content;
    if (hasPicture && hasText) {
        // Frame 0 alone sets the picture size, so stepping through frames never moves the text.
        // With content 6..94 by 6..34, a 20 by 16 frame and a gap of 4, side by side puts the text
        // at x 30, and stacked puts its top at y 14.
        LONG pcx = s.frames[0].cx, pcy = s.frames[0].cy;
        if (style & PBS_NOPOINTERFOCUS) {  // picture beside the text
            picture.xRight = picture.xLeft + pcx;
            text.xLeft = picture.xRight + s.gap.cx;
        } else {  // picture over the text
            picture.yBottom = picture.yTop - pcy;
            text.yTop = picture.yBottom - s.gap.cy;
        }
        if (text.xLeft > text.xRight) text.xLeft = text.xRight;
        if (text.yTop < text.yBottom) text.yTop = text.yBottom;
    } else if (hasPicture) {
        // The unused part gets an empty rectangle; picPaint skips a picture whose rectangle has no
        // width or height.
        text = RECTL{s.content.xLeft, s.content.yBottom, s.content.xLeft, s.content.yBottom};
    } else {
        picture = RECTL{s.content.xLeft, s.content.yBottom, s.content.xLeft, s.content.yBottom};
    }
    s.pictureUp = picture;
    s.textUp = text;
    // The y axis points up, so adding to x and subtracting from y moves the pressed look right and
    // down by one pixel.
    s.pictureDown = shifted(picture, DownShift, -DownShift);
    s.textDown = shifted(text, DownShift, -DownShift);
}

void picDrawPictureNow(HWND hwnd, PicButtonState& s) {
    if (!WinIsWindowVisible(hwnd)) return;
    HPS hps = WinGetPS(hwnd);
    if (!hps) return;
    const RECTL& area = picIsDrawnDown(hwnd, s) ? s.pictureDown : s.pictureUp;
    // Clipping keeps the full repaint from touching anything outside the picture, though an
    // owner-draw owner is still offered the other parts.
    GpiIntersectClipRectangle(hps, const_cast<PRECTL>(&area));
    picPaint(hwnd, hps, s);
    WinReleasePS(hps);
}

void picPaint(HWND hwnd, HPS hps, PicButtonState& s) {
    // Switches the presentation space to RGB mode, since the cached colours are used as RGB
    // values; the off-screen space needs the same call below.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    bool disabled = (style & WS_DISABLED) != 0;
    bool down = picIsDrawnDown(hwnd, s);
    const PicButtonColours& c = s.colours;

    WinFillRect(hps, &s.whole, c.background);

    if (s.isPushKind() && !offerToOwner(hwnd, hps, s, PicPartOutline, s.whole))
        frameRect(hps, s.whole, OutlineWidth, (style & PBS_DEFAULT) ? c.defaultOutline : c.background);

    RECTL outerBorder = s.isPushKind() ? inset(s.whole, OutlineWidth) : s.whole;
    if (s.borderWidth > 0 && !offerToOwner(hwnd, hps, s, PicPartBorder, outerBorder)) {
        frameRect(hps, outerBorder, s.borderWidth, c.face);
        if (!disabled) drawLineRect(hps, outerBorder, picLineTypeOf(s.lineTypeIndex), c.border);
    }

    if (s.depth != 0 && !offerToOwner(hwnd, hps, s, PicPartFrame3D, s.frame3d)) {
        LONG depth = s.depth;
        // Pressing sinks a raised frame, 3 becoming -3, while a frame that is already sunken keeps
        // its depth.
        if (down) depth = depth > 0 ? -depth : depth;
        draw3d(hps, s.frame3d, depth, c.light, c.dark);
    }

    const RECTL& picture = down ? s.pictureDown : s.pictureUp;
    if ((style & (PBS_FILLBACKGROUND | PBS_FILLFACE)) &&
        !offerToOwner(hwnd, hps, s, PicPartPictureBackground, picture))
        WinFillRect(hps, const_cast<PRECTL>(&picture), (style & PBS_FILLBACKGROUND) ? c.background : c.face);

    if (s.currentFrame < s.frameCount() && picture.xRight > picture.xLeft && picture.yTop > picture.yBottom &&
        !offerToOwner(hwnd, hps, s, PicPartPicture, picture)) {
        const PicButtonFrame& frame = s.frames[s.currentFrame];
        LONG cx = picture.xRight - picture.xLeft, cy = picture.yTop - picture.yBottom;
        HAB hab = GuiApplication::instance().anchorBlock();
        PSZ open[9] = {};
        // The picture is composed in a memory bitmap and copied in one go, so the pattern fill
        // never flickers on screen. Each step depends on the handle from the one before; if any
        // fails, the picture is left out and the rest is still painted.
        HDC memoryDc = DevOpenDC(hab, OD_MEMORY, "*", 0, (PDEVOPENDATA)open, 0);
        SIZEL size{cx, cy};
        HPS memoryPs = memoryDc ? GpiCreatePS(hab, memoryDc, &size, PU_PELS | GPIA_ASSOC) : 0;
        BITMAPINFOHEADER2 header{};
        header.cbFix = sizeof header;
        header.cx = (ULONG)cx;
        header.cy = (ULONG)cy;
        header.cPlanes = 1;
        header.cBitCount = 24;
        HBITMAP bitmap = memoryPs ? GpiCreateBitmap(memoryPs, &header, 0, nullptr, nullptr) : 0;
        if (bitmap) {
            GpiSetBitmap(memoryPs, bitmap);
            GpiCreateLogColorTable(memoryPs, 0, LCOLF_RGB, 0, 0, nullptr);
            RECTL local{0, 0, cx, cy};
            GpiSetColor(memoryPs, c.face);
            GpiSetPattern(memoryPs, picPatternOf(s.patternIndex));
            POINTL origin{0, 0};
            GpiMove(memoryPs, &origin);
            POINTL far{cx - 1, cy - 1};
            GpiBox(memoryPs, DRO_FILL, &far, 0, 0);
            GpiSetPattern(memoryPs, PATSYM_SOLID);
            bool halftone = disabled && !(style & PBS_DISABLEDFRAME);
            // Placement bits on the frame override those in the window style; the style counts
            // only when the frame has none.
            ULONG placeBits = (frame.flags & PBF_PLACEMASK) ? (frame.flags & PBF_PLACEMASK) : (style & PBS_PLACEMASK);
            drawFrameImage(memoryPs, frame, local, s, halftone, placeBits);
            POINTL points[3] = {{picture.xLeft, picture.yBottom}, {picture.xRight, picture.yTop}, {0, 0}};
            GpiBitBlt(hps, memoryPs, 3, points, ROP_SRCCOPY, BBO_IGNORE);
            // The bitmap must be deselected before it can be deleted, and the presentation space
            // is destroyed before the device context it is associated with.
            GpiSetBitmap(memoryPs, 0);
            GpiDeleteBitmap(bitmap);
        }
        if (memoryPs) GpiDestroyPS(memoryPs);
        if (memoryDc) DevCloseDC(memoryDc);
    }

    const RECTL& text = down ? s.textDown : s.textUp;
    if (s.text && s.text[0] && !offerToOwner(hwnd, hps, s, PicPartText, text)) {
        RECTL r = text;
        LONG fore = (style & PBS_FILLBACKGROUND) ? c.background : c.text;
        WinDrawText(hps, -1, s.text, &r, fore, 0,
                    DT_CENTER | DT_VCENTER | DT_MNEMONIC | (disabled ? DT_HALFTONE : 0));
    }

    // No focus line is drawn while PicStateCaptured is set, and the owner is not asked then
    // either.
    if (s.hasFocus && !(s.buttonState & PicStateCaptured) && !offerToOwner(hwnd, hps, s, PicPartFocus, s.content))
        drawLineRect(hps, inset(s.content, 1), LINETYPE_ALTERNATE, c.focus);
}
