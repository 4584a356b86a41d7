// Events for readers, as the difference between what was last told and
// what the windows show now. A table tells its row count, never one
// event per row, so a growing results list costs one event a look.
#include <map>

#include "display/AccessibleModel.h"
#include "os2.h"

namespace pm::a11y {
namespace {

// The top-level window is depth 0. An object at depth 64 is still recorded with its list of
// children, but the walk goes no deeper.
constexpr int kMaxDepth = 64;

// Checkable, Selectable, SingleLine and MultiSelectable are left out, so a change in one of those
// alone yields no event.
constexpr unsigned kReportedStates[] = {
    Enabled, Sensitive, Focusable, Focused, Showing, Visible, Checked, Indeterminate, Selected, Editable, ReadOnly,
    Modal, Default, Active,
};

void collect(const Ref& ref, int depth, std::vector<Seen>& out)
{
    Seen seen;
    seen.ref = ref;
    seen.role = roleOf(ref);
    seen.name = nameOf(ref);
    seen.states = statesOf(ref);
    if (hasText(ref))
        seen.text = textOf(ref);
    // Other roles keep rows at -1 and cursor at 0, which changesBetween takes as nothing to tell.
    if (seen.role == Role::Table) {
        seen.rows = tableShape(ref.hwnd).rows;
        seen.cursor = cursorRecord(ref.hwnd);
    }
    seen.children = childrenOf(ref);
    // Copied before the move empties seen; a reference into out would not do, as the recursion's
    // push_back can reallocate it.
    std::vector<Ref> children = seen.children;
    out.push_back(std::move(seen));
    if (depth < kMaxDepth)
        for (const Ref& child : children)
            collect(child, depth + 1, out);
}

long indexIn(const std::vector<Ref>& list, const Ref& ref)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == ref)
            return long(i);
    return -1;
}

}  // namespace

Snapshot snapshotOf(HWND topLevel)
{
    Snapshot snap;
    if (!topLevel || !WinIsWindow(NULLHANDLE, topLevel))
        return snap;
    collect(Ref{topLevel, Part::Window, -1}, 0, snap.objects);
    // The focus is kept only if it lies in this tree; otherwise snap.focus keeps its null hwnd and
    // no Focus event follows.
    Ref focus = focusObject();
    for (const Seen& s : snap.objects)
        if (s.ref == focus)
            snap.focus = focus;
    return snap;
}

std::vector<Event> changesBetween(const Snapshot& before, const Snapshot& after)
{
    std::vector<Event> events;
    // Holds pointers into before.objects, which stays unchanged for the whole call.
    std::map<Ref, const Seen*> old;
    for (const Seen& s : before.objects)
        old[s.ref] = &s;
    for (const Seen& now : after.objects) {
        auto it = old.find(now.ref);
        if (it == old.end())
            continue;  // new objects are told through their parent's ChildAdded
        const Seen& was = *it->second;
        if (was.name != now.name)
            events.push_back({EventKind::NameChanged, now.ref});
        // One event per changed bit: Enabled and Sensitive both cleared give two, each with on
        // false.
        for (unsigned bit : kReportedStates)
            if ((was.states & bit) != (now.states & bit)) {
                Event e{EventKind::StateChanged, now.ref};
                e.state = bit;
                e.on = (now.states & bit) != 0;
                events.push_back(e);
            }
        if (was.text != now.text)
            events.push_back({EventKind::TextChanged, now.ref});
        if (was.rows != now.rows && now.rows >= 0) {
            Event e{EventKind::RowCountChanged, now.ref};
            e.rows = now.rows;
            events.push_back(e);
        }
        // The record is compared, but the row is asked of the live container, not the snapshot; -1
        // drops the event.
        if (was.cursor != now.cursor && now.cursor) {
            Event e{EventKind::CursorRowChanged, now.ref};
            e.rows = cursorRow(now.ref.hwnd);
            if (e.rows >= 0)
                events.push_back(e);
        }
        // Removal indexes count in the old list, addition indexes in the new: A,B,C becoming A,C,D
        // tells B removed at 1, then D added at 2. A mere reordering tells nothing.
        for (size_t i = 0; i < was.children.size(); ++i)
            if (indexIn(now.children, was.children[i]) < 0) {
                Event e{EventKind::ChildRemoved, now.ref};
                e.child = was.children[i];
                e.index = long(i);
                events.push_back(e);
            }
        for (size_t i = 0; i < now.children.size(); ++i)
            if (indexIn(was.children, now.children[i]) < 0) {
                Event e{EventKind::ChildAdded, now.ref};
                e.child = now.children[i];
                e.index = long(i);
                events.push_back(e);
            }
    }
    // Comes after all object changes, including the ChildAdded of a newly focused object.
    if (after.focus != before.focus && after.focus.hwnd)
        events.push_back({EventKind::Focus, after.focus});
    return events;
}

}  // namespace pm::a11y
