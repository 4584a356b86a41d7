// Help manager internals shared with its tests.
#ifndef QUILLON_HELPMANAGER_H
#define QUILLON_HELPMANAGER_H

#include <string>

#include "os2def.h"

namespace pm::help {

// The help window of an instance (0 before it first shows a panel).
HWND helpWindowOf(HWND helpInstance);

// The host path of a help library: the name as given (an OS/2 or a host
// path), then beside the executable, then in the directories of HELP and
// DPATH. Empty when it is nowhere.
std::string locateHelpLibrary(const std::string& name);

}  // namespace pm::help

#endif
