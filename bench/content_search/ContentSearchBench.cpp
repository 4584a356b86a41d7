// A contents search by the whole program, Go pressed to the end message
// with every match listed, beside grep -r -l -F (and -i) on the same tree
// in one run. The tree: text files of 1 to 100 KiB in folders of a
// hundred, one in ten holding the word searched for. The machine may be
// shared, so compare the ratios of one run, not figures of different runs.
//
//   bench_content_search [files]      (default 20,000)
#include <fcntl.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "QuillonSession.h"

using namespace e2e;
using Clock = std::chrono::steady_clock;

namespace {

// How often the program is asked whether the search has ended.
constexpr long kLookAgainNs = 10 * 1000 * 1000;
constexpr const char* kWord = "quillonword";

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void makeTree(const std::string& tree, long files) {
    std::mt19937 random(7);
    const char* words[] = {"the ", "walk ", "finds ", "files ", "under ", "every ", "folder ", "and\n"};
    std::string text;
    while (text.size() < 100 * 1024) text += words[random() % 8];
    for (long f = 0; f < files; ++f) {
        std::string dir = tree + "/D" + std::to_string(f / 100);
        if (f % 100 == 0) std::filesystem::create_directories(dir);
        size_t size = 1024 + random() % (99 * 1024);
        std::string content = text.substr(random() % 1024, size);
        if (f % 10 == 0) content.insert(content.size() / 2, std::string(" ") + (f % 20 ? "QuillonWord" : kWord) + " ");
        int fd = open((dir + "/F" + std::to_string(f) + ".TXT").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) continue;
        ssize_t written = write(fd, content.data(), content.size());
        (void)written;
        close(fd);
    }
}

double timeCommand(const std::string& command) {
    auto start = Clock::now();
    int rc = std::system(command.c_str());
    if (rc != 0 && rc != 256) std::printf("  failed (%d): %s\n", rc, command.c_str());
    return secondsSince(start);
}

struct Figures {
    double seconds = 0;
    long listed = 0;
};

// One search with Containing checked; the session is started and idle.
Figures timeSearch(QuillonSession& s) {
    Figures figures;
    auto lookAgain = [] {
        timespec step{0, kLookAgainNs};
        nanosleep(&step, nullptr);
    };
    s.turnToPage("~Search");
    s.idle();
    auto start = Clock::now();
    s.click(s.find(byId(3033)));
    while (!s.find(byId(3034)).enabled() && s.find(byClass("GUICONTAINER")).dataNumber("count") <= 0 && s.running())
        lookAgain();
    while (!(s.find(byId(3033)).enabled() && !s.find(byId(3034)).enabled()) && s.running()) lookAgain();
    figures.seconds = secondsSince(start);
    figures.listed = s.find(byClass("GUICONTAINER")).dataNumber("count");
    return figures;
}

PmWindow onSearchPage(QuillonSession& s, long id) {
    for (const PmWindow& w : flatten(s.find(byId(3002)).children()))
        if (w.id() == id) return w;
    return PmWindow{};
}

}  // namespace

int main(int argc, char** argv) {
    long files = argc > 1 ? std::atol(argv[1]) : 20000;
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    sched_getaffinity(0, sizeof cpus, &cpus);
    std::printf("CPUs: %d\n", CPU_COUNT(&cpus));

    QuillonSession s;
    std::string tree = s.makeDirectory('C', "TREE");
    makeTree(tree, files);
    std::printf("tree: %ld text files of 1 to 100 KiB\n", files);
    timeCommand("grep -r -l -F " + std::string(kWord) + " " + tree + " > /dev/null");  // warm the page cache

    double grep = timeCommand("grep -r -l -F " + std::string(kWord) + " " + tree + " > /dev/null");
    double grepNoCase = timeCommand("grep -r -l -F -i " + std::string(kWord) + " " + tree + " > /dev/null");

    if (!s.startShown()) return 1;
    s.click(onSearchPage(s, 3090));  // Containing
    s.idle();
    for (const PmWindow& w : onSearchPage(s, 3091).children())
        if (w.className() == "#6") s.click(w);
    s.type(kWord);
    s.idle();
    Figures noCase = timeSearch(s);
    s.turnToPage("~Search");
    s.idle();
    s.click(onSearchPage(s, 3092));  // Match case
    s.idle();
    Figures matchCase = timeSearch(s);
    s.turnToPage("~Search");
    s.click(onSearchPage(s, 3090));  // the criterion off: the walk alone
    s.idle();
    Figures walkOnly = timeSearch(s);
    s.close();
    s.waitForExit(120000);

    std::printf("  %-32s %7.3f s\n", "grep -r -l -F", grep);
    std::printf("  %-32s %7.3f s\n", "grep -r -l -F -i", grepNoCase);
    std::printf("  %-32s %7.3f s  %5.2fx grep -F     %ld listed\n", "quillon, Match case", matchCase.seconds,
                matchCase.seconds / grep, matchCase.listed);
    std::printf("  %-32s %7.3f s  %5.2fx grep -F -i  %ld listed\n", "quillon, without Match case", noCase.seconds,
                noCase.seconds / grepNoCase, noCase.listed);
    std::printf("  %-32s %7.3f s  %5.2fx grep -F     %ld listed\n", "quillon, names only (*.*)", walkOnly.seconds,
                walkOnly.seconds / grep, walkOnly.listed);
    return 0;
}
