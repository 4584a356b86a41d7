// The file actions as a user meets them: a search, then Edit with a
// recording editor and Delete into a private trash, through the program's
// automation socket.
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

// Drives the program through its own search page and then checks on disk what Edit and Delete did.
// Constructing FileActionsSession prepares a recording editor and its directories; files are
// written before the search, because searchAll() waits for an exact record count. The container it
// returns goes to clickRecord(), which selects a row, and answerBox() confirms the question that
// the action raises. Outcomes are read from the recorder's run files and the private trash, both
// under the session's root. textBytes() supplies the profile value with its terminating zero.
std::vector<uint8_t> textBytes(const std::string& text) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

class FileActionsSession {
public:
    FileActionsSession() {
        // Needed before any run: the script redirects into this directory, and editorRuns() would
        // throw if it did not exist.
        fs::create_directories(runs());
        fs::create_directories(s.root() + "/home/data");
        std::string editor = s.root() + "/editor";
        // The temporary stream closes at the end of this statement, so the script is complete
        // before it is made executable. Each argument is recorded in brackets, and the final
        // rename keeps a half-written record from being read as finished.
        std::ofstream(editor) << "#!/bin/sh\n"
                                 "out=\"$EDITOR_RUNS/run.$$\"\n"
                                 "for a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$out.tmp\"\n"
                                 "mv \"$out.tmp\" \"$out\"\n";
        chmod(editor.c_str(), 0755);
        s.setProfileBytes("Editor", textBytes(editor));
    }

    bool start() {
        StartOptions options;
        options.environment = {{"HOME", s.root() + "/home"},
                               {"XDG_DATA_HOME", s.root() + "/home/data"},
                               {"PM_OPEN_COMMAND", "/bin/true"},
                               {"EDITOR_RUNS", runs()}};
        return s.start(options);
    }

    // Searches every drive for *.* and waits for the search's end (Go is
    // enabled again) with the Results page's records.
    PmWindow searchAll(size_t expected) {
        PmWindow go = s.waitForWindow(byId(3033));
        s.idle();
        s.click(go);
        PmWindow container = s.waitForWindow(byClassAndId("GUICONTAINER", 3053));
        // Both conditions matter: the count can be reached while the search still runs, and Go may
        // still be enabled before it starts.
        EXPECT_TRUE(s.waitUntil([&] { return recordCount(container) == expected && s.find(go.hwnd()).enabled(); }))
            << s.log();
        s.idle();
        return s.find(container.hwnd());
    }

    size_t recordCount(const PmWindow& container) {
        // An answer without a count reads as 0, so polling callers simply try again.
        Json answer = s.records(container);
        const Json* count = answer.find("count");
        return count ? (size_t)count->asNumber() : 0;
    }

    // Clicks the row of the record whose Full Path ends with `name`, once
    // the row is shown.
    bool clickRecord(const PmWindow& container, const std::string& name) {
        std::vector<long> point;
        bool shown = s.waitUntil([&] {
            Json answer = s.records(container);
            const Json* records = answer.find("records");
            if (!records) return false;
            for (const Json& record : records->items()) {
                const Json* values = record.find("values");
                const Json* rect = record.find("rect");
                // Rows without a four-number rectangle are not shown and cannot be clicked; the
                // path is value 6, hence at least seven values.
                if (!values || !rect || !rect->isArray() || rect->size() != 4 || values->size() < 7) continue;
                const std::string& path = values->items()[6].asString();
                // The length test comes first because the subtraction would wrap for a path
                // shorter than the name.
                if (path.size() < name.size() || path.compare(path.size() - name.size(), name.size(), name) != 0)
                    continue;
                const auto& r = rect->items();
                // Ten pixels in from the left, at half height: a rectangle of 40, 200, 300, 16
                // gives the point 50, 208.
                point = {(long)(r[0].asNumber() + 10), (long)(r[1].asNumber() + r[3].asNumber() / 2)};
                return true;
            }
            return false;
        });
        if (!shown) return false;
        s.mouse(point[0], point[1], "click");
        s.idle();
        return true;
    }

    // Presses the button of the message box with window id `boxId`.
    bool answerBox(long boxId, const std::string& buttonText) {
        PmWindow box = s.waitForWindow(byId(boxId));
        if (!box) return false;
        // The text must match exactly, including the tilde that marks the mnemonic.
        for (const PmWindow& w : flatten({box}))
            if (w.text() == buttonText) {
                s.click(w);
                s.idle();
                return true;
            }
        return false;
    }

    std::vector<std::string> editorRuns() {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(runs())) {
            // A finished "run.123" has the extension ".123"; only "run.123.tmp" is skipped.
            if (entry.path().extension() == ".tmp") continue;
            std::ifstream in(entry.path());
            out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return out;
    }

    std::string runs() const { return s.root() + "/runs"; }
    std::string trashFiles() const { return s.root() + "/home/data/Trash/files"; }

    // Public because the tests also drive the session directly.
    QuillonSession s;
};

TEST(FileActions, EditStartsTheEditorOnTheSelectedFile) {
    FileActionsSession f;
    std::string host = f.s.writeFile('C', "DOCS/my notes.txt", "hello");
    ASSERT_TRUE(f.start());
    PmWindow container = f.searchAll(1);
    ASSERT_TRUE(f.clickRecord(container, "my notes.txt"));
    f.s.click(f.s.waitForWindow(byClassAndId("GUIBUTTON", 3049)));
    ASSERT_TRUE(f.answerBox(11, "~Yes")) << f.s.log();
    ASSERT_TRUE(f.s.waitUntil([&] { return !f.editorRuns().empty(); })) << f.s.log();
    // One run with one bracketed argument: a path split at the space in "my notes.txt" would give
    // two bracket pairs.
    EXPECT_EQ(f.editorRuns(), (std::vector<std::string>{"[" + host + "]"}));
    f.s.close();
    EXPECT_EQ(f.s.waitForExit(), 0) << f.s.log();
}

TEST(FileActions, DeleteKeyMovesTheFileToTheTrash) {
    FileActionsSession f;
    std::string gone = f.s.writeFile('C', "DOCS/old.txt", "old");
    std::string kept = f.s.writeFile('C', "DOCS/keep.txt", "keep");
    ASSERT_TRUE(f.start());
    PmWindow container = f.searchAll(2);
    ASSERT_TRUE(f.clickRecord(container, "old.txt"));
    f.s.key("DELETE");
    ASSERT_TRUE(f.answerBox(14, "~Yes")) << f.s.log();
    // Waiting for the record to go ensures the deletion has been handled before the disk is
    // checked.
    EXPECT_TRUE(f.s.waitUntil([&] { return f.recordCount(container) == 1; })) << f.s.log();
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_TRUE(fs::exists(f.trashFiles() + "/old.txt"));
    // Lets pending work finish, so a second question would have appeared by now.
    f.s.idle();
    EXPECT_FALSE(f.s.find(byId(14))) << "one press, one question";
    EXPECT_EQ(f.s.find(container.hwnd()).dataText("title").substr(0, 3), "1  ");
    f.s.close();
    EXPECT_EQ(f.s.waitForExit(), 0) << f.s.log();
}

}  // namespace
