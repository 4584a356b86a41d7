// The keyboard and help as a new user meets them: the focus and mnemonics
// at start, a size typed and searched, and the Help buttons and F1 of the
// three pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "QuillonSession.h"

using namespace e2e;

namespace {

constexpr long SearchPageId = 3002, NameCheckId = 3003, SizeCheckId = 3017, SizeSpinId = 3019, GoId = 3033;
constexpr long ContainerId = 3053;

PmWindow onPage(QuillonSession& s, long pageId, long id) {
    for (const PmWindow& w : flatten(s.find(byId(pageId)).children()))
        if (w.id() == id) return w;
    return PmWindow{};
}

PmWindow focused(QuillonSession& s) {
    for (const PmWindow& w : s.allWindows())
        if (w.focus()) return w;
    return PmWindow{};
}

bool insidePage(QuillonSession& s, long pageId, const PmWindow& w) {
    for (const PmWindow& c : flatten(s.find(byId(pageId)).children()))
        if (c.hwnd() == w.hwnd()) return true;
    return false;
}

// The panel the help window shows, 0 while it is hidden.
long shownPanel(QuillonSession& s) {
    for (const PmWindow& top : s.windows()) {
        if (!top.visible()) continue;
        for (const PmWindow& w : flatten(top.children()))
            if (w.dataMember("panel")) return w.dataNumber("panel");
    }
    return 0;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return (char)tolower(c); });
    return text;
}

std::vector<std::string> resultNames(QuillonSession& s) {
    std::vector<std::string> names;
    Json answer = s.records(s.waitForWindow(byClassAndId("GUICONTAINER", ContainerId)));
    if (const Json* records = answer.find("records"))
        for (const Json& r : records->items()) names.push_back(lower(r.find("values")->items()[0].asString()));
    return names;
}

TEST(KeyboardAndHelp, TheFirstTabStopHasTheFocusAtStartAndMnemonicsWork) {
    QuillonSession s;
    ASSERT_TRUE(s.startShown());

    PmWindow first = focused(s);
    EXPECT_EQ(first.id(), NameCheckId) << first.className();

    // A mnemonic with no click first: "A~ll" selects every start path.
    s.type("l");
    s.idle();
    PmWindow paths = onPage(s, SearchPageId, 3028);
    const Json* selected = paths.dataMember("selected");
    EXPECT_TRUE(selected && selected->size() > 0);

    // A tab's mnemonic turns the page, and the focus goes with it.
    s.type("p");
    s.idle();
    PmWindow onPreferences = focused(s);
    EXPECT_TRUE(onPreferences && insidePage(s, 3054, onPreferences)) << onPreferences.className();

    // A click on a tab does the same; then Tab walks the page.
    ASSERT_TRUE(s.turnToPage("~Search"));
    s.idle();
    EXPECT_EQ(focused(s).id(), NameCheckId);
    s.key("TAB");
    s.idle();
    PmWindow next = focused(s);
    EXPECT_TRUE(next && next.id() != NameCheckId && insidePage(s, SearchPageId, next)) << next.className();
    s.close();
    EXPECT_EQ(s.waitForExit(), 0) << s.log();
}

TEST(KeyboardAndHelp, ASizeTypedIsTheSizeSearched) {
    QuillonSession s;
    s.writeFile('C', "a4095.txt", std::string(4095, 'q'));
    s.writeFile('C', "b4096.txt", std::string(4096, 'q'));
    s.writeFile('C', "c70000.bin", std::string(70000, 'q'));
    ASSERT_TRUE(s.startShown());

    s.click(onPage(s, SearchPageId, SizeCheckId));
    s.idle();
    auto typeSize = [&](const std::string& typed) {
        s.click(onPage(s, SearchPageId, SizeSpinId));
        s.key("END");
        for (int i = 0; i < 12; ++i) s.key("BACKSPACE");
        s.type(typed);
        s.idle();
    };
    auto searchFor = [&] {
        s.click(onPage(s, SearchPageId, GoId));
        s.idle();
        EXPECT_TRUE(s.waitUntil([&] { return onPage(s, SearchPageId, GoId).enabled() && s.idle(); }, 120000));
    };
    auto fieldText = [&] {
        std::vector<PmWindow> parts = onPage(s, SearchPageId, SizeSpinId).children();
        return parts.empty() ? std::string("?") : parts[0].dataText("text");
    };

    typeSize("4095");
    EXPECT_EQ(onPage(s, SearchPageId, SizeSpinId).dataNumber("value"), 4095);
    searchFor();
    EXPECT_EQ(resultNames(s), std::vector<std::string>{"a4095.txt"});

    // A number beyond the limit is refused: the field shows the size
    // searched again.
    ASSERT_TRUE(s.turnToPage("~Search"));
    typeSize("99999999999");
    searchFor();
    EXPECT_EQ(fieldText(), "4095");
    EXPECT_EQ(resultNames(s), std::vector<std::string>{"a4095.txt"});
    s.close();
    EXPECT_EQ(s.waitForExit(), 0) << s.log();
}

TEST(KeyboardAndHelp, HelpButtonsShowTheirPagesPanelAndF1TheFocusedControls) {
    QuillonSession s;
    ASSERT_TRUE(s.startShown());
    struct Case {
        const char* tab;
        long pageId, helpButtonId, panel;
    } cases[] = {
        {"~Results", 3048, 3052, 5013},
        {"~Preferences", 3054, 3076, 5014},
        {"~Search", SearchPageId, 3036, 5012},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        ASSERT_TRUE(s.turnToPage(c.tab));
        s.idle();
        s.click(onPage(s, c.pageId, c.helpButtonId));
        s.idle();
        EXPECT_TRUE(s.waitUntil([&] { return shownPanel(s) == c.panel; })) << shownPanel(s);
    }

    // F1 on the Preferences page's editor field: the editor's panel.
    ASSERT_TRUE(s.turnToPage("~Preferences"));
    s.click(onPage(s, 3054, 3060));
    s.idle();
    s.key("F1");
    s.idle();
    EXPECT_TRUE(s.waitUntil([&] { return shownPanel(s) == 5023; })) << shownPanel(s);
    s.close();
    EXPECT_EQ(s.waitForExit(), 0) << s.log();
}

}  // namespace
