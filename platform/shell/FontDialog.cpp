// WinFontDlg: the standard font dialog.
#include "pmstddlg.h"
#include "pmwin.h"

extern "C" HWND APIENTRY WinFontDlg(HWND, HWND, PFONTDLG pfntd)
{
    if (pfntd) {
        pfntd->lReturn = 0;
        pfntd->lSRC = FNTS_ERR_DIALOG_LOAD_ERROR;
    }
    return NULLHANDLE;
}
