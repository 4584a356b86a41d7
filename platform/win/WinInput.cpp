// The input sink: host and automation input becomes queued messages, with
// capture, disabled windows and modal loops as PM handles them.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "display/display_driver.h"
#include "shell/DragLoop.h"
#include "win/WinInternal.h"
#include "win/Utf8.h"

namespace pm::win {

// hostMoved raises this flag around its WinSetWindowPos call. It is per thread, so a move made by
// another thread at that moment does not look like one that came from the host.
extern thread_local bool tMoveFromHost;
void notePointerPosition(POINTL p);

namespace {

// Guards gDropHandler. It is held only to store or copy the handler, not while the handler runs.
std::mutex gDropLock;
DropHandler gDropHandler;

// Translates one bit at a time and drops bits it does not know. The result goes into the flags of
// mouse messages as well as WM_CHAR.
USHORT keyFlags(unsigned mods)
{
    USHORT fl = 0;
    if (mods & pm::ModShift)
        fl |= KC_SHIFT;
    if (mods & pm::ModCtrl)
        fl |= KC_CTRL;
    if (mods & pm::ModAlt)
        fl |= KC_ALT;
    return fl;
}

// The window under a desktop point that takes mouse input: the topmost
// visible one whose WM_HITTEST does not answer HT_TRANSPARENT.
HWND hitTest(HWND parent, POINTL p, LONG& hit)
{
    HENUM e = WinBeginEnumWindows(parent);
    HWND found = NULLHANDLE;
    for (HWND h; !found && (h = WinGetNextWindow(e));) {
        SWP swp;
        if (!WinQueryWindowPos(h, &swp) || !(WinQueryWindowULong(h, QWL_STYLE) & WS_VISIBLE))
            continue;
        // The far edges are exclusive: a window at x = 10 with cx = 5 takes points 10 to 14, and
        // 15 belongs to its neighbour.
        if (p.x < swp.x || p.y < swp.y || p.x >= swp.x + swp.cx || p.y >= swp.y + swp.cy)
            continue;
        // A window's position is relative to its parent, so each level subtracts it before asking
        // or descending. Desktop point (130, 80) over a window at (100, 50) becomes (30, 30).
        POINTL local{p.x - swp.x, p.y - swp.y};
        LONG ht = LONG(LONGFROMMR(WinSendMsg(h, WM_HITTEST, MPFROM2SHORT(local.x, local.y), nullptr)));
        if (ht == HT_TRANSPARENT)
            continue;
        // The child search gets its own variable, so a search that finds nothing leaves this
        // window's answer intact. If every child is missed or transparent, the window itself is
        // the result, with its own hit code.
        LONG inner = HT_NORMAL;
        HWND child = hitTest(h, local, inner);
        found = child ? child : h;
        hit = child ? inner : ht;
    }
    WinEndEnumWindows(e);
    return found;
}

// Without a focus window, keys go to the active window. A null result makes character() and key()
// drop the input.
HWND keyboardTarget()
{
    HWND focus = WinQueryFocus(HWND_DESKTOP);
    return focus ? focus : WinQueryActiveWindow(HWND_DESKTOP);
}

// A visible, enabled top-level window owned by `owner`: the modal dialog
// that disabled it.
HWND ownedModal(HWND owner)
{
    HENUM e = WinBeginEnumWindows(HWND_DESKTOP);
    HWND found = NULLHANDLE;
    bool disabler = false;
    for (HWND h; !disabler && (h = WinGetNextWindow(e));) {
        HWND o = WinQueryWindow(h, QW_OWNER);
        if (h == owner || !o || topLevelOf(o) != owner || !WinIsWindowVisible(h) || !WinIsWindowEnabled(h))
            continue;
        // The one whose loop disabled the owner before any other it owns
        // (the help window is owned too).
        disabler = WinQueryWindowUShort(h, QWS_FLAGS) & FF_OWNERDISABLED;
        if (!found || disabler)
            found = h;
    }
    WinEndEnumWindows(e);
    return found;
}

// A `ch` of 0 means the key produces no character, and key() then leaves KC_CHAR off.
struct KeyInfo {
    pm::VirtualKey key;
    USHORT vk;
    USHORT ch;
};

constexpr KeyInfo kKeys[] = {
    {pm::VirtualKey::Enter, VK_NEWLINE, 0x0D},   {pm::VirtualKey::Tab, VK_TAB, 0x09},
    {pm::VirtualKey::BackTab, VK_BACKTAB, 0},    {pm::VirtualKey::Esc, VK_ESC, 0x1B},
    {pm::VirtualKey::Space, VK_SPACE, 0x20},     {pm::VirtualKey::Delete, VK_DELETE, 0},
    {pm::VirtualKey::Backspace, VK_BACKSPACE, 0x08}, {pm::VirtualKey::Up, VK_UP, 0},
    {pm::VirtualKey::Down, VK_DOWN, 0},          {pm::VirtualKey::Left, VK_LEFT, 0},
    {pm::VirtualKey::Right, VK_RIGHT, 0},        {pm::VirtualKey::Home, VK_HOME, 0},
    {pm::VirtualKey::End, VK_END, 0},            {pm::VirtualKey::PageUp, VK_PAGEUP, 0},
    {pm::VirtualKey::PageDown, VK_PAGEDOWN, 0},  {pm::VirtualKey::Insert, VK_INSERT, 0},
    {pm::VirtualKey::F1, VK_F1, 0},              {pm::VirtualKey::F2, VK_F2, 0},
    {pm::VirtualKey::F3, VK_F3, 0},              {pm::VirtualKey::F4, VK_F4, 0},
    {pm::VirtualKey::F5, VK_F5, 0},              {pm::VirtualKey::F6, VK_F6, 0},
    {pm::VirtualKey::F7, VK_F7, 0},              {pm::VirtualKey::F8, VK_F8, 0},
    {pm::VirtualKey::F9, VK_F9, 0},              {pm::VirtualKey::F10, VK_F10, 0},
    {pm::VirtualKey::F11, VK_F11, 0},            {pm::VirtualKey::F12, VK_F12, 0},
    {pm::VirtualKey::Shift, VK_SHIFT, 0},        {pm::VirtualKey::Ctrl, VK_CTRL, 0},
    {pm::VirtualKey::Alt, VK_ALT, 0},
};

// Wheel travel not yet worth a whole line, per axis, for the window it
// was meant for. User-interface thread only.
struct WheelRest {
    HWND scroller = NULLHANDLE;
    double lines = 0;
};
WheelRest gWheelRest[2];  // vertical, horizontal
HWND gWheelTarget = NULLHANDLE;  // under the pointer at the last turn

constexpr int kMaxWheelHops = 64;  // owners asked before the wheel is dropped
// A runaway device or script does not flood the queue: more lines than
// this at once are more than any list needs.
constexpr double kMaxWheelLinesAtOnce = 1000;

// The window that takes the wheel on one axis: `from` or the first of its
// owners (its parent when it has none) that scrolls, with its line steps
// a notch.
HWND wheelScroller(HWND from, bool horizontal, USHORT& linesPerNotch)
{
    HWND h = from;
    for (int hop = 0; h && h != desktopHandle() && hop < kMaxWheelHops; ++hop) {
        linesPerNotch = SHORT1FROMMR(WinSendMsg(h, kQueryWheelLines, MPFROMSHORT(horizontal), nullptr));
        if (linesPerNotch)
            return h;
        HWND next = WinQueryWindow(h, QW_OWNER);
        if (!next || next == h)
            next = WinQueryWindow(h, QW_PARENT);
        h = next;
    }
    return NULLHANDLE;
}

void wheelAxis(HWND target, bool horizontal, double notches)
{
    USHORT perNotch = 0;
    HWND scroller = wheelScroller(target, horizontal, perNotch);
    WheelRest& rest = gWheelRest[horizontal ? 1 : 0];
    if (!scroller) {
        rest = {};
        return;
    }
    if (rest.scroller != scroller)
        rest = {scroller, 0};
    rest.lines += notches * perNotch;
    // A hair of slack so that fractions that add up to a notch make one.
    double whole = std::trunc(rest.lines + std::copysign(1e-6, rest.lines));
    rest.lines -= whole;
    whole = std::clamp(whole, -kMaxWheelLinesAtOnce, kMaxWheelLinesAtOnce);
    USHORT cmd = whole > 0 ? SB_LINEDOWN : SB_LINEUP;  // SB_LINERIGHT and SB_LINELEFT alike
    ULONG msg = horizontal ? WM_HSCROLL : WM_VSCROLL;
    MPARAM mp1 = MPFROMSHORT(horizontal ? FID_HORZSCROLL : FID_VERTSCROLL);
    for (long n = long(std::fabs(whole)); n > 0; --n)
        postInput(scroller, msg, mp1, MPFROM2SHORT(0, cmd));
}

}  // namespace

void setDropHandler(DropHandler handler)
{
    // Storing an empty handler hands later drops back to pm::drag::receiveHostDrop.
    std::lock_guard g(gDropLock);
    gDropHandler = std::move(handler);
}

}  // namespace pm::win

namespace pm::input {

using namespace pm::win;

void mouse(LONG x, LONG y, int button, MouseAction action, unsigned modifiers)
{
    POINTL p{x, y};
    notePointerPosition(p);
    // A captured mouse skips the hit test and the enabled check below, so the capturing window
    // gets its messages wherever the pointer is.
    HWND target = captureWindow();
    LONG hit = HT_NORMAL;
    if (!target) {
        target = hitTest(HWND_DESKTOP, p, hit);
        if (!target || hit == HT_DISCARD)
            return;
        // Disabled windows (and windows under a modal dialog) take no mouse.
        if (hit == HT_ERROR || !isEnabledChain(target)) {
            // Only a press brings the modal dialog forward or sounds the alarm. Moves, releases
            // and double clicks on a disabled window vanish silently.
            if (action == MouseAction::Down || action == MouseAction::Click) {
                HWND top = topLevelOf(target);
                if (HWND modal = top ? ownedModal(top) : NULLHANDLE)
                    WinSetActiveWindow(HWND_DESKTOP, modal);
                else
                    WinAlarm(HWND_DESKTOP, WA_WARNING);
            }
            return;
        }
    }
    POINTL local = p;
    // Under capture the point can lie outside the target, so the mapped coordinates may be
    // negative or beyond its size.
    WinMapWindowPoints(HWND_DESKTOP, target, &local, 1);
    MPARAM mp1 = MPFROM2SHORT(local.x, local.y);
    MPARAM mp2 = MPFROM2SHORT(HT_NORMAL, keyFlags(modifiers));
    if (action == MouseAction::Move) {
        postInput(target, WM_MOUSEMOVE, mp1, mp2);
        return;
    }
    int b = button >= 1 && button <= 3 ? button : 1;
    // Each button has three consecutive message numbers: down, up, double click. Button 2
    // therefore starts at WM_BUTTON1DOWN + 3, its up is + 4 and its double click + 5. An unknown
    // button number was turned into 1 above.
    ULONG down = WM_BUTTON1DOWN + ULONG(b - 1) * 3;
    if (action == MouseAction::Down || action == MouseAction::Click || action == MouseAction::DoubleClick) {
        HWND top = topLevelOf(target);
        // Activation comes before the press is posted, and is left out while a window holds the
        // capture.
        if (top && top != activeWindow() && !captureWindow())
            WinSetActiveWindow(HWND_DESKTOP, top);
    }
    switch (action) {
    case MouseAction::Down:
        postInput(target, down, mp1, mp2);
        break;
    case MouseAction::Up:
        postInput(target, down + 1, mp1, mp2);
        break;
    case MouseAction::Click:
        postInput(target, down, mp1, mp2);
        postInput(target, down + 1, mp1, mp2);
        break;
    case MouseAction::DoubleClick:
        postInput(target, down + 2, mp1, mp2);
        break;
    case MouseAction::Move:
        break;
    }
}

void wheel(LONG x, LONG y, double dx, double dy, unsigned modifiers)
{
    POINTL p{x, y};
    notePointerPosition(p);
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return;
    if (modifiers & ModShift) {
        dx += dy;
        dy = 0;
    }
    HWND target = captureWindow();
    if (!target) {
        LONG hit = HT_NORMAL;
        target = hitTest(HWND_DESKTOP, p, hit);
        if (!target || hit == HT_DISCARD || hit == HT_ERROR)
            return;
    }
    // Windows under a modal dialog do not scroll, as they take no clicks.
    if (!isEnabledChain(target))
        return;
    if (target != gWheelTarget) {
        gWheelTarget = target;
        gWheelRest[0] = gWheelRest[1] = {};
    }
    if (dy != 0)
        wheelAxis(target, false, dy);
    if (dx != 0)
        wheelAxis(target, true, dx);
}

void character(const std::string& utf8, unsigned modifiers)
{
    HWND target = keyboardTarget();
    size_t length;
    ULONG cp = decodeUtf8At(utf8, 0, length);
    if (!target || length == 0 || cp == 0 || cp > 0xFFFF)
        return;
    USHORT fl = USHORT(KC_CHAR | keyFlags(modifiers));
    postKeyboardInput(target, WM_CHAR, MPFROMSH2CH(fl, 1, 0), MPFROM2SHORT(cp, 0));
}

void key(VirtualKey vk, bool down, unsigned modifiers)
{
    HWND target = keyboardTarget();
    if (!target)
        return;
    const KeyInfo* info = nullptr;
    for (const KeyInfo& k : kKeys)
        if (k.key == vk)
            info = &k;
    if (!info)
        return;
    USHORT pmVk = info->vk;
    USHORT fl = USHORT(KC_VIRTUALKEY | keyFlags(modifiers));
    if (vk == VirtualKey::BackTab)
        fl |= KC_SHIFT;
    if (vk == VirtualKey::Tab && (modifiers & ModShift))
        pmVk = VK_BACKTAB;
    if (info->ch && !(modifiers & (ModCtrl | ModAlt)))
        fl |= KC_CHAR;
    if (!down)
        fl |= KC_KEYUP | KC_PREVDOWN;
    if (pmVk == VK_F1 && down) {
        // F1 asks for help, as the system accelerator table has it. Like a
        // key it goes to the focus when it is taken, not when it was
        // pressed: keys before it may move the focus (open a menu, say).
        postKeyboardInput(target, WM_HELP, MPFROMSHORT(0), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
        return;
    }
    postKeyboardInput(target, WM_CHAR, MPFROMSH2CH(fl, 1, 0), MPFROM2SHORT(info->ch, pmVk));
}

void close(HWND topLevel)
{
    if (!findWindow(topLevel))
        return;
    // A window disabled by a modal dialog is not asked to close; the dialog is activated instead.
    if (!isEnabledChain(topLevel)) {
        if (HWND modal = ownedModal(topLevel))
            WinSetActiveWindow(HWND_DESKTOP, modal);
        return;
    }
    WinPostMsg(topLevel, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
}

void hostMoved(HWND topLevel, const RECTL& rect)
{
    if (!findWindow(topLevel))
        return;
    tMoveFromHost = true;
    // The rectangle holds edges, not a size: {10, 20, 110, 80} becomes position (10, 20) and size
    // 100 by 60.
    WinSetWindowPos(topLevel, NULLHANDLE, rect.xLeft, rect.yBottom, rect.xRight - rect.xLeft, rect.yTop - rect.yBottom,
                    SWP_MOVE | SWP_SIZE);
    tMoveFromHost = false;
}

void hostActivated(HWND topLevel, bool active)
{
    if (!findWindow(topLevel))
        return;
    // A disabled window passes activation on to its modal dialog. Deactivation counts only if the
    // window is still the active one, so a late notice does not take activation from its
    // successor.
    if (active) {
        if (isEnabledChain(topLevel))
            WinSetActiveWindow(HWND_DESKTOP, topLevel);
        else if (HWND modal = ownedModal(topLevel))
            WinSetActiveWindow(HWND_DESKTOP, modal);
    } else if (activeWindow() == topLevel) {
        WinSetActiveWindow(HWND_DESKTOP, NULLHANDLE);
    }
}

bool drop(HWND hwnd, LONG x, LONG y, const std::vector<std::string>& hostPaths,
          const std::function<void(bool accepted)>& decided, bool dropLater)
{
    auto refuse = [&] {
        if (decided)
            decided(false);
        return false;
    };
    POINTL at{x, y};
    HWND target = hwnd;
    if (target) {
        SWP swp;
        if (!findWindow(target) || !WinQueryWindowPos(target, &swp))
            return refuse();
        // With a window given, x and y are ignored and the drop lands at its centre: origin (100,
        // 50) and size 200 by 80 give (200, 90).
        at = originOnDesktop(target);
        at.x += swp.cx / 2;
        at.y += swp.cy / 2;
        if (!isEnabledChain(target))
            return refuse();
    } else {
        target = pm::drag::dropTargetAt(at);
    }
    if (!target || !findWindow(target))
        return refuse();
    DropHandler handler;
    {
        // The handler is copied out so that it runs without the lock and may itself call
        // setDropHandler.
        std::lock_guard g(gDropLock);
        handler = gDropHandler;
    }
    if (handler) {
        // An installed handler accepts whatever it is given, so the answer goes out before it
        // runs. `dropLater` matters only on the receiveHostDrop path.
        if (decided)
            decided(true);
        handler(target, hostPaths);
        return true;
    }
    return pm::drag::receiveHostDrop(target, at, hostPaths, decided, dropLater);
}

void expose(HWND topLevel)
{
    WindowPtr w = findWindow(topLevel);
    if (!w)
        return;
    // The backing surface still holds the picture, so it is only presented again; no WM_PAINT is
    // caused.
    markDirty(topLevel, RECTL{0, 0, w->cx, w->cy});
    flushPresents();
}

}  // namespace pm::input

namespace pm::drag {

HWND dropTargetAt(POINTL p)
{
    LONG hit = HT_NORMAL;
    HWND target = pm::win::hitTest(HWND_DESKTOP, p, hit);
    // Uses the same hit test as the mouse, but a disabled target is refused without an alarm or
    // any activation.
    if (!target || hit == HT_DISCARD || hit == HT_ERROR || !pm::win::isEnabledChain(target))
        return NULLHANDLE;
    return target;
}

}  // namespace pm::drag
