// Inside the automation server: the request handler, apart from the
// socket so tests and the fuzz target can call it.
#ifndef QUILLON_AUTOMATION_INTERNAL_H
#define QUILLON_AUTOMATION_INTERNAL_H

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "display/automation.h"

namespace pm::automation {

// One request line in, one answer line out (without the newline).
// Called on the server thread; window work is done on the user-interface
// thread. `stopping` is polled by waits such as "idle".
std::string answerRequest(std::string_view line, const std::atomic<bool>* stopping = nullptr);

// Listens on `path` (see startIfRequested) and answers each request line
// with `handler`; false with a reason when the socket cannot be made. One
// server a process.
using RequestHandler = std::function<std::string(std::string_view line, const std::atomic<bool>* stopping)>;
bool startServer(const std::string& path, RequestHandler handler, std::string& error);

DataFn classDataFor(const std::string& className);
RecordsFn recordsFor(const std::string& className);
// The platform class a framework subclass extends (itself when none).
std::string platformClassOf(std::string className);

}  // namespace pm::automation

#endif
