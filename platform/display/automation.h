// The automation server: drives the program over a Unix socket, one JSON
// object per line each way, for tests and scripts (PM_AUTOMATION=path).
//
// Controls describe themselves through the registries below; each
// function returns the JSON text of one object and runs on the
// user-interface thread.
#ifndef QUILLON_AUTOMATION_H
#define QUILLON_AUTOMATION_H

#include <string>
#include <string_view>

#include "os2def.h"

namespace pm::automation {

// The "data" member of a window of this class in the "windows" answer,
// e.g. {"check":1,"default":false}. className is what WinQueryClassName
// gives for the window.
using DataFn = std::string (*)(HWND);
void registerClassData(const char* className, DataFn fn);

// The answer to "records" for a window of this class: an object with
// "count" (all records) and "records" (from offset, at most limit), e.g.
// {"count":2,"records":[{"values":["a.txt"],"selected":false,
// "cursored":true,"rect":[10,20,100,16]}]}.
using RecordsFn = std::string (*)(HWND, long offset, long limit);
void registerRecords(const char* className, RecordsFn fn);

// A class that extends another (a framework subclass of a platform
// control) is described by the other's functions unless it registers
// its own.
void aliasClass(const char* className, const char* baseClassName);

// Starts the server when PM_AUTOMATION names a path; called by the window
// manager when the first message queue is made. Later calls do nothing.
// Problems (a path that exists and is no socket...) go to stderr and
// leave the program running without the server.
void startIfRequested();
// Closes the socket and joins the server thread (also done at exit).
void stop();

// The UTF-8 text as a JSON string literal, quotes included: for the
// registered functions, which build their objects as text.
std::string quote(std::string_view utf8);

}  // namespace pm::automation

#endif
