// GUINOTEBOOK on a real template: the sizes of its control data, pages
// inserted with their window objects, texts, bitmaps, the page count and
// top page properties, and the deletion of every page when it goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/ThemeNotebook.h"
#include "display/automation_internal.h"
#include "gui/controls/GuiControlClass.h"
#include "gui/controls/GuiNotebook.h"
#include "gui/core/GuiApplication.h"
#include "gui/core/GuiErrors.h"

namespace {

// Template ids of the frame that holds the notebook and of the two dialogs used as its pages.
constexpr ULONG IddBookFrame = 400;
constexpr ULONG IddFirstPage = 410;
constexpr ULONG IddSecondPage = 420;
// Major pages with a tab and a status line, whose windows the notebook sizes itself.
constexpr USHORT PageStyle = BKA_STATUSTEXTON | BKA_MAJOR | BKA_AUTOPAGESIZE;

std::vector<std::string> errors;
// What one page deletion reported: the page window still attached at that moment, and the
// application data of the page.
struct Deleted {
    HWND page;
    uintptr_t data;
};
std::vector<Deleted> deleted;

void recordError(const GuiString& text) { errors.push_back(text.text()); }

MRESULT EXPENTRY clientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // The notebook sends its notifications to its owner, the client window, so page deletions are
    // caught here; other messages go on to frameProc.
    if (msg == WM_CONTROL && SHORT2FROMMP(mp1) == BKN_PAGEDELETED) {
        auto* note = static_cast<PDELETENOTIFY>(PVOIDFROMMP(mp2));
        // The values are copied out because the structure belongs to the sender and may not
        // outlive the message.
        deleted.push_back({note->hwndPage, note->ulAppPageData});
        return 0;
    }
    return frameProc(WinDefWindowProc, hwnd, msg, mp1, mp2);
}

MRESULT EXPENTRY pageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return frameProc(WinDefDlgProc, hwnd, msg, mp1, mp2);
}

class GuiNotebookTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        GuiApplication& app = GuiApplication::instance();
        app.initNames("QLN131", "Quillon");
        ASSERT_TRUE(app.connect());
        guiRegisterStandardControlClasses(app.anchorBlock());
        WinRegisterClass(app.anchorBlock(), "NotebookClient", clientProc, CS_SIZEREDRAW, 0);
    }
    void SetUp() override {
        errors.clear();
        deleted.clear();
        setRuntimeErrorSink(recordError);
        frame.define(IddBookFrame, "Frame", clientProc, 0);
        ASSERT_TRUE(frame.load(GuiApplication::desktop()));
        // The notebook comes from the frame's template, so the frame has to be loaded before it
        // can be bound.
        ASSERT_TRUE(book.bindChild(frame, 3001, "Notebook"));
        first.define(IddFirstPage, "Dialog", pageProc, 0);
        second.define(IddSecondPage, "Dialog", pageProc, 0);
        // The pages start as children of the desktop and move into the notebook only when a test
        // inserts them.
        ASSERT_TRUE(first.load(GuiApplication::desktop()));
        ASSERT_TRUE(second.load(GuiApplication::desktop()));
    }
    // The pages go first, through their objects, so that the framework
    // frees what it keeps for them.
    void TearDown() override {
        // A test may already have destroyed a page, or its parent with it, so the handle is
        // checked before it is used.
        if (first.hwnd && WinIsWindow(0, first.hwnd)) first.destroy();
        if (second.hwnd && WinIsWindow(0, second.hwnd)) second.destroy();
        if (frame.hwnd) frame.destroy();
        setRuntimeErrorSink(nullptr);
    }

    // The two pages as the main window inserts them.
    void insertBoth() {
        // With BKA_FIRST there is no reference page, hence 0. The second page is then placed
        // behind the first, so the order is first, second.
        firstId = GuiNotebook::InsertPage(book, 0, &first, PageStyle, BKA_FIRST);
        secondId = GuiNotebook::InsertPage(book, firstId, &second, PageStyle, BKA_NEXT);
        ASSERT_NE(firstId, 0u);
        ASSERT_NE(secondId, 0u);
    }
    // [sx, sy, cx, cy] of a page's tab in the automation data.
    std::vector<long> tabRect(ULONG id) {
        // Looked up by the window's own class, as the automation server does.
        char className[32] = "";
        WinQueryClassName(book.hwnd, sizeof className, className);
        // Returns the function that describes windows of this class; without one the result is an
        // empty vector, which tells that case from a page that is not found.
        pm::automation::DataFn describe = pm::automation::classDataFor(className);
        if (!describe) return {};
        std::string d = describe(book.hwnd);
        // The comma after the number keeps id 1 from matching an entry such as 12.
        size_t at = d.find("{\"id\":" + std::to_string(id) + ",");
        // If the id was not found, this search starts at npos and returns npos too, so the single
        // check below covers both cases and the four values stay at -1.
        at = d.find("\"tab_rect\":", at);
        std::vector<long> r(4, -1);
        if (at != std::string::npos)
            sscanf(d.c_str() + at, "\"tab_rect\":[%ld,%ld,%ld,%ld]", &r[0], &r[1], &r[2], &r[3]);
        return r;
    }

    // The frame and the notebook in it, then the two page objects. The notebook keeps pointers to
    // the page objects as page data, so they have to outlive its pages.
    GuiWindow frame, book, first, second;
    ULONG firstId = 0, secondId = 0;
};

TEST_F(GuiNotebookTest, ControlDataSetsTabAndButtonSizesAndLeavesUnsetPairs) {
    EXPECT_STREQ(book.kind, "Notebook");
    CLASSINFO platform{};
    ASSERT_TRUE(WinQueryClassInfo(0, WC_NOTEBOOK, &platform));
    // The upper half is 1 and the lower half is the number of window bytes the platform class
    // uses, so the framework's own data starts right behind them. With 8 such bytes, for example,
    // the answer would be 0x10008.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(book.hwnd, WM_GUIDATAINDEX, 0, 0)), 0x10000 + platform.cbWindowData);
    insertBoth();
    // A minor page without a window object; placed behind the second page, it belongs to that
    // page's section.
    ULONG minor = GuiNotebook::InsertPage(book, secondId, nullptr, BKA_MINOR, BKA_NEXT);
    book.setInt(NotebookPropTopPage, (LONG)minor);  // minor tabs show for the section on top
    std::vector<long> major = tabRect(firstId), small = tabRect(minor);
    ASSERT_EQ(major.size(), 4u) << "the automation data of GUINOTEBOOK windows";
    // Elements 2 and 3 of the rectangle are width and height.
    EXPECT_EQ(major[2], 120);
    EXPECT_EQ(major[3], 32);
    EXPECT_EQ(small[2], pm::theme::kDefaultMinorTabWidth) << "0xFFFF pairs stay at the default";
    EXPECT_EQ(small[3], pm::theme::kDefaultMinorTabHeight);
    // The page sits above the tabs, the back pages and a status line as
    // tall as a 20-pel page button needs.
    LONG x, y, cx, cy;
    ASSERT_TRUE(GuiNotebook::QueryPageRect(book, x, y, cx, cy));
    // The button needs 20 + 2 = 22 pels; the theme's minimum counts only when it is larger.
    LONG statusLine = std::max<LONG>(pm::theme::kStatusLineMinHeight, 20 + 2);
    // Coordinates grow upwards from the bottom edge, so the y of the page is the sum of all that
    // lies below it; 32 is the major tab height checked above.
    EXPECT_EQ(y, pm::theme::kNotebookMargin + 32 + pm::theme::kBackPageLayers * pm::theme::kBackPageStep +
                     pm::theme::kSheetBorder + pm::theme::kPageInset + statusLine + pm::theme::kStatusSeparatorGap);
    SWP swp{};
    WinQueryWindowPos(first.hwnd, &swp);
    // BKA_AUTOPAGESIZE makes the notebook move the page window into the page rectangle.
    EXPECT_EQ(swp.y, y);
    EXPECT_EQ(swp.cx, cx);
}

TEST_F(GuiNotebookTest, PagesCarryTheirWindowObjects) {
    insertBoth();
    EXPECT_EQ(WinQueryWindow(first.hwnd, QW_PARENT), book.hwnd) << "inserting makes the notebook the parent";
    // The address is compared because the query returns a reference: it must be the very object
    // that was inserted, not a copy.
    EXPECT_EQ(&GuiNotebook::QueryPageData(book, firstId), &first);
    EXPECT_EQ(&GuiNotebook::QueryPageData(book, secondId), &second);
    // 0xDEAD stands for an id that no page has. The query still has to return a reference, so it
    // answers with the application's shared null window.
    EXPECT_EQ(&GuiNotebook::QueryPageData(book, 0xDEAD), &GuiApplication::nullWindow());
    EXPECT_EQ(GuiNotebook::QueryPageStyle(book, secondId), PageStyle);
    EXPECT_EQ(GuiNotebook::QueryPageStyle(book, 0xDEAD), 0u);
    EXPECT_EQ(GuiNotebook::QueryPageId(book, 0, BKA_LAST, 0), secondId);
    EXPECT_EQ(GuiNotebook::QueryPageId(book, 0xDEAD, BKA_NEXT, 0), 0u);
    EXPECT_EQ(GuiNotebook::QueryPageCount(book, 0, BKA_END), 2u);
    EXPECT_EQ(GuiNotebook::QueryPageCount(book, 0xDEAD, BKA_END), 0u);

    EXPECT_EQ(book.getInt(NotebookPropPageCount), 2);
    book.setInt(NotebookPropPageCount, 9);  // ignored
    EXPECT_EQ(book.getInt(NotebookPropPageCount), 2);
    // The page inserted first is on top until another one is chosen.
    EXPECT_EQ(book.getInt(NotebookPropTopPage), (LONG)firstId);
    book.setInt(NotebookPropTopPage, (LONG)secondId);
    EXPECT_EQ(book.getInt(NotebookPropTopPage), (LONG)secondId);
    // The frame is hidden, so look at the pages' own visibility.
    EXPECT_TRUE(WinQueryWindowULong(second.hwnd, QWL_STYLE) & WS_VISIBLE);
    EXPECT_FALSE(WinQueryWindowULong(first.hwnd, QWL_STYLE) & WS_VISIBLE);

    // Id 0 and unknown ids are refused, while a null object for an existing page is accepted and
    // detaches its window.
    EXPECT_FALSE(GuiNotebook::SetPageWindow(book, 0, &first));
    EXPECT_FALSE(GuiNotebook::SetPageWindow(book, 0xDEAD, &first));
    EXPECT_TRUE(GuiNotebook::SetPageWindow(book, secondId, nullptr));
    EXPECT_EQ(&GuiNotebook::QueryPageData(book, secondId), &GuiApplication::nullWindow());
    // Wrong page ids show only in the return values; none of the calls above reports a runtime
    // error for them.
    EXPECT_TRUE(errors.empty());
}

TEST_F(GuiNotebookTest, CtrlPageKeysTurnFromInsideAPage) {
    insertBoth();
    EXPECT_EQ(WinQueryWindow(first.hwnd, QW_OWNER), book.hwnd) << "a page without an owner gets the book";
    HWND go = WinWindowFromID(first.hwnd, 412);
    ASSERT_NE(go, 0u);
    // The key has to start at a control inside the page, so the button gets the focus first.
    WinSetFocus(HWND_DESKTOP, go);
    ASSERT_EQ(WinQueryFocus(HWND_DESKTOP), go);
    // A key press, as KC_KEYUP is not set, with repeat count 1 and the virtual key in the high
    // word of mp2. The button has no use for it, so it has to travel up through the page to the
    // notebook.
    WinSendMsg(go, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY | KC_CTRL, 1, 0), MPFROM2SHORT(0, VK_PAGEDOWN));
    EXPECT_EQ(book.getInt(NotebookPropTopPage), (LONG)secondId);
    EXPECT_NE(WinQueryFocus(HWND_DESKTOP), go) << "the focus leaves the hidden page";
    GuiNotebook::DeletePage(book, firstId, BKA_SINGLE);
    EXPECT_NE(WinQueryWindow(first.hwnd, QW_OWNER), book.hwnd) << "and is given back when the page goes";
}

TEST_F(GuiNotebookTest, TabAndStatusTexts) {
    insertBoth();
    EXPECT_TRUE(GuiNotebook::SetTabText(book, firstId, GuiString("~Search")));
    // The tilde that marks the mnemonic is part of the stored text and comes back with it.
    EXPECT_STREQ(GuiNotebook::QueryTabText(book, firstId).text(), "~Search");
    EXPECT_TRUE(GuiNotebook::QueryStatusText(book, firstId).isNull()) << "no text for length 0";
    // A page without text and a failed query both give a null string, so the result alone does not
    // tell them apart.
    EXPECT_TRUE(GuiNotebook::QueryTabText(book, 0xDEAD).isNull()) << "no text on failure";
    GuiNotebook::SetStatusText(book, secondId, GuiString("Files found : 7 - Current Path : C:\\OS2"));
    EXPECT_STREQ(GuiNotebook::QueryStatusText(book, secondId).text(), "Files found : 7 - Current Path : C:\\OS2");
    // Setting an empty text takes the old one away; the query then answers as if none had been
    // set.
    GuiNotebook::SetStatusText(book, secondId, GuiString(""));
    EXPECT_TRUE(GuiNotebook::QueryStatusText(book, secondId).isNull());
}

TEST_F(GuiNotebookTest, TabBitmapsAreSharedImages) {
    insertBoth();
    EXPECT_TRUE(GuiNotebook::QueryTabBitmap(book, firstId).isEmpty());
    GuiImage picture = GuiImage::fromFile(QUILLON_SOURCE_DIR "/tests/win/fixtures/quadrants.bmp");
    ASSERT_NE(picture.handle(), 0u);
    EXPECT_TRUE(GuiNotebook::SetTabBitmap(book, firstId, picture));
    // The page gives back the same platform handle, so the bitmap is shared and not copied.
    EXPECT_EQ(GuiNotebook::QueryTabBitmap(book, firstId).handle(), picture.handle());
    // An empty image is a valid argument that removes the bitmap from the tab.
    EXPECT_TRUE(GuiNotebook::SetTabBitmap(book, firstId, GuiImage()));
    EXPECT_TRUE(GuiNotebook::QueryTabBitmap(book, firstId).isEmpty());
    EXPECT_FALSE(GuiNotebook::SetTabBitmap(book, 0xDEAD, picture));
}

TEST_F(GuiNotebookTest, DeletePageClearsThePageFirst) {
    insertBoth();
    GuiNotebook::SetTabText(book, secondId, GuiString("~Results"));
    EXPECT_TRUE(GuiNotebook::DeletePage(book, secondId, BKA_SINGLE));
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].page, 0u) << "the page window is taken off before the page goes";
    // Although the window is already detached, the notification still carries the page's data, so
    // the owner can tell which object the page belonged to.
    EXPECT_EQ(deleted[0].data, (uintptr_t)&second);
    EXPECT_EQ(book.getInt(NotebookPropPageCount), 1);
    // The id is no longer valid after the deletion, so a second attempt fails.
    EXPECT_FALSE(GuiNotebook::DeletePage(book, secondId, BKA_SINGLE));
}

TEST_F(GuiNotebookTest, DestroyingTheNotebookDeletesThePagesTopLast) {
    insertBoth();
    // Its address is kept as page data until the notebook goes, so it has to live past the destroy
    // call below.
    GuiWindow third;
    ULONG thirdId = GuiNotebook::InsertPage(book, secondId, nullptr, PageStyle, BKA_NEXT);
    GuiNotebook::SetPageWindow(book, thirdId, &third);  // a page whose object has no window
    book.setInt(NotebookPropTopPage, (LONG)secondId);
    // The page windows are kept out of the notebook's destruction (their
    // objects destroy them), the pages themselves are not.
    for (HWND page : {first.hwnd, second.hwnd}) {
        // FALSE leaves out the redraw.
        WinSetParent(page, HWND_DESKTOP, FALSE);
        // The owner is changed as well, because destroying a window also destroys the windows it
        // owns.
        WinSetOwner(page, HWND_DESKTOP);
    }
    frame.destroy();
    // Tells TearDown to skip the frame. The two page windows still exist on the desktop and are
    // destroyed there through their objects.
    frame.hwnd = 0;
    ASSERT_EQ(deleted.size(), 3u);
    // The page order is first, second, third with second on top. Deletion follows that order but
    // saves the top page for the end, which gives first, third, second.
    EXPECT_EQ(deleted[0].data, (uintptr_t)&first);
    EXPECT_EQ(deleted[1].data, (uintptr_t)&third);
    EXPECT_EQ(deleted[2].data, (uintptr_t)&second) << "the top page goes last";
}

TEST_F(GuiNotebookTest, OperationsWithoutAWindowReportIt) {
    GuiWindow unbound;
    LONG x, y, cx, cy;
    // Each entry wraps one operation so that true means it gave a real result. The lambdas capture
    // nothing, so they convert to plain function pointers.
    const struct {
        const char* name;
        bool (*call)(GuiWindow&);
    } cases[] = {
        {"SetMajorTabSize", [](GuiWindow& b) { return GuiNotebook::SetMajorTabSize(b, 1, 1); }},
        {"InsertPage", [](GuiWindow& b) { return GuiNotebook::InsertPage(b, 0, nullptr, 0, BKA_FIRST) != 0; }},
        {"QueryTabText", [](GuiWindow& b) { return !GuiNotebook::QueryTabText(b, 1).isNull(); }},
        {"SetStatusText", [](GuiWindow& b) { return GuiNotebook::SetStatusText(b, 1, GuiString("x")); }},
        {"QueryPageData",
         [](GuiWindow& b) { return &GuiNotebook::QueryPageData(b, 1) != &GuiApplication::nullWindow(); }},
        {"DeletePage", [](GuiWindow& b) { return GuiNotebook::DeletePage(b, 1, BKA_SINGLE); }},
    };
    for (const auto& c : cases) {
        errors.clear();
        EXPECT_FALSE(c.call(unbound)) << c.name;
        // Exactly one error per call, also for DeletePage, which takes more than one step on a
        // bound notebook.
        ASSERT_EQ(errors.size(), 1u) << c.name;
        EXPECT_NE(errors[0].find("Window not created"), std::string::npos) << c.name;
    }
    errors.clear();
    // Tested apart from the table because its output variables could not be reached from a lambda
    // without captures.
    EXPECT_FALSE(GuiNotebook::QueryPageRect(unbound, x, y, cx, cy));
    EXPECT_EQ(errors.size(), 1u);
}

}  // namespace
