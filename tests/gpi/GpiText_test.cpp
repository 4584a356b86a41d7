// Fonts by PM name, text extents and metrics, and WinDrawText's layout
// flags.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "GpiFixture.h"

namespace {

constexpr LONG kInk = 0x000080;

using Text = MemoryPS;

// Measures the advance in whatever font is current in hps; it selects none itself.
LONG width(HPS hps, const char* s) {
    POINTL box[TXTBOX_COUNT];
    EXPECT_TRUE(GpiQueryTextBox(hps, (LONG)std::strlen(s), s, TXTBOX_COUNT, box));
    return box[TXTBOX_CONCAT].x;
}

// Compares each size with the one before, so both width and height must grow strictly at every
// step.
TEST_F(Text, ExtentsGrowWithPointSize) {
    LONG previousWidth = 0, previousHeight = 0;
    for (const char* name : {"6.Helv", "8.Helv", "10.Helv", "12.Helv", "18.Helv", "24.Helv"}) {
        ASSERT_TRUE(pm::gpi::setFont(hps, name)) << name;
        LONG w = width(hps, "Quillon finds files");
        FONTMETRICS fm;
        ASSERT_TRUE(GpiQueryFontMetrics(hps, sizeof fm, &fm));
        EXPECT_GT(w, previousWidth) << name;
        EXPECT_GT(fm.lMaxBaselineExt, previousHeight) << name;
        EXPECT_EQ(fm.lMaxBaselineExt, fm.lMaxAscender + fm.lMaxDescender);
        previousWidth = w;
        previousHeight = fm.lMaxBaselineExt;
    }
}

TEST_F(Text, FontNamesResolve) {
    // A name is a point size, a dot, a face and optional styles, which may follow a dot or a
    // space. The refused ones lack the size, give a non-number or zero for it, or lack the face.
    struct Case {
        const char* name;
        bool valid;
        const char* face;
        USHORT selection;
        bool fixed;
    } cases[] = {
        {"8.Helv", true, "Helv", 0, false},
        {"10.Tms Rmn.Bold", true, "Tms Rmn", FM_SEL_BOLD, false},
        {"12.Helvetica Bold Italic", true, "Helvetica", FM_SEL_BOLD | FM_SEL_ITALIC, false},
        {"10.Courier", true, "Courier", 0, true},
        {"10.System VIO", true, "System VIO", 0, true},
        {"9.System Proportional.Italic.Underscore", true, "System Proportional", FM_SEL_ITALIC | FM_SEL_UNDERSCORE, false},
        {"Helv", false, "", 0, false},
        {"x.Helv", false, "", 0, false},
        {"10.", false, "", 0, false},
        {".Helv", false, "", 0, false},
        {"0.Helv", false, "", 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pm::gpi::setFont(hps, c.name), c.valid) << c.name;
        if (!c.valid) continue;
        FONTMETRICS fm;
        ASSERT_TRUE(GpiQueryFontMetrics(hps, sizeof fm, &fm));
        // The metrics report the PM name that was asked for, not the name of the installed face
        // standing in for it.
        EXPECT_STREQ(fm.szFacename, c.face) << c.name;
        EXPECT_EQ(fm.fsSelection, c.selection) << c.name;
        EXPECT_EQ((fm.fsType & FM_TYPE_FIXED) != 0, c.fixed) << c.name;
    }
}

TEST_F(Text, MonospaceFacesReallyAreMonospace) {
    ASSERT_TRUE(pm::gpi::setFont(hps, "10.Courier"));
    // The narrowest and widest letters show the difference best: equal here, unequal in Helv
    // below.
    EXPECT_EQ(width(hps, "iiii"), width(hps, "WWWW"));
    ASSERT_TRUE(pm::gpi::setFont(hps, "10.Helv"));
    EXPECT_LT(width(hps, "iiii"), width(hps, "WWWW"));
}

TEST_F(Text, CharStringDrawsAboveTheBaselineAndAdvances) {
    pm::gpi::setFont(hps, "12.Helv");
    GpiSetColor(hps, kInk);
    POINTL at{2, 20};
    // The given point is the left end of the baseline, so letters without descenders lie at y 20
    // and above.
    ASSERT_EQ(GpiCharStringAt(hps, &at, 2, "HH"), GPI_OK);
    EXPECT_GT(count(kInk, 0, 20, kWidth, kHeight), 0);
    EXPECT_EQ(count(kInk, 0, 0, kWidth, 19), 0);  // H has no descender
    POINTL now{};
    GpiQueryCurrentPosition(hps, &now);
    // The position moves by the advance of the string and stays on the baseline.
    EXPECT_EQ(now.x, 2 + width(hps, "HH"));
    EXPECT_EQ(now.y, 20);
}

TEST_F(Text, InvalidUtf8IsDrawnNotRefused) {
    POINTL at{2, 20};
    // The literal is split because b is a hexadecimal digit and would otherwise be read as part of
    // \xfe. The string is four bytes long: a, two invalid ones, b.
    const char bad[] = "a\xff\xfe" "b";
    EXPECT_EQ(GpiCharStringAt(hps, &at, 4, bad), GPI_OK);
    // A length of -1 does not mean a null-terminated string here, as it does for WinDrawText.
    EXPECT_EQ(GpiCharStringAt(hps, &at, -1, bad), GPI_ERROR);
}

TEST_F(Text, LogicalFonts) {
    FATTRS fa{};
    fa.usRecordLength = sizeof fa;
    std::strcpy(fa.szFacename, "Courier");
    fa.fsSelection = FATTR_SEL_BOLD;
    EXPECT_EQ(GpiCreateLogFont(hps, nullptr, 1, &fa), FONT_MATCH);
    EXPECT_EQ(GpiCreateLogFont(hps, nullptr, 1, &fa), GPI_ERROR);  // id in use
    // Id 0 cannot be given to a logical font.
    EXPECT_EQ(GpiCreateLogFont(hps, nullptr, 0, &fa), GPI_ERROR);
    std::strcpy(fa.szFacename, "No Such Face Anywhere");
    // An unknown face is not an error: the font is created with a default and the result says so.
    EXPECT_EQ(GpiCreateLogFont(hps, nullptr, 2, &fa), FONT_DEFAULT);
    ASSERT_TRUE(GpiSetCharSet(hps, 1));
    EXPECT_EQ(GpiQueryCharSet(hps), 1);
    FONTMETRICS fm;
    GpiQueryFontMetrics(hps, sizeof fm, &fm);
    EXPECT_STREQ(fm.szFacename, "Courier");
    EXPECT_EQ(fm.fsSelection & FM_SEL_BOLD, FM_SEL_BOLD);
    // The character box sizes outline fonts.
    SIZEF small{MAKEFIXED(10, 0), MAKEFIXED(10, 0)}, big{MAKEFIXED(30, 0), MAKEFIXED(30, 0)};
    GpiSetCharBox(hps, &small);
    // The box goes from 10 to 30, three times the size. Asking only for more than double leaves
    // room for rounding of the advances.
    LONG w10 = width(hps, "abc");
    GpiSetCharBox(hps, &big);
    EXPECT_GT(width(hps, "abc"), 2 * w10);
    // Deleting the id that is in use puts the space back on its default font, and the id can no
    // longer be selected.
    EXPECT_TRUE(GpiDeleteSetId(hps, 1));
    EXPECT_EQ(GpiQueryCharSet(hps), LCID_DEFAULT);
    EXPECT_FALSE(GpiSetCharSet(hps, 1));
}

TEST_F(Text, QueryFontsAndFaceStrings) {
    LONG wanted = 0;
    // With no room and no buffer the call only counts the matches, as the return value.
    LONG total = GpiQueryFonts(hps, QF_PUBLIC, "Helv", &wanted, sizeof(FONTMETRICS), nullptr);
    ASSERT_EQ(total, 1);
    FONTMETRICS fm[2];
    wanted = 2;
    // The face name is matched without regard to case.
    EXPECT_EQ(GpiQueryFonts(hps, QF_PUBLIC, "helv", &wanted, sizeof(FONTMETRICS), fm), 0);
    EXPECT_EQ(wanted, 1);
    EXPECT_STREQ(fm[0].szFamilyname, "Helv");
    wanted = 0;
    EXPECT_GT(GpiQueryFonts(hps, QF_PUBLIC, nullptr, &wanted, sizeof(FONTMETRICS), nullptr), 4);

    FACENAMEDESC desc{sizeof desc, FWEIGHT_BOLD, FWIDTH_NORMAL, 0, FTYPE_ITALIC};
    char face[64];
    EXPECT_GT(GpiQueryFaceString(hps, "Helv", &desc, sizeof face, face), 0u);
    EXPECT_STREQ(face, "Helv Bold Italic");
    // The first field must hold the size of the struct; a wrong one is refused with length 0.
    desc.usSize = 4;
    EXPECT_EQ(GpiQueryFaceString(hps, "Helv", &desc, sizeof face, face), 0u);
}

TEST_F(Text, DrawTextAlignsItsExtent) {
    pm::gpi::setFont(hps, "8.Helv");
    // The rectangle below is 60 - 4 = 56 pels wide, so centring leaves (56 - w) / 2 on the left.
    LONG w = width(hps, "File");
    struct Case {
        ULONG flags;
        LONG left;  // expected xLeft of the extent
    } cases[] = {
        {DT_LEFT, 4}, {DT_CENTER, 4 + (56 - w) / 2}, {DT_RIGHT, 60 - w},
    };
    for (const Case& c : cases) {
        // A fresh rectangle for each case, because DT_QUERYEXTENT overwrites it with the extent.
        RECTL r{4, 4, 60, 44};
        WinDrawText(hps, -1, "File", &r, 0, 0, c.flags | DT_QUERYEXTENT);
        EXPECT_EQ(r.xLeft, c.left) << c.flags;
        EXPECT_EQ(r.xRight - r.xLeft, w) << c.flags;
    }
    FONTMETRICS fm;
    GpiQueryFontMetrics(hps, sizeof fm, &fm);
    RECTL top{4, 4, 60, 44}, bottom = top, middle = top;
    WinDrawText(hps, -1, "File", &top, 0, 0, DT_TOP | DT_QUERYEXTENT);
    WinDrawText(hps, -1, "File", &bottom, 0, 0, DT_BOTTOM | DT_QUERYEXTENT);
    WinDrawText(hps, -1, "File", &middle, 0, 0, DT_VCENTER | DT_QUERYEXTENT);
    EXPECT_EQ(top.yTop, 44);
    EXPECT_EQ(bottom.yBottom, 4);
    EXPECT_EQ(top.yTop - top.yBottom, fm.lMaxBaselineExt);
    // The middle of 4 to 44 is 24; one pel of leeway covers an odd remainder.
    EXPECT_NEAR((middle.yTop + middle.yBottom) / 2.0, 24, 1);
    EXPECT_EQ(count(kInk), 0);  // extents draw nothing
}

TEST_F(Text, MnemonicMarkersAreNotShown) {
    RECTL a{0, 0, 60, 40}, b = a;
    WinDrawText(hps, -1, "~File", &a, 0, 0, DT_MNEMONIC | DT_QUERYEXTENT);
    WinDrawText(hps, -1, "File", &b, 0, 0, DT_QUERYEXTENT);
    // Both texts start at x 0, so equal right edges mean that the tilde took up no width.
    EXPECT_EQ(a.xRight, b.xRight);
    RECTL plain{0, 0, 60, 40};
    WinDrawText(hps, -1, "~File", &plain, 0, 0, DT_QUERYEXTENT);
    EXPECT_GT(plain.xRight, b.xRight);  // without DT_MNEMONIC the tilde is text
    // The underline shows under the marked letter only.
    RECTL r{2, 10, 60, 40};
    GpiSetColor(hps, kInk);
    WinDrawText(hps, -1, "~Find", &r, kInk, kPaper, DT_MNEMONIC);
    RECTL r2{2, 10, 60, 40};
    // Removes what the draw above left, so that each version is counted on fresh paper.
    clear(kPaper);
    WinDrawText(hps, -1, "Find", &r2, kInk, kPaper, 0);
    int plainInk = count(kInk);
    clear(kPaper);
    WinDrawText(hps, -1, "~Find", &r, kInk, kPaper, DT_MNEMONIC);
    // The letters are the same in both, so additional ink can only come from the underline.
    EXPECT_GT(count(kInk), plainInk);
}

TEST_F(Text, WordBreakDrawsTheWordsThatFit) {
    const char* text = "alpha beta gamma delta";
    // Two pels of slack let both words fit, while the third does not.
    RECTL r{0, 0, width(hps, "alpha beta") + 2, 40};
    LONG used = WinDrawText(hps, -1, text, &r, kInk, kPaper, DT_WORDBREAK);
    // The count includes the space at the break, so a caller that goes on from there starts with
    // the next word.
    EXPECT_EQ(std::string(text, used), "alpha beta ");
    RECTL wide{0, 0, 600, 40};
    EXPECT_EQ(WinDrawText(hps, -1, text, &wide, kInk, kPaper, DT_WORDBREAK), (LONG)std::strlen(text));
    // A line end stops the line; the count covers it so that callers can loop.
    EXPECT_EQ(WinDrawText(hps, -1, "one\r\ntwo", &wide, kInk, kPaper, DT_WORDBREAK), 5);
    // A word wider than the line is still drawn, cut.
    RECTL narrow{0, 0, 3, 40};
    // The 9 is the eight letters of the first word plus the space after it.
    EXPECT_EQ(WinDrawText(hps, -1, "enormous word", &narrow, kInk, kPaper, DT_WORDBREAK), 9);
}

TEST_F(Text, DrawTextErasesAndClips) {
    RECTL r{10, 10, 30, 30};
    WinDrawText(hps, -1, "WWWWWWWWWWWW", &r, kInk, 0x00FF00, DT_ERASERECT | DT_VCENTER);
    // Antialiased ink: every pel that is neither erased nor paper.
    int erased = count(0x00FF00, 10, 10, 30, 30);
    // Some of the text's background remains visible as the erase colour.
    EXPECT_GT(erased, 0);
    // The rectangle has 400 pels. Whatever is neither green nor paper is ink, so fewer than 400
    // means that text was drawn.
    EXPECT_LT(erased + count(kPaper, 10, 10, 30, 30), 20 * 20);
    // The text is far wider than the rectangle, yet all 34 columns to its right are still paper.
    EXPECT_EQ(count(kPaper, 30, 0, kWidth, kHeight), (kWidth - 30) * kHeight);
    // Only -1 stands for a null-terminated string; other negative lengths draw nothing and return
    // 0.
    EXPECT_EQ(WinDrawText(hps, -2, "x", &r, 0, 0, 0), 0);
}

TEST_F(Text, HalftoneTextHasLessInk) {
    pm::gpi::setFont(hps, "18.Helv");
    RECTL r{0, 0, kWidth, kHeight};
    WinDrawText(hps, -1, "HHH", &r, 0x000000, kPaper, DT_VCENTER);
    // Counts untouched paper rather than ink, because antialiased edges have many colours. More
    // paper means less ink.
    int full = count(kPaper);
    clear(kPaper);
    WinDrawText(hps, -1, "HHH", &r, 0x000000, kPaper, DT_VCENTER | DT_HALFTONE);
    EXPECT_GT(count(kPaper), full);
    // Guards against passing because nothing was drawn.
    EXPECT_LT(count(kPaper), kWidth * kHeight);
}

TEST(FontMetrics, ByName) {
    FONTMETRICS small, big;
    ASSERT_TRUE(pm::gpi::fontMetricsFor("8.Helv", small));
    ASSERT_TRUE(pm::gpi::fontMetricsFor("12.Helv", big));
    EXPECT_LT(small.lAveCharWidth, big.lAveCharWidth);
    // The nominal size is in tenths of a point, so 8 points is 80.
    EXPECT_EQ(small.sNominalPointSize, 80);
    // A name without a point size is refused here just as setFont refuses it.
    EXPECT_FALSE(pm::gpi::fontMetricsFor("Helv", small));
}

}  // namespace
