// The date and time text parser, with the clock fixed at 15 June 1995 14:20:05.
#include "services/datetime/GuiDateParser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <thread>

namespace {

// Handed to the parser explicitly, so the expected readings do not depend on the host clock.
const GuiDateTime kNow = GuiMakeDateTime(1995, 6, 15, 14, 20, 5, 0);

struct Parsed {
    LONG status;
    GuiDateTime value;
};

Parsed Parse(const char* text, GuiDateTime now = kNow)
{
    // The value starts at -1.0, so a parse that stored nothing would not pass for a real reading.
    Parsed p {-1, -1.0};
    p.status = A2dParse(text, &p.value, nullptr, 0, now);
    return p;
}

// Turns a value into text so that tables can be compared by eye and without floating-point
// tolerance. The year has no fixed width and keeps its sign: 44 BC gives "-44-01-01", 5 AD gives
// "5-01-01".
std::string Show(GuiDateTime v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d", GuiYear(v), GuiMonth(v), GuiDay(v), GuiHour(v),
                  GuiMinute(v), GuiSecond(v));
    return text;
}

// One input with its expected reading in the layout of Show and its expected status. The thread
// test uses it too.
struct Case {
    const char* text;
    const char* expected;
    LONG status;
};

// The day comes before the month, so "10/4/95" is 10 April. What the text leaves out is filled in:
// a time alone falls on 15 June, a date alone is at midnight, and a month or year without a day
// takes the 1st. Short words match by prefix: "M" is March, "No" is November. In "31/2/95" the
// 31st of February does not exist, so 31 becomes the year, 2 the day, June comes from the clock
// and 95 is left over, hence A2D_PARTIAL. Text with nothing usable gives today at midnight with
// A2D_OK.
TEST(DateParserReadings, TypedDatesAndTimes)
{
    const Case cases[] = {
        {"10/4/95", "1995-04-10 00:00:00", A2D_OK},
        {"4/10/95", "1995-10-04 00:00:00", A2D_OK},
        {"April 10, 1995", "1995-04-10 00:00:00", A2D_OK},
        {"10th April 1995", "1995-04-10 00:00:00", A2D_OK},
        {"1:30 pm", "1995-06-15 13:30:00", A2D_OK},
        {"1:30pm", "1995-06-15 13:30:00", A2D_OK},
        {"12:15 am", "1995-06-15 00:15:00", A2D_OK},
        {"12:15 pm", "1995-06-15 12:15:00", A2D_OK},
        {"Today", "1995-06-15 00:00:00", A2D_OK},
        {"today", "1995-06-15 00:00:00", A2D_OK},
        {"To", "1995-06-15 00:00:00", A2D_OK},
        {"Now", "1995-06-15 14:20:05", A2D_OK},
        {".", "1995-06-15 14:20:05", A2D_OK},
        {"Noon", "1995-06-15 12:00:00", A2D_OK},
        {"Midnight", "1995-06-15 00:00:00", A2D_OK},
        {"1995", "1995-01-01 00:00:00", A2D_OK},
        {"March", "1995-03-01 00:00:00", A2D_OK},
        {"M", "1995-03-01 00:00:00", A2D_OK},
        {"ja", "1995-01-01 00:00:00", A2D_OK},
        {"No", "1995-11-01 00:00:00", A2D_OK},
        {"12", "1995-06-12 00:00:00", A2D_OK},
        {"44 BC", "-44-01-01 00:00:00", A2D_OK},
        {"10th April 1995 BC", "-1995-04-10 00:00:00", A2D_OK},
        {"1066 AD", "1066-01-01 00:00:00", A2D_OK},
        {"5 AD", "5-01-01 00:00:00", A2D_OK},
        {"0", "1900-01-01 00:00:00", A2D_OK},
        {"5", "1995-06-05 00:00:00", A2D_OK},
        {"100495", "1995-04-10 00:00:00", A2D_OK},
        {"143005", "1995-06-15 14:30:05", A2D_OK},
        {"", "1995-06-15 00:00:00", A2D_OK},
        {"xyz", "1995-06-15 00:00:00", A2D_OK},
        {"   ", "1995-06-15 00:00:00", A2D_OK},
        {"31/2/95", "1931-06-02 00:00:00", A2D_PARTIAL},
        {"29/2/96", "1996-02-29 00:00:00", A2D_OK},
        {"13:45:30", "1995-06-15 13:45:30", A2D_OK},
        {"10/4/95 13:45", "1995-04-10 13:45:00", A2D_OK},
        {"Now 13:45", "1995-06-15 13:45:05", A2D_OK},
        {"Today 9:05", "1995-06-15 09:05:00", A2D_OK},
        {"Noon 10/4/95", "1995-04-10 12:00:00", A2D_OK},
        {"Dec 25", "1995-12-25 00:00:00", A2D_OK},
        {"25 December 2000", "2000-12-25 00:00:00", A2D_OK},
        {"1/95", "1995-01-01 00:00:00", A2D_OK},
        {"  ,,10/4/95", "1995-04-10 00:00:00", A2D_OK},
        {"99999999", "1995-06-15 00:00:00", A2D_OK},
        {"123456789012345678901234567890", "1995-06-15 00:00:00", A2D_OK},
    };
    for (const Case& c : cases) {
        Parsed p = Parse(c.text);
        // The input is printed on failure, since all cases share these two checks.
        EXPECT_EQ(Show(p.value), c.expected) << '"' << c.text << '"';
        EXPECT_EQ(p.status, c.status) << '"' << c.text << '"';
    }
}

TEST(DateParserReadings, TwoDigitYearsTakeTheCurrentCentury)
{
    // The century comes from the clock passed in: in 2024, 95 becomes 2000 + 95 = 2095, while a
    // four-digit year is kept. The clock stands in a February of 29 days, so "30" cannot be a day
    // of the current month.
    const GuiDateTime in2024 = GuiMakeDateTime(2024, 2, 29, 8, 0, 0, 0);
    EXPECT_EQ(Show(Parse("1/3/95", in2024).value), "2095-03-01 00:00:00");
    EXPECT_EQ(Show(Parse("1/3/1995", in2024).value), "1995-03-01 00:00:00");
    // The default day of a month-and-year text is the first.
    EXPECT_EQ(Show(Parse("Feb 2023", in2024).value), "2023-02-01 00:00:00");
    // A day alone takes the current month; 31 does not exist in February.
    Parsed thirty = Parse("30", in2024);
    EXPECT_EQ(Show(thirty.value), "2030-01-01 00:00:00");  // read as the year 30
    EXPECT_EQ(thirty.status, A2D_OK);
}

TEST(DateParserReadings, TextThatFitsNoDateStillGivesAReading)
{
    // 25 o'clock and minute 61 are no time; the first reading is returned.
    Parsed hour = Parse("25:10");
    // The status alone is pinned here; the value of such a reading is left open.
    EXPECT_EQ(hour.status, A2D_OK);
    Parsed minute = Parse("10:61");
    EXPECT_EQ(minute.status, A2D_OK);
    // Only the day is taken from a date with a field twice over.
    Parsed twice = Parse("March April 1995");
    EXPECT_EQ(twice.status, A2D_PARTIAL);
    // March and 1995 are used, April is left over, and the missing day becomes the 1st.
    EXPECT_EQ(Show(twice.value), "1995-03-01 00:00:00");
}

TEST(DateParserReadings, MessageBufferIsOnlyCleared)
{
    char message[8] = "garbage";
    GuiDateTime value = -1;
    EXPECT_EQ(A2dParse("10/4/95", &value, message, sizeof message, kNow), A2D_OK);
    EXPECT_EQ(message[0], '\0');
    // The rest of the old text survives: the parser ends the message by writing a zero into the
    // first byte and does not wipe the buffer.
    EXPECT_EQ(message[1], 'a');
    char untouched[4] = "abc";
    // With a size of 0 not even the first byte may be written. A null text is read like an empty
    // one, as the date below shows.
    EXPECT_EQ(A2dParse(nullptr, &value, untouched, 0, kNow), A2D_OK);
    EXPECT_EQ(std::string(untouched), "abc");
    EXPECT_EQ(Show(value), "1995-06-15 00:00:00");
}

TEST(DateParserReadings, GuiParseDateKeepsTheStatus)
{
    GuiDateTime value = GuiParseDate(GuiString("31/2/95"));
    // The status is kept from the latest GuiParseDate call, so it has to be read before the next
    // one; the good parse below replaces the partial result.
    EXPECT_EQ(GuiParseStatus(), A2D_PARTIAL);
    value = GuiParseDate(GuiString("10/4/95"));
    EXPECT_EQ(GuiParseStatus(), A2D_OK);
    // GuiParseDate takes no clock argument, so the century is worked out from the real one: for
    // 2024 it is 2024 - 24 + 95 = 2095.
    EXPECT_EQ(value, GuiMakeDate(GuiYear(GuiNow()) - GuiYear(GuiNow()) % 100 + 95, 4, 10));
    // No text is read like "": today at midnight.
    value = GuiParseDate(GuiString());
    EXPECT_EQ(GuiParseStatus(), A2D_OK);
    // A whole number means midnight, as the fraction of a value is the time of day. Midnight of
    // today is less than one day behind now.
    EXPECT_EQ(value, std::floor(value));
    EXPECT_NEAR(value, GuiNow(), 1.0);
}

TEST(DateParserReadings, ParsesOnSeveralThreadsDoNotMix)
{
    const Case cases[] = {
        {"10/4/95", "1995-04-10 00:00:00", A2D_OK},
        {"1:30 pm", "1995-06-15 13:30:00", A2D_OK},
        {"31/2/95", "1931-06-02 00:00:00", A2D_PARTIAL},
        {"Now", "1995-06-15 14:20:05", A2D_OK},
    };
    // Each thread writes just its own element, so the flags need no lock. They are read after all
    // threads are joined.
    bool wrong[4] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                Parsed p = Parse(cases[t].text);
                if (Show(p.value) != cases[t].expected || p.status != cases[t].status) wrong[t] = true;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < 4; ++t) EXPECT_FALSE(wrong[t]) << cases[t].text;
}

// ---- The steps ------------------------------------------------------------

struct ContextDeleter {
    // The context comes from A2dBuildContext and has to go back through A2dFreeContext, not
    // through delete.
    void operator()(A2dContext* c) const { A2dFreeContext(c); }
};
using ContextPtr = std::unique_ptr<A2dContext, ContextDeleter>;

// Runs the first steps in the order they need: build, chop, classify. The caller gets a context
// whose tokens have their possible roles but no chosen one, and owns it.
ContextPtr Classified(const char* text)
{
    A2dContext* raw = nullptr;
    // EXPECT is used because ASSERT returns without a value and would not compile in this
    // function.
    EXPECT_EQ(A2dBuildContext(&raw, kNow), A2D_OK);
    // Takes ownership at once, so a failed check further down cannot leak the context.
    ContextPtr c(raw);
    EXPECT_EQ(A2dChop(c.get(), text), A2D_OK);
    EXPECT_EQ(A2dClassify(c.get()), A2D_OK);
    return c;
}

TEST(DateParserSteps, ChopCutsRunsAndDropsLeadingOthers)
{
    // Digits, letters and blanks each form runs, so "30pm" is cut in two. Punctuation before the
    // first token is dropped, and the double dash in "--10--4" leaves a single "-". Leading
    // blanks, in contrast, are kept as a token.
    struct ChopCase { const char* text; std::vector<std::string> tokens; };
    const ChopCase cases[] = {
        {"10/4/95", {"10", "/", "4", "/", "95"}},
        {"April 10, 1995", {"April", " ", "10", ",", " ", "1995"}},
        {"--10--4", {"10", "-", "4"}},
        {"1:30pm", {"1", ":", "30", "pm"}},
        {"a.b", {"a", ".", "b"}},
        {" \t\n x", {" \t\n ", "x"}},
        {"", {}},
        {"!!!", {}},
    };
    for (const ChopCase& c : cases) {
        ContextPtr ctx = Classified(c.text);
        EXPECT_EQ(ctx->texts, c.tokens) << '"' << c.text << '"';
    }
}

TEST(DateParserSteps, ClassesAndRoles)
{
    // The roles form a bit mask: 128 day, 64 month, 32 year, 16 hour, 8 minute, 4 second. A lone
    // "7" gets 0xE0 = 128 + 64 + 32, a number before "pm" 0x1C = 16 + 8 + 4. With a time in the
    // text, 60 fits a year or a second (36), while 45 also fits a minute (44). The masks joined
    // for "4/95" come to 0x60, month or year. A month name has its month number as class;
    // separators and markers have no role.
    struct Token { LONG cls; LONG roles; };
    struct ClassCase { const char* text; std::vector<Token> tokens; };
    const ClassCase cases[] = {
        // A date alone: at most three counted tokens, no time flag.
        {"7", {{A2D_NUMBER, 0xE0}}},
        {"7 8 9 10", {{A2D_NUMBER, 252}, {A2D_BLANK, 0}, {A2D_NUMBER, 252}, {A2D_BLANK, 0}, {A2D_NUMBER, 252},
                      {A2D_BLANK, 0}, {A2D_NUMBER, 252}}},
        {"0", {{A2D_NUMBER, 32}}},
        {"60 1:", {{A2D_NUMBER, 36}, {A2D_BLANK, 0}, {A2D_NUMBER, 16}, {A2D_TIME_SEPARATOR, 0}}},
        {"45 1:", {{A2D_NUMBER, 44}, {A2D_BLANK, 0}, {A2D_NUMBER, 16}, {A2D_TIME_SEPARATOR, 0}}},
        {"123456", {{A2D_NUMBER, 3}}},
        {"1234567", {{A2D_UNKNOWN, 0}}},
        {"4/95", {{A2D_NUMBER, 0x60 & 0xE2 & 252}, {A2D_DATE_SEPARATOR, 0}, {A2D_NUMBER, 32}}},
        {"1:2:3:4", {{A2D_NUMBER, 16}, {A2D_TIME_SEPARATOR, 0}, {A2D_NUMBER, 8}, {A2D_TIME_SEPARATOR, 0},
                     {A2D_NUMBER, 4}, {A2D_TIME_SEPARATOR, 0}, {A2D_NUMBER, 4}}},
        {"10 pm", {{A2D_NUMBER, 0x1C}, {A2D_BLANK, 0}, {A2D_PM, 0}}},
        {"3rd", {{A2D_NUMBER, 128}, {A2D_SUFFIX, 0}}},
        {"95 BC", {{A2D_NUMBER, 32}, {A2D_BLANK, 0}, {A2D_BC, 0}}},
        {"Noon", {{A2D_NOON, 16}}},
        {"Sep", {{9, 64}}},
        {"T", {{A2D_SUFFIX, 0}}},
        {"Mi", {{A2D_MIDNIGHT, 16}}},
        {"b", {{A2D_BC, 0}}},
        {"x", {{A2D_UNKNOWN, 0}}},
    };
    for (const ClassCase& c : cases) {
        ContextPtr ctx = Classified(c.text);
        // Must stop on a mismatch, because the loop below indexes both lists by the same count.
        ASSERT_EQ(ctx->tokens.size(), c.tokens.size()) << '"' << c.text << '"';
        for (std::size_t i = 0; i < c.tokens.size(); ++i) {
            EXPECT_EQ(ctx->tokens[i].tokenClass, c.tokens[i].cls) << '"' << c.text << "\" token " << i;
            EXPECT_EQ(ctx->tokens[i].roles, c.tokens[i].roles) << '"' << c.text << "\" token " << i;
        }
    }
}

TEST(DateParserSteps, EnumerationIsAnOdometer)
{
    ContextPtr ctx = Classified("4/95 3rd");  // roles 0x60, 0x20, 0x80
    // Sets the enumeration back to its start; each A2dNextAssignment then moves to the next
    // combination until none is left.
    A2dClearAssignment(ctx.get());
    std::vector<std::vector<LONG>> seen;
    while (A2dNextAssignment(ctx.get())) {
        std::vector<LONG> reading;
        for (const A2dToken& t : ctx->tokens) {
            // Separators, blanks and suffixes have no role to choose and are left out of the
            // reading.
            if (t.roles) reading.push_back(t.chosen);
        }
        seen.push_back(reading);
    }
    // The 4 has two roles and the others one each, so there are 2 * 1 * 1 = 2 readings. The higher
    // bit comes first: month (64) before year (32).
    const std::vector<std::vector<LONG>> expected = {{64, 32, 128}, {32, 32, 128}};
    EXPECT_EQ(seen, expected);
    // Asking again after the end gives false once more instead of starting over.
    EXPECT_FALSE(A2dNextAssignment(ctx.get()));

    ContextPtr none = Classified("xyz");
    A2dClearAssignment(none.get());
    EXPECT_FALSE(A2dNextAssignment(none.get()));
}

// The solver prunes and remembers; it must pick the reading the plain
// enumeration picks first, in both passes.
Parsed BruteForce(const char* text)
{
    ContextPtr ctx = Classified(text);
    GuiDateTime value = 0;
    // The first pass accepts consistent readings alone, the second takes any. The first one that
    // builds a value wins, and the pass decides between A2D_OK and A2D_PARTIAL.
    for (bool consistentOnly : {true, false}) {
        A2dClearAssignment(ctx.get());
        while (A2dNextAssignment(ctx.get())) {
            // Has to follow each step of the enumeration, because A2dBuildValue works from what
            // was assigned. Its result is needed even when the second pass ignores it.
            bool consistent = A2dAssign(ctx.get());
            if (consistentOnly && !consistent) continue;
            if (A2dBuildValue(ctx.get(), &value)) return {consistentOnly ? A2D_OK : A2D_PARTIAL, value};
        }
    }
    // No reading gave a value, so the first one is built regardless and reported as A2D_OK. For
    // text without any role A2dNextAssignment has nothing to choose, and the value comes from the
    // cleared state.
    A2dClearAssignment(ctx.get());
    A2dNextAssignment(ctx.get());
    A2dAssign(ctx.get());
    A2dBuildValue(ctx.get(), &value);
    return {A2D_OK, value};
}

TEST(DateParserSteps, SolverAgreesWithThePlainEnumeration)
{
    // Many of the numbers sit at the edges of a field, such as 12 and 13 for months or 31 for
    // days. The six-digit ones can be a packed date or time.
    const char* pieces[] = {"1", "2", "12", "13", "24", "31", "45", "60", "95", "1995", "0", "100495", "143005",
                            "/", ":", " ", "pm", "am", "th", "BC", "Feb", "Noon", "Today", "Now", ","};
    // The fixed seed repeats the same texts on each run with the same library, so a failure can be
    // reproduced.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> count(1, 7);
    // The upper bound of this distribution is inclusive, hence the - 1.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(pieces)) - 1);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        // Pieces are joined without blanks, so "1" and "2" can merge into the number 12 and form
        // tokens that are not in the list.
        for (int n = count(random); n > 0; --n) text += pieces[pick(random)];
        Parsed fast = Parse(text.c_str());
        Parsed plain = BruteForce(text.c_str());
        ASSERT_EQ(fast.status, plain.status) << '"' << text << '"';
        // Compared exactly: both sides should build the same reading, so no rounding difference is
        // allowed for.
        ASSERT_EQ(fast.value, plain.value) << '"' << text << '"';
    }
}

TEST(DateParserSteps, LongTextsStayBounded)
{
    // Forty numbers of six roles each would be 6^40 readings one by one.
    std::string text;
    // Gives "1 2 3 ... 12 1 2 ...", each number small enough for any of the six roles. A solver
    // that tried all combinations would never finish, so returning at all is part of the test.
    for (int i = 0; i < 40; ++i) text += std::to_string(i % 12 + 1) + " ";
    Parsed p = Parse(text.c_str());
    // Six fields cannot take forty numbers, so some are left over in any reading.
    EXPECT_EQ(p.status, A2D_PARTIAL);
    EXPECT_EQ(Show(p.value), "1995-06-01 00:00:00");  // the first number as the day
}

}  // namespace
