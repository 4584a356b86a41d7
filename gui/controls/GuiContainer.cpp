// The GuiContainer operations that send container messages: records,
// emphasis, queries, editing, scrolling, sorting, columns and CNRINFO.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "gui/controls/GuiContainer.h"
#include "gui/controls/GuiContainerState.h"
#include "gui/core/GuiErrors.h"
#include "gui/core/GuiMessages.h"

namespace {

// Gate for the operations that send to the container: a window without a handle raises
// GuiErrWindowNotCreated and gives false. The caller then returns its own empty value (false, 0,
// null or an empty object), so no message goes to a null handle.
bool requireBound(const GuiWindow& cnr) {
    if (cnr.hwnd) return true;
    runtimeError(GuiErrWindowNotCreated, 0, nullptr);
    return false;
}

MRESULT send(const GuiWindow& cnr, ULONG msg, MPARAM mp1, MPARAM mp2) { return WinSendMsg(cnr.hwnd, msg, mp1, mp2); }

// Two forms of -1 count as failure: one as wide as a pointer, and a 32-bit one widened without its
// sign. On a 64-bit build the second arrives as 0x00000000FFFFFFFF and would otherwise pass for a
// pointer or a large count.
bool isErrorAnswer(MRESULT answer) {
    uintptr_t v = (uintptr_t)answer;
    return v == (uintptr_t)-1 || v == 0xFFFFFFFFu;
}

// Container messages answer null for "none" and -1 for an error. Both come out as null here, so
// callers can't tell the end of a list from a failure.
template <typename T>
T* pointerOrNone(MRESULT answer) {
    return isErrorAnswer(answer) ? nullptr : static_cast<T*>(PVOIDFROMMR(answer));
}

LONG longAnswer(MRESULT answer) { return isErrorAnswer(answer) ? -1 : (LONG)(intptr_t)answer; }

// Window update stays off while a loop sends one message per item, so
// that the container repaints once at the end.
class UpdateOff {
public:
    // The destructor is what turns updating on again, so a loop may return or break early without
    // leaving the window frozen. Copying is deleted because a copy's destructor would turn it on
    // too soon.
    explicit UpdateOff(HWND hwnd) : hwnd_(hwnd) { WinEnableWindowUpdate(hwnd_, FALSE); }
    ~UpdateOff() { WinEnableWindowUpdate(hwnd_, TRUE); }
    UpdateOff(const UpdateOff&) = delete;
    UpdateOff& operator=(const UpdateOff&) = delete;

private:
    HWND hwnd_;
};

// Corners to origin and size, with y measured from the bottom: left 10, bottom 20, right 110, top
// 50 becomes x 10, y 20, cx 100, cy 30.
void toBox(const RECTL& r, LONG& x, LONG& y, LONG& cx, LONG& cy) {
    x = r.xLeft;
    y = r.yBottom;
    cx = r.xRight - r.xLeft;
    cy = r.yTop - r.yBottom;
}

}  // namespace

namespace GuiContainer {

PRECORDCORE AllocRecords(const GuiWindow& cnr, ULONG count) {
    // The count travels in a USHORT, so a larger one has to be refused: 0x10000 would be cut to 0.
    if (!requireBound(cnr) || count == 0 || count > 0xFFFF) return nullptr;
    // The container's procedure adds the bytes of the value slots and lists
    // the records; the handle and link are asked for here too, so that a
    // container of another class still gives room for what InsertRecords writes.
    ULONG least = (ULONG)(GuiCnrHandleBytes + GuiCnrLinkBytes);
    return pointerOrNone<RECORDCORE>(send(cnr, CM_ALLOCRECORD, MPFROMLONG(least), MPFROMSHORT((USHORT)count)));
}

LONG InsertRecords(const GuiWindow& cnr, PRECORDCORE first, PRECORDCORE order, PRECORDCORE parent, ULONG zOrder,
                   ULONG count, bool invalidate) {
    if (!requireBound(cnr)) return 0;
    PRECORDCORE r = first;
    // Each record gets the container's handle before the message goes out, so code that runs
    // during the insertion can already ask RecordContainer. The walk follows preccNextRecord and
    // ends at count or at the end of the chain, whichever comes first.
    for (ULONG i = 0; r && i < count; ++i, r = r->preccNextRecord) guiCnrSetHandleSlot(r, cnr.hwnd);
    RECORDINSERT ins{sizeof(RECORDINSERT), order, parent, invalidate ? (ULONG)TRUE : (ULONG)FALSE, zOrder, count};
    MRESULT answer = send(cnr, CM_INSERTRECORD, MPFROMP(first), MPFROMP(&ins));
    return isErrorAnswer(answer) ? 0 : (LONG)(intptr_t)answer;
}

// Gives the last answer of the container, which is how many records are left, or -1 on an error or
// when first is null with a count above zero. An unbound window gives 0. CMA_FREE is not passed,
// so the records' memory is still there for FreeRecords.
LONG RemoveRecords(const GuiWindow& cnr, PRECORDCORE first, ULONG count, bool invalidate) {
    if (!requireBound(cnr)) return 0;
    USHORT flags = invalidate ? CMA_INVALIDATE : 0;
    // A count of zero means every record, which the message expresses as a null array with zero
    // entries.
    if (count == 0) return longAnswer(send(cnr, CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, flags)));
    UpdateOff quiet(cnr.hwnd);
    LONG last = -1;
    PRECORDCORE r = first;
    for (ULONG i = 0; r && i < count; ++i) {
        // The link is read before the send, because removal unlinks the record and the chain could
        // not be followed afterwards.
        PRECORDCORE next = r->preccNextRecord;
        // The message wants an array of record pointers, not a linked chain. The address of r
        // serves as an array of one.
        last = longAnswer(send(cnr, CM_REMOVERECORD, MPFROMP(&r), MPFROM2SHORT(1, flags)));
        // Records removed before the failure stay removed; the rest of the chain is left alone.
        if (last < 0) break;
        r = next;
    }
    return last;
}

// Unlike the removal loop, this hands over the head of the chain and the count in a single
// message, so the links between the records must still be intact when it is called.
bool FreeRecords(const GuiWindow& cnr, PRECORDCORE first, ULONG count) {
    if (!requireBound(cnr)) return false;
    return send(cnr, GuiCnrMsgFreeRecords, MPFROMP(first), MPFROMLONG(count)) != 0;
}

// Zero means all records, as in RemoveRecords. Otherwise the first refusal ends the loop with
// false, though the records before it have already been invalidated. A null first with a count
// above zero sends nothing and gives true.
bool InvalidateRecords(const GuiWindow& cnr, PRECORDCORE first, ULONG count, ULONG flags) {
    if (!requireBound(cnr)) return false;
    if (count == 0) return send(cnr, CM_INVALIDATERECORD, nullptr, MPFROM2SHORT(0, (USHORT)flags)) != 0;
    UpdateOff quiet(cnr.hwnd);
    PRECORDCORE r = first;
    for (ULONG i = 0; r && i < count; ++i, r = r->preccNextRecord)
        if (!send(cnr, CM_INVALIDATERECORD, MPFROMP(&r), MPFROM2SHORT(1, (USHORT)flags))) return false;
    return true;
}

// Only the drawn record goes from the view; it stays in the container's list, unlike with
// RemoveRecords.
bool EraseRecord(const GuiWindow& cnr, PRECORDCORE record) {
    return requireBound(cnr) && send(cnr, CM_ERASERECORD, MPFROMP(record), 0) != 0;
}

PRECORDCORE QueryRecord(const GuiWindow& cnr, PRECORDCORE record, USHORT cmd) {
    if (!requireBound(cnr)) return nullptr;
    return pointerOrNone<RECORDCORE>(send(cnr, CM_QUERYRECORD, MPFROMP(record), MPFROM2SHORT(cmd, CMA_ITEMORDER)));
}

// One step of a walk: pass null to start, then each result as the next after, until null comes
// back. The search goes on behind after, so a record that has just lost the emphasis can still
// serve as the starting point.
PRECORDCORE QueryEmphasis(const GuiWindow& cnr, PRECORDCORE after, ULONG attrs) {
    if (!requireBound(cnr)) return nullptr;
    // The message takes the CMA_FIRST constant in place of a record pointer to begin at the top.
    if (!after) after = guiRecordOrder(CMA_FIRST);
    return pointerOrNone<RECORDCORE>(send(cnr, CM_QUERYRECORDEMPHASIS, MPFROMP(after), MPFROMSHORT((USHORT)attrs)));
}

PRECORDCORE QuerySelected(const GuiWindow& cnr, PRECORDCORE after) { return QueryEmphasis(cnr, after, CRA_SELECTED); }

PRECORDCORE QueryInUse(const GuiWindow& cnr, PRECORDCORE after) { return QueryEmphasis(cnr, after, CRA_INUSE); }

bool SetEmphasis(const GuiWindow& cnr, PRECORDCORE record, bool on, ULONG attrs) {
    if (!requireBound(cnr)) return false;
    return send(cnr, CM_SETRECORDEMPHASIS, MPFROMP(record), MPFROM2SHORT(on ? TRUE : FALSE, (USHORT)attrs)) != 0;
}

bool SetEmphasisAll(const GuiWindow& cnr, bool on, ULONG attrs) {
    if (!requireBound(cnr)) return false;
    return send(cnr, CM_SETALLRECORDEMPHASIS, 0, MPFROM2SHORT(on ? TRUE : FALSE, (USHORT)attrs)) != 0;
}

bool QueryRecordRect(const GuiWindow& cnr, PRECORDCORE record, ULONG extent, bool rightWindow, LONG& x, LONG& y,
                     LONG& cx, LONG& cy) {
    // Cleared before any check, so a caller that ignores the result gets an empty box and not
    // stale numbers.
    x = y = cx = cy = 0;
    if (!requireBound(cnr)) return false;
    QUERYRECORDRECT query{sizeof(QUERYRECORDRECT), record, rightWindow ? (ULONG)TRUE : (ULONG)FALSE, extent};
    RECTL rect{};
    if (!send(cnr, CM_QUERYRECORDRECT, MPFROMP(&rect), MPFROMP(&query))) return false;
    toBox(rect, x, y, cx, cy);
    return true;
}

PRECORDCORE RecordFromRect(const GuiWindow& cnr, PRECORDCORE after, LONG x, LONG y, LONG cx, LONG cy, ULONG search) {
    if (!requireBound(cnr)) return nullptr;
    if (!after) after = guiRecordOrder(CMA_FIRST);
    // The reverse of toBox: x 10, y 20, cx 100, cy 30 becomes the corners 10, 20, 110, 50. Item
    // order is always added, so callers choose only how a record must meet the box.
    QUERYRECFROMRECT query{sizeof(QUERYRECFROMRECT), RECTL{x, y, x + cx, y + cy}, search | CMA_ITEMORDER};
    return pointerOrNone<RECORDCORE>(send(cnr, CM_QUERYRECORDFROMRECT, MPFROMP(after), MPFROMP(&query)));
}

bool QueryViewportRect(const GuiWindow& cnr, ULONG which, bool rightWindow, LONG& x, LONG& y, LONG& cx, LONG& cy) {
    x = y = cx = cy = 0;
    if (!requireBound(cnr)) return false;
    RECTL rect{};
    if (!send(cnr, CM_QUERYVIEWPORTRECT, MPFROMP(&rect), MPFROM2SHORT((USHORT)which, rightWindow ? TRUE : FALSE)))
        return false;
    toBox(rect, x, y, cx, cy);
    return true;
}

PRECORDCORE SearchString(const GuiWindow& cnr, const GuiString& text, bool prefix, bool caseSensitive, ULONG view,
                         PRECORDCORE after) {
    if (!requireBound(cnr) || text.isNull()) return nullptr;
    if (!after) after = guiRecordOrder(CMA_FIRST);
    // The structure's text field is not const, hence the cast. The query may live on the stack
    // because WinSendMsg returns only after the message has been handled.
    SEARCHSTRING query{sizeof(SEARCHSTRING), const_cast<PSZ>(text.text()), prefix ? (ULONG)TRUE : (ULONG)FALSE,
                       caseSensitive ? (ULONG)TRUE : (ULONG)FALSE, view};
    return pointerOrNone<RECORDCORE>(send(cnr, CM_SEARCHSTRING, MPFROMP(&query), MPFROMP(after)));
}

// Records go one by one, again as arrays of one pointer, and the first refusal stops the loop.
// Zero asks for all of them in one message.
bool RefreshRecords(const GuiWindow& cnr, PRECORDCORE first, ULONG count) {
    if (!requireBound(cnr)) return false;
    if (count == 0) return send(cnr, CM_QUERYRECORDINFO, nullptr, MPFROMSHORT(0)) != 0;
    PRECORDCORE r = first;
    for (ULONG i = 0; r && i < count; ++i, r = r->preccNextRecord)
        if (!send(cnr, CM_QUERYRECORDINFO, MPFROMP(&r), MPFROMSHORT(1))) return false;
    return true;
}

GuiImage QueryDragImage(const GuiWindow& cnr, PRECORDCORE record) {
    if (!requireBound(cnr)) return GuiImage();
    MRESULT answer = send(cnr, CM_QUERYDRAGIMAGE, 0, MPFROMP(record));
    if (!answer || isErrorAnswer(answer)) return GuiImage();
    // The answer is a bare handle that doesn't say what it is. The container's own attributes
    // decide: with CA_DRAWBITMAP set it is wrapped as a bitmap, otherwise, or when the window has
    // no container data, as an icon.
    GuiCnrData* data = guiCnrDataOf(cnr.hwnd);
    bool bitmaps = data && (data->windowAttr.load() & CA_DRAWBITMAP);
    return GuiImage::fromHandle(bitmaps ? GuiImage::KindBitmap : GuiImage::KindIcon, (LHANDLE)(uintptr_t)answer);
}

bool OpenEdit(const GuiWindow& cnr, PRECORDCORE record, PFIELDINFO column, ULONG windowId) {
    if (!requireBound(cnr)) return false;
    // The text pointer and length start out empty; the caller names only the place to edit, by
    // record, column and window id.
    CNREDITDATA edit{sizeof(CNREDITDATA), cnr.hwnd, record, column, nullptr, 0, windowId};
    return send(cnr, CM_OPENEDIT, MPFROMP(&edit), 0) != 0;
}

bool CloseEdit(const GuiWindow& cnr) { return requireBound(cnr) && send(cnr, CM_CLOSEEDIT, 0, 0) != 0; }

bool Arrange(const GuiWindow& cnr) { return requireBound(cnr) && send(cnr, CM_ARRANGE, 0, 0) != 0; }

bool ExpandTree(const GuiWindow& cnr, PRECORDCORE record) {
    return requireBound(cnr) && send(cnr, CM_EXPANDTREE, MPFROMP(record), 0) != 0;
}

bool CollapseTree(const GuiWindow& cnr, PRECORDCORE record) {
    return requireBound(cnr) && send(cnr, CM_COLLAPSETREE, MPFROMP(record), 0) != 0;
}

bool ScrollVertical(const GuiWindow& cnr, LONG amount) {
    return requireBound(cnr) && send(cnr, CM_SCROLLWINDOW, MPFROMSHORT(CMA_VERTICAL), MPFROMLONG(amount)) != 0;
}

bool ScrollHorizontal(const GuiWindow& cnr, LONG amount) {
    return requireBound(cnr) && send(cnr, CM_SCROLLWINDOW, MPFROMSHORT(CMA_HORIZONTAL), MPFROMLONG(amount)) != 0;
}

bool ScrollSplitWindow(const GuiWindow& cnr, ULONG which, LONG amount) {
    return requireBound(cnr) &&
           send(cnr, CM_HORZSCROLLSPLITWINDOW, MPFROMSHORT((USHORT)which), MPFROMLONG(amount)) != 0;
}

// Passes on a comparison for insertions through a private message, whereas Sort below orders the
// records already there with CM_SORTRECORD.
bool SetInsertSort(const GuiWindow& cnr, PFNCNRCOMPARE compare, PVOID user) {
    if (!requireBound(cnr)) return false;
    return send(cnr, GuiCnrMsgSetInsertSort, MPFROMP((void*)compare), MPFROMP(user)) != 0;
}

bool Sort(const GuiWindow& cnr, PFNCNRCOMPARE compare, PVOID user) {
    return requireBound(cnr) && send(cnr, CM_SORTRECORD, MPFROMP((void*)compare), MPFROMP(user)) != 0;
}

// The container calls the filter for its records and hides those it answers FALSE for; they are
// not removed.
bool Filter(const GuiWindow& cnr, PFNCNRFILTER filter, PVOID user) {
    return requireBound(cnr) && send(cnr, CM_FILTER, MPFROMP((void*)filter), MPFROMP(user)) != 0;
}

// Reads the slot InsertRecords filled, without sending a message. The record must therefore have
// the extra bytes that AllocRecords asks for.
HWND RecordContainer(PRECORDCORE record) { return record ? guiCnrHandleSlot(record) : 0; }

PFIELDINFO AllocColumns(const GuiWindow& cnr, ULONG count) {
    if (!requireBound(cnr) || count == 0 || count > 0xFFFF) return nullptr;
    return pointerOrNone<FIELDINFO>(send(cnr, CM_ALLOCDETAILFIELDINFO, MPFROMSHORT((USHORT)count), 0));
}

bool InsertColumns(const GuiWindow& cnr, PFIELDINFO first, PFIELDINFO order, ULONG count, bool invalidate) {
    if (!requireBound(cnr)) return false;
    FIELDINFOINSERT ins{sizeof(FIELDINFOINSERT), order, invalidate ? (ULONG)TRUE : (ULONG)FALSE, count};
    MRESULT answer = send(cnr, CM_INSERTDETAILFIELDINFO, MPFROMP(first), MPFROMP(&ins));
    // The answer is the number of columns, so both 0 and -1 mean that nothing was inserted.
    return answer && !isErrorAnswer(answer);
}

// Same contract as RemoveRecords: zero removes all, the result is the number of columns left or
// -1, and the structures are not freed here.
LONG RemoveColumns(const GuiWindow& cnr, PFIELDINFO first, ULONG count, bool invalidate) {
    if (!requireBound(cnr)) return 0;
    USHORT flags = invalidate ? CMA_INVALIDATE : 0;
    if (count == 0) return longAnswer(send(cnr, CM_REMOVEDETAILFIELDINFO, nullptr, MPFROM2SHORT(0, flags)));
    UpdateOff quiet(cnr.hwnd);
    LONG last = -1;
    PFIELDINFO f = first;
    for (ULONG i = 0; f && i < count; ++i) {
        PFIELDINFO next = f->pNextFieldInfo;  // removal unlinks it
        last = longAnswer(send(cnr, CM_REMOVEDETAILFIELDINFO, MPFROMP(&f), MPFROM2SHORT(1, flags)));
        if (last < 0) break;
        f = next;
    }
    return last;
}

bool FreeColumns(const GuiWindow& cnr, PFIELDINFO first, ULONG count) {
    if (!requireBound(cnr)) return false;
    return send(cnr, GuiCnrMsgFreeColumns, MPFROMP(first), MPFROMLONG(count)) != 0;
}

// Needed after InsertColumns or RemoveColumns with invalidate false, or after a FIELDINFO was
// changed in place; until then the details view may show the old layout.
bool InvalidateColumns(const GuiWindow& cnr) {
    return requireBound(cnr) && send(cnr, CM_INVALIDATEDETAILFIELDINFO, 0, 0) != 0;
}

PFIELDINFO QueryColumn(const GuiWindow& cnr, PFIELDINFO column, USHORT cmd) {
    if (!requireBound(cnr)) return nullptr;
    return pointerOrNone<FIELDINFO>(send(cnr, CM_QUERYDETAILFIELDINFO, MPFROMP(column), MPFROMSHORT(cmd)));
}

bool QueryCnrInfo(const GuiWindow& cnr, CNRINFO& info) {
    memset(&info, 0, sizeof info);
    if (!requireBound(cnr)) return false;
    // The container answers with the number of bytes it copied, so zero means that info was not
    // filled and still holds the zeros set above.
    return LONGFROMMR(send(cnr, CM_QUERYCNRINFO, MPFROMP(&info), MPFROMSHORT(sizeof info))) > 0;
}

// The container takes over only the fields whose CMA_ bits are in cmaFlags; the others in info are
// ignored.
bool SetCnrInfo(const GuiWindow& cnr, const CNRINFO& info, ULONG cmaFlags) {
    return requireBound(cnr) && send(cnr, CM_SETCNRINFO, MPFROMP(const_cast<CNRINFO*>(&info)), MPFROMLONG(cmaFlags)) != 0;
}

GuiString QueryTitle(const GuiWindow& cnr) {
    if (!requireBound(cnr)) return GuiString();
    // The answer is a block this function then owns. It is released with free, so whoever handles
    // the property must allocate it with malloc.
    char* block = static_cast<char*>(PVOIDFROMMR(send(cnr, WM_GUIGETPROPERTY, guiPropertyParam(CnrPropTitle, cnr.id), 0)));
    if (!block) return GuiString();
    GuiString title(block);
    free(block);
    return title;
}

bool SetTitle(const GuiWindow& cnr, const GuiString& title) {
    if (!requireBound(cnr)) return false;
    send(cnr, WM_GUISETPROPERTY, guiPropertyParam(CnrPropTitle, cnr.id), MPFROMP(const_cast<char*>(title.text())));
    // The answer is not looked at: true means that the window was bound and the message was sent.
    return true;
}

ULONG QueryRecordCount(const GuiWindow& cnr) {
    if (!requireBound(cnr)) return 0;
    return LONGFROMMR(send(cnr, WM_GUIGETPROPERTY, guiPropertyParam(CnrPropRecordCount, cnr.id), 0));
}

// Makes room for an edited text of cbText characters and its ending NUL, and stores the new buffer
// through ppszText. On false that pointer is unchanged and the old text is still valid.
bool ReallocEditText(CNREDITDATA* edit) {
    if (!edit || !edit->ppszText) return false;
    char* old = *edit->ppszText;
    // Widened before the addition, so that with a 64-bit size_t the largest cbText doesn't wrap
    // round to a room of 0.
    size_t room = (size_t)edit->cbText + 1;
    size_t oldLength = old ? strlen(old) : 0;
    // The old text is cut to what fits: "readme" with cbText 3 gives room 4 and keep 3. As keep
    // never exceeds cbText, one byte is left for the NUL.
    size_t keep = oldLength < edit->cbText ? oldLength : edit->cbText;
    // The cell of one of our containers: its texts live in the container's
    // blocks, so the new buffer does too and the old text simply stays.
    if (GuiCnrData* data = edit->pRecord ? guiCnrDataOf(edit->hwndCnr) : nullptr) {
        char* grown = data->texts.room(room);
        if (!grown) return false;
        if (old) memcpy(grown, old, keep);
        *edit->ppszText = grown;
        return true;
    }
    // The result goes into its own variable because a failed realloc leaves the old block alive,
    // and the fallback below still copies from it. On this path the old text must come from
    // malloc, or be null.
    char* grown = static_cast<char*>(realloc(old, room));
    if (!grown) {
        // A new block, the old text copied over; the old one stays if even that fails.
        grown = static_cast<char*>(malloc(room));
        if (!grown) return false;  // too small for the new text: say so rather than let it overflow
        if (old) memcpy(grown, old, keep);
        free(old);
    }
    // Everything behind the kept part is zeroed, which also ends the string: old "ab" with cbText
    // 10 has room 11 and keep 2, so 9 bytes are cleared.
    memset(grown + keep, 0, room - keep);
    *edit->ppszText = grown;
    return true;
}

}  // namespace GuiContainer
