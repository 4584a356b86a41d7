// GUISPINBUTTON: passes its presentation parameters on to its entry field
// and answers the spin properties.
#include <stdlib.h>
#include <string.h>

#include <new>

#include "gui/controls/GuiControlClass.h"
#include "gui/controls/GuiSpinButton.h"
#include "gui/core/GuiErrors.h"

namespace {

// Size in bytes of the text buffer, the final NUL included; getProperty allocates this much and
// passes the same figure to the platform.
constexpr USHORT ValueRoom = 257;

GuiControlClass spinClass{"GUISPINBUTTON", WC_SPINBUTTON, 0, nullptr, 0};

// The entry field is looked up among the children by the spin button's own window id, so the two
// must share that id. The result is 0 when there is no such child, and callers test for it.
HWND fieldOf(HWND hwnd) { return WinWindowFromID(hwnd, WinQueryWindowUShort(hwnd, QWS_ID)); }

void copyPresParamsToField(HWND hwnd, const void* block) {
    HWND field = fieldOf(hwnd);
    if (field && block) applyPresParams(field, block);
}

// Reads the colour set on the spin button itself, since QPF_NOINHERIT leaves out its owners. A
// colour given as an index is converted to RGB on the way, so the field can be given
// PP_BACKGROUNDCOLOR in either case.
void copyBackgroundToField(HWND hwnd) {
    HWND field = fieldOf(hwnd);
    if (!field) return;
    ULONG found = 0;
    LONG colour = 0;
    if (WinQueryPresParam(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, &found, sizeof colour, &colour,
                          QPF_NOINHERIT | QPF_ID2COLORINDEX))
        WinSetPresParam(field, PP_BACKGROUNDCOLOR, sizeof colour, &colour);
}

// The platform reports both limits at once, upper through the first parameter and lower through
// the second. Both start at 0, which is the answer if the query leaves them alone.
LONG queryLimit(HWND hwnd, PFNWP platform, bool upper) {
    LONG hi = 0, lo = 0;
    platform(hwnd, SPBM_QUERYLIMITS, MPFROMP(&hi), MPFROMP(&lo));
    return upper ? hi : lo;
}

// Sets handled to false just for properties it doesn't know; a result of 0 alone can't tell the
// caller that, because 0 is also a valid limit or value.
MRESULT getProperty(HWND hwnd, PFNWP platform, ULONG property, bool& handled) {
    handled = true;
    switch (property) {
        case GuiPropText: {
            // The buffer is returned as the result and not freed here, so it must come from the
            // heap and outlive this call.
            char* text = static_cast<char*>(calloc(ValueRoom, 1));
            if (!text) return 0;
            if (!platform(hwnd, SPBM_QUERYVALUE, MPFROMP(text), MPFROM2SHORT(ValueRoom, SPBQ_UPDATEIFVALID)))
                text[0] = '\0';
            return MRFROMP(text);
        }
        case SpinPropLower: return MRFROMLONG(queryLimit(hwnd, platform, false));
        case SpinPropUpper: return MRFROMLONG(queryLimit(hwnd, platform, true));
        case SpinPropValue: {
            LONG value = 0;
            // A buffer length of 0 asks for the value as a LONG instead of text. SPBQ_DONOTUPDATE
            // leaves the displayed contents as they are, while the text query above may update
            // them.
            if (!platform(hwnd, SPBM_QUERYVALUE, MPFROMP(&value), MPFROM2SHORT(0, SPBQ_DONOTUPDATE))) value = 0;
            return MRFROMLONG(value);
        }
        default: handled = false; return 0;
    }
}

bool setProperty(HWND hwnd, PFNWP platform, ULONG property, MPARAM mp2) {
    LONG value = (LONG)LONGFROMMP(mp2);
    switch (property) {
        case GuiPropText: return true;  // the text follows the value
        case SpinPropTextLimit: platform(hwnd, SPBM_SETTEXTLIMIT, MPFROMSHORT(SHORT1FROMMP(mp2)), 0); return true;
        case SpinPropLower:
            // SPBM_SETLIMITS takes both limits, upper first, so the one not being changed is read
            // back and sent along. With limits 0 to 10, setting the lower to 5 sends 10 and 5.
            platform(hwnd, SPBM_SETLIMITS, MPFROMLONG(queryLimit(hwnd, platform, true)), MPFROMLONG(value));
            return true;
        case SpinPropUpper:
            platform(hwnd, SPBM_SETLIMITS, MPFROMLONG(value), MPFROMLONG(queryLimit(hwnd, platform, false)));
            return true;
        case SpinPropMaster: {
            // The parameter is a pointer to a window object, not a handle; a null pointer sends
            // the handle 0.
            auto* master = static_cast<const GuiWindow*>(PVOIDFROMMP(mp2));
            platform(hwnd, SPBM_SETMASTER, MPFROMHWND(master ? master->hwnd : 0), 0);
            return true;
        }
        case SpinPropValue: platform(hwnd, SPBM_SETCURRENTVALUE, MPFROMLONG(value), 0); return true;
        default: return false;
    }
}

MRESULT EXPENTRY spinProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // The platform class must be learned before its procedure is asked for on the next line, and
    // WM_CREATE is the first chance to do so.
    if (msg == WM_CREATE) guiLearnPlatformClass(spinClass);
    PFNWP platform = guiPlatformProcedure(spinClass);
    MRESULT result = 0;
    if (guiAnswerControlCommon(spinClass, "Spin Button", spinProc, hwnd, msg, mp2, result)) return result;
    switch (msg) {
        case WM_CREATE: {
            // The platform creates the entry field while it handles WM_CREATE, so the parameters
            // can be copied only afterwards. A nonzero result means creation was refused, and the
            // copy is skipped.
            result = guiGenericHandler(platform, hwnd, msg, mp1, mp2);
            auto* cs = static_cast<PCREATESTRUCT>(PVOIDFROMMP(mp2));
            if (!result && cs) copyPresParamsToField(hwnd, cs->pPresParams);
            return result;
        }
        case WM_PRESPARAMCHANGED:
            if (LONGFROMMP(mp1) == PP_BACKGROUNDCOLOR || LONGFROMMP(mp1) == PP_BACKGROUNDCOLORINDEX)
                copyBackgroundToField(hwnd);
            // The message still goes on to the platform after the field has its colour.
            break;
        case WM_GUIGETPROPERTY: {
            bool handled = false;
            result = getProperty(hwnd, platform, guiPropertyOf(mp1), handled);
            if (handled) return result;
            break;
        }
        case WM_GUISETPROPERTY:
            if (setProperty(hwnd, platform, guiPropertyOf(mp1), mp2)) return 0;
            break;
        default:
            break;
    }
    return guiGenericHandler(platform, hwnd, msg, mp1, mp2);
}

// Reports an operation on a window object without a handle as a runtime error; the callers then
// return false or 0 without sending anything.
bool requireBound(const GuiWindow& spin) {
    if (spin.hwnd) return true;
    runtimeError(GuiErrWindowNotCreated, 0, nullptr);
    return false;
}

}  // namespace

bool guiRegisterSpinButtonClass(HAB hab) { return guiRegisterControlClass(hab, spinClass, spinProc); }

namespace GuiSpinButton {

bool SpinUp(const GuiWindow& spin, LONG steps) {
    return requireBound(spin) && WinSendMsg(spin.hwnd, SPBM_SPINUP, MPFROMLONG(steps), 0) != 0;
}

bool SpinDown(const GuiWindow& spin, LONG steps) {
    return requireBound(spin) && WinSendMsg(spin.hwnd, SPBM_SPINDOWN, MPFROMLONG(steps), 0) != 0;
}

LONG SetArray(const GuiWindow& spin, const GuiString* items, LONG count) {
    if (!requireBound(spin) || count <= 0 || !items) return 0;
    auto* texts = new (std::nothrow) const char*[(size_t)count];
    if (!texts) return 0;
    // Only the pointer array is allocated here; the characters stay with the items. An item
    // without text is sent as an empty string, so the platform gets no null pointer.
    for (LONG i = 0; i < count; ++i) texts[i] = items[i].text() ? items[i].text() : "";
    LONG result = (LONG)LONGFROMMR(WinSendMsg(spin.hwnd, SPBM_SETARRAY, MPFROMP(texts), MPFROMLONG(count)));
    delete[] texts;
    return result;
}

}  // namespace GuiSpinButton
