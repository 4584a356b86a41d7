// The record the loader hangs on every loaded frame or dialog (window
// word QWL_USER): the procedure it subclassed, the id, the frame pointer.
#ifndef QUILLON_GUI_FRAME_RECORD_H
#define QUILLON_GUI_FRAME_RECORD_H

#include "os2.h"

class GuiImage;

struct GuiFrameRecord {
    PFNWP previousProcedure;
    ULONG id;
    GuiImage* pointer;  // owned; null for none
    bool destroying;    // destroy() frees the record itself
};

MRESULT EXPENTRY guiFrameSubclassProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void guiFreeFrameRecord(GuiFrameRecord* record);
GuiFrameRecord* guiFrameRecordOf(HWND hwnd);

// The platform handle of a framework pointer (a GuiImage*), 0 for none.
HPOINTER guiPointerHandle(const GuiImage* image);
// A new handle sharing the image of *image (null for null).
GuiImage* guiCopyPointer(const GuiImage* image);
void guiReleasePointer(GuiImage* image);

#endif
