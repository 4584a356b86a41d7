// A screen reader's side of the accessibility bus, for end-to-end tests
// and benchmarks: a private session bus with the at-spi bus launcher on
// it, and libatspi in this process reading the program as Orca does.
//
//   AccessibilityBus bus;
//   if (!bus.start()) GTEST_SKIP() << bus.why();
//   StartOptions o; o.display = "gtk"; o.environment = bus.programEnvironment();
//   s.startShown(o);
//   AtspiAccessible* app = reader::application(s.pid());
//
// Objects answered are references of the caller's (g_object_unref).
#ifndef QUILLON_TESTS_E2E_ATSPI_READER_H
#define QUILLON_TESTS_E2E_ATSPI_READER_H

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <atspi/atspi.h>

namespace e2e {

class AccessibilityBus {
public:
    AccessibilityBus() = default;
    ~AccessibilityBus();  // ends the launcher and the bus, in that order
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    // Starts dbus-daemon and at-spi-bus-launcher, waits until the launcher
    // owns its name, and points this process's reader at them.
    bool start();
    const std::string& why() const { return why_; }  // why start() failed
    // What the program needs to reach the bus (its bridge left on).
    std::map<std::string, std::string> programEnvironment() const;

private:
    pid_t daemon_ = -1;
    pid_t launcher_ = -1;
    std::string address_;
    std::string runtime_;
    std::string why_;
};

namespace reader {

// Runs this process's main loop (where bus events arrive) until `done`
// holds; false after the deadline.
bool runUntil(const std::function<bool()>& done, int timeoutMs = 60000);

// The program's application object, once it is on the bus.
AtspiAccessible* application(pid_t pid, int timeoutMs = 60000);

std::string nameOf(AtspiAccessible* object);
AtspiRole roleOf(AtspiAccessible* object);
bool hasState(AtspiAccessible* object, AtspiStateType state);

// What a reader would announce for the object: role, name, the states
// it speaks (checked, selected, unavailable...), and its value (a field's
// text, a spin button's number, a table's row count).
std::string announce(AtspiAccessible* object);
std::string textOf(AtspiAccessible* object);  // the text interface's whole text

// The first object under `root` (itself included), depth first, with
// this role and name (an empty name matches any).
AtspiAccessible* find(AtspiAccessible* root, AtspiRole role, const std::string& name = "");
// Every object under `root`, as a reader walking the whole tree asks for
// them; answers how many there were.
long walk(AtspiAccessible* root);

// Events of the given kinds ("object:state-changed:focused", ...) as
// they arrive, for as long as it lives.
class EventLog {
public:
    struct Seen {
        std::string type;
        std::string sourceName;
        AtspiRole sourceRole = ATSPI_ROLE_INVALID;
        int detail1 = 0, detail2 = 0;
        AtspiAccessible* source = nullptr;   // held while the log lives
        AtspiAccessible* related = nullptr;  // the new active descendant, a child added
    };
    explicit EventLog(const std::vector<std::string>& kinds);
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    std::vector<Seen> seen;

private:
    static void onEvent(AtspiEvent* event, void* self);
    AtspiEventListener* listener_ = nullptr;
    std::vector<std::string> kinds_;
};

}  // namespace reader
}  // namespace e2e

#endif
