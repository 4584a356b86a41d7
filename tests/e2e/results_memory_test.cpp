// The memory of a large search's results goes back to the system once
// the next Go has cleared them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "QuillonSession.h"

using namespace e2e;

namespace {

namespace fs = std::filesystem;

constexpr long GoId = 3033, PatternId = 3004, ContainerId = 3053;
constexpr int SearchEndMs = 240000;

long residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

PmWindow onSearchPage(QuillonSession& s, long id) {
    for (const PmWindow& w : flatten(s.find(byId(3002)).children()))
        if (w.id() == id) return w;
    return PmWindow{};
}

PmWindow comboField(const PmWindow& combo) {
    for (const PmWindow& w : combo.children())
        if (w.className() == "#6") return w;
    return PmWindow{};
}

long recordCount(QuillonSession& s) {
    Json answer = s.records(s.waitForWindow(byClassAndId("GUICONTAINER", ContainerId)), 0, 1);
    const Json* n = answer.find("count");
    return n ? (long)n->asNumber() : -1;
}

void go(QuillonSession& s) {
    ASSERT_TRUE(s.turnToPage("~Search"));
    s.idle();
    s.click(onSearchPage(s, GoId));
    s.idle();
    ASSERT_TRUE(s.waitUntil([&] { return onSearchPage(s, GoId).enabled() && s.idle(); }, SearchEndMs)) << s.log();
}

TEST(ResultsMemory, ClearingALargeSearchReturnsItsMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators keep freed memory for their own checks";
#endif
    constexpr int Folders = 100, FilesEach = 300;
    QuillonSession s;
    std::string drive = s.drivePath('C');
    // Long names make each record's texts weigh more than the walk's own
    // bookkeeping.
    const std::string stem(60, 'n');
    for (int d = 0; d < Folders; ++d) {
        std::string dir = drive + "/tree/folder-with-a-long-name-" + std::to_string(d);
        fs::create_directories(dir);
        for (int f = 0; f < FilesEach; ++f) std::ofstream(dir + "/" + stem + std::to_string(f) + ".dat");
    }
    ASSERT_TRUE(s.startShown());
    long atStart = residentKiB(s.pid());

    go(s);
    ASSERT_EQ(recordCount(s), Folders * FilesEach);
    long withResults = residentKiB(s.pid());
    ASSERT_GT(withResults - atStart, 16 * 1024) << "the results should weigh some megabytes";

    // A pattern no file has: Go clears the results and finds nothing.
    ASSERT_TRUE(s.turnToPage("~Search"));
    s.idle();
    s.click(comboField(onSearchPage(s, PatternId)));
    s.key("END");
    for (int i = 0; i < 3; ++i) s.key("BACKSPACE");
    s.type("none");
    go(s);
    ASSERT_EQ(recordCount(s), 0);
    long cleared = residentKiB(s.pid());
    // The program keeps some of what it grew (listings, the thread's
    // stack, pages the second walk fragments); without the trim nothing
    // of the records' pages went back, with it a quarter to a half does.
    EXPECT_GT(withResults - cleared, (withResults - atStart) / 8)
        << "at start " << atStart << " KiB, with results " << withResults << " KiB, cleared " << cleared << " KiB";

    s.close();
    EXPECT_EQ(s.waitForExit(), 0);
}

}  // namespace
