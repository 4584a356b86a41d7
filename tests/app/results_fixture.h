// The program in-process on the headless display: drive X: is a fresh
// temporary tree, the main frame is loaded with its three pages, and a
// search is pressed and waited for through the real message path.
#ifndef QUILLON_TESTS_APP_RESULTS_FIXTURE_H
#define QUILLON_TESTS_APP_RESULTS_FIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/AppSettings.h"
#include "app/MainWindow.h"
#include "app/ResultRecord.h"
#include "app/ResultsPage.h"
#include "app/SearchPage.h"
#include "app/SearchThread.h"
#include "app/StoredSettings.h"
#include "gui/controls/GuiContainer.h"
#include "gui/controls/GuiControlClass.h"
#include "gui/controls/GuiNotebook.h"
#include "gui/core/GuiApplication.h"
#include "gui/core/GuiErrors.h"
#include "gui/core/GuiMessages.h"

namespace results_test {

namespace fs = std::filesystem;

// Declared ahead because the exit handler set up in World's constructor calls world().
struct World;
inline World& world();

// Made before the first platform call, so the drive table sees it; never
// destroyed, so it outlives the program's own statics, and its folders go
// when the process exits.
struct World {
    std::string root;  // drive X:
    // Serves as drive C: and holds the user profile, so that a run does not touch the real one.
    std::string profileDir;
    World() {
        // mkdtemp writes the chosen name over the X's, so the template has to be a writable array
        // and not a string literal.
        char tree[] = "/tmp/quillon-results-XXXXXX";
        root = mkdtemp(tree);
        char profile[] = "/tmp/quillon-results-ini-XXXXXX";
        profileDir = mkdtemp(profile);
        setenv("OS2_DRIVES", ("C:=" + profileDir + ",X:=" + root).c_str(), 1);
        setenv("USER_INI", (profileDir + "/os2user.ini").c_str(), 1);
        setenv("PM_DISPLAY", "headless", 1);
        // The handler runs at exit, when the static in world() is long set. Calling world()
        // directly in this constructor would enter that static's initialisation a second time.
        std::atexit([] { world().removeFolders(); });
    }
    void removeFolders() const {
        // With an error code remove_all reports file system errors without throwing, which matters
        // because an exception leaving an exit handler ends the program.
        std::error_code ignored;
        fs::remove_all(root, ignored);
        fs::remove_all(profileDir, ignored);
    }
    std::string host(const std::string& relative) const { return root + "/" + relative; }
    void file(const std::string& relative, const std::string& content = "x") const {
        // Parent folders are made on the way, so "Sub/aa.txt" needs no dir() call first. An
        // existing file is overwritten.
        fs::create_directories(fs::path(host(relative)).parent_path());
        std::ofstream(host(relative)) << content;
    }
    void dir(const std::string& relative) const { fs::create_directories(host(relative)); }
    void clear() const {
        // Removes what is in the root but not the root itself, because drive X: is mapped to that
        // folder.
        for (const auto& entry : fs::directory_iterator(root)) fs::remove_all(entry.path());
    }
};

inline World& world() {
    static World& w = *new World;
    return w;
}
// Forces World to be built during static initialisation, before main; as an inline variable it is
// one object however many sources include this header.
[[maybe_unused]] inline World& worldAtStart = world();

inline std::vector<std::string>* runtimeErrors() {
    // Allocated and never freed, so the error sink can still add to it while other statics are
    // being destroyed.
    static auto* errors = new std::vector<std::string>;
    return errors;
}

// The program's start-up, without the modal loop.
inline void startProgram() {
    // Each test suite calls this, but the program starts once per process. The flag is set before
    // the work, so a failed start is not tried again; SetUp then fails on the missing page
    // windows.
    static bool started = false;
    if (started) return;
    started = true;
    // A null text is stored as an empty string, so the error still counts in TearDown.
    setRuntimeErrorSink([](const GuiString& text) { runtimeErrors()->push_back(text.text() ? text.text() : ""); });
    GuiApplication& app = GuiApplication::instance();
    app.initNames("QLN131", "Quillon");
    app.connect();
    appSettingsAtStart();
    guiRegisterStandardControlClasses(app.anchorBlock());
    WinRegisterClass(app.anchorBlock(), MainClientClass, MainWindowProc, CS_SIZEREDRAW | CS_MOVENOTIFY, 0);
    appLoadSettings();
    // Set after the settings are loaded and before the frame is, so that a loaded value cannot
    // replace it.
    AppSettings.AllDrvsOnInit = 0;
    GuiWindow& frame = AppSettings.MainFrame;
    frame.define(MainFrameTemplate, "Frame", MainWindowProc, 0);
    ASSERT_TRUE(frame.load(GuiApplication::desktop()));
    app.setMainWindow(frame.hwnd);
    WinShowWindow(frame.hwnd, TRUE);
}

// Serves this thread's queue (sent messages too, while it waits) until
// `done` holds; a timer wakes the wait so `done` is looked at often. Fails
// after a generous deadline.
inline bool pumpUntil(const std::function<bool()>& done, int seconds = 60) {
    HAB hab = GuiApplication::instance().anchorBlock();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // Without the timer WinWaitMsg could sleep on an empty queue, and neither `done` nor the
    // deadline would be looked at.
    ULONG timer = WinStartTimer(hab, 0, 0, 5);
    bool ok = true;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            ok = false;
            break;
        }
        // One message per pass, so `done` is tested again after each; messages left when it holds
        // stay in the queue.
        QMSG msg;
        if (WinPeekMsg(hab, &msg, 0, 0, 0, PM_REMOVE))
            WinDispatchMsg(hab, &msg);
        else
            WinWaitMsg(hab, 0, 0);
    }
    WinStopTimer(hab, 0, timer);
    return ok;
}

// Does not wait: it returns once the queue is empty, having also served messages posted by the
// handlers it ran.
inline void pumpPending() {
    HAB hab = GuiApplication::instance().anchorBlock();
    QMSG msg;
    while (WinPeekMsg(hab, &msg, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &msg);
}

inline GuiWindow control(const GuiWindow& page, ULONG id, const char* kind) {
    GuiWindow c;
    c.bindChild(page, id, kind);
    return c;
}

inline GuiWindow startPathsList() { return control(AppSettings.SearchPage, StartPathsListId, "List Box"); }

inline void setStartPaths(const std::vector<std::string>& items) {
    GuiWindow list = startPathsList();
    // The old items go first, so the list ends up with exactly `items`, in the given order.
    WinSendMsg(list.hwnd, LM_DELETEALL, 0, 0);
    for (const std::string& item : items) list.insertItem(LIT_END, GuiString(item.c_str()));
}

inline GuiWindow notebook() { return control(AppSettings.MainFrame, MainNotebookId, "Notebook"); }

inline std::string pageStatus(int page) {
    GuiString text = GuiNotebook::QueryStatusText(notebook(), AppSettings.PageIds[page]);
    return text.text() ? text.text() : "";
}

inline std::string stringText(ULONG id) {
    GuiString text = loadString(id, 0);
    return text.text() ? text.text() : "";
}

// Gives a page id, while turnTo takes an index; compare it with AppSettings.PageIds[page].
inline ULONG topPage() { return (ULONG)notebook().getInt(NotebookPropTopPage); }

inline void turnTo(int page) { notebook().setInt(NotebookPropTopPage, (LONG)AppSettings.PageIds[page]); }

// Runs `action` on this thread inside the search thread's insertion of
// its n-th record, while that thread waits for the answer: what the test
// does there happens at an exact point of the search.
class InsertionHook {
public:
    InsertionHook(int n, std::function<void()> action) {
        // The state is shared by all hooks, since a window procedure gets no pointer to the
        // object. Only one hook may therefore exist at a time.
        state().at = n;
        state().seen = 0;
        state().action = std::move(action);
        HWND cnr = appResultsContainer().hwnd;
        state().previous = WinSubclassWindow(cnr, proc);
        hwnd_ = cnr;
    }
    // Puts back the procedure saved at the start, so the container must still exist when the hook
    // goes.
    ~InsertionHook() { WinSubclassWindow(hwnd_, state().previous); }

private:
    struct State {
        int at = 0, seen = 0;
        std::function<void()> action;
        PFNWP previous = nullptr;
    };
    static State& state() {
        static State& s = *new State;
        return s;
    }
    static MRESULT EXPENTRY proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
        MRESULT result = state().previous(hwnd, msg, mp1, mp2);
        // The former procedure has already run, so the action finds the record inserted. Counting
        // starts at 1: with n = 3 the third CM_INSERTRECORD fires it, and later ones do not.
        if (msg == CM_INSERTRECORD && ++state().seen == state().at) state().action();
        return result;
    }
    HWND hwnd_;
};

// Go, then wait for the end message to have been handled.
inline bool runSearch() {
    appSearchGo();
    // The search thread's insertions are answered by this thread, so it has to serve messages
    // while it waits; just blocking would stall both. False means the deadline passed.
    return pumpUntil([] { return !appSearchAwaitingEnd(); });
}

struct Row {
    std::string name, date, time, attributes, eaSize, size, fullPath;
};

inline std::string text(const GuiString& s) { return s.text() ? s.text() : ""; }

inline std::vector<PRECORDCORE> records() {
    std::vector<PRECORDCORE> out;
    GuiWindow cnr = appResultsContainer();
    // Follows the container's own order, so the result shows the effect of a sort. Fetch the
    // pointers again after a new search.
    for (PRECORDCORE r = GuiContainer::QueryRecord(cnr, nullptr, CMA_FIRST); r;
         r = GuiContainer::QueryRecord(cnr, r, CMA_NEXT))
        out.push_back(r);
    return out;
}

inline Row rowOf(PRECORDCORE r) {
    GuiWindow cnr = appResultsContainer();
    Row row;
    row.name = text(GuiContainer::QueryString(cnr, r, appResultColumn(ResultColName)));
    CDATE d = GuiContainer::QueryDate(cnr, r, appResultColumn(ResultColDate));
    CTIME t = GuiContainer::QueryTime(cnr, r, appResultColumn(ResultColTime));
    char buf[32];
    // Zero padding makes the text order the time order: "2021-06-02" sorts before "2021-06-10",
    // which "2021-6-2" would not.
    snprintf(buf, sizeof buf, "%04u-%02u-%02u", d.year, d.month, d.day);
    row.date = buf;
    snprintf(buf, sizeof buf, "%02u:%02u:%02u", t.hours, t.minutes, t.seconds);
    row.time = buf;
    row.attributes = text(GuiContainer::QueryString(cnr, r, appResultColumn(ResultColAttributes)));
    row.eaSize = text(GuiContainer::QueryString(cnr, r, appResultColumn(ResultColEaSize)));
    row.size = text(GuiContainer::QueryString(cnr, r, appResultColumn(ResultColSize)));
    row.fullPath = text(GuiContainer::QueryString(cnr, r, appResultColumn(ResultColFullPath)));
    return row;
}

inline std::vector<std::string> fullPaths() {
    std::vector<std::string> out;
    for (PRECORDCORE r : records()) out.push_back(rowOf(r).fullPath);
    return out;
}

inline std::string lower(std::string s) {
    // tolower is undefined for negative values other than EOF, so bytes above 127 are passed as
    // unsigned char.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)tolower(c); });
    return s;
}

// What the search must list under one directory for "*.*", made from
// the host tree by another road: the normal files, then the hidden ones,
// then each visible subdirectory's list, names in case-blind order.
inline void expectedListing(const std::string& hostDir, const std::string& os2Dir, bool subdirs,
                            std::vector<std::string>& out) {
    std::vector<std::string> normal, hidden, dirs;
    for (const auto& entry : fs::directory_iterator(hostDir)) {
        std::string name = entry.path().filename().string();
        // is_directory follows links, so a link to a folder needs the second test and is listed
        // like a file. A real folder with a leading dot is left out with everything in it.
        if (entry.is_directory() && !entry.is_symlink()) {
            if (name[0] != '.') dirs.push_back(name);
        } else {
            (name[0] == '.' ? hidden : normal).push_back(name);
        }
    }
    auto byName = [](const std::string& a, const std::string& b) { return lower(a) < lower(b); };
    std::sort(normal.begin(), normal.end(), byName);
    std::sort(hidden.begin(), hidden.end(), byName);
    std::sort(dirs.begin(), dirs.end(), byName);
    for (const auto& n : normal) out.push_back(os2Dir + n);
    for (const auto& n : hidden) out.push_back(os2Dir + n);
    if (!subdirs) return;
    for (const auto& d : dirs) expectedListing(hostDir + "/" + d, os2Dir + d + "\\", true, out);
}

class ProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { startProgram(); }
    void SetUp() override {
        ASSERT_TRUE(AppSettings.SearchPage.hwnd && AppSettings.ResultsPage.hwnd);
        // Checked before the tree is emptied, as a search still running would be walking it.
        ASSERT_FALSE(appSearchAwaitingEnd());
        world().clear();
        runtimeErrors()->clear();
        turnTo(0);
    }
    void TearDown() override {
        // The search must have ended and the threads be finished before the errors are read, or a
        // late error would be charged to the next test.
        ASSERT_TRUE(pumpUntil([] { return !appSearchAwaitingEnd(); }));
        for (GuiThread* t : {&AppSettings.SearchThread, &AppSettings.SelectAllThread, &AppSettings.SelectNoneThread})
            if (t->record()) t->wait();
        // The message after << is evaluated only on failure, so front() is not called on an empty
        // list.
        EXPECT_TRUE(runtimeErrors()->empty()) << runtimeErrors()->front();
    }
};

}  // namespace results_test

#endif
