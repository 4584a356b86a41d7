/*
 * Copies a window's class name and text out of the window manager into strings, with an empty
 * string when a query reports no length.
 */
#include "display/WindowText.h"

#include <algorithm>

#include "pmwin.h"

namespace pm::display {

namespace {
constexpr size_t kClassNameRoom = 128;
}

std::string classNameOf(HWND hwnd)
{
    char name[kClassNameRoom] = {};
    LONG len = WinQueryClassName(hwnd, sizeof name, name);
    return std::string(name, len > 0 ? size_t(std::min<LONG>(len, sizeof name - 1)) : 0);
}

std::string windowText(HWND hwnd)
{
    LONG len = WinQueryWindowTextLength(hwnd);
    if (len <= 0)
        return {};
    // One byte more than the text, for the terminating zero.
    std::string text(size_t(len) + 1, '\0');
    LONG got = WinQueryWindowText(hwnd, LONG(text.size()), text.data());
    // Trims to what was really copied, dropping that extra byte.
    text.resize(size_t(std::clamp<LONG>(got, 0, len)));
    return text;
}

}  // namespace pm::display
