// A drive letter X: pointed at a fresh temporary folder for the whole test
// program, set before the first platform call, removed at exit.
#ifndef QUILLON_TESTS_SERVICES_FILES_FIXTURE_H
#define QUILLON_TESTS_SERVICES_FILES_FIXTURE_H

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "gui/text/GuiString.h"

class TempDrive {
public:
    static TempDrive& Instance()
    {
        static TempDrive drive;
        return drive;
    }

    const std::string& root() const { return root_; }

    // Host path of a path relative to the drive root, "/" separated.
    std::string host(const std::string& relative) const { return root_ + "/" + relative; }

    // The same path as the program spells it: X:\A\B.
    GuiString os2(const std::string& relative) const
    {
        std::string path = "X:\\" + relative;
        for (char& c : path)
            if (c == '/')
                c = '\\';
        return GuiString(path.c_str());
    }

    void writeFile(const std::string& relative, const std::string& content = "") const
    {
        std::filesystem::create_directories(std::filesystem::path(host(relative)).parent_path());
        std::ofstream(host(relative), std::ios::binary) << content;
    }

    void makeDir(const std::string& relative) const { std::filesystem::create_directories(host(relative)); }

    bool exists(const std::string& relative) const
    {
        std::error_code ec;
        return std::filesystem::symlink_status(host(relative), ec).type() != std::filesystem::file_type::not_found;
    }

private:
    TempDrive()
    {
        char pattern[] = "/tmp/quillon-services-XXXXXX";
        const char* made = mkdtemp(pattern);
        root_ = made ? made : "/tmp";
        // Y: reports itself as a CD-ROM file system.
        std::filesystem::create_directories(root_ + "/cdrom");
        std::string drives = "C:=/,X:=" + root_ + ",Y:=" + root_ + "/cdrom:CDFS";
        setenv("OS2_DRIVES", drives.c_str(), 1);
        std::string user = root_ + "-user.ini";
        std::string system = root_ + "-system.ini";
        setenv("USER_INI", user.c_str(), 1);
        setenv("SYSTEM_INI", system.c_str(), 1);
    }
    ~TempDrive()
    {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
        for (const char* suffix : {"-user.ini", "-system.ini"})
            for (const char* extra : {"", "-journal", "-wal", "-shm"})
                std::filesystem::remove(root_ + suffix + extra, ec);
    }

    std::string root_;
};

// Before main, so that the platform reads the drive table with X: in it.
inline const bool kTempDriveReady = (TempDrive::Instance(), true);

inline std::string Text(const GuiString& s) { return s.text() ? s.text() : "<null>"; }

#endif
