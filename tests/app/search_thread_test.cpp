// Go, Stop and the end of a search, in-process: a real tree on drive X:,
// the search thread inserting into the Results container through sent
// messages, and this thread serving them until the end message.
#include "results_fixture.h"

#include "app/DirectoryWalk.h"
#include "../dos/host_limits_fixture.h"
#include "gui/controls/GuiPicButton.h"

using namespace results_test;

namespace {

// Indexes into AppSettings.PageIds, also passed to pageStatus() and StatusRecorder::of(), so the
// three values have to match the order in which the page ids are kept.
constexpr int SearchPage = 0, ResultsPage = 1, PreferencesPage = 2;

// Sets the pattern both in the combo box and in the criteria, so the page and the settings agree
// whichever of the two a search reads.
void setPattern(const char* pattern) {
    control(AppSettings.SearchPage, 3004, "Combo Box").setText(GuiPropText, GuiString(pattern));
    AppSettings.Criteria.Pattern = pattern;
}

// The style bit: the test's pages are not painted, so the window may not
// count as showing.
bool shown(const GuiWindow& window) { return (WinQueryWindowULong(window.hwnd, QWL_STYLE) & WS_VISIBLE) != 0; }

bool enabled(const GuiWindow& page, ULONG id, const char* kind) { return control(page, id, kind).getInt(GuiPropEnabled) != 0; }

std::string containerTitle() { return text(GuiContainer::QueryTitle(appResultsContainer())); }

// Number, two spaces, then string 1029. The titles are compared as whole strings, so the spacing
// counts.
std::string countTitle(int count) { return std::to_string(count) + "  " + stringText(1029); }

// A flat directory of many files, for searches that are stopped midway.
void manyFiles(const std::string& dir, int count) {
    // The directory comes first because an ofstream creates a file but not its parent directory.
    world().dir(dir);
    for (int i = 0; i < count; ++i) {
        char name[32];
        // Leading zeros make name order the same as number order.
        // FilesGoneBeforeTheirDateIsReadAreLeftOut builds these names again to delete the files,
        // so both formats must stay alike.
        snprintf(name, sizeof name, "/f%05d.dat", i);
        std::ofstream(world().host(dir) + name) << i;
    }
}

// Gives each test the pattern *.* after the base fixture is set up. A test that needs another
// pattern calls setPattern() again before its search.
class SearchThreadTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        setPattern("*.*");
    }
};

TEST_F(SearchThreadTest, FindsWhatAnIndependentListingFindsInTheWalksOrder) {
    // Exactly ten bytes, which the size column must later show as "10".
    world().file("Alpha.txt", "0123456789");
    world().file("beta.DOC");
    world().file(".hidden");
    world().file("Sub/inner.txt");
    world().file("Sub/Deeper/deep.c");
    world().file("sub2/x");
    world().file(".dotdir/never.txt");
    world().file("ro.txt");
    // Taking away write permission is what turns the expected attributes from "___A", as for
    // Alpha.txt, into "R__A".
    chmod(world().host("ro.txt").c_str(), 0444);
    setStartPaths({"+ X:\\"});

    ASSERT_TRUE(runSearch());

    std::vector<std::string> expected;
    // The listing is made from the host directory, not from anything the search produced, and is
    // compared as a sequence: the right files in the wrong order fail too.
    expectedListing(world().root, "X:\\", true, expected);
    EXPECT_EQ(fullPaths(), expected);
    EXPECT_EQ(AppSettings.FoundCount, (LONG)expected.size());
    EXPECT_EQ(containerTitle(), countTitle((int)expected.size()));

    for (PRECORDCORE r : records()) {
        // Rows are picked by name, not by position, so these column checks do not depend on the
        // walk's order.
        Row row = rowOf(r);
        if (row.name == "Alpha.txt") {
            EXPECT_EQ(row.size, "10");
            EXPECT_EQ(row.attributes, "___A");
            EXPECT_EQ(row.eaSize, "0");
        }
        if (row.name == "ro.txt") {
            EXPECT_EQ(row.attributes, "R__A");
        }
        if (row.name == ".hidden") {
            EXPECT_EQ(row.attributes, "__HA");
        }
    }

    // The end: Search status cleared, Results shown, the page idle again.
    EXPECT_EQ(pageStatus(SearchPage), "");
    EXPECT_EQ(pageStatus(ResultsPage), "");
    EXPECT_EQ(pageStatus(PreferencesPage), "");
    EXPECT_EQ(topPage(), AppSettings.PageIds[ResultsPage]);
    EXPECT_TRUE(enabled(AppSettings.SearchPage, 3033, "Push Button"));
    EXPECT_FALSE(enabled(AppSettings.SearchPage, 3034, "Push Button"));
    EXPECT_TRUE(enabled(AppSettings.ResultsPage, 3049, "Push Button"));
    EXPECT_TRUE(enabled(AppSettings.ResultsPage, ResultsContainerId, "Container"));
    GuiWindow animation = control(AppSettings.SearchPage, 3035, "Animated Button");
    EXPECT_FALSE(shown(animation));
    // An interval of 0 is the idle state. StopMidwayKeepsTheFilesSoFarAndSaysCancelled checks for
    // 100 while a search runs.
    EXPECT_EQ(animation.getInt(PicPropInterval), 0);
}

// The first search leaves one record that the second Go could wrongly remove. That Go is called
// directly and not through runSearch(), since with no start path there is no search whose end
// could be awaited.
TEST_F(SearchThreadTest, EmptyStartPathsSayNothingToDoAndKeepTheResults) {
    world().file("a.txt");
    setStartPaths({"- X:\\"});
    ASSERT_TRUE(runSearch());
    ASSERT_EQ(records().size(), 1u);

    setStartPaths({});
    appSearchGo();
    EXPECT_FALSE(appSearchAwaitingEnd());
    EXPECT_EQ(pageStatus(SearchPage), stringText(1017));
    EXPECT_EQ(records().size(), 1u);
}

// The start path exists but holds no files, so the search ends normally with a count of 0. Message
// 1003 stays on the Search page, and Results is not brought to the front as it is after a search
// with matches.
TEST_F(SearchThreadTest, NothingFoundStaysOnTheSearchPage) {
    world().dir("empty");
    setStartPaths({"+ X:\\EMPTY"});
    ASSERT_TRUE(runSearch());
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(pageStatus(SearchPage), stringText(1003));
    EXPECT_EQ(containerTitle(), countTitle(0));
    EXPECT_EQ(topPage(), AppSettings.PageIds[SearchPage]);
}

TEST_F(SearchThreadTest, EveryPatternInEveryPathInThatOrder) {
    for (const char* d : {"A", "B", "C+D"}) {
        world().file(std::string(d) + "/one.txt");
        world().file(std::string(d) + "/two.doc");
        world().file(std::string(d) + "/skip.bin");
        world().file(std::string(d) + "/sub/three.txt");
    }
    setPattern("*.txt|*.doc");
    // "-" searches only the directory itself, a plus sign in the path
    // notwithstanding; "+" includes the subtree.
    setStartPaths({"- X:\\A", "+ X:\\B\\", "- X:\\C+D"});
    ASSERT_TRUE(runSearch());
    // Patterns form the outer loop and start paths the inner one: the *.txt matches of A, B and
    // C+D come before the first *.doc match. three.txt appears under B alone, the one path marked
    // "+", and the backslash at the end of "X:\B\" is not doubled in the results.
    std::vector<std::string> expected = {
        "X:\\A\\one.txt", "X:\\B\\one.txt", "X:\\B\\sub\\three.txt", "X:\\C+D\\one.txt",
        "X:\\A\\two.doc", "X:\\B\\two.doc", "X:\\C+D\\two.doc",
    };
    EXPECT_EQ(fullPaths(), expected);
}

TEST_F(SearchThreadTest, GoEmptiesThePreviousResultsAndCountsFromZero) {
    world().file("a.txt");
    world().file("b.txt");
    setStartPaths({"- X:\\"});
    ASSERT_TRUE(runSearch());
    ASSERT_EQ(records().size(), 2u);
    // The same two files are found again. If Go did not empty the container and reset the counts
    // first, records and AllocatedCount would add up to 4.
    ASSERT_TRUE(runSearch());
    EXPECT_EQ(records().size(), 2u);
    EXPECT_EQ(AppSettings.AllocatedCount, 2u);
    EXPECT_EQ(containerTitle(), countTitle(2));
}

// Esc on the Search page stops a search as Stop does, and does nothing
// when none runs.
TEST_F(SearchThreadTest, EscStopsTheSearch) {
    // The key's command is posted; it is handled here, before the search
    // thread goes on.
    auto pressEsc = [] {
        HWND page = AppSettings.SearchPage.hwnd;
        WinSendMsg(page, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, VK_ESC));
        QMSG posted;
        // The filter takes WM_COMMAND only, so other posted messages stay in the queue for
        // pumpUntil().
        while (WinPeekMsg(GuiApplication::instance().anchorBlock(), &posted, page, WM_COMMAND, WM_COMMAND, PM_REMOVE))
            WinDispatchMsg(GuiApplication::instance().anchorBlock(), &posted);
    };
    // The first Esc comes with no search running and must change neither the Go button nor the
    // status text.
    std::string before = pageStatus(SearchPage);
    pressEsc();
    EXPECT_TRUE(enabled(AppSettings.SearchPage, 3033, "Push Button"));
    EXPECT_EQ(pageStatus(SearchPage), before);
    manyFiles("big", 400);
    setStartPaths({"+ X:\\"});
    // The hook must exist before Go, as insertions begin once messages are served. It acts during
    // the fifth insertion while the search thread waits for that message to return, so the stop is
    // set before a sixth file can be added.
    InsertionHook escAtFive(5, pressEsc);
    appSearchGo();
    ASSERT_TRUE(pumpUntil([] { return !appSearchAwaitingEnd(); }));
    EXPECT_EQ(records().size(), 5u);
    EXPECT_EQ(pageStatus(SearchPage), stringText(1002));
}

// Follows the page through running, stop requested and ended. The checks inside the hook run later
// than the ones written below appSearchGo(), because the hook is reached only when pumpUntil()
// serves the insertions.
TEST_F(SearchThreadTest, StopMidwayKeepsTheFilesSoFarAndSaysCancelled) {
    manyFiles("big", 400);
    setStartPaths({"+ X:\\"});
    bool stopped = false;
    InsertionHook stopAtFive(5, [&] {
        appSearchStop();
        stopped = true;
        EXPECT_EQ(pageStatus(SearchPage), stringText(1046));
        // Go and Stop change over at the request itself, while the search thread is still inside
        // its fifth insertion.
        EXPECT_TRUE(enabled(AppSettings.SearchPage, 3033, "Push Button"));
        EXPECT_FALSE(enabled(AppSettings.SearchPage, 3034, "Push Button"));
    });
    appSearchGo();
    // The running state can be checked without a race: insertions are messages sent to this
    // thread, and none is served before pumpUntil().
    EXPECT_FALSE(enabled(AppSettings.SearchPage, 3033, "Push Button"));
    EXPECT_TRUE(enabled(AppSettings.SearchPage, 3034, "Push Button"));
    EXPECT_FALSE(enabled(AppSettings.ResultsPage, 3049, "Push Button"));
    EXPECT_EQ(pageStatus(SearchPage), stringText(1016));
    GuiWindow animation = control(AppSettings.SearchPage, 3035, "Animated Button");
    EXPECT_TRUE(shown(animation));
    EXPECT_EQ(animation.getInt(PicPropInterval), 100);

    ASSERT_TRUE(pumpUntil([] { return !appSearchAwaitingEnd(); }));
    // Without this, a hook that never ran would let its own checks go by unnoticed.
    EXPECT_TRUE(stopped);
    // The flag is seen right after the file that was being inserted.
    EXPECT_EQ(records().size(), 5u);
    EXPECT_EQ(pageStatus(SearchPage), stringText(1002));
    EXPECT_EQ(topPage(), AppSettings.PageIds[ResultsPage]);
    EXPECT_EQ(containerTitle(), countTitle((int)records().size()));
}

TEST_F(SearchThreadTest, AStopThatComesAfterTheEndLeavesTheEndStatus) {
    world().file("a.txt");
    setStartPaths({"- X:\\"});
    ASSERT_TRUE(runSearch());
    std::string ended = pageStatus(SearchPage);
    appSearchStop();
    EXPECT_EQ(pageStatus(SearchPage), ended);
    EXPECT_TRUE(enabled(AppSettings.SearchPage, 3033, "Push Button"));
    EXPECT_FALSE(enabled(AppSettings.SearchPage, 3034, "Push Button"));
    // A late Stop must not leave the flag raised when no search is there to see it.
    EXPECT_EQ(AppSettings.StopRequested, 0);
}

TEST_F(SearchThreadTest, StopBeforeAnythingIsFoundSaysNothingFound) {
    // Only subdirectories at the top: the stop is seen before the first.
    world().file("one/a.txt");
    world().file("two/b.txt");
    setStartPaths({"+ X:\\"});
    appSearchGo();
    appSearchStop();
    ASSERT_TRUE(pumpUntil([] { return !appSearchAwaitingEnd(); }));
    EXPECT_TRUE(records().empty());
    // A stop without any match ends with text 1003 and the Search page in front, not with the
    // cancelled text 1002 that a stop after five matches gives.
    EXPECT_EQ(pageStatus(SearchPage), stringText(1003));
    EXPECT_EQ(topPage(), AppSettings.PageIds[SearchPage]);
}

TEST_F(SearchThreadTest, GoWhileAStoppedSearchFinishesWaitsForIt) {
    manyFiles("big", 300);
    setStartPaths({"+ X:\\"});
    // GuiNoThread means that the hook has not run yet. Once set, the value is compared with the
    // current thread id to tell when the second search has started.
    TID first = GuiNoThread;
    {
        // The hook's life ends with this block, before the second search, which has to run to its
        // end undisturbed.
        InsertionHook stopAndGo(5, [&] {
            first = AppSettings.SearchThread.threadId();
            appSearchStop();
            appSearchGo();  // the stopped thread has not ended yet
            EXPECT_EQ(AppSettings.SearchThread.threadId(), first);
            // The early Go must not empty the container either, as the stopped search is still
            // inserting into it.
            EXPECT_EQ(records().size(), 5u);
        });
        appSearchGo();
        ASSERT_TRUE(pumpUntil([&] { return first != GuiNoThread; }));
    }

    // The held-back Go runs once the first thread's end is handled.
    ASSERT_TRUE(pumpUntil([&] { return AppSettings.SearchThread.threadId() != first; }));
    // The new thread id has to be awaited first. The end state alone would not tell the end of the
    // first search from that of the second.
    ASSERT_TRUE(pumpUntil([] { return !appSearchAwaitingEnd(); }));
    std::vector<std::string> expected;
    expectedListing(world().root, "X:\\", true, expected);
    // All 300 files once each: the five from the stopped search were cleared before the held-back
    // one began.
    EXPECT_EQ(fullPaths(), expected);
    EXPECT_EQ(pageStatus(SearchPage), "");
}

// Every status line text the notebook is given, by page index.
class StatusRecorder {
public:
    // Subclasses the notebook for the life of the object. A window procedure gets no object
    // pointer, so the texts and the previous procedure are static, and only one recorder may exist
    // at a time.
    StatusRecorder() {
        texts().clear();
        hwnd_ = notebook().hwnd;
        previous() = WinSubclassWindow(hwnd_, proc);
    }
    // Puts the saved procedure back, so the notebook window has to outlive the recorder.
    ~StatusRecorder() { WinSubclassWindow(hwnd_, previous()); }
    // Returns the texts of one page in the order they were set, repeats and empty ones included.
    static std::vector<std::string> of(int page) {
        std::vector<std::string> out;
        for (const auto& [id, text] : texts())
            if (id == AppSettings.PageIds[page]) out.push_back(text);
        return out;
    }

private:
    static std::vector<std::pair<ULONG, std::string>>& texts() {
        // Allocated once and not deleted, so the list stays usable during static destruction as
        // well.
        static auto& t = *new std::vector<std::pair<ULONG, std::string>>;
        return t;
    }
    static PFNWP& previous() {
        static PFNWP p = nullptr;
        return p;
    }
    static MRESULT EXPENTRY proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
        if (msg == BKM_SETSTATUSLINETEXT) {
            // A null text is recorded as an empty one, since a std::string must not be built from
            // a null pointer. The message is passed on afterwards like the others, so the notebook
            // behaves as usual.
            const char* text = static_cast<const char*>(PVOIDFROMMP(mp2));
            texts().emplace_back(LONGFROMMP(mp1), text ? text : "");
        }
        return previous()(hwnd, msg, mp1, mp2);
    }
    HWND hwnd_;
};

TEST_F(SearchThreadTest, StatusLinesFollowTheSearch) {
    world().file("one/a.txt");
    world().file("one/b.txt");
    world().dir("empty");
    // The %d is left for found() to fill in: found(2) gives string 1001, "2 - ", string 1092 and
    // X:\ONE\. The two strings become part of a format, so they may not contain a percent sign of
    // their own.
    std::string progress = stringText(1001) + "%d - " + stringText(1092) + "X:\\ONE\\";
    auto found = [&](int n) {
        char text[200];
        snprintf(text, sizeof text, progress.c_str(), n);
        return std::string(text);
    };
    struct Case {
        const char* name;
        ULONG priorityClass;
        const char* path;
        // The complete sequence of texts expected on each page; results serves for both the
        // Results and the Preferences page.
        std::vector<std::string> search, results;
    };
    // In the first case text 1016 goes to the Search page alone, the progress lines go to all
    // three pages, and a final empty text clears them. In the second, the refused class 99 adds
    // text 1080 but does not keep the search from running to its end.
    const Case cases[] = {
        {"found", PRTYC_REGULAR, "- X:\\ONE", {stringText(1016), found(1), found(2), ""}, {found(1), found(2), ""}},
        {"priority refused", 99, "- X:\\EMPTY", {stringText(1016), stringText(1080), stringText(1003)}, {""}},
    };
    ULONG saved = AppSettings.PriorityClass;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppSettings.PriorityClass = c.priorityClass;
        setStartPaths({c.path});
        // Created inside the loop, so each case starts with an empty record.
        StatusRecorder recorder;
        ASSERT_TRUE(runSearch());
        EXPECT_EQ(StatusRecorder::of(SearchPage), c.search);
        EXPECT_EQ(StatusRecorder::of(ResultsPage), c.results);
        EXPECT_EQ(StatusRecorder::of(PreferencesPage), c.results);
    }
    AppSettings.PriorityClass = saved;
}

// Files deleted while the search runs (a temporary folder) are left out;
// the search goes on and ends as any other.
TEST_F(SearchThreadTest, FilesGoneBeforeTheirDateIsReadAreLeftOut) {
    manyFiles("big", 50);
    // The directory was made as "big"; the upper-case path still finds it.
    setStartPaths({"- X:\\BIG"});
    // While the thread waits on the tenth insertion, the rest of the
    // directory disappears under it.
    InsertionHook removeTheRest(10, [] {
        // In name order the ten inserted files are f00000 to f00009, so numbers 10 to 49 are the
        // ones still to come.
        for (int i = 10; i < 50; ++i) {
            char name[32];
            snprintf(name, sizeof name, "big/f%05d.dat", i);
            fs::remove(world().host(name));
        }
    });
    appSearchGo();
    ASSERT_TRUE(pumpUntil([] { return !appSearchAwaitingEnd(); }));
    EXPECT_EQ(records().size(), 10u);
    // Text 1005 marks a failed search, and a vanished file is not a failure.
    EXPECT_NE(pageStatus(SearchPage), stringText(1005));
}

TEST_F(SearchThreadTest, AFailedSearchGivesThePageBackWithoutStop) {
    manyFiles("big", 10);
    // Has to exist until the search is over: it makes the walk fail, while the ten files already
    // found stay in the results.
    DeepChain tooDeep(world().host("big"), "lost.dat");
    setStartPaths({"+ X:\\BIG"});
    appSearchGo();
    ASSERT_TRUE(pumpUntil([] { return !appSearchAwaitingEnd(); }));
    EXPECT_EQ(records().size(), 10u);
    EXPECT_EQ(pageStatus(SearchPage), stringText(1005));
    EXPECT_TRUE(enabled(AppSettings.SearchPage, 3033, "Push Button"));
    EXPECT_FALSE(enabled(AppSettings.SearchPage, 3034, "Push Button"));
    EXPECT_TRUE(enabled(AppSettings.SearchPage, StartPathsListId, "List Box"));
}

// The walk's stack use per directory level, measured at the deepest
// match against the shallowest, must leave the search thread's stack
// room for trees far deeper than 260 characters allow.
struct StackProbe : WalkSink {
    std::vector<uintptr_t> depths;
    bool addMatch(const WalkMatch&) override {
        volatile char here = 0;
        // The address of a local variable stands for the stack depth at this match.
        depths.push_back((uintptr_t)&here);
        return true;
    }
    void progress(const GuiString&) override {}
};

TEST_F(SearchThreadTest, TheStackHoldsThousandsOfLevels) {
    constexpr int Levels = 400;
    std::string path = "d";
    world().file("top.txt");
    // One level is there already, so the loop adds 399 to make 400.
    for (int i = 1; i < Levels; ++i) path += "/d";
    world().file(path + "/bottom.txt");

    AppSettings.IncludeSubdirs = 1;
    AppSettings.Criteria.NameCheck = 1;
    StackProbe probe;
    ASSERT_EQ(appWalk("X:\\", "*.txt", probe), WalkComplete);
    ASSERT_EQ(probe.depths.size(), 2u);
    // Under a sanitizer's fake stacks the frames are not contiguous.
    if (probe.depths[0] > probe.depths[1]) {
        // The stack grows downwards here, so the match in the root has the higher address.
        // bottom.txt lies 400 directories lower; dividing by 399 gives a slightly higher figure,
        // which makes the limit below a little stricter.
        uintptr_t perLevel = (probe.depths[0] - probe.depths[1]) / (Levels - 1);
        RecordProperty("walk_stack_bytes_per_level", (int)perLevel);
        std::printf("walk stack per directory level: %zu bytes\n", (size_t)perLevel);
        // Each level takes two characters, a separator and a letter: 4096 / 2 = 2048. At 1000
        // bytes a level, for example, the walk would need 2,048,000 bytes of stack.
        constexpr uintptr_t DeepestLevels = 2048;  // a 4096-character path of one-letter names
        EXPECT_LT(perLevel * DeepestLevels, (uintptr_t)SearchThreadStackSize);
    }

    // And the real thread walks such a tree to its bottom.
    setStartPaths({"+ X:\\"});
    ASSERT_TRUE(runSearch());
    std::vector<std::string> paths = fullPaths();
    ASSERT_EQ(paths.size(), 2u);
    // 400 levels of a backslash and one letter make 800 characters before the drive and file name
    // are added, so a longer path shows that nothing was cut off.
    EXPECT_GT(paths[1].size(), 800u);
    EXPECT_EQ(pageStatus(SearchPage), "");
}

}  // namespace
