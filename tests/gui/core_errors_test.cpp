/*
 * Checks how errors, message box captions, application file names, handler nesting and message
 * texts are worked out, without opening a window. The error tests put recordError in place as the
 * sink and look at the collected text. Names, depth and the message file live in the one
 * GuiApplication instance, so tests that change them set what they need first and put the shared
 * state back. The message text tests are built only when QUILLON_MKMSGF names a message compiler,
 * which they run on a small source file.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "gui/core/GuiApplication.h"
#include "gui/core/GuiErrors.h"

namespace {

std::vector<std::string> shownErrors;
// A null text is stored as an empty string, because a std::string must not be built from a null
// pointer.
void recordError(const GuiString& text) { shownErrors.push_back(text.text() ? text.text() : ""); }

// One call of runtimeErrorText and its full result. Both codes appear as eight upper-case
// hexadecimal digits, and extra follows in parentheses: 0x1234ABCD with "x" gives "1234ABCD (x)".
// A null or empty extra leaves just the space, and codes without a text of their own, such as 9 or
// -1, read "Unknown error."
struct ErrorTextCase {
    ULONG code;
    ULONG subCode;
    const char* extra;
    const char* expected;
};

TEST(RuntimeError, TextNamesCodeSubCodeAndCause) {
    const ErrorTextCase cases[] = {
        {4, 0, nullptr, "ErrCode: 00000004\nSubCode: 00000000 \nCause: Window not created."},
        {4, 0, "", "ErrCode: 00000004\nSubCode: 00000000 \nCause: Window not created."},
        {3, 0x1234ABCD, "x", "ErrCode: 00000003\nSubCode: 1234ABCD (x)\nCause: Window load failed."},
        {0, 0, nullptr, "ErrCode: 00000000\nSubCode: 00000000 \nCause: No Error."},
        {7, 1, nullptr, "ErrCode: 00000007\nSubCode: 00000001 \nCause: Thread not started."},
        {9, 0, nullptr, "ErrCode: 00000009\nSubCode: 00000000 \nCause: Unknown error."},
        {(ULONG)-1, 0, nullptr, "ErrCode: FFFFFFFF\nSubCode: 00000000 \nCause: Unknown error."},
    };
    for (const auto& c : cases) EXPECT_STREQ(runtimeErrorText(c.code, c.subCode, c.extra).text(), c.expected);
}

TEST(RuntimeError, GoesToTheSinkAndAnswersZero) {
    shownErrors.clear();
    setRuntimeErrorSink(recordError);
    // The sub-code 42 is 2A in hexadecimal, which is what the text is searched for below.
    EXPECT_EQ(runtimeError(5, 42, nullptr), 0);
    // Removed before the assertions, so a failing one cannot leave the sink installed for later
    // tests.
    setRuntimeErrorSink(nullptr);
    ASSERT_EQ(shownErrors.size(), 1u);
    EXPECT_NE(shownErrors[0].find("Recursive event loop"), std::string::npos);
    EXPECT_NE(shownErrors[0].find("0000002A"), std::string::npos);
}

// Only the warning and error icons have captions of their own; the other styles fall back to the
// application title. Button and moveable bits must not influence the choice.
TEST(MessageBoxCaption, ChosenByIconBits) {
    GuiApplication::instance().initNames("QLN131", "Quillon");
    struct {
        ULONG style;
        const char* caption;
    } cases[] = {
        {MB_OK | MB_WARNING, "Warning"},
        {MB_OK | MB_ERROR | MB_MOVEABLE, "Error"},
        {MB_YESNO | MB_QUERY, "Quillon"},
        {MB_OK, "Quillon"},
        {MB_OK | MB_INFORMATION, "Quillon"},
    };
    for (const auto& c : cases) EXPECT_STREQ(messageBoxCaption(c.style), c.caption) << c.style;
}

TEST(ApplicationNames, MessageFileBesideTheExecutableHelpFileBare) {
    GuiApplication& app = GuiApplication::instance();
    app.initNames("QLN131", "Quillon");
    std::string message = app.defaultMessageFile();
    // The suffix compared next has 11 characters, a backslash plus "QLN131.msg". The length check
    // keeps the subtraction from wrapping round on a short name.
    ASSERT_GE(message.size(), 12u);
    EXPECT_EQ(message.substr(message.size() - 11), "\\QLN131.msg");
    EXPECT_EQ(message[1], ':');
    EXPECT_STREQ(app.currentMessageFile(), app.defaultMessageFile());
    EXPECT_STREQ(app.defaultHelpFile(), "QLN131.hlp");
    EXPECT_STREQ(app.requestedHelpFile(), "QLN131.hlp");
    EXPECT_STREQ(app.loadedHelpFile(), "QLN131.hlp");
    EXPECT_STREQ(app.title(), "Quillon");

    // An explicit file replaces the default until a null name brings the default back.
    setMessageFile("C:\\OTHER.MSG");
    EXPECT_STREQ(app.currentMessageFile(), "C:\\OTHER.MSG");
    setMessageFile(nullptr);
    EXPECT_STREQ(app.currentMessageFile(), app.defaultMessageFile());

    selectHelp("OTHER.HLP", 7);
    EXPECT_STREQ(app.requestedHelpFile(), "OTHER.HLP");
    EXPECT_EQ(app.requestedHelpModule(), 7u);
    // A null file name resets the module too: the 7 passed along with it is ignored and 0 is
    // reported.
    selectHelp(nullptr, 7);
    EXPECT_STREQ(app.requestedHelpFile(), "QLN131.hlp");
    EXPECT_EQ(app.requestedHelpModule(), 0u);
}

// Five nested handlers are allowed. The refused sixth must not raise the depth, otherwise the five
// matching leaves would not bring it back to 0.
TEST(NestingGuard, SixthHandlerIsRefusedAndDepthRestored) {
    GuiApplication& app = GuiApplication::instance();
    shownErrors.clear();
    setRuntimeErrorSink(recordError);
    ASSERT_EQ(app.handlerDepth(), 0);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(app.enterHandler(3030));
    EXPECT_FALSE(app.enterHandler(3031));
    EXPECT_EQ(app.handlerDepth(), 5);
    for (int i = 0; i < 5; ++i) app.leaveHandler();
    EXPECT_EQ(app.handlerDepth(), 0);
    EXPECT_TRUE(app.enterHandler(3030));
    app.enterHandler(0);  // zero code means leave
    EXPECT_EQ(app.handlerDepth(), 0);
    setRuntimeErrorSink(nullptr);
    ASSERT_EQ(shownErrors.size(), 1u);
    EXPECT_NE(shownErrors[0].find("Recursive event loop"), std::string::npos);
    // The handler code 3031 is BD7 in hexadecimal, so the report names the refused handler and not
    // the 3030 already running.
    EXPECT_NE(shownErrors[0].find("00000BD7"), std::string::npos);  // the refused code
}

#ifdef QUILLON_MKMSGF
// Message texts come from a real compiled message file.
class MessageTextTest : public ::testing::Test {
protected:
    // Writes a message source, compiles it and maps the drives for the lookup. Message 3 ends in
    // CR LF and message 4 in LF alone, so both line ends are available to the tests.
    void SetUp() override {
        // mkdtemp writes the final name into this buffer, so it has to be a writable array.
        char pattern[] = "/tmp/quillon-msg-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        std::ofstream source(dir_ + "/test.txt");
        source << "QLN\n"
                  "QLN0003E: The file could not be added.\r\n"
                  "QLN0004P: Search the subdirectories too?\n"
                  "QLN0005I: \n";
        // Closing flushes the text to disk before the compiler, a separate process, reads it.
        source.close();
        std::string command = std::string(QUILLON_MKMSGF) + " " + dir_ + "/test.txt " + dir_ + "/TEST.MSG";
        ASSERT_EQ(system(command.c_str()), 0);
        // Maps C: to the root directory and Q: to the temporary one.
        std::string drives = "C:=/,Q:=" + dir_;
        setenv("OS2_DRIVES", drives.c_str(), 1);
    }
    void TearDown() override {
        std::string command = "rm -rf " + dir_;
        (void)system(command.c_str());
        // The message file setting outlives the fixture, so it is put back to the default once the
        // folder is gone.
        setMessageFile(nullptr);
    }
    std::string dir_;
};

TEST_F(MessageTextTest, TrailingLineEndsAreRemoved) {
    std::string hostPath = dir_ + "/TEST.MSG";
    setMessageFile(hostPath.c_str());
    GuiString text = messageText({4, MB_YESNO});
    ASSERT_FALSE(text.isNull());
    std::string s = text.text();
    EXPECT_EQ(s.find('\n'), std::string::npos);
    EXPECT_NE(s.find("Search the subdirectories too?"), std::string::npos);
    EXPECT_NE(s.back(), '\r');

    GuiString error = messageText({3, MB_OK});
    ASSERT_FALSE(error.isNull());
    EXPECT_NE(std::string(error.text()).find("could not be added."), std::string::npos);
}

// An unknown number in a good file and a file that does not exist give the same null text, so a
// caller has one case to handle.
TEST_F(MessageTextTest, MissingMessageOrFileIsNull) {
    setMessageFile((dir_ + "/TEST.MSG").c_str());
    EXPECT_TRUE(messageText({99, MB_OK}).isNull());
    setMessageFile((dir_ + "/NONE.MSG").c_str());
    EXPECT_TRUE(messageText({3, MB_OK}).isNull());
}
#endif

}  // namespace
