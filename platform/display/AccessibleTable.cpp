// The container in details view as a table: its rows, the columns with
// their headings, the cells as the container shows them, and the
// selected rows. Cells are read on demand, never all at once: a results
// list may hold hundreds of thousands of rows.
#include "display/AccessibleModel.h"
#include "display/AccessibleWindows.h"
#include "display/AutomationJson.h"
#include "display/automation_internal.h"
#include "display/display_driver.h"
#include "os2.h"

namespace pm::a11y {
namespace {

// What the container says of itself: its headings and its row count, and
// one row's texts, as the container formats them for the screen.
bool describeContainer(HWND container, json::Value& out)
{
    // False covers a class without a data function, text that does not parse and a result that is
    // not an object; out is to be used after true alone.
    automation::DataFn fn = automation::classDataFor(automation::platformClassOf(classNameOf(container)));
    std::string error;
    return fn && json::parse(fn(container), out, error) && out.isObject();
}

bool rowOfContainer(HWND container, long row, json::Value& out)
{
    // Asks for one record starting at row, so the cost of formatting does not grow to the whole
    // list.
    automation::RecordsFn fn = automation::recordsFor(automation::platformClassOf(classNameOf(container)));
    json::Value got;
    std::string error;
    if (!fn || row < 0 || !json::parse(fn(container, row, 1), got, error) || !got.isObject())
        return false;
    const json::Value* records = got.find("records");
    // Anything but exactly one record counts as failure, which also covers a row past the end. It
    // makes items()[0] below valid.
    if (!records || !records->isArray() || records->size() != 1)
        return false;
    out = records->items()[0];
    return true;
}

bool shown(PRECORDCORE r) { return !(r->flRecordAttr & CRA_FILTERED); }

PRECORDCORE firstRecord(HWND container)
{
    return static_cast<PRECORDCORE>(
        PVOIDFROMMR(WinSendMsg(container, CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER))));
}

PRECORDCORE nextRecord(HWND container, PRECORDCORE r)
{
    MRESULT next = WinSendMsg(container, CM_QUERYRECORD, MPFROMP(r), MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER));
    // The container answers -1 on an error, which is no record pointer; turned into null, it ends
    // the loops that walk the records.
    if (intptr_t(next) == -1)
        return nullptr;
    return static_cast<PRECORDCORE>(PVOIDFROMMR(next));
}

PRECORDCORE recordAtRow(HWND container, long row)
{
    if (row < 0)
        return nullptr;
    // Rows count the records that are not filtered out. With A shown, B filtered and C shown, row
    // 1 is C: A takes 0 and B is skipped before the counter moves.
    long at = 0;
    for (PRECORDCORE r = firstRecord(container); r; r = nextRecord(container, r)) {
        if (!shown(r))
            continue;
        if (at++ == row)
            return r;
    }
    return nullptr;
}

}  // namespace

bool isTable(const Ref& ref)
{
    return ref.part == Part::Window && kindOf(ref.hwnd) == Kind::Container && containerInDetailsView(ref.hwnd);
}

TableShape tableShape(HWND container)
{
    // Fields that are absent or of the wrong type keep the defaults of TableShape, so a partial
    // answer still gives a usable shape.
    TableShape shape;
    json::Value data;
    if (!describeContainer(container, data))
        return shape;
    if (const json::Value* count = data.find("count"); count && count->isNumber())
        shape.rows = long(count->asNumber());
    if (const json::Value* cursor = data.find("cursor_row"); cursor && cursor->isNumber())
        shape.cursorRow = long(cursor->asNumber());
    // A heading that is not a string, such as a bitmap, still adds an empty entry; dropping it
    // would shift the headings after it to the wrong columns.
    if (const json::Value* columns = data.find("columns"); columns && columns->isArray())
        for (const json::Value& c : columns->items())
            shape.columns.push_back(c.isString() ? withoutMnemonic(c.asString()) : std::string());
    return shape;
}

std::string cellText(HWND container, long row, long column)
{
    json::Value record;
    // The column's upper bound is checked further down, against the values this row really has.
    if (column < 0 || !rowOfContainer(container, row, record))
        return {};
    const json::Value* values = record.find("values");
    if (!values || !values->isArray() || size_t(column) >= values->size())
        return {};
    const json::Value& v = values->items()[size_t(column)];
    return v.isString() ? v.asString() : std::string();
}

bool isRowSelected(HWND container, long row)
{
    json::Value record;
    if (!rowOfContainer(container, row, record))
        return false;
    const json::Value* selected = record.find("selected");
    return selected && selected->isBool() && selected->asBool();
}

std::vector<long> selectedRows(HWND container)
{
    std::vector<long> rows;
    long at = 0;
    // Numbers rows as recordAtRow does: filtered records neither count nor appear, even if
    // selected. The walk reads flags directly and formats no cells.
    for (PRECORDCORE r = firstRecord(container); r; r = nextRecord(container, r)) {
        if (!shown(r))
            continue;
        if (r->flRecordAttr & CRA_SELECTED)
            rows.push_back(at);
        ++at;
    }
    return rows;
}

bool selectRow(HWND container, long row)
{
    if (!WinIsWindowEnabled(container))
        return false;
    // Found before any emphasis changes, so a row that does not exist leaves the user's selection
    // as it was. The clearing loop below does not test shown, so filtered records lose their
    // selection too.
    PRECORDCORE target = recordAtRow(container, row);
    if (!target)
        return false;
    // A click selects the row alone and puts the cursor on it.
    for (PRECORDCORE r = firstRecord(container); r; r = nextRecord(container, r))
        if (r != target && (r->flRecordAttr & CRA_SELECTED))
            WinSendMsg(container, CM_SETRECORDEMPHASIS, MPFROMP(r), MPFROM2SHORT(FALSE, CRA_SELECTED));
    WinSendMsg(container, CM_SETRECORDEMPHASIS, MPFROMP(target), MPFROM2SHORT(TRUE, CRA_SELECTED | CRA_CURSORED));
    return true;
}

uintptr_t cursorRecord(HWND container)
{
    // The search starts at the first record. The result is the record's address as a number, with
    // 0 for both no cursor and an error.
    MRESULT r = WinSendMsg(container, CM_QUERYRECORDEMPHASIS, MPFROMLONG(CMA_FIRST), MPFROMSHORT(CRA_CURSORED));
    return intptr_t(r) == -1 ? 0 : uintptr_t(r);
}

long cursorRow(HWND container) { return tableShape(container).cursorRow; }

bool activateRow(HWND container, long row)
{
    // Visibility is tested first so that a hidden container keeps its selection. selectRow puts
    // the cursor on the row, which is what Enter then acts on.
    if (!WinIsWindowVisible(container) || !selectRow(container, row))
        return false;
    // input::key names no target window, so the container must have the focus before the keys are
    // sent. If this fails, the row stays selected.
    if (WinQueryFocus(HWND_DESKTOP) != container && !WinSetFocus(HWND_DESKTOP, container))
        return false;
    // Press and release go as a pair. True means the keys were sent, not that the row's action has
    // finished.
    input::key(VirtualKey::Enter, true, 0);
    input::key(VirtualKey::Enter, false, 0);
    return true;
}

}  // namespace pm::a11y
