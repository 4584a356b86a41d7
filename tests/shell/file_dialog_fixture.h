// A message queue, a temporary drive tree (OS2_DRIVES) and a visible
// owner window for the standard dialogs' tests. A dialog is driven by
// steps: each runs inside the dialog's modal loop once every message the
// previous step caused has been handled, like a person who waits to see
// what happened before typing on.
#ifndef QUILLON_TEST_FILE_DIALOG_FIXTURE_H
#define QUILLON_TEST_FILE_DIALOG_FIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cairo.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "display/display_driver.h"
#include "dos/DosInternal.h"
#include "os2.h"

namespace dlgtest {

using Step = std::function<void()>;

struct StepRun {
    std::vector<Step> steps;
    size_t next = 0;
    int settleRounds = 0;
    int roundsAfterLast = 0;
    bool forcedEnd = false;
};

inline StepRun*& currentRun()
{
    static StepRun* run = nullptr;
    return run;
}

// Rounds the step runner lets a busy queue settle before a step, and
// lets a dialog close after the last step, before it gives up.
constexpr int kSettleRounds = 50;
constexpr int kRoundsToClose = 200;
constexpr int kForcedEnds = 5;

class DialogTest : public ::testing::Test {
protected:
    static constexpr const char* kOwnerClass = "DialogTestOwner";
    static constexpr ULONG kStepMessage = WM_USER + 77;

    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/quillon-dlg-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root() = pattern;
        namespace fs = std::filesystem;
        const std::string c = root() + "/c", d = root() + "/d";
        for (const char* dir : {"/Docs/Sub", "/Tools", "/.hidden", "/Empty"})
            fs::create_directories(c + dir);
        fs::create_directories(d);
        for (const char* file : {"/config.sys", "/autoexec.bat", "/Docs/readme.txt", "/Docs/notes.TXT",
                                 "/Docs/letter.doc", "/Docs/Sub/deep.txt", "/Tools/e.exe"})
            std::ofstream(c + file) << "x";
        std::ofstream(d + "/data.bin") << "x";
        // E: is a drive without a medium: its folder is never made.
        std::string drives = "C:=" + c + ",D:=" + d + ",E:=" + root() + "/e";
        setenv("OS2_DRIVES", drives.c_str(), 1);
        pm::dosfile::resetFileSystemState();
        DosSetDefaultDisk(3);
        DosSetCurrentDir("C:\\");
        if (!hab) {
            hab = WinInitialize(0);
            hmq = WinCreateMsgQueue(hab, 0);
            WinRegisterClass(hab, kOwnerClass, ownerProc, 0, 0);
        }
    }
    static void TearDownTestSuite()
    {
        std::error_code ec;
        std::filesystem::remove_all(root(), ec);
    }

    void SetUp() override
    {
        ASSERT_NE(hmq, 0u);
        helpRequests().clear();
        DosSetDefaultDisk(3);
        DosSetCurrentDir("C:\\");
        owner = WinCreateWindow(HWND_DESKTOP, kOwnerClass, "owner", WS_VISIBLE, 200, 150, 700, 600, NULLHANDLE,
                                HWND_TOP, 1, nullptr, nullptr);
        ASSERT_NE(owner, 0u);
        WinSetActiveWindow(HWND_DESKTOP, owner);
        pump();
    }
    void TearDown() override
    {
        WinDestroyWindow(owner);
        pump();
    }

    static std::string& root()
    {
        static std::string path;
        return path;
    }

    static void pump()
    {
        QMSG m;
        while (WinPeekMsg(hab, &m, NULLHANDLE, 0, 0, PM_REMOVE))
            WinDispatchMsg(hab, &m);
    }

    // Runs `dialog` (which opens a modal dialog and returns when it ends)
    // with the steps played inside it. Fails the test when the steps did
    // not end the dialog.
    void play(const std::function<void()>& dialog, std::vector<Step> steps)
    {
        StepRun run;
        run.steps = std::move(steps);
        currentRun() = &run;
        WinPostMsg(owner, kStepMessage, nullptr, nullptr);
        dialog();
        currentRun() = nullptr;
        EXPECT_FALSE(run.forcedEnd) << "the dialog was still open after the last step";
        EXPECT_EQ(run.next, run.steps.size()) << "the dialog ended before every step ran";
        pump();
    }

    // The active top-level window: the dialog, or a message box over it.
    static HWND active() { return WinQueryActiveWindow(HWND_DESKTOP); }
    static HWND item(ULONG id) { return WinWindowFromID(active(), id); }

    static std::string text(HWND h)
    {
        char buffer[1024] = {};
        WinQueryWindowText(h, sizeof buffer, buffer);
        return buffer;
    }
    static std::string className(HWND h)
    {
        char buffer[32] = {};
        WinQueryClassName(h, sizeof buffer, buffer);
        return buffer;
    }
    static std::vector<std::string> items(HWND list)
    {
        std::vector<std::string> out;
        SHORT n = SHORT(SHORT1FROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, nullptr, nullptr)));
        for (SHORT i = 0; i < n; ++i) {
            char buffer[512] = {};
            WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof buffer), MPFROMP(buffer));
            out.push_back(buffer);
        }
        return out;
    }
    static SHORT indexOf(HWND list, const std::string& wanted)
    {
        std::vector<std::string> all = items(list);
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] == wanted)
                return SHORT(i);
        ADD_FAILURE() << "no item " << wanted;
        return LIT_NONE;
    }
    static SHORT selected(HWND list)
    {
        return SHORT(SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(USHORT(LIT_FIRST)), nullptr)));
    }

    static POINTL centre(HWND h)
    {
        RECTL r{};
        WinQueryWindowRect(h, &r);
        POINTL p{(r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2};
        WinMapWindowPoints(h, HWND_DESKTOP, &p, 1);
        return p;
    }
    static void click(HWND h)
    {
        POINTL p = centre(h);
        pm::input::mouse(p.x, p.y, 1, pm::MouseAction::Down, 0);
        pm::input::mouse(p.x, p.y, 1, pm::MouseAction::Up, 0);
    }
    static void key(pm::VirtualKey vk, unsigned modifiers = 0)
    {
        pm::input::key(vk, true, modifiers);
        pm::input::key(vk, false, modifiers);
    }
    static void type(const std::string& s)
    {
        for (char c : s)
            pm::input::character(std::string(1, c), 0);
    }
    // Replaces a field's text the way a person does: focus, select all, type.
    static void retype(HWND field, const std::string& s)
    {
        WinSetFocus(HWND_DESKTOP, field);
        WinSendMsg(field, EM_SETSEL, MPFROM2SHORT(0, 0x7FFF), nullptr);
        key(pm::VirtualKey::Delete);
        type(s);
        // Keys go to the focus when they are read: read them now, before a
        // later step moves the focus the way no typing person could.
        QMSG m;
        while (WinPeekMsg(hab, &m, NULLHANDLE, WM_CHAR, WM_CHAR, PM_REMOVE))
            WinDispatchMsg(hab, &m);
    }
    // Chooses a list item by keyboard: focus, then the item selected.
    static void choose(HWND list, const std::string& wanted)
    {
        WinSetFocus(HWND_DESKTOP, list);
        WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(indexOf(list, wanted)), MPFROMSHORT(TRUE));
    }

    static void screenshot(HWND top, const char* name)
    {
        // Paints now what waits for an idle queue.
        std::function<void(HWND)> update = [&](HWND h) {
            WinUpdateWindow(h);
            HENUM e = WinBeginEnumWindows(h);
            for (HWND child; (child = WinGetNextWindow(e));)
                update(child);
            WinEndEnumWindows(e);
        };
        update(top);
        cairo_surface_t* surface = pm::ui::surfaceOf(top);
        ASSERT_NE(surface, nullptr);
        const char* keep = std::getenv("QUILLON_SCREENSHOT_DIR");
        std::string path = std::string(keep ? keep : root().c_str()) + "/" + name + ".png";
        EXPECT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
    }

    // The ids of the WM_HELP requests the owner received.
    static std::vector<USHORT>& helpRequests()
    {
        static std::vector<USHORT> ids;
        return ids;
    }

    static inline HAB hab = 0;
    static inline HMQ hmq = 0;
    HWND owner = 0;

private:
    static bool queueBusy()
    {
        QMSG m;
        return WinPeekMsg(hab, &m, NULLHANDLE, 0, 0, PM_NOREMOVE);
    }

    static MRESULT EXPENTRY ownerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
    {
        if (msg == WM_HELP) {
            helpRequests().push_back(SHORT1FROMMP(mp1));
            return nullptr;
        }
        if (msg != kStepMessage)
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        StepRun* run = currentRun();
        if (!run)
            return nullptr;
        if (queueBusy() && run->settleRounds < kSettleRounds) {
            ++run->settleRounds;
            WinPostMsg(hwnd, kStepMessage, nullptr, nullptr);
            return nullptr;
        }
        run->settleRounds = 0;
        if (run->next < run->steps.size()) {
            // Posted first: a step that opens a modal loop (a message box
            // over the dialog) is still followed by the next one.
            WinPostMsg(hwnd, kStepMessage, nullptr, nullptr);
            run->steps[run->next++]();
            return nullptr;
        }
        // After the last step the dialog should end by itself.
        if (++run->roundsAfterLast < kRoundsToClose) {
            WinPostMsg(hwnd, kStepMessage, nullptr, nullptr);
            return nullptr;
        }
        // Still open: end whatever is on top (a message box, then the
        // dialog under it), a few times at most.
        HWND open = active();
        if (open && open != hwnd && run->roundsAfterLast < kRoundsToClose + kForcedEnds) {
            run->forcedEnd = true;
            WinDismissDlg(open, DID_CANCEL);
            WinPostMsg(hwnd, kStepMessage, nullptr, nullptr);
        }
        return nullptr;
    }
};

}  // namespace dlgtest

#endif
