// The framework's file dialog: asks the user for one file name through
// the platform's standard file dialog, modal, owned by a window object.
#ifndef QUILLON_SERVICES_GUIFILEDIALOG_H
#define QUILLON_SERVICES_GUIFILEDIALOG_H

#include "gui/core/GuiWindow.h"
#include "gui/text/GuiString.h"
#include "os2def.h"

// dialogFlags and styleFlags are FDS_* bits, ORed into one set (the
// program passes FDS_OPEN_DIALOG and FDS_CENTER | FDS_PRELOAD_VOLINFO).
// An initial name without text, or empty, opens with the filter "*".
// After OK: result is the full name ("C:\DIR\FILE"), x and y the position
// the dialog was closed at, and the answer true. Otherwise result holds
// no text, x and y are left alone, and the answer is false.
bool GuiFileDialog(const GuiWindow& owner, ULONG dialogFlags, ULONG styleFlags, const GuiString& title,
                   const GuiString& initialName, LONG& x, LONG& y, GuiString& result);

#endif
