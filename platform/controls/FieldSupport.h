// What the entry field, list box and combo box share: their colours,
// measuring outside WM_PAINT and telling the owner.
#ifndef QUILLON_FIELD_SUPPORT_H
#define QUILLON_FIELD_SUPPORT_H

#include "controls/ControlSupport.h"
#include "controls/ThemeFields.h"
#include "os2def.h"
#include "pmwin.h"

namespace pm::controls {

// Asked of a list box by its combo box: is the point (mp1, window
// coordinates) on the list's scroll bar? Between the LM_ and CBM_ ranges.
inline constexpr ULONG kListHitsScrollBar = 0x016F;

// The field colours with the window's presentation parameters applied.
inline pm::theme::FieldColors fieldColorsOf(HWND hwnd) {
    pm::theme::FieldColors c = pm::theme::defaultFieldColors();
    c.text = presColor(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, SYSCLR_WINDOWTEXT);
    c.background = presColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, SYSCLR_ENTRYFIELD);
    c.hiliteText = presColor(hwnd, PP_HILITEFOREGROUNDCOLOR, PP_HILITEFOREGROUNDCOLORINDEX, SYSCLR_HILITEFOREGROUND);
    c.hiliteBackground = presColor(hwnd, PP_HILITEBACKGROUNDCOLOR, PP_HILITEBACKGROUNDCOLORINDEX, SYSCLR_HILITEBACKGROUND);
    c.disabledText = presColor(hwnd, PP_DISABLEDFOREGROUNDCOLOR, PP_DISABLEDFOREGROUNDCOLORINDEX, SYSCLR_BUTTONDARK);
    return c;
}

// A presentation space with the window's font, for measuring text.
class MeasurePS {
public:
    explicit MeasurePS(HWND hwnd) : hps_(WinGetPS(hwnd)) {
        if (hps_) applyPresFont(hwnd, hps_);
    }
    ~MeasurePS() {
        if (hps_) WinReleasePS(hps_);
    }
    MeasurePS(const MeasurePS&) = delete;
    MeasurePS& operator=(const MeasurePS&) = delete;
    HPS get() const { return hps_; }

private:
    HPS hps_;
};

// WM_CONTROL to the owner: id and code in mp1, the control in mp2.
inline MRESULT notifyOwner(HWND hwnd, USHORT code) {
    HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    if (!owner) return nullptr;
    return WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(windowId(hwnd), code), MPFROMHWND(hwnd));
}

}  // namespace pm::controls

#endif
