// The resource compiler on small scripts: preprocessing, expressions,
// statements, the bytes they compile to, and the errors bad scripts get.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "RcCodeWriter.h"
#include "RcPreprocessor.h"
#include "RcScript.h"
#include "win/resources.h"

namespace {

// Runs small resource scripts through the preprocessor and the script compiler, then checks the
// compiled bytes or the error message. Each test gets its own temporary directory, where write()
// puts headers and data files before compile() writes script.rc and runs both stages on it.
// compile() turns an RcError into an empty result with the message in error_, so tests look there
// both to explain a failure and to check an expected one. only() and dialogRoot() build on it for
// scripts that give a single resource, and dialogRoot() reads the bytes back with the dialog
// template parser.
class RcCompiler : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/quillon-rc-XXXXXX";
        // mkdtemp replaces the X's in the array itself, so the array has to be writable and dir_
        // can only be copied from it afterwards.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        std::filesystem::create_directory(dir_ + "/inc");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    void write(const std::string& name, const std::string& text) {
        // The stream is a temporary that is destroyed at the end of the statement, so the file is
        // flushed and closed before the compiler opens it. Binary mode keeps the bytes as given.
        std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    }

    // Compiles script.rc; on an error returns nothing and keeps the message.
    std::vector<rc::CompiledResource> compile(const std::string& script) {
        write("script.rc", script);
        // A test may compile several scripts; clearing first keeps an earlier message from passing
        // for this one's.
        error_.clear();
        try {
            // Two include directories: inc, which the test fills itself, and the platform's
            // headers, where os2.h is found.
            rc::Preprocessor pp({dir_ + "/inc", std::string(QUILLON_SOURCE_DIR) + "/platform/include"});
            auto tokens = pp.run(dir_ + "/script.rc");
            // The callback loads the files that statements name. It passes on the position of the
            // name, so that the lookup can start from the script that wrote it, and it borrows pp,
            // which must live until compileScript returns.
            return rc::compileScript(tokens, [&](const std::string& name, const rc::SourcePos& from) {
                std::ifstream in(pp.findDataFile(name, from), std::ios::binary);
                return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            });
        } catch (const rc::RcError& e) {
            error_ = e.what();
            return {};
        }
    }

    std::vector<uint8_t> only(const std::string& script) {
        auto r = compile(script);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and works only in void
        // functions. The next line therefore has to cope with an empty result.
        EXPECT_EQ(r.size(), 1u) << error_;
        return r.empty() ? std::vector<uint8_t>() : r[0].data;
    }

    pm::res::DialogItem dialogRoot(const std::string& body) {
        auto bytes = only("DLGTEMPLATE 1\nBEGIN\n" + body + "\nEND\n");
        pm::res::DialogTemplate t;
        EXPECT_TRUE(pm::res::parseDialogTemplate(bytes.data(), bytes.size(), t)) << error_;
        return t.root;
    }

    std::string text(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

    std::string dir_;
    std::string error_;
};

TEST_F(RcCompiler, MacrosConditionalsAndHeadersResolveNames) {
    // The header is included twice below, so its guard is exercised as well. The C declaration in
    // it must yield nothing in the script.
    write("inc/ids.h",
          "#ifndef IDS_H\n#define IDS_H\n"
          "int ignored_c_declaration(void);\n"
          "#define BASE 100\n#define TWICE(x) ((x) * 2)\n"
          "#define NAMED (BASE + 5)\n#define CAST ((USHORT)0x12345)\n"
          "#ifdef __cplusplus\n#define IN_CPP 1\n#endif\n"
          "#endif\n");
    // The ids are worked out from the macros: 100 + 5 is 105, 100 * 2 + 1 is 201, and the USHORT
    // cast keeps the low word of 0x12345, 0x2345. __cplusplus is not defined, so IN_CPP is not
    // either; the #if fails, the #elif holds and the #ifndef is taken. Last, 16 | 32 | 8 is 56,
    // with 010 read as octal.
    auto r = compile(
        "#include \"ids.h\"\n#include \"ids.h\"\n"
        "/* a comment\n   over lines */\n"
        "STRINGTABLE\nBEGIN\n"
        "  NAMED, \"named\"  // trailing comment\n"
        "  TWICE(BASE) + 1 \"macro with parameters\"\n"
        "  CAST \"cast truncates\"\n"
        "#if defined(IN_CPP) || !defined(BASE)\n  1 \"wrong branch\"\n"
        "#elif BASE > 50 && __has_include(<os2.h>)\n  2 \"elif taken\"\n"
        "#else\n  3 \"else\"\n#endif\n"
        "#ifndef IN_CPP\n  4 \"ifndef\"\n#endif\n"
        "  (1 << 4) | 0x20 | 010 \"operators\"\n"
        "END\n");
    ASSERT_TRUE(error_.empty()) << error_;
    // Keyed by id, so the comparison does not depend on the order in which the strings come out.
    std::map<uint32_t, std::string> got;
    for (auto& c : r) got[c.id] = text(c.data);
    EXPECT_EQ(got, (std::map<uint32_t, std::string>{{105, "named"},
                                                    {201, "macro with parameters"},
                                                    {0x2345, "cast truncates"},
                                                    {2, "elif taken"},
                                                    {4, "ifndef"},
                                                    {56, "operators"}}));
}

TEST_F(RcCompiler, PlatformHeadersGiveStyleNames) {
    // Style names are not built in: without os2.h the same kind of statement fails on WS_VISIBLE.
    compile("DLGTEMPLATE 1\nBEGIN\nDIALOG \"\", 1, 0, 0, 10, 10, WS_VISIBLE\nEND\n");
    EXPECT_NE(error_.find("unknown name WS_VISIBLE"), std::string::npos) << error_;
    auto bytes = only("#include <os2.h>\nDLGTEMPLATE 1\nBEGIN\n"
                      "CONTROL \"x\", 2, 0, 0, 1, 1, WC_BUTTON, WS_VISIBLE | WS_TABSTOP\nEND\n");
    pm::res::DialogTemplate t;
    ASSERT_TRUE(pm::res::parseDialogTemplate(bytes.data(), bytes.size(), t)) << error_;
    // A class given by number is read back as "#" and the number.
    EXPECT_EQ(t.root.className, "#3");
    EXPECT_EQ(t.root.style, 0x80020000u);
}

TEST_F(RcCompiler, ShortFormsClassesAndDefaultStyles) {
    struct Case {
        const char* statement;
        const char* cls;
        uint32_t style;
        const char* text;
    };
    // A short form starts from its default style, and the style written after it is added:
    // 0x80020004 with WS_GROUP gives 0x80030004. NOT takes bits away, so RTEXT goes from
    // 0x80010201 to 0x201. CONTROL and WINDOW add no defaults. A number in place of the text
    // becomes 0xFF and the number as a word, low byte first: 1003 is 0x03EB, hence EB 03. In
    // quotes, "#1003" stays plain text.
    const Case cases[] = {
        {"PUSHBUTTON \"P\", 5, 1, 2, 3, 4", "#3", 0x80020000, "P"},
        {"DEFPUSHBUTTON \"D\", 5, 1, 2, 3, 4", "#3", 0x80020400, "D"},
        {"AUTOCHECKBOX \"C\", 5, 1, 2, 3, 4", "#3", 0x80020002, "C"},
        {"AUTORADIOBUTTON \"R\", 5, 1, 2, 3, 4, WS_GROUP", "#3", 0x80030004, "R"},
        {"LTEXT \"L\", 5, 1, 2, 3, 4", "#5", 0x80010001, "L"},
        {"CTEXT \"C\", 5, 1, 2, 3, 4", "#5", 0x80010101, "C"},
        {"RTEXT \"R\", 5, 1, 2, 3, 4, NOT WS_GROUP | NOT WS_VISIBLE", "#5", 0x00000201, "R"},
        {"GROUPBOX \"G\", 5, 1, 2, 3, 4", "#5", 0x80000002, "G"},
        {"ENTRYFIELD \"E\", 5, 1, 2, 3, 4", "#6", 0x80020000, "E"},
        {"LISTBOX 5, 1, 2, 3, 4", "#7", 0x80020000, ""},
        {"COMBOBOX \"\", 5, 1, 2, 3, 4", "#2", 0x80020001, ""},
        {"SPINBUTTON 5, 1, 2, 3, 4", "#32", 0x80020000, ""},
        {"CONTAINER 5, 1, 2, 3, 4, 0x0059", "#37", 0x80020059, ""},
        {"NOTEBOOK 5, 1, 2, 3, 4", "#40", 0x80020000, ""},
        {"VALUESET 5, 1, 2, 3, 4", "#39", 0x80020000, ""},
        {"ICON 1003, 5, 1, 2, 3, 4", "#5", 0x80000003, "\xFF\xEB\x03"},
        {"CONTROL 1003, 5, 1, 2, 3, 4, \"GUISTATIC\", 3", "GUISTATIC", 3, "\xFF\xEB\x03"},
        {"CONTROL \"#1003\", 5, 1, 2, 3, 4, \"GUIBUTTON\", 0x80", "GUIBUTTON", 0x80, "#1003"},
        {"WINDOW \"W\", 5, -1, -2, 3, 4, \"Client\"", "Client", 0, "W"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        // Only the names that the table's statements use are defined; the default styles must come
        // out right without any header.
        std::string header = "#define WS_GROUP 0x00010000L\n#define WS_VISIBLE 0x80000000UL\n";
        auto bytes = only(header + "DLGTEMPLATE 1\nBEGIN\nDIALOG \"\", 1, 0, 0, 9, 9\nBEGIN\n" + c.statement +
                          "\nEND\nEND\n");
        pm::res::DialogTemplate t;
        ASSERT_TRUE(pm::res::parseDialogTemplate(bytes.data(), bytes.size(), t)) << error_;
        // Stops the test here if the child is missing, since the next line indexes it.
        ASSERT_EQ(t.root.children.size(), 1u);
        const auto& item = t.root.children[0];
        EXPECT_EQ(item.className, c.cls);
        EXPECT_EQ(item.style, c.style);
        EXPECT_EQ(item.text, c.text);
        // Every row uses id 5 and size 3 by 4, so these checks hold for all of them. The position
        // is not compared; the WINDOW row only shows that negative coordinates are accepted.
        EXPECT_EQ(item.id, 5);
        EXPECT_EQ(item.cx, 3);
        EXPECT_EQ(item.cy, 4);
    }
    // Window ids are words: -1, the id of statics nobody asks for, is 0xFFFF.
    auto root = dialogRoot("DIALOG \"\", 1, 0, 0, 9, 9\nBEGIN\nGROUPBOX \"G\", -1, 0, 0, 1, 1\nEND");
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0].id, 0xFFFF);
    // 65536 is one more than a word can hold, and must be refused rather than wrap to 0.
    compile("DLGTEMPLATE 1\nBEGIN\nLTEXT \"x\", 65536, 0, 0, 1, 1\nEND\n");
    EXPECT_NE(error_.find("window id 65536 is out of range"), std::string::npos) << error_;
}

TEST_F(RcCompiler, CtlDataWordsLongsAndStringsByteForByte) {
    auto root = dialogRoot(
        "CONTROL \"\", 7, 0, 0, 1, 1, \"GUICONTAINER\"\n"
        "  CTLDATA 1, -1, 0xFFFF, 0x12345678L, \"ab\", 2 + 3\n");
    // Plain numbers take two bytes, the one with L four, low byte first, and the string its
    // characters and a NUL. Nothing is padded: after the three bytes of "ab" the final 5 starts at
    // the odd offset 13.
    EXPECT_EQ(root.ctlData, (std::vector<uint8_t>{1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12, 'a', 'b', 0, 5, 0}));
    // A frame without CTLDATA carries its creation flags; without them, 0.
    EXPECT_EQ(dialogRoot("DIALOG \"\", 1, 0, 0, 1, 1").ctlData, (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_TRUE(dialogRoot("CONTROL \"\", 7, 0, 0, 1, 1, \"X\"").ctlData.empty());
}

TEST_F(RcCompiler, PresParamsWithStringsAndNumbers) {
    auto root = dialogRoot(
        "CONTROL \"\", 7, 0, 0, 1, 1, \"X\"\n"
        "  PRESPARAMS 15, \"8.Helv\"\n"
        "  PRESPARAMS 1, 0x00FF6054L\n");
    // The leading count covers what follows it, not itself. Each entry is an id, a length and the
    // data: 4 + 4 + 7 for the font name with its NUL, and 4 + 4 + 4 for the colour, 27 together.
    const std::vector<uint8_t> want = {27, 0, 0, 0, 15, 0, 0, 0, 7, 0, 0, 0, '8', '.', 'H', 'e', 'l', 'v', 0,
                                       1,  0, 0, 0, 4,  0, 0, 0, 0x54, 0x60, 0xFF, 0};
    EXPECT_EQ(root.presParams, want);
}

TEST_F(RcCompiler, FilesRelativeToTheScriptAndBareNames) {
    write("data.bin", "ABC");
    write("inc/other.bin", "XY");
    // data.bin lies beside the script and other.bin only in inc, so both places are searched.
    // RESOURCE gives its type first, then the id, and the load option must not be taken for the
    // file name.
    auto r = compile("POINTER 1 data.bin\nBITMAP 2 \"other.bin\"\nRESOURCE 300, 3 LOADONCALL data.bin\n");
    ASSERT_EQ(r.size(), 3u) << error_;
    EXPECT_EQ(text(r[0].data), "ABC");
    EXPECT_EQ(r[0].type, 1u);
    EXPECT_EQ(text(r[1].data), "XY");
    EXPECT_EQ(r[1].type, 2u);
    EXPECT_EQ(r[2].type, 300u);
}

TEST_F(RcCompiler, RcIncludeBringsStatements) {
    write("inc/part.dlg", "STRINGTABLE\nBEGIN\n 9 \"from the part\"\nEND\n");
    auto r = compile("RCINCLUDE part.dlg\n");
    ASSERT_EQ(r.size(), 1u) << error_;
    EXPECT_EQ(text(r[0].data), "from the part");
}

// A menu: the item count, then style, attributes and id as words and
// the text with its NUL; a separator has no id and no text.
TEST_F(RcCompiler, MenuItemsAndSeparators) {
    auto r = compile("MENU 7\nBEGIN\n  MENUITEM \"~Open\", 101\n  MENUITEM SEPARATOR\n"
                     "  MENUITEM \"Gone\", 0x102, 1, 0x4000\nEND\n");
    ASSERT_TRUE(error_.empty()) << error_;
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].type, 3u);
    EXPECT_EQ(r[0].id, 7u);
    // The separator still fills all three words and an empty text, seven bytes in all. In the last
    // item the numbers after the text are id, style and attributes, but the bytes hold style,
    // attributes, id.
    std::vector<uint8_t> want = {3, 0, 1, 0, 0, 0, 101, 0, '~', 'O', 'p', 'e', 'n', 0,
                                 4, 0, 0, 0, 0, 0, 0,
                                 1, 0, 0, 0x40, 0x02, 0x01, 'G', 'o', 'n', 'e', 0};
    EXPECT_EQ(r[0].data, want);
}

TEST_F(RcCompiler, BadScriptsNameFileAndLine) {
    struct Case {
        const char* script;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"STRINGTABLE\nBEGIN\n  1 \"a\"\n  1 \"b\"\nEND\n", 4, "defined twice"},
        {"\n\nDLGTEMPLATE 1\nBEGIN\n DIALOG \"\", 1, 0, 0, 1, 1, UNKNOWN_STYLE\nEND\n", 5, "unknown name UNKNOWN_STYLE"},
        {"POINTER 1 missing.ptr\n", 1, "cannot find file \"missing.ptr\""},
        {"#include \"nothere.h\"\n", 1, "cannot find included file"},
        {"STRINGTABLE\nBEGIN\n 1 \"not closed\nEND\n", 3, "string not closed"},
        {"DLGTEMPLATE 1\nBEGIN\n PUSHBUTTON \"x\", 1, 0, 0, 1\nEND\n", 4, "',' expected"},
        {"DLGTEMPLATE 1\nBEGIN\n LTEXT \"x\", 1, 0, 70000, 1, 1\nEND\n", 3, "out of range"},
        {"DLGTEMPLATE 1\nBEGIN\n CONTROL \"\", 1, 0, 0, 1, 1, \"X\"\n CTLDATA 70000\nEND\n", 4, "write it with L"},
        {"DLGTEMPLATE 1\nBEGIN\n FOO 1\nEND\n", 3, "unknown control statement FOO"},
        {"DLGTEMPLATE 1\nBEGIN\n LTEXT \"a\", 1, 0, 0, 1, 1\n LTEXT \"b\", 2, 0, 0, 1, 1\nEND\n", 4, "holds one window"},
        {"HELPSUBTABLE 1\nBEGIN\n HELPSUBITEM 1, 2, 3\nEND\n", 3, "more than 2 numbers"},
        {"ACCELTABLE 1\nBEGIN\nEND\n", 1, "ACCELTABLE is not supported"},
        {"MENU 1\nBEGIN\n  MENUITEM \"~Open\"\nEND\n", 4, "',' expected"},
        {"MENU 1\nBEGIN\n  \"~Open\", 2\nEND\n", 3, "MENUITEM expected"},
        {"#if 1\nSTRINGTABLE\n", 0, "#if without #endif"},
        {"#endif\n", 1, "#endif without #if"},
        {"#error stop here\n", 1, "#error stop here"},
        {"STRINGTABLE\nBEGIN\n 1 \"a\"\n", 3, "unexpected end of the script"},
        {"#define F(a, b) a\nSTRINGTABLE\nBEGIN\n F(1) \"x\"\nEND\n", 4, "F takes 2 arguments"},
        {"#define LOOP LOOP + 1\nSTRINGTABLE\nBEGIN\n LOOP \"x\"\nEND\n", 4, "unknown name LOOP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        compile(c.script);
        EXPECT_NE(error_.find("script.rc:" + std::to_string(c.line) + ": error: "), std::string::npos) << error_;
        EXPECT_NE(error_.find(c.message), std::string::npos) << error_;
    }
}

TEST_F(RcCompiler, AbsurdNestingIsAnErrorNotACrash) {
    // The parentheses balance, so depth is the only thing wrong with the expression.
    compile("STRINGTABLE\nBEGIN\n " + std::string(5000, '(') + "1" + std::string(5000, ')') + " \"x\"\nEND\n");
    EXPECT_NE(error_.find("script.rc:3: error: expression nested too deeply"), std::string::npos) << error_;
    std::string windows;
    // Forty windows, each opened and closed properly, so again only the depth can be refused.
    for (int i = 0; i < 40; ++i) windows += "WINDOW \"\", 1, 0, 0, 1, 1, \"C\"\nBEGIN\n";
    for (int i = 0; i < 40; ++i) windows += "END\n";
    compile("DLGTEMPLATE 1\nBEGIN\n" + windows + "END\n");
    EXPECT_NE(error_.find("windows nested too deeply"), std::string::npos) << error_;
}

TEST_F(RcCompiler, GeneratedSourceRegistersEveryResource) {
    // The first string is empty, to show that a resource without data still gets its entry.
    auto r = compile("STRINGTABLE\nBEGIN\n 1 \"\"\n 2 \"x\"\nEND\n");
    ASSERT_EQ(r.size(), 2u) << error_;
    std::string src = rc::writeCppSource(r, "script.rc");
    // An entry holds type, id, data array and size; strings are type 5, and the arrays are
    // numbered from 0 in the order of the resources.
    EXPECT_NE(src.find("{5, 1, kData0, 0}"), std::string::npos);
    EXPECT_NE(src.find("{5, 2, kData1, 1}"), std::string::npos);
    EXPECT_NE(src.find("pm::res::registerResources(kEntries, 2)"), std::string::npos);
}

}  // namespace
