// quillon_mkmsgf: a source compiled by the tool reads back through
// DosGetMessage; bad sources fail with the line and leave no file.
#include <gtest/gtest.h>

#include "os2.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Tests write a source with source(), pass its path to run() and look at the exit code, the
// printed text and the output file. Unlike the source, the output path is chosen by each test.
class MkmsgfTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/quillon-mkmsgf-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the tool; returns its exit code and what it printed.
    int run(const std::string& args, std::string& output)
    {
        // Only the program path is quoted here; callers put quotes around the paths in args
        // themselves.
        std::string command = std::string("'") + QUILLON_MKMSGF + "' " + args + " 2>&1";
        FILE* p = popen(command.c_str(), "r");
        if (!p)
            return -1;
        output.clear();
        char buf[256];
        while (size_t n = fread(buf, 1, sizeof buf, p))
            output.append(buf, n);
        int status = pclose(p);
        // A tool that ends by a signal gives -1. Tests that only ask for a non-zero code also
        // check the printed message.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string source(const std::string& text)
    {
        // The name is fixed, so a second call in one test replaces the first source.
        std::string path = dir + "/src.txt";
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::string dir;
};

TEST_F(MkmsgfTest, CompiledFileServesDosGetMessage)
{
    std::string src = source("; Quillon messages\r\n"
                             "QLN\r\n"
                             "QLN0003E: %1 was not added.\r\n"
                             "QLN0004P: Search %1 too?\r\n"
                             "QLN0014I: Delete\r\n"
                             "%1?\r\n");
    std::string out = dir + "/QLN131.msg";
    std::string printed;
    ASSERT_EQ(run("'" + src + "' '" + out + "'", printed), 0) << printed;
    // A successful run must not leave its temporary file beside the output.
    EXPECT_FALSE(fs::exists(out + ".tmp"));

    struct Case {
        ULONG number;
        std::string expected;
    } cases[] = {
        {3, "QLN0003: F was not added.\r\n"},
        {4, "Search F too?"},
        {14, "Delete\r\nF?\r\n"},
    };
    for (const Case& c : cases) {
        char buf[256];
        ULONG len = 0;
        PCHAR inserts[] = {const_cast<PCHAR>("F")};
        ASSERT_EQ(DosGetMessage(inserts, 1, buf, sizeof buf, c.number, out.c_str(), &len), NO_ERROR) << c.number;
        // The text is taken by its returned length, so no terminating zero is assumed.
        EXPECT_EQ(std::string(buf, len), c.expected);
    }
}

TEST_F(MkmsgfTest, ErrorsGiveTheLineAndNoOutput)
{
    std::string src = source("QLN\nQLN0001E: fine\nQLN0002Z: bad class\n");
    std::string out = dir + "/bad.msg";
    std::string printed;
    EXPECT_NE(run("'" + src + "' '" + out + "'", printed), 0);
    // The unknown class Z stands on the third line of the source.
    EXPECT_NE(printed.find("line 3"), std::string::npos) << printed;
    EXPECT_FALSE(fs::exists(out));

    // An earlier good build is not replaced by a failed one.
    std::ofstream(out) << "previous";
    EXPECT_NE(run("'" + src + "' '" + out + "'", printed), 0);
    std::ifstream in(out);
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "previous");
}

TEST_F(MkmsgfTest, UsageAndUnreadableOrUnwritableFiles)
{
    std::string printed;
    EXPECT_NE(run("", printed), 0);
    EXPECT_NE(printed.find("usage"), std::string::npos);
    EXPECT_NE(run("'" + dir + "/missing.txt' '" + dir + "/x.msg'", printed), 0);
    EXPECT_NE(printed.find("cannot be read"), std::string::npos);
    // This source is valid, so the missing output directory is the only reason left to fail.
    std::string src = source("QLN\nQLN0001I: x\n");
    EXPECT_NE(run("'" + src + "' '" + dir + "/no/such/dir/x.msg'", printed), 0);
    EXPECT_NE(printed.find("cannot be written"), std::string::npos);
}

} // namespace
