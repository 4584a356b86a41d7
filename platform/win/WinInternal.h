// Window-manager internals shared by platform/win, the frame class and the
// other standard controls. Not part of the OS/2 API.
#ifndef QUILLON_WIN_INTERNAL_H
#define QUILLON_WIN_INTERNAL_H

#include <cairo.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "os2def.h"
#include "pmwin.h"

// Public control classes register themselves at WinInitialize. The
// platform is a static library, so a class's object file is linked only
// when something names it: each control file in platform/controls
// defines one registration function with C linkage, named
//     extern "C" void pm_register_<name>_class(void);
// after its file (Button.cpp: pm_register_button_class, Static.cpp:
// pm_register_static_class, EntryField.cpp: pm_register_entryfield_class,
// ListBox.cpp, ComboBox.cpp, SpinButton.cpp, Notebook.cpp, Container.cpp
// likewise, all lower case). It calls WinRegisterClass with CS_PUBLIC
// and its WC_* name. WinClasses.cpp calls the ones whose file exists.
OS2_BEGIN_DECLS
void pm_register_frame_class(void);
OS2_END_DECLS

namespace pm::win {

using Clock = std::chrono::steady_clock;

// What pm::input::drop does with files dropped from the host until the
// drag and drop module takes over: target is the window under the drop.
using DropHandler = std::function<void(HWND target, const std::vector<std::string>& hostPaths)>;
void setDropHandler(DropHandler handler);

// ---- Wheel -----------------------------------------------------------------

// Asked of the window under the pointer, then of its owners, before the
// wheel turns into scroll messages: how many WM_VSCROLL (mp1 FALSE) or
// WM_HSCROLL (mp1 TRUE) line steps one notch makes there. The default
// answer 0 passes the wheel on to the owner.
inline constexpr ULONG kQueryWheelLines = 0x0FE0;
inline constexpr USHORT kWheelLinesPerNotch = 3;

// ---- Classes ---------------------------------------------------------------

struct WindowClass {
    std::string name;
    PFNWP proc = nullptr;
    ULONG style = 0;
    ULONG cbWindowData = 0;
};

// ---- Queues ----------------------------------------------------------------

struct Queue;

struct SentMessage {
    HWND hwnd = NULLHANDLE;
    ULONG msg = 0;
    MPARAM mp1 = nullptr;
    MPARAM mp2 = nullptr;
    MRESULT result = nullptr;
    std::atomic<bool> done{false};
    Queue* sender = nullptr;
};

// A thread's outermost cross-thread send. The request is written only by
// the sender and the reply only by the receiver, each on a cache line of
// its own, so a handoff moves no more lines between cores than it must.
// One channel is known to every queue its thread sends to; `target` says
// which of them is to answer. The receiver marks a request `taken` before
// it runs the window procedure, so a send made from inside that procedure
// does not answer the same request again.
struct SendChannel {
    struct alignas(64) Request {
        std::atomic<uint32_t> seq{0};
        std::atomic<Queue*> target{nullptr};
        HWND hwnd = NULLHANDLE;
        ULONG msg = 0;
        MPARAM mp1 = nullptr;
        MPARAM mp2 = nullptr;
        Queue* sender = nullptr;
    } request;
    struct alignas(64) Reply {
        std::atomic<uint32_t> taken{0};
        std::atomic<uint32_t> seq{0};
        MRESULT result = nullptr;
    } reply;

    // Whether a request seems to wait for `q`: a hint that may be stale.
    bool pendingFor(const Queue* q) const
    {
        uint32_t seq = request.seq.load(std::memory_order_acquire);
        if (request.target.load(std::memory_order_acquire) != q)
            return false;
        return seq != reply.taken.load(std::memory_order_relaxed);
    }

    // Takes the waiting request for `q`, false when there is none. Of all
    // the queues that look at the channel, only the request's target can
    // take it, and only once: a target read after the sequence number is
    // that request's own unless the request was taken already, which the
    // exchange rules out.
    bool claimFor(const Queue* q, uint32_t& seq)
    {
        seq = request.seq.load(std::memory_order_acquire);
        if (request.target.load(std::memory_order_acquire) != q)
            return false;
        uint32_t before = seq - 1;
        return reply.taken.compare_exchange_strong(before, seq, std::memory_order_acq_rel);
    }
};

// How a cross-thread send of a given class and message may travel
// without waiting for the owner, with the same answers and the same order
// of effects as a plain send:
//  - Latest: its only effect is to replace one value the window holds (a
//    status-line text, a static's text) and its answer follows from the
//    window's state alone. Once such a send has been answered and the
//    window has handled nothing else since, the sender leaves the value in
//    the slot and takes the same answer back at once; the owner hands the
//    latest value to the window procedure where it would have answered.
//  - Queued: like Latest, but every value counts (a record insertion):
//    values queue in order, each answer follows from the one before, and
//    the owner hands all of them to the window procedure, in order, before
//    the window handles anything else.
//  - CallerThread: the class's procedure answers it safely on any thread
//    (a record allocation): it runs on the caller's thread at once.
enum class SendPath { Latest, Queued, CallerThread };

struct SendKind {
    const char* className;
    ULONG msg;
    SendPath path;
    bool keyedByMp1;
    // The value of a send, false when this send must go the normal way.
    // A Queued kind may mark what it takes so that a later send sees it.
    bool (*valueOf)(HWND hwnd, MPARAM mp1, MPARAM mp2, std::string& value);
    MRESULT (*deliver)(HWND hwnd, MPARAM key, const std::string& value);
    // Queued: the answer to this value, given the answer to the one before.
    MRESULT (*nextAnswer)(MRESULT previous, const std::string& value);
};

// Adds a kind to those of the standard classes (at class registration).
void registerSendKind(const SendKind& kind);
// A class whose procedure handles the messages of `baseClass` the way the
// base does, so that the base's kinds hold for it too.
void shareSendKinds(const char* className, const char* baseClass);

// Held for a few instructions at a time by a sender and the owner: a
// futex sleep there would cost more than the whole handoff. Spins a
// little, then yields, so one CPU never spins against a preempted holder.
class SlotLock {
public:
    void lock()
    {
        int spins = 0;
        while (held_.exchange(true, std::memory_order_acquire)) {
            while (held_.load(std::memory_order_relaxed)) {
                if (++spins < kSpinsBeforeYield) {
#if defined(__x86_64__) || defined(__i386__)
                    __builtin_ia32_pause();
#endif
                } else {
                    spins = 0;
                    sched_yield();
                }
            }
        }
    }
    void unlock() { held_.store(false, std::memory_order_release); }

private:
    static constexpr int kSpinsBeforeYield = 64;
    std::atomic<bool> held_{false};
};

// Values of a Queued kind, oldest first, in strings that keep their
// buffers: once the ring has grown, a stream of values allocates and frees
// nothing on either side.
class ValueRing {
public:
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // The string the next push() makes the newest value.
    std::string& next()
    {
        if (count_ == items_.size())
            grow();
        return items_[(head_ + count_) % items_.size()];
    }
    void push() { ++count_; }
    // Swaps the oldest value into `out`, which leaves its buffer here.
    void popInto(std::string& out)
    {
        out.swap(items_[head_]);
        head_ = (head_ + 1) % items_.size();
        --count_;
    }

private:
    void grow()
    {
        std::vector<std::string> bigger(std::max<size_t>(16, items_.size() * 2));
        for (size_t i = 0; i < count_; ++i)
            bigger[i].swap(items_[(head_ + i) % items_.size()]);
        items_.swap(bigger);
        head_ = 0;
    }
    std::vector<std::string> items_;
    size_t head_ = 0;
    size_t count_ = 0;
};

struct LatestValueSlot {
    HWND hwnd = NULLHANDLE;
    ULONG msg = 0;
    MPARAM key = nullptr;                // mp1 of keyed messages
    std::shared_ptr<struct Window> window;
    const SendKind* kind = nullptr;
    SlotLock lock;                       // guards the fields below
    std::string value;
    ValueRing queued;                    // Queued kinds
    bool pending = false;                // counted in the queue's latestValuesPending
    bool answerKnown = false;
    uint64_t answerEpoch = 0;            // the window's stateEpoch the answer holds for
    MRESULT answer = nullptr;
};

struct Timer {
    HWND hwnd = NULLHANDLE;
    ULONG id = 0;
    ULONG interval = 0;
    Clock::time_point due;
};

struct Queue {
    HMQ hmq = NULLHANDLE;
    HAB hab = NULLHANDLE;
    std::thread::id thread;
    TID tid = 0;
    bool ui = false;
    size_t capacity = MQ_MINIMUM_SIZE;

    // Guards the containers below.
    std::mutex mutex;
    std::deque<SentMessage*> sent;
    std::deque<QMSG> posted;
    // Mirror posted.size() and uiTasks.size(): written under the mutex,
    // read without it by the owner's retrieval loop between sends.
    std::atomic<size_t> postedCount{0};
    std::atomic<size_t> uiTaskCount{0};
    size_t postedInput = 0;  // input messages do not count against capacity
    // A message (an input message) has been handed out and the owner has
    // not come back to retrieval since: it may not even be dispatched yet.
    std::atomic<bool> messageInHand{false};
    std::atomic<bool> inputInHand{false};
    std::vector<Timer> timers;
    // Bumped by every signal(); a waiter that saw it change does not sleep.
    // A signaller wakes the owner only when it said it sleeps, so the fast
    // path of a handoff takes no lock. A worker's owner sleeps on it as a
    // futex word. Own cache line: both sides spin on it.
    alignas(64) std::atomic<uint32_t> signals{0};
    std::atomic<bool> sleeping{false};
    // Asleep with a short timeout, so a value landing in a slot need not
    // wake it: with few CPUs each such wake would switch threads per value.
    std::atomic<bool> dozing{false};
    // The CPU the owner last ran on, as it last looked: a partner spins
    // for it only while it runs on another one.
    std::atomic<int> cpu{-1};
    std::deque<std::function<void()>*> uiTasks;  // UI queue only
    bool cancelShutdownAlways = false;
    // Set under the mutex; read without it by senders on the fast path.
    std::atomic<bool> destroyed{false};
    // Mirrors sent.size(): the owner looks without taking the mutex.
    std::atomic<size_t> sentWaiting{0};

    // Channels of the threads that send to this queue; appended under the
    // mutex, read by the owner without it.
    static constexpr size_t kMaxInbound = 32;
    std::atomic<SendChannel*> inbound[kMaxInbound]{};
    std::atomic<size_t> inboundCount{0};
    // This queue's own channel for its sends to other queues.
    SendChannel outgoing;

    // Latest-value slots of this queue's windows: appended under the
    // mutex and never removed while the queue lives.
    std::deque<LatestValueSlot> latestValues;
    std::atomic<size_t> latestValueCount{0};
    alignas(64) std::atomic<size_t> latestValuesPending{0};

    // Owner thread only.
    alignas(64) std::vector<PFN> inputHooks;
    std::vector<PFN> filterHooks;
    ULONG msgTime = 0;
    POINTL msgPos{0, 0};
    int inSend = 0;          // depth of sent messages being handled
    Clock::time_point lastFrame;
    bool drainForFrame = false;
    Clock::time_point lastSentHandled;  // paints wait while sends stream in
    Clock::time_point lastValuesApplied;  // slot values stream in while recent
    size_t postedThisFrame = 0;
    bool outgoingInUse = false;  // an outer send is waiting on `outgoing`
    Queue* lastSender = nullptr;  // whose send was answered last
    std::vector<Queue*> inboundOf;  // queues `outgoing` is registered with
    // Windows of this queue with an update region (table lock).
    std::atomic<int> paintWindows{0};

    // Any thread: makes the owner's current or next wait return.
    void signal();
};

// The calling thread's queue, or null.
Queue* currentQueue();
Queue* uiQueue();
bool onUiThread();

// Posts an input message (mouse, keyboard) to the window's queue; mouse
// moves to the same window coalesce.
bool postInput(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Posts a keyboard message for whichever window has the focus when it is
// taken from the queue: a click queued before it may still move the focus.
// `hwnd` is the target at post time and picks the queue.
bool postKeyboardInput(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Whether a message only replaces a value that latest-value slots carry, or
// paints: it leaves what the window answers unchanged.
bool leavesAnswersAlone(const Window& w, ULONG msg, MPARAM mp1);
// Hands the values waiting in the queue's latest-value slots to their
// windows (owner thread).
void applyLatestValues(Queue* q);
// Before WM_DESTROY (owner thread): no send runs the window's procedure
// on another thread from now on.
void barCallerThreadSends(Window& w);
// Runs the UI tasks of pm::ui::runOnUiThread (UI thread only).
void runUiTasks();
// Presents the painted parts of every top-level window (UI thread).
void flushPresents();

// ---- Windows ---------------------------------------------------------------

struct PresParam {
    ULONG id = 0;
    std::vector<uint8_t> value;
};

struct Window {
    HWND hwnd = NULLHANDLE;
    std::shared_ptr<WindowClass> cls;
    PFNWP proc = nullptr;
    ULONG style = 0;
    USHORT id = 0;
    HWND parent = NULLHANDLE;
    HWND owner = NULLHANDLE;
    std::vector<HWND> children;  // z-order, [0] on top
    LONG x = 0, y = 0, cx = 0, cy = 0;
    std::vector<uint8_t> words;
    std::string text;
    std::vector<PresParam> presParams;
    Queue* queue = nullptr;
    // Changes before and after every message that may change what the
    // window answers (owner thread only): a remembered answer holds while
    // it stays the same.
    std::atomic<uint64_t> stateEpoch{0};
    bool created = false;     // WM_CREATE answered
    bool destroying = false;
    // CallerThread sends running the procedure on other threads now; the
    // owner bars new ones and waits for these before WM_DESTROY.
    std::atomic<int> callerThreadCalls{0};
    std::atomic<bool> callerThreadBarred{false};

    // Painting.
    bool hasUpdate = false;
    RECTL update{0, 0, 0, 0};  // window coordinates
    bool updateLocked = false;  // WinEnableWindowUpdate(FALSE) on a top-level window

    // Top-level windows on the display.
    bool onHost = false;
    cairo_surface_t* surface = nullptr;
    int scale = 1;  // device pixels of the surface per pixel of the window
    bool dirty = false;
    RECTL dirtyRect{0, 0, 0, 0};
};

using WindowPtr = std::shared_ptr<Window>;

// The window table's lock. Held only briefly: never across a window
// procedure, a send or a wait.
std::recursive_mutex& tableLock();
using TableGuard = std::lock_guard<std::recursive_mutex>;

// Null for a handle that is no window (HWND_DESKTOP and HWND_OBJECT are).
WindowPtr findWindow(HWND hwnd);
// The window whose procedure runs on this thread for a send that another
// thread owns (a CallerThread kind), or null.
extern thread_local const Window* tCallerThreadWindow;
// Bumped whenever a window handle is freed: a cached handle lookup is good
// while this has not changed.
extern std::atomic<uint64_t> gWindowHandlesFreed;
std::vector<WindowPtr> allWindows();
// HWND_DESKTOP and the desktop's own handle are the same here.
HWND desktopHandle();
HWND objectHandle();
// The window's top-level ancestor (child of the desktop), or null.
HWND topLevelOf(HWND hwnd);
// Desktop coordinates of the window's lower-left corner.
POINTL originOnDesktop(HWND hwnd);
// Visible itself and every ancestor up to the desktop or object window.
bool isShowing(HWND hwnd);
// Enabled itself and every ancestor.
bool isEnabledChain(HWND hwnd);
bool isFrame(HWND hwnd);

// Calls a window procedure on this thread, counting it for isIdle.
MRESULT callWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// A thread inside a message wait is not inside a window procedure.
struct IdleWait {
    IdleWait();
    ~IdleWait();
    int saved;
};
bool anyProcRunning();

// Sets the calling thread's last error (PMERR_*).
void setError(ERRORID id);
template <typename T>
T fail(ERRORID id, T value)
{
    setError(id);
    return value;
}

// ---- Painting --------------------------------------------------------------

// Adds `rect` (window coordinates; null = all) to the update regions of
// the window and of the descendants it covers.
void invalidate(HWND hwnd, const RECTL* rect, bool includeChildren);
// The first window of the queue that waits for WM_PAINT (parents before
// children, lower siblings before higher ones), or null.
HWND nextWindowToPaint(Queue* queue, HWND filter);
bool queueHasPaint(Queue* queue);
// A top-level window appeared, changed size or went away.
void topLevelShown(HWND hwnd);
void topLevelHidden(HWND hwnd);
void topLevelResized(HWND hwnd);
void releaseSurface(Window& w);
void markDirty(HWND topLevel, const RECTL& rectInTop);

// ---- Focus, capture and windows going away --------------------------------

void windowDestroyed(HWND hwnd);  // focus, activation, capture, timers
// The active top-level window is being hidden or destroyed: activation
// goes to its owner or the next top-level window (nothing if another is
// active).
void topLevelLeaving(HWND hwnd);
HWND focusWindow();
HWND activeWindow();
HWND captureWindow();
void stopTimersOf(HWND hwnd);
ULONG nextTimerTimeout(Queue* queue);  // ms to the next due timer, ~0u when none
bool takeDueTimer(Queue* queue, HWND filter, QMSG& out);

// ---- Frames and dialogs ----------------------------------------------------

// The frame's layout: the border on each side and the title bar height
// inside it (top-level frames get both from the host, so they are 0).
struct FrameMetrics {
    LONG border = 0;
    LONG title = 0;
};
FrameMetrics frameMetrics(HWND frame);
// The class procedure of WC_FRAME, which WinDefDlgProc passes on to.
MRESULT frameWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Character cell of the default dialog font (dialog units).
SIZEL dialogCharSize();
// A point or size in dialog units, in pels, as templates are laid out.
POINTL dialogUnitsToPels(LONG x, LONG y);
// Whether the dialog loader is creating the template item of this parent
// and id on this thread: its rectangle is then template geometry.
bool isCreatingDialogItem(HWND parent, ULONG id);

// RGB of a colour index (SYSCLR_* or CLR_*), -1 for none.
LONG colorIndexToRgb(LONG index);
// Applies a PRESPARAMS block (table lock held).
void applyPresParamBlock(Window& w, const void* block);
std::shared_ptr<WindowClass> findClass(const char* name);

// The desktop's size; asked of the driver on the UI thread only, other
// threads get the last answer.
SIZEL desktopSize();

// Mouse pointer shown over our windows.
void applyPointer(HPOINTER hptr);

// The primary selection (the host's under gtk), beside the clipboard.
void setPrimarySelection(const std::string& text);
bool primarySelection(std::string& text);

}  // namespace pm::win

#endif
