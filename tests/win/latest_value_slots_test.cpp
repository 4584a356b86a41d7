// Texts sent from another thread to a notebook's status line or to a
// static: the sender gets the answers it got when every send waited for
// its reply, and whatever is asked afterwards, from either thread, shows
// the texts in the order they were sent.
#include <sched.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "MessageRecorder.h"
#include "display/display_driver.h"
#include "win/WinInternal.h"

using namespace wintest;

namespace {

constexpr ULONG kDone = WM_USER + 99;
constexpr ULONG kReadStatus = WM_USER + 1;
constexpr ULONG kDeletePage = WM_USER + 2;

class LatestValues : public WinTest {
protected:
    void SetUp() override
    {
        WinTest::SetUp();
        book = WinCreateWindow(HWND_DESKTOP, WC_NOTEBOOK, "", WS_VISIBLE | BKS_SPIRALBIND | BKS_MAJORTABBOTTOM, 0, 0,
                               380, 280, NULLHANDLE, HWND_TOP, 10, nullptr, nullptr);
        ASSERT_NE(book, NULLHANDLE);
        page = LONGFROMMR(WinSendMsg(book, BKM_INSERTPAGE, nullptr,
                                     MPFROM2SHORT(BKA_STATUSTEXTON | BKA_MAJOR | BKA_AUTOPAGESIZE, BKA_FIRST)));
        ASSERT_NE(page, 0u);
        label = WinCreateWindow(HWND_DESKTOP, WC_STATIC, "", SS_TEXT | WS_VISIBLE, 0, 0, 100, 20, NULLHANDLE, HWND_TOP,
                                11, nullptr, nullptr);
        ASSERT_NE(label, NULLHANDLE);
        here = makeWindow(HWND_DESKTOP, 0, 0, 0, 10, 10, 12);
        pump();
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
            // The work may have filled this thread's queue with posts.
            while (!WinPostMsg(here, kDone, nullptr, nullptr))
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

    static std::string statusOf(HWND book, ULONG page)
    {
        char buffer[128] = "";
        BOOKTEXT text{buffer, sizeof buffer};
        WinSendMsg(book, BKM_QUERYSTATUSLINETEXT, MPFROMLONG(page), MPFROMP(&text));
        return buffer;
    }
    static std::string textOf(HWND hwnd)
    {
        char buffer[128] = "";
        WinQueryWindowText(hwnd, sizeof buffer, buffer);
        return buffer;
    }
    static bool setStatus(HWND book, ULONG page, const std::string& text)
    {
        return WinSendMsg(book, BKM_SETSTATUSLINETEXT, MPFROMLONG(page), MPFROMP(text.c_str())) != nullptr;
    }

    HWND book = NULLHANDLE;
    ULONG page = 0;
    HWND label = NULLHANDLE;
    HWND here = NULLHANDLE;
};

TEST_F(LatestValues, EachTextAnswersAsBeforeAndIsWhatTheNextQuerySees)
{
    struct Case {
        const char* name;
        bool existingPage;
        bool answer;
    };
    for (const Case& c : {Case{"page of the book", true, true}, Case{"no such page", false, false}}) {
        SCOPED_TRACE(c.name);
        ULONG target = c.existingPage ? page : page + 1000;
        int wrongAnswers = 0, staleStatus = 0, staleLabel = 0;
        fromAnotherThread([&] {
            for (int i = 0; i < 300; ++i) {
                std::string text = std::string(c.name) + " " + std::to_string(i);
                if (setStatus(book, target, text) != c.answer)
                    ++wrongAnswers;
                if (c.existingPage && statusOf(book, target) != text)
                    ++staleStatus;
                if (!WinSetWindowText(label, text.c_str()))
                    ++wrongAnswers;
                if (textOf(label) != text)
                    ++staleLabel;
            }
        });
        EXPECT_EQ(wrongAnswers, 0);
        EXPECT_EQ(staleStatus, 0);
        EXPECT_EQ(staleLabel, 0);
        std::string last = std::string(c.name) + " 299";
        if (c.existingPage) {
            EXPECT_EQ(statusOf(book, page), last);
        }
        EXPECT_EQ(textOf(label), last);
        EXPECT_EQ(WinQueryQueueStatus(HWND_DESKTOP) & QS_SENDMSG, 0u);
    }
}

// A window procedure of this thread that the worker sends to or posts to
// after a text sees that text (or, for a post, a later one) in place.
TEST_F(LatestValues, SendsAndPostsAfterATextFindItInPlace)
{
    std::vector<std::string> seenBySend, seenByPost;
    Recorder::instance().on(here, kReadStatus, [&](HWND, ULONG, MPARAM mp1, MPARAM) -> MRESULT {
        (LONGFROMMP(mp1) ? seenByPost : seenBySend).push_back(statusOf(book, page));
        return nullptr;
    });
    const int rounds = 200;
    fromAnotherThread([&] {
        for (int i = 0; i < rounds; ++i) {
            setStatus(book, page, "sent " + std::to_string(i));
            WinSendMsg(here, kReadStatus, MPFROMLONG(0), nullptr);
            setStatus(book, page, "posted " + std::to_string(i));
            while (!WinPostMsg(here, kReadStatus, MPFROMLONG(1), nullptr))
                std::this_thread::yield();  // the queue is full until this thread drains it
        }
    });
    pump();
    ASSERT_EQ(seenBySend.size(), size_t(rounds));
    ASSERT_EQ(seenByPost.size(), size_t(rounds));
    for (int i = 0; i < rounds; ++i) {
        EXPECT_EQ(seenBySend[i], "sent " + std::to_string(i));
        // What a post finds was set at the post or after it.
        const std::string& post = seenByPost[i];
        int index = std::stoi(post.substr(post.find(' ') + 1));
        bool later = index > i || (index == i && post.rfind("posted", 0) == 0);
        EXPECT_TRUE(later) << "post " << i << " found \"" << post << "\"";
    }
}

// A text that lands while this thread is busy in a procedure is what that
// procedure reads next: reading a text first takes the values in hand.
TEST_F(LatestValues, TextReadOnTheOwnersThreadSeesTheTextSentBeforeIt)
{
    constexpr ULONG kWaitAndRead = WM_USER + 3;
    std::atomic<bool> inHandler {false}, textSet {false};
    std::string seen;
    bool handled = false;
    Recorder::instance().on(here, kWaitAndRead, [&](HWND, ULONG, MPARAM, MPARAM) -> MRESULT {
        inHandler = true;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!textSet && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        seen = textOf(label);
        handled = true;
        return nullptr;
    });
    fromAnotherThread([&] {
        WinSetWindowText(label, "before");  // its answer is known from here on
        WinPostMsg(here, kWaitAndRead, nullptr, nullptr);
        while (!inHandler)
            std::this_thread::yield();
        WinSetWindowText(label, "after");
        textSet = true;
    });
    ASSERT_TRUE(handled);
    EXPECT_EQ(seen, "after");
}

TEST_F(LatestValues, TextsToAPageDeletedMeanwhileAnswerFalse)
{
    Recorder::instance().on(here, kDeletePage, [&](HWND, ULONG, MPARAM, MPARAM) -> MRESULT {
        return WinSendMsg(book, BKM_DELETEPAGE, MPFROMLONG(page), MPFROMSHORT(BKA_SINGLE));
    });
    std::vector<bool> before, after;
    bool deleted = false;
    fromAnotherThread([&] {
        for (int i = 0; i < 50; ++i)
            before.push_back(setStatus(book, page, "before " + std::to_string(i)));
        deleted = WinSendMsg(here, kDeletePage, nullptr, nullptr) != nullptr;
        for (int i = 0; i < 50; ++i)
            after.push_back(setStatus(book, page, "after " + std::to_string(i)));
    });
    ASSERT_TRUE(deleted);
    EXPECT_EQ(std::count(before.begin(), before.end(), true), 50);
    EXPECT_EQ(std::count(after.begin(), after.end(), true), 0);
}

// A notebook subclassed by the program hears every text, as it would if
// each send waited: only the platform's own procedure may be spared one.
TEST_F(LatestValues, SubclassedBookHearsEveryText)
{
    static PFNWP bookProc = nullptr;
    static std::atomic<int> heard{0};
    heard = 0;
    bookProc = WinSubclassWindow(book, [](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
        if (msg == BKM_SETSTATUSLINETEXT)
            ++heard;
        return bookProc(hwnd, msg, mp1, mp2);
    });
    ASSERT_NE(bookProc, nullptr);
    int answeredTrue = 0;
    fromAnotherThread([&] {
        for (int i = 0; i < 100; ++i)
            answeredTrue += setStatus(book, page, "text " + std::to_string(i));
    });
    EXPECT_EQ(heard.load(), 100);
    EXPECT_EQ(answeredTrue, 100);
    EXPECT_EQ(statusOf(book, page), "text 99");
}

// Pinned to one CPU, where an owner that values stream to is not woken
// for each of them but looks again by itself.
class LatestValuesOnOneCpu : public LatestValues {
protected:
    void SetUp() override
    {
        ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &saved)) {
                CPU_SET(cpu, &one);
                break;
            }
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        LatestValues::SetUp();
        owner = pm::win::currentQueue();
    }
    void TearDown() override
    {
        LatestValues::TearDown();
        sched_setaffinity(0, sizeof saved, &saved);
    }

    // Waits, sending nothing, until the owner has taken every value; false
    // when it never does.
    static bool ownerTakesEverything()
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!pm::ui::isIdle()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Waits until the owner sleeps the ordinary way, the stream over.
    bool ownerSleepsUntilWoken() const
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!(owner->sleeping.load() && !owner->dozing.load())) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    cpu_set_t saved;
    pm::win::Queue* owner = nullptr;
};

// The last value of a stream, with nothing sent after it, reaches the
// window; so does the first value after the stream has ended.
TEST_F(LatestValuesOnOneCpu, LastTextOfAStreamAndTheNextOneArriveUnasked)
{
    bool streamTaken = false, laterTaken = false, ownerSlept = false;
    fromAnotherThread([&] {
        for (int i = 0; i < 500; ++i) {
            setStatus(book, page, "text " + std::to_string(i));
            WinSetWindowText(label, ("label " + std::to_string(i)).c_str());
        }
        streamTaken = ownerTakesEverything();
        ownerSlept = ownerSleepsUntilWoken();
        setStatus(book, page, "later");
        laterTaken = ownerTakesEverything();
    });
    EXPECT_TRUE(streamTaken);
    EXPECT_TRUE(ownerSlept);
    EXPECT_TRUE(laterTaken);
    EXPECT_EQ(statusOf(book, page), "later");
    EXPECT_EQ(textOf(label), "label 499");
}

}  // namespace
