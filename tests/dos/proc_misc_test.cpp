// Date and time, the critical section, system values, file handle limits
// and the hard-error switch.
#include <gtest/gtest.h>

#include "os2.h"

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <time.h>

#include <atomic>
#include <string>

namespace {

// These tests compare control program calls with what the host reports for the same thing: local
// time, memory size, file handle limit. Much of what they touch belongs to the whole process, so
// the time zone is switched through this scoped object, which restores the old TZ when it goes,
// and the handle limit is set back at the end of its test. The critical section test uses a second
// thread to show that entry is held off until the last exit.
class TimeZone {
public:
    explicit TimeZone(const char* tz)
    {
        const char* old = getenv("TZ");
        // Unset and empty are different states of TZ, so the flag is kept beside the text. The
        // text is copied because setenv may invalidate the pointer from getenv.
        had_ = old != nullptr;
        if (had_)
            saved_ = old;
        setenv("TZ", tz, 1);
        // localtime_r is not required to look at TZ itself, so the change has to be announced
        // through tzset.
        tzset();
    }
    ~TimeZone()
    {
        if (had_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool had_ = false;
    std::string saved_;
};

TEST(DateTime, FieldsMatchTheLocalClock)
{
    // In TZ strings a positive offset lies west of Greenwich, the same sense as the field: EST5 is
    // 5 * 60 = 300, and IST-5:30 is -(5 * 60 + 30) = -330.
    struct Case {
        const char* tz;
        SHORT minutesWest;
    } cases[] = {{"UTC0", 0}, {"CET-1", -60}, {"EST5", 300}, {"IST-5:30", -330}};
    for (const Case& c : cases) {
        TimeZone zone(c.tz);
        DATETIME dt {};
        // The clock is read on both sides of the call, because the hour may turn in between;
        // either hour is then accepted.
        time_t before = time(nullptr);
        ASSERT_EQ(DosGetDateTime(&dt), NO_ERROR);
        time_t after = time(nullptr);
        struct tm local {}, later {};
        localtime_r(&before, &local);
        localtime_r(&after, &later);
        EXPECT_EQ(dt.timezone, c.minutesWest) << c.tz;
        EXPECT_EQ(dt.year, local.tm_year + 1900);
        EXPECT_EQ(dt.weekday, local.tm_wday);
        EXPECT_GE(dt.month, 1);
        EXPECT_LE(dt.month, 12);
        EXPECT_LE(dt.hours, 23);
        EXPECT_LE(dt.seconds, 59);
        EXPECT_LE(dt.hundredths, 99);
        EXPECT_TRUE(dt.hours == local.tm_hour || dt.hours == later.tm_hour) << c.tz;
    }
    EXPECT_EQ(DosGetDateTime(nullptr), static_cast<APIRET>(ERROR_INVALID_PARAMETER));
}

TEST(CriticalSection, NestsAndHoldsOffOtherThreads)
{
    EXPECT_EQ(DosExitCritSec(), static_cast<APIRET>(ERROR_NOT_OWNER));
    ASSERT_EQ(DosEnterCritSec(), NO_ERROR);
    ASSERT_EQ(DosEnterCritSec(), NO_ERROR);
    // Static, because the thread function is a lambda without captures and could not reach a
    // local.
    static std::atomic<int> entered {0};
    TID tid = pm_begin_thread(
        [](void*) {
            EXPECT_EQ(DosExitCritSec(), static_cast<APIRET>(ERROR_NOT_OWNER));
            // Blocks here until the main thread has left as often as it entered, twice.
            DosEnterCritSec();
            entered = 1;
            DosExitCritSec();
        },
        0, nullptr);
    // Gives the new thread time to reach the critical section; without the pause a zero would say
    // little.
    DosSleep(10);
    EXPECT_EQ(entered.load(), 0);
    EXPECT_EQ(DosExitCritSec(), NO_ERROR);
    DosSleep(5);
    EXPECT_EQ(entered.load(), 0) << "still held once";
    EXPECT_EQ(DosExitCritSec(), NO_ERROR);
    ASSERT_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
    EXPECT_EQ(entered.load(), 1);
}

TEST(SysInfo, RangesAndBufferSize)
{
    ULONG values[QSV_MAX] = {};
    ASSERT_EQ(DosQuerySysInfo(1, QSV_MAX, values, sizeof values), NO_ERROR);
    // The call starts at index 1, so the value with index n lands in slot n - 1.
    EXPECT_EQ(values[QSV_MAX_PATH_LENGTH - 1], 260u);
    EXPECT_GE(values[QSV_NUMPROCESSORS - 1], 1u);
    EXPECT_EQ(values[QSV_VERSION_MAJOR - 1], 20u);
    // Memory beyond what 32 bits hold reads as the largest value, not as
    // the low half of the real one.
    struct sysinfo info {};
    sysinfo(&info);
    // totalram counts units of mem_unit bytes, so the product needs 64 bits. With 6 GiB the
    // expected value is 4294967295, not the 2 GiB left in the low half.
    unsigned long long total = static_cast<unsigned long long>(info.totalram) * info.mem_unit;
    EXPECT_EQ(values[QSV_TOTPHYSMEM - 1], total > UINT32_MAX ? UINT32_MAX : static_cast<ULONG>(total));
    ULONG one = 0;
    // The buffer has to hold just the values asked for, starting at slot 0: one ULONG here, while
    // the next call asks for two.
    EXPECT_EQ(DosQuerySysInfo(QSV_MS_COUNT, QSV_MS_COUNT, &one, sizeof one), NO_ERROR);
    EXPECT_EQ(DosQuerySysInfo(1, 2, &one, sizeof one), static_cast<APIRET>(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(DosQuerySysInfo(0, 1, values, sizeof values), static_cast<APIRET>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(DosQuerySysInfo(3, 2, values, sizeof values), static_cast<APIRET>(ERROR_INVALID_PARAMETER));
    // This buffer would also be one value short, yet the expected code is the one for a bad range,
    // so the range is checked before the size.
    EXPECT_EQ(DosQuerySysInfo(1, QSV_MAX + 1, values, sizeof values), static_cast<APIRET>(ERROR_INVALID_PARAMETER));
}

TEST(FileHandles, RelativeChangeReportsTheNewLimit)
{
    struct rlimit start {};
    getrlimit(RLIMIT_NOFILE, &start);
    // A change of zero serves as a query.
    LONG none = 0;
    ULONG current = 0;
    ASSERT_EQ(DosSetRelMaxFH(&none, &current), NO_ERROR);
    EXPECT_EQ(current, start.rlim_cur);
    // Down first, then up: a process may lower its soft limit and raise it again up to the hard
    // limit without privilege.
    LONG down = -10;
    ASSERT_EQ(DosSetRelMaxFH(&down, &current), NO_ERROR);
    EXPECT_EQ(current, start.rlim_cur - 10);
    LONG up = 10;
    ASSERT_EQ(DosSetRelMaxFH(&up, &current), NO_ERROR);
    EXPECT_EQ(current, start.rlim_cur);
    setrlimit(RLIMIT_NOFILE, &start);
}

TEST(HardErrors, SwitchIsRecorded)
{
    EXPECT_EQ(DosError(FERR_DISABLEHARDERR), NO_ERROR);
    EXPECT_FALSE(pm_dos_hard_errors_enabled());
    EXPECT_EQ(DosError(FERR_ENABLEHARDERR | FERR_DISABLEEXCEPTION), NO_ERROR);
    EXPECT_TRUE(pm_dos_hard_errors_enabled());
    // A value with an unknown bit is refused as a whole and leaves the switch as it was, which is
    // on.
    EXPECT_EQ(DosError(0x10), static_cast<APIRET>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(pm_dos_hard_errors_enabled());
}

TEST(Beep, FrequencyIsChecked)
{
    EXPECT_EQ(DosBeep(440, 1), NO_ERROR);
    EXPECT_EQ(DosBeep(10, 1), static_cast<APIRET>(ERROR_INVALID_PARAMETER));
}

} // namespace
