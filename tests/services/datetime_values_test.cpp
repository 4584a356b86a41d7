// Calendar arithmetic, fields and construction of GuiDateTime values.
#include "services/datetime/GuiDateTime.h"

#include "dosproc.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Day numbers count from 1900-12-31 as 0. For 2000-01-01 that is 99 years of 365 days, 24 leap
// days and one more day: 36135 + 24 + 1 = 36160.
struct DateCase {
    int year, month, day;
    double dayNumber;
};

TEST(DateTimeValues, DayNumbersOfKnownDates)
{
    const DateCase cases[] = {
        {1901, 1, 1, 1.0},
        {1900, 12, 31, 0.0},
        {2000, 1, 1, 36160.0},
        {1995, 4, 10, 34433.0},
        {1900, 3, 1, -305.0},      // 1900 is no leap year in the Gregorian calendar
        {1752, 9, 14, -54163.0},   // first Gregorian day
        {1752, 9, 2, -54164.0},    // last Julian day, directly before it
        {1, 1, 1, -693961.0},
        {-1, 12, 31, -693962.0},   // 1 BC, the day before 1 AD
        {0, 0, 0, -694358.0},      // what pure times are built on
        {2100, 3, 1, 72744.0},
    };
    for (const DateCase& c : cases) {
        // Exact comparison is fine, since whole numbers of this size have no rounding error in a
        // double.
        EXPECT_EQ(GuiMakeDate(c.year, c.month, c.day), c.dayNumber) << c.year << "-" << c.month << "-" << c.day;
    }
}

TEST(DateTimeValues, SplittingGivesBackTheFields)
{
    // Weekdays run from 0 for Sunday: 2000-01-02 gives 0 and 1995-04-10, a Monday, gives 1. They
    // run on across the calendar switch, from 3 on 1752-09-02 to 4 on 1752-09-14.
    struct Case { int year, month, day, hour, minute, second, ms, weekday; };
    const Case cases[] = {
        {1995, 4, 10, 13, 5, 9, 0, 1},
        {2000, 1, 2, 0, 0, 0, 0, 0},
        {2000, 2, 29, 23, 59, 59, 999, 2},
        {1900, 2, 28, 12, 0, 0, 0, 3},
        {1752, 9, 2, 6, 0, 0, 0, 3},
        {1752, 9, 14, 6, 0, 0, 0, 4},
        {1700, 2, 29, 0, 0, 0, 0, 4},   // a Julian leap day
        {-44, 3, 15, 10, 30, 0, 0, 3},
        {-1, 12, 31, 0, 0, 0, 0, 5},
        {1, 1, 1, 0, 0, 0, 0, 6},
        {1970, 1, 1, 0, 0, 0, 1, 4},
        {2038, 1, 19, 3, 14, 8, 0, 2},
        {9999, 12, 31, 23, 59, 59, 0, 5},
    };
    for (const Case& c : cases) {
        GuiDateTime v = GuiMakeDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second, c.ms);
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        EXPECT_EQ(GuiYear(v), c.year);
        EXPECT_EQ(GuiMonth(v), c.month);
        EXPECT_EQ(GuiDay(v), c.day);
        EXPECT_EQ(GuiHour(v), c.hour);
        EXPECT_EQ(GuiMinute(v), c.minute);
        EXPECT_EQ(GuiSecond(v), c.second);
        EXPECT_EQ(GuiMillisecond(v), c.ms);
        EXPECT_EQ(GuiWeekday(v), c.weekday);
    }
}

TEST(DateTimeValues, CalendarSwitchAndEraHaveNoGaps)
{
    // The dates from the 3rd to the 13th do not exist, yet the day numbers on both sides differ by
    // just 1.
    EXPECT_EQ(GuiMakeDate(1752, 9, 14) - GuiMakeDate(1752, 9, 2), 1.0);
    // The year after -1 is 1; no year 0 lies between them.
    EXPECT_EQ(GuiMakeDate(-1, 12, 31) + 1, GuiMakeDate(1, 1, 1));
    EXPECT_EQ(GuiYear(GuiMakeDate(-1, 12, 31)), -1);
    // Every day from 1 BC to 2100 splits back to a date that makes it again.
    for (double d = GuiMakeDate(-1, 1, 1); d <= GuiMakeDate(2100, 12, 31); d += 1.0) {
        int y = GuiYear(d), m = GuiMonth(d), day = GuiDay(d);
        // Stops at the first bad day, since one wrong rule would otherwise report a failure for a
        // great many days.
        ASSERT_EQ(GuiMakeDate(y, m, day), d) << y << "-" << m << "-" << day;
    }
}

TEST(DateTimeValues, TimesAndRounding)
{
    // A time is a fraction of a day, so 12 hours are exactly 0.5, while 1/24 has no exact binary
    // form and needs the tolerant comparison below.
    EXPECT_EQ(GuiMakeTime(12, 0, 0, 0), 0.5);
    EXPECT_DOUBLE_EQ(GuiMakeTime(1, 0, 0, 0), 1.0 / 24);
    EXPECT_DOUBLE_EQ(GuiMakeDateTime(0, 0, 0, 12, 0, 0, 0), -694358 + 0.5);
    // A hair before midnight reads as the next day at 00:00:00.000.
    GuiDateTime almost = 0.99999999999;
    // The value is less than a microsecond short of midnight. Date and time fields must round
    // alike, or this would read as 1900-12-31 at 00:00, a whole day off.
    EXPECT_EQ(GuiYear(almost), 1901);
    EXPECT_EQ(GuiMonth(almost), 1);
    EXPECT_EQ(GuiDay(almost), 1);
    EXPECT_EQ(GuiHour(almost), 0);
    EXPECT_EQ(GuiMinute(almost), 0);
    EXPECT_EQ(GuiSecond(almost), 0);
    EXPECT_EQ(GuiMillisecond(almost), 0);
    EXPECT_EQ(GuiDayOfYear(almost), 1);
    // Milliseconds survive the round trip through a double.
    for (int ms = 0; ms < 1000; ++ms) {
        // Near this date neighbouring doubles lie about 0.6 microseconds apart, so a millisecond
        // can be recovered by rounding, but cutting off could yield ms - 1.
        ASSERT_EQ(GuiMillisecond(GuiMakeDateTime(2024, 6, 30, 23, 59, 59, ms)), ms);
    }
    // Negative values: the fraction is still the time of day.
    GuiDateTime bc = GuiMakeDateTime(-44, 3, 15, 18, 45, 30, 0);
    // The time is added to the negative day number, so 18:45:30 is about 0.78 counted up from the
    // day below. Truncating towards zero would give the wrong day and time.
    EXPECT_LT(bc, 0);
    EXPECT_EQ(GuiHour(bc), 18);
    EXPECT_EQ(GuiMinute(bc), 45);
    EXPECT_EQ(GuiSecond(bc), 30);
}

TEST(DateTimeValues, LaterMomentsAreLarger)
{
    EXPECT_LT(GuiMakeDateTime(1995, 4, 10, 23, 59, 59, 0), GuiMakeDateTime(1995, 4, 11, 0, 0, 0, 0));
    // 23:00 on the last Julian day is -54164 + 0.958, still below -54163 for the first Gregorian
    // day.
    EXPECT_LT(GuiMakeDateTime(1752, 9, 2, 23, 0, 0, 0), GuiMakeDateTime(1752, 9, 14, 0, 0, 0, 0));
    EXPECT_LT(GuiMakeDateTime(-1, 12, 31, 12, 0, 0, 0), GuiMakeDateTime(1, 1, 1, 0, 0, 0, 0));
    // Pure times all carry the same offset, so they compare as times.
    EXPECT_LT(GuiMakeDateTime(0, 0, 0, 9, 59, 0, 0), GuiMakeDateTime(0, 0, 0, 10, 0, 0, 0));
}

TEST(DateTimeValues, DayAndWeekOfYear)
{
    // Week 1 reaches up to the end of the week that starts on the first firstDay. For 2001-03-02,
    // day 61, the first Sunday is day 7, and (61 - 7) / 7 = 7 full weeks give week 8. In March the
    // first Sunday is the 4th, so the 2nd is in week 1 of its month.
    struct Case { int year, month, day, firstDay, dayOfYear, weekOfYear, weekOfMonth; };
    const Case cases[] = {
        {2000, 1, 1, 0, 1, 1, 1},     // Saturday: before the first Sunday, still week 1
        {2000, 1, 2, 0, 2, 1, 1},     // first Sunday
        {2000, 1, 9, 0, 9, 2, 2},
        {2000, 1, 3, 1, 3, 1, 1},     // first Monday with weeks from Monday
        {2000, 1, 10, 1, 10, 2, 2},
        {2000, 12, 31, 0, 366, 53, 5},
        {1999, 12, 31, 0, 365, 52, 4},
        {2001, 3, 2, 0, 61, 8, 1},
    };
    for (const Case& c : cases) {
        // An afternoon hour, so the fraction must not push a date into the next day or week.
        GuiDateTime v = GuiMakeDateTime(c.year, c.month, c.day, 15, 0, 0, 0);
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day << " from " << c.firstDay);
        EXPECT_EQ(GuiDayOfYear(v), c.dayOfYear);
        EXPECT_EQ(GuiWeekOfYear(v, c.firstDay), c.weekOfYear);
        EXPECT_EQ(GuiWeekOfMonth(v, c.firstDay), c.weekOfMonth);
    }
}

TEST(DateTimeValues, FileStamps)
{
    FDATE date {};
    date.day = 10;
    date.month = 4;
    // The packed year counts from 1980.
    date.year = 15;  // 1995
    FTIME time {};
    time.hours = 13;
    time.minutes = 5;
    // Seconds are packed in steps of two, so 4 stands for 8 seconds.
    time.twosecs = 4;
    EXPECT_EQ(GuiMakeDateTime(date, time), GuiMakeDateTime(1995, 4, 10, 13, 5, 8, 0));
    EXPECT_EQ(GuiMakeDate(date), 34433.0);
    FDATE last {};
    last.day = 31;
    last.month = 12;
    // 127 is the most the seven-bit year holds, and 1980 + 127 = 2107.
    last.year = 127;
    EXPECT_EQ(GuiYear(GuiMakeDate(last)), 2107);
}

TEST(DateTimeValues, OnlyDaysOfTheCalendarAreDates)
{
    // A zero year, month or day is no date here, although GuiMakeDate accepts 0, 0, 0 as the base
    // of pure times. Negative years do count as dates.
    struct Case {
        SHORT year, month, day;
        bool isDate;
    } cases[] = {
        {1980, 5, 1, true},   {1980, 1, 1, true},   {2000, 2, 29, true}, {1900, 2, 29, false},
        {1996, 2, 30, false}, {1996, 4, 31, false}, {0, 0, 0, false},    {0, 5, 1, false},
        {1980, 0, 5, false},  {1980, 13, 1, false}, {1980, 1, 0, false}, {-44, 3, 15, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GuiIsDate(c.year, c.month, c.day), c.isDate) << c.year << "-" << c.month << "-" << c.day;
}

TEST(DateTimeValues, NowIsTheClock)
{
    DATETIME before {};
    DosGetDateTime(&before);
    GuiDateTime now = GuiNow();
    // Not an equality, as the year may turn between the two clock reads.
    EXPECT_GE(GuiYear(now), before.year);
    EXPECT_NEAR(now, GuiMakeDateTime(before.year, before.month, before.day, before.hours, before.minutes,
                                     before.seconds, before.hundredths * 10),
                2.0 / 24);  // only off when the hour turns or the zone shifts between the reads
}

TEST(DateTimeValues, DurationConversions)
{
    // 90 minutes are 1.5 / 24 = 0.0625 days; the conversions scale that by 1, 24, 1440 and 86400.
    GuiDateTime ninetyMinutes = GuiMakeTime(1, 30, 0, 0);
    EXPECT_DOUBLE_EQ(GuiInDays(ninetyMinutes), 1.5 / 24);
    EXPECT_DOUBLE_EQ(GuiInHours(ninetyMinutes), 1.5);
    EXPECT_DOUBLE_EQ(GuiInMinutes(ninetyMinutes), 90);
    EXPECT_DOUBLE_EQ(GuiInSeconds(ninetyMinutes), 5400);
}

TEST(DateTimeValues, WildValuesStillSplit)
{
    // Besides NaN and the infinities, these are finite day counts that do not fit in a 32-bit
    // integer.
    const double wild[] = {NAN, INFINITY, -INFINITY, 1e300, -1e300, 4e11, -4e11};
    for (double v : wild) {
        // Only that no undefined conversion happens (UBSan watches it).
        (void)GuiYear(v);
        (void)GuiHour(v);
        (void)GuiDayOfYear(v);
        (void)GuiWeekOfYear(v, 0);
        (void)GuiMillisecond(v);
    }
    // The same year that day number 0 has.
    EXPECT_EQ(GuiYear(NAN), 1900);
}

}  // namespace
