// Message files: the source form, the binary reader, and DosGetMessage's
// lookup, inserts and return codes.
#include <gtest/gtest.h>

#include "dos/DosProcInternal.h"
#include "os2.h"
#include "proc_test_drives.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using pm::proc::MessageSource;

// The tests compile this source to a binary image, write it to a temporary file and look messages
// up in it by number. The fixture builds a good file before each of its tests, and get() wraps
// DosGetMessage with checks on length and buffer end. Numbers 6 and 10 are left out and 8 is a '?'
// entry, so failed lookups can be tried between valid ones. The MessageSourceTest cases call the
// parser directly and need no file.
const char kSource[] =
    "; Quillon messages\n"
    "QLN\n"
    "QLN0003E: %1 was not added to the results.\n"
    "QLN0004P: Search the subdirectories of %1 too?\n"
    "QLN0005I: First line\n"
    "second line\n"
    "\n"
    "QLN0007W: Careful with %2 and %1 and %3.\n"
    "QLN0008?:\n"
    "QLN0009H: No line end here%0\n"
    "QLN0011I: 100%% sure, %9 missing\n";

class MessageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/quillon-msg-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        file = dir + "/QLN131.MSG";
        // The image is written anew for each test, so a test may move or overwrite the file
        // without affecting the next.
        writeImage(file, compile(kSource));
    }
    void TearDown() override
    {
        unsetenv("DPATH");
        useTestDrives(nullptr);
        fs::remove_all(dir);
    }

    static std::vector<uint8_t> compile(const char* source)
    {
        MessageSource parsed;
        std::string error;
        // EXPECT is used because ASSERT would need a void function. After a failed parse the image
        // is still built, from whatever was parsed.
        EXPECT_TRUE(pm::proc::parseMessageSource(source, parsed, error)) << error;
        return pm::proc::buildMessageFile(parsed);
    }

    static void writeImage(const std::string& path, const std::vector<uint8_t>& image)
    {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // anyone opens it. An empty image gives a file of zero bytes.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
    }

    // An empty name stands for the fixture's own file. The text comes back for failed calls too,
    // which lets a test see what a short buffer received.
    APIRET get(ULONG number, std::string& text, std::vector<const char*> inserts = {}, ULONG size = 1023,
               const std::string& name = "")
    {
        // One byte more than the call is told about, filled with '#': buf[size] is a guard, and a
        // size of 0 still has a valid address.
        std::vector<char> buf(size + 1, '#');
        // 0xDEAD is 57005, above the sizes used here, so a call that returns without setting the
        // length fails the check below, on error paths too.
        ULONG len = 0xDEAD;
        APIRET rc = DosGetMessage(const_cast<PCHAR*>(inserts.data()), static_cast<ULONG>(inserts.size()), buf.data(),
                                  size, number, (name.empty() ? file : name).c_str(), &len);
        EXPECT_LE(len, size);
        EXPECT_EQ(buf[size], '#') << "wrote past the buffer";
        // The text is taken by length, so nothing here relies on a closing NUL.
        text.assign(buf.data(), len);
        return rc;
    }

    std::string dir, file;
};

TEST_F(MessageTest, TextsWithInsertsAndClassPrefixes)
{
    struct Case {
        ULONG number;
        std::vector<const char*> inserts;
        std::string expected;
    } cases[] = {
        {3, {"C:\\A.TXT"}, "QLN0003: C:\\A.TXT was not added to the results.\r\n"},
        {4, {"D:\\"}, "Search the subdirectories of D:\\ too?"},
        {5, {}, "First line\r\nsecond line\r\n"},
        {7, {"one", "two", "three"}, "QLN0007: Careful with two and one and three.\r\n"},
        {7, {"one"}, "QLN0007: Careful with %2 and one and %3.\r\n"},
        {9, {}, "No line end here"},
        {11, {"a"}, "100%% sure, %9 missing\r\n"},
    };
    for (const Case& c : cases) {
        std::string text;
        EXPECT_EQ(get(c.number, text, c.inserts), NO_ERROR) << c.number;
        EXPECT_EQ(text, c.expected) << c.number;
    }
}

TEST_F(MessageTest, TrueGetMessageMatchesGetMessage)
{
    char buf[200];
    ULONG len = 0;
    PCHAR inserts[] = {const_cast<PCHAR>("X")};
    // Apart from the extra first argument, null here, the call takes what DosGetMessage takes and
    // must give the same text for message 3.
    ASSERT_EQ(DosTrueGetMessage(nullptr, inserts, 1, buf, sizeof buf, 3, file.c_str(), &len), NO_ERROR);
    EXPECT_EQ(std::string(buf, len), "QLN0003: X was not added to the results.\r\n");
}

TEST_F(MessageTest, NumbersWithoutMessages)
{
    // Below the first, a gap, a placeholder, beyond the last.
    for (ULONG number : {0u, 2u, 6u, 8u, 10u, 12u, 9999u}) {
        std::string text;
        // 0 and 2 lie before the first message, 3; 6 and 10 are the gaps; 8 is in the file, but as
        // a '?' entry; 12 and 9999 lie past the last, 11.
        EXPECT_EQ(get(number, text), static_cast<APIRET>(ERROR_MR_MID_NOT_FOUND)) << number;
    }
}

TEST_F(MessageTest, SmallBufferIsFilledAndReported)
{
    std::string text;
    // Five bytes are filled to the last one with "First" and get no NUL. With size 0 the same code
    // comes back and the length is 0.
    EXPECT_EQ(get(5, text, {}, 5), static_cast<APIRET>(ERROR_MR_MSG_TOO_LONG));
    EXPECT_EQ(text, "First");
    EXPECT_EQ(get(5, text, {}, 0), static_cast<APIRET>(ERROR_MR_MSG_TOO_LONG));
    EXPECT_EQ(text, "");
}

TEST_F(MessageTest, BadArguments)
{
    std::string text;
    // Ten inserts are one more than %1 to %9 can name.
    std::vector<const char*> ten(10, "x");
    EXPECT_EQ(get(3, text, ten), static_cast<APIRET>(ERROR_MR_INV_IVCOUNT));
    EXPECT_EQ(get(3, text, {}, 100, dir + "/MISSING.MSG"), static_cast<APIRET>(ERROR_MR_UN_ACC_MSGF));
    char buf[10];
    EXPECT_EQ(DosGetMessage(nullptr, 0, buf, sizeof buf, 3, nullptr, nullptr), static_cast<APIRET>(ERROR_INVALID_PARAMETER));
}

TEST_F(MessageTest, DamagedFilesAreRefused)
{
    // Each case changes one thing in a copy of this good image, so the damage named is the one
    // met. Number 3 is the default because it is the first message, whose table entry two of the
    // cases alter.
    std::vector<uint8_t> good = compile(kSource);
    struct Damage {
        const char* what;
        std::vector<uint8_t> image;
        ULONG number = 3;
    };
    std::vector<Damage> damages;
    damages.push_back({"empty", {}});
    damages.push_back({"header only in part", std::vector<uint8_t>(good.begin(), good.begin() + 10)});
    auto badSignature = good;
    badSignature[1] = 'X';
    damages.push_back({"signature", badSignature});
    auto hugeCount = good;
    // The count becomes 0xFFFFFFFF. Multiplied by an entry size in 32 bits it would wrap to a
    // small number, so a table check done in that width would let it through.
    hugeCount[16] = hugeCount[17] = hugeCount[18] = hugeCount[19] = 0xFF;
    damages.push_back({"count beyond the file", hugeCount});
    auto farOffset = good;
    farOffset[24] = farOffset[25] = farOffset[26] = 0xFF;
    damages.push_back({"text offset beyond the file", farOffset});
    auto longText = good;
    // A length of 0xFFFFFFFF added to an offset wraps in 32 bits: 100 plus it gives 99, which
    // looks as if it lay within the file.
    longText[28] = longText[29] = longText[30] = longText[31] = 0xFF;
    damages.push_back({"text length beyond the file", longText});
    // The header and table stay whole and the end is missing, so this case asks for the last
    // message, 11, and not for 3.
    auto cut = std::vector<uint8_t>(good.begin(), good.end() - 20);
    damages.push_back({"texts cut short", cut, 11});
    for (const Damage& d : damages) {
        writeImage(file, d.image);
        std::string text;
        APIRET rc = get(d.number, text);
        EXPECT_NE(rc, NO_ERROR) << d.what;
        // Either code will do, since damage may show as a bad format or as a number that cannot be
        // found. What counts is that no text is handed out as good.
        EXPECT_TRUE(rc == ERROR_MR_INV_MSGF_FORMAT || rc == ERROR_MR_MID_NOT_FOUND) << d.what << " gave " << rc;
    }
}

TEST_F(MessageTest, FileIsFoundInDriveFormAndOnDpath)
{
    useTestDrives(("C:=/,X:=" + dir).c_str());
    std::string text;
    // The file is named QLN131.MSG on disk, so this lookup needs both the drive map and a match
    // that ignores case.
    EXPECT_EQ(get(4, text, {"x"}, 100, "X:\\qln131.msg"), NO_ERROR);

    fs::create_directory(dir + "/msgs");
    fs::rename(file, dir + "/msgs/qln131.msg");
    // The file now lies in a subdirectory that nothing names, so the bare name must fail before
    // DPATH is set.
    EXPECT_EQ(get(4, text, {"x"}, 100, "QLN131.MSG"), static_cast<APIRET>(ERROR_MR_UN_ACC_MSGF));
    // The first entry does not exist and has to be passed over; the second leads to the moved file
    // through the drive map. The directory after it no longer holds the file, so it cannot be the
    // one that succeeds.
    setenv("DPATH", ("C:\\NOWHERE;X:\\MSGS;" + dir).c_str(), 1);
    EXPECT_EQ(get(4, text, {"x"}, 100, "QLN131.MSG"), NO_ERROR);
    EXPECT_EQ(text, "Search the subdirectories of x too?");
    unsetenv("DPATH");

    // Beside the executable, found by the name's last part.
    std::string beside = fs::read_symlink("/proc/self/exe").parent_path().string() + "/proc-msg-" +
                         std::to_string(getpid()) + ".msg";
    // The process id in the name keeps test programs running at once apart. The copy lies outside
    // the fixture's directory, so the test removes it itself, before checking the result.
    fs::copy_file(dir + "/msgs/qln131.msg", beside);
    // Q: is not in the drive map, so only the last part of the name can lead to the file.
    APIRET rc = get(4, text, {"y"}, 100, "Q:\\ELSEWHERE\\PROC-MSG-" + std::to_string(getpid()) + ".MSG");
    fs::remove(beside);
    EXPECT_EQ(rc, NO_ERROR);
}

TEST_F(MessageTest, InsertMessageFillsAGivenText)
{
    const char msg[] = "Copy %1 to %2?";
    PCHAR inserts[] = {const_cast<PCHAR>("A"), const_cast<PCHAR>("B")};
    char buf[64];
    ULONG len = 0;
    // The message is passed by length, without its NUL.
    ASSERT_EQ(DosInsertMessage(inserts, 2, msg, sizeof msg - 1, buf, sizeof buf, &len), NO_ERROR);
    EXPECT_EQ(std::string(buf, len), "Copy A to B?");
    // "Copy" fills the four bytes exactly; the length reported is what was stored, not what the
    // full text would need.
    EXPECT_EQ(DosInsertMessage(inserts, 2, msg, sizeof msg - 1, buf, 4, &len), static_cast<APIRET>(ERROR_MR_MSG_TOO_LONG));
    EXPECT_EQ(std::string(buf, len), "Copy");
}

TEST(MessageSourceTest, ErrorsNameTheLine)
{
    struct Case {
        const char* source;
        const char* expected;
    } cases[] = {
        {"", "line 1: missing the three-letter component"},
        {"; only comments\n\n", "missing the three-letter component"},
        {"QUILLON\nQLN0001E: x\n", "line 1: expected the three-letter component"},
        {"QLN\nsome text\nQLN0001E: x\n", "line 2: text before the first message"},
        {"QLN\nQLN0001X: x\n", "line 2: unknown message class 'X'"},
        {"QLN\nQLN01E: x\n", "line 2: malformed message id"},
        {"QLN\nQLN0002E: x\nQLN0001E: y\n", "line 3: message 0001 is out of order"},
        {"QLN\nQLN0002E: x\nmore\nQLN0002E: y\n", "line 4: message 0002 is defined twice"},
    };
    for (const Case& c : cases) {
        MessageSource parsed;
        std::string error;
        EXPECT_FALSE(pm::proc::parseMessageSource(c.source, parsed, error)) << c.source;
        EXPECT_NE(error.find(c.expected), std::string::npos) << "got: " << error;
    }
}

TEST(MessageSourceTest, CarriageReturnsAndCommentsBetweenEntries)
{
    MessageSource parsed;
    std::string error;
    // The carriage returns in the input are not doubled in the stored text, and a comment line
    // does not end a message: "b" still belongs to 0001.
    ASSERT_TRUE(pm::proc::parseMessageSource("QLN\r\nQLN0001I: a\r\n; note\r\nb\r\n", parsed, error)) << error;
    ASSERT_EQ(parsed.entries.size(), 1u);
    EXPECT_EQ(parsed.entries[0].text, "a\r\nb\r\n");
}

} // namespace
