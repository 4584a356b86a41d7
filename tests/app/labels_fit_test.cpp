// Every label of every page and dialog is drawn whole at the default
// size: the text's extent in the control's own font, beside the
// control's own indent (a check box's glyph, a push button's bevel, a
// group box's margins), lies inside the control's rectangle. Run on the
// headless driver, and on the gtk driver under a private Xvfb when
// QUILLON_TEST_XVFB is set, at the font resolution QUILLON_TEST_DPI names.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>

#include "controls/ControlSupport.h"
#include "controls/Theme.h"
#include "display/display_driver.h"
#include "program_windows_fixture.h"

extern char** environ;

namespace {

using namespace program_windows;

// A private X server for the whole run, started before the platform
// chooses its display.
class XvfbEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (!getenv("QUILLON_TEST_XVFB")) return;
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const char* argv[] = {"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", nullptr};
        if (posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string number;
        char c;
        while (pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (pid <= 0 || number.empty()) {
            stop();
            return;
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
        setenv("PM_DISPLAY", "gtk", 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        unsetenv("WAYLAND_DISPLAY");
        started = true;
    }
    void TearDown() override { stop(); }
    void stop() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
    pid_t pid = -1;
    bool started = false;
};

XvfbEnvironment* gXvfb = static_cast<XvfbEnvironment*>(::testing::AddGlobalTestEnvironment(new XvfbEnvironment));

// One label as it is drawn: the width its control leaves for the text
// and the text's width. Heights are not compared: the line box includes
// the font's leading, which may lie over a bevel without hiding a glyph.
struct Label {
    std::string text;
    LONG room = 0;
    LONG width = 0;
};

bool measurable(HWND hwnd, Label& out) {
    ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    USHORT code = SHORT1FROMMR(WinSendMsg(hwnd, WM_QUERYDLGCODE, nullptr, nullptr));
    out.text = windowText(hwnd);
    if (out.text.empty()) return false;
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    LONG cx = rect.xRight - rect.xLeft;
    bool known = true;
    HPS hps = WinGetPS(hwnd);
    pm::controls::applyPresFont(hwnd, hps);
    if (code & DLGC_STATIC) {
        ULONG kind = style & 0x000F;
        // A word-breaking text takes as many lines as it needs.
        if (kind == SS_TEXT && !(style & DT_WORDBREAK)) out.room = cx;
        else if (kind == SS_GROUPBOX) out.room = cx - 2 * pm::theme::kGroupBoxIndent;
        else known = false;
    } else if (code & DLGC_BUTTON) {
        ULONG kind = style & BS_PRIMARYSTYLES;
        if (kind == BS_PUSHBUTTON && !(style & (BS_ICON | BS_BITMAP))) {
            pm::theme::ButtonLook look;
            look.isDefault = style & BS_DEFAULT;
            look.noBorder = style & BS_NOBORDER;
            // The face the paint draws answers where its text goes.
            RECTL content = pm::theme::drawButtonFace(hps, rect, look, pm::theme::defaultButtonColors());
            out.room = content.xRight - content.xLeft;
        } else if (kind != BS_PUSHBUTTON && kind != BS_USERBUTTON) {
            out.room = cx - pm::theme::kCheckBoxSize - pm::theme::kCheckGap;
        } else {
            known = false;
        }
    } else {
        known = false;
    }
    if (known) {
        RECTL extent{0, 0, 100000, 1000};
        WinDrawText(hps, -1, out.text.c_str(), &extent, 0, 0, DT_LEFT | DT_BOTTOM | DT_MNEMONIC | DT_QUERYEXTENT);
        out.width = extent.xRight - extent.xLeft;
    }
    WinReleasePS(hps);
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return known;
}

class LabelsFit : public ProgramWindowsTest {
protected:
    void SetUp() override {
        if (getenv("QUILLON_TEST_XVFB") && !gXvfb->started) GTEST_SKIP() << "no Xvfb";
        ProgramWindowsTest::SetUp();
    }
};

TEST_F(LabelsFit, RunsOnTheDriverAndAtTheResolutionAsked) {
    EXPECT_STREQ(pm::displayDriver().name(), getenv("QUILLON_TEST_XVFB") ? "gtk" : "headless");
    const char* dpi = getenv("QUILLON_TEST_DPI");
    EXPECT_NEAR(pm::displayDriver().fontResolution(), dpi ? atof(dpi) : 96.0, 0.05);
}

TEST_F(LabelsFit, EveryTemplateOfTheProgramIsAmongThoseWalked) {
    std::set<ULONG> walked;
    for (const Dialog& d : dialogs) walked.insert(d.templateId);
    for (ULONG id : templateIds()) EXPECT_TRUE(walked.count(id)) << "template " << id << " is not walked";
}

TEST_F(LabelsFit, EveryLabelIsDrawnWhole) {
    int measured = 0;
    auto check = [&](const Dialog& d, HWND hwnd) {
        Label label;
        if (!measurable(hwnd, label)) return;
        ++measured;
        EXPECT_LE(label.width, label.room)
            << "template " << d.templateId << ", control " << WinQueryWindowUShort(hwnd, QWS_ID) << " ("
            << className(hwnd) << ") \"" << label.text << "\" is " << label.width << " pels wide in " << label.room;
    };
    for (const Dialog& d : dialogs) {
        for (HWND hwnd : controls(d)) check(d, hwnd);
        for (const LaterText& later : kLaterTexts) {
            if (later.templateId != d.templateId) continue;
            HWND hwnd = WinWindowFromID(d.hwnd, later.controlId);
            ASSERT_NE(hwnd, 0u) << later.controlId;
            std::string before = windowText(hwnd);
            WinSetWindowText(hwnd, resourceString(later.stringId).c_str());
            check(d, hwnd);
            WinSetWindowText(hwnd, before.c_str());
        }
    }
    EXPECT_GT(measured, 0);
}

}  // namespace
