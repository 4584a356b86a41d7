// A temporary tree mounted as drive X: (C: stays the root), with helpers
// to make files the way the tests need them.
#ifndef QUILLON_TESTS_DOSFILE_FIXTURE_H
#define QUILLON_TESTS_DOSFILE_FIXTURE_H

#include "dos/DosInternal.h"
#include "os2.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Gives each test its own root directory and drive table. Both are process-wide settings as far as
// the API is concerned, so TearDown has to undo them before the next test starts.
class DosFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name into this array, so it cannot be a string literal.
        char pattern[] = "/tmp/dosfileXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        std::string drives = "C:=/,X:=" + root;
        setenv("OS2_DRIVES", drives.c_str(), 1);
        // The reset must follow setenv and come before the first Dos call, so that X: is known
        // when it becomes the default disk.
        pm::dosfile::resetFileSystemState();
        // Disks count from 1 for A:, which makes X: number 24.
        ASSERT_EQ(DosSetDefaultDisk('X' - 'A' + 1), NO_ERROR);
    }
    void TearDown() override
    {
        std::error_code ignored;
        // A test may have locked the root, and removal needs access to it. Errors go into a
        // variable so that cleanup does not throw.
        std::filesystem::permissions(root, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(root, ignored);
        unsetenv("OS2_DRIVES");
        pm::dosfile::resetFileSystemState();
    }

    std::string host(const std::string& relative) const { return root + "/" + relative; }
    // An existing file is emptied first, so data becomes its whole content.
    void makeFile(const std::string& relative, const std::string& data = "")
    {
        int fd = open(host(relative).c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << relative;
        ASSERT_EQ(write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
        close(fd);
    }
    void makeDir(const std::string& relative) { ASSERT_EQ(mkdir(host(relative).c_str(), 0755), 0) << relative; }

    // Every name a search returns, in order.
    std::vector<std::string> list(const std::string& pattern, ULONG mask)
    {
        std::vector<std::string> names;
        HDIR dir = HDIR_CREATE;
        FILEFINDBUF3 entry;
        ULONG count = 1;
        APIRET rc = DosFindFirst(pattern.c_str(), &dir, mask, &entry, sizeof entry, &count, FIL_STANDARD);
        while (rc == NO_ERROR && count == 1) {
            names.emplace_back(entry.achName, entry.cchName);
            // count is both request and result, so it is set to 1 again before each call.
            count = 1;
            rc = DosFindNext(dir, &entry, sizeof entry, &count);
        }
        // An unchanged value means that no search was opened and there is nothing to close.
        if (dir != HDIR_CREATE)
            DosFindClose(dir);
        return names;
    }

    ULONG attributes(const std::string& path)
    {
        FILESTATUS3 status {};
        EXPECT_EQ(DosQueryPathInfo(path.c_str(), FIL_STANDARD, &status, sizeof status), NO_ERROR) << path;
        return status.attrFile;
    }

    std::string root;
};

#endif
