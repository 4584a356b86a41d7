// quillon_ipfc: a source compiled by the tool reads back through the help
// manager's reader; bad sources fail with the file, the line and a clear
// message, and leave no file behind.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "shell/HelpFile.h"

namespace {

namespace fs = std::filesystem;
using pm::help::HelpBlockKind;

// Each test has its own directory, but compile() uses the same in.ipf and out.hlp for every call
// within a test. A help file from an earlier call therefore stays until a later one replaces it,
// which FailedRunKeepsThePreviousFile relies on.
class IpfcTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/quillon-ipfc-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Compiles `source`; answers the exit code, with what the tool printed.
    int compile(const std::string& source, std::string& output) {
        // The temporary stream closes at the end of the statement, so the source is on disk before
        // the tool starts.
        std::ofstream(dir + "/in.ipf") << source;
        // popen captures standard output only; 2>&1 brings the error messages into the same pipe.
        std::string command = std::string("'") + QUILLON_IPFC + "' '" + dir + "/in.ipf' '" + dir + "/out.hlp' 2>&1";
        FILE* p = popen(command.c_str(), "r");
        if (!p) return -1;
        output.clear();
        // Reading goes on until fread returns 0, so the tool cannot stall on a full pipe and
        // pclose can collect its exit status.
        char buf[256];
        while (size_t n = fread(buf, 1, sizeof buf, p)) output.append(buf, n);
        int status = pclose(p);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string dir;
};

TEST_F(IpfcTest, CompiledPanelsReadBack) {
    // The source mixes comment lines, tags in both cases, symbols and text with no :p. tag. A
    // symbol's closing full stop belongs to the symbol, so "&per.TXT" gives ".TXT".
    const char* source =
        ".* Quillon help panels\n"
        ":userdoc.\n"
        ":title.Quillon Help\n"
        ":h1 res=5000 name=search.Searching &amp. finding\n"
        ":p.Type a pattern such as\n"
        "*&per.TXT   and press\n"
        ":hp2.Go:ehp2.&per. Drives use a &colon. after the letter.\n"
        ":p.Second paragraph.\n"
        ".* a comment between paragraphs\n"
        ":ul compact.\n"
        ":li.First item\n"
        ":li.Second :hp2.bold:ehp2. item\n"
        ":eul.\n"
        "After the list.\n"
        ":H1 RES=5001.Upper-case tags\n"
        "Text without a paragraph tag.\n"
        ":euserdoc.\n";
    std::string output;
    ASSERT_EQ(compile(source, output), 0) << output;
    pm::help::HelpDocument doc;
    std::string error;
    ASSERT_TRUE(pm::help::readHelpFile(dir + "/out.hlp", doc, error)) << error;
    EXPECT_EQ(doc.title, "Quillon Help");
    ASSERT_EQ(doc.panels.size(), 2u);
    const pm::help::HelpPanel& p = doc.panels[0];
    EXPECT_EQ(p.res, 5000);
    EXPECT_EQ(p.name, "search");
    EXPECT_EQ(p.heading, "Searching & finding");
    // Two paragraphs, two list items and the text after the list. The comment line between them
    // adds no block.
    ASSERT_EQ(p.blocks.size(), 5u);
    const auto& first = p.blocks[0];
    ASSERT_EQ(first.spans.size(), 3u);
    // A line end counts as one space and a run of spaces shrinks to one. The final space stays
    // because the highlighted span follows in the same paragraph.
    EXPECT_EQ(first.spans[0].text, "Type a pattern such as *.TXT and press ");
    EXPECT_EQ(first.spans[1].text, "Go");
    EXPECT_TRUE(first.spans[1].highlighted);
    EXPECT_EQ(first.spans[2].text, ". Drives use a : after the letter.");
    // At the end of a paragraph the space from the line end is dropped.
    EXPECT_EQ(p.blocks[1].spans[0].text, "Second paragraph.");
    EXPECT_EQ(p.blocks[2].kind, HelpBlockKind::ListItem);
    EXPECT_EQ(p.blocks[2].spans[0].text, "First item");
    ASSERT_EQ(p.blocks[3].spans.size(), 3u);
    EXPECT_EQ(p.blocks[3].spans[2].text, " item");
    // Text after :eul. opens an ordinary paragraph by itself, without a :p. tag.
    EXPECT_EQ(p.blocks[4].kind, HelpBlockKind::Paragraph);
    EXPECT_EQ(p.blocks[4].spans[0].text, "After the list.");
    EXPECT_EQ(doc.panels[1].res, 5001);
    EXPECT_EQ(doc.panels[1].blocks[0].spans[0].text, "Text without a paragraph tag.");
}

TEST_F(IpfcTest, ErrorsNameTheLineAndLeaveNoFile) {
    const std::string head = ":userdoc.\n:h1 res=5000.Panel\n";
    struct Case {
        std::string source;
        int line;
        const char* message;
    } cases[] = {
        {":h1 res=5000.Panel\n:euserdoc.\n", 1, "before :userdoc."},
        {":userdoc.\n:h1 res=5000.Panel\n:p.Text\n", 1, "not ended by :euserdoc."},
        {":userdoc.\nloose text\n:h1 res=5000.A\n:euserdoc.\n", 2, "text before the first heading"},
        {head + ":p.a\n:xyz.\n:euserdoc.\n", 4, "unknown tag :xyz."},
        {head + ":p.a &nbsp. b\n:euserdoc.\n", 3, "unknown symbol &nbsp."},
        {head + ":p.a :hp2 b\n:euserdoc.\n", 3, "tag is not ended by a full stop"},
        {head + ":h1.No number\n:euserdoc.\n", 3, "heading without res="},
        {head + ":h1 res=70000.Too big\n:euserdoc.\n", 3, "not a panel number"},
        {head + ":h1 res=5000.Again\n:euserdoc.\n", 3, "defined twice"},
        {head + ":li.item\n:euserdoc.\n", 3, ":li. outside a list"},
        {head + ":eul.\n:euserdoc.\n", 3, ":eul. without :ul."},
        {head + ":ul.\n:li.a\n:euserdoc.\n", 5, "list is not ended by :eul."},
        {head + ":p.:hp2.open\n:h1 res=5001.Next\n:euserdoc.\n", 4, ":hp2. is not closed"},
        {head + ":p.:ehp2.\n:euserdoc.\n", 3, "does not close"},
        {head + ":ul.\ntext\n:eul.\n:euserdoc.\n", 4, "before its first :li."},
        {head + ".br\n:euserdoc.\n", 3, "unknown control word"},
        {head + ":euserdoc.\nafter\n", 4, "text after :euserdoc."},
    };
    for (const Case& c : cases) {
        // Names the failing source, since every case runs through the same checks.
        SCOPED_TRACE(c.source);
        std::string output;
        EXPECT_EQ(compile(c.source, output), 1);
        std::string where = dir + "/in.ipf:" + std::to_string(c.line) + ": error: ";
        EXPECT_NE(output.find(where), std::string::npos) << output;
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        // No case compiles, so a file found here could only come from a failed run.
        EXPECT_FALSE(fs::exists(dir + "/out.hlp"));
    }
}

TEST_F(IpfcTest, FailedRunKeepsThePreviousFile) {
    std::string output;
    ASSERT_EQ(compile(":userdoc.\n:h1 res=1.One\n:euserdoc.\n", output), 0) << output;
    auto before = fs::file_size(dir + "/out.hlp");
    EXPECT_EQ(compile(":userdoc.\n:h1 res=1.One\n", output), 1);
    // file_size throws if the file is gone, so this catches a deleted output as well as one cut
    // short.
    EXPECT_EQ(fs::file_size(dir + "/out.hlp"), before);
    // compile() always writes its source first, so a missing input needs a command of its own.
    std::string missing = std::string("'") + QUILLON_IPFC + "' '" + dir + "/none.ipf' '" + dir + "/x.hlp' 2>&1";
    EXPECT_NE(std::system(missing.c_str()), 0);
}

}  // namespace

namespace {

// Each word takes 6 bytes, the accented letter being two, so the paragraph holds 120000 bytes,
// more than a 16-bit length can express. It may come back as several spans; only their joined text
// has to match.
TEST_F(IpfcTest, ParagraphLongerThanOneStringSurvivesWhole) {
    std::string words;
    for (int i = 0; i < 20000; ++i) words += "w\xC3\xA9rd ";
    std::string output;
    ASSERT_EQ(compile(":userdoc.\n:h1 res=1.Long\n:p." + words + "\n:euserdoc.\n", output), 0) << output;
    pm::help::HelpDocument doc;
    std::string error;
    ASSERT_TRUE(pm::help::readHelpFile(dir + "/out.hlp", doc, error)) << error;
    std::string joined;
    // at() throws on a missing panel or block instead of reading outside the vector.
    for (const auto& s : doc.panels.at(0).blocks.at(0).spans) joined += s.text;
    // The last word's space ends the paragraph and is not kept.
    words.pop_back();
    EXPECT_EQ(joined, words);
}

}  // namespace
