// WinFileDlg: the standard file dialog.
#include "pmstddlg.h"
#include "pmwin.h"

extern "C" HWND APIENTRY WinFileDlg(HWND, HWND, PFILEDLG pfild)
{
    if (pfild) {
        pfild->lReturn = 0;
        pfild->lSRC = FDS_ERR_DIALOG_LOAD_ERROR;
    }
    return NULLHANDLE;
}
