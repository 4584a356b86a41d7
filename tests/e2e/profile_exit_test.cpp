// The program's end as it meets the profile: another process holding the
// profile's lock, the signals that end a session, and the profile file
// that must hold every setting by itself once the program has ended.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>

#include "QuillonSession.h"
#include "prf.h"
#include "../ProfileLockHolder.h"

using namespace e2e;

namespace {

namespace fs = std::filesystem;

constexpr long LargeWidth = 720, LargeHeight = 560;
constexpr long DontAskMeBox = 3077;


bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string pendingPath(const QuillonSession& s) { return s.userIni() + "-pending"; }

// Starts on a large main window and ticks "Don't ask me trivia", a setting
// that differs from its default, so its value tells whether it was stored.
bool startAndChangeASetting(QuillonSession& s, bool again = false) {
    if (!again && !s.storeWindowPosition("DLGMain", 60, 60, LargeWidth, LargeHeight)) return false;
    if (!(again ? s.restartShown() : s.startShown())) return false;
    if (!s.turnToPage("~Preferences")) return false;
    s.click(s.find(byId(DontAskMeBox)));
    s.idle();
    return s.find(byId(DontAskMeBox)).dataNumber("check") == 1;
}

// The next start shows the setting as the session left it.
void expectTheSettingAtTheNextStart(QuillonSession& s) {
    ASSERT_TRUE(s.restartShown()) << s.log();
    EXPECT_EQ(s.find(byId(DontAskMeBox)).dataNumber("check"), 1) << s.log();
    s.close();
    EXPECT_EQ(s.waitForExit(), 0) << s.log();
}

TEST(ProfileExit, HeldProfileLockDoesNotHoldUpTheExitAndTheSettingsComeAtTheNextStart) {
    QuillonSession s;
    ASSERT_TRUE(startAndChangeASetting(s));
    ProfileLockHolder other(s.userIni());
    ASSERT_TRUE(other.held());

    s.close();
    // Far below what waiting out the lock key by key would take.
    ASSERT_EQ(s.waitForExit(15000), 0) << s.log();
    EXPECT_NE(s.log().find("kept in " + pendingPath(s)), std::string::npos) << s.log();
    EXPECT_TRUE(exists(pendingPath(s)));

    other.release();
    ASSERT_TRUE(s.restartShown()) << s.log();
    EXPECT_FALSE(exists(pendingPath(s))) << "the kept settings are applied at the start";
    EXPECT_EQ(s.find(byId(DontAskMeBox)).dataNumber("check"), 1);
    s.close();
    ASSERT_EQ(s.waitForExit(), 0) << s.log();
    EXPECT_EQ(s.profileNumber("DontAskMe"), 1);
    EXPECT_TRUE(s.profileBytes("DLGMain").has_value());
}

TEST(ProfileExit, EachEndingSignalStoresTheSettings) {
    for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(strsignal(sig));
        QuillonSession s;
        ASSERT_TRUE(startAndChangeASetting(s));
        s.signal(sig);
        ASSERT_EQ(s.waitForExit(), 0) << s.log();
        expectTheSettingAtTheNextStart(s);
    }
}

TEST(ProfileExit, SecondSignalDuringTheExitLosesNothing) {
    QuillonSession s;
    ASSERT_TRUE(startAndChangeASetting(s));
    // The held lock keeps the program in its exit for a while.
    ProfileLockHolder other(s.userIni());
    ASSERT_TRUE(other.held());
    s.signal(SIGTERM);
    s.signal(SIGHUP);
    s.signal(SIGINT);
    ASSERT_EQ(s.waitForExit(15000), 0) << s.log();
    other.release();
    expectTheSettingAtTheNextStart(s);
}

TEST(ProfileExit, TheProfileFileAloneHoldsEverySettingAfterTheExit) {
    QuillonSession s;
    ASSERT_TRUE(startAndChangeASetting(s));
    s.close();
    ASSERT_EQ(s.waitForExit(), 0) << s.log();

    // What a user copying the profile to a backup takes along.
    fs::path copy = fs::path(s.root()) / "backup" / "os2user.ini";
    fs::create_directories(copy.parent_path());
    fs::copy_file(s.userIni(), copy);
    HINI profile = PrfOpenProfile(0, copy.c_str());
    ASSERT_NE(profile, NULLHANDLE);
    USHORT value = 0;
    ULONG size = sizeof value;
    EXPECT_TRUE(PrfQueryProfileData(profile, "QLN131", "DontAskMe", &value, &size));
    EXPECT_EQ(value, 1);
    size = 0;
    EXPECT_TRUE(PrfQueryProfileSize(profile, "QLN131", "WNDSettings", &size));
    EXPECT_GT(size, 0u);
    PrfCloseProfile(profile);
}

}  // namespace
