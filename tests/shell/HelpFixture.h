// A message queue for the test program, a temporary folder with a help
// library in it, help tables registered as resources, and input helpers.
#ifndef QUILLON_TEST_HELP_FIXTURE_H
#define QUILLON_TEST_HELP_FIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/display_driver.h"
#include "os2.h"
#include "shell/HelpFile.h"
#include "shell/HelpManager.h"
#include "shell/HelpWindow.h"
#include "win/resources.h"

namespace helptest {

// Lays each value out low byte first whatever the host's byte order, so 0x1234 becomes 34 12. An
// empty list gives an empty vector.
inline std::vector<uint8_t> words(std::initializer_list<USHORT> w) {
    std::vector<uint8_t> out;
    for (USHORT v : w) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    }
    return out;
}

// Each text becomes a block of its own with a single run. All paragraphs come before the list
// items, so a panel that mixes the two in another order has to be built by hand.
inline pm::help::HelpPanel panel(uint16_t res, const std::string& heading, std::vector<std::string> paragraphs,
                                 std::vector<std::string> items = {}) {
    pm::help::HelpPanel p;
    p.res = res;
    p.heading = heading;
    for (auto& t : paragraphs) p.blocks.push_back({pm::help::HelpBlockKind::Paragraph, {{t, false}}});
    for (auto& t : items) p.blocks.push_back({pm::help::HelpBlockKind::ListItem, {{t, false}}});
    return p;
}

class HelpTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Runs once for each suite built on this fixture. The handles are static, so later suites
        // in the process reuse the first queue.
        if (hab) return;
        hab = WinInitialize(0);
        hmq = WinCreateMsgQueue(hab, 0);
    }

    void SetUp() override {
        ASSERT_NE(hmq, 0u);
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/quillon-help-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // Messages still queued are dispatched while the library files exist. The error code keeps
        // a failed removal from throwing.
        pump();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    std::string writeLibrary(const std::string& name, const pm::help::HelpDocument& doc) {
        std::string path = dir + "/" + name;
        std::vector<uint8_t> bytes = pm::help::encodeHelpFile(doc);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is returned.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path;
    }

    // An instance over `library` (a path) and the resource table `table`.
    HWND createInstance(const std::string& library, USHORT table) {
        HELPINIT init{};
        init.cb = sizeof init;
        // Table 0 means no help table.
        init.phtHelpTable = table ? HM_HELPTABLE_RESOURCE(table) : nullptr;
        init.pszHelpWindowTitle = const_cast<PSZ>("Quillon");
        init.pszHelpLibraryName = const_cast<PSZ>(library.c_str());
        HWND h = WinCreateHelpInstance(hab, &init);
        EXPECT_NE(h, 0u);
        EXPECT_EQ(init.ulReturnCode, 0u);
        return h;
    }

    static void pump() {
        // Peeking does not wait, so this ends once the queue is empty, after messages posted by
        // the handlers themselves.
        QMSG m;
        while (WinPeekMsg(hab, &m, NULLHANDLE, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &m);
    }
    static void key(pm::VirtualKey vk) {
        pm::input::key(vk, true, 0);
        pm::input::key(vk, false, 0);
        pump();
    }

    static inline HAB hab = 0;
    static inline HMQ hmq = 0;
    std::string dir;
};

}  // namespace helptest

#endif
