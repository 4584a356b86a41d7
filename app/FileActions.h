// What the Results page does with the selected files: edit, run, delete,
// drag to other windows.
#ifndef QUILLON_APP_FILE_ACTIONS_H
#define QUILLON_APP_FILE_ACTIONS_H

#include <vector>

#include "gui/core/GuiWindow.h"
#include "gui/text/GuiString.h"
#include "os2.h"

// WM_COMMAND 3049 (Edit) and 3050 (Run) or CN_ENTER on the Results page.
void appEditSelected();
void appRunSelected();
// WM_CHAR VK_DELETE on the Results page while no cell is edited.
void appDeleteSelected();
// CN_INITDRAG from the Results container; `underPointer` may be null.
void appBeginResultsDrag(PRECORDCORE underPointer);
// DM_DRAGFILECOMPLETE on the Results page.
MRESULT appResultsDragComplete(MPARAM mp1, MPARAM mp2);

// Shared by the actions.
// The selected records in selection-search order.
std::vector<PRECORDCORE> appSelectedResults(const GuiWindow& container);
// Whether the program was asked to end (a WM_QUIT waits): loops over many
// files stop there.
bool appQuitPending();
// "Failed to delete file : " and the like: a string-table text and a path
// in an error box with the program's caption.
void appShowFileError(const GuiWindow& owner, ULONG stringId, const GuiString& path);
// Takes a record off the list; true when it was listed. The count and the
// title follow.
bool appDropResult(const GuiWindow& container, PRECORDCORE record);

// The wait pointer over the Results page while it lives, then the arrow.
class AppWaitPointer {
public:
    AppWaitPointer();
    ~AppWaitPointer();
    AppWaitPointer(const AppWaitPointer&) = delete;
    AppWaitPointer& operator=(const AppWaitPointer&) = delete;
};

// The drag's file list, kept in AppSettings.DragNames for the next drag:
// [0] the paths one after another, each ended by NUL; [1] the pointers to
// them, ended by a null pointer. False when the memory could not be had.
bool appStoreDragNames(const std::vector<GuiString>& paths);

#endif
