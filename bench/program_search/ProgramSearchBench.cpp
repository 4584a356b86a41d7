// The whole program searching a generated tree, side by side in one run
// with bfs -printf, find -printf and a bare one-thread readdir + statx +
// listxattr walk over the same tree: Go pressed to the end message with
// every match listed in the Results container, and the program's memory
// per listed file. The machine may be shared, so compare the ratios of
// one run, not figures of different runs.
//
//   bench_program_search [files directories]...
// Without arguments: 200,000 files in 10,000 directories, then 1,000,000
// in 50,000. Run under taskset to pin every thread to a set of CPUs.
// To profile the program's search alone, set QUILLON_BENCH_ATTACH to a
// command; it is started in the background with the program's process id
// as its last argument a second before Go, e.g. "perf record -g -o p.data -p".
// Every figure is the median of QUILLON_BENCH_RUNS runs (3 unless set).
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "QuillonSession.h"

using namespace e2e;
using Clock = std::chrono::steady_clock;

namespace {

// How often the program is asked whether the search has ended: the
// figures are good to about this much, and asking more often would slow
// the user-interface thread down.
constexpr long kLookAgainNs = 20 * 1000 * 1000;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Resident set of a process in kB.
long residentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

long bareWalk(const std::string& dir) {
    long files = 0;
    DIR* d = opendir(dir.c_str());
    if (!d) return 0;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.' && (!e->d_name[1] || (e->d_name[1] == '.' && !e->d_name[2]))) continue;
        std::string path = dir + "/" + e->d_name;
        struct statx sx;
        if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) continue;
        char names[1024];
        listxattr(path.c_str(), names, sizeof names);
        if (S_ISDIR(sx.stx_mode))
            files += bareWalk(path);
        else
            ++files;
    }
    closedir(d);
    return files;
}

void makeTree(const std::string& tree, long files, long dirs) {
    for (long d = 0; d < dirs; ++d) {
        std::string dir = tree + "/D" + std::to_string(d / 100) + "/S" + std::to_string(d);
        std::filesystem::create_directories(dir);
        for (long f = d; f < files; f += dirs) {
            std::string name = dir + "/F" + std::to_string(f) + ".TXT";
            int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0) continue;
            std::string content = std::to_string(f);
            ssize_t written = write(fd, content.data(), content.size());
            (void)written;
            close(fd);
        }
    }
}

double timeCommand(const std::string& command) {
    auto start = Clock::now();
    if (std::system(command.c_str()) != 0) std::printf("  failed: %s\n", command.c_str());
    return secondsSince(start);
}

struct ProgramFigures {
    double seconds = 0;
    long listed = 0;
    double bytesPerListed = 0;
};

ProgramFigures timeProgram(QuillonSession& s, bool again) {
    ProgramFigures figures;
    if (!(again ? s.restart() : s.start())) return figures;
    s.waitUntil([&] { return s.mainFrame().visible(); });
    s.idle();
    long before = residentKb(s.pid());
    if (const char* attach = std::getenv("QUILLON_BENCH_ATTACH")) {
        std::string command = std::string(attach) + " " + std::to_string(s.pid()) + " &";
        if (std::system(command.c_str()) != 0) std::printf("  failed: %s\n", command.c_str());
        sleep(1);
    }
    auto lookAgain = [] {
        timespec step{0, kLookAgainNs};
        nanosleep(&step, nullptr);
    };
    // The start paths hold every drive at start: C: is the tree's drive.
    auto start = Clock::now();
    s.click(s.find(byId(3033)));
    // Running: Stop enabled or results coming; ended: Go enabled again.
    while (!s.find(byId(3034)).enabled() && s.find(byClass("GUICONTAINER")).dataNumber("count") <= 0 && s.running())
        lookAgain();
    while (!(s.find(byId(3033)).enabled() && !s.find(byId(3034)).enabled()) && s.running()) lookAgain();
    figures.seconds = secondsSince(start);
    long after = residentKb(s.pid());
    figures.listed = s.find(byClass("GUICONTAINER")).dataNumber("count");
    if (figures.listed > 0) figures.bytesPerListed = double(after - before) * 1024.0 / double(figures.listed);
    s.close();
    s.waitForExit(120000);
    return figures;
}

int runsOfEach() {
    const char* runs = std::getenv("QUILLON_BENCH_RUNS");
    int n = runs ? std::atoi(runs) : 3;
    return n > 0 ? n : 1;
}

template <typename Run>
double median(Run run) {
    std::vector<double> seconds;
    for (int i = 0; i < runsOfEach(); ++i) seconds.push_back(run());
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

void runAt(long files, long dirs) {
    QuillonSession s;
    std::string tree = s.makeDirectory('C', "TREE");
    makeTree(tree, files, dirs);
    std::printf("tree: %ld files in %ld directories\n", files, dirs);
    bareWalk(tree);  // warm the caches for everyone

    long walked = 0;
    double bare = median([&] {
        auto start = Clock::now();
        walked = bareWalk(tree);
        return secondsSince(start);
    });
    const std::string format = " -type f -printf '%p %s %TY-%Tm-%Td %TH:%TM\\n' > /dev/null";
    double bfs = median([&] { return timeCommand("bfs " + tree + format); });
    double find = median([&] { return timeCommand("find " + tree + format); });
    std::vector<ProgramFigures> programRuns;
    for (int i = 0; i < runsOfEach(); ++i) {
        programRuns.push_back(timeProgram(s, i > 0));
        if (std::getenv("QUILLON_BENCH_EACH")) std::printf("  run %d: %.3f s\n", i + 1, programRuns.back().seconds);
    }
    std::sort(programRuns.begin(), programRuns.end(),
              [](const ProgramFigures& a, const ProgramFigures& b) { return a.seconds < b.seconds; });
    ProgramFigures quillon = programRuns[programRuns.size() / 2];

    auto line = [&](const char* what, double seconds) {
        std::printf("  %-26s %7.2f s  %5.2fx bare  %5.2fx bfs\n", what, seconds, seconds / bare, seconds / bfs);
    };
    line("readdir+statx+listxattr", bare);
    line("bfs -printf", bfs);
    line("find -printf", find);
    line("quillon *.*", quillon.seconds);
    std::printf("  bare walk saw %ld files; quillon listed %ld, %.0f bytes of RSS per listed file\n", walked,
                quillon.listed, quillon.bytesPerListed);
    if (programRuns.size() > 1)
        std::printf("  quillon's %zu runs took %.2f to %.2f s\n", programRuns.size(), programRuns.front().seconds,
                    programRuns.back().seconds);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::pair<long, long>> sizes;
    for (int i = 1; i + 1 < argc; i += 2) sizes.emplace_back(std::atol(argv[i]), std::atol(argv[i + 1]));
    if (sizes.empty()) sizes = {{200000, 10000}, {1000000, 50000}};
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    sched_getaffinity(0, sizeof cpus, &cpus);
    std::printf("CPUs: %d\n", CPU_COUNT(&cpus));
    for (auto [files, dirs] : sizes) runAt(files, dirs);
    return 0;
}
