// A work area told to the clients of an X server the way an EWMH window
// manager tells it, for tests that run without one. Kept apart from the
// tests: Xlib's macros clash with GoogleTest's names.
#ifndef QUILLON_TESTS_E2E_X_WORK_AREA_H
#define QUILLON_TESTS_E2E_X_WORK_AREA_H

#include <string>

namespace e2e {

// Sets _NET_WORKAREA (and the _NET_SUPPORTED and check window that make
// clients believe it) on the root window of `display`; the check window
// outlives the connection. False when the display cannot be opened.
bool announceWorkArea(const std::string& display, long x, long y, long width, long height);

}  // namespace e2e

#endif
