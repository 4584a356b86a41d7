// The Results page's context menu as a user meets it: button 2 on a
// record, every item on that record or on the selection, the clipboard
// read back, Esc, the keyboard alone, F1 on an item, Save List... through
// the file dialog.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "QuillonSession.h"

using namespace e2e;

namespace {

namespace fs = std::filesystem;

// These tests open the context menu on search results by mouse and by keyboard, choose its items
// and check the effect on the clipboard, the disk, the selection and the help window. MenuSession
// writes three files and an opener script, and start() launches the program, runs a search and
// keeps the results container for the other helpers. From there a test finds a row by the end of
// its path, opens the menu on it and clicks an item at the place the menu itself reports. Files a
// test adds must be written before start(), which is told how many rows to expect.
constexpr long ContainerId = 3053;
// The ids run on from 3061, so ItemSaveList is 3069; an item put in between shifts all those after
// it.
enum : long {
    ItemOpen = 3061, ItemOpenFolder, ItemEdit, ItemRename, ItemCopyPath, ItemCopyName, ItemDelete, ItemSelectAll,
    ItemSaveList,
};

// A file that can't be opened reads as an empty string.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Compares without regard to case, so "A, FIRST.TXT" matches a path ending in "a, first.txt". The
// length test must come first, since the subtraction would wrap round for a tail longer than the
// text.
bool endsWith(std::string text, std::string tail) {
    auto up = [](std::string& t) { std::transform(t.begin(), t.end(), t.begin(), ::toupper); };
    up(text);
    up(tail);
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// RFC 4180 lines, as a spreadsheet reads them.
std::vector<std::vector<std::string>> parseCsv(const std::string& text) {
    // Starts with one open line. A field is stored when a comma or CRLF outside quotes ends it, so
    // "a, first.txt" in quotes stays one field.
    std::vector<std::vector<std::string>> lines(1);
    std::string field;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        // Two quotes inside a quoted field stand for one, and the second is skipped. This has to
        // be tested before the single quote, which would end the quoted part.
        if (quoted && ch == '"' && i + 1 < text.size() && text[i + 1] == '"') field += text[++i];
        else if (ch == '"') quoted = !quoted;
        else if (!quoted && ch == ',') lines.back().push_back(std::exchange(field, {}));
        else if (!quoted && ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            lines.back().push_back(std::exchange(field, {}));
            lines.emplace_back();
            ++i;
        } else field += ch;
    }
    // The CRLF after the last line has opened one more, empty line, which is dropped so the count
    // matches the lines written.
    if (lines.back().empty()) lines.pop_back();
    return lines;
}

// One session with its files and helpers, built by each test for itself. The constructor only
// prepares the disk; start() is separate so that a test can add files in between.
class MenuSession {
public:
    MenuSession() {
        fs::create_directories(runs());
        fs::create_directories(s.root() + "/home/data");
        std::string opener = s.root() + "/opener";
        // The opener records its first argument with no line end after it. The file is renamed
        // only when complete, so opened() can't read half of it.
        std::ofstream(opener) << "#!/bin/sh\n"
                                 "printf '%s' \"$1\" > \"$OPEN_RUNS/run.$$.tmp\"\n"
                                 "mv \"$OPEN_RUNS/run.$$.tmp\" \"$OPEN_RUNS/run.$$\"\n";
        chmod(opener.c_str(), 0755);
        // The comma in the first name makes the saved list quote it. Two files share DOCS and one
        // lies in OTHER, which the folder test depends on.
        a = s.writeFile('C', "DOCS/a, first.txt", "a");
        b = s.writeFile('C', "DOCS/b.txt", "bb");
        c = s.writeFile('C', "OTHER/c.txt", "ccc");
    }

    // `expected` is the number of rows the search should find: the three files written here plus
    // those the test added.
    bool start(size_t expected = 3) {
        StartOptions options;
        options.environment = {{"HOME", s.root() + "/home"},
                               {"XDG_DATA_HOME", s.root() + "/home/data"},
                               {"PM_OPEN_COMMAND", s.root() + "/opener"},
                               {"OPEN_RUNS", runs()}};
        if (!s.start(options)) return false;
        PmWindow go = s.waitForWindow(byId(3033));
        s.idle();
        s.click(go);
        container = s.waitForWindow(byClassAndId("GUICONTAINER", ContainerId));
        // Both conditions are needed: the count may be reached while the search still runs, and Go
        // may be enabled before any row is there. Go is looked up again by its handle to get its
        // present state.
        return s.waitUntil([&] { return count() == expected && s.find(go.hwnd()).enabled(); }) && s.idle();
    }

    size_t count() {
        Json answer = s.records(container);
        const Json* n = answer.find("count");
        return n ? (size_t)n->asNumber() : 0;
    }

    // The centre of the row whose Full Path ends with `name`.
    std::vector<long> rowPoint(const std::string& name) {
        std::vector<long> point;
        // Rows are polled because one may be missing or have no rectangle yet. If none turns up in
        // time the point stays empty, which click() checks by its size.
        s.waitUntil([&] {
            Json answer = s.records(container);
            const Json* records = answer.find("records");
            for (const Json& record : records ? records->items() : std::vector<Json>{}) {
                const Json* rect = record.find("rect");
                const std::string& path = record.find("values")->items()[6].asString();
                if (!rect || !rect->isArray() || !endsWith(path, name)) continue;
                const auto& r = rect->items();
                // The point lies 10 to the right of the row's left edge, so it stays on the
                // visible start of a row wider than the window. A row at {40, 60, 500, 18} gives
                // 50, 69.
                point = {(long)r[0].asNumber() + 10, (long)(r[1].asNumber() + r[3].asNumber() / 2)};
                return true;
            }
            return false;
        });
        return point;
    }

    // One flag for each record in list order: false, true, false means only the second row is
    // selected.
    std::vector<bool> selection() {
        std::vector<bool> out;
        Json answer = s.records(container);
        for (const Json& r : answer.find("records")->items()) out.push_back(r.find("selected")->asBool());
        return out;
    }

    void click(const std::string& name, int button = 1) {
        std::vector<long> p = rowPoint(name);
        ASSERT_EQ(p.size(), 2u) << name;
        s.mouse(p[0], p[1], "click", button);
        s.idle();
    }

    // The open menu, or a null window.
    PmWindow menu() {
        // Asks the program anew at each call, so a menu that has closed gives a null window; the
        // tests use that to check that it is gone.
        for (const PmWindow& w : s.allWindows())
            if (w.className() == "#4" && w.visible()) return w;
        return PmWindow{};
    }
    PmWindow openMenuOn(const std::string& name) {
        click(name, 2);
        return waitForMenu();
    }
    // A menu that doesn't appear is reported as a failure here, and the caller gets a null window.
    PmWindow waitForMenu() {
        EXPECT_TRUE(s.waitUntil([&] { return (bool)menu(); })) << s.describeTopLevels();
        return menu();
    }
    // Needs an open menu. The item is found by id and clicked in the middle of the rectangle the
    // menu reports, so the position of an item doesn't matter to the caller.
    void choose(long id) {
        PmWindow m = menu();
        ASSERT_TRUE(m);
        for (const Json& item : m.dataMember("items")->items()) {
            if ((long)item.find("id")->asNumber() != id) continue;
            const auto& r = item.find("rect")->items();
            s.mouse((long)(r[0].asNumber() + r[2].asNumber() / 2), (long)(r[1].asNumber() + r[3].asNumber() / 2),
                    "click");
            s.idle();
            return;
        }
        FAIL() << "no item " << id;
    }
    std::string clipboard(const char* format = nullptr) {
        Json request = Json::object();
        request.set("op", "clipboard");
        Json answer = s.ok(request);
        const Json* formats = answer.find("formats");
        // Without a format this is the plain text, otherwise the entry of that name. A format that
        // is absent gives "(none)", which tells it from one that is empty.
        const Json* text = !format ? answer.find("text") : formats ? formats->find(format) : nullptr;
        return text && text->isString() ? text->asString() : "(none)";
    }

    // The button text is compared with its mnemonic mark, as in "~Yes". False means no window in
    // the box has that text.
    bool answerBox(long boxId, const std::string& buttonText) {
        PmWindow box = s.waitForWindow(byId(boxId));
        for (const PmWindow& w : flatten({box}))
            if (w.text() == buttonText) {
                s.click(w);
                return s.idle();
            }
        return false;
    }

    // Each run of the opener counts, so a folder opened twice appears twice. Unfinished ".tmp"
    // files are passed over, and sorting makes up for the folder's unspecified order.
    std::vector<std::string> opened() {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(runs()))
            if (e.path().extension() != ".tmp") out.push_back(readAll(e.path()));
        std::sort(out.begin(), out.end());
        return out;
    }

    // The panel the help window shows, 0 while it is hidden.
    long shownPanel() {
        // The help window is known by a window inside it that has a "panel" member, not by an id
        // or title.
        for (const PmWindow& top : s.windows()) {
            if (!top.visible()) continue;
            for (const PmWindow& w : flatten(top.children()))
                if (w.dataMember("panel")) return w.dataNumber("panel");
        }
        return 0;
    }

    std::string runs() const { return s.root() + "/runs"; }

    QuillonSession s;
    // The host paths as writeFile returned them, which the clipboard and the saved list are
    // compared with.
    std::string a, b, c;
    // Null until start() has run, so the helpers that read rows can't be used before it.
    PmWindow container;
};

TEST(ResultsMenu, ButtonTwoOpensTheMenuAndItsItemsActOnTheRecordOrTheSelection) {
    MenuSession f;
    ASSERT_TRUE(f.start()) << f.s.log();

    PmWindow menu = f.openMenuOn("A, FIRST.TXT");
    ASSERT_TRUE(menu);
    std::vector<long> ids;
    for (const Json& item : menu.dataMember("items")->items()) {
        // Separators are left out, so the list below holds just the items that can be chosen, in
        // menu order.
        if (item.find("separator")->asBool()) continue;
        ids.push_back((long)item.find("id")->asNumber());
        EXPECT_TRUE(item.find("enabled")->asBool());
        EXPECT_FALSE(item.find("text")->asString().empty());
        EXPECT_EQ(item.find("rect")->size(), 4u);
    }
    EXPECT_EQ(ids, (std::vector<long>{ItemOpen, ItemOpenFolder, ItemEdit, ItemRename, ItemCopyPath, ItemCopyName,
                                      ItemDelete, ItemSelectAll, ItemSaveList}));
    f.s.screenshot(menu, "results-menu");
    f.choose(ItemCopyPath);
    EXPECT_FALSE(f.menu());
    EXPECT_EQ(f.clipboard(), f.a + "\n");

    // An unselected record under the pointer becomes the selection.
    f.openMenuOn("B.TXT");
    f.choose(ItemCopyName);
    EXPECT_EQ(f.clipboard(), "b.txt\n");
    EXPECT_EQ(f.selection(), (std::vector<bool>{false, true, false}));

    f.openMenuOn("B.TXT");
    f.choose(ItemSelectAll);
    EXPECT_EQ(f.selection(), (std::vector<bool>{true, true, true}));
    // A selected record keeps the whole selection.
    f.openMenuOn("C.TXT");
    f.choose(ItemCopyPath);
    EXPECT_EQ(f.clipboard(), f.a + "\n" + f.b + "\n" + f.c + "\n");

    f.openMenuOn("C.TXT");
    f.choose(ItemOpenFolder);
    // The opener runs as separate processes, so their files are waited for. Three selected records
    // give three runs, though two share a folder.
    ASSERT_TRUE(f.s.waitUntil([&] { return f.opened().size() == 3; })) << f.s.log();
    std::string docs = "file://" + fs::path(f.a).parent_path().string();
    std::string other = "file://" + fs::path(f.c).parent_path().string();
    EXPECT_EQ(f.opened(), (std::vector<std::string>{docs, docs, other}));

    // Esc closes the menu and does nothing else.
    f.openMenuOn("C.TXT");
    f.s.key("ESC");
    f.s.idle();
    EXPECT_FALSE(f.menu());
    EXPECT_EQ(f.count(), 3u);
    f.s.close();
    EXPECT_EQ(f.s.waitForExit(), 0) << f.s.log();
}

// Each part must be closed by `end`: "a\r\nb\r\n" gives a and b, while "a\r\nb" gives a and "b(no
// end)", so a missing last line end fails the comparison.
std::vector<std::string> splitAfter(const std::string& text, const std::string& end) {
    std::vector<std::string> parts;
    for (size_t at = 0, next; at < text.size(); at = next + end.size()) {
        next = text.find(end, at);
        if (next == std::string::npos) {
            parts.push_back(text.substr(at) + "(no end)");
            break;
        }
        parts.push_back(text.substr(at, next - at));
    }
    return parts;
}

// Copy Path hands a file manager the files as text/uri-list: file URIs
// with the name's bytes percent-encoded, one a line, each ended by CRLF;
// and the same URIs as GNOME's copied files, after "copy".
TEST(ResultsMenu, CopyPathGivesFileUrisForOddNames) {
    MenuSession f;
    struct Case {
        const char* name;
        const char* encoded;
    };
    // The last two names matter most: a letter outside ASCII is encoded byte by byte in UTF-8, and
    // a line break inside a name must become %0A or it would split the list of URIs.
    const Case cases[] = {
        {"blank name.txt", "blank%20name.txt"},
        {"100%.txt", "100%25.txt"},
        {"#tag.txt", "%23tag.txt"},
        {"na\xC3\xAFve caf\xC3\xA9.txt", "na%C3%AFve%20caf%C3%A9.txt"},
        {"two\nlines.txt", "two%0Alines.txt"},
    };
    std::string dir;
    for (const Case& c : cases) {
        std::string path = f.s.writeFile('C', std::string("ODD/") + c.name, "x");
        dir = path.substr(0, path.rfind('/') + 1);
    }
    // Only the names need encoding: the folder has letters, digits and "/-._".
    ASSERT_EQ(dir.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/-._"),
              std::string::npos)
        << dir;
    // Three files from the constructor and five odd names make eight rows.
    ASSERT_TRUE(f.start(3 + std::size(cases))) << f.count() << " found\n" << f.s.log();

    f.openMenuOn("B.TXT");
    f.choose(ItemSelectAll);
    f.openMenuOn("B.TXT");
    f.choose(ItemCopyPath);
    f.s.screenshot(f.s.waitForWindow(byId(3000)), "results-odd-names");

    std::vector<std::string> expected;
    for (const Case& c : cases) expected.push_back("file://" + dir + c.encoded);
    std::vector<std::string> uris = splitAfter(f.clipboard("text/uri-list"), "\r\n");
    std::vector<std::string> odd;
    for (const std::string& uri : uris)
        if (uri.find("/ODD/") != std::string::npos) odd.push_back(uri);
    EXPECT_EQ(uris.size(), 3 + std::size(cases)) << f.clipboard("text/uri-list");
    // Both lists are sorted, so the check doesn't depend on the order of the rows.
    std::sort(odd.begin(), odd.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(odd, expected);

    std::string copied = f.clipboard("x-special/gnome-copied-files");
    // Built from `uris`, which was not sorted, so the two formats must also agree in order. The
    // line break stands before each URI, so none follows the last one.
    std::string fromUris = "copy";
    for (const std::string& uri : uris) fromUris += "\n" + uri;
    EXPECT_EQ(copied, fromUris);
    f.s.close();
    EXPECT_EQ(f.s.waitForExit(), 0) << f.s.log();
}

TEST(ResultsMenu, TheKeyboardAloneOpensWalksAndChoosesAndF1ExplainsAnItem) {
    MenuSession f;
    ASSERT_TRUE(f.start()) << f.s.log();
    // Makes this row the one the keyboard menu acts on.
    f.click("B.TXT");

    f.s.key("F10", true);
    PmWindow menu = f.waitForMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu.dataNumber("hilite"), ItemOpen);
    // Down past the separator: Open, Folder, Edit, Rename, Copy Path, Copy Name.
    for (int i = 0; i < 5; ++i) f.s.key("DOWN");
    f.s.idle();
    // Five steps from 3061 lead to 3066, so the separator takes no step of its own.
    EXPECT_EQ(f.menu().dataNumber("hilite"), ItemCopyName);
    f.s.key("ENTER");
    f.s.idle();
    EXPECT_FALSE(f.menu());
    EXPECT_EQ(f.clipboard(), "b.txt\n");

    // Rename starts the in-place edit of the name.
    f.s.key("F10", true);
    f.waitForMenu();
    // Three steps down from Open: the folder item, Edit, then Rename.
    for (int i = 0; i < 3; ++i) f.s.key("DOWN");
    f.s.key("ENTER");
    f.s.idle();
    // The edit field is a child of the container that comes and goes, so the container's children
    // are read anew each time.
    auto editField = [&] {
        for (const PmWindow& w : flatten(f.s.find(f.container.hwnd()).children()))
            if (w.className() == "#6" && w.visible()) return w;
        return PmWindow{};
    };
    ASSERT_TRUE(f.s.waitUntil([&] { return (bool)editField(); })) << f.s.describeTopLevels();
    EXPECT_EQ(editField().dataText("text"), "b.txt");
    f.s.key("ESC");
    f.s.idle();
    EXPECT_FALSE(editField());

    // F1 on the highlighted item shows that item's panel, not the page's,
    // also when pressed before the menu is seen.
    f.s.key("F10", true);
    // Sent with no wait for the menu, unlike the cases above.
    f.s.key("F1");
    f.s.idle();
    EXPECT_TRUE(f.s.waitUntil([&] { return f.shownPanel() == 5018; })) << f.shownPanel();
    f.s.close();
    EXPECT_EQ(f.s.waitForExit(), 0) << f.s.log();
}

// A name far wider than the window: the menu still opens over the list.
TEST(ResultsMenu, TheKeyboardMenuOfALongNameOpensInsideTheList) {
    MenuSession f;
    std::string longName = std::string(200, 'n') + ".txt";
    f.s.writeFile('C', "DOCS/" + longName, "n");
    ASSERT_TRUE(f.start(4)) << f.s.log();
    f.click(longName);
    f.s.key("F10", true);
    PmWindow menu = f.waitForMenu();
    ASSERT_TRUE(menu);
    PmWindow list = f.s.find(f.container.hwnd());
    // The menu's left edge must lie from the list's left edge up to, but not on, its right edge.
    // How far the menu reaches to the right is not checked.
    EXPECT_GE(menu.sx(), list.sx());
    EXPECT_LT(menu.sx(), list.sx() + list.cx());
    f.s.key("ESC");
    f.s.close();
    EXPECT_EQ(f.s.waitForExit(), 0) << f.s.log();
}

TEST(ResultsMenu, DeleteGoesToTheTrashAndSaveListWritesTheRowsShown) {
    MenuSession f;
    ASSERT_TRUE(f.start()) << f.s.log();

    f.openMenuOn("C.TXT");
    f.choose(ItemDelete);
    ASSERT_TRUE(f.answerBox(14, "~Yes")) << f.s.log();
    EXPECT_FALSE(fs::exists(f.c));
    EXPECT_TRUE(fs::exists(f.s.root() + "/home/data/Trash/files/c.txt"));
    // The deleted record leaves the list as well, which the comparison with the saved rows below
    // relies on.
    ASSERT_TRUE(f.s.waitUntil([&] { return f.count() == 2; }));

    std::string listHost = f.s.writeFile('C', "OUT/LIST.CSV", "old");
    auto saveAs = [&](const std::string& name) {
        f.openMenuOn("A, FIRST.TXT");
        f.choose(ItemSaveList);
        PmWindow field = f.s.waitForWindow(byId(258));  // the file name field
        ASSERT_TRUE(field);
        f.s.click(field);
        // Clears the name already in the field, up to 40 characters, so that only the typed one
        // remains.
        for (int i = 0; i < 40; ++i) f.s.key("BACKSPACE");
        f.s.type(name);
        f.s.key("ENTER");
        f.s.idle();
    };
    // An existing file is asked about; No leaves it.
    saveAs("C:\\OUT\\LIST.CSV");
    ASSERT_TRUE(f.answerBox(16, "~No")) << f.s.describeTopLevels();
    EXPECT_EQ(readAll(listHost), "old");
    saveAs("C:\\OUT\\LIST.CSV");
    ASSERT_TRUE(f.answerBox(16, "~Yes")) << f.s.describeTopLevels();

    std::vector<std::vector<std::string>> lines = parseCsv(readAll(listHost));
    // One header line and the two rows left after the deletion.
    ASSERT_EQ(lines.size(), 3u) << readAll(listHost);
    EXPECT_EQ(lines[0], (std::vector<std::string>{"Name", "Date", "Time", "Attributes", "EA Size", "Size",
                                                  "Full Path", "Host Path"}));
    Json answer = f.s.records(f.container);
    const auto& shown = answer.find("records")->items();
    ASSERT_EQ(shown.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const auto& values = shown[i].find("values")->items();
        EXPECT_EQ(lines[i + 1][0], values[0].asString());
        EXPECT_EQ(lines[i + 1][5], values[5].asString());
        EXPECT_EQ(lines[i + 1][6], values[6].asString());
    }
    // The host path is only in the saved file, not among the shown columns, so it is checked
    // against the files themselves.
    EXPECT_EQ(lines[1][7], f.a);
    EXPECT_EQ(lines[2][7], f.b);

    // A .txt name gives the host paths, one a line; nothing else is left.
    saveAs("C:\\OUT\\PATHS.TXT");
    EXPECT_EQ(readAll(f.s.drivePath('C') + "/OUT/PATHS.TXT"), f.a + "\n" + f.b + "\n");
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(f.s.drivePath('C') + "/OUT")) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    // Listing the whole folder shows that saving left no temporary file beside the two lists.
    EXPECT_EQ(out, (std::vector<std::string>{"LIST.CSV", "PATHS.TXT"}));
    f.s.close();
    EXPECT_EQ(f.s.waitForExit(), 0) << f.s.log();
}

}  // namespace
