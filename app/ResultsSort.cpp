#include "app/ResultsSort.h"

#include <string.h>

#include "app/AppSettings.h"
#include "app/ResultsPage.h"
#include "gui/controls/GuiContainer.h"

namespace {

constexpr ULONG SortMarks = CFA_SORTASCENDING | CFA_SORTDESCENDING;

// What the list shows now, and what the user chose last (kept across
// searches and runs, so that the same title resumes its direction).
ResultsSortChoice current;
ResultsSortChoice chosen;

struct SortOrder {
    ResultColumn column;
    bool descending;
    PFIELDINFO columns[ResultColumnCount];
};

inline unsigned char fold(unsigned char c) { return (c >= 'a' && c <= 'z') ? (unsigned char)(c - 32) : c; }

// The rule directory listings follow: case-blind, then bytes.
int compareNames(const char* a, const char* b) {
    if (!a) a = "";
    if (!b) b = "";
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    int bytes = 0;
    for (;; ++x, ++y) {
        if (*x == *y) {
            if (!*x) return bytes;
            continue;
        }
        unsigned char fx = fold(*x), fy = fold(*y);
        if (fx != fy) return fx < fy ? -1 : 1;
        if (!bytes) bytes = *x < *y ? -1 : 1;
    }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A size text is a number when it starts with a digit; "4294967295+"
// (a lower bound) sorts after the same digits without the plus.
bool isNumber(const char* text) { return text && isDigit(*text); }

int compareNumberTexts(const char* a, const char* b) {
    while (*a == '0' && isDigit(a[1])) ++a;
    while (*b == '0' && isDigit(b[1])) ++b;
    size_t la = 0, lb = 0;
    while (isDigit(a[la])) ++la;
    while (isDigit(b[lb])) ++lb;
    if (la != lb) return la < lb ? -1 : 1;
    int c = memcmp(a, b, la);
    if (c) return c < 0 ? -1 : 1;
    bool pa = a[la] == '+', pb = b[lb] == '+';
    return pa == pb ? 0 : (pa ? 1 : -1);
}

bool isNumeric(ResultColumn column) { return column == ResultColEaSize || column == ResultColSize; }

// A numeric cell without a number ("N/A"); these stay last either way.
bool missingNumber(PRECORDCORE r, PFIELDINFO column) {
    ULONG value;
    if (GuiContainer::PeekULong(r, column, value)) return false;
    return !isNumber(GuiContainer::PeekString(r, column));
}

int compareNumbers(PRECORDCORE a, PRECORDCORE b, PFIELDINFO column) {
    ULONG x, y;
    if (GuiContainer::PeekULong(a, column, x) && GuiContainer::PeekULong(b, column, y))
        return x == y ? 0 : (x < y ? -1 : 1);
    const char* s = GuiContainer::PeekString(a, column);
    const char* t = GuiContainer::PeekString(b, column);
    bool ns = isNumber(s), nt = isNumber(t);
    if (ns && nt) return compareNumberTexts(s, t);
    if (ns != nt) return ns ? -1 : 1;
    return compareNames(s, t);
}

uint64_t momentOf(PRECORDCORE r, PFIELDINFO const* columns) {
    CDATE d{};
    CTIME t{};
    GuiContainer::PeekDate(r, columns[ResultColDate], d);
    GuiContainer::PeekTime(r, columns[ResultColTime], t);
    return (uint64_t)d.year << 40 | (uint64_t)d.month << 32 | (uint64_t)d.day << 24 | (uint64_t)t.hours << 16 |
           (uint64_t)t.minutes << 8 | t.seconds;
}

SHORT EXPENTRY compareForSort(PRECORDCORE a, PRECORDCORE b, PVOID user) {
    const SortOrder& order = *static_cast<const SortOrder*>(user);
    if (order.descending && isNumeric(order.column)) {
        bool ma = missingNumber(a, order.columns[order.column]), mb = missingNumber(b, order.columns[order.column]);
        if (ma != mb) return ma ? 1 : -1;
    }
    int c = appCompareResults(a, b, order.column, order.columns);
    return (SHORT)(order.descending ? -c : c);
}

bool fetchColumns(PFIELDINFO* out) {
    if (!AppSettings.ResultColumns[0]) appFetchResultColumns();
    for (int i = 0; i < ResultColumnCount; ++i) {
        out[i] = static_cast<PFIELDINFO>(AppSettings.ResultColumns[i]);
        if (!out[i]) return false;
    }
    return true;
}

// Only the sorted column's title carries a mark.
void markColumn(const GuiWindow& cnr, PFIELDINFO const* columns, int sorted, bool descending) {
    bool changed = false;
    for (int i = 0; i < ResultColumnCount; ++i) {
        ULONG want = i == sorted ? (descending ? CFA_SORTDESCENDING : CFA_SORTASCENDING) : 0;
        if ((columns[i]->flTitle & SortMarks) == want) continue;
        GuiColumnInfo info;
        if (!GuiContainer::QueryColumnInfo(cnr, columns[i], info)) continue;
        info.titleFlags = (info.titleFlags & ~SortMarks) | want;
        GuiContainer::SetColumnInfo(cnr, columns[i], info);
        changed = true;
    }
    if (changed) GuiContainer::InvalidateColumns(cnr);
}

}  // namespace

int appCompareResults(PRECORDCORE a, PRECORDCORE b, ResultColumn column, PFIELDINFO const* columns) {
    switch (column) {
        case ResultColDate:
        case ResultColTime: {
            uint64_t x = momentOf(a, columns), y = momentOf(b, columns);
            return x == y ? 0 : (x < y ? -1 : 1);
        }
        case ResultColEaSize:
        case ResultColSize:
            return compareNumbers(a, b, columns[column]);
        default:
            return compareNames(GuiContainer::PeekString(a, columns[column]), GuiContainer::PeekString(b, columns[column]));
    }
}

bool appSortContainer(const GuiWindow& cnr, PFIELDINFO const* columns, ResultColumn column, bool descending) {
    if (column < 0 || column >= ResultColumnCount || !cnr.isBound()) return false;
    SortOrder order{column, descending, {}};
    for (int i = 0; i < ResultColumnCount; ++i) order.columns[i] = columns[i];
    if (!GuiContainer::Sort(cnr, compareForSort, &order)) return false;
    markColumn(cnr, order.columns, column, descending);
    return true;
}

bool appSortResults(ResultColumn column, bool descending) {
    PFIELDINFO columns[ResultColumnCount];
    if (!fetchColumns(columns) || !appSortContainer(appResultsContainer(), columns, column, descending)) return false;
    current = ResultsSortChoice{column, descending};
    chosen = current;
    return true;
}

void appResultsTitleClicked(PFIELDINFO column) {
    PFIELDINFO columns[ResultColumnCount];
    if (!column || !fetchColumns(columns)) return;
    for (int i = 0; i < ResultColumnCount; ++i) {
        if (columns[i] != column) continue;
        bool descending = false;
        if (current.column == i) descending = !current.descending;
        else if (current.column == ResultsWalkOrder && chosen.column == i) descending = chosen.descending;
        appSortResults(static_cast<ResultColumn>(i), descending);
        return;
    }
}

void appResetResultsSort() {
    current = ResultsSortChoice{};
    PFIELDINFO columns[ResultColumnCount];
    GuiWindow cnr = appResultsContainer();
    if (cnr.isBound() && fetchColumns(columns)) markColumn(cnr, columns, ResultsWalkOrder, false);
}

ResultsSortChoice appResultsSortChoice() { return current; }

SHORT appResultsSortStored() {
    if (chosen.column == ResultsWalkOrder) return 0;
    SHORT value = (SHORT)(chosen.column + 1);
    return chosen.descending ? (SHORT)-value : value;
}

void appSetResultsSortStored(SHORT stored) {
    int column = (stored < 0 ? -stored : stored) - 1;
    if (column < 0 || column >= ResultColumnCount) {
        chosen = ResultsSortChoice{};
        return;
    }
    chosen = ResultsSortChoice{column, stored < 0};
}
