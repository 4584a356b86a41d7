// The Search page loaded from the program's resources into a notebook in
// a frame of its own, as the main window holds it, with drives of a
// temporary tree. Modal boxes and file dialogs that the page opens are
// answered by a message-filter hook.
#ifndef QUILLON_TESTS_SEARCH_PAGE_FIXTURE_H
#define QUILLON_TESTS_SEARCH_PAGE_FIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/AppSettings.h"
#include "app/MainWindow.h"
#include "app/SearchPage.h"
#include "app/StartPaths.h"
#include "gui/controls/GuiControlClass.h"
#include "gui/controls/GuiNotebook.h"
#include "gui/controls/GuiSpinButton.h"
#include "gui/core/GuiApplication.h"
#include "gui/core/GuiErrors.h"

namespace search_test {

namespace fs = std::filesystem;

// Answers for the next modal windows, one per window, in order; a box
// without an answer left is cancelled.
struct ModalScript {
    struct Seen {
        USHORT id;  // message number of a box, or the file dialog's id
    };
    // Used up from the front, so a test lists its answers in the order in which the windows will
    // open.
    std::vector<ULONG> answers;
    std::vector<Seen> seen;
    std::string fileDialogName;  // typed into the file dialog before OK
    // The last window answered. The hook sees many messages per window and would otherwise spend
    // several answers on one box.
    HWND handled = 0;
};

inline std::vector<std::string>& runtimeErrors() {
    // Allocated once and never deleted, so it stays valid for code that runs while the program
    // ends.
    static std::vector<std::string>& errors = *new std::vector<std::string>;
    return errors;
}
inline void recordRuntimeError(const GuiString& text) { runtimeErrors().push_back(text.text() ? text.text() : ""); }

inline ModalScript& modal() {
    static ModalScript& script = *new ModalScript;
    return script;
}

// Called for messages in the modal loops. It returns FALSE on every path, so the message itself
// still goes its normal way.
inline BOOL answerModal(HAB, PQMSG, ULONG filter) {
    if (filter != MSGF_DIALOGBOX) return FALSE;
    HWND active = WinQueryActiveWindow(HWND_DESKTOP);
    ModalScript& script = modal();
    if (!active || active == script.handled || active == AppSettings.MainFrame.hwnd) return FALSE;
    // Message boxes carry their message number as id.
    USHORT id = WinQueryWindowUShort(active, QWS_ID);
    // Ids from 1 to 99 count as message boxes. Any other window, apart from the file dialog, is
    // left open and uses no answer.
    bool messageBox = id > 0 && id < 100;
    if (!messageBox && id != DID_FILE_DIALOG) return FALSE;
    // Marked before anything is done to the window, because more of its messages can pass through
    // here until it has closed.
    script.handled = active;
    script.seen.push_back({id});
    ULONG answer = DID_CANCEL;
    if (!script.answers.empty()) {
        answer = script.answers.front();
        script.answers.erase(script.answers.begin());
    }
    // OK has to go through the file dialog's own button so that the dialog takes over the typed
    // name; dismissing it would skip that. The command is posted, so it runs after the hook has
    // returned. Other answers simply close the window.
    if (id == DID_FILE_DIALOG && answer == DID_OK) {
        WinSetWindowText(WinWindowFromID(active, DID_FILENAME_ED), script.fileDialogName.c_str());
        WinPostMsg(active, WM_COMMAND, MPFROMSHORT(DID_OK_PB), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    } else {
        WinDismissDlg(active, answer);
    }
    return FALSE;
}

// Runs what the windows posted themselves, as the program's dialog loop
// would.
inline void processPosted() {
    // WinPeekMsg doesn't wait, so the loop ends once the queue is empty. Messages posted by a
    // handler along the way are still dispatched in the same call.
    QMSG m;
    HAB hab = GuiApplication::instance().anchorBlock();
    while (WinPeekMsg(hab, &m, NULLHANDLE, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &m);
}

class SearchPageTest : public ::testing::Test {
protected:
    // The framework calls this once for each suite, and several suites derive from this fixture;
    // the static flag limits the set-up to once per program.
    static void SetUpTestSuite() {
        static bool started = false;
        if (started) return;
        started = true;
        // mkdtemp replaces the X characters in place, so this has to be a writable array.
        char pattern[] = "/tmp/quillon-search-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root() = pattern;
        for (const char* d : {"c/OS2/SUB", "c/Temp", "cd", "lan", "f"}) fs::create_directories(root() / d);
        writeFile(root() / "c/OS2/config.sys");
        writeFile(root() / "c/Temp/a.txt");
        // Builds entries of the form "D:=<directory>:CDFS", separated by commas. D: and E: carry a
        // type after the path, CDFS and LAN; C: and F: have none.
        std::string drives = "C:=" + (root() / "c").string() + ",D:=" + (root() / "cd").string() + ":CDFS,E:=" +
                             (root() / "lan").string() + ":LAN,F:=" + (root() / "f").string();
        // Both variables are set before the application connects. The profile file lies in the
        // temporary tree and disappears with it.
        setenv("OS2_DRIVES", drives.c_str(), 1);
        setenv("USER_INI", (root() / "user.ini").c_str(), 1);

        GuiApplication& app = GuiApplication::instance();
        app.initNames("QLN131", "Quillon");
        ASSERT_TRUE(app.connect());
        guiRegisterStandardControlClasses(app.anchorBlock());
        WinRegisterClass(app.anchorBlock(), "SearchTestClient", WinDefWindowProc, 0, 0);
        // The hook goes on the queue of the current thread, so it can be set only after connect
        // has succeeded.
        WinSetHook(app.anchorBlock(), HMQ_CURRENT, HK_MSGFILTER, (PFN)answerModal, 0);
        atexit(removeTree);
        setRuntimeErrorSink(recordRuntimeError);
    }
    // The tree goes when the program ends; suites share it.
    static void removeTree() {
        // With an error code remove_all reports a failure instead of throwing, and an exception
        // out of an exit handler would end the program abnormally.
        std::error_code ignored;
        fs::remove_all(root(), ignored);
    }

    void SetUp() override {
        // Script and error list are shared by all tests, so leftovers are dropped before anything
        // can open a window or report an error.
        modal() = ModalScript();
        runtimeErrors().clear();
        appSettingsAtStart();
        appSettingsReset();
        // The only point where a test class can change settings between the reset and the loading
        // of the page.
        prepareSettings();

        ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER;
        HWND client = 0;
        frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "SearchTestClient", "", 0, 0, 0, &client);
        ASSERT_NE(frame, 0u);
        WinSetWindowPos(frame, 0, 0, 0, 900, 600, SWP_SIZE | SWP_MOVE);
        HWND book = WinCreateWindow(client, "GUINOTEBOOK", "", WS_VISIBLE, 0, 0, 880, 560, client, HWND_TOP,
                                    MainNotebookId, nullptr, nullptr);
        ASSERT_NE(book, 0u);
        GuiWindow& main = AppSettings.MainFrame;
        main.define(MainFrameTemplate, "Frame", nullptr, 0);
        // The frame was created directly, so its handles are entered by hand. bindChild needs them
        // to find the notebook, and the hook uses the frame handle to leave the main window alone.
        main.hwnd = frame;
        main.hwndClient = client;

        AppSettings.SearchPage.define(SearchPageTemplate, "Dialog", SearchPageProc, 0);
        ASSERT_TRUE(AppSettings.SearchPage.load(GuiApplication::desktop()));
        ASSERT_TRUE(notebook.bindChild(main, MainNotebookId, "Notebook"));
        AppSettings.PageIds[0] = GuiNotebook::InsertPage(notebook, 0, &AppSettings.SearchPage,
                                                         BKA_STATUSTEXTON | BKA_MAJOR, BKA_FIRST);
        ASSERT_NE(AppSettings.PageIds[0], 0u);
        // Lets the page finish the work it posted to itself, such as showing its banner, before
        // the test looks at it.
        processPosted();
    }

    void TearDown() override {
        // Errors are only recorded while the page runs and become failures here, so a test with an
        // unexpected one fails even if its own checks pass.
        for (const std::string& e : runtimeErrors()) ADD_FAILURE() << "runtime error: " << e;
        AppSettings.SearchPage.destroy();
        WinDestroyWindow(frame);
        processPosted();
        // Clears the handles of the destroyed frame, so nothing in the global settings refers to
        // it between tests.
        AppSettings.MainFrame = GuiWindow();
        AppSettings.PageIds[0] = 0;
    }

    // Settings to hold before the page is loaded; the drives are the
    // tests' to add.
    virtual void prepareSettings() { AppSettings.AllDrvsOnInit = 0; }

    static fs::path& root() {
        static fs::path& path = *new fs::path;
        return path;
    }
    static void writeFile(const fs::path& path) {
        FILE* f = fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs("x\n", f);
        fclose(f);
    }

    // The id finds the control. The kind matters for calls that need a certain class, such as spin
    // values or list items; the state and position helpers get by with the default.
    GuiWindow control(ULONG id, const char* kind = SearchKindPushButton) { return appSearchControl(id, kind); }
    bool enabled(ULONG id) { return control(id).getInt(GuiPropEnabled) != 0; }
    SHORT check(ULONG id) { return control(id).getShort(SearchPropButtonCheck); }
    LONG spin(ULONG id, ULONG property = SpinPropValue) { return control(id, SearchKindSpinButton).getInt(property); }
    std::string text(ULONG id) {
        GuiString t = control(id).getText(GuiPropText);
        // A GuiString can hold a null pointer, from which a std::string must not be built, so it's
        // turned into an empty one.
        return t.text() ? t.text() : "";
    }
    std::string status() {
        GuiString t = GuiNotebook::QueryStatusText(notebook, AppSettings.PageIds[0]);
        return t.text() ? t.text() : "";
    }
    static std::string string(ULONG id) {
        GuiString t = loadString(id, 0);
        return t.text() ? t.text() : "";
    }
    void click(ULONG id) { WinSendMsg(control(id).hwnd, BM_CLICK, 0, 0); }
    // Sends the page the message that a pushed button would cause, without involving the button,
    // and returns after the page has handled it.
    void command(ULONG id) {
        WinSendMsg(AppSettings.SearchPage.hwnd, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    }
    void typePath(const std::string& path) {
        control(SearchPathEntry, SearchKindEntryField).setText(GuiPropText, GuiString(path.c_str()));
    }
    std::vector<std::string> paths() {
        GuiWindow list = control(SearchPathsList, SearchKindListbox);
        std::vector<std::string> items;
        SHORT count = list.getShort(SearchPropListCount);
        for (SHORT i = 0; i < count; ++i) items.push_back(list.itemText(i).text());
        return items;
    }
    // Puts the item straight into the list box, past the page's entry field and Add button.
    void addItem(const char* item) {
        control(SearchPathsList, SearchKindListbox).insertItem(LIT_SORTASCENDING, GuiString(item));
    }

    HWND frame = 0;
    GuiWindow notebook;
};

}  // namespace search_test

#endif
