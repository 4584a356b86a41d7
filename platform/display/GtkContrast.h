// High contrast on the gtk display: when the desktop's GTK theme is a
// high-contrast one, the system colours take that theme's colours.
#ifndef QUILLON_GTK_CONTRAST_H
#define QUILLON_GTK_CONTRAST_H

namespace pm::display {

// Reads the theme GTK uses (GTK_THEME, else the gtk-theme-name setting)
// once GTK is up, and again whenever the setting changes, repainting
// every window then. True when the system colours now follow it.
bool followDesktopContrast();

}  // namespace pm::display

#endif
