// Lines, boxes, areas, patterns, colours, clipping and regions, checked
// pel by pel in a memory presentation space.
#include <gtest/gtest.h>

#include <cairo.h>

#include "GpiFixture.h"
#include "controls/Theme.h"

namespace {

// The three colour bytes differ, so an exchange of red and blue would be noticed.
constexpr LONG kInk = 0x102030;

using Drawing = MemoryPS;

TEST_F(Drawing, FilledBoxCoversBothCornersAndNothingElse) {
    // GpiBox includes both corners: 10 to 20 is 11 columns and 5 to 15 is 11 rows. WinFillRect, by
    // contrast, leaves out the right and top edges.
    box(DRO_FILL, 10, 5, 20, 15, kInk);
    EXPECT_EQ(count(kInk), 11 * 11);
    EXPECT_EQ(pel(10, 5), kInk);
    EXPECT_EQ(pel(20, 15), kInk);
    EXPECT_EQ(pel(9, 5), kPaper);
    EXPECT_EQ(pel(21, 15), kPaper);
    EXPECT_EQ(pel(10, 16), kPaper);
}

// Looks at the cairo surface directly, because pel() uses the same coordinates as the drawing and
// could not reveal a flipped image.
TEST_F(Drawing, OriginIsBottomLeft) {
    POINTL p{0, 0};
    GpiSetColor(hps, kInk);
    GpiSetPel(hps, &p);
    cairo_surface_t* s = pm::gpi::surfaceOfBitmap(hbm);
    ASSERT_NE(s, nullptr);
    // Cairo requires a flush before the pixel memory is read directly, so that pending drawing has
    // reached it.
    cairo_surface_flush(s);
    // Cairo stores the top row first, so y 0 is the last row. The stride is in bytes, hence the
    // offset is added before the cast.
    auto* bottomRow = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) +
                                                 (size_t)(kHeight - 1) * cairo_image_surface_get_stride(s));
    // The upper byte is masked off because it is not part of the colour.
    EXPECT_EQ(bottomRow[0] & 0xFFFFFF, (uint32_t)kInk);
}

TEST_F(Drawing, OutlineBoxLeavesInteriorAlone) {
    box(DRO_OUTLINE, 10, 10, 19, 19, kInk);
    // The box is 10 x 10. Each side contributes 9 pels so that no corner counts twice, giving 36.
    EXPECT_EQ(count(kInk), 4 * 9);
    // The upper bounds of count() are exclusive, so this covers the interior, 11 to 18.
    EXPECT_EQ(count(kInk, 11, 11, 19, 19), 0);
    box(DRO_OUTLINEFILL, 30, 10, 39, 19, kInk);
    EXPECT_EQ(count(kInk, 30, 10, 40, 20), 100);
}

TEST_F(Drawing, RoundedBoxCutsItsCorners) {
    GpiSetColor(hps, kInk);
    POINTL a{10, 10}, b{40, 40};
    GpiMove(hps, &a);
    // The last two arguments size the corner rounding. The corner pels stay paper while the middle
    // of the bottom edge is still reached.
    GpiBox(hps, DRO_FILL, &b, 16, 16);
    EXPECT_EQ(pel(10, 10), kPaper);
    EXPECT_EQ(pel(40, 40), kPaper);
    EXPECT_EQ(pel(25, 10), kInk);
    EXPECT_EQ(pel(25, 25), kInk);
}

TEST_F(Drawing, LinesIncludeBothEndsAndMoveThePosition) {
    GpiSetColor(hps, kInk);
    POINTL a{5, 7}, b{25, 7}, c{25, 20};
    GpiMove(hps, &a);
    GpiLine(hps, &b);
    // Both ends are drawn: x 5 to 25 is 21 pels.
    EXPECT_EQ(count(kInk), 21);
    GpiLine(hps, &c);
    EXPECT_EQ(pel(25, 20), kInk);
    POINTL now{};
    // The second line began where the first ended, and its end is now the current position.
    GpiQueryCurrentPosition(hps, &now);
    EXPECT_EQ(now.x, 25);
    EXPECT_EQ(now.y, 20);
}

TEST_F(Drawing, LineTypes) {
    struct Case {
        LONG type;
        int pels;  // of a 20-pel horizontal line
    } cases[] = {{LINETYPE_SOLID, 20}, {LINETYPE_ALTERNATE, 10}, {LINETYPE_INVISIBLE, 0}};
    // The line runs from x 0 to 19 on fresh paper; the alternate type sets every other pel, 10 of
    // the 20.
    for (const Case& c : cases) {
        clear(kPaper);
        ASSERT_TRUE(GpiSetLineType(hps, c.type));
        GpiSetColor(hps, kInk);
        POINTL a{0, 3}, b{19, 3};
        GpiMove(hps, &a);
        GpiLine(hps, &b);
        EXPECT_EQ(count(kInk), c.pels) << "line type " << c.type;
    }
    EXPECT_FALSE(GpiSetLineType(hps, 42));
}

TEST_F(Drawing, PolyLineDrawsEverySegment) {
    GpiSetColor(hps, kInk);
    POINTL start{0, 0}, pts[] = {{9, 0}, {9, 9}, {0, 9}};
    GpiMove(hps, &start);
    EXPECT_EQ(GpiPolyLine(hps, 3, pts), GPI_OK);
    // The first segment has 10 pels. The next two share their starting pel with the one before and
    // add 9 each, 28 in all; the figure is not closed back to the start.
    EXPECT_EQ(count(kInk), 10 + 9 + 9);
}

// Between GpiBeginArea and GpiEndArea the line calls only collect the outline; the fill happens at
// the end.
TEST_F(Drawing, AreaFillsATriangle) {
    GpiSetColor(hps, kInk);
    ASSERT_TRUE(GpiBeginArea(hps, BA_NOBOUNDARY));
    EXPECT_FALSE(GpiBeginArea(hps, 0));  // no nesting
    POINTL a{10, 10}, pts[] = {{40, 10}, {10, 40}};
    // Only two sides are given. The third, from (10, 40) back to (10, 10), is supplied by closing
    // the figure.
    GpiMove(hps, &a);
    GpiPolyLine(hps, 2, pts);
    EXPECT_EQ(count(kInk), 0);  // nothing until the area ends
    EXPECT_EQ(GpiEndArea(hps), GPI_OK);
    // The slanted side is x + y = 50, so (15, 15) with a sum of 30 is inside and (35, 35) with 70
    // is outside.
    EXPECT_EQ(pel(15, 15), kInk);
    EXPECT_EQ(pel(10, 10), kInk);
    EXPECT_EQ(pel(35, 35), kPaper);
    // The area has already been ended, so there is none left to end.
    EXPECT_EQ(GpiEndArea(hps), GPI_ERROR);
}

TEST_F(Drawing, PatternsFillTheirShareOfPels) {
    // Fills a fresh 32 x 32 square, 1024 pels, in the given pattern and returns how many took the
    // ink.
    auto coverage = [&](LONG symbol) {
        clear(kPaper);
        GpiSetPattern(hps, symbol);
        box(DRO_FILL, 0, 0, 31, 31, kInk);
        return count(kInk, 0, 0, 32, 32);
    };
    EXPECT_EQ(coverage(PATSYM_SOLID), 1024);
    EXPECT_EQ(coverage(PATSYM_HALFTONE), 512);
    EXPECT_EQ(coverage(PATSYM_NOSHADE), 0);
    // One more than a full square of 1024, so the first density passes whatever it covers; after
    // that each must cover strictly less than the one before and still something.
    int previous = 1025;
    for (LONG dense = PATSYM_DENSE1; dense <= PATSYM_DENSE8; ++dense) {
        int c = coverage(dense);
        EXPECT_LT(c, previous) << "PATSYM_DENSE" << dense;
        EXPECT_GT(c, 0);
        previous = c;
    }
    // With an overpainting background mix the gaps take the back colour.
    GpiSetBackColor(hps, 0x00FF00);
    GpiSetBackMix(hps, BM_OVERPAINT);
    // Called for its drawing alone: half the pels take the ink, and the other 512 should now be
    // green.
    coverage(PATSYM_HALFTONE);
    EXPECT_EQ(count(0x00FF00, 0, 0, 32, 32), 512);
    EXPECT_FALSE(GpiSetPattern(hps, 99));
}

TEST_F(Drawing, FullArcIsRound) {
    POINTL centre{30, 24};
    GpiMove(hps, &centre);
    GpiSetColor(hps, kInk);
    // The multiplier scales the arc parameters, whose default is a unit circle, so 10 gives a
    // radius of 10. The offset (8, 8) has a squared distance of 128, over 100, and so falls
    // outside.
    GpiFullArc(hps, DRO_FILL, MAKEFIXED(10, 0));
    EXPECT_EQ(pel(30, 24), kInk);
    EXPECT_EQ(pel(39, 24), kInk);
    EXPECT_EQ(pel(30 + 8, 24 + 8), kPaper);  // outside the circle, inside its box
    EXPECT_EQ(pel(42, 24), kPaper);
}

TEST_F(Drawing, IndexColoursAndTables) {
    // Leaves the fixture's RGB mode, so that colour values are looked up as indices from here on.
    ASSERT_TRUE(GpiCreateLogColorTable(hps, LCOL_RESET, LCOLF_INDRGB, 0, 0, nullptr));
    struct Case {
        LONG index;
        LONG rgb;
    } cases[] = {{CLR_RED, 0xFF0000}, {CLR_BLUE, 0x0000FF}, {CLR_BLACK, 0}, {CLR_WHITE, 0xFFFFFF},
                 {CLR_PALEGRAY, 0xCCCCCC}, {CLR_DARKGRAY, 0x808080},
                 {SYSCLR_DIALOGBACKGROUND, pm_theme_sys_color(SYSCLR_DIALOGBACKGROUND)}};
    for (const Case& c : cases) EXPECT_EQ(GpiQueryRGBColor(hps, 0, c.index), c.rgb) << c.index;
    LONG table[] = {0x123456, 0x654321};
    // The entries are numbered consecutively from 16, so 17 is the second one.
    ASSERT_TRUE(GpiCreateLogColorTable(hps, 0, LCOLF_CONSECRGB, 16, 2, table));
    EXPECT_EQ(GpiQueryRGBColor(hps, 0, 17), 0x654321);
    // Both corners are the same point, which makes a box of one pel.
    box(DRO_FILL, 0, 0, 0, 0, 16);
    EXPECT_EQ(pel(0, 0), 16);  // pels read back as indices in index mode
    EXPECT_FALSE(GpiCreateLogColorTable(hps, 0, 77, 0, 0, nullptr));
}

// The cx argument is the thickness of the left and right sides, cy that of the bottom and top. For
// 3 x 2 the two horizontal bands take 2 * 2 * 20 = 80 pels, the sides 2 * 3 * 6 = 36 in the six
// rows between, and the interior 14 * 6 = 84, which adds up to 200. With no thickness the interior
// is everything.
TEST_F(Drawing, Borders) {
    struct Case {
        LONG cx, cy;
        ULONG flags;
        int fore, back;  // pels of each colour in a 20 x 10 rectangle
    } cases[] = {
        {1, 1, DB_PATCOPY, 2 * 20 + 2 * 8, 0},
        {2, 1, DB_PATCOPY | DB_INTERIOR, 2 * 20 + 2 * 2 * 8, 16 * 8},
        {3, 2, DB_INTERIOR, 2 * 2 * 20 + 2 * 3 * 6, 14 * 6},
        {0, 0, DB_INTERIOR, 0, 200},
    };
    for (const Case& c : cases) {
        clear(kPaper);
        // Right and top are exclusive, so the border lies within x 10 to 29 and y 10 to 19.
        RECTL r{10, 10, 30, 20};
        ASSERT_TRUE(WinDrawBorder(hps, &r, c.cx, c.cy, kInk, 0x00FF00, c.flags));
        EXPECT_EQ(count(kInk), c.fore) << c.cx << "x" << c.cy;
        EXPECT_EQ(count(0x00FF00), c.back) << c.cx << "x" << c.cy;
    }
    clear(kPaper);
    RECTL r{10, 10, 30, 20};
    // The raised and depressed styles use theme colours rather than the two passed in, and
    // exchange light and dark between them.
    WinDrawBorder(hps, &r, 1, 1, 0, 0, DB_RAISED);
    EXPECT_EQ(pel(10, 19), pm_theme_sys_color(SYSCLR_BUTTONLIGHT));  // top-left corner
    EXPECT_EQ(pel(29, 10), pm_theme_sys_color(SYSCLR_BUTTONDARK));   // bottom-right corner
    WinDrawBorder(hps, &r, 1, 1, 0, 0, DB_DEPRESSED);
    EXPECT_EQ(pel(10, 19), pm_theme_sys_color(SYSCLR_BUTTONDARK));
    // The left edge is greater than the right, so nothing can be drawn.
    RECTL bad{30, 10, 10, 20};
    EXPECT_FALSE(WinDrawBorder(hps, &bad, 1, 1, 0, 0, 0));
}

TEST_F(Drawing, InvertTwiceRestores) {
    box(DRO_FILL, 0, 0, 9, 9, kInk);
    // The rectangle overlaps both the ink box and bare paper, so one call is tested on two
    // colours.
    RECTL r{5, 5, 15, 15};
    WinInvertRect(hps, &r);
    // Subtracting from 0xFFFFFF is the same as flipping each of the 24 bits, here giving 0xEFDFCF.
    EXPECT_EQ(pel(6, 6), 0xFFFFFF - kInk);
    EXPECT_EQ(pel(12, 12), 0x000000);
    WinInvertRect(hps, &r);
    EXPECT_EQ(pel(6, 6), kInk);
    EXPECT_EQ(pel(12, 12), kPaper);
}

TEST(Theme, SystemColoursAreTheClassicGreyLook) {
    EXPECT_EQ(pm_theme_sys_color(SYSCLR_DIALOGBACKGROUND), 0xCCCCCC);
    EXPECT_EQ(pm_theme_sys_color(SYSCLR_BUTTONLIGHT), 0xFFFFFF);
    EXPECT_EQ(pm_theme_sys_color(SYSCLR_BUTTONDARK), 0x808080);
    EXPECT_EQ(pm_theme_sys_color(SYSCLR_WINDOWTEXT), 0x000000);
    // An index that is not a system colour gives -1, which cannot be mistaken for a 24-bit colour.
    EXPECT_EQ(pm_theme_sys_color(0), -1);
    EXPECT_EQ(pm_theme_sys_color(SYSCLR_SHADOWHILITEBGND - 1), -1);
    ASSERT_TRUE(pm_theme_set_sys_color(SYSCLR_HELPHILITE, 0x112233));
    EXPECT_EQ(pm_theme_sys_color(SYSCLR_HELPHILITE), 0x112233);
    EXPECT_FALSE(pm_theme_set_sys_color(SYSCLR_HELPHILITE, -5));
    // The theme takes no presentation space and its change outlasts this test, so the colour is
    // set again for code that runs later in the same process.
    pm_theme_set_sys_color(SYSCLR_HELPHILITE, 0x008080);
}

TEST_F(Drawing, ClipRegionLimitsDrawing) {
    RECTL inside{10, 10, 20, 20};
    HRGN rgn = GpiCreateRegion(hps, 1, &inside);
    ASSERT_NE(rgn, 0u);
    // A value other than 0 shows that the call really writes the previous region.
    HRGN old = 1;
    EXPECT_EQ(GpiSetClipRegion(hps, rgn, &old), RGN_RECT);
    EXPECT_EQ(old, 0u);
    EXPECT_FALSE(GpiDestroyRegion(hps, rgn));  // in use
    clear(kInk);
    // clear() fills the whole bitmap, so the count measures the clip: 10 x 10.
    EXPECT_EQ(count(kInk), 100);
    // Passing 0 removes the clip and hands back the region, which may then be destroyed.
    EXPECT_EQ(GpiSetClipRegion(hps, 0, &old), RGN_RECT);
    EXPECT_EQ(old, rgn);
    EXPECT_TRUE(GpiDestroyRegion(hps, rgn));
    clear(kInk);
    EXPECT_EQ(count(kInk), kWidth * kHeight);
}

TEST_F(Drawing, IntersectClipRectangleNarrowsTheClip) {
    RECTL a{0, 0, 30, 30}, b{20, 20, 50, 40};
    GpiIntersectClipRectangle(hps, &a);
    GpiIntersectClipRectangle(hps, &b);
    clear(kInk);
    // The two rectangles share only 20 to 30 in both directions.
    EXPECT_EQ(count(kInk), 100);
}

TEST_F(Drawing, RestoringAStateBringsItsClipBack) {
    RECTL a{0, 0, 30, 30}, b{20, 20, 50, 40};
    GpiIntersectClipRectangle(hps, &a);
    LONG id = GpiSavePS(hps);
    GpiIntersectClipRectangle(hps, &b);
    clear(kInk);
    EXPECT_EQ(count(kInk), 100);
    // The clip is part of the saved state: back to a alone, 30 x 30 = 900 pels.
    ASSERT_TRUE(GpiRestorePS(hps, id));
    clear(kInk);
    EXPECT_EQ(count(kInk), 900);
    // Two saves deep, back to the outer one, then once more narrowed.
    id = GpiSavePS(hps);
    GpiIntersectClipRectangle(hps, &b);
    // This inner state is never restored by its own id; restoring the outer one discards it as
    // well.
    GpiSavePS(hps);
    GpiIntersectClipRectangle(hps, &a);
    ASSERT_TRUE(GpiRestorePS(hps, id));
    clear(kInk);
    EXPECT_EQ(count(kInk), 900);
}

TEST(Regions, CombineModes) {
    RECTL left{0, 0, 20, 10}, right{10, 0, 30, 10};
    // Regions work without a presentation space, passed here as 0. d starts with no rectangles and
    // receives the results.
    HRGN a = GpiCreateRegion(0, 1, &left), b = GpiCreateRegion(0, 1, &right), d = GpiCreateRegion(0, 0, nullptr);
    // x 5 lies in a only, 15 in both and 25 in b only, so the three flags are a truth table of the
    // mode. XOR leaves two separate pieces, 0 to 10 and 20 to 30, which makes it the complex one.
    struct Case {
        LONG mode;
        LONG complexity;
        RECTL box;
        bool at5, at15, at25;
    } cases[] = {
        {CRGN_OR, RGN_RECT, {0, 0, 30, 10}, true, true, true},
        {CRGN_AND, RGN_RECT, {10, 0, 20, 10}, false, true, false},
        {CRGN_DIFF, RGN_RECT, {0, 0, 10, 10}, true, false, false},
        {CRGN_XOR, RGN_COMPLEX, {0, 0, 30, 10}, true, false, true},
        {CRGN_COPY, RGN_RECT, {0, 0, 20, 10}, true, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GpiCombineRegion(0, d, a, b, c.mode), c.complexity) << c.mode;
        RECTL bound{};
        GpiQueryRegionBox(0, d, &bound);
        EXPECT_EQ(bound.xLeft, c.box.xLeft) << c.mode;
        EXPECT_EQ(bound.xRight, c.box.xRight) << c.mode;
        POINTL p5{5, 5}, p15{15, 5}, p25{25, 5};
        EXPECT_EQ(GpiPtInRegion(0, d, &p5) == PRGN_INSIDE, c.at5) << c.mode;
        EXPECT_EQ(GpiPtInRegion(0, d, &p15) == PRGN_INSIDE, c.at15) << c.mode;
        EXPECT_EQ(GpiPtInRegion(0, d, &p25) == PRGN_INSIDE, c.at25) << c.mode;
    }
    EXPECT_EQ(GpiCombineRegion(0, d, a, b, 99), RGN_ERROR);
    // Gives d the known content 10 to 20, which lies wholly inside a, so the difference below is
    // empty.
    EXPECT_EQ(GpiCombineRegion(0, d, a, b, CRGN_AND), RGN_RECT);
    EXPECT_EQ(GpiCombineRegion(0, d, d, a, CRGN_DIFF), RGN_NULL);  // a destination may be a source
    for (HRGN h : {a, b, d}) EXPECT_TRUE(GpiDestroyRegion(0, h));
    EXPECT_FALSE(GpiDestroyRegion(0, a));
}

// Each function reports a bad handle with its own failure value: FALSE, GPI_ERROR, 0, HBM_ERROR,
// CLR_ERROR or a null pointer.
TEST(Handles, BadHandlesAreRefused) {
    HPS bogus = 12345;
    POINTL p{0, 0};
    RECTL r{0, 0, 1, 1};
    EXPECT_FALSE(GpiSetColor(bogus, 0));
    EXPECT_EQ(GpiBox(bogus, DRO_FILL, &p, 0, 0), GPI_ERROR);
    EXPECT_FALSE(WinFillRect(bogus, &r, 0));
    EXPECT_EQ(WinDrawText(bogus, -1, "x", &r, 0, 0, 0), 0);
    EXPECT_EQ(GpiSetBitmap(bogus, 0), (HBITMAP)HBM_ERROR);
    EXPECT_EQ(GpiQueryPel(bogus, &p), CLR_ERROR);
    EXPECT_FALSE(GpiDeleteBitmap(777));
    EXPECT_EQ(DevOpenDC(0, 42, "*", 0, nullptr, 0), 0u);
    EXPECT_EQ(pm::gpi::cairoOf(bogus), nullptr);
}

}  // namespace
