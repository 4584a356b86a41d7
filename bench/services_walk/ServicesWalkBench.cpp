// Lists a generated tree the way the search walks it: per directory, plain
// files, then hidden and system files, then subdirectories, and for every
// file its last-write date and time, size, attributes and EA size. Beside
// it, a bare host walk (readdir, statx, listxattr) of the same tree.
//
//   bench_services_walk [directories [files-per-directory]]
//
// QUILLON_BENCH_TREE=<dir> keeps (or reuses) the generated tree there.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "dosfile.h"
#include "services/files/GuiFileInfo.h"
#include "services/files/GuiFileSystem.h"

namespace {

// Times three walks over one directory tree: through the file services, through the Dos calls
// beneath them, and through bare host calls. The tree is generated or reused, then mapped to drive
// W: so that the first two walks can reach it, while the bare walk uses its host path. Each walk
// fills its own set of counts and keeps the best of three timed runs. The exit status is 0 only if
// the services and the bare walk found the same number of files and neither drive walk failed.
struct Counts {
    long files = 0;
    long directories = 0;
    long withEas = 0;
    long long bytes = 0;
};

// ---- The tree -----------------------------------------------------------

void MakeTree(const std::string& root, int directories, int filesPerDirectory)
{
    // Only the Sub directories count towards the total. 250 directories give dir0 and dir1 with
    // 100 each and dir2 with 50; the default 10000 fill dir0 to dir99, so a walk reports 10101,
    // with the upper level and the root.
    const int fanOut = 100;
    int made = 0;
    std::string payload(64, 'q');
    for (int top = 0; made < directories; ++top) {
        std::string upper = root + "/dir" + std::to_string(top);
        mkdir(upper.c_str(), 0755);
        for (int sub = 0; sub < fanOut && made < directories; ++sub, ++made) {
            std::string dir = upper + "/Sub" + std::to_string(sub);
            mkdir(dir.c_str(), 0755);
            for (int f = 0; f < filesPerDirectory; ++f) {
                // From 25 files per directory on, every 25th gets a dot name, the first being
                // .hidden24.txt.
                std::string name = (f % 25 == 24 ? "/.hidden" : "/File") + std::to_string(f) + ".txt";
                std::string path = dir + name;
                int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
                if (fd < 0)
                    continue;
                // Sizes run from 0 to 63 bytes and never exceed the 64-byte payload; file 0 is
                // empty.
                ssize_t ignored = write(fd, payload.data(), static_cast<size_t>(f % 64));
                (void)ignored;
                // With 20 files per directory, files 0 and 10 get the attribute, so the default
                // tree has 20000 of them where the file system accepts user attributes.
                if (f % 10 == 0) {
                    const unsigned char value[] = {0xFD, 0xFF, 4, 0, 'n', 'a', 'm', 'e'};
                    fsetxattr(fd, "user..LONGNAME", value, sizeof(value), 0);
                }
                close(fd);
            }
        }
    }
}

// ---- Through the services, as the search does it ------------------------

bool ProcessFile(const GuiString& path, Counts& counts)
{
    int16_t y, m, d, hh, mm, ss;
    ULONG size = 0;
    GuiFileAttr flags = 0;
    // Each value is asked for separately by path. The first failure returns false before anything
    // is counted, and that ends the whole walk.
    if (GuiQueryWriteDate(path, y, m, d) != GFR_OK || GuiQueryWriteTime(path, hh, mm, ss) != GFR_OK
        || GuiFileSize(path, size) != GFR_OK || GuiQueryAttributes(path, flags) != GFR_OK)
        return false;
    FILESTATUS4 status = {};
    // A cbList of 4 halves to 2, which is taken as no attributes; any other half counts. Unlike
    // the queries above, a failure here does not fail the file.
    if (DosQueryPathInfo(path.text(), FIL_QUERYEASIZE, &status, sizeof(status)) == NO_ERROR && (status.cbList >> 1) != 2)
        ++counts.withEas;
    ++counts.files;
    counts.bytes += size;
    return true;
}

bool ListFiles(const GuiString& directory, GuiFileAttr flags, Counts& counts)
{
    // The directory must end in a backslash, since the names are appended to it directly. An empty
    // name ends the listing. After a failed file the loop still fetches one more name before it
    // tests ok, and the handle is closed either way.
    GuiFindHandle* handle = nullptr;
    bool ok = true;
    for (GuiString name = GuiFindFirst(directory + "*", flags, handle); ok && name.length() > 0;
         name = GuiFindNext(handle))
        ok = ProcessFile(directory + name, counts);
    GuiFindClose(handle);
    return ok;
}

bool ServicesWalk(const GuiString& directory, Counts& counts)
{
    ++counts.directories;
    // The two listings must not overlap: a file in both would be counted twice, and the total
    // would no longer match the bare walk.
    if (!ListFiles(directory, 0, counts) || !ListFiles(directory, GFA_HIDDEN | GFA_SYSTEM, counts))
        return false;
    // This search stays open while the subdirectories are walked, so there is one open handle for
    // each level of depth.
    GuiFindHandle* handle = nullptr;
    bool ok = true;
    for (GuiString name = GuiFindFirst(directory + "*", GFA_DIRECTORY, handle); ok && name.length() > 0;
         name = GuiFindNext(handle)) {
        // Following these two would walk the same directories without end.
        if (name == "." || name == "..")
            continue;
        ok = ServicesWalk(directory + name + "\\", counts);
    }
    GuiFindClose(handle);
    return ok;
}

// ---- The same calls straight to the platform ----------------------------
// Shows what the services add on top of the platform's own cost.

bool PlatformFiles(const std::string& directory, ULONG mask, Counts& counts)
{
    // DosFindFirst replaces this value with a new handle. If it is still HDIR_CREATE after the
    // loop, no search was opened and there is nothing to close.
    HDIR search = HDIR_CREATE;
    FILEFINDBUF3 entry = {};
    ULONG count = 1;
    std::string pattern = directory + "*";
    bool ok = true;
    // count is both the number of entries wanted and the number returned, so it is set back to 1
    // before each DosFindNext. Any other rc ends the loop with ok unchanged, so a directory
    // without matches is a success.
    for (APIRET rc = DosFindFirst(pattern.c_str(), &search, mask, &entry, sizeof(entry), &count, FIL_STANDARD);
         ok && rc == NO_ERROR && count == 1; count = 1, rc = DosFindNext(search, &entry, sizeof(entry), &count)) {
        // The mask adds hidden and system files to the plain ones instead of selecting them. With
        // a mask, entries having none of its bits are dropped, or plain files would be counted in
        // both passes.
        if (mask ? !(entry.attrFile & mask) : (entry.attrFile & FILE_DIRECTORY))
            continue;
        std::string path = directory + std::string(entry.achName, entry.cchName);
        FILESTATUS3 status = {};
        // Four queries match the four that ProcessFile makes for date, time, size and attributes,
        // so both walks put a like load on the platform.
        for (int query = 0; query < 4 && ok; ++query)
            ok = DosQueryPathInfo(path.c_str(), FIL_STANDARD, &status, sizeof(status)) == NO_ERROR;
        FILESTATUS4 eas = {};
        if (DosQueryPathInfo(path.c_str(), FIL_QUERYEASIZE, &eas, sizeof(eas)) == NO_ERROR && (eas.cbList >> 1) != 2)
            ++counts.withEas;
        ++counts.files;
        counts.bytes += status.cbFile;
    }
    if (search != HDIR_CREATE)
        DosFindClose(search);
    return ok;
}

bool PlatformWalk(const std::string& directory, Counts& counts)
{
    ++counts.directories;
    if (!PlatformFiles(directory, 0, counts) || !PlatformFiles(directory, FILE_HIDDEN | FILE_SYSTEM, counts))
        return false;
    HDIR search = HDIR_CREATE;
    FILEFINDBUF3 entry = {};
    ULONG count = 1;
    std::string pattern = directory + "*";
    bool ok = true;
    for (APIRET rc = DosFindFirst(pattern.c_str(), &search, FILE_DIRECTORY, &entry, sizeof(entry), &count,
                                  FIL_STANDARD);
         ok && rc == NO_ERROR && count == 1; count = 1, rc = DosFindNext(search, &entry, sizeof(entry), &count)) {
        std::string name(entry.achName, entry.cchName);
        // Searching with FILE_DIRECTORY returns plain files too, so they are dropped here.
        if (!(entry.attrFile & FILE_DIRECTORY) || name == "." || name == "..")
            continue;
        ok = PlatformWalk(directory + name + "\\", counts);
    }
    if (search != HDIR_CREATE)
        DosFindClose(search);
    return ok;
}

// ---- Bare host walk -----------------------------------------------------

void BareWalk(const std::string& directory, Counts& counts)
{
    ++counts.directories;
    DIR* dir = opendir(directory.c_str());
    if (!dir)
        return;
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        std::string path = directory + "/" + entry->d_name;
        struct statx st = {};
        // An entry that cannot be read is left out without a failure being reported, so it shows
        // only as a lower file count.
        if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
            continue;
        if (S_ISDIR(st.stx_mode)) {
            BareWalk(path, counts);
            continue;
        }
        char names[1024];
        // The result is the length of the name list, so anything above 0 means at least one
        // attribute.
        if (listxattr(path.c_str(), names, sizeof(names)) > 0)
            ++counts.withEas;
        ++counts.files;
        counts.bytes += static_cast<long long>(st.stx_size);
    }
    closedir(dir);
}

template <typename Walk>
double BestSeconds(int runs, Walk walk, Counts& counts)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        // Cleared before every run, so the counts are those of the last run and not the sum of
        // all.
        counts = Counts{};
        auto start = std::chrono::steady_clock::now();
        walk(counts);
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    int directories = argc > 1 ? std::atoi(argv[1]) : 10000;
    int filesPerDirectory = argc > 2 ? std::atoi(argv[2]) : 20;

    const char* keep = std::getenv("QUILLON_BENCH_TREE");
    std::string root;
    bool generated = false;
    // A directory that already has content is walked as it is, and the two size arguments then
    // have no effect.
    if (keep && *keep) {
        root = keep;
        std::filesystem::create_directories(root);
        if (std::filesystem::is_empty(root)) {
            MakeTree(root, directories, filesPerDirectory);
            generated = true;
        }
    } else {
        // mkdtemp writes the final name into this array, so it cannot be a string constant.
        char pattern[] = "/tmp/quillon-walk-XXXXXX";
        if (!mkdtemp(pattern)) {
            std::perror("mkdtemp");
            return 1;
        }
        root = pattern;
        auto start = std::chrono::steady_clock::now();
        MakeTree(root, directories, filesPerDirectory);
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::printf("tree: %d directories x %d files generated in %.1f s\n", directories, filesPerDirectory,
                    took.count());
        generated = true;
    }
    // Makes the tree's root the root of W:, set before the first drive path is used.
    std::string drives = "C:=/,W:=" + root;
    setenv("OS2_DRIVES", drives.c_str(), 1);

    Counts bare, platform, services;
    BareWalk(root, bare);  // warm the caches for both
    double bareSeconds = BestSeconds(3, [&](Counts& c) { BareWalk(root, c); }, bare);
    bool ok = true;
    // The walk stands before && ok so that it still runs after an earlier failure; the other way
    // round it would be skipped and give a time near zero.
    double servicesSeconds = BestSeconds(3, [&](Counts& c) { ok = ServicesWalk(GuiString("W:\\"), c) && ok; }, services);

    bool platformOk = true;
    double platformSeconds =
        BestSeconds(3, [&](Counts& c) { platformOk = PlatformWalk("W:\\", c) && platformOk; }, platform);
    std::printf("bare walk     : %8.3f s  %ld files  %ld directories  %ld with EAs\n", bareSeconds, bare.files,
                bare.directories, bare.withEas);
    std::printf("platform walk : %8.3f s  %ld files  %ld directories  %ld with EAs%s\n", platformSeconds,
                platform.files, platform.directories, platform.withEas, platformOk ? "" : "  (a file failed)");
    std::printf("services walk : %8.3f s  %ld files  %ld directories  %ld with EAs%s\n", servicesSeconds,
                services.files, services.directories, services.withEas, ok ? "" : "  (a file failed)");
    // max keeps an empty tree from dividing by zero. 0.2 s over 200000 files prints as 1.00 us.
    std::printf("per file      : bare %.2f us, services %.2f us\n", 1e6 * bareSeconds / std::max(1L, bare.files),
                1e6 * servicesSeconds / std::max(1L, services.files));
    std::printf("ratio         : %.2f services / bare (goal: at most 1.5)\n", servicesSeconds / bareSeconds);
    std::printf("services cost : %.2f services / platform calls alone\n", servicesSeconds / platformSeconds);

    // Only the temporary tree is removed; one named by the environment stays for the next run.
    if (generated && !(keep && *keep))
        std::filesystem::remove_all(root);
    return services.files == bare.files && ok && platformOk ? 0 : 1;
}
