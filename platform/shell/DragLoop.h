// The drag loop shared by DrgDrag and DrgDragFiles.
#ifndef QUILLON_SHELL_DRAG_LOOP_H
#define QUILLON_SHELL_DRAG_LOOP_H

#include <string>
#include <vector>

#include "display/display_driver.h"
#include "os2.h"
#include "shell/DragInternal.h"

namespace pm::drag {

struct DragRequest {
    HWND source = NULLHANDLE;
    PDRAGINFO info = nullptr;
    HPOINTER pointer = NULLHANDLE;  // shown where a drop is welcome
    LONG vkTerminate = VK_ENDDRAG;
    // Host paths of the dragged files: set, the drag may leave for host
    // windows (gtk).
    std::vector<std::string> hostPaths;
    bool allowMove = true;
};

enum class DragEnd { Cancelled, Dropped, ToHost };

struct DragOutcome {
    DragEnd end = DragEnd::Cancelled;
    HWND target = NULLHANDLE;  // ours, when Dropped
    HostDragResult host = HostDragResult::Cancelled;
};

// Runs on the source's thread until the drop, a cancel or the hand-over
// to the host.
DragOutcome runDrag(DragRequest& request);

// The window of ours under a desktop point that may take a drop (visible,
// enabled, not under a modal dialog), or null. Defined with the input sink.
HWND dropTargetAt(POINTL p);

}  // namespace pm::drag

#endif
