// Lists a generated tree (QUILLON_WALK_FILES files, default 200,000, in
// one directory per 20 files) the way the search walks it: per directory
// plain files, then hidden and system files, then directories, one entry
// per call, and FIL_STANDARD plus FIL_QUERYEASIZE for every file. A bare
// readdir + statx + listxattr walk of the same tree runs beside it;
// QUILLON_WALK_RUNS sets the runs of each (default 3).
#include "dos/DosInternal.h"
#include "os2.h"

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kFilesPerDir = 20;
constexpr int kDirsPerParent = 100;

// makeTree sets treeRoot and totalFiles before any benchmark runs. RatioReporter fills the two
// times while results are reported; bareSeconds stays 0 if the bare walk was filtered out, and
// main then prints no ratio.
std::string treeRoot;
long totalFiles = 0;
double bareSeconds = 0;
double dosSeconds = 0;

void makeTree(long files)
{
    // mkdtemp writes the chosen name over the Xs, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/doswalkXXXXXX";
    if (!mkdtemp(pattern)) {
        perror("mkdtemp");
        std::exit(1);
    }
    treeRoot = pattern;
    // Rounded up so that a partly filled directory is counted: 45 files give (45 + 19) / 20 = 3
    // directories, holding 20, 20 and 5.
    long dirs = (files + kFilesPerDir - 1) / kFilesPerDir;
    long made = 0;
    for (long d = 0; d < dirs; ++d) {
        std::string parent = treeRoot + "/Group" + std::to_string(d / kDirsPerParent);
        // mkdir makes one level only, so the group has to exist before its first directory: d = 0
        // makes Group0, d = 100 makes Group1.
        if (d % kDirsPerParent == 0)
            mkdir(parent.c_str(), 0755);
        std::string dir = parent + "/Dir" + std::to_string(d);
        mkdir(dir.c_str(), 0755);
        for (int f = 0; f < kFilesPerDir && made < files; ++f, ++made) {
            std::string name = dir + (f == 0 ? "/.Hidden" : "/File") + std::to_string(f) + ".txt";
            int fd = open(name.c_str(), O_CREAT | O_WRONLY, 0644);
            // Files 1 and 11 of a full directory get an attribute, one file in ten. The length is
            // passed explicitly because the value contains a zero byte, where strlen would stop.
            if (f % 10 == 1)
                fsetxattr(fd, "user..LONGNAME", "\xFD\xFF\x04\x00name", 8, 0);
            close(fd);
        }
    }
    totalFiles = made;
}

// Counts the files below dir depth first. The directory stays open during the recursion, so one
// descriptor is held per level; a directory that cannot be opened counts as 0.
long bareWalk(const std::string& dir)
{
    long files = 0;
    DIR* d = opendir(dir.c_str());
    if (!d)
        return 0;
    int fd = dirfd(d);
    char names[1024];
    while (dirent* e = readdir(d)) {
        // Skips exactly "." and "..", which would make the recursion endless, while names such as
        // .Hidden0.txt still pass.
        if (e->d_name[0] == '.' && (!e->d_name[1] || (e->d_name[1] == '.' && !e->d_name[2])))
            continue;
        struct statx sx;
        // Looking the name up relative to the open directory spares resolving the whole path
        // again. Links are not followed, so a link to a directory would count as a file.
        statx(fd, e->d_name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx);
        std::string path = dir + "/" + e->d_name;
        if (S_ISDIR(sx.stx_mode)) {
            files += bareWalk(path);
        } else {
            llistxattr(path.c_str(), names, sizeof names);
            ++files;
        }
    }
    closedir(d);
    return files;
}

// One pass over a directory, either counting and querying files or collecting subdirectories. The
// pattern is appended as it is, so dir must already end in a backslash.
long listPhase(const std::string& dir, const char* pattern, ULONG mask, bool files, std::vector<std::string>* subdirs)
{
    long count = 0;
    std::string search = dir + pattern;
    HDIR handle = HDIR_CREATE;
    FILEFINDBUF3 entry;
    ULONG n = 1;
    APIRET rc = DosFindFirst(search.c_str(), &handle, mask, &entry, sizeof entry, &n, FIL_STANDARD);
    while (rc == NO_ERROR && n == 1) {
        std::string name(entry.achName, entry.cchName);
        // The attribute mask of DosFindFirst adds hidden and system entries to the plain ones and
        // does not exclude the latter. The test on mask drops a plain file in the second pass,
        // which would otherwise be counted twice.
        if (files && !(entry.attrFile & FILE_DIRECTORY) && (mask == 0 || (entry.attrFile & mask))) {
            std::string path = dir + name;
            FILESTATUS3 status;
            FILESTATUS4 withEas;
            DosQueryPathInfo(path.c_str(), FIL_STANDARD, &status, sizeof status);
            DosQueryPathInfo(path.c_str(), FIL_QUERYEASIZE, &withEas, sizeof withEas);
            benchmark::DoNotOptimize(withEas.cbList);
            ++count;
        } else if (subdirs && (entry.attrFile & FILE_DIRECTORY) && name != "." && name != "..") {
            // The trailing backslash makes the result usable as the next dir: "W:\" and "Group0"
            // give "W:\Group0\".
            subdirs->push_back(dir + name + "\\");
        }
        // n goes in as the number of entries wanted and comes back as the number found, so it is
        // set before each call.
        n = 1;
        rc = DosFindNext(handle, &entry, sizeof entry, &n);
    }
    if (handle != HDIR_CREATE)
        DosFindClose(handle);
    return count;
}

// The subdirectories are collected and their search closed before the recursion starts, so only
// one search handle is open at a time, however deep the tree.
long dosWalk(const std::string& dir)
{
    long files = listPhase(dir, "*", 0, true, nullptr);
    files += listPhase(dir, "*", FILE_HIDDEN | FILE_SYSTEM, true, nullptr);
    std::vector<std::string> subdirs;
    listPhase(dir, "*", FILE_DIRECTORY, false, &subdirs);
    for (const std::string& sub : subdirs)
        files += dosWalk(sub);
    return files;
}

void BM_BareWalk(benchmark::State& state)
{
    long files = 0;
    for (auto _ : state)
        files = bareWalk(treeRoot);
    state.counters["files"] = static_cast<double>(files);
    state.SetItemsProcessed(state.iterations() * files);
}

void BM_DosWalk(benchmark::State& state)
{
    long files = 0;
    for (auto _ : state) {
        // Every run starts cold for our caches, as a new search does.
        pm::dosfile::resetFileSystemState();
        files = dosWalk("W:\\");
    }
    state.counters["files"] = static_cast<double>(files);
    state.SetItemsProcessed(state.iterations() * files);
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // Repetitions add mean and median rows under the same name; only measured runs may set
            // the times.
            if (run.run_type != Run::RT_Iteration)
                continue;
            // The time is per iteration in the benchmark's own unit, so this depends on both being
            // registered in milliseconds: 2500 becomes 2.5 s.
            double seconds = run.GetAdjustedRealTime() / 1e3;  // reported in ms
            if (run.benchmark_name().find("BM_BareWalk") == 0)
                bareSeconds = seconds;
            else if (run.benchmark_name().find("BM_DosWalk") == 0)
                dosSeconds = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace


int main(int argc, char** argv)
{
    const char* wanted = getenv("QUILLON_WALK_FILES");
    auto start = std::chrono::steady_clock::now();
    makeTree(wanted ? std::atol(wanted) : 200000);
    std::printf("tree made in %.1f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // W: is the root that BM_DosWalk lists, so the mapping must be in the environment before the
    // first Dos call that uses it.
    std::string drives = "C:=/,W:=" + treeRoot;
    setenv("OS2_DRIVES", drives.c_str(), 1);
    pm::dosfile::resetFileSystemState();
    std::printf("tree: %ld files under %s\n", totalFiles, treeRoot.c_str());
    const char* runs = getenv("QUILLON_WALK_RUNS");
    int iterations = runs ? std::atoi(runs) : 3;
    // Registered here and not with the macro because the iteration count is known only once the
    // environment has been read.
    benchmark::RegisterBenchmark("BM_BareWalk", BM_BareWalk)->Unit(benchmark::kMillisecond)->Iterations(iterations);
    benchmark::RegisterBenchmark("BM_DosWalk", BM_DosWalk)->Unit(benchmark::kMillisecond)->Iterations(iterations);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (bareSeconds > 0)
        std::printf("DosFind walk / bare walk: %.2f (%.0f ms vs %.0f ms)\n", dosSeconds / bareSeconds,
                    dosSeconds * 1e3, bareSeconds * 1e3);
    start = std::chrono::steady_clock::now();
    std::error_code ignored;
    // The error_code form does not throw, so a failed removal cannot end the program before the
    // last lines.
    std::filesystem::remove_all(treeRoot, ignored);
    std::printf("tree removed in %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    benchmark::Shutdown();
    return 0;
}
