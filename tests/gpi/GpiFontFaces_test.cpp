// Which installed face stands in for PM's Helv, and that its metrics
// agree with the text it draws.
#include <gtest/gtest.h>
#include <fontconfig/fontconfig.h>

#include <cstring>

#include "GpiFixture.h"

namespace {

using Faces = MemoryPS;

constexpr const char* kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Asks fontconfig directly, so that the test below knows which result to expect on this machine.
bool semiCondensedDejaVuInstalled() {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("DejaVu Sans"));
    FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_SEMICONDENSED);
    // Only the number of matches matters, so one property per font is enough.
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* found = FcFontList(nullptr, pattern, objects);
    // The list may be null as well as empty.
    bool any = found && found->nfont > 0;
    if (found) FcFontSetDestroy(found);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return any;
}

// Selects the font in hps and leaves it selected, so later calls measure and draw with it.
// TXTBOX_CONCAT is the point where following text would start, so its x is the advance, not the
// inked width.
LONG width(HPS hps, const char* font, const char* text) {
    EXPECT_TRUE(pm::gpi::setFont(hps, font)) << font;
    POINTL box[TXTBOX_COUNT];
    EXPECT_TRUE(GpiQueryTextBox(hps, (LONG)std::strlen(text), text, TXTBOX_COUNT, box));
    return box[TXTBOX_CONCAT].x;
}

TEST_F(Faces, HelvIsTheNarrowFaceWhereInstalledElseTheNormalOne) {
    bool condensed = semiCondensedDejaVuInstalled();
    const char* text = "Attributes 2026";
    struct Case {
        const char* pm;
        const char* normal;
    } cases[] = {
        {"8.Helv", "8.DejaVu Sans"},
        {"8.Helvetica", "8.DejaVu Sans"},
        {"10.Helv.Bold", "10.DejaVu Sans.Bold"},
        {"12.Helv.Italic", "12.DejaVu Sans.Italic"},
    };
    // With the semi-condensed face installed the text must be more than about 5 percent narrower;
    // otherwise both names lead to the same face and the widths agree exactly.
    for (const Case& c : cases) {
        LONG narrow = width(hps, c.pm, text), normal = width(hps, c.normal, text);
        if (condensed) EXPECT_LT(narrow, normal * 95 / 100) << c.pm;
        else EXPECT_EQ(narrow, normal) << c.pm;
    }
    // The other PM faces keep their widths.
    EXPECT_EQ(width(hps, "8.System Proportional", text), width(hps, "8.DejaVu Sans", text));
}

TEST_F(Faces, AverageWidthIsTheMeanAdvanceOfTheLetters) {
    for (const char* font : {"8.Helv", "10.Helv", "10.Tms Rmn", "10.Courier", "18.Times New Roman Italic"}) {
        // Also selects the font that the metrics query and the drawing below refer to.
        LONG letters = width(hps, font, kLetters);
        FONTMETRICS fm;
        ASSERT_TRUE(GpiQueryFontMetrics(hps, sizeof fm, &fm));
        LONG n = (LONG)std::strlen(kLetters);
        // Rounding of each advance may move the sum by a pel a letter.
        EXPECT_NEAR(fm.lAveCharWidth * n, letters, n / 2 + n / 4) << font;
        // What draws is what was measured.
        POINTL at{0, 20}, now{};
        ASSERT_EQ(GpiCharStringAt(hps, &at, n, kLetters), GPI_OK);
        // Drawing began at x 0, so the position afterwards is the advance itself.
        GpiQueryCurrentPosition(hps, &now);
        EXPECT_EQ(now.x, letters) << font;
    }
}

TEST(FaceList, HelvIsListedAndDescribedByItsPmName) {
    FONTMETRICS fm[4] = {};
    LONG wanted = 4;
    // On input wanted is the room in the array, on output the number filled in. The return value 0
    // means that no match was left out.
    EXPECT_EQ(GpiQueryFonts(0, 0, "Helv", &wanted, sizeof fm[0], fm), 0);
    ASSERT_EQ(wanted, 1);
    EXPECT_STREQ(fm[0].szFacename, "Helv");
    EXPECT_EQ(fm[0].fsType & FM_TYPE_FIXED, 0);
    FONTMETRICS byName{};
    ASSERT_TRUE(pm::gpi::fontMetricsFor("10.Helv", byName));
    // The listed entry carries the metrics of the 10-point font.
    EXPECT_EQ(fm[0].lAveCharWidth, byName.lAveCharWidth);
    EXPECT_EQ(fm[0].lMaxBaselineExt, byName.lMaxBaselineExt);
}

}  // namespace
