// The drivers behind displayDriver(), for its chooser and for tests.
#ifndef QUILLON_DISPLAY_DRIVERS_H
#define QUILLON_DISPLAY_DRIVERS_H

#include <memory>

#include "display/display_driver.h"

namespace pm {

std::unique_ptr<DisplayDriver> makeHeadlessDriver();
// Null when GTK cannot open the host display.
std::unique_ptr<DisplayDriver> makeGtkDriver();

enum class DriverChoice { Gtk, Headless, GtkIfAvailable };
// What PM_DISPLAY, DISPLAY and WAYLAND_DISPLAY ask for; null arguments
// are unset variables. An unknown PM_DISPLAY value sets `unknown`.
DriverChoice chooseDriver(const char* pmDisplay, const char* x11Display, const char* waylandDisplay,
                          bool& unknown);

}  // namespace pm

#endif
