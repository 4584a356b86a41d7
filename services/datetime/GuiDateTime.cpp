// Calendar arithmetic, construction and fields of GuiDateTime values.
#include "services/datetime/GuiDateTimeInternal.h"

#include "dosproc.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace guidatetime {

namespace {

// Day numbers beyond this many days either way are read as the limit, so
// that wild values still split into fields that fit an int.
constexpr double kDayLimit = 5.0e11;
// Last Julian day: 2 September 1752.
constexpr std::int64_t kLastJulianDay = 2361221;

}  // namespace

double Sane(double value)
{
    // NaN needs its own test: both comparisons below are false for it, so it would otherwise reach
    // the integer cast in Split, which is undefined for NaN. Infinities end at the limits.
    if (std::isnan(value)) return 0.0;
    if (value > kDayLimit) return kDayLimit;
    if (value < -kDayLimit) return -kDayLimit;
    return value;
}

double MakeDate(std::int64_t year, std::int64_t month, std::int64_t day)
{
    // BC years are always Julian: the test looks at the year as given.
    bool julian = year * 10000 + month * 100 + day <= 17520902;
    // With no year 0, -1 becomes 0, -2 becomes -1 and so on, giving the formulas an unbroken
    // count; Split reverses this.
    if (year < 0) year += 1;
    std::int64_t jdn;
    if (julian) {
        jdn = 367 * year - 7 * (year + 5001 + (month - 9) / 7) / 4 + 275 * month / 9 + day + 1729777;
    } else {
        // Division truncates toward zero, so a is -1 for January and February and 0 for March to
        // December. Those two months thus count with the previous year and a leap day comes last.
        // 1 January 1901 gives 2415386, hence day 1.
        std::int64_t a = (month - 14) / 12;
        jdn = 1461 * (year + 4800 + a) / 4 + 367 * (month - 2 - 12 * a) / 12 - 3 * ((year + 4900 + a) / 100) / 4 + day
              - 32075;
    }
    return static_cast<double>(jdn - kJulianDayOfZero);
}

double MakeTime(double hour, double minute, double second, double millisecond)
{
    // The arguments are doubles, so nothing is cut off, and no range is enforced: 90 minutes gives
    // 0.0625.
    return (((millisecond / 1000.0 + second) / 60.0 + minute) / 60.0 + hour) / 24.0;
}

Fields Split(GuiDateTime value)
{
    value = Sane(value);
    Fields fields;
    double rounded = value + kHalfMillisecond;
    // floor, not truncation, keeps negative values right: -0.25 is 18:00 on day -1, 30 December
    // 1900.
    auto dayNumber = static_cast<std::int64_t>(std::floor(rounded));
    std::int64_t jdn = dayNumber + kJulianDayOfZero;

    std::int64_t l;
    std::int64_t d;
    if (jdn <= kLastJulianDay) {
        l = jdn + 68607;
        // Days in 400 years: 146100 in the Julian calendar, 146097 in the Gregorian.
        d = 146100;
    } else {
        l = jdn + 68569;
        d = 146097;
    }
    std::int64_t n = 4 * l / d;
    l = l - (d * n + 3) / 4;
    std::int64_t i = 4000 * (l + 1) / 1461001;
    l = l - 1461 * i / 4 + 31;
    std::int64_t j = 80 * l / 2447;
    fields.day = static_cast<int>(l - 2447 * j / 80);
    // j counts months from March, so 11 and 12 are January and February; l is then 1 and moves
    // them into the next year.
    l = j / 11;
    fields.month = static_cast<int>(j + 2 - 12 * l);
    std::int64_t year = 100 * (n - 49) + i + l;
    if (year <= 0) year -= 1;
    fields.year = static_cast<int>(year);
    fields.weekday = static_cast<int>(((dayNumber + kJulianDayOfZero + 1) % 7 + 7) % 7);

    // Within half a millisecond of midnight g reaches 1 or more. The fmod calls wrap the time to
    // 00:00 while dayNumber has already moved on, so date and time agree.
    double g = value - std::floor(value) + kHalfMillisecond;
    fields.hour = static_cast<int>(std::fmod(g * 24.0, 24.0));
    fields.minute = static_cast<int>(std::fmod(g * 1440.0, 60.0));
    fields.second = static_cast<int>(std::fmod(g * 86400.0, 60.0));
    fields.millisecond = static_cast<int>(std::fmod(g * 86400000.0, 1000.0));
    return fields;
}

void ReportOutOfMemory(const char* name)
{
    std::fprintf(stderr, "TMFMT:OutOfMemory:%s\n", name);
}

char* CopyString(const char* text)
{
    // A null text gives null without a report; only a failed allocation is reported.
    if (!text) return nullptr;
    std::size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (!copy) {
        ReportOutOfMemory("CopyString");
        return nullptr;
    }
    std::memcpy(copy, text, size);
    return copy;
}

}  // namespace guidatetime

using namespace guidatetime;

GuiDateTime GuiNow()
{
    DATETIME now {};
    // The failure value 0.0 is also a valid moment, midnight on 31 December 1900.
    if (DosGetDateTime(&now) != NO_ERROR) return 0.0;
    return MakeDate(now.year, now.month, now.day) + MakeTime(now.hours, now.minutes, now.seconds, now.hundredths * 10);
}

GuiDateTime GuiMakeDate(SHORT year, SHORT month, SHORT day)
{
    return MakeDate(year, month, day);
}

bool GuiIsDate(SHORT year, SHORT month, SHORT day)
{
    if (year == 0 || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    // A day that does not exist comes back changed: 29 February 1900 returns as 1 March, and 3
    // September 1752, taken as Gregorian, as 23 August. 29 February 1700 passes, being Julian.
    Fields back = Split(MakeDate(year, month, day));
    return back.year == year && back.month == month && back.day == day;
}

GuiDateTime GuiMakeTime(SHORT hour, SHORT minute, SHORT second, SHORT millisecond)
{
    return MakeTime(hour, minute, second, millisecond);
}

GuiDateTime GuiMakeDateTime(SHORT year, SHORT month, SHORT day, SHORT hour, SHORT minute, SHORT second,
                            SHORT millisecond)
{
    return MakeDate(year, month, day) + MakeTime(hour, minute, second, millisecond);
}

GuiDateTime GuiMakeDate(FDATE date)
{
    // The stamp counts years from 1980, so 15 means 1995.
    return MakeDate(date.year + 1980, date.month, date.day);
}

GuiDateTime GuiMakeTime(FTIME time)
{
    return MakeTime(time.hours, time.minutes, time.twosecs * 2, 0);
}

GuiDateTime GuiMakeDateTime(FDATE date, FTIME time)
{
    return GuiMakeDate(date) + GuiMakeTime(time);
}

// Each getter does a full Split, so all share its rounding. On a duration they give the field, not
// the total: GuiHour of 1.25 is 6.
SHORT GuiYear(GuiDateTime value) { return static_cast<SHORT>(Split(value).year); }
SHORT GuiMonth(GuiDateTime value) { return static_cast<SHORT>(Split(value).month); }
SHORT GuiDay(GuiDateTime value) { return static_cast<SHORT>(Split(value).day); }
SHORT GuiWeekday(GuiDateTime value) { return static_cast<SHORT>(Split(value).weekday); }
SHORT GuiHour(GuiDateTime value) { return static_cast<SHORT>(Split(value).hour); }
SHORT GuiMinute(GuiDateTime value) { return static_cast<SHORT>(Split(value).minute); }
SHORT GuiSecond(GuiDateTime value) { return static_cast<SHORT>(Split(value).second); }
SHORT GuiMillisecond(GuiDateTime value) { return static_cast<SHORT>(Split(value).millisecond); }

namespace {

// Day of the year of an already split value, on the same rounded value the
// fields came from (so a hair before midnight is 1, not 0, on 1 January).
int DayOfYear(GuiDateTime value, const Fields& fields)
{
    double rounded = Sane(value) + kHalfMillisecond;
    // Subtracting day numbers counts days that really occurred, so 14 September 1752 is day 247,
    // right after 2 September at 246.
    return static_cast<int>(std::floor(rounded - MakeDate(fields.year, 1, 1) + 1));
}

// Week number of day d (1-based) whose weekday is w, weeks starting on a.
int WeekOf(int d, int w, int a)
{
    int m = ((d - 1 + a - w) % 7 + 7) % 7;
    // m is how many days precede the first day a. For 10 April 1995, a Monday, with weeks from
    // Sunday, m is 1 and the result is (10 - 1 - 1) / 7 + 1 = 2. Days before that first a give a
    // negative numerator that truncates to 0, so they are in week 1 too.
    return (d - 1 - m) / 7 + 1;
}

}  // namespace

SHORT GuiDayOfYear(GuiDateTime value)
{
    return static_cast<SHORT>(DayOfYear(value, Split(value)));
}

// firstDayOfWeek uses the numbering of GuiWeekday, 0 for Sunday.
SHORT GuiWeekOfYear(GuiDateTime value, SHORT firstDayOfWeek)
{
    Fields fields = Split(value);
    return static_cast<SHORT>(WeekOf(DayOfYear(value, fields), fields.weekday, firstDayOfWeek));
}

SHORT GuiWeekOfMonth(GuiDateTime value, SHORT firstDayOfWeek)
{
    Fields fields = Split(value);
    return static_cast<SHORT>(WeekOf(fields.day, fields.weekday, firstDayOfWeek));
}
