// What the Results page does with the selected files: edit, run, delete,
// drag to other windows.
#ifndef QUILLON_APP_FILE_ACTIONS_H
#define QUILLON_APP_FILE_ACTIONS_H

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

#endif
