// Drag and drop with a file manager on the gtk display, under a private
// Xvfb: this program's own binary, started again as a small GTK file
// manager, takes a drag of ours (a move, which comes back as
// DM_DRAGFILECOMPLETE with DF_MOVE) and drags a file onto our window
// (DM_DROP with the name in drive form). The pointer is moved with the
// XTEST extension. Skipped where Xvfb or XTEST is not there.
#include "drag_fixture.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include <gtk/gtk.h>

#include "display/display_driver.h"

// The binary plays two parts, chosen by QUILLON_DRAG_HELPER: a GTK window that reports its drag
// events as lines on standard output, or the tests that start it and read those lines. In a test
// the main thread runs the message queue, while a script on a second thread moves the pointer and
// waits for either a line from the child or a Signal set by a window handler. Each step waits for
// proof of the one before, so the order of the waits matters. The X server must be up and the
// environment set before the platform picks its display.
extern char** environ;

using namespace dragtest;
using wintest::Recorder;

namespace {

// ---- The file manager, when this binary is started as one -------------

constexpr int kManagerX = 700, kManagerY = 100, kManagerSize = 200;  // host root coordinates

GtkTargetEntry gUriTarget = {const_cast<gchar*>("text/uri-list"), 0, 0};

// Writes straight to descriptor 1, which is the pipe to the test. Buffered output could sit in the
// process and be lost when SIGTERM ends it.
void say(const std::string& line)
{
    std::string text = line + "\n";
    (void)!write(1, text.data(), text.size());
}

gboolean managerMotion(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer)
{
    // MOTION is said once per process, however long the pointer stays over the window, but the
    // status below is given for every motion, as GTK expects when the handler does the work
    // itself.
    static bool told = false;
    if (!told)
        say("MOTION");
    told = true;
    gdk_drag_status(context, GDK_ACTION_MOVE, time);  // files dropped here are moved
    return TRUE;
}

gboolean managerDrop(GtkWidget* area, GdkDragContext* context, gint, gint, guint time, gpointer)
{
    // The data is not here yet: this only asks for it, and managerReceived ends the drag when it
    // arrives.
    gtk_drag_get_data(area, context, gdk_atom_intern_static_string("text/uri-list"), time);
    return TRUE;
}

void managerReceived(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint time,
                     gpointer)
{
    std::string line = "DROP";
    if (gchar** uris = gtk_selection_data_get_uris(data)) {
        for (gchar** u = uris; *u; ++u)
            line += std::string(" ") + *u;
        g_strfreev(uris);
    }
    say(line);
    // The first TRUE reports success; the second asks the source to delete its original, which is
    // what makes this a move.
    gtk_drag_finish(context, TRUE, TRUE, time);
}

void managerGet(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer)
{
    const char* uri = getenv("QUILLON_DRAG_HELPER_URI");
    gchar* list[] = {const_cast<gchar*>(uri ? uri : ""), nullptr};
    gtk_selection_data_set_uris(data, list);
}

void managerActionChanged(GdkDragContext*, GdkDragAction action, gpointer)
{
    // An action of 0 means the place under the pointer takes nothing, so only a real action is
    // reported.
    if (action)
        say("ACCEPTED");
}

void managerBegin(GtkWidget*, GdkDragContext* context, gpointer)
{
    // The context exists only once a drag has begun, so the handler cannot be connected in
    // runFileManager with the others.
    g_signal_connect(context, "action-changed", G_CALLBACK(managerActionChanged), nullptr);
    say("BEGIN");
}

int runFileManager(const std::string& mode)
{
    if (!gtk_init_check(nullptr, nullptr))
        return 2;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), kManagerSize, kManagerSize);
    gtk_window_move(GTK_WINDOW(window), kManagerX, kManagerY);
    GtkWidget* area = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(window), area);
    if (mode == "target") {
        // No default behaviour is asked for, so the handlers below must answer each motion, fetch
        // the data and finish the drag themselves.
        gtk_drag_dest_set(area, GtkDestDefaults(0), &gUriTarget, 1, GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_MOVE));
        g_signal_connect(area, "drag-motion", G_CALLBACK(managerMotion), nullptr);
        g_signal_connect(area, "drag-drop", G_CALLBACK(managerDrop), nullptr);
        g_signal_connect(area, "drag-data-received", G_CALLBACK(managerReceived), nullptr);
    } else {
        gtk_drag_source_set(area, GDK_BUTTON1_MASK, &gUriTarget, 1, GDK_ACTION_COPY);
        g_signal_connect(area, "drag-data-get", G_CALLBACK(managerGet), nullptr);
        g_signal_connect(area, "drag-begin", G_CALLBACK(managerBegin), nullptr);
        g_signal_connect(area, "drag-end", G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, gpointer) {
                             say(gdk_drag_drop_succeeded(context) ? "END taken" : "END refused");
                         }),
                         nullptr);

    }
    // READY waits for the window to be mapped, not merely created, because the test then aims the
    // pointer at fixed coordinates. FALSE lets GTK go on handling the event.
    g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                         say("READY");
                         return FALSE;
                     }),
                     nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}

// Runs before the tests when the binary is started as the file manager.
const bool gIsFileManager = [] {
    // This runs during static initialisation, before main and before gEnv further down is built,
    // so the child neither registers a test environment nor starts an X server. _exit also skips
    // the destructors of what was already built.
    if (const char* mode = getenv("QUILLON_DRAG_HELPER"))
        _exit(runFileManager(mode));
    return false;
}();

// ---- The test side -----------------------------------------------------

// Lines a child writes, waited for by their start.
class Lines {
public:
    explicit Lines(int fd) : fd_(fd)
    {
        if (pipe2(stop_, O_CLOEXEC) != 0)
            stop_[0] = stop_[1] = -1;
        reader_ = std::thread([this] { read(); });
    }
    // The child may still hold its end open: the reader is told to stop,
    // and the descriptor it reads is closed only once it has.
    ~Lines()
    {
        // Closing the write end makes poll report a hang-up on stop_[0], which wakes the reader
        // even if the child stays silent.
        if (stop_[1] >= 0)
            close(stop_[1]);
        reader_.join();
        close(fd_);
        if (stop_[0] >= 0)
            close(stop_[0]);
    }
    // The first unread line starting with `prefix`, or "" after the time.
    std::string waitFor(const std::string& prefix, int ms)
    {
        std::unique_lock g(lock_);
        std::string found;
        // A match also drops the lines before it: with MOTION and DROP queued, waiting for "DROP"
        // discards MOTION, so waits must follow the order in which the child speaks. An empty
        // prefix matches any line. Once the child's output has ended, the wait gives up at once
        // instead of using up its time.
        cv_.wait_for(g, std::chrono::milliseconds(ms), [&] {
            for (auto it = lines_.begin(); it != lines_.end(); ++it)
                if (it->rfind(prefix, 0) == 0) {
                    found = *it;
                    lines_.erase(lines_.begin(), it + 1);
                    return true;
                }
            return ended_;
        });
        return found;
    }

private:
    void read()
    {
        // Holds the piece of a line that a read cut off. If "MOT" and then "ION\nDR" arrive, the
        // line MOTION is queued and "DR" stays here for the next read.
        std::string partial;
        char buf[512];
        pollfd wanted[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        // The loop ends on a stop request, the end of the input or an error. The stop pipe is
        // checked before the read, so no read is begun that could block the destructor's join.
        for (ssize_t n; poll(wanted, 2, -1) > 0 && !wanted[1].revents && (n = ::read(fd_, buf, sizeof buf)) > 0;) {
            partial.append(buf, size_t(n));
            std::lock_guard g(lock_);
            for (size_t nl; (nl = partial.find('\n')) != std::string::npos; partial.erase(0, nl + 1))
                lines_.push_back(partial.substr(0, nl));
            cv_.notify_all();
        }
        std::lock_guard g(lock_);
        // Without this a waiter would sit out its full time for a child that has already gone.
        ended_ = true;
        cv_.notify_all();
    }
    int fd_;
    int stop_[2];
    std::mutex lock_;
    std::condition_variable cv_;
    std::deque<std::string> lines_;
    bool ended_ = false;
    std::thread reader_;
};

// Starts a program with its standard output on a pipe. On success the caller owns both the
// process, to be ended with endChild, and the read end in outFd. Returns -1 if the pipe or the
// start fails.
pid_t spawnWithPipe(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, int& outFd)
{
    int fds[2];
    // Close-on-exec keeps both ends out of the new program; the copy made by dup2 at descriptor 1
    // does not carry the flag and is the one it writes to.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    // These point into args and env, so both must be complete before the pointers are taken and
    // stay unchanged until the spawn: growing env would move its strings.
    std::vector<char*> argv, envp;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // While this copy of the write end stayed open, the reader would never see the end of the
    // child's output.
    close(fds[1]);
    outFd = fds[0];
    return pid;
}

void endChild(pid_t pid)
{
    // More than a shortcut: kill with -1 would signal every process we may signal, and with 0 our
    // own process group.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status;
    waitpid(pid, &status, 0);
}

// The pointer of the X server, moved through XTEST.
struct FakePointer {
    void* x11 = nullptr;
    void* xtst = nullptr;
    void* display = nullptr;
    void* (*openDisplay)(const char*) = nullptr;
    int (*closeDisplay)(void*) = nullptr;
    int (*flush)(void*) = nullptr;
    int (*motion)(void*, int, int, int, unsigned long) = nullptr;
    int (*button)(void*, unsigned, int, unsigned long) = nullptr;

    bool open(const std::string& name)
    {
        // The libraries are loaded at run time, so a missing one leads to a skipped test rather
        // than a binary that does not start. A false return at any step leaves display null, which
        // the destructor checks.
        x11 = dlopen("libX11.so.6", RTLD_NOW);
        xtst = dlopen("libXtst.so.6", RTLD_NOW);
        if (!x11 || !xtst)
            return false;
        openDisplay = reinterpret_cast<decltype(openDisplay)>(dlsym(x11, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<decltype(closeDisplay)>(dlsym(x11, "XCloseDisplay"));
        flush = reinterpret_cast<decltype(flush)>(dlsym(x11, "XFlush"));
        motion = reinterpret_cast<decltype(motion)>(dlsym(xtst, "XTestFakeMotionEvent"));
        button = reinterpret_cast<decltype(button)>(dlsym(xtst, "XTestFakeButtonEvent"));
        if (!openDisplay || !closeDisplay || !flush || !motion || !button)
            return false;
        display = openDisplay(name.c_str());
        return display != nullptr;
    }
    void moveTo(int x, int y)
    {
        // Screen -1 means the one the pointer is on, and the final 0 asks for no delay.
        motion(display, -1, x, y, 0);
        // Xlib queues requests in the client; unflushed, the move would not reach the server while
        // the script waits for its effect.
        flush(display);
    }
    void press(unsigned b, bool down)
    {
        button(display, b, down ? 1 : 0, 0);
        flush(display);
    }
    ~FakePointer()
    {
        if (display)
            closeDisplay(display);
    }
};

// A private X server for the whole run, started before the platform
// chooses its display.
class XvfbEnvironment : public TreeEnvironment {
public:
    void SetUp() override
    {
        TreeEnvironment::SetUp();
        int fd = -1;
        // With -displayfd the server picks a free display itself and writes its number to
        // descriptor 1, our pipe, once it is ready. Parallel runs therefore do not clash over a
        // number.
        pid = spawnWithPipe({"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {}, fd);
        if (pid <= 0)
            return;
        Lines out(fd);
        std::string number = out.waitFor("", 20000);
        if (number.empty()) {
            // A server that gives no number in time is ended, and pid goes back to -1, the mark by
            // which GtkDrag::SetUp skips the tests.
            endChild(pid);
            pid = -1;
            return;
        }
        // A line "7" from the server becomes the display name ":7".
        display = ":" + number;
        setenv("DISPLAY", display.c_str(), 1);
        setenv("PM_DISPLAY", "gtk", 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        // GTK could otherwise choose a Wayland session of the user over the private X server.
        unsetenv("WAYLAND_DISPLAY");
    }
    void TearDown() override
    {
        endChild(pid);
        TreeEnvironment::TearDown();
    }
    pid_t pid = -1;
    std::string display;
};

XvfbEnvironment* gEnv = static_cast<XvfbEnvironment*>(::testing::AddGlobalTestEnvironment(new XvfbEnvironment));

// Waits for a flag the user-interface thread sets.
class Signal {
public:
    // The flag stays up until reset(), so a wait that begins after the event still succeeds, and
    // several waits can see the same event.
    void set()
    {
        std::lock_guard g(lock_);
        set_ = true;
        cv_.notify_all();
    }
    bool wait(int ms)
    {
        std::unique_lock g(lock_);
        return cv_.wait_for(g, std::chrono::milliseconds(ms), [&] { return set_; });
    }
    void reset()
    {
        std::lock_guard g(lock_);
        set_ = false;
    }

private:
    std::mutex lock_;
    std::condition_variable cv_;
    bool set_ = false;
};

class GtkDrag : public DragTest {
protected:
    void SetUp() override
    {
        if (gEnv->pid <= 0)
            GTEST_SKIP() << "no Xvfb";
        if (!pointer.open(gEnv->display))
            GTEST_SKIP() << "no XTEST";
        DragTest::SetUp();
        ASSERT_STREQ(pm::displayDriver().name(), "gtk");
        // Ours at host root (100, 100), 200 pixels square.
        SIZEL desktop = pm::displayDriver().desktopSize();
        // The window's y counts from the bottom of the desktop to its lower edge, the host's from
        // the top. On a desktop 1024 high, 1024 - 100 - 200 = 724 puts the top edge at host y 100.
        ours = topWindow(100, desktop.cy - 100 - 200, 200, 200, 1);
        Recorder::instance().on(ours, WM_MOUSEMOVE, [this](HWND hwnd, ULONG, MPARAM, MPARAM) {
            seenPointer.set();
            if (pressed && !started) {
                // Both marks are set before the call because DrgDragFiles returns only after the
                // drag: a move handled meanwhile must not start a second one, and the script waits
                // for dragStarted to go on.
                started = true;
                dragStarted.set();
                std::string file = dragFile;
                PSZ list[] = {file.data()};
                result = DrgDragFiles(hwnd, list, nullptr, nullptr, 1, NULLHANDLE, VK_ENDDRAG, FALSE, 0);
            }
            return MRFROMSHORT(TRUE);
        });
        Recorder::instance().on(ours, WM_BUTTON2DOWN, [this](HWND, ULONG, MPARAM, MPARAM) {
            pressed = true;
            return MRFROMSHORT(TRUE);
        });
        Recorder::instance().on(ours, DM_DRAGFILECOMPLETE, [this](HWND, ULONG, MPARAM mp1, MPARAM mp2) {
            completed.push_back({nameOf(HSTR(mp1)), SHORT1FROMMP(mp2)});
            completion.set();
            return MRESULT(nullptr);
        });
        Recorder::instance().on(ours, DM_DRAGOVER, [this](HWND, ULONG, MPARAM, MPARAM) { return answer(ourAnswer); });
        Recorder::instance().on(ours, DM_DRAGLEAVE, [this](HWND, ULONG, MPARAM, MPARAM) {
            left = true;
            return MRESULT(nullptr);
        });
        Recorder::instance().on(ours, DM_DROP, [this](HWND, ULONG, MPARAM mp1, MPARAM) {
            dropped = itemsOf(static_cast<PDRAGINFO>(PVOIDFROMMP(mp1)));
            droppedSignal.set();
            return MRESULT(nullptr);
        });
    }
    void TearDown() override
    {
        endChild(manager);
        // When SetUp skipped the test, DragTest::SetUp did not run, and there is nothing of it to
        // undo.
        if (gEnv->pid > 0 && hab)
            DragTest::TearDown();
    }
    void startManager(const char* mode)
    {
        char self[4096];
        ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        ASSERT_GT(n, 0);
        // readlink does not end the string itself; the size passed above leaves room for this
        // zero.
        self[n] = '\0';
        int fd = -1;
        manager = spawnWithPipe({self}, {std::string("QUILLON_DRAG_HELPER=") + mode,
                                         "QUILLON_DRAG_HELPER_URI=file://" + gEnv->root + "/Sub/a.txt"},
                                fd);
        ASSERT_GT(manager, 0);
        // Takes over the descriptor. In a second round this also destroys the Lines of the
        // previous manager, which stops its reader.
        managerOut = std::make_unique<Lines>(fd);
    }
    // Runs `script` on another thread while this one runs the queue.
    void drive(const std::function<void()>& script)
    {
        std::thread t([&] {
            script();
            // Posted however the script ends, early returns included; otherwise the loop below
            // would wait for ever. What the script wrote may be read without a lock after the
            // join.
            WinPostQueueMsg(hmq, WM_QUIT, nullptr, nullptr);
        });
        QMSG m;
        while (WinGetMsg(hab, &m, NULLHANDLE, 0, 0))
            WinDispatchMsg(hab, &m);
        t.join();
    }
    void runManagerDrop();
    // Our drag of one file, named as given, to the manager.
    void runOurDrag(const char* given, const char* reported);
    // Moves a pixel at a time near (x, y) until `done` holds.
    template <typename Done>
    bool nudgeUntil(int x, int y, Done done)
    {
        for (int i = 0; i < 100; ++i) {
            // The offset runs 0, 1, 2, 0, so each try really moves the pointer; setting it to the
            // same place would cause no motion event. With waits of 200 ms, the 100 tries last
            // about 20 seconds.
            pointer.moveTo(x + i % 3, y + i % 3);
            if (done())
                return true;
        }
        return false;
    }

    FakePointer pointer;
    HWND ours = NULLHANDLE;
    pid_t manager = -1;
    std::unique_ptr<Lines> managerOut;
    Signal seenPointer, dragStarted, completion, droppedSignal;
    bool pressed = false, started = false, left = false;
    std::string dragFile = "D:\\Sub\\a.txt";
    std::string managerEnd;
    USHORT ourAnswer = DOR_DROP;
    // Starts as neither TRUE nor FALSE, so a drag that never ran fails the comparison.
    BOOL result = 2;
    struct Completed {
        std::string file;
        USHORT flags;
    };
    std::vector<Completed> completed;
    std::vector<SeenItem> dropped;
};

// Named as the program may hold it: a result under an upper-cased start
// path, typed with forward slashes. The host gets the file by its real
// name. (One drag of ours per process: a second host drag under Xvfb does
// not start.)
TEST_F(GtkDrag, AFileManagerTakesOurDragAsAMove)
{
    runOurDrag("d:/SUB/A.TXT", "D:\\SUB\\A.TXT");
}

// Leads one drag through its stages: our window sees the pointer, the drag starts, the manager
// sees it, the button is released. If a stage is not reached the script returns early and the
// checks after drive() fail.
void GtkDrag::runOurDrag(const char* given, const char* reported)
{
    dragFile = given;
    startManager("target");
    Recorder::instance().on(ours, WM_USER, [](HWND, ULONG, MPARAM, MPARAM) { return MRFROMLONG(42); });
    bool answeredDuringDrag = false;
    std::string drop;
    drive([&] {
        if (managerOut->waitFor("READY", 20000).empty())
            return;
        if (!nudgeUntil(150, 150, [&] { return seenPointer.wait(200); }))
            return;
        pointer.press(3, true);  // PM's button 2
        if (!nudgeUntil(170, 170, [&] { return dragStarted.wait(200); }))
            return;
        // Off our windows the drag goes to the host, then on to the manager.
        pointer.moveTo(450, 150);
        if (!nudgeUntil(kManagerX + 50, kManagerY + 50, [&] { return !managerOut->waitFor("MOTION", 200).empty(); }))
            return;
        // The host has the drag; our window still answers other threads.
        Signal answered;
        std::thread sender([&] {
            HAB hab = WinInitialize(0);
            HMQ queue = WinCreateMsgQueue(hab, 0);
            // WinSendMsg returns only when the window's thread has handled the message. That
            // thread is inside DrgDragFiles now, so 42 can come back only if the drag's wait
            // serves messages from other threads.
            if (LONGFROMMR(WinSendMsg(ours, WM_USER, nullptr, nullptr)) == 42)
                answered.set();
            WinDestroyMsgQueue(queue);
            WinTerminate(hab);
        });
        answeredDuringDrag = answered.wait(10000);
        // Released even if no answer came, and before the join: ending the drag gives the window's
        // thread another chance to answer a sender still waiting.
        pointer.press(3, false);
        sender.join();
        drop = managerOut->waitFor("DROP", 20000);
        // Waits for the report to our window before the script ends, as its end posts the WM_QUIT
        // that stops the queue.
        completion.wait(20000);
    });
    EXPECT_TRUE(answeredDuringDrag);
    EXPECT_EQ(drop, "DROP file://" + gEnv->root + "/Sub/a.txt");
    EXPECT_EQ(result, BOOL(TRUE));
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].file, reported);
    EXPECT_EQ(completed[0].flags, DF_MOVE | DF_SOURCE | DF_SUCCESSFUL);
}

// The manager's drag of a file onto our window, up to the release.
struct ManagerDropCase {
    const char* name;
    USHORT ourAnswer;
    bool taken;
};

TEST_F(GtkDrag, AFileManagerDropsAFileOnOurWindow)
{
    const ManagerDropCase cases[] = {{"taken", DOR_DROP, true}, {"refused", DOR_NEVERDROP, false}};
    for (const ManagerDropCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Does nothing in the first round, where manager is still -1; later it ends the manager of
        // the round before, so that one window at a time stands at that place.
        endChild(manager);
        ourAnswer = c.ourAnswer;
        dropped.clear();
        left = false;
        seenPointer.reset();
        droppedSignal.reset();
        managerEnd.clear();
        runManagerDrop();
        // The manager hears whether we took it.
        EXPECT_EQ(managerEnd, c.taken ? "END taken" : "END refused");
        if (c.taken) {
            EXPECT_EQ(dropped, (std::vector<SeenItem>{{"D:\\Sub\\", "a.txt"}}));
        } else {
            EXPECT_TRUE(dropped.empty());
            // A refused drag must still tell the window that it is over, through DM_DRAGLEAVE
            // instead of DM_DROP.
            EXPECT_TRUE(left);
        }
    }
}

void GtkDrag::runManagerDrop()
{
    startManager("source");
    drive([&] {
        if (managerOut->waitFor("READY", 20000).empty())
            return;
        if (!nudgeUntil(150, 150, [&] { return seenPointer.wait(200); }))
            return;
        pointer.moveTo(kManagerX + 50, kManagerY + 50);
        pointer.press(1, true);
        // GTK starts a drag only when the pointer has moved some way with the button down, hence
        // the step from 50 to 80 inside the manager's window.
        if (!nudgeUntil(kManagerX + 80, kManagerY + 80, [&] { return !managerOut->waitFor("BEGIN", 200).empty(); }))
            return;
        // Both cases must get past this point: without ACCEPTED the button is not released here
        // and managerEnd stays empty, which matches neither expected ending.
        if (!nudgeUntil(150, 150, [&] { return !managerOut->waitFor("ACCEPTED", 200).empty(); }))
            return;
        pointer.press(1, false);
        // Waited for only when a drop is due; in the refused case it would cost the full 20
        // seconds.
        if (ourAnswer == DOR_DROP)
            droppedSignal.wait(20000);
        managerEnd = managerOut->waitFor("END", 20000);
    });
}

}  // namespace
