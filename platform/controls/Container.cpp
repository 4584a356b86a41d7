// WC_CONTAINER: records the container allocates, shown in details view
// as rows of columns read from the records at each column's offset, with
// a title, emphasis, extended selection, scrolling, sorting, filtering
// and searching. Layout, drawing and input live in
// ContainerDetailsView.cpp, direct editing in ContainerEdit.cpp.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "controls/ContainerState.h"
#include "controls/ControlSupport.h"
#include "display/automation.h"
#include "win/WinInternal.h"
#include "pmcnr.h"
#include "pmfields.h"
#include "pmgpi.h"
#include "pmwin.h"

namespace pm::container {

// Null until onCreate stores the pointer and again once onDestroy has cleared it, so a caller that
// can run outside that span has to test the result.
CnrState* stateOf(HWND hwnd) { return static_cast<CnrState*>(WinQueryWindowPtr(hwnd, QWL_USER)); }
ULONG styleOf(HWND hwnd) { return WinQueryWindowULong(hwnd, QWL_STYLE); }

// Sanitizers see each block as an allocation of its own, so that they
// still catch a record used after it was freed.
#if defined(__SANITIZE_ADDRESS__)
#define QUILLON_OWN_RECORD_BLOCKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLON_OWN_RECORD_BLOCKS 1
#endif
#endif

namespace {
// Below the allocator's mmap threshold: one header a slab.
constexpr size_t kSlabBytes = 64 * 1024 - 64;
// Marks a block that came from calloc rather than a slab. Slab classes stay below 0xFF because
// take checks the index against this value, so the two kinds cannot be confused in give.
constexpr uint8_t kOwnBlock = 0xFF;
}  // namespace

// Blocks still handed out go as well: whoever holds a record from this pool must be done with it
// by now.
RecordPool::~RecordPool() {
    for (Size& size : sizes_) release(size);
    for (void* block : ownBlocks_) std::free(block);
}

// Free list and cut position point into the slabs, so they are reset together with them. The entry
// itself stays in sizes_ with its byte count, because a record's size class is an index into that
// vector.
void RecordPool::release(Size& size) {
    for (char* slab : size.slabs) std::free(slab);
    size.slabs.clear();
    size.slabs.shrink_to_fit();
    size.freed = nullptr;
    size.next = nullptr;
    size.left = 0;
}

// Returns zeroed memory, or null when the allocator fails. The size is first rounded up to the
// strictest alignment, so blocks cut one after another stay aligned: with an alignment of 16, 100
// bytes become (100 + 15) / 16 * 16 = 112. A freed block of that size is preferred, then the rest
// of the current slab, then a new slab.
void* RecordPool::take(size_t bytes, uint8_t& sizeClass) {
    bytes = (bytes + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
    std::lock_guard hold(lock_);
#ifndef QUILLON_OWN_RECORD_BLOCKS
    // Ends at sizes_.size() when this size has not been asked for before, which the code below
    // takes as the order to add it.
    size_t i = 0;
    while (i < sizes_.size() && sizes_[i].bytes != bytes) ++i;
    // Slabs serve sizes up to an eighth of a slab, 65472 / 8 = 8184 bytes, so that each slab holds
    // at least eight blocks. Larger sizes, and new ones once 255 classes exist, fall through to
    // calloc.
    if (bytes <= kSlabBytes / 8 && i < kOwnBlock) {
        if (i == sizes_.size()) {
            sizes_.emplace_back();
            sizes_.back().bytes = bytes;
        }
        Size& size = sizes_[i];
        void* block = size.freed;
        if (block) {
            // The link to the next free block is kept inside the freed block, just behind its
            // RecordHeader. give writes it at the same offset, so the two must change together.
            std::memcpy(&size.freed, static_cast<char*>(block) + sizeof(RecordHeader), sizeof(void*));
        } else {
            // Also true right after release. For 112 bytes a slab gives 65472 / 112 = 584 blocks,
            // and the 64 bytes left at its end stay unused.
            if (!size.left) {
                char* slab = static_cast<char*>(std::malloc(kSlabBytes));
                if (!slab) return nullptr;
                size.slabs.push_back(slab);
                size.next = slab;
                size.left = kSlabBytes / bytes;
            }
            block = size.next;
            size.next += bytes;
            --size.left;
        }
        ++size.live;
        // A reused block holds old contents and a malloc'd slab holds anything. allocRecords
        // relies on zeros for the flags, the attributes and the link of the last record in the
        // chain.
        std::memset(block, 0, bytes);
        sizeClass = (uint8_t)i;
        return block;
    }
#endif
    sizeClass = kOwnBlock;
    void* block = std::calloc(1, bytes);
    // Remembered so that the destructor can free blocks that were not given back.
    if (block) ownBlocks_.insert(block);
    return block;
}

// Takes the start of the block, that is the RecordHeader and not the record, with the size class
// take reported for it. A wrong class would put the block on another size's free list.
void RecordPool::give(void* block, uint8_t sizeClass) {
    std::lock_guard hold(lock_);
    if (sizeClass == kOwnBlock) {
        ownBlocks_.erase(block);
        std::free(block);
        return;
    }
    Size& size = sizes_[sizeClass];
    // With the last block in use gone, the slabs of this size are freed at once. The block needs
    // no place on the free list then, since its memory goes with its slab.
    if (--size.live == 0) {
        release(size);
        return;
    }
    // Pushed on the front of the free list. The link is written behind the header, so the zero
    // magic left there by freeRecordMemory is not overwritten.
    std::memcpy(static_cast<char*>(block) + sizeof(RecordHeader), &size.freed, sizeof(void*));
    size.freed = block;
}

// Reads the header in front of r, so null and small values have to be ruled out first. The owner
// test rejects records of another container. A true result does not mean the record is in the
// list; kInserted tells that.
bool isOurs(const CnrState& s, PRECORDCORE r) {
    if (!r || reinterpret_cast<uintptr_t>(r) < 0x10000) return false;  // CMA_* values are no records
    const RecordHeader* h = headerOf(r);
    return h->magic == kRecordMagic && h->owner == s.hwnd;
}

// Place of a record in s.records, or -1 when it is not inserted here. Places are cached in the
// headers and hold below indexValidBelow; whoever shifts records lowers that mark. After an
// insertion at place 3 a look-up of place 1 is still immediate, while one of place 5 renumbers
// from 3 to the end once and makes later look-ups cheap again.
long indexOf(CnrState& s, PRECORDCORE r) {
    if (!isOurs(s, r) || !(headerOf(r)->flags & kInserted)) return -1;
    RecordHeader* h = headerOf(r);
    // The cached number may be stale, so it counts only if the list really has r at that place.
    if (h->index < s.indexValidBelow && h->index < s.records.size() && s.records[h->index] == r) return h->index;
    for (size_t i = s.indexValidBelow; i < s.records.size(); ++i) headerOf(s.records[i])->index = (uint32_t)i;
    s.indexValidBelow = s.records.size();
    return h->index < s.records.size() && s.records[h->index] == r ? (long)h->index : -1;
}

// The records that have a row, in list order. Without a filter that is the list itself; with one
// it is a cached copy rebuilt on demand, so code that changes the list, its order or a kHidden
// flag must set shownDirty. The reference is to live state: a later change or rebuild alters what
// it shows.
const std::vector<PRECORDCORE>& rowsOf(CnrState& s) {
    if (!s.filter) return s.records;
    if (s.shownDirty) {
        s.shown.clear();
        for (PRECORDCORE r : s.records)
            if (!(headerOf(r)->flags & kHidden)) s.shown.push_back(r);
        s.shownDirty = false;
    }
    return s.shown;
}

// Row number among the shown records, or -1 for a record that is filtered out or not inserted. The
// shown list keeps list order, so its header indexes rise and can be searched by halves: with A,
// B, C, D and B hidden, D has index 3 and is found at row 2.
long rowOf(CnrState& s, PRECORDCORE r) {
    long index = indexOf(s, r);
    if (index < 0 || (headerOf(r)->flags & kHidden)) return -1;
    if (!s.filter) return index;
    const std::vector<PRECORDCORE>& rows = rowsOf(s);
    indexOf(s, rows.empty() ? r : rows.back());  // every index valid for the search below
    auto it = std::lower_bound(rows.begin(), rows.end(), (uint32_t)index,
                               [](PRECORDCORE a, uint32_t i) { return headerOf(a)->index < i; });
    return it != rows.end() && *it == r ? long(it - rows.begin()) : -1;
}

bool columnShown(PFIELDINFO f) { return f && !(f->flData & CFA_INVISIBLE); }

// Text of one cell as the user would read it. offStruct counts from the start of the record, and
// the first type flag that matches, in the order tested here, decides how the bytes there are
// read. A column of another type gives an empty string.
std::string cellText(PRECORDCORE r, PFIELDINFO f) {
    const char* slot = reinterpret_cast<const char*>(r) + f->offStruct;
    char buf[32];
    if (f->flData & CFA_STRING) {
        const char* text;
        // The slot holds a pointer to the text, not the characters. memcpy reads it without asking
        // for any alignment of the application's offset.
        std::memcpy(&text, slot, sizeof text);
        return text ? text : "";
    }
    if (f->flData & CFA_ULONG) {
        ULONG v;
        std::memcpy(&v, slot, sizeof v);
        std::snprintf(buf, sizeof buf, "%u", v);
        return buf;
    }
    if (f->flData & CFA_DATE) {
        CDATE d;
        std::memcpy(&d, slot, sizeof d);
        // Year first and zero padded: 5 March 2024 gives 2024-03-05.
        std::snprintf(buf, sizeof buf, "%04u-%02u-%02u", d.year, d.month, d.day);
        return buf;
    }
    if (f->flData & CFA_TIME) {
        CTIME t;
        std::memcpy(&t, slot, sizeof t);
        std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", t.hours, t.minutes, t.seconds);
        return buf;
    }
    return "";
}

// Sent, not posted: the owner runs before this returns and may send messages back to the
// container, so state read before the call can be out of date after it. Without an owner the
// answer is null, the same as a zero reply.
MRESULT notifyOwner(CnrState& s, USHORT code, PVOID data) {
    HWND owner = WinQueryWindow(s.hwnd, QW_OWNER);
    if (!owner) return nullptr;
    return WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(WinQueryWindowUShort(s.hwnd, QWS_ID), code), data);
}

// Up to this many selected records are remembered one by one, so that clearing a small selection
// need not scan the whole list.
constexpr size_t kFewSelected = 64;

// Keeps the count and the short list in step with CRA_SELECTED, so it must be called once for each
// real change of that bit, and not when the bit stays as it was. The 65th selected record makes
// the list unknown; deselecting back to ten does not restore it, but reaching zero does, as an
// empty list is then right again.
void noteSelection(CnrState& s, PRECORDCORE r, bool selected) {
    // Adding size_t(-1) wraps round and so takes one away.
    s.selectedCount += selected ? 1 : size_t(-1);
    if (s.selectedCount == 0) {
        s.fewSelected.clear();
        s.fewSelectedKnown = true;
        return;
    }
    if (!s.fewSelectedKnown) return;
    if (!selected) {
        auto it = std::find(s.fewSelected.begin(), s.fewSelected.end(), r);
        if (it != s.fewSelected.end()) s.fewSelected.erase(it);
    } else if (s.fewSelected.size() == kFewSelected) {
        s.fewSelected.clear();
        s.fewSelectedKnown = false;
    } else {
        s.fewSelected.push_back(r);
    }
}

// False means the short list was given up and the caller has to scan the records. The list is kept
// in the order of selecting, hence the sort by place.
bool fewSelectedInOrder(CnrState& s, std::vector<PRECORDCORE>& out) {
    if (!s.fewSelectedKnown) return false;
    out = s.fewSelected;
    std::sort(out.begin(), out.end(), [&](PRECORDCORE a, PRECORDCORE b) { return indexOf(s, a) < indexOf(s, b); });
    return true;
}

// Changes attributes of one record, repaints its row and tells the owner; returns whether anything
// changed. The cursor belongs to one record at a time, so setting it here first takes it from the
// previous holder, which gets a CN_EMPHASIS of its own before the one for r.
bool setEmphasis(CnrState& s, PRECORDCORE r, bool on, ULONG attrs) {
    ULONG before = r->flRecordAttr;
    if (attrs & CRA_CURSORED) {
        if (on && s.cursor && s.cursor != r) {
            PRECORDCORE old = s.cursor;
            // Cleared before the owner is told, so that a query from within that notification does
            // not report the old record as the cursor.
            s.cursor = nullptr;
            old->flRecordAttr &= ~CRA_CURSORED;
            invalidateRow(s, old);
            NOTIFYRECORDEMPHASIS n{s.hwnd, old, CRA_CURSORED};
            notifyOwner(s, CN_EMPHASIS, &n);
        }
        if (on) s.cursor = r;
        else if (s.cursor == r) s.cursor = nullptr;
    }
    // Other bits of attrs are dropped, so a caller cannot change CRA_FILTERED this way; that bit
    // follows the filter.
    ULONG mask = attrs & (CRA_SELECTED | CRA_CURSORED | CRA_INUSE | CRA_TARGET | CRA_DROPONABLE);
    r->flRecordAttr = on ? (before | mask) : (before & ~mask);
    // Holds just the bits that flipped. Turning on selected and in-use for a record already
    // selected yields in-use alone, and that is what the owner is told.
    ULONG changed = before ^ r->flRecordAttr;
    if (!changed) return false;
    if (changed & CRA_SELECTED) noteSelection(s, r, r->flRecordAttr & CRA_SELECTED);
    invalidateRow(s, r);
    NOTIFYRECORDEMPHASIS n{s.hwnd, r, changed};
    notifyOwner(s, CN_EMPHASIS, &n);
    return true;
}

// Changes past this many in one pass repaint the whole window at once
// rather than row by row: more rows than a screenful.
constexpr size_t kRowsRepaintedOneByOne = 64;

// One pass, and one repaint once many rows change, where setEmphasis on
// each record would measure and invalidate each row. Records are read by place from the
// list itself, so an owner that changes the list from a notification
// never has a freed record touched.
void setEmphasisEach(CnrState& s, bool shownOnly, bool on, ULONG attrs, Places within, Places except) {
    // Clearing the selection and nothing else can use the count and the short list. With any
    // further attribute the records must be scanned, as no list is kept for those.
    bool onlySelected = !on && attrs == CRA_SELECTED;
    if (onlySelected && s.selectedCount == 0) return;
    // Decides what a place means for the whole call, including within and except: a row among the
    // shown records, or an index into the full list.
    bool byRow = shownOnly && s.filter;
    // Fetched anew for each step, because an owner's reaction to a notification can change the
    // list.
    auto list = [&]() -> const std::vector<PRECORDCORE>& { return byRow ? rowsOf(s) : s.records; };
    // Clearing a selection of a few records visits only those.
    std::vector<PRECORDCORE> few;
    bool fromFew = onlySelected && fewSelectedInOrder(s, few);
    std::vector<long> places;
    // Places are worked out before the first notification. A selected record that the filter hides
    // has no row and gets -1.
    for (PRECORDCORE r : few) places.push_back(byRow ? rowOf(s, r) : indexOf(s, r));
    HWND owner = WinQueryWindow(s.hwnd, QW_OWNER);
    MPARAM id = MPFROM2SHORT(WinQueryWindowUShort(s.hwnd, QWS_ID), CN_EMPHASIS);
    size_t changed = 0;
    size_t first = fromFew ? 0 : within.from;
    // within.to is inclusive, so 4 gives an end of 5. SIZE_MAX means no limit and is kept as it
    // is, since adding one would wrap to 0 and skip everything.
    size_t end = fromFew ? places.size() : std::min(list().size(), within.to == SIZE_MAX ? SIZE_MAX : within.to + 1);
    for (size_t i = first; i < end; ++i) {
        const std::vector<PRECORDCORE>& rows = list();
        if (fromFew && places[i] < 0) continue;  // hidden by the filter
        size_t at = fromFew ? (size_t)places[i] : i;
        // The owner may have removed records since the bounds were taken.
        if (at >= rows.size()) break;
        if (!within.has(at) || except.has(at)) continue;
        PRECORDCORE r = rows[at];
        ULONG before = r->flRecordAttr;
        ULONG after = on ? (before | attrs) : (before & ~attrs);
        // Records that already have the wanted state cost neither a repaint nor a notification,
        // and must not reach noteSelection.
        if (after == before) continue;
        r->flRecordAttr = after;
        if ((before ^ after) & CRA_SELECTED) noteSelection(s, r, after & CRA_SELECTED);
        // The first 64 changes repaint their own rows, the 65th invalidates the whole window, and
        // later ones need nothing more.
        if (++changed <= kRowsRepaintedOneByOne) invalidateRow(s, r);
        else if (changed == kRowsRepaintedOneByOne + 1) WinInvalidateRect(s.hwnd, nullptr, FALSE);
        if (owner) {
            NOTIFYRECORDEMPHASIS n{s.hwnd, r, before ^ after};
            WinSendMsg(owner, WM_CONTROL, id, &n);
        }
    }
}

}  // namespace pm::container

namespace {

using namespace pm::container;
using pm::controls::windowText;

MRESULT mrLong(long v) { return (MRESULT)(intptr_t)v; }
// The answer for a request that makes no sense, such as a record not in the list. Null is kept
// apart from it and means that there is no such record or column.
MRESULT mrFail() { return (MRESULT)(intptr_t)-1; }
PRECORDCORE asRecord(MPARAM mp) { return static_cast<PRECORDCORE>(mp); }
// Callers pass CMA_ constants where a pointer is expected. The value is compared as a number and
// not dereferenced.
bool isOrder(const void* p, ULONG cma) { return reinterpret_cast<uintptr_t>(p) == cma; }

void redraw(CnrState& s) { WinInvalidateRect(s.hwnd, nullptr, FALSE); }

// Size of the fixed part of a record. The application's extra bytes start right behind it, and the
// container's style decides between the two layouts.
size_t recordSize(const CnrState& s) { return s.mini ? sizeof(MINIRECORDCORE) : sizeof(RECORDCORE); }

// Wiping the magic makes isOurs turn the record away while its memory is still there. Nothing is
// unlinked here: the record must already be out of the list, or the list itself about to go.
void freeRecordMemory(CnrState& s, PRECORDCORE r) {
    RecordHeader* h = headerOf(r);
    h->magic = 0;
    s.pool.give(h, h->sizeClass);
}

// CM_ALLOCRECORD: mp1 extra bytes, mp2 count. A chain by preccNextRecord.
MRESULT allocRecords(CnrState& s, MPARAM mp1, MPARAM mp2) {
    ULONG extra = LONGFROMMP(mp1);
    USHORT count = SHORT1FROMMP(mp2);
    if (count == 0 || extra > 0x7FFFFFFF) return nullptr;
    PRECORDCORE first = nullptr, last = nullptr;
    for (USHORT i = 0; i < count; ++i) {
        uint8_t sizeClass = 0;
        // One block holds the header, then the record core, then the extra bytes.
        void* block = s.pool.take(sizeof(RecordHeader) + recordSize(s) + extra, sizeClass);
        if (!block) {
            // All or nothing: a failure gives back the records made so far. The link is read
            // before the record is freed.
            for (PRECORDCORE r = first; r;) {
                PRECORDCORE next = r->preccNextRecord;
                freeRecordMemory(s, r);
                r = next;
            }
            return nullptr;
        }
        auto* h = static_cast<RecordHeader*>(block);
        h->sizeClass = sizeClass;
        h->owner = s.hwnd;
        h->magic = kRecordMagic;
        // The record starts directly behind its header; this is the pointer the application sees.
        auto* r = reinterpret_cast<PRECORDCORE>(h + 1);
        r->cb = (ULONG)recordSize(s);
        if (last) last->preccNextRecord = r;
        else first = r;
        last = r;
    }
    return first;
}

// Where a record sorts among records by the CNRINFO compare function:
// after every record that does not sort after it, so that equal records
// keep the order of insertion.
size_t sortedPlace(CnrState& s, PRECORDCORE r) {
    // Needs a list already sorted by the same function. With keys 1, 3, 3, 5 a new 3 gets place 3,
    // behind the equal ones.
    auto it = std::upper_bound(s.records.begin(), s.records.end(), r, [&](PRECORDCORE a, PRECORDCORE b) {
        return s.info.pSortRecord(a, b, s.sortStorage) < 0;
    });
    return size_t(it - s.records.begin());
}

// Checks the whole chain and the position before touching the list, so a refused insertion leaves
// everything as it was. The answer is the new number of records, or null on refusal.
MRESULT insertRecords(CnrState& s, PRECORDCORE first, const RECORDINSERT* ins) {
    if (!ins || ins->cb < sizeof(RECORDINSERT) || !first || ins->cRecordsInsert == 0) return nullptr;
    if (ins->pRecordParent) return nullptr;  // no tree view
    std::vector<PRECORDCORE> chain;
    chain.reserve(ins->cRecordsInsert);
    PRECORDCORE r = first;
    bool bad = false;
    // kInserted marks the chain as it is walked, so a loop in it shows.
    for (ULONG i = 0; i < ins->cRecordsInsert; ++i) {
        if (!isOurs(s, r) || (headerOf(r)->flags & kInserted)) {
            bad = true;
            break;
        }
        headerOf(r)->flags |= kInserted;
        chain.push_back(r);
        r = r->preccNextRecord;
        // The chain ends before the promised count. Records linked beyond the count are ignored
        // instead.
        if (!r && i + 1 < ins->cRecordsInsert) {
            bad = true;
            break;
        }
    }
    // The marks come off on success too: they served the walk alone, and a refused chain has to
    // stay insertable.
    for (PRECORDCORE c : chain) headerOf(c)->flags &= ~kInserted;
    if (bad) return nullptr;
    size_t at;
    if (isOrder(ins->pRecordOrder, CMA_END)) at = s.records.size();
    else if (isOrder(ins->pRecordOrder, CMA_FIRST)) at = 0;
    else {
        long after = indexOf(s, ins->pRecordOrder);
        if (after < 0) return nullptr;
        at = size_t(after) + 1;
    }
    for (PRECORDCORE c : chain) {
        // A plain assignment, which also drops kQueued from an insertion that came through
        // queuedInsertionOf and any hidden mark from earlier.
        headerOf(c)->flags = kInserted;
        // A filter stays in force for records that arrive after it was set.
        if (s.filter && !s.filter(c, s.filterStorage)) {
            headerOf(c)->flags |= kHidden;
            c->flRecordAttr |= CRA_FILTERED;
        }
        // Applications may set attributes before inserting. A record arriving selected has to be
        // counted, or a later deselection would take the count below the truth.
        if (c->flRecordAttr & CRA_SELECTED) noteSelection(s, c, true);
        // The list has one cursor: the first record that brings it wins if there is none yet, and
        // others lose the bit.
        if (c->flRecordAttr & CRA_CURSORED) {
            if (s.cursor) c->flRecordAttr &= ~CRA_CURSORED;
            else s.cursor = c;
        }
    }
    // With a compare function the requested position is not used; each record goes where it sorts.
    // Inserting one at a time lets the next search see those already placed.
    if (s.info.pSortRecord) {
        for (PRECORDCORE c : chain) {
            size_t place = sortedPlace(s, c);
            s.records.insert(s.records.begin() + place, c);
            s.indexValidBelow = std::min(s.indexValidBelow, place);
        }
    } else if (at == s.records.size()) {
        // Appending shifts nobody, so if all numbers were valid they stay valid, and adding one
        // record to many costs no renumbering. If some were stale, the mark must stay where it
        // was.
        bool valid = s.indexValidBelow == s.records.size();
        for (PRECORDCORE c : chain) {
            headerOf(c)->index = (uint32_t)s.records.size();
            s.records.push_back(c);
        }
        if (valid) s.indexValidBelow = s.records.size();
    } else {
        s.records.insert(s.records.begin() + at, chain.begin(), chain.end());
        // Records from this place on have moved, while numbers below it still hold.
        s.indexValidBelow = std::min(s.indexValidBelow, at);
    }
    // Has to come before rowsOf is asked for the first row below.
    s.shownDirty = true;
    s.info.cRecords = (ULONG)s.records.size();
    // A list with rows has a cursor from the start. It goes to the first row the filter lets
    // through, and the owner is not notified of it.
    if (!s.cursor && !s.records.empty()) {
        const std::vector<PRECORDCORE>& rows = rowsOf(s);
        if (!rows.empty()) {
            s.cursor = rows.front();
            s.cursor->flRecordAttr |= CRA_CURSORED;
        }
    }
    if (ins->fInvalidateRecord) redraw(s);
    return mrLong((long)s.records.size());
}

// Drops each pointer the state keeps to a record that is leaving, so that none dangles if the
// record is freed next. An open edit on it is closed without keeping its text.
void forgetEmphasis(CnrState& s, PRECORDCORE r) {
    if (r->flRecordAttr & CRA_SELECTED) noteSelection(s, r, false);
    if (s.cursor == r) s.cursor = nullptr;
    if (s.anchor == r) s.anchor = nullptr;
    if (s.button1Record == r) s.button1Record = nullptr;
    if (s.editRecord == r) closeEdit(s, false);
}

// CM_REMOVERECORD: mp1 an array of records, mp2 count and CMA_FREE,
// CMA_INVALIDATE. Count 0 removes all.
MRESULT removeRecords(CnrState& s, MPARAM mp1, MPARAM mp2) {
    USHORT count = SHORT1FROMMP(mp2), flags = SHORT2FROMMP(mp2);
    std::vector<PRECORDCORE> gone;
    // Copied first, because the loop at the end still needs the records after the list is emptied.
    if (count == 0) {
        gone = s.records;
        s.records.clear();
    } else {
        auto* list = static_cast<PRECORDCORE*>(mp1);
        if (!list) return mrFail();
        // The whole array is checked before anything is removed, so one bad entry leaves the list
        // untouched.
        for (USHORT i = 0; i < count; ++i)
            if (indexOf(s, list[i]) < 0) return mrFail();
        // A single record is erased directly, without the marking that several need.
        if (count == 1) {
            long at = indexOf(s, list[0]);
            s.records.erase(s.records.begin() + at);
            s.indexValidBelow = std::min(s.indexValidBelow, size_t(at));
            gone.push_back(list[0]);
        } else {
            // Two marks sort out repeats. kMarked says listed, and the first visit swaps it for
            // kLeaving; for A, B, A the third entry finds kMarked gone and is passed over.
            for (USHORT i = 0; i < count; ++i) headerOf(list[i])->flags |= kMarked;
            size_t first = s.records.size();
            for (USHORT i = 0; i < count; ++i) {
                RecordHeader* h = headerOf(list[i]);
                if (!(h->flags & kMarked)) continue;  // listed twice: removed, and freed, once
                h->flags = (uint8_t)((h->flags & ~kMarked) | kLeaving);
                // The lowest place leaving. The sweep can start there, and numbers below it stay
                // valid. Nothing has been erased yet, so indexOf still answers correctly.
                first = std::min(first, size_t(indexOf(s, list[i])));
                gone.push_back(list[i]);
            }
            // One sweep closes the gaps, however many records go, where erasing each would shift
            // the tail every time.
            s.records.erase(std::remove_if(s.records.begin() + first, s.records.end(),
                                           [](PRECORDCORE r) { return headerOf(r)->flags & kLeaving; }),
                            s.records.end());
            s.indexValidBelow = std::min(s.indexValidBelow, first);
            for (PRECORDCORE r : gone) headerOf(r)->flags &= (uint8_t)~kLeaving;
        }
    }
    // Needed when all records were removed: the mark must not lie beyond the end of the list.
    s.indexValidBelow = std::min(s.indexValidBelow, s.records.size());
    for (PRECORDCORE r : gone) {
        // Before the record is freed, since this reads its attributes.
        forgetEmphasis(s, r);
        // A record removed without CMA_FREE stays with the application, which may insert it again
        // or hand it to CM_FREERECORD; both refuse one still marked as inserted.
        headerOf(r)->flags &= ~(kInserted | kHidden);
        r->flRecordAttr &= ~CRA_FILTERED;
        if (flags & CMA_FREE) freeRecordMemory(s, r);
    }
    s.shownDirty = true;
    s.info.cRecords = (ULONG)s.records.size();
    // With fewer rows the old scroll position may lie past the end.
    clampScroll(s);
    if (flags & CMA_INVALIDATE) redraw(s);
    return mrLong((long)s.records.size());
}

// CM_FREERECORD: mp1 an array of records, mp2 count. Inserted records
// must be removed first.
MRESULT freeRecords(CnrState& s, MPARAM mp1, MPARAM mp2) {
    USHORT count = SHORT1FROMMP(mp2);
    auto* list = static_cast<PRECORDCORE*>(mp1);
    if (!list || count == 0) return (MRESULT)FALSE;
    // Checked in full before the first one is freed.
    for (USHORT i = 0; i < count; ++i)
        if (!isOurs(s, list[i]) || (headerOf(list[i])->flags & kInserted)) return (MRESULT)FALSE;
    // A record listed twice is freed once.
    std::vector<PRECORDCORE> unique(list, list + count);
    // Sorting by address brings repeats side by side, which std::unique needs to drop them. Giving
    // a block back twice would corrupt the pool's free list.
    std::sort(unique.begin(), unique.end());
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    for (PRECORDCORE r : unique) freeRecordMemory(s, r);
    return (MRESULT)TRUE;
}

// Repaints without changing the list. Count 0 stands for the whole window, and a record not in the
// list ends the call with FALSE.
MRESULT invalidateRecords(CnrState& s, MPARAM mp1, MPARAM mp2) {
    USHORT count = SHORT1FROMMP(mp2);
    if (count == 0) {
        redraw(s);
        return (MRESULT)TRUE;
    }
    auto* list = static_cast<PRECORDCORE*>(mp1);
    if (!list) return (MRESULT)FALSE;
    for (USHORT i = 0; i < count; ++i) {
        if (indexOf(s, list[i]) < 0) return (MRESULT)FALSE;
        invalidateRow(s, list[i]);
    }
    return (MRESULT)TRUE;
}

// CM_QUERYRECORD: mp1 the record for CMA_NEXT and CMA_PREV, mp2 the
// command and CMA_ITEMORDER.
MRESULT queryRecord(CnrState& s, MPARAM mp1, MPARAM mp2) {
    USHORT cmd = SHORT1FROMMP(mp2);
    // Walks the full list, so records hidden by the filter are returned too, unlike in the
    // searches by rectangle and by text.
    const std::vector<PRECORDCORE>& all = s.records;
    switch (cmd) {
    case CMA_FIRST: return all.empty() ? nullptr : all.front();
    case CMA_LAST: return all.empty() ? nullptr : all.back();
    case CMA_NEXT:
    case CMA_PREV: {
        long i = indexOf(s, asRecord(mp1));
        if (i < 0) return mrFail();
        // Stepping off either end gives null, so an application can loop until null and still tell
        // a bad record by the -1 above.
        long j = cmd == CMA_NEXT ? i + 1 : i - 1;
        return j >= 0 && j < (long)all.size() ? all[j] : nullptr;
    }
    case CMA_PARENT:
    case CMA_FIRSTCHILD:
    case CMA_LASTCHILD: return indexOf(s, asRecord(mp1)) < 0 ? mrFail() : nullptr;  // flat list
    default: return mrFail();
    }
}

// CM_QUERYRECORDEMPHASIS: the next record after mp1 (or from CMA_FIRST)
// that has every attribute of mp2.
MRESULT queryEmphasis(CnrState& s, MPARAM mp1, MPARAM mp2) {
    ULONG attrs = SHORT1FROMMP(mp2);
    size_t from = 0;
    if (!isOrder(mp1, CMA_FIRST)) {
        long i = indexOf(s, asRecord(mp1));
        if (i < 0) return mrFail();
        // The search starts behind the given record, so feeding each answer back in visits the
        // matches one by one.
        from = size_t(i) + 1;
    }
    // One record at most has the cursor, so no scan is needed. It counts only at or after the
    // start: a cursor at place 3 is not found when asking from place 4.
    if (attrs == CRA_CURSORED) {
        if (!s.cursor) return nullptr;
        long i = indexOf(s, s.cursor);
        return i >= (long)from ? s.cursor : nullptr;
    }
    if (attrs == CRA_SELECTED && s.selectedCount == 0) return nullptr;
    for (size_t i = from; i < s.records.size(); ++i)
        if ((s.records[i]->flRecordAttr & attrs) == attrs) return s.records[i];
    return nullptr;
}

// CM_SETRECORDEMPHASIS: mp1 the record, mp2 on/off and the attributes.
MRESULT setRecordEmphasis(CnrState& s, MPARAM mp1, MPARAM mp2) {
    PRECORDCORE r = asRecord(mp1);
    BOOL on = SHORT1FROMMP(mp2);
    ULONG attrs = SHORT2FROMMP(mp2);
    if (!r) {
        // No record: the container's own in-use emphasis; nothing to show.
        return (MRESULT)TRUE;
    }
    if (indexOf(s, r) < 0) return (MRESULT)FALSE;
    // In a single-selection container the others lose their selection first, each with its own
    // notification, so the owner does not see two selected at once.
    if (on && (attrs & CRA_SELECTED) && (styleOf(s.hwnd) & CCS_SINGLESEL)) {
        for (PRECORDCORE o : s.records)
            if (o != r && (o->flRecordAttr & CRA_SELECTED)) setEmphasis(s, o, false, CRA_SELECTED);
    }
    setEmphasis(s, r, on, attrs);
    return (MRESULT)TRUE;
}

// CM_SETALLRECORDEMPHASIS: as a CM_SETRECORDEMPHASIS for each record in
// record order would leave it.
MRESULT setAllRecordEmphasis(CnrState& s, MPARAM mp2) {
    BOOL on = SHORT1FROMMP(mp2);
    ULONG attrs = SHORT2FROMMP(mp2);
    if (attrs & CRA_CURSORED) return (MRESULT)FALSE;  // one record at most has the cursor
    attrs &= CRA_SELECTED | CRA_INUSE | CRA_TARGET | CRA_DROPONABLE;
    if (!attrs || s.records.empty()) return (MRESULT)TRUE;
    if (on && (attrs & CRA_SELECTED) && (styleOf(s.hwnd) & CCS_SINGLESEL)) {
        // Selecting each in turn leaves the last one selected.
        setRecordEmphasis(s, s.records.back(), MPFROM2SHORT(TRUE, (USHORT)attrs));
        return (MRESULT)TRUE;
    }
    // The false makes this act on the full list, records hidden by the filter included.
    setEmphasisEach(s, false, on, attrs);
    return (MRESULT)TRUE;
}

MRESULT queryRecordRect(CnrState& s, MPARAM mp1, MPARAM mp2) {
    auto* out = static_cast<PRECTL>(mp1);
    auto* q = static_cast<const QUERYRECORDRECT*>(mp2);
    if (!out || !q || q->cb < sizeof(QUERYRECORDRECT)) return (MRESULT)FALSE;
    // A record the filter hides has no row and so no rectangle.
    long row = rowOf(s, q->pRecord);
    if (row < 0) return (MRESULT)FALSE;
    DetailsLayout l = layoutOf(s);
    *out = rowRect(s, l, row);
    return (MRESULT)TRUE;
}

// Edges that merely touch do not count: a row whose bottom is 20 does not meet a rectangle whose
// top is 20.
bool overlaps(const RECTL& a, const RECTL& b) {
    return a.xLeft < b.xRight && b.xLeft < a.xRight && a.yBottom < b.yTop && b.yBottom < a.yTop;
}
// Here shared edges are allowed, so a rectangle lies within itself.
bool within(const RECTL& inner, const RECTL& outer) {
    return inner.xLeft >= outer.xLeft && inner.xRight <= outer.xRight && inner.yBottom >= outer.yBottom &&
           inner.yTop <= outer.yTop;
}

// CM_QUERYRECORDFROMRECT: the first shown record after mp1 (or from
// CMA_FIRST) whose row meets the rectangle (window coordinates).
MRESULT recordFromRect(CnrState& s, MPARAM mp1, MPARAM mp2) {
    auto* q = static_cast<const QUERYRECFROMRECT*>(mp2);
    if (!q || q->cb < sizeof(QUERYRECFROMRECT)) return mrFail();
    const std::vector<PRECORDCORE>& rows = rowsOf(s);
    long from = 0;
    if (!isOrder(mp1, CMA_FIRST)) {
        long r = rowOf(s, asRecord(mp1));
        if (r < 0) return mrFail();
        from = r + 1;
    }
    DetailsLayout l = layoutOf(s);
    LONG h = rowHeightOf(s);
    // Rows are evenly spaced: start at the first that can reach the rectangle.
    long top = rowRect(s, l, 0).yTop;
    // Rows run downwards while y grows upwards. With the first row's top at 200, a rectangle top
    // of 150 and rows 20 high, 50 / 20 = 2, less one to spare, starts at row 1; row 2 covers 160
    // to 140 and is the first hit. A rectangle above the rows gives a negative number, which the
    // maximum turns into the start.
    long firstHit = std::max<long>(from, (top - q->rect.yTop) / h - 1);
    for (long i = std::max<long>(from, firstHit); i < (long)rows.size(); ++i) {
        RECTL row = rowRect(s, l, i);
        // Later rows lie lower still, so none of them can meet the rectangle.
        if (row.yTop <= q->rect.yBottom) break;
        // CMA_COMPLETE asks for the whole row inside the rectangle; otherwise any overlap will do.
        bool hit = (q->fsSearch & CMA_COMPLETE) ? within(row, q->rect) : overlaps(row, q->rect);
        if (hit) return rows[i];
    }
    return nullptr;
}

MRESULT queryViewportRect(CnrState& s, MPARAM mp1, MPARAM mp2) {
    auto* out = static_cast<PRECTL>(mp1);
    if (!out) return (MRESULT)FALSE;
    DetailsLayout l = layoutOf(s);
    LONG viewW = l.rows.xRight - l.rows.xLeft, viewH = l.rows.yTop - l.rows.yBottom;
    // Workspace: origin at the bottom left of the last row, y up.
    if (SHORT1FROMMP(mp2) == CMA_WORKSPACE) {
        *out = RECTL{0, 0, std::max(l.contentWidth, viewW), std::max(l.contentHeight, viewH)};
    } else {
        // scrollY counts down from the top, the workspace up from the bottom. Content 1000 high in
        // a view of 300, scrolled by 200, has its visible part from 500 to 800. Content smaller
        // than the view is taken to be as large as the view.
        LONG top = std::max(l.contentHeight, viewH) - s.scrollY;
        *out = RECTL{s.scrollX, top - viewH, s.scrollX + viewW, top};
    }
    return (MRESULT)TRUE;
}

// Looks for the string anywhere in the text, or at its start when fsPrefix is set. Missing text
// matches nothing, while an empty search string matches any text there is.
bool matches(const char* text, const SEARCHSTRING& q) {
    if (!text || !q.pszSearch) return false;
    size_t n = std::strlen(q.pszSearch), len = std::strlen(text);
    // Must come before len - n, which is unsigned and would wrap.
    if (n > len) return false;
    // tolower needs values of unsigned char, hence the casts. Comparison goes byte by byte.
    auto eq = [&](char a, char b) {
        return q.fsCaseSensitive ? a == b : std::tolower((unsigned char)a) == std::tolower((unsigned char)b);
    };
    // Last place where the string still fits: cord in record has 6 - 4 = 2, and that is where it
    // is found.
    size_t last = q.fsPrefix ? 0 : len - n;
    for (size_t at = 0; at <= last; ++at) {
        size_t i = 0;
        while (i < n && eq(text[at + i], q.pszSearch[i])) ++i;
        if (i == n) return true;
    }
    return false;
}

// In details view any visible string column may match. In other views one text of the record
// decides, chosen by the view flags.
bool recordMatches(CnrState& s, PRECORDCORE r, const SEARCHSTRING& q) {
    if (q.usView & CV_DETAIL) {
        for (PFIELDINFO f : s.columns) {
            if (!(f->flData & CFA_STRING) || !columnShown(f)) continue;
            const char* text;
            std::memcpy(&text, reinterpret_cast<const char*>(r) + f->offStruct, sizeof text);
            if (matches(text, q)) return true;
        }
        return false;
    }
    // A mini record has no pszText, pszName or pszTree; reading them would run past its core, so
    // it falls to pszIcon, which both layouts have.
    if (!s.mini && (q.usView & (CV_TEXT | CV_NAME | CV_TREE))) {
        const char* text = (q.usView & CV_TEXT) ? r->pszText : (q.usView & CV_NAME) ? r->pszName : r->pszTree;
        return matches(text, q);
    }
    return matches(r->pszIcon, q);
}

// CM_SEARCHSTRING: from the record after mp2 (or from CMA_FIRST) to the
// end, then round from the top; only shown records count.
MRESULT searchString(CnrState& s, MPARAM mp1, MPARAM mp2) {
    auto* q = static_cast<const SEARCHSTRING*>(mp1);
    if (!q || q->cb < sizeof(SEARCHSTRING) || !q->pszSearch) return mrFail();
    const std::vector<PRECORDCORE>& rows = rowsOf(s);
    long start = 0;
    if (!isOrder(mp2, CMA_FIRST)) {
        long r = rowOf(s, asRecord(mp2));
        if (r < 0) return mrFail();
        start = r + 1;
    }
    long n = (long)rows.size();
    // Each row is tried once, the starting record last. After row 3 of 5 the order is 4, 0, 1, 2,
    // 3. With no rows the loop does not run, so the remainder is not taken by zero.
    for (long k = 0; k < n; ++k) {
        long i = (start + k) % n;
        if (recordMatches(s, rows[i], *q)) return rows[i];
    }
    return nullptr;
}

// A stable merge sort of the record pointers. Comparisons read the
// records, which lie anywhere in memory, so each run fetches the records
// a few places ahead of the one being compared: without that, a million
// records spend most of a sort waiting for memory.
struct RecordSort {
    PFNCNRCOMPARE fn;
    PVOID storage;
    // How many places in front of the current one a record is fetched.
    static constexpr size_t Ahead = 8;
    // Length of the runs put in order by insertion before merging starts.
    static constexpr size_t Chunk = 16;

    // Strict: false for equal records. Both steps below move a record forward only when this is
    // true, and that keeps the sort stable.
    bool before(PRECORDCORE a, PRECORDCORE b) const { return fn(a, b, storage) < 0; }
    // The header lies in front of the record and may be on another cache line, so both are
    // requested. A prefetch is a hint and changes no result.
    static void fetch(PRECORDCORE r) {
        __builtin_prefetch(r);
        __builtin_prefetch(headerOf(r));
    }

    // Moves each record left past those it sorts before and stops at an equal one, which keeps
    // their order.
    void insertionSort(PRECORDCORE* first, PRECORDCORE* last) const {
        for (PRECORDCORE* i = first + 1; i < last; ++i) {
            PRECORDCORE r = *i;
            PRECORDCORE* j = i;
            for (; j > first && before(r, j[-1]); --j) *j = j[-1];
            *j = r;
        }
    }

    // Merges two neighbouring sorted runs into out, which must not overlap them. a is the earlier
    // run and wins ties.
    void merge(PRECORDCORE* a, PRECORDCORE* aEnd, PRECORDCORE* b, PRECORDCORE* bEnd, PRECORDCORE* out) const {
        while (a < aEnd && b < bEnd) {
            // The pointer to fetch has to be read from the run itself, so the bound keeps that
            // read inside it.
            if (a + Ahead < aEnd) fetch(a[Ahead]);
            if (b + Ahead < bEnd) fetch(b[Ahead]);
            *out++ = before(*b, *a) ? *b++ : *a++;
        }
        // One run is used up by now; the copy of that one does nothing.
        out = std::copy(a, aEnd, out);
        std::copy(b, bEnd, out);
    }

    // Merges from the bottom up, swapping two buffers after each pass. 40 records make runs of 16,
    // 16 and 8, then 32 and 8, then 40: two passes, so the result is back in v. 20 records take
    // one pass and need the copy at the end.
    void sort(std::vector<PRECORDCORE>& v) const {
        size_t n = v.size();
        for (size_t i = 0; i < n; i += Chunk) {
            // Requests the next chunk while this one is being sorted.
            for (size_t k = i + Chunk; k < std::min(n, i + 2 * Chunk); ++k) fetch(v[k]);
            insertionSort(v.data() + i, v.data() + std::min(n, i + Chunk));
        }
        std::vector<PRECORDCORE> other(n);
        PRECORDCORE* from = v.data();
        PRECORDCORE* to = other.data();
        for (size_t width = Chunk; width < n; width *= 2) {
            for (size_t i = 0; i < n; i += 2 * width) {
                // Clamped to n, so the last run may be short or have no partner; merge then just
                // copies it over.
                size_t mid = std::min(n, i + width), end = std::min(n, i + 2 * width);
                merge(from + i, from + mid, from + mid, from + end, to + i);
            }
            std::swap(from, to);
        }
        if (from != v.data()) std::copy(from, from + n, v.data());
    }
};

// Sorts once by the given function, with mp2 handed to it as storage. It is not kept in the
// CNRINFO, so later insertions do not follow it. The cursor is a pointer and stays on its record
// wherever that lands.
MRESULT sortRecords(CnrState& s, MPARAM mp1, MPARAM mp2) {
    auto fn = reinterpret_cast<PFNCNRCOMPARE>(mp1);
    if (!fn) return (MRESULT)FALSE;
    // The full list is sorted, hidden records too, so they appear in order when the filter is
    // lifted.
    RecordSort{fn, mp2}.sort(s.records);
    // Every record moved: note the new places now, while fetching ahead,
    // rather than one miss at a time on the next look-ups.
    const size_t n = s.records.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + RecordSort::Ahead < n) __builtin_prefetch(headerOf(s.records[i + RecordSort::Ahead]), 1);
        headerOf(s.records[i])->index = (uint32_t)i;
    }
    s.indexValidBelow = n;
    s.shownDirty = true;
    redraw(s);
    return (MRESULT)TRUE;
}

// Runs the filter over all records and keeps it for those inserted later. A null function lifts
// the filter and shows everything. Selection is not touched: a record that becomes hidden stays
// selected.
MRESULT filterRecords(CnrState& s, MPARAM mp1, MPARAM mp2) {
    s.filter = reinterpret_cast<PFNCNRFILTER>(mp1);
    s.filterStorage = mp2;
    for (PRECORDCORE r : s.records) {
        bool keep = !s.filter || s.filter(r, mp2);
        // The header flag is what the container itself goes by, and CRA_FILTERED shows the same to
        // the application. The two are set and cleared together here.
        headerOf(r)->flags = keep ? (headerOf(r)->flags & ~kHidden) : (headerOf(r)->flags | kHidden);
        r->flRecordAttr = keep ? (r->flRecordAttr & ~CRA_FILTERED) : (r->flRecordAttr | CRA_FILTERED);
    }
    s.shownDirty = true;
    // Row numbers mean something else under a new filter, so the view starts at the top.
    s.scrollY = 0;
    clampScroll(s);
    redraw(s);
    return (MRESULT)TRUE;
}

// Columns.

bool columnOurs(const CnrState& s, PFIELDINFO f) {
    return f && std::find(s.allocated.begin(), s.allocated.end(), f) != s.allocated.end();
}
long columnIndex(const CnrState& s, PFIELDINFO f) {
    auto it = std::find(s.columns.begin(), s.columns.end(), f);
    return it == s.columns.end() ? -1 : long(it - s.columns.begin());
}

// Called after each change to the set of columns: rebuilds the chain the application can follow
// and sizes autoWidths anew. That vector runs parallel to columns by index, so old widths would
// belong to the wrong columns.
void relinkColumns(CnrState& s) {
    for (size_t i = 0; i < s.columns.size(); ++i)
        s.columns[i]->pNextFieldInfo = i + 1 < s.columns.size() ? s.columns[i + 1] : nullptr;
    s.info.cFields = (ULONG)s.columns.size();
    s.autoWidths.assign(s.columns.size(), 0);
}

MRESULT allocColumns(CnrState& s, MPARAM mp1) {
    USHORT count = SHORT1FROMMP(mp1);
    if (count == 0) return nullptr;
    PFIELDINFO first = nullptr, last = nullptr;
    for (USHORT i = 0; i < count; ++i) {
        auto* f = static_cast<PFIELDINFO>(std::calloc(1, sizeof(FIELDINFO)));
        if (!f) return first;  // what could be had; the caller sees a short chain
        f->cb = sizeof(FIELDINFO);
        // Owned by the container from here on. Whether the column is ever inserted or not,
        // onDestroy frees it unless the application did so before.
        s.allocated.push_back(f);
        if (last) last->pNextFieldInfo = f;
        else first = f;
        last = f;
    }
    return first;
}

MRESULT insertColumns(CnrState& s, PFIELDINFO first, const FIELDINFOINSERT* ins) {
    if (!ins || ins->cb < sizeof(FIELDINFOINSERT) || !first || ins->cFieldInfoInsert == 0) return nullptr;
    std::vector<PFIELDINFO> chain;
    PFIELDINFO f = first;
    for (ULONG i = 0; i < ins->cFieldInfoInsert; ++i) {
        // A column must come from allocColumns and may be in the list once. Looking through the
        // chain so far also catches a chain that loops back on itself.
        if (!columnOurs(s, f) || columnIndex(s, f) >= 0 || std::find(chain.begin(), chain.end(), f) != chain.end())
            return nullptr;
        chain.push_back(f);
        f = f->pNextFieldInfo;
        if (!f && i + 1 < ins->cFieldInfoInsert) return nullptr;
    }
    size_t at;
    if (isOrder(ins->pFieldInfoOrder, CMA_END)) at = s.columns.size();
    else if (isOrder(ins->pFieldInfoOrder, CMA_FIRST)) at = 0;
    else {
        long after = columnIndex(s, ins->pFieldInfoOrder);
        if (after < 0) return nullptr;
        at = size_t(after) + 1;
    }
    s.columns.insert(s.columns.begin() + at, chain.begin(), chain.end());
    relinkColumns(s);
    if (ins->fInvalidateFieldInfo) redraw(s);
    return mrLong((long)s.columns.size());
}

MRESULT removeColumns(CnrState& s, MPARAM mp1, MPARAM mp2) {
    USHORT count = SHORT1FROMMP(mp2), flags = SHORT2FROMMP(mp2);
    std::vector<PFIELDINFO> gone;
    if (count == 0) gone = s.columns;
    else {
        auto* list = static_cast<PFIELDINFO*>(mp1);
        if (!list) return mrFail();
        for (USHORT i = 0; i < count; ++i) {
            if (columnIndex(s, list[i]) < 0) return mrFail();
            // A column listed twice is collected once; the erase and free below count on finding
            // each entry.
            if (std::find(gone.begin(), gone.end(), list[i]) == gone.end()) gone.push_back(list[i]);
        }
    }
    // Comes before the column leaves, while the edit still refers to something valid.
    if (s.editColumn && std::find(gone.begin(), gone.end(), s.editColumn) != gone.end()) closeEdit(s, false);
    for (PFIELDINFO f : gone) {
        s.columns.erase(std::find(s.columns.begin(), s.columns.end(), f));
        f->pNextFieldInfo = nullptr;
        // The application may have named this column in the CNRINFO; the pointer must not outlive
        // it there.
        if (s.info.pFieldInfoLast == f) s.info.pFieldInfoLast = nullptr;
        if (s.info.pFieldInfoObject == f) s.info.pFieldInfoObject = nullptr;
    }
    relinkColumns(s);
    // Without CMA_FREE the columns remain in allocated, and can be inserted again or freed later.
    if (flags & CMA_FREE) {
        for (PFIELDINFO f : gone) {
            s.allocated.erase(std::find(s.allocated.begin(), s.allocated.end(), f));
            std::free(f);
        }
    }
    clampScroll(s);
    if (flags & CMA_INVALIDATE) redraw(s);
    return mrLong((long)s.columns.size());
}

MRESULT freeColumns(CnrState& s, MPARAM mp1, MPARAM mp2) {
    USHORT count = SHORT1FROMMP(mp2);
    auto* list = static_cast<PFIELDINFO*>(mp1);
    if (!list || count == 0) return (MRESULT)FALSE;
    // Columns still in the list are refused, as are foreign ones, before any is freed.
    for (USHORT i = 0; i < count; ++i)
        if (!columnOurs(s, list[i]) || columnIndex(s, list[i]) >= 0) return (MRESULT)FALSE;
    for (USHORT i = 0; i < count; ++i) {
        auto it = std::find(s.allocated.begin(), s.allocated.end(), list[i]);
        // The second mention of a column in the array: it has been freed already.
        if (it == s.allocated.end()) continue;
        s.allocated.erase(it);
        std::free(list[i]);
    }
    return (MRESULT)TRUE;
}

MRESULT queryColumn(CnrState& s, MPARAM mp1, MPARAM mp2) {
    USHORT cmd = SHORT1FROMMP(mp2);
    // Goes through all inserted columns, invisible ones too.
    switch (cmd) {
    case CMA_FIRST: return s.columns.empty() ? nullptr : s.columns.front();
    case CMA_LAST: return s.columns.empty() ? nullptr : s.columns.back();
    case CMA_NEXT:
    case CMA_PREV: {
        long i = columnIndex(s, static_cast<PFIELDINFO>(mp1));
        if (i < 0) return mrFail();
        long j = cmd == CMA_NEXT ? i + 1 : i - 1;
        return j >= 0 && j < (long)s.columns.size() ? s.columns[j] : nullptr;
    }
    default: return mrFail();
    }
}

// CNRINFO.

MRESULT queryCnrInfo(CnrState& s, MPARAM mp1, MPARAM mp2) {
    auto* out = static_cast<PCNRINFO>(mp1);
    // Copies no more than the caller has room for, so a shorter structure gets the leading fields.
    // The answer is the number of bytes written.
    ULONG cb = std::min<ULONG>(SHORT1FROMMP(mp2), sizeof(CNRINFO));
    if (!out || cb == 0) return mrLong(0);
    s.info.cb = sizeof(CNRINFO);
    s.info.cRecords = (ULONG)s.records.size();
    s.info.cFields = (ULONG)s.columns.size();
    std::memcpy(out, &s.info, cb);
    return mrLong((long)cb);
}

// Takes over the fields named in the flags and leaves the others alone, so a caller needs to fill
// in just those.
MRESULT setCnrInfo(CnrState& s, MPARAM mp1, MPARAM mp2) {
    auto* in = static_cast<const CNRINFO*>(mp1);
    ULONG flags = LONGFROMMP(mp2);
    if (!in) return (MRESULT)FALSE;
    CNRINFO& i = s.info;
    if (flags & CMA_CNRTITLE) {
        i.pszCnrTitle = in->pszCnrTitle;
        // The text is copied for the container's own use. The pointer above is kept as given, and
        // handed back by CM_QUERYCNRINFO.
        s.title = in->pszCnrTitle ? in->pszCnrTitle : "";
    }
    if (flags & CMA_DELTA) i.cDelta = in->cDelta;
    if (flags & CMA_FLWINDOWATTR) i.flWindowAttr = in->flWindowAttr;
    if (flags & CMA_LINESPACING) {
        i.cyLineSpacing = in->cyLineSpacing;
        // The old height was for the old spacing; zero is also what a change of presentation
        // parameters sets.
        s.rowHeight = 0;
    }
    if (flags & CMA_PFIELDINFOLAST) i.pFieldInfoLast = in->pFieldInfoLast;
    if (flags & CMA_PFIELDINFOOBJECT) i.pFieldInfoObject = in->pFieldInfoObject;
    if (flags & CMA_PSORTRECORD) {
        i.pSortRecord = in->pSortRecord;
        if (i.pSortRecord) {
            // Puts the records already there in order at once, since sortedPlace searches by
            // halves and needs a sorted list. Setting a null function leaves the order as it is.
            std::stable_sort(s.records.begin(), s.records.end(),
                             [&](PRECORDCORE a, PRECORDCORE b) { return i.pSortRecord(a, b, s.sortStorage) < 0; });
            // Any record may have moved, so no cached place is trusted; the next look-up renumbers
            // them.
            s.indexValidBelow = 0;
            s.shownDirty = true;
        }
    }
    if (flags & CMA_PTLORIGIN) i.ptlOrigin = in->ptlOrigin;
    if (flags & CMA_SLBITMAPORICON) i.slBitmapOrIcon = in->slBitmapOrIcon;
    if (flags & CMA_XVERTSPLITBAR) i.xVertSplitbar = in->xVertSplitbar;
    if (flags & CMA_TREEICON) {
        i.hptrExpanded = in->hptrExpanded;
        i.hptrCollapsed = in->hptrCollapsed;
    }
    if (flags & CMA_TREEBITMAP) {
        i.hbmExpanded = in->hbmExpanded;
        i.hbmCollapsed = in->hbmCollapsed;
    }
    if (flags & CMA_CXTREEINDENT) i.cxTreeIndent = in->cxTreeIndent;
    if (flags & CMA_CXTREELINE) i.cxTreeLine = in->cxTreeLine;
    if (flags & CMA_SLTREEBITMAPORICON) i.slTreeBitmapOrIcon = in->slTreeBitmapOrIcon;
    clampScroll(s);
    redraw(s);
    return (MRESULT)TRUE;
}

MRESULT onCreate(HWND hwnd, MPARAM mp2) {
    auto* s = new CnrState;
    s->hwnd = hwnd;
    // Read once at creation: the record layout must stay the same for the container's whole life,
    // whatever happens to the style bits later.
    s->mini = styleOf(hwnd) & CCS_MINIRECORDCORE;
    s->info.cb = sizeof(CNRINFO);
    s->info.flWindowAttr = CV_ICON;
    s->info.cyLineSpacing = -1;
    s->info.cxTreeIndent = -1;
    s->info.cxTreeLine = -1;
    s->info.xVertSplitbar = -1;
    WinSetWindowPtr(hwnd, QWL_USER, s);
    (void)mp2;
    // FALSE lets the creation go ahead.
    return MRFROMSHORT(FALSE);
}

void onDestroy(CnrState* s) {
    // First, while the record, the column and the state are still there.
    closeEdit(*s, false);
    // Records still inserted go with the window; removed ones belong to
    // whoever removed them, to be freed while the window lives: the slabs
    // they were cut from go with it.
    for (PRECORDCORE r : s->records) freeRecordMemory(*s, r);
    // Covers inserted columns as well, as they stay in allocated until they are freed.
    for (PFIELDINFO f : s->allocated) std::free(f);
    // Cleared before the delete, so that a message arriving afterwards finds null and gets default
    // handling.
    WinSetWindowPtr(s->hwnd, QWL_USER, nullptr);
    delete s;
}

MRESULT onContainerMessage(CnrState& s, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case CM_ALLOCRECORD: return allocRecords(s, mp1, mp2);
    case CM_INSERTRECORD: return insertRecords(s, asRecord(mp1), static_cast<const RECORDINSERT*>(mp2));
    case CM_REMOVERECORD: return removeRecords(s, mp1, mp2);
    case CM_FREERECORD: return freeRecords(s, mp1, mp2);
    case CM_INVALIDATERECORD: return invalidateRecords(s, mp1, mp2);
    case CM_ERASERECORD:
        // Repaints the row and nothing else: the record stays in the list.
        if (indexOf(s, asRecord(mp1)) < 0) return (MRESULT)FALSE;
        invalidateRow(s, asRecord(mp1));
        return (MRESULT)TRUE;
    case CM_QUERYRECORD: return queryRecord(s, mp1, mp2);
    case CM_QUERYRECORDEMPHASIS: return queryEmphasis(s, mp1, mp2);
    case CM_SETRECORDEMPHASIS: return setRecordEmphasis(s, mp1, mp2);
    case CM_QUERYRECORDRECT: return queryRecordRect(s, mp1, mp2);
    case CM_QUERYRECORDFROMRECT: return recordFromRect(s, mp1, mp2);
    case CM_QUERYVIEWPORTRECT: return queryViewportRect(s, mp1, mp2);
    // Copies nothing; the answer says whether all listed records are in the list.
    case CM_QUERYRECORDINFO: {
        USHORT count = SHORT1FROMMP(mp2);
        auto* list = static_cast<PRECORDCORE*>(mp1);
        for (USHORT i = 0; list && i < count; ++i)
            if (indexOf(s, list[i]) < 0) return (MRESULT)FALSE;
        return (MRESULT)TRUE;
    }
    case CM_SEARCHSTRING: return searchString(s, mp1, mp2);
    case CM_SORTRECORD: return sortRecords(s, mp1, mp2);
    case CM_FILTER: return filterRecords(s, mp1, mp2);
    case CM_ALLOCDETAILFIELDINFO: return allocColumns(s, mp1);
    case CM_INSERTDETAILFIELDINFO:
        return insertColumns(s, static_cast<PFIELDINFO>(mp1), static_cast<const FIELDINFOINSERT*>(mp2));
    case CM_REMOVEDETAILFIELDINFO: return removeColumns(s, mp1, mp2);
    case CM_FREEDETAILFIELDINFO: return freeColumns(s, mp1, mp2);
    case CM_QUERYDETAILFIELDINFO: return queryColumn(s, mp1, mp2);
    case CM_INVALIDATEDETAILFIELDINFO:
        // The application changed columns in place, so widths measured from the old contents are
        // dropped and the scroll range is checked again.
        s.autoWidths.assign(s.columns.size(), 0);
        clampScroll(s);
        redraw(s);
        return (MRESULT)TRUE;
    case CM_QUERYCNRINFO: return queryCnrInfo(s, mp1, mp2);
    case CM_SETCNRINFO: return setCnrInfo(s, mp1, mp2);
    case CM_SCROLLWINDOW: {
        USHORT dir = SHORT1FROMMP(mp1);
        if (dir == CMA_VERTICAL) scrollVertical(s, LONGFROMMP(mp2));
        else if (dir == CMA_HORIZONTAL) scrollHorizontal(s, LONGFROMMP(mp2));
        else return (MRESULT)FALSE;
        return (MRESULT)TRUE;
    }
    case CM_HORZSCROLLSPLITWINDOW: scrollHorizontal(s, LONGFROMMP(mp2)); return (MRESULT)TRUE;
    case CM_OPENEDIT: return (MRESULT)(uintptr_t)openEdit(s, static_cast<const CNREDITDATA*>(mp1));
    case CM_CLOSEEDIT: return (MRESULT)(uintptr_t)closeEdit(s, true);
    case CM_ARRANGE: redraw(s); return (MRESULT)TRUE;
    case CM_QUERYDRAGIMAGE: {
        PRECORDCORE r = asRecord(mp2);
        if (indexOf(s, r) < 0) return nullptr;
        return (MRESULT)(uintptr_t)r->hptrIcon;
    }
    case CM_COLLAPSETREE:
    case CM_EXPANDTREE: return (MRESULT)FALSE;  // no tree view
    case CM_PAINTBACKGROUND: return (MRESULT)FALSE;
    default: return nullptr;
    }
}

MRESULT EXPENTRY containerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    CnrState* s = stateOf(hwnd);
    // Ahead of the null test, as there is no state yet when this message comes.
    if (msg == WM_CREATE) return onCreate(hwnd, mp2);
    // Covers messages sent before creation and after destruction.
    if (!s) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    // Messages in this range do not reach the switch below, so a new one belongs in
    // onContainerMessage.
    if (msg >= CM_ALLOCDETAILFIELDINFO && msg <= CM_QUERYRECORDINFO) return onContainerMessage(*s, msg, mp1, mp2);
    switch (msg) {
    case CM_SETALLRECORDEMPHASIS: return setAllRecordEmphasis(*s, mp2);
    case WM_DESTROY: onDestroy(s); return nullptr;
    case WM_PAINT: paintDetails(*s); return nullptr;
    case WM_BUTTON1DOWN: return onButton1Down(*s, mp1, mp2, false);
    case WM_BUTTON1DBLCLK: return onButton1Down(*s, mp1, mp2, true);
    case WM_BUTTON1UP: return onButton1Up(*s);
    case WM_BUTTON2DOWN: return onButton2Down(*s, mp1);
    case WM_BUTTON2UP: return onButton2Up(*s);
    case WM_MOUSEMOVE: return onMouseMove(*s, mp1, mp2);
    case WM_CHAR: return onChar(*s, mp1, mp2);
    case pm::win::kQueryWheelLines: return MRFROMSHORT(pm::win::kWheelLinesPerNotch);
    case WM_VSCROLL: return onScroll(*s, Axis::Vertical, SHORT2FROMMP(mp2));
    case WM_HSCROLL: return onScroll(*s, Axis::Horizontal, SHORT2FROMMP(mp2));
    case WM_SETFOCUS: {
        bool gaining = SHORT1FROMMP(mp2) != 0;
        s->focused = gaining;
        // Treated like a release of button 1, so that a drag or press under way does not go on
        // without the focus.
        if (!gaining) onButton1Up(*s);
        redraw(*s);
        notifyOwner(*s, gaining ? CN_SETFOCUS : CN_KILLFOCUS, (PVOID)hwnd);
        return nullptr;
    }
    case WM_SIZE:
        clampScroll(*s);
        redraw(*s);
        return nullptr;
    case WM_PRESPARAMCHANGED:
        // A new font changes both row height and text widths, so neither measured value can stay.
        s->rowHeight = 0;
        s->autoWidths.assign(s->columns.size(), 0);
        redraw(*s);
        return nullptr;
    case WM_CONTROL:
        // The edit field losing the focus ends the edit, keeping its text.
        if (SHORT1FROMMP(mp1) == CID_MLE && SHORT2FROMMP(mp1) == EN_KILLFOCUS && s->editWindow) {
            closeEdit(*s, true);
            return nullptr;
        }
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_ENABLE: redraw(*s); return nullptr;
    case WM_QUERYDLGCODE: return MRFROMSHORT(0);
    case WM_ERASEBACKGROUND: return MRFROMSHORT(FALSE);
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// A JSON object on the container's visible state. The count covers all records, hidden ones too,
// whereas cursor_row counts shown rows and is -1 for no cursor or a hidden one. Without state the
// same fields come back empty.
std::string automationData(HWND hwnd) {
    CnrState* s = stateOf(hwnd);
    std::string columns = "[", titleRects = "[";
    if (s) {
        // Where each shown column's title is, for clicks on it: desktop
        // coordinates of its visible part, null when scrolled away.
        DetailsLayout l = layoutOf(*s);
        // In window coordinates, and negative parts are normal once scrolled to the right.
        LONG left = l.rows.xLeft - s->scrollX;
        for (size_t i = 0; i < s->columns.size(); ++i) {
            PFIELDINFO f = s->columns[i];
            LONG width = columnWidth(*s, i);
            // Cut to the visible title strip. A column from -30 with width 100, in a strip
            // starting at 0, leaves 0 to 70.
            LONG x0 = std::max(left, l.columnTitles.xLeft), x1 = std::min(left + width, l.columnTitles.xRight);
            // Moved on before the skips below, so the next column starts in the right place.
            left += width;
            if (!columnShown(f)) continue;
            if (columns.size() > 1) {
                columns += ",";
                titleRects += ",";
            }
            // A picture title gives an empty string rather than no entry, so that columns and
            // title_rects stay parallel.
            const char* title = (f->flTitle & CFA_BITMAPORICON) ? nullptr : static_cast<const char*>(f->pTitleData);
            columns += pm::automation::quote(title ? title : "");
            LONG cy = l.columnTitles.yTop - l.columnTitles.yBottom;
            if (x1 <= x0 || cy <= 0 || !WinIsWindowVisible(hwnd)) {
                titleRects += "null";
                continue;
            }
            // The bottom left corner; the entry reads x, y, width, height.
            POINTL p{x0, l.columnTitles.yBottom};
            WinMapWindowPoints(hwnd, HWND_DESKTOP, &p, 1);
            titleRects += "[" + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(x1 - x0) + "," +
                          std::to_string(cy) + "]";
        }
    }
    columns += "]";
    titleRects += "]";
    return "{\"title\":" + pm::automation::quote(s ? s->title : "") + ",\"columns\":" + columns +
           ",\"title_rects\":" + titleRects + ",\"count\":" + std::to_string(s ? s->records.size() : 0) +
           ",\"cursor_row\":" + std::to_string(s && s->cursor ? rowOf(*s, s->cursor) : -1) + "}";
}

// JSON for a stretch of the shown rows. The count is the number of shown rows, not of those
// returned, so a reader can page through them.
std::string automationRecords(HWND hwnd, long offset, long limit) {
    CnrState* s = stateOf(hwnd);
    if (!s) return "{\"count\":0,\"records\":[]}";
    const std::vector<PRECORDCORE>& rows = rowsOf(*s);
    std::string out = "{\"count\":" + std::to_string(rows.size()) + ",\"records\":[";
    DetailsLayout l = layoutOf(*s);
    offset = std::max<long>(0, offset);
    // A negative limit means all that remain. With 100 rows, offset 90 and limit 20 the end is
    // 100; an offset beyond the rows gives an empty array.
    long end = limit < 0 ? (long)rows.size() : std::min<long>((long)rows.size(), offset + limit);
    for (long i = offset; i < end; ++i) {
        PRECORDCORE r = rows[i];
        if (i > offset) out += ",";
        out += "{\"values\":[";
        bool firstValue = true;
        for (PFIELDINFO f : s->columns) {
            if (!columnShown(f)) continue;
            if (!firstValue) out += ",";
            firstValue = false;
            out += pm::automation::quote(cellText(r, f));
        }
        out += "],\"selected\":";
        out += (r->flRecordAttr & CRA_SELECTED) ? "true" : "false";
        out += ",\"cursored\":";
        out += (r->flRecordAttr & CRA_CURSORED) ? "true" : "false";
        out += ",\"rect\":";
        RECTL row = rowRect(*s, l, i);
        // The part of the row inside the rows area. When it is empty, or the window is not
        // visible, the rectangle is null.
        RECTL vis{std::max(row.xLeft, l.rows.xLeft), std::max(row.yBottom, l.rows.yBottom),
                  std::min(row.xRight, l.rows.xRight), std::min(row.yTop, l.rows.yTop)};
        if (vis.xRight > vis.xLeft && vis.yTop > vis.yBottom && WinIsWindowVisible(hwnd)) {
            POINTL p{vis.xLeft, vis.yBottom};
            WinMapWindowPoints(hwnd, HWND_DESKTOP, &p, 1);
            out += "[" + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(vis.xRight - vis.xLeft) +
                   "," + std::to_string(vis.yTop - vis.yBottom) + "]";
        } else {
            out += "null";
        }
        out += "}";
    }
    return out + "]}";
}

// Insertion from another thread (see pm::win::SendPath::Queued): the
// caller checks the chain as the container would and takes its records,
// so that a second insertion of one of them goes the normal way and
// fails there. Only an insertion whose place and answer follow from the
// count alone travels like this.
struct QueuedInsertion {
    PRECORDCORE first;
    // A copy, so the caller's structure need not outlive the call. The struct travels as raw
    // bytes, so its members must stay plain data.
    RECORDINSERT ins;
};

// The same test as isOurs, but with the window alone: it runs on the calling thread and does not
// touch the container's state.
bool allocatedBy(HWND hwnd, PRECORDCORE r) {
    if (!r || reinterpret_cast<uintptr_t>(r) < 0x10000) return false;
    const RecordHeader* h = headerOf(r);
    return h->magic == kRecordMagic && h->owner == hwnd;
}

// Returns true with the insertion packed in value, or false to have the message sent the normal
// way. A false answer leaves no marks behind.
bool queuedInsertionOf(HWND hwnd, MPARAM mp1, MPARAM mp2, std::string& value) {
    auto* ins = static_cast<const RECORDINSERT*>(mp2);
    PRECORDCORE first = asRecord(mp1);
    if (!ins || ins->cb < sizeof(RECORDINSERT) || !first || ins->cRecordsInsert == 0 || ins->pRecordParent)
        return false;
    // A place behind a given record would need the list, which belongs to the container's thread.
    if (!isOrder(ins->pRecordOrder, CMA_END) && !isOrder(ins->pRecordOrder, CMA_FIRST)) return false;
    ULONG taken = 0;
    bool ok = true;
    for (PRECORDCORE r = first; taken < ins->cRecordsInsert; r = r->preccNextRecord) {
        // kQueued catches both a record already on its way and a chain that loops: in A, B, A the
        // third step finds A taken.
        if (!allocatedBy(hwnd, r) || (headerOf(r)->flags & (kInserted | kQueued))) {
            ok = false;
            break;
        }
        headerOf(r)->flags |= kQueued;
        ++taken;
        if (!r->preccNextRecord && taken < ins->cRecordsInsert) {
            ok = false;
            break;
        }
    }
    if (!ok) {
        // Undoes exactly the marks set above. The count bounds the walk, so a looping chain ends
        // too.
        PRECORDCORE r = first;
        for (ULONG i = 0; i < taken; ++i, r = r->preccNextRecord) headerOf(r)->flags &= ~kQueued;
        return false;
    }
    QueuedInsertion q{first, *ins};
    value.assign(reinterpret_cast<const char*>(&q), sizeof q);
    return true;
}

MRESULT deliverQueuedInsertion(HWND hwnd, MPARAM, const std::string& value) {
    QueuedInsertion q;
    // Copied out into a real object, since the bytes of a string need not be aligned for the
    // struct.
    std::memcpy(&q, value.data(), sizeof q);
    return pm::win::callWindowProc(hwnd, CM_INSERTRECORD, MPFROMP(q.first), MPFROMP(&q.ins));
}

// Predicts what insertRecords would answer, the new number of records: a previous count of 100 and
// a chain of 10 give 110.
MRESULT countAfterInsertion(MRESULT previous, const std::string& value) {
    QueuedInsertion q;
    std::memcpy(&q, value.data(), sizeof q);
    return mrLong((long)(intptr_t)previous + (long)q.ins.cRecordsInsert);
}

}  // namespace

extern "C" void pm_register_container_class(void) {
    // The extra window bytes hold the pointer to the CnrState that stateOf reads.
    WinRegisterClass(0, WC_CONTAINER, containerProc, CS_PUBLIC | CS_PARENTCLIP | CS_SYNCPAINT | CS_SIZEREDRAW,
                     sizeof(void*));
    // Allocation touches nothing of the container's but what never changes
    // after creation, and calloc: any thread may do it.
    pm::win::registerSendKind(
        {WC_CONTAINER, CM_ALLOCRECORD, pm::win::SendPath::CallerThread, false, nullptr, nullptr, nullptr});
    // The three functions work in turn: the first checks and packs on the calling thread, the
    // second performs the insertion, and the third works out the answer from the count before it.
    pm::win::registerSendKind({WC_CONTAINER, CM_INSERTRECORD, pm::win::SendPath::Queued, false, queuedInsertionOf,
                               deliverQueuedInsertion, countAfterInsertion});
    pm::automation::registerClassData(WC_CONTAINER, automationData);
    pm::automation::registerRecords(WC_CONTAINER, automationRecords);
}
