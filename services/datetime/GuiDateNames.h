// The fixed vocabulary of dates and times, shared by the formats and the
// parser. Out-of-range numbers map as the public name functions document.
#ifndef QUILLON_SERVICES_DATETIME_GUIDATENAMES_H
#define QUILLON_SERVICES_DATETIME_GUIDATENAMES_H

namespace guidatetime {

inline constexpr const char* kDateSeparator = "/";
inline constexpr const char* kTimeSeparator = ":";

const char* MonthNameText(int month);      // 1-12, else January
const char* DayNameText(int weekday);      // 0-6, else Sunday
const char* SuffixNameText(int index);     // 1-4, else null
const char* MeridianNameText(int half);    // 1 am, 2 pm, else null
const char* EraNameText(int era);          // 1 BC, 2 AD, else null
const char* OrdinalSuffixText(long number);
const char* EraSuffixText(int year);  // " BC" for years before 1 AD

}  // namespace guidatetime

#endif
