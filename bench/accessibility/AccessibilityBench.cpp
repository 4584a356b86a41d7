// What a screen reader costs the program: start-up (to the main frame
// shown and idle) and a search that lists every file of a generated tree
// (Go pressed to Go enabled again), on the gtk display under Xvfb, in
// three set-ups: no accessibility bus; the bus, with nobody reading; and
// a reader that walks the whole tree, presses Go! through its action and
// hears every event while the Results table grows. The machine may be
// shared: compare the figures of one run, not of different runs.
//
//   bench_accessibility [files directories]
// Without arguments: 200,000 files in 10,000 directories.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "AtspiReader.h"
#include "QuillonSession.h"

using namespace e2e;
using Clock = std::chrono::steady_clock;

namespace {

constexpr long GoId = 3033, StopId = 3034;
// How often the program is asked whether the search has ended; between
// two looks the reader's main loop runs, so events are heard as they come.
constexpr int kLookAgainMs = 20;
constexpr int kSearchDeadlineMs = 30 * 60 * 1000;

enum class Setup { NoBus, BusNoReader, Reader };

const char* nameOf(Setup setup)
{
    switch (setup) {
    case Setup::NoBus: return "no accessibility bus";
    case Setup::BusNoReader: return "bus, nobody reading";
    case Setup::Reader: return "reader walking the tree";
    }
    return "";
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void makeTree(const std::string& tree, long files, long dirs)
{
    for (long d = 0; d < dirs; ++d) {
        std::string dir = tree + "/D" + std::to_string(d / 100) + "/S" + std::to_string(d);
        std::filesystem::create_directories(dir);
        for (long f = d; f < files; f += dirs) {
            int fd = open((dir + "/F" + std::to_string(f) + ".TXT").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                          0644);
            if (fd >= 0)
                close(fd);
        }
    }
}

struct Figures {
    double startSeconds = 0;
    double walkSeconds = 0;  // the reader's first walk of the tree
    long objects = 0;
    double searchSeconds = 0;
    long listed = 0;
    long tableRows = -1;  // as the reader reads it at the end
    long events = 0;
};

void pause(bool reading)
{
    if (reading) {
        reader::runUntil([] { return false; }, kLookAgainMs);
    } else {
        timespec step{0, kLookAgainMs * 1000L * 1000L};
        nanosleep(&step, nullptr);
    }
}

Figures run(QuillonSession& s, Setup setup, AccessibilityBus* bus)
{
    Figures figures;
    StartOptions options;
    options.display = "gtk";
    if (setup == Setup::NoBus)
        options.environment["NO_AT_BRIDGE"] = "1";
    else
        options.environment = bus->programEnvironment();
    bool reading = setup == Setup::Reader;

    auto start = Clock::now();
    if (!s.startShown(options))
        return figures;
    figures.startSeconds = secondsSince(start);

    AtspiAccessible* app = nullptr;
    AtspiAccessible* go = nullptr;
    AtspiAccessible* table = nullptr;
    std::unique_ptr<reader::EventLog> log;
    if (reading) {
        auto walkStart = Clock::now();
        app = reader::application(s.pid());
        figures.objects = reader::walk(app);
        figures.walkSeconds = secondsSince(walkStart);
        go = reader::find(app, ATSPI_ROLE_PUSH_BUTTON, "Go!");
        table = reader::find(app, ATSPI_ROLE_TABLE);
        log = std::make_unique<reader::EventLog>(std::vector<std::string>{
            "object:state-changed", "object:children-changed", "object:text-changed", "object:row-inserted",
            "object:row-deleted", "object:property-change:accessible-name"});
    }

    auto searchStart = Clock::now();
    if (go)
        atspi_action_do_action(ATSPI_ACTION(go), 0, nullptr);
    else
        s.click(s.find(byId(GoId)));
    auto deadline = Clock::now() + std::chrono::milliseconds(kSearchDeadlineMs);
    // Running: Stop enabled or results coming; ended: Go enabled again.
    while (!s.find(byId(StopId)).enabled() && s.find(byClass("GUICONTAINER")).dataNumber("count") <= 0 &&
           s.running() && Clock::now() < deadline)
        pause(reading);
    while (!(s.find(byId(GoId)).enabled() && !s.find(byId(StopId)).enabled()) && s.running() &&
           Clock::now() < deadline)
        pause(reading);
    figures.searchSeconds = secondsSince(searchStart);
    figures.listed = s.find(byClass("GUICONTAINER")).dataNumber("count");
    if (reading) {
        reader::runUntil([&] { return s.idle(); });
        if (table)
            figures.tableRows = atspi_table_get_n_rows(ATSPI_TABLE(table), nullptr);
        figures.events = long(log->seen.size());
        log.reset();
    }
    for (AtspiAccessible* o : {app, go, table})
        if (o)
            g_object_unref(o);
    s.close();
    s.waitForExit(120000);
    return figures;
}

}  // namespace

int main(int argc, char** argv)
{
    long files = argc > 2 ? std::atol(argv[1]) : 200000;
    long dirs = argc > 2 ? std::atol(argv[2]) : 10000;
    if (!QuillonSession::hasXvfb()) {
        std::printf("Xvfb is not installed\n");
        return 0;
    }
    AccessibilityBus bus;
    bool haveBus = bus.start();
    if (!haveBus)
        std::printf("no accessibility bus (%s): only the first set-up runs\n", bus.why().c_str());

    std::printf("tree: %ld files in %ld directories\n", files, dirs);
    std::string tree;
    for (Setup setup : {Setup::NoBus, Setup::BusNoReader, Setup::Reader}) {
        if (setup != Setup::NoBus && !haveBus)
            break;
        QuillonSession s;
        makeTree(s.makeDirectory('C', "TREE"), files, dirs);
        Figures f = run(s, setup, &bus);
        std::printf("  %-24s start %6.2f s  search %7.2f s  listed %ld", nameOf(setup), f.startSeconds,
                    f.searchSeconds, f.listed);
        if (setup == Setup::Reader)
            std::printf("  walk %.2f s (%ld objects)  events heard %ld  table rows %ld", f.walkSeconds, f.objects,
                        f.events, f.tableRows);
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}
