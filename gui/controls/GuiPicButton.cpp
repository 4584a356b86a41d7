// The picture button's window procedure: creation from control data,
// animation, pressing and clicking, check states, properties and the
// private frame messages. Drawing lives in GuiPicButtonPainter.cpp.
#include <stdlib.h>
#include <string.h>

#include <new>

#include "gui/controls/GuiPicButtonState.h"
#include "gui/core/GuiApplication.h"
#include "gui/core/GuiErrors.h"
#include "gui/core/GuiMessages.h"

namespace {

// CS_HITTEST makes WM_HITTEST arrive, which plain animations need to let the mouse through. With
// CS_SYNCPAINT, invalidating can paint at once, so the state must be complete before redraw is
// called.
constexpr ULONG ClassStyle = CS_PARENTCLIP | CS_SYNCPAINT | CS_HITTEST | CS_SIZEREDRAW;
constexpr ULONG StateWord = 0;
constexpr ULONG FrameworkWordIndex = 8;
// The state pointer takes bytes 0 to 7 and the framework's 16 bytes follow from 8, which makes 24.
// A change to either offset must be carried into this sum.
constexpr ULONG WindowWordBytes = 24;
constexpr USHORT ControlDataVersion = 30;
// Twelve 16-bit words, at offsets 0 to 22. Frame entries follow, each of three words: resource id,
// flags and image kind.
constexpr size_t ControlDataHeader = 24;
constexpr size_t FrameEntrySize = 6;
// As the id of the first entry, this marks a button without pictures.
constexpr SHORT NoPictures = -1;

// Images are kinds of the image registry; 1 and 2 are pointers, 3 bitmaps.
constexpr USHORT ImageKindBitmap = 3;
constexpr USHORT ImageKindSystemBitmap = 6;

HAB hab() { return GuiApplication::instance().anchorBlock(); }

USHORT readWord(const uint8_t* p) { return (USHORT)(p[0] | (p[1] << 8)); }

ULONG ownerOf(HWND hwnd) { return WinQueryWindow(hwnd, QW_OWNER); }

// Tells the owner through WM_CONTROL, with the window id in the low half of mp1 and the code in
// the high half. A posted notice arrives after the present message is finished, so the owner's
// reaction cannot disturb it; a sent one is handled before this returns. Without an owner nothing
// happens.
void notify(HWND hwnd, USHORT code, MPARAM mp2, bool post) {
    HWND owner = ownerOf(hwnd);
    if (!owner) return;
    MPARAM mp1 = MPFROM2SHORT(WinQueryWindowUShort(hwnd, QWS_ID), code);
    if (post)
        WinPostMsg(owner, WM_CONTROL, mp1, mp2);
    else
        WinSendMsg(owner, WM_CONTROL, mp1, mp2);
}

void stopAnimation(HWND hwnd, PicButtonState& s) {
    if (s.timerRunning) WinStopTimer(hab(), hwnd, PicTimerId);
    s.timerRunning = false;
}

// Starts the timer only for an animating kind with at least two frames, a positive interval and an
// enabled window; otherwise it returns quietly. Callers can therefore pair it with stopAnimation
// around any change and let it decide whether to run again.
void startAnimation(HWND hwnd, PicButtonState& s) {
    if (!s.animates() || s.frameCount() < 2 || s.interval <= 0) return;
    if (!WinIsWindowEnabled(hwnd)) return;
    if (WinQueryWindowULong(hwnd, QWL_STYLE) & WS_DISABLED) return;
    s.timerRunning = WinStartTimer(hab(), hwnd, PicTimerId, (ULONG)s.interval) != 0;
}

// The start frame counts too. With a start frame of 0 and marks on 0, 3 and 6 the count is 3, and
// check values 0, 1 and 2 show exactly those frames. It must be repeated whenever flags, frames or
// the start frame change.
void countMarked(PicButtonState& s) {
    s.markedCount = 0;
    for (USHORT i = s.startFrame; i < s.frameCount(); ++i)
        if (s.frames[i].flags & PBF_MARK) ++s.markedCount;
}

// Caches the picture's size and drawing options, so it must run again after each change of image
// or flags. A frame without an image or handle gets size 0 and no options.
void measureFrame(PicButtonFrame& frame) {
    frame.cx = frame.cy = 0;
    frame.options = 0;
    HPOINTER handle = frame.image ? (HPOINTER)frame.image->handle() : 0;
    if (!handle) return;
    if (frame.isBitmap) {
        BITMAPINFOHEADER header{};
        // The query needs the structure's size set beforehand. If it fails, the size stays 0 by 0.
        header.cbFix = sizeof header;
        if (GpiQueryBitmapParameters(handle, &header)) {
            frame.cx = header.cx;
            frame.cy = header.cy;
        }
        frame.options = DBM_IMAGEATTRS;
        if (frame.flags & PBF_INVERTED) frame.options |= DBM_INVERT;
        if (frame.flags & PBF_HALFTONED) frame.options |= DBM_HALFTONE;
        if (frame.flags & PBF_STRETCH) frame.options |= DBM_STRETCH;
    } else {
        // Pointers have the system's pointer size. Their options are DP_ values and those of
        // bitmaps are DBM_ values, so `options` means something only together with isBitmap.
        // PBF_STRETCH has no effect on pointers.
        frame.cx = WinQuerySysValue(HWND_DESKTOP, SV_CXPOINTER);
        frame.cy = WinQuerySysValue(HWND_DESKTOP, SV_CYPOINTER);
        if (frame.flags & PBF_INVERTED) frame.options |= DP_INVERTED;
        if (frame.flags & PBF_HALFTONED) frame.options |= DP_HALFTONED;
    }
}

void redraw(HWND hwnd) { WinInvalidateRect(hwnd, nullptr, FALSE); }

// For changes that can move or resize the contents; redraw alone is enough when only the
// appearance differs.
void relayout(HWND hwnd, PicButtonState& s) {
    picComputeLayout(hwnd, s);
    redraw(hwnd);
}

// The frame that shows check value `value`: the start frame for 0, else
// the value-th marked frame after it, or the last frame.
USHORT frameForCheck(const PicButtonState& s, USHORT value) {
    if (value == 0 || s.frames.empty()) return s.startFrame;
    USHORT seen = 0;
    for (USHORT i = s.startFrame + 1; i < s.frameCount(); ++i) {
        // Only marked frames advance `seen`, because && skips the increment for the others. With
        // marks on 3 and 6 after start frame 0, value 2 returns 6.
        if ((s.frames[i].flags & PBF_MARK) && ++seen == value) return i;
    }
    return (USHORT)(s.frameCount() - 1);
}

// Draws at once without waiting for a paint message. A frame out of range, or the one already
// shown, is ignored.
void showFrame(HWND hwnd, PicButtonState& s, USHORT frame) {
    if (frame >= s.frameCount() || frame == s.currentFrame) return;
    s.currentFrame = frame;
    picDrawPictureNow(hwnd, s);
}

// Plays frames from the current one to `target`, waiting the interval
// between two drawn frames.
void playTo(HWND hwnd, PicButtonState& s, USHORT target) {
    // Animating kinds are left to their timer.
    if (s.frames.empty() || s.animates()) return;
    while (s.currentFrame != target && s.currentFrame < s.frameCount()) {
        // Works in both directions, one frame at a time, and `target` must be a valid index. The
        // sleep blocks the window's thread: from frame 0 to 4 at an interval of 50 takes about 200
        // ms, during which no messages are handled.
        USHORT next = s.currentFrame < target ? s.currentFrame + 1 : s.currentFrame - 1;
        if (s.interval > 0) DosSleep((ULONG)s.interval);
        s.currentFrame = next;
        picDrawPictureNow(hwnd, s);
    }
}

// Answers the previous check value in each case, so a caller cannot tell a refused value from an
// accepted one by the answer.
MRESULT setCheck(HWND hwnd, PicButtonState& s, USHORT value) {
    USHORT previous = s.checkValue;
    if (value == s.checkValue) return MRFROMSHORT(previous);
    USHORT limit;
    switch (s.kind) {
        case PicKindCheckBox:
        case PicKindRadio: limit = 2; break;
        // Multi-state buttons have as many states as marked frames, or two if none is marked. With
        // 3 marks, the values 0 to 2 are accepted.
        case PicKindMultiState: limit = s.markedCount ? s.markedCount : 2; break;
        default: return MRFROMSHORT(previous);
    }
    if (value >= limit) return MRFROMSHORT(previous);
    s.checkValue = value;
    s.currentFrame = frameForCheck(s, value);
    s.buttonState = PicStateUp;
    if (s.kind != PicKindMultiState) {
        ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
        WinSetWindowULong(hwnd, QWL_STYLE, value ? style | WS_TABSTOP : style & ~WS_TABSTOP);
    }
    relayout(hwnd, s);
    return MRFROMSHORT(previous);
}

// Radio buttons of one group: from the WS_GROUP window before to the next.
void checkInGroup(HWND hwnd) {
    HWND first = WinEnumDlgItem(WinQueryWindow(hwnd, QW_PARENT), hwnd, EDI_FIRSTGROUPITEM);
    if (!first) first = hwnd;
    HWND w = first;
    do {
        char className[32] = "";
        WinQueryClassName(w, sizeof className, className);
        // A group may hold other controls, so only windows of this class, and the clicked one
        // itself, get BM_SETCHECK. The clicked button receives 1 and the others 0.
        if (strcmp(className, GuiPicButtonClassName) == 0 || w == hwnd)
            WinSendMsg(w, BM_SETCHECK, MPFROMSHORT(w == hwnd ? 1 : 0), 0);
        // The enumeration wraps around at the end of the group, so coming back to `first` ends the
        // loop.
        w = WinEnumDlgItem(WinQueryWindow(hwnd, QW_PARENT), w, EDI_NEXTGROUPITEM);
    } while (w && w != first);
}

void advanceCheck(HWND hwnd, PicButtonState& s) {
    switch (s.kind) {
        case PicKindCheckBox: WinSendMsg(hwnd, BM_SETCHECK, MPFROMSHORT(s.checkValue ? 0 : 1), 0); break;
        case PicKindMultiState: {
            USHORT states = s.markedCount ? s.markedCount : 2;
            // Wraps to the first state: with three states, value 2 is followed by 0. The change
            // goes through BM_SETCHECK, so limits and redrawing are handled in one place.
            WinSendMsg(hwnd, BM_SETCHECK, MPFROMSHORT((USHORT)((s.checkValue + 1) % states)), 0);
            break;
        }
        case PicKindRadio: checkInGroup(hwnd); break;
        default: break;
    }
}

// Finishes a push, or moves the check state on, and then reports it. Since the notice comes last,
// an owner that queries the check value on PBN_CLICKED reads the new one.
void click(HWND hwnd, PicButtonState& s) {
    if (s.kind == PicKindPush) {
        // Continues from wherever pressDown stopped, normally halfway, and then jumps back to the
        // start frame.
        playTo(hwnd, s, s.frames.empty() ? 0 : (USHORT)(s.frameCount() - 1));
        showFrame(hwnd, s, s.startFrame);
    } else {
        advanceCheck(hwnd, s);
    }
    notify(hwnd, PBN_CLICKED, 0, true);
}

bool pointerInside(HWND hwnd, MPARAM mp1) {
    // The coordinates are signed: while the mouse is captured it can be left of or below the
    // window, and 0xFFFB must read as -5. Right and top edges are exclusive, so in a window 40
    // wide x = 39 is inside and 40 is not.
    LONG x = (SHORT)SHORT1FROMMP(mp1), y = (SHORT)SHORT2FROMMP(mp1);
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    return x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop;
}

void pressDown(HWND hwnd, PicButtonState& s) {
    // Replaces the whole state, so the caller must add PicStateCaptured after this call, not
    // before.
    s.buttonState = PicStatePressPending | PicStateDown;
    if (s.kind == PicKindPush && !s.frames.empty())
        playTo(hwnd, s, (USHORT)(s.startFrame + (s.frameCount() - 1 - s.startFrame) / 2));
    redraw(hwnd);
}

// Returns false for missing, short or differently versioned data before touching `s`, so the
// caller can fill in defaults. Only id and flags go into `entries`; the image kind is read later
// from `data` by the same index.
bool parseControlData(PicButtonState& s, const uint8_t* data, std::vector<std::pair<USHORT, USHORT>>& entries) {
    if (!data) return false;
    USHORT length = readWord(data);
    if (length < ControlDataHeader || readWord(data + 2) != ControlDataVersion) return false;
    s.lineTypeIndex = readWord(data + 4);
    s.borderWidth = readWord(data + 6);
    s.depth = (SHORT)readWord(data + 8);
    s.patternIndex = readWord(data + 10);
    s.user19 = (SHORT)readWord(data + 12);
    s.user20 = (SHORT)readWord(data + 14);
    s.interval = readWord(data + 16);
    USHORT frames = readWord(data + 18);
    s.user23 = (SHORT)readWord(data + 20);
    s.user24 = (SHORT)readWord(data + 22);
    size_t room = (length - ControlDataHeader) / FrameEntrySize;
    // The stated count is cut to what the length can hold: 40 bytes leave 16 after the header,
    // room for two entries even if five are announced.
    if (frames > room) frames = (USHORT)room;
    for (USHORT i = 0; i < frames; ++i) {
        const uint8_t* entry = data + ControlDataHeader + i * FrameEntrySize;
        if (i == 0 && (SHORT)readWord(entry) == NoPictures) break;
        entries.emplace_back(readWord(entry), readWord(entry + 2));
    }
    return true;
}

// Builds the state, reads the control data, loads the frames and only then computes layout and
// starts the timer, since both depend on the frames. A nonzero answer refuses the window when
// memory runs out.
MRESULT create(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    auto* s = new (std::nothrow) PicButtonState;
    if (!s) return MRFROMLONG(1);
    // Stored right away, because the procedure finds the state only through this word, also for
    // messages sent during the rest of creation.
    WinSetWindowPtr(hwnd, StateWord, s);
    WinSetWindowPtr(hwnd, FrameworkWordIndex + GuiWordPointer, nullptr);
    auto* cs = static_cast<PCREATESTRUCT>(PVOIDFROMMP(mp2));
    ULONG style = cs ? cs->flStyle : WinQueryWindowULong(hwnd, QWL_STYLE);
    // An empty text is kept as null, so the text pointer is either null or an allocated copy that
    // free can take.
    if (cs && cs->pszText && cs->pszText[0]) s->text = strdup(cs->pszText);
    s->kind = (USHORT)(style & PBS_KINDMASK);

    const auto* data = static_cast<const uint8_t*>(PVOIDFROMMP(mp1));
    std::vector<std::pair<USHORT, USHORT>> entries;
    if (!parseControlData(*s, data, entries)) {
        s->lineTypeIndex = 1;
        s->borderWidth = 1;
        s->depth = 1;
        s->patternIndex = 0;
        s->interval = 0;
    }

    GuiWindow owner;
    HWND ownerHwnd = cs ? cs->hwndOwner : WinQueryWindow(hwnd, QW_OWNER);
    // The owner is asked to describe itself, because the pictures are loaded from the resources of
    // its module.
    if (ownerHwnd) WinSendMsg(ownerHwnd, WM_GUIGETWINDOW, 0, MPFROMP(&owner));
    for (size_t i = 0; i < entries.size(); ++i) {
        const uint8_t* entry = data + ControlDataHeader + i * FrameEntrySize;
        USHORT kind = readWord(entry + 4);
        PicButtonFrame frame;
        frame.flags = entries[i].second;
        frame.isBitmap = kind == ImageKindBitmap || kind == ImageKindSystemBitmap;
        // The frame owns this image. If the allocation fails the frame stays in the list without a
        // picture, so the frame numbers still match the control data.
        frame.image = new (std::nothrow) GuiImage(GuiImage::fromResource(kind, entries[i].first, owner.module));
        measureFrame(frame);
        s->frames.push_back(frame);
    }
    // With PBS_DISABLEDFRAME, frame 0 is the picture for the disabled state and normal play begins
    // at 1. The marks can be counted only once this is known.
    s->startFrame = (style & PBS_DISABLEDFRAME) && !s->frames.empty() ? 1 : 0;
    countMarked(*s);
    bool disabled = (style & WS_DISABLED) != 0;
    s->currentFrame = disabled && (style & PBS_DISABLEDFRAME) ? 0 : s->startFrame;
    // A button created disabled shows frame 0 and takes this one when it is first enabled.
    s->savedFrame = s->startFrame;
    s->buttonState = PicStateUp;
    POINTL gap{2, 2};
    // Converts a distance of 2 by 2 dialog units to pixels, so the gap grows with the dialog font.
    WinMapDlgPoints(WinQueryWindow(hwnd, QW_PARENT), &gap, 1, TRUE);
    s->gap = {gap.x, gap.y};
    picComputeLayout(hwnd, *s);
    if (!disabled) startAnimation(hwnd, *s);
    // A button that fills its parent gets the message through the queue and so takes its size only
    // after creation is over.
    if (style & PBS_FILLPARENT)
        WinPostMsg(hwnd, WM_GUIPARENTRESIZED, 0, 0);
    else
        WinSendMsg(hwnd, WM_GUIPARENTRESIZED, 0, 0);
    return 0;
}

void destroy(HWND hwnd, PicButtonState* s) {
    if (!s) return;
    // The timer must stop before the state is freed, since a tick works on the frames.
    stopAnimation(hwnd, *s);
    for (auto& frame : s->frames) delete frame.image;
    free(s->text);
    delete s;
    // With the word cleared, messages that still follow find no state and take the generic path.
    WinSetWindowPtr(hwnd, StateWord, nullptr);
}

// One timer step: the next frame, or back to the start after the last. The check value counts the
// marks passed in this round; with marks on frames 2 and 4 it becomes 1, then 2, and returns to 0
// at the restart.
void tick(HWND hwnd, PicButtonState& s) {
    if (s.frames.empty()) return;
    USHORT last = (USHORT)(s.frameCount() - 1);
    if (s.currentFrame < last) {
        ++s.currentFrame;
        if (s.frames[s.currentFrame].flags & PBF_MARK) ++s.checkValue;
    } else {
        s.currentFrame = s.startFrame;
        s.checkValue = 0;
    }
    picDrawPictureNow(hwnd, s);
    if (s.kind == PicKindAnimation) notify(hwnd, PBN_STEP, 0, true);
    // A cycle ends at the start frame and at each marked frame, so one round can report several.
    if (s.currentFrame == s.startFrame || (s.frames[s.currentFrame].flags & PBF_MARK))
        notify(hwnd, PBN_CYCLE, 0, true);
}

MRESULT getProperty(PicButtonState& s, ULONG property, bool& handled) {
    handled = true;
    switch (property) {
        // Line type and pattern are kept as indexes and translated to the platform's values on the
        // way out; setProperty does the reverse.
        case PicPropBorderLineType: return MRFROMLONG(picLineTypeOf(s.lineTypeIndex));
        case PicPropBorderWidth: return MRFROMLONG(s.borderWidth);
        case PicPropDepth: return MRFROMLONG((LONG)s.depth);
        case PicPropPattern: return MRFROMLONG(picPatternOf(s.patternIndex));
        case PicPropUser19: return MRFROMLONG(s.user19);
        case PicPropUser20: return MRFROMLONG(s.user20);
        case PicPropInterval: return MRFROMLONG(s.interval);
        case PicPropFrameCount: return MRFROMLONG(s.frameCount());
        case PicPropUser23: return MRFROMLONG(s.user23);
        case PicPropUser24: return MRFROMLONG(s.user24);
        case PicPropCurrentFrame: return MRFROMLONG(s.currentFrame);
        case PicPropOffsetX: return MRFROMLONG(s.offsetX);
        case PicPropOffsetY: return MRFROMLONG(s.offsetY);
        case PicPropMarkedCount: return MRFROMLONG(s.markedCount);
        case PicPropCheck: return MRFROMLONG(s.checkValue);
        default: handled = false; return 0;
    }
}

bool setProperty(HWND hwnd, PicButtonState& s, ULONG property, MPARAM mp2) {
    LONG value = (LONG)LONGFROMMP(mp2);
    LONG shortValue = (SHORT)SHORT1FROMMP(mp2);
    const PicButtonFrame* current = s.currentFrame < s.frameCount() ? &s.frames[s.currentFrame] : nullptr;
    switch (property) {
        case PicPropBorderLineType: picLineTypeIndex(value, s.lineTypeIndex); break;
        case PicPropBorderWidth: s.borderWidth = (USHORT)value; break;
        case PicPropDepth: s.depth = (SHORT)shortValue; break;
        case PicPropPattern: picPatternIndex(value, s.patternIndex); break;
        case PicPropUser19: s.user19 = value; break;
        case PicPropUser20: s.user20 = value; break;
        // A negative interval becomes 0, which keeps startAnimation from running the timer.
        case PicPropInterval: s.interval = value < 0 ? 0 : value; break;
        case PicPropUser23: s.user23 = value; break;
        case PicPropUser24: s.user24 = value; break;
        case PicPropCurrentFrame:
            if (value >= 0 && value < s.frameCount() && value != s.currentFrame) {
                s.currentFrame = (USHORT)value;
                redraw(hwnd);
            }
            // Only the picture changes, so the layout pass below is skipped.
            return true;
        case PicPropOffsetX:
            // The offset must lie within the current picture: a width of 32 accepts 0 to 31. Other
            // values, and a button without a current frame, leave it as it was.
            if (current && value >= 0 && value < current->cx) s.offsetX = value;
            break;
        case PicPropOffsetY:
            if (current && value >= 0 && value < current->cy) s.offsetY = value;
            break;
        // setCheck validates the value and does its own layout, so nothing remains to be done
        // here.
        case PicPropCheck: WinSendMsg(hwnd, BM_SETCHECK, MPFROMSHORT((USHORT)value), 0); return true;
        case PicPropFrameCount:
        // Both follow from the frames; setting them is accepted and ignored.
        case PicPropMarkedCount: return true;
        default: return false;
    }
    relayout(hwnd, s);
    return true;
}

MRESULT setPicture(HWND hwnd, PicButtonState& s, USHORT index, const GuiImage* image) {
    stopAnimation(hwnd, s);
    while (s.frameCount() <= index) s.frames.push_back(PicButtonFrame{});
    // Taken only after the list has grown, since growth may move the frames. Index 5 on a button
    // with two frames first adds four empty ones, 2 to 5.
    PicButtonFrame& frame = s.frames[index];
    delete frame.image;
    // The button keeps a GuiImage object of its own, so the caller goes on owning the one passed.
    // Null empties the frame but leaves it in the list.
    frame.image = image ? new (std::nothrow) GuiImage(*image) : nullptr;
    frame.isBitmap = image && (image->kind() == ImageKindBitmap || image->kind() == ImageKindSystemBitmap);
    measureFrame(frame);
    countMarked(s);
    if (index == s.currentFrame) relayout(hwnd, s);
    // Also covers a button that could not animate before, such as one that has just received its
    // second frame.
    startAnimation(hwnd, s);
    return MRFROMLONG(1);
}

// Unlike setPicture, this does not add frames; a missing index answers 0.
MRESULT setFrameFlags(HWND hwnd, PicButtonState& s, USHORT index, USHORT flags) {
    if (index >= s.frameCount()) return 0;
    stopAnimation(hwnd, s);
    s.frames[index].flags = flags;
    // The drawing options derive from the flags and would otherwise stay those of the old ones.
    measureFrame(s.frames[index]);
    countMarked(s);
    if (index == s.currentFrame) relayout(hwnd, s);
    startAnimation(hwnd, s);
    return MRFROMLONG(1);
}

// The mnemonic is the character after the first tilde, so "~Save" matches s and S. Only a to z are
// folded; other characters must be equal. A tilde at the very end gives no mnemonic.
bool matchesMnemonic(const char* text, UCHAR wanted) {
    if (!text) return false;
    const char* tilde = strchr(text, '~');
    if (!tilde || !tilde[1]) return false;
    auto upper = [](UCHAR c) { return (c >= 0x61 && c <= 0x7A) ? (UCHAR)(c - 0x20) : c; };
    return upper((UCHAR)tilde[1]) == upper(wanted);
}

void enable(HWND hwnd, PicButtonState& s, bool on) {
    ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    if (!on) {
        stopAnimation(hwnd, s);
        if (style & PBS_DISABLEDFRAME) {
            // Remembers the frame shown, so that enabling can put it back in place of the disabled
            // picture.
            s.savedFrame = s.currentFrame;
            s.currentFrame = 0;
        }
    } else {
        if (style & PBS_DISABLEDFRAME) s.currentFrame = s.savedFrame;
    }
    picComputeLayout(hwnd, s);
    redraw(hwnd);
    if (on) startAnimation(hwnd, s);
}

// Works on the state kept in the window words. Cases that end in break also go to the generic
// handler, while those that return keep the message to themselves.
MRESULT EXPENTRY picButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE) return create(hwnd, mp1, mp2);
    PicButtonState* s = picStateOf(hwnd);
    // Covers messages that come before WM_CREATE and those after the state is gone.
    if (!s) return guiGenericHandler(WinDefWindowProc, hwnd, msg, mp1, mp2);
    ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    bool enabled = !(style & WS_DISABLED);

    switch (msg) {
        case WM_DESTROY:
            destroy(hwnd, s);
            // Returns at once, since `s` no longer points to a live state.
            return guiGenericHandler(WinDefWindowProc, hwnd, msg, mp1, mp2);
        case WM_TIMER:
            if (SHORT1FROMMP(mp1) == PicTimerId) {
                tick(hwnd, *s);
                return 0;
            }
            break;
        case WM_PAINT: {
            HPS hps = WinBeginPaint(hwnd, 0, nullptr);
            picPaint(hwnd, hps, *s);
            WinEndPaint(hps);
            return 0;
        }
        case WM_ERASEBACKGROUND: return MRFROMLONG(TRUE);
        case WM_SIZE:
        case WM_SHOW:
        case WM_PRESPARAMCHANGED:
            picComputeLayout(hwnd, *s);
            redraw(hwnd);
            break;
        case WM_ENABLE:
            enable(hwnd, *s, SHORT1FROMMP(mp1) != 0);
            break;
        case WM_GUIDATAINDEX: return MRFROMLONG(GuiDataIndexFramework + FrameworkWordIndex);
        case WM_GUIGETWINDOW: {
            // The generic handler fills the object first; kind and procedure are set afterwards so
            // that the button's own values stand.
            MRESULT r = guiGenericHandler(WinDefWindowProc, hwnd, msg, mp1, mp2);
            auto* object = static_cast<GuiWindow*>(PVOIDFROMMP(mp2));
            if (object) {
                guiSetKind(*object, "Animated Button");
                object->procedure = picButtonProc;
            }
            return r;
        }
        case WM_GUIGETPROPERTY: {
            bool handled = false;
            MRESULT r = getProperty(*s, guiPropertyOf(mp1), handled);
            if (handled) return r;
            break;
        }
        case WM_GUISETPROPERTY:
            if (guiPropertyOf(mp1) >= GuiPropFirstKind) {
                // The timer is restarted around the change, which is how a new interval takes
                // effect.
                stopAnimation(hwnd, *s);
                setProperty(hwnd, *s, guiPropertyOf(mp1), mp2);
                startAnimation(hwnd, *s);
                return 0;
            }
            break;
        case WM_GUIPARENTRESIZED: {
            if (style & PBS_FILLPARENT) {
                RECTL parent;
                WinQueryWindowRect(WinQueryWindow(hwnd, QW_PARENT), &parent);
                // The parent's own rectangle starts at 0, 0, so its right and top edges are its
                // width and height.
                WinSetWindowPos(hwnd, 0, 0, 0, parent.xRight, parent.yTop, SWP_MOVE | SWP_SIZE);
            } else if (style & PBS_KEEPPOSITION) {
                SWP swp;
                WinQueryWindowPos(hwnd, &swp);
                WinSetWindowPos(hwnd, 0, swp.x, swp.y, swp.cx, swp.cy, SWP_MOVE | SWP_SIZE);
            }
            return 0;
        }
        case WM_GUIPBSETPICTURE:
            return setPicture(hwnd, *s, SHORT1FROMMP(mp1), static_cast<const GuiImage*>(PVOIDFROMMP(mp2)));
        case WM_GUIPBQUERYPICTURE: {
            USHORT index = SHORT1FROMMP(mp1);
            if (index >= s->frameCount() || !s->frames[index].image) return 0;
            // Answers a new copy that the caller must delete; the button's own image stays with
            // its frame.
            return MRFROMP(new (std::nothrow) GuiImage(*s->frames[index].image));
        }
        case WM_GUIPBSETFRAMEFLAGS: return setFrameFlags(hwnd, *s, SHORT1FROMMP(mp1), SHORT1FROMMP(mp2));
        case WM_GUIPBQUERYFRAMEFLAGS: {
            USHORT index = SHORT1FROMMP(mp1);
            return index < s->frameCount() ? MRFROMLONG(s->frames[index].flags) : 0;
        }
        case WM_BUTTON1DOWN:
        case WM_BUTTON1DBLCLK:
            if (s->kind == PicKindAnimation) break;
            if (enabled && pointerInside(hwnd, mp1)) {
                // With the capture held, the button also gets the release when the pointer has
                // left the window.
                WinSetCapture(HWND_DESKTOP, hwnd);
                pressDown(hwnd, *s);
                s->buttonState |= PicStateCaptured;
            }
            WinSetActiveWindow(HWND_DESKTOP, hwnd);
            return MRFROMLONG(TRUE);
        case WM_MOUSEMOVE:
            if (s->buttonState & PicStateCaptured) {
                bool inside = pointerInside(hwnd, mp1);
                ULONG before = s->buttonState;
                // Dragging out lifts the button and dragging back presses it again, while capture
                // and pending press stay set. The comparison below avoids a redraw on each small
                // move.
                s->buttonState = (s->buttonState & ~(PicStateDown | PicStateUp)) | (inside ? PicStateDown : PicStateUp);
                if (before != s->buttonState) redraw(hwnd);
            }
            notify(hwnd, PBN_POINTERMOVE, mp1, false);
            break;
        case WM_BUTTON1UP:
            if (s->buttonState & PicStateCaptured) {
                WinSetCapture(HWND_DESKTOP, 0);
                bool inside = pointerInside(hwnd, mp1);
                s->buttonState = PicStateUp;
                redraw(hwnd);
                // Releasing outside the window cancels the click. Capture and pressed state are
                // already cleared here, so the click starts from a raised button.
                if (inside && enabled) {
                    if (!(style & PBS_NOPOINTERFOCUS)) WinSetFocus(HWND_DESKTOP, hwnd);
                    click(hwnd, *s);
                }
                return MRFROMLONG(TRUE);
            }
            break;
        case WM_BUTTON2DOWN:
        case WM_BUTTON2DBLCLK: notify(hwnd, PBN_BUTTON2DOWN, mp1, false); return MRFROMLONG(TRUE);
        case WM_BUTTON2UP: notify(hwnd, PBN_BUTTON2UP, mp1, false); return MRFROMLONG(TRUE);
        case WM_CHAR: {
            USHORT flags = SHORT1FROMMP(mp1);
            USHORT vk = SHORT2FROMMP(mp2);
            if (enabled && s->kind != PicKindAnimation && (flags & KC_VIRTUALKEY) && vk == VK_SPACE) {
                if (flags & KC_KEYUP) {
                    // Only a press that still stands leads to a click, not a key release whose
                    // press went elsewhere.
                    if (s->buttonState & PicStateDown) {
                        s->buttonState = PicStateUp;
                        redraw(hwnd);
                        click(hwnd, *s);
                    }
                } else if (!(flags & KC_PREVDOWN)) {
                    pressDown(hwnd, *s);
                }
                return MRFROMLONG(TRUE);
            }
            break;
        }
        case BM_CLICK:
            click(hwnd, *s);
            return 0;
        case BM_QUERYCHECK: return MRFROMLONG(s->checkValue);
        case BM_QUERYCHECKINDEX: {
            if (s->kind != PicKindRadio) return MRFROMLONG((ULONG)-1);
            HWND parent = WinQueryWindow(hwnd, QW_PARENT);
            HWND first = WinEnumDlgItem(parent, hwnd, EDI_FIRSTGROUPITEM);
            SHORT index = 0;
            for (HWND w = first; w; ++index) {
                // The position counts every control in the group: if the third item is checked the
                // answer is 2. With none checked, or for other kinds, it is -1.
                if (LONGFROMMR(WinSendMsg(w, BM_QUERYCHECK, 0, 0)) == 1) return MRFROMSHORT(index);
                w = WinEnumDlgItem(parent, w, EDI_NEXTGROUPITEM);
                if (w == first) break;
            }
            return MRFROMSHORT((USHORT)-1);
        }
        case BM_QUERYHILITE:
            return MRFROMLONG(s->isPushKind() && (s->buttonState & (PicStateDown | PicStatePressPending)) ? 1 : 0);
        case BM_SETHILITE: {
            bool on = SHORT1FROMMP(mp1) != 0;
            // Replaces all state bits, including capture and pending press.
            s->buttonState = on ? PicStateDown : PicStateUp;
            redraw(hwnd);
            return MRFROMLONG(1);
        }
        case BM_SETCHECK: return setCheck(hwnd, *s, SHORT1FROMMP(mp1));
        case BM_SETDEFAULT:
            if (s->isPushKind()) {
                WinSetWindowULong(hwnd, QWL_STYLE, SHORT1FROMMP(mp1) ? style | PBS_DEFAULT : style & ~PBS_DEFAULT);
                s->checkValue = 0;
                s->currentFrame = s->startFrame;
                relayout(hwnd, *s);
            }
            return MRFROMLONG(1);
        case WM_MATCHMNEMONIC: return MRFROMLONG(matchesMnemonic(s->text, CHAR1FROMMP(mp1)) ? 1 : 0);
        // Tells the dialog manager how to treat the button, for instance which one is the default.
        // Animations pose as static text because they take no input.
        case WM_QUERYDLGCODE:
            switch (s->kind) {
                case PicKindPush:
                case PicKindAnimatedPush:
                    return MRFROMLONG(DLGC_BUTTON | ((style & PBS_DEFAULT) ? DLGC_DEFAULT : DLGC_PUSHBUTTON));
                case PicKindRadio: return MRFROMLONG(DLGC_BUTTON | DLGC_RADIOBUTTON);
                case PicKindAnimation: return MRFROMLONG(DLGC_STATIC);
                default: return MRFROMLONG(DLGC_BUTTON | DLGC_CHECKBOX);
            }
        case WM_HITTEST:
            // Lets the mouse through to the window beneath, so an animation does not block it.
            if (s->kind == PicKindAnimation) return MRFROMLONG((ULONG)HT_TRANSPARENT);
            break;
        case WM_QUERYCONVERTPOS: return MRFROMLONG(0);  // no conversion
        case WM_SETWINDOWPARAMS: {
            auto* params = static_cast<PWNDPARAMS>(PVOIDFROMMP(mp1));
            if (params && (params->fsStatus & WPM_TEXT)) {
                free(s->text);
                // The old text is freed first and the new one copied, because the sender's buffer
                // need not outlive the message.
                s->text = params->pszText && params->pszText[0] ? strdup(params->pszText) : nullptr;
                relayout(hwnd, *s);
                return MRFROMLONG(TRUE);
            }
            break;
        }
        case WM_QUERYWINDOWPARAMS: {
            auto* params = static_cast<PWNDPARAMS>(PVOIDFROMMP(mp1));
            if (!params) break;
            ULONG length = s->text ? (ULONG)strlen(s->text) : 0;
            if (params->fsStatus & WPM_CCHTEXT) params->cchText = length;
            if ((params->fsStatus & WPM_TEXT) && params->pszText && params->cchText) {
                ULONG n = length < params->cchText - 1 ? length : params->cchText - 1;
                memcpy(params->pszText, s->text ? s->text : "", n);
                params->pszText[n] = '\0';
                params->cchText = n;
            }
            return MRFROMLONG(TRUE);
        }
        case WM_ACTIVATE:
            if (s->kind == PicKindAnimation) break;
            // With a help instance present, activation is passed to the parent and help is told to
            // use that window; on deactivation the setting is cleared.
            if (HWND help = GuiApplication::instance().helpInstance()) {
                HWND parent = WinQueryWindow(hwnd, QW_PARENT);
                if (SHORT1FROMMP(mp1)) {
                    WinSetActiveWindow(HWND_DESKTOP, parent);
                    WinSendMsg(help, HM_SET_ACTIVE_WINDOW, MPFROMHWND(parent), MPFROMHWND(parent));
                } else {
                    WinSendMsg(help, HM_SET_ACTIVE_WINDOW, 0, 0);
                }
            }
            break;
        case WM_SETFOCUS:
            if (s->kind != PicKindAnimation && enabled) {
                s->hasFocus = SHORT1FROMMP(mp2) ? TRUE : FALSE;
                redraw(hwnd);
            }
            break;
        default:
            break;
    }
    return guiGenericHandler(WinDefWindowProc, hwnd, msg, mp1, mp2);
}

}  // namespace

// Null before WM_CREATE has stored the state and after WM_DESTROY has freed it, so callers must
// test it.
PicButtonState* picStateOf(HWND hwnd) { return static_cast<PicButtonState*>(WinQueryWindowPtr(hwnd, StateWord)); }

bool guiRegisterPicButtonClass(HAB anchor) {
    return WinRegisterClass(anchor, GuiPicButtonClassName, picButtonProc, ClassStyle, WindowWordBytes);
}

// Sends a message instead of touching the state, so the change runs in the button's own procedure.
// The frame is created if it does not exist yet, and a null `image` empties it.
bool guiPicButtonSetPicture(const GuiWindow& button, USHORT frame, const GuiImage* image) {
    if (!button.hwnd) {
        runtimeError(GuiErrWindowNotCreated, 0, nullptr);
        return false;
    }
    return WinSendMsg(button.hwnd, WM_GUIPBSETPICTURE, MPFROMSHORT(frame), MPFROMP(image)) != 0;
}

// The caller owns the returned image and must delete it. Null stands for a missing frame, an empty
// one or a button not yet created.
GuiImage* guiPicButtonQueryPicture(const GuiWindow& button, USHORT frame) {
    if (!button.hwnd) {
        runtimeError(GuiErrWindowNotCreated, 0, nullptr);
        return nullptr;
    }
    return static_cast<GuiImage*>(PVOIDFROMMR(WinSendMsg(button.hwnd, WM_GUIPBQUERYPICTURE, MPFROMSHORT(frame), 0)));
}

// False also when the frame does not exist; add it first with guiPicButtonSetPicture.
bool guiPicButtonSetFrameFlags(const GuiWindow& button, USHORT frame, USHORT flags) {
    if (!button.hwnd) {
        runtimeError(GuiErrWindowNotCreated, 0, nullptr);
        return false;
    }
    return WinSendMsg(button.hwnd, WM_GUIPBSETFRAMEFLAGS, MPFROMSHORT(frame), MPFROMSHORT(flags)) != 0;
}

// The answer 0 can mean no flags as well as no such frame.
USHORT guiPicButtonQueryFrameFlags(const GuiWindow& button, USHORT frame) {
    if (!button.hwnd) {
        runtimeError(GuiErrWindowNotCreated, 0, nullptr);
        return 0;
    }
    return SHORT1FROMMR(WinSendMsg(button.hwnd, WM_GUIPBQUERYFRAMEFLAGS, MPFROMSHORT(frame), 0));
}
