// GUIENTRYFIELD: the platform entry field with the framework's protocol:
// text limit and the two ends of the selection as properties.
#include "gui/controls/GuiControlClass.h"

namespace {

constexpr ULONG PropTextLimit = GuiPropFirstKind;
constexpr ULONG PropSelectionStart = GuiPropFirstKind + 1;
constexpr ULONG PropSelectionEnd = GuiPropFirstKind + 2;

GuiControlClass entryFieldClass{"GUIENTRYFIELD", WC_ENTRYFIELD, 0, nullptr, 0};

// Answers the common messages first, then its own properties, and hands everything else, including
// unknown property numbers, to the generic handler with the platform procedure behind it.
MRESULT EXPENTRY entryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Must run before the platform procedure is fetched below, so that WM_CREATE itself already
    // reaches the real entry field.
    if (msg == WM_CREATE) guiLearnPlatformClass(entryFieldClass);
    PFNWP platform = guiPlatformProcedure(entryFieldClass);
    MRESULT result = 0;
    if (guiAnswerControlCommon(entryFieldClass, "Entry Field", entryFieldProc, hwnd, msg, mp2, result)) return result;
    if (msg == WM_GUIGETPROPERTY) {
        // EM_QUERYSEL packs both ends into one answer: the start in the low 16 bits, the end in
        // the high 16.
        ULONG selection = LONGFROMMR(platform(hwnd, EM_QUERYSEL, 0, 0));
        switch (guiPropertyOf(mp1)) {
            case PropTextLimit: return 0;
            case PropSelectionStart: return MRFROMSHORT(LOUSHORT(selection));
            case PropSelectionEnd: return MRFROMSHORT(HIUSHORT(selection));
            default: break;
        }
    } else if (msg == WM_GUISETPROPERTY) {
        // EM_SETSEL takes both ends, so the present selection is read to keep the other one.
        // Setting the start to 4 in a selection of 2 to 5 sends 4 and 5.
        ULONG selection = LONGFROMMR(platform(hwnd, EM_QUERYSEL, 0, 0));
        USHORT value = SHORT1FROMMP(mp2);
        switch (guiPropertyOf(mp1)) {
            case PropTextLimit: platform(hwnd, EM_SETTEXTLIMIT, MPFROMSHORT(value), 0); return 0;
            case PropSelectionStart: platform(hwnd, EM_SETSEL, MPFROM2SHORT(value, HIUSHORT(selection)), 0); return 0;
            case PropSelectionEnd: platform(hwnd, EM_SETSEL, MPFROM2SHORT(LOUSHORT(selection), value), 0); return 0;
            default: break;
        }
    }
    return guiGenericHandler(platform, hwnd, msg, mp1, mp2);
}

}  // namespace

bool guiRegisterEntryFieldClass(HAB hab) { return guiRegisterControlClass(hab, entryFieldClass, entryFieldProc); }
