// GUILISTBOX: the platform list box with the framework's protocol: item
// count, first selection, top item and the first selected item's text.
#include <stdlib.h>

#include "gui/controls/GuiControlClass.h"

namespace {

constexpr ULONG PropTopIndex = GuiPropFirstKind + 2;

GuiControlClass listBoxClass{"GUILISTBOX", WC_LISTBOX, 0, nullptr, 0};

// A newly allocated copy of the first selected item's text; null when
// nothing is selected or the text is empty.
MRESULT selectedText(HWND hwnd, PFNWP platform) {
    SHORT selected = (SHORT)SHORT1FROMMR(platform(hwnd, LM_QUERYSELECTION, MPFROMSHORT((USHORT)LIT_FIRST), 0));
    if (selected < 0) return 0;
    SHORT length = (SHORT)SHORT1FROMMR(platform(hwnd, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(selected), 0));
    if (length <= 0) return 0;
    char* block = static_cast<char*>(calloc((size_t)length + 1, 1));
    if (!block) return 0;
    platform(hwnd, LM_QUERYITEMTEXT, MPFROM2SHORT(selected, length + 1), MPFROMP(block));
    return MRFROMP(block);
}

MRESULT EXPENTRY listBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE) guiLearnPlatformClass(listBoxClass);
    PFNWP platform = guiPlatformProcedure(listBoxClass);
    MRESULT result = 0;
    if (guiAnswerControlCommon(listBoxClass, "Listbox", listBoxProc, hwnd, msg, mp2, result)) return result;
    if (msg == WM_GUIGETPROPERTY) {
        if (guiPropertyOf(mp1) == GuiPropText) return selectedText(hwnd, platform);
        bool handled = false;
        result = guiListProperty(hwnd, guiPropertyOf(mp1), platform, handled);
        if (handled) return result;
    } else if (msg == WM_GUISETPROPERTY && guiPropertyOf(mp1) == PropTopIndex) {
        platform(hwnd, LM_SETTOPINDEX, MPFROMSHORT(SHORT1FROMMP(mp2)), 0);
        return 0;
    } else if (msg == WM_GUISETPROPERTY && guiPropertyOf(mp1) >= GuiPropFirstKind) {
        return 0;
    }
    return guiGenericHandler(platform, hwnd, msg, mp1, mp2);
}

}  // namespace

bool guiRegisterListBoxClass(HAB hab) { return guiRegisterControlClass(hab, listBoxClass, listBoxProc); }
