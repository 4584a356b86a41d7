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

bool receiveHostDrop(HWND target, POINTL at, const std::vector<std::string>& hostPaths,
                     const std::function<void(bool accepted)>& decided)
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
    HWND taker = askDragOver(target, info, answer);
    bool accepted = SHORT1FROMMR(answer) == DOR_DROP;
    if (decided)
        decided(accepted);
    if (WinIsWindow(0, taker))
        WinSendMsg(taker, accepted ? DM_DROP : DM_DRAGLEAVE, MPFROMP(info), accepted ? MPFROM2SHORT(at.x, at.y) : nullptr);
    DrgDeleteDraginfoStrHandles(info);
    DrgFreeDraginfo(info);
    releaseDraginfo(info);
    return accepted;
}

}  // namespace pm::drag
