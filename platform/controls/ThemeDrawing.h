// Small drawing pieces the theme's files share.
#ifndef QUILLON_THEME_DRAWING_H
#define QUILLON_THEME_DRAWING_H

#include "controls/Theme.h"
#include "pmgpi.h"
#include "pmwin.h"

namespace pm::theme {

// Draws in RGB colours and leaves the caller's attributes (and clip) as
// they were.
class RgbScope {
public:
    explicit RgbScope(HPS hps) : hps_(hps) {
        GpiSavePS(hps_);
        GpiCreateLogColorTable(hps_, 0, LCOLF_RGB, 0, 0, nullptr);
        GpiSetLineType(hps_, LINETYPE_SOLID);
        GpiSetPattern(hps_, PATSYM_SOLID);
        GpiSetMix(hps_, FM_OVERPAINT);
        GpiSetBackMix(hps_, BM_LEAVEALONE);
    }
    ~RgbScope() { GpiRestorePS(hps_, -1); }
    RgbScope(const RgbScope&) = delete;
    RgbScope& operator=(const RgbScope&) = delete;

private:
    HPS hps_;
};

// A colour the caller gave (0 or more), else the system colour.
inline LONG pick(LONG given, LONG sysclr) { return given >= 0 ? given : pm_theme_sys_color(sysclr); }

inline void fill(HPS hps, LONG x0, LONG y0, LONG x1, LONG y1, LONG rgb) {
    if (x1 <= x0 || y1 <= y0) return;
    RECTL r{x0, y0, x1, y1};
    WinFillRect(hps, &r, rgb);
}

}  // namespace pm::theme

#endif
