// The contents criterion: the text matcher and its case folding, files
// read in chunks, the readers' order and Stop, and the walk with contents
// and skipped folders over a generated tree.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/ContentSearch.h"
#include "app/DirectoryWalk.h"
#include "app/SearchMatch.h"

namespace {

// Drive X: is a fresh tree for the whole test program, set before the
// first platform call.
struct ContentTree {
    std::string root;
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array and
    // not a pointer to a literal. The drive map joins its entries with commas: C: is the host's
    // root folder and X: is the new folder.
    ContentTree() {
        char pattern[] = "/tmp/quillon-content-XXXXXX";
        root = mkdtemp(pattern);
        setenv("OS2_DRIVES", ("C:=/,X:=" + root).c_str(), 1);
    }
    ~ContentTree() { std::filesystem::remove_all(root); }
    // Makes the missing parent folders and returns the host path, for host calls such as unlink.
    // Binary mode stores the bytes as given, so the sizes and offsets the tests count on hold.
    std::string file(const std::string& relative, const std::string& content) const {
        std::string host = root + "/" + relative;
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        std::ofstream(host, std::ios::binary) << content;
        return host;
    }
};
// Built during static initialisation, before main runs a test, so OS2_DRIVES is set by the time a
// test makes its first platform call.
ContentTree tree;

// Takes the same relative name as tree.file, with forward slashes, and gives the path the
// program's functions expect: "order/f0.txt" becomes "X:\order\f0.txt".
std::string os2(const std::string& relative) {
    std::string path = "X:\\" + relative;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// Works as a reader does for one chunk: without Match case the data has to be folded before
// foundIn looks at it. fold changes the bytes in place, hence the copy, which also lets the caller
// use the same data for both modes.
bool contains(const std::string& data, const char* text, bool matchCase) {
    ContentPattern pattern(text, matchCase);
    std::string folded = data;
    if (!matchCase) pattern.fold(folded.data(), folded.size());
    return pattern.foundIn(folded.data(), folded.size());
}

TEST(ContentPattern, FoldsLatinGreekAndCyrillicLettersWithoutMatchCase) {
    struct Case {
        const char* data;
        const char* text;
        bool withoutCase;  // found without Match case
        bool withCase;     // found with it
    } cases[] = {
        {"Hello World", "hello world", true, false},
        {"Hello World", "World", true, true},
        {"GRÜSSE AUS KÖLN", "aus köln", true, false},
        {"ÀÉÎÕÜ Ÿ", "àéîõü ÿ", true, false},
        {"ŁÓDŹ i Gdańsk", "łódź", true, false},
        {"ΑΘΗΝΑ", "αθηνα", true, false},
        {"МОСКВА Ё", "москва ё", true, false},
        {"Straße", "STRASSE", false, false},  // folding keeps lengths: ß is not ss
        {"a×b", "a×b", true, true},           // the times sign has no small letter
        {"abc", "abcd", false, false},
        {"", "x", false, false},
        {"line one\nline two\n", "E TW", true, false},
        {"needle at the end", "end", true, true},
        {"nee", "needle", false, false},
    };
    // Each row runs twice, so a row with true and false shows that folding alone makes the match.
    // "Hello World" with "World" has to be found both ways.
    for (const Case& c : cases) {
        EXPECT_EQ(contains(c.data, c.text, false), c.withoutCase) << c.data << " / " << c.text;
        EXPECT_EQ(contains(c.data, c.text, true), c.withCase) << c.data << " / " << c.text << " match case";
    }
}

// fold returns how many bytes it has finished. Of the three bytes here, A and B are folded and
// counted, while the lone lead byte stays unchanged and uncounted, so a caller can put it in front
// of the next chunk and fold the letter whole.
TEST(ContentPattern, ASequenceCutAtTheEndIsLeftForTheNextRead) {
    ContentPattern pattern("x", false);
    std::string data = "AB\xC3";  // the first byte of Ä
    EXPECT_EQ(pattern.fold(data.data(), data.size()), 2u);
    EXPECT_EQ(data, "ab\xC3");
}

TEST(FolderPatterns, NamesFitLikeTheNamePattern) {
    struct Case {
        const char* pattern;
        const char* name;
        bool fits;
    } cases[] = {
        {"node_modules", "NODE_MODULES", true}, {"build*", "build-debug", true}, {"build*", "rebuild", false},
        {"*.tmp", "cache.TMP", true},           {"*.*", "plain", true},        {"b?ild", "build", true},
        {"b?ild", "bld", false},                {"cache?", "cache", true},     {"*", "anything", true},
        {"src", "src2", false},
    };
    for (const Case& c : cases) EXPECT_EQ(appNameFits(c.pattern, c.name), c.fits) << c.pattern << " " << c.name;

    // Blanks around a name are dropped, and so are empty parts: the double bar and the blank after
    // the last bar give no pattern, which leaves two. An empty pattern in the list would be a rule
    // nobody entered.
    std::vector<GuiString> patterns = appFolderPatterns(" node_modules ||build*| ", "|");
    ASSERT_EQ(patterns.size(), 2u);
    EXPECT_STREQ(patterns[0].text(), "node_modules");
    EXPECT_STREQ(patterns[1].text(), "build*");
}

TEST(FileContent, TextsAcrossChunksAndLettersCutByAChunkAreFound) {
    // The offsets below are laid around multiples of this size. With reads of 262144 bytes,
    // "needle" at chunk - 3 has "nee" at the end of one read and "dle" at the start of the next;
    // at chunk - 1 the two bytes of Ä fall into different reads. If the reader's chunk size
    // changes, this has to follow, or the rows no longer test a border.
    const size_t chunk = 256 * 1024;
    struct Case {
        const char* name;
        size_t at;  // where the text starts
        const char* stored;
        const char* text;
        bool matchCase;
    } cases[] = {
        {"across.txt", chunk - 3, "needle", "needle", true},
        {"fold-across.txt", chunk - 1, "ÄRGER", "ärger", false},
        {"deep.txt", 5 * chunk + 17, "needle", "NEEDLE", false},
        {"start.txt", 0, "needle", "needle", true},
    };
    // Shared by all the calls, so each search also has to cope with what an earlier one left in
    // the buffer.
    std::vector<char> buffer;
    for (const Case& c : cases) {
        std::string data(c.at, 'q');
        data += c.stored;
        data += std::string(1000, 'z');
        tree.file(c.name, data);
        ContentPattern pattern(c.text, c.matchCase);
        EXPECT_EQ(appSearchFileContent(os2(c.name).c_str(), pattern, buffer, nullptr), ContentAnswer::Contains)
            << c.name;
        // One letter longer than the stored word, which is followed by z: a matcher that accepted
        // a partial match at a chunk's border would answer Contains here.
        ContentPattern absent("needles", true);
        EXPECT_EQ(appSearchFileContent(os2(c.name).c_str(), absent, buffer, nullptr), ContentAnswer::Lacks) << c.name;
    }
    // The deepest file is 5 * 262144 + 17 + 6 + 1000 = 1311743 bytes, so a buffer below 524288
    // bytes shows that it was read in pieces.
    EXPECT_LT(buffer.size(), 2 * chunk) << "a file is never read whole";

    // A file that cannot be opened and a folder both count as lacking the text; neither is an
    // error that would end a search.
    ContentPattern pattern("x", true);
    EXPECT_EQ(appSearchFileContent(os2("missing.txt").c_str(), pattern, buffer, nullptr), ContentAnswer::Lacks);
    std::filesystem::create_directories(tree.root + "/a-folder");
    EXPECT_EQ(appSearchFileContent(os2("a-folder").c_str(), pattern, buffer, nullptr), ContentAnswer::Lacks);
}

TEST(ContentReaders, AnswersComeInTheOrderTheFilesWereHandedOver) {
    // Large files first, small ones after: the readers finish out of order.
    std::vector<std::string> paths;
    std::vector<bool> holds;
    for (int i = 0; i < 200; ++i) {
        // Every third file holds the word. The others hold "ward", which has the same length, so
        // size tells nothing and an answer given to the wrong file shows up in the comparison.
        bool has = i % 3 == 0;
        size_t size = i < 8 ? 3 * 1024 * 1024 : 100 + i;
        std::string name = "order/f" + std::to_string(i) + ".txt";
        tree.file(name, std::string(size, 'a') + (has ? "word" : "ward"));
        paths.push_back(os2(name));
        holds.push_back(has);
    }
    paths.push_back(os2("order/vanished.txt"));  // never there: not a match, and the rest goes on
    holds.push_back(false);
    // The same path a second time: answers belong to the place in the order, not to the name, so
    // f0.txt is answered again at the end.
    paths.push_back(os2("order/f0.txt"));
    holds.push_back(true);

    ContentPattern pattern("WORD", false);
    // There is no stop function here, so the readers run until every file is answered.
    ContentReaders readers(pattern, nullptr, 4);
    size_t submitted = 0;
    std::vector<bool> answers;
    // Hands over files until the readers are full, then takes one answer, which makes room for the
    // next file. next(true) waits for the oldest file not yet answered. Waiting must not be
    // pushed: it would count as "lacks" and shift every later answer by one.
    while (answers.size() < paths.size()) {
        while (submitted < paths.size() && !readers.full()) readers.submit(paths[submitted++].c_str());
        ContentAnswer answer = readers.next(true);
        ASSERT_NE(answer, ContentAnswer::Waiting);
        answers.push_back(answer == ContentAnswer::Contains);
    }
    EXPECT_EQ(answers, holds);
    EXPECT_TRUE(readers.empty());
    // With nothing handed over, next has no answer to give and says Waiting.
    EXPECT_EQ(readers.next(false), ContentAnswer::Waiting);
}

TEST(ContentReaders, StopEndsTheWaitAndTheReadersAtOnce) {
    // Far more to read than a test would wait for: 64 files of 64 MiB.
    std::string big = tree.file("stop/big.bin", std::string(64u << 20, 'b'));
    // Atomic, because the readers ask for it on their own threads while the test sets it.
    std::atomic<bool> stop{false};
    ContentPattern pattern("never there", true);
    {
        // The stop function refers to the local flag, so the flag has to outlive the readers. The
        // inner block sees to that, and it also ends the readers before the big file is unlinked.
        ContentReaders readers(pattern, [&] { return stop.load(); }, 2);
        // One file on disk handed over 64 times: 4 GiB to read for the space of 64 MiB.
        for (int i = 0; i < 64; ++i) readers.submit(os2("stop/big.bin").c_str());
        stop = true;
        // What was answered before the stop may still come out; then the
        // wait ends, long before every file could have been read.
        int answered = 0;
        while (readers.next(true) != ContentAnswer::Waiting) ++answered;
        EXPECT_LT(answered, 64);
    }  // the readers end within a chunk each; a reader that went on would hang here
    // Gives the 64 MiB back now instead of when the whole tree goes at the end of the program.
    unlink(big.c_str());
}

// ---- The walk with contents ------------------------------------------------

struct Recorder : WalkSink {
    std::vector<std::string> paths;
    // Optional; called after the path has been stored, so the hook can go by paths.size().
    std::function<void()> onMatch;
    bool addMatch(const WalkMatch& match) override {
        paths.push_back(match.fullPath.text());
        if (onMatch) onMatch();
        return true;
    }
    void progress(const GuiString&) override {}
};

// Walks X:\walk with the contents criterion switched on for "quick brown" without Match case. The
// tree is made once and the tests only read it, while the settings are program-wide and are set
// anew before each test.
class ContentWalkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tree.file("walk/a.txt", "The quick brown fox");
        tree.file("walk/b.txt", "THE QUICK BROWN FOX");
        tree.file("walk/c.txt", "nothing here");
        tree.file("walk/empty.txt", "");
        // The literal is split after \x7F because a hex escape takes in every hex digit that
        // follows, and E is one. The length 7 keeps the three NULs, which would otherwise end the
        // string. In all 7 + 11 + 10 = 28 bytes, a number the size test relies on.
        tree.file("walk/prog.bin", std::string("\x7F" "ELF\0\0\0", 7) + "quick brown" + std::string(10, '\0'));
        tree.file("walk/noise.bin", std::string("\0\1\2\3", 4));
        tree.file("walk/utf8.txt", "Überraschung: schnelle braune Füchse");
        tree.file("walk/node_modules/lib/x.txt", "quick brown");
        tree.file("walk/sub/d.txt", "a quick brown dog");
        tree.file("walk/sub/build-out/e.txt", "quick brown");
        tree.file("walk/sub/keep/build/f.txt", "quick brown");
        tree.file("walk/sub/keep/g.txt", "quick brown");
    }
    void SetUp() override {
        appSettingsAtStart();
        appSettingsReset();
        AppSettings.Criteria.ContentCheck = 1;
        AppSettings.Criteria.ContentText = "quick brown";
    }
    void TearDown() override { appFreeDragNames(); }
    // Each call has its own sink, so the paths of one walk do not mix with those of another. The
    // start path ends in a backslash.
    std::vector<std::string> walk(const char* start = "X:\\walk\\") {
        Recorder sink;
        EXPECT_EQ(appWalk(start, "*", sink), WalkComplete);
        return sink.paths;
    }
};

TEST_F(ContentWalkTest, ListsTheFilesHoldingTheTextInTheWalksOrder) {
    EXPECT_EQ(walk(), (std::vector<std::string>{
                          "X:\\walk\\a.txt", "X:\\walk\\b.txt", "X:\\walk\\prog.bin",
                          "X:\\walk\\node_modules\\lib\\x.txt", "X:\\walk\\sub\\d.txt",
                          "X:\\walk\\sub\\build-out\\e.txt", "X:\\walk\\sub\\keep\\g.txt",
                          "X:\\walk\\sub\\keep\\build\\f.txt"}));
    EXPECT_EQ(AppSettings.FoundCount, 8);

    AppSettings.Criteria.ContentMatchCase = 1;
    AppSettings.Criteria.ContentText = "THE QUICK";
    EXPECT_EQ(walk(), (std::vector<std::string>{"X:\\walk\\b.txt"}));

    // Ü is outside ASCII, so this match needs the UTF-8 folding within the walk too, not just in
    // the matcher.
    AppSettings.Criteria.ContentMatchCase = 0;
    AppSettings.Criteria.ContentText = "FÜCHSE";
    EXPECT_EQ(walk(), (std::vector<std::string>{"X:\\walk\\utf8.txt"}));
}

TEST_F(ContentWalkTest, OtherCriteriaComeFirstAndAnOffCriterionReadsNothing) {
    // Of the eight files with the text only prog.bin is over 19 bytes, so seven remain. a.txt and
    // b.txt have exactly 19 and stay: '<' includes the limit.
    AppSettings.Criteria.SizeCheck = 1;
    AppSettings.Criteria.SizeOp = '<';
    AppSettings.Criteria.SizeBytes = 19;  // a.txt and b.txt are 19 bytes
    std::vector<std::string> small = walk();
    EXPECT_EQ(small.size(), 7u);
    EXPECT_EQ(std::find(small.begin(), small.end(), "X:\\walk\\prog.bin"), small.end()) << "28 bytes";
    AppSettings.Criteria.SizeCheck = 0;
    // With no criterion left, all twelve files are listed, even the empty one.
    AppSettings.Criteria.ContentCheck = 0;
    EXPECT_EQ(walk().size(), 12u);
}

TEST_F(ContentWalkTest, SkippedFoldersAreNeverEnteredAtAnyDepthButAStartPathIsSearched) {
    // Blanks and case do not count in the list. build* leaves out sub\build-out as well as build
    // two levels further down. The second walk starts in a folder whose own name is on the list,
    // and it is searched all the same.
    AppSettings.SkipFolders = "NODE_MODULES | build*";
    EXPECT_EQ(walk(), (std::vector<std::string>{"X:\\walk\\a.txt", "X:\\walk\\b.txt", "X:\\walk\\prog.bin",
                                                "X:\\walk\\sub\\d.txt", "X:\\walk\\sub\\keep\\g.txt"}));
    EXPECT_EQ(walk("X:\\walk\\node_modules\\"), (std::vector<std::string>{"X:\\walk\\node_modules\\lib\\x.txt"}));

    AppSettings.Criteria.ContentCheck = 0;  // the skipping is the walk's, whatever the criteria
    std::vector<std::string> all = walk();
    for (const std::string& path : all) {
        EXPECT_EQ(path.find("node_modules"), std::string::npos) << path;
        EXPECT_EQ(path.find("build"), std::string::npos) << path;
    }
}

TEST_F(ContentWalkTest, StopDuringAContentSearchReturnsStoppedWithAPrefixOfTheResults) {
    // Numbering from 1000 keeps all the names equally long, so their order as text is their order
    // as numbers and the expected list can be worked out from the index.
    for (int i = 0; i < 300; ++i) tree.file("many/f" + std::to_string(1000 + i) + ".txt", "quick brown " + std::to_string(i));
    Recorder sink;
    // Asks for the stop from inside the fifth addMatch. The sink still returns true, so the walk
    // ends because of the flag and not because a result was refused.
    sink.onMatch = [&] {
        if (sink.paths.size() == 5) AppSettings.StopRequested = 1;
    };
    EXPECT_EQ(appWalk("X:\\many\\", "*", sink), WalkStopped);
    ASSERT_GE(sink.paths.size(), 5u);
    EXPECT_LT(sink.paths.size(), 300u);
    // A few more matches may follow the fifth, so the count is left open, but what was listed has
    // to be the first files without a gap.
    for (size_t i = 0; i < sink.paths.size(); ++i) EXPECT_EQ(sink.paths[i], "X:\\many\\f" + std::to_string(1000 + i) + ".txt");
    AppSettings.StopRequested = 0;
}

}  // namespace
