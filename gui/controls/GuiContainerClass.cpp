// GUICONTAINER: the platform container set up from its template control
// data, keeping the container data in its words, registering every record
// and column it allocates, answering the container properties, and
// releasing titles, tree images and columns when it goes.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <new>

#include "display/automation.h"
#include "win/WinInternal.h"
#include "gui/controls/GuiContainer.h"
#include "gui/controls/GuiContainerState.h"
#include "gui/controls/GuiControlClass.h"

namespace {

// The container data pointer takes the first bytes the class adds.
GuiControlClass containerClass{"GUICONTAINER", WC_CONTAINER, sizeof(void*), nullptr, 0};

// Declared ahead because destroy frees records and columns by calling it directly, while the
// procedure itself leads to destroy.
MRESULT EXPENTRY containerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Offset of the data pointer within the window words. The platform's own words come first and
// their size is known only at run time, so the value is right only once the platform class has
// been queried.
LONG dataWord() { return (LONG)containerClass.platformWords; }

// The platform's -1 may arrive as a full pointer-sized -1 or, on 64-bit, as a 32-bit -1 with its
// upper half zero. Both forms must be caught before an answer is used as a record or column
// pointer.
bool isErrorAnswer(MRESULT answer) {
    uintptr_t v = (uintptr_t)answer;
    return v == (uintptr_t)-1 || v == 0xFFFFFFFFu;
}

// Goes straight to the platform's procedure. Handlers in this class must use it for messages that
// containerProc intercepts, such as CM_ALLOCRECORD, since sending those to the window would lead
// back into the same handler.
MRESULT platformSend(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return guiPlatformProcedure(containerClass)(hwnd, msg, mp1, mp2);
}

// False when the platform filled in nothing, and info is then not to be used. Pointers in the
// answer, the title above all, are the container's own and not copies: setTitle and destroy free
// the title through them.
bool queryInfo(HWND hwnd, CNRINFO& info) {
    memset(&info, 0, sizeof info);
    return LONGFROMMR(platformSend(hwnd, CM_QUERYCNRINFO, MPFROMP(&info), MPFROMSHORT(sizeof info))) > 0;
}

// Applies only the fields named by flags. It also keeps data->windowAttr in step with the
// platform, so a change of flWindowAttr that goes round both this and setCnrInfo would leave that
// copy stale. data may be null.
bool setInfo(HWND hwnd, GuiCnrData* data, const CNRINFO& info, ULONG flags) {
    bool ok = platformSend(hwnd, CM_SETCNRINFO, MPFROMP(const_cast<CNRINFO*>(&info)), MPFROMLONG(flags)) != 0;
    if (ok && data && (flags & CMA_FLWINDOWATTR)) data->windowAttr.store(info.flWindowAttr);
    return ok;
}

// Empty text becomes null, so "no title" has one form and callers need only a null test. The copy
// comes from strdup and must be given back with free.
char* copyText(const char* text) {
    if (!text || !*text) return nullptr;
    return strdup(text);
}

bool bitmapMode(ULONG attrs) { return (attrs & CA_DRAWBITMAP) != 0; }

// A reference that lives in the container until it is released by handle.
LHANDLE keepImage(ULONG kind, ULONG id) {
    GuiImage image = GuiImage::fromResource(kind, id, 0);
    LHANDLE handle = image.handle();
    // This is the count that releaseImage gives back later; the caller holds nothing but the plain
    // handle.
    if (handle) GuiImage::addRefByHandle(handle);
    return handle;
}

// Accepts 0, so callers can pass every image field of a structure without testing which are in
// use.
void releaseImage(LHANDLE handle) {
    if (handle) GuiImage::releaseByHandle(handle);
}

// Control data: little-endian numbers.
struct Reader {
    const uint8_t* data;
    size_t length;
    size_t at = 0;
    bool ok = true;

    // ok never returns to true. After one failed read each later number reads as 0 and leaves the
    // position alone, so a caller can read a whole entry and test ok once at its end.
    bool need(size_t n) {
        if (at + n > length) ok = false;
        return ok;
    }
    // Low byte first: the bytes 34 12 give 0x1234.
    ULONG word() {
        if (!need(2)) return 0;
        ULONG v = data[at] | (data[at + 1] << 8);
        at += 2;
        return v;
    }
    ULONG dword() {
        if (!need(4)) return 0;
        // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more
        // shifted by 24 would run into the sign bit.
        ULONG v = (ULONG)data[at] | ((ULONG)data[at + 1] << 8) | ((ULONG)data[at + 2] << 16) | ((ULONG)data[at + 3] << 24);
        at += 4;
        return v;
    }
    // Gives a pointer into the block, not a copy, and moves past the terminator. Text with no
    // terminator before the end of the block counts as a failed read.
    const char* text() {
        const char* start = reinterpret_cast<const char*>(data + at);
        const void* end = memchr(start, 0, length > at ? length - at : 0);
        if (!end) {
            ok = false;
            return nullptr;
        }
        at = static_cast<const uint8_t*>(end) - data + 1;
        return start;
    }
};

// Bytes up to the first column entry: two 16-bit numbers, nine 32-bit ones, two 16-bit image ids
// and four more 32-bit ones, the column count included, make 4 + 36 + 4 + 16 = 60. It must follow
// the reads in setUp.
constexpr size_t ControlDataHeader = 60;
// A text title needs at least 21 bytes: 4 + 4 + 4 for the length, 1 for the terminator, then 4 + 2
// + 2. The image form is therefore the lower bound that setUp divides by.
constexpr size_t SmallestColumnEntry = 18;  // an image title: 4 + 4 + 2 + 4 + 2 + 2
// The fields setUp sends for every block it accepts. The title and the tree images are left out
// because their flags depend on whether there is a title text and on the draw mode.
constexpr ULONG SetUpFlags = CMA_DELTA | CMA_FLWINDOWATTR | CMA_LINESPACING | CMA_PTLORIGIN | CMA_SLBITMAPORICON |
                             CMA_XVERTSPLITBAR | CMA_PFIELDINFOOBJECT | CMA_CXTREEINDENT | CMA_CXTREELINE |
                             CMA_SLTREEBITMAPORICON;

// Wraps a bare window handle so that the class can use the public GuiContainer operations, which
// expect an object bound with the kind name.
GuiWindow asContainer(HWND hwnd) {
    GuiWindow cnr;
    cnr.hwnd = cnr.hwndClient = hwnd;
    guiSetKind(cnr, "Container");
    return cnr;
}

// Reads count entries into freshly allocated columns and inserts those that were complete. False
// only when the allocation fails, which makes the creation fail; a block that ends early still
// gives true, if need be with no columns at all.
bool setUpColumns(HWND hwnd, GuiCnrData* data, Reader& in, ULONG count, ULONG attrs) {
    GuiWindow cnr = asContainer(hwnd);
    PFIELDINFO first = GuiContainer::AllocColumns(cnr, count);
    if (!first) return false;
    PFIELDINFO objectColumn = nullptr, lastColumn = nullptr;
    ULONG made = 0;
    for (PFIELDINFO f = first; f && made < count; f = f->pNextFieldInfo) {
        f->cb = sizeof(FIELDINFO);
        f->flData = in.dword();
        f->flTitle = in.dword();
        if (f->flTitle & CFA_BITMAPORICON) {
            ULONG id = in.word();
            // pTitleData holds an image handle here and heap text in the other branch.
            // CFA_BITMAPORICON in flTitle is the only thing that tells them apart, and freeTitle
            // relies on it.
            if (in.ok && id)
                f->pTitleData = (PVOID)(uintptr_t)keepImage(bitmapMode(attrs) ? GuiImage::KindBitmap : GuiImage::KindIcon, id);
        } else {
            in.dword();  // the length is for information only
            const char* title = in.text();
            if (title) f->pTitleData = copyText(title);
        }
        f->cxWidth = in.dword();
        bool isObject = in.word() != 0;
        bool isLast = in.word() != 0;
        if (!in.ok) break;  // a cut entry is dropped with the rest
        // When several entries carry the same mark, the last one read wins.
        if (isObject) objectColumn = f;
        if (isLast) lastColumn = f;
        ++made;
    }
    // A short block: the columns read so far are kept, the rest dropped.
    if (made < count) {
        PFIELDINFO rest = first;
        // Walks to the last complete column. With count 5 and made 2 it takes one step, to the
        // second column; the third becomes the head of the chain to free and 5 - 2 = 3 columns go,
        // the cut entry and its title among them.
        for (ULONG i = 1; i < made && rest; ++i) rest = rest->pNextFieldInfo;
        PFIELDINFO extra = made ? (rest ? rest->pNextFieldInfo : nullptr) : first;
        // The kept chain is ended here so that it no longer leads into the columns about to be
        // freed.
        if (made && rest) rest->pNextFieldInfo = nullptr;
        if (extra) GuiContainer::FreeColumns(cnr, extra, count - made);
        if (!made) return true;
    }
    GuiContainer::InsertColumns(cnr, first, guiColumnOrder(CMA_END), made, true);
    if (objectColumn || lastColumn) {
        CNRINFO info{};
        info.cb = sizeof info;
        info.pFieldInfoLast = lastColumn;
        info.pFieldInfoObject = objectColumn;
        setInfo(hwnd, data, info, CMA_PFIELDINFOLAST | CMA_PFIELDINFOOBJECT);
    }
    return true;
}

// Turns the template's block into one CNRINFO, then hands the rest to setUpColumns. A missing or
// short block is no error and leaves a plain container, without even the window text as its title;
// false comes only from setUpColumns.
bool setUp(HWND hwnd, GuiCnrData* data, const uint8_t* block, const char* windowText) {
    Reader in{block, 0};
    if (!block) return true;
    // The block's size is its own first number, so a small limit is set just to read it. The real
    // limit replaces it before anything else is read.
    in.length = 4;
    ULONG length = in.word();
    in.length = length;
    in.at = 2;
    if (length < ControlDataHeader) return true;  // too short to be ours: a plain container
    // Read only to move past it; the numbers that follow depend on the position.
    in.word();
    CNRINFO info{};
    info.cb = sizeof info;
    info.flWindowAttr = in.dword();
    info.ptlOrigin.x = (LONG)in.dword();
    info.ptlOrigin.y = (LONG)in.dword();
    info.cDelta = in.dword();
    info.slBitmapOrIcon.cx = (LONG)in.dword();
    info.slBitmapOrIcon.cy = (LONG)in.dword();
    info.slTreeBitmapOrIcon.cx = (LONG)in.dword();
    info.slTreeBitmapOrIcon.cy = (LONG)in.dword();
    ULONG expandedId = in.word(), collapsedId = in.word();
    info.cyLineSpacing = (LONG)in.dword();
    info.cxTreeIndent = (LONG)in.dword();
    info.cxTreeLine = (LONG)in.dword();
    info.xVertSplitbar = (LONG)in.dword();
    ULONG columns = in.dword();
    bool bitmaps = bitmapMode(info.flWindowAttr);
    // The draw mode in the attributes decides whether the tree image ids name bitmaps or icons,
    // and so which pair of fields and which CMA flag carry them.
    ULONG imageKind = bitmaps ? GuiImage::KindBitmap : GuiImage::KindIcon;
    LHANDLE expanded = expandedId ? keepImage(imageKind, expandedId) : 0;
    LHANDLE collapsed = collapsedId ? keepImage(imageKind, collapsedId) : 0;
    if (bitmaps) {
        info.hbmExpanded = expanded;
        info.hbmCollapsed = collapsed;
    } else {
        info.hptrExpanded = expanded;
        info.hptrCollapsed = collapsed;
    }
    info.pszCnrTitle = copyText(windowText);
    ULONG flags = SetUpFlags | (bitmaps ? CMA_TREEBITMAP : CMA_TREEICON) | (info.pszCnrTitle ? CMA_CNRTITLE : 0);
    setInfo(hwnd, data, info, flags);
    // A count the block cannot hold is bad data: only what is there is read.
    size_t fits = (in.length - in.at) / SmallestColumnEntry;
    if (columns > fits) columns = (ULONG)fits;
    if (columns == 0) return true;
    return setUpColumns(hwnd, data, in, columns, info.flWindowAttr);
}

// Answers 0 to go on and nonzero to refuse the window. The data is stored in the window words
// before the platform sees WM_CREATE, so messages arriving during its set-up already find it. The
// platform gets null in place of the control data, since the block has this class's own layout and
// is read by setUp.
MRESULT create(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    guiLearnPlatformClass(containerClass);
    auto* cs = static_cast<PCREATESTRUCT>(PVOIDFROMMP(mp2));
    const void* given = PVOIDFROMMP(mp1);
    if (!given && cs) given = cs->pCtlData;
    auto* data = new (std::nothrow) GuiCnrData;
    if (!data) return MRFROMLONG(1);
    WinSetWindowPtr(hwnd, dataWord(), data);
    ULONG style = cs ? cs->flStyle : WinQueryWindowULong(hwnd, QWL_STYLE);
    // Decided once from the style, since record size and layout follow from it: allocRecords sizes
    // records by it and freeOwnParts uses it to tell which fields exist.
    data->mini = (style & CCS_MINIRECORDCORE) != 0;
    MRESULT result = guiGenericHandler(guiPlatformProcedure(containerClass), hwnd, WM_CREATE, nullptr, mp2);
    if (result) return result;
    CNRINFO info;
    if (queryInfo(hwnd, info)) data->windowAttr.store(info.flWindowAttr);
    // The control data is read from the block the template gave; it is
    // only borrowed for the creation.
    if (!setUp(hwnd, data, static_cast<const uint8_t*>(given), cs ? cs->pszText : nullptr)) return MRFROMLONG(1);
    return 0;
}

// Bumped whenever a container's data goes, so that no thread keeps
// using what it remembered of it.
std::atomic<unsigned> containersGone{0};

// The order matters. Records leave the container before they are freed, because freeRecords
// refuses inserted ones, and they go before the columns, because freeSlots needs the column list
// to find the images in each record. The data pointer is used by all these steps and is cleared
// last.
void destroy(HWND hwnd) {
    GuiCnrData* data = guiCnrDataOf(hwnd);
    if (!data) return;
    GuiWindow cnr = asContainer(hwnd);
    CNRINFO info;
    if (queryInfo(hwnd, info)) {
        releaseImage(info.hbmExpanded);
        releaseImage(info.hbmCollapsed);
        releaseImage(info.hptrExpanded);
        releaseImage(info.hptrCollapsed);
        free(info.pszCnrTitle);
        // The platform still holds the title and image handles just released; they are replaced by
        // nulls so that nothing later in the destruction uses them.
        CNRINFO cleared{};
        cleared.cb = sizeof cleared;
        setInfo(hwnd, data, cleared, CMA_CNRTITLE | CMA_TREEBITMAP | CMA_TREEICON);
    }
    // Records go with their texts and images too, inserted or not, so that
    // nothing the container owns outlives it.
    platformSend(hwnd, CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, 0));
    containerProc(hwnd, GuiCnrMsgFreeRecords, nullptr, 0);
    if (!data->columns.empty()) {
        platformSend(hwnd, CM_REMOVEDETAILFIELDINFO, nullptr, MPFROM2SHORT(0, 0));
        containerProc(hwnd, GuiCnrMsgFreeColumns, nullptr, 0);
    }
    WinSetWindowPtr(hwnd, dataWord(), nullptr);
    // The word is cleared first, so a thread that sees the new count and looks again finds null
    // instead of the data being deleted.
    containersGone.fetch_add(1, std::memory_order_acq_rel);
    delete data;
}

// Records allocated here carry the framework's bytes and join the list.
MRESULT allocRecords(HWND hwnd, GuiCnrData& data, MPARAM mp1, MPARAM mp2) {
    // nextOffset is the offset of the last column's slot, so adding one slot gives the end of the
    // record. For example, with a last slot at 88, 8-byte slots and a base size of 64, own is 88 +
    // 8 - 64 = 32 extra bytes.
    ULONG counter = data.nextOffset ? data.nextOffset : guiCnrFirstCounter(data.mini);
    ULONG own = counter + GuiCnrSlotBytes - (ULONG)guiCnrBaseSize(data.mini);
    ULONG asked = LONGFROMMP(mp1);
    // The larger of the two, not their sum: the caller's figure counts from the end of the base
    // record as well. Columns should be allocated before records, as a record has room for later
    // ones only if the caller asked for enough.
    ULONG extra = asked > own ? asked : own;
    auto* first = static_cast<PRECORDCORE>(PVOIDFROMMR(platformSend(hwnd, CM_ALLOCRECORD, MPFROMLONG(extra), mp2)));
    if (!first || isErrorAnswer(first)) return 0;
    // Other threads may allocate and free as well. The lock covers the links stored in the records
    // as well as firstRecord and lastRecord.
    std::lock_guard list(data.recordListLock);
    for (PRECORDCORE r = first; r; r = r->preccNextRecord) {
        // Zero marks a record not yet inserted, which is what RecordContainer reports until then.
        guiCnrSetHandleSlot(r, 0);
        guiCnrSetNextAllocated(r, nullptr);
        // Appending at the tail keeps the list in allocation order, the order in which freeRecords
        // counts.
        if (data.lastRecord) guiCnrSetNextAllocated(data.lastRecord, r);
        else data.firstRecord = r;
        data.lastRecord = r;
    }
    return MRFROMP(first);
}

// Allocates through the platform, then gives each column the next free value slot and enters it in
// data.columns, the list that freeSlots and freeColumns work from.
MRESULT allocColumns(HWND hwnd, GuiCnrData& data, MPARAM mp1, MPARAM mp2) {
    auto* first = static_cast<PFIELDINFO>(PVOIDFROMMR(platformSend(hwnd, CM_ALLOCDETAILFIELDINFO, mp1, mp2)));
    if (!first || isErrorAnswer(first)) return 0;
    if (!data.nextOffset) data.nextOffset = guiCnrFirstCounter(data.mini);
    for (PFIELDINFO f = first; f; f = f->pNextFieldInfo) {
        // Stepped before use, so nextOffset names the last slot given out and 0 can mean that
        // there are no columns. If the first counter were 72 with 8-byte slots, the first two
        // columns would get 80 and 88.
        data.nextOffset += GuiCnrSlotBytes;
        f->offStruct = data.nextOffset;
        try {
            data.columns.push_back(f);
        } catch (const std::bad_alloc&) {
            // Not in the list, the column cannot be freed later: give it back now.
            PFIELDINFO rest = f;
            platformSend(hwnd, CM_FREEDETAILFIELDINFO, MPFROMP(&rest), MPFROMSHORT(1));
            return first == f ? 0 : MRFROMP(first);
        }
    }
    return MRFROMP(first);
}

// Empties every column slot of one record. Slots are read and written with memcpy because they are
// raw bytes behind the record with no declared type. An image slot owns one reference; dates,
// times and numbers own nothing and are left alone.
void freeSlots(GuiCnrData& data, PRECORDCORE r) {
    for (PFIELDINFO f : data.columns) {
        char* slot = guiCnrBytes(r) + f->offStruct;
        if (f->flData & CFA_STRING) {
            // The text lives in the container's blocks.
            const char* none = nullptr;
            memcpy(slot, &none, sizeof none);
        } else if (f->flData & CFA_BITMAPORICON) {
            LHANDLE image;
            memcpy(&image, slot, sizeof image);
            releaseImage(image);
            memset(slot, 0, sizeof image);
        }
    }
}

// Releases what the RECORDCORE part owns. Texts are given back with free, so whoever stores one
// must take it from the C heap, and each image field counts as one reference.
void freeOwnParts(GuiCnrData& data, PRECORDCORE r) {
    free(r->pszIcon);
    r->pszIcon = nullptr;
    releaseImage(r->hptrIcon);
    r->hptrIcon = 0;
    // MINIRECORDCORE ends after the icon text and icon, which lie at the same place in both
    // layouts. The fields below do not exist in a mini record and would be read from whatever
    // follows it.
    if (data.mini) return;
    releaseImage(r->hptrMiniIcon);
    releaseImage(r->hbmBitmap);
    releaseImage(r->hbmMiniBitmap);
    r->hptrMiniIcon = r->hbmBitmap = r->hbmMiniBitmap = 0;
    if (r->pTreeItemDesc) {
        releaseImage(r->pTreeItemDesc->hbmExpanded);
        releaseImage(r->pTreeItemDesc->hbmCollapsed);
        releaseImage(r->pTreeItemDesc->hptrExpanded);
        releaseImage(r->pTreeItemDesc->hptrCollapsed);
        free(r->pTreeItemDesc);
        r->pTreeItemDesc = nullptr;
    }
    free(r->pszText);
    free(r->pszName);
    free(r->pszTree);
    r->pszText = r->pszName = r->pszTree = nullptr;
}

// From `first` (or the head) in allocation order, at most `count` (0 with
// no first record: all). A record not in the list frees nothing.
MRESULT freeRecords(HWND hwnd, GuiCnrData& data, PRECORDCORE first, ULONG count) {
    std::lock_guard list(data.recordListLock);
    PRECORDCORE before = nullptr, r = data.firstRecord;
    if (first) {
        while (r && r != first) {
            before = r;
            r = guiCnrNextAllocated(r);
        }
        if (!r) return (MRESULT)FALSE;
    }
    ULONG freed = 0;
    bool ok = true;
    while (r && (!first || freed < count)) {
        // Read now, because the link lies in the record's own memory and is gone once the platform
        // frees it.
        PRECORDCORE next = guiCnrNextAllocated(r);
        PRECORDCORE one = r;
        // A record still inserted is refused before anything of it goes.
        if (platformSend(hwnd, CM_QUERYRECORDINFO, MPFROMP(&one), MPFROMSHORT(1))) {
            ok = false;
            break;
        }
        freeSlots(data, r);
        freeOwnParts(data, r);
        // Unlinked before the memory goes. With A, B, C in the list and only B to free, before is
        // A, which then links to C; had B been the tail, lastRecord would fall back to A.
        if (before) guiCnrSetNextAllocated(before, next);
        else data.firstRecord = next;
        if (data.lastRecord == r) data.lastRecord = before;
        if (!platformSend(hwnd, CM_FREERECORD, MPFROMP(&one), MPFROMSHORT(1))) {
            ok = false;
            break;
        }
        ++freed;
        r = next;
    }
    // Column texts share the container's blocks and are not freed one by one, so the blocks can go
    // only when no record is left that might point into them.
    if (!data.firstRecord) data.texts.clear();
    return (MRESULT)(uintptr_t)(ok ? TRUE : FALSE);
}

// flTitle must still describe what pTitleData holds; changing the flag without replacing the title
// would send a handle to free or a text pointer to releaseImage.
void freeTitle(PFIELDINFO f) {
    if (f->flTitle & CFA_BITMAPORICON) releaseImage((LHANDLE)(uintptr_t)f->pTitleData);
    else free(f->pTitleData);
    f->pTitleData = nullptr;
}

// Counts in allocation order, not along pNextFieldInfo. A null first frees them all; a column not
// in the list frees nothing and answers FALSE.
MRESULT freeColumns(HWND hwnd, GuiCnrData& data, PFIELDINFO first, ULONG count) {
    size_t at = 0;
    if (first) {
        while (at < data.columns.size() && data.columns[at] != first) ++at;
        if (at == data.columns.size()) return (MRESULT)FALSE;
    }
    bool ok = true;
    ULONG freed = 0;
    while (at < data.columns.size() && (!first || freed < count)) {
        PFIELDINFO f = data.columns[at];
        freeTitle(f);
        // Erasing moves the next column into this position, which is why the index is not advanced
        // in the loop.
        data.columns.erase(data.columns.begin() + (long)at);
        if (!platformSend(hwnd, CM_FREEDETAILFIELDINFO, MPFROMP(&f), MPFROMSHORT(1))) {
            ok = false;
            break;
        }
        ++freed;
    }
    // Offsets start over only when no column is left. While one remains, the slots of freed
    // columns are not given out again, so its offset cannot clash with a new one.
    if (data.columns.empty()) data.nextOffset = 0;
    return (MRESULT)(uintptr_t)(ok ? TRUE : FALSE);
}

// Sorting and filtering reach the application's functions through these,
// with the user data the container keeps.
GuiCnrData* dataForRecord(PRECORDCORE record, PVOID storage) {
    HWND hwnd = storage ? (HWND)(uintptr_t)storage : (record ? GuiContainer::RecordContainer(record) : 0);
    return hwnd ? guiCnrDataOf(hwnd) : nullptr;
}

// A sort runs within the one send that carries it, so the container's
// data travels as the storage: no window look-up on every comparison.
SHORT EXPENTRY sortTrampoline(PRECORDCORE a, PRECORDCORE b, PVOID storage) {
    const GuiCnrData* data = static_cast<const GuiCnrData*>(storage);
    // With no function to ask, 1 is answered, which ranks the first record after the second.
    if (!data || !data->sort) return 1;
    return data->sort(a, b, data->sortUser);
}

SHORT EXPENTRY insertSortTrampoline(PRECORDCORE a, PRECORDCORE b, PVOID storage) {
    GuiCnrData* data = dataForRecord(a, storage);
    // The first record may not carry a window handle yet, so the second is tried as well.
    if (!data) data = dataForRecord(b, nullptr);
    if (!data || !data->insertSort) return 1;
    // The user data is the same field that CM_SORTRECORD fills, so the value stored last is what
    // both compare functions receive.
    return data->insertSort(a, b, data->sortUser);
}

BOOL EXPENTRY filterTrampoline(PRECORDCORE r, PVOID storage) {
    GuiCnrData* data = dataForRecord(r, storage);
    // Without a filter function every record stays visible.
    if (!data || !data->filter) return TRUE;
    return data->filter(r, data->filterUser);
}

// Properties.

struct BitsProperty {
    ULONG property;
    ULONG mask;
    ULONG flags;
    bool onOff;  // 1/0 in place of the bits; sent only when it changes
};
constexpr BitsProperty bitsProperties[] = {
    {CnrPropView, 0x7F, CMA_FLWINDOWATTR, false},
    {CnrPropDrawMode, CA_DRAWBITMAP | CA_DRAWICON, CMA_FLWINDOWATTR, false},
    {CnrPropTargetEmphasis, CA_ORDEREDTARGETEMPH | CA_MIXEDTARGETEMPH, CMA_FLWINDOWATTR, false},
    {CnrPropTreeLine, CA_TREELINE, CMA_FLWINDOWATTR | CMA_CXTREELINE, true},
    {CnrPropTitleAttributes, CA_TITLESEPARATOR | CA_TITLELEFT | CA_TITLERIGHT | CA_TITLECENTER | CA_TITLEREADONLY,
     CMA_FLWINDOWATTR, false},
    {CnrPropDetailsViewTitles, CA_DETAILSVIEWTITLES, CMA_FLWINDOWATTR, true},
};

// A property that is one number in CNRINFO. field gives the address of the member, so getProperty
// reads and setProperty writes through the same row.
struct NumberProperty {
    ULONG property;
    LONG* (*field)(CNRINFO&);
    ULONG flags;
};
// A row may send more fields than it changes, as line spacing does with the tree indent. That is
// harmless to the other value because setProperty starts from a fresh queryInfo and sends back
// what is already set.
const NumberProperty numberProperties[] = {
    {CnrPropDelta, [](CNRINFO& i) { return reinterpret_cast<LONG*>(&i.cDelta); }, CMA_DELTA},
    {CnrPropLineSpacing, [](CNRINFO& i) { return &i.cyLineSpacing; }, CMA_LINESPACING | CMA_CXTREEINDENT},
    {CnrPropTreeIndent, [](CNRINFO& i) { return &i.cxTreeIndent; }, CMA_CXTREEINDENT},
    {CnrPropTreeLineWidth, [](CNRINFO& i) { return &i.cxTreeLine; }, CMA_CXTREELINE},
    {CnrPropSplitBar, [](CNRINFO& i) { return &i.xVertSplitbar; }, CMA_XVERTSPLITBAR},
    {CnrPropOriginX, [](CNRINFO& i) { return &i.ptlOrigin.x; }, CMA_PTLORIGIN},
    {CnrPropOriginY, [](CNRINFO& i) { return &i.ptlOrigin.y; }, CMA_PTLORIGIN},
    {CnrPropIconWidth, [](CNRINFO& i) { return &i.slBitmapOrIcon.cx; }, CMA_SLBITMAPORICON},
    {CnrPropIconHeight, [](CNRINFO& i) { return &i.slBitmapOrIcon.cy; }, CMA_SLBITMAPORICON},
    {CnrPropTreeIconWidth, [](CNRINFO& i) { return &i.slTreeBitmapOrIcon.cx; }, CMA_SLTREEBITMAPORICON},
    {CnrPropTreeIconHeight, [](CNRINFO& i) { return &i.slTreeBitmapOrIcon.cy; }, CMA_SLTREEBITMAPORICON},
};

const BitsProperty* bitsProperty(ULONG property) {
    for (const auto& p : bitsProperties)
        if (p.property == property) return &p;
    return nullptr;
}
const NumberProperty* numberProperty(ULONG property) {
    for (const auto& p : numberProperties)
        if (p.property == property) return &p;
    return nullptr;
}

// The platform's error answer becomes 0, so callers see either a record or none.
MRESULT firstWithEmphasis(HWND hwnd, ULONG attrs) {
    MRESULT answer = platformSend(hwnd, CM_QUERYRECORDEMPHASIS, MPFROMLONG(CMA_FIRST), MPFROMSHORT(attrs));
    return isErrorAnswer(answer) ? 0 : answer;
}

// Answers the handle in use under the current draw mode, and wraps it for the caller when mp2
// points to a GuiImage. An unset image leaves that object empty, not unchanged.
MRESULT getTreeImage(HWND hwnd, bool expanded, MPARAM mp2) {
    CNRINFO info;
    if (!queryInfo(hwnd, info)) return 0;
    bool bitmaps = bitmapMode(info.flWindowAttr);
    LHANDLE handle = bitmaps ? (expanded ? info.hbmExpanded : info.hbmCollapsed)
                             : (expanded ? info.hptrExpanded : info.hptrCollapsed);
    if (auto* out = static_cast<GuiImage*>(PVOIDFROMMP(mp2)))
        *out = handle ? GuiImage::fromHandle(bitmaps ? GuiImage::KindBitmap : GuiImage::KindIcon, handle) : GuiImage();
    return MRFROMP((void*)(uintptr_t)handle);
}

// handled false sends the property on to the framework's general handler. When the query fails,
// number properties answer -1, since 0 is a valid value for them, and the others answer 0.
MRESULT getProperty(HWND hwnd, ULONG property, MPARAM mp2, bool& handled) {
    handled = true;
    CNRINFO info;
    if (const BitsProperty* p = bitsProperty(property)) {
        if (!queryInfo(hwnd, info)) return 0;
        ULONG bits = info.flWindowAttr & p->mask;
        return MRFROMLONG(p->onOff ? (bits ? 1 : 0) : bits);
    }
    if (const NumberProperty* p = numberProperty(property)) {
        if (!queryInfo(hwnd, info)) return MRFROMLONG(-1);
        return MRFROMLONG(*p->field(info));
    }
    switch (property) {
    case CnrPropTitle: {
        if (!queryInfo(hwnd, info) || !info.pszCnrTitle) return 0;
        // A fresh heap copy, because setTitle frees the container's own string on the next change.
        return MRFROMP(strdup(info.pszCnrTitle));
    }
    case CnrPropUnused: return 0;
    case CnrPropFieldInfoLast: return queryInfo(hwnd, info) ? MRFROMP(info.pFieldInfoLast) : 0;
    case CnrPropFieldInfoObject: return queryInfo(hwnd, info) ? MRFROMP(info.pFieldInfoObject) : 0;
    case CnrPropRecordCount: return queryInfo(hwnd, info) ? MRFROMLONG(info.cRecords) : 0;
    case CnrPropColumnCount: return queryInfo(hwnd, info) ? MRFROMLONG(info.cFields) : 0;
    case CnrPropTreeExpandedImage: return getTreeImage(hwnd, true, mp2);
    case CnrPropTreeCollapsedImage: return getTreeImage(hwnd, false, mp2);
    case CnrPropFirstSelected: return firstWithEmphasis(hwnd, CRA_SELECTED);
    case CnrPropFirstCursored: return firstWithEmphasis(hwnd, CRA_CURSORED);
    case CnrPropFirstInUse: return firstWithEmphasis(hwnd, CRA_INUSE);
    default: handled = false; return 0;
    }
}

// The new title is copied and handed to the platform before the old one is freed, so the text
// given may even be the present title. CA_CONTAINERTITLE is kept in step: null or empty text
// clears it.
void setTitle(HWND hwnd, GuiCnrData* data, const char* text) {
    CNRINFO info;
    if (!queryInfo(hwnd, info)) return;
    char* old = info.pszCnrTitle;
    info.pszCnrTitle = copyText(text);
    if (info.pszCnrTitle) info.flWindowAttr |= CA_CONTAINERTITLE;
    else info.flWindowAttr &= ~CA_CONTAINERTITLE;
    setInfo(hwnd, data, info, CMA_CNRTITLE | CMA_FLWINDOWATTR);
    free(old);
}

// A null image removes the present one. Only the field matching the draw mode is filled; a handle
// left in the other field from an earlier mode is cleared and released as well.
void setTreeImage(HWND hwnd, GuiCnrData* data, bool expanded, const GuiImage* image) {
    CNRINFO info;
    if (!queryInfo(hwnd, info)) return;
    bool bitmaps = bitmapMode(info.flWindowAttr);
    HBITMAP& bitmap = expanded ? info.hbmExpanded : info.hbmCollapsed;
    HPOINTER& icon = expanded ? info.hptrExpanded : info.hptrCollapsed;
    LHANDLE oldBitmap = bitmap, oldIcon = icon;
    LHANDLE next = image ? image->handle() : 0;
    // The reference is taken before the old ones are released. Setting the same image again thus
    // takes its count from 1 to 2 and back to 1, never through 0.
    if (next) GuiImage::addRefByHandle(next);
    ULONG flags = bitmaps ? CMA_TREEBITMAP : CMA_TREEICON;
    if (bitmaps) {
        bitmap = next;
        if (icon) flags |= CMA_TREEICON;
        icon = 0;
    } else {
        icon = next;
        if (bitmap) flags |= CMA_TREEBITMAP;
        bitmap = 0;
    }
    setInfo(hwnd, data, info, flags);
    releaseImage(oldBitmap);
    releaseImage(oldIcon);
}

// True means the property belongs to the container, even if the query failed or it cannot be
// written; false passes it on to the general handler.
bool setProperty(HWND hwnd, ULONG property, MPARAM mp2) {
    GuiCnrData* data = guiCnrDataOf(hwnd);
    CNRINFO info;
    if (const BitsProperty* p = bitsProperty(property)) {
        if (!queryInfo(hwnd, info)) return true;
        ULONG value = LONGFROMMP(mp2);
        // An on/off property sets its whole mask for any nonzero value. Otherwise only bits under
        // the mask count: a view of 0x02 set over attributes 0x180 with mask 0x7F gives 0x182, so
        // the bits outside it survive.
        ULONG bits = p->onOff ? (value ? p->mask : 0) : (value & p->mask);
        ULONG attrs = (info.flWindowAttr & ~p->mask) | bits;
        if (p->onOff && attrs == info.flWindowAttr) return true;
        info.flWindowAttr = attrs;
        setInfo(hwnd, data, info, p->flags);
        return true;
    }
    if (const NumberProperty* p = numberProperty(property)) {
        if (!queryInfo(hwnd, info)) return true;
        *p->field(info) = LONGFROMMP(mp2);
        setInfo(hwnd, data, info, p->flags);
        return true;
    }
    switch (property) {
    case CnrPropTitle: setTitle(hwnd, data, static_cast<const char*>(PVOIDFROMMP(mp2))); return true;
    case CnrPropFieldInfoLast:
    case CnrPropFieldInfoObject:
        if (!queryInfo(hwnd, info)) return true;
        (property == CnrPropFieldInfoLast ? info.pFieldInfoLast : info.pFieldInfoObject) =
            static_cast<PFIELDINFO>(PVOIDFROMMP(mp2));
        setInfo(hwnd, data, info, property == CnrPropFieldInfoLast ? CMA_PFIELDINFOLAST : CMA_PFIELDINFOOBJECT);
        return true;
    case CnrPropTreeExpandedImage:
    case CnrPropTreeCollapsedImage:
        setTreeImage(hwnd, data, property == CnrPropTreeExpandedImage, static_cast<const GuiImage*>(PVOIDFROMMP(mp2)));
        return true;
    case CnrPropUnused:
    case CnrPropRecordCount:
    case CnrPropColumnCount:
    case CnrPropFirstSelected:
    case CnrPropFirstCursored:
    case CnrPropFirstInUse: return true;  // read only
    default: return false;
    }
}

// Sort and filter messages carry the application's function; the
// platform gets the trampolines.
MRESULT sortOrFilter(HWND hwnd, GuiCnrData& data, ULONG msg, MPARAM mp1, MPARAM mp2) {
    PVOID self = (PVOID)(uintptr_t)hwnd;
    if (msg == CM_SORTRECORD) {
        data.sort = reinterpret_cast<PFNCNRCOMPARE>(mp1);
        data.sortUser = mp2;
        if (!data.sort) return (MRESULT)TRUE;
        return platformSend(hwnd, CM_SORTRECORD, (MPARAM)sortTrampoline, &data);
    }
    data.filter = reinterpret_cast<PFNCNRFILTER>(mp1);
    data.filterUser = mp2;
    // The filter gets the window handle as its storage, unlike the sort, which gets the data
    // itself; filterTrampoline finds the data from it.
    return platformSend(hwnd, CM_FILTER, data.filter ? (MPARAM)filterTrampoline : nullptr, self);
}

// Works on a copy so that the caller's structure keeps its own pSortRecord. The application's
// compare function stays in data, the platform gets insertSortTrampoline in its place, and a null
// passes through to switch insert sorting off.
MRESULT setCnrInfo(HWND hwnd, GuiCnrData& data, MPARAM mp1, MPARAM mp2) {
    auto* given = static_cast<const CNRINFO*>(PVOIDFROMMP(mp1));
    ULONG flags = LONGFROMMP(mp2);
    if (!given) return (MRESULT)FALSE;
    CNRINFO info = *given;
    if (flags & CMA_PSORTRECORD) {
        data.insertSort = info.pSortRecord;
        if (info.pSortRecord && info.pSortRecord != insertSortTrampoline) info.pSortRecord = insertSortTrampoline;
    }
    MRESULT answer = platformSend(hwnd, CM_SETCNRINFO, MPFROMP(&info), mp2);
    // The copy of the attributes follows only a change the platform accepted.
    if (answer && (flags & CMA_FLWINDOWATTR)) data.windowAttr.store(info.flWindowAttr);
    return answer;
}

// Creation is handled first, as there is no data yet. Next come messages common to all controls,
// then those that work without the data, then those that need it. Whatever is left goes to the
// framework's general handler, which is given the platform's procedure.
MRESULT EXPENTRY containerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE) return create(hwnd, mp1, mp2);
    PFNWP platform = guiPlatformProcedure(containerClass);
    MRESULT result = 0;
    if (guiAnswerControlCommon(containerClass, "Container", containerProc, hwnd, msg, mp2, result)) return result;
    // Our own procedure: the window is of our class, so its words hold the
    // data without asking for the class name on every record sent.
    auto* data = static_cast<GuiCnrData*>(WinQueryWindowPtr(hwnd, dataWord()));
    switch (msg) {
    case WM_DESTROY:
        // Must come before the platform's own handling, because destroy still sends the container
        // messages to query, remove and free.
        destroy(hwnd);
        return platform(hwnd, msg, mp1, mp2);
    case WM_PRESPARAMCHANGED:
        WinInvalidateRect(hwnd, nullptr, TRUE);
        return platform(hwnd, msg, mp1, mp2);
    case CM_PAINTBACKGROUND: {
        // The owner paints the background: it receives the container's id in mp1 and the original
        // mp1 in mp2. FALSE without an owner says that nothing was painted.
        HWND owner = WinQueryWindow(hwnd, QW_OWNER);
        if (!owner) return (MRESULT)FALSE;
        return WinSendMsg(owner, CM_PAINTBACKGROUND, MPFROMLONG(WinQueryWindowUShort(hwnd, QWS_ID)), mp1);
    }
    case WM_GUIGETPROPERTY: {
        bool handled = false;
        result = getProperty(hwnd, guiPropertyOf(mp1), mp2, handled);
        if (handled) return result;
        break;
    }
    case WM_GUISETPROPERTY:
        if (setProperty(hwnd, guiPropertyOf(mp1), mp2)) return 0;
        break;
    case GuiCnrMsgQueryData: return MRFROMP(data);
    default: break;
    }
    // Null once destroy has cleared the word. The messages below would have no lists to work on
    // then, and go to the general handler.
    if (data) {
        switch (msg) {
        case CM_ALLOCRECORD: return allocRecords(hwnd, *data, mp1, mp2);
        case CM_ALLOCDETAILFIELDINFO: return allocColumns(hwnd, *data, mp1, mp2);
        case GuiCnrMsgFreeRecords:
            return freeRecords(hwnd, *data, static_cast<PRECORDCORE>(PVOIDFROMMP(mp1)), LONGFROMMP(mp2));
        case GuiCnrMsgFreeColumns:
            return freeColumns(hwnd, *data, static_cast<PFIELDINFO>(PVOIDFROMMP(mp1)), LONGFROMMP(mp2));
        case CM_SORTRECORD:
        case CM_FILTER: return sortOrFilter(hwnd, *data, msg, mp1, mp2);
        case CM_SETCNRINFO: return setCnrInfo(hwnd, *data, mp1, mp2);
        case GuiCnrMsgSetInsertSort: {
            // Zeroed fields do no harm here, since CMA_PSORTRECORD limits the change to the
            // compare function.
            CNRINFO info{};
            info.cb = sizeof info;
            info.pSortRecord = reinterpret_cast<PFNCNRCOMPARE>(mp1);
            data->sortUser = mp2;
            return setCnrInfo(hwnd, *data, MPFROMP(&info), MPFROMLONG(CMA_PSORTRECORD));
        }
        default: break;
        }
    }
    return guiGenericHandler(platform, hwnd, msg, mp1, mp2);
}

}  // namespace

// Accepts any window handle, so the class name is checked before the words are read; in a window
// of another class the same offset would hold something unrelated. Null before the class is
// registered and after destroy.
GuiCnrData* guiCnrDataOf(HWND hwnd) {
    if (!hwnd || !containerClass.platformProcedure) return nullptr;
    char name[16] = {};
    if (WinQueryClassName(hwnd, sizeof name, name) <= 0 || strcmp(name, containerClass.name) != 0) return nullptr;
    return static_cast<GuiCnrData*>(WinQueryWindowPtr(hwnd, dataWord()));
}

// Saves the class name look-up when one thread asks for the same container again and again. Each
// thread remembers one window, and the end of any container makes every thread look again, which
// also covers a handle value that is used anew.
GuiCnrData* guiCnrDataCached(HWND hwnd) {
    thread_local HWND lastWindow = 0;
    thread_local GuiCnrData* lastData = nullptr;
    thread_local unsigned lastGone = 0;
    // Read before the look-up, not after. If a container goes in between, say from count 4 to 5,
    // the result is remembered with 4 and the next call looks again.
    unsigned gone = containersGone.load(std::memory_order_acquire);
    if (hwnd && hwnd == lastWindow && gone == lastGone) return lastData;
    GuiCnrData* data = guiCnrDataOf(hwnd);
    // Only a container is remembered: a handle that is none now may be one later.
    if (data) {
        lastWindow = hwnd;
        lastData = data;
        lastGone = gone;
    }
    return data;
}

// Must succeed before any GUICONTAINER window is created, since it fetches the platform's
// procedure and word size on which dataWord and guiCnrDataOf depend. False when the platform class
// cannot be queried or the new class is refused.
bool guiRegisterContainerClass(HAB hab) {
    CLASSINFO info{};
    if (!WinQueryClassInfo(hab, WC_CONTAINER, &info)) return false;
    containerClass.platformProcedure = info.pfnWindowProc;
    containerClass.platformWords = info.cbWindowData;
    pm::automation::aliasClass(containerClass.name, WC_CONTAINER);
    // Records are allocated and inserted here as the platform does it, so
    // those messages may travel from other threads as they do to it.
    pm::win::shareSendKinds(containerClass.name, WC_CONTAINER);
    // The window words are the platform's, then the data pointer, with room for the framework's
    // bytes added: with 16 platform bytes the pointer lies at offset 16. CS_PUBLIC is dropped so
    // that the class stays private to this process.
    return WinRegisterClass(hab, containerClass.name, containerProc,
                            info.flClassStyle & ~(CS_PUBLIC | CS_CLIPSIBLINGS),
                            info.cbWindowData + containerClass.ownBytes + GuiFrameworkWordBytes);
}
