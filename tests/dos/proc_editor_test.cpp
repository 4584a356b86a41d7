// "E.EXE" is the desktop's default application for text files: a private
// desktop set-up makes a recorder script that default.
#include <gtest/gtest.h>

#include "os2.h"
#include "proc_test_drives.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Shares one desktop set-up among the tests of the suite: a text/plain entry whose program is a
// script that records its arguments. recorded reads back what the last run received.
class EditorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char tmpl[] = "/tmp/quillon-editor-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        fs::create_directories(dir + "/data/applications");
        fs::create_directories(dir + "/config");
        fs::create_directories(dir + "/empty");
        // The script empties the record before writing, so a second run does not add to the
        // arguments of the first.
        std::ofstream(dir + "/record") << "#!/bin/sh\n"
                                          ": > \"$RECORD_OUT\"\n"
                                          "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$RECORD_OUT\"; done\n";
        chmod((dir + "/record").c_str(), 0755);
        std::ofstream(dir + "/data/applications/quillon-recorder.desktop")
            << "[Desktop Entry]\nType=Application\nName=Recorder\nMimeType=text/plain;\n"
            << "Exec=" << dir << "/record --from-desktop %F\n";
        std::ofstream(dir + "/config/mimeapps.list")
            << "[Default Applications]\ntext/plain=quillon-recorder.desktop\n";
        setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
        // An empty directory keeps the machine's installed applications and defaults out of the
        // search.
        setenv("XDG_DATA_DIRS", (dir + "/empty").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (dir + "/empty").c_str(), 1);
        setenv("RECORD_OUT", (dir + "/argv.txt").c_str(), 1);
        // X: becomes the suite's directory, which lets the test pass a drive path and expect the
        // host path back.
        useTestDrives(("C:=/,X:=" + dir).c_str());
        std::ofstream(dir + "/notes.txt") << "x";
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }

    static std::vector<std::string> recorded()
    {
        std::ifstream in(dir + "/argv.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // Static because the suite's set-up runs without a test object.
    static std::string dir;
};

std::string EditorTest::dir;

TEST_F(EditorTest, SystemEditorIsTheDefaultTextApplication)
{
    // Both spellings have to start the editor, so the name is matched without regard to case.
    for (const char* name : {"E.EXE", "e.exe"}) {
        std::string block = std::string(name) + '\0' + "X:\\NOTES.TXT" + '\0' + '\0';
        RESULTCODES res {};
        char obj[100] = "";
        ASSERT_EQ(DosExecPgm(obj, sizeof obj, EXEC_SYNC, block.c_str(), nullptr, &res, name), NO_ERROR) << name;
        // The editor is a host program, so X:\\NOTES.TXT must reach it as the real path of
        // notes.txt, in the file's own case.
        EXPECT_EQ(recorded(), (std::vector<std::string> {"--from-desktop", dir + "/notes.txt"})) << name;
    }
}

} // namespace
