// The headless display and the choice of driver.
#include <gtest/gtest.h>

#include <thread>

#include "display/display_drivers.h"

namespace {

TEST(DriverChoice, FollowsPmDisplayThenTheHostDisplay)
{
    using pm::DriverChoice;
    struct Case {
        const char* pmDisplay;
        const char* display;
        const char* wayland;
        DriverChoice choice;
        bool unknown;
    };
    const Case cases[] = {
        {"gtk", nullptr, nullptr, DriverChoice::Gtk, false},
        {"headless", ":0", "wayland-0", DriverChoice::Headless, false},
        {nullptr, ":0", nullptr, DriverChoice::GtkIfAvailable, false},
        {nullptr, nullptr, "wayland-0", DriverChoice::GtkIfAvailable, false},
        {nullptr, nullptr, nullptr, DriverChoice::Headless, false},
        {"", "", "", DriverChoice::Headless, false},
        {"", ":1", nullptr, DriverChoice::GtkIfAvailable, false},
        {"GTK", nullptr, nullptr, DriverChoice::Headless, true},
        {"x11", ":0", nullptr, DriverChoice::GtkIfAvailable, true},
    };
    for (const Case& c : cases) {
        bool unknown = !c.unknown;
        EXPECT_EQ(pm::chooseDriver(c.pmDisplay, c.display, c.wayland, unknown), c.choice)
            << (c.pmDisplay ? c.pmDisplay : "(unset)") << " " << (c.display ? c.display : "(unset)");
        EXPECT_EQ(unknown, c.unknown);
    }
}

TEST(HeadlessDriver, HasAFixedDesktopAndNoHost)
{
    auto driver = pm::makeHeadlessDriver();
    EXPECT_STREQ(driver->name(), "headless");
    SIZEL desktop = driver->desktopSize();
    EXPECT_EQ(desktop.cx, 1280);
    EXPECT_EQ(desktop.cy, 1024);
    EXPECT_EQ(driver->dragFilesToHost(1, {"/tmp/a"}, true), pm::HostDragResult::Cancelled);

    // The pointer is where automation last put it.
    driver->movePointer({12, 34});
    POINTL p = driver->pointerPosition();
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.y, 34);
}

TEST(HeadlessDriver, ClipboardKeepsTextIncludingTheEmptyOne)
{
    auto driver = pm::makeHeadlessDriver();
    std::string text = "unchanged";
    EXPECT_FALSE(driver->clipboardText(text));
    EXPECT_EQ(text, "unchanged");
    driver->setClipboardText("C:\\OS2\\\xC3\xA9");
    ASSERT_TRUE(driver->clipboardText(text));
    EXPECT_EQ(text, "C:\\OS2\\\xC3\xA9");
    driver->setClipboardText("");
    ASSERT_TRUE(driver->clipboardText(text));
    EXPECT_EQ(text, "");
}

TEST(HeadlessDriver, WakeEndsAWaitWhetherItComesBeforeOrDuring)
{
    auto driver = pm::makeHeadlessDriver();
    // A wake before the wait is not lost.
    driver->wake();
    driver->waitEvents(-1);

    // A wake from another thread ends an endless wait, whether it comes
    // before the wait starts or while it sleeps.
    std::thread waker([&] { driver->wake(); });
    driver->waitEvents(-1);
    waker.join();

    // With nothing pending a zero wait returns at once.
    driver->waitEvents(0);
}

}  // namespace
