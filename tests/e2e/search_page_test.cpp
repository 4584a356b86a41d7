// The Search page as a user meets it in the running program: drives at
// start with the CD-ROM and network skips, paths typed, added, dropped,
// selected and deleted, and the page's layout when the window grows.
#include <gtest/gtest.h>

#include <algorithm>

#include "QuillonSession.h"

using namespace e2e;

namespace {

// A control of the Search page (the Results page has ids of its own that
// repeat some of these).
PmWindow onPage(QuillonSession& s, long id) {
    PmWindow page = s.find(byId(3002));
    for (const PmWindow& w : flatten(page.children()))
        if (w.id() == id) return w;
    return PmWindow{};
}

std::vector<std::string> listItems(QuillonSession& s) {
    std::vector<std::string> items;
    PmWindow list = onPage(s, 3028);
    if (const Json* values = list.dataMember("items"))
        for (const Json& v : values->items()) items.push_back(v.asString());
    return items;
}

std::string searchStatus(QuillonSession& s) {
    PmWindow book = s.find(byClass("GUINOTEBOOK"));
    const Json* pages = book.dataMember("pages");
    if (!pages || pages->size() == 0) return "";
    const Json* status = pages->items()[0].find("status");
    return status && status->isString() ? status->asString() : "";
}

bool waitForItems(QuillonSession& s, const std::vector<std::string>& expected) {
    return s.waitUntil([&] { return listItems(s) == expected; });
}

// Answers the subdirectory question by its mnemonic.
void answer(QuillonSession& s, const char* key) {
    ASSERT_TRUE(s.waitForWindow(byId(4)));
    s.type(key);
    s.waitUntil([&] { return !s.find(byId(4)); });
}

TEST(SearchPage, StartPathsTypedAddedDroppedAndDeleted) {
    QuillonSession s;
    s.makeDirectory('C', "Docs/Sub");
    s.addDrive('D', "CDFS");
    s.addDrive('E', "LAN");
    std::string shared = s.writeFile('E', "Share/b.txt", "b");
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitForWindow(byClassAndId("GUILISTBOX", 3028)));
    s.idle();

    // At start All Drives runs; network drives are skipped by default.
    EXPECT_TRUE(waitForItems(s, {"+ C:\\", "+ D:\\"})) << testing::PrintToString(listItems(s));
    EXPECT_FALSE(searchStatus(s).empty()) << "no banner";

    PmWindow entry = onPage(s, 3039);
    s.click(entry);
    s.key("END");
    s.type("docs");
    s.idle();
    EXPECT_EQ(s.find(entry.hwnd()).dataText("text"), "C:\\docs");
    EXPECT_EQ(searchStatus(s).rfind("File System of target Path: ", 0), 0u) << searchStatus(s);

    s.click(onPage(s, 1));
    answer(s, "y");
    EXPECT_TRUE(waitForItems(s, {"+ C:\\", "+ C:\\DOCS", "+ D:\\"})) << testing::PrintToString(listItems(s));

    // The same folder again, typed in another case: refused.
    s.click(entry);
    s.key("END");
    s.key("BACKSPACE");
    s.type("S");
    s.click(onPage(s, 1));
    s.idle();
    EXPECT_EQ(searchStatus(s), "Path already in List of search paths!");
    EXPECT_FALSE(s.find(byId(4)));

    s.type("\\nothing");
    s.idle();
    EXPECT_EQ(searchStatus(s), "Path does not exist!");
    EXPECT_FALSE(onPage(s, 1).enabled());

    // A file dropped on the list from a file manager adds its folder.
    s.drop(onPage(s, 3028), {shared});
    answer(s, "n");
    EXPECT_TRUE(waitForItems(s, {"+ C:\\", "+ C:\\DOCS", "+ D:\\", "- E:\\SHARE"}))
        << testing::PrintToString(listItems(s));

    PmWindow allNone = onPage(s, 3031);
    s.click(allNone);
    s.idle();
    EXPECT_EQ(s.find(allNone.hwnd()).text(), "~None");
    PmWindow list = onPage(s, 3028);
    const Json* selected = list.dataMember("selected");
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->size(), 4u);
    s.click(onPage(s, 3030));
    EXPECT_TRUE(waitForItems(s, {}));

    s.click(onPage(s, 3032));
    EXPECT_TRUE(waitForItems(s, {"+ C:\\", "+ D:\\"}));
    s.screenshot(s.mainFrame(), "search_page_paths");

    s.close();
    EXPECT_EQ(s.waitForExit(), 0) << s.log();
}

// The entry field inside a combo box.
PmWindow comboField(const PmWindow& combo) {
    for (const PmWindow& w : combo.children())
        if (w.className() == "#6") return w;
    return PmWindow{};
}

std::vector<std::string> comboItems(const PmWindow& combo) {
    std::vector<std::string> items;
    if (const Json* values = combo.dataMember("items"))
        for (const Json& v : values->items()) items.push_back(v.asString());
    return items;
}

TEST(SearchPage, CriteriaTypedAndCheckedReachTheSearch) {
    QuillonSession s;
    s.writeFile('C', "Docs/a.txt", "a");
    ASSERT_TRUE(s.setProfileBytes("AllDrvsOnInit", {0, 0}));
    // Large enough for the whole page: at the template's size the page is
    // shorter than its minimum and the top row lies above its edge.
    ASSERT_TRUE(s.storeWindowPosition("DLGMain", 40, 40, 900, 640));
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitForWindow(byClassAndId("GUIBUTTON", 3033)));
    s.idle();

    // A check box enables the fields of its criterion, and disables them again.
    const long dateFields[] = {3006, 3007, 3009, 3011};
    for (long id : dateFields) EXPECT_FALSE(onPage(s, id).enabled()) << id;
    s.click(onPage(s, 3005));
    s.idle();
    EXPECT_EQ(onPage(s, 3005).dataNumber("check"), 1);
    for (long id : dateFields) EXPECT_TRUE(onPage(s, id).enabled()) << id;
    s.click(onPage(s, 3005));
    s.idle();
    for (long id : dateFields) EXPECT_FALSE(onPage(s, id).enabled()) << id;

    // A typed pattern joins the pattern list when the search starts.
    s.click(comboField(onPage(s, 3004)));
    s.key("END");
    s.key("BACKSPACE");
    s.type("txt");
    s.idle();
    EXPECT_EQ(onPage(s, 3004).dataText("text"), "*.txt");
    s.click(onPage(s, 3039));
    s.key("END");
    s.type("docs");
    s.click(onPage(s, 1));
    answer(s, "n");
    ASSERT_TRUE(waitForItems(s, {"- C:\\DOCS"}));
    s.click(onPage(s, 3033));
    s.idle();  // the click handled: Go is disabled until the end
    EXPECT_TRUE(s.waitUntil([&] { return onPage(s, 3033).enabled(); }));
    s.idle();
    EXPECT_EQ(comboItems(onPage(s, 3004)), (std::vector<std::string>{"*.*", "*.txt"}));

    // With the name criterion off the search takes every file, and says so.
    ASSERT_TRUE(s.turnToPage("~Search"));
    s.click(onPage(s, 3003));
    s.idle();
    EXPECT_EQ(onPage(s, 3003).dataNumber("check"), 0);
    EXPECT_FALSE(onPage(s, 3004).enabled());
    s.click(onPage(s, 3033));
    s.idle();  // the click handled: Go is disabled until the end
    EXPECT_TRUE(s.waitUntil([&] { return onPage(s, 3033).enabled(); }));
    s.idle();
    EXPECT_EQ(onPage(s, 3004).dataText("text"), "*.*");

    s.close();
    EXPECT_EQ(s.waitForExit(), 0) << s.log();
}

TEST(SearchPage, AllDrivesSkipsTheCdromWhenAskedAndKeepsNetworkDrives) {
    QuillonSession s;
    s.addDrive('D', "CDFS");
    s.addDrive('E', "LAN");
    s.addDrive('F');
    ASSERT_TRUE(s.setProfileBytes("SkipCDDrvs", {1, 0}));
    ASSERT_TRUE(s.setProfileBytes("SkipNetDrvs", {0, 0}));
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitForWindow(byClassAndId("GUILISTBOX", 3028)));
    EXPECT_TRUE(waitForItems(s, {"+ C:\\", "+ E:\\", "+ F:\\"})) << testing::PrintToString(listItems(s));
    s.close();
    EXPECT_EQ(s.waitForExit(), 0) << s.log();
}

TEST(SearchPage, ALargeWindowPutsTheButtonsAtTheRightEdgeAndStretchesThePaths) {
    QuillonSession s;
    ASSERT_TRUE(s.storeWindowPosition("DLGMain", 40, 40, 900, 640));
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitForWindow(byClassAndId("GUIBUTTON", 3033)));
    s.idle();
    PmWindow frame = s.mainFrame();
    ASSERT_EQ(frame.cx(), 900) << "the stored size was not restored";

    const long spacing = 10;
    PmWindow page = s.find(byId(3002));
    PmWindow go = onPage(s, 3033), about = onPage(s, 3037), entry = onPage(s, 3039), list = onPage(s, 3028);
    PmWindow name = onPage(s, 3003), time = onPage(s, 3012);
    PmWindow containing = onPage(s, 3090), content = onPage(s, 3091), matchCase = onPage(s, 3092);
    EXPECT_GT(page.cx(), 600);
    // The button column follows the right edge; the paths fill the width up to it.
    EXPECT_LE(about.x() + about.cx(), page.cx());
    EXPECT_GE(about.x() + about.cx(), page.cx() - 2 * spacing);
    EXPECT_EQ(go.x(), about.x());
    EXPECT_EQ(entry.x() + entry.cx() + spacing, go.x());
    EXPECT_EQ(list.cx(), entry.cx());
    // The criteria rows hang from the top edge, the contents row below Time;
    // the list reaches up to the label below them.
    EXPECT_EQ(name.y() + name.cy() + spacing, page.cy());
    EXPECT_EQ(time.y(), name.y() - 2 * (spacing + name.cy()));
    EXPECT_EQ(containing.y(), time.y() - spacing - name.cy());
    EXPECT_EQ(matchCase.y(), containing.y());
    EXPECT_EQ(list.y() + list.cy(), containing.y() - spacing - name.cy() - spacing);
    // The contents field stretches up to Match case, which keeps to the button column.
    EXPECT_EQ(matchCase.x() + matchCase.cx() + spacing, go.x());
    EXPECT_LT(content.x() + content.cx(), matchCase.x());
    EXPECT_GT(content.cx(), page.cx() / 2);
    s.screenshot(frame, "search_page_large");

    s.close();
    EXPECT_EQ(s.waitForExit(), 0) << s.log();
}

}  // namespace
