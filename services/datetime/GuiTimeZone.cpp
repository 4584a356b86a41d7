// Time-zone operations on the C library's zone rules (TZ honoured).
#include "services/datetime/GuiDateTimeInternal.h"

#include "dosproc.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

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

// A TZ in the OS/2 form, "CET-1CEST,3,-1,0,7200,10,-1,0,10800,3600": the
// C library would read it as daylight saving all year, so its rules are
// applied here. Fields after the names: start month, week (1-4, -1 the
// last, 0 for a day of the month), day (weekday, or day of the month), time
// in seconds of standard time; the same for the end in daylight time; the
// shift in seconds.
struct Os2Zone {
    std::string standardName;
    std::string daylightName;
    long standardEast = 0;  // seconds east of UTC
    long rule[8] = {};
    long shift = 0;
};

bool ReadNumber(const char*& p, long& number)
{
    char* end = nullptr;
    errno = 0;
    number = std::strtol(p, &end, 10);
    if (end == p || errno != 0) return false;
    p = end;
    return true;
}

std::string ReadName(const char*& p)
{
    const char* start = p;
    while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')) ++p;
    return std::string(start, static_cast<std::size_t>(p - start));
}

bool ParseOs2Zone(const char* tz, Os2Zone& zone)
{
    if (!tz) return false;
    const char* p = tz;
    zone.standardName = ReadName(p);
    if (zone.standardName.size() < 3) return false;
    int sign = 1;
    if (*p == '+' || *p == '-') sign = *p++ == '-' ? -1 : 1;
    long hours = 0;
    long minutes = 0;
    long seconds = 0;
    if (!ReadNumber(p, hours) || hours < 0 || hours > 24) return false;
    if (*p == ':' && (++p, !ReadNumber(p, minutes))) return false;
    if (*p == ':' && (++p, !ReadNumber(p, seconds))) return false;
    zone.standardEast = -sign * (hours * 3600 + minutes * 60 + seconds);
    zone.daylightName = ReadName(p);
    long fields[9];
    for (long& field : fields) {
        if (*p != ',') return false;
        ++p;
        if (!ReadNumber(p, field)) return false;
    }
    if (*p != '\0') return false;
    for (int i = 0; i < 8; ++i) zone.rule[i] = fields[i];
    zone.shift = fields[8];
    const long* r = zone.rule;
    for (int half = 0; half < 2; ++half, r += 4) {
        if (r[0] < 1 || r[0] > 12 || r[1] < -1 || r[1] > 4) return false;
        if (r[1] == 0 ? (r[2] < 1 || r[2] > 31) : (r[2] < 0 || r[2] > 6)) return false;
        if (r[3] < 0 || r[3] > 7 * 86400) return false;
    }
    return zone.shift >= -86400 && zone.shift <= 86400;
}

// The day number on which a rule of the zone falls in a year.
double RuleDate(int year, const long* rule)
{
    long month = rule[0];
    long week = rule[1];
    long day = rule[2];
    if (week == 0) return MakeDate(year, month, day);
    auto weekdayOf = [](double dayNumber) {
        return static_cast<long>(((static_cast<std::int64_t>(dayNumber) + kJulianDayOfZero + 1) % 7 + 7) % 7);
    };
    if (week > 0) {
        double first = MakeDate(year, month, 1);
        return first + (day - weekdayOf(first) + 7) % 7 + (week - 1) * 7;
    }
    double last = MakeDate(year, month + 1, 1) - 1;
    if (month == 12) last = MakeDate(year + 1, 1, 1) - 1;
    return last - (weekdayOf(last) - day + 7) % 7;
}

bool Os2Daylight(const Os2Zone& zone, GuiDateTime wall)
{
    if (zone.shift == 0 || zone.daylightName.empty()) return false;
    int year = Split(wall).year;
    double start = RuleDate(year, zone.rule) + zone.rule[3] / 86400.0;
    double end = RuleDate(year, zone.rule + 4) + zone.rule[7] / 86400.0;
    if (start < end) return wall >= start && wall < end;
    return wall >= start || wall < end;  // southern half of the world
}

// TZ is read on every call, so a changed TZ takes effect at once.
bool CurrentOs2Zone(Os2Zone& zone)
{
    EnsureZone();
    return ParseOs2Zone(std::getenv("TZ"), zone);
}

}  // namespace

GuiString GuiZoneName(GuiDateTime localValue)
{
    Os2Zone zone;
    if (CurrentOs2Zone(zone)) {
        return GuiString(Os2Daylight(zone, Sane(localValue)) ? zone.daylightName.c_str() : zone.standardName.c_str());
    }
    LocalMoment moment = Normalise(localValue);
    if (moment.tm.tm_zone) return GuiString(moment.tm.tm_zone);
    return GuiString(tzname[moment.tm.tm_isdst > 0 ? 1 : 0]);
}

GuiDateTime GuiDaylightShift(GuiDateTime localValue)
{
    Os2Zone zone;
    if (CurrentOs2Zone(zone)) return Os2Daylight(zone, Sane(localValue)) ? zone.shift / 86400.0 : 0.0;
    // Other forms of TZ rarely have a tenth field; without one no shift is known.
    const char* tz = std::getenv("TZ");
    if (!tz) return 0.0;
    for (int commas = 0; commas < 9; ++commas) {
        tz = std::strchr(tz, ',');
        if (!tz) return 0.0;
        ++tz;
    }
    if (Normalise(localValue).tm.tm_isdst <= 0) return 0.0;
    return std::strtod(tz, nullptr) / 86400.0;
}

GuiDateTime GuiLocalToUtc(GuiDateTime localValue)
{
    localValue = Sane(localValue);
    Os2Zone zone;
    if (CurrentOs2Zone(zone)) {
        long east = zone.standardEast + (Os2Daylight(zone, localValue) ? zone.shift : 0);
        return localValue - east / 86400.0;
    }
    LocalMoment moment = Normalise(localValue);
    return localValue + moment.utcMinusLocal / 86400.0;
}

GuiDateTime GuiUtcOffset()
{
    Os2Zone zone;
    bool os2Form = CurrentOs2Zone(zone);
    DATETIME now {};
    DosGetDateTime(&now);
    if (os2Form) {
        // The clock's own offset gives UTC; the zone's rules give local time.
        GuiDateTime clock = MakeDate(now.year, now.month, now.day) + MakeTime(now.hours, now.minutes, now.seconds, 0);
        GuiDateTime utc = clock + (now.timezone == -1 ? 0 : now.timezone) / 1440.0;
        GuiDateTime standard = utc + zone.standardEast / 86400.0;
        bool daylight = Os2Daylight(zone, standard + zone.shift / 86400.0);
        return (zone.standardEast + (daylight ? zone.shift : 0)) / 86400.0;
    }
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
