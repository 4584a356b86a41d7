// Paths the Linux way in the running program: start paths typed with
// forward slashes or as host folders, and the files found under an
// upper-cased start path handed to the host (editor, default application,
// trash) under their real names.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "QuillonSession.h"

using namespace e2e;

namespace {

namespace fs = std::filesystem;

// These tests drive the running program with typed text and mouse clicks, and check what it shows
// and what it starts on the host. The fixture prepares a private root folder, a recording script
// and profile entries before launch; a test then writes its files, calls start() and works through
// the helpers. The script leaves one file for each run in a shared folder, and the tests read that
// folder back to see which arguments the editor or default application received. Windows are
// looked up again at each step, because their state changes as the program runs.
constexpr long SearchPageId = 3002;
constexpr long AddButtonId = 1;
constexpr long PathsListId = 3028;
constexpr long AllNoneId = 3031;
constexpr long DeleteId = 3030;
constexpr long PathEntryId = 3039;
constexpr long GoId = 3033;
constexpr long ResultsId = 3053;
constexpr long EditId = 3049;
constexpr long RunId = 3050;
constexpr long SubdirQuestionId = 4;
constexpr long EditQuestionId = 11;
constexpr long RunQuestionId = 5;
constexpr long DeleteQuestionId = 14;

// The closing zero is part of the stored value: a path of 10 characters gives 11 bytes.
std::vector<uint8_t> textBytes(const std::string& text) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// A recording program: each run leaves a file with its arguments.
void writeRecorder(const std::string& path) {
    // Each argument is put in brackets, so two arguments "a" and "b" read "[a][b]" and can't pass
    // for one. The name holds the shell's process number, which keeps runs apart, and the file
    // gets that name only once it is complete.
    std::ofstream(path) << "#!/bin/sh\n"
                           "out=\"$RUNS/run.$$\"\n"
                           "for a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$out.tmp\"\n"
                           "mv \"$out.tmp\" \"$out\"\n";
    // A file made by a stream has no execute permission, and the program could not start the
    // script without it.
    chmod(path.c_str(), 0755);
}

// Common ground for the tests: googletest builds a new object for each one, so no test sees
// another's files, profile or recorded runs.
class LinuxPaths : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(runs());
        fs::create_directories(s.root() + "/home/data");
        writeRecorder(s.root() + "/recorder");
        // A failed assertion in SetUp keeps the test body from running, so no test starts without
        // its editor entry.
        ASSERT_TRUE(s.setProfileBytes("Editor", textBytes(s.root() + "/recorder")));
        ASSERT_TRUE(s.setProfileBytes("AllDrvsOnInit", {0, 0}));
    }

    // Files the program should find are written before this call. Both home folders lie under the
    // session's root, so trashed files land where the test can look, and the open command is the
    // recorder, which finds its output folder through RUNS.
    bool start() {
        StartOptions options;
        options.environment = {{"HOME", s.root() + "/home"},
                               {"XDG_DATA_HOME", s.root() + "/home/data"},
                               {"PM_OPEN_COMMAND", s.root() + "/recorder"},
                               {"RUNS", runs()}};
        return s.startShown(options);
    }

    // Only the page's own windows are searched, so a small id such as 1 can't match a control
    // elsewhere. An id that isn't there gives a null window.
    PmWindow onPage(long pageId, long id) {
        PmWindow page = s.find(byId(pageId));
        for (const PmWindow& w : flatten(page.children()))
            if (w.id() == id) return w;
        return PmWindow{};
    }
    PmWindow onSearchPage(long id) { return onPage(SearchPageId, id); }

    std::vector<std::string> listItems() {
        std::vector<std::string> items;
        PmWindow list = onSearchPage(PathsListId);
        if (const Json* values = list.dataMember("items"))
            for (const Json& v : values->items()) items.push_back(v.asString());
        return items;
    }

    std::string searchStatus() { return s.searchStatus(); }

    // Replaces the entry field's text by typing.
    void typePath(const std::string& text) {
        PmWindow entry = onSearchPage(PathEntryId);
        s.click(entry);
        s.key("END");
        // The length is read once, after the click, and one BACKSPACE is sent for each byte of the
        // old text.
        for (size_t n = s.find(entry.hwnd()).dataText("text").size(); n > 0; --n) s.key("BACKSPACE");
        s.type(text);
        s.idle();
    }

    // Adds the typed path and answers the subdirectory question.
    void addTyped(const std::string& text, const char* answer = "y") {
        typePath(text);
        s.click(onSearchPage(AddButtonId));
        // The assertion leaves only this helper, not the test that called it.
        ASSERT_TRUE(s.waitForWindow(byId(SubdirQuestionId))) << searchStatus();
        s.type(answer);
        // The question must be gone before the next click, which is meant for the page behind it.
        s.waitUntil([&] { return !s.find(byId(SubdirQuestionId)); });
        s.idle();
    }

    void clearList() {
        // With no entries there is nothing to select or delete, so the buttons are left alone.
        if (listItems().empty()) return;
        s.click(onSearchPage(AllNoneId));
        s.click(onSearchPage(DeleteId));
        s.idle();
    }

    // Presses Go and answers the Full Path column of every result.
    std::vector<std::string> search() {
        s.click(onSearchPage(GoId));
        // Go being enabled again marks the end of the search. A timeout is reported as a failure,
        // but the rows present are still returned.
        EXPECT_TRUE(s.waitUntil([&] { return onSearchPage(GoId).enabled(); }));
        s.idle();
        std::vector<std::string> paths;
        PmWindow container = s.find(byClassAndId("GUICONTAINER", ResultsId));
        Json answer = s.records(container);
        if (const Json* records = answer.find("records"))
            for (const Json& record : records->items())
                if (const Json* values = record.find("values"); values && values->size() >= 7)
                    paths.push_back(values->items()[6].asString());
        return paths;
    }

    // Clicks the first result row on the Results page.
    void selectFirstResult() {
        PmWindow container = s.find(byClassAndId("GUICONTAINER", ResultsId));
        Json answer = s.records(container);
        const Json* records = answer.find("records");
        ASSERT_TRUE(records && records->size() > 0);
        const Json* rect = records->items()[0].find("rect");
        ASSERT_TRUE(rect && rect->isArray());
        const auto& r = rect->items();
        // The rectangle is left, top, width and height. A row at {20, 100, 300, 16} is clicked at
        // 30, 108: just inside its left edge, at half its height.
        s.mouse((long)(r[0].asNumber() + 10), (long)(r[1].asNumber() + r[3].asNumber() / 2), "click");
        s.idle();
    }

    void answerYes(long boxId) {
        PmWindow box = s.waitForWindow(byId(boxId));
        ASSERT_TRUE(box);
        for (const PmWindow& w : flatten({box}))
            if (w.text() == "~Yes") {
                s.click(w);
                s.idle();
                return;
            }
        FAIL() << "no Yes in box " << boxId;
    }

    std::vector<std::string> recordedRuns() {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(runs())) {
            // A ".tmp" file belongs to a run that is still writing, so it doesn't count yet.
            if (entry.path().extension() == ".tmp") continue;
            std::ifstream in(entry.path());
            out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        // A folder is listed in no fixed order; sorting lets the tests compare whole lists.
        std::sort(out.begin(), out.end());
        return out;
    }

    std::string runs() const { return s.root() + "/runs"; }

    QuillonSession s;
};

TEST_F(LinuxPaths, ForwardSlashesAndHostFoldersNameTheSameStartPath) {
    s.writeFile('C', "Docs/Sub/inner.txt", "i");
    s.writeFile('C', "Docs/outer.txt", "o");
    s.writeFile('C', "elsewhere.txt", "e");
    std::string hostSub = s.drivePath('C') + "/Docs/Sub";
    ASSERT_TRUE(start());
    clearList();

    typePath("c:/docs/sub");
    // A search from position 0 that answers 0 means the text begins with this prefix.
    EXPECT_EQ(searchStatus().rfind("File System of target Path: ", 0), 0u) << searchStatus();
    addTyped("c:/docs/sub");
    EXPECT_EQ(listItems(), (std::vector<std::string>{"+ C:\\DOCS\\SUB"}));

    // The host folder and the backslash form are the same start path.
    for (const std::string& again : {hostSub, std::string("C:\\Docs\\Sub"), hostSub + "/"}) {
        typePath(again);
        EXPECT_EQ(searchStatus().rfind("File System of target Path: ", 0), 0u) << again << ": " << searchStatus();
        s.click(onSearchPage(AddButtonId));
        s.idle();
        // The entry counts as a duplicate although its spelling differs, so the subdirectory
        // question must not appear either.
        EXPECT_EQ(searchStatus(), "Path already in List of search paths!") << again;
        EXPECT_FALSE(s.find(byId(SubdirQuestionId))) << again;
    }
    EXPECT_EQ(search(), (std::vector<std::string>{"C:\\DOCS\\SUB\\inner.txt"}));

    // A host file names its folder, as a file in drive form does.
    ASSERT_TRUE(s.turnToPage("~Search"));
    clearList();
    addTyped(s.drivePath('C') + "/Docs/outer.txt", "n");
    EXPECT_EQ(listItems(), (std::vector<std::string>{"- C:\\DOCS"}));
    // Answered with "n", the search stays out of Docs/Sub, so inner.txt is missing here.
    EXPECT_EQ(search(), (std::vector<std::string>{"C:\\DOCS\\outer.txt"}));

    s.close();
    EXPECT_EQ(s.waitForExit(), 0) << s.log();
}

TEST_F(LinuxPaths, ResultsUnderAnUpperCasedStartPathReachTheHostByTheirRealNames) {
    std::string file = s.writeFile('C', "tmp/folderA/Notes.txt", "n");
    std::string folder = s.drivePath('C') + "/tmp/folderA";
    ASSERT_TRUE(start());
    clearList();
    addTyped("C:\\tmp\\folderA");
    ASSERT_EQ(search(), (std::vector<std::string>{"C:\\TMP\\FOLDERA\\Notes.txt"}));

    selectFirstResult();
    s.click(onPage(3048, EditId));
    answerYes(EditQuestionId);
    ASSERT_TRUE(s.waitUntil([&] { return recordedRuns().size() == 1; })) << s.log();
    EXPECT_EQ(recordedRuns(), (std::vector<std::string>{"[" + file + "]"}));

    // Run opens the folder, then the file, with the default application.
    s.click(onPage(3048, RunId));
    answerYes(RunQuestionId);
    ASSERT_TRUE(s.waitUntil([&] { return recordedRuns().size() == 3; })) << s.log();
    // The list still holds the editor's run. Sorted, "[/" comes before "[file:", and the file
    // comes before its folder because "/" sorts before "]"; the order says nothing about which was
    // opened first.
    EXPECT_EQ(recordedRuns(), (std::vector<std::string>{"[" + file + "]", "[file://" + file + "]",
                                                        "[file://" + folder + "]"}));

    s.key("DELETE");
    answerYes(DeleteQuestionId);
    EXPECT_TRUE(s.waitUntil([&] { return !fs::exists(file); })) << s.log();
    EXPECT_TRUE(fs::exists(s.root() + "/home/data/Trash/files/Notes.txt"));

    s.close();
    EXPECT_EQ(s.waitForExit(), 0) << s.log();
}

}  // namespace
