// A default text editor that runs in a terminal is started inside one.
#include <gtest/gtest.h>

#include "os2.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Builds a private desktop set-up in which the default text editor asks for a terminal, then runs
// E.EXE. A script stands in for the terminal emulator and writes its arguments to a file, one per
// line, so vi itself does not start.
TEST(EditorInTerminal, StartsThroughTheTerminalEmulator)
{
    char tmpl[] = "/tmp/quillon-editor-term-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    fs::create_directories(dir + "/data/applications");
    fs::create_directories(dir + "/config");
    fs::create_directories(dir + "/bin");
    std::ofstream(dir + "/bin/x-terminal-emulator") << "#!/bin/sh\n"
                                                      ": > \"$RECORD_OUT\"\n"
                                                      "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$RECORD_OUT\"; done\n";
    chmod((dir + "/bin/x-terminal-emulator").c_str(), 0755);
    std::ofstream(dir + "/data/applications/quillon-vi.desktop")
        << "[Desktop Entry]\nType=Application\nName=Vi\nMimeType=text/plain;\nTerminal=true\nExec=vi %F\n";
    std::ofstream(dir + "/config/mimeapps.list") << "[Default Applications]\ntext/plain=quillon-vi.desktop\n";
    setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    // The config directory has no applications folder, so the system's own desktop entries are not
    // found through this variable.
    setenv("XDG_DATA_DIRS", (dir + "/config").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (dir + "/config").c_str(), 1);
    setenv("RECORD_OUT", (dir + "/argv.txt").c_str(), 1);
    // The private bin directory comes first, ahead of an installed emulator of the same name.
    setenv("PATH", (dir + "/bin:/usr/bin:/bin").c_str(), 1);

    // Program name and arguments each end in a NUL, and one more NUL closes the block.
    std::string block = std::string("E.EXE") + '\0' + "/tmp/notes.txt" + '\0' + '\0';
    RESULTCODES res {};
    char obj[100] = "";
    // EXEC_SYNC waits for the program to end, so the record is complete when it is read below.
    ASSERT_EQ(DosExecPgm(obj, sizeof obj, EXEC_SYNC, block.c_str(), nullptr, &res, "E.EXE"), NO_ERROR);
    std::ifstream in(dir + "/argv.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string> {"-e", "vi", "/tmp/notes.txt"}));
    fs::remove_all(dir);
}

} // namespace
