// The drawing of popup menus: a raised grey frame, items as text with
// their mnemonic, the highlighted item in the selection colours, etched
// separators and greyed disabled items.
#ifndef QUILLON_THEME_MENU_H
#define QUILLON_THEME_MENU_H

#include "os2def.h"
#include "pmgpi.h"

namespace pm::theme {

inline constexpr LONG kMenuFrameWidth = 2;        // raised edge around the menu
inline constexpr LONG kMenuItemPaddingX = 12;     // item text from the menu's sides
inline constexpr LONG kMenuItemPaddingY = 3;      // above and below an item's text
inline constexpr LONG kMenuSeparatorHeight = 8;   // a separator's row
inline constexpr LONG kMenuMinimumWidth = 120;

struct MenuItemLook {
    bool hilited = false;
    bool disabled = false;
};

void drawMenuFrame(HPS hps, const RECTL& rect);
void drawMenuItem(HPS hps, const RECTL& rect, const char* text, const MenuItemLook& look);
void drawMenuSeparator(HPS hps, const RECTL& rect);

}  // namespace pm::theme

#endif
