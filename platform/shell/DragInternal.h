// Drag and drop internals shared by the Drag*.cpp files and the window
// manager's input sink. Not part of the OS/2 API.
#ifndef QUILLON_SHELL_DRAG_INTERNAL_H
#define QUILLON_SHELL_DRAG_INTERNAL_H

#include <functional>
#include <string>
#include <vector>

#include "os2def.h"
#include "pmdrag.h"

namespace pm::drag {

// Files dropped by the host on our window `target` at a desktop point:
// DM_DRAGOVER, then DM_DROP when the window (or an ancestor it leaves
// the question to) answers DOR_DROP. True when a window took the drop.
// `decided` (may be empty) hears the answer before DM_DROP is sent;
// with `dropLater` DM_DROP comes from the queue, after the call returns.
bool receiveHostDrop(HWND target, POINTL at, const std::vector<std::string>& hostPaths,
                     const std::function<void(bool accepted)>& decided, bool dropLater);

// The window that answers DM_DRAGOVER for a drag over `hwnd`: the window
// itself, or the nearest ancestor when windows below answer 0 (what
// default processing gives). `answer` is the deciding answer.
HWND askDragOver(HWND hwnd, PDRAGINFO info, MRESULT& answer);

// A drag information block as the source's side holds it: the block
// stays valid until the holder lets go, whatever targets free.
void holdDraginfo(PDRAGINFO info);
void releaseDraginfo(PDRAGINFO info);

// Drive-form name of a host file split the way drag items carry it:
// container "C:\DIR\" and source "NAME". False when no drive holds it.
bool splitDriveForm(const std::string& hostPath, std::string& container, std::string& source);

// The full drive form, with backslashes, of a file name given to a drag:
// a host path through the drive table, any other form as a path call
// reads it. Empty for a name without a folder, or when no drive holds it.
std::string driveFormName(const std::string& file);

// The items of a drag of files by drive-form or host names, with string
// handles made for them; null when memory or a handle cannot be had.
PDRAGINFO allocFileDraginfo(HWND source, const std::vector<std::string>& containers,
                            const std::vector<std::string>& sources, USHORT supportedOps);

}  // namespace pm::drag

#endif
