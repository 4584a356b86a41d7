// Helpers the standard controls share: colours and fonts from
// presentation parameters, window text, mnemonics, radio groups.
#ifndef QUILLON_CONTROL_SUPPORT_H
#define QUILLON_CONTROL_SUPPORT_H

#include <string>
#include <vector>

#include "os2def.h"
#include "pmgpi.h"
#include "pmwin.h"

namespace pm::controls {

// The RGB colour of presentation parameter idRgb (or its index form
// idIndex), inherited as PM inherits them; `sysclrDefault` when unset.
LONG presColor(HWND hwnd, ULONG idRgb, ULONG idIndex, LONG sysclrDefault);
// Gives the space the window's PP_FONTNAMESIZE font, when it has one.
void applyPresFont(HWND hwnd, HPS hps);

std::string windowText(HWND hwnd);
// True when the text marks `ch` with "~" (compared without case).
bool matchesMnemonic(const std::string& text, USHORT ch);

// The siblings in the WS_GROUP group of `hwnd`, in dialog order.
std::vector<HWND> groupOf(HWND hwnd);

USHORT windowId(HWND hwnd);
RECTL windowRect(HWND hwnd);
bool isEnabled(HWND hwnd);

}  // namespace pm::controls

#endif
