// The accessible objects offered to the desktop through ATK: the drawing
// widget of each host window carries the objects of the window it shows
// as its accessible children. gtk driver only; user-interface thread.
#ifndef QUILLON_ACCESSIBLE_ATK_H
#define QUILLON_ACCESSIBLE_ATK_H

// Ours first: GLib keeps TRUE and FALSE when they are already defined.
#include "os2def.h"

#include <gtk/gtk.h>
#include <gtk/gtk-a11y.h>

namespace pm::a11y {

// A host window for `topLevel`: its accessible tells the states of the
// window it shows that GTK does not know (modal).
GtkWidget* newHostWindow(HWND topLevel, GtkWindowType type);

// A drawing area for a host window that shows `topLevel`.
GtkWidget* newHostArea(HWND topLevel);

// Tells readers what changed in the window since they were last told
// (also done as each repaint of its host window is drawn).
void announceChanges(HWND topLevel);

// The ATK object of a window, or null before any reader has asked for
// the host window's objects. For tests.
AtkObject* accessibleOf(HWND hwnd);

// The accessible of the drawing widget that shows `topLevel` (the one a
// reader reaches from the host window), or null while it is not shown.
AtkObject* hostAccessibleOf(HWND topLevel);

}  // namespace pm::a11y

#endif
