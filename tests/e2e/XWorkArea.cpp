/*
 * Poses as a window manager by writing root window properties over a short-lived X connection.
 */
#include "XWorkArea.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace e2e {

bool announceWorkArea(const std::string& display, long x, long y, long width, long height) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return false;
    Window root = DefaultRootWindow(d);
    // Never mapped, so nothing shows; it only carries the property and lends its id.
    Window check = XCreateSimpleWindow(d, root, -1, -1, 1, 1, 0, 0, 0);
    Atom checkAtom = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    Atom workArea = XInternAtom(d, "_NET_WORKAREA", False);
    auto bytes = [](const void* p) { return static_cast<const unsigned char*>(p); };
    // A window manager names itself on its own check window as on the root.
    XChangeProperty(d, check, checkAtom, XA_WINDOW, 32, PropModeReplace, bytes(&check), 1);
    XChangeProperty(d, root, checkAtom, XA_WINDOW, 32, PropModeReplace, bytes(&check), 1);
    Atom supported[] = {checkAtom, workArea};
    XChangeProperty(d, root, XInternAtom(d, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace, bytes(supported),
                    2);
    // Xlib takes format 32 data as an array of C long, even where long has 64 bits.
    long area[] = {x, y, width, height};
    XChangeProperty(d, root, workArea, XA_CARDINAL, 32, PropModeReplace, bytes(area), 4);
    // Must come before the close, which by default destroys the check window and leaves the root
    // naming a dead id.
    XSetCloseDownMode(d, RetainPermanent);
    XCloseDisplay(d);
    return true;
}

}  // namespace e2e
