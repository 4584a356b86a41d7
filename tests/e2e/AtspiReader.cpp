/*
 * Brings up a private session bus with the accessibility launcher on it, then reads another
 * program's objects through libatspi as a screen reader would. AccessibilityBus::start must
 * succeed before anything is read, because it points this process at the new bus and only then
 * calls atspi_init. A program started with programEnvironment joins the same bus, where
 * application finds it by process id. The object it returns is the root for find and walk. Waiting
 * goes through runUntil, which runs the default main context so that bus traffic is handled
 * meanwhile.
 */
#include "AtspiReader.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include <gio/gio.h>

extern char** environ;

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBusStartMs = 30000;
constexpr int kWakeEveryMs = 50;  // a main-loop wait ends this often to look at the deadline
// Bounds the recursion of findFrom and walkFrom, so a chain of objects that leads back to itself
// still ends. Objects at this depth are looked at, their children are not.
constexpr int kMaxDepth = 64;

const char* const kLauncherPlaces[] = {
    "/usr/libexec/at-spi-bus-launcher",
    "/usr/lib/at-spi2-core/at-spi-bus-launcher",
    "/usr/lib/at-spi2/at-spi-bus-launcher",
};

// Gives the full path of the first executable match on PATH, or an empty string. spawn needs the
// full path, as posix_spawn does no search.
std::string onPath(const std::string& program)
{
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        // Steps over the colon. In "/usr/bin:/bin" the first part ends at 8 and the next starts at
        // 9; after the last part start passes the size, which ends the loop.
        start = end + 1;
    }
    return {};
}

// Starts args[0] with exactly the environment given and returns its process id, or -1 if it could
// not start. A valid outFd appears in the child as descriptor 3, the number dbus-daemon is told to
// print its address to. The caller has to end the child.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int outFd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The duplicate does not inherit close-on-exec, so the child keeps this one end of the pipe
    // while the O_CLOEXEC originals close.
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, 3);
    // Both arrays borrow the strings' own storage, so args and env must stay unchanged until
    // posix_spawn returns. Each array needs a closing null.
    std::vector<char*> argv, envp;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// This process's environment with `name` set (or dropped when empty).
std::vector<std::string> environmentWith(const std::map<std::string, std::string>& changes)
{
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        // A changed name is left out here even if it gets a new value below, so the old entry
        // cannot stand beside the new one.
        if (!changes.count(entry.substr(0, entry.find('='))))
            out.push_back(entry);
    }
    for (const auto& [name, value] : changes)
        if (!value.empty())
            out.push_back(name + "=" + value);
    return out;
}

// Returns the first line without its newline, or an empty string on timeout, error or end of file.
// An unfinished line is dropped, and so is anything read after the newline.
std::string readLine(int fd, int timeoutMs)
{
    std::string text;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (text.find('\n') == std::string::npos) {
        // Worked out again on each pass, so that text arriving in pieces cannot stretch the limit:
        // after 100 ms of 30000 the next poll gets 29900.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, int(left)) <= 0)
            return {};
        char buf[256];
        ssize_t n = read(fd, buf, sizeof buf);
        // poll also reports a closed pipe as ready; the read then returns 0, which means the
        // writer left before finishing a line.
        if (n <= 0)
            return {};
        text.append(buf, size_t(n));
    }
    return text.substr(0, text.find('\n'));
}

// With WNOHANG, waitpid returns 0 only while the child is still running. A child that has ended is
// reaped by this very call, and later calls get -1, which counts as not alive too.
bool alive(pid_t pid)
{
    int status;
    return pid > 0 && waitpid(pid, &status, WNOHANG) == 0;
}

// Blocks until the child is gone, which leaves no zombie. The id becomes -1, so a second call does
// nothing.
void end(pid_t& pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status;
    waitpid(pid, &status, 0);
    pid = -1;
}

}  // namespace

// Also cleans up after a start that failed halfway, as end ignores ids that are not positive. The
// launcher goes before the daemon it talks to, and the folder goes last because the launcher keeps
// its socket there.
AccessibilityBus::~AccessibilityBus()
{
    end(launcher_);
    end(daemon_);
    if (!runtime_.empty())
        std::filesystem::remove_all(runtime_);
}

// Starts the daemon, reads its address, starts the launcher and waits for its name on the bus,
// then switches this process over. Each step needs the result of the one before. On failure why_
// holds the reason, and whatever already runs is left to the destructor.
bool AccessibilityBus::start()
{
    std::string daemon = onPath("dbus-daemon");
    std::string launcher;
    // The loop does not stop at a hit, so the last place with an executable launcher wins.
    for (const char* place : kLauncherPlaces)
        if (access(place, X_OK) == 0)
            launcher = place;
    if (daemon.empty() || launcher.empty()) {
        why_ = "dbus-daemon or at-spi-bus-launcher is not installed";
        return false;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        why_ = "no pipe";
        return false;
    }
    // With --nofork the daemon keeps the process id that spawn returned, so end reaches the right
    // process.
    daemon_ = spawn({daemon, "--session", "--nofork", "--print-address=3"}, environmentWith({}), fds[1]);
    // The daemon must hold the only write end. If this one stayed open, a daemon that died early
    // would cause no end of file, and readLine would sit out its full 30 seconds.
    close(fds[1]);
    address_ = daemon_ > 0 ? readLine(fds[0], kBusStartMs) : "";
    close(fds[0]);
    if (address_.empty()) {
        why_ = "the session bus did not start";
        return false;
    }
    // The launcher finds the program through the session bus alone, never
    // through an X server it was not given; its bus socket goes in a
    // runtime folder of its own, apart from other runs at the same time.
    char runtime[] = "/tmp/quillon-a11y-XXXXXX";
    if (!mkdtemp(runtime)) {
        why_ = "no runtime folder";
        return false;
    }
    runtime_ = runtime;
    launcher_ = spawn({launcher, "--launch-immediately"},
                      environmentWith({{"DBUS_SESSION_BUS_ADDRESS", address_},
                                       {"DISPLAY", ""},
                                       {"XDG_RUNTIME_DIR", runtime_}}),
                      -1);
    if (launcher_ <= 0) {
        why_ = "at-spi-bus-launcher did not start";
        return false;
    }
    GError* error = nullptr;
    // Connects by address, because this process's environment does not name the new bus yet.
    GDBusConnection* session = g_dbus_connection_new_for_address_sync(
        address_.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!session) {
        why_ = std::string("cannot reach the session bus: ") + (error ? error->message : "?");
        g_clear_error(&error);
        return false;
    }
    bool owned = false;
    // The callback also runs when the name is taken already, so a fast launcher is not missed. It
    // writes to a local through a pointer, so the watch has to be removed before this function
    // returns.
    guint watch = g_bus_watch_name_on_connection(
        session, "org.a11y.Bus", G_BUS_NAME_WATCHER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, gpointer flag) { *static_cast<bool*>(flag) = true; },
        nullptr, &owned, nullptr);
    // A dead launcher ends the wait early; the extra test of owned tells that case from success.
    bool launched = reader::runUntil([&] { return owned || !alive(launcher_); }, kBusStartMs) && owned;
    g_bus_unwatch_name(watch);
    g_object_unref(session);
    if (!launched) {
        why_ = "at-spi-bus-launcher did not take its name on the bus";
        return false;
    }
    // Has to come before atspi_init, which looks for its bus through the environment. With the
    // other two variables gone, the session bus is the one way left to find it.
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    unsetenv("AT_SPI_BUS_ADDRESS");
    unsetenv("DISPLAY");
    // 0 means started and 1 means it was started before, so only larger values are failures.
    if (atspi_init() > 1) {
        why_ = "libatspi did not start";
        return false;
    }
    return true;
}

std::map<std::string, std::string> AccessibilityBus::programEnvironment() const
{
    // The address is known only after start has read it from the daemon.
    return {{"DBUS_SESSION_BUS_ADDRESS", address_}, {"NO_AT_BRIDGE", ""}, {"AT_SPI_BUS_ADDRESS", ""}};
}

namespace reader {

// The condition is tested before the clock, so one that holds already succeeds even with a timeout
// of 0. It may be called many times and should not mind that.
bool runUntil(const std::function<bool()>& done, int timeoutMs)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        GSource* wake = g_timeout_source_new(kWakeEveryMs);
        g_source_set_callback(wake, [](gpointer) { return gboolean(G_SOURCE_REMOVE); }, nullptr, nullptr);
        g_source_attach(wake, nullptr);
        g_main_context_iteration(nullptr, TRUE);
        // When other traffic ended the iteration first, the timer is still pending; without this,
        // unused timers would pile up in the context.
        g_source_destroy(wake);
        g_source_unref(wake);
    }
    return true;
}

// Waits until the program with this process id is on the bus, and returns null if time runs out.
// The caller owns the reference and must release it.
AtspiAccessible* application(pid_t pid, int timeoutMs)
{
    AtspiAccessible* found = nullptr;
    runUntil(
        [&] {
            // The desktop is read afresh on every pass, since the program joins at a moment of its
            // own choosing.
            AtspiAccessible* desktop = atspi_get_desktop(0);
            gint n = atspi_accessible_get_child_count(desktop, nullptr);
            for (gint i = 0; i < n && !found; ++i) {
                AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
                if (!app)
                    continue;
                // A program can be listed before it has any window, so one without children is
                // passed over until a later try.
                if (pid_t(atspi_accessible_get_process_id(app, nullptr)) == pid &&
                    atspi_accessible_get_child_count(app, nullptr) > 0)
                    found = app;
                else
                    g_object_unref(app);
            }
            g_object_unref(desktop);
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

// A null object and a failed call both give an empty string, just like an object without a name.
std::string nameOf(AtspiAccessible* object)
{
    gchar* name = object ? atspi_accessible_get_name(object, nullptr) : nullptr;
    std::string out = name ? name : "";
    g_free(name);
    return out;
}

AtspiRole roleOf(AtspiAccessible* object)
{
    return object ? atspi_accessible_get_role(object, nullptr) : ATSPI_ROLE_INVALID;
}

bool hasState(AtspiAccessible* object, AtspiStateType state)
{
    if (!object)
        return false;
    AtspiStateSet* set = atspi_accessible_get_state_set(object);
    bool has = set && atspi_state_set_contains(set, state);
    if (set)
        g_object_unref(set);
    return has;
}

std::string textOf(AtspiAccessible* object)
{
    if (!object || !ATSPI_IS_TEXT(object))
        return {};
    // From 0 to -1 is the whole text.
    gchar* text = atspi_text_get_text(ATSPI_TEXT(object), 0, -1, nullptr);
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

// Puts an object into one line for tests to compare: role, name, states, then what belongs to the
// role. An enabled, unticked check box named Wrap gives: check box "Wrap", not checked.
std::string announce(AtspiAccessible* object)
{
    if (!object)
        return "(nothing)";
    AtspiRole role = roleOf(object);
    gchar* roleName = atspi_accessible_get_role_name(object, nullptr);
    std::string out = roleName ? roleName : "?";
    g_free(roleName);
    std::string name = nameOf(object);
    out += name.empty() ? " (unnamed)" : " \"" + name + "\"";
    struct Spoken {
        AtspiStateType state;
        const char* word;
    };
    const Spoken spoken[] = {
        {ATSPI_STATE_CHECKED, "checked"}, {ATSPI_STATE_INDETERMINATE, "partly checked"},
        {ATSPI_STATE_SELECTED, "selected"}, {ATSPI_STATE_READ_ONLY, "read only"},
        {ATSPI_STATE_MODAL, "modal"}, {ATSPI_STATE_IS_DEFAULT, "default"},
    };
    if (!hasState(object, ATSPI_STATE_ENABLED))
        out += ", unavailable";
    for (const Spoken& s : spoken)
        if (hasState(object, s.state))
            out += std::string(", ") + s.word;
    // No state stands for "not checked", so it is derived from the absence of both others, and
    // only for the roles where it means something.
    if ((role == ATSPI_ROLE_CHECK_BOX || role == ATSPI_ROLE_RADIO_BUTTON) && !hasState(object, ATSPI_STATE_CHECKED) &&
        !hasState(object, ATSPI_STATE_INDETERMINATE))
        out += ", not checked";
    if (role == ATSPI_ROLE_ENTRY || role == ATSPI_ROLE_PASSWORD_TEXT || role == ATSPI_ROLE_LABEL)
        out += ", text \"" + textOf(object) + "\"";
    // The value is cut to a whole number, so 2.7 is given as 2.
    if (role == ATSPI_ROLE_SPIN_BUTTON && ATSPI_IS_VALUE(object))
        out += ", value " + std::to_string(long(atspi_value_get_current_value(ATSPI_VALUE(object), nullptr)));
    if (role == ATSPI_ROLE_TABLE && ATSPI_IS_TABLE(object))
        out += ", " + std::to_string(atspi_table_get_n_rows(ATSPI_TABLE(object), nullptr)) + " rows";
    if (role == ATSPI_ROLE_LIST)
        out += ", " + std::to_string(atspi_accessible_get_child_count(object, nullptr)) + " items";
    return out;
}

namespace {

// Searches depth first, starting with the object itself, so the first match in tree order wins. An
// empty name accepts any object of the role. The result carries a reference of its own for the
// caller.
AtspiAccessible* findFrom(AtspiAccessible* object, AtspiRole role, const std::string& name, int depth)
{
    if (roleOf(object) == role && (name.empty() || nameOf(object) == name))
        return ATSPI_ACCESSIBLE(g_object_ref(object));
    if (depth >= kMaxDepth)
        return nullptr;
    gint n = atspi_accessible_get_child_count(object, nullptr);
    for (gint i = 0; i < n; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(object, i, nullptr);
        if (!child)
            continue;
        AtspiAccessible* found = findFrom(child, role, name, depth + 1);
        // Can be released even when found is this same child, because the match took its own
        // reference.
        g_object_unref(child);
        if (found)
            return found;
    }
    return nullptr;
}

// Returns the number of objects visited, the starting one included: a window with two childless
// buttons gives 3. The answers to the questions are thrown away; only asking them matters.
long walkFrom(AtspiAccessible* object, int depth)
{
    // What a reader asks of each object it reaches.
    nameOf(object);
    roleOf(object);
    hasState(object, ATSPI_STATE_FOCUSED);
    long count = 1;
    if (depth >= kMaxDepth)
        return count;
    gint n = atspi_accessible_get_child_count(object, nullptr);
    for (gint i = 0; i < n; ++i)
        if (AtspiAccessible* child = atspi_accessible_get_child_at_index(object, i, nullptr)) {
            count += walkFrom(child, depth + 1);
            g_object_unref(child);
        }
    return count;
}

}  // namespace

AtspiAccessible* find(AtspiAccessible* root, AtspiRole role, const std::string& name)
{
    return root ? findFrom(root, role, name, 0) : nullptr;
}

long walk(AtspiAccessible* root) { return root ? walkFrom(root, 0) : 0; }

// The listener keeps a pointer to this object, so the log must stay at the same address until it
// is destroyed.
EventLog::EventLog(const std::vector<std::string>& kinds) : kinds_(kinds)
{
    listener_ = atspi_event_listener_new(onEvent, this, nullptr);
    for (const std::string& kind : kinds_)
        atspi_event_listener_register(listener_, kind.c_str(), nullptr);
}

EventLog::~EventLog()
{
    // Deregistered before anything is released, with the same strings as in the constructor, so
    // that no event reaches a log that is being torn down.
    for (const std::string& kind : kinds_)
        atspi_event_listener_deregister(listener_, kind.c_str(), nullptr);
    g_object_unref(listener_);
    for (Seen& s : seen) {
        if (s.source)
            g_object_unref(s.source);
        if (s.related)
            g_object_unref(s.related);
    }
}

void EventLog::onEvent(AtspiEvent* event, void* self)
{
    Seen s;
    s.type = event->type ? event->type : "";
    // Name and role are read now, because the object may have changed or vanished by the time a
    // test looks at the entry.
    s.sourceName = nameOf(event->source);
    s.sourceRole = roleOf(event->source);
    s.detail1 = event->detail1;
    s.detail2 = event->detail2;
    // The log needs its own reference, since the event's goes away with the event; the destructor
    // gives it back.
    s.source = event->source ? ATSPI_ACCESSIBLE(g_object_ref(event->source)) : nullptr;
    // Only some events carry another object in any_data, so its type is checked before it is read
    // as one.
    if (G_VALUE_HOLDS(&event->any_data, ATSPI_TYPE_ACCESSIBLE))
        if (gpointer related = g_value_get_object(&event->any_data))
            s.related = ATSPI_ACCESSIBLE(g_object_ref(related));
    static_cast<EventLog*>(self)->seen.push_back(std::move(s));
    // Freed last, as the lines above still read from it.
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

}  // namespace reader
}  // namespace e2e
