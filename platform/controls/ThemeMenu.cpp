/*
 * Paints popup menus in the system colours: the filled frame, single items and the separators
 * between them. Each call stands alone and works inside its own RgbScope, which gives the caller's
 * attributes back.
 */
#include "controls/ThemeMenu.h"

#include "controls/Theme.h"
#include "controls/ThemeDrawing.h"
#include "pmwin.h"

namespace pm::theme {

void drawMenuFrame(HPS hps, const RECTL& rect) {
    RgbScope scope(hps);
    fill(hps, rect.xLeft, rect.yBottom, rect.xRight, rect.yTop, pm_theme_sys_color(SYSCLR_MENU));
    drawRaisedFrame(hps, rect, kMenuFrameWidth);
}

void drawMenuItem(HPS hps, const RECTL& rect, const char* text, const MenuItemLook& look) {
    RgbScope scope(hps);
    LONG back = pm_theme_sys_color(look.hilited ? SYSCLR_MENUHILITEBGND : SYSCLR_MENU);
    // Disabled wins over hilited for the text, though a disabled item still gets the highlight
    // background.
    LONG fore = pm_theme_sys_color(look.disabled ? SYSCLR_MENUDISABLEDTEXT
                                                 : (look.hilited ? SYSCLR_MENUHILITE : SYSCLR_MENUTEXT));
    fill(hps, rect.xLeft, rect.yBottom, rect.xRight, rect.yTop, back);
    RECTL textRect{rect.xLeft + kMenuItemPaddingX, rect.yBottom, rect.xRight - kMenuItemPaddingX, rect.yTop};
    WinDrawText(hps, -1, text, &textRect, fore, back, DT_LEFT | DT_VCENTER | DT_MNEMONIC);
}

void drawMenuSeparator(HPS hps, const RECTL& rect) {
    RgbScope scope(hps);
    // For a row from 0 to 8 the dark line is at 4 and the light one just below at 3.
    LONG y = (rect.yBottom + rect.yTop) / 2;
    fill(hps, rect.xLeft + 1, y, rect.xRight - 1, y + 1, pm_theme_sys_color(SYSCLR_BUTTONDARK));
    fill(hps, rect.xLeft + 1, y - 1, rect.xRight - 1, y, pm_theme_sys_color(SYSCLR_BUTTONLIGHT));
}

}  // namespace pm::theme
