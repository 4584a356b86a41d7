// GUICOMBOBOX: the platform combo box with the framework's protocol:
// item count, first selection and top item; its text is the entry text.
#include "gui/controls/GuiControlClass.h"

namespace {

// Puts the framework's protocol in front of the platform combo box. Common control messages are
// answered first, then the list properties, and what remains goes to the generic handler.
constexpr ULONG PropTopIndex = GuiPropFirstKind + 2;

GuiControlClass comboBoxClass{"GUICOMBOBOX", WC_COMBOBOX, 0, nullptr, 0};

MRESULT EXPENTRY comboBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // The class is learned on creation, before the next line asks for its procedure.
    if (msg == WM_CREATE) guiLearnPlatformClass(comboBoxClass);
    PFNWP platform = guiPlatformProcedure(comboBoxClass);
    MRESULT result = 0;
    if (guiAnswerControlCommon(comboBoxClass, "Combobox", comboBoxProc, hwnd, msg, mp2, result)) return result;
    if (msg == WM_GUIGETPROPERTY) {
        bool handled = false;
        // An unknown property leaves handled false and falls through to the generic handler.
        result = guiListProperty(hwnd, guiPropertyOf(mp1), platform, handled);
        if (handled) return result;
    } else if (msg == WM_GUISETPROPERTY && guiPropertyOf(mp1) == PropTopIndex) {
        platform(hwnd, LM_SETTOPINDEX, MPFROMSHORT(SHORT1FROMMP(mp2)), 0);
        return 0;
    } else if (msg == WM_GUISETPROPERTY && guiPropertyOf(mp1) >= GuiPropFirstKind) {
        // Other properties from GuiPropFirstKind up are accepted without effect; lower ones still
        // reach the generic handler.
        return 0;
    }
    return guiGenericHandler(platform, hwnd, msg, mp1, mp2);
}

}  // namespace

bool guiRegisterComboBoxClass(HAB hab) { return guiRegisterControlClass(hab, comboBoxClass, comboBoxProc); }
