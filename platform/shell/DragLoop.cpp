// The modal loop of a drag: the pointer is tracked over our windows, the
// window under it is asked with DM_DRAGOVER, the release of the drag
// button drops, Esc cancels. Files may leave for the host's windows.
#include <string>
#include <vector>

#include "display/display_driver.h"
#include "os2.h"
#include "shell/DragLoop.h"
#include "win/WinInternal.h"

namespace pm::drag {

namespace {

bool isMouseMessage(ULONG msg) { return msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST; }

bool isButtonUp(ULONG msg) { return msg == WM_BUTTON1UP || msg == WM_BUTTON2UP || msg == WM_BUTTON3UP; }

// The release that ends a drag: VK_ENDDRAG takes any button, VK_BUTTONn
// only its own.
bool endsDrag(ULONG msg, LONG vkTerminate)
{
    if (!isButtonUp(msg))
        return false;
    switch (vkTerminate) {
    case VK_BUTTON1: return msg == WM_BUTTON1UP;
    case VK_BUTTON2: return msg == WM_BUTTON2UP;
    case VK_BUTTON3: return msg == WM_BUTTON3UP;
    default: return true;
    }
}

USHORT operationOf(USHORT keyFlags)
{
    bool ctrl = keyFlags & KC_CTRL, shift = keyFlags & KC_SHIFT;
    if (ctrl && shift)
        return DO_LINK;
    if (ctrl)
        return DO_COPY;
    if (shift)
        return DO_MOVE;
    return DO_DEFAULT;
}

bool isEscDown(const QMSG& m)
{
    USHORT flags = SHORT1FROMMP(m.mp1);
    return m.msg == WM_CHAR && !(flags & KC_KEYUP) && (flags & KC_VIRTUALKEY) && SHORT2FROMMP(m.mp2) == VK_ESC;
}

class Tracker {
public:
    explicit Tracker(DragRequest& r) : r_(r) {}

    // A pointer position: asks the window under it.
    void moveTo(POINTL p, USHORT keyFlags)
    {
        moved_ = true;
        last_ = p;
        lastFlags_ = keyFlags;
        r_.info->xDrop = SHORT(p.x);
        r_.info->yDrop = SHORT(p.y);
        r_.info->usOperation = operationOf(keyFlags);
        HWND under = dropTargetAt(p);
        over_ = under;
        if (never_ && under && (under == never_ || WinIsChild(under, never_)))
            return;  // still over the window that never takes drops
        never_ = NULLHANDLE;
        if (!under) {
            leave();
            showPointer(false);
            return;
        }
        MRESULT answer = nullptr;
        HWND decider = askDragOver(under, r_.info, answer);
        if (decider != target_)
            leave();
        target_ = decider;
        answer_ = SHORT1FROMMR(answer);
        if (answer_ == DOR_NEVERDROP)
            never_ = decider;
        showPointer(answer_ == DOR_DROP);
    }

    bool overNothing() const { return over_ == NULLHANDLE; }
    // The release asks again only where the pointer or the keys changed.
    bool changed(POINTL p, USHORT keyFlags) const
    {
        return !moved_ || p.x != last_.x || p.y != last_.y || operationOf(keyFlags) != operationOf(lastFlags_);
    }

    // The drag button went up: the target takes the drop or is left.
    HWND drop()
    {
        HWND taker = answer_ == DOR_DROP && WinIsWindow(0, target_) ? target_ : NULLHANDLE;
        if (!taker) {
            leave();
            return NULLHANDLE;
        }
        target_ = NULLHANDLE;
        WinSendMsg(taker, DM_DROP, MPFROMP(r_.info), MPFROM2SHORT(r_.info->xDrop, r_.info->yDrop));
        return taker;
    }

    void leave()
    {
        if (target_ && WinIsWindow(0, target_))
            WinSendMsg(target_, DM_DRAGLEAVE, MPFROMP(r_.info), nullptr);
        target_ = NULLHANDLE;
        answer_ = DOR_NODROP;
    }

private:
    void showPointer(bool welcome)
    {
        HPOINTER want = welcome && r_.pointer ? r_.pointer : WinQuerySysPointer(HWND_DESKTOP, SPTR_ILLEGAL, FALSE);
        if (want != shown_) {
            WinSetPointer(HWND_DESKTOP, want);
            shown_ = want;
        }
    }

    DragRequest& r_;
    HWND over_ = NULLHANDLE;    // deepest window under the pointer
    HWND target_ = NULLHANDLE;  // the window whose answer counts
    USHORT answer_ = DOR_NODROP;
    HWND never_ = NULLHANDLE;  // said DOR_NEVERDROP: not asked again until left
    HPOINTER shown_ = NULLHANDLE;
    bool moved_ = false;
    POINTL last_{};
    USHORT lastFlags_ = 0;
};

POINTL desktopPointOf(const QMSG& m)
{
    POINTL p{SHORT(SHORT1FROMMP(m.mp1)), SHORT(SHORT2FROMMP(m.mp1))};
    if (m.hwnd && WinIsWindow(0, m.hwnd))
        WinMapWindowPoints(m.hwnd, HWND_DESKTOP, &p, 1);
    else
        p = m.ptl;
    return p;
}

}  // namespace

DragOutcome runDrag(DragRequest& r)
{
    DragOutcome out;
    HAB hab = WinQueryAnchorBlock(r.source);
    HPOINTER savedPointer = WinQueryPointer(HWND_DESKTOP);
    WinSetCapture(HWND_DESKTOP, r.source);
    bool toHost = !r.hostPaths.empty() && std::string(pm::displayDriver().name()) == "gtk";
    // The first pointer message places the drag: the pointer position
    // may be ahead of the input still queued.
    Tracker tracker(r);

    QMSG m;
    bool running = true;
    while (running) {
        if (!WinIsWindow(0, r.source)) {
            tracker.leave();
            break;
        }
        if (!WinGetMsg(hab, &m, NULLHANDLE, 0, 0)) {
            // Quitting ends the drag; the loops around see the quit again.
            tracker.leave();
            WinPostQueueMsg(pm::win::currentQueue()->hmq, WM_QUIT, m.mp1, m.mp2);
            break;
        }
        if (isEscDown(m)) {
            tracker.leave();
            break;
        }
        if (m.msg == WM_CHAR)
            continue;  // the keyboard belongs to the drag while it runs
        if (!isMouseMessage(m.msg)) {
            WinDispatchMsg(hab, &m);
            continue;
        }
        POINTL p = desktopPointOf(m);
        USHORT keyFlags = SHORT2FROMMP(m.mp2);
        if (endsDrag(m.msg, r.vkTerminate)) {
            if (tracker.changed(p, keyFlags))
                tracker.moveTo(p, keyFlags);
            // Capture goes first: the target may open a dialog on the drop.
            WinSetCapture(HWND_DESKTOP, NULLHANDLE);
            out.target = tracker.drop();
            out.end = out.target ? DragEnd::Dropped : DragEnd::Cancelled;
            running = false;
            continue;
        }
        if (m.msg != WM_MOUSEMOVE)
            continue;
        tracker.moveTo(p, keyFlags);
        if (toHost && tracker.overNothing()) {
            WinSetCapture(HWND_DESKTOP, NULLHANDLE);
            WinSetPointer(HWND_DESKTOP, savedPointer);
            // Only sends and painting: input and posted work wait for
            // the end of the drag, as in the loop here.
            auto keepQueueGoing = [hab] {
                QMSG paint;
                while (WinPeekMsg(hab, &paint, NULLHANDLE, WM_PAINT, WM_PAINT, PM_REMOVE))
                    WinDispatchMsg(hab, &paint);
            };
            out.host = pm::displayDriver().dragFilesToHost(r.source, r.hostPaths, r.allowMove, keepQueueGoing);
            out.end = out.host == HostDragResult::Cancelled ? DragEnd::Cancelled : DragEnd::ToHost;
            running = false;
        }
    }
    // The release that would have ended the capture went to the drag.
    if (WinQueryCapture(HWND_DESKTOP) == r.source)
        WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    WinSetPointer(HWND_DESKTOP, savedPointer);
    return out;
}

}  // namespace pm::drag
