// GuiDateTime: a date, a time of day or a duration as one number of days.
// 1.0 is 1 January 1901 00:00, 0.0 is 31 December 1900; the fraction is the
// time of day. Julian calendar up to 2 September 1752, Gregorian from
// 14 September 1752; there is no year 0 (year -1 is 1 BC).
#ifndef QUILLON_SERVICES_DATETIME_GUIDATETIME_H
#define QUILLON_SERVICES_DATETIME_GUIDATETIME_H

#include "gui/text/GuiString.h"
#include "os2def.h"
#include "dosfile.h"

using GuiDateTime = double;

// ---- Construction ----------------------------------------------------------

GuiDateTime GuiNow();
GuiDateTime GuiMakeDate(SHORT year, SHORT month, SHORT day);
GuiDateTime GuiMakeTime(SHORT hour, SHORT minute, SHORT second, SHORT millisecond);
GuiDateTime GuiMakeDateTime(SHORT year, SHORT month, SHORT day, SHORT hour, SHORT minute, SHORT second,
                            SHORT millisecond);
// File stamps as the file system reports them (local time, two-second steps).
GuiDateTime GuiMakeDate(FDATE date);
// Whether the fields name a day of the calendar (no 31 April, no year 0),
// rather than one that GuiMakeDate would carry into a neighbouring day.
bool GuiIsDate(SHORT year, SHORT month, SHORT day);
GuiDateTime GuiMakeTime(FTIME time);
GuiDateTime GuiMakeDateTime(FDATE date, FTIME time);

// Reads a typed date or time (see GuiDateParser.h); no text counts as "".
GuiDateTime GuiParseDate(const GuiString& text);
// The status of the last GuiParseDate in the process (0 when it was read).
LONG GuiParseStatus();

// ---- Fields ----------------------------------------------------------------

SHORT GuiYear(GuiDateTime value);  // negative for BC
SHORT GuiMonth(GuiDateTime value);
SHORT GuiDay(GuiDateTime value);
SHORT GuiWeekday(GuiDateTime value);  // 0 = Sunday
SHORT GuiDayOfYear(GuiDateTime value);
SHORT GuiWeekOfYear(GuiDateTime value, SHORT firstDayOfWeek);
SHORT GuiWeekOfMonth(GuiDateTime value, SHORT firstDayOfWeek);
SHORT GuiHour(GuiDateTime value);
SHORT GuiMinute(GuiDateTime value);
SHORT GuiSecond(GuiDateTime value);
SHORT GuiMillisecond(GuiDateTime value);

// ---- Durations -------------------------------------------------------------

inline double GuiInDays(GuiDateTime value) { return value; }
inline double GuiInHours(GuiDateTime value) { return value * 24.0; }
inline double GuiInMinutes(GuiDateTime value) { return value * 1440.0; }
inline double GuiInSeconds(GuiDateTime value) { return value * 86400.0; }

// ---- Names and separators --------------------------------------------------

GuiString GuiMonthName(SHORT month);      // 1-12, otherwise "January"
GuiString GuiDayName(SHORT weekday);      // 0-6, otherwise "Sunday"
GuiString GuiEraName(SHORT era);          // 1 "BC", 2 "AD", otherwise no text
GuiString GuiMeridianName(SHORT half);    // 1 "am", 2 "pm", otherwise no text
GuiString GuiSuffixName(SHORT index);     // 1-4 "st" "nd" "rd" "th", otherwise no text
GuiString GuiOrdinalSuffix(LONG number);
GuiString GuiEra(GuiDateTime value);
GuiString GuiMeridian(GuiDateTime value);
GuiString GuiDateSeparator();
GuiString GuiTimeSeparator();

// ---- Formats (an empty string when memory ran out) -------------------------

// The order of the numeric date: month/day/year, day/month/year, year/month/day.
enum GuiDateOrder { GuiOrderMonthDayYear = 0, GuiOrderDayMonthYear = 1, GuiOrderYearMonthDay = 2 };
inline constexpr int GuiDateOrderSetting = GuiOrderDayMonthYear;

GuiString GuiDate(GuiDateTime value);  // 10/04/95
GuiString GuiDateInOrder(GuiDateTime value, int order);
GuiString GuiTime(GuiDateTime value);            // 13:05
GuiString GuiLongTime(GuiDateTime value);        // 13:05:09
GuiString GuiMediumTime(GuiDateTime value);      // 1:05pm
GuiString GuiMediumDateTime(GuiDateTime value);  // 13:05:09 10-Apr-1995
GuiString GuiLongDate(GuiDateTime value);        // Monday April the 10th, 1995
GuiString GuiMediumDate(GuiDateTime value);      // 10th Apr, 1995
GuiString GuiTimeStamp(GuiDateTime value);       // "Mon Apr 10 13:05:09 1995\n"
GuiString GuiHoursMinutes(GuiDateTime duration);    // 1:30
GuiString GuiMinutesSeconds(GuiDateTime duration);  // 90:00
GuiString GuiSecondsText(GuiDateTime duration);     // 5400.000000

// ---- Time zone and system clock --------------------------------------------

// These read the host's zone rules (TZ honoured) for the moment given.
GuiString GuiZoneName(GuiDateTime localValue);
GuiDateTime GuiDaylightShift(GuiDateTime localValue);
GuiDateTime GuiLocalToUtc(GuiDateTime localValue);
GuiDateTime GuiUtcOffset();

// Milliseconds since system start: of the calling thread's last message, and now.
ULONG GuiMessageTime();
ULONG GuiSystemTime();

#endif
