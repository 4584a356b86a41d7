// Where the user and system profiles live: USER_INI and SYSTEM_INI, else
// os2user.ini and os2sys.ini in $XDG_CONFIG_HOME/os2 (or ~/.config/os2).
// Each case runs in a child, since the profiles are found once a process.
#include <gtest/gtest.h>

#include "os2.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

class ProfilePathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/quillon-prfpath-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Sets the environment in a child, writes one value to each profile
    // and reports whether both writes succeeded.
    bool writeBothInChild(std::function<void()> environment)
    {
        pid_t child = fork();
        if (child == 0) {
            environment();
            bool ok = PrfWriteProfileString(HINI_USERPROFILE, "App", "Key", "user") &&
                      PrfWriteProfileString(HINI_SYSTEMPROFILE, "App", "Key", "system");
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    std::string dir;
};

TEST_F(ProfilePathsTest, VariablesNameTheFiles)
{
    ASSERT_TRUE(writeBothInChild([this] {
        setenv("USER_INI", (dir + "/u.ini").c_str(), 1);
        setenv("SYSTEM_INI", (dir + "/s.ini").c_str(), 1);
    }));
    EXPECT_TRUE(fs::exists(dir + "/u.ini"));
    EXPECT_TRUE(fs::exists(dir + "/s.ini"));
}

TEST_F(ProfilePathsTest, ConfigFoldersAreMadeWhenMissing)
{
    ASSERT_TRUE(writeBothInChild([this] {
        unsetenv("USER_INI");
        unsetenv("SYSTEM_INI");
        setenv("XDG_CONFIG_HOME", (dir + "/cfg/deeper").c_str(), 1);
    }));
    EXPECT_TRUE(fs::exists(dir + "/cfg/deeper/os2/os2user.ini"));
    EXPECT_TRUE(fs::exists(dir + "/cfg/deeper/os2/os2sys.ini"));
}

TEST_F(ProfilePathsTest, HomeConfigWithoutXdgConfigHome)
{
    fs::create_directory(dir + "/home");
    ASSERT_TRUE(writeBothInChild([this] {
        unsetenv("USER_INI");
        unsetenv("SYSTEM_INI");
        unsetenv("XDG_CONFIG_HOME");
        setenv("HOME", (dir + "/home").c_str(), 1);
    }));
    EXPECT_TRUE(fs::exists(dir + "/home/.config/os2/os2user.ini"));
}

TEST_F(ProfilePathsTest, UnusableLocationFailsTheWrite)
{
    EXPECT_FALSE(writeBothInChild([this] {
        setenv("USER_INI", (dir + "/missing/dir/u.ini").c_str(), 1);
        setenv("SYSTEM_INI", (dir + "/s.ini").c_str(), 1);
    }));
}

} // namespace
