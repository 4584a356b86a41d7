// Column values by column, the RECORDCORE part of records and column
// descriptions: read and written in the record and column memory
// directly, with the container owning every text and image stored.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "gui/controls/GuiContainer.h"
#include "gui/controls/GuiContainerState.h"
#include "gui/core/GuiErrors.h"

namespace {

// The bits of flData and dataType that say what a column's slot holds. They are compared as a
// group, so other bits in flData, such as CFA_SEPARATOR, do not disturb the match, and a column
// must carry exactly the one type asked for.
constexpr ULONG TypeMask = CFA_BITMAPORICON | CFA_STRING | CFA_OWNER | CFA_DATE | CFA_TIME | CFA_ULONG;

// Reports a runtime error for a window without a handle. Callers test this before the record or
// column, so an unbound window is reported even when those are null; a null record or column by
// itself just fails quietly.
bool requireBound(const GuiWindow& cnr) {
    if (cnr.hwnd) return true;
    runtimeError(GuiErrWindowNotCreated, 0, nullptr);
    return false;
}

// The value slot of a record and column whose data type is `type`, or null.
char* slotOf(const GuiWindow& cnr, PRECORDCORE record, PFIELDINFO column, ULONG type) {
    // The type test keeps each accessor's copy to the size and meaning of the slot: SetULong on a
    // CFA_STRING column gets null here and returns false, instead of overwriting a text pointer
    // with a number.
    if (!requireBound(cnr) || !record || !column) return nullptr;
    if ((column->flData & TypeMask) != type) return nullptr;
    return guiCnrBytes(record) + column->offStruct;
}

// Slots are plain bytes at an offset in the record, so values are copied in and out with memcpy,
// which needs neither an aligned address nor an object of type T there. T must match the column's
// type, which slotOf or peekSlot has checked.
template <typename T>
T readSlot(const char* slot) {
    T value;
    memcpy(&value, slot, sizeof value);
    return value;
}

template <typename T>
void writeSlot(char* slot, const T& value) {
    memcpy(slot, &value, sizeof value);
}

// Reads the atomic copy of the window attributes, so no message goes to the container's thread. A
// window without container data counts as drawing icons.
bool bitmapMode(const GuiWindow& cnr) {
    GuiCnrData* data = guiCnrDataOf(cnr.hwnd);
    return data && (data->windowAttr.load() & CA_DRAWBITMAP);
}

ULONG imageKind(bool bitmaps) { return bitmaps ? GuiImage::KindBitmap : GuiImage::KindIcon; }

// A stored handle does not say whether it is an icon or a bitmap; the caller supplies that from
// the container's draw mode. A zero handle becomes an empty image whatever the mode.
GuiImage imageOf(LHANDLE handle, bool bitmaps) {
    return handle ? GuiImage::fromHandle(imageKind(bitmaps), handle) : GuiImage();
}

void release(LHANDLE handle) {
    if (handle) GuiImage::releaseByHandle(handle);
}

// Adds the reference that a record or column will own for as long as it stores the handle;
// release() gives it back. An empty image yields 0, which release() ignores, so callers need no
// test of their own.
LHANDLE take(const GuiImage& image) {
    LHANDLE handle = image.handle();
    if (handle) GuiImage::addRefByHandle(handle);
    return handle;
}

// Must hold before any field beyond MINIRECORDCORE is touched. In a mini record the handle slot,
// the allocation link and the column values start at cb, where a full record still has platform
// fields.
bool isMini(PRECORDCORE record) { return record->cb < sizeof(RECORDCORE); }

// Replaces an owned text only when it differs; the empty text stores none.
void replaceText(PSZ& slot, const GuiString& text) {
    const char* next = text.text();
    // From here null stands for both a missing and an empty text. A slot holding "abc" that is set
    // to "" therefore passes both early returns, is freed and ends as null.
    if (next && !*next) next = nullptr;
    if (!slot && !next) return;
    if (slot && next && strcmp(slot, next) == 0) return;
    char* copy = next ? strdup(next) : nullptr;
    if (next && !copy) return;  // out of memory: the old text stays
    free(slot);
    slot = copy;
}

// Gives the address of the field, so that one function serves both reading and replacing. Null
// means the record has no such field: a mini record has only the icon text.
PSZ* textField(PRECORDCORE record, GuiRecordText which) {
    switch (which) {
    case GuiRecordText::Icon: return &record->pszIcon;
    case GuiRecordText::Text: return isMini(record) ? nullptr : &record->pszText;
    case GuiRecordText::Name: return isMini(record) ? nullptr : &record->pszName;
    case GuiRecordText::Tree: return isMini(record) ? nullptr : &record->pszTree;
    }
    return nullptr;
}

}  // namespace

namespace GuiContainer {

bool SetString(const GuiWindow& cnr, PRECORDCORE record, PFIELDINFO column, const GuiString& value) {
    return SetString(cnr, record, column, value.text());
}

bool SetString(const GuiWindow& cnr, PRECORDCORE record, PFIELDINFO column, const char* text) {
    char* slot = slotOf(cnr, record, column, CFA_STRING);
    if (!slot) return false;
    // A platform container bound by mistake has no blocks: its texts
    // stay on the heap, as it knows no better.
    GuiCnrData* data = guiCnrDataCached(cnr.hwnd);
    // Stays null for a null or empty text, so the slot then holds no pointer at all. The copy is
    // made before the slot is touched, so running out of memory leaves the old value in place.
    char* copy = nullptr;
    if (text && *text) {
        copy = data ? data->texts.copy(text, strlen(text)) : strdup(text);
        if (!copy) {
            runtimeError(GuiErrOutOfMemory, 0, nullptr);
            return false;
        }
    }
    // Only heap texts are freed one by one. A text in the container's blocks is just left behind:
    // setting "abc" and then "abcd" uses 4 and then 5 bytes, and all 9 stay taken until the blocks
    // are cleared.
    if (!data) free(readSlot<char*>(slot));
    writeSlot(slot, copy);
    return true;
}

bool SetULong(const GuiWindow& cnr, PRECORDCORE record, PFIELDINFO column, ULONG value) {
    char* slot = slotOf(cnr, record, column, CFA_ULONG);
    if (!slot) return false;
    writeSlot(slot, value);
    return true;
}

bool SetDate(const GuiWindow& cnr, PRECORDCORE record, PFIELDINFO column, const CDATE& value) {
    char* slot = slotOf(cnr, record, column, CFA_DATE);
    if (!slot) return false;
    writeSlot(slot, value);
    return true;
}

bool SetTime(const GuiWindow& cnr, PRECORDCORE record, PFIELDINFO column, const CTIME& value) {
    char* slot = slotOf(cnr, record, column, CFA_TIME);
    if (!slot) return false;
    CTIME stored = value;
    // The reserved byte is cleared in a local copy, so whatever the caller left there never
    // reaches the record.
    stored.ucReserved = 0;
    writeSlot(slot, stored);
    return true;
}

bool SetImage(const GuiWindow& cnr, PRECORDCORE record, PFIELDINFO column, const GuiImage& value) {
    char* slot = slotOf(cnr, record, column, CFA_BITMAPORICON);
    if (!slot) return false;
    // The new reference comes before the old one goes: if both are the same image, its count
    // cannot drop to nothing in between.
    LHANDLE next = take(value);
    release(readSlot<LHANDLE>(slot));
    writeSlot(slot, next);
    return true;
}

namespace {

// Like slotOf, but without a window: nothing is reported for an unbound container, and a null
// record, null column or wrong type simply gives null.
const char* peekSlot(PRECORDCORE record, PFIELDINFO column, ULONG type) {
    if (!record || !column || (column->flData & TypeMask) != type) return nullptr;
    return guiCnrBytes(record) + column->offStruct;
}

// Leaves value untouched when the slot is refused, so the caller must look at the result before
// using it.
template <typename T>
bool peekValue(PRECORDCORE record, PFIELDINFO column, ULONG type, T& value) {
    const char* slot = peekSlot(record, column, type);
    if (slot) value = readSlot<T>(slot);
    return slot != nullptr;
}

}  // namespace

// Returns the stored pointer itself, not a copy. For a text in the container's blocks it stays
// valid until they are cleared, even if the column is set again meanwhile. Null means either an
// empty text or a refused column.
const char* PeekString(PRECORDCORE record, PFIELDINFO column) {
    const char* slot = peekSlot(record, column, CFA_STRING);
    return slot ? readSlot<const char*>(slot) : nullptr;
}
bool PeekDate(PRECORDCORE record, PFIELDINFO column, CDATE& value) { return peekValue(record, column, CFA_DATE, value); }
bool PeekTime(PRECORDCORE record, PFIELDINFO column, CTIME& value) { return peekValue(record, column, CFA_TIME, value); }
bool PeekULong(PRECORDCORE record, PFIELDINFO column, ULONG& value) {
    return peekValue(record, column, CFA_ULONG, value);
}

GuiString QueryString(const GuiWindow& cnr, PRECORDCORE record, PFIELDINFO column) {
    char* slot = slotOf(cnr, record, column, CFA_STRING);
    return slot ? GuiString(readSlot<const char*>(slot)) : GuiString();
}

// A 0 may be the stored value or a refusal, for example a column of another type; PeekULong tells
// the two apart by its result. The date and time queries below answer zeroed structures in the
// same way.
ULONG QueryULong(const GuiWindow& cnr, PRECORDCORE record, PFIELDINFO column) {
    char* slot = slotOf(cnr, record, column, CFA_ULONG);
    return slot ? readSlot<ULONG>(slot) : 0;
}

CDATE QueryDate(const GuiWindow& cnr, PRECORDCORE record, PFIELDINFO column) {
    char* slot = slotOf(cnr, record, column, CFA_DATE);
    return slot ? readSlot<CDATE>(slot) : CDATE{};
}

CTIME QueryTime(const GuiWindow& cnr, PRECORDCORE record, PFIELDINFO column) {
    char* slot = slotOf(cnr, record, column, CFA_TIME);
    return slot ? readSlot<CTIME>(slot) : CTIME{};
}

GuiImage QueryImage(const GuiWindow& cnr, PRECORDCORE record, PFIELDINFO column) {
    char* slot = slotOf(cnr, record, column, CFA_BITMAPORICON);
    return slot ? imageOf(readSlot<LHANDLE>(slot), bitmapMode(cnr)) : GuiImage();
}

bool QueryRecordInfo(const GuiWindow& cnr, PRECORDCORE record, GuiRecordInfo& info) {
    // Reset first, so a caller that ignores a false result sees defaults and not the values of an
    // earlier record.
    info = GuiRecordInfo();
    if (!requireBound(cnr) || !record) return false;
    // The draw mode is asked only for images actually there: records
    // without any, as the search makes them, need no look-up.
    bool hasImages = record->hptrIcon || (!isMini(record) && (record->hptrMiniIcon || record->hbmBitmap ||
                                                               record->hbmMiniBitmap || record->pTreeItemDesc));
    bool bitmaps = hasImages && bitmapMode(cnr);
    info.flags = record->flRecordAttr;
    info.iconX = record->ptlIcon.x;
    info.iconY = record->ptlIcon.y;
    info.iconText = GuiString(record->pszIcon);
    info.next = record->preccNextRecord;
    // A mini record has one image field, hptrIcon, which holds the handle in either draw mode;
    // with CA_DRAWBITMAP it is wrapped as a bitmap. Everything below this branch reads fields that
    // only a full record has.
    if (isMini(record)) {
        info.image = imageOf(record->hptrIcon, bitmaps);
        return true;
    }
    info.text = GuiString(record->pszText);
    info.name = GuiString(record->pszName);
    info.treeText = GuiString(record->pszTree);
    // The draw mode picks one pair of fields, icons or bitmaps, matching where SetRecordInfo puts
    // them.
    info.image = imageOf(bitmaps ? record->hbmBitmap : record->hptrIcon, bitmaps);
    info.miniImage = imageOf(bitmaps ? record->hbmMiniBitmap : record->hptrMiniIcon, bitmaps);
    if (const TREEITEMDESC* tree = record->pTreeItemDesc) {
        info.expandedImage = imageOf(bitmaps ? tree->hbmExpanded : tree->hptrExpanded, bitmaps);
        info.collapsedImage = imageOf(bitmaps ? tree->hbmCollapsed : tree->hptrCollapsed, bitmaps);
    }
    return true;
}

// Replaces the flags, position, texts and images as a whole, so a caller wanting to change one
// part starts from QueryRecordInfo. info.next is ignored: the record's place in the chain is not
// changed here. No repaint is requested either.
bool SetRecordInfo(const GuiWindow& cnr, PRECORDCORE record, const GuiRecordInfo& info) {
    if (!requireBound(cnr) || !record) return false;
    record->flRecordAttr = info.flags;
    record->ptlIcon.x = info.iconX;
    record->ptlIcon.y = info.iconY;
    replaceText(record->pszIcon, info.iconText);
    // New references before the old ones go, so that the same image stays.
    LHANDLE image = take(info.image);
    if (isMini(record)) {
        release(record->hptrIcon);
        record->hptrIcon = image;
        return true;
    }
    replaceText(record->pszText, info.text);
    replaceText(record->pszName, info.name);
    replaceText(record->pszTree, info.treeText);
    // With no image given, the look-up of the draw mode is skipped; every handle is then 0 and
    // goes into either pair alike.
    bool bitmaps = (image || !info.miniImage.isEmpty() || !info.expandedImage.isEmpty() ||
                    !info.collapsedImage.isEmpty()) && bitmapMode(cnr);
    LHANDLE mini = take(info.miniImage);
    LHANDLE expanded = take(info.expandedImage);
    LHANDLE collapsed = take(info.collapsedImage);
    // All four fields are released, not just the pair of the current mode, because the mode may
    // have changed since they were set. The pair not in use holds 0.
    release(record->hptrIcon);
    release(record->hptrMiniIcon);
    release(record->hbmBitmap);
    release(record->hbmMiniBitmap);
    record->hptrIcon = bitmaps ? 0 : image;
    record->hptrMiniIcon = bitmaps ? 0 : mini;
    record->hbmBitmap = bitmaps ? image : 0;
    record->hbmMiniBitmap = bitmaps ? mini : 0;
    TREEITEMDESC* tree = record->pTreeItemDesc;
    // An existing descriptor is emptied and used again, so the four handles just released cannot
    // be found in it later.
    if (tree) {
        release(tree->hbmExpanded);
        release(tree->hbmCollapsed);
        release(tree->hptrExpanded);
        release(tree->hptrCollapsed);
        *tree = TREEITEMDESC{};
    }
    // A descriptor is kept only while it has an image to hold. free accepts the null of a record
    // that never had one.
    if (!expanded && !collapsed) {
        free(tree);
        record->pTreeItemDesc = nullptr;
        return true;
    }
    if (!tree) {
        tree = static_cast<TREEITEMDESC*>(calloc(1, sizeof(TREEITEMDESC)));
        if (!tree) {
            // The references taken above have no descriptor to own them, so they go back here.
            release(expanded);
            release(collapsed);
            runtimeError(GuiErrOutOfMemory, 0, nullptr);
            return false;
        }
        record->pTreeItemDesc = tree;
    }
    (bitmaps ? tree->hbmExpanded : tree->hptrExpanded) = expanded;
    (bitmaps ? tree->hbmCollapsed : tree->hptrCollapsed) = collapsed;
    return true;
}

ULONG QueryRecordFlags(const GuiWindow& cnr, PRECORDCORE record) {
    return requireBound(cnr) && record ? record->flRecordAttr : 0;
}

bool SetRecordFlags(const GuiWindow& cnr, PRECORDCORE record, ULONG flags) {
    if (!requireBound(cnr) || !record) return false;
    record->flRecordAttr = flags;
    return true;
}

bool QueryIconPosition(const GuiWindow& cnr, PRECORDCORE record, LONG& x, LONG& y) {
    x = y = 0;
    if (!requireBound(cnr) || !record) return false;
    x = record->ptlIcon.x;
    y = record->ptlIcon.y;
    return true;
}

bool SetIconPosition(const GuiWindow& cnr, PRECORDCORE record, LONG x, LONG y) {
    if (!requireBound(cnr) || !record) return false;
    record->ptlIcon.x = x;
    record->ptlIcon.y = y;
    return true;
}

GuiString QueryRecordText(const GuiWindow& cnr, PRECORDCORE record, GuiRecordText which) {
    if (!requireBound(cnr) || !record) return GuiString();
    PSZ* field = textField(record, which);
    return field ? GuiString(*field) : GuiString();
}

// These platform texts live on the heap one by one, unlike column texts, and a replaced one is
// freed at once. A mini record answers false for anything but the icon text.
bool SetRecordText(const GuiWindow& cnr, PRECORDCORE record, GuiRecordText which, const GuiString& text) {
    if (!requireBound(cnr) || !record) return false;
    PSZ* field = textField(record, which);
    if (!field) return false;
    replaceText(*field, text);
    return true;
}

// Builds the full record description and picks one image from it; for a mini record every choice
// but Image comes back empty.
GuiImage QueryRecordImage(const GuiWindow& cnr, PRECORDCORE record, GuiRecordImage which) {
    GuiRecordInfo info;
    if (!QueryRecordInfo(cnr, record, info)) return GuiImage();
    switch (which) {
    case GuiRecordImage::Image: return info.image;
    case GuiRecordImage::Mini: return info.miniImage;
    case GuiRecordImage::Expanded: return info.expandedImage;
    case GuiRecordImage::Collapsed: return info.collapsedImage;
    }
    return GuiImage();
}

bool SetRecordImage(const GuiWindow& cnr, PRECORDCORE record, GuiRecordImage which, const GuiImage& image) {
    GuiRecordInfo info;
    if (!QueryRecordInfo(cnr, record, info)) return false;
    // Comes after QueryRecordInfo, which has already refused a null record that isMini would read
    // through. Without this test the image would be dropped silently, since SetRecordInfo stores
    // just one for a mini record.
    if (isMini(record) && which != GuiRecordImage::Image) return false;
    switch (which) {
    case GuiRecordImage::Image: info.image = image; break;
    case GuiRecordImage::Mini: info.miniImage = image; break;
    case GuiRecordImage::Expanded: info.expandedImage = image; break;
    case GuiRecordImage::Collapsed: info.collapsedImage = image; break;
    }
    // Writes everything back, but texts that compare equal keep their memory, and the unchanged
    // images gain a new reference before losing the old.
    return SetRecordInfo(cnr, record, info);
}

bool QueryColumnInfo(const GuiWindow& cnr, PFIELDINFO column, GuiColumnInfo& info) {
    info = GuiColumnInfo();
    if (!requireBound(cnr) || !column) return false;
    // flData is split in two: CFA_STRING | CFA_SEPARATOR gives dataType CFA_STRING and dataFlags
    // CFA_SEPARATOR. SetColumnInfo joins them again.
    info.dataType = column->flData & TypeMask;
    info.dataFlags = column->flData & ~TypeMask;
    info.titleFlags = column->flTitle;
    // pTitleData holds an image handle or a text pointer, and only this bit in flTitle says which.
    if (column->flTitle & CFA_BITMAPORICON)
        info.titleImage = imageOf((LHANDLE)(uintptr_t)column->pTitleData, bitmapMode(cnr));
    else
        info.titleText = GuiString(static_cast<const char*>(column->pTitleData));
    info.width = column->cxWidth;
    info.next = column->pNextFieldInfo;
    return true;
}

bool SetColumnInfo(const GuiWindow& cnr, PFIELDINFO column, const GuiColumnInfo& info) {
    if (!requireBound(cnr) || !column) return false;
    // The new title is made ready before the column is touched, so a failed copy returns with the
    // old description whole.
    PVOID title = nullptr;
    if (info.titleFlags & CFA_BITMAPORICON) {
        title = (PVOID)(uintptr_t)take(info.titleImage);
    } else if (info.titleText.text() && *info.titleText.text()) {
        title = strdup(info.titleText.text());
        if (!title) {
            runtimeError(GuiErrOutOfMemory, 0, nullptr);
            return false;
        }
    }
    // Must run before flTitle is overwritten: the old flag decides whether the old title is an
    // image to release or a text to free.
    if (column->flTitle & CFA_BITMAPORICON) release((LHANDLE)(uintptr_t)column->pTitleData);
    else free(column->pTitleData);
    column->pTitleData = title;
    column->flTitle = info.titleFlags;
    // Each part is masked, so a type bit that strayed into dataFlags, or a flag in dataType,
    // cannot alter the other. offStruct and the column chain are left as they are; info.next is
    // not used.
    column->flData = (info.dataType & TypeMask) | (info.dataFlags & ~TypeMask);
    column->cxWidth = info.width;
    // Widths measured for the old title are stale now.
    WinSendMsg(cnr.hwnd, CM_INVALIDATEDETAILFIELDINFO, 0, 0);
    return true;
}

}  // namespace GuiContainer
