// What the container's files share: the state of one WC_CONTAINER
// window, the header the container keeps in front of every record it
// allocates, and the details view's layout and drawing.
#ifndef QUILLON_CONTAINER_STATE_H
#define QUILLON_CONTAINER_STATE_H

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "os2def.h"
#include "pmcnr.h"
#include "pmwin.h"

namespace pm::container {

// In front of each record; 16 bytes so that a million records stay small.
struct RecordHeader {
    HWND owner;       // the container that allocated the record
    uint32_t index;   // place in CnrState::records while the index is valid
    uint8_t flags;
    uint8_t sizeClass;  // which of the pool's sizes the block is
    uint16_t magic;
};
static_assert(sizeof(RecordHeader) == 16, "records follow the header at its natural alignment");
inline constexpr uint16_t kRecordMagic = 0xC0DE;
inline constexpr uint8_t kInserted = 0x01;
inline constexpr uint8_t kHidden = 0x02;  // filtered out
// Taken by an insertion queued from another thread and not yet applied.
inline constexpr uint8_t kQueued = 0x04;
// Mark records for a moment within one message.
inline constexpr uint8_t kMarked = 0x80;
inline constexpr uint8_t kLeaving = 0x40;

// The container's record blocks, cut from large slabs by size, so that a
// record costs its bytes and no allocation of its own. A freed block is
// used again; the slabs of a size go once every block cut from them is
// free, and all go with the window. Blocks are taken on any thread.
class RecordPool {
public:
    ~RecordPool();  // never copied: the mutex sees to that

    // Zeroed; null when memory runs out.
    void* take(size_t bytes, uint8_t& sizeClass);
    void give(void* block, uint8_t sizeClass);

private:
    struct Size {
        size_t bytes = 0;
        size_t live = 0;
        void* freed = nullptr;  // linked through the blocks themselves
        char* next = nullptr;
        size_t left = 0;        // blocks still uncut in the newest slab
        std::vector<char*> slabs;
    };
    void release(Size& size);

    std::mutex lock_;
    std::vector<Size> sizes_;
    // Blocks of their own (large records, sanitizer builds): freed with the
    // pool like the slabs, so a record never inserted does not outlive it.
    std::unordered_set<void*> ownBlocks_;
};

inline RecordHeader* headerOf(PRECORDCORE r) { return reinterpret_cast<RecordHeader*>(r) - 1; }

enum class ScrollPart { None, LineBack, LineForward, PageBack, PageForward, Thumb };
enum class Axis { Vertical, Horizontal };

struct CnrState {
    HWND hwnd = NULLHANDLE;
    bool mini = false;  // CCS_MINIRECORDCORE
    RecordPool pool;
    std::vector<PRECORDCORE> records;  // inserted, in display order
    size_t indexValidBelow = 0;        // headers hold their index for records[0, this)
    std::vector<PRECORDCORE> shown;    // rows after the filter; used only while one is set
    bool shownDirty = true;
    size_t selectedCount = 0;
    // The selected records while there are few of them, so that a click
    // or a cursor key that moves the selection need not visit every record.
    std::vector<PRECORDCORE> fewSelected;
    bool fewSelectedKnown = true;
    std::vector<PFIELDINFO> columns;    // inserted, in order
    std::vector<PFIELDINFO> allocated;  // every column allocated and not freed
    std::vector<LONG> autoWidths;       // parallel to columns: for cxWidth 0
    CNRINFO info{};
    std::string title;
    PFNCNRFILTER filter = nullptr;
    PVOID filterStorage = nullptr;
    PVOID sortStorage = nullptr;
    PRECORDCORE cursor = nullptr;
    PRECORDCORE anchor = nullptr;
    LONG scrollY = 0;  // pixels scrolled down from the first row
    LONG scrollX = 0;  // pixels scrolled right
    LONG rowHeight = 0;    // 0: measure again
    LONG lineHeight = 0;   // text line of the font
    bool focused = false;
    bool tracking = false;
    ScrollPart pressed = ScrollPart::None;
    Axis pressedAxis = Axis::Vertical;
    LONG thumbGrab = 0;
    bool button2Down = false;
    bool dragStarted = false;
    POINTL button2At{};
    // Button 1 went down on a selected record: it may become a drag of the
    // selection, or on release a plain click on that record.
    PRECORDCORE button1Record = nullptr;
    POINTL button1At{};
    // Direct editing.
    HWND editWindow = NULLHANDLE;
    PRECORDCORE editRecord = nullptr;
    PFIELDINFO editColumn = nullptr;
    ULONG editId = 0;
};

CnrState* stateOf(HWND hwnd);
ULONG styleOf(HWND hwnd);

// Records in display order (after the filter).
const std::vector<PRECORDCORE>& rowsOf(CnrState& s);
// Place of a record in records, or -1.
long indexOf(CnrState& s, PRECORDCORE r);
// Row of a shown record, or -1.
long rowOf(CnrState& s, PRECORDCORE r);
bool isOurs(const CnrState& s, PRECORDCORE r);

// The text a cell shows.
std::string cellText(PRECORDCORE r, PFIELDINFO f);
bool columnShown(PFIELDINFO f);

// Counts a record's selection gained or lost.
void noteSelection(CnrState& s, PRECORDCORE r, bool selected);
// The selected records in record order, or false when they are too many
// to have been kept.
bool fewSelectedInOrder(CnrState& s, std::vector<PRECORDCORE>& out);

// Emphasis, with CN_EMPHASIS to the owner when it changes.
bool setEmphasis(CnrState& s, PRECORDCORE r, bool on, ULONG attrs);
// Places in the list a pass walks, both ends included.
struct Places {
    size_t from = 0, to = SIZE_MAX;
    bool has(size_t i) const { return i >= from && i <= to; }
};
inline constexpr Places kNowhere{1, 0};
// setEmphasis on every record in order, or on every shown one, within
// and not in except, in one pass; a few changed rows repaint each, many
// the whole window once. Not for CRA_CURSORED.
void setEmphasisEach(CnrState& s, bool shownOnly, bool on, ULONG attrs, Places within = {},
                     Places except = kNowhere);
MRESULT notifyOwner(CnrState& s, USHORT code, PVOID data);

// Details view (ContainerDetailsView.cpp).
struct DetailsLayout {
    RECTL inside;       // within the frame
    RECTL title;        // container title band (empty when none)
    RECTL columnTitles; // column title band (empty when none)
    RECTL rows;         // where rows are drawn
    RECTL vbar;         // vertical scroll bar (empty when none)
    RECTL hbar;         // horizontal scroll bar (empty when none)
    LONG contentWidth = 0;
    LONG contentHeight = 0;
};
DetailsLayout layoutOf(CnrState& s);
LONG rowHeightOf(CnrState& s);
LONG columnWidth(CnrState& s, size_t column);
// Window rectangle of a row (may lie outside the rows area).
RECTL rowRect(CnrState& s, const DetailsLayout& l, long row);
void paintDetails(CnrState& s);
void invalidateRow(CnrState& s, PRECORDCORE r);
void scrollVertical(CnrState& s, LONG pixels);
void scrollHorizontal(CnrState& s, LONG pixels);
void clampScroll(CnrState& s);
void scrollIntoView(CnrState& s, PRECORDCORE r);
MRESULT onButton1Down(CnrState& s, MPARAM mp1, MPARAM mp2, bool dbl);
MRESULT onButton1Up(CnrState& s);
MRESULT onButton2Down(CnrState& s, MPARAM mp1);
MRESULT onButton2Up(CnrState& s);
MRESULT onMouseMove(CnrState& s, MPARAM mp1, MPARAM mp2);
MRESULT onChar(CnrState& s, MPARAM mp1, MPARAM mp2);
// WM_VSCROLL and WM_HSCROLL: line and page steps, as the wheel sends them.
MRESULT onScroll(CnrState& s, Axis axis, USHORT command);
// Direct editing (ContainerEdit.cpp).
bool openEdit(CnrState& s, const CNREDITDATA* data);
bool closeEdit(CnrState& s, bool save);

}  // namespace pm::container

#endif
