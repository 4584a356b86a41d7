// The program as the X desktop sees it, under Xvfb: every top-level window
// carries the program's WM_CLASS and icon, a dialog and the help window
// are transient for the main window, and the host wheel scrolls what is
// under the pointer.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "QuillonSession.h"
#include "XWorkArea.h"

namespace {

using namespace e2e;

// The output of a shell command line, or "" when it failed.
std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    if (pclose(p) != 0) return "";
    return out;
}

bool haveTools() { return !run("command -v xprop xdotool xwininfo").empty(); }

StartOptions gtkOptions() {
    StartOptions gtk;
    gtk.display = "gtk";
    gtk.environment["LSAN_OPTIONS"] =
        "suppressions=" QUILLON_SOURCE_DIR "/tests/e2e/gtk_host_leaks.supp:print_suppressions=0";
    return gtk;
}

// Where an X window is on the screen, top-left origin.
struct XGeometry {
    long x = -1, y = -1, width = 0, height = 0;
};

class HostDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QuillonSession::hasXvfb() || !haveTools()) GTEST_SKIP() << "Xvfb, xprop or xdotool is not installed";
    }
    std::string x(const std::string& command) { return run("DISPLAY=" + s.xDisplay() + " " + command); }
    void x_(const std::string& command) { EXPECT_EQ(system(("DISPLAY=" + s.xDisplay() + " " + command).c_str()), 0) << command; }
    // X windows of the program named by their title.
    std::string hostWindowTitled(const std::string& title) {
        std::string ids = x("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null");
        return ids.substr(0, ids.find('\n'));
    }
    // The program's visible X windows.
    std::vector<std::string> hostWindows() {
        std::vector<std::string> out;
        std::string ids = x("xdotool search --onlyvisible --classname quillon 2>/dev/null");
        for (size_t at = 0; at < ids.size();) {
            size_t end = ids.find('\n', at);
            std::string id = ids.substr(at, end - at);
            at = end == std::string::npos ? ids.size() : end + 1;
            if (!id.empty()) out.push_back(id);
        }
        return out;
    }
    // Waits for a visible X window of the program not among `known`.
    std::string waitForNewHostWindow(const std::vector<std::string>& known) {
        std::string found;
        s.waitUntil([&] {
            for (const std::string& id : hostWindows())
                if (std::find(known.begin(), known.end(), id) == known.end()) found = id;
            return !found.empty();
        });
        return found;
    }
    XGeometry geometry(const std::string& id) {
        XGeometry g;
        std::string info = x("xwininfo -id " + id);
        auto field = [&](const char* name, long& out) {
            size_t at = info.find(name);
            if (at != std::string::npos) out = std::stol(info.substr(at + strlen(name)));
        };
        field("Absolute upper-left X:", g.x);
        field("Absolute upper-left Y:", g.y);
        field("Width:", g.width);
        field("Height:", g.height);
        return g;
    }
    // A click of the host pointer on a window of the program, through the
    // X window of its top-level window, wherever the host put that.
    void hostClick(const std::string& hostWindow, const PmWindow& top, const PmWindow& target) {
        long px = target.sx() - top.sx() + target.cx() / 2;
        long py = (top.sy() + top.cy()) - (target.sy() + target.cy() / 2);
        x_("xdotool mousemove --window " + hostWindow + " " + std::to_string(px) + " " + std::to_string(py) +
           " click 1");
    }

    QuillonSession s;
};

class DesktopHabits : public HostDesktop {
protected:
    void SetUp() override {
        HostDesktop::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(s.startShown(gtkOptions())) << s.log();
    }
};

TEST_F(DesktopHabits, TopLevelWindowsCarryClassAndIconAndDialogsAreTransient) {
    PmWindow frame = s.mainFrame();
    ASSERT_TRUE(frame);
    std::string main = hostWindowTitled(frame.text());
    ASSERT_FALSE(main.empty()) << x("xdotool search --name '.*'");
    EXPECT_NE(x("xprop -id " + main + " WM_CLASS").find("\"quillon\", \"Quillon\""), std::string::npos);
    std::string icon = x("xprop -len 100000000 -id " + main + " _NET_WM_ICON | grep -o \"Icon ([0-9]* x [0-9]*)\"");
    for (const char* size : {"16 x 16", "32 x 32", "48 x 48", "256 x 256"})
        EXPECT_NE(icon.find(std::string("Icon (") + size + ")"), std::string::npos) << size;

    // The About box belongs to the main window.
    s.click(s.waitForWindow(byId(3037)));
    PmWindow about = s.waitForWindow(byId(3040));
    ASSERT_TRUE(about);
    s.idle();
    std::string dialog = hostWindowTitled(about.text());
    ASSERT_FALSE(dialog.empty());
    std::string transient = x("xprop -id " + dialog + " WM_TRANSIENT_FOR");
    unsigned long parent = 0;
    ASSERT_EQ(sscanf(transient.c_str(), "WM_TRANSIENT_FOR(WINDOW): window id # %lx", &parent), 1) << transient;
    EXPECT_EQ(parent, std::stoul(main));
    EXPECT_NE(x("xprop -id " + dialog + " WM_CLASS").find("\"Quillon\""), std::string::npos);
    EXPECT_NE(x("xprop -id " + dialog + " _NET_WM_WINDOW_TYPE").find("DIALOG"), std::string::npos);
    EXPECT_NE(x("xprop -id " + dialog + " _NET_WM_STATE").find("SKIP_TASKBAR"), std::string::npos);
    s.key("ESC");
    s.idle();
    s.close();
    EXPECT_EQ(s.waitForExit(), 0) << s.log();
}

// The help window asked for from a dialog goes with the main window, not
// the dialog, which closes before it.
TEST_F(DesktopHabits, TheHelpWindowIsTransientForTheMainWindowWhenADialogAsks) {
    PmWindow frame = s.mainFrame();
    std::string main = hostWindowTitled(frame.text());
    ASSERT_FALSE(main.empty());
    s.makeDirectory('C', "Docs");
    PmWindow add, path;
    for (const PmWindow& w : flatten(s.find(byId(3002)).children())) {
        if (w.id() == 1) add = w;
        if (w.id() == 3039) path = w;
    }
    ASSERT_TRUE(add && path);
    s.click(path);
    s.key("END");
    s.type("docs");
    s.idle();
    s.click(add);
    PmWindow question = s.waitForWindow(byId(4));  // whether to search subdirectories
    ASSERT_TRUE(question);
    s.idle();
    std::vector<std::string> before = hostWindows();
    s.key("F1");
    s.idle();
    std::string help = waitForNewHostWindow(before);
    ASSERT_FALSE(help.empty()) << s.describeTopLevels();
    auto transientFor = [&](const std::string& id) {
        unsigned long parent = 0;
        std::string text = x("xprop -id " + id + " WM_TRANSIENT_FOR");
        sscanf(text.c_str(), "WM_TRANSIENT_FOR(WINDOW): window id # %lx", &parent);
        return parent;
    };
    EXPECT_EQ(transientFor(help), std::stoul(main));
    EXPECT_NE(x("xprop -id " + help + " _NET_WM_STATE").find("SKIP_TASKBAR"), std::string::npos);

    // A click on the main window, which the question disabled, brings the
    // question forward, not the help window the main window owns too.
    s.mouse(frame.sx() + 10, frame.sy() + 10, "click");  // clear of both
    s.idle();
    EXPECT_TRUE(s.waitUntil([&] {
        for (const PmWindow& w : flatten(s.find(byId(4)).children()))
            if (w.focus()) return true;
        return false;
    })) << s.describeTopLevels();

    // Once the question is answered the help window still goes with it.
    PmWindow no;
    for (const PmWindow& w : flatten(question.children()))
        if (w.id() == 7) no = w;
    ASSERT_TRUE(no);
    s.click(no);
    ASSERT_TRUE(s.waitUntil([&] { return !s.find(byId(4)); }));
    s.idle();
    EXPECT_EQ(transientFor(help), std::stoul(main));
    s.close();
    EXPECT_EQ(s.waitForExit(), 0) << s.log();
}

TEST_F(DesktopHabits, AComboBoxListIsAPopupTheWindowManagerLeavesAlone) {
    PmWindow frame = s.mainFrame();
    std::string main = hostWindowTitled(frame.text());
    ASSERT_FALSE(main.empty());
    PmWindow pattern = s.waitForWindow(byId(3004));
    PmWindow field;
    for (const PmWindow& w : pattern.children())
        if (w.className() == "#6") field = w;
    ASSERT_TRUE(field);
    s.click(field);
    s.key("F4");
    s.idle();
    // The open list is a host window of its own, with no frame or focus
    // of the window manager's: the main window stays the active one.
    std::string popup = waitForNewHostWindow({main});
    ASSERT_FALSE(popup.empty()) << x("xdotool search --classname quillon");
    EXPECT_NE(x("xwininfo -id " + popup).find("Override Redirect State: yes"), std::string::npos);
    EXPECT_NE(x("xprop -id " + popup + " _NET_WM_WINDOW_TYPE").find("COMBO"), std::string::npos);
    EXPECT_NE(x("xwininfo -id " + main).find("Override Redirect State: no"), std::string::npos);
    s.key("ESC");
    s.idle();
    s.close();
    EXPECT_EQ(s.waitForExit(), 0) << s.log();
}

// The index of the first Results row that is shown, -1 when none is.
long firstShownRow(QuillonSession& s, const PmWindow& container) {
    Json answer = s.records(container, 0, 1000);
    const Json* records = answer.find("records");
    if (!records) return -1;
    long i = 0;
    for (const Json& record : records->items()) {
        const Json* rect = record.find("rect");
        if (rect && rect->isArray()) return i;
        ++i;
    }
    return -1;
}

TEST_F(DesktopHabits, AWheelNotchOverTheResultsScrollsThreeRows) {
    s.close();
    ASSERT_EQ(s.waitForExit(), 0);
    for (int i = 0; i < 80; ++i) s.writeFile('C', "many/f" + std::to_string(100 + i) + ".txt", "x");
    ASSERT_TRUE(s.restartShown(gtkOptions())) << s.log();
    s.click(s.waitForWindow(byId(3033)));
    s.idle();
    ASSERT_TRUE(s.waitUntil([&] { return s.find(byId(3033)).enabled() && s.idle(); }));
    ASSERT_TRUE(s.turnToPage("~Results"));
    s.idle();
    PmWindow container = s.waitForWindow(byClassAndId("GUICONTAINER", 3053));
    PmWindow frame = s.mainFrame();
    ASSERT_EQ(firstShownRow(s, container), 0);

    // The pointer over the middle of the list, in the frame's X window,
    // whose origin is its top left corner.
    std::string main = hostWindowTitled(frame.text());
    ASSERT_FALSE(main.empty());
    long x = container.sx() - frame.sx() + container.cx() / 2;
    long y = (frame.sy() + frame.cy()) - (container.sy() + container.cy() / 2);
    x_("xdotool mousemove --window " + main + " " + std::to_string(x) + " " + std::to_string(y));
    for (long notches = 1; notches <= 2; ++notches) {
        x_("xdotool click 5");  // one notch down
        EXPECT_TRUE(s.waitUntil([&] { return firstShownRow(s, container) == 3 * notches; }))
            << "after " << notches << " notches the first row shown is " << firstShownRow(s, container);
        // Held there: a notch is not counted twice.
        s.idle();
        EXPECT_EQ(firstShownRow(s, container), 3 * notches);
    }
    x_("xdotool click 4");  // and one back up
    EXPECT_TRUE(s.waitUntil([&] { return firstShownRow(s, container) == 3; })) << firstShownRow(s, container);
    s.screenshot(s.mainFrame(), "results_after_wheel");
    s.close();
    EXPECT_EQ(s.waitForExit(), 0) << s.log();
}

// A 1280 by 1024 screen with a 32-pixel panel at the top and a 64-pixel
// one at the bottom.
constexpr long kAreaTop = 32, kAreaBottom = 1024 - 64;

TEST_F(HostDesktop, AStoredPositionIsKeptInsideTheWorkArea) {
    StartOptions options = gtkOptions();
    bool announced = false;
    options.onXDisplay = [&](const std::string& display) {
        announced = announceWorkArea(display, 0, kAreaTop, 1280, kAreaBottom - kAreaTop);
    };
    struct Case {
        const char* where;
        long x, y;  // the stored lower left corner, desktop coordinates
    } cases[] = {
        {"over the bottom panel", 100, 0},
        {"over the top panel", 100, 1024 - 450},
        {"past the right edge", 1000, 300},
    };
    const long cx = 600, cy = 450;
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        ASSERT_TRUE(s.storeWindowPosition("DLGMain", c.x, c.y, cx, cy));
        ASSERT_TRUE(first ? s.startShown(options) : s.restartShown(options)) << s.log();
        first = false;
        ASSERT_TRUE(announced);
        PmWindow frame = s.mainFrame();
        std::string host = hostWindowTitled(frame.text());
        ASSERT_FALSE(host.empty());
        XGeometry g = geometry(host);
        EXPECT_EQ(g.width, cx);
        EXPECT_EQ(g.height, cy);
        EXPECT_GE(g.x, 0);
        EXPECT_LE(g.x + g.width, 1280);
        EXPECT_GE(g.y, kAreaTop);
        EXPECT_LE(g.y + g.height, kAreaBottom);
        // And the program knows where the window went.
        EXPECT_TRUE(s.waitUntil([&] {
            PmWindow f = s.mainFrame();
            return f.sx() == g.x && f.sy() + f.cy() == 1024 - g.y;
        })) << s.mainFrame().sx() << "," << s.mainFrame().sy();
        s.close();
        ASSERT_EQ(s.waitForExit(), 0) << s.log();
    }
}

// Where the host refuses moves (Wayland; here the driver's switch), the
// windows stay where the program put them as far as it knows, a dialog
// comes up centred on its parent, and the host pointer's clicks land.
TEST_F(HostDesktop, RefusedMovesLeaveTheProgramsPositionsAndClicksStillLand) {
    ASSERT_TRUE(s.storeWindowPosition("DLGMain", 200, 300, 600, 450));
    StartOptions options = gtkOptions();
    options.environment["PM_GTK_REFUSE_MOVES"] = "1";
    ASSERT_TRUE(s.startShown(options)) << s.log();
    PmWindow frame = s.mainFrame();
    EXPECT_EQ(frame.sx(), 200);
    EXPECT_EQ(frame.sy(), 300);
    std::string main = hostWindowTitled(frame.text());
    ASSERT_FALSE(main.empty());
    XGeometry mainAt = geometry(main);
    EXPECT_FALSE(mainAt.x == 200 && mainAt.y == 1024 - 750) << "the window was moved";

    hostClick(main, frame, s.waitForWindow(byId(3037)));  // About
    PmWindow about = s.waitForWindow(byId(3040));
    ASSERT_TRUE(about);
    s.idle();
    std::string dialog = hostWindowTitled(about.text());
    ASSERT_FALSE(dialog.empty());
    XGeometry dialogAt = geometry(dialog);
    EXPECT_NEAR(dialogAt.x + dialogAt.width / 2.0, mainAt.x + mainAt.width / 2.0, 2);
    EXPECT_NEAR(dialogAt.y + dialogAt.height / 2.0, mainAt.y + mainAt.height / 2.0, 2);

    PmWindow ok;
    for (const PmWindow& w : flatten(about.children()))
        if (w.id() == 1) ok = w;
    ASSERT_TRUE(ok);
    hostClick(dialog, about, ok);
    EXPECT_TRUE(s.waitUntil([&] { return !s.find(byId(3040)).visible(); })) << s.describeTopLevels();
    s.close();
    EXPECT_EQ(s.waitForExit(), 0) << s.log();
}

}  // namespace
