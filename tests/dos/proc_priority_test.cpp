// DosSetPriority on host scheduling: classes, levels, scopes, and the
// classes an unprivileged user may not take.
#include <gtest/gtest.h>

#include "os2.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>

namespace {

// The tests set a priority with DosSetPriority and look at it from two sides: the host's policy or
// nice value for the kernel thread id given here, and the value ownPriority() reads from the
// thread's information block. Most changes happen on a thread of their own, since an unprivileged
// thread may be unable to undo them. Where the outcome depends on privilege, a test accepts either
// the full effect or ERROR_ACCESS_DENIED. The last test drops its privileges in a forked child to
// make the refusals certain.
pid_t hostTid()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

// The value packs the class above the level: regular at level 31 is (2 << 8) | 31, or 0x21F.
// Callers shift by 8 for the class and mask with 0xFF for the level.
ULONG ownPriority()
{
    PTIB tib = nullptr;
    DosGetInfoBlocks(&tib, nullptr);
    return tib->tib_ptib2->tib2_ulpri;
}

// Runs fn on a fresh thread, so no test leaves a changed priority behind.
void onFreshThread(std::function<void()> fn)
{
    // The thread gets the address of this function's parameter, which stays valid because the wait
    // below ends before the function returns.
    TID tid = pm_begin_thread([](void* p) { (*static_cast<std::function<void()>*>(p))(); }, 0, &fn);
    ASSERT_NE(tid, static_cast<TID>(-1));
    ASSERT_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
}

TEST(Priority, IdleTimeIsTheHostIdleClass)
{
    onFreshThread([] {
        EXPECT_EQ(ownPriority() >> 8, static_cast<ULONG>(PRTYC_REGULAR));
        ASSERT_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_IDLETIME, 0, 0), NO_ERROR);
        EXPECT_EQ(sched_getscheduler(hostTid()), SCHED_IDLE);
        EXPECT_EQ(ownPriority() >> 8, static_cast<ULONG>(PRTYC_IDLETIME));
    });
}

TEST(Priority, RegularLevelsAreNiceValues)
{
    onFreshThread([] {
        ASSERT_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, 0), NO_ERROR);
        EXPECT_EQ(sched_getscheduler(hostTid()), SCHED_OTHER);
        // On Linux the nice value belongs to the thread, so PRIO_PROCESS with a kernel thread id
        // reads this thread alone.
        EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(hostTid())), 0);
        // PRTYC_NOCHANGE keeps the class and moves the level from 0 to 31. The host sees that as
        // nice -4, and going below 0 needs privilege, hence the two outcomes.
        APIRET rc = DosSetPriority(PRTYS_THREAD, PRTYC_NOCHANGE, PRTYD_MAXIMUM, 0);
        if (rc == NO_ERROR) {
            EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(hostTid())), -4);
            EXPECT_EQ(ownPriority(), (static_cast<ULONG>(PRTYC_REGULAR) << 8) | 31u);
            // Levels stay within 0..31.
            EXPECT_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_NOCHANGE, 5, 0), NO_ERROR);
            // 31 + 5 would be 36; the level is held at 31 and the call still succeeds.
            EXPECT_EQ(ownPriority() & 0xFF, 31u);
        } else {
            EXPECT_EQ(rc, static_cast<APIRET>(ERROR_ACCESS_DENIED));
        }
    });
}

TEST(Priority, TimeCriticalIsRealTimeOrAStrongNiceOrRefused)
{
    onFreshThread([] {
        APIRET rc = DosSetPriority(PRTYS_THREAD, PRTYC_TIMECRITICAL, 0, 0);
        if (rc == NO_ERROR) {
            int policy = sched_getscheduler(hostTid());
            // Real-time scheduling may be forbidden where a negative nice value is not, so either
            // form counts as time critical.
            EXPECT_TRUE(policy == SCHED_RR ||
                        (policy == SCHED_OTHER && getpriority(PRIO_PROCESS, static_cast<id_t>(hostTid())) <= -11));
            EXPECT_EQ(ownPriority() >> 8, static_cast<ULONG>(PRTYC_TIMECRITICAL));
        } else {
            EXPECT_EQ(rc, static_cast<APIRET>(ERROR_ACCESS_DENIED));
            EXPECT_EQ(ownPriority() >> 8, static_cast<ULONG>(PRTYC_REGULAR)) << "a refused class changes nothing";
        }
    });
}

TEST(Priority, AnotherThreadByItsId)
{
    static std::atomic<bool> release {false};
    static std::atomic<pid_t> host {0};
    TID tid = pm_begin_thread(
        [](void*) {
            // Storing the id also tells the starter that the thread is running; 0 is no thread's
            // id, so it can mean "not yet".
            host = hostTid();
            while (!release.load())
                DosSleep(1);
        },
        0, nullptr);
    while (host.load() == 0)
        DosSleep(1);
    // The thread is still in its loop here, so its kernel id is certain to be its own when the
    // policy is read.
    EXPECT_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_IDLETIME, 0, tid), NO_ERROR);
    EXPECT_EQ(sched_getscheduler(host.load()), SCHED_IDLE);
    // Has to come before the wait, or the thread would loop on and the wait would not end.
    release = true;
    ASSERT_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
    EXPECT_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_IDLETIME, 0, tid), static_cast<APIRET>(ERROR_INVALID_THREADID));
}

TEST(Priority, ThreadJustStartedIsTheOneChanged)
{
    onFreshThread([] {
        static std::atomic<int> policySeen {-1};
        HEV go = 0;
        // Created unposted, the event keeps the new thread from reading its policy until the
        // starter has set it.
        ASSERT_EQ(DosCreateEventSem(nullptr, &go, 0, FALSE), NO_ERROR);
        TID tid = pm_begin_thread(
            [](void* p) {
                DosWaitEventSem(*static_cast<HEV*>(p), SEM_INDEFINITE_WAIT);
                policySeen = sched_getscheduler(hostTid());
            },
            0, &go);
        // The new thread may not have run yet. The host's scheduling calls take id 0 as the
        // calling thread, so a kernel id not yet filled in would change the starter.
        EXPECT_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_IDLETIME, 0, tid), NO_ERROR);
        EXPECT_NE(sched_getscheduler(hostTid()), SCHED_IDLE) << "the starter was changed instead";
        DosPostEventSem(go);
        ASSERT_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
        EXPECT_EQ(policySeen.load(), SCHED_IDLE);
        DosCloseEventSem(go);
    });
}

TEST(Priority, BadArguments)
{
    // Each row has one wrong argument. A change of 32 or -32 is just outside -31..31. Process 1
    // exists but was not started by us, while 0x7FFFFFF0 is above the largest process id Linux
    // gives out, so the two get different codes.
    struct Case {
        ULONG scope, cls;
        LONG delta;
        ULONG id;
        APIRET expected;
    } cases[] = {
        {3, PRTYC_REGULAR, 0, 0, ERROR_INVALID_SCOPE},
        {PRTYS_THREAD, 5, 0, 0, ERROR_INVALID_PCLASS},
        {PRTYS_THREAD, PRTYC_REGULAR, 32, 0, ERROR_INVALID_PDELTA},
        {PRTYS_THREAD, PRTYC_REGULAR, -32, 0, ERROR_INVALID_PDELTA},
        {PRTYS_THREAD, PRTYC_REGULAR, 0, 0x7FFFFF, ERROR_INVALID_THREADID},
        {PRTYS_PROCESS, PRTYC_REGULAR, 0, 1, ERROR_NOT_DESCENDANT},
        {PRTYS_PROCESS, PRTYC_REGULAR, 0, 0x7FFFFFF0, ERROR_INVALID_PROCID},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DosSetPriority(c.scope, c.cls, c.delta, c.id), c.expected)
            << c.scope << " " << c.cls << " " << c.delta << " " << c.id;
    // Id 0 means the calling process. With no change of class or level, this shows that the
    // process scope itself is accepted.
    EXPECT_EQ(DosSetPriority(PRTYS_PROCESS, PRTYC_NOCHANGE, 0, 0), NO_ERROR);
}

// Without privilege the classes above regular, and the way back from idle,
// are refused rather than silently not applied.
TEST(Priority, UnprivilegedUserIsRefusedWhatTheHostForbids)
{
    // The lowered limits and the dropped user id cannot be taken back, so they are confined to a
    // child.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct rlimit zero {0, 0};
        setrlimit(RLIMIT_NICE, &zero);
        setrlimit(RLIMIT_RTPRIO, &zero);
        // The group goes first, because after setuid the process may no longer change it. Exit
        // code 100 cannot be mistaken for failed checks, whose bits add up to 15 at most.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(100);
        // A failed EXPECT in the child would not reach the parent's results, so each check has a
        // bit in the exit code: 5 means that the first and third failed.
        int failures = 0;
        if (DosSetPriority(PRTYS_THREAD, PRTYC_TIMECRITICAL, 0, 0) != ERROR_ACCESS_DENIED)
            failures |= 1;
        if (DosSetPriority(PRTYS_THREAD, PRTYC_FOREGROUNDSERVER, 0, 0) != ERROR_ACCESS_DENIED)
            failures |= 2;
        // Must stay ahead of the last check, which is about leaving the idle class and needs this
        // call to have taken effect.
        if (DosSetPriority(PRTYS_THREAD, PRTYC_IDLETIME, 0, 0) != NO_ERROR)
            failures |= 4;
        if (DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, 0) != ERROR_ACCESS_DENIED)
            failures |= 8;
        // _exit skips the exit handlers and output buffers inherited from the test program, which
        // would otherwise run or print twice.
        _exit(failures);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 100)
        GTEST_SKIP() << "cannot drop privileges here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed checks (bits): " << WEXITSTATUS(status);
}

} // namespace
