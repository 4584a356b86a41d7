/*
 * Checks file searches through DosFindFirst, DosFindNext and DosFindClose, and the path queries
 * that go with them, on real host folders. The tests cover which entries a mask and pattern
 * select, how a handle lives, and what links, locked folders and very deep or large folders give.
 * A large part lists a folder, changes it from the host or through the Dos calls, and lists it
 * again, so that an answer kept from the first listing would show. The count passed to a search is
 * both request and result, so it is set again before each new call.
 */
#include "dosfile_fixture.h"
#include "host_limits_fixture.h"

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

using Names = std::vector<std::string>;

// Gives each test the same small tree, with normal, hidden, read-only and system entries. Four
// files are visible with mask 0: Alpha.TXT, beta.txt, gamma and readonly.txt. Several tests count
// on that number, so a new visible file here changes their expected sizes too.
class FindTest : public DosFileTest {
protected:
    void SetUp() override
    {
        DosFileTest::SetUp();
        makeFile("beta.txt");
        makeFile("Alpha.TXT");
        makeFile("gamma");
        makeFile(".hidden");
        makeFile("readonly.txt");
        // The read-only attribute comes from the missing host write permission, not from a stored
        // attribute.
        chmod(host("readonly.txt").c_str(), 0444);
        makeFile("system.dat");
        // The stored value is hexadecimal text: 0x24 is system (0x04) plus archived (0x20).
        setxattr(host("system.dat").c_str(), "user.DOSATTRIB", "0x24", 4, 0);
        makeDir("Sub");
        makeDir(".hiddendir");
    }
};

TEST_F(FindTest, AttributeMasksSelectAsOs2Does)
{
    // A plain attribute bit lets such entries in beside the normal ones, while a MUST_HAVE bit
    // shuts out the entries without it. So FILE_DIRECTORY adds Sub to the four files, and with
    // MUST_HAVE_DIRECTORY Sub is all that is left. Read-only files need no bit and show up with
    // mask 0.
    struct Case {
        ULONG mask;
        Names expected;
    } cases[] = {
        {0, {"Alpha.TXT", "beta.txt", "gamma", "readonly.txt"}},
        {FILE_HIDDEN | FILE_SYSTEM, {".hidden", "Alpha.TXT", "beta.txt", "gamma", "readonly.txt", "system.dat"}},
        {FILE_DIRECTORY, {"Alpha.TXT", "beta.txt", "gamma", "readonly.txt", "Sub"}},
        {FILE_DIRECTORY | FILE_HIDDEN, {".hidden", ".hiddendir", "Alpha.TXT", "beta.txt", "gamma", "readonly.txt", "Sub"}},
        {MUST_HAVE_DIRECTORY | FILE_DIRECTORY, {"Sub"}},
        {MUST_HAVE_READONLY, {"readonly.txt"}},
        {MUST_HAVE_HIDDEN | FILE_HIDDEN | FILE_DIRECTORY, {".hidden", ".hiddendir"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list("X:\\*", c.mask), c.expected) << "mask " << std::hex << c.mask;
}

TEST_F(FindTest, PatternsIgnoreCaseAndStarDotStarMatchesAll)
{
    EXPECT_EQ(list("X:\\*.TXT", 0), (Names {"Alpha.TXT", "beta.txt", "readonly.txt"}));
    EXPECT_EQ(list("X:\\*.*", 0), (Names {"Alpha.TXT", "beta.txt", "gamma", "readonly.txt"}));
    EXPECT_EQ(list("x:\\GAMMA", 0), (Names {"gamma"}));
    // The "?" stands for the "e" and ".*" for ".txt".
    EXPECT_EQ(list("X:\\b?ta.*", 0), (Names {"beta.txt"}));
}

TEST_F(FindTest, DotEntriesOnlyBelowTheRoot)
{
    makeFile("Sub/inner");
    // The dot entries count as directories, so they come only with FILE_DIRECTORY and are gone
    // with mask 0 below.
    EXPECT_EQ(list("X:\\SUB\\*", FILE_DIRECTORY), (Names {".", "..", "inner"}));
    EXPECT_EQ(list("X:\\SUB\\*", 0), (Names {"inner"}));
    Names rootDirs = list("X:\\*", FILE_DIRECTORY | MUST_HAVE_DIRECTORY);
    EXPECT_EQ(rootDirs, (Names {"Sub"}));
}

TEST_F(FindTest, NoMatchMissingDirectoryAndBadArguments)
{
    // HDIR_CREATE asks for a new handle; the call replaces it with the real one when it succeeds.
    HDIR dir = HDIR_CREATE;
    FILEFINDBUF3 entry;
    ULONG count = 1;
    EXPECT_EQ(DosFindFirst("X:\\*.none", &dir, 0, &entry, sizeof entry, &count, FIL_STANDARD), ERROR_NO_MORE_FILES);
    // A search without a match also sets the count to 0, so a caller that looks only at the count
    // does not read the entry.
    EXPECT_EQ(count, 0u);
    count = 1;
    EXPECT_EQ(DosFindFirst("X:\\MISSING\\*", &dir, 0, &entry, sizeof entry, &count, FIL_STANDARD),
              ERROR_PATH_NOT_FOUND);
    count = 1;
    // Ten bytes cannot hold even one entry.
    EXPECT_EQ(DosFindFirst("X:\\*", &dir, 0, &entry, 10, &count, FIL_STANDARD), ERROR_BUFFER_OVERFLOW);
    count = 1;
    EXPECT_EQ(DosFindFirst("X:\\*", &dir, 0, &entry, sizeof entry, &count, 99), ERROR_INVALID_LEVEL);
    EXPECT_EQ(DosFindNext(12345, &entry, sizeof entry, &count), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosFindClose(12345), ERROR_INVALID_HANDLE);
}

// A handle goes on with its own search until it is closed, wherever the
// close or a new search with the same handle comes from.
TEST_F(FindTest, FindNextFollowsTheHandleThroughClosesAndReuse)
{
    // Each case runs its "between" step after two entries have been read, then asks for the third.
    // nextName is null where that third call must fail.
    struct Case {
        const char* name;
        std::function<void(HDIR)> between;
        APIRET expected;
        const char* nextName;
    };
    // Declared ahead of the table because some of the steps capture entry by reference and write
    // to it.
    FILEFINDBUF3 entry;
    ULONG count = 1;
    const Case cases[] = {
        {"nothing between", [](HDIR) {}, NO_ERROR, "gamma"},
        {"closed here", [](HDIR h) { EXPECT_EQ(DosFindClose(h), NO_ERROR); }, ERROR_INVALID_HANDLE, nullptr},
        {"closed on another thread",
         [](HDIR h) { std::thread([h] { EXPECT_EQ(DosFindClose(h), NO_ERROR); }).join(); }, ERROR_INVALID_HANDLE,
         nullptr},
        {"reused by a new search",
         [&](HDIR h) {
             // Passing a live handle instead of HDIR_CREATE starts a new search on it. "r*"
             // matches only readonly.txt, which this call uses up, so the next DosFindNext finds
             // no more files rather than going on to gamma.
             HDIR same = h;
             ULONG one = 1;
             EXPECT_EQ(DosFindFirst("X:\\r*", &same, 0, &entry, sizeof entry, &one, FIL_STANDARD), NO_ERROR);
         },
         ERROR_NO_MORE_FILES, nullptr},
        {"another search started and ended",
         [&](HDIR) {
             // This search gets a handle of its own, so its end must not disturb the position of
             // the first one.
             HDIR other = HDIR_CREATE;
             ULONG one = 1;
             EXPECT_EQ(DosFindFirst("X:\\g*", &other, 0, &entry, sizeof entry, &one, FIL_STANDARD), NO_ERROR);
             EXPECT_EQ(DosFindClose(other), NO_ERROR);
         },
         NO_ERROR, "gamma"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HDIR dir = HDIR_CREATE;
        count = 1;
        ASSERT_EQ(DosFindFirst("X:\\*", &dir, 0, &entry, sizeof entry, &count, FIL_STANDARD), NO_ERROR);
        EXPECT_STREQ(entry.achName, "Alpha.TXT");
        count = 1;
        ASSERT_EQ(DosFindNext(dir, &entry, sizeof entry, &count), NO_ERROR);
        EXPECT_STREQ(entry.achName, "beta.txt");
        c.between(dir);
        count = 1;
        EXPECT_EQ(DosFindNext(dir, &entry, sizeof entry, &count), c.expected);
        if (c.nextName) {
            EXPECT_STREQ(entry.achName, c.nextName);
        }
        // The result is ignored, since in two of the cases the handle is closed already.
        DosFindClose(dir);
    }
}

TEST_F(FindTest, SeveralEntriesPerCallAreChained)
{
    alignas(4) unsigned char buffer[4096];
    HDIR dir = HDIR_CREATE;
    // More are asked for than exist, and the call succeeds with the four it found.
    ULONG count = 10;
    ASSERT_EQ(DosFindFirst("X:\\*", &dir, 0, buffer, sizeof buffer, &count, FIL_STANDARD), NO_ERROR);
    ASSERT_EQ(count, 4u);
    Names names;
    // Each offset counts from the start of its own entry, not of the buffer, and 0 marks the last
    // entry.
    for (auto* p = buffer;;) {
        auto* entry = reinterpret_cast<FILEFINDBUF3*>(p);
        names.emplace_back(entry->achName, entry->cchName);
        if (!entry->oNextEntryOffset)
            break;
        // Multiples of 4 keep the ULONG fields of the next entry aligned.
        EXPECT_EQ(entry->oNextEntryOffset % 4, 0u);
        p += entry->oNextEntryOffset;
    }
    EXPECT_EQ(names, (Names {"Alpha.TXT", "beta.txt", "gamma", "readonly.txt"}));
    count = 1;
    EXPECT_EQ(DosFindNext(dir, buffer, sizeof buffer, &count), ERROR_NO_MORE_FILES);
    EXPECT_EQ(DosFindClose(dir), NO_ERROR);
}

TEST_F(FindTest, HostChangesBetweenListingsAreSeen)
{
    // The first listing is needed: without it there would be no earlier answer that could wrongly
    // be given again.
    EXPECT_EQ(list("X:\\*", 0).size(), 4u);
    unlink(host("gamma").c_str());
    chmod(host("beta.txt").c_str(), 0444);
    // The value 0x2 hides Alpha.TXT. With gamma deleted and "new" added, 4 - 1 - 1 + 1 = 3 names
    // are left.
    setxattr(host("Alpha.TXT").c_str(), "user.DOSATTRIB", "0x2", 3, 0);
    makeFile("new");
    EXPECT_EQ(list("X:\\*", 0), (Names {"beta.txt", "new", "readonly.txt"}));
    EXPECT_EQ(attributes("X:\\BETA.TXT") & FILE_READONLY, static_cast<ULONG>(FILE_READONLY));
    FILESTATUS3 status;
    EXPECT_EQ(DosQueryPathInfo("X:\\GAMMA", FIL_STANDARD, &status, sizeof status), ERROR_FILE_NOT_FOUND);
}

// What a search sees of a tree: every file below a folder, with its size,
// listed and then asked about one by one as the search's walk does.
Names searchTree(const std::string& os2Dir)
{
    Names found;
    HDIR dir = HDIR_CREATE;
    FILEFINDBUF3 entry;
    ULONG count = 1;
    // Subfolders are put aside and walked after this search is closed, so the recursion does not
    // hold one open handle per level.
    std::vector<std::string> below;
    APIRET rc = DosFindFirst((os2Dir + "\\*").c_str(), &dir, FILE_DIRECTORY | FILE_HIDDEN | FILE_SYSTEM, &entry,
                             sizeof entry, &count, FIL_STANDARD);
    while (rc == NO_ERROR && count == 1) {
        std::string name(entry.achName, entry.cchName);
        std::string path = os2Dir + "\\" + name;
        if (entry.attrFile & FILE_DIRECTORY) {
            // Following "." or ".." would recurse without end.
            if (name != "." && name != "..")
                below.push_back(path);
        } else {
            FILESTATUS3 status {};
            // The size comes from a separate query for the path, not from the search entry, so
            // both the listing and the query have to be up to date.
            EXPECT_EQ(DosQueryPathInfo(path.c_str(), FIL_STANDARD, &status, sizeof status), NO_ERROR) << path;
            found.push_back(path + " " + std::to_string(status.cbFile));
        }
        count = 1;
        rc = DosFindNext(dir, &entry, sizeof entry, &count);
    }
    // Still HDIR_CREATE means that no search was opened and there is nothing to close.
    if (dir != HDIR_CREATE)
        DosFindClose(dir);
    for (const std::string& sub : below) {
        Names more = searchTree(sub);
        found.insert(found.end(), more.begin(), more.end());
    }
    // Sorted so that two walks can be compared whatever order the folders gave.
    std::sort(found.begin(), found.end());
    return found;
}

// A search right after another, in folders the first one read (and read
// ahead), sees what changed between them, whoever changed it.
TEST_F(DosFileTest, ChangesBetweenTwoSearchesAreSeen)
{
    // The cases share one tree and run in order, each building on the ones before. made.txt comes
    // from the first case and becomes uno.txt in the third; two.txt moves to C, then becomes
    // deux.txt, then moves to A. Removing or reordering a case breaks later ones. The strings are
    // those of searchTree: a path, a blank and the size.
    struct Case {
        const char* name;
        std::function<void()> change;
        Names present;
        Names absent;
    };
    auto moveOs2 = [](const char* from, const char* to) { EXPECT_EQ(DosMove(from, to), NO_ERROR); };
    const Case cases[] = {
        {"host create", [&] { makeFile("A/B/made.txt", "12"); }, {"X:\\A\\B\\made.txt 2"}, {}},
        {"host delete", [&] { unlink(host("A/B/one.txt").c_str()); }, {},
         {"X:\\A\\B\\one.txt 1"}},
        {"host rename in the folder",
         [&] { rename(host("A/B/made.txt").c_str(), host("A/B/uno.txt").c_str()); },
         {"X:\\A\\B\\uno.txt 2"}, {"X:\\A\\B\\made.txt 2"}},
        {"host move to another folder",
         [&] { rename(host("A/B/two.txt").c_str(), host("C/two.txt").c_str()); },
         {"X:\\C\\two.txt 3"}, {"X:\\A\\B\\two.txt 3"}},
        {"host rewrite", [&] { makeFile("C/three.txt", "12345"); }, {"X:\\C\\three.txt 5"},
         {"X:\\C\\three.txt 4"}},
        {"own create",
         [] {
             // Created, written and closed through the Dos calls, so the file must show with its
             // final size of 3.
             HFILE f;
             ULONG action, written;
             ASSERT_EQ(DosOpen("X:\\A\\B\\own.txt", &f, &action, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW,
                               OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, nullptr),
                       NO_ERROR);
             DosWrite(f, "own", 3, &written);
             DosClose(f);
         },
         {"X:\\A\\B\\own.txt 3"}, {}},
        {"own delete", [] { EXPECT_EQ(DosDelete("X:\\A\\B\\own.txt"), NO_ERROR); }, {},
         {"X:\\A\\B\\own.txt 3"}},
        {"own rename in the folder", [&] { moveOs2("X:\\C\\two.txt", "X:\\C\\deux.txt"); },
         {"X:\\C\\deux.txt 3"}, {"X:\\C\\two.txt 3"}},
        {"own move to another folder", [&] { moveOs2("X:\\C\\deux.txt", "X:\\A\\deux.txt"); },
         {"X:\\A\\deux.txt 3"}, {"X:\\C\\deux.txt 3"}},
    };
    makeDir("A");
    makeDir("A/B");
    makeDir("C");
    makeFile("A/B/one.txt", "1");
    makeFile("A/B/two.txt", "two");
    makeFile("C/three.txt", "four");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Besides recording the old state, this walk reads each folder, so the change comes after
        // the listings and queries have been answered once.
        Names before = searchTree("X:");
        c.change();
        Names after = searchTree("X:");
        for (const std::string& p : c.present)
            EXPECT_NE(std::find(after.begin(), after.end(), p), after.end()) << p;
        for (const std::string& a : c.absent)
            EXPECT_EQ(std::find(after.begin(), after.end(), a), after.end()) << a;
        // Nothing else moved.
        Names kept;
        // The expected tree is the old one without the absent entries and with the present ones. A
        // present entry must therefore be new, or it would be listed twice. For the host rewrite
        // "three.txt 4" goes and "three.txt 5" comes.
        for (const std::string& b : before)
            if (std::find(c.absent.begin(), c.absent.end(), b) == c.absent.end())
                kept.push_back(b);
        for (const std::string& p : c.present)
            kept.push_back(p);
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(after, kept);
    }
}

// inotify watches the folder, not its path: a folder above a kept listing
// renamed away and made again must not leave the old files under the name.
TEST_F(DosFileTest, ListingIsOfTheFolderThePathNamesNow)
{
    makeDir("TOP");
    makeDir("TOP/SUB");
    makeFile("TOP/SUB/OLD.TXT");
    // Reads SUB once, so that a listing kept under this path would hold OLD.TXT.
    EXPECT_EQ(list("X:\\TOP\\SUB\\*", 0), (Names {"OLD.TXT"}));
    // Only TOP is renamed; nothing changes inside SUB itself, so a watch on SUB alone has no entry
    // change to report.
    ASSERT_EQ(rename(host("TOP").c_str(), host("MOVED").c_str()), 0);
    makeDir("TOP");
    makeDir("TOP/SUB");
    makeFile("TOP/SUB/NEW.TXT");
    EXPECT_EQ(list("X:\\TOP\\SUB\\*", 0), (Names {"NEW.TXT"}));
    FILESTATUS3 status;
    EXPECT_EQ(DosQueryPathInfo("X:\\TOP\\SUB\\OLD.TXT", FIL_STANDARD, &status, sizeof status), ERROR_FILE_NOT_FOUND);
}

TEST_F(DosFileTest, FolderTooDeepForTheHostIsNoMissingFolder)
{
    makeDir("deep");
    DeepChain chain(host("deep"), "leaf.txt");
    // The next check uses depth() - 1, which has to name at least one folder.
    ASSERT_GT(chain.depth(), 1);
    // The last folder the host can name is listed; the next is reported.
    EXPECT_EQ(list(chain.os2Below("X:\\deep\\", chain.depth() - 1) + "*", FILE_DIRECTORY).size(), 3u);
    HDIR dir = HDIR_CREATE;
    FILEFINDBUF3 entry;
    ULONG count = 1;
    // One level further the path is too long for the host. The error must say so, as
    // ERROR_PATH_NOT_FOUND would tell the caller that the folder does not exist.
    EXPECT_EQ(DosFindFirst((chain.os2Below("X:\\deep\\", chain.depth()) + "*").c_str(), &dir, 0, &entry, sizeof entry,
                           &count, FIL_STANDARD),
              ERROR_FILENAME_EXCED_RANGE);
    count = 1;
    // For contrast, a short path that really is missing still gets the ordinary error.
    EXPECT_EQ(DosFindFirst("X:\\deep\\missing\\*", &dir, 0, &entry, sizeof entry, &count, FIL_STANDARD),
              ERROR_PATH_NOT_FOUND);
}

// A walk asks about one file several times in a row; a change to the file
// must still show once the run of questions is over, or at once when it
// was made through the file system calls themselves.
TEST_F(FindTest, RepeatedQueriesOfOneFileSeeLaterChanges)
{
    // Opens an existing file for reading and writing and shares it fully, so that queries and
    // other opens can go on beside it. The caller closes the handle.
    auto openFile = [](const std::string& p) {
        HFILE f = 0;
        ULONG action;
        EXPECT_EQ(DosOpen(p.c_str(), &f, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                          OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, nullptr),
                  NO_ERROR);
        return f;
    };
    // waitFirst does two jobs: it marks a change made by the host, which gets the host path, and
    // it asks for a pause before the next query. The other cases use the Dos calls and must be
    // seen without any pause.
    struct Case {
        const char* name;
        bool openFirst;  // a handle opened before the listing, for the change
        std::function<void(const std::string& path, HFILE f)> change;
        bool waitFirst;
        ULONG expectedSize;
    };
    const Case cases[] = {
        {"host write after a pause", false, [](const std::string& p, HFILE) { truncate(p.c_str(), 7); }, true, 7},
        {"own write at once", false,
         [&](const std::string& p, HFILE) {
             HFILE f = openFile(p);
             DosSetFileSize(f, 9);
             DosClose(f);
         },
         false, 9},
        {"own write through a handle opened before the listing", true,
         [](const std::string&, HFILE f) {
             // The handle is still at offset 0, so the 11 bytes overwrite "abc" and the size
             // becomes 11, not 14.
             ULONG written = 0;
             EXPECT_EQ(DosWrite(f, "abcdefghijk", 11, &written), NO_ERROR);
         },
         false, 11},
        {"own resize through a handle opened before the listing", true,
         [](const std::string&, HFILE f) { EXPECT_EQ(DosSetFileSize(f, 1), NO_ERROR); }, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeFile("repeat.txt", "abc");
        HFILE f = c.openFirst ? openFile("X:\\repeat.txt") : 0;
        // The four visible files of the fixture and repeat.txt.
        EXPECT_EQ(list("X:\\*", 0).size(), 5u);
        FILESTATUS3 status;
        // The same question three times in a row, as a walk asks it; the change comes right after
        // this run.
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(DosQueryPathInfo("X:\\repeat.txt", FIL_STANDARD, &status, sizeof status), NO_ERROR);
            EXPECT_EQ(status.cbFile, 3u);
        }
        bool ownCall = !c.waitFirst;
        c.change(ownCall ? "X:\\repeat.txt" : host("repeat.txt"), f);
        // The pause separates the next query from the run above, after which a change by the host
        // has to show.
        if (c.waitFirst)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(DosQueryPathInfo("X:\\repeat.txt", FIL_STANDARD, &status, sizeof status), NO_ERROR);
        EXPECT_EQ(status.cbFile, c.expectedSize);
        // In the cases that opened no file beforehand f is 0.
        if (f)
            DosClose(f);
        // Each case starts with a new file of three bytes, so nothing of the last size carries
        // over.
        unlink(host("repeat.txt").c_str());
    }
}

// Links are judged by their targets where there is one, but a link to a folder is not reported as
// a directory, so a walk cannot run in circles. A broken link or a loop is still an entry that can
// be listed and queried.
TEST_F(DosFileTest, OddNamesLinksAndMountPoints)
{
    makeFile("target", "12345");
    symlink("target", host("link").c_str());
    symlink("nowhere", host("broken").c_str());
    symlink("loop", host("loop").c_str());
    makeDir("dir");
    symlink("dir", host("dirlink").c_str());
    makeFile("back\\slash");
    makeFile("bad\xff\xfe");
    Names names = list("X:\\*", FILE_DIRECTORY);
    // Eight entries were made and seven are listed: "back\slash" is left out, because a backslash
    // separates folders in these paths and the name could not be asked for. Bytes that are not
    // UTF-8 come through unchanged.
    EXPECT_EQ(names, (Names {"bad\xff\xfe", "broken", "dir", "dirlink", "link", "loop", "target"}));

    FILESTATUS3 status;
    ASSERT_EQ(DosQueryPathInfo("X:\\LINK", FIL_STANDARD, &status, sizeof status), NO_ERROR);
    // The size is that of the target's text "12345", not of the link.
    EXPECT_EQ(status.cbFile, 5u);
    ASSERT_EQ(DosQueryPathInfo("X:\\DIRLINK", FIL_STANDARD, &status, sizeof status), NO_ERROR);
    EXPECT_EQ(status.attrFile & FILE_DIRECTORY, 0u) << "a link is never a directory to walk into";
    EXPECT_EQ(DosQueryPathInfo("X:\\BROKEN", FIL_STANDARD, &status, sizeof status), NO_ERROR);
    EXPECT_EQ(DosQueryPathInfo("X:\\LOOP", FIL_STANDARD, &status, sizeof status), NO_ERROR);
    EXPECT_EQ(DosQueryPathInfo("X:\\bad\xff\xfe", FIL_STANDARD, &status, sizeof status), NO_ERROR);

    // A directory that is another drive's root is not listed.
    makeDir("mnt");
    // X stays on the same root, while its subfolder mnt also becomes drive Y.
    std::string drives = "C:=/,X:=" + root + ",Y:=" + host("mnt");
    setenv("OS2_DRIVES", drives.c_str(), 1);
    pm::dosfile::resetFileSystemState();
    Names dirs = list("X:\\*", FILE_DIRECTORY | MUST_HAVE_DIRECTORY);
    // dirlink is missing as well, since a link does not carry the directory attribute.
    EXPECT_EQ(dirs, (Names {"dir"}));
    // Leaving mnt out of listings does not hide it: a query by name still finds it.
    ASSERT_EQ(DosQueryPathInfo("X:\\MNT", FIL_STANDARD, &status, sizeof status), NO_ERROR);
}

// Root ignores permissions: the checks run in a child that has given them up.
TEST_F(DosFileTest, DirectoriesWithoutPermission)
{
    makeDir("locked");
    makeFile("locked/inside");
    makeDir("open");
    makeFile("open/file");
    // The child's new user needs to pass through the root folder to reach either subfolder.
    chmod(root.c_str(), 0755);
    chmod(host("locked").c_str(), 0700);
    // As root, the folder is kept for root alone and the child becomes another user. Otherwise the
    // test's own user is locked out by taking every permission away.
    if (geteuid() == 0) {
        if (chown(host("locked").c_str(), 0, 0) != 0)
            GTEST_SKIP() << "cannot prepare the tree";
    } else if (chmod(host("locked").c_str(), 0) != 0) {
        GTEST_SKIP() << "cannot lock the directory";
    }
    // Giving up root cannot be undone in a process, so a child does it and the later tests keep
    // their rights.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group has to go first, because after setuid the process may no longer change it.
        // Exit code 90 cannot be mistaken for failed checks, whose bits add up to 7 at most.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(90);
        HDIR dir = HDIR_CREATE;
        FILEFINDBUF3 entry;
        ULONG count = 1;
        // One bit per check, so a single exit code tells which ones failed: 5 means the first and
        // the third.
        int failures = 0;
        if (DosFindFirst("X:\\LOCKED\\*", &dir, 0, &entry, sizeof entry, &count, FIL_STANDARD) != ERROR_ACCESS_DENIED)
            failures |= 1;
        FILESTATUS3 status;
        if (DosQueryPathInfo("X:\\LOCKED\\INSIDE", FIL_STANDARD, &status, sizeof status) != ERROR_ACCESS_DENIED)
            failures |= 2;
        count = 1;
        dir = HDIR_CREATE;
        // A readable folder must still work, which shows that the refusals above are not simply a
        // tree the child cannot reach.
        if (DosFindFirst("X:\\OPEN\\*", &dir, 0, &entry, sizeof entry, &count, FIL_STANDARD) != NO_ERROR)
            failures |= 4;
        // _exit skips the test framework's and the fixture's cleanup, which belongs to the parent.
        _exit(failures);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed checks (bits): " << WEXITSTATUS(status);
    // Access is given back so that the tree can be removed afterwards.
    chmod(host("locked").c_str(), 0700);
}

// A folder large enough to have its entries read by several threads: each
// entry keeps its own facts, in listing order, with links, a loop, a
// broken link and folders among the files.
TEST_F(DosFileTest, LargeFolderKeepsEachEntrysOwnFacts)
{
    constexpr int kFiles = 1500;
    // Four digits with leading zeros make the order by name the same as the order by number, so
    // the index below is also the position in the listing.
    auto name = [](int i) {
        char text[16];
        std::snprintf(text, sizeof text, "F%04d", i);
        return std::string(text);
    };
    for (int i = 0; i < kFiles; ++i) {
        // Neighbouring files differ in size, so facts given to the wrong entry show up. Sizes run
        // from 0 to 49 and then repeat.
        makeFile(name(i), std::string(size_t(i % 50), 'x'));
        // Every fifth file gets an attribute, to be told apart from its neighbours in the last
        // loop.
        if (i % 5 == 0) {
            ASSERT_EQ(setxattr(host(name(i)).c_str(), "user.NOTE", "noted", 5, 0), 0);
        }
    }
    makeDir("G-dir");
    symlink("F0007", host("L-link").c_str());
    symlink("L-loop", host("L-loop").c_str());
    symlink("nowhere", host("L-broken").c_str());

    HDIR dir = HDIR_CREATE;
    FILEFINDBUF3 entry;
    ULONG count = 1;
    std::vector<std::pair<std::string, ULONG>> sizes;
    APIRET rc = DosFindFirst("X:\\*", &dir, FILE_DIRECTORY, &entry, sizeof entry, &count, FIL_STANDARD);
    while (rc == NO_ERROR && count == 1) {
        sizes.emplace_back(std::string(entry.achName, entry.cchName), entry.cbFile);
        count = 1;
        rc = DosFindNext(dir, &entry, sizeof entry, &count);
    }
    DosFindClose(dir);

    // The files, G-dir and the three links. The exact size is asserted first, because the checks
    // below index into the list.
    ASSERT_EQ(sizes.size(), size_t(kFiles + 4));
    for (int i = 0; i < kFiles; ++i) {
        // Checks the position as well as the name, so entries gathered out of order fail here.
        EXPECT_EQ(sizes[i].first, name(i));
        EXPECT_EQ(sizes[i].second, ULONG(i % 50)) << name(i);
    }
    EXPECT_EQ(sizes[kFiles].first, "G-dir");
    // Without a target a link shows its own size: the length of the name it holds.
    EXPECT_EQ(sizes[kFiles + 1], (std::pair<std::string, ULONG> {"L-broken", 7}));
    // This 7 is the size of the target F0007. The broken link's 7 above is the length of
    // "nowhere"; the two are equal only by chance.
    EXPECT_EQ(sizes[kFiles + 2], (std::pair<std::string, ULONG> {"L-link", 7}));
    EXPECT_EQ(sizes[kFiles + 3].first, "L-loop");

    // Fifty files hold ten with an attribute and forty without. A size of 4 is an empty list.
    for (int i = 0; i < 50; ++i) {
        FILESTATUS4 status {};
        std::string path = "X:\\" + name(i);
        ASSERT_EQ(DosQueryPathInfo(path.c_str(), FIL_QUERYEASIZE, &status, sizeof status), NO_ERROR);
        if (i % 5 == 0) {
            EXPECT_GT(status.cbList, 4u) << path;
        } else {
            EXPECT_EQ(status.cbList, 4u) << path;
        }
    }
}
