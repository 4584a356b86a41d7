// The named text formats, names and separators.
#include "services/datetime/GuiDateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Makes a null string visible as "<null>", which keeps it apart from an empty one and avoids
// building a std::string from a null pointer.
std::string Text(const GuiString& s)
{
    return s.isNull() ? std::string("<null>") : std::string(s.text());
}

using Formatter = GuiString (*)(GuiDateTime);

// One call of a formatter through a pointer, which lets all formats share one table; the name
// labels a failure.
struct FormatCase {
    const char* name;
    Formatter format;
    GuiDateTime value;
    const char* expected;
};

// The hour is past noon and the minute and second have one digit, so the 12-hour form and the zero
// padding both show in the results.
const GuiDateTime kMonday = GuiMakeDateTime(1995, 4, 10, 13, 5, 9, 0);
// A duration, not a date: 1.5 / 24 = 0.0625 of a day, or 5400 seconds.
const GuiDateTime kNinetyMinutes = GuiMakeTime(1, 30, 0, 0);

TEST(DateTimeFormats, NamedFormats)
{
    // Durations are rounded, not cut: 59.6 seconds give "0:01", and 1.5 hours less 20 seconds are
    // 89.67 minutes, shown as "1:30". Hours do not wrap at 24, and a negative duration has one
    // sign in front. On the 12-hour clock 00:30 is 12:30am. GuiDate shows 44 BC as plain 44, the
    // medium formats add "BC", and the time stamp puts 0000 for a year it cannot show in four
    // digits.
    const FormatCase cases[] = {
        {"GuiDate", GuiDate, kMonday, "10/04/95"},
        {"GuiTime", GuiTime, kMonday, "13:05"},
        {"GuiLongTime", GuiLongTime, kMonday, "13:05:09"},
        {"GuiMediumTime", GuiMediumTime, kMonday, "1:05pm"},
        {"GuiMediumDateTime", GuiMediumDateTime, kMonday, "13:05:09 10-Apr-1995"},
        {"GuiLongDate", GuiLongDate, kMonday, "Monday April the 10th, 1995"},
        {"GuiMediumDate", GuiMediumDate, kMonday, "10th Apr, 1995"},
        {"GuiTimeStamp", GuiTimeStamp, kMonday, "Mon Apr 10 13:05:09 1995\n"},
        {"GuiHoursMinutes", GuiHoursMinutes, kNinetyMinutes, "1:30"},
        {"GuiMinutesSeconds", GuiMinutesSeconds, kNinetyMinutes, "90:00"},
        {"GuiSecondsText", GuiSecondsText, kNinetyMinutes, "5400.000000"},

        {"GuiMediumTime 00:30", GuiMediumTime, GuiMakeTime(0, 30, 0, 0), "12:30am"},
        {"GuiMediumTime 12:30", GuiMediumTime, GuiMakeTime(12, 30, 0, 0), "12:30pm"},
        {"GuiMediumTime 23:59", GuiMediumTime, GuiMakeTime(23, 59, 0, 0), "11:59pm"},
        {"GuiDate 44 BC", GuiDate, GuiMakeDate(-44, 3, 15), "15/03/44"},
        {"GuiDate 2005", GuiDate, GuiMakeDate(2005, 1, 2), "02/01/05"},
        {"GuiLongDate 2nd", GuiLongDate, GuiMakeDate(2001, 3, 2), "Friday March the 2nd, 2001"},
        {"GuiLongDate 23rd", GuiLongDate, GuiMakeDate(2001, 3, 23), "Friday March the 23rd, 2001"},
        {"GuiMediumDate 13th", GuiMediumDate, GuiMakeDate(2001, 3, 13), "13th Mar, 2001"},
        {"GuiMediumDate 1st", GuiMediumDate, GuiMakeDate(2001, 3, 1), "1st Mar, 2001"},
        {"GuiMediumDate BC", GuiMediumDate, GuiMakeDate(-44, 3, 15), "15th Mar, 0044 BC"},
        {"GuiMediumDateTime BC", GuiMediumDateTime, GuiMakeDateTime(-44, 3, 15, 9, 0, 0, 0),
         "09:00:00 15-Mar-0044 BC"},
        {"GuiLongDate year 5", GuiLongDate, GuiMakeDate(5, 7, 4), "Saturday July the 4th, 0005"},
        {"GuiTimeStamp BC year", GuiTimeStamp, GuiMakeDateTime(-44, 3, 15, 9, 0, 0, 0), "Wed Mar 15 09:00:00 0000\n"},
        {"GuiTimeStamp year 10000", GuiTimeStamp, GuiMakeDate(10000, 1, 1), "Sat Jan 01 00:00:00 0000\n"},

        {"GuiHoursMinutes 59.6 s", GuiHoursMinutes, GuiMakeTime(0, 0, 59, 600), "0:01"},
        {"GuiHoursMinutes 1.5 h - 20 s", GuiHoursMinutes, kNinetyMinutes - GuiMakeTime(0, 0, 20, 0), "1:30"},
        {"GuiHoursMinutes -1.5 h", GuiHoursMinutes, -kNinetyMinutes, "-1:30"},
        {"GuiHoursMinutes 25 h", GuiHoursMinutes, GuiMakeTime(25, 0, 0, 0), "25:00"},
        {"GuiMinutesSeconds 89.5 s", GuiMinutesSeconds, GuiMakeTime(0, 0, 89, 500), "1:30"},
        {"GuiMinutesSeconds -61 s", GuiMinutesSeconds, -GuiMakeTime(0, 0, 61, 0), "-1:01"},
        {"GuiSecondsText -1 s", GuiSecondsText, -GuiMakeTime(0, 0, 1, 0), "-1.000000"},
    };
    for (const FormatCase& c : cases) EXPECT_EQ(Text(c.format(c.value)), c.expected) << c.name;
}

TEST(DateTimeFormats, DateOrders)
{
    GuiDateTime v = GuiMakeDate(1995, 4, 10);
    EXPECT_EQ(Text(GuiDateInOrder(v, GuiOrderMonthDayYear)), "04/10/95");
    EXPECT_EQ(Text(GuiDateInOrder(v, GuiOrderDayMonthYear)), "10/04/95");
    EXPECT_EQ(Text(GuiDateInOrder(v, GuiOrderYearMonthDay)), "95/04/10");
    // The plain format has to match the day-month-year order above.
    EXPECT_EQ(Text(GuiDate(v)), "10/04/95");
}

TEST(DateTimeFormats, FormatsAreFixedWidthWhereTheTemplateSaysSo)
{
    // Every minute of a day prints as hh:mm and reads back as that minute.
    for (int minute = 0; minute < 1440; ++minute) {
        // Minute 805, for example, becomes 805 / 60 = 13 and 805 % 60 = 25, printed as "13:25" and
        // read back as 13 * 60 + 25.
        GuiDateTime v = GuiMakeDateTime(2024, 2, 29, minute / 60, minute % 60, 0, 0);
        std::string text = Text(GuiTime(v));
        // Checked first, because substr(3) throws on a text shorter than three characters.
        ASSERT_EQ(text.size(), 5u) << text;
        ASSERT_EQ(std::stoi(text.substr(0, 2)) * 60 + std::stoi(text.substr(3)), minute) << text;
    }
}

TEST(DateTimeFormats, WildValuesPrintWithoutFault)
{
    // None of these can be split into a normal calendar date; even 1e11 days is over 270 million
    // years. The test asks for some text back and leaves its content open.
    const double wild[] = {NAN, INFINITY, -INFINITY, 1e300, -1e300, 1e11};
    const Formatter formats[] = {GuiDate, GuiTime, GuiLongTime, GuiMediumTime, GuiMediumDateTime, GuiLongDate,
                                 GuiMediumDate, GuiTimeStamp, GuiHoursMinutes, GuiMinutesSeconds, GuiSecondsText};
    for (double v : wild) {
        for (Formatter f : formats) EXPECT_FALSE(f(v).isNull());
    }
    // 1e300 days times 86400 is about 8.6e304 seconds, which takes 305 digits before the decimal
    // point. The text must come out whole, not cut to a short buffer.
    EXPECT_GT(GuiSecondsText(1e300).length(), 300);
}

TEST(DateTimeFormats, NamesAndTheirRanges)
{
    // The results are computed while the table is built, so the loop below just compares.
    struct Case { const char* what; GuiString result; const char* expected; };
    // Months count from 1 and days from 0, Sunday. Outside their range both fall back to the first
    // name, while eras, day halves and suffixes give a null string. The day half changes exactly
    // at 12:00: a millisecond earlier is still "am". Year -1 counts as BC and year 1 as AD.
    const Case cases[] = {
        {"month 1", GuiMonthName(1), "January"},
        {"month 12", GuiMonthName(12), "December"},
        {"month 13", GuiMonthName(13), "January"},
        {"month 0", GuiMonthName(0), "January"},
        {"day 0", GuiDayName(0), "Sunday"},
        {"day 6", GuiDayName(6), "Saturday"},
        {"day -1", GuiDayName(-1), "Sunday"},
        {"day 7", GuiDayName(7), "Sunday"},
        {"era 1", GuiEraName(1), "BC"},
        {"era 2", GuiEraName(2), "AD"},
        {"era 3", GuiEraName(3), "<null>"},
        {"half 1", GuiMeridianName(1), "am"},
        {"half 2", GuiMeridianName(2), "pm"},
        {"half 0", GuiMeridianName(0), "<null>"},
        {"suffix 1", GuiSuffixName(1), "st"},
        {"suffix 4", GuiSuffixName(4), "th"},
        {"suffix 5", GuiSuffixName(5), "<null>"},
        {"era of 1 AD", GuiEra(GuiMakeDate(1, 1, 1)), "AD"},
        {"era of 1 BC", GuiEra(GuiMakeDate(-1, 12, 31)), "BC"},
        {"meridian 11:59", GuiMeridian(GuiMakeTime(11, 59, 59, 999)), "am"},
        {"meridian 12:00", GuiMeridian(GuiMakeTime(12, 0, 0, 0)), "pm"},
        {"date separator", GuiDateSeparator(), "/"},
        {"time separator", GuiTimeSeparator(), ":"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(c.result), c.expected) << c.what;
}

TEST(DateTimeFormats, OrdinalSuffixes)
{
    struct Case { LONG number; const char* suffix; };
    // The last digit decides, except that 11, 12 and 13 take "th" where 21, 22 and 23 do not. Zero
    // and negative numbers also take "th".
    const Case cases[] = {
        {1, "st"}, {2, "nd"}, {3, "rd"}, {4, "th"}, {10, "th"}, {11, "th"}, {12, "th"}, {13, "th"}, {19, "th"},
        {20, "th"}, {21, "st"}, {22, "nd"}, {23, "rd"}, {31, "st"}, {101, "st"}, {111, "st"}, {0, "th"}, {-1, "th"},
        {-2, "th"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(GuiOrdinalSuffix(c.number)), c.suffix) << c.number;
}

}  // namespace
