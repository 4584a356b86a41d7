// Relations between windows: ids, parents, owners, siblings, enumeration,
// hit testing and dialog item order.
#include <algorithm>
#include <map>

#include "win/WinInternal.h"

namespace pm::win {

void unlinkFromParent(Window& w);
void linkToParent(Window& w, HWND insertBehind);

namespace {

// Snapshot of the child handles taken when the enumeration begins, so children added or restacked
// later don't disturb a walk in progress.
struct Enumeration {
    std::vector<HWND> windows;
    // Index of the first handle not yet looked at; it only moves forward.
    size_t next = 0;
};

// Guards both gEnums and gNextEnum.
std::mutex gEnumLock;
// Threads may still end their queues while the process exits: never destroyed.
std::map<HENUM, Enumeration>& gEnums = *new std::map<HENUM, Enumeration>;
HENUM gNextEnum = 1;

// Returns a copy so that callers can walk it after the table lock is released. An unknown window
// gives an empty list, the same as a window without children.
std::vector<HWND> childrenOf(HWND hwnd)
{
    TableGuard g(tableLock());
    WindowPtr w = findWindow(hwnd);
    return w ? w->children : std::vector<HWND>{};
}

bool usableItem(HWND h)
{
    WindowPtr w = findWindow(h);
    return w && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED);
}

// A window that is gone reads as style 0, so it counts neither as a tab stop nor as the start of a
// group.
ULONG styleOf(HWND h)
{
    WindowPtr w = findWindow(h);
    return w ? w->style : 0;
}

}  // namespace

}  // namespace pm::win

using namespace pm::win;

extern "C" {

HWND APIENTRY WinQueryWindow(HWND hwnd, LONG cmd)
{
    TableGuard g(tableLock());
    WindowPtr w = findWindow(hwnd);
    if (!w)
        return fail(PMERR_INVALID_HWND, HWND(NULLHANDLE));
    // The child list runs from top to bottom, so +1 steps to the window below and -1 to the one
    // above. Stepping past either end yields NULLHANDLE without setting an error.
    auto sibling = [&](int delta) -> HWND {
        WindowPtr p = findWindow(w->parent);
        if (!p)
            return NULLHANDLE;
        auto& c = p->children;
        auto it = std::find(c.begin(), c.end(), hwnd);
        if (it == c.end())
            return NULLHANDLE;
        // Signed arithmetic, so that index 0 with delta -1 becomes -1 and fails the range test
        // instead of wrapping.
        long i = long(it - c.begin()) + delta;
        return i >= 0 && i < long(c.size()) ? c[size_t(i)] : NULLHANDLE;
    };
    switch (cmd) {
    case QW_NEXT:
    case QW_NEXTTOP:
        return sibling(1);
    case QW_PREV:
    case QW_PREVTOP:
        return sibling(-1);
    case QW_TOP:
        return w->children.empty() ? NULLHANDLE : w->children.front();
    case QW_BOTTOM:
        return w->children.empty() ? NULLHANDLE : w->children.back();
    case QW_OWNER:
    case QW_FRAMEOWNER:
        return w->owner;
    case QW_PARENT:
        return w->parent;
    default:
        return fail(PMERR_PARAMETER_OUT_OF_RANGE, HWND(NULLHANDLE));
    }
}

// Searches direct children only, topmost first, so the upper one wins when ids repeat. Only the
// low 16 bits of id count: 0x10005 finds a child with id 5.
HWND APIENTRY WinWindowFromID(HWND hwndParent, ULONG id)
{
    TableGuard g(tableLock());
    WindowPtr p = findWindow(hwndParent);
    if (!p)
        return fail(PMERR_INVALID_HWND, HWND(NULLHANDLE));
    for (HWND c : p->children) {
        WindowPtr w = findWindow(c);
        if (w && w->id == USHORT(id))
            return c;
    }
    return NULLHANDLE;
}

// A window under destruction can still be found in the table but no longer counts as a window.
BOOL APIENTRY WinIsWindow(HAB, HWND hwnd)
{
    WindowPtr w = findWindow(hwnd);
    return w && !w->destroying;
}

// Climbs the parent chain, so indirect descendants count too, while a window is not its own child.
// The step limit ends the climb even if the chain should loop.
BOOL APIENTRY WinIsChild(HWND hwnd, HWND hwndParent)
{
    TableGuard g(tableLock());
    WindowPtr w = findWindow(hwnd);
    for (int guard = 0; w && guard < 4096; ++guard) {
        // Tested before the desktop check below, so that asking about HWND_DESKTOP itself can
        // succeed.
        if (w->parent == hwndParent)
            return TRUE;
        if (w->parent == HWND_DESKTOP || w->parent == HWND_OBJECT || !w->parent)
            return FALSE;
        w = findWindow(w->parent);
    }
    return FALSE;
}

BOOL APIENTRY WinSetParent(HWND hwnd, HWND hwndNewParent, BOOL fRedraw)
{
    if (hwndNewParent == NULLHANDLE)
        hwndNewParent = HWND_DESKTOP;
    WindowPtr w = findWindow(hwnd);
    WindowPtr np = findWindow(hwndNewParent);
    if (!w || !np || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT)
        return fail(PMERR_INVALID_HWND, BOOL(FALSE));
    // Moving a window under itself or one of its descendants would close the parent chain into a
    // loop.
    if (hwndNewParent == hwnd || WinIsChild(hwndNewParent, hwnd))
        return fail(PMERR_INVALID_PARAMETER, BOOL(FALSE));
    HWND oldParent;
    bool visible;
    RECTL old;
    {
        TableGuard g(tableLock());
        oldParent = w->parent;
        if (oldParent == hwndNewParent)
            return TRUE;
        visible = (w->style & WS_VISIBLE) != 0;
        // Position in the old parent's coordinates, kept to repaint the area uncovered there.
        old = RECTL{w->x, w->y, w->x + w->cx, w->y + w->cy};
        // Both helpers get only the window, so the parent field must change between them: unlink
        // while it names the old parent, link once it names the new one.
        unlinkFromParent(*w);
        w->parent = hwndNewParent;
        linkToParent(*w, HWND_TOP);
    }
    // Runs after the table lock taken above is released. Moves to or from the desktop are reported
    // whatever fRedraw says; it governs only the invalidation.
    if (visible) {
        if (oldParent == HWND_DESKTOP)
            topLevelHidden(hwnd);
        else if (fRedraw)
            invalidate(oldParent, &old, TRUE);
        if (hwndNewParent == HWND_DESKTOP)
            topLevelShown(hwnd);
        else if (fRedraw)
            invalidate(hwnd, nullptr, TRUE);
    }
    return TRUE;
}

BOOL APIENTRY WinSetOwner(HWND hwnd, HWND hwndNewOwner)
{
    TableGuard g(tableLock());
    WindowPtr w = findWindow(hwnd);
    if (!w || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT)
        return fail(PMERR_INVALID_HWND, BOOL(FALSE));
    if (hwndNewOwner && !findWindow(hwndNewOwner))
        return fail(PMERR_INVALID_HWND, BOOL(FALSE));
    // Desktop ownership is stored as no owner, so QW_OWNER then returns NULLHANDLE.
    w->owner = hwndNewOwner == HWND_DESKTOP ? NULLHANDLE : hwndNewOwner;
    return TRUE;
}

HENUM APIENTRY WinBeginEnumWindows(HWND hwnd)
{
    if (!findWindow(hwnd))
        return fail(PMERR_INVALID_HWND, HENUM(NULLHANDLE));
    // childrenOf takes the table lock while this one is held. Code needing both must take them in
    // this order, or two threads can deadlock.
    std::lock_guard g(gEnumLock);
    HENUM h = gNextEnum++;
    gEnums[h].windows = childrenOf(hwnd);
    return h;
}

HWND APIENTRY WinGetNextWindow(HENUM henum)
{
    std::lock_guard g(gEnumLock);
    auto it = gEnums.find(henum);
    if (it == gEnums.end())
        return fail(PMERR_INVALID_HENUM, HWND(NULLHANDLE));
    Enumeration& e = it->second;
    // Skips handles whose windows have vanished since the snapshot. Running out returns NULLHANDLE
    // without an error, unlike an unknown henum.
    while (e.next < e.windows.size()) {
        HWND h = e.windows[e.next++];
        if (findWindow(h))
            return h;
    }
    return NULLHANDLE;
}

BOOL APIENTRY WinEndEnumWindows(HENUM henum)
{
    std::lock_guard g(gEnumLock);
    if (!gEnums.erase(henum))
        return fail(PMERR_INVALID_HENUM, BOOL(FALSE));
    return TRUE;
}

// The point is relative to hwnd. Each pass descends one level into the topmost visible child
// containing it; without fChildren the search stops after the first level.
HWND APIENTRY WinWindowFromPoint(HWND hwnd, PPOINTL pptl, BOOL fChildren)
{
    WindowPtr w = findWindow(hwnd);
    if (!w || !pptl)
        return fail(PMERR_INVALID_HWND, HWND(NULLHANDLE));
    POINTL p = *pptl;
    HWND result = NULLHANDLE;
    {
        TableGuard g(tableLock());
        if (hwnd != HWND_DESKTOP && (p.x < 0 || p.y < 0 || p.x >= w->cx || p.y >= w->cy))
            return NULLHANDLE;
        result = hwnd;
        WindowPtr cur = w;
        for (;;) {
            HWND hit = NULLHANDLE;
            for (HWND c : cur->children) {
                WindowPtr cw = findWindow(c);
                if (!cw || !(cw->style & WS_VISIBLE))
                    continue;
                if (p.x >= cw->x && p.y >= cw->y && p.x < cw->x + cw->cx && p.y < cw->y + cw->cy) {
                    hit = c;
                    // Rebases the point to the child: (50,40) over a child at (10,20) becomes
                    // (40,20). The loop ranges over cur->children, so it must be left right after
                    // cur changes.
                    p.x -= cw->x;
                    p.y -= cw->y;
                    cur = cw;
                    break;
                }
            }
            if (!hit)
                break;
            result = hit;
            if (!fChildren)
                break;
        }
    }
    if (hwnd == HWND_DESKTOP && result == HWND_DESKTOP)
        return HWND_DESKTOP;
    return result;
}

HWND APIENTRY WinEnumDlgItem(HWND hwndDlg, HWND hwnd, ULONG code)
{
    if (!findWindow(hwndDlg))
        return fail(PMERR_INVALID_HWND, HWND(NULLHANDLE));
    std::vector<HWND> items = childrenOf(hwndDlg);
    if (items.empty())
        return NULLHANDLE;
    // A descendant stands for the item it lies in.
    while (hwnd && hwnd != hwndDlg) {
        if (std::find(items.begin(), items.end(), hwnd) != items.end())
            break;
        // If the climb ends in NULLHANDLE, hwnd lies outside the dialog and at stays -1.
        hwnd = WinQueryWindow(hwnd, QW_PARENT);
    }
    long n = long(items.size());
    long at = -1;
    if (hwnd && hwnd != hwndDlg)
        at = long(std::find(items.begin(), items.end(), hwnd) - items.begin());
    auto tabbable = [&](long i) { return (styleOf(items[size_t(i)]) & WS_TABSTOP) && usableItem(items[size_t(i)]); };
    switch (code) {
    case EDI_FIRSTTABITEM:
        for (long i = 0; i < n; ++i)
            if (tabbable(i))
                return items[size_t(i)];
        return NULLHANDLE;
    case EDI_LASTTABITEM:
        for (long i = n - 1; i >= 0; --i)
            if (tabbable(i))
                return items[size_t(i)];
        return NULLHANDLE;
    case EDI_NEXTTABITEM:
    case EDI_PREVTABITEM: {
        // Stepping by n - 1 modulo n goes back by one without negative remainders: with n = 4 and
        // start 1, the probes are 0, 3, 2, 1.
        long step = code == EDI_NEXTTABITEM ? 1 : n - 1;
        // Without a current item, start is chosen so that the first probe is item 0 going forward
        // and item n - 1 going back.
        long start = at < 0 ? (code == EDI_NEXTTABITEM ? n - 1 : 0) : at;
        for (long k = 1; k <= n; ++k) {
            long i = (start + step * k) % n;
            if (tabbable(i))
                return items[size_t(i)];
        }
        return at >= 0 ? items[size_t(at)] : NULLHANDLE;
    }
    default:
        break;
    }
    // Groups run from a WS_GROUP item up to the next one.
    if (at < 0)
        at = 0;
    long first = at;
    while (first > 0 && !(styleOf(items[size_t(first)]) & WS_GROUP))
        --first;
    long last = at + 1;
    while (last < n && !(styleOf(items[size_t(last)]) & WS_GROUP))
        ++last;
    --last;
    // With six items and WS_GROUP on 0 and 3, at = 4 gives first 3, last 5, size 3. Next then
    // probes 5, 3, 4 and previous 3, 5, 4, wrapping inside the group.
    long size = last - first + 1;
    switch (code) {
    case EDI_FIRSTGROUPITEM:
        return items[size_t(first)];
    case EDI_LASTGROUPITEM:
        return items[size_t(last)];
    case EDI_NEXTGROUPITEM:
    case EDI_PREVGROUPITEM: {
        long step = code == EDI_NEXTGROUPITEM ? 1 : size - 1;
        for (long k = 1; k <= size; ++k) {
            long i = first + (at - first + step * k) % size;
            if (usableItem(items[size_t(i)]))
                return items[size_t(i)];
        }
        // No usable item in the group: stay on the current one.
        return items[size_t(at)];
    }
    default:
        return fail(PMERR_PARAMETER_OUT_OF_RANGE, HWND(NULLHANDLE));
    }
}

}  // extern "C"
