// Time-zone operations under fixed TZ values.
#include "services/datetime/GuiDateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

// Date values count in days, so one second is 1/86400. Most comparisons allow a tenth of it for
// rounding.
constexpr double kSecond = 1.0 / 86400;
// POSIX counts offsets westward, so CET-1 is one hour ahead of UTC. Summer time runs from the last
// Sunday of March, at the default 02:00, to the last Sunday of October at 03:00.
constexpr const char* kPosixCet = "CET-1CEST,M3.5.0,M10.5.0/3";
// The same rules as comma-separated fields: month, week, weekday and seconds after midnight for
// the start, the same for the end, then the shift in seconds. Week -1 is the last one, and 7200
// and 10800 are 02:00 and 03:00.
constexpr const char* kOs2Cet = "CET-1CEST,3,-1,0,7200,10,-1,0,10800,3600";

// TZ belongs to the whole process, so each test saves it and puts it back; otherwise one test's
// zone would leak into the next.
class TimeZoneTest : public testing::Test {
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        // Copied, because setenv may invalidate the pointer from getenv. The empty optional means
        // TZ was not set, which differs from an empty value.
        if (tz) saved_ = tz;
    }
    void TearDown() override
    {
        if (saved_) setenv("TZ", saved_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    // A null pointer removes TZ. The tzset call is needed in either case, so that the C library
    // takes over the change.
    static void UseZone(const char* tz)
    {
        if (tz) setenv("TZ", tz, 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

std::string Text(const GuiString& s)
{
    return s.isNull() ? "<null>" : s.text();
}

GuiDateTime At(int year, int month, int day, int hour, int minute, int second = 0)
{
    return GuiMakeDateTime(year, month, day, hour, minute, second, 0);
}

// One local time with its expected zone name and offset. Hours east of UTC are positive, so CEST
// has 2.
struct ZoneCase {
    const char* what;
    GuiDateTime local;
    const char* zone;
    double utcOffsetHours;  // local minus UTC
};

// Central European rules, as both a POSIX TZ and the OS/2 form.
const ZoneCase kCentralEurope[] = {
    {"winter", At(2024, 1, 15, 12, 0), "CET", 1},
    {"summer", At(2024, 7, 15, 12, 0), "CEST", 2},
    {"before the spring change", At(2024, 3, 31, 1, 59, 59), "CET", 1},
    {"after the spring change", At(2024, 3, 31, 3, 0), "CEST", 2},
    {"before the autumn change", At(2024, 10, 27, 1, 59, 59), "CEST", 2},
    {"after the autumn change", At(2024, 10, 27, 3, 0), "CET", 1},
    {"new year crossing back a day", At(2024, 1, 1, 0, 30), "CET", 1},
    {"32-bit time_t's last second", At(2038, 1, 19, 4, 14, 7), "CET", 1},
    {"summer after 2038", At(2040, 7, 1, 12, 0), "CEST", 2},
    {"summer of 2029", At(2029, 7, 1, 12, 0), "CEST", 2},
    {"summer of 2028", At(2028, 7, 1, 12, 0), "CEST", 2},
};

TEST_F(TimeZoneTest, PosixZoneRules)
{
    UseZone(kPosixCet);
    // The cases stop a second before each change and go on at 03:00, because local times between
    // 02:00 and 03:00 do not exist in spring and occur twice in autumn. The new year case gives
    // 23:30 UTC on 31 December.
    for (const ZoneCase& c : kCentralEurope) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Text(GuiZoneName(c.local)), c.zone);
        GuiDateTime utc = GuiLocalToUtc(c.local);
        EXPECT_NEAR(c.local - utc, c.utcOffsetHours / 24, kSecond / 10);
        // No shift is known without the tenth field of the OS/2 form.
        EXPECT_EQ(GuiDaylightShift(c.local), 0.0);
    }
}

TEST_F(TimeZoneTest, Os2FormRulesAgreeWithTheHostsReading)
{
    UseZone(kOs2Cet);
    for (const ZoneCase& c : kCentralEurope) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Text(GuiZoneName(c.local)), c.zone);
        EXPECT_NEAR(c.local - GuiLocalToUtc(c.local), c.utcOffsetHours / 24, kSecond / 10);
        // The shift is the tenth field, 3600 seconds, and it applies just while daylight time is
        // in force; winter gives zero.
        EXPECT_DOUBLE_EQ(GuiDaylightShift(c.local), c.utcOffsetHours == 2 ? 3600 * kSecond : 0.0);
    }
    // Must be read before the zone is switched, since GuiUtcOffset answers for the zone in force
    // at the call.
    GuiDateTime os2Offset = GuiUtcOffset();
    UseZone(kPosixCet);
    EXPECT_NEAR(os2Offset, GuiUtcOffset(), kSecond);
}

TEST_F(TimeZoneTest, Os2FormWithDaysOfTheMonthAndTheSouth)
{
    // Daylight time from 1 April 02:00 to 1 October 03:00.
    UseZone("XST-3XDT,4,0,1,7200,10,0,1,10800,1800");
    // A week field of 0 makes the next field a day of the month, so "4,0,1" is 1 April. This is
    // the last minute before the change.
    EXPECT_EQ(Text(GuiZoneName(At(2023, 4, 1, 1, 59))), "XST");
    EXPECT_EQ(Text(GuiZoneName(At(2023, 4, 1, 2, 0))), "XDT");
    EXPECT_DOUBLE_EQ(GuiDaylightShift(At(2023, 6, 1, 0, 0)), 1800 * kSecond);
    // Three hours of standard offset plus the half-hour shift give 3.5.
    EXPECT_NEAR(At(2023, 6, 1, 0, 0) - GuiLocalToUtc(At(2023, 6, 1, 0, 0)), 3.5 / 24, kSecond / 10);
    EXPECT_EQ(Text(GuiZoneName(At(2023, 10, 1, 3, 0))), "XST");
    // Southern summer: first Sunday of October to first Sunday of April.
    UseZone("AEST-10AEDT,10,1,0,7200,4,1,0,10800,3600");
    // The start month lies after the end month, so daylight time runs across the new year and
    // January falls inside it.
    EXPECT_EQ(Text(GuiZoneName(At(2024, 1, 10, 12, 0))), "AEDT");
    EXPECT_EQ(Text(GuiZoneName(At(2024, 7, 10, 12, 0))), "AEST");
    // Ten hours of standard offset plus one hour of daylight time.
    EXPECT_NEAR(At(2024, 1, 10, 12, 0) - GuiLocalToUtc(At(2024, 1, 10, 12, 0)), 11.0 / 24, kSecond / 10);
}

TEST_F(TimeZoneTest, SouthernPosixZone)
{
    UseZone("AEST-10AEDT,M10.1.0,M4.1.0/3");
    EXPECT_EQ(Text(GuiZoneName(At(2024, 1, 10, 12, 0))), "AEDT");
    EXPECT_EQ(Text(GuiZoneName(At(2024, 7, 10, 12, 0))), "AEST");
}

TEST_F(TimeZoneTest, FixedOffsetsAndTheCurrentOffset)
{
    struct Case { const char* tz; double hours; };
    // The sign is turned round against the TZ text: "EST5" lies 5 hours behind UTC, "IST-5:30" 5.5
    // ahead. The last zone has daylight rules with a shift of 0, so its offset stays 9 even in
    // summer.
    const Case cases[] = {{"UTC0", 0}, {"JST-9", 9}, {"EST5", -5}, {"IST-5:30", 5.5},
                          {"XST-9XDT,3,-1,0,7200,10,-1,0,10800,0", 9}};
    for (const Case& c : cases) {
        UseZone(c.tz);
        SCOPED_TRACE(c.tz);
        EXPECT_NEAR(GuiUtcOffset(), c.hours / 24, kSecond);
        // 10 April lies inside the daylight period of the last zone, so this also checks that a
        // zero shift leaves the conversion alone.
        EXPECT_NEAR(At(1995, 4, 10, 12, 0) - GuiLocalToUtc(At(1995, 4, 10, 12, 0)), c.hours / 24, kSecond / 10);
        EXPECT_EQ(GuiDaylightShift(At(1995, 7, 1, 12, 0)), 0.0);
    }
}

TEST_F(TimeZoneTest, ValuesFarFromTheEpochKeepTheirDate)
{
    UseZone("UTC0");
    // The first value is the earliest second a signed 32-bit time_t can hold. The next two lie
    // before that range and the last two beyond its end in 2038.
    const GuiDateTime values[] = {At(1901, 12, 13, 20, 45, 52), At(1900, 1, 1, 0, 0), At(1850, 6, 1, 12, 0),
                                  At(2100, 6, 1, 12, 0), At(9999, 12, 31, 23, 59, 59)};
    for (GuiDateTime v : values) {
        EXPECT_NEAR(GuiLocalToUtc(v), v, kSecond / 10) << GuiYear(v);
        EXPECT_EQ(Text(GuiZoneName(v)), "UTC");
    }
    UseZone(kPosixCet);
    EXPECT_EQ(GuiYear(GuiLocalToUtc(At(2030, 7, 1, 12, 0))), 2030);
    // Noon in summer is two hours ahead of UTC, so 12 - 2 = 10.
    EXPECT_EQ(GuiHour(GuiLocalToUtc(At(2030, 7, 1, 12, 0))), 10);
    // Milliseconds survive the conversion.
    EXPECT_EQ(GuiMillisecond(GuiLocalToUtc(GuiMakeDateTime(2024, 7, 1, 12, 0, 0, 250))), 250);
}

TEST_F(TimeZoneTest, HistoricalRulesFromTheZoneDatabase)
{
    // Opened merely to see whether the zone file is there. Without it the name below could not be
    // resolved to its historical rules, so the test is skipped.
    if (std::FILE* f = std::fopen("/usr/share/zoneinfo/Europe/Berlin", "rb")) {
        std::fclose(f);
    } else {
        GTEST_SKIP() << "no zone database";
    }
    UseZone("Europe/Berlin");
    // West Germany kept no summer time from 1950 to 1979.
    EXPECT_EQ(Text(GuiZoneName(At(1979, 7, 1, 12, 0))), "CET");
    EXPECT_EQ(Text(GuiZoneName(At(1980, 7, 1, 12, 0))), "CEST");
    // The offset has to follow the rules of the year in question: the same July noon is one hour
    // ahead in 1979 and two in 1980.
    EXPECT_NEAR(At(1979, 7, 1, 12, 0) - GuiLocalToUtc(At(1979, 7, 1, 12, 0)), 1.0 / 24, kSecond / 10);
    EXPECT_NEAR(At(1980, 7, 1, 12, 0) - GuiLocalToUtc(At(1980, 7, 1, 12, 0)), 2.0 / 24, kSecond / 10);
    EXPECT_EQ(Text(GuiZoneName(At(2031, 7, 1, 12, 0))), "CEST");
}

TEST_F(TimeZoneTest, MissingTzKnowsNoShift)
{
    // The host's default zone now applies, so no particular name can be expected, just that there
    // is one. The shift is zero because there is no tenth field to read it from.
    UseZone(nullptr);
    EXPECT_EQ(GuiDaylightShift(At(2024, 7, 15, 12, 0)), 0.0);
    EXPECT_FALSE(GuiZoneName(At(2024, 7, 15, 12, 0)).isNull());
}

}  // namespace
