// Mutex and event semaphores: ownership, counts, names, timeouts and the
// OS/2 return codes.
#include <gtest/gtest.h>

#include "os2.h"

#include <atomic>
#include <thread>

namespace {

// Runs fn on a thread of the control program and waits for it.
template <typename Fn>
void onOtherThread(Fn fn)
{
    // The thread function takes a plain pointer, so the callable travels in this box. It may live
    // on the stack because the wait below ends before the function returns.
    struct Box {
        Fn fn;
    } box {fn};
    TID tid = pm_begin_thread([](void* p) { static_cast<Box*>(p)->fn(); }, 0, &box);
    ASSERT_NE(tid, static_cast<TID>(-1));
    ASSERT_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
}

TEST(MutexSem, OwnerMayRequestAgainAndMustReleaseAsOften)
{
    HMTX mtx = 0;
    ASSERT_EQ(DosCreateMutexSem(nullptr, &mtx, 0, FALSE), NO_ERROR);
    EXPECT_EQ(DosRequestMutexSem(mtx, SEM_INDEFINITE_WAIT), NO_ERROR);
    // The owner gets it again at once even with no time to wait, and the count goes to 2.
    EXPECT_EQ(DosRequestMutexSem(mtx, SEM_IMMEDIATE_RETURN), NO_ERROR);
    PID pid = 0;
    TID tid = 0;
    ULONG count = 0;
    EXPECT_EQ(DosQueryMutexSem(mtx, &pid, &tid, &count), NO_ERROR);
    EXPECT_EQ(count, 2u);
    PTIB tib;
    DosGetInfoBlocks(&tib, nullptr);
    // The query reports the owner by the same id as the thread's own information block.
    EXPECT_EQ(tid, tib->tib_ptib2->tib2_ultid);

    // Held here: another thread times out or gets it at once.
    onOtherThread([mtx] {
        EXPECT_EQ(DosRequestMutexSem(mtx, SEM_IMMEDIATE_RETURN), static_cast<APIRET>(ERROR_TIMEOUT));
        EXPECT_EQ(DosRequestMutexSem(mtx, 10), static_cast<APIRET>(ERROR_TIMEOUT));
        // A refused release leaves the count alone: the owner still needs exactly two releases
        // below.
        EXPECT_EQ(DosReleaseMutexSem(mtx), static_cast<APIRET>(ERROR_NOT_OWNER));
    });
    // A refused close leaves the handle valid, as the calls after it show.
    EXPECT_EQ(DosCloseMutexSem(mtx), static_cast<APIRET>(ERROR_SEM_BUSY));
    EXPECT_EQ(DosReleaseMutexSem(mtx), NO_ERROR);
    EXPECT_EQ(DosReleaseMutexSem(mtx), NO_ERROR);
    EXPECT_EQ(DosReleaseMutexSem(mtx), static_cast<APIRET>(ERROR_NOT_OWNER));
    EXPECT_EQ(DosQueryMutexSem(mtx, &pid, &tid, &count), NO_ERROR);
    EXPECT_EQ(count, 0u);
    // Owner id 0 goes with count 0 and means that nobody holds it.
    EXPECT_EQ(tid, 0u);
    onOtherThread([mtx] {
        EXPECT_EQ(DosRequestMutexSem(mtx, SEM_IMMEDIATE_RETURN), NO_ERROR);
        // Released before the thread ends; a thread that ended as owner would leave the next
        // request with ERROR_SEM_OWNER_DIED.
        EXPECT_EQ(DosReleaseMutexSem(mtx), NO_ERROR);
    });
    EXPECT_EQ(DosCloseMutexSem(mtx), NO_ERROR);
    EXPECT_EQ(DosRequestMutexSem(mtx, 0), static_cast<APIRET>(ERROR_INVALID_HANDLE));
}

TEST(MutexSem, CreatedOwnedAndHandedOnWhenTheOwnerDies)
{
    HMTX mtx = 0;
    // TRUE makes the creating thread the owner, and that thread has ended when the helper returns.
    // The semaphore itself outlives it.
    onOtherThread([&mtx] { EXPECT_EQ(DosCreateMutexSem(nullptr, &mtx, 0, TRUE), NO_ERROR); });
    // This code still hands over ownership, which is why the release below succeeds; a caller that
    // took it for a plain failure would keep the semaphore held.
    EXPECT_EQ(DosRequestMutexSem(mtx, SEM_INDEFINITE_WAIT), static_cast<APIRET>(ERROR_SEM_OWNER_DIED));
    EXPECT_EQ(DosReleaseMutexSem(mtx), NO_ERROR);
    EXPECT_EQ(DosCloseMutexSem(mtx), NO_ERROR);
}

TEST(MutexSem, WaiterGetsItWhenReleased)
{
    HMTX mtx = 0;
    ASSERT_EQ(DosCreateMutexSem(nullptr, &mtx, 0, TRUE), NO_ERROR);
    // 0 means not started, 1 about to request, 2 request granted.
    std::atomic<int> stage {0};
    TID tid = pm_begin_thread(
        [](void* p) {
            // The pair was allocated by the starter and belongs to this thread, which deletes it
            // when done.
            auto* args = static_cast<std::pair<HMTX, std::atomic<int>*>*>(p);
            args->second->store(1);
            EXPECT_EQ(DosRequestMutexSem(args->first, SEM_INDEFINITE_WAIT), NO_ERROR);
            args->second->store(2);
            DosReleaseMutexSem(args->first);
            delete args;
        },
        0, new std::pair<HMTX, std::atomic<int>*>(mtx, &stage));
    while (stage.load() == 0)
        DosSleep(1);
    // The thread may be waiting already or just about to request. Both leave the stage at 1,
    // because the main thread has owned the semaphore since its creation.
    EXPECT_EQ(stage.load(), 1);
    EXPECT_EQ(DosReleaseMutexSem(mtx), NO_ERROR);
    ASSERT_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
    EXPECT_EQ(stage.load(), 2);
    EXPECT_EQ(DosCloseMutexSem(mtx), NO_ERROR);
}

TEST(MutexSem, Names)
{
    HMTX a = 0, b = 0, c = 0;
    ASSERT_EQ(DosCreateMutexSem("\\SEM32\\QUILLON\\TEST", &a, DC_SEM_SHARED, FALSE), NO_ERROR);
    // The lookup ignores case, so a second spelling of the name is a duplicate.
    EXPECT_EQ(DosCreateMutexSem("\\sem32\\quillon\\test", &b, 0, FALSE), static_cast<APIRET>(ERROR_DUPLICATE_NAME));
    EXPECT_EQ(DosOpenMutexSem("\\SEM32\\quillon\\Test", &b), NO_ERROR);
    // Opening by name gives the same handle value again, so closes are counted on the handle and
    // not per opener.
    EXPECT_EQ(b, a);
    EXPECT_EQ(DosOpenMutexSem("\\SEM32\\NONE", &c), static_cast<APIRET>(ERROR_SEM_NOT_FOUND));
    // The three rows are no prefix at all, the prefix with nothing behind it, and another kind of
    // name.
    for (const char* bad : {"NOPREFIX", "\\SEM32\\", "\\PIPE\\X"})
        EXPECT_EQ(DosCreateMutexSem(bad, &c, 0, FALSE), static_cast<APIRET>(ERROR_INVALID_NAME)) << bad;
    EXPECT_EQ(DosCreateMutexSem(nullptr, &c, 0x80, FALSE), static_cast<APIRET>(ERROR_INVALID_PARAMETER));
    // Two opens, two closes; the name is free again after the last.
    EXPECT_EQ(DosCloseMutexSem(a), NO_ERROR);
    // The uses run 2, 1 after the close above, 2 again with this open, then 1 and 0. The name goes
    // away with the last.
    EXPECT_EQ(DosOpenMutexSem("\\SEM32\\QUILLON\\TEST", &c), NO_ERROR);
    EXPECT_EQ(DosCloseMutexSem(a), NO_ERROR);
    EXPECT_EQ(DosCloseMutexSem(a), NO_ERROR);
    EXPECT_EQ(DosOpenMutexSem("\\SEM32\\QUILLON\\TEST", &c), static_cast<APIRET>(ERROR_SEM_NOT_FOUND));
}

TEST(EventSem, PostResetWaitAndCounts)
{
    HEV ev = 0;
    ASSERT_EQ(DosCreateEventSem(nullptr, &ev, 0, FALSE), NO_ERROR);
    // Starts at 99, so the 0 checked below must have been written, although the reset reports
    // ERROR_ALREADY_RESET.
    ULONG count = 99;
    EXPECT_EQ(DosWaitEventSem(ev, SEM_IMMEDIATE_RETURN), static_cast<APIRET>(ERROR_TIMEOUT));
    EXPECT_EQ(DosWaitEventSem(ev, 5), static_cast<APIRET>(ERROR_TIMEOUT));
    EXPECT_EQ(DosResetEventSem(ev, &count), static_cast<APIRET>(ERROR_ALREADY_RESET));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(DosPostEventSem(ev), NO_ERROR);
    // A post on a posted event returns an error code but is still counted, hence the 2 below.
    EXPECT_EQ(DosPostEventSem(ev), static_cast<APIRET>(ERROR_ALREADY_POSTED));
    EXPECT_EQ(DosQueryEventSem(ev, &count), NO_ERROR);
    EXPECT_EQ(count, 2u);
    // Waiting does not use up the post: the reset after it still finds the event posted, returns
    // the 2 posts and clears them.
    EXPECT_EQ(DosWaitEventSem(ev, SEM_INDEFINITE_WAIT), NO_ERROR);
    EXPECT_EQ(DosResetEventSem(ev, &count), NO_ERROR);
    EXPECT_EQ(count, 2u);

    std::atomic<bool> woke {false};
    TID tid = pm_begin_thread(
        [](void* p) {
            auto* args = static_cast<std::pair<HEV, std::atomic<bool>*>*>(p);
            EXPECT_EQ(DosWaitEventSem(args->first, SEM_INDEFINITE_WAIT), NO_ERROR);
            args->second->store(true);
            delete args;
        },
        0, new std::pair<HEV, std::atomic<bool>*>(ev, &woke));
    // It does not matter whether the thread is waiting yet. The event stays posted, so a thread
    // that arrives later passes straight through.
    EXPECT_EQ(DosPostEventSem(ev), NO_ERROR);
    ASSERT_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
    EXPECT_TRUE(woke.load());
    EXPECT_EQ(DosCloseEventSem(ev), NO_ERROR);
    EXPECT_EQ(DosPostEventSem(ev), static_cast<APIRET>(ERROR_INVALID_HANDLE));
}

TEST(EventSem, HandlesOfOneKindAreNotTheOther)
{
    HEV ev = 0;
    HMTX mtx = 0;
    // TRUE creates the event posted, which lets the wait of 0 below succeed without a post.
    ASSERT_EQ(DosCreateEventSem("\\SEM32\\QUILLON\\EV", &ev, 0, TRUE), NO_ERROR);
    ASSERT_EQ(DosCreateMutexSem(nullptr, &mtx, 0, FALSE), NO_ERROR);
    // A valid handle of the other kind is refused like one that does not exist.
    EXPECT_EQ(DosRequestMutexSem(ev, 0), static_cast<APIRET>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(DosPostEventSem(mtx), static_cast<APIRET>(ERROR_INVALID_HANDLE));
    HEV again = 0;
    EXPECT_EQ(DosOpenEventSem("\\SEM32\\QUILLON\\EV", &again), NO_ERROR);
    EXPECT_EQ(DosWaitEventSem(again, 0), NO_ERROR);
    // Two closes, one for the create and one for the open by name; a single one would leave the
    // name in use.
    DosCloseEventSem(ev);
    DosCloseEventSem(ev);
    DosCloseMutexSem(mtx);
}

} // namespace
