// Timers: WM_TIMER comes when a timer is due and the queue holds nothing
// more urgent; a timer that fell behind gives one WM_TIMER, not a burst.
#include <algorithm>

#include "win/WinInternal.h"

namespace pm::win {

namespace {

// Keeps timers in a list per queue, guarded by the queue's mutex. WinStartTimer adds or rearms an
// entry, nextTimerTimeout turns the earliest due time into a wait length, and takeDueTimer makes a
// WM_TIMER from the most overdue entry. Firing rearms a timer; WinStopTimer and stopTimersOf
// remove it. A timer lives in the queue of its window, or in the caller's queue if there is no
// window or the window has none.
constexpr size_t kMaxTimersPerQueue = 1024;
constexpr ULONG kFirstAnonymousTimer = 0x8000;

}  // namespace

// Returns milliseconds: 0 when a timer is already due, and the largest unsigned value when there
// are none.
ULONG nextTimerTimeout(Queue* q)
{
    std::lock_guard g(q->mutex);
    if (q->timers.empty())
        return ~0u;
    auto now = Clock::now();
    auto due = std::min_element(q->timers.begin(), q->timers.end(),
                                [](const Timer& a, const Timer& b) { return a.due < b.due; })
                   ->due;
    if (due <= now)
        return 0;
    // The cast drops the fraction, so one is added to keep the waiter from waking early: 2.4 ms
    // becomes 3.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count() + 1;
    return ULONG(std::min<long long>(ms, 0x7FFFFFFF));
}

bool takeDueTimer(Queue* q, HWND filter, QMSG& out)
{
    std::lock_guard g(q->mutex);
    auto now = Clock::now();
    Timer* best = nullptr;
    for (Timer& t : q->timers) {
        if (t.due > now)
            continue;
        // With a filter, only timers of that window and its descendants qualify.
        if (filter && t.hwnd != filter && !WinIsChild(t.hwnd, filter))
            continue;
        // Taking the longest overdue first keeps a fast timer from starving the others.
        if (!best || t.due < best->due)
            best = &t;
    }
    if (!best)
        return false;
    out = QMSG{best->hwnd, WM_TIMER, MPFROMSHORT(best->id), nullptr, WinGetCurrentTime(q->hab), q->msgPos, 0};
    // Counted from now and not from the missed time. An interval of 100 due at 0 but taken at 350
    // is next due at 450, with one message for the gap.
    best->due = now + std::chrono::milliseconds(best->interval);
    return true;
}

// Finds the queue through the window, so it must run while the handle is still in the table.
void stopTimersOf(HWND hwnd)
{
    WindowPtr w = findWindow(hwnd);
    if (!w || !w->queue)
        return;
    std::lock_guard g(w->queue->mutex);
    auto& ts = w->queue->timers;
    ts.erase(std::remove_if(ts.begin(), ts.end(), [&](const Timer& t) { return t.hwnd == hwnd; }), ts.end());
}

}  // namespace pm::win

using namespace pm::win;

extern "C" {

ULONG APIENTRY WinStartTimer(HAB, HWND hwnd, ULONG idTimer, ULONG dtTimeout)
{
    Queue* q = currentQueue();
    if (hwnd != NULLHANDLE) {
        WindowPtr w = findWindow(hwnd);
        if (!w)
            return fail(PMERR_INVALID_HWND, ULONG(0));
        if (w->queue)
            q = w->queue;
    }
    if (!q)
        return fail(PMERR_NO_MSG_QUEUE, ULONG(0));
    // The id travels in a 16-bit message parameter, and 0 is the failure result.
    if (hwnd != NULLHANDLE && (idTimer == 0 || idTimer > 0xFFFF))
        return fail(PMERR_PARAMETER_OUT_OF_RANGE, ULONG(0));
    {
        std::lock_guard g(q->mutex);
        auto& ts = q->timers;
        if (hwnd == NULLHANDLE) {
            // A timer without a window gets an id of its own.
            ULONG id = kFirstAnonymousTimer;
            // Takes the lowest free id: with 0x8000 and 0x8002 in use, the new timer gets 0x8001.
            while (std::any_of(ts.begin(), ts.end(), [&](const Timer& t) { return !t.hwnd && t.id == id; }))
                ++id;
            idTimer = id;
        }
        auto due = Clock::now() + std::chrono::milliseconds(dtTimeout);
        auto it = std::find_if(ts.begin(), ts.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == idTimer; });
        // Starting a running timer again gives it the new interval and a fresh due time, even when
        // the queue is full.
        if (it != ts.end()) {
            it->interval = dtTimeout;
            it->due = due;
        } else if (ts.size() >= kMaxTimersPerQueue) {
            return fail(PMERR_TOO_MANY_TIMERS, ULONG(0));
        } else {
            ts.push_back(Timer{hwnd, idTimer, dtTimeout, due});
        }
    }
    // A waiting owner must recompute how long it may sleep.
    if (q != currentQueue())
        q->signal();
    return idTimer;
}

BOOL APIENTRY WinStopTimer(HAB, HWND hwnd, ULONG idTimer)
{
    Queue* q = currentQueue();
    if (hwnd != NULLHANDLE) {
        WindowPtr w = findWindow(hwnd);
        if (!w)
            return fail(PMERR_INVALID_HWND, BOOL(FALSE));
        if (w->queue)
            q = w->queue;
    }
    if (!q)
        return fail(PMERR_NO_MSG_QUEUE, BOOL(FALSE));
    std::lock_guard g(q->mutex);
    auto& ts = q->timers;
    auto it = std::find_if(ts.begin(), ts.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == idTimer; });
    if (it == ts.end())
        return fail(PMERR_TIMER_NOT_FOUND, BOOL(FALSE));
    ts.erase(it);
    return TRUE;
}

}  // extern "C"
