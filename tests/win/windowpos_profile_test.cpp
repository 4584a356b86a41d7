// Window positions in the user profile: a round trip, states, a position
// kept on screen, and records that are missing or damaged.
#include <cstdlib>
#include <filesystem>

#include "MessageRecorder.h"

using namespace wintest;

namespace {

// The tests share one temporary directory and one profile file. Each stores under a key of its
// own, so they do not depend on the order they run in.
class WindowPos : public WinTest {
protected:
    static void SetUpTestSuite()
    {
        // mkdtemp writes the final name over the X characters, so the template must be a writable
        // array and not a string literal.
        char tmpl[] = "/tmp/quillon-winpos-XXXXXX";
        dir = mkdtemp(tmpl);
        // This has to be set before a test touches the profile, so that positions go to the
        // temporary file and not to the user's own.
        setenv("USER_INI", (dir + "/os2user.ini").c_str(), 1);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir); }
    HWND frame(LONG x, LONG y, LONG cx, LONG cy)
    {
        return WinCreateWindow(HWND_DESKTOP, WC_FRAME, "f", 0, x, y, cx, cy, NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
    }
    static SWP pos(HWND h)
    {
        SWP s;
        WinQueryWindowPos(h, &s);
        return s;
    }
    static inline std::string dir;
};

TEST_F(WindowPos, RoundTrip)
{
    HWND a = frame(120, 80, 400, 300);
    ASSERT_TRUE(WinStoreWindowPos("QLNTEST", "WNDMain", a));
    // The second frame starts with different values, so the expected ones can only come from the
    // stored record.
    HWND b = frame(0, 0, 10, 10);
    ASSERT_TRUE(WinRestoreWindowPos("QLNTEST", "WNDMain", b));
    SWP s = pos(b);
    EXPECT_EQ(s.x, 120);
    EXPECT_EQ(s.y, 80);
    EXPECT_EQ(s.cx, 400);
    EXPECT_EQ(s.cy, 300);
    WinDestroyWindow(a);
    WinDestroyWindow(b);
}

TEST_F(WindowPos, MaximizedFrameComesBackMaximizedAndRestoresToItsSize)
{
    HWND a = frame(50, 60, 300, 200);
    WinSetWindowPos(a, NULLHANDLE, 0, 0, 0, 0, SWP_MAXIMIZE);
    ASSERT_TRUE(WinStoreWindowPos("QLNTEST", "WNDMax", a));
    HWND b = frame(0, 0, 10, 10);
    ASSERT_TRUE(WinRestoreWindowPos("QLNTEST", "WNDMax", b));
    EXPECT_TRUE(WinQueryWindowULong(b, QWL_STYLE) & WS_MAXIMIZED);
    // The record has to carry the normal rectangle besides the maximized state, or this would
    // return b to its initial 10 by 10.
    WinSetWindowPos(b, NULLHANDLE, 0, 0, 0, 0, SWP_RESTORE);
    SWP s = pos(b);
    EXPECT_EQ(s.x, 50);
    EXPECT_EQ(s.cx, 300);
    EXPECT_EQ(s.cy, 200);
    WinDestroyWindow(a);
    WinDestroyWindow(b);
}

TEST_F(WindowPos, PositionOffTheDesktopIsPulledBack)
{
    RECTL desk;
    WinQueryWindowRect(HWND_DESKTOP, &desk);
    // This lies 500 past the right edge and has a negative y, so both coordinates need correcting
    // on restore.
    HWND a = frame(desk.xRight + 500, -900, 200, 100);
    ASSERT_TRUE(WinStoreWindowPos("QLNTEST", "WNDOff", a));
    HWND b = frame(0, 0, 10, 10);
    ASSERT_TRUE(WinRestoreWindowPos("QLNTEST", "WNDOff", b));
    SWP s = pos(b);
    EXPECT_LT(s.x, desk.xRight);
    EXPECT_GE(s.y, 0);
    // Only the position is corrected. The size is kept.
    EXPECT_EQ(s.cx, 200);
    WinDestroyWindow(a);
    WinDestroyWindow(b);
}

TEST_F(WindowPos, MissingOrDamagedRecordsLeaveTheWindowAlone)
{
    HWND b = frame(7, 8, 90, 60);
    EXPECT_FALSE(WinRestoreWindowPos("QLNTEST", "NoSuchKey", b));
    const char junk[] = "not a window position";
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "QLNTEST", "Junk", const_cast<char*>(junk), sizeof junk));
    EXPECT_FALSE(WinRestoreWindowPos("QLNTEST", "Junk", b));
    SWP s = pos(b);
    // A refused record must not be applied even in part.
    EXPECT_EQ(s.x, 7);
    EXPECT_EQ(s.cx, 90);
    // An empty key or a null application name is refused.
    EXPECT_FALSE(WinStoreWindowPos("QLNTEST", "", b));
    EXPECT_FALSE(WinStoreWindowPos(nullptr, "Key", b));
    WinDestroyWindow(b);
}

}  // namespace
