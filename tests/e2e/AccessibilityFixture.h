// Tests that read the program with a screen reader's library: the bus is
// started once for the suite (libatspi binds to one bus for the life of
// the process), and each test starts the program on the gtk display with
// its bridge on that bus. Skips where Xvfb or the bus cannot be had.
#ifndef QUILLON_TESTS_E2E_ACCESSIBILITY_FIXTURE_H
#define QUILLON_TESTS_E2E_ACCESSIBILITY_FIXTURE_H

#include <gtest/gtest.h>

#include "AtspiReader.h"
#include "QuillonSession.h"

namespace e2e {

class ReaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        bus = new AccessibilityBus;
        busStarted = bus->start();
    }
    static void TearDownTestSuite()
    {
        delete bus;
        bus = nullptr;
    }

    // Starts the program for the reader with `environment` added; a
    // fatal failure or a skip leaves app null.
    void startForReader(std::map<std::string, std::string> environment = {})
    {
        if (!QuillonSession::hasXvfb())
            GTEST_SKIP() << "Xvfb is not installed";
        if (!busStarted)
            GTEST_SKIP() << "no accessibility bus: " << bus->why();
        StartOptions options;
        options.display = "gtk";
        options.environment = bus->programEnvironment();
        for (const auto& [name, value] : environment)
            options.environment[name] = value;
        ASSERT_TRUE(s.startShown(options)) << s.log();
        app = reader::application(s.pid());
        ASSERT_NE(app, nullptr) << "the program never came on the bus:\n" << s.log();
    }

    void TearDown() override
    {
        if (app)
            g_object_unref(app);
        app = nullptr;
        if (s.running()) {
            s.close();
            s.waitForExit();
        }
    }

    inline static AccessibilityBus* bus = nullptr;
    inline static bool busStarted = false;
    QuillonSession s;
    AtspiAccessible* app = nullptr;
};

}  // namespace e2e

#endif
