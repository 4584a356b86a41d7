// The Preferences page in the program's own main window: the controls as
// a fresh profile sets them, and every click and keystroke reaching
// AppSettings at once.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/AppSettings.h"
#include "app/MainWindow.h"
#include "app/PreferencesPage.h"
#include "app/StoredSettings.h"
#include "gui/core/GuiApplication.h"
#include "gui/core/GuiErrors.h"
#include "gui/core/GuiMessages.h"
#include "win/resources.h"
#include "program_tree.h"

namespace {

namespace fs = std::filesystem;

// The number under which checkOf reads a button's mark through getInt; the tests here see 0 for
// off and 1 for on.
constexpr ULONG CheckState = GuiPropFirstKind;

// What the file dialog does when the page opens it.
struct FileDialogScript {
    // Set by the hook once it starts its answer: the tests read it as proof that the dialog came
    // up, and the hook reads it so as not to answer twice.
    bool opened = false;
    std::string typedName;  // empty: cancel
};
// The object is made on first use and never deleted, so it outlives any hook call. Tests assign a
// fresh FileDialogScript to start over.
FileDialogScript& fileDialog() {
    static FileDialogScript& script = *new FileDialogScript;
    return script;
}

// Runs inside the modal dialog's own message loop. That is how a test that is still waiting in
// WinSendMsg can work the dialog. It returns FALSE on every path, so the message that woke it is
// still handled as usual.
BOOL EXPENTRY answerFileDialog(HAB, PQMSG, ULONG filter) {
    if (filter != MSGF_DIALOGBOX) return FALSE;
    HWND active = WinQueryActiveWindow(HWND_DESKTOP);
    FileDialogScript& script = fileDialog();
    // The hook sees the messages of every dialog on this queue, and some may come before the file
    // dialog is the active window. It waits for the first one that finds that dialog active.
    if (!active || script.opened || WinQueryWindowUShort(active, QWS_ID) != DID_FILE_DIALOG) return FALSE;
    // Set before the answer is given, so that a message arriving while the answer is under way
    // cannot start a second one.
    script.opened = true;
    if (script.typedName.empty()) {
        WinDismissDlg(active, DID_CANCEL);
    } else {
        WinSetWindowText(WinWindowFromID(active, DID_FILENAME_ED), script.typedName.c_str());
        // Posted rather than sent: the dialog takes the OK press from its loop after this hook has
        // returned, with the name already in its field.
        WinPostMsg(active, WM_COMMAND, MPFROMSHORT(DID_OK_PB), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    }
    return FALSE;
}

// The program is connected once for the suite, while each test starts from its own settings and an
// empty profile. SetUp does not load the window; a test calls loadFrame itself, so it can put
// values into the profile first.
class PreferencesPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // An ASSERT inside a helper only leaves the helper. The wrapper carries the failure on, so
        // the suite does not go on with an empty root().
        ASSERT_NO_FATAL_FAILURE(makeProgramTree("prefs", root()));
        fs::create_directories(root() + "/C/TOOLS");
        // Drive C: is mapped to the C folder under root(), so this is the file the Browse test
        // names as C:\TOOLS\MYEDIT.EXE.
        std::ofstream(root() + "/C/TOOLS/MYEDIT.EXE") << "#!/bin/sh\n";
        ASSERT_NO_FATAL_FAILURE(connectProgram(root()));
        // Needs the anchor block of the connected application, hence after connectProgram. The
        // hook stays in place for the whole suite, which is why SetUp renews the script for each
        // test.
        WinSetHook(GuiApplication::instance().anchorBlock(), HMQ_CURRENT, HK_MSGFILTER, (PFN)answerFileDialog, 0);
    }
    static void TearDownTestSuite() { removeProgramTree(root()); }
    static std::string& root() {
        static std::string& path = *new std::string;
        return path;
    }

    void SetUp() override {
        setRuntimeErrorSink([](const GuiString&) {});
        fileDialog() = FileDialogScript{};
        // AppSettings is one global record shared by the tests. It goes back to its starting
        // values before the profile is read, so nothing is left from the test before.
        appSettingsAtStart();
        appLoadSettings();
    }
    void TearDown() override {
        // A test may fail before it has loaded the frame, or the window may be gone already, so
        // only a live window is destroyed.
        if (AppSettings.MainFrame.hwnd && WinIsWindow(0, AppSettings.MainFrame.hwnd)) AppSettings.MainFrame.destroy();
        // A null key removes all keys stored under the program's name. It comes after the window
        // is destroyed, so anything written while closing goes too.
        PrfWriteProfileData(HINI_USERPROFILE, AppProfileName, nullptr, nullptr, 0);
        setRuntimeErrorSink(nullptr);
    }

    void loadFrame() {
        // Drops the handle and state left by the frame of an earlier test before the window is
        // defined anew.
        AppSettings.MainFrame = GuiWindow();
        AppSettings.MainFrame.define(MainFrameTemplate, "Frame", MainWindowProc, 0);
        ASSERT_TRUE(AppSettings.MainFrame.load(GuiApplication::desktop()));
        ASSERT_NE(AppSettings.PreferencesPage.hwnd, 0u);
        // Handles whatever was posted during loading until the queue is empty, so the checks see
        // the page after that work is done.
        QMSG qmsg;
        HAB hab = GuiApplication::instance().anchorBlock();
        while (WinPeekMsg(hab, &qmsg, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &qmsg);
    }
    HWND control(ULONG id) { return WinWindowFromID(AppSettings.PreferencesPage.hwnd, (USHORT)id); }
    HWND searchControl(ULONG id) { return WinWindowFromID(AppSettings.SearchPage.hwnd, (USHORT)id); }
    // The GuiWindow is only a passing wrapper bound to the existing control; the mark itself is
    // read from the window.
    LONG checkOf(ULONG id) {
        GuiWindow box;
        box.bindChild(AppSettings.PreferencesPage, id, "Check Box");
        return box.getInt(CheckState);
    }
    std::string textOf(HWND hwnd) {
        char text[300] = "";
        WinQueryWindowText(hwnd, sizeof text, text);
        return text;
    }
    // Sent, not posted: the tests read AppSettings right after the click, so the page must have
    // dealt with it when this returns.
    void click(ULONG id) { WinSendMsg(control(id), BM_CLICK, 0, 0); }
    LONG spin(ULONG id, ULONG property) {
        GuiWindow s;
        s.bindChild(AppSettings.SearchPage, id, "Spin Button");
        return s.getInt(property);
    }
};

TEST_F(PreferencesPageTest, FreshProfileShowsTheDefaults) {
    loadFrame();
    struct Check {
        ULONG id;
        LONG state;
    };
    // Of the priority buttons 3070 to 3072 only 3071 is marked, and of the date buttons 3074 and
    // 3075 only 3074.
    const Check checks[] = {
        {3077, 0}, {3056, 1}, {3057, 0}, {3058, 1}, {3062, 0}, {3065, 0}, {3068, 0},
        {3070, 0}, {3071, 1}, {3072, 0}, {3074, 1}, {3075, 0},
    };
    for (const Check& c : checks) EXPECT_EQ(checkOf(c.id), c.state) << c.id;
    EXPECT_EQ(textOf(control(3060)), "E.EXE");
    EXPECT_EQ(textOf(control(3064)), "");
    EXPECT_EQ(textOf(control(3067)), "");
    // Both per-file boxes start disabled because 3062, which gates them, starts unmarked.
    EXPECT_FALSE(WinIsWindowEnabled(control(3065)));
    EXPECT_FALSE(WinIsWindowEnabled(control(3068)));
    // Texts come from the string table, not the template.
    EXPECT_EQ(textOf(control(3055)), "Program Start Parameters");
    EXPECT_EQ(textOf(control(3069)), "Search Thread Priority:");
    EXPECT_EQ(textOf(control(3074)), "~DD/MM/YY");
    EXPECT_EQ(textOf(control(3075)), "~MM/DD/YY");
}

TEST_F(PreferencesPageTest, CheckBoxesWriteTheirFlagsAtOnce) {
    loadFrame();
    struct Box {
        ULONG id;
        // A pointer to member lets one loop look up each box's own flag in the global record.
        AppFlag AppSettingsRecord::*flag;
    };
    const Box boxes[] = {
        {3077, &AppSettingsRecord::DontAskMe},     {3056, &AppSettingsRecord::AllDrvsOnInit},
        {3057, &AppSettingsRecord::SkipCDDrvs},    {3058, &AppSettingsRecord::SkipNetDrvs},
        {3062, &AppSettingsRecord::EditorMultiFile},
    };
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.id);
        // Two clicks go there and back, whatever the default: 3056 starts at 1, goes to 0 and
        // returns to 1.
        AppFlag before = AppSettings.*b.flag;
        click(b.id);
        EXPECT_EQ(AppSettings.*b.flag, before ? 0 : 1);
        click(b.id);
        EXPECT_EQ(AppSettings.*b.flag, before);
    }
}

TEST_F(PreferencesPageTest, MultipleFilesGatesThePerFileBoxesAndKeepsTheirMarks) {
    loadFrame();
    click(3062);
    ASSERT_EQ(AppSettings.EditorMultiFile, 1);
    EXPECT_TRUE(WinIsWindowEnabled(control(3065)));
    EXPECT_TRUE(WinIsWindowEnabled(control(3068)));
    click(3065);
    click(3068);
    EXPECT_EQ(AppSettings.EditorPrefixPerFile, 1);
    EXPECT_EQ(AppSettings.EditorSuffixPerFile, 1);

    // Closing the gate disables the two boxes but must clear neither their marks nor their flags,
    // so the user's choice is still there when it opens again.
    click(3062);
    EXPECT_EQ(AppSettings.EditorMultiFile, 0);
    EXPECT_FALSE(WinIsWindowEnabled(control(3065)));
    EXPECT_FALSE(WinIsWindowEnabled(control(3068)));
    EXPECT_EQ(checkOf(3065), 1);
    EXPECT_EQ(checkOf(3068), 1);
    EXPECT_EQ(AppSettings.EditorPrefixPerFile, 1);
    EXPECT_EQ(AppSettings.EditorSuffixPerFile, 1);
}

TEST_F(PreferencesPageTest, EntryFieldsWriteTheirWholeText) {
    loadFrame();
    struct Field {
        ULONG id;
        GuiString AppSettingsRecord::*text;
        const char* typed;
    };
    // 3060 comes twice: the last row empties the field that the first one filled, so clearing a
    // text must reach the record as well.
    const Field fields[] = {
        {3060, &AppSettingsRecord::Editor, "C:\\TOOLS\\MYEDIT.EXE"},
        {3064, &AppSettingsRecord::EditorPrefix, "/r \"quoted\""},
        {3067, &AppSettingsRecord::EditorSuffix, "-n"},
        {3060, &AppSettingsRecord::Editor, ""},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.id);
        WinSetWindowText(control(f.id), f.typed);
        // An emptied field has to be stored as an empty string, not as null; the comparison below
        // also needs a real pointer.
        ASSERT_FALSE((AppSettings.*f.text).isNull());
        EXPECT_STREQ((AppSettings.*f.text).text(), f.typed);
    }
}

TEST_F(PreferencesPageTest, PriorityButtonsSetPriorityAndItsClass) {
    loadFrame();
    struct Priority {
        ULONG id;
        SHORT priority;
        ULONG priorityClass;
    };
    // 3071 comes last because it is marked from the start. In this order each click moves the mark
    // to another button.
    const Priority buttons[] = {
        {3070, 0, PRTYC_IDLETIME}, {3072, 2, PRTYC_TIMECRITICAL}, {3071, 1, PRTYC_REGULAR}};
    for (const Priority& p : buttons) {
        SCOPED_TRACE(p.id);
        click(p.id);
        EXPECT_EQ(AppSettings.ThreadPriority, p.priority);
        EXPECT_EQ(AppSettings.PriorityClass, p.priorityClass);
        EXPECT_EQ(checkOf(p.id), 1);
    }
    appEnablePriorityControls(false);
    for (const Priority& p : buttons) EXPECT_FALSE(WinIsWindowEnabled(control(p.id))) << p.id;
    appEnablePriorityControls(true);
    for (const Priority& p : buttons) EXPECT_TRUE(WinIsWindowEnabled(control(p.id))) << p.id;
}

TEST_F(PreferencesPageTest, StoredPriorityOutOfRangeChecksNoButton) {
    SHORT seven = 7;
    PrfWriteProfileData(HINI_USERPROFILE, AppProfileName, "ThreadPriority", &seven, sizeof seven);
    // SetUp has already read the profile while it was empty. It is read again to pick up the 7,
    // and before loadFrame, since the page takes its marks from the record.
    appLoadSettings();
    loadFrame();
    EXPECT_EQ(AppSettings.PriorityClass, PRTYC_REGULAR);
    for (ULONG id : {3070, 3071, 3072}) EXPECT_EQ(checkOf(id), 0) << id;
}

TEST_F(PreferencesPageTest, DateStyleSwapsTheSearchPageDateSpins) {
    loadFrame();
    ASSERT_NE(searchControl(3007), 0u);
    GuiWindow first, second;
    first.bindChild(AppSettings.SearchPage, 3007, "Spin Button");
    second.bindChild(AppSettings.SearchPage, 3009, "Spin Button");
    // The two spins start with 25 and 12 in property 19. After the click on 3075, 3007 holds 12
    // and 3009 holds 25, and their values of property 17 are 12 and 31; clicking 3074 changes both
    // pairs back.
    first.setInt(19, 25);
    second.setInt(19, 12);

    click(3075);
    EXPECT_EQ(AppSettings.DateStyle, 1);
    EXPECT_EQ(spin(3007, 16), 1);
    EXPECT_EQ(spin(3007, 17), 12);
    EXPECT_EQ(spin(3007, 19), 12);
    EXPECT_EQ(spin(3009, 16), 1);
    EXPECT_EQ(spin(3009, 17), 31);
    EXPECT_EQ(spin(3009, 19), 25);

    click(3074);
    EXPECT_EQ(AppSettings.DateStyle, 0);
    EXPECT_EQ(spin(3007, 17), 31);
    EXPECT_EQ(spin(3007, 19), 25);
    EXPECT_EQ(spin(3009, 17), 12);
    EXPECT_EQ(spin(3009, 19), 12);
}

TEST_F(PreferencesPageTest, BrowseTakesTheChosenFileAndCancelKeepsTheEditor) {
    loadFrame();
    WinSetWindowText(control(3060), "OLD.EXE");
    // The same message a press of the Browse button sends. It returns only when the file dialog
    // has closed; the script from SetUp has no name, so the hook cancels.
    WinSendMsg(AppSettings.PreferencesPage.hwnd, WM_COMMAND, MPFROMSHORT(3061), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    EXPECT_TRUE(fileDialog().opened);
    EXPECT_STREQ(AppSettings.Editor.text(), "OLD.EXE");
    EXPECT_EQ(textOf(control(3060)), "OLD.EXE");

    // A new script also puts opened back to false, without which the hook would leave the second
    // dialog unanswered.
    fileDialog() = FileDialogScript{false, "C:\\TOOLS\\MYEDIT.EXE"};
    WinSendMsg(AppSettings.PreferencesPage.hwnd, WM_COMMAND, MPFROMSHORT(3061), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    EXPECT_TRUE(fileDialog().opened);
    EXPECT_STREQ(AppSettings.Editor.text(), "C:\\TOOLS\\MYEDIT.EXE");
    EXPECT_EQ(textOf(control(3060)), "C:\\TOOLS\\MYEDIT.EXE");
}

}  // namespace

// Every entry field of every dialog template takes as many typed
// characters as its control data allows, with no page setting it.
namespace {

struct TemplateField {
    ULONG dialog;
    USHORT id;
    USHORT limit;
};

void collectEntryFields(ULONG dialog, const pm::res::DialogItem& item, std::vector<TemplateField>& out) {
    bool entryField = item.className == "GUIENTRYFIELD" || item.className == WC_ENTRYFIELD;
    // The limit is the second 16-bit word of the control data, low byte first: bytes 0x04 and 0x01
    // give 0x04 | 0x01 << 8 = 260. Shorter data has no such word, and the field is left out.
    if (entryField && item.ctlData.size() >= 4)
        out.push_back({dialog, item.id, USHORT(item.ctlData[2] | item.ctlData[3] << 8)});
    for (const pm::res::DialogItem& child : item.children) collectEntryFields(dialog, child, out);
}

}  // namespace

TEST_F(PreferencesPageTest, EveryTemplateEntryFieldTakesItsTemplatesLimit) {
    std::vector<TemplateField> fields;
    for (ULONG dialog = 1; dialog < 0x10000; ++dialog) {
        const uint8_t* data = nullptr;
        size_t size = 0;
        if (!pm::res::findResource(pm::res::RT_DIALOG, dialog, data, size)) continue;
        pm::res::DialogTemplate parsed;
        ASSERT_TRUE(pm::res::parseDialogTemplate(data, size, parsed)) << dialog;
        collectEntryFields(dialog, parsed.root, fields);
    }
    ASSERT_FALSE(fields.empty());
    for (const TemplateField& f : fields) {
        SCOPED_TRACE(testing::Message() << "template " << f.dialog << ", field " << f.id);
        // Loaded with the default dialog procedure, so no page code runs and the limit can come
        // only from the template.
        HWND dialog = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, f.dialog, nullptr);
        ASSERT_NE(dialog, 0u);
        HWND field = WinWindowFromID(dialog, f.id);
        ASSERT_NE(field, 0u);
        WinSetWindowText(field, "");
        // Types ten characters more than allowed: with a limit of 32, 42 are sent and 32 must
        // remain.
        for (int i = 0; i < f.limit + 10; ++i)
            WinSendMsg(field, WM_CHAR, MPFROMSH2CH(KC_CHAR, 1, 0), MPFROM2SHORT('x', 0));
        EXPECT_EQ(textOf(field).size(), f.limit);
        WinDestroyWindow(dialog);
    }
}
