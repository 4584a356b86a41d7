// Process-wide switches and small system queries: hard errors, file
// handle limits, sleeping, the beep, the critical section, system values.
#include "dos/DosProcInternal.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <mutex>

namespace {

std::atomic<ULONG> hardErrorFlags {FERR_ENABLEHARDERR};

// Recursive, so one thread may enter repeatedly. The mutex is allocated once and not destroyed, so
// threads still running while the process shuts down can use it.
std::recursive_mutex& criticalSection()
{
    static auto* lock = new std::recursive_mutex();
    return *lock;
}

ULONG clampToUlong(unsigned long long value)
{
    return value > UINT32_MAX ? UINT32_MAX : static_cast<ULONG>(value);
}

} // namespace

extern "C" APIRET APIENTRY DosError(ULONG error)
{
    // Any bit other than the two known flags refuses the call and leaves the earlier setting
    // alone. An accepted value replaces both flags at once.
    if (error & ~(FERR_ENABLEHARDERR | FERR_DISABLEEXCEPTION))
        return ERROR_INVALID_PARAMETER;
    hardErrorFlags = error;
    return NO_ERROR;
}

extern "C" BOOL pm_dos_hard_errors_enabled(void)
{
    return (hardErrorFlags.load() & FERR_ENABLEHARDERR) ? TRUE : FALSE;
}

extern "C" APIRET APIENTRY DosSetRelMaxFH(PLONG pcbReqCount, PULONG pcbCurMaxFH)
{
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return ERROR_INVALID_PARAMETER;
    // A null pointer or a zero request changes nothing and just reports the current limit.
    LONG delta = pcbReqCount ? *pcbReqCount : 0;
    if (delta != 0) {
        long long wanted = static_cast<long long>(limit.rlim_cur) + delta;
        // The host's hard limit is the ceiling; the caller reads back what it got.
        if (limit.rlim_max != RLIM_INFINITY && wanted > static_cast<long long>(limit.rlim_max))
            wanted = static_cast<long long>(limit.rlim_max);
        // Too large a reduction settles at 20 instead of failing: a limit of 64 with a request of
        // -60 gives 4, which is raised to 20.
        if (wanted < 20)
            wanted = 20;
        // Works on a copy so that limit, reported below, takes the new value only once the host
        // has accepted it.
        struct rlimit changed = limit;
        changed.rlim_cur = static_cast<rlim_t>(wanted);
        if (setrlimit(RLIMIT_NOFILE, &changed) == 0)
            limit = changed;
        else
            return ERROR_NOT_ENOUGH_MEMORY;
    }
    if (pcbCurMaxFH)
        *pcbCurMaxFH = clampToUlong(limit.rlim_cur);
    return NO_ERROR;
}

extern "C" APIRET APIENTRY DosSetMaxFH(ULONG cFH)
{
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return ERROR_INVALID_PARAMETER;
    // Unlike DosSetRelMaxFH, which adjusts a request to fit, this refuses a count below 20 or
    // above the hard limit.
    if (cFH < 20 || (limit.rlim_max != RLIM_INFINITY && cFH > limit.rlim_max))
        return ERROR_INVALID_PARAMETER;
    limit.rlim_cur = cFH;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0 ? NO_ERROR : ERROR_NOT_ENOUGH_MEMORY;
}

extern "C" APIRET APIENTRY DosSleep(ULONG msec)
{
    // A zero wait gives up the processor once and returns without sleeping.
    if (msec == 0) {
        sched_yield();
        return NO_ERROR;
    }
    // nanosleep needs the nanoseconds below one billion, hence the split: 1500 ms becomes 1 s and
    // 500000000 ns.
    struct timespec wait {static_cast<time_t>(msec / 1000), static_cast<long>(msec % 1000) * 1000000L};
    // A signal can end the sleep early. nanosleep then writes the time left back into wait, so the
    // next round sleeps only the remainder, after exitIfKilled has had its chance.
    while (nanosleep(&wait, &wait) != 0)
        pm::proc::exitIfKilled();
    return NO_ERROR;
}

// The host has no speaker to drive; the frequency is still checked so a
// caller sees the same errors.
extern "C" APIRET APIENTRY DosBeep(ULONG frequency, ULONG duration)
{
    // Both ends of the range, 37 and 32767, are accepted. The duration is not checked.
    if (frequency < 0x25 || frequency > 0x7FFF)
        return ERROR_INVALID_PARAMETER;
    return NO_ERROR;
}

// Counts this thread's own entries, so it is above zero just while the thread holds the lock.
// DosExitCritSec relies on that to tell the holder from other threads.
thread_local int criticalDepth = 0;

extern "C" APIRET APIENTRY DosEnterCritSec(void)
{
    criticalSection().lock();
    ++criticalDepth;
    return NO_ERROR;
}

extern "C" APIRET APIENTRY DosExitCritSec(void)
{
    // Leaving a section this thread never entered must not unlock it for
    // the thread that holds it.
    if (criticalDepth == 0)
        return ERROR_NOT_OWNER;
    --criticalDepth;
    // Each enter needs its own exit: after two enters, one exit leaves the depth at 1 and the
    // section still held.
    criticalSection().unlock();
    return NO_ERROR;
}

namespace {

ULONG sysValue(ULONG index)
{
    struct sysinfo info {};
    switch (index) {
    case QSV_MAX_PATH_LENGTH: return 260;
    case QSV_MAX_TEXT_SESSIONS: return 16;
    case QSV_MAX_PM_SESSIONS: return 16;
    case QSV_MAX_VDM_SESSIONS: return 0;
    case QSV_BOOT_DRIVE: return 3;
    case QSV_DYN_PRI_VARIATION: return 1;
    case QSV_MAX_WAIT: return 3;
    case QSV_MIN_SLICE: return 32;
    case QSV_MAX_SLICE: return 248;
    case QSV_PAGE_SIZE: return static_cast<ULONG>(sysconf(_SC_PAGESIZE));
    case QSV_VERSION_MAJOR: return 20;
    case QSV_VERSION_MINOR: return 45;
    case QSV_VERSION_REVISION: return 0;
    // The monotonic clock does not jump when the wall clock is set. 5 s and 250000000 ns give
    // 5250.
    case QSV_MS_COUNT: {
        struct timespec t {};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return static_cast<ULONG>(static_cast<unsigned long long>(t.tv_sec) * 1000ULL + t.tv_nsec / 1000000);
    }
    case QSV_TIME_LOW: return static_cast<ULONG>(static_cast<unsigned long long>(time(nullptr)) & 0xFFFFFFFFULL);
    case QSV_TIME_HIGH: return static_cast<ULONG>(static_cast<unsigned long long>(time(nullptr)) >> 32);
    case QSV_TOTPHYSMEM:
    case QSV_TOTRESMEM:
    case QSV_TOTAVAILMEM:
    case QSV_MAXPRMEM:
    case QSV_MAXSHMEM:
        // The host counts memory in units of mem_unit bytes, so the product is formed in 64 bits
        // and then clamped; a machine with 8 GB reports UINT32_MAX. Since info starts zeroed, a
        // failed call yields 0.
        sysinfo(&info);
        if (index == QSV_TOTPHYSMEM)
            return clampToUlong(static_cast<unsigned long long>(info.totalram) * info.mem_unit);
        if (index == QSV_TOTRESMEM)
            return 0;
        return clampToUlong(static_cast<unsigned long long>(info.freeram) * info.mem_unit);
    case QSV_TIMER_INTERVAL: return 310;
    case QSV_MAX_COMP_LENGTH: return 255;
    case QSV_FOREGROUND_FS_SESSION: return 1;
    case QSV_FOREGROUND_PROCESS: return static_cast<ULONG>(getpid());
    case QSV_NUMPROCESSORS: return static_cast<ULONG>(sysconf(_SC_NPROCESSORS_ONLN));
    }
    // An index without a case reads as 0, so the values after it keep their places in the caller's
    // array.
    return 0;
}

} // namespace

extern "C" APIRET APIENTRY DosQuerySysInfo(ULONG iStart, ULONG iLast, PVOID pBuf, ULONG cbBuf)
{
    // These checks also guarantee that the range below holds at least one value and that its
    // subtraction cannot wrap.
    if (iStart < 1 || iStart > iLast || iLast > QSV_MAX || !pBuf)
        return ERROR_INVALID_PARAMETER;
    // Only whole ULONGs count as room. Asking for 1 to 3 needs space for three, and a smaller
    // buffer is refused before anything is written.
    if (cbBuf / sizeof(ULONG) < iLast - iStart + 1)
        return ERROR_BUFFER_OVERFLOW;
    ULONG* out = static_cast<ULONG*>(pBuf);
    for (ULONG i = iStart; i <= iLast; ++i)
        *out++ = sysValue(i);
    return NO_ERROR;
}
