// The window table: handles, class, style, id, parent, owner, z-order,
// rectangle, window words and text; creation and destruction.
#include <algorithm>
#include <cstring>

#include <unistd.h>

#include "win/WinInternal.h"

namespace pm::win {

namespace {

constexpr size_t kFirstSlot = 3;  // 1 and 2 are the desktop and object windows
// A handle is the tag in bit 31, the slot's generation in bits 20 to 30 and the slot in the low 20
// bits. The first window created takes slot 3 with generation 1, so its handle is 0x80100003.
constexpr ULONG kHandleTag = 0x80000000u;
constexpr unsigned kSlotBits = 20;
constexpr ULONG kSlotMask = (1u << kSlotBits) - 1;
// Eleven bits fill the space between the slot and the tag exactly. The generation wraps from 0x7FF
// to 0, and the tag still keeps the handle from being null.
constexpr ULONG kGenerationMask = 0x7FF;

// slots and generations run in parallel and must grow together; freeSlots is a stack of the
// emptied places. The lock is recursive because code that holds it calls helpers that take it
// again, as linkToParent does through findWindow.
struct Table {
    std::recursive_mutex lock;
    std::vector<WindowPtr> slots;
    std::vector<ULONG> generations;
    std::vector<size_t> freeSlots;
    Table();
};

WindowPtr makeSpecial(HWND hwnd)
{
    auto w = std::make_shared<Window>();
    w->hwnd = hwnd;
    w->cls = std::make_shared<WindowClass>();
    w->cls->name = hwnd == HWND_DESKTOP ? "#32766" : "#32767";
    w->proc = WinDefWindowProc;
    w->style = WS_VISIBLE;
    w->created = true;
    return w;
}

// Slot 0 stays empty for good, which lets slotOf use 0 to mean "no such window".
Table::Table() : slots(kFirstSlot), generations(kFirstSlot, 0)
{
    slots[HWND_DESKTOP] = makeSpecial(HWND_DESKTOP);
    slots[HWND_OBJECT] = makeSpecial(HWND_OBJECT);
}

Table& table()
{
    // A local static is initialised once, even when several threads make the first call together.
    static Table* t = new Table;  // outlives static destructors of callers
    return *t;
}

// Checks only the form of the handle; whether a window lives there is for slotLocked to find out.
// 0 means the value cannot be a handle.
size_t slotOf(HWND hwnd)
{
    if (hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT)
        return size_t(hwnd);
    // The upper bound matters where HWND is wider than 32 bits: the slot mask would drop the high
    // bits and let a foreign value pass for a handle.
    if (!(hwnd & kHandleTag) || hwnd > 0xFFFFFFFFu)
        return 0;
    return size_t(hwnd & kSlotMask);
}

// How deeply window procedures are nested on this thread. IdleWait needs it to know how much of
// the shared count belongs to the thread.
thread_local int tProcDepth = 0;
// Written by whichever thread runs a window procedure, read only by isIdle:
// a line of its own keeps these writes from evicting what other threads
// read on every message.
struct alignas(64) ProcsRunning {
    std::atomic<int> count{0};
} gProcsRunning;

}  // namespace

std::recursive_mutex& tableLock() { return table().lock; }

// With the table locked: the table's reference to the window, or null.
static const WindowPtr* slotLocked(HWND hwnd)
{
    Table& t = table();
    size_t slot = slotOf(hwnd);
    if (slot == 0 || slot >= t.slots.size() || !t.slots[slot])
        return nullptr;
    // A stale handle names a slot that may have been given out again. Once slot 3 is reused it
    // holds 0x80200003, and the old 0x80100003 no longer matches.
    if (slot >= kFirstSlot && t.slots[slot]->hwnd != hwnd)
        return nullptr;
    // This points into the vector, which allocateHandle may reallocate, so it must not be used
    // after the lock is released.
    return &t.slots[slot];
}

// With the table locked: the window, without taking a reference to it.
static Window* windowLocked(HWND hwnd)
{
    const WindowPtr* w = slotLocked(hwnd);
    return w ? w->get() : nullptr;
}

// The reference is copied under the lock, so the Window object stays alive for the caller even if
// the window is destroyed meanwhile. It may then already be out of the table. An unknown handle
// gives null and sets no error here.
WindowPtr findWindow(HWND hwnd)
{
    TableGuard g(table().lock);
    const WindowPtr* w = slotLocked(hwnd);
    return w ? *w : nullptr;
}

HWND desktopHandle() { return HWND_DESKTOP; }
HWND objectHandle() { return HWND_OBJECT; }

// Call with the table locked. The slot freed last is used first, and the table grows only when no
// slot is free.
static HWND allocateHandle(const WindowPtr& w)
{
    Table& t = table();
    size_t slot;
    if (!t.freeSlots.empty()) {
        slot = t.freeSlots.back();
        t.freeSlots.pop_back();
    } else {
        slot = t.slots.size();
        // The highest slot is 0xFFFFF; a larger number would spill into the generation bits. The
        // test comes before either vector grows, so a failure leaves them equally long.
        if (slot > kSlotMask)
            return NULLHANDLE;
        t.slots.emplace_back();
        t.generations.push_back(0);
    }
    // Moving the generation on at each allocation is what makes earlier handles to a reused slot
    // fail the comparison in slotLocked.
    t.generations[slot] = (t.generations[slot] + 1) & kGenerationMask;
    HWND hwnd = kHandleTag | (t.generations[slot] << kSlotBits) | ULONG(slot);
    w->hwnd = hwnd;
    t.slots[slot] = w;
    return hwnd;
}

// Read by every cross-thread send, written only when a handle goes.
alignas(64) std::atomic<uint64_t> gWindowHandlesFreed{0};

static void freeHandle(HWND hwnd)
{
    Table& t = table();
    size_t slot = slotOf(hwnd);
    // Call with the table locked. Comparing the handle makes a second free do nothing; otherwise
    // the slot would be listed twice and handed to two windows.
    if (slot >= kFirstSlot && slot < t.slots.size() && t.slots[slot] && t.slots[slot]->hwnd == hwnd) {
        t.slots[slot].reset();
        t.freeSlots.push_back(slot);
        gWindowHandlesFreed.fetch_add(1);
    }
}

// A snapshot in slot order, not z-order, without the desktop and object windows. The references
// let a caller walk it without the lock, but a window in it may be destroyed before its turn.
std::vector<WindowPtr> allWindows()
{
    Table& t = table();
    TableGuard g(t.lock);
    std::vector<WindowPtr> out;
    for (size_t i = kFirstSlot; i < t.slots.size(); ++i)
        if (t.slots[i])
            out.push_back(t.slots[i]);
    return out;
}

// Climbs to the ancestor whose parent is the desktop, which may be the window itself. The desktop,
// the object window and whatever hangs below the object window give null.
HWND topLevelOf(HWND hwnd)
{
    TableGuard g(tableLock());
    // The bound ends the climb should the parent links ever form a loop; the other climbs below
    // use the same one.
    for (int guard = 0; guard < 4096; ++guard) {
        Window* w = windowLocked(hwnd);
        if (!w || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT)
            return NULLHANDLE;
        if (w->parent == HWND_DESKTOP)
            return hwnd;
        if (w->parent == HWND_OBJECT || w->parent == NULLHANDLE)
            return NULLHANDLE;
        hwnd = w->parent;
    }
    return NULLHANDLE;
}

// Adds up the positions, each relative to its parent: a child at (10, 20) in a top-level window at
// (100, 50) gives (110, 70). An unknown handle gives (0, 0).
POINTL originOnDesktop(HWND hwnd)
{
    TableGuard g(tableLock());
    POINTL p{0, 0};
    for (int guard = 0; guard < 4096; ++guard) {
        Window* w = windowLocked(hwnd);
        if (!w || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT)
            break;
        p.x += w->x;
        p.y += w->y;
        hwnd = w->parent;
    }
    return p;
}

// True only if the window and each ancestor below the desktop are visible and not locked against
// updates. A chain that ends at the object window is never showing.
bool isShowing(HWND hwnd)
{
    TableGuard g(tableLock());
    for (int guard = 0; guard < 4096; ++guard) {
        if (hwnd == HWND_DESKTOP)
            return true;
        Window* w = windowLocked(hwnd);
        if (!w || hwnd == HWND_OBJECT || !(w->style & WS_VISIBLE) || w->updateLocked)
            return false;
        hwnd = w->parent;
    }
    return false;
}

// One disabled ancestor disables everything below it. Unlike in isShowing, a chain that ends at
// the object window passes.
bool isEnabledChain(HWND hwnd)
{
    TableGuard g(tableLock());
    for (int guard = 0; guard < 4096; ++guard) {
        if (hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT)
            return true;
        Window* w = windowLocked(hwnd);
        if (!w || (w->style & WS_DISABLED))
            return false;
        hwnd = w->parent;
    }
    return false;
}

bool isFrame(HWND hwnd)
{
    WindowPtr w = findWindow(hwnd);
    return w && w->cls && w->cls->name == WC_FRAME;
}

// Runs the window's procedure on the calling thread. The reference in w keeps the Window object
// alive when the procedure destroys its own window, since the epoch is still written afterwards.
// Null comes back for an unknown handle too, so the result alone does not tell that nothing ran.
MRESULT callWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    PFNWP proc;
    WindowPtr w = findWindow(hwnd);
    if (!w)
        return nullptr;
    // Taken once before the call: a procedure that replaces itself through WinSetWindowPtr changes
    // only the messages that follow.
    proc = w->proc;
    if (!proc)
        return nullptr;
    // Only the owner writes the epoch: a plain increment, no locked one.
    bool changes = !leavesAnswersAlone(*w, msg, mp1);
    // Values already answered for go in first, as their sends came first.
    // The epoch moves before: a sender that still sees the old one has
    // left its value where this takes it.
    if (changes)
        w->stateEpoch.store(w->stateEpoch.load(std::memory_order_relaxed) + 1, std::memory_order_seq_cst);
    // WM_QUERYWINDOWPARAMS reads the state, so it must find the latest values applied even when it
    // does not count as a change.
    bool sees = changes || msg == WM_QUERYWINDOWPARAMS;
    if (sees && w->queue && w->queue == currentQueue())
        applyLatestValues(w->queue);
    // The thread's depth and the shared count go up and down together, so that IdleWait can take
    // off exactly this thread's share. Relaxed order is enough, as the count guards no other data.
    ++tProcDepth;
    gProcsRunning.count.fetch_add(1, std::memory_order_relaxed);
    MRESULT r = proc(hwnd, msg, mp1, mp2);
    gProcsRunning.count.fetch_sub(1, std::memory_order_relaxed);
    --tProcDepth;
    // The second step, so a call without nesting takes the epoch from, say, 4 to 5 while it runs
    // and to 6 after it. The release order makes the procedure's writes visible to a thread that
    // reads this value with acquire.
    if (changes)
        w->stateEpoch.store(w->stateEpoch.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    return r;
}

// A wait outside every window procedure (a worker's send) leaves the
// counter alone: even adding 0 would take its line from the other threads.
IdleWait::IdleWait() : saved(tProcDepth)
{
    // Procedures that are only waiting should not count as running. With a depth of 2 here and a
    // count of 3, the count drops to 1 for the wait.
    if (saved)
        gProcsRunning.count.fetch_sub(saved, std::memory_order_relaxed);
    tProcDepth = 0;
}

IdleWait::~IdleWait()
{
    // Procedures called during the wait have counted up from 0 and back again, so putting the
    // saved depth back loses nothing.
    tProcDepth = saved;
    if (saved)
        gProcsRunning.count.fetch_add(saved, std::memory_order_relaxed);
}

// Only a momentary answer: another thread may enter or leave a procedure before the caller acts on
// it.
bool anyProcRunning() { return gProcsRunning.count.load(std::memory_order_relaxed) > 0; }

// ---- Z-order helpers ---------------------------------------------------------

void unlinkFromParent(Window& w)
{
    // Only the parent's list changes; w.parent keeps its value. If the parent is already gone
    // there is nothing to unlink.
    if (WindowPtr p = findWindow(w.parent)) {
        auto& c = p->children;
        c.erase(std::remove(c.begin(), c.end(), w.hwnd), c.end());
    }
}

// Children are listed from top to bottom, the front being the topmost. The window is taken out
// first, so the same call serves to restack one that is already linked.
void linkToParent(Window& w, HWND insertBehind)
{
    WindowPtr p = findWindow(w.parent);
    if (!p)
        return;
    auto& c = p->children;
    c.erase(std::remove(c.begin(), c.end(), w.hwnd), c.end());
    if (insertBehind == HWND_BOTTOM) {
        c.push_back(w.hwnd);
        return;
    }
    // Searched only after the erase, which moves the elements. Behind B, in the list A, B, C, the
    // window lands between B and C; a sibling that is not found puts it on top.
    auto it = std::find(c.begin(), c.end(), insertBehind);
    if (insertBehind == HWND_TOP || insertBehind == NULLHANDLE || it == c.end())
        c.insert(c.begin(), w.hwnd);
    else
        c.insert(it + 1, w.hwnd);
}

}  // namespace pm::win

using namespace pm::win;

namespace pm::win {
std::shared_ptr<WindowClass> findClass(const char* name);
void applyPresParamBlock(Window& w, const void* block);
}  // namespace pm::win

extern "C" {

HWND APIENTRY WinQueryDesktopWindow(HAB, HDC) { return HWND_DESKTOP; }
HWND APIENTRY WinQueryObjectWindow(HWND) { return HWND_OBJECT; }

HWND APIENTRY WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y, LONG cx,
                              LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id, PVOID pCtlData,
                              PVOID pPresParams)
{
    // The window belongs to the queue of the calling thread, and WinDestroyWindow later accepts
    // only that thread.
    Queue* q = currentQueue();
    if (!q)
        return fail(PMERR_NO_MSG_QUEUE, HWND(NULLHANDLE));
    if (!pszClass)
        return fail(PMERR_INVALID_CLASS_NAME, HWND(NULLHANDLE));
    auto cls = findClass(pszClass);
    if (!cls)
        return fail(PMERR_CLASS_NOT_FOUND, HWND(NULLHANDLE));
    if (hwndParent == NULLHANDLE)
        hwndParent = HWND_DESKTOP;
    if (!findWindow(hwndParent))
        return fail(PMERR_INVALID_HWND, HWND(NULLHANDLE));
    if (hwndOwner != NULLHANDLE && !findWindow(hwndOwner))
        return fail(PMERR_INVALID_HWND, HWND(NULLHANDLE));

    auto w = std::make_shared<Window>();
    HWND hwnd;
    {
        TableGuard g(tableLock());
        w->cls = cls;
        w->proc = cls->proc;
        // WS_VISIBLE is held back until the window has been created and sized; WinShowWindow sets
        // it at the end. Of the class style, only the listed bits carry over.
        w->style = (flStyle & ~WS_VISIBLE) | (cls->style & (CS_CLIPCHILDREN | CS_CLIPSIBLINGS | CS_PARENTCLIP |
                                                             CS_SAVEBITS | CS_SYNCPAINT));
        // Only the low 16 bits are kept: 0x12345 becomes 0x2345. WM_CREATE still gets the full
        // value in cs.id.
        w->id = USHORT(id);
        w->parent = hwndParent;
        w->owner = hwndOwner;
        w->x = x;
        w->y = y;
        w->cx = cx;
        w->cy = cy;
        w->words.assign(cls->cbWindowData, 0);
        w->text = pszName ? pszName : "";
        w->queue = q;
        // The handle has to exist before linking, because the parent's list stores w->hwnd.
        hwnd = allocateHandle(w);
        if (!hwnd)
            return fail(PMERR_NO_MEMORY, HWND(NULLHANDLE));
        linkToParent(*w, hwndInsertBehind);
        if (pPresParams)
            applyPresParamBlock(*w, pPresParams);
    }

    // The lock is released by now, so the procedure does not run under it. It sees the caller's
    // own arguments, including a WS_VISIBLE that the window does not have yet.
    CREATESTRUCT cs{};
    cs.pPresParams = pPresParams;
    cs.pCtlData = pCtlData;
    cs.id = id;
    cs.hwndInsertBehind = hwndInsertBehind;
    cs.hwndOwner = hwndOwner;
    cs.cx = cx;
    cs.cy = cy;
    cs.x = x;
    cs.y = y;
    cs.flStyle = flStyle;
    cs.pszText = const_cast<PSZ>(pszName);
    cs.pszClass = const_cast<PSZ>(pszClass);
    cs.hwndParent = hwndParent;
    // A nonzero answer to WM_CREATE refuses the window. It is in the table by then, so it goes the
    // full way through WinDestroyWindow, WM_DESTROY included.
    if (WinSendMsg(hwnd, WM_CREATE, pCtlData, &cs)) {
        WinDestroyWindow(hwnd);
        return fail(PMERR_INVALID_PARAMETER, HWND(NULLHANDLE));
    }
    if (!findWindow(hwnd))
        return NULLHANDLE;  // destroyed itself while being created
    w->created = true;
    // The size it has now: a control may have set its own while created.
    if (w->cx || w->cy)
        WinSendMsg(hwnd, WM_SIZE, MPFROM2SHORT(0, 0), MPFROM2SHORT(w->cx, w->cy));
    if (flStyle & WS_VISIBLE)
        WinShowWindow(hwnd, TRUE);
    return hwnd;
}

// Takes a window down in a fixed order: owned windows, hiding, WM_DESTROY, children, and the
// handle last. The handle therefore still works while WM_DESTROY is handled, and the children
// still exist then.
BOOL APIENTRY WinDestroyWindow(HWND hwnd)
{
    WindowPtr w = findWindow(hwnd);
    if (!w || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT)
        return fail(PMERR_INVALID_HWND, BOOL(FALSE));
    if (w->queue != currentQueue())
        return fail(PMERR_CALL_FROM_WRONG_THREAD, BOOL(FALSE));
    // Reached when the window is destroyed again from within its own destruction, for instance by
    // its WM_DESTROY handler. The flag also stops windows that own each other from recursing
    // without end.
    if (w->destroying)
        return TRUE;
    w->destroying = true;

    // Owned top-level windows go with their owner; those of other threads
    // are only released.
    std::vector<HWND> owned;
    for (const WindowPtr& o : allWindows()) {
        if (o->owner != hwnd || o->destroying)
            continue;
        if (o->parent == HWND_DESKTOP && o->queue == w->queue)
            owned.push_back(o->hwnd);
        else if (o->queue != w->queue)
            o->owner = NULLHANDLE;
    }
    // Handles are kept instead of references: one that has gone by its turn simply fails the
    // lookup.
    for (HWND o : owned)
        WinDestroyWindow(o);

    if (w->style & WS_VISIBLE) {
        // In the parent's coordinates, as invalidate gets it for the parent below.
        RECTL r{w->x, w->y, w->x + w->cx, w->y + w->cy};
        HWND parent = w->parent;
        {
            TableGuard g(tableLock());
            // Cleared before the parent is invalidated, so isShowing already answers false for
            // this window.
            w->style &= ~WS_VISIBLE;
        }
        if (parent == HWND_DESKTOP)
            topLevelHidden(hwnd);
        else if (parent != HWND_OBJECT)
            invalidate(parent, &r, TRUE);
    }
    windowDestroyed(hwnd);

    barCallerThreadSends(*w);
    WinSendMsg(hwnd, WM_DESTROY, nullptr, nullptr);
    std::vector<HWND> children;
    {
        TableGuard g(tableLock());
        // A copy, because each child takes itself out of w->children as it is destroyed.
        children = w->children;
    }
    for (HWND c : children)
        WinDestroyWindow(c);

    {
        // Done under one hold of the lock, so no other thread finds the window half removed. The
        // reference in w keeps the object until this function returns.
        TableGuard g(tableLock());
        releaseSurface(*w);
        unlinkFromParent(*w);
        freeHandle(hwnd);
    }
    return TRUE;
}

HAB APIENTRY WinQueryAnchorBlock(HWND hwnd)
{
    WindowPtr w = findWindow(hwnd);
    if (!w)
        return fail(PMERR_INVALID_HWND, HAB(NULLHANDLE));
    // A window without a queue gets the caller's anchor block, or null if the caller has no queue
    // either.
    if (!w->queue) {
        Queue* q = currentQueue();
        return q ? q->hab : NULLHANDLE;
    }
    return w->queue->hab;
}

BOOL APIENTRY WinQueryWindowProcess(HWND hwnd, PID* ppid, TID* ptid)
{
    WindowPtr w = findWindow(hwnd);
    if (!w)
        return fail(PMERR_INVALID_HWND, BOOL(FALSE));
    // Either pointer may be null. The process is this one for each window in the table; a window
    // without a queue reports thread 0.
    if (ppid)
        *ppid = PID(getpid());
    if (ptid)
        *ptid = w->queue ? w->queue->tid : 0;
    return TRUE;
}

// ---- Window words ---------------------------------------------------------------

static bool wordRange(const Window& w, LONG index, size_t size)
{
    // The sign is tested before the cast, which would turn a negative index into a huge one. With
    // 8 bytes of words, a 4-byte value fits at index 4 but not at 6.
    return index >= 0 && size_t(index) + size <= w.words.size();
}

USHORT APIENTRY WinQueryWindowUShort(HWND hwnd, LONG index)
{
    TableGuard g(tableLock());
    Window* w = windowLocked(hwnd);
    if (!w)
        return fail(PMERR_INVALID_HWND, USHORT(0));
    // The id lives in its own field, not in the window words, so it must be caught before the
    // range check.
    if (index == QWS_ID)
        return w->id;
    if (!wordRange(*w, index, sizeof(USHORT)))
        return fail(PMERR_PARAMETER_OUT_OF_RANGE, USHORT(0));
    USHORT v;
    // Copied bytewise, since an index need not be aligned for the type. A stored 0 and a failure
    // return the same value; only the error tells them apart.
    std::memcpy(&v, w->words.data() + index, sizeof v);
    return v;
}

BOOL APIENTRY WinSetWindowUShort(HWND hwnd, LONG index, USHORT us)
{
    TableGuard g(tableLock());
    Window* w = windowLocked(hwnd);
    if (!w)
        return fail(PMERR_INVALID_HWND, BOOL(FALSE));
    if (index == QWS_ID) {
        w->id = us;
        return TRUE;
    }
    if (!wordRange(*w, index, sizeof(USHORT)))
        return fail(PMERR_PARAMETER_OUT_OF_RANGE, BOOL(FALSE));
    std::memcpy(w->words.data() + index, &us, sizeof us);
    return TRUE;
}

ULONG APIENTRY WinQueryWindowULong(HWND hwnd, LONG index)
{
    TableGuard g(tableLock());
    Window* w = windowLocked(hwnd);
    if (!w)
        return fail(PMERR_INVALID_HWND, ULONG(0));
    switch (index) {
    case QWL_STYLE:
        return w->style;
    case QWS_ID:
        return w->id;
    case QWL_HMQ:
        return w->queue ? ULONG(w->queue->hmq) : 0;
    default:
        break;
    }
    if (!wordRange(*w, index, sizeof(ULONG)))
        return fail(PMERR_PARAMETER_OUT_OF_RANGE, ULONG(0));
    ULONG v;
    std::memcpy(&v, w->words.data() + index, sizeof v);
    return v;
}

BOOL APIENTRY WinSetWindowULong(HWND hwnd, LONG index, ULONG ul)
{
    {
        TableGuard g(tableLock());
        Window* w = windowLocked(hwnd);
        if (!w)
            return fail(PMERR_INVALID_HWND, BOOL(FALSE));
        if (index != QWL_STYLE) {
            if (index == QWS_ID) {
                w->id = USHORT(ul);
                return TRUE;
            }
            if (!wordRange(*w, index, sizeof(ULONG)))
                return fail(PMERR_PARAMETER_OUT_OF_RANGE, BOOL(FALSE));
            std::memcpy(w->words.data() + index, &ul, sizeof ul);
            return TRUE;
        }
    }
    // Outside the lock, because a style change may go on to WinShowWindow or WinEnableWindow. The
    // full mask replaces every bit of the style.
    return WinSetWindowBits(hwnd, QWL_STYLE, ul, 0xFFFFFFFFu);
}

PVOID APIENTRY WinQueryWindowPtr(HWND hwnd, LONG index)
{
    // A procedure answering on a sender's thread reads its own words; the
    // window cannot go meanwhile and nobody rewrites them, so the table's
    // lock, which its owner takes for nearly everything, can stay free.
    if (const Window* w = tCallerThreadWindow; w && w->hwnd == hwnd && index >= 0 && wordRange(*w, index, sizeof(PVOID))) {
        PVOID v;
        std::memcpy(&v, w->words.data() + index, sizeof v);
        return v;
    }
    TableGuard g(tableLock());
    Window* w = windowLocked(hwnd);
    if (!w)
        return fail(PMERR_INVALID_HWND, PVOID(nullptr));
    // The procedure and the queue handle are answered from the window's fields, so these two
    // indexes must be tested before the range check.
    if (index == QWP_PFNWP)
        return reinterpret_cast<PVOID>(w->proc);
    if (index == QWL_HMQ)
        return w->queue ? reinterpret_cast<PVOID>(w->queue->hmq) : nullptr;
    if (!wordRange(*w, index, sizeof(PVOID)))
        return fail(PMERR_PARAMETER_OUT_OF_RANGE, PVOID(nullptr));
    PVOID v;
    std::memcpy(&v, w->words.data() + index, sizeof v);
    return v;
}

BOOL APIENTRY WinSetWindowPtr(HWND hwnd, LONG index, PVOID p)
{
    TableGuard g(tableLock());
    Window* w = windowLocked(hwnd);
    if (!w)
        return fail(PMERR_INVALID_HWND, BOOL(FALSE));
    if (index == QWP_PFNWP) {
        // A null procedure is refused, as callWindowProc would silently answer null to each
        // message after it.
        if (!p)
            return fail(PMERR_INVALID_PARAMETER, BOOL(FALSE));
        // The old procedure is not returned; a caller that wants to pass messages on must read it
        // first with WinQueryWindowPtr.
        w->proc = reinterpret_cast<PFNWP>(p);
        return TRUE;
    }
    if (!wordRange(*w, index, sizeof(PVOID)))
        return fail(PMERR_PARAMETER_OUT_OF_RANGE, BOOL(FALSE));
    std::memcpy(w->words.data() + index, &p, sizeof p);
    return TRUE;
}

BOOL APIENTRY WinSetWindowBits(HWND hwnd, LONG index, ULONG flData, ULONG flMask)
{
    // Other indexes are read, merged and written back: 0xF0 with data 0x05 and mask 0x0F becomes
    // 0xF5. WinSetWindowULong returns here only for QWL_STYLE, so the two do not call each other
    // endlessly.
    if (index != QWL_STYLE) {
        // Checked first because WinQueryWindowULong returns 0 for a bad handle, which could be a
        // real value.
        if (!findWindow(hwnd))
            return fail(PMERR_INVALID_HWND, BOOL(FALSE));
        ULONG v = WinQueryWindowULong(hwnd, index);
        return WinSetWindowULong(hwnd, index, (v & ~flMask) | (flData & flMask));
    }
    ULONG oldStyle, newStyle;
    {
        TableGuard g(tableLock());
        Window* w = windowLocked(hwnd);
        if (!w)
            return fail(PMERR_INVALID_HWND, BOOL(FALSE));
        oldStyle = w->style;
        // Visibility and enabling go through their own calls so that the
        // window hears of them.
        ULONG mask = flMask & ~(WS_VISIBLE | WS_DISABLED);
        newStyle = (oldStyle & ~mask) | (flData & mask);
        w->style = newStyle;
    }
    // The exclusive or lets the call through only when the bit really differs from the old style,
    // so setting a visible window visible again does nothing. It runs after the lock is released.
    if ((flMask & WS_VISIBLE) && ((flData ^ oldStyle) & WS_VISIBLE))
        WinShowWindow(hwnd, (flData & WS_VISIBLE) != 0);
    // The bit means disabled while the argument means enabled, hence the comparison with 0.
    if ((flMask & WS_DISABLED) && ((flData ^ oldStyle) & WS_DISABLED))
        WinEnableWindow(hwnd, (flData & WS_DISABLED) == 0);
    return TRUE;
}

}  // extern "C"
