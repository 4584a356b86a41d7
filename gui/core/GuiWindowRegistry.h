// Every live GuiWindow, newest first, with the thread that made it and
// the focus its frame had when it was last deactivated.
#ifndef QUILLON_GUI_WINDOW_REGISTRY_H
#define QUILLON_GUI_WINDOW_REGISTRY_H

#include "os2.h"

class GuiWindow;

namespace GuiWindowRegistry {

void add(GuiWindow* object);
void remove(GuiWindow* object);
// Drops every node registered by the given thread; the objects stay.
void removeThread(TID thread);

// The saved focus of the newest object whose window is hwnd.
bool saveFocus(HWND hwnd, HWND focus);
HWND savedFocus(HWND hwnd);

size_t countForThread(TID thread);

TID currentThread();

}  // namespace GuiWindowRegistry

#endif
