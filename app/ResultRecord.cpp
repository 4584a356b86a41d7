/*
 * Turns found files into records of the results container, reads and changes their name and path,
 * and empties the list. Fields are reached through the column pointers in
 * AppSettings.ResultColumns, so appFetchResultColumns has to run on the bound container before
 * records are filled or read. The container is looked up again for each use and comes back unbound
 * while the page has no window. The found count lives in AppSettings beside the list: clearing
 * sets it to zero, and the title is written from it.
 */
#include "app/ResultRecord.h"

#include "app/AppSettings.h"
#include "app/ResultsPage.h"
#include "app/ResultsSort.h"
#include "gui/controls/GuiContainer.h"
#include "gui/core/GuiErrors.h"
#include "gui/core/GuiMessages.h"

namespace {

// The largest value an unsigned 32-bit size can hold, 4294967295.
constexpr ULONG PlatformSizeCap = 0xFFFFFFFFu;

PFIELDINFO column(int index) { return static_cast<PFIELDINFO>(AppSettings.ResultColumns[index]); }

CDATE dateOf(const WalkFound& m) {
    CDATE date{};
    date.day = (UCHAR)m.day;
    date.month = (UCHAR)m.month;
    date.year = (USHORT)m.year;
    return date;
}

CTIME timeOf(const WalkFound& m) {
    CTIME time{};
    time.hours = (UCHAR)m.hours;
    time.minutes = (UCHAR)m.minutes;
    time.seconds = (UCHAR)m.seconds;
    return time;
}

}  // namespace

GuiWindow appResultsContainer() {
    GuiWindow cnr;
    if (AppSettings.ResultsPage.hwnd) cnr.bindChild(AppSettings.ResultsPage, ResultsContainerId, "Container");
    return cnr;
}

PFIELDINFO appResultColumn(ResultColumn which) { return column(which); }

// Marks a size exactly at the cap with a plus: 4294967295 becomes "4294967295+" and returns 11,
// while 4294967296 stays plain. The buffer must have room for the digits, a plus and the NUL; the
// callers here pass 24 characters.
int appSizeDigits(char* out, int64_t size) {
    int length = appDecimalText(out, size);
    if (size == (int64_t)PlatformSizeCap) {
        out[length++] = '+';
        out[length] = '\0';
    }
    return length;
}

GuiString appSizeText(int64_t size) {
    char text[24];
    appSizeDigits(text, size);
    return GuiString(text);
}

GuiString appResultName(PRECORDCORE record) {
    return GuiContainer::QueryString(appResultsContainer(), record, column(ResultColName));
}

GuiString appResultFullPath(PRECORDCORE record) {
    return GuiContainer::QueryString(appResultsContainer(), record, column(ResultColFullPath));
}

bool appSetResultName(PRECORDCORE record, const GuiString& name) {
    return GuiContainer::SetString(appResultsContainer(), record, column(ResultColName), name);
}

bool appSetResultFullPath(PRECORDCORE record, const GuiString& path) {
    return GuiContainer::SetString(appResultsContainer(), record, column(ResultColFullPath), path);
}

// Fills the array in the container's own column order, so the ResultColumn values must follow that
// order. When the columns run out, or the container is unbound, the remaining entries become null
// instead of keeping old pointers.
void appFetchResultColumns() {
    GuiWindow cnr = appResultsContainer();
    PFIELDINFO next = cnr.isBound() ? GuiContainer::QueryColumn(cnr, nullptr, CMA_FIRST) : nullptr;
    for (int i = 0; i < ResultColumnCount; ++i) {
        AppSettings.ResultColumns[i] = next;
        next = next ? GuiContainer::QueryColumn(cnr, next, CMA_NEXT) : nullptr;
    }
}

// Allocates a record, fills its fields and only then inserts it at the end, so the row is complete
// when it is listed. True means the insertion succeeded; FoundCount and the title are left to the
// caller.
bool appAddResultRecordTo(const GuiWindow& cnr, const WalkFound& found) {
    if (!cnr.isBound()) return false;
    PRECORDCORE record = GuiContainer::AllocRecords(cnr, 1);
    if (!record) return false;
    GuiContainer::SetRecordFlags(cnr, record, 0);
    GuiContainer::SetString(cnr, record, column(ResultColName), found.name);
    GuiContainer::SetDate(cnr, record, column(ResultColDate), dateOf(found));
    GuiContainer::SetTime(cnr, record, column(ResultColTime), timeOf(found));
    GuiContainer::SetString(cnr, record, column(ResultColAttributes), found.attributes);
    GuiContainer::SetString(cnr, record, column(ResultColEaSize), found.eaSize);
    // The page turns the Size column into text; the number form stays
    // right for any container still set up as the template has it.
    char size[24];
    appSizeDigits(size, found.size);
    // The number form has 32 bits, so larger sizes are held at the cap: 5000000000 goes in as
    // 4294967295, where a bare cast would give 705032704.
    if (!GuiContainer::SetString(cnr, record, column(ResultColSize), size))
        GuiContainer::SetULong(cnr, record, column(ResultColSize),
                               found.size > (int64_t)PlatformSizeCap ? PlatformSizeCap : (ULONG)found.size);
    GuiContainer::SetString(cnr, record, column(ResultColFullPath), found.fullPath);
    return GuiContainer::InsertRecords(cnr, record, guiRecordOrder(CMA_END), nullptr, CMA_TOP, 1, false) != 0;
}

bool appAddResultRecord(const WalkMatch& match) {
    return appAddResultRecordTo(appResultsContainer(), appFoundOf(match));
}

// The selection work is stopped before the records go, and they are taken off the list before
// their memory is freed. The counts and the sort are reset even when there is no container.
void appClearResults() {
    appStopResultsSelection();
    GuiWindow cnr = appResultsContainer();
    if (cnr.isBound()) {
        GuiContainer::RemoveRecords(cnr, nullptr, 0, true);
        GuiContainer::FreeRecords(cnr, nullptr, 0);
    }
    AppSettings.AllocatedCount = 0;
    AppSettings.FoundCount = 0;
    appResetResultsSort();
}

// FoundCount must be up to date before the call: 12 gives "12", two spaces and the suffix. Pass
// true when the texts of the listed records need redrawing as well.
void appSetResultsTitle(bool invalidateAll) {
    GuiWindow cnr = appResultsContainer();
    if (!cnr.isBound()) return;
    GuiContainer::SetTitle(cnr, GuiString::fromInt(AppSettings.FoundCount) + "  " + loadString(StrResultsTitleSuffix, 0));
    if (invalidateAll) GuiContainer::InvalidateRecords(cnr, nullptr, 0, CMA_TEXTCHANGED);
}

void appEnableResultsControls(bool enable) {
    static const ULONG buttons[] = {3049, 3050, 3031, 3051};
    if (!AppSettings.ResultsPage.hwnd) return;
    GuiWindow control;
    if (control.bindChild(AppSettings.ResultsPage, ResultsContainerId, "Container"))
        control.setInt(GuiPropEnabled, enable ? 1 : 0);
    // 3049 and 3050 are Edit and Run. Each button is bound separately, so one that cannot be found
    // does not keep the others from being set.
    for (ULONG id : buttons)
        if (control.bindChild(AppSettings.ResultsPage, id, "Push Button")) control.setInt(GuiPropEnabled, enable ? 1 : 0);
}
