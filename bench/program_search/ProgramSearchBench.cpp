// One run of the whole program over a generated tree: Go pressed, every
// match listed in the Results container, the time to the end of the
// search and the program's memory per listed file; then find(1) and a
// bare C walk over the same tree for comparison.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "QuillonSession.h"

using namespace e2e;
using Clock = std::chrono::steady_clock;

namespace {

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Resident set of a process in kB.
long residentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

long walk(const std::string& dir) {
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
            files += walk(path);
        else
            ++files;
    }
    closedir(d);
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    long files = argc > 1 ? std::atol(argv[1]) : 200000;
    long dirs = argc > 2 ? std::atol(argv[2]) : 10000;
    QuillonSession s;
    std::string tree = s.makeDirectory('C', "TREE");
    for (long d = 0; d < dirs; ++d) {
        std::string dir = tree + "/D" + std::to_string(d / 100) + "/S" + std::to_string(d);
        std::filesystem::create_directories(dir);
        for (long f = d; f < files; f += dirs) std::ofstream(dir + "/F" + std::to_string(f) + ".TXT") << f;
    }
    std::printf("tree: %ld files in %ld directories\n", files, dirs);

    auto start = Clock::now();
    std::string command = "find " + tree + " -type f -printf '%p %s %TY-%Tm-%Td %TH:%TM\\n' > /dev/null";
    if (std::system(command.c_str()) != 0) std::printf("find failed\n");
    std::printf("find -printf: %.2f s\n", secondsSince(start));

    start = Clock::now();
    long walked = walk(tree);
    std::printf("readdir+statx+listxattr: %ld files, %.2f s\n", walked, secondsSince(start));

    if (!s.start()) return 1;
    s.waitUntil([&] { return s.mainFrame().visible(); });
    s.idle();
    long before = residentKb(s.pid());
    // The start paths hold every drive at start: C: is the tree's drive.
    start = Clock::now();
    s.click(s.find(byId(3033)));
    // Running: Stop enabled or results coming; ended: Go enabled again.
    // Looked at a few times a second only, so that asking does not slow
    // the user-interface thread down.
    auto lookAgain = [] {
        timespec step{0, 100 * 1000 * 1000};
        nanosleep(&step, nullptr);
    };
    while (!s.find(byId(3034)).enabled() && s.find(byClass("GUICONTAINER")).dataNumber("count") <= 0 && s.running())
        lookAgain();
    while (!(s.find(byId(3033)).enabled() && !s.find(byId(3034)).enabled()) && s.running()) lookAgain();
    double searched = secondsSince(start);
    long after = residentKb(s.pid());
    PmWindow container = s.find(byClass("GUICONTAINER"));
    long listed = container.dataNumber("count");
    std::printf("quillon *.*: %ld listed, %.2f s, %.0f bytes per listed file (RSS %ld -> %ld kB)\n", listed, searched,
                listed > 0 ? double(after - before) * 1024.0 / double(listed) : 0.0, before, after);
    s.close();
    s.waitForExit(60000);
    return 0;
}
