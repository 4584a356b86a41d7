// Shared by the drag and drop tests: a temporary tree mapped as drive D:
// and a thread with a queue and the recording window class.
#ifndef QUILLON_TESTS_SHELL_DRAG_FIXTURE_H
#define QUILLON_TESTS_SHELL_DRAG_FIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "os2.h"
#include "tests/win/MessageRecorder.h"

namespace dragtest {

namespace fs = std::filesystem;

// The drive table is read once a process: D: is set before anything runs.
class TreeEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        char tmpl[] = "/tmp/quillon-drag-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        fs::create_directories(root + "/Sub/Deeper");
        std::ofstream(root + "/Sub/a.txt") << "a";
        std::ofstream(root + "/Sub/b c.txt") << "b";
        setenv("OS2_DRIVES", ("C:=/,D:=" + root).c_str(), 1);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string root;
};

// The tree, and an automation socket in it for tests that drive us as a
// client would.
class SocketEnvironment : public TreeEnvironment {
public:
    void SetUp() override
    {
        TreeEnvironment::SetUp();
        socketPath = root + "/pm.sock";
        setenv("PM_AUTOMATION", socketPath.c_str(), 1);
    }
    std::string socketPath;
};

inline std::string nameOf(HSTR h)
{
    char buf[300];
    return DrgQueryStrName(h, sizeof buf, buf) || DrgQueryStrNameLen(h) == 0 ? std::string(buf) : std::string("?");
}

// What a target saw of one drag item.
struct SeenItem {
    std::string container, source;
    bool operator==(const SeenItem&) const = default;
};

inline std::vector<SeenItem> itemsOf(PDRAGINFO info)
{
    std::vector<SeenItem> out;
    if (!DrgAccessDraginfo(info))
        return out;
    for (ULONG i = 0; i < DrgQueryDragitemCount(info); ++i) {
        PDRAGITEM item = DrgQueryDragitemPtr(info, i);
        out.push_back({nameOf(item->hstrContainerName), nameOf(item->hstrSourceName)});
    }
    DrgFreeDraginfo(info);
    return out;
}

inline std::ostream& operator<<(std::ostream& os, const SeenItem& s)
{
    return os << "{" << s.container << ", " << s.source << "}";
}

// A top-level recording window on the headless desktop.
class DragTest : public wintest::WinTest {
protected:
    HWND topWindow(LONG x, LONG y, LONG cx, LONG cy, ULONG id)
    {
        HWND h = makeWindow(HWND_DESKTOP, WS_VISIBLE, x, y, cx, cy, id);
        made_.push_back(h);
        return h;
    }
    void TearDown() override
    {
        for (HWND h : made_)
            WinDestroyWindow(h);
        wintest::WinTest::TearDown();
    }
    // The log of the drag messages only, for the given windows.
    std::vector<std::pair<HWND, ULONG>> dragLog(std::vector<HWND> only)
    {
        std::vector<wintest::Logged> kept;
        for (const wintest::Logged& l : wintest::Recorder::instance().take())
            if (l.msg >= DM_DISCARDOBJECT && l.msg <= DM_DROP)
                kept.push_back(l);
        return wintest::sequence(kept, only);
    }

private:
    std::vector<HWND> made_;
};

inline MRESULT answer(USHORT dor, USHORT op = DO_MOVE) { return MRFROM2SHORT(dor, op); }

}  // namespace dragtest

#endif
