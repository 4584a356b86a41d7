// The program's start and end as a user meets them: the first start on an
// empty profile, the main window's position across starts, the About
// dialog, preferences kept across starts, SIGTERM, and the gtk display.
#include <gtest/gtest.h>

#include <signal.h>
#include <time.h>

#include "QuillonSession.h"

using namespace e2e;

namespace {

// A calendar date in the form the Search page shows it, with the month counted from 1 and the year
// in full, so that its fields compare directly with the values of the spin buttons.
struct Today {
    int day, month, year;
};

// localtime_r counts months from 0 and years from 1900, so December 2026 arrives as 11 and 126 and
// is returned as 12 and 2026.
Today today() {
    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    return {local.tm_mday, local.tm_mon + 1, local.tm_year + 1900};
}

// Starts the program and waits until the main frame is up and idle.
PmWindow startAndWait(QuillonSession& s, const StartOptions& options = {}) {
    // A failed start gives an empty PmWindow, which tests false in the callers' ASSERT_TRUE.
    if (!s.start(options)) return PmWindow{};
    s.waitUntil([&] { return s.mainFrame().visible(); });
    s.idle();
    return s.mainFrame();
}

// Tests that read the profile do so after this call: by then the process has ended and has stored
// its settings. The program's log goes into the failure message, since the exit code alone says
// little.
void closeAndExpectZero(QuillonSession& s) {
    s.close();
    EXPECT_EQ(s.waitForExit(), 0) << s.log();
}

// The state is a number and not a bool, because the tests expect 2 for some boxes besides 0 and 1.
long check(QuillonSession& s, long id) { return s.find(byId(id)).dataNumber("check"); }

TEST(Startup, FirstStartShowsTheDefaultCriteriaAndPreferences) {
    QuillonSession s;
    // The date is taken on both sides of the start, because midnight may pass while the program
    // comes up and either day is then right.
    Today before = today();
    PmWindow frame = startAndWait(s);
    Today after = today();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame.text(), "Quillon 1.31");

    PmWindow book = s.find(byClass("GUINOTEBOOK"));
    const Json* pages = book.dataMember("pages");
    // This has to be an ASSERT: the loop and the line after it use pages and its first three items
    // without further checks.
    ASSERT_TRUE(pages && pages->size() == 3) << book.json.dump();
    const char* tabs[] = {"~Search", "~Results", "~Preferences"};
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(pages->items()[i].find("tab")->asString(), tabs[i]);
    // The notebook names its top page by id, so the value is compared with the id listed for the
    // first page and not with an index.
    EXPECT_EQ(book.dataNumber("top"), long(pages->items()[0].find("id")->asNumber())) << "the Search page on top";

    // Name criterion on with "*.*"; every other one off.
    struct Check {
        long id, state;
    };
    for (Check c : {Check{3003, 1}, Check{3005, 0}, Check{3012, 0}, Check{3021, 0}, Check{3017, 0}, Check{3022, 1},
                    Check{3023, 0}, Check{3024, 0}, Check{3025, 2}, Check{3026, 2}})
        EXPECT_EQ(check(s, c.id), c.state) << c.id;
    EXPECT_EQ(s.find(byId(3004)).dataText("text"), "*.*");
    EXPECT_EQ(s.find(byId(3019)).dataNumber("value"), 4096);
    EXPECT_EQ(s.find(byId(3018)).dataText("text"), "=");
    long day = s.find(byId(3007)).dataNumber("value"), month = s.find(byId(3009)).dataNumber("value");
    long year = s.find(byId(3011)).dataNumber("value");
    // The three fields must agree with one and the same reading of the clock. Around New Year,
    // with 31/12/2026 before and 1/1/2027 after, comparing field by field would also accept
    // 31/1/2026.
    bool matchesBefore = day == before.day && month == before.month && year == before.year;
    bool matchesAfter = day == after.day && month == after.month && year == after.year;
    EXPECT_TRUE(matchesBefore || matchesAfter) << day << "/" << month << "/" << year;

    EXPECT_EQ(s.find(byId(3060)).dataText("text"), "E.EXE");
    for (Check c : {Check{3056, 1}, Check{3057, 0}, Check{3058, 1}, Check{3077, 0}, Check{3071, 1}, Check{3074, 1}})
        EXPECT_EQ(check(s, c.id), c.state) << c.id;
    s.screenshot(frame, "first_start");
    // The program also starts when the help library is missing, so only the log can tell that it
    // was found here.
    EXPECT_EQ(s.log().find("cannot find help library"), std::string::npos) << s.log();

    closeAndExpectZero(s);
    // Nothing was changed in this run, so these are the defaults, written on exit. They agree with
    // the boxes read above: 3077 is off and DontAskMe is 0, 3058 is on and SkipNetDrvs is 1.
    EXPECT_EQ(s.profileNumber("DontAskMe"), 0);
    EXPECT_EQ(s.profileNumber("AllDrvsOnInit"), 1);
    EXPECT_EQ(s.profileNumber("SkipNetDrvs"), 1);
    EXPECT_EQ(s.profileNumber("ThreadPriority"), 1);
    EXPECT_EQ(s.profileText("Editor"), "E.EXE");
    EXPECT_TRUE(s.profileBytes("DLGMain").has_value());
}

// Three sessions with a profile each: the first measures where the template puts the frame, the
// second must repeat those numbers, and the third starts from a position stored beforehand.
TEST(Startup, FrameComesBackWhereAndAsLargeAsItWasLeft) {
    QuillonSession s;
    PmWindow first = startAndWait(s);
    ASSERT_TRUE(first);
    closeAndExpectZero(s);
    auto record = s.profileBytes("DLGMain");
    // Presence and size of the record are checked, not its content.
    ASSERT_TRUE(record && record->size() == 44);

    // A fresh profile opens at the template's place again.
    QuillonSession fresh;
    PmWindow again = startAndWait(fresh);
    EXPECT_EQ(again.sx(), first.sx());
    EXPECT_EQ(again.sy(), first.sy());
    EXPECT_EQ(again.cx(), first.cx());
    EXPECT_EQ(again.cy(), first.cy());
    closeAndExpectZero(fresh);

    // Where it was left, at the size it had: the notebook follows.
    QuillonSession restarted;
    // The position goes into the profile before the start, because the frame is placed while the
    // program comes up.
    ASSERT_TRUE(restarted.storeWindowPosition("DLGMain", 100, 80, 720, 560));
    PmWindow moved = startAndWait(restarted);
    EXPECT_EQ(moved.sx(), 100);
    EXPECT_EQ(moved.sy(), 80);
    EXPECT_EQ(moved.cx(), 720);
    EXPECT_EQ(moved.cy(), 560);
    PmWindow client = restarted.find(byClass("FRMMain"));
    PmWindow book = restarted.find(byClass("GUINOTEBOOK"));
    // The width is measured against the frame but the height against the client window, so the two
    // lines need different windows.
    EXPECT_EQ(book.cx(), moved.cx());
    EXPECT_EQ(book.cy(), client.cy());
    restarted.screenshot(moved, "restored_larger");
    closeAndExpectZero(restarted);
}

TEST(Startup, AboutOpensWithItsButtonDisabledAndCloses) {
    QuillonSession s;
    ASSERT_TRUE(startAndWait(s));
    PmWindow aboutButton = s.find(byId(3037));
    ASSERT_TRUE(aboutButton && aboutButton.enabled());
    s.click(aboutButton);
    PmWindow about = s.waitForWindow([](const PmWindow& w) { return w.id() == 3040 && w.visible(); });
    ASSERT_TRUE(about);
    EXPECT_EQ(about.text(), "About Quillon");
    s.idle();
    // The button is looked up again after the idle wait, so that the state read is the one after
    // the click.
    EXPECT_FALSE(s.find(byId(3037)).enabled());
    EXPECT_TRUE(s.mainFrame().enabled()) << "the main window stays usable";
    s.screenshot(s.find(byId(3040)), "about");

    PmWindow ok;
    // Id 1 need not be unique among the program's windows, so the search stays inside the About
    // dialog's own tree and checks the class as well.
    for (const PmWindow& child : flatten({s.find(byId(3040))}))
        if (child.id() == 1 && child.className() == "GUIBUTTON") ok = child;
    ASSERT_TRUE(ok);
    s.click(ok);
    // An empty find result means that the dialog is gone. The idle wait that follows gives the
    // program time to enable the button again before it is read.
    EXPECT_TRUE(s.waitUntil([&] { return !s.find(byId(3040)); }));
    s.idle();
    EXPECT_TRUE(s.find(byId(3037)).enabled());

    // Its close button does what OK does.
    s.click(s.find(byId(3037)));
    about = s.waitForWindow([](const PmWindow& w) { return w.id() == 3040 && w.visible(); });
    ASSERT_TRUE(about);
    s.close(about);
    EXPECT_TRUE(s.waitUntil([&] { return !s.find(byId(3040)); }));
    s.idle();
    EXPECT_TRUE(s.find(byId(3037)).enabled());
    closeAndExpectZero(s);
}

TEST(Startup, RunsWithoutHelpWhenTheHelpLibraryIsMissing) {
    QuillonSession s;
    StartOptions noHelp;
    // The test creates no such directory under the session's root, so the search for the help
    // library finds nothing there.
    noHelp.environment["HELP"] = s.root() + "/nowhere";
    ASSERT_TRUE(startAndWait(s, noHelp));
    EXPECT_EQ(s.mainFrame().text(), "Quillon 1.31");
    // Asking for help that is not there must do no harm; the exit code 0 below shows that the
    // program lived through it.
    s.key("F1");
    s.idle();
    closeAndExpectZero(s);
}

// At the template's size the notebook's page is lower than the
// Preferences template, whose top row is then cut off; these tests use a
// main window large enough for the whole page.
constexpr long LargeWidth = 720, LargeHeight = 560;

// The first session changes settings and stores them on exit; the second gets the stored bytes in
// its own profile and must show them. DLGMain is not among the copied keys, so the window size is
// stored for both.
TEST(Startup, PreferencesChangedComeBackAtTheNextStart) {
    QuillonSession s;
    ASSERT_TRUE(s.storeWindowPosition("DLGMain", 60, 60, LargeWidth, LargeHeight));
    ASSERT_TRUE(startAndWait(s));
    ASSERT_TRUE(s.turnToPage("~Preferences"));
    // Each click moves a setting away from its default: 3077 and 3057 go on, 3058 goes off, and
    // 3072 and 3075 take over from 3071 and 3074.
    for (long id : {3077, 3057, 3058, 3062, 3072, 3075}) {
        s.click(s.find(byId(id)));
        s.idle();
    }
    s.click(s.find(byId(3060)));
    // The field holds the default "E.EXE", five characters, so five BACKSPACEs from its end empty
    // it before the new name is typed.
    s.key("END");
    for (int i = 0; i < 5; ++i) s.key("BACKSPACE");
    s.type("VI.EXE");
    s.click(s.find(byId(3064)));
    s.type("-r");
    s.idle();
    EXPECT_EQ(s.find(byId(3060)).dataText("text"), "VI.EXE");
    s.screenshot(s.mainFrame(), "preferences_changed");
    closeAndExpectZero(s);

    EXPECT_EQ(s.profileNumber("DontAskMe"), 1);
    EXPECT_EQ(s.profileNumber("SkipCDDrvs"), 1);
    EXPECT_EQ(s.profileNumber("SkipNetDrvs"), 0);
    EXPECT_EQ(s.profileNumber("EditorMultiFile"), 1);
    EXPECT_EQ(s.profileNumber("ThreadPriority"), 2);
    EXPECT_EQ(s.profileNumber("DateStyle"), 1);
    EXPECT_EQ(s.profileText("Editor"), "VI.EXE");
    EXPECT_EQ(s.profileText("EditorPrefix"), "-r");

    QuillonSession next;
    ASSERT_TRUE(next.storeWindowPosition("DLGMain", 60, 60, LargeWidth, LargeHeight));
    // The raw bytes are copied, so numbers and texts need no separate handling. A failed ASSERT
    // leaves just this lambda: the test is marked as failed, but the loop goes on with the next
    // key.
    auto copy = [&](const char* key) {
        auto bytes = s.profileBytes(key);
        ASSERT_TRUE(bytes) << key;
        ASSERT_TRUE(next.setProfileBytes(key, *bytes)) << key;
    };
    for (const char* key : {"DontAskMe", "SkipCDDrvs", "SkipNetDrvs", "EditorMultiFile", "ThreadPriority", "DateStyle",
                            "Editor", "EditorPrefix"})
        copy(key);
    ASSERT_TRUE(startAndWait(next));
    struct Check {
        long id, state;
    };
    // 3071 and 3074 were on at the first start and must be off now, because the choices next to
    // them were taken.
    for (Check c : {Check{3077, 1}, Check{3057, 1}, Check{3058, 0}, Check{3062, 1}, Check{3072, 1}, Check{3071, 0},
                    Check{3075, 1}, Check{3074, 0}})
        EXPECT_EQ(check(next, c.id), c.state) << c.id;
    EXPECT_TRUE(next.find(byId(3065)).enabled());
    EXPECT_EQ(next.find(byId(3060)).dataText("text"), "VI.EXE");
    EXPECT_EQ(next.find(byId(3064)).dataText("text"), "-r");
    // Month first on the Search page.
    EXPECT_EQ(next.find(byId(3007)).dataNumber("upper"), 12);
    // At the first start 3007 held the day and 3009 the month. With DateStyle 1 they change
    // places, which shows in their upper limits, 12 and 31.
    EXPECT_EQ(next.find(byId(3009)).dataNumber("upper"), 31);
    closeAndExpectZero(next);
}

// The click gives the program a change to store. An exit code of 0, in place of death by the
// signal, together with the stored values shows that the usual closing steps ran.
TEST(Startup, SigtermEndsThroughTheNormalPathWithSettingsStored) {
    QuillonSession s;
    ASSERT_TRUE(s.storeWindowPosition("DLGMain", 60, 60, LargeWidth, LargeHeight));
    ASSERT_TRUE(startAndWait(s));
    ASSERT_TRUE(s.turnToPage("~Preferences"));
    s.click(s.find(byId(3077)));
    s.idle();
    s.signal(SIGTERM);
    EXPECT_EQ(s.waitForExit(), 0) << s.log();
    EXPECT_EQ(s.profileNumber("DontAskMe"), 1);
    EXPECT_TRUE(s.profileBytes("DLGMain").has_value());
    EXPECT_TRUE(s.profileBytes("WNDSettings").has_value());
}

TEST(Startup, GtkDisplayUnderXvfbShowsTheWindow) {
    if (!QuillonSession::hasXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    QuillonSession s;
    StartOptions gtk;
    gtk.display = "gtk";
    // Under the leak checker: the host libraries of the gtk display keep
    // their caches for the life of the process.
    gtk.environment["LSAN_OPTIONS"] = "suppressions=" QUILLON_SOURCE_DIR "/tests/e2e/gtk_host_leaks.supp:print_suppressions=0";
    PmWindow frame = startAndWait(s, gtk);
    ASSERT_TRUE(frame);
    std::string shot = s.screenshot(frame, "gtk_main_window");
    ImageSummary image = summarizePng(shot);
    // The picture must have exactly the frame's size, with nothing around it and nothing cut off.
    EXPECT_EQ(image.width, frame.cx());
    EXPECT_EQ(image.height, frame.cy());
    // A window that was never painted would give one colour with a share of 1.0, which fails both
    // limits.
    EXPECT_GT(image.distinctColours, 8) << shot;
    EXPECT_LT(image.dominantShare, 0.95) << shot;
    closeAndExpectZero(s);
}

}  // namespace
