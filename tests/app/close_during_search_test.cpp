// Closing the real main frame while a worker thread of the program runs:
// whichever way the close comes, the search thread and the All/None
// threads have ended before the close goes on, so no window or record
// they use is freed under them.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/AppSettings.h"
#include "app/MainWindow.h"
#include "app/StoredSettings.h"
#include "gui/core/GuiApplication.h"
#include "gui/core/GuiErrors.h"
#include "gui/core/GuiMessages.h"
#include "gui/core/GuiThread.h"
#include "program_tree.h"

namespace {

namespace fs = std::filesystem;

constexpr ULONG GoId = 3033, AllId = 3031, NoneId = 3051, StartPathsId = 3028;
constexpr ULONG ThreadsEndMs = 60000;

class CloseDuringSearchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_NO_FATAL_FAILURE(makeProgramTree("close", root()));
        for (int d = 0; d < 4; ++d) {
            fs::create_directories(root() + "/C/d" + std::to_string(d));
            for (int f = 0; f < 50; ++f)
                std::ofstream(root() + "/C/d" + std::to_string(d) + "/f" + std::to_string(f) + ".txt") << f;
        }
        ASSERT_NO_FATAL_FAILURE(connectProgram(root()));
    }
    static void TearDownTestSuite() { removeProgramTree(root()); }
    static std::string& root() {
        static std::string& path = *new std::string;
        return path;
    }

    void SetUp() override { openFrame(); }
    void TearDown() override { closeFrame(); }

    void openFrame() {
        appSettingsAtStart();
        AppSettings.MainFrame.define(MainFrameTemplate, "Frame", MainWindowProc, 0);
        ASSERT_TRUE(AppSettings.MainFrame.load(GuiApplication::desktop()));
        frame = AppSettings.MainFrame.hwnd;
        pump();
        GuiWindow list;
        ASSERT_TRUE(list.bindChild(AppSettings.SearchPage, StartPathsId, "List Box"));
        if (list.getShort(GuiPropFirstKind) <= 0) list.insertItem(LIT_END, GuiString("+ C:\\"));
    }
    void closeFrame() {
        // Without the wait on close the workers are still running here.
        EXPECT_TRUE(GuiThread::waitServing(
            {&AppSettings.SearchThread, &AppSettings.SelectAllThread, &AppSettings.SelectNoneThread}, ThreadsEndMs));
        pump();
        if (WinIsWindow(0, frame)) WinDestroyWindow(frame);
        pump();
        AppSettings.MainFrame = GuiWindow();
    }

    void pump() {
        QMSG qmsg;
        HAB hab = GuiApplication::instance().anchorBlock();
        while (WinPeekMsg(hab, &qmsg, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &qmsg);
    }
    static void command(const GuiWindow& page, ULONG id) {
        WinSendMsg(page.hwnd, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    }
    static bool ended(const GuiThread& thread) { return GuiThread::waitServing({&thread}, 0); }

    HWND frame = 0;
};

struct Worker {
    const char* name;
    std::function<void()> start;
    GuiThread AppSettingsRecord::*handle;
};

struct CloseWay {
    const char* name;
    std::function<void(HWND frame)> close;
};

TEST_F(CloseDuringSearchTest, EveryWayOfClosingWaitsForEveryWorkerThread) {
    // Each worker's first step is a message sent to this thread; until it
    // is served the worker cannot end, so it is running when the close
    // comes.
    const Worker workers[] = {
        {"search", [] { command(AppSettings.SearchPage, GoId); }, &AppSettingsRecord::SearchThread},
        {"select all", [] { command(AppSettings.ResultsPage, AllId); }, &AppSettingsRecord::SelectAllThread},
        {"select none", [] { command(AppSettings.ResultsPage, NoneId); }, &AppSettingsRecord::SelectNoneThread},
    };
    const CloseWay ways[] = {
        {"close button", [](HWND) { WinSendMsg(AppSettings.MainFrame.hwndClient, WM_CLOSE, 0, 0); }},
        {"quit request", [](HWND f) { EXPECT_TRUE(LONGFROMMR(WinSendMsg(f, WM_GUIQUERYQUIT, 0, 0))); }},
        {"frame destroyed", [](HWND f) { WinDestroyWindow(f); }},
    };
    for (const CloseWay& way : ways) {
        for (const Worker& worker : workers) {
            SCOPED_TRACE(std::string(worker.name) + ", " + way.name);
            worker.start();
            const GuiThread& thread = AppSettings.*worker.handle;
            ASSERT_FALSE(ended(thread)) << "the worker waits on this thread";
            way.close(frame);
            EXPECT_TRUE(ended(thread)) << "the close went on while the worker ran";
            closeFrame();
            openFrame();
        }
    }
}

}  // namespace
