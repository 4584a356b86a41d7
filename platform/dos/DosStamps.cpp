// FDATE/FTIME packing in local time, as the file systems of OS/2 keep them.
#include "dos/DosInternal.h"

#include <ctime>

namespace pm::dosfile {

namespace {

constexpr int kFirstYear = 1980;
constexpr int kLastYear = kFirstYear + 127;

} // namespace

void packStamp(const struct timespec& when, FDATE& date, FTIME& time)
{
    struct tm local {};
    time_t seconds = when.tv_sec;
    if (!localtime_r(&seconds, &local)) {
        date = FDATE {};
        time = FTIME {};
        return;
    }
    int year = local.tm_year + 1900;
    // Outside what the fields hold: the nearest stamp they can show.
    if (year < kFirstYear) {
        date.year = 0;
        date.month = 1;
        date.day = 1;
        time = FTIME {};
        return;
    }
    if (year > kLastYear) {
        date.year = 127;
        date.month = 12;
        date.day = 31;
        time.hours = 23;
        time.minutes = 59;
        time.twosecs = 29;
        return;
    }
    date.year = static_cast<USHORT>(year - kFirstYear);
    date.month = static_cast<USHORT>(local.tm_mon + 1);
    date.day = static_cast<USHORT>(local.tm_mday);
    time.hours = static_cast<USHORT>(local.tm_hour);
    time.minutes = static_cast<USHORT>(local.tm_min);
    time.twosecs = static_cast<USHORT>(local.tm_sec / 2);
}

bool stampIsZero(FDATE date, FTIME time)
{
    return date.day == 0 && date.month == 0 && date.year == 0 && time.hours == 0 && time.minutes == 0
           && time.twosecs == 0;
}

bool unpackStamp(FDATE date, FTIME time, struct timespec& out)
{
    if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31 || time.hours > 23
        || time.minutes > 59 || time.twosecs > 29)
        return false;
    struct tm local {};
    local.tm_year = date.year + kFirstYear - 1900;
    local.tm_mon = date.month - 1;
    local.tm_mday = date.day;
    local.tm_hour = time.hours;
    local.tm_min = time.minutes;
    local.tm_sec = time.twosecs * 2;
    local.tm_isdst = -1;
    time_t seconds = mktime(&local);
    if (seconds == static_cast<time_t>(-1))
        return false;
    // mktime normalises 31 February into March: refuse it instead.
    if (local.tm_mday != date.day || local.tm_mon != date.month - 1)
        return false;
    out.tv_sec = seconds;
    out.tv_nsec = 0;
    return true;
}

} // namespace pm::dosfile
