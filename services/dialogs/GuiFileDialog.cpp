// GuiFileDialog: fills a FILEDLG, runs the platform's file dialog and
// hands back what the user chose.
#include "services/dialogs/GuiFileDialog.h"

#include <cstring>

#include "os2.h"

bool GuiFileDialog(const GuiWindow& owner, ULONG dialogFlags, ULONG styleFlags, const GuiString& title,
                   const GuiString& initialName, LONG& x, LONG& y, GuiString& result)
{
    FILEDLG dialog;
    std::memset(&dialog, 0, sizeof dialog);
    dialog.cbSize = sizeof dialog;
    dialog.fl = dialogFlags | styleFlags;
    // FILEDLG keeps its position in 16-bit fields, so x and y must lie within -32768..32767 to
    // arrive unchanged.
    dialog.x = SHORT(x);
    dialog.y = SHORT(y);
    dialog.pszTitle = const_cast<PSZ>(title.text());
    const char* initial = initialName.text();
    if (!initial || !*initial)
        initial = "*";
    // The copy stops one byte short of the array, and the memset above supplies the terminator for
    // a name that fills it.
    std::strncpy(dialog.szFullFile, initial, sizeof dialog.szFullFile - 1);

    HWND ran = WinFileDlg(HWND_DESKTOP, owner.hwnd, &dialog);
    // A dialog that ran but was cancelled returns a handle too, so lReturn has to be tested as
    // well.
    if (!ran || dialog.lReturn != DID_OK) {
        result = GuiString();
        return false;
    }
    dialog.szFullFile[sizeof dialog.szFullFile - 1] = '\0';
    result = GuiString(dialog.szFullFile);
    x = dialog.x;
    y = dialog.y;
    return true;
}
