/*
 * Runs a program in a temporary directory of its own and drives it as a test does, over a Unix
 * socket that carries one JSON value a line each way. start() builds the environment, spawns the
 * program and connects; a request then writes one line and blocks until the answering line has
 * come. Window lookups ask for a fresh tree each time, so what they answer is a snapshot, and
 * waits poll until a condition holds, the program ends or time runs out. A run must be seen to end
 * before restart(), which keeps the directory and so the profiles in it.
 */
#include "QuillonSession.h"

#include <cairo.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "os2.h"

extern char** environ;

namespace e2e {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks again at what it waits for.
constexpr long PollStepNs = 10 * 1000 * 1000;

// A signal may cut the sleep short, which does no harm: the callers loop and look at the clock
// again.
void pause() {
    timespec step{0, PollStepNs};
    nanosleep(&step, nullptr);
}

// The clock is the steady one, so setting the system time during a test neither shortens nor
// stretches a wait.
Clock::time_point deadlineIn(int ms) { return Clock::now() + std::chrono::milliseconds(ms); }

// A missing member and one that is not a number both answer `otherwise`. With the default, -1 may
// therefore mean "absent" as well as a real -1, such as a coordinate left of the origin.
long number(const Json& object, const char* key, long otherwise = -1) {
    const Json* v = object.find(key);
    return v && v->isNumber() ? long(v->asNumber()) : otherwise;
}

// Absent and not boolean both count as false, so an answer without "ok" reads as a refusal.
bool flag(const Json& object, const char* key) {
    const Json* v = object.find(key);
    return v && v->isBool() && v->asBool();
}

std::string textOf(const Json& object, const char* key) {
    const Json* v = object.find(key);
    return v && v->isString() ? v->asString() : std::string();
}

Json op(const char* name) {
    Json request = Json::object();
    request.set("op", name);
    return request;
}

Json handleRequest(const char* name, uint64_t hwnd) {
    Json request = op(name);
    request.set("hwnd", (unsigned long long)hwnd);
    return request;
}

// Empty entries of PATH are skipped rather than read as the current directory. An empty answer
// means not found, which is what hasXvfb() and startXvfb() test for.
std::string findOnPath(const char* program) {
    const char* path = getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        std::string candidate = dir + "/" + program;
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::string();
}

// The environment of this process with some variables replaced or removed
// (an empty value removes).
std::vector<std::string> environmentWith(const std::map<std::string, std::string>& changes) {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        // A changed variable is left out here and added below, so it does not appear twice. With
        // WAYLAND_DISPLAY set to "" it is left out here and not added again, which removes it.
        if (!changes.count(name)) out.push_back(entry);
    }
    for (const auto& [name, value] : changes)
        if (!value.empty()) out.push_back(name + "=" + value);
    return out;
}

// The pointers lead into `strings`, which must outlive them and stay unchanged until the spawn is
// done. The null at the end is how posix_spawn finds the end of argv and envp.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Profile handles of the test process itself, one per file.
HINI openProfile(const std::string& path) {
    // A profile not yet written answers 0, which profileBytes() turns into "no value".
    // setProfileBytes() opens without this check, since it may be the first to write the file.
    if (!fs::exists(path)) return 0;
    return PrfOpenProfile(0, path.c_str());
}

}  // namespace

// ---- PmWindow -------------------------------------------------------------

uint64_t PmWindow::hwnd() const {
    const Json* v = json.find("hwnd");
    uint64_t h = 0;
    // 0 stands for a handle that is missing or is not an unsigned number.
    return v && pm::json::asUnsigned(*v, h) ? h : 0;
}
std::string PmWindow::className() const { return textOf(json, "class"); }
long PmWindow::id() const { return number(json, "id"); }
std::string PmWindow::text() const { return textOf(json, "text"); }
long PmWindow::x() const { return number(json, "x"); }
long PmWindow::y() const { return number(json, "y"); }
long PmWindow::cx() const { return number(json, "cx"); }
long PmWindow::cy() const { return number(json, "cy"); }
long PmWindow::sx() const { return number(json, "sx"); }
long PmWindow::sy() const { return number(json, "sy"); }
bool PmWindow::visible() const { return flag(json, "visible"); }
bool PmWindow::enabled() const { return flag(json, "enabled"); }
bool PmWindow::focus() const { return flag(json, "focus"); }
// The fallback is 0 here because the usual -1 would turn into a style with all 64 bits set.
uint64_t PmWindow::style() const { return uint64_t(number(json, "style", 0)); }
const Json* PmWindow::data() const { return json.find("data"); }
// Null when the window reports no data, when its data is not an object, or when the member is
// absent. The pointer leads into this window's json, so the window must outlive it.
const Json* PmWindow::dataMember(const char* name) const {
    const Json* d = data();
    return d && d->isObject() ? d->find(name) : nullptr;
}
long PmWindow::dataNumber(const char* name, long otherwise) const {
    const Json* v = dataMember(name);
    return v && v->isNumber() ? long(v->asNumber()) : otherwise;
}
std::string PmWindow::dataText(const char* name) const {
    const Json* v = dataMember(name);
    return v && v->isString() ? v->asString() : std::string();
}
std::vector<PmWindow> PmWindow::children() const {
    std::vector<PmWindow> out;
    if (const Json* list = json.find("children"))
        for (const Json& child : list->items()) out.push_back(PmWindow{child});
    return out;
}

WindowMatch byId(long id) {
    return [id](const PmWindow& w) { return w.id() == id; };
}
// The name is captured by value, so the matcher stays valid after the caller's string is gone, as
// a wait may call it many times.
WindowMatch byClass(const std::string& className) {
    return [className](const PmWindow& w) { return w.className() == className; };
}
WindowMatch byText(const std::string& text) {
    return [text](const PmWindow& w) { return w.text() == text; };
}
WindowMatch byClassAndId(const std::string& className, long id) {
    return [className, id](const PmWindow& w) { return w.id() == id && w.className() == className; };
}

// Parents come before their children and siblings keep their order, so find(), which takes the
// first match, prefers a window to its own descendants. The walk is a std::function because it has
// to call itself by name.
std::vector<PmWindow> flatten(const std::vector<PmWindow>& windows) {
    std::vector<PmWindow> out;
    std::function<void(const PmWindow&)> walk = [&](const PmWindow& w) {
        out.push_back(w);
        for (const PmWindow& child : w.children()) walk(child);
    };
    for (const PmWindow& w : windows) walk(w);
    return out;
}

// ---- The tree -------------------------------------------------------------

QuillonSession::QuillonSession() {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/quillon-e2e-XXXXXX";
    const char* made = mkdtemp(pattern);
    EXPECT_NE(made, nullptr) << strerror(errno);
    // A failure is recorded above but a constructor cannot answer it, so the paths still get a
    // root. The destructor tells this /tmp from a directory of our own by its prefix.
    root_ = made ? made : "/tmp";
    socketPath_ = root_ + "/pm.sock";
    fs::create_directories(root_ + "/profile");
    fs::create_directories(root_ + "/config");
    fs::create_directories(root_ + "/work");
    userIni_ = root_ + "/profile/os2user.ini";
    systemIni_ = root_ + "/profile/os2sys.ini";
    logPath_ = root_ + "/program.log";
    addDrive('C');
}

// The order matters: the program goes before the X server it draws on, and both are reaped before
// the directory that holds their logs is removed.
QuillonSession::~QuillonSession() {
    disconnect();
    // Once the program has been reaped its number may belong to another process, so an ended run
    // is not killed again.
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    stopXvfb();
    // Only a directory made by mkdtemp is removed, never the fallback /tmp itself. The error code
    // keeps remove_all from throwing out of a destructor.
    if (root_.rfind("/tmp/quillon-e2e-", 0) == 0) {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
}

// Letters are stored in upper case, so 'd' and 'D' are one drive, and adding it again replaces its
// entry. start() reads the drives once for OS2_DRIVES, so add them before it.
std::string QuillonSession::addDrive(char letter, const std::string& fileSystem) {
    std::string path = root_ + "/drive" + char(toupper((unsigned char)letter));
    fs::create_directories(path);
    drives_[char(toupper((unsigned char)letter))] = {path, fileSystem};
    return path;
}

std::string QuillonSession::drivePath(char letter) const {
    auto it = drives_.find(char(toupper((unsigned char)letter)));
    return it == drives_.end() ? std::string() : it->second.first;
}

std::string QuillonSession::writeFile(char drive, const std::string& relative, const std::string& content) {
    // The drive must have been added, since an unknown letter gives an empty base. `relative` must
    // not begin with a slash, because joining an absolute path drops the drive's directory.
    fs::path path = fs::path(drivePath(drive)) / relative;
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // content can be read as soon as the method returns.
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
}

std::string QuillonSession::makeDirectory(char drive, const std::string& relative) {
    fs::path path = fs::path(drivePath(drive)) / relative;
    fs::create_directories(path);
    return path.string();
}

// Joins the drives in letter order. C without a file system and D with HPFS give
// "C:=/tmp/x/driveC,D:=/tmp/x/driveD:HPFS".
std::string QuillonSession::osDrives() const {
    std::string text;
    for (const auto& [letter, drive] : drives_) {
        if (!text.empty()) text += ",";
        text += std::string(1, letter) + ":=" + drive.first;
        if (!drive.second.empty()) text += ":" + drive.second;
    }
    return text;
}

// The log is opened for appending at each start, so after a restart this holds the output of the
// earlier runs too. No file yet gives an empty string.
std::string QuillonSession::log() const {
    std::ifstream in(logPath_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---- The program ----------------------------------------------------------

std::string QuillonSession::programPath() { return std::string(QUILLON_BINARY_DIR) + "/quillon"; }

bool QuillonSession::hasXvfb() { return !findOnPath("Xvfb").empty(); }

bool QuillonSession::start(const StartOptions& options) {
    // restart() sets pid_ back to -1 to satisfy this; calling start() twice does not.
    EXPECT_EQ(pid_, -1) << "one program a session";
    if (access(programPath().c_str(), X_OK) != 0) {
        ADD_FAILURE() << programPath() << " is not built";
        return false;
    }
    std::map<std::string, std::string> env = {
        {"PM_DISPLAY", options.display},
        {"PM_AUTOMATION", socketPath_},
        {"OS2_DRIVES", osDrives()},
        {"USER_INI", userIni_},
        {"SYSTEM_INI", systemIni_},
        {"XDG_CONFIG_HOME", root_ + "/config"},
        {"LC_ALL", "C.UTF-8"},
        // The message and help files sit beside the program, which lies
        // outside the test's drives; the help library is asked for by the
        // name the program gives it, so a link of that name leads to it.
        {"HELP", helpDirectory()},
        {"DPATH", QUILLON_BINARY_DIR},
    };
    // The program gets an X server of its own. Dropping WAYLAND_DISPLAY and forcing the x11
    // backend keep GTK from opening its windows on the desktop of whoever runs the tests.
    if (options.display == "gtk") {
        if (!startXvfb()) return false;
        env["DISPLAY"] = xDisplay_;
        env["WAYLAND_DISPLAY"] = "";
        env["GDK_BACKEND"] = "x11";
        // Called while the server accepts clients but the program is not yet spawned, so a test
        // can be on the display before the first window is.
        if (options.onXDisplay) options.onXDisplay(xDisplay_);
    }
    // The caller's variables come last and so win over those set above, PM_DISPLAY included. An
    // empty value removes the variable.
    for (const auto& [name, value] : options.environment) env[name] = value;

    std::vector<std::string> envStrings = environmentWith(env);
    std::vector<char*> envp = pointersTo(envStrings);
    std::vector<std::string> argStrings = {programPath()};
    std::vector<char*> argv = pointersTo(argStrings);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, logPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // The actions run in the order given, so standard error becomes a copy of the log opened just
    // above. Placed before that, it would copy the test's own standard output.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Temporary files of the program land in its current directory.
    std::string work = root_ + "/work";
    posix_spawn_file_actions_addchdir_np(&actions, work.c_str());
    // posix_spawn answers the error number itself and need not set errno, hence strerror(failed)
    // below.
    int failed = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed) {
        ADD_FAILURE() << "cannot start " << programPath() << ": " << strerror(failed);
        // After a failed spawn the value of pid_ is unspecified. Left as it is, it could have the
        // destructor kill some other process.
        pid_ = -1;
        return false;
    }
    // Has to come before connectSocket(): after a restart the flag is still set from the last run,
    // and running() would answer false at once.
    exited_ = false;
    // When this fails, pid_ is kept, so the destructor still ends a program that runs but does not
    // listen.
    if (!connectSocket(options.socketTimeoutMs)) {
        ADD_FAILURE() << "no automation socket; the program said:\n" << log();
        return false;
    }
    return true;
}

bool QuillonSession::startShown(const StartOptions& options) {
    if (!start(options)) return false;
    // Waits for the main frame to be visible, then for the program to fall idle, so a test begins
    // after the work of starting. The answer tells only of the frame; a failing idle() is recorded
    // by ok().
    bool shown = waitUntil([&] { return mainFrame().visible(); });
    idle();
    return shown;
}

bool QuillonSession::restartShown(const StartOptions& options) {
    if (!restart(options)) return false;
    bool shown = waitUntil([&] { return mainFrame().visible(); });
    idle();
    return shown;
}

bool QuillonSession::restart(const StartOptions& options) {
    // exited_ is set when running() or waitForExit() reaps the program, so one of them must have
    // seen the end first. A program that has ended unnoticed still counts as running here.
    if (pid_ > 0 && !exited_) {
        ADD_FAILURE() << "the previous run has not ended";
        return false;
    }
    disconnect();
    stopXvfb();
    pid_ = -1;
    exitStatus_ = -1;
    return start(options);
}

std::string QuillonSession::helpDirectory() {
    std::string dir = root_ + "/help";
    fs::create_directories(dir);
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(QUILLON_BINARY_DIR, ec)) {
        std::string name = entry.path().filename().string();
        std::string upper = name;
        for (char& c : upper) c = char(toupper((unsigned char)c));
        // The length is tested first, since size() - 4 would wrap round for a shorter name. The
        // comparison ignores case: "Guide.HLP" and "guide.hlp" both pass, and the first gets a
        // link named "Guide.hlp".
        if (upper.size() < 4 || upper.compare(upper.size() - 4, 4, ".HLP") != 0) continue;
        std::string asAsked = name.substr(0, name.size() - 4) + ".hlp";
        // On a restart the link is already there and creating it fails; the error code takes that
        // in silence and the old link serves.
        fs::create_symlink(entry.path(), dir + "/" + asAsked, ec);
    }
    return dir;
}

// Asking also reaps. The system hands out an exit status once, so it is stored here with exited_,
// and later calls answer from the flag without another waitpid.
bool QuillonSession::running() {
    if (pid_ <= 0 || exited_) return false;
    int status = 0;
    pid_t got = waitpid(pid_, &status, WNOHANG);
    if (got == pid_) {
        exited_ = true;
        exitStatus_ = status;
        return false;
    }
    return true;
}

void QuillonSession::signal(int signalNumber) {
    // Going through running() means a process already reaped is not signalled by its old number.
    if (running()) kill(pid_, signalNumber);
}

// Answers the exit code, or 128 plus the signal number as a shell does: an end by SIGSEGV, 11,
// gives 139. -1 means that nothing was started or that the time ran out, the latter with a failure
// recorded.
int QuillonSession::waitForExit(int timeoutMs) {
    if (pid_ <= 0) return -1;
    if (!exited_) {
        // A pidfd becomes readable when the process ends, so poll wakes at that moment. Where the
        // kernel refuses one, the branch below looks every 10 ms instead.
        int pidfd = int(syscall(SYS_pidfd_open, pid_, 0));
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            while (poll(&p, 1, timeoutMs) < 0 && errno == EINTR) {
            }
            ::close(pidfd);
            // Called for its effect: it reaps the program and sets exited_ and exitStatus_, which
            // the lines below read.
            running();
        } else {
            for (auto deadline = deadlineIn(timeoutMs); running() && Clock::now() < deadline;) pause();
        }
    }
    if (!exited_) {
        ADD_FAILURE() << "the program did not end within " << timeoutMs << " ms; windows:\n"
                      << describeTopLevels() << "it said:\n"
                      << log();
        return -1;
    }
    disconnect();
    if (WIFEXITED(exitStatus_)) return WEXITSTATUS(exitStatus_);
    if (WIFSIGNALED(exitStatus_)) return 128 + WTERMSIG(exitStatus_);
    return -1;
}

bool QuillonSession::connectSocket(int timeoutMs) {
    for (auto deadline = deadlineIn(timeoutMs); Clock::now() < deadline; pause()) {
        // The socket appears some time after the spawn, so refused tries are repeated. A program
        // that has already ended will not make one, and this saves waiting out the time.
        if (!running()) return false;
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address is zeroed and the copy stops one byte short, so the path stays terminated.
        // /tmp/quillon-e2e-XXXXXX/pm.sock is 31 bytes, well within the 108 that Linux allows.
        strncpy(address.sun_path, socketPath_.c_str(), sizeof address.sun_path - 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            fd_ = fd;
            return true;
        }
        ::close(fd);
    }
    return false;
}

void QuillonSession::disconnect() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // Bytes left from one run would otherwise be taken for the first answer of the next.
    buffered_.clear();
}

bool QuillonSession::startXvfb() {
    std::string xvfb = findOnPath("Xvfb");
    if (xvfb.empty()) {
        ADD_FAILURE() << "Xvfb is not installed";
        return false;
    }
    int pipeFds[2];
    // Both ends close on exec. The copy made by dup2 below does not carry that flag, so Xvfb keeps
    // the writing end under the number it is told.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    constexpr int DisplayFd = 3;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], DisplayFd);
    std::string xlog = root_ + "/xvfb.log";
    posix_spawn_file_actions_addopen(&actions, 2, xlog.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // With -displayfd the server picks a free display itself and reports it, so sessions running
    // side by side do not fight over a number.
    std::vector<std::string> argStrings = {xvfb, "-displayfd", std::to_string(DisplayFd), "-screen", "0",
                                           "1280x1024x24", "-nolisten", "tcp", "-noreset"};
    std::vector<char*> argv = pointersTo(argStrings);
    int failed = posix_spawn(&xvfbPid_, xvfb.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (failed) {
        ::close(pipeFds[0]);
        xvfbPid_ = -1;
        return false;
    }
    // Xvfb writes its display number once it accepts clients.
    std::string number;
    pollfd p{pipeFds[0], POLLIN, 0};
    for (auto deadline = deadlineIn(20000); Clock::now() < deadline;) {
        // Waits in slices of one second, so that the deadline is looked at even when nothing
        // arrives.
        if (poll(&p, 1, 1000) <= 0) continue;
        char c;
        // The test's own writing end is closed by now, so a server that dies gives end of file
        // here instead of a wait to the deadline. `number` is then empty, which is reported below.
        if (read(pipeFds[0], &c, 1) != 1) break;
        if (c == '\n') break;
        number += c;
    }
    ::close(pipeFds[0]);
    if (number.empty()) {
        ADD_FAILURE() << "Xvfb gave no display number";
        return false;
    }
    // The bytes "99" and a newline give the display ":99".
    xDisplay_ = ":" + number;
    return true;
}

void QuillonSession::stopXvfb() {
    if (xvfbPid_ <= 0) return;
    // SIGTERM lets the server take away its lock file and socket, which SIGKILL would leave
    // behind. The waitpid that follows reaps it.
    kill(xvfbPid_, SIGTERM);
    waitpid(xvfbPid_, nullptr, 0);
    xvfbPid_ = -1;
}

// ---- The protocol ---------------------------------------------------------

Json QuillonSession::request(const Json& requestValue) {
    if (fd_ < 0) return Json();
    std::string line = requestValue.dump() + "\n";
    // MSG_NOSIGNAL turns a write to a program that has gone into an error; otherwise SIGPIPE would
    // end the whole test process. A failure here answers a null value, as a missing connection
    // does.
    if (send(fd_, line.data(), line.size(), MSG_NOSIGNAL) != ssize_t(line.size())) return Json();
    for (;;) {
        // One recv may bring part of a line or more than one. What follows the first newline stays
        // in buffered_ for the next request, and the buffer is searched before more is read.
        size_t newline = buffered_.find('\n');
        if (newline != std::string::npos) {
            std::string answer = buffered_.substr(0, newline);
            buffered_.erase(0, newline + 1);
            Json value;
            std::string error;
            EXPECT_TRUE(pm::json::parse(answer, value, error)) << answer << ": " << error;
            return value;
        }
        char chunk[65536];
        ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Json();
        buffered_.append(chunk, size_t(n));
    }
}

// A refusal is recorded as a failure of the test but does not stop it, and the answer is handed
// back all the same.
Json QuillonSession::ok(const Json& requestValue) {
    Json answer = request(requestValue);
    EXPECT_TRUE(flag(answer, "ok")) << requestValue.dump() << " -> " << answer.dump();
    return answer;
}

bool QuillonSession::idle(int timeoutMs) {
    Json request = op("idle");
    // The limit travels with the request, for the program to keep; the recv that waits for the
    // answer has none of its own.
    request.set("timeout_ms", timeoutMs);
    return flag(ok(request), "ok");
}

std::vector<PmWindow> QuillonSession::windows() {
    // Uses request() and not ok(): the waits call this while the program may be ending, and then
    // an empty list is an answer and not a failure.
    Json answer = request(op("windows"));
    std::vector<PmWindow> out;
    if (const Json* list = answer.find("windows"))
        for (const Json& w : list->items()) out.push_back(PmWindow{w});
    return out;
}

std::vector<PmWindow> QuillonSession::allWindows() { return flatten(windows()); }

// Each call fetches the whole tree again, so a window found earlier does not change with the
// program; find it again for its new state. No match gives an empty PmWindow, which callers test
// with bool().
PmWindow QuillonSession::find(const WindowMatch& match) {
    for (const PmWindow& w : allWindows())
        if (match(w)) return w;
    return PmWindow{};
}

PmWindow QuillonSession::find(uint64_t hwnd) {
    return find([hwnd](const PmWindow& w) { return w.hwnd() == hwnd; });
}

bool QuillonSession::waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    for (auto deadline = deadlineIn(timeoutMs); Clock::now() < deadline; pause()) {
        if (condition()) return true;
        // After the program has ended nothing more will change on its side, so the condition is
        // looked at one last time. It may have come true between the first look and the end.
        if (!running()) return condition();
    }
    // A last look after the deadline. It also means that a timeout of 0 still asks once.
    return condition();
}

PmWindow QuillonSession::waitForWindow(const WindowMatch& match, int timeoutMs) {
    PmWindow found;
    bool seen = waitUntil(
        [&] {
            // Keeps the window that satisfied the match. Looking it up again after the wait could
            // find it changed or gone.
            found = find(match);
            return bool(found);
        },
        timeoutMs);
    EXPECT_TRUE(seen) << "no such window within " << timeoutMs << " ms; windows:\n"
                      << describeTopLevels() << "the program said:\n"
                      << log();
    return found;
}

// Builds one line for each top-level window, for failure messages. It asks the running program, so
// it comes out empty once the connection is lost.
std::string QuillonSession::describeTopLevels() {
    std::string out;
    for (const PmWindow& w : windows()) {
        out += "  " + w.className() + " " + std::to_string(w.id()) + " \"" + w.text() + "\"" +
               (w.visible() ? " shown" : " hidden");
        // An error box says why in its statics.
        for (const PmWindow& child : w.children())
            if (w.visible() && !child.text().empty() && child.className() == "#5") out += " | " + child.text();
        out += "\n";
    }
    return out;
}

PmWindow QuillonSession::mainFrame() {
    // Searches only the top level and takes the frame whether shown or hidden, so callers that
    // need it on screen test visible() themselves.
    for (const PmWindow& w : windows())
        if (w.id() == 3000) return w;
    return PmWindow{};
}

void QuillonSession::click(const PmWindow& window) { click(window.hwnd()); }

void QuillonSession::click(uint64_t hwnd) { ok(handleRequest("click", hwnd)); }

void QuillonSession::mouse(long x, long y, const std::string& action, int button) {
    Json request = op("mouse");
    request.set("x", x);
    request.set("y", y);
    request.set("button", button);
    request.set("action", action);
    ok(request);
}

void QuillonSession::type(const std::string& text) {
    Json request = op("key");
    request.set("text", text);
    ok(request);
}

// Shares the "key" request with type(): that one sends "text", this one a virtual key in "vk".
// Modifiers are sent only when held.
void QuillonSession::key(const std::string& virtualKey, bool shift, bool ctrl, bool alt) {
    Json request = op("key");
    request.set("vk", virtualKey);
    if (shift) request.set("shift", true);
    if (ctrl) request.set("ctrl", true);
    if (alt) request.set("alt", true);
    ok(request);
}

// Inside this class the name close means these methods, which is why the system call is written
// ::close elsewhere.
void QuillonSession::close(const PmWindow& window) { ok(handleRequest("close", window.hwnd())); }

void QuillonSession::close() {
    PmWindow frame = mainFrame();
    EXPECT_TRUE(bool(frame)) << "no main frame";
    if (frame) close(frame);
}

void QuillonSession::drop(const PmWindow& window, const std::vector<std::string>& hostPaths) {
    Json request = handleRequest("drop", window.hwnd());
    Json paths = Json::array();
    for (const std::string& p : hostPaths) paths.push(p);
    request.set("paths", paths);
    ok(request);
}

std::string QuillonSession::screenshot(const PmWindow& topLevel, const std::string& name) {
    const char* keep = getenv("QUILLON_SCREENSHOT_DIR");
    // An empty variable counts as unset. Pictures saved under root_ go with the session, so set
    // the variable to keep them.
    std::string dir = keep && *keep ? keep : root_;
    std::string path = dir + "/" + name + ".png";
    Json request = handleRequest("screenshot", topLevel.hwnd());
    // The path is sent to the program, which starts in the session's work directory, so a relative
    // directory would not mean the test's own.
    request.set("path", path);
    ok(request);
    return path;
}

Json QuillonSession::records(const PmWindow& container, long offset, long limit) {
    Json request = handleRequest("records", container.hwnd());
    request.set("offset", offset);
    request.set("limit", limit);
    return ok(request);
}

std::vector<std::string> QuillonSession::columnTexts(const PmWindow& container, size_t column) {
    std::vector<std::string> out;
    // Reads pages of 1000 until one comes back empty. With 2500 records the offsets 0, 1000 and
    // 2000 bring 1000, 1000 and 500, and 3000 brings none and ends the loop.
    for (long offset = 0;; offset += 1000) {
        Json answer = records(container, offset, 1000);
        const Json* rows = answer.find("records");
        if (!rows || rows->size() == 0) break;
        // Each record must have "values" with more than `column` entries; neither is checked here.
        for (const Json& record : rows->items()) out.push_back(record.find("values")->items()[column].asString());
    }
    return out;
}

std::string QuillonSession::searchStatus() {
    // Held in a local because the pointers below lead into its json.
    PmWindow book = find(byClass("GUINOTEBOOK"));
    const Json* pages = book.dataMember("pages");
    const Json* status = pages && pages->size() ? pages->items()[0].find("status") : nullptr;
    return status && status->isString() ? status->asString() : "?";
}

bool QuillonSession::searchEnded() {
    std::string status = searchStatus();
    // Two texts mean a search still under way, the second by its beginning since more follows it.
    // Any other text counts as ended, the "?" for a missing status included, so the notebook
    // should be open first.
    return status != "please wait..." && status.rfind("Files found", 0) != 0;
}

bool QuillonSession::turnToPage(const std::string& tabText) {
    PmWindow book = find(byClass("GUINOTEBOOK"));
    const Json* pages = book.dataMember("pages");
    if (!pages) return false;
    for (const Json& page : pages->items()) {
        if (textOf(page, "tab") != tabText) continue;
        const Json* rect = page.find("tab_rect");
        if (!rect || !rect->isArray() || rect->size() != 4) return false;
        long sx = long(rect->items()[0].asNumber()), sy = long(rect->items()[1].asNumber());
        long cx = long(rect->items()[2].asNumber()), cy = long(rect->items()[3].asNumber());
        // Clicks the middle of the tab, whose rectangle is a corner and then a size: 100, 200, 60,
        // 20 gives 130, 210.
        mouse(sx + cx / 2, sy + cy / 2, "click");
        long id = number(page, "id");
        // The click being accepted does not yet mean that the page has turned, so this fetches the
        // notebook anew until its top page is the one asked for.
        return waitUntil([&] { return find(byClass("GUINOTEBOOK")).dataNumber("top") == id; });
    }
    return false;
}

// ---- The profile ----------------------------------------------------------

std::optional<std::vector<uint8_t>> QuillonSession::profileBytes(const std::string& key,
                                                                 const std::string& application) const {
    // No file and no such key both give nullopt, while a key stored with no bytes gives an empty
    // vector. Tests can so tell "never written" from "written empty".
    HINI profile = openProfile(userIni_);
    if (!profile) return std::nullopt;
    std::optional<std::vector<uint8_t>> out;
    ULONG size = 0;
    if (PrfQueryProfileSize(profile, application.c_str(), key.c_str(), &size)) {
        std::vector<uint8_t> bytes(size);
        ULONG read = size;
        if (size == 0 || PrfQueryProfileData(profile, application.c_str(), key.c_str(), bytes.data(), &read)) {
            bytes.resize(read);
            out = bytes;
        }
    }
    PrfCloseProfile(profile);
    return out;
}

std::optional<int> QuillonSession::profileNumber(const std::string& key, const std::string& application) const {
    auto bytes = profileBytes(key, application);
    if (!bytes || bytes->size() != 2) return std::nullopt;
    // Two bytes, low one first, read as signed 16 bits: FE FF makes 0xFFFE, which is -2. A value
    // of another length is refused above.
    return int(int16_t((*bytes)[0] | (*bytes)[1] << 8));
}

std::optional<std::string> QuillonSession::profileText(const std::string& key, const std::string& application) const {
    auto bytes = profileBytes(key, application);
    if (!bytes) return std::nullopt;
    std::string text(bytes->begin(), bytes->end());
    // Cuts at the first null byte, and takes the whole value when there is none.
    return text.substr(0, text.find('\0'));
}

bool QuillonSession::setProfileBytes(const std::string& key, const std::vector<uint8_t>& bytes,
                                     const std::string& application) {
    HINI profile = PrfOpenProfile(0, userIni_.c_str());
    if (!profile) return false;
    BOOL written = PrfWriteProfileData(profile, application.c_str(), key.c_str(),
                                       const_cast<uint8_t*>(bytes.data()), ULONG(bytes.size()));
    PrfCloseProfile(profile);
    return written;
}

// Gives 11 fields of 4 bytes, 44 in all. Negative coordinates pass through uint32_t as two's
// complement, so -1 is stored as FF FF FF FF.
std::vector<uint8_t> QuillonSession::windowPositionBytes(long x, long y, long cx, long cy) {
    // Tag "QMWP", version 1, x, y, cx, cy, state (0: neither minimised nor
    // maximised), then the same rectangle as the one to restore to.
    const uint32_t fields[11] = {0x50574D51, 1, uint32_t(x), uint32_t(y), uint32_t(cx), uint32_t(cy), 0,
                                 uint32_t(x), uint32_t(y), uint32_t(cx), uint32_t(cy)};
    std::vector<uint8_t> bytes;
    for (uint32_t f : fields)
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(f >> (8 * i)));
    return bytes;
}

bool QuillonSession::storeWindowPosition(const std::string& key, long x, long y, long cx, long cy,
                                         const std::string& application) {
    return setProfileBytes(key, windowPositionBytes(x, y, cx, cy), application);
}

// ---- Images ---------------------------------------------------------------

bool visitPngPixels(const std::string& path, const std::function<void(uint32_t rgb)>& visit, int* width,
                    int* height) {
    cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
    // On failure cairo answers a surface in an error state and not null, so the status has to be
    // asked. The width and height of the caller are then left untouched.
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return false;
    }
    cairo_surface_flush(image);
    int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    int stride = cairo_image_surface_get_stride(image);
    const unsigned char* pixels = cairo_image_surface_get_data(image);
    for (int y = 0; y < h; ++y) {
        // Rows lie `stride` bytes apart, which may be more than 4 times the width, so each row is
        // found by its own offset.
        const uint32_t* row = reinterpret_cast<const uint32_t*>(pixels + size_t(y) * size_t(stride));
        // The mask drops the top byte, which holds alpha or nothing, and leaves red, green and
        // blue.
        for (int x = 0; x < w; ++x) visit(row[x] & 0xFFFFFF);
    }
    cairo_surface_destroy(image);
    if (width) *width = w;
    if (height) *height = h;
    return true;
}

ImageSummary summarizePng(const std::string& path) {
    ImageSummary summary;
    std::vector<long> counts(4096, 0);
    long total = 0;
    bool read = visitPngPixels(
        path,
        [&](uint32_t p) {
            // Keeps the upper four bits of each colour, which makes 4096 buckets: 0x12A4F0 goes to
            // 0x1AF, or 431. Shades that differ only in the lower bits count as one colour.
            int bucket = int(((p >> 20) & 0xF) << 8 | ((p >> 12) & 0xF) << 4 | ((p >> 4) & 0xF));
            ++counts[size_t(bucket)];
            ++total;
        },
        &summary.width, &summary.height);
    if (!read) return summary;
    long most = 0;
    for (long c : counts) {
        if (c) ++summary.distinctColours;
        most = std::max(most, c);
    }
    // The share of the fullest bucket: 750 pixels of 1000 give 0.75. The test for zero keeps an
    // image without pixels from dividing by nothing.
    summary.dominantShare = total ? double(most) / double(total) : 0;
    return summary;
}

}  // namespace e2e
