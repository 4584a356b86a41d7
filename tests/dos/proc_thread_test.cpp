// Threads and info blocks: ids, parameters, stacks, waiting, suspending,
// ending, and the process block's command line.
#include <gtest/gtest.h>

#include "os2.h"

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

namespace {

// recordThread fills these three on the new thread, and the test reads them after DosWaitThread,
// when the thread has finished writing.
std::atomic<uintptr_t> seenParam {0};
std::atomic<ULONG> seenTid {0};
std::atomic<size_t> seenStack {0};

void recordThread(uintptr_t param)
{
    PTIB tib = nullptr;
    DosGetInfoBlocks(&tib, nullptr);
    seenParam = param;
    seenTid = tib->tib_ptib2->tib2_ultid;
    // The stack's low end is tib_pstack and its high end tib_pstacklimit, so the difference is the
    // size in bytes.
    seenStack = static_cast<size_t>(static_cast<char*>(tib->tib_pstacklimit) - static_cast<char*>(tib->tib_pstack));
}

// Relies on the test body running on the process's first thread.
TEST(Threads, FirstThreadIsOne)
{
    PTIB tib = nullptr;
    PPIB pib = nullptr;
    ASSERT_EQ(DosGetInfoBlocks(&tib, &pib), NO_ERROR);
    EXPECT_EQ(tib->tib_ptib2->tib2_ultid, 1u);
    EXPECT_EQ(tib->tib_ordinal, 1u);
    EXPECT_EQ(pib->pib_ulpid, static_cast<ULONG>(getpid()));
    EXPECT_NE(pib->pib_hmte, 0u);
}

TEST(Threads, CreateThreadPassesTheParameterAndRaisesSmallStacks)
{
    // The address of a local fills a whole pointer, so a parameter cut short on its way to the
    // thread would show up as a different value.
    int anchor = 0;
    // Requests below PM_MIN_THREAD_STACK must be raised to it, and larger ones, up to 8 MiB here,
    // must be met in full.
    for (ULONG stack : {0u, 4096u, 16384u, 8u * 1024 * 1024}) {
        TID tid = 0;
        ASSERT_EQ(DosCreateThread(&tid, recordThread, reinterpret_cast<uintptr_t>(&anchor), 0, stack), NO_ERROR);
        ASSERT_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
        EXPECT_EQ(seenParam.load(), reinterpret_cast<uintptr_t>(&anchor));
        EXPECT_EQ(seenTid.load(), tid);
        EXPECT_GE(seenStack.load(), std::max<size_t>(stack, PM_MIN_THREAD_STACK)) << stack;
    }
}

TEST(Threads, BeginThreadGivesDistinctIds)
{
    // Many times: the end of a thread that ends at once races the waits.
    for (int round = 0; round < 200; ++round) {
        // Either thread may be over before the other starts, yet the ids must differ: an id stays
        // taken until somebody has waited for it.
        TID a = pm_begin_thread([](void*) {}, 16384, nullptr);
        TID b = pm_begin_thread([](void*) {}, 16384, nullptr);
        ASSERT_NE(a, static_cast<TID>(-1));
        ASSERT_NE(b, static_cast<TID>(-1));
        EXPECT_NE(a, b);
        EXPECT_GT(a, 1u);
        EXPECT_EQ(DosWaitThread(&a, DCWW_WAIT), NO_ERROR);
        EXPECT_EQ(DosWaitThread(&b, DCWW_WAIT), NO_ERROR);
        // Waited for already: the id is gone.
        ASSERT_EQ(DosWaitThread(&a, DCWW_WAIT), static_cast<APIRET>(ERROR_INVALID_THREADID)) << round;
    }
    // Without a function no thread starts, and the failure comes back as an id of -1.
    EXPECT_EQ(pm_begin_thread(nullptr, 0, nullptr), static_cast<TID>(-1));
}

TEST(Threads, WaitForAnyAndNoWait)
{
    HEV go = 0;
    // The event starts out reset, so the thread blocks until the post below. It works on the
    // address of this local, which is why it has to be over before the test returns.
    ASSERT_EQ(DosCreateEventSem(nullptr, &go, 0, FALSE), NO_ERROR);
    TID tid = pm_begin_thread([](void* p) { DosWaitEventSem(*static_cast<HEV*>(p), SEM_INDEFINITE_WAIT); }, 0, &go);
    // DosWaitThread takes the id by address and can write to it, so a copy protects tid for the
    // comparison later.
    TID probe = tid;
    EXPECT_EQ(DosWaitThread(&probe, DCWW_NOWAIT), static_cast<APIRET>(ERROR_THREAD_NOT_TERMINATED));
    // Id 0 asks for any thread, and the call then stores the id of the one that ended.
    TID any = 0;
    EXPECT_EQ(DosWaitThread(&any, DCWW_NOWAIT), static_cast<APIRET>(ERROR_THREAD_NOT_TERMINATED));
    DosPostEventSem(go);
    any = 0;
    ASSERT_EQ(DosWaitThread(&any, DCWW_WAIT), NO_ERROR);
    EXPECT_EQ(any, tid);
    TID self = 1;
    EXPECT_EQ(DosWaitThread(&self, DCWW_WAIT), static_cast<APIRET>(ERROR_INVALID_THREADID));
    // The only thread started here has been collected, so there is nothing left to wait for; that
    // is a different answer from a thread that still runs.
    TID none = 0;
    EXPECT_EQ(DosWaitThread(&none, DCWW_NOWAIT), static_cast<APIRET>(ERROR_INVALID_THREADID));
    DosCloseEventSem(go);
}

// Never set back to zero. The first check in the test below needs it at 0, so no other test may
// start tick before it.
std::atomic<long> ticks {0};
std::atomic<bool> stopTicking {false};

// Spins without a single blocking call, so suspending has to stop a thread that is busy computing,
// not just one that waits.
void tick(uintptr_t)
{
    while (!stopTicking.load())
        ticks.fetch_add(1);
}

TEST(Threads, SuspendStopsAThreadUntilResumed)
{
    stopTicking = false;
    TID tid = 0;
    ASSERT_EQ(DosCreateThread(&tid, tick, 0, CREATE_SUSPENDED, 0), NO_ERROR);
    DosSleep(10);
    EXPECT_EQ(ticks.load(), 0) << "ran before it was resumed";
    ASSERT_EQ(DosResumeThread(tid), NO_ERROR);
    while (ticks.load() == 0)
        DosSleep(1);
    // Suspends add up. After two of them the first resume leaves the thread stopped, the second
    // lets it run, and a third finds it not frozen.
    ASSERT_EQ(DosSuspendThread(tid), NO_ERROR);
    ASSERT_EQ(DosSuspendThread(tid), NO_ERROR);
    // Read after DosSuspendThread has returned; the comparison holds only if the thread has really
    // stopped by then.
    long frozen = ticks.load();
    DosSleep(10);
    EXPECT_EQ(ticks.load(), frozen);
    EXPECT_EQ(DosResumeThread(tid), NO_ERROR);
    DosSleep(5);
    EXPECT_EQ(ticks.load(), frozen) << "one resume of two suspends";
    EXPECT_EQ(DosResumeThread(tid), NO_ERROR);
    EXPECT_EQ(DosResumeThread(tid), static_cast<APIRET>(ERROR_NOT_FROZEN));
    while (ticks.load() == frozen)
        DosSleep(1);
    // Set only once the thread runs again: a suspended thread would never see the flag, and the
    // wait below would not end.
    stopTicking = true;
    EXPECT_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
    EXPECT_EQ(DosSuspendThread(tid), static_cast<APIRET>(ERROR_INVALID_THREADID));
    EXPECT_EQ(DosSuspendThread(1), static_cast<APIRET>(ERROR_INVALID_THREADID));
}

TEST(Threads, EndingAThreadFromInsideAndOutside)
{
    // Static, so that the lambda can reach it without a capture.
    static std::atomic<bool> pastEnd {false};
    TID tid = pm_begin_thread(
        [](void*) {
            pm_end_thread();
            pastEnd = true;
        },
        0, nullptr);
    ASSERT_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
    EXPECT_FALSE(pastEnd.load());

    HEV never = 0;
    ASSERT_EQ(DosCreateEventSem(nullptr, &never, 0, FALSE), NO_ERROR);
    tid = pm_begin_thread([](void* p) { DosWaitEventSem(*static_cast<HEV*>(p), SEM_INDEFINITE_WAIT); }, 0, &never);
    // Give it time to start waiting, so the wait is what gets interrupted.
    DosSleep(20);
    // The kill must break a wait that has no time limit, or the DosWaitThread after it would hang.
    EXPECT_EQ(DosKillThread(tid), NO_ERROR);
    EXPECT_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
    EXPECT_EQ(DosCloseEventSem(never), NO_ERROR) << "an ended waiter still counted";
    EXPECT_EQ(DosKillThread(1), static_cast<APIRET>(ERROR_INVALID_THREADID));
}

TEST(Threads, BadArguments)
{
    TID tid = 0;
    EXPECT_EQ(DosCreateThread(nullptr, recordThread, 0, 0, 0), static_cast<APIRET>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(DosCreateThread(&tid, nullptr, 0, 0, 0), static_cast<APIRET>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(DosCreateThread(&tid, recordThread, 0, 0x100, 0), static_cast<APIRET>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(DosWaitThread(nullptr, DCWW_WAIT), static_cast<APIRET>(ERROR_INVALID_PARAMETER));
    // An id that belongs to no thread.
    tid = 0x7FFFFFF;
    EXPECT_EQ(DosWaitThread(&tid, DCWW_WAIT), static_cast<APIRET>(ERROR_INVALID_THREADID));
    EXPECT_EQ(DosResumeThread(0x7FFFFFF), static_cast<APIRET>(ERROR_INVALID_THREADID));
}

TEST(ProcessBlock, CommandLineIsNameThenArgumentsThenTwoNuls)
{
    PPIB pib = nullptr;
    ASSERT_EQ(DosGetInfoBlocks(nullptr, &pib), NO_ERROR);
    const char* cmd = pib->pib_pchcmd;
    std::string name = cmd;
    EXPECT_NE(name.find("test_dos_proc_thread_test"), std::string::npos);
    // The arguments begin after the name's NUL. With no arguments this is an empty string, so end
    // points at the first closing NUL and end[1] at the second.
    const char* args = cmd + name.size() + 1;
    const char* end = args + strlen(args);
    EXPECT_EQ(end[1], '\0');
    // The environment block holds ours.
    bool foundPath = false;
    // Entries follow each other, each with its own NUL, and an empty entry ends the block; the
    // step of strlen plus one lands on the next entry.
    for (const char* e = pib->pib_pchenv; *e; e += strlen(e) + 1)
        foundPath = foundPath || strncmp(e, "PATH=", 5) == 0;
    EXPECT_TRUE(foundPath);
}

TEST(ModuleName, DriveFormOfTheExecutable)
{
    char name[261];
    ASSERT_EQ(DosQueryModuleName(0, sizeof name, name), NO_ERROR);
    std::string s = name;
    // Fatal on failure, because the checks below index the second and third characters.
    ASSERT_GE(s.size(), 3u);
    EXPECT_EQ(s[1], ':');
    EXPECT_EQ(s[2], '\\');
    EXPECT_EQ(s.find('/'), std::string::npos);
    std::string lower;
    // The spelling of the name does not matter here. The cast is needed since tolower is undefined
    // for negative char values.
    for (char c : s)
        lower += static_cast<char>(tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(lower.ends_with("\\test_dos_proc_thread_test")) << s;

    // Room for three characters and a NUL, less than any path that ends in the program's name.
    char tiny[4];
    EXPECT_EQ(DosQueryModuleName(0, sizeof tiny, tiny), static_cast<APIRET>(ERROR_BAD_LENGTH));
    EXPECT_EQ(DosQueryModuleName(12345, sizeof name, name), static_cast<APIRET>(ERROR_INVALID_HANDLE));
}

} // namespace
