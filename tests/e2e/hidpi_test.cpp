// The gtk display on a 2x screen and at a larger font resolution, under
// Xvfb: the main window's surface has twice the pixels and is drawn at
// device resolution (lines two device pixels wide, text with edges a
// blown-up 1x picture cannot have); with text scaled to 120 dpi the text and the
// dialogs grow. The 1x and 2x screenshots of the three pages stay in
// QUILLON_SCREENSHOT_DIR.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "QuillonSession.h"

using namespace e2e;

namespace {

constexpr long GoButtonId = 3033;
constexpr long SearchPageId = 3002;

struct Picture {
    explicit Picture(const std::string& path) : surface(cairo_image_surface_create_from_png(path.c_str())) {
        cairo_surface_flush(surface);
    }
    ~Picture() { cairo_surface_destroy(surface); }
    bool ok() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface); }
    int height() const { return cairo_image_surface_get_height(surface); }
    uint32_t at(int x, int y) const {
        auto* row = cairo_image_surface_get_data(surface) + size_t(y) * cairo_image_surface_get_stride(surface);
        return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
    }
    cairo_surface_t* surface;
};

// The shown pixel of a 1x picture at a 1-pixel-wide vertical line: it
// differs from both neighbours, which agree, for `run` rows on end (text
// stems are shorter than the borders of fields and buttons).
bool onVerticalLine(const Picture& p, int x, int y, int run = 12) {
    if (x < 1 || x + 1 >= p.width() || y + run > p.height()) return false;
    for (int k = 0; k < run; ++k) {
        uint32_t c = p.at(x, y + k), left = p.at(x - 1, y + k), right = p.at(x + 1, y + k);
        if (c == left || c == right || left != right || left != p.at(x - 1, y)) return false;
    }
    return true;
}

// Pixels that differ from their left neighbour at odd x: none in a 1x
// picture stretched to twice its size. Within [x0, x1) by [y0, y1) when
long edgesInsideDoubledPixels(const Picture& p) {
    long n = 0;
    for (int y = 0; y < p.height(); ++y)
        for (int x = 1; x < p.width(); x += 2) n += p.at(x, y) != p.at(x - 1, y);
    return n;
}

class HiDpi : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QuillonSession::hasXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    }
    StartOptions gtk(const char* scale) {
        StartOptions o;
        o.display = "gtk";
        o.environment["GDK_SCALE"] = scale;
        o.environment["NO_AT_BRIDGE"] = "1";
        return o;
    }
};

TEST_F(HiDpi, TheMainWindowIsDrawnAtDeviceResolutionOnA2xScreen) {
    QuillonSession s;
    ASSERT_TRUE(s.startShown(gtk("1")));
    PmWindow frame = s.mainFrame();
    std::string path1 = s.screenshot(frame, "hidpi_main_1x");
    s.close();
    ASSERT_EQ(s.waitForExit(), 0) << s.log();
    ASSERT_TRUE(s.restartShown(gtk("2")));
    PmWindow frame2 = s.mainFrame();
    EXPECT_EQ(frame2.cx(), frame.cx()) << "the same window in logical pixels";
    std::string path2 = s.screenshot(frame2, "hidpi_main_2x");
    s.close();
    EXPECT_EQ(s.waitForExit(), 0) << s.log();

    Picture one(path1), two(path2);
    ASSERT_TRUE(one.ok() && two.ok());
    EXPECT_EQ(two.width(), 2 * one.width());
    EXPECT_EQ(two.height(), 2 * one.height());

    // Every 1-pixel line of the 1x picture is two device pixels wide in
    // the 2x one, with sharp sides.
    int lines = 0, sharp = 0;
    for (int y = 0; y < one.height(); y += 4)
        for (int x = 1; x + 1 < one.width(); ++x) {
            if (!onVerticalLine(one, x, y)) continue;
            ++lines;
            int dy = 2 * y + 8;
            uint32_t line = two.at(2 * x, dy), beside = two.at(2 * x - 1, dy);
            sharp += line == one.at(x, y + 4) && two.at(2 * x + 1, dy) == line && beside != line &&
                     two.at(2 * x + 2, dy) == beside;
        }
    ASSERT_GT(lines, 20);
    EXPECT_GE(sharp, lines * 9 / 10) << sharp << " of " << lines << " lines";
    EXPECT_GT(edgesInsideDoubledPixels(two), 2000) << "the 2x picture is a 1x one blown up";
}

TEST_F(HiDpi, TextAndDialogsGrowWithTheFontResolution) {
    QuillonSession s;
    ASSERT_TRUE(s.startShown(gtk("1")));
    PmWindow go96 = s.find(byId(GoButtonId));
    ASSERT_TRUE(go96);
    PmWindow frame96 = s.mainFrame();
    s.screenshot(frame96, "hidpi_main_96dpi");
    s.close();
    ASSERT_EQ(s.waitForExit(), 0) << s.log();

    // GTK's text scaling, as a desktop's font settings give it.
    StartOptions larger = gtk("1");
    larger.environment["GDK_DPI_SCALE"] = "1.25";
    ASSERT_TRUE(s.restartShown(larger));
    PmWindow go120 = s.find(byId(GoButtonId));
    ASSERT_TRUE(go120);
    s.screenshot(s.mainFrame(), "hidpi_main_120dpi");
    // Controls are placed in dialog units, which follow the font.
    EXPECT_NEAR(double(go120.cx()) / go96.cx(), 1.25, 0.15) << go96.cx() << " -> " << go120.cx();
    EXPECT_NEAR(double(go120.cy()) / go96.cy(), 1.25, 0.15) << go96.cy() << " -> " << go120.cy();
    // The position stored at 96 dpi comes back from its top left corner
    // (its bottom edge no lower than the desktop's), grown so that nothing
    // of the Search page is cut off.
    PmWindow frame120 = s.mainFrame();
    EXPECT_EQ(frame120.sx(), frame96.sx());
    EXPECT_EQ(frame120.sy() + frame120.cy(), std::max(frame96.sy() + frame96.cy(), frame120.cy()));
    EXPECT_GT(frame120.cx(), frame96.cx());
    PmWindow page = s.find(byId(SearchPageId));
    ASSERT_TRUE(page);
    for (const PmWindow& c : flatten(page.children())) {
        if (!c.visible()) continue;
        EXPECT_TRUE(c.sx() >= page.sx() && c.sy() >= page.sy() && c.sx() + c.cx() <= page.sx() + page.cx() &&
                    c.sy() + c.cy() <= page.sy() + page.cy())
            << "control " << c.id() << " \"" << c.text() << "\" lies outside the page";
    }
    s.close();
    EXPECT_EQ(s.waitForExit(), 0) << s.log();
}

// The three pages at 1x and 2x, kept as screenshots: each page's 2x
// picture has twice the pixels and is drawn at device resolution.
TEST_F(HiDpi, EveryPageIsDrawnAtDeviceResolutionOnA2xScreen) {
    const struct {
        const char* tab;
        const char* name;
    } pages[] = {{"~Results", "results"}, {"~Preferences", "preferences"}, {"~Search", "search"}};
    QuillonSession s;
    std::vector<std::string> shots[2];
    for (int twice = 0; twice < 2; ++twice) {
        const char* scale = twice ? "2" : "1";
        ASSERT_TRUE(twice ? s.restartShown(gtk(scale)) : s.startShown(gtk(scale))) << s.log();
        for (const auto& page : pages) {
            ASSERT_TRUE(s.turnToPage(page.tab));
            s.idle();
            shots[twice].push_back(s.screenshot(s.mainFrame(), std::string("hidpi_") + page.name + "_" + scale + "x"));
        }
        s.close();
        ASSERT_EQ(s.waitForExit(), 0) << s.log();
    }
    for (size_t i = 0; i < std::size(pages); ++i) {
        SCOPED_TRACE(pages[i].name);
        Picture one(shots[0][i]), two(shots[1][i]);
        ASSERT_TRUE(one.ok() && two.ok());
        EXPECT_EQ(two.width(), 2 * one.width());
        EXPECT_EQ(two.height(), 2 * one.height());
        EXPECT_GT(edgesInsideDoubledPixels(two), 2000) << "the 2x picture is a 1x one blown up";
    }
}

}  // namespace
