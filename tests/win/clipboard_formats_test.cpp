// Clipboard formats beyond text: atoms that name them, each format set
// since the clipboard was emptied offered together, read back from the
// display driver in the format the host names.
#include "MessageRecorder.h"

#include "display/display_driver.h"

using namespace wintest;

namespace {

// Checks the system atom table and the clipboard formats its atoms name. The first test follows
// one atom from its first use to its last, then tries bad names and a bad table. The second opens
// and empties the clipboard, sets text and a named format, and reads them back both from the
// display driver and through the window calls. Data can be set only between opening and closing,
// which the last step confirms.
class ClipboardFormats : public WinTest {};

TEST_F(ClipboardFormats, AtomsNameFormatsWithoutRegardToCaseAndCountTheirUses)
{
    HATOMTBL table = WinQuerySystemAtomTable();
    ATOM a = WinAddAtom(table, "text/uri-list");
    ASSERT_NE(a, 0u);
    EXPECT_EQ(WinAddAtom(table, "TEXT/URI-LIST"), a);  // a second use
    EXPECT_EQ(WinFindAtom(table, "Text/Uri-List"), a);
    char name[32];
    // The length does not count the NUL. With room for five bytes, as below, the name is cut to
    // four characters and a NUL, but the full length is still returned.
    EXPECT_EQ(WinQueryAtomName(table, a, name, sizeof name), 13u);
    EXPECT_STREQ(name, "text/uri-list");  // as first added
    EXPECT_EQ(WinQueryAtomName(table, a, name, 5), 13u);
    EXPECT_STREQ(name, "text");

    EXPECT_EQ(WinDeleteAtom(table, a), a);  // one use left
    EXPECT_EQ(WinFindAtom(table, "text/uri-list"), a);
    // Two adds need two deletes: the result is the atom while uses remain and 0 once the last is
    // gone, after which the name is no longer found.
    EXPECT_EQ(WinDeleteAtom(table, a), 0u);
    EXPECT_EQ(WinFindAtom(table, "text/uri-list"), 0u);
    EXPECT_EQ(WinQueryAtomName(table, a, name, sizeof name), 0u);
    EXPECT_EQ(ERRORIDERROR(WinGetLastError(hab)), (ERRORID)PMERR_INVALID_ATOM);

    struct Bad {
        HATOMTBL table;
        const char* name;
        ERRORID error;
    } bad[] = {{table, "", PMERR_INVALID_ATOM_NAME},
               {table, nullptr, PMERR_INVALID_ATOM_NAME},
               {table + 1, "x/y", PMERR_INVALID_HATOMTBL}};
    for (const Bad& b : bad) {
        // The name is replaced for the message because streaming a null char pointer is undefined.
        EXPECT_EQ(WinAddAtom(b.table, b.name), 0u) << (b.name ? b.name : "null");
        EXPECT_EQ(ERRORIDERROR(WinGetLastError(hab)), b.error);
    }
}

TEST_F(ClipboardFormats, TextAndNamedFormatsAreOfferedTogetherUntilEmptied)
{
    ATOM uris = WinAddAtom(WinQuerySystemAtomTable(), "text/uri-list");
    // This atom is valid but never gets data, unlike 0xBFFF below, which is refused as a format.
    ATOM other = WinAddAtom(WinQuerySystemAtomTable(), "application/x-other");
    ASSERT_TRUE(WinOpenClipbrd(hab));
    ASSERT_TRUE(WinEmptyClipbrd(hab));
    ASSERT_TRUE(WinSetClipbrdData(hab, LHANDLE("/tmp/a b\n"), CF_TEXT, CFI_POINTER));
    ASSERT_TRUE(WinSetClipbrdData(hab, LHANDLE("file:///tmp/old\r\n"), uris, CFI_POINTER));
    ASSERT_TRUE(WinSetClipbrdData(hab, LHANDLE("file:///tmp/a%20b\r\n"), uris, CFI_POINTER));  // replaces
    EXPECT_FALSE(WinSetClipbrdData(hab, LHANDLE("x"), 0xBFFF, CFI_POINTER));  // names no format
    EXPECT_EQ(ERRORIDERROR(WinGetLastError(hab)), (ERRORID)PMERR_INVALID_FORMAT);

    // What the host is offered: both, as one content.
    std::string text, bytes;
    ASSERT_TRUE(pm::displayDriver().clipboardText(text));
    EXPECT_EQ(text, "/tmp/a b\n");
    ASSERT_TRUE(pm::displayDriver().clipboardData("text/uri-list", bytes));
    EXPECT_EQ(bytes, "file:///tmp/a%20b\r\n");

    // A null result becomes "(none)", so that missing data cannot be mistaken for an empty string.
    auto read = [&](ULONG fmt) {
        auto got = reinterpret_cast<const char*>(WinQueryClipbrdData(hab, fmt));
        return got ? std::string(got) : std::string("(none)");
    };
    EXPECT_EQ(read(uris), "file:///tmp/a%20b\r\n");
    EXPECT_EQ(read(CF_TEXT), "/tmp/a b\n");
    EXPECT_EQ(read(other), "(none)");
    ULONG info = 0;
    EXPECT_TRUE(WinQueryClipbrdFmtInfo(hab, uris, &info));
    EXPECT_EQ(info, (ULONG)CFI_POINTER);
    EXPECT_FALSE(WinQueryClipbrdFmtInfo(hab, other, &info));

    ASSERT_TRUE(WinEmptyClipbrd(hab));
    EXPECT_EQ(read(uris), "(none)");
    EXPECT_EQ(read(CF_TEXT), "(none)");
    // Text alone after emptying leaves no URI list behind.
    ASSERT_TRUE(WinSetClipbrdData(hab, LHANDLE("names"), CF_TEXT, CFI_POINTER));
    EXPECT_EQ(read(uris), "(none)");
    ASSERT_TRUE(WinCloseClipbrd(hab));
    EXPECT_FALSE(WinSetClipbrdData(hab, LHANDLE("x"), uris, CFI_POINTER));  // closed
}

}  // namespace
