// Worker threads with a window-system connection and a message queue of
// their own, reporting their end to an owner window with
// WM_GUITHREADENDED. Records are shared by reference count.
#ifndef QUILLON_GUI_THREAD_H
#define QUILLON_GUI_THREAD_H

#include <initializer_list>

#include "os2.h"

class GuiWindow;
struct GuiThreadRecord;
using GuiThreadFunction = void (*)(GuiThreadRecord* record);

struct GuiThreadRecord {
    HAB anchorBlock;
    HMQ messageQueue;
    TID threadId;  // GuiNoThread until started
    BOOL ended;
    GuiThreadFunction function;
    HWND owner;
    LONG count;
    GuiThreadRecord* next;
    GuiThreadRecord** backLink;
};

constexpr TID GuiNoThread = (TID)-1;
constexpr ULONG GuiDefaultThreadStack = 16384;
constexpr ULONG GuiThreadQueueSize = 32;

class GuiThread {
public:
    GuiThread() = default;
    explicit GuiThread(GuiThreadRecord* record);
    GuiThread(const GuiThread& other);
    GuiThread& operator=(const GuiThread& other);
    ~GuiThread();

    static GuiThread start(GuiThreadFunction function, ULONG stackSize, const GuiWindow& owner);
    // Starts a thread on this empty handle; error 6 if it already has one.
    bool start(GuiThreadFunction function, ULONG stackSize, HWND owner);

    // Called by the thread itself: runs the end sequence and ends the thread.
    bool end(USHORT code);
    bool wait();
    bool suspend();
    bool resume();
    bool isRunning() const;
    // Waits until each of the threads has ended on the host, serving
    // meanwhile what other threads send to the calling thread (one of
    // them may be waiting on it). False when limitMs passed first.
    static bool waitServing(std::initializer_list<const GuiThread*> threads, ULONG limitMs);

    TID threadId() const;
    GuiThreadRecord* record() const { return record_; }

    bool operator==(const GuiThread& other) const { return threadId() == other.threadId(); }
    bool operator!=(const GuiThread& other) const { return !(*this == other); }

    // Records in the registry, for tests.
    static size_t registeredCount();

private:
    void release();
    GuiThreadRecord* record_ = nullptr;
};

// The end sequence of the calling thread; used by GuiThread::end and when
// a thread function returns.
void guiThreadEndSequence(GuiThreadRecord* record, USHORT code);

#endif
