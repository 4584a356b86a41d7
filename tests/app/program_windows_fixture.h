// The program's windows as the user meets them: the main frame with its
// three pages loaded by the program's own code (texts from the string
// table, the Search page laid out), and the About dialog. Each is named
// by its dialog template; controls() lists the controls of one of them.
#ifndef QUILLON_TESTS_APP_PROGRAM_WINDOWS_FIXTURE_H
#define QUILLON_TESTS_APP_PROGRAM_WINDOWS_FIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/AppSettings.h"
#include "app/MainWindow.h"
#include "app/StoredSettings.h"
#include "gui/core/GuiApplication.h"
#include "gui/core/GuiErrors.h"
#include "win/resources.h"
#include "program_tree.h"

namespace program_windows {

// One page or dialog: the template it was loaded from and its window.
struct Dialog {
    ULONG templateId;
    HWND hwnd;
};

inline std::string windowText(HWND hwnd) {
    char text[512] = "";
    WinQueryWindowText(hwnd, sizeof text, text);
    return text;
}

inline std::string className(HWND hwnd) {
    char name[64] = "";
    WinQueryClassName(hwnd, sizeof name, name);
    return name;
}

// The controls of a page or dialog, depth first; a page inside the
// notebook is a dialog of its own and is left to its own entry.
inline void collectControls(HWND parent, const std::vector<HWND>& dialogs, std::vector<HWND>& out) {
    HENUM e = WinBeginEnumWindows(parent);
    for (HWND child; (child = WinGetNextWindow(e)) != NULLHANDLE;) {
        bool isDialog = false;
        for (HWND d : dialogs) isDialog = isDialog || d == child;
        if (isDialog) continue;
        out.push_back(child);
        collectControls(child, dialogs, out);
    }
    WinEndEnumWindows(e);
}

// Texts that a control takes after loading, by string number.
struct LaterText {
    ULONG templateId;
    USHORT controlId;
    ULONG stringId;
};
inline constexpr LaterText kLaterTexts[] = {
    {3002, 3031, 1019},  // All becomes None once everything is selected
};

inline std::string resourceString(ULONG id) {
    char text[256] = "";
    WinLoadString(0, NULLHANDLE, id, sizeof text, text);
    return text;
}

// Every dialog template linked into the program.
inline std::vector<ULONG> templateIds() {
    std::vector<ULONG> ids;
    for (ULONG id = 1; id <= 0xFFFF; ++id) {
        const uint8_t* data = nullptr;
        size_t size = 0;
        if (pm::res::findResource(pm::res::RT_DIALOG, id, data, size)) ids.push_back(id);
    }
    return ids;
}

class ProgramWindowsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_NO_FATAL_FAILURE(makeProgramTree("windows", root()));
        ASSERT_NO_FATAL_FAILURE(connectProgram(root()));
    }
    static void TearDownTestSuite() { removeProgramTree(root()); }
    static std::string& root() {
        static std::string& path = *new std::string;
        return path;
    }

    void SetUp() override {
        appSettingsAtStart();
        appLoadSettings();
        AppSettings.MainFrame = GuiWindow();
        AppSettings.MainFrame.define(MainFrameTemplate, "Frame", MainWindowProc, 0);
        ASSERT_TRUE(AppSettings.MainFrame.load(GuiApplication::desktop()));
        AppSettings.AboutBox = GuiWindow();
        AppSettings.AboutBox.define(AboutTemplate, "Dialog", AboutDialogProc, 0);
        ASSERT_TRUE(AppSettings.AboutBox.load(GuiApplication::nullWindow()));
        pump();
        dialogs = {
            {MainFrameTemplate, AppSettings.MainFrame.hwnd},
            {AppSettings.SearchPage.id, AppSettings.SearchPage.hwnd},
            {AppSettings.ResultsPage.id, AppSettings.ResultsPage.hwnd},
            {AppSettings.PreferencesPage.id, AppSettings.PreferencesPage.hwnd},
            {AboutTemplate, AppSettings.AboutBox.hwnd},
        };
        for (const Dialog& d : dialogs) ASSERT_NE(d.hwnd, 0u) << "template " << d.templateId;
    }
    void TearDown() override {
        if (AppSettings.AboutBox.hwnd && WinIsWindow(0, AppSettings.AboutBox.hwnd)) AppSettings.AboutBox.destroy();
        if (AppSettings.MainFrame.hwnd && WinIsWindow(0, AppSettings.MainFrame.hwnd)) AppSettings.MainFrame.destroy();
        pump();
    }

    static void pump() {
        QMSG qmsg;
        HAB hab = GuiApplication::instance().anchorBlock();
        while (WinPeekMsg(hab, &qmsg, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &qmsg);
    }

    std::vector<HWND> controls(const Dialog& dialog) const {
        std::vector<HWND> dialogWindows, out;
        for (const Dialog& d : dialogs) dialogWindows.push_back(d.hwnd);
        collectControls(dialog.hwnd, dialogWindows, out);
        return out;
    }

    std::vector<Dialog> dialogs;
};

}  // namespace program_windows

#endif
