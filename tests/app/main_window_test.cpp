// The main frame from the program's own templates: the notebook and its
// three pages, the notebook following the frame's size, the frame's
// stored position, closing, and the About dialog.
#include <algorithm>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/AppSettings.h"
#include "app/MainWindow.h"
#include "app/StoredSettings.h"
#include "gui/controls/GuiNotebook.h"
#include "gui/core/GuiApplication.h"
#include "gui/core/GuiErrors.h"
#include "gui/core/GuiMessages.h"
#include "program_tree.h"

namespace {

namespace fs = std::filesystem;

// The vector is allocated once and never deleted, so no destructor runs at exit while something
// might still report an error.
std::vector<std::string>& errors() {
    static std::vector<std::string>& list = *new std::vector<std::string>;
    return list;
}
// Keeps the text of every reported error in order, so a test can carry on and look at the list
// afterwards.
void recordError(const GuiString& text) { errors().push_back(text.text()); }

// All tests share one program tree and the global AppSettings, so the per-test state is reset by
// hand: SetUp drops the stored frame position and reloads the settings, and TearDown destroys a
// frame that is still open.
class MainWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A fatal failure inside a helper only returns from that helper. The macro makes it end
        // the set-up too, so connectProgram does not run on a tree that could not be made.
        ASSERT_NO_FATAL_FAILURE(makeProgramTree("main", root()));
        ASSERT_NO_FATAL_FAILURE(connectProgram(root()));
    }
    static void TearDownTestSuite() { removeProgramTree(root()); }
    static std::string& root() {
        static std::string& path = *new std::string;
        return path;
    }

    void SetUp() override {
        errors().clear();
        setRuntimeErrorSink(recordError);
        // A null value with length 0 deletes the key, so a position stored by the previous test's
        // frame cannot decide where this one opens.
        PrfWriteProfileData(HINI_USERPROFILE, AppProfileName, KeyMainWindow, nullptr, 0);
        appSettingsAtStart();
        appLoadSettings();
    }
    void TearDown() override {
        // Some tests destroy the frame themselves, which can leave an old handle in the object,
        // hence the WinIsWindow check. The error sink is removed only afterwards, so errors raised
        // while destroying still reach the list.
        if (AppSettings.MainFrame.hwnd && WinIsWindow(0, AppSettings.MainFrame.hwnd)) AppSettings.MainFrame.destroy();
        setRuntimeErrorSink(nullptr);
    }

    // May run more than once in a test, to imitate a later start of the program. The fresh
    // GuiWindow drops the handle of the earlier frame, so destroy the old frame before calling
    // this again.
    void loadFrame() {
        AppSettings.MainFrame = GuiWindow();
        AppSettings.MainFrame.define(MainFrameTemplate, "Frame", MainWindowProc, 0);
        ASSERT_TRUE(AppSettings.MainFrame.load(GuiApplication::desktop()));
        ASSERT_TRUE(book.bindChild(AppSettings.MainFrame, MainNotebookId, "Notebook"));
        pump();
    }
    // What loading left in the queue, before a test posts its own.
    void pump() {
        // The zero window and message filters accept everything, and WinPeekMsg returns at once on
        // an empty queue, so the loop ends instead of waiting.
        QMSG qmsg;
        HAB hab = GuiApplication::instance().anchorBlock();
        while (WinPeekMsg(hab, &qmsg, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &qmsg);
    }
    SWP framePos() {
        SWP swp{};
        WinQueryWindowPos(AppSettings.MainFrame.hwnd, &swp);
        return swp;
    }
    // The notebook as wide as the frame and as high as its client area.
    void expectNotebookFillsFrame() {
        // With TRUE, WinCalcFrameRect turns the frame's rectangle into that of its client area.
        // Only the height is taken from it; the width is compared with the whole frame's.
        SWP frame = framePos(), notebook{};
        WinQueryWindowPos(book.hwnd, &notebook);
        RECTL client{0, 0, frame.cx, frame.cy};
        WinCalcFrameRect(AppSettings.MainFrame.hwnd, &client, TRUE);
        EXPECT_EQ(notebook.cx, frame.cx);
        EXPECT_EQ(notebook.cy, client.yTop - client.yBottom);
    }

    GuiWindow book;
};

TEST_F(MainWindowTest, NotebookHoldsTheThreePagesInOrderWithTheirTabs) {
    loadFrame();
    char title[64] = "";
    WinQueryWindowText(AppSettings.MainFrame.hwnd, sizeof title, title);
    EXPECT_STREQ(title, "Quillon 1.31");

    struct Expected {
        GuiWindow* page;
        ULONG templateId;
        const char* tab;
    };
    const Expected pages[] = {
        {&AppSettings.SearchPage, 3002, "~Search"},
        {&AppSettings.ResultsPage, 3048, "~Results"},
        {&AppSettings.PreferencesPage, 3054, "~Preferences"},
    };
    EXPECT_EQ(GuiNotebook::QueryPageCount(book, 0, BKA_END), 3u);
    // Walks the pages by id: BKA_FIRST starts the chain and BKA_NEXT moves on from the id just
    // checked. After the third page the id must be 0.
    ULONG id = GuiNotebook::QueryPageId(book, 0, BKA_FIRST, 0);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(pages[i].tab);
        ASSERT_NE(id, 0u);
        EXPECT_EQ(AppSettings.PageIds[i], id);
        // The addresses are compared, so the notebook must hand back the very object in
        // AppSettings and not an equal copy.
        EXPECT_EQ(&GuiNotebook::QueryPageData(book, id), pages[i].page);
        EXPECT_EQ(pages[i].page->id, pages[i].templateId);
        EXPECT_STREQ(pages[i].page->kind, "Dialog");
        EXPECT_NE(pages[i].page->hwnd, 0u);
        EXPECT_EQ(WinQueryWindow(pages[i].page->hwnd, QW_PARENT), book.hwnd);
        EXPECT_STREQ(GuiNotebook::QueryTabText(book, id).text(), pages[i].tab);
        // Tested for equality, so an extra style bit fails as well as a missing one.
        EXPECT_EQ(GuiNotebook::QueryPageStyle(book, id), BKA_STATUSTEXTON | BKA_MAJOR | BKA_AUTOPAGESIZE);
        id = GuiNotebook::QueryPageId(book, id, BKA_NEXT, 0);
    }
    EXPECT_EQ(id, 0u) << "no fourth page";
}

TEST_F(MainWindowTest, ClientAnswersForTheFrameObject) {
    loadFrame();
    GuiWindow asked;
    // The message is sent, not posted, so the reply is already in the local object when the call
    // returns.
    WinSendMsg(AppSettings.MainFrame.hwndClient, WM_GUIGETWINDOW, 0, MPFROMP(&asked));
    EXPECT_EQ(asked.hwnd, AppSettings.MainFrame.hwnd);
    EXPECT_EQ(asked.id, MainFrameTemplate);
    EXPECT_STREQ(asked.kind, "Frame");
    EXPECT_EQ(LONGFROMMR(WinSendMsg(AppSettings.MainFrame.hwndClient, WM_GUIQUERYHELPLIB, 0, 0)), 1);
}

TEST_F(MainWindowTest, NotebookFollowsTheFrameSize) {
    loadFrame();
    expectNotebookFillsFrame();
    struct Size {
        LONG cx, cy;
    };
    // The sizes shrink both sides, then widen the frame while keeping it low. With SWP_SIZE alone
    // the zero position is ignored, and no messages are pumped before the check, so the notebook
    // must have followed by the time WinSetWindowPos returns.
    for (Size size : {Size{700, 500}, Size{320, 240}, Size{1000, 300}}) {
        SCOPED_TRACE(std::to_string(size.cx) + "x" + std::to_string(size.cy));
        WinSetWindowPos(AppSettings.MainFrame.hwnd, 0, 0, 0, size.cx, size.cy, SWP_SIZE);
        EXPECT_EQ(framePos().cx, size.cx);
        expectNotebookFillsFrame();
    }
}

TEST_F(MainWindowTest, FrameOpensAtTheTemplatePositionThenWhereItWasClosed) {
    loadFrame();
    // The first point is the template's origin and the second its size, both in dialog units. With
    // an average character 8 pels wide and 16 high they would become 148,40 and 590,348.
    POINTL corners[2] = {{74, 20}, {295, 174}};
    WinMapDlgPoints(HWND_DESKTOP, corners, 2, TRUE);
    // The template's place, grown downwards until every page fits whole.
    SWP first = framePos();
    EXPECT_EQ(first.x, corners[0].x);
    EXPECT_GE(first.cx, corners[1].x);
    EXPECT_GE(first.cy, corners[1].y);
    // Window coordinates start at the bottom, so growing downwards keeps the top edge and lowers
    // y, until y reaches 0. With a template top of 40 + 348 = 388, a height of 360 gives y 28,
    // while a height of 400 gives y 0 and a top of 400.
    EXPECT_EQ(first.y + first.cy, std::max(corners[0].y + corners[1].y, LONG(first.cy)));
    const struct {
        HWND page;
        POINTL templateSize;
    } pages[] = {{AppSettings.SearchPage.hwnd, {295, 134}},
                 {AppSettings.ResultsPage.hwnd, {295, 134}},
                 {AppSettings.PreferencesPage.hwnd, {295, 148}}};
    for (const auto& p : pages) {
        POINTL size = p.templateSize;
        WinMapDlgPoints(HWND_DESKTOP, &size, 1, TRUE);
        SWP shown{};
        WinQueryWindowPos(p.page, &shown);
        EXPECT_GE(shown.cx, size.x);
        EXPECT_GE(shown.cy, size.y);
    }

    // Moved before the destroy, because the position the frame has when it is destroyed is the one
    // expected back.
    WinSetWindowPos(AppSettings.MainFrame.hwnd, 0, 40, 50, 600, 420, SWP_MOVE | SWP_SIZE);
    AppSettings.MainFrame.destroy();
    EXPECT_EQ(AppSettings.DragNames[0], nullptr) << "the drag name blocks go with the window";

    appLoadSettings();
    loadFrame();
    SWP second = framePos();
    EXPECT_EQ(second.x, 40);
    EXPECT_EQ(second.y, 50);
    EXPECT_EQ(second.cx, 600);
    EXPECT_EQ(second.cy, 420);
    expectNotebookFillsFrame();
}

// A position stored at a smaller font resolution holds fewer pels than
// the pages need now: the frame grows to what a first start gives, from
// the stored top left corner (also the size a maximised frame goes back
// to), and the record keeps its form.
TEST_F(MainWindowTest, StoredSizeTooSmallForThePagesGrowsFromTheStoredCorner) {
    loadFrame();
    SWP first = framePos();
    AppSettings.MainFrame.destroy();

    // Multiplying before dividing matters in integers: 603 * 4 / 5 is 482, while 4 / 5 alone is 0.
    // The top edge is fixed at 900, so a height of 320 puts y at 580, and growing to 400 must move
    // y to 500.
    const LONG x = 40, top = 900, cx = first.cx * 4 / 5, cy = first.cy * 4 / 5;
    // A plain frame of the small size writes the record under the program's own key, replacing
    // what the destroyed main frame left there. It must still exist when WinStoreWindowPos reads
    // it.
    HWND small = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "", 0, x, top - cy, cx, cy, 0, HWND_TOP, 1, nullptr, nullptr);
    ASSERT_TRUE(WinStoreWindowPos(AppProfileName, KeyMainWindow, small));
    WinDestroyWindow(small);
    BYTE stored[64];
    // Holds the buffer's capacity going in and the record's length coming out; the length is
    // compared at the end of the test.
    ULONG storedSize = sizeof stored;
    ASSERT_TRUE(PrfQueryProfileData(HINI_USERPROFILE, AppProfileName, KeyMainWindow, stored, &storedSize));

    appLoadSettings();
    loadFrame();
    SWP grown = framePos();
    EXPECT_EQ(grown.x, x);
    EXPECT_EQ(grown.y + grown.cy, top);
    EXPECT_GE(grown.cx, first.cx);
    EXPECT_GE(grown.cy, first.cy);
    expectNotebookFillsFrame();

    // Stored maximised, it goes back to that size too.
    WinSetWindowPos(AppSettings.MainFrame.hwnd, 0, x, top - cy, cx, cy, SWP_MOVE | SWP_SIZE);
    // The small size is set first, so that it becomes the one the maximised frame would go back
    // to.
    WinSetWindowPos(AppSettings.MainFrame.hwnd, 0, 0, 0, 0, 0, SWP_MAXIMIZE);
    AppSettings.MainFrame.destroy();
    appLoadSettings();
    loadFrame();
    // Fatal, because the restore checks below mean nothing unless the frame really reopened
    // maximised.
    ASSERT_TRUE(framePos().fl & SWP_MAXIMIZE);
    WinSetWindowPos(AppSettings.MainFrame.hwnd, 0, 0, 0, 0, 0, SWP_RESTORE);
    SWP restored = framePos();
    EXPECT_EQ(restored.x, x);
    EXPECT_EQ(restored.y + restored.cy, top);
    EXPECT_GE(restored.cx, first.cx);
    EXPECT_GE(restored.cy, first.cy);

    AppSettings.MainFrame.destroy();
    BYTE again[64];
    ULONG againSize = sizeof again;
    ASSERT_TRUE(PrfQueryProfileData(HINI_USERPROFILE, AppProfileName, KeyMainWindow, again, &againSize));
    EXPECT_EQ(againSize, storedSize) << "the record keeps its size, which other versions read";
}

TEST_F(MainWindowTest, DamagedStoredPositionLeavesTheTemplatePosition) {
    const char junk[] = "not a position";
    // Written after SetUp deleted the key and before the frame loads. The 15 bytes include the
    // terminating null.
    PrfWriteProfileData(HINI_USERPROFILE, AppProfileName, KeyMainWindow, (PVOID)junk, sizeof junk);
    loadFrame();
    POINTL origin = {74, 20};
    WinMapDlgPoints(HWND_DESKTOP, &origin, 1, TRUE);
    EXPECT_EQ(framePos().x, origin.x);
    POINTL size = {295, 174};
    WinMapDlgPoints(HWND_DESKTOP, &size, 1, TRUE);
    // Only the top edge is compared, as the frame may have grown downwards from the template's
    // height.
    EXPECT_EQ(framePos().y + framePos().cy, std::max(origin.y + size.y, LONG(framePos().cy)));
}

TEST_F(MainWindowTest, CloseEndsTheFrameDialogWithZero) {
    loadFrame();
    // Posted so that it waits in the queue until process() runs the message loop. The frame
    // outlives that loop, and TearDown destroys it.
    ASSERT_TRUE(WinPostMsg(AppSettings.MainFrame.hwndClient, WM_CLOSE, 0, 0));
    EXPECT_EQ(AppSettings.MainFrame.process(), 0);
    EXPECT_TRUE(WinIsWindow(0, AppSettings.MainFrame.hwnd)) << "closing dismisses; start-up destroys";
}

TEST_F(MainWindowTest, AboutDialogTextsAndTheAboutButtonWhileOpen) {
    loadFrame();
    GuiWindow aboutButton;
    ASSERT_TRUE(aboutButton.bindChild(AppSettings.SearchPage, 3037, "Push Button"));
    // Checked first, so that finding the button disabled later proves the dialog did it.
    ASSERT_TRUE(WinIsWindowEnabled(aboutButton.hwnd));
    // Leaves out errors reported while the frame loaded; the last check covers the dialog alone.
    errors().clear();

    AppSettings.AboutBox = GuiWindow();
    AppSettings.AboutBox.define(AboutTemplate, "Dialog", AboutDialogProc, 0);
    ASSERT_TRUE(AppSettings.AboutBox.load(GuiApplication::nullWindow()));
    char text[64] = "";
    WinQueryWindowText(AppSettings.AboutBox.hwnd, sizeof text, text);
    EXPECT_STREQ(text, "About Quillon");
    WinQueryWindowText(WinWindowFromID(AppSettings.AboutBox.hwnd, DID_OK), sizeof text, text);
    EXPECT_STREQ(text, "~OK");
    WinQueryWindowText(WinWindowFromID(AppSettings.AboutBox.hwnd, 3041), sizeof text, text);
    EXPECT_STREQ(text, "Quillon 1.31");
    EXPECT_FALSE(WinIsWindowEnabled(aboutButton.hwnd));

    // OK ends the dialog; its destruction gives the button back.
    pump();
    ASSERT_TRUE(WinPostMsg(AppSettings.AboutBox.hwnd, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE)));
    // The result is 0, not the id of the button that ended the dialog.
    EXPECT_EQ(AppSettings.AboutBox.process(), 0);
    EXPECT_FALSE(WinIsWindowEnabled(aboutButton.hwnd));
    AppSettings.AboutBox.destroy();
    EXPECT_TRUE(WinIsWindowEnabled(aboutButton.hwnd));
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(errors().empty()) << errors().front();
}

}  // namespace
