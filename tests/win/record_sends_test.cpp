// Records allocated and inserted from another thread: the sender gets the
// answers it got when every send waited for its reply, and whatever the
// owner or the sender asks afterwards (counts, order, cursor, emphasis)
// is what the same sends made on the owner's own thread leave behind.
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "MessageRecorder.h"
#include "pmcnr.h"

using namespace wintest;

namespace {

constexpr ULONG kDone = WM_USER + 99;
constexpr ULONG kCheckCount = WM_USER + 1;

PRECORDCORE allocOne(HWND cnr)
{
    return static_cast<PRECORDCORE>(PVOIDFROMMR(WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(8), MPFROMSHORT(1))));
}

long insert(HWND cnr, PRECORDCORE first, ULONG count, PRECORDCORE order = (PRECORDCORE)CMA_END)
{
    RECORDINSERT ins{sizeof(RECORDINSERT), order, nullptr, FALSE, CMA_TOP, count};
    return (long)(intptr_t)WinSendMsg(cnr, CM_INSERTRECORD, MPFROMP(first), MPFROMP(&ins));
}

long countOf(HWND cnr)
{
    CNRINFO info{};
    WinSendMsg(cnr, CM_QUERYCNRINFO, MPFROMP(&info), MPFROMSHORT(sizeof info));
    return (long)info.cRecords;
}

// What a script leaves to compare: every answer, then the records in
// display order by the number each was made with, and the cursored one.
struct Outcome {
    std::vector<long> answers;
    std::vector<long> order;
    long cursored = -1;
    long selected = 0;
    bool operator==(const Outcome&) const = default;
};

// Number a record was made with: kept in its first extra byte.
long numberOf(PRECORDCORE r) { return *reinterpret_cast<const int*>(reinterpret_cast<const char*>(r) + r->cb); }

PRECORDCORE make(HWND cnr, int number, ULONG attrs = 0)
{
    PRECORDCORE r = allocOne(cnr);
    if (!r)
        return nullptr;
    *reinterpret_cast<int*>(reinterpret_cast<char*>(r) + r->cb) = number;
    r->flRecordAttr = attrs;
    return r;
}

// The sends a search and its user make, good and bad, in one order.
void runScript(HWND cnr, HWND other, std::vector<long>& answers)
{
    int next = 0;
    for (int i = 0; i < 20; ++i)
        answers.push_back(insert(cnr, make(cnr, next++), 1));
    PRECORDCORE twice = make(cnr, next++);
    answers.push_back(insert(cnr, twice, 1));
    answers.push_back(insert(cnr, twice, 1));  // already in: refused
    PRECORDCORE others = make(other, next++);
    answers.push_back(insert(cnr, others, 1));  // another container's
    WinSendMsg(other, CM_FREERECORD, MPFROMP(&others), MPFROMSHORT(1));
    PRECORDCORE a = make(cnr, next++), b = make(cnr, next++);
    a->preccNextRecord = b;
    answers.push_back(insert(cnr, a, 3));  // the chain is one short
    answers.push_back(insert(cnr, a, 2));
    answers.push_back(insert(cnr, make(cnr, next++, CRA_SELECTED), 1, (PRECORDCORE)CMA_FIRST));
    answers.push_back(insert(cnr, make(cnr, next++, CRA_CURSORED | CRA_SELECTED), 1));
    answers.push_back(countOf(cnr));
    PRECORDCORE firstNow = static_cast<PRECORDCORE>(
        PVOIDFROMMR(WinSendMsg(cnr, CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER))));
    answers.push_back(firstNow ? numberOf(firstNow) : -1);
    answers.push_back(insert(cnr, make(cnr, next++), 1, firstNow));  // after a record: the normal way
    answers.push_back((long)(intptr_t)WinSendMsg(cnr, CM_REMOVERECORD, MPFROMP(&firstNow), MPFROM2SHORT(1, 0)));
    WinSendMsg(cnr, CM_FREERECORD, MPFROMP(&firstNow), MPFROMSHORT(1));
    for (int i = 0; i < 5; ++i)
        answers.push_back(insert(cnr, make(cnr, next++), 1));
    answers.push_back((long)(intptr_t)WinSendMsg(cnr, CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_FREE)));
    for (int i = 0; i < 5; ++i)
        answers.push_back(insert(cnr, make(cnr, next++), 1));
}

class RecordSends : public WinTest {
protected:
    void SetUp() override
    {
        WinTest::SetUp();
        here = makeWindow(HWND_DESKTOP, 0, 0, 0, 10, 10, 12);
        pump();
    }

    HWND makeContainer(ULONG id)
    {
        return WinCreateWindow(HWND_DESKTOP, WC_CONTAINER, "", WS_VISIBLE | CCS_EXTENDSEL, 0, 0, 300, 200, here,
                               HWND_TOP, id, nullptr, nullptr);
    }

    // Runs `work` on a thread with a queue of its own while this thread
    // retrieves and dispatches until the work is done.
    void fromAnotherThread(const std::function<void()>& work)
    {
        std::thread worker([&] {
            HAB h = WinInitialize(0);
            HMQ q = WinCreateMsgQueue(h, 0);
            work();
            WinDestroyMsgQueue(q);
            WinTerminate(h);
            while (!WinPostMsg(here, kDone, nullptr, nullptr))  // the queue may be full for a moment
                std::this_thread::yield();
        });
        QMSG m;
        while (WinGetMsg(hab, &m, NULLHANDLE, 0, 0)) {
            if (m.hwnd == here && m.msg == kDone)
                break;
            WinDispatchMsg(hab, &m);
        }
        worker.join();
    }

    static Outcome outcomeOf(HWND cnr, std::vector<long> answers)
    {
        Outcome o;
        o.answers = std::move(answers);
        for (PRECORDCORE r = static_cast<PRECORDCORE>(PVOIDFROMMR(
                 WinSendMsg(cnr, CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER))));
             r && (intptr_t)r != -1;
             r = static_cast<PRECORDCORE>(
                 PVOIDFROMMR(WinSendMsg(cnr, CM_QUERYRECORD, MPFROMP(r), MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER))))) {
            o.order.push_back(numberOf(r));
            if (r->flRecordAttr & CRA_SELECTED)
                ++o.selected;
        }
        auto cursored = static_cast<PRECORDCORE>(
            PVOIDFROMMR(WinSendMsg(cnr, CM_QUERYRECORDEMPHASIS, MPFROMLONG(CMA_FIRST), MPFROMSHORT(CRA_CURSORED))));
        o.cursored = cursored ? numberOf(cursored) : -1;
        return o;
    }

    HWND here = NULLHANDLE;
};

TEST_F(RecordSends, ScriptFromAnotherThreadEndsAsOnTheOwnersThread)
{
    HWND mine = makeContainer(1), theirs = makeContainer(2), other = makeContainer(3);
    ASSERT_TRUE(mine && theirs && other);
    std::vector<long> direct, sent;
    runScript(mine, other, direct);
    fromAnotherThread([&] { runScript(theirs, other, sent); });
    Outcome expected = outcomeOf(mine, direct), got = outcomeOf(theirs, sent);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(expected.answers.front(), 1);  // the script means what it says
    EXPECT_EQ(expected.answers[21], 0);
    EXPECT_EQ(expected.order.size(), 5u);
}

// Whatever the owner handles after an insertion was answered sees it:
// a posted message, a sent one, a paint.
TEST_F(RecordSends, OwnerSeesEveryAnsweredInsertionBeforeItsNextMessage)
{
    HWND cnr = makeContainer(1);
    ASSERT_NE(cnr, NULLHANDLE);
    std::atomic<long> behind{0}, checked{0}, asked{0};
    Recorder::instance().on(here, kCheckCount, [&](HWND, ULONG, MPARAM mp1, MPARAM) {
        if (countOf(cnr) < LONGFROMMP(mp1))
            ++behind;
        ++checked;
        return MRESULT(nullptr);
    });
    constexpr int kInserts = 3000;
    std::vector<long> answers;
    fromAnotherThread([&] {
        for (int i = 0; i < kInserts; ++i) {
            long answer = insert(cnr, make(cnr, i), 1);
            answers.push_back(answer);
            if (i % 30 == 0)
                asked += WinPostMsg(here, kCheckCount, MPFROMLONG(answer), nullptr) ? 1 : 0;  // may find it full
            else if (i % 3 == 1)
                asked += WinSendMsg(here, kCheckCount, MPFROMLONG(answer), nullptr) ? 0 : 1;
            else if (countOf(cnr) != answer)  // the sender's own query
                ++behind;
        }
    });
    pump();
    EXPECT_EQ(behind.load(), 0);
    EXPECT_EQ(checked.load(), asked.load());
    EXPECT_GE(checked.load(), kInserts / 3);  // every send at least
    for (int i = 0; i < kInserts; ++i)
        ASSERT_EQ(answers[i], i + 1);
    Outcome o = outcomeOf(cnr, {});
    ASSERT_EQ(o.order.size(), size_t(kInserts));
    for (int i = 0; i < kInserts; ++i)
        ASSERT_EQ(o.order[i], i);
    EXPECT_EQ(o.cursored, 0);  // the first record inserted gets the cursor
}

// A subclassed container answers for itself, on its own thread, every
// insertion in the order sent.
PFNWP gContainerProc = nullptr;
std::vector<long>* gSeen = nullptr;
std::thread::id gOwner;
MRESULT EXPENTRY watchingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == CM_INSERTRECORD && gSeen) {
        gSeen->push_back(std::this_thread::get_id() == gOwner ? numberOf(static_cast<PRECORDCORE>(mp1)) : -1);
    }
    return gContainerProc(hwnd, msg, mp1, mp2);
}

TEST_F(RecordSends, SubclassedContainerHandlesEveryInsertionItself)
{
    HWND cnr = makeContainer(1);
    ASSERT_NE(cnr, NULLHANDLE);
    std::vector<long> seen, answers;
    gSeen = &seen;
    gOwner = std::this_thread::get_id();
    gContainerProc = WinSubclassWindow(cnr, watchingProc);
    fromAnotherThread([&] {
        for (int i = 0; i < 50; ++i)
            answers.push_back(insert(cnr, make(cnr, i), 1));
    });
    gSeen = nullptr;
    ASSERT_EQ(seen.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(seen[i], i);
        EXPECT_EQ(answers[i], i + 1);
    }
}

// A container destroyed while another thread allocates and inserts into
// it: each send either made its record or failed, and nothing is touched
// after the window is gone.
TEST_F(RecordSends, ContainerDestroyedWhileAnotherThreadAllocates)
{
    HWND cnr = makeContainer(1);
    ASSERT_NE(cnr, NULLHANDLE);
    std::atomic<bool> started{false}, finished{false};
    std::thread worker([&] {
        HAB h = WinInitialize(0);
        HMQ q = WinCreateMsgQueue(h, 0);
        for (;;) {
            PRECORDCORE r = allocOne(cnr);
            if (!r || insert(cnr, r, 1) == 0)
                break;
            started = true;
        }
        WinDestroyMsgQueue(q);
        WinTerminate(h);
        finished = true;
    });
    QMSG m;
    while (!started.load())
        if (WinPeekMsg(hab, &m, NULLHANDLE, 0, 0, PM_REMOVE))
            WinDispatchMsg(hab, &m);
    EXPECT_TRUE(WinDestroyWindow(cnr));
    // The worker may be waiting for an answer from this thread.
    while (!finished.load())
        if (WinPeekMsg(hab, &m, NULLHANDLE, 0, 0, PM_REMOVE))
            WinDispatchMsg(hab, &m);
    worker.join();
    EXPECT_FALSE(WinIsWindow(hab, cnr));
}

}  // namespace
