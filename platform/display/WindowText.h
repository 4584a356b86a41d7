// A window's class name and text as strings, for the parts of the display
// layer that describe windows to outside readers (the automation server,
// the accessible objects).
#ifndef QUILLON_DISPLAY_WINDOW_TEXT_H
#define QUILLON_DISPLAY_WINDOW_TEXT_H

#include <string>

#include "os2def.h"

namespace pm::display {

std::string classNameOf(HWND hwnd);
std::string windowText(HWND hwnd);

}  // namespace pm::display

#endif
