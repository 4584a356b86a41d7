// Stop from the user-interface thread reaching a walk on the search
// thread: the flag is shared by the two without any other hand-over.
#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/AppSettings.h"
#include "app/DirectoryWalk.h"

namespace {

namespace fs = std::filesystem;

struct StopTree {
    std::string root;
    StopTree() {
        char pattern[] = "/tmp/quillon-stop-XXXXXX";
        root = mkdtemp(pattern);
        for (int d = 0; d < 3; ++d)
            for (int f = 0; f < 20; ++f) {
                fs::create_directories(root + "/d" + std::to_string(d));
                std::ofstream(root + "/d" + std::to_string(d) + "/f" + std::to_string(f) + ".txt") << f;
            }
        setenv("OS2_DRIVES", ("C:=/,X:=" + root).c_str(), 1);
    }
    ~StopTree() { fs::remove_all(root); }
};
StopTree tree;

// Holds the walk at its first match until the stop has been seen there.
struct HeldAtFirstMatch : WalkSink {
    std::atomic<bool> reached{false};
    int matches = 0;
    bool addMatch(const WalkMatch&) override {
        if (++matches == 1) {
            reached.store(true, std::memory_order_release);
            while (!AppSettings.StopRequested) sched_yield();
        }
        return true;
    }
    void progress(const GuiString&) override {}
};

TEST(SearchStop, StopSetOnAnotherThreadEndsTheWalkAfterTheFileAtHand) {
    appSettingsAtStart();
    appSettingsReset();
    AppSettings.IncludeSubdirs = 1;
    HeldAtFirstMatch sink;
    SHORT result = WalkComplete;
    std::thread search([&] { result = appWalk("X:\\", "*.txt", sink); });
    while (!sink.reached.load(std::memory_order_acquire)) sched_yield();
    AppSettings.StopRequested = 1;
    search.join();
    EXPECT_EQ(result, WalkStopped);
    EXPECT_EQ(sink.matches, 1);
    AppSettings.StopRequested = 0;
}

}  // namespace
