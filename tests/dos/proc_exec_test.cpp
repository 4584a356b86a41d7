// DosExecPgm and DosWaitChild against a small recorder script that writes
// its argv, one word a line, to the file named by RECORD_OUT.
#include <gtest/gtest.h>

#include "os2.h"
#include "proc_test_drives.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each test gets a temporary folder of its own, first on PATH, with the recorder in it as
// "record". run starts a program and recorded reads back what the script wrote, so tests compare
// the words the child really received.
class ExecTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/quillon-exec-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        out = dir + "/argv.txt";
        // Copied into a string before setenv, which may invalidate the pointer getenv gave.
        savedPath = getenv("PATH") ? getenv("PATH") : "";
        setenv("PATH", (dir + ":" + savedPath).c_str(), 1);
        setenv("RECORD_OUT", out.c_str(), 1);
        writeRecorder(dir + "/record");
    }
    void TearDown() override
    {
        setenv("PATH", savedPath.c_str(), 1);
        unsetenv("RECORD_OUT");
        unsetenv("RECORD_EXIT");
        // The drive table is reset before the folder goes, so no later test resolves X: to a
        // removed folder.
        useTestDrives(nullptr);
        fs::remove_all(dir);
    }

    static void writeRecorder(const std::string& path)
    {
        std::ofstream script(path);
        // The output file is emptied first, so a run without arguments leaves no lines from an
        // earlier one. Quoting "$a" keeps a word with spaces on one line, and FOO goes to a second
        // file so that it never mixes with the words.
        script << "#!/bin/sh\n"
                  ": > \"$RECORD_OUT\"\n"
                  "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$RECORD_OUT\"; done\n"
                  "printf 'FOO=%s\\n' \"$FOO\" >> \"$RECORD_OUT.env\"\n"
                  "exit ${RECORD_EXIT:-0}\n";
        script.close();
        chmod(path.c_str(), 0755);
    }

    std::vector<std::string> recorded() const
    {
        // A file that was never written also reads as an empty list, so a test expecting no words
        // has to check the return code first.
        std::ifstream in(out);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
        return lines;
    }

    // The argument block as OS/2 programs build it: name, NUL, text, NUL, NUL.
    static std::string block(const std::string& name, const std::string& args)
    {
        // The NULs are pushed one by one because a C string literal would end at the first.
        // "record" with "a b" becomes record, NUL, a b, NUL, NUL.
        std::string b = name;
        b.push_back('\0');
        b += args;
        b.push_back('\0');
        b.push_back('\0');
        return b;
    }

    APIRET run(const std::string& name, const std::string& args, RESULTCODES& res, ULONG flag = EXEC_SYNC,
               const char* env = nullptr)
    {
        std::string b = block(name, args);
        // A mark, so that a check on objName passes only if DosExecPgm wrote the name there.
        objName[0] = 'x';
        return DosExecPgm(objName, sizeof objName, flag, b.c_str(), env, &res, name.c_str());
    }

    std::string dir, out, savedPath;
    char objName[100];
};

TEST_F(ExecTest, ArgumentTextIsSplitAsTheRuntimeDoes)
{
    struct Case {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"  one   two\tthree ", {"one", "two", "three"}},
        {"\"My Files\\a.txt\" b", {"My Files\\a.txt", "b"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\" x", {"", "x"}},
        {"a\\\"b", {"a\"b"}},
        {"\"a\\\\\" b", {"a\\", "b"}},
        {"a\\\\b c\\", {"a\\\\b", "c\\"}},
        {"\"unterminated words", {"unterminated words"}},
        {"$(touch /tmp/x) ; rm -rf /", {"$(touch", "/tmp/x)", ";", "rm", "-rf", "/"}},
    };
    for (const Case& c : cases) {
        RESULTCODES res {};
        ASSERT_EQ(run("record", c.text, res), NO_ERROR) << c.text;
        EXPECT_EQ(recorded(), c.words) << "argument text: " << c.text;
    }
}

TEST_F(ExecTest, NameIsLookedUpOnPathAsGivenLowerCasedAndWithoutExtension)
{
    const char* names[] = {"record", "RECORD", "RECORD.EXE", "Record.cmd", "record.com"};
    for (const char* name : names) {
        RESULTCODES res {};
        EXPECT_EQ(run(name, "hello", res), NO_ERROR) << name;
        EXPECT_EQ(recorded(), std::vector<std::string> {"hello"}) << name;
        // Removed so that the next spelling cannot pass on the words of this one.
        fs::remove(out);
    }
    // An exact spelling is taken before the lower-cased one.
    writeRecorder(dir + "/Mixed");
    RESULTCODES res {};
    // There is no file called "mixed", so only the exact spelling can succeed.
    EXPECT_EQ(run("Mixed", "x", res), NO_ERROR);
}

TEST_F(ExecTest, ProgramWithDirectoryInDriveForm)
{
    // The drives must be set before the run, since this call also makes the table read them again.
    useTestDrives(("C:=/,X:=" + dir).c_str());
    RESULTCODES res {};
    EXPECT_EQ(run("X:\\RECORD.EXE", "a", res), NO_ERROR);
    EXPECT_EQ(recorded(), std::vector<std::string> {"a"});
}

TEST_F(ExecTest, DriveFormArgumentsReachTheProgramAsHostPaths)
{
    useTestDrives(("C:=/,X:=" + dir).c_str());
    fs::create_directory(dir + "/sub");
    std::ofstream(dir + "/sub/notes.txt") << "x";
    RESULTCODES res {};
    // Both drive forms come out with the spelling on disk, so X:\SUB\NOTES.TXT ends in
    // /sub/notes.txt; -n passes unchanged.
    ASSERT_EQ(run("record", "X:\\SUB\\NOTES.TXT -n x:/Sub/Notes.txt /n", res), NO_ERROR);
    // Words with a leading slash are options to an OS/2 program.
    EXPECT_EQ(recorded(), (std::vector<std::string> {dir + "/sub/notes.txt", "-n", dir + "/sub/notes.txt", "/n"}));
}

TEST_F(ExecTest, SyncGivesTheExitCode)
{
    setenv("RECORD_EXIT", "7", 1);
    // Starting from 99, a field the call leaves unwritten fails the checks.
    RESULTCODES res {99, 99};
    ASSERT_EQ(run("record", "", res), NO_ERROR);
    EXPECT_EQ(res.codeTerminate, static_cast<ULONG>(TC_EXIT));
    EXPECT_EQ(res.codeResult, 7u);
}

TEST_F(ExecTest, AsyncResultGivesPidAndDosWaitChildTheResult)
{
    setenv("RECORD_EXIT", "3", 1);
    RESULTCODES res {};
    ASSERT_EQ(run("record", "bg", res, EXEC_ASYNCRESULT), NO_ERROR);
    // For an asynchronous start codeTerminate carries the process id, which the wait below needs.
    PID pid = res.codeTerminate;
    EXPECT_GT(pid, 0u);
    RESULTCODES child {};
    PID ended = 0;
    ASSERT_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &child, &ended, pid), NO_ERROR);
    EXPECT_EQ(ended, pid);
    EXPECT_EQ(child.codeResult, 3u);
    // A result can be collected once; a second wait on the same id finds no child.
    EXPECT_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &child, &ended, pid), static_cast<APIRET>(ERROR_WAIT_NO_CHILDREN));
}

TEST_F(ExecTest, AsyncGivesAProcessId)
{
    RESULTCODES res {};
    // Nobody waits for this child, so it may outlive the test; "true" needs nothing from the
    // folder that TearDown removes.
    ASSERT_EQ(run("true", "a b", res, EXEC_ASYNC), NO_ERROR);
    EXPECT_GT(res.codeTerminate, 0u);
}

TEST_F(ExecTest, EnvironmentBlockReplacesOurs)
{
    std::string env = "FOO=from block";
    env.push_back('\0');
    // RECORD_OUT has to be in the block as well: the child sees nothing of our environment, and
    // the script would not know where to write.
    env += "RECORD_OUT=" + out;
    env.push_back('\0');
    env.push_back('\0');
    RESULTCODES res {};
    ASSERT_EQ(run("record", "", res, EXEC_SYNC, env.c_str()), NO_ERROR);
    std::ifstream in(out + ".env");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "FOO=from block");
}

TEST_F(ExecTest, MissingProgramNamesItInTheObjectBuffer)
{
    RESULTCODES res {};
    EXPECT_EQ(run("NOSUCHPROGRAM.EXE", "", res), static_cast<APIRET>(ERROR_FILE_NOT_FOUND));
    EXPECT_STREQ(objName, "NOSUCHPROGRAM.EXE");

    // A short buffer gets as much of the name as fits, terminated.
    char small[5];
    // Five bytes hold LONG and the NUL.
    std::string b = block("LONGMISSINGNAME", "");
    EXPECT_EQ(DosExecPgm(small, sizeof small, EXEC_SYNC, b.c_str(), nullptr, &res, "LONGMISSINGNAME"),
              static_cast<APIRET>(ERROR_FILE_NOT_FOUND));
    EXPECT_STREQ(small, "LONG");
}

TEST_F(ExecTest, NotExecutableAndBadArguments)
{
    // The file is on PATH but has no execute permission, and that counts as not found.
    std::ofstream(dir + "/plain") << "text";
    RESULTCODES res {};
    EXPECT_EQ(run("plain", "", res), static_cast<APIRET>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(DosExecPgm(nullptr, 0, EXEC_SYNC, nullptr, nullptr, nullptr, "record"),
              static_cast<APIRET>(ERROR_INVALID_PARAMETER));
    // With a valid result pointer the unknown flag 99 is what gets refused; the null object buffer
    // is no error, as the next test shows.
    EXPECT_EQ(DosExecPgm(nullptr, 0, 99, nullptr, nullptr, &res, "record"), static_cast<APIRET>(ERROR_INVALID_FUNCTION));
}

TEST_F(ExecTest, NullArgumentBlockRunsWithoutArguments)
{
    RESULTCODES res {};
    ASSERT_EQ(DosExecPgm(nullptr, 0, EXEC_SYNC, nullptr, nullptr, &res, "record"), NO_ERROR);
    EXPECT_TRUE(recorded().empty());
}

} // namespace
