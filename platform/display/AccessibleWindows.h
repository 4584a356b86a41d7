// Reading windows for the accessible objects: the public Win* calls and
// the controls' own query messages, nothing of their insides.
#ifndef QUILLON_ACCESSIBLE_WINDOWS_H
#define QUILLON_ACCESSIBLE_WINDOWS_H

#include <string>
#include <vector>

#include "display/WindowText.h"
#include "os2def.h"

namespace pm::a11y {

using pm::display::classNameOf;
using pm::display::windowText;
ULONG styleOf(HWND hwnd);
bool isDesktopWindow(HWND hwnd);
bool isTopLevelWindow(HWND hwnd);
RECTL windowBounds(HWND hwnd);  // desktop coordinates

long listItemCount(HWND list);
std::string listItemText(HWND list, long index);
bool listItemSelected(HWND list, long index);
long listCursor(HWND list);

std::vector<ULONG> pageIdsOf(HWND notebook);
ULONG topPageOf(HWND notebook);
std::string tabText(HWND notebook, ULONG pageId);
std::string statusText(HWND notebook, ULONG pageId);
HWND pageWindowOf(HWND notebook, ULONG pageId);

std::string containerTitle(HWND container);
bool containerInDetailsView(HWND container);

}  // namespace pm::a11y

#endif
