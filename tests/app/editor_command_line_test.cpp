// The editor's argument texts in each mode, and paths that survive the
// program start's splitting as one argument each.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/AppSettings.h"
#include "app/EditorCommandLine.h"
#include "dos/DosProcInternal.h"

namespace {

// A GuiString without text becomes "", because a std::string can't be built from a null pointer.
std::vector<std::string> texts(const std::vector<GuiString>& starts) {
    std::vector<std::string> out;
    for (const GuiString& s : starts) out.push_back(s.text() ? s.text() : "");
    return out;
}

const std::vector<GuiString> twoFiles = {"C:\\DIR\\F1.TXT", "D:\\F2.C"};

// Each expected string is the argument text of one editor start. Without multi the files get a
// start each and the two per-file flags change nothing; with it both files share one text.
TEST(EditorCommandLine, FiveModes) {
    struct Case {
        const char* mode;
        bool multi, prefixPerFile, suffixPerFile;
        std::vector<std::string> expected;
    } cases[] = {
        {"one start per file", false, false, false, {"/P C:\\DIR\\F1.TXT /S", "/P D:\\F2.C /S"}},
        {"per-file flags need multi-file", false, true, true, {"/P C:\\DIR\\F1.TXT /S", "/P D:\\F2.C /S"}},
        {"prefix once, suffix once", true, false, false, {"/P C:\\DIR\\F1.TXT D:\\F2.C /S"}},
        {"prefix per file, suffix once", true, true, false, {"/P C:\\DIR\\F1.TXT /P D:\\F2.C /S"}},
        {"prefix once, suffix per file", true, false, true, {"/P C:\\DIR\\F1.TXT /S D:\\F2.C /S "}},
        {"prefix and suffix per file", true, true, true, {"/P C:\\DIR\\F1.TXT /S /P D:\\F2.C /S "}},
    };
    for (const Case& c : cases) {
        // A suffix per file is followed by a blank even after the last file, which is why two of
        // the expected texts end in one.
        EditorCommandShape shape{"/P", "/S", c.multi, c.prefixPerFile, c.suffixPerFile};
        EXPECT_EQ(texts(appEditorArgumentTexts(shape, twoFiles)), c.expected) << c.mode;
    }
}

TEST(EditorCommandLine, EmptyPrefixAndSuffixKeepTheirBlanks) {
    // A default shape has no prefix, no suffix and no flags set. The blank that would follow the
    // prefix and the one that would precede the suffix stay in the text.
    EditorCommandShape perFile;
    EXPECT_EQ(texts(appEditorArgumentTexts(perFile, twoFiles)),
              (std::vector<std::string>{" C:\\DIR\\F1.TXT ", " D:\\F2.C "}));
    EditorCommandShape allAtOnce;
    allAtOnce.multiFile = true;
    EXPECT_EQ(texts(appEditorArgumentTexts(allAtOnce, twoFiles)),
              (std::vector<std::string>{" C:\\DIR\\F1.TXT D:\\F2.C "}));
}

TEST(EditorCommandLine, NoFilesNoStarts) {
    EditorCommandShape multi;
    multi.multiFile = true;
    // No files must mean no start at all, even in multi-file mode, where a single text of prefix
    // and suffix could otherwise remain.
    EXPECT_TRUE(appEditorArgumentTexts(multi, {}).empty());
    EXPECT_TRUE(appEditorArgumentTexts(EditorCommandShape{}, {}).empty());
}

TEST(EditorCommandLine, PathsArriveAsOneArgumentEach) {
    struct Case {
        const char* path;
        const char* written;
    } cases[] = {
        {"C:\\PLAIN\\FILE.TXT", "C:\\PLAIN\\FILE.TXT"},
        {"C:\\MY DIR\\A B.TXT", "\"C:\\MY DIR\\A B.TXT\""},
        {"C:\\TAB\tNAME", "\"C:\\TAB\tNAME\""},
        {"C:\\SAY \"HI\"", "\"C:\\SAY \\\"HI\\\"\""},
        {"C:\\Q\\\"X", "\"C:\\Q\\\\\\\"X\""},
        {"C:\\END SLASH\\", "\"C:\\END SLASH\\\\\""},
    };
    for (const Case& c : cases) {
        GuiString quoted = appEditorQuotedPath(c.path);
        EXPECT_STREQ(quoted.text(), c.written) << c.path;
        // An argument on either side shows that the quoting neither swallows nor joins its
        // neighbours.
        std::string line = std::string("/P ") + quoted.text() + " /S";
        EXPECT_EQ(pm::proc::splitCommandLine(line), (std::vector<std::string>{"/P", c.path, "/S"})) << c.path;
    }
}

TEST(EditorCommandLine, AnyMixOfBlanksQuotesAndBackslashesSurvives) {
    // The fixed seed gives the same paths on each run, so a failing round can be repeated.
    std::mt19937 random(1131);
    // Four of the six characters matter to the splitting, so backslashes before a quote or at the
    // end come up often.
    const char alphabet[] = {'a', ' ', '\\', '"', '\t', 'Z'};
    for (int round = 0; round < 5000; ++round) {
        // Lengths run from 1 to 12; an empty path isn't tried.
        std::string path(1 + random() % 12, 'a');
        for (char& c : path) c = alphabet[random() % sizeof alphabet];
        std::string line = std::string("-x ") + appEditorQuotedPath(path.c_str()).text() + " -y";
        ASSERT_EQ(pm::proc::splitCommandLine(line), (std::vector<std::string>{"-x", path, "-y"})) << "[" << path << "]";
    }
}

TEST(EditorCommandLine, ShapeComesFromTheSettings) {
    appSettingsAtStart();
    AppSettings.EditorPrefix = "-a";
    AppSettings.EditorSuffix = "-z";
    AppSettings.EditorMultiFile = 1;
    AppSettings.EditorSuffixPerFile = 1;
    EditorCommandShape shape = appEditorShapeFromSettings();
    // The prefix comes once and the suffix after each file. The quotes around C:\B C show that
    // appEditorArgumentTexts quotes the paths itself.
    EXPECT_EQ(texts(appEditorArgumentTexts(shape, {"C:\\A", "C:\\B C"})),
              (std::vector<std::string>{"-a C:\\A -z \"C:\\B C\" -z "}));
    // AppSettings is shared by the whole program, so the editor settings made here are put back.
    appSettingsAtStart();
}

}  // namespace
