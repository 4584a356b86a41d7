// A window class that logs every message it gets, for message-sequence
// tests in the manner of Wine's: compare the log with a table.
#ifndef QUILLON_TESTS_WIN_MESSAGE_RECORDER_H
#define QUILLON_TESTS_WIN_MESSAGE_RECORDER_H

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "os2.h"

namespace wintest {

struct Logged {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    std::thread::id thread;
};

// Messages the tests rarely care about; left out of the log.
inline bool isNoise(ULONG msg)
{
    return msg == WM_QUERYWINDOWPARAMS || msg == WM_SETWINDOWPARAMS || msg == WM_PRESPARAMCHANGED ||
           msg == WM_HITTEST || msg == WM_QUERYDLGCODE || msg == WM_CONTROLPOINTER || msg == WM_MOUSEMOVE ||
           msg == WM_NULL || msg == WM_CALCFRAMERECT || msg == WM_FORMATFRAME || msg == WM_QUERYFRAMECTLCOUNT ||
           msg == WM_MATCHMNEMONIC;
}

class Recorder {
public:
    static Recorder& instance()
    {
        static Recorder r;
        return r;
    }

    void clear()
    {
        std::lock_guard g(lock_);
        log_.clear();
    }
    std::vector<Logged> take()
    {
        std::lock_guard g(lock_);
        std::vector<Logged> out;
        out.swap(log_);
        return out;
    }
    void add(const Logged& l)
    {
        std::lock_guard g(lock_);
        log_.push_back(l);
    }
    // Per-window behaviour for a message: answers instead of the default.
    using Handler = std::function<MRESULT(HWND, ULONG, MPARAM, MPARAM)>;
    void on(HWND hwnd, ULONG msg, Handler h)
    {
        std::lock_guard g(lock_);
        handlers_[{hwnd, msg}] = std::move(h);
    }
    void clearHandlers()
    {
        std::lock_guard g(lock_);
        handlers_.clear();
    }
    bool handler(HWND hwnd, ULONG msg, Handler& out)
    {
        std::lock_guard g(lock_);
        auto it = handlers_.find({hwnd, msg});
        if (it == handlers_.end())
            return false;
        out = it->second;
        return true;
    }

private:
    std::mutex lock_;
    std::vector<Logged> log_;
    std::map<std::pair<HWND, ULONG>, Handler> handlers_;
};

inline MRESULT EXPENTRY recorderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (!isNoise(msg))
        Recorder::instance().add({hwnd, msg, mp1, mp2, std::this_thread::get_id()});
    Recorder::Handler h;
    if (Recorder::instance().handler(hwnd, msg, h))
        return h(hwnd, msg, mp1, mp2);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

inline constexpr const char* kRecorderClass = "TestRecorder";

// One expected message: which window (by name in the test) and which.
struct Expected {
    HWND hwnd;
    ULONG msg;
};

// The log restricted to the given windows, as (hwnd, msg) pairs.
inline std::vector<std::pair<HWND, ULONG>> sequence(const std::vector<Logged>& log, std::vector<HWND> only = {})
{
    std::vector<std::pair<HWND, ULONG>> out;
    for (const Logged& l : log) {
        if (!only.empty() && std::find(only.begin(), only.end(), l.hwnd) == only.end())
            continue;
        out.emplace_back(l.hwnd, l.msg);
    }
    return out;
}

inline std::vector<std::pair<HWND, ULONG>> pairs(const std::vector<Expected>& e)
{
    std::vector<std::pair<HWND, ULONG>> out;
    for (const Expected& x : e)
        out.emplace_back(x.hwnd, x.msg);
    return out;
}

// Every test runs on a thread with a queue, the recorder class registered.
class WinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hab = WinInitialize(0);
        ASSERT_NE(hab, NULLHANDLE);
        hmq = WinCreateMsgQueue(hab, 0);
        ASSERT_NE(hmq, NULLHANDLE);
        ASSERT_TRUE(WinRegisterClass(hab, kRecorderClass, recorderProc, CS_SIZEREDRAW, 16));
        Recorder::instance().clear();
        Recorder::instance().clearHandlers();
    }
    void TearDown() override
    {
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
        Recorder::instance().clearHandlers();
    }
    // Dispatches everything that is waiting, painting included.
    void pump()
    {
        QMSG m;
        while (WinPeekMsg(hab, &m, NULLHANDLE, 0, 0, PM_REMOVE))
            WinDispatchMsg(hab, &m);
    }
    HWND makeWindow(HWND parent, ULONG style, LONG x, LONG y, LONG cx, LONG cy, ULONG id = 1, HWND owner = NULLHANDLE)
    {
        return WinCreateWindow(parent, kRecorderClass, "", style, x, y, cx, cy, owner, HWND_TOP, id, nullptr, nullptr);
    }

    HAB hab = NULLHANDLE;
    HMQ hmq = NULLHANDLE;
};

}  // namespace wintest

#endif
