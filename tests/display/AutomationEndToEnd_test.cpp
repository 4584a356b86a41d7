// A dialog of statics and buttons, loaded from its resource script and run
// as a modal dialog on this thread, driven over the automation socket from
// another thread, as a test script or a person at the keyboard would.
// The same run happens on the gtk display under Xvfb.
#include <gtest/gtest.h>

#include <cairo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "os2.h"  // before GTK, which then keeps our TRUE and FALSE
#include "win/WinInternal.h"

#include <gtk/gtk.h>

#include "demo.h"
#include "display/AutomationJson.h"
#include "display/display_driver.h"

namespace {

using pm::json::Value;
namespace fs = std::filesystem;

// The socket is named before the first message queue is made: the server
// starts with it, once a process.
class SocketEnvironment : public ::testing::Environment {
public:
    // mkdtemp replaces the X characters in place, so tmpl has to be a writable array. The
    // directory is new for each process, which keeps parallel runs from sharing a socket path.
    void SetUp() override
    {
        char tmpl[] = "/tmp/quillon-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        socketPath = dir + "/pm.sock";
        setenv("PM_AUTOMATION", socketPath.c_str(), 1);
    }
    // The error_code overload keeps a failed removal from throwing out of the teardown.
    // Screenshots written to the temporary tree go with it.
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string dir;
    std::string socketPath;
};

// Registered during static initialisation, before the tests run. GoogleTest owns the object and
// deletes it, so this pointer is just for reading the paths and must not be deleted here.
SocketEnvironment* gEnv = static_cast<SocketEnvironment*>(::testing::AddGlobalTestEnvironment(new SocketEnvironment));

// Where screenshots go: QUILLON_SCREENSHOT_DIR to keep them, else the
// temporary tree.
std::string screenshotPath(const char* name)
{
    const char* keep = std::getenv("QUILLON_SCREENSHOT_DIR");
    // A variable that is set but empty counts as unset.
    std::string dir = keep && *keep ? keep : gEnv->dir;
    return dir + "/" + name;
}

// One blocking connection to the automation server, with one JSON request per line and one line of
// answer. Answers are matched to requests by order alone, so a Client belongs to a single thread.
class Client {
public:
    Client()
    {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // The address was zeroed and the copy stops one byte short of the array, so the path is
        // terminated whatever its length.
        std::strncpy(addr.sun_path, gEnv->socketPath.c_str(), sizeof addr.sun_path - 1);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~Client() { close(fd_); }
    bool connected() const { return connected_; }

    // Sends the line, then reads until a whole answer line is there. A lost connection gives a
    // default Value, which ok() and refused() then report as a failed expectation.
    Value request(const std::string& line)
    {
        std::string text = line + "\n";
        // MSG_NOSIGNAL turns a closed peer into an error return; without it SIGPIPE would end the
        // whole test process.
        if (send(fd_, text.data(), text.size(), MSG_NOSIGNAL) != ssize_t(text.size()))
            return Value();
        for (;;) {
            // The buffer is searched before reading, because one recv can bring more than one
            // line. With {"ok":true}, a newline and {"o buffered, the first 11 characters are
            // returned and {"o waits for the next call.
            size_t nl = buffered_.find('\n');
            if (nl != std::string::npos) {
                std::string answer = buffered_.substr(0, nl);
                buffered_.erase(0, nl + 1);
                Value v;
                std::string error;
                EXPECT_TRUE(pm::json::parse(answer, v, error)) << answer << ": " << error;
                return v;
            }
            char buf[65536];
            ssize_t n = recv(fd_, buf, sizeof buf, 0);
            // Zero means the server closed the connection, a negative value that the read failed;
            // either way no full answer will come.
            if (n <= 0)
                return Value();
            buffered_.append(buf, size_t(n));
        }
    }

    // A request that must succeed.
    Value ok(const std::string& line)
    {
        Value v = request(line);
        const Value* okFlag = v.find("ok");
        EXPECT_TRUE(okFlag && okFlag->isBool() && okFlag->asBool()) << line << " -> " << v.dump();
        return v;
    }

    // A request that must fail; gives the error text.
    std::string refused(const std::string& line)
    {
        Value v = request(line);
        const Value* okFlag = v.find("ok");
        const Value* error = v.find("error");
        EXPECT_TRUE(okFlag && okFlag->isBool() && !okFlag->asBool()) << line << " -> " << v.dump();
        return error && error->isString() ? error->asString() : std::string();
    }

    // Called between sending input and reading windows: the dialog handles input on another
    // thread, so a read straight after a click could still show the old state.
    void idle() { ok(R"({"op":"idle","timeout_ms":10000})"); }

private:
    int fd_ = -1;
    bool connected_ = false;
    std::string buffered_;
};

// Finding windows in a "windows" answer.
const Value* findWindow(const Value& list, const std::function<bool(const Value&)>& match)
{
    // Searches depth first, testing a window before its children. The result points into the list
    // passed in, so that Value must outlive it.
    for (const Value& w : list.items()) {
        if (match(w))
            return &w;
        if (const Value* children = w.find("children"))
            if (const Value* found = findWindow(*children, match))
                return found;
    }
    return nullptr;
}

// A missing key and a value of another type both give the empty string, so a failed comparison
// shows up in the expectation instead of a null access.
std::string str(const Value& w, const char* key)
{
    const Value* v = w.find(key);
    return v && v->isString() ? v->asString() : std::string();
}

// Gives -1 for a missing or non-numeric value, which the tests' greater-than-zero checks on sizes
// reject.
double num(const Value& w, const char* key)
{
    const Value* v = w.find(key);
    return v && v->isNumber() ? v->asNumber() : -1;
}

bool flagOf(const Value& w, const char* key)
{
    const Value* v = w.find(key);
    return v && v->isBool() && v->asBool();
}

// Goes through an integer because std::to_string of a double would write 12 as 12.000000. A null
// window becomes "0", so the text can be put into a request either way.
std::string hwndOf(const Value* w)
{
    return w ? std::to_string(static_cast<unsigned long long>(num(*w, "hwnd"))) : std::string("0");
}

// Holds an answer together with a pointer into it. Assigning a new Demo replaces the tree, so
// window pointers taken from the old one must not be used afterwards.
struct Demo {
    Value windows;
    const Value* dialog = nullptr;
    // Looks through the whole subtree below the dialog, not just its direct children, and gives
    // null when there is no dialog or no match.
    const Value* child(int id) const
    {
        return dialog ? findWindow(*dialog->find("children"), [&](const Value& w) { return num(w, "id") == id; })
                      : nullptr;
    }
};

// The dialog is recognised by its title. If no window has it, dialog stays null, which is why
// callers assert on it before going on.
Demo readDemo(Client& c)
{
    Demo d;
    d.windows = c.ok(R"({"op":"windows"})");
    if (const Value* list = d.windows.find("windows"))
        d.dialog = findWindow(*list, [](const Value& w) { return str(w, "text") == "Automation demo"; });
    return d;
}

// Counts the pixels of a PNG that differ from its first one, so an empty
// or single-coloured picture shows.
long differingPixels(const std::string& path, int& width, int& height)
{
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    // Stays -1 when the file cannot be read as a PNG, so a missing picture fails the same
    // threshold check as an empty one.
    long differing = -1;
    width = height = 0;
    if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS) {
        width = cairo_image_surface_get_width(png);
        height = cairo_image_surface_get_height(png);
        int stride = cairo_image_surface_get_stride(png);
        const unsigned char* data = cairo_image_surface_get_data(png);
        uint32_t first;
        std::memcpy(&first, data, 4);
        differing = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint32_t px;
                // Pixels are taken as four bytes each, which fits cairo's ARGB32 and RGB24
                // surfaces. Rows advance by the stride, since a row may be padded beyond width *
                // 4.
                std::memcpy(&px, data + y * stride + x * 4, 4);
                differing += px != first;
            }
    }
    cairo_surface_destroy(png);
    return differing;
}

// On the gtk display: whether the host window shows the pixels of the
// backing surface, compared with a screenshot of it at a few points. The
// host draws on its own time, so this looks again for a while.
bool hostShows(const std::string& shot, const Value& dialog)
{
    cairo_surface_t* png = cairo_image_surface_create_from_png(shot.c_str());
    if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS)
        return false;
    int width = cairo_image_surface_get_width(png);
    int height = cairo_image_surface_get_height(png);
    long cx = long(num(dialog, "cx")), cy = long(num(dialog, "cy"));
    bool same = false;
    // The X server shows what was presented when it gets to it.
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         !same && std::chrono::steady_clock::now() < deadline;) {
        // GTK calls belong on the user-interface thread. The lambda writes to locals by reference
        // and the loop reads the result right after, so runOnUiThread has to finish it before
        // returning.
        pm::ui::runOnUiThread([&] {
            SIZEL desktop = pm::displayDriver().desktopSize();
            // Window positions count up from the bottom of the desktop, the root window's rows
            // down from the top. With a desktop 1024 high, sy 100 and cy 300, the top row is 1024
            // - 100 - 300 = 624.
            GdkPixbuf* host = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), int(num(dialog, "sx")),
                                                         int(desktop.cy - num(dialog, "sy") - cy), int(cx), int(cy));
            if (!host)
                return;
            // Each round starts out as a match and any differing point takes it back, so a
            // mismatch from an earlier round does not stick.
            same = true;
            // Points just inside two opposite corners, the centre and one off-centre. For 300 by
            // 200 they are (1,1), (150,100), (100,133) and (298,198).
            const int points[][2] = {{1, 1}, {int(cx) / 2, int(cy) / 2}, {int(cx) / 3, int(cy) * 2 / 3},
                                     {int(cx) - 2, int(cy) - 2}};
            for (auto [x, y] : points) {
                // A point outside either picture is skipped and does not count as a difference.
                if (x >= width || y >= height || x >= gdk_pixbuf_get_width(host) || y >= gdk_pixbuf_get_height(host))
                    continue;
                // The channel count is asked for because a pixbuf has three or four bytes a pixel,
                // with or without alpha.
                const guchar* h = gdk_pixbuf_get_pixels(host) + y * gdk_pixbuf_get_rowstride(host) +
                                  x * gdk_pixbuf_get_n_channels(host);
                uint32_t p;
                std::memcpy(&p, cairo_image_surface_get_data(png) + y * cairo_image_surface_get_stride(png) + x * 4, 4);
                // A pixbuf stores red, green, blue as bytes; cairo packs them into one
                // native-endian word. 0xFF336699 must therefore match the bytes 0x33, 0x66, 0x99.
                if (h[0] != ((p >> 16) & 0xFF) || h[1] != ((p >> 8) & 0xFF) || h[2] != (p & 0xFF))
                    same = false;
            }
            g_object_unref(host);
        });
        if (!same)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    cairo_surface_destroy(png);
    return same;
}

// Written by demoProc on the thread that runs the dialog, and read by a test after runDemo has
// returned. WM_INITDLG resets it, so every dialog counts from zero.
int gClicks = 0;
std::string gTyped;

// Shows its state in static texts, so the driving thread can check it through the socket without
// touching these globals.
MRESULT EXPENTRY demoProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        gClicks = 0;
        gTyped.clear();
        break;
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case IDB_COUNT: {
            // Increments before formatting, so the first press shows "Clicks: 1".
            std::string text = "Clicks: " + std::to_string(++gClicks);
            WinSetWindowText(WinWindowFromID(hwnd, IDT_CLICKS), text.c_str());
            return 0;
        }
        case DID_OK:
        case DID_CANCEL:
            // Ends WinProcessDlg with the button's id as its result. The window itself lives on
            // until runDemo destroys it.
            WinDismissDlg(hwnd, SHORT1FROMMP(mp1));
            return 0;
        }
        // Other commands are swallowed here, because WinDefDlgProc would dismiss the dialog on any
        // WM_COMMAND that reached it.
        return 0;
    case WM_CHAR: {
        USHORT flags = SHORT1FROMMP(mp1);
        USHORT ch = SHORT1FROMMP(mp2);
        // Takes printable ASCII on key down only, so a key is not counted again on its release.
        // Tab, at 0x09, is below the range and goes to WinDefDlgProc, which needs it to move the
        // focus.
        if ((flags & KC_CHAR) && !(flags & KC_KEYUP) && ch >= ' ' && ch < 0x7F) {
            gTyped += char(ch);
            WinSetWindowText(WinWindowFromID(hwnd, IDT_TYPED), ("Typed: " + gTyped).c_str());
            // Tells the sender that the character was used.
            return MRFROMLONG(TRUE);
        }
        break;
    }
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// Runs the demo dialog here while `script` drives it from a thread of its
// own; gives WinProcessDlg's result.
ULONG runDemo(const std::function<void(Client&)>& script)
{
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    EXPECT_NE(hmq, NULLHANDLE);
    // Loaded before the driver thread starts, so the dialog exists by the time the script looks
    // for it.
    HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, demoProc, NULLHANDLE, IDD_DEMO, nullptr);
    EXPECT_NE(dlg, NULLHANDLE);
    // The assertion inside returns from this lambda alone; the rest of runDemo carries on.
    std::thread driver([&] {
        Client client;
        ASSERT_TRUE(client.connected()) << "the automation server is not listening on " << gEnv->socketPath;
        script(client);
    });
    // Runs the modal loop on this thread until the dialog is dismissed. A script therefore has to
    // end the dialog as its last step, or the loop and the join below would wait on.
    ULONG result = dlg ? WinProcessDlg(dlg) : 0;
    // Joined before the window goes, since the script holds references to the caller's locals and
    // may still be reading its last answer.
    driver.join();
    if (dlg)
        WinDestroyWindow(dlg);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return result;
}

TEST(AutomationEndToEnd, DrivesTheDemoDialog)
{
    // Null when the variable is unset; the Xvfb run sets it to gtk, and the end of the test then
    // checks that this driver really was chosen.
    const char* expectedDriver = std::getenv("PM_DISPLAY");
    ULONG result = runDemo([&](Client& c) {
        c.idle();
        Demo d = readDemo(c);
        ASSERT_NE(d.dialog, nullptr) << d.windows.dump();
        EXPECT_TRUE(flagOf(*d.dialog, "visible"));
        EXPECT_TRUE(flagOf(*d.dialog, "enabled"));
        EXPECT_EQ(str(*d.dialog, "class"), WC_FRAME);
        EXPECT_GT(num(*d.dialog, "cx"), 0);
        EXPECT_GT(num(*d.dialog, "cy"), 0);
        const Value* count = d.child(IDB_COUNT);
        const Value* ok = d.child(IDB_DONE);
        const Value* clicks = d.child(IDT_CLICKS);
        const Value* check = d.child(IDC_CHECK);
        ASSERT_TRUE(count && ok && clicks && check) << d.dialog->dump();
        EXPECT_EQ(str(*count, "class"), WC_BUTTON);
        EXPECT_EQ(str(*count, "text"), "~Count");
        EXPECT_EQ(str(*clicks, "class"), WC_STATIC);
        EXPECT_EQ(str(*clicks, "text"), "Clicks: 0");
        // A child's desktop position is its dialog's plus its own.
        EXPECT_EQ(num(*count, "sx"), num(*d.dialog, "sx") + num(*count, "x"));
        EXPECT_EQ(num(*count, "sy"), num(*d.dialog, "sy") + num(*count, "y"));

        bool onGtk = expectedDriver && std::strcmp(expectedDriver, "gtk") == 0;
        // The names differ by display, so that a headless and a gtk run that keep their pictures
        // in one directory do not overwrite each other.
        std::string shot = screenshotPath(onGtk ? "demo-gtk.png" : "demo-headless.png");
        Value taken = c.ok(R"({"op":"screenshot","hwnd":)" + hwndOf(d.dialog) + R"(,"path":)" +
                           pm::json::quote(shot) + "}");
        int width = 0, height = 0;
        // The threshold also rejects the -1 of an unreadable file, and the call fills in width and
        // height for the checks that follow.
        EXPECT_GT(differingPixels(shot, width, height), 100) << shot << " looks empty";
        EXPECT_EQ(width, num(taken, "width"));
        EXPECT_EQ(height, num(taken, "height"));
        EXPECT_GE(width, num(*d.dialog, "cx"));
        if (std::strcmp(pm::displayDriver().name(), "gtk") == 0) {
            EXPECT_TRUE(hostShows(shot, *d.dialog)) << "the host window does not show the backing surface";
            // The host clipboard gives back what was put there.
            std::string back;
            bool had = false;
            // Both calls are made on the user-interface thread, and the results are carried out by
            // reference to be checked here.
            pm::ui::runOnUiThread([&] {
                pm::displayDriver().setClipboardText("C:\\OS2 caf\xC3\xA9");
                had = pm::displayDriver().clipboardText(back);
            });
            EXPECT_TRUE(had);
            EXPECT_EQ(back, "C:\\OS2 caf\xC3\xA9");
        }

        // Clicks by window and by desktop point reach the button.
        c.ok(R"({"op":"click","hwnd":)" + hwndOf(count) + "}");
        c.idle();
        // The centre of the button in desktop coordinates: sx 120 and cx 61 give 150.5, cut to
        // 150. The cast to long matters, as the server refuses coordinates that are not whole
        // numbers.
        std::string at = R"("x":)" + std::to_string(long(num(*count, "sx") + num(*count, "cx") / 2)) +
                         R"(,"y":)" + std::to_string(long(num(*count, "sy") + num(*count, "cy") / 2));
        // A press and a release together make one click. With the click by handle before it, the
        // count has to reach 2.
        c.ok(R"({"op":"mouse",)" + at + R"(,"button":1,"action":"down"})");
        c.ok(R"({"op":"mouse",)" + at + R"(,"button":1,"action":"up"})");
        c.idle();
        // Read again, as the earlier answer is a copy of the state before the clicks.
        d = readDemo(c);
        ASSERT_NE(d.dialog, nullptr);
        EXPECT_EQ(str(*d.child(IDT_CLICKS), "text"), "Clicks: 2");
        EXPECT_TRUE(flagOf(*d.child(IDB_COUNT), "focus")) << "a clicked push button takes the focus";

        // The check box toggles on a click.
        c.ok(R"({"op":"click","hwnd":)" + hwndOf(d.child(IDC_CHECK)) + "}");
        c.idle();
        d = readDemo(c);
        const Value* data = d.child(IDC_CHECK)->find("data");
        // The check value is compared only when the answer carries a data object for the control.
        if (data && data->isObject()) {
            EXPECT_EQ(num(*data, "check"), 1) << data->dump();
        }

        // Typed characters the focus window does not use reach the dialog.
        c.ok(R"({"op":"key","text":"hi"})");
        c.idle();
        d = readDemo(c);
        EXPECT_EQ(str(*d.child(IDT_TYPED), "text"), "Typed: hi");

        // Tab moves the focus on through the dialog's tab stops.
        std::string focusBefore = hwndOf(findWindow(*d.windows.find("windows"), [](const Value& w) { return flagOf(w, "focus"); }));
        c.ok(R"({"op":"key","vk":"TAB"})");
        c.idle();
        d = readDemo(c);
        std::string focusAfter = hwndOf(findWindow(*d.windows.find("windows"), [](const Value& w) { return flagOf(w, "focus"); }));
        // Compares handles as text. Which control comes next is left open, so reordering the tab
        // stops in the resource does not break this.
        EXPECT_NE(focusBefore, focusAfter);

        // A picture of the end state, and of one control alone.
        c.ok(R"({"op":"screenshot","hwnd":)" + hwndOf(d.dialog) + R"(,"path":)" +
             pm::json::quote(screenshotPath(onGtk ? "demo-gtk-end.png" : "demo-headless-end.png")) + "}");
        std::string part = screenshotPath(onGtk ? "demo-gtk-count.png" : "demo-headless-count.png");
        Value partTaken = c.ok(R"({"op":"screenshot","hwnd":)" + hwndOf(d.child(IDB_COUNT)) + R"(,"path":)" +
                               pm::json::quote(part) + "}");
        // A picture of a single control must match its size exactly, while the dialog's picture
        // above may be wider than the window.
        EXPECT_EQ(num(partTaken, "width"), num(*d.child(IDB_COUNT), "cx"));
        EXPECT_EQ(num(partTaken, "height"), num(*d.child(IDB_COUNT), "cy"));
        // The threshold is lower than for the dialog, because a button is small and mostly one
        // colour.
        EXPECT_GT(differingPixels(part, width, height), 10);

        // The dialog ends through its OK button.
        c.ok(R"({"op":"click","hwnd":)" + hwndOf(d.child(IDB_DONE)) + "}");
    });
    // demoProc passes on the id of the pressed button, so this also requires IDB_DONE to have the
    // value DID_OK.
    EXPECT_EQ(result, ULONG(DID_OK));
    // The driver thread has been joined by now, so the counter can be read without a lock.
    EXPECT_EQ(gClicks, 2);
    if (expectedDriver && *expectedDriver) {
        EXPECT_STREQ(pm::displayDriver().name(), expectedDriver);
    }
}

// The clipboard op reads back every format the clipboard offers, as a
// paste in another program would get it, on whichever driver runs.
TEST(AutomationEndToEnd, ClipboardAnswersEveryFormat)
{
    const std::string uris = "file:///tmp/a%20b.txt\r\nfile:///tmp/caf%C3%A9.txt\r\n";
    const std::string copied = "copy\nfile:///tmp/a%20b.txt\nfile:///tmp/caf%C3%A9.txt";
    // The length is given because of the zero byte in the middle: a plain literal would stop after
    // four bytes, and the last three would be lost.
    const std::string binary("\x89PNG\0\xff\xfe", 7);
    struct Case {
        const char* name;
        pm::ClipboardContent content;
        const char* text;  // null: no text
    };
    // Each content holds a flag for text, the text, and pairs of format name and bytes. The cases
    // cover text with formats, formats without text, and text alone.
    const Case cases[] = {
        {"paths", {true, "/tmp/a b.txt\n", {{"text/uri-list", uris}, {"x-special/gnome-copied-files", copied}}},
         "/tmp/a b.txt\n"},
        {"binary data only", {false, "", {{"application/x-quillon-test", binary}}}, nullptr},
        {"text only", {true, "caf\xC3\xA9", {}}, "caf\xC3\xA9"},
    };
    ULONG result = runDemo([&](Client& c) {
        c.idle();
        for (const Case& k : cases) {
            SCOPED_TRACE(k.name);
            // Set directly on the driver, so the request that follows tests reading on its own.
            pm::ui::runOnUiThread([&] { pm::displayDriver().setClipboard(k.content); });
            Value got = c.ok(R"({"op":"clipboard"})");
            const Value* text = got.find("text");
            // The key has to be present even when the clipboard holds no text.
            ASSERT_NE(text, nullptr) << got.dump();
            if (k.text) {
                EXPECT_EQ(text->isString() ? text->asString() : "(not a string)", k.text);
            }
            const Value* formats = got.find("formats");
            ASSERT_TRUE(formats && formats->isObject()) << got.dump();
            // Equal sizes together with the lookup of each name below mean that nothing is missing
            // and nothing is added; plain text is not listed as a format of its own.
            EXPECT_EQ(formats->size(), k.content.data.size()) << got.dump();
            for (const auto& [format, bytes] : k.content.data) {
                const Value* back = formats->find(format);
                ASSERT_NE(back, nullptr) << format << " missing from " << got.dump();
                if (bytes == binary) {
                    // Bytes that are not valid text cannot go into a JSON string, so they come as
                    // an object with a base64 member.
                    const Value* encoded = back->isObject() ? back->find("base64") : nullptr;
                    ASSERT_TRUE(encoded && encoded->isString()) << back->dump();
                    // The seven bytes 89 50 4E 47 00 FF FE encode in groups of three as iVBO, RwD/
                    // and, for the single byte left over, /g==.
                    EXPECT_EQ(encoded->asString(), "iVBORwD//g==");
                } else {
                    // The fallback to dump() puts the actual value into the failure message when
                    // the answer is not a string.
                    EXPECT_EQ(back->isString() ? back->asString() : back->dump(), bytes) << format;
                }
            }
        }
        c.ok(R"({"op":"click","hwnd":)" + hwndOf(readDemo(c).child(IDB_CANCEL)) + "}");
    });
    EXPECT_EQ(result, ULONG(DID_CANCEL));
}

TEST(AutomationEndToEnd, RefusesBadRequestsAndKeepsServing)
{
    ULONG result = runDemo([](Client& c) {
        c.idle();
        Demo d = readDemo(c);
        ASSERT_NE(d.dialog, nullptr);
        std::string dialog = hwndOf(d.dialog);
        std::string button = hwndOf(d.child(IDB_COUNT));
        struct Case {
            // A std::string rather than a literal, since some requests are put together from
            // window handles known only at run time.
            std::string request;
            const char* error;  // start of the error text
        };
        // All requests go over the same connection, so each case also shows that the refusal
        // before it left the server answering.
        const Case cases[] = {
            {"[1,2]", "a request is one JSON object"},
            {"{\"op\":", "bad JSON: "},
            {"{}", "missing \"op\""},
            {R"({"op":7})", "\"op\" must be a string"},
            {R"({"op":"dance"})", "unknown op \"dance\""},
            {R"({"op":"click"})", "missing \"hwnd\""},
            {R"({"op":"click","hwnd":"12"})", "\"hwnd\" must be a number"},
            {R"({"op":"click","hwnd":-4})", "\"hwnd\" must be a window handle"},
            {R"({"op":"click","hwnd":987654321})", "no such window"},
            {R"({"op":"close","hwnd":)" + button + "}", "not a top-level window"},
            {R"({"op":"mouse","x":1,"y":2,"action":"wiggle"})", "unknown mouse action"},
            {R"({"op":"mouse","x":1.5,"y":2,"action":"move"})", "\"x\" must be a whole number"},
            {R"({"op":"mouse","x":1,"y":2,"button":4,"action":"down"})", "\"button\" must be 1, 2 or 3"},
            {R"({"op":"key"})", "a key request needs either"},
            {R"({"op":"key","text":"a","vk":"TAB"})", "a key request needs either"},
            {R"({"op":"key","vk":"HYPER"})", "unknown virtual key \"HYPER\""},
            {R"({"op":"drop","hwnd":)" + dialog + R"(,"paths":[]})", "\"paths\" is empty"},
            {R"({"op":"drop","hwnd":)" + dialog + R"(,"paths":["relative/x"]})", "\"paths\" must hold absolute"},
            {R"({"op":"screenshot","hwnd":)" + dialog + R"(,"path":"/nonexistent-dir/x.png"})", "cannot write"},
            {R"({"op":"records","hwnd":)" + button + "}", "window of class #3 has no records"},
            {R"({"op":"records","hwnd":)" + dialog + R"(,"offset":-1})", "\"offset\" must be a whole number"},
            {R"({"op":"idle","timeout_ms":-5})", "\"timeout_ms\" must be 0 or more"},
        };
        for (const Case& k : cases) {
            std::string error = c.refused(k.request);
            // rfind from position 0 can match only at the start, so this is a prefix test. It lets
            // an error go on with details, as "bad JSON: " does.
            EXPECT_EQ(error.rfind(k.error, 0), 0u) << k.request << " gave: " << error;
        }
        // The program is unharmed and still answers.
        c.ok(R"({"op":"click","hwnd":)" + hwndOf(d.child(IDB_CANCEL)) + "}");
    });
    EXPECT_EQ(result, ULONG(DID_CANCEL));
}

TEST(AutomationEndToEnd, HostCloseButtonClosesTheDialog)
{
    ULONG result = runDemo([](Client& c) {
        c.idle();
        Demo d = readDemo(c);
        ASSERT_NE(d.dialog, nullptr);
        // demoProc has no case for WM_CLOSE, so the message falls through to WinDefDlgProc, which
        // does the dismissing.
        c.ok(R"({"op":"close","hwnd":)" + hwndOf(d.dialog) + "}");
    });
    // A dialog's WM_CLOSE dismisses it as Cancel does.
    EXPECT_EQ(result, ULONG(DID_CANCEL));
}

TEST(AutomationEndToEnd, DropsReachTheWindowByHandleOrUnderThePoint)
{
    struct Drop {
        HWND target;
        std::vector<std::string> paths;
    };
    std::vector<Drop> drops;  // user-interface thread only
    // The handler refers to the local drops vector, so it has to be taken out again before that
    // goes out of scope.
    pm::win::setDropHandler([&](HWND target, const std::vector<std::string>& paths) {
        drops.push_back({target, paths});
    });
    // Filled in by the script on the driver thread and compared after runDemo has joined it.
    std::string dialog, count;
    ULONG result = runDemo([&](Client& c) {
        c.idle();
        Demo d = readDemo(c);
        ASSERT_NE(d.dialog, nullptr);
        const Value* button = d.child(IDB_COUNT);
        dialog = hwndOf(d.dialog);
        count = hwndOf(button);
        c.ok(R"({"op":"drop","hwnd":)" + dialog + R"(,"paths":["/tmp/a b.txt","/tmp/é"]})");
        // Names no window, so the target must be found from the point: three units in from the
        // button's lower left corner, in desktop coordinates. The button is expected, not the
        // dialog around it.
        c.ok(R"({"op":"drop","x":)" + std::to_string(long(num(*button, "sx") + 3)) + R"(,"y":)" +
             std::to_string(long(num(*button, "sy") + 3)) + R"(,"paths":["/srv"]})");
        c.ok(R"({"op":"click","hwnd":)" + hwndOf(d.child(IDB_DONE)) + "}");
    });
    pm::win::setDropHandler(nullptr);
    EXPECT_EQ(result, ULONG(DID_OK));
    // Asserted before indexing, and in order: the drop by handle comes first, the one by point
    // second.
    ASSERT_EQ(drops.size(), 2u);
    EXPECT_EQ(std::to_string(drops[0].target), dialog);
    EXPECT_EQ(drops[0].paths, (std::vector<std::string>{"/tmp/a b.txt", "/tmp/\xC3\xA9"}));
    EXPECT_EQ(std::to_string(drops[1].target), count);
    EXPECT_EQ(drops[1].paths, std::vector<std::string>{"/srv"});
}

// Host events as the X server would deliver them, handed to GTK on the
// user-interface thread: what the gtk display makes of them.
GtkWidget* hostWindowTitled(const char* title)
{
    // The returned list is freed here, but its widgets are not owned by it, so the result is a
    // borrowed pointer. g_strcmp0 accepts windows that have no title.
    GtkWidget* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next)
        if (g_strcmp0(gtk_window_get_title(GTK_WINDOW(l->data)), title) == 0)
            found = GTK_WIDGET(l->data);
    g_list_free(all);
    return found;
}

// Takes over the event and frees it, so a caller must build a new one for each call. It has to run
// on the user-interface thread.
void sendHostEvent(GdkEvent* event)
{
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    // A made-up event carries no device, so it gets the seat's keyboard for key events and the
    // pointer for the rest.
    gdk_event_set_device(event, event->type == GDK_KEY_PRESS || event->type == GDK_KEY_RELEASE
                                    ? gdk_seat_get_keyboard(seat) : gdk_seat_get_pointer(seat));
    gtk_main_do_event(event);
    gdk_event_free(event);
}

// Sends a press and a release at a point counted from the top left of the widget's window.
void hostClick(GtkWidget* area, double x, double y)
{
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        GdkEvent* e = gdk_event_new(type);
        // The event owns a reference to its window, which gdk_event_free drops. Without the extra
        // reference here, the widget's own would be lost.
        e->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(area)));
        e->button.send_event = TRUE;
        e->button.time = GDK_CURRENT_TIME;
        e->button.x = x;
        e->button.y = y;
        e->button.button = 1;
        sendHostEvent(e);
    }
}

void hostKey(GtkWidget* window, guint keyval)
{
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* e = gdk_event_new(type);
        e->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
        e->key.send_event = TRUE;
        e->key.time = GDK_CURRENT_TIME;
        e->key.keyval = keyval;
        GdkKeymapKey* keys = nullptr;
        gint n = 0;
        // Key handling may look at the hardware code besides the key value, so the first key that
        // produces this value in the current keymap is used; if there is none, the code stays 0.
        if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &n) &&
            n > 0)
            e->key.hardware_keycode = guint16(keys[0].keycode);
        g_free(keys);
        sendHostEvent(e);
    }
}

TEST(AutomationEndToEnd, GtkHostInputReachesTheDialog)
{
    // Asks the driver itself and not the environment, so it is right for a display chosen by
    // default too.
    if (std::strcmp(pm::displayDriver().name(), "gtk") != 0)
        GTEST_SKIP() << "host input needs the gtk display (runs under Xvfb)";
    ULONG result = runDemo([](Client& c) {
        c.idle();
        Demo d = readDemo(c);
        ASSERT_NE(d.dialog, nullptr);
        const Value* count = d.child(IDB_COUNT);
        // The button's centre in the host window: top-left origin.
        double x = num(*count, "x") + num(*count, "cx") / 2;
        // Turns the dialog's bottom-up y into a top-down one: with a dialog 200 high and a button
        // at y 20, 30 high, the centre is 200 - (20 + 15) = 165.
        double y = num(*d.dialog, "cy") - (num(*count, "y") + num(*count, "cy") / 2);
        // Carried out of the lambda so that the assertion runs in the script, where its return
        // ends the script rather than just the lambda.
        bool found = false;
        pm::ui::runOnUiThread([&] {
            GtkWidget* window = hostWindowTitled("Automation demo");
            if (!window)
                return;
            found = true;
            // The click goes to the child inside the host window, and x and y are counted from
            // that widget's corner.
            hostClick(gtk_bin_get_child(GTK_BIN(window)), x, y);
        });
        ASSERT_TRUE(found) << "no host window titled \"Automation demo\"";
        c.idle();
        d = readDemo(c);
        EXPECT_EQ(str(*d.child(IDT_CLICKS), "text"), "Clicks: 1");

        // Typed keys pass the input method and arrive as characters; Tab
        // stays a virtual key.
        pm::ui::runOnUiThread([&] {
            // Looked up again on the user-interface thread instead of keeping the pointer from the
            // earlier lambda.
            GtkWidget* window = hostWindowTitled("Automation demo");
            hostKey(window, GDK_KEY_z);
            hostKey(window, GDK_KEY_Tab);
        });
        c.idle();
        Demo after = readDemo(c);
        EXPECT_EQ(str(*after.child(IDT_TYPED), "text"), "Typed: z");
        EXPECT_FALSE(flagOf(*after.child(IDB_COUNT), "focus")) << "Tab moves the focus on from the clicked button";

        // The host close button.
        pm::ui::runOnUiThread([&] {
            // A delete event needs no input device, so it is handed to GTK directly, without
            // sendHostEvent.
            GdkEvent* e = gdk_event_new(GDK_DELETE);
            e->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(hostWindowTitled("Automation demo"))));
            e->any.send_event = TRUE;
            gtk_main_do_event(e);
            gdk_event_free(e);
        });
    });
    // Nothing else in the script ends the dialog, so this result comes from the host's delete
    // event.
    EXPECT_EQ(result, ULONG(DID_CANCEL));
}

// Walks PATH entry by entry: "/usr/bin::/bin" gives "/usr/bin", an empty entry that is skipped,
// and "/bin". An unset PATH finds nothing.
bool onPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

// An Xvfb server of this test's own: it picks a free display itself and
// names it on a pipe once it accepts clients, so parallel tests never
// race for a display number (as `xvfb-run -a` does).
class OwnXvfb {
public:
    OwnXvfb()
    {
        int fds[2];
        // On failure pid_ stays -1 and number_ empty, so display() gives an empty string and the
        // destructor has no process to stop.
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], 3);
            // Sends the server's own messages away from the test output.
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            // Reached only if Xvfb could not be started. _exit skips the exit handlers and stream
            // buffers copied from the parent, which would otherwise run or be written twice.
            _exit(127);
        }
        // The parent's copy of the write end has to go, or the read below would never see the end
        // of the pipe if Xvfb died without an answer.
        close(fds[1]);
        char c;
        // Blocks until the number and its newline are there: "99" and a newline make the display
        // ":99". After a failed fork the loop does not run at all.
        while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number_ += c;
        close(fds[0]);
    }
    ~OwnXvfb()
    {
        // Waits after the signal, so that no zombie process is left behind.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    std::string display() const { return number_.empty() ? std::string() : ":" + number_; }

private:
    pid_t pid_ = -1;
    std::string number_;
};

// The same run on the gtk display, in a child process under Xvfb.
TEST(AutomationGtk, SmokeUnderXvfb)
{
    // The child process runs this same program with the variable set, so this stops it from
    // starting yet another server and child.
    if (std::getenv("QUILLON_IN_XVFB"))
        GTEST_SKIP() << "already inside the Xvfb run";
    if (!onPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb); the gtk smoke test needs it";
    char self[4096];
    // readlink does not terminate its result, so one byte is kept free for the zero added below.
    ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(len, 0);
    self[len] = '\0';
    // Lives until the end of the test, past the waitpid, so the server outlasts the child that
    // draws on it.
    OwnXvfb xvfb;
    ASSERT_FALSE(xvfb.display().empty()) << "Xvfb gave no display number";
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("DISPLAY", xvfb.display().c_str(), 1);
        // With the Wayland display gone and the x11 backend set, GTK can only go to the Xvfb
        // server, even inside a desktop session.
        unsetenv("WAYLAND_DISPLAY");
        setenv("GDK_BACKEND", "x11", 1);
        setenv("PM_DISPLAY", "gtk", 1);
        setenv("QUILLON_IN_XVFB", "1", 1);
        setenv("NO_AT_BRIDGE", "1", 1);  // no accessibility bus on Xvfb
        // Starting the program afresh repeats the static initialisation and environment setup, so
        // the child has a socket directory of its own and chooses its display driver anew. The
        // filter leaves this test out.
        execl(self, self, "--gtest_filter=AutomationEndToEnd.*", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // False if a signal ended the child, in which case there would be no exit status to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the demo under Xvfb failed; its output is above";
}

}  // namespace
