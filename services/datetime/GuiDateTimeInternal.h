// Shared by the date and time sources: calendar arithmetic on full-width
// integers, and the out-of-memory diagnostic.
#ifndef QUILLON_SERVICES_DATETIME_GUIDATETIMEINTERNAL_H
#define QUILLON_SERVICES_DATETIME_GUIDATETIMEINTERNAL_H

#include "services/datetime/GuiDateTime.h"

#include <cstdint>

namespace guidatetime {

// Half a millisecond, added before reading fields.
inline constexpr double kHalfMillisecond = 1.0 / 172800000.0;
// Julian Day Number of day 0 (31 December 1900).
inline constexpr std::int64_t kJulianDayOfZero = 2415385;

struct Fields {
    int year = 0;  // negative for BC
    int month = 0;
    int day = 0;
    int weekday = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// NaN reads as 0 and values are held to about a billion years either way.
double Sane(double value);
double MakeDate(std::int64_t year, std::int64_t month, std::int64_t day);
double MakeTime(double hour, double minute, double second, double millisecond);
Fields Split(GuiDateTime value);

// Writes "TMFMT:OutOfMemory:<name>" to the standard error stream.
void ReportOutOfMemory(const char* name);
// A heap copy (malloc) of the text, or null after reporting.
char* CopyString(const char* text);

}  // namespace guidatetime

#endif
