// High contrast as the desktop asks for it: the program's windows take a
// high-contrast GTK theme's colours (named by GTK_THEME, or by the
// gtk-theme-name setting on the gtk display), and keep their classic
// grey everywhere else. Read from screenshots of the main window: the
// colour most of it is painted in, and how much of it is text-coloured.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "QuillonSession.h"

using namespace e2e;

namespace {

constexpr uint32_t kClassicGrey = 0xCCCCCC;

struct Colours {
    uint32_t dominant = 0;
    double dominantShare = 0;
    double brightShare = 0;  // pixels brighter than mid grey
};

Colours coloursOf(const std::string& png)
{
    Colours out;
    std::map<uint32_t, long> counts;
    long bright = 0, total = 0;
    bool read = visitPngPixels(png, [&](uint32_t rgb) {
        ++counts[rgb];
        unsigned luma = ((rgb >> 16) * 3 + ((rgb >> 8) & 0xFF) * 6 + (rgb & 0xFF)) / 10;
        bright += luma > 0x80;
        ++total;
    });
    if (!read)
        return out;
    long most = 0;
    for (const auto& [rgb, n] : counts)
        if (n > most) {
            most = n;
            out.dominant = rgb;
        }
    out.dominantShare = total ? double(most) / double(total) : 0;
    out.brightShare = total ? double(bright) / double(total) : 0;
    return out;
}

enum class Expect { Classic, Light, Dark };

struct Case {
    const char* name;
    const char* display;
    const char* gtkTheme;    // GTK_THEME, "" for none
    const char* settingTheme;  // gtk-theme-name in GTK's settings file, "" for none
    Expect expect;
};

const Case kCases[] = {
    {"headless_classic", "headless", "", "", Expect::Classic},
    {"headless_inverse", "headless", "HighContrastInverse", "", Expect::Dark},
    {"headless_other_theme", "headless", "Adwaita", "", Expect::Classic},
    {"gtk_classic", "gtk", "", "", Expect::Classic},
    {"gtk_high_contrast", "gtk", "HighContrast", "", Expect::Light},
    {"gtk_inverse_dark_variant", "gtk", "HighContrastInverse:dark", "", Expect::Dark},
    {"gtk_inverse_by_setting", "gtk", "", "HighContrastInverse", Expect::Dark},
};

class Contrast : public ::testing::TestWithParam<Case> {};

TEST_P(Contrast, WindowsFollowTheDesktopTheme)
{
    const Case& c = GetParam();
    if (std::string(c.display) == "gtk" && !QuillonSession::hasXvfb())
        GTEST_SKIP() << "Xvfb is not installed";
    QuillonSession s;
    StartOptions options;
    options.display = c.display;
    options.environment["GTK_THEME"] = c.gtkTheme;
    std::string config = s.root() + "/config";
    std::filesystem::create_directories(config + "/gtk-3.0");
    if (*c.settingTheme)
        std::ofstream(config + "/gtk-3.0/settings.ini") << "[Settings]\ngtk-theme-name=" << c.settingTheme << "\n";
    options.environment["XDG_CONFIG_HOME"] = config;
    options.environment["NO_AT_BRIDGE"] = "1";  // no bus here: colours only
    options.environment["LSAN_OPTIONS"] =
        "suppressions=" QUILLON_SOURCE_DIR "/tests/e2e/gtk_host_leaks.supp:print_suppressions=0";
    ASSERT_TRUE(s.startShown(options)) << s.log();
    Colours seen = coloursOf(s.screenshot(s.mainFrame(), std::string("contrast_") + c.name));
    ASSERT_GT(seen.dominantShare, 0.2) << "a window mostly of one background colour";
    switch (c.expect) {
    case Expect::Classic: EXPECT_EQ(seen.dominant, kClassicGrey) << std::hex << seen.dominant; break;
    case Expect::Light:
        EXPECT_NE(seen.dominant, kClassicGrey);
        EXPECT_GT(seen.brightShare, 0.8) << std::hex << seen.dominant;
        break;
    case Expect::Dark:
        // Dark throughout: the light bevels and grey faces are gone too.
        EXPECT_LT(seen.brightShare, 0.2) << std::hex << seen.dominant;
        break;
    }
    s.close();
    EXPECT_EQ(s.waitForExit(), 0) << s.log();
}

INSTANTIATE_TEST_SUITE_P(Themes, Contrast, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
