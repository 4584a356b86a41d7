// Searches under faults a user's desktop produces: the program at its
// descriptor limit, and a folder renamed and made again between searches.
#include <dirent.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "QuillonSession.h"

using namespace e2e;

namespace {

namespace fs = std::filesystem;

constexpr long GoId = 3033, ContainerId = 3053;

struct Search {
    QuillonSession s;

    // Go on the Search page, then wait until Go is enabled again and the
    // program is idle.
    void go() {
        s.idle();
        ASSERT_TRUE(s.turnToPage("~Search"));
        s.idle();
        s.click(s.waitForWindow(byId(GoId)));
        s.idle();
        EXPECT_TRUE(s.waitUntil([&] { return s.find(byId(GoId)).enabled() && s.idle(); }, 120000)) << s.log();
    }
    std::vector<std::string> fullPaths() { return s.columnTexts(s.waitForWindow(byClassAndId("GUICONTAINER", ContainerId)), 6); }
    std::string searchStatus() { return s.searchStatus(); }
};

// The lowest descriptor number the process has free: with its limit set
// there, it has none to spare.
rlim_t lowestFreeDescriptor(pid_t pid) {
    std::set<long> open;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
        open.insert(std::stol(entry.path().filename().string()));
    long free = 0;
    while (open.count(free)) ++free;
    return (rlim_t)free;
}

TEST(WalkFaults, AtTheDescriptorLimitEveryMatchIsStillListed) {
    Search t;
    // More folders than the listing cache keeps: the second search reads
    // every folder again.
    constexpr int Dirs = 300, Files = 5;
    for (int d = 0; d < Dirs; ++d)
        for (int f = 0; f < Files; ++f)
            t.s.writeFile('C', "tree/d" + std::to_string(d) + "/f" + std::to_string(f) + ".txt", "x");
    ASSERT_TRUE(t.s.startShown());
    t.go();
    ASSERT_EQ(t.fullPaths().size(), size_t(Dirs * Files));

    rlimit limit{};
    ASSERT_EQ(prlimit(t.s.pid(), RLIMIT_NOFILE, nullptr, &limit), 0);
    rlimit low = limit;
    low.rlim_cur = lowestFreeDescriptor(t.s.pid());
    ASSERT_EQ(prlimit(t.s.pid(), RLIMIT_NOFILE, &low, nullptr), 0);
    t.go();
    EXPECT_EQ(t.fullPaths().size(), size_t(Dirs * Files));
    EXPECT_EQ(t.searchStatus(), "");
    ASSERT_EQ(prlimit(t.s.pid(), RLIMIT_NOFILE, &limit, nullptr), 0);

    t.s.close();
    EXPECT_EQ(t.s.waitForExit(), 0);
}

// TOP leaves the listing cache while TOP\SUB stays (many folders come
// between them); then TOP is renamed away, to a name walked after it, and
// made again with a new file.
TEST(WalkFaults, AFolderRenamedAndMadeAgainShowsItsNewFiles) {
    Search t;
    for (int d = 0; d < 300; ++d) t.s.makeDirectory('C', "TOP/d" + std::to_string(d));
    t.s.writeFile('C', "TOP/SUB/OLD.TXT", "old");
    ASSERT_TRUE(t.s.startShown());
    t.go();
    EXPECT_EQ(t.fullPaths(), (std::vector<std::string>{"C:\\TOP\\SUB\\OLD.TXT"}));

    std::string drive = t.s.drivePath('C');
    fs::rename(drive + "/TOP", drive + "/ZMOVED");
    t.s.writeFile('C', "TOP/SUB/NEW.TXT", "new");
    t.go();
    EXPECT_EQ(t.fullPaths(), (std::vector<std::string>{"C:\\TOP\\SUB\\NEW.TXT", "C:\\ZMOVED\\SUB\\OLD.TXT"}));

    t.s.close();
    EXPECT_EQ(t.s.waitForExit(), 0);
}

}  // namespace
