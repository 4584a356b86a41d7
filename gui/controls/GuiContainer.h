// GUICONTAINER and the GuiContainer operations: the platform container
// set up from template control data, column values addressed by column,
// and every text and image in records and columns owned by the container.
//
// Each operation takes the container's control object (bound with the
// kind name "Container") and reports "Window not created" when it has no
// window. Operations send messages to the container's window, so other
// threads may call them; the column value and record info accessors work
// on record memory directly and send nothing.
//
// Record layout: the platform's RECORDCORE (MINIRECORDCORE with
// CCS_MINIRECORDCORE), then at its cb the container's window handle
// (written on insertion), then the framework's own link, then one
// pointer-sized value slot per column at the column's offStruct.
#ifndef QUILLON_GUI_CONTAINER_H
#define QUILLON_GUI_CONTAINER_H

#include <cstdint>

#include "gui/core/GuiWindow.h"
#include "gui/images/GuiImage.h"
#include "gui/text/GuiString.h"
#include "os2.h"

// Properties answered through WM_GUIGETPROPERTY / WM_GUISETPROPERTY.
// Record and column properties (20, 21, 36-38) answer pointers: read them
// with sendGui, not getInt. Tree images (29, 30): set with setObject and
// a GuiImage*; a get answers the platform handle and fills the GuiImage
// that mp2 points to, when given.
enum GuiContainerProperty : ULONG {
    CnrPropTitle = 10,
    CnrPropView = 18,
    CnrPropUnused = 19,
    CnrPropFieldInfoLast = 20,
    CnrPropFieldInfoObject = 21,
    CnrPropDrawMode = 22,
    CnrPropTargetEmphasis = 23,
    CnrPropTreeLine = 24,
    CnrPropTitleAttributes = 25,
    CnrPropDetailsViewTitles = 26,
    CnrPropDelta = 27,
    CnrPropRecordCount = 28,
    CnrPropTreeExpandedImage = 29,
    CnrPropTreeCollapsedImage = 30,
    CnrPropLineSpacing = 31,
    CnrPropTreeIndent = 32,
    CnrPropTreeLineWidth = 33,
    CnrPropColumnCount = 34,
    CnrPropSplitBar = 35,
    CnrPropFirstSelected = 36,
    CnrPropFirstCursored = 37,
    CnrPropFirstInUse = 38,
    CnrPropOriginX = 40,
    CnrPropOriginY = 41,
    CnrPropIconWidth = 42,
    CnrPropIconHeight = 43,
    CnrPropTreeIconWidth = 44,
    CnrPropTreeIconHeight = 45,
};

// Width of one column value slot: strings and images are pointers and
// handles, so every slot is pointer-sized.
constexpr ULONG GuiCnrSlotBytes = sizeof(void*);

// Describes one column for reading and writing.
struct GuiColumnInfo {
    ULONG dataType = 0;   // one of CFA_BITMAPORICON, CFA_STRING, CFA_OWNER, CFA_DATE, CFA_TIME, CFA_ULONG
    ULONG dataFlags = 0;  // the other flData bits
    ULONG titleFlags = 0; // flTitle
    GuiString titleText;  // when flTitle has no CFA_BITMAPORICON
    GuiImage titleImage;  // when it has
    ULONG width = 0;      // cxWidth
    PFIELDINFO next = nullptr;  // read only
};

// Describes the RECORDCORE part of one record. With MINIRECORDCORE only
// flags, icon position, icon text and image exist.
struct GuiRecordInfo {
    ULONG flags = 0;  // flRecordAttr
    LONG iconX = 0;
    LONG iconY = 0;
    GuiString iconText;
    GuiString text;
    GuiString name;
    GuiString treeText;
    GuiImage image;      // hptrIcon, or hbmBitmap in bitmap mode
    GuiImage miniImage;  // hptrMiniIcon, or hbmMiniBitmap
    GuiImage expandedImage;
    GuiImage collapsedImage;
    PRECORDCORE next = nullptr;  // read only
};

enum class GuiRecordText { Icon, Text, Name, Tree };
enum class GuiRecordImage { Image, Mini, Expanded, Collapsed };

bool guiRegisterContainerClass(HAB hab);

// CMA_FIRST, CMA_END... where a record or column pointer is expected.
inline PRECORDCORE guiRecordOrder(ULONG cma) { return reinterpret_cast<PRECORDCORE>(static_cast<uintptr_t>(cma)); }
inline PFIELDINFO guiColumnOrder(ULONG cma) { return reinterpret_cast<PFIELDINFO>(static_cast<uintptr_t>(cma)); }

namespace GuiContainer {

// Records. AllocRecords gives the first of a chain linked by
// preccNextRecord, 0 on failure.
PRECORDCORE AllocRecords(const GuiWindow& cnr, ULONG count);
// order: CMA_FIRST, CMA_END or a record; zOrder CMA_TOP or CMA_BOTTOM.
// The platform's answer (the record count), 0 on failure.
LONG InsertRecords(const GuiWindow& cnr, PRECORDCORE first, PRECORDCORE order, PRECORDCORE parent, ULONG zOrder,
                   ULONG count, bool invalidate);
// count 0 removes all. Records stay allocated. The platform's last answer
// (records left, -1 when it refused one); 0 without a window.
LONG RemoveRecords(const GuiWindow& cnr, PRECORDCORE first, ULONG count, bool invalidate);
// first null: every record allocated and not yet freed. Frees the
// records' texts and images too. Inserted records must be removed first.
bool FreeRecords(const GuiWindow& cnr, PRECORDCORE first, ULONG count);
bool InvalidateRecords(const GuiWindow& cnr, PRECORDCORE first, ULONG count, ULONG flags);
bool EraseRecord(const GuiWindow& cnr, PRECORDCORE record);
// cmd: CMA_FIRST, CMA_LAST, CMA_NEXT, CMA_PREV, CMA_PARENT,
// CMA_FIRSTCHILD, CMA_LASTCHILD. 0 for none.
PRECORDCORE QueryRecord(const GuiWindow& cnr, PRECORDCORE record, USHORT cmd);
// after: a record or guiRecordOrder(CMA_FIRST). 0 for none.
PRECORDCORE QueryEmphasis(const GuiWindow& cnr, PRECORDCORE after, ULONG attrs);
PRECORDCORE QuerySelected(const GuiWindow& cnr, PRECORDCORE after);
PRECORDCORE QueryInUse(const GuiWindow& cnr, PRECORDCORE after);
bool SetEmphasis(const GuiWindow& cnr, PRECORDCORE record, bool on, ULONG attrs);
// SetEmphasis on every record, in record order, as one send: the same
// notifications and end state as a SetEmphasis per record. Not for
// CRA_CURSORED.
bool SetEmphasisAll(const GuiWindow& cnr, bool on, ULONG attrs);
// extent: CMA_ICON, CMA_TEXT or both.
bool QueryRecordRect(const GuiWindow& cnr, PRECORDCORE record, ULONG extent, bool rightWindow, LONG& x, LONG& y,
                     LONG& cx, LONG& cy);
// search: CMA_PARTIAL or CMA_COMPLETE. 0 for none.
PRECORDCORE RecordFromRect(const GuiWindow& cnr, PRECORDCORE after, LONG x, LONG y, LONG cx, LONG cy, ULONG search);
// which: CMA_WINDOW or CMA_WORKSPACE.
bool QueryViewportRect(const GuiWindow& cnr, ULONG which, bool rightWindow, LONG& x, LONG& y, LONG& cx, LONG& cy);
PRECORDCORE SearchString(const GuiWindow& cnr, const GuiString& text, bool prefix, bool caseSensitive, ULONG view,
                         PRECORDCORE after);
bool RefreshRecords(const GuiWindow& cnr, PRECORDCORE first, ULONG count);
GuiImage QueryDragImage(const GuiWindow& cnr, PRECORDCORE record);
bool OpenEdit(const GuiWindow& cnr, PRECORDCORE record, PFIELDINFO column, ULONG windowId);
bool CloseEdit(const GuiWindow& cnr);
bool Arrange(const GuiWindow& cnr);
bool ExpandTree(const GuiWindow& cnr, PRECORDCORE record);
bool CollapseTree(const GuiWindow& cnr, PRECORDCORE record);
bool ScrollVertical(const GuiWindow& cnr, LONG amount);
bool ScrollHorizontal(const GuiWindow& cnr, LONG amount);
// which: CMA_LEFT or CMA_RIGHT.
bool ScrollSplitWindow(const GuiWindow& cnr, ULONG which, LONG amount);

// The functions get the container's stored user data as their last
// argument. Null switches insert sorting off, stores no sort (answer
// true), or shows every record.
bool SetInsertSort(const GuiWindow& cnr, PFNCNRCOMPARE compare, PVOID user);
bool Sort(const GuiWindow& cnr, PFNCNRCOMPARE compare, PVOID user);
bool Filter(const GuiWindow& cnr, PFNCNRFILTER filter, PVOID user);

// Column values. A set answers false and changes nothing when the column
// has another data type; a query gives the empty value. A text set is a
// copy kept by the container named, until its last record is freed: the
// record must be one of that container's.
bool SetString(const GuiWindow& cnr, PRECORDCORE record, PFIELDINFO column, const GuiString& value);
bool SetString(const GuiWindow& cnr, PRECORDCORE record, PFIELDINFO column, const char* value);
bool SetULong(const GuiWindow& cnr, PRECORDCORE record, PFIELDINFO column, ULONG value);
bool SetDate(const GuiWindow& cnr, PRECORDCORE record, PFIELDINFO column, const CDATE& value);
bool SetTime(const GuiWindow& cnr, PRECORDCORE record, PFIELDINFO column, const CTIME& value);
bool SetImage(const GuiWindow& cnr, PRECORDCORE record, PFIELDINFO column, const GuiImage& value);
GuiString QueryString(const GuiWindow& cnr, PRECORDCORE record, PFIELDINFO column);
ULONG QueryULong(const GuiWindow& cnr, PRECORDCORE record, PFIELDINFO column);
CDATE QueryDate(const GuiWindow& cnr, PRECORDCORE record, PFIELDINFO column);
CTIME QueryTime(const GuiWindow& cnr, PRECORDCORE record, PFIELDINFO column);
GuiImage QueryImage(const GuiWindow& cnr, PRECORDCORE record, PFIELDINFO column);

// For compare functions: a column value read in place, no window check,
// no copy. The text stays the container's; null for none or another type.
const char* PeekString(PRECORDCORE record, PFIELDINFO column);
bool PeekDate(PRECORDCORE record, PFIELDINFO column, CDATE& value);
bool PeekTime(PRECORDCORE record, PFIELDINFO column, CTIME& value);
bool PeekULong(PRECORDCORE record, PFIELDINFO column, ULONG& value);

// The RECORDCORE part.
bool QueryRecordInfo(const GuiWindow& cnr, PRECORDCORE record, GuiRecordInfo& info);
bool SetRecordInfo(const GuiWindow& cnr, PRECORDCORE record, const GuiRecordInfo& info);
ULONG QueryRecordFlags(const GuiWindow& cnr, PRECORDCORE record);
bool SetRecordFlags(const GuiWindow& cnr, PRECORDCORE record, ULONG flags);
bool QueryIconPosition(const GuiWindow& cnr, PRECORDCORE record, LONG& x, LONG& y);
bool SetIconPosition(const GuiWindow& cnr, PRECORDCORE record, LONG x, LONG y);
GuiString QueryRecordText(const GuiWindow& cnr, PRECORDCORE record, GuiRecordText which);
bool SetRecordText(const GuiWindow& cnr, PRECORDCORE record, GuiRecordText which, const GuiString& text);
GuiImage QueryRecordImage(const GuiWindow& cnr, PRECORDCORE record, GuiRecordImage which);
bool SetRecordImage(const GuiWindow& cnr, PRECORDCORE record, GuiRecordImage which, const GuiImage& image);
// The container window written into the record on insertion, 0 before.
HWND RecordContainer(PRECORDCORE record);

// Columns. AllocColumns gives the first of a chain linked by
// pNextFieldInfo, each with its value slot; 0 on failure.
PFIELDINFO AllocColumns(const GuiWindow& cnr, ULONG count);
// order: CMA_FIRST, CMA_END or a column.
bool InsertColumns(const GuiWindow& cnr, PFIELDINFO first, PFIELDINFO order, ULONG count, bool invalidate);
// count 0 removes all. The platform's last answer (columns left, -1 when
// it refused one); 0 without a window.
LONG RemoveColumns(const GuiWindow& cnr, PFIELDINFO first, ULONG count, bool invalidate);
// first null: every column allocated and not yet freed. Frees the titles.
bool FreeColumns(const GuiWindow& cnr, PFIELDINFO first, ULONG count);
bool InvalidateColumns(const GuiWindow& cnr);
// cmd: CMA_FIRST, CMA_LAST, CMA_NEXT or CMA_PREV. 0 for none.
PFIELDINFO QueryColumn(const GuiWindow& cnr, PFIELDINFO column, USHORT cmd);
bool QueryColumnInfo(const GuiWindow& cnr, PFIELDINFO column, GuiColumnInfo& info);
bool SetColumnInfo(const GuiWindow& cnr, PFIELDINFO column, const GuiColumnInfo& info);

// The container as a whole.
bool QueryCnrInfo(const GuiWindow& cnr, CNRINFO& info);
bool SetCnrInfo(const GuiWindow& cnr, const CNRINFO& info, ULONG cmaFlags);
GuiString QueryTitle(const GuiWindow& cnr);
// The container keeps its own copy; an empty text removes the title.
bool SetTitle(const GuiWindow& cnr, const GuiString& title);
ULONG QueryRecordCount(const GuiWindow& cnr);

// For CN_REALLOCPSZ: grows *ppszText to cbText + 1 bytes, keeping the
// text. True when a buffer exists afterwards.
bool ReallocEditText(CNREDITDATA* edit);

}  // namespace GuiContainer

#endif
