// Which display driver the environment asks for.
#include <cstring>

#include "display/display_drivers.h"

namespace pm {

// Maps three environment strings to a driver choice: a recognised pmDisplay wins outright, and
// otherwise a non-empty X11 or Wayland name yields GtkIfAvailable.
DriverChoice chooseDriver(const char* pmDisplay, const char* x11Display, const char* waylandDisplay,
                          bool& unknown)
{
    unknown = false;
    if (pmDisplay && *pmDisplay) {
        if (std::strcmp(pmDisplay, "gtk") == 0)
            return DriverChoice::Gtk;
        if (std::strcmp(pmDisplay, "headless") == 0)
            return DriverChoice::Headless;
        // An unrecognised value still falls through to the host test.
        unknown = true;
    }
    bool hostDisplay = (x11Display && *x11Display) || (waylandDisplay && *waylandDisplay);
    return hostDisplay ? DriverChoice::GtkIfAvailable : DriverChoice::Headless;
}

}  // namespace pm
