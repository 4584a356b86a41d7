// The place a test process runs the program in: a temporary folder that
// holds drive C: and the profiles, and the application connected to it
// with its window classes registered, once a process.
#ifndef QUILLON_TESTS_APP_PROGRAM_TREE_H
#define QUILLON_TESTS_APP_PROGRAM_TREE_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "app/MainWindow.h"
#include "gui/core/GuiApplication.h"

// Makes /tmp/quillon-<tag>-XXXXXX with an empty C folder in it.
inline void makeProgramTree(const char* tag, std::string& root)
{
    std::string pattern = std::string("/tmp/quillon-") + tag + "-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    std::filesystem::create_directories(root + "/C");
}

// Points drive C: and the profiles into the tree and connects the program.
inline void connectProgram(const std::string& root)
{
    setenv("OS2_DRIVES", ("C:=" + root + "/C").c_str(), 1);
    setenv("USER_INI", (root + "/os2user.ini").c_str(), 1);
    setenv("SYSTEM_INI", (root + "/os2sys.ini").c_str(), 1);
    GuiApplication& app = GuiApplication::instance();
    app.initNames("QLN131", "Quillon");
    ASSERT_TRUE(app.connect());
    ASSERT_TRUE(appRegisterWindowClasses(app.anchorBlock()));
}

inline void removeProgramTree(const std::string& root)
{
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

#endif
