// Names of days, months, eras and half days; ordinal suffixes; separators.
#include "services/datetime/GuiDateNames.h"

#include "services/datetime/GuiDateTimeInternal.h"

namespace guidatetime {

namespace {

constexpr const char* kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
// January sits at index 0 while months count from 1, so MonthNameText subtracts one. Weekdays
// count from 0 and index their table directly.
constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kSuffixNames[] = {"st", "nd", "rd", "th"};
constexpr const char* kMeridianNames[] = {"am", "pm"};
constexpr const char* kEraNames[] = {"BC", "AD"};

// The string takes over the block it adopts, so the static text is copied first. An out-of-range
// name reaches CopyString as a null pointer.
GuiString Named(const char* text)
{
    return GuiString::adopt(CopyString(text));
}

}  // namespace

const char* MonthNameText(int month)
{
    // Falling back to January instead of null lets the formats hand the result straight to %s.
    return kMonthNames[(month >= 1 && month <= 12) ? month - 1 : 0];
}

const char* DayNameText(int weekday)
{
    return kDayNames[(weekday >= 0 && weekday <= 6) ? weekday : 0];
}

const char* SuffixNameText(int index)
{
    // Null marks the end of the list for numbers past 4; A2dBuildContext stays within 1-4 and so
    // never meets it.
    return (index >= 1 && index <= 4) ? kSuffixNames[index - 1] : nullptr;
}

const char* MeridianNameText(int half)
{
    return (half >= 1 && half <= 2) ? kMeridianNames[half - 1] : nullptr;
}

const char* EraNameText(int era)
{
    return (era >= 1 && era <= 2) ? kEraNames[era - 1] : nullptr;
}

const char* OrdinalSuffixText(long number)
{
    // Tested before the last digit, which would otherwise turn 11, 12 and 13 into 11st, 12nd and
    // 13rd. 21 passes on to the switch and gets "st".
    if (number >= 11 && number <= 19) return "th";
    switch (number % 10) {
    case 1: return "st";
    case 2: return "nd";
    case 3: return "rd";
    default: return "th";
    }
}

const char* EraSuffixText(int year)
{
    // The leading space lets callers append the result directly to the year. Year 0 counts as BC.
    return year > 0 ? "" : " BC";
}

}  // namespace guidatetime

using namespace guidatetime;

GuiString GuiMonthName(SHORT month) { return Named(MonthNameText(month)); }
GuiString GuiDayName(SHORT weekday) { return Named(DayNameText(weekday)); }
GuiString GuiEraName(SHORT era) { return Named(EraNameText(era)); }
GuiString GuiMeridianName(SHORT half) { return Named(MeridianNameText(half)); }
GuiString GuiSuffixName(SHORT index) { return Named(SuffixNameText(index)); }
GuiString GuiOrdinalSuffix(LONG number) { return Named(OrdinalSuffixText(number)); }
// Splits the eras at the same point as EraSuffixText: year 0 and below is BC.
GuiString GuiEra(GuiDateTime value) { return Named(EraNameText(Split(value).year > 0 ? 2 : 1)); }
// Hour 0 is am and hour 12 is pm, so midnight and noon each open their half.
GuiString GuiMeridian(GuiDateTime value) { return Named(MeridianNameText(Split(value).hour < 12 ? 1 : 2)); }
GuiString GuiDateSeparator() { return Named(kDateSeparator); }
GuiString GuiTimeSeparator() { return Named(kTimeSeparator); }
