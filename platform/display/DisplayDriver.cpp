// Picks the display driver of this process once, on first use.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "display/automation.h"
#include "display/display_drivers.h"

namespace pm {

// The window manager calls the automation server's start through a weak
// reference, which alone does not link it in from the static library;
// every program that has a display has this file, and so the server.
[[gnu::used]] static void (*const linkAutomationServer)() = &automation::startIfRequested;

DisplayDriver& displayDriver()
{
    // Never destroyed: a thread may still wait in the driver while the
    // process exits.
    static DisplayDriver* driver = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        const char* asked = std::getenv("PM_DISPLAY");
        bool unknown = false;
        DriverChoice choice = chooseDriver(asked, std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), unknown);
        if (unknown)
            std::fprintf(stderr, "PM_DISPLAY=%s is not a display driver (gtk, headless); choosing one\n", asked);
        if (choice != DriverChoice::Headless) {
            driver = makeGtkDriver().release();
            if (!driver && choice == DriverChoice::Gtk)
                std::fprintf(stderr, "PM_DISPLAY=gtk: cannot open the host display; running headless\n");
        }
        if (!driver)
            driver = makeHeadlessDriver().release();
    });
    return *driver;
}

}  // namespace pm
