// Starts the automation server once, when PM_AUTOMATION asks for it.
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "display/automation_internal.h"

namespace pm::automation {

void startIfRequested()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const char* path = std::getenv("PM_AUTOMATION");
        if (!path || !*path)
            return;
        std::string error;
        if (!startServer(path, answerRequest, error))
            std::fprintf(stderr, "automation server not started: %s\n", error.c_str());
    });
}

}  // namespace pm::automation
