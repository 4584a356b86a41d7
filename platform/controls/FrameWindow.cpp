// WC_FRAME: the frame window, its frame controls and WinCreateStdWindow.
//
// Top-level frames get their title bar, border and close button from the
// host, so their client fills the whole frame. Frames inside other windows
// draw a minimal border and title bar of their own; the title bar, system
// menu and min/max buttons are child windows with the FID_* ids.
#include <algorithm>
#include <cstring>

#include "controls/Theme.h"
#include "pmgpi.h"
#include "pmres.h"
#include "win/WinInternal.h"

using namespace pm::win;

namespace {

// Runs a frame as a parent whose parts are child windows, looked up by FID_* id whenever they are
// needed, so whether a child exists decides whether that part gets room. WinCreateStdWindow
// creates the frame hidden, WM_CREATE adds the frame controls, the client follows, and
// WM_UPDATEFRAME then places them all before the frame is shown. Layout, painting and
// WM_CALCFRAMERECT take their thicknesses from frameMetrics and so agree with each other. The
// title bar and buttons keep no state: they read the parent frame and send or post WM_SYSCOMMAND
// to it. The per-frame data hangs on a pointer in the window words from WM_CREATE to WM_DESTROY.
constexpr ULONG kFrameWindowWords = QWL_FRAMECTLS + sizeof(void*);
constexpr const char* kFrameControlClass = "FrameControlButton";
constexpr LONG kDefaultWidthPercent = 60;   // FCF_SHELLPOSITION size
constexpr LONG kDefaultHeightPercent = 60;

// Allocated in WM_CREATE and deleted in WM_DESTROY. createFlags keeps the FCF_* bits the frame was
// made with, because the window style holds only part of them.
struct FrameData {
    ULONG createFlags = 0;
    HPOINTER icon = NULLHANDLE;
};

// Null once WM_DESTROY has cleared the pointer, so callers test the result before using it.
FrameData* dataOf(HWND hwnd)
{
    return static_cast<FrameData*>(WinQueryWindowPtr(hwnd, QWL_FRAMECTLS));
}

// Covers the border bits only. It lets a frame created directly with FS_* styles, and no FCF_*
// flags, still get its border in frameMetrics.
ULONG flagsFromStyle(ULONG style)
{
    ULONG fl = 0;
    if (style & FS_DLGBORDER)
        fl |= FCF_DLGBORDER;
    if (style & FS_BORDER)
        fl |= FCF_BORDER;
    if (style & FS_SIZEBORDER)
        fl |= FCF_SIZEBORDER;
    return fl;
}

// Flags such as FCF_TITLEBAR or FCF_SYSMENU have no entry here: they turn into child windows in
// createFrameControls, not into style bits.
ULONG styleFromFlags(ULONG fl)
{
    ULONG style = 0;
    if (fl & FCF_DLGBORDER)
        style |= FS_DLGBORDER;
    if (fl & FCF_BORDER)
        style |= FS_BORDER;
    if (fl & FCF_SIZEBORDER)
        style |= FS_SIZEBORDER;
    if (fl & FCF_TASKLIST)
        style |= FS_TASKLIST;
    if (fl & FCF_NOBYTEALIGN)
        style |= FS_NOBYTEALIGN;
    if (fl & FCF_SYSMODAL)
        style |= FS_SYSMODAL;
    if (fl & FCF_SCREENALIGN)
        style |= FS_SCREENALIGN;
    if (fl & FCF_MOUSEALIGN)
        style |= FS_MOUSEALIGN;
    return style;
}

// An RGB value lies in 0 to 0xFFFFFF, so a negative result can only mean that there is no colour,
// and the fallback is used.
LONG rgbOf(LONG sysclr, LONG fallback)
{
    LONG rgb = WinQuerySysColor(HWND_DESKTOP, sysclr, 0);
    return rgb < 0 ? fallback : rgb;
}

HWND frameControl(HWND frame, USHORT id) { return WinWindowFromID(frame, id); }

// The rectangles of the frame controls and the client, frame coordinates.
struct Layout {
    // Parts the frame lacks keep these empty rectangles.
    RECTL sysMenu{0, 0, 0, 0}, titleBar{0, 0, 0, 0}, minMax{0, 0, 0, 0}, client{0, 0, 0, 0};
};

// Cuts the frame from the outside in: border, then the title row at the top, then the client from
// what is left. The y axis points up, so the title row sits at the high y values. With a 300 by
// 200 frame, border 4, title 20 and all controls present, the system menu spans x 4 to 24, the
// title bar 24 to 256 and the min/max pair 256 to 296, all at y 176 to 196; the client is (4, 4)
// to (296, 176).
Layout layoutOf(HWND frame)
{
    Layout l;
    RECTL r;
    WinQueryWindowRect(frame, &r);
    FrameMetrics m = frameMetrics(frame);
    r.xLeft += m.border;
    r.yBottom += m.border;
    r.xRight -= m.border;
    r.yTop -= m.border;
    if (m.title > 0) {
        LONG top = r.yTop, bottom = r.yTop - m.title;
        // Buttons are square, as wide as the title row is high; the min/max control takes two such
        // squares.
        LONG button = m.title;
        LONG x = r.xLeft, right = r.xRight;
        if (frameControl(frame, FID_SYSMENU)) {
            l.sysMenu = RECTL{x, bottom, x + button, top};
            x += button;
        }
        if (frameControl(frame, FID_MINMAX)) {
            l.minMax = RECTL{right - 2 * button, bottom, right, top};
            right -= 2 * button;
        }
        // In a narrow frame the buttons can meet or overlap. The maximum then gives an empty title
        // bar instead of one with negative width.
        l.titleBar = RECTL{x, bottom, std::max(x, right), top};
        r.yTop = bottom;
    }
    // The same guard for a frame smaller than its border and title: the client shrinks to nothing
    // but never turns inside out.
    l.client = RECTL{r.xLeft, r.yBottom, std::max(r.xLeft, r.xRight), std::max(r.yBottom, r.yTop)};
    return l;
}

// Serves two messages. With an array it writes one SWP for each part that exists, and with null it
// only counts them, so WM_QUERYFRAMECTLCOUNT and WM_FORMATFRAME cannot disagree. The array needs
// room for four entries. The client counts as a part and comes last.
ULONG formatFrame(HWND frame, PSWP swps, PRECTL clientRect)
{
    Layout l = layoutOf(frame);
    struct Part {
        USHORT id;
        RECTL rect;
    } parts[] = {{FID_SYSMENU, l.sysMenu}, {FID_TITLEBAR, l.titleBar}, {FID_MINMAX, l.minMax}, {FID_CLIENT, l.client}};
    ULONG n = 0;
    for (const Part& p : parts) {
        HWND h = frameControl(frame, p.id);
        if (!h)
            continue;
        if (swps) {
            SWP& s = swps[n];
            // Clears the entry first, since the caller's array on the stack is not initialised.
            s = SWP{};
            s.fl = SWP_MOVE | SWP_SIZE | SWP_NOADJUST;
            s.hwnd = h;
            s.x = p.rect.xLeft;
            s.y = p.rect.yBottom;
            s.cx = p.rect.xRight - p.rect.xLeft;
            s.cy = p.rect.yTop - p.rect.yBottom;
        }
        ++n;
    }
    if (clientRect)
        *clientRect = l.client;
    return n;
}

// Asks by message instead of calling formatFrame directly, so that a procedure subclassing the
// frame sees the request. The positions are then applied in one call.
void updateLayout(HWND frame)
{
    SWP swps[4];
    ULONG n = ULONG(LONGFROMMR(WinSendMsg(frame, WM_FORMATFRAME, swps, nullptr)));
    WinSetMultWindowPos(WinQueryAnchorBlock(frame), swps, std::min<ULONG>(n, 4));
}

// The controls start at zero size and get their places from the layout that follows. The frame is
// both parent and owner, which is how their procedures find it.
void createFrameControls(HWND frame, HWND parent, ULONG fl)
{
    if (parent == HWND_DESKTOP)
        return;  // the host draws these
    if (fl & FCF_SYSMENU)
        WinCreateWindow(frame, kFrameControlClass, "", WS_VISIBLE, 0, 0, 0, 0, frame, HWND_TOP, FID_SYSMENU, nullptr,
                        nullptr);
    if (fl & FCF_TITLEBAR)
        WinCreateWindow(frame, WC_TITLEBAR, "", WS_VISIBLE, 0, 0, 0, 0, frame, HWND_TOP, FID_TITLEBAR, nullptr,
                        nullptr);
    // One window stands for both buttons, so either flag is enough to create it; the control
    // splits itself into halves.
    if (fl & (FCF_MINBUTTON | FCF_MAXBUTTON))
        WinCreateWindow(frame, kFrameControlClass, "", WS_VISIBLE, 0, 0, 0, 0, frame, HWND_TOP, FID_MINMAX, nullptr,
                        nullptr);
}

void paintFrame(HWND hwnd)
{
    RECTL update;
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &update);
    // Switches the presentation space to RGB colours. It has to come before the drawing calls,
    // which pass 0xRRGGBB values and not colour indices.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    WinFillRect(hps, &r, rgbOf(SYSCLR_DIALOGBACKGROUND, 0xCCCCCC));
    FrameMetrics m = frameMetrics(hwnd);
    // Drawn after the fill, which covers the whole window and would otherwise wipe out the border.
    if (m.border > 0)
        pm::theme::drawRaisedFrame(hps, r, m.border);
    WinEndPaint(hps);
}

// Called on activation. It tries three things in turn: leave a focus that is already inside the
// frame, return to the window saved in QWL_HWNDFOCUSSAVE, or else go to the client.
void restoreFocus(HWND frame)
{
    HWND focus = WinQueryFocus(HWND_DESKTOP);
    // The frame holding the focus itself does not count as settled; the focus is still passed on
    // to a child.
    if (focus && focus != frame && WinIsChild(focus, frame))
        return;
    HWND saved = HWND(reinterpret_cast<uintptr_t>(WinQueryWindowPtr(frame, QWL_HWNDFOCUSSAVE)));
    // The saved handle may have outlived its window, or the window may have moved to another
    // parent, so both are checked before it gets the focus.
    if (saved && WinIsWindow(0, saved) && WinIsChild(saved, frame)) {
        WinSetFocus(HWND_DESKTOP, saved);
        return;
    }
    if (HWND client = frameControl(frame, FID_CLIENT))
        WinSetFocus(HWND_DESKTOP, client);
}

// Closing is posted, so it runs after the message now being handled is finished. The size and
// visibility commands take effect before this returns, and unknown commands are ignored.
MRESULT sysCommand(HWND hwnd, USHORT cmd)
{
    switch (cmd) {
    case SC_CLOSE:
        WinPostMsg(hwnd, WM_CLOSE, nullptr, nullptr);
        break;
    case SC_MINIMIZE:
        WinSetWindowPos(hwnd, NULLHANDLE, 0, 0, 0, 0, SWP_MINIMIZE);
        break;
    case SC_MAXIMIZE:
        WinSetWindowPos(hwnd, NULLHANDLE, 0, 0, 0, 0, SWP_MAXIMIZE);
        break;
    case SC_RESTORE:
        WinSetWindowPos(hwnd, NULLHANDLE, 0, 0, 0, 0, SWP_RESTORE);
        break;
    case SC_HIDE:
        WinShowWindow(hwnd, FALSE);
        break;
    default:
        break;
    }
    return nullptr;
}

// ---- Title bar ---------------------------------------------------------------

MRESULT EXPENTRY titleBarProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    HWND frame = WinQueryWindow(hwnd, QW_PARENT);
    switch (msg) {
    case WM_PAINT: {
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
        GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
        // The active state is read from the frame at paint time. The frame therefore invalidates
        // this window on WM_ACTIVATE, or the colours would stay as they were.
        bool active = (WinQueryWindowUShort(frame, QWS_FLAGS) & FF_ACTIVE) != 0;
        RECTL r;
        WinQueryWindowRect(hwnd, &r);
        WinFillRect(hps, &r, rgbOf(active ? SYSCLR_ACTIVETITLE : SYSCLR_INACTIVETITLE, 0x808080));
        // The text is fetched from the frame at each paint; a title longer than 255 bytes is cut
        // for display.
        char text[256];
        WinQueryWindowText(frame, sizeof text, text);
        WinDrawText(hps, -1, text, &r, rgbOf(active ? SYSCLR_ACTIVETITLETEXT : SYSCLR_INACTIVETITLETEXT, 0),
                    0, DT_CENTER | DT_VCENTER);
        WinEndPaint(hps);
        return nullptr;
    }
    case WM_BUTTON1DOWN:
        WinSetActiveWindow(HWND_DESKTOP, frame);
        return MRFROMSHORT(TRUE);
    case WM_BUTTON1DBLCLK:
        // A double click toggles: a maximized frame is restored, any other is maximized.
        WinSendMsg(frame, WM_SYSCOMMAND,
                   MPFROMSHORT((WinQueryWindowULong(frame, QWL_STYLE) & WS_MAXIMIZED) ? SC_RESTORE : SC_MAXIMIZE),
                   MPFROM2SHORT(CMDSRC_OTHER, TRUE));
        return MRFROMSHORT(TRUE);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// ---- System menu and min/max buttons ----------------------------------------------

MRESULT EXPENTRY frameControlProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    HWND frame = WinQueryWindow(hwnd, QW_PARENT);
    // One procedure serves both controls; the id tells the min/max pair from the system menu.
    USHORT id = WinQueryWindowUShort(hwnd, QWS_ID);
    switch (msg) {
    case WM_PAINT: {
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
        GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
        RECTL r;
        WinQueryWindowRect(hwnd, &r);
        WinFillRect(hps, &r, rgbOf(SYSCLR_BUTTONMIDDLE, 0xCCCCCC));
        if (id == FID_MINMAX) {
            RECTL half = r;
            // The split point must match the one in WM_BUTTON1UP, or a click near the middle would
            // trigger the button beside the one drawn. With a width of 41 the left half is 0 to 20
            // and the right half 20 to 41.
            half.xRight = (r.xLeft + r.xRight) / 2;
            pm::theme::drawRaisedFrame(hps, half, pm::theme::kBevelWidth);
            WinDrawText(hps, -1, "_", &half, 0, 0, DT_CENTER | DT_VCENTER);
            // Take over the old right edge before the next line overwrites it.
            half.xLeft = half.xRight;
            half.xRight = r.xRight;
            pm::theme::drawRaisedFrame(hps, half, pm::theme::kBevelWidth);
            WinDrawText(hps, -1, "+", &half, 0, 0, DT_CENTER | DT_VCENTER);
        } else {
            pm::theme::drawRaisedFrame(hps, r, pm::theme::kBevelWidth);
            WinDrawText(hps, -1, "-", &r, 0, 0, DT_CENTER | DT_VCENTER);
        }
        WinEndPaint(hps);
        return nullptr;
    }
    case WM_BUTTON1DOWN:
        WinSetActiveWindow(HWND_DESKTOP, frame);
        return MRFROMSHORT(TRUE);
    // The command is given on release, not on press; the press only activates the frame.
    case WM_BUTTON1UP:
        if (id == FID_MINMAX) {
            RECTL r;
            WinQueryWindowRect(hwnd, &r);
            // The cast back to SHORT keeps the sign, so a pointer left of the control counts as
            // the left half and not as a large positive x.
            bool left = SHORT(SHORT1FROMMP(mp1)) < (r.xLeft + r.xRight) / 2;
            // True for a minimized frame as well, so the right half restores from either state and
            // maximizes only from the normal one.
            bool maximized = (WinQueryWindowULong(frame, QWL_STYLE) & (WS_MAXIMIZED | WS_MINIMIZED)) != 0;
            USHORT cmd = left ? SC_MINIMIZE : maximized ? SC_RESTORE : SC_MAXIMIZE;
            WinPostMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(cmd), MPFROM2SHORT(CMDSRC_OTHER, TRUE));
        }
        return MRFROMSHORT(TRUE);
    // A double click on the system menu closes the frame. The command is posted because closing
    // can destroy this control while its procedure is still running.
    case WM_BUTTON1DBLCLK:
        if (id == FID_SYSMENU)
            WinPostMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_OTHER, TRUE));
        return MRFROMSHORT(TRUE);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace

namespace pm::win {

// Thickness of what the frame draws itself. A frame on the desktop returns the defaults at once,
// before its flags are looked at.
FrameMetrics frameMetrics(HWND frame)
{
    FrameMetrics m;
    if (WinQueryWindow(frame, QW_PARENT) == HWND_DESKTOP)
        return m;
    ULONG style = WinQueryWindowULong(frame, QWL_STYLE);
    FrameData* d = dataOf(frame);
    // Border bits can come from creation flags or from the style, so both are merged. If several
    // are set, the sizing border wins over the dialog border, and that over the plain one.
    ULONG fl = (d ? d->createFlags : 0) | flagsFromStyle(style);
    if (fl & FCF_SIZEBORDER)
        m.border = WinQuerySysValue(HWND_DESKTOP, SV_CXSIZEBORDER);
    else if (fl & FCF_DLGBORDER)
        m.border = WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME);
    else if (fl & FCF_BORDER)
        m.border = WinQuerySysValue(HWND_DESKTOP, SV_CXBORDER);
    // Tests for the child and not for FCF_TITLEBAR, so no room is kept for a title bar that was
    // never created.
    if (frameControl(frame, FID_TITLEBAR))
        m.title = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
    return m;
}

MRESULT frameWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_CREATE: {
        auto* d = new FrameData;
        auto* fcd = static_cast<const FRAMECDATA*>(mp1);
        auto* cs = static_cast<const CREATESTRUCT*>(mp2);
        // The structure states its own size in cb. The flags are read only if that size reaches
        // past them; a shorter structure leaves them 0.
        if (fcd && fcd->cb >= offsetof(FRAMECDATA, flCreateFlags) + sizeof(ULONG))
            d->createFlags = fcd->flCreateFlags;
        WinSetWindowPtr(hwnd, QWL_FRAMECTLS, d);
        // Without a CREATESTRUCT the parent counts as the desktop, and no controls are made.
        createFrameControls(hwnd, cs ? cs->hwndParent : HWND_DESKTOP, d->createFlags);
        return nullptr;
    }
    case WM_DESTROY:
        delete dataOf(hwnd);
        // Clearing the pointer makes messages that arrive later find no data instead of freed
        // memory.
        WinSetWindowPtr(hwnd, QWL_FRAMECTLS, nullptr);
        return nullptr;
    // Converts in both directions: a nonzero mp2 turns a frame rectangle into its client, zero
    // turns a client into the frame around it. With border 4 and title 20, (0, 0, 300, 200)
    // becomes (4, 4, 296, 176), and the same numbers lead back. The result is false if the
    // rectangle comes out inverted, as for a frame too small for its border and title.
    case WM_CALCFRAMERECT: {
        auto* r = static_cast<PRECTL>(mp1);
        if (!r)
            return nullptr;
        FrameMetrics m = frameMetrics(hwnd);
        LONG sign = SHORT1FROMMP(mp2) ? 1 : -1;
        r->xLeft += sign * m.border;
        r->yBottom += sign * m.border;
        r->xRight -= sign * m.border;
        r->yTop -= sign * (m.border + m.title);
        return MRFROMSHORT(r->xRight >= r->xLeft && r->yTop >= r->yBottom);
    }
    case WM_FORMATFRAME:
        return MRFROMLONG(formatFrame(hwnd, static_cast<PSWP>(mp1), static_cast<PRECTL>(mp2)));
    case WM_QUERYFRAMECTLCOUNT:
        return MRFROMLONG(formatFrame(hwnd, nullptr, nullptr));
    case WM_SIZE:
    case WM_UPDATEFRAME:
        updateLayout(hwnd);
        return nullptr;
    case WM_PAINT:
        paintFrame(hwnd);
        return nullptr;
    case WM_ERASEBACKGROUND:
        return MRFROMSHORT(TRUE);
    // The default procedure runs first so that the new text is stored by the time the title bar
    // repaints and reads it.
    case WM_SETWINDOWPARAMS: {
        MRESULT r = WinDefWindowProc(hwnd, msg, mp1, mp2);
        if (HWND title = frameControl(hwnd, FID_TITLEBAR))
            WinInvalidateRect(title, nullptr, FALSE);
        return r;
    }
    // The client, if there is one, decides about closing; the frame falls back to default handling
    // only without one.
    case WM_CLOSE:
        if (HWND client = frameControl(hwnd, FID_CLIENT))
            return WinSendMsg(client, WM_CLOSE, mp1, mp2);
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_SYSCOMMAND:
        return sysCommand(hwnd, SHORT1FROMMP(mp1));
    case WM_COMMAND:
        // Commands of the frame controls go to the client.
        if (HWND client = frameControl(hwnd, FID_CLIENT))
            return WinSendMsg(client, msg, mp1, mp2);
        return nullptr;
    // The title bar is repainted on gaining and on losing activation, but the focus is touched
    // only on gaining it.
    case WM_ACTIVATE:
        if (HWND title = frameControl(hwnd, FID_TITLEBAR))
            WinInvalidateRect(title, nullptr, FALSE);
        if (SHORT1FROMMP(mp1))
            restoreFocus(hwnd);
        return nullptr;
    case WM_SETICON:
        if (FrameData* d = dataOf(hwnd))
            d->icon = HPOINTER(reinterpret_cast<uintptr_t>(mp1));
        return MRFROMSHORT(TRUE);
    case WM_QUERYICON: {
        FrameData* d = dataOf(hwnd);
        return d ? reinterpret_cast<MRESULT>(d->icon) : nullptr;
    }
    case WM_QUERYDLGCODE:
    case WM_TRANSLATEACCEL:
    case WM_MINMAXFRAME:
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace pm::win

extern "C" {

// Gives the class a procedure with the system calling convention, while frameWindowProc stays an
// ordinary C++ function in pm::win.
static MRESULT EXPENTRY frameClassProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return frameWindowProc(hwnd, msg, mp1, mp2);
}

// Has to run before the first window of these classes is created. Only WC_FRAME asks for window
// words, as the other two keep nothing per window. Those two have CS_SIZEREDRAW because their
// contents are centred, so a new size moves everything they draw.
void pm_register_frame_class(void)
{
    WinRegisterClass(NULLHANDLE, WC_FRAME, frameClassProc, CS_FRAME | CS_PUBLIC | CS_SAVEBITS | CS_CLIPSIBLINGS,
                     kFrameWindowWords);
    WinRegisterClass(NULLHANDLE, WC_TITLEBAR, titleBarProc, CS_PUBLIC | CS_SIZEREDRAW, 0);
    WinRegisterClass(NULLHANDLE, kFrameControlClass, frameControlProc, CS_SIZEREDRAW, 0);
}

HWND APIENTRY WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags, PCSZ pszClientClass,
                                 PCSZ pszTitle, ULONG flClientStyle, HMODULE hmod, ULONG idResources,
                                 PHWND phwndClient)
{
    ULONG fl = pflCreateFlags ? *pflCreateFlags : 0;
    // Cleared up front, so that each failure path leaves the caller with a null client handle.
    if (phwndClient)
        *phwndClient = NULLHANDLE;
    FRAMECDATA fcd{};
    fcd.cb = sizeof fcd;
    fcd.flCreateFlags = fl;
    fcd.hmodResources = hmod;
    fcd.idResources = USHORT(idResources);
    // WS_VISIBLE is held back until the end, so the frame does not appear before its children have
    // been placed.
    ULONG style = (flStyle & ~WS_VISIBLE) | styleFromFlags(fl);
    HWND frame = WinCreateWindow(hwndParent, WC_FRAME, pszTitle, style, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, idResources,
                                 &fcd, nullptr);
    if (!frame)
        return NULLHANDLE;
    // A null or empty class name gives a frame without a client, which is not an error.
    if (pszClientClass && *pszClientClass) {
        HWND client = WinCreateWindow(frame, pszClientClass, nullptr, flClientStyle, 0, 0, 0, 0, frame, HWND_BOTTOM,
                                      FID_CLIENT, nullptr, nullptr);
        if (!client) {
            // Destroying the frame takes its controls along, and its WM_DESTROY frees the frame
            // data.
            WinDestroyWindow(frame);
            return NULLHANDLE;
        }
        if (phwndClient)
            *phwndClient = client;
    }
    // An icon that fails to load is skipped and the window is still created.
    if (fl & FCF_ICON) {
        if (HPOINTER icon = WinLoadPointer(HWND_DESKTOP, hmod, idResources))
            WinSendMsg(frame, WM_SETICON, reinterpret_cast<MPARAM>(icon), nullptr);
    }
    if (fl & FCF_SHELLPOSITION) {
        RECTL desk;
        WinQueryWindowRect(HWND_DESKTOP, &desk);
        // On a 1920 by 1080 desktop this gives 1152 by 648 at (384, 216), centred. Without
        // FCF_SHELLPOSITION the frame is not sized here at all.
        LONG cx = desk.xRight * kDefaultWidthPercent / 100, cy = desk.yTop * kDefaultHeightPercent / 100;
        WinSetWindowPos(frame, NULLHANDLE, (desk.xRight - cx) / 2, (desk.yTop - cy) / 2, cx, cy,
                        SWP_MOVE | SWP_SIZE);
    }
    // Sent after the client exists and the frame has its size, so this layout covers all parts.
    WinSendMsg(frame, WM_UPDATEFRAME, MPFROMLONG(fl), nullptr);
    if (fl & FCF_TASKLIST) {
        SWCNTRL sw{};
        sw.hwnd = frame;
        sw.uchVisibility = SWL_VISIBLE;
        sw.fbJump = SWL_JUMPABLE;
        if (pszTitle)
            strncpy(sw.szSwtitle, pszTitle, MAXNAMEL);
        WinAddSwitchEntry(&sw);
    }
    // Tests the caller's flStyle, because the bit was removed from the local style above.
    if (flStyle & WS_VISIBLE)
        WinShowWindow(frame, TRUE);
    return frame;
}

}  // extern "C"
