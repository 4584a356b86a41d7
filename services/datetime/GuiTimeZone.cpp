// Time-zone operations on the C library's zone rules (TZ honoured).
#include "services/datetime/GuiDateTimeInternal.h"

#include "dosproc.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace {

using namespace guidatetime;

std::atomic<bool> zoneReady {false};

void EnsureZone()
{
    if (zoneReady.load(std::memory_order_acquire)) return;
    DosEnterCritSec();
    if (!zoneReady.load(std::memory_order_relaxed)) {
        tzset();
        zoneReady.store(true, std::memory_order_release);
    }
    DosExitCritSec();
}

std::tm FieldsToTm(const Fields& f, int year)
{
    std::tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = f.month - 1;
    tm.tm_mday = f.day;
    tm.tm_hour = f.hour;
    tm.tm_min = f.minute;
    tm.tm_sec = f.second;
    tm.tm_isdst = -1;
    return tm;
}

// The local moment normalised by the library: whether daylight saving
// applies, the zone's name, and the UTC moment minus the local fields read
// as UTC, in seconds.
struct LocalMoment {
    std::tm tm {};
    double utcMinusLocal = 0;
};

LocalMoment Normalise(GuiDateTime value)
{
    EnsureZone();
    Fields f = Split(value);
    LocalMoment moment;
    // A 64-bit time_t holds every year we can split, so no year is folded
    // into the 32-bit range; the fold stays as the fallback should the
    // library refuse a year.
    for (int year : {f.year, 1900 + (((f.year - 1900) % 128) + 128) % 128}) {
        std::tm tm = FieldsToTm(f, year);
        std::tm asUtc = tm;
        errno = 0;
        std::time_t local = std::mktime(&tm);
        if (local == static_cast<std::time_t>(-1) && errno != 0) continue;
        std::time_t fieldsAsUtc = timegm(&asUtc);
        moment.tm = tm;
        moment.utcMinusLocal = static_cast<double>(local) - static_cast<double>(fieldsAsUtc);
        return moment;
    }
    moment.tm.tm_isdst = 0;
    return moment;
}

}  // namespace

GuiString GuiZoneName(GuiDateTime localValue)
{
    LocalMoment moment = Normalise(localValue);
    if (moment.tm.tm_zone) return GuiString(moment.tm.tm_zone);
    return GuiString(tzname[moment.tm.tm_isdst > 0 ? 1 : 0]);
}

GuiDateTime GuiDaylightShift(GuiDateTime localValue)
{
    LocalMoment moment = Normalise(localValue);
    if (moment.tm.tm_isdst <= 0) return 0.0;
    const char* zone = std::getenv("TZ");
    if (!zone) return 0.0;
    for (int commas = 0; commas < 9; ++commas) {
        while (*zone && *zone != ',') ++zone;
        if (!*zone) return 0.0;
        ++zone;
    }
    return std::strtod(zone, nullptr) / 86400.0;
}

GuiDateTime GuiLocalToUtc(GuiDateTime localValue)
{
    LocalMoment moment = Normalise(localValue);
    return Sane(localValue) + moment.utcMinusLocal / 86400.0;
}

GuiDateTime GuiUtcOffset()
{
    EnsureZone();
    DATETIME now {};
    DosGetDateTime(&now);
    std::tm tm {};
    tm.tm_year = now.year - 1900;
    tm.tm_mon = now.month - 1;
    tm.tm_mday = now.day;
    tm.tm_hour = now.hours;
    tm.tm_min = now.minutes;
    tm.tm_sec = now.seconds;
    tm.tm_isdst = -1;
    std::time_t calendar = std::mktime(&tm);
    std::tm local {};
    std::tm utc {};
    localtime_r(&calendar, &local);
    gmtime_r(&calendar, &utc);
    auto value = [](const std::tm& t) {
        return MakeDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday) + MakeTime(t.tm_hour, t.tm_min, t.tm_sec, 0);
    };
    return value(local) - value(utc);
}
