// The help instance's messages and the help window: showing panels by
// number and name, title and panel ids, scrolling, closing, the layout of
// the text, and instance creation errors.
#include <cairo.h>

#include "HelpFixture.h"
#include "controls/Theme.h"

using namespace helptest;
using pm::help::HelpDocument;

namespace {

std::vector<ULONG> errors;
int charsAtApp = 0;

MRESULT EXPENTRY appProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == HM_ERROR) errors.push_back(LONGFROMMP(mp1));
    if (msg == WM_CHAR) ++charsAtApp;
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Builds the two-panel library that SetUp writes to disk. Panel 5000 has paragraphs, list items
// and a name for lookups by name; panel 5001 is long enough to scroll.
HelpDocument library() {
    HelpDocument doc;
    doc.title = "Quillon";
    auto search = panel(5000, "Searching for files",
                        {"Quillon looks for files whose names match the pattern you type, on the drives you choose.",
                         "The search runs in the background; the results appear as they are found."},
                        {"Type a pattern such as *.TXT", "Choose the drives", "Press Go"});
    search.name = "search";
    // The heading is not one of the blocks, so index 1 is the second paragraph. The added span
    // begins with its own space because spans are joined as they are: "found." and " Press Stop"
    // read as "found. Press Stop".
    search.blocks[1].spans.push_back({" Press Stop to end it early.", true});
    doc.panels.push_back(search);
    std::vector<std::string> many;
    for (int i = 0; i < 60; ++i) many.push_back("Paragraph " + std::to_string(i) + " of a long panel that scrolls.");
    doc.panels.push_back(panel(5001, "A long panel", many));
    return doc;
}

// Gives each test an application window and a help instance associated with it, so that errors
// reach appProc. No help window exists yet at this point; the first successful display request
// creates it.
class HelpWindowTest : public HelpTest {
protected:
    void SetUp() override {
        HelpTest::SetUp();
        WinRegisterClass(hab, "HelpWindowApp", appProc, 0, 0);
        app = WinCreateWindow(HWND_DESKTOP, "HelpWindowApp", "app", WS_VISIBLE, 20, 20, 300, 200, NULLHANDLE,
                              HWND_TOP, 3000, nullptr, nullptr);
        instance = createInstance(writeLibrary("lib.hlp", library()), 0);
        WinAssociateHelpInstance(instance, app);
        // Cleared last, so that a test sees only the errors its own requests cause.
        errors.clear();
    }
    void TearDown() override {
        // Teardown runs in the reverse order of SetUp: the instance goes before the window it is
        // associated with, and the base fixture goes last.
        WinDestroyHelpInstance(instance);
        WinDestroyWindow(app);
        HelpTest::TearDown();
    }
    // Requests a panel by number and returns the instance's direct answer, which is null on
    // success or else an HMERR code. The queue is pumped before returning, so callers can look at
    // the window's state at once.
    MRESULT display(USHORT res) {
        MRESULT r = WinSendMsg(instance, HM_DISPLAY_HELP, MPFROMSHORT(res), MPFROMSHORT(HM_RESOURCEID));
        pump();
        return r;
    }
    // Looked up afresh on each call, because the result is 0 until a panel has been shown.
    HWND window() { return pm::help::helpWindowOf(instance); }
    std::string title() {
        char text[100] = "";
        WinQueryWindowText(window(), sizeof text, text);
        return text;
    }
    HWND app = 0, instance = 0;
};

TEST_F(HelpWindowTest, DisplayHelpOpensTheWindowWithThePanel) {
    EXPECT_EQ(window(), 0u);
    EXPECT_EQ(display(5000), nullptr);
    ASSERT_NE(window(), 0u);
    EXPECT_TRUE(WinIsWindowVisible(window()));
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), window());
    EXPECT_EQ(title(), "Quillon");
    std::string text = pm::help::shownTextOf(window());
    // rfind with position 0 can match only at the very start, so a result of 0 means "starts
    // with". The heading comes first, then a line break, then the first paragraph.
    EXPECT_EQ(text.rfind("Searching for files\nQuillon looks for files", 0), 0u) << text;
    EXPECT_NE(text.find("found. Press Stop to end it early."), std::string::npos);
    // In the plain text of the window a list item starts on a new line with "* ", while the layout
    // test below expects a bullet character in the drawn runs.
    EXPECT_NE(text.find("\n* Choose the drives"), std::string::npos);

    // By name, and a second request reuses the window.
    HWND first = window();
    WinSendMsg(instance, HM_DISPLAY_HELP, MPFROMP("search"), MPFROMSHORT(HM_PANELNAME));
    EXPECT_EQ(window(), first);
    EXPECT_EQ(pm::help::shownPanelOf(window()), 5000);
    EXPECT_EQ(display(5001), nullptr);
    EXPECT_EQ(pm::help::shownPanelOf(window()), 5001);
    EXPECT_TRUE(errors.empty());
}

// A failed request is reported twice over: as the return value and as an HM_ERROR to the
// associated window. Two failures therefore leave two entries in errors, and neither creates a
// help window.
TEST_F(HelpWindowTest, UnknownPanelsAreReported) {
    EXPECT_EQ(LONGFROMMR(display(4999)), HMERR_PANEL_NOT_FOUND);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(instance, HM_DISPLAY_HELP, MPFROMP("nothing"), MPFROMSHORT(HM_PANELNAME))),
              HMERR_PANEL_NOT_FOUND);
    EXPECT_EQ(errors, (std::vector<ULONG>{HMERR_PANEL_NOT_FOUND, HMERR_PANEL_NOT_FOUND}));
    EXPECT_EQ(window(), 0u);
}

// A title set on the instance takes the place of the document's own title. With panel ids on, the
// number and two blanks stand before the heading, as in "5000  Searching"; the panel is displayed
// again after the toggle before its text is checked.
TEST_F(HelpWindowTest, TitleAndPanelIds) {
    WinSendMsg(instance, HM_SET_HELP_WINDOW_TITLE, MPFROMP("Quillon Help"), nullptr);
    WinSendMsg(instance, HM_SET_SHOW_PANEL_ID, MPFROMSHORT(CMIC_SHOW_PANEL_ID), nullptr);
    display(5000);
    EXPECT_EQ(title(), "Quillon Help");
    EXPECT_EQ(pm::help::shownTextOf(window()).rfind("5000  Searching", 0), 0u);
    WinSendMsg(instance, HM_SET_SHOW_PANEL_ID, MPFROMSHORT(CMIC_TOGGLE_PANEL_ID), nullptr);
    display(5000);
    EXPECT_EQ(pm::help::shownTextOf(window()).rfind("Searching", 0), 0u);
}

TEST_F(HelpWindowTest, WheelScrollsThreeLinesANotch) {
    display(5001);
    HWND w = window();
    HWND client = pm::help::helpClientOf(w);
    RECTL r{};
    WinQueryWindowRect(client, &r);
    POINTL p{(r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2};
    WinMapWindowPoints(client, HWND_DESKTOP, &p, 1);
    key(pm::VirtualKey::Down);
    LONG line = pm::help::scrollOffsetOf(w);
    ASSERT_GT(line, 0);
    key(pm::VirtualKey::Up);
    pm::input::wheel(p.x, p.y, 0, 1, 0);
    pump();
    EXPECT_EQ(pm::help::scrollOffsetOf(w), 3 * line);
    pm::input::wheel(p.x, p.y, 0, -5, 0);
    pump();
    EXPECT_EQ(pm::help::scrollOffsetOf(w), 0);
}

// Asked for from a dialog of the application, the help window is owned
// by the application's own window, which outlives the dialog; keys it
// does not use do not travel on to that window.
TEST_F(HelpWindowTest, OwnedByTheServedWindowNotTheDialogThatAskedAndKeepsItsKeys) {
    HWND dialog = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "dialog", WS_VISIBLE, 60, 60, 200, 100, app, HWND_TOP, 77,
                                  nullptr, nullptr);
    ASSERT_NE(dialog, 0u);
    WinSetActiveWindow(HWND_DESKTOP, dialog);
    WinSendMsg(instance, HM_SET_ACTIVE_WINDOW, MPFROMHWND(dialog), MPFROMHWND(dialog));
    display(5000);
    EXPECT_EQ(WinQueryWindow(window(), QW_OWNER), app);
    WinDestroyWindow(dialog);
    WinSendMsg(instance, HM_SET_ACTIVE_WINDOW, 0, 0);
    display(5001);
    EXPECT_EQ(WinQueryWindow(window(), QW_OWNER), app);

    charsAtApp = 0;
    pm::input::character("g", 0);
    key(pm::VirtualKey::Tab);
    pump();
    EXPECT_EQ(charsAtApp, 0);
}

// Offsets count from 0 at the top of the panel. Keys pressed at either end must leave the offset
// at its limit instead of running past it.
TEST_F(HelpWindowTest, KeysScrollAndEscapeCloses) {
    display(5001);
    HWND w = window();
    EXPECT_EQ(pm::help::scrollOffsetOf(w), 0);
    key(pm::VirtualKey::PageDown);
    LONG page = pm::help::scrollOffsetOf(w);
    EXPECT_GT(page, 0);
    key(pm::VirtualKey::Down);
    EXPECT_GT(pm::help::scrollOffsetOf(w), page);
    // Two steps back are needed: the view is one page and one line down, so the first PageUp
    // leaves about a line and the second has to stop at 0.
    key(pm::VirtualKey::PageUp);
    key(pm::VirtualKey::PageUp);
    EXPECT_EQ(pm::help::scrollOffsetOf(w), 0);
    key(pm::VirtualKey::Up);
    EXPECT_EQ(pm::help::scrollOffsetOf(w), 0);
    key(pm::VirtualKey::End);
    LONG end = pm::help::scrollOffsetOf(w);
    key(pm::VirtualKey::PageDown);
    EXPECT_EQ(pm::help::scrollOffsetOf(w), end);
    // A new panel starts at its top.
    display(5001);
    // The same panel is requested while the view stands at its end, so this shows that a display
    // request resets the offset even when the panel does not change.
    EXPECT_EQ(pm::help::scrollOffsetOf(w), 0);

    key(pm::VirtualKey::Esc);
    EXPECT_FALSE(WinIsWindowVisible(w));
    // Esc has already hidden the window, so a dismiss request finds nothing to close and answers
    // 1.
    EXPECT_EQ(WinSendMsg(instance, HM_DISMISS_WINDOW, nullptr, nullptr), MRFROMLONG(1));
}

TEST_F(HelpWindowTest, ScrollBarArrowsAndTrack) {
    display(5001);
    HWND client = pm::help::helpClientOf(window());
    RECTL r{};
    WinQueryWindowRect(client, &r);
    // Takes a point in client coordinates and maps it to the desktop, where the simulated mouse
    // works. A click is a press and a release, and the pump lets the window handle both before the
    // offset is read.
    auto clickAt = [&](LONG x, LONG y) {
        POINTL p{x, y};
        WinMapWindowPoints(client, HWND_DESKTOP, &p, 1);
        pm::input::mouse(p.x, p.y, 1, pm::MouseAction::Down, 0);
        pm::input::mouse(p.x, p.y, 1, pm::MouseAction::Up, 0);
        pump();
    };
    // Half an arrow's width in from the right edge, which is the middle of the scroll bar. Window
    // coordinates grow upwards, so the down arrow sits at yBottom and the up arrow at yTop.
    LONG barX = r.xRight - pm::theme::kScrollArrowSize / 2;
    clickAt(barX, r.yBottom + 2);  // down arrow
    LONG line = pm::help::scrollOffsetOf(window());
    EXPECT_GT(line, 0);
    clickAt(barX, r.yBottom + pm::theme::kScrollArrowSize + 2);  // track below the thumb
    // The offset now holds one line plus one track click, and exceeding three lines shows that a
    // click on the track moves much further than an arrow.
    EXPECT_GT(pm::help::scrollOffsetOf(window()), line * 3);
    clickAt(barX, r.yTop - 2);  // up arrow
    // This point is above the thumb only because the page scrolled earlier has moved the thumb
    // away from the arrow. The arrow click took back the line and this one takes back the page,
    // which ends at 0.
    clickAt(barX, r.yTop - pm::theme::kScrollArrowSize - 2);  // track above the thumb
    EXPECT_EQ(pm::help::scrollOffsetOf(window()), 0);
}

TEST_F(HelpWindowTest, HostCloseButtonHidesWithoutEndingTheProgram) {
    display(5000);
    pm::input::close(window());
    pump();
    EXPECT_FALSE(WinIsWindowVisible(window()));
    QMSG m;
    // PM_NOREMOVE only looks for the message, and the filter from WM_QUIT to WM_QUIT ignores all
    // others. A WM_QUIT here would end the application's message loop just because its help was
    // closed.
    EXPECT_FALSE(WinPeekMsg(hab, &m, NULLHANDLE, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    // Shown again on the next request.
    display(5000);
    EXPECT_TRUE(WinIsWindowVisible(window()));
}

TEST_F(HelpWindowTest, ChangingTheLibrary) {
    HelpDocument other;
    other.panels.push_back(panel(6000, "Other library", {"Text."}));
    std::string path = writeLibrary("other.hlp", other);
    EXPECT_EQ(WinSendMsg(instance, HM_SET_HELP_LIBRARY_NAME, MPFROMP(path.c_str()), nullptr), nullptr);
    EXPECT_EQ(display(6000), nullptr);
    // The new library replaces the old one completely, so a panel of the first library is no
    // longer found.
    EXPECT_EQ(LONGFROMMR(display(5000)), HMERR_PANEL_NOT_FOUND);
    std::string missing = dir + "/gone.hlp";
    EXPECT_EQ(LONGFROMMR(WinSendMsg(instance, HM_SET_HELP_LIBRARY_NAME, MPFROMP(missing.c_str()), nullptr)),
              HMERR_OPEN_LIB_FILE);
    // Panel 6000 could be shown a moment ago. After a failed change the instance does not fall
    // back to the previous library, and requests report the open error instead.
    EXPECT_EQ(LONGFROMMR(display(6000)), HMERR_OPEN_LIB_FILE);
}

// Creation must return 0 and leave the reason in ulReturnCode. Each case breaks one thing and
// keeps the rest valid, so the code can come only from the check the case is named after.
TEST_F(HelpWindowTest, CreationErrors) {
    std::string good = dir + "/lib.hlp", junk = dir + "/junk.hlp";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // library is opened.
    std::ofstream(junk) << "QHLP but nothing more";
    struct Case {
        const char* what;
        ULONG cb;
        std::string library;
        PHELPTABLE table;
        ULONG error;
    } cases[] = {
        {"structure too small", 44, good, nullptr, HMERR_HELP_INST_CALLED_INVALID},
        {"library not found", sizeof(HELPINIT), dir + "/none.hlp", nullptr, HMERR_OPEN_LIB_FILE},
        {"library corrupt", sizeof(HELPINIT), junk, nullptr, HMERR_INVALID_LIB_FILE},
        {"help table not in the resources", sizeof(HELPINIT), good, HM_HELPTABLE_RESOURCE(7999),
         HMERR_HELPTABLE_UNDEFINE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HELPINIT init{};
        init.cb = c.cb;
        init.phtHelpTable = c.table;
        init.pszHelpLibraryName = const_cast<PSZ>(c.library.c_str());
        EXPECT_EQ(WinCreateHelpInstance(hab, &init), 0u);
        EXPECT_EQ(init.ulReturnCode, c.error);
    }
    EXPECT_EQ(WinCreateHelpInstance(hab, nullptr), 0u);
    // An ordinary window handle is not a help instance and must be refused; TearDown still has to
    // destroy this window itself.
    EXPECT_FALSE(WinDestroyHelpInstance(app));
}

// Checks the layout without a window or fonts, using made-up metrics in which each byte is 10
// units wide. With a limit of 75, "aaa bbb" takes 70 and fits, while "ccc" would start at 80 and
// wraps.
TEST(HelpLayout, WrapsWordsAndIndentsListItems) {
    pm::help::LayoutMetrics m;
    m.width = [](const std::string& s, pm::help::RunStyle) { return LONG(s.size() * 10); };
    m.bodyAscent = 8;
    m.bodyHeight = 10;
    m.headingAscent = 12;
    m.headingHeight = 16;
    auto p = panel(1, "Head", {"aaa bbb ccc ddd"}, {"eee fff"});
    pm::help::PanelLayout l = pm::help::layoutPanel(p, p.heading, 75, m);
    // Here y is the baseline and grows downwards. The heading takes 16, a gap 5 and the body
    // ascent 8, which gives 29; the next line is 10 lower. The list item starts after another gap
    // of 5, at 46, so its baseline is 54. Its bullet stands at 6 and its text at 20, and the
    // wrapped "fff" returns to 20 rather than to the margin.
    struct Want {
        const char* text;
        LONG x, y;
    } want[] = {
        {"Head", 0, 12},  {"aaa", 0, 16 + 5 + 8},  {"bbb", 40, 29},        {"ccc", 0, 39},
        {"ddd", 40, 39},  {"\xE2\x80\xA2", 6, 54}, {"eee", 20, 54},        {"fff", 20, 64},
    };
    ASSERT_EQ(l.runs.size(), std::size(want));
    for (size_t i = 0; i < l.runs.size(); ++i) {
        SCOPED_TRACE(want[i].text);
        EXPECT_EQ(l.runs[i].text, want[i].text);
        EXPECT_EQ(l.runs[i].x, want[i].x);
        EXPECT_EQ(l.runs[i].y, want[i].y);
    }
    // The list item's two lines start at 46 and take 10 each, so the height is 66, with no gap
    // added after the last block.
    EXPECT_EQ(l.height, 66);
}

// Renders a sample panel to a PNG in the build folder for people to look at. The picture is not
// compared with anything; the test only requires that there is a surface and that the file can be
// written.
TEST_F(HelpWindowTest, Screenshot) {
    HelpDocument doc;
    auto p = panel(5000, "Searching for files",
                   {"Quillon looks for files whose names match the pattern you type, on the drives you choose. "
                    "The search runs in the background, so you can go on working.",
                    "While it runs, the results appear in the Results page as they are found. "});
    p.blocks[1].spans.push_back({"Stop", true});
    p.blocks[1].spans.push_back({" ends it early.", false});
    for (const char* item : {"Type a pattern such as *.TXT or a list like *.C|*.H", "Choose the drives to search",
                             "Press Go"})
        p.blocks.push_back({pm::help::HelpBlockKind::ListItem, {{item, false}}});
    doc.panels.push_back(p);
    std::string path = writeLibrary("shot.hlp", doc);
    WinSendMsg(instance, HM_SET_HELP_LIBRARY_NAME, MPFROMP(path.c_str()), nullptr);
    display(5000);
    // Painting has to be finished before the surface is read, or the picture could miss the
    // panel's text.
    WinUpdateWindow(window());
    pump();
    cairo_surface_t* s = pm::ui::surfaceOf(window());
    cairo_surface_flush(s);
    ASSERT_NE(s, nullptr);
    std::string out = std::string(QUILLON_BINARY_DIR) + "/help_window.png";
    EXPECT_EQ(cairo_surface_write_to_png(s, out.c_str()), CAIRO_STATUS_SUCCESS);
}

}  // namespace
