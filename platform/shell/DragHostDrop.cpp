// Files dropped on our windows by the host (a file manager): the window
// under the pointer is asked with DM_DRAGOVER and gets DM_DROP when it
// takes them.
#include <string>
#include <vector>

#include "os2.h"
#include "shell/DragInternal.h"

namespace pm::drag {

HWND askDragOver(HWND hwnd, PDRAGINFO info, MRESULT& answer)
{
    MPARAM at = MPFROM2SHORT(info->xDrop, info->yDrop);
    answer = nullptr;
    // Controls that know nothing of dragging answer 0: the question goes
    // on to the dialog or client window around them.
    for (HWND h = hwnd; h && h != HWND_DESKTOP && WinIsWindow(0, h); h = WinQueryWindow(h, QW_PARENT)) {
        answer = WinSendMsg(h, DM_DRAGOVER, MPFROMP(info), at);
        if (answer)
            return h;
        HWND parent = WinQueryWindow(h, QW_PARENT);
        if (!parent || parent == HWND_DESKTOP || parent == WinQueryDesktopWindow(0, 0) ||
            parent == HWND_OBJECT || parent == WinQueryObjectWindow(HWND_DESKTOP))
            break;
    }
    return hwnd;
}

namespace {

constexpr const char* kCourierClass = "QuillonDropCourier";
constexpr ULONG WM_COURIER_DROP = WM_USER;

struct PendingDrop {
    HWND taker = NULLHANDLE;
    PDRAGINFO info = nullptr;
    POINTL at{};
};

void deliver(const PendingDrop& drop, bool accepted)
{
    if (WinIsWindow(0, drop.taker))
        WinSendMsg(drop.taker, accepted ? DM_DROP : DM_DRAGLEAVE, MPFROMP(drop.info),
                   accepted ? MPFROM2SHORT(drop.at.x, drop.at.y) : nullptr);
    DrgDeleteDraginfoStrHandles(drop.info);
    DrgFreeDraginfo(drop.info);
    releaseDraginfo(drop.info);
}

MRESULT EXPENTRY courierProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg != WM_COURIER_DROP)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    auto* drop = static_cast<PendingDrop*>(PVOIDFROMMP(mp1));
    deliver(*drop, true);
    delete drop;
    return nullptr;
}

// An object window of the user-interface thread that carries drops to
// their target once the caller has had its answer.
HWND courier()
{
    static HWND window = NULLHANDLE;
    if (window && WinIsWindow(0, window))
        return window;
    // Registered again when a run of queues has ended; an earlier
    // registration of the same class serves as well.
    WinRegisterClass(WinQueryAnchorBlock(HWND_DESKTOP), kCourierClass, courierProc, 0, 0);
    window = WinCreateWindow(HWND_OBJECT, kCourierClass, "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_BOTTOM, 0, nullptr,
                             nullptr);
    return window;
}

}  // namespace

bool receiveHostDrop(HWND target, POINTL at, const std::vector<std::string>& hostPaths,
                     const std::function<void(bool accepted)>& decided, bool dropLater)
{
    auto refuse = [&] {
        if (decided)
            decided(false);
        return false;
    };
    std::vector<std::string> containers, sources;
    for (const std::string& path : hostPaths) {
        std::string container, source;
        if (splitDriveForm(path, container, source)) {
            containers.push_back(container);
            sources.push_back(source);
        }
    }
    if (containers.empty())
        return refuse();  // nothing a drive holds
    PDRAGINFO info = allocFileDraginfo(NULLHANDLE, containers, sources, DO_COPYABLE | DO_LINKABLE);
    if (!info)
        return refuse();
    holdDraginfo(info);
    info->xDrop = SHORT(at.x);
    info->yDrop = SHORT(at.y);
    info->usOperation = DO_DEFAULT;
    MRESULT answer = nullptr;
    PendingDrop drop{askDragOver(target, info, answer), info, at};
    bool accepted = SHORT1FROMMR(answer) == DOR_DROP;
    if (decided)
        decided(accepted);
    if (accepted && dropLater) {
        auto* pending = new PendingDrop(drop);
        HWND carrier = courier();
        if (carrier && WinPostMsg(carrier, WM_COURIER_DROP, MPFROMP(pending), nullptr))
            return true;
        delete pending;
    }
    deliver(drop, accepted);
    return accepted;
}

}  // namespace pm::drag
