/*
 * Exercises a string class that holds either null or NUL-terminated bytes, and pins down where its
 * operations return null and where they return an empty string. Most tests build a table of cases,
 * run the operation and pass the result through show(), so that null and "" give different text in
 * the comparison. The tests share nothing but a constant null string and can run in any order.
 * Ownership is checked as well: copies, moves, assignment from a string's own buffer, and taking
 * over an allocated block.
 */
#include "gui/text/GuiString.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Describes a string for assertions: null is distinct from "".
std::string show(const GuiString& s)
{
    // Null is tested first because a std::string cannot be built from a null pointer. The quotes
    // keep a string that contains the text <null> apart from a real null.
    return s.isNull() ? std::string("<null>") : '"' + std::string(s.text()) + '"';
}

// A default-constructed string is null. This one is const and used by several tests as the null
// operand.
const GuiString kNull;

// Null sorts before the empty string and is not equal to it, although both have length 0 and a
// first character of 0. Code that must tell them apart has to use isNull() or text().
TEST(GuiStringTest, NullAndEmptyAreDistinctValues)
{
    GuiString empty("");
    EXPECT_EQ(GuiString::compare(kNull, GuiString()), 0);
    EXPECT_LT(GuiString::compare(kNull, empty), 0);
    EXPECT_GT(GuiString::compare(empty, kNull), 0);
    EXPECT_FALSE(kNull == empty);
    // Despite its name, empty() returns the null string and not "".
    EXPECT_TRUE(GuiString::empty() == GuiString());
    EXPECT_TRUE(GuiString::empty().isNull());
    EXPECT_EQ(GuiString(static_cast<const char*>(nullptr)).text(), nullptr);
    EXPECT_NE(empty.text(), nullptr);
    EXPECT_EQ(kNull.length(), 0);
    EXPECT_EQ(empty.length(), 0);
    EXPECT_EQ(kNull.firstChar(), 0u);
    EXPECT_EQ(empty.firstChar(), 0u);
}

// Bytes compare as unsigned values, so 0xE4 comes after 'z'. As signed characters it would be
// negative and come before it.
TEST(GuiStringTest, CompareIsUnsignedAndByteWise)
{
    struct Case { const char* a; const char* b; int sign; };
    const Case cases[] = {
        {"abc", "abc", 0},
        {"abc", "abd", -1},
        {"abc", "ab", 1},
        {"ab", "abc", -1},
        {"\xE4", "z", 1},
        {"Z", "a", -1},   // case-sensitive
        {"a", "A", 1},
        {"", "a", -1},
    };
    for (const Case& c : cases) {
        int result = GuiString::compare(GuiString(c.a), GuiString(c.b));
        // Reduces the result to -1, 0 or 1, since the table is about order only; the exact
        // differences are checked below.
        int sign = (result > 0) - (result < 0);
        EXPECT_EQ(sign, c.sign) << c.a << " vs " << c.b;
    }
    // The result is the difference of the first bytes that differ, with the end of a string
    // counting as 0. "ab" against "abc" therefore gives 0 - 'c', which is -99.
    EXPECT_EQ(GuiString::compare(GuiString("ab"), GuiString("abc")), -'c');
    EXPECT_EQ(GuiString::compare(GuiString("\xE4"), GuiString("z")), 0xE4 - 'z');
    EXPECT_EQ(GuiString("\xFF") == "\xFF", true);
    EXPECT_NE(GuiString("x"), GuiString("X"));
    EXPECT_EQ(GuiString::fromInt(7).firstChar(), unsigned('7'));
    EXPECT_EQ(GuiString("\xE4x").firstChar(), 0xE4u);
}

TEST(GuiStringTest, CopiesAreDeepAndSelfAssignmentKeepsText)
{
    GuiString original("text");
    GuiString copy(original);
    EXPECT_NE(copy.text(), original.text());
    // text() gives write access to the string's own buffer. If the copy shared it, the original
    // would change to "next" as well.
    copy.text()[0] = 'n';
    EXPECT_EQ(show(original), "\"text\"");
    EXPECT_EQ(show(copy), "\"next\"");

    GuiString& alias = original;
    original = alias;
    EXPECT_EQ(show(original), "\"text\"");
    // The source is the target's own buffer, so the assignment must copy the text before it frees
    // or overwrites the old block. The line after next does the same from the middle, where "text"
    // + 2 is "xt".
    original = original.text();
    EXPECT_EQ(show(original), "\"text\"");
    original = original.text() + 2;  // assigning from its own tail
    EXPECT_EQ(show(original), "\"xt\"");

    GuiString fromNull(kNull);
    EXPECT_TRUE(fromNull.isNull());
    copy = kNull;
    EXPECT_TRUE(copy.isNull());
    copy = "";
    EXPECT_EQ(show(copy), "\"\"");
}

// A start from 0 up to and including the length is valid, so mid(3, 5) on "abc" is empty while
// mid(4, 1) is null. A negative start or count gives null, and a count that is too large is cut to
// what is there. Any part of a null string is null, even one of length 0.
TEST(GuiStringTest, SubstringsOnThreeCharacterText)
{
    const GuiString abc("abc");
    struct Case { const char* what; GuiString result; const char* expected; };
    const Case cases[] = {
        {"mid(3,5)", abc.mid(3, 5), "\"\""},
        {"mid(4,1)", abc.mid(4, 1), "<null>"},
        {"mid(-1,1)", abc.mid(-1, 1), "<null>"},
        {"mid(1,10)", abc.mid(1, 10), "\"bc\""},
        {"mid(1,0)", abc.mid(1, 0), "\"\""},
        {"mid(0,-1)", abc.mid(0, -1), "<null>"},
        {"mid(0,INT_MAX)", abc.mid(0, INT_MAX), "\"abc\""},
        {"mid(1,1)", abc.mid(1, 1), "\"b\""},
        {"left(0)", abc.left(0), "\"\""},
        {"left(2)", abc.left(2), "\"ab\""},
        {"left(9)", abc.left(9), "\"abc\""},
        {"left(-1)", abc.left(-1), "<null>"},
        {"right(5)", abc.right(5), "\"abc\""},
        {"right(2)", abc.right(2), "\"bc\""},
        {"right(0)", abc.right(0), "\"\""},
        {"right(-1)", abc.right(-1), "<null>"},
        {"null.mid", kNull.mid(0, 1), "<null>"},
        {"null.left", kNull.left(1), "<null>"},
        {"null.right", kNull.right(0), "<null>"},
        {"empty.mid(0,0)", GuiString("").mid(0, 0), "\"\""},
    };
    for (const Case& c : cases) EXPECT_EQ(show(c.result), c.expected) << c.what;
}

// Positions count from 0 and the search begins at start, so "bc" in "abcabc" from 2 skips the
// match at 1 and gives 4. An empty text is found at start itself as long as start is not past the
// end. A null on either side is never found.
TEST(GuiStringTest, Find)
{
    const GuiString text("a,b,c");
    struct Case { GuiString source; GuiString other; int start; int expected; };
    const Case cases[] = {
        {GuiString("a.b.c"), GuiString("."), 2, 3},
        {GuiString("a.b.c"), GuiString("."), 0, 1},
        {GuiString("abc"), GuiString(""), 1, 1},
        {GuiString("abc"), GuiString(""), 3, 3},
        {GuiString("abc"), GuiString(""), 4, -1},
        {GuiString("abc"), GuiString("abcd"), 0, -1},
        {GuiString("abcabc"), GuiString("ca"), 0, 2},
        {GuiString("abcabc"), GuiString("bc"), 2, 4},
        {GuiString("abc"), GuiString("x"), 0, -1},
        {kNull, GuiString("a"), 0, -1},
        {GuiString("abc"), kNull, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.source.find(c.other, c.start), c.expected)
            << show(c.source) << " find " << show(c.other) << " from " << c.start;
    }
}

// Only blanks are removed. Tabs stay, and a tab also stops the trimming, so "\ta\t " loses just
// its last character. A string of nothing but blanks becomes empty, not null.
TEST(GuiStringTest, TrimmedRemovesOnlyBlanksAtTheEnds)
{
    struct Case { GuiString source; const char* expected; };
    const Case cases[] = {
        {GuiString("  a b  "), "\"a b\""},
        {GuiString("\ta\t "), "\"\ta\t\""},
        {GuiString("   "), "\"\""},
        {GuiString(""), "\"\""},
        {GuiString("x"), "\"x\""},
        {kNull, "<null>"},
    };
    for (const Case& c : cases) EXPECT_EQ(show(c.source.trimmed()), c.expected) << show(c.source);
}

TEST(GuiStringTest, UpperMapsBytesAndKeepsNull)
{
    EXPECT_EQ(show(GuiString("c:\\os2\\e.exe 1a").upper()), "\"C:\\OS2\\E.EXE 1A\"");
    EXPECT_TRUE(kNull.upper().isNull());
    EXPECT_EQ(show(GuiString("").upper()), "\"\"");
}

// Null counts as an empty operand, and even null + null gives "". A null is therefore lost once it
// has been through a concatenation.
TEST(GuiStringTest, ConcatIsNeverNull)
{
    struct Case { GuiString a; GuiString b; const char* expected; };
    const Case cases[] = {
        {kNull, kNull, "\"\""},
        {GuiString("ab"), kNull, "\"ab\""},
        {kNull, GuiString("cd"), "\"cd\""},
        {GuiString("ab"), GuiString("cd"), "\"abcd\""},
        {GuiString(""), GuiString(""), "\"\""},
    };
    for (const Case& c : cases) EXPECT_EQ(show(c.a + c.b), c.expected) << show(c.a) << "+" << show(c.b);
    EXPECT_EQ(show(GuiString("C:\\") + "DIR"), "\"C:\\DIR\"");
}

TEST(GuiStringTest, FromInt)
{
    // INT32_MIN is the case to watch: its positive counterpart does not fit in 32 bits, so a
    // conversion that simply negates the value would overflow.
    struct Case { std::int32_t value; const char* expected; };
    const Case cases[] = {
        {-5, "-5"}, {0, "0"}, {42, "42"}, {1000000, "1000000"},
        {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"},
    };
    for (const Case& c : cases) EXPECT_EQ(show(GuiString::fromInt(c.value)), '"' + std::string(c.expected) + '"');
}

// buffer(source, n) gives n writable bytes and a closing NUL, all zero after the copied part. A
// longer source is cut to n bytes, and a null source still gives an empty string rather than a
// null one.
TEST(GuiStringTest, BufferIsZeroFilledRoom)
{
    GuiString room = GuiString::buffer("", 4);
    ASSERT_FALSE(room.isNull());
    EXPECT_EQ(room.length(), 0);
    for (int i = 0; i <= 4; ++i) EXPECT_EQ(room.text()[i], '\0');
    // Fills all four bytes and no more. The fifth stays zero and ends the string, which is why the
    // loop above checks up to and including index 4.
    std::memcpy(room.text(), "abcd", 4);  // a platform call filling it in
    EXPECT_EQ(show(room), "\"abcd\"");

    GuiString prefix = GuiString::buffer("abcdef", 3);
    EXPECT_EQ(show(prefix), "\"abc\"");
    GuiString shortSource = GuiString::buffer("ab", 5);
    EXPECT_EQ(show(shortSource), "\"ab\"");
    for (int i = 2; i <= 5; ++i) EXPECT_EQ(shortSource.text()[i], '\0');
    EXPECT_EQ(show(GuiString::buffer(nullptr, 0)), "\"\"");
}

TEST(GuiStringTest, AdoptCopiesAndFreesTheBlock)
{
    // Six bytes hold "hello" and its NUL. The block comes from malloc and belongs to adopt() after
    // the call, so the test neither frees it nor uses it again.
    char* block = static_cast<char*>(std::malloc(6));
    std::memcpy(block, "hello", 6);
    GuiString adopted = GuiString::adopt(block);  // ASan reports a leak or a double free
    EXPECT_EQ(show(adopted), "\"hello\"");
    EXPECT_TRUE(GuiString::adopt(nullptr).isNull());
}

// Moving leaves the source null, and it can be assigned to again afterwards, as the second move
// shows.
TEST(GuiStringTest, MovedFromStringIsNull)
{
    GuiString source("moved");
    GuiString target(std::move(source));
    EXPECT_EQ(show(target), "\"moved\"");
    EXPECT_TRUE(source.isNull());  // NOLINT: defined state after a move
    source = std::move(target);
    EXPECT_EQ(show(source), "\"moved\"");
}

}  // namespace
