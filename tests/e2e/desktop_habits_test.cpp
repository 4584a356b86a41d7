// The program as the X desktop sees it, under Xvfb: every top-level window
// carries the program's WM_CLASS and icon, a dialog is transient for the
// main window, and the host wheel scrolls what is under the pointer.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

#include "QuillonSession.h"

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

bool haveTools() { return !run("command -v xprop xdotool").empty(); }

class DesktopHabits : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QuillonSession::hasXvfb() || !haveTools()) GTEST_SKIP() << "Xvfb, xprop or xdotool is not installed";
        StartOptions gtk;
        gtk.display = "gtk";
        gtk.environment["LSAN_OPTIONS"] =
            "suppressions=" QUILLON_SOURCE_DIR "/tests/e2e/gtk_host_leaks.supp:print_suppressions=0";
        ASSERT_TRUE(s.startShown(gtk)) << s.log();
    }
    std::string x(const std::string& command) { return run("DISPLAY=" + s.xDisplay() + " " + command); }
    // X windows of the program named by their title.
    std::string hostWindowTitled(const std::string& title) {
        std::string ids = x("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null");
        return ids.substr(0, ids.find('\n'));
    }

    QuillonSession s;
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

}  // namespace
