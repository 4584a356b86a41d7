// GUISPINBUTTON and the GuiSpinButton operations: the platform spin
// button with the framework's protocol (text, limits, master, value).
#ifndef QUILLON_GUI_SPIN_BUTTON_H
#define QUILLON_GUI_SPIN_BUTTON_H

#include "gui/core/GuiWindow.h"
#include "gui/text/GuiString.h"

enum GuiSpinProperty : ULONG {
    SpinPropTextLimit = 15,
    SpinPropLower = 16,
    SpinPropUpper = 17,
    SpinPropMaster = 18,
    SpinPropValue = 19,
};

bool guiRegisterSpinButtonClass(HAB hab);

namespace GuiSpinButton {
bool SpinUp(const GuiWindow& spin, LONG steps);
bool SpinDown(const GuiWindow& spin, LONG steps);
// 0 when count is 0 or memory runs out.
LONG SetArray(const GuiWindow& spin, const GuiString* items, LONG count);
}  // namespace GuiSpinButton

#endif
