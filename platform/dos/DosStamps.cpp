// FDATE/FTIME packing in local time, as the file systems of OS/2 keep them.
#include "dos/DosInternal.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace pm::dosfile {

namespace {

constexpr int kFirstYear = 1980;
constexpr int kLastYear = kFirstYear + 127;
// Offsets from UTC change only on quarter hours; localtime_r is costly
// enough to show in a walk that packs three stamps per entry.
constexpr time_t kOffsetBucket = 900;

struct OffsetMemo {
    bool valid = false;
    time_t bucket = 0;
    long offset = 0;
    long zone = 0;           // ::timezone when the offset was read
    const char* zoneName = nullptr;
};

// Days since 1970-01-01 -> civil date (proleptic Gregorian).
void civilFromDays(long long days, int& year, int& month, int& day)
{
    days += 719468;
    long long era = (days >= 0 ? days : days - 146096) / 146097;
    long long doe = days - era * 146097;
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

bool localParts(time_t seconds, struct tm& out)
{
    thread_local OffsetMemo memo;
    time_t bucket = seconds - ((seconds % kOffsetBucket) + kOffsetBucket) % kOffsetBucket;
    // tzset() after a change of TZ changes these; localtime_r itself
    // reads TZ only once.
    if (!memo.valid || memo.bucket != bucket || memo.zone != ::timezone || memo.zoneName != ::tzname[0]) {
        struct tm probe {};
        if (!localtime_r(&bucket, &probe))
            return false;
        memo.valid = true;
        memo.bucket = bucket;
        memo.offset = probe.tm_gmtoff;
        memo.zone = ::timezone;
        memo.zoneName = ::tzname[0];
    }
    long long local = static_cast<long long>(seconds) + memo.offset;
    long long days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
    long long rest = local - days * 86400;
    out = {};
    int year, month, day;
    civilFromDays(days, year, month, day);
    out.tm_year = year - 1900;
    out.tm_mon = month - 1;
    out.tm_mday = day;
    out.tm_hour = static_cast<int>(rest / 3600);
    out.tm_min = static_cast<int>(rest / 60 % 60);
    out.tm_sec = static_cast<int>(rest % 60);
    return true;
}

} // namespace

void packStamp(const struct timespec& when, FDATE& date, FTIME& time)
{
    struct tm local {};
    time_t seconds = when.tv_sec;
    if (!localParts(seconds, local)) {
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
