/*
 * Pins down how JSON text is read and written: parse() turns text into a Value or an error
 * message, and dump(), quote() and numberTo() turn data back into text. Tables of input and
 * expected result drive the larger tests, with the input streamed into the failure message so that
 * a broken row can be told from its neighbours. Separate tests cover the nesting limit, objects
 * built by hand, conversion to 64-bit integers and numbers that JSON cannot express.
 */
#include <gtest/gtest.h>

#include "display/AutomationJson.h"

using pm::json::Value;

namespace {

struct RoundTrip {
    const char* input;
    const char* written;  // what dump() gives back
};

TEST(AutomationJson, ParsesAndWritesBack)
{
    const RoundTrip cases[] = {
        {R"({"op":"windows"})", R"({"op":"windows"})"},
        {" \t\r\n{ \"a\" : [ 1 , 2.5 , -3 , true , false , null ] } \n", R"({"a":[1,2.5,-3,true,false,null]})"},
        {R"({})", R"({})"},
        {R"([])", R"([])"},
        {R"("x")", R"("x")"},
        {R"(0)", R"(0)"},
        {R"(-0.5e2)", R"(-50)"},
        {R"(1E3)", R"(1000)"},
        {R"(123456789012)", R"(123456789012)"},
        {R"(0.1)", R"(0.1)"},
        {R"("a\"b\\c\/d\b\f\n\r\t")", R"("a\"b\\c/d\b\f\n\r\t")"},
        {R"("\u00e9\u20AC")", "\"\xC3\xA9\xE2\x82\xAC\""},
        {R"("\ud83d\ude00")", "\"\xF0\x9F\x98\x80\""},
        {"\"\xE6\x97\xA5\xE6\x9C\xAC\"", "\"\xE6\x97\xA5\xE6\x9C\xAC\""},
        {R"("\u0001")", R"("\u0001")"},
        {R"({"a":1,"a":2})", R"({"a":1,"a":2})"},
        {R"({"k":{"n":[{"deep":[]}]}})", R"({"k":{"n":[{"deep":[]}]}})"},
    };
    for (const RoundTrip& c : cases) {
        Value v;
        std::string error;
        // Ends the test on failure, since v would hold nothing worth comparing.
        ASSERT_TRUE(pm::json::parse(c.input, v, error)) << c.input << ": " << error;
        EXPECT_EQ(v.dump(), c.written) << c.input;
    }
}

struct Bad {
    const char* input;
    const char* reason;  // start of the error text
};

TEST(AutomationJson, RejectsMalformedTextWithAReason)
{
    const Bad cases[] = {
        {"", "unexpected end"},
        {"   ", "unexpected end"},
        {"{", "expected a member name"},
        {R"({"a")", "expected ':'"},
        {R"({"a":)", "unexpected end"},
        {R"({"a":1)", "unexpected end"},
        {R"({"a":1,})", "expected a member name"},
        {R"({"a":1 "b":2})", "expected ',' or '}'"},
        {R"([1 2])", "expected ',' or ']'"},
        {R"([1,])", "unexpected character"},
        {R"({a:1})", "expected a member name"},
        {R"("abc)", "unterminated string"},
        {"\"a\nb\"", "control character in string"},
        {R"("\x")", "bad escape"},
        {R"("\u12zz")", "bad \\u escape"},
        {R"("\u12")", "short \\u escape"},
        {R"("\ud800")", "lone high surrogate"},
        {R"("\ud800\u0041")", "lone high surrogate"},
        {R"("\udc00")", "lone low surrogate"},
        {"\"\xFF\"", "invalid UTF-8"},
        {"\"\xC0\xAF\"", "invalid UTF-8"},          // overlong '/'
        {"\"\xED\xA0\x80\"", "invalid UTF-8"},      // encoded surrogate
        {"\"\xE2\x82\"", "invalid UTF-8"},          // cut short
        {"01", "trailing characters"},
        {"1.", "bad number"},
        {"-", "bad number"},
        {"1e", "bad number"},
        {"+1", "unexpected character"},
        {"1e999", "number out of range"},
        {"tru", "unknown word"},
        {"nul", "unknown word"},
        {"{} {}", "trailing characters"},
        {"{}\x01", "trailing characters"},
    };
    for (const Bad& c : cases) {
        Value v = Value("untouched");
        std::string error;
        EXPECT_FALSE(pm::json::parse(c.input, v, error)) << c.input;
        // rfind() with position 0 can match only at the very start, so this is a prefix test; the
        // offset that follows is left open.
        EXPECT_EQ(error.rfind(c.reason, 0), 0u) << c.input << " gave: " << error;
        EXPECT_NE(error.find(" at offset "), std::string::npos) << error;
        EXPECT_EQ(v.asString(), "untouched") << "a failed parse must leave the output alone";
    }
}

TEST(AutomationJson, LimitsNesting)
{
    // One hundred arrays inside each other exceed the default limit. Passing 100 as the last
    // argument admits the same text, so the limit counts the deepest level allowed.
    std::string deep(100, '[');
    deep += std::string(100, ']');
    Value v;
    std::string error;
    EXPECT_FALSE(pm::json::parse(deep, v, error));
    EXPECT_EQ(error.rfind("nested too deeply", 0), 0u) << error;
    EXPECT_TRUE(pm::json::parse(deep, v, error, 100)) << error;

    // Deep enough to overflow the stack without the limit.
    std::string hostile(200000, '[');
    // These brackets are never closed, so the text is malformed at any limit; what matters is that
    // parse() returns at all.
    EXPECT_FALSE(pm::json::parse(hostile, v, error));
}

TEST(AutomationJson, QuoteKeepsLinesValidWhateverTheBytes)
{
    struct Case {
        // A std::string with an explicit length, because one case has a NUL in the middle that
        // would cut a C string short.
        std::string text;
        const char* quoted;
    };
    // Bytes that are not UTF-8 turn into U+FFFD, written EF BF BD: one for the lone \xFF and one
    // for the \xC3 that lacks its second byte. Quoting such text therefore loses the original
    // bytes but still gives a line that parses.
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"C:\\OS2\\\"x\"", R"("C:\\OS2\\\"x\"")"},
        {"line\nbreak\x7F", R"("line\nbreak\u007f")"},
        {std::string("nul\0in", 6), R"("nul\u0000in")"},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
        {"bad\xFFname\xC3", "\"bad\xEF\xBF\xBDname\xEF\xBF\xBD\""},
    };
    for (const Case& c : cases) {
        std::string q = pm::json::quote(c.text);
        EXPECT_EQ(q, c.quoted);
        Value back;
        std::string error;
        EXPECT_TRUE(pm::json::parse(q, back, error)) << q << ": " << error;
    }
}

TEST(AutomationJson, BuildsObjectsInOrderAndFindsMembers)
{
    Value o = Value::object();
    o.set("ok", true);
    o.set("hwnd", 0x7f0012345678ul);
    // Setting a name again replaces the value in its old place, so ok stays first in the output
    // and appears once.
    o.set("ok", false);
    // set() hands back the stored member, so the pushes below land inside o.
    Value& list = o.set("list", Value::array());
    list.push("a");
    list.push(Value());
    EXPECT_EQ(o.dump(), R"({"ok":false,"hwnd":139638282147448,"list":["a",null]})");
    ASSERT_NE(o.find("hwnd"), nullptr);
    uint64_t hwnd = 0;
    EXPECT_TRUE(pm::json::asUnsigned(*o.find("hwnd"), hwnd));
    EXPECT_EQ(hwnd, 0x7f0012345678u);
    EXPECT_EQ(o.find("missing"), nullptr);

    // Of a repeated name in a request, the last counts.
    Value request;
    std::string error;
    ASSERT_TRUE(pm::json::parse(R"({"op":"click","op":"key"})", request, error));
    EXPECT_EQ(request.find("op")->asString(), "key");
}

TEST(AutomationJson, IntegerConversionsRefuseWhatDoesNotFit)
{
    struct Case {
        const char* text;
        bool isUnsigned;
        bool isInteger;
    };
    // -1 fits only the signed type; 1.5 and 1e30 fit neither. The string "7" is not converted,
    // even though it holds digits.
    const Case cases[] = {
        {"0", true, true},   {"42", true, true},     {"-1", false, true}, {"1.5", false, false},
        {"1e30", false, false}, {"\"7\"", false, false}, {"true", false, false}, {"null", false, false},
    };
    for (const Case& c : cases) {
        Value v;
        std::string error;
        ASSERT_TRUE(pm::json::parse(c.text, v, error));
        uint64_t u;
        int64_t i;
        EXPECT_EQ(pm::json::asUnsigned(v, u), c.isUnsigned) << c.text;
        EXPECT_EQ(pm::json::asInteger(v, i), c.isInteger) << c.text;
    }
}

TEST(AutomationJson, WritesNonFiniteNumbersAsNull)
{
    std::string out;
    // Infinity minus infinity gives NaN, for which JSON has no notation.
    pm::json::numberTo(out, 1.0 / 0.0 - 1.0 / 0.0);
    EXPECT_EQ(out, "null");
}

}  // namespace
