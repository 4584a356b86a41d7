// Direct editing of a container cell: an entry field over the cell; when
// it closes, the owner is asked for a buffer of the new length
// (CN_REALLOCPSZ) before the text is stored into the record's slot.
#include <algorithm>
#include <cstring>
#include <string>

#include "controls/ContainerState.h"
#include "controls/ControlSupport.h"
#include "pmfields.h"

namespace pm::container {

namespace {

// openEdit checks the cell, scrolls it into view and lays an entry field over it; closeEdit takes
// the text back out and destroys the field. Between the two, editWindow, editRecord, editColumn
// and editId in CnrState carry the edit, and a non-null editWindow marks it as open. The owner is
// told of each stage with a CNREDITDATA built from that state, so record and column must be set
// before editData is called.
constexpr USHORT kEditFieldId = CID_MLE;

bool editable(CnrState& s, PRECORDCORE r, PFIELDINFO f) {
    if (styleOf(s.hwnd) & CCS_READONLY) return false;
    // The column is looked up by pointer value before it is dereferenced, so one that is not
    // inserted is refused without being read.
    if (!f || std::find(s.columns.begin(), s.columns.end(), f) == s.columns.end()) return false;
    if (!(f->flData & CFA_STRING) || (f->flData & CFA_FIREADONLY) || !columnShown(f)) return false;
    return rowOf(s, r) >= 0 && !(r->flRecordAttr & CRA_RECORDREADONLY);
}

// offStruct counts bytes from the start of the record. The result is the address of the string
// pointer itself, so a pointer the owner replaces is seen through it.
PSZ* slotOf(PRECORDCORE r, PFIELDINFO f) {
    return reinterpret_cast<PSZ*>(reinterpret_cast<char*>(r) + f->offStruct);
}

CNREDITDATA editData(CnrState& s, ULONG cbText) {
    return CNREDITDATA{sizeof(CNREDITDATA), s.hwnd, s.editRecord, s.editColumn, slotOf(s.editRecord, s.editColumn),
                       cbText, s.editId};
}

}  // namespace

bool openEdit(CnrState& s, const CNREDITDATA* data) {
    if (!data || data->cb < sizeof(CNREDITDATA) || s.editWindow) return false;
    if (!editable(s, data->pRecord, data->pFieldInfo)) return false;
    scrollIntoView(s, data->pRecord);
    DetailsLayout l = layoutOf(s);
    RECTL row = rowRect(s, l, rowOf(s, data->pRecord));
    LONG x = row.xLeft;
    size_t column = size_t(std::find(s.columns.begin(), s.columns.end(), data->pFieldInfo) - s.columns.begin());
    for (size_t i = 0; i < column; ++i) x += columnWidth(s, i);
    LONG width = columnWidth(s, column);
    PSZ* slot = slotOf(data->pRecord, data->pFieldInfo);
    s.editRecord = data->pRecord;
    s.editColumn = data->pFieldInfo;
    s.editId = CID_LEFTDVWND;
    HWND field = WinCreateWindow(s.hwnd, WC_ENTRYFIELD, *slot ? *slot : "", WS_VISIBLE | ES_AUTOSCROLL, x,
                                 row.yBottom, std::max<LONG>(width, 40), row.yTop - row.yBottom, s.hwnd, HWND_TOP,
                                 kEditFieldId, nullptr, nullptr);
    if (!field) {
        s.editRecord = nullptr;
        s.editColumn = nullptr;
        return false;
    }
    WinSendMsg(field, EM_SETTEXTLIMIT, MPFROMSHORT(1024), nullptr);
    WinSendMsg(field, EM_SETSEL, MPFROM2SHORT(0, 0xFFFF), nullptr);
    CNREDITDATA begin = editData(s, *slot ? (ULONG)std::strlen(*slot) : 0);
    notifyOwner(s, CN_BEGINEDIT, &begin);
    if (!stateOf(s.hwnd)) return false;
    // Set only after CN_BEGINEDIT: a closeEdit that arrives before this point finds no open edit
    // and returns false.
    s.editWindow = field;
    WinSetFocus(HWND_DESKTOP, field);
    return true;
}

bool closeEdit(CnrState& s, bool save) {
    HWND field = s.editWindow;
    if (!field) return false;
    s.editWindow = NULLHANDLE;  // the field's losing the focus comes back here
    std::string text = pm::controls::windowText(field);
    if (WinQueryFocus(HWND_DESKTOP) == field) WinSetFocus(HWND_DESKTOP, s.hwnd);
    WinDestroyWindow(field);
    PSZ* slot = slotOf(s.editRecord, s.editColumn);
    bool changed = save && text != (*slot ? *slot : "");
    CNREDITDATA data = editData(s, (ULONG)text.size());
    // *slot is read again after the owner has answered. A refusal or a null pointer leaves the
    // record's text as it was.
    if (changed && notifyOwner(s, CN_REALLOCPSZ, &data) && *slot) {
        std::memcpy(*slot, text.c_str(), text.size() + 1);
        invalidateRow(s, s.editRecord);
    }
    // Built while record and column are still set, but sent after they are cleared, so the
    // clearing cannot wipe out an edit the owner opens from CN_ENDEDIT.
    CNREDITDATA end = editData(s, *slot ? (ULONG)std::strlen(*slot) : 0);
    s.editRecord = nullptr;
    s.editColumn = nullptr;
    notifyOwner(s, CN_ENDEDIT, &end);
    return true;
}

}  // namespace pm::container
