// The fixed text formats of dates, times and durations.
#include "services/datetime/GuiDateNames.h"
#include "services/datetime/GuiDateTimeInternal.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace guidatetime;

// Formats into a heap block sized for the result; on failure reports the
// format's name and gives an empty string.
GuiString Format(const char* name, const char* templ, ...) __attribute__((format(printf, 2, 3)));

// The arguments are walked twice: the first vsnprintf only measures, the second writes. A walk
// uses up its va_list, so measuring works on a copy. The measured length leaves out the
// terminating null, hence the + 1. A negative length, which means a formatting error, leaves block
// null and takes the same exit as a failed malloc.
GuiString Format(const char* name, const char* templ, ...)
{
    va_list args;
    va_start(args, templ);
    va_list measure;
    va_copy(measure, args);
    int needed = std::vsnprintf(nullptr, 0, templ, measure);
    va_end(measure);
    char* block = needed >= 0 ? static_cast<char*>(std::malloc(static_cast<std::size_t>(needed) + 1)) : nullptr;
    if (!block) {
        va_end(args);
        ReportOutOfMemory(name);
        return GuiString();
    }
    std::vsnprintf(block, static_cast<std::size_t>(needed) + 1, templ, args);
    va_end(args);
    // The block is not freed here; it passes to the returned string.
    return GuiString::adopt(block);
}

// Formats print the year's magnitude and leave the era to EraSuffixText: year -44 becomes "0044
// BC".
int AbsoluteYear(int year)
{
    return year < 0 ? -year : year;
}

}  // namespace

// An order other than the two tested gives day, month, year. For 7 March 2024 the results are
// 07/03/24, 03/07/24 (month first) and 24/03/07 (year first). Century and era are dropped, so 1924
// and 2024 print alike.
GuiString GuiDateInOrder(GuiDateTime value, int order)
{
    Fields f = Split(value);
    int year = AbsoluteYear(f.year) % 100;
    int first = f.day;
    int second = f.month;
    int third = year;
    if (order == GuiOrderMonthDayYear) {
        first = f.month;
        second = f.day;
    } else if (order == GuiOrderYearMonthDay) {
        first = year;
        third = f.day;
    }
    return Format("GuiDate", "%02d%s%02d%s%02d", first, kDateSeparator, second, kDateSeparator, third);
}

// The order setting is read on each call, so a change shows in the next date formatted.
GuiString GuiDate(GuiDateTime value)
{
    return GuiDateInOrder(value, GuiDateOrderSetting);
}

GuiString GuiTime(GuiDateTime value)
{
    Fields f = Split(value);
    return Format("GuiTime", "%02d%s%02d", f.hour, kTimeSeparator, f.minute);
}

GuiString GuiLongTime(GuiDateTime value)
{
    Fields f = Split(value);
    return Format("GuiLongTime", "%02d%s%02d%s%02d", f.hour, kTimeSeparator, f.minute, kTimeSeparator, f.second);
}

GuiString GuiMediumTime(GuiDateTime value)
{
    Fields f = Split(value);
    // Maps 0-23 to 12, 1-11, 12, 1-11: hour 0 gives 11 % 12 + 1 = 12, and hour 13 gives 24 % 12 +
    // 1 = 1.
    int hour12 = (f.hour + 11) % 12 + 1;
    return Format("GuiMediumTime", "%d%s%02d%s", hour12, kTimeSeparator, f.minute,
                  MeridianNameText(f.hour < 12 ? 1 : 2));
}

GuiString GuiMediumDateTime(GuiDateTime value)
{
    Fields f = Split(value);
    // The precision in %.3s cuts the month name to three letters, as in "14:05:09 7-Mar-2024".
    return Format("GuiMediumDateTime", "%02d%s%02d%s%02d %d-%.3s-%04d%s", f.hour, kTimeSeparator, f.minute,
                  kTimeSeparator, f.second, f.day, MonthNameText(f.month), AbsoluteYear(f.year),
                  EraSuffixText(f.year));
}

GuiString GuiLongDate(GuiDateTime value)
{
    Fields f = Split(value);
    return Format("CopyString", "%s %s the %d%s, %04d%s", DayNameText(f.weekday), MonthNameText(f.month), f.day,
                  OrdinalSuffixText(f.day), AbsoluteYear(f.year), EraSuffixText(f.year));
}

GuiString GuiMediumDate(GuiDateTime value)
{
    Fields f = Split(value);
    return Format("CopyString", "%d%s %.3s, %04d%s", f.day, OrdinalSuffixText(f.day), MonthNameText(f.month),
                  AbsoluteYear(f.year), EraSuffixText(f.year));
}

GuiString GuiTimeStamp(GuiDateTime value)
{
    Fields f = Split(value);
    // A year outside 0-9999 prints as 0000, which keeps the line at 25 characters, newline
    // included.
    int year = (f.year >= 0 && f.year <= 9999) ? f.year : 0;
    return Format("CopyString", "%.3s %.3s %02d %02d%s%02d%s%02d %04d\n", DayNameText(f.weekday),
                  MonthNameText(f.month), f.day, f.hour, kTimeSeparator, f.minute, kTimeSeparator, f.second, year);
}

namespace {

// Splits a duration rounded to the nearest unit (1/perDay of a day) into
// whole larger units (60 small ones) and the small units left.
GuiString Duration(GuiDateTime duration, double perDay)
{
    double sign = duration < 0 ? -1.0 : 1.0;
    double a = duration * sign;
    // Adding half a unit before the floor rounds to the nearest unit. The sign was taken off
    // first, so negative durations round like positive ones. With perDay 1440, 0.0625 day gives 90
    // units, shown as 1:30.
    double total = std::floor((a + 0.5 / perDay) * perDay);
    double large = std::floor(total / 60.0);
    double small = std::fmod(total, 60.0);
    // Only the larger unit carries the sign. Minus 30 minutes still shows it, because 0 * -1.0 is
    // a negative zero, printed as "-0:30".
    return Format("CopyString", "%.0f%s%02.0f", large * sign, kTimeSeparator, small);
}

}  // namespace

GuiString GuiHoursMinutes(GuiDateTime duration)
{
    // In minutes of a day; hours do not wrap at 24, so a day and a half gives 36:00.
    return Duration(duration, 1440.0);
}

GuiString GuiMinutesSeconds(GuiDateTime duration)
{
    // In seconds of a day; minutes do not wrap at 60, so an hour and a half gives 90:00.
    return Duration(duration, 86400.0);
}

GuiString GuiSecondsText(GuiDateTime duration)
{
    return Format("CopyString", "%f", duration * 86400.0);
}
