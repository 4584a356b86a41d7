// The framework's font dialog: asks the user for a font, given and
// returned in presentation-parameter form ("12.Helv.Bold"), through the
// platform's standard font dialog, modal, owned by a window object.
#ifndef QUILLON_SERVICES_GUIFONTDIALOG_H
#define QUILLON_SERVICES_GUIFONTDIALOG_H

#include "gui/core/GuiWindow.h"
#include "gui/text/GuiString.h"
#include "os2def.h"

// flags are FNTS_* bits. A font without text, or empty, starts from the
// user profile's PM_SystemFonts/DefaultFont, else "10.System
// Proportional". After OK: result is the new font string (points, ".",
// face name, then the style words ".Italic", ".Underscore", ".Bold",
// ".Strikeout", ".Outline" that the given font carried), x and y the
// position the dialog was closed at, and the answer true. Otherwise
// result holds no text, x and y are left alone, and the answer is false.
bool GuiFontDialog(const GuiWindow& owner, ULONG flags, const GuiString& title, const GuiString& previewText,
                   const GuiString& pointSizeList, const GuiString& font, LONG& x, LONG& y, GuiString& result);

#endif
