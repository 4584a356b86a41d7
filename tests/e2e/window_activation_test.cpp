// Activation as a user meets it: when a dialog closes, the main window is
// active again and the keyboard works there without a click.
#include <gtest/gtest.h>

#include "QuillonSession.h"

using namespace e2e;

namespace {

constexpr long SearchPageId = 3002, AboutButtonId = 3037, AboutId = 3040, AllPathsId = 3028;

PmWindow focused(QuillonSession& s) {
    for (const PmWindow& w : s.allWindows())
        if (w.focus()) return w;
    return PmWindow{};
}

bool inside(const PmWindow& top, const PmWindow& w) {
    for (const PmWindow& c : flatten({top}))
        if (c.hwnd() == w.hwnd()) return true;
    return false;
}

TEST(WindowActivation, TheKeyboardReachesTheSearchPageAfterTheAboutBoxCloses) {
    QuillonSession s;
    ASSERT_TRUE(s.startShown());
    s.click(s.waitForWindow(byId(AboutButtonId)));
    ASSERT_TRUE(s.waitForWindow([](const PmWindow& w) { return w.id() == AboutId && w.visible(); }));
    s.idle();
    s.key("ENTER");
    ASSERT_TRUE(s.waitUntil([&] { return !s.find(byId(AboutId)); })) << s.describeTopLevels();
    s.idle();

    PmWindow focus = focused(s);
    EXPECT_TRUE(focus && inside(s.mainFrame(), focus)) << s.describeTopLevels();
    // "A~ll", typed with no click first, selects every start path.
    s.type("l");
    s.idle();
    PmWindow paths;
    for (const PmWindow& w : flatten(s.find(byId(SearchPageId)).children()))
        if (w.id() == AllPathsId) paths = w;
    const Json* selected = paths.dataMember("selected");
    EXPECT_TRUE(selected && selected->size() > 0);
    s.close();
    EXPECT_EQ(s.waitForExit(), 0) << s.log();
}

}  // namespace
