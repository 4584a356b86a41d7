// What the GUICONTAINER files share: the container data kept in the
// window words, the record layout after the platform's part, and the
// private messages through which operations from any thread reach the
// container's own thread.
#ifndef QUILLON_GUI_CONTAINER_STATE_H
#define QUILLON_GUI_CONTAINER_STATE_H

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "gui/controls/GuiContainer.h"
#include "gui/controls/GuiContainerTexts.h"

struct GuiCnrData {
    // Offset of the last value slot handed out; 0 until the first column.
    ULONG nextOffset = 0;
    PFNCNRFILTER filter = nullptr;
    PVOID filterUser = nullptr;
    PFNCNRCOMPARE sort = nullptr;
    PFNCNRCOMPARE insertSort = nullptr;
    PVOID sortUser = nullptr;
    // Columns in allocation order.
    std::vector<PFIELDINFO> columns;
    // Records in allocation order, linked through each record's own link.
    // Records may be allocated on any thread: the list has its own lock.
    std::mutex recordListLock;
    PRECORDCORE firstRecord = nullptr;
    PRECORDCORE lastRecord = nullptr;
    bool mini = false;
    // The platform's flWindowAttr as last set through this window; read by
    // other threads to tell icons from bitmaps without a send.
    std::atomic<ULONG> windowAttr{0};
    // Every column text of the records; goes when the last record does.
    GuiCnrTexts texts;
};

// Private messages of the GUICONTAINER procedure (above the framework's
// own WM_GUI numbers), so that list changes run on the container's thread.
constexpr ULONG GuiCnrMsgFreeRecords = 0x1040;   // mp1 first record or 0, mp2 count
constexpr ULONG GuiCnrMsgFreeColumns = 0x1041;   // mp1 first column or 0, mp2 count
constexpr ULONG GuiCnrMsgQueryData = 0x1042;     // answers the GuiCnrData*
constexpr ULONG GuiCnrMsgSetInsertSort = 0x1043; // mp1 compare function or 0, mp2 user data

// The handle slot sits at cb, the allocation link after it, the column
// slots after that.
inline size_t guiCnrBaseSize(bool mini) { return mini ? sizeof(MINIRECORDCORE) : sizeof(RECORDCORE); }
constexpr size_t GuiCnrHandleBytes = sizeof(HWND);
constexpr size_t GuiCnrLinkBytes = sizeof(PRECORDCORE);
inline ULONG guiCnrFirstCounter(bool mini) {
    return (ULONG)(guiCnrBaseSize(mini) + GuiCnrHandleBytes + GuiCnrLinkBytes - GuiCnrSlotBytes);
}

inline char* guiCnrBytes(PRECORDCORE record) { return reinterpret_cast<char*>(record); }

inline HWND guiCnrHandleSlot(PRECORDCORE record) {
    HWND hwnd;
    std::memcpy(&hwnd, guiCnrBytes(record) + record->cb, sizeof hwnd);
    return hwnd;
}
inline void guiCnrSetHandleSlot(PRECORDCORE record, HWND hwnd) {
    std::memcpy(guiCnrBytes(record) + record->cb, &hwnd, sizeof hwnd);
}
inline PRECORDCORE guiCnrNextAllocated(PRECORDCORE record) {
    PRECORDCORE next;
    std::memcpy(&next, guiCnrBytes(record) + record->cb + GuiCnrHandleBytes, sizeof next);
    return next;
}
inline void guiCnrSetNextAllocated(PRECORDCORE record, PRECORDCORE next) {
    std::memcpy(guiCnrBytes(record) + record->cb + GuiCnrHandleBytes, &next, sizeof next);
}

// The container data of a GUICONTAINER window, null for other windows.
GuiCnrData* guiCnrDataOf(HWND hwnd);
// The same, remembered by each thread until a container is destroyed:
// the search thread sets several texts a record and asks every time.
GuiCnrData* guiCnrDataCached(HWND hwnd);

#endif
