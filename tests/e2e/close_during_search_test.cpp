// The program ended while its worker threads run: the close button or
// SIGTERM during a search, and the close button while All selects the
// results. It ends through its normal path, with its settings stored and
// nothing reported by a sanitizer watching it.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "QuillonSession.h"

using namespace e2e;

namespace {

namespace fs = std::filesystem;

constexpr long GoId = 3033, AllId = 3031, ContainerId = 3053;
constexpr int SearchEndMs = 120000;

void makeTree(QuillonSession& s, int folders, int filesEach) {
    std::string drive = s.drivePath('C');
    for (int d = 0; d < folders; ++d) {
        std::string dir = drive + "/tree/d" + std::to_string(d);
        fs::create_directories(dir);
        for (int f = 0; f < filesEach; ++f) std::ofstream(dir + "/f" + std::to_string(f) + ".dat") << f;
    }
}

long recordCount(QuillonSession& s) {
    Json answer = s.records(s.waitForWindow(byClassAndId("GUICONTAINER", ContainerId)), 0, 1);
    const Json* n = answer.find("count");
    return n ? (long)n->asNumber() : -1;
}

void expectCleanEnd(QuillonSession& s) {
    EXPECT_EQ(s.waitForExit(), 0) << s.log();
    EXPECT_EQ(s.log().find("Sanitizer"), std::string::npos) << s.log();
    EXPECT_TRUE(s.profileBytes("DLGMain").has_value());
}

struct Ending {
    const char* name;
    std::function<void(QuillonSession&)> end;
};

TEST(CloseDuringSearch, TheProgramEndsCleanlyWhileTheSearchRuns) {
    const Ending endings[] = {
        {"close button", [](QuillonSession& s) { s.close(); }},
        {"SIGTERM", [](QuillonSession& s) { s.signal(SIGTERM); }},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        QuillonSession s;
        makeTree(s, 40, 100);
        ASSERT_TRUE(s.startShown());
        s.click(s.waitForWindow(byId(GoId)));
        // Records are arriving: the search is under way (the in-process
        // tests hold a worker at a known point; here the tree is large).
        ASSERT_TRUE(s.waitUntil([&] { return recordCount(s) > 0; }, SearchEndMs));
        ending.end(s);
        expectCleanEnd(s);
    }
}

TEST(CloseDuringSearch, TheProgramEndsCleanlyWhileAllSelectsTheResults) {
    QuillonSession s;
    makeTree(s, 40, 100);
    ASSERT_TRUE(s.startShown());
    s.click(s.waitForWindow(byId(GoId)));
    ASSERT_TRUE(s.waitUntil([&] { return s.find(byId(GoId)).enabled() && s.idle(); }, SearchEndMs)) << s.log();
    ASSERT_TRUE(s.turnToPage("~Results"));
    ASSERT_TRUE(s.idle());
    PmWindow all;
    for (const PmWindow& w : s.allWindows())
        if (w.id() == AllId && w.visible()) all = w;
    ASSERT_TRUE(all);
    s.click(all);
    s.close();
    expectCleanEnd(s);
}

}  // namespace
