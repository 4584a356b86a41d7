// WC_STATIC: text with its DT_* alignment and mnemonic, group boxes,
// icons and bitmaps, filled rectangles, frames and the line statics.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/ControlSupport.h"
#include "controls/Theme.h"
#include "display/automation.h"
#include "gpi/gpi_internal.h"
#include "pmctrl.h"
#include "pmgpi.h"
#include "pmres.h"
#include "pmwin.h"

namespace {

using namespace pm::controls;

// The low four bits hold one kind as a number, so kinds are compared with == after masking and are
// not tested as separate bits. The text flags and SS_AUTOSIZE are read from the rest of the style.
constexpr ULONG kKindMask = 0x000F;
constexpr ULONG kTextFlagsMask = DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM | DT_HALFTONE | DT_MNEMONIC | DT_WORDBREAK;

// One per window, allocated in WM_CREATE, kept in the QWL_USER window word and deleted in
// WM_DESTROY.
struct StaticState {
    LHANDLE handle = 0;  // SS_ICON / SS_SYSICON pointer, SS_BITMAP bitmap
    // True just for pointers and bitmaps that WM_CREATE loaded from resources. System pointers and
    // handles given through SM_SETHANDLE stay with their provider and must not be destroyed here.
    bool ownsHandle = false;
};

StaticState* stateOf(HWND hwnd) { return static_cast<StaticState*>(WinQueryWindowPtr(hwnd, QWL_USER)); }
ULONG styleOf(HWND hwnd) { return WinQueryWindowULong(hwnd, QWL_STYLE); }

// "#123" names a resource (or a system pointer) by number.
bool resourceId(const char* text, ULONG& id) {
    // The text needs at least one character after '#'. On failure `id` keeps the caller's value.
    if (!text || text[0] != '#' || !text[1]) return false;
    char* end = nullptr;
    unsigned long v = std::strtoul(text + 1, &end, 10);
    // The whole rest must be a number from 1 to 65535: "#12a" stops at 'a' and fails, as do "#0"
    // and "#70000".
    if (*end || v == 0 || v > 0xFFFF) return false;
    id = (ULONG)v;
    return true;
}

// The window's style decides which API frees an owned handle. Both fields are cleared afterwards,
// so a second call does nothing.
void releaseHandle(HWND hwnd, StaticState& s) {
    if (s.handle && s.ownsHandle) {
        if ((styleOf(hwnd) & kKindMask) == SS_BITMAP) GpiDeleteBitmap(s.handle);
        else WinDestroyPointer(s.handle);
    }
    s.handle = 0;
    s.ownsHandle = false;
}

// A bitmap reports its own size, while pointers are taken to have the system icon size. A failed
// query gives 0 x 0, which makes autoSize leave the window as it is.
SIZEL imageSize(ULONG kind, LHANDLE handle) {
    if (kind == SS_BITMAP) {
        BITMAPINFOHEADER h{};
        if (GpiQueryBitmapParameters(handle, &h)) return SIZEL{h.cx, h.cy};
        return SIZEL{0, 0};
    }
    return SIZEL{WinQuerySysValue(HWND_DESKTOP, SV_CXICON), WinQuerySysValue(HWND_DESKTOP, SV_CYICON)};
}

// A byte range of the full text. The length still includes the blanks and line ends at the break.
struct Line {
    size_t offset;
    LONG length;
};

// The lines a word-breaking text takes in `width`.
std::vector<Line> breakLines(HPS hps, const std::string& text, ULONG flags, LONG width) {
    std::vector<Line> lines;
    size_t at = 0;
    while (at < text.size()) {
        // The width is kept at one pel or more, so that a control without width still gets a
        // rectangle to measure in.
        RECTL probe{0, 0, std::max<LONG>(width, 1), 1000};
        // DT_QUERYEXTENT measures without drawing, and with DT_WORDBREAK the result is the number
        // of characters that fit on one line. The next pass starts right after them.
        LONG used = WinDrawText(hps, (LONG)(text.size() - at), text.c_str() + at, &probe, 0, 0,
                                (flags & (DT_MNEMONIC | DT_WORDBREAK)) | DT_QUERYEXTENT);
        // Without progress the loop would not end, so the remaining text is dropped.
        if (used <= 0) break;
        lines.push_back(Line{at, used});
        at += used;
    }
    return lines;
}

void paintText(HWND hwnd, HPS hps, const RECTL& rect, ULONG style) {
    std::string text = windowText(hwnd);
    LONG fore = presColor(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, SYSCLR_WINDOWSTATICTEXT);
    LONG back = presColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, SYSCLR_DIALOGBACKGROUND);
    RECTL area = rect;
    // The text may cover just part of the control, so the whole area gets its background first.
    WinFillRect(hps, &area, back);
    ULONG flags = style & kTextFlagsMask;
    if (!isEnabled(hwnd)) flags |= DT_HALFTONE;
    // WinDrawText places a single line by itself, vertical alignment included.
    if (!(flags & DT_WORDBREAK)) {
        WinDrawText(hps, -1, text.c_str(), &area, fore, back, flags);
        return;
    }
    // Several lines: place the block as a whole, then draw line by line.
    std::vector<Line> lines = breakLines(hps, text, flags, rect.xRight - rect.xLeft);
    LONG lineHeight = pm::theme::textHeight(hps);
    LONG blockHeight = lineHeight * (LONG)lines.size();
    LONG top = rect.yTop;
    // The y axis points up. With a rectangle from 0 to 100 and three lines of 20, the block is 60
    // high: centred it starts at 100 - 40 / 2 = 80, bottom aligned at 0 + 60 = 60.
    if (flags & DT_VCENTER) top = rect.yTop - (rect.yTop - rect.yBottom - blockHeight) / 2;
    else if (flags & DT_BOTTOM) top = rect.yBottom + blockHeight;
    // The block is already placed and broken, so each line is drawn from the top of its own strip.
    // Horizontal alignment and the mnemonic flag stay.
    ULONG lineFlags = (flags & ~(DT_VCENTER | DT_BOTTOM | DT_WORDBREAK)) | DT_TOP;
    for (const Line& line : lines) {
        RECTL r{rect.xLeft, top - lineHeight, rect.xRight, top};
        // Trailing blanks and line ends are cut, as they would count in the width and push centred
        // or right-aligned lines to the left.
        std::string shown = text.substr(line.offset, line.length);
        while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r' || shown.back() == ' ')) shown.pop_back();
        WinDrawText(hps, (LONG)shown.size(), shown.c_str(), &r, fore, back, lineFlags);
        top -= lineHeight;
        // The next line would lie wholly below the control. A line that is partly visible is still
        // drawn.
        if (top <= rect.yBottom) break;
    }
}

void paint(HWND hwnd) {
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
    if (!hps) return;
    StaticState* s = stateOf(hwnd);
    applyPresFont(hwnd, hps);
    // Colours from here on are RGB values, not palette indexes.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    ULONG style = styleOf(hwnd), kind = style & kKindMask;
    RECTL rect = windowRect(hwnd);
    bool disabled = !isEnabled(hwnd);
    LONG fore = presColor(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, SYSCLR_WINDOWFRAME);
    // Background rectangles and frames (the separator lines) keep a
    // visible shade on any page colour.
    LONG shade = presColor(hwnd, PP_BORDERCOLOR, PP_BORDERCOLORINDEX, SYSCLR_SHADOW);
    switch (kind) {
    case SS_TEXT: paintText(hwnd, hps, rect, style); break;
    case SS_GROUPBOX: {
        pm::theme::ControlColors colors = pm::theme::defaultStaticColors();
        colors.text = presColor(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, SYSCLR_WINDOWSTATICTEXT);
        colors.background = presColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, SYSCLR_DIALOGBACKGROUND);
        pm::theme::drawGroupBox(hps, rect, windowText(hwnd).c_str(), disabled, colors);
        break;
    }
    case SS_ICON:
    case SS_SYSICON:
    case SS_BITMAP:
        if (s && s->handle) {
            SIZEL size = imageSize(kind, s->handle);
            if (kind == SS_BITMAP) {
                // Images are drawn from their bottom left corner but sit at the top left of the
                // control: with yTop 50 and a height of 32 the origin is y = 18.
                POINTL at{rect.xLeft, rect.yTop - size.cy};
                WinDrawBitmap(hps, s->handle, nullptr, &at, CLR_NEUTRAL, CLR_BACKGROUND,
                              disabled ? DBM_HALFTONE : DBM_NORMAL);
            } else {
                WinDrawPointer(hps, rect.xLeft, rect.yTop - size.cy, s->handle, disabled ? DP_HALFTONED : DP_NORMAL);
            }
        }
        break;
    case SS_FGNDRECT: WinFillRect(hps, &rect, fore); break;
    case SS_HALFTONERECT: pm::theme::fillHalftone(hps, rect, fore); break;
    case SS_BKGNDRECT: WinFillRect(hps, &rect, shade); break;
    case SS_FGNDFRAME: pm::theme::drawStaticFrame(hps, rect, fore, pm::theme::kFrameWidth, false); break;
    case SS_HALFTONEFRAME: pm::theme::drawStaticFrame(hps, rect, fore, pm::theme::kFrameWidth, true); break;
    case SS_BKGNDFRAME: pm::theme::drawStaticFrame(hps, rect, shade, pm::theme::kFrameWidth, false); break;
    default: break;
    }
    // Must match WinBeginPaint, so the cases above leave by break and not by return.
    WinEndPaint(hps);
}

// SS_AUTOSIZE: the control takes the size of its content.
void autoSize(HWND hwnd, const std::string& text) {
    ULONG style = styleOf(hwnd), kind = style & kKindMask;
    StaticState* s = stateOf(hwnd);
    SIZEL size{0, 0};
    if ((kind == SS_ICON || kind == SS_SYSICON || kind == SS_BITMAP) && s && s->handle) {
        size = imageSize(kind, s->handle);
    } else if (kind == SS_TEXT) {
        // No paint is in progress here, so a presentation space is made just for measuring, with
        // the window's font to get the size that paint will need.
        HPS hps = GpiCreatePS(0, 0, nullptr, PU_PELS);
        applyPresFont(hwnd, hps);
        // Text is measured as one long line, since DT_WORDBREAK is not passed. The call shrinks
        // `r` to the extent.
        RECTL r{0, 0, 10000, 1000};
        WinDrawText(hps, -1, text.c_str(), &r, 0, 0, (style & DT_MNEMONIC) | DT_QUERYEXTENT);
        size = SIZEL{r.xRight - r.xLeft, r.yTop - r.yBottom};
        GpiDestroyPS(hps);
    }
    // An empty text or missing image leaves the size alone. SWP_SIZE makes the position arguments
    // ignored.
    if (size.cx > 0 && size.cy > 0) WinSetWindowPos(hwnd, NULLHANDLE, 0, 0, size.cx, size.cy, SWP_SIZE);
}

MRESULT EXPENTRY staticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    StaticState* s = stateOf(hwnd);
    switch (msg) {
    case WM_CREATE: {
        auto* state = new StaticState;
        WinSetWindowPtr(hwnd, QWL_USER, state);
        auto* cs = static_cast<const CREATESTRUCT*>(mp2);
        ULONG kind = (cs ? cs->flStyle : styleOf(hwnd)) & kKindMask;
        ULONG id = 0;
        // The number matters just for the three image kinds. For a text control "#123" loads
        // nothing.
        if (cs && resourceId(cs->pszText, id)) {
            // FALSE asks for the shared system pointer and not a copy, hence it is not owned.
            if (kind == SS_SYSICON) state->handle = WinQuerySysPointer(HWND_DESKTOP, (LONG)id, FALSE);
            else if (kind == SS_ICON) state->handle = WinLoadPointer(HWND_DESKTOP, 0, id), state->ownsHandle = true;
            else if (kind == SS_BITMAP) state->handle = GpiLoadBitmap(NULLHANDLE, 0, id, 0, 0), state->ownsHandle = true;
            if (!state->handle) state->ownsHandle = false;
        }
        // Runs after loading, because the size of an image comes from its handle.
        if ((cs ? cs->flStyle : styleOf(hwnd)) & SS_AUTOSIZE) autoSize(hwnd, cs && cs->pszText ? cs->pszText : "");
        return MRFROMSHORT(FALSE);
    }
    case WM_DESTROY:
        if (s) {
            releaseHandle(hwnd, *s);
            delete s;
        }
        // Later messages then find a null state, which the handlers check for.
        WinSetWindowPtr(hwnd, QWL_USER, nullptr);
        return nullptr;
    case WM_PAINT: paint(hwnd); return nullptr;
    case SM_SETHANDLE:
        if (!s) return MRFROMSHORT(FALSE);
        releaseHandle(hwnd, *s);
        // releaseHandle has cleared ownsHandle, so the new handle remains the caller's to free.
        s->handle = (LHANDLE)(uintptr_t)mp1;
        if (styleOf(hwnd) & SS_AUTOSIZE) autoSize(hwnd, windowText(hwnd));
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return MRFROMSHORT(TRUE);
    case SM_QUERYHANDLE: return MRFROMP((void*)(uintptr_t)(s ? s->handle : 0));
    case WM_QUERYDLGCODE: return MRFROMSHORT(DLGC_STATIC);
    case WM_HITTEST: {
        // Group boxes and frames lie over the controls they surround.
        ULONG kind = styleOf(hwnd) & kKindMask;
        if (kind != SS_TEXT && kind != SS_ICON && kind != SS_BITMAP && kind != SS_SYSICON)
            return MRFROMLONG((ULONG)HT_TRANSPARENT);
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case WM_MATCHMNEMONIC: {
        ULONG style = styleOf(hwnd), kind = style & kKindMask;
        // Plain text takes part just when its style marks a mnemonic, whereas drawGroupBox draws
        // titles with DT_MNEMONIC in any case.
        bool marks = kind == SS_GROUPBOX || (kind == SS_TEXT && (style & DT_MNEMONIC));
        return MRFROMSHORT(marks && matchesMnemonic(windowText(hwnd), SHORT1FROMMP(mp1)) ? TRUE : FALSE);
    }
    case WM_ENABLE:
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return nullptr;
    case WM_ERASEBACKGROUND: return MRFROMSHORT(FALSE);
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

std::string automationData(HWND hwnd) { return "{\"text\":" + pm::automation::quote(windowText(hwnd)) + "}"; }

}  // namespace

extern "C" void pm_register_static_class(void) {
    // The extra window bytes hold the StaticState pointer. CS_SIZEREDRAW repaints on resizing,
    // which aligned text and frames need.
    WinRegisterClass(0, WC_STATIC, staticProc, CS_PUBLIC | CS_PARENTCLIP | CS_SYNCPAINT | CS_SIZEREDRAW, sizeof(void*));
    pm::automation::registerClassData(WC_STATIC, automationData);
}
