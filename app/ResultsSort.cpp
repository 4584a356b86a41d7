#include "app/ResultsSort.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/AppSettings.h"
#include "app/ResultsPage.h"
#include "gui/controls/GuiContainer.h"

namespace {

constexpr ULONG SortMarks = CFA_SORTASCENDING | CFA_SORTDESCENDING;

// What the list shows now, and what the user chose last (kept across
// searches and runs, so that the same title resumes its direction).
ResultsSortChoice current;
ResultsSortChoice chosen;

// Marks a record whose icon position carries its rank during a sort.
constexpr LONG RankTag = 0x7C5A1E00;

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

// The keyed sort: each record's key is built once, the keys are sorted
// here, and the container's own stable sort then compares one rank a
// record. Equal keys share a rank, so the container keeps their order
// from before, which makes a second sort use the first as tie-breaker.

// One record's key: `head` holds a number, a moment, or eight folded
// bytes of a text from the depth being compared.
struct Keyed {
    uint64_t head;
    size_t text;            // the folded text in the arena
    uint32_t length : 31;
    uint32_t special : 1;   // a text with small letters, or digits too many for head
    uint32_t slot;          // place in the record list
};

struct KeyedSort {
    std::vector<PRECORDCORE> records;
    PFIELDINFO column = nullptr;
    std::vector<Keyed> keys;
    std::string arena;
    std::vector<uint32_t> rank;  // by slot
    uint32_t nextRank = 0;

    const char* rawText(const Keyed& k) const {
        const char* s = GuiContainer::PeekString(records[k.slot], column);
        return s ? s : "";
    }

    void addText(const char* text, uint32_t slot) {
        if (!text) text = "";
        size_t n = strlen(text);
        Keyed k{0, arena.size(), (uint32_t)n, 0, slot};
        arena.append(text, n);
        char* folded = &arena[k.text];
        for (size_t i = 0; i < n; ++i)
            if (folded[i] >= 'a' && folded[i] <= 'z') {
                k.special = 1;
                folded[i] = (char)(folded[i] - 32);
            }
        keys.push_back(k);
    }

    // Records lie anywhere in memory: reading them in turn, fetch the
    // records and their texts some places ahead.
    void fetchAhead(size_t i) const {
        if (i + 16 < records.size()) __builtin_prefetch(records[i + 16]);
        if (i + 8 < records.size() && column && (column->flData & CFA_STRING))
            if (const char* s = GuiContainer::PeekString(records[i + 8], column)) __builtin_prefetch(s);
    }

    uint64_t headAt(const Keyed& k, size_t depth) const {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(arena.data() + k.text);
        uint64_t h = 0;
        for (size_t i = depth; i < depth + 8; ++i) h = h << 8 | (i < k.length ? p[i] : 0);
        return h;
    }

    // Gives keys[begin, end), sorted, their ranks: neighbours that are
    // `same` share one.
    template <typename Same>
    void rankSorted(size_t begin, size_t end, Same same) {
        for (size_t i = begin; i < end; ++i) {
            if (i > begin && !same(keys[i - 1], keys[i])) ++nextRank;
            rank[keys[i].slot] = nextRank;
        }
        ++nextRank;
    }

    // Texts that fold to the same bytes: the bytes as they are decide,
    // and only texts with small letters differ from their folded form.
    void rankFoldedEqual(size_t begin, size_t end) {
        auto less = [&](const Keyed& a, const Keyed& b) {
            return (a.special || b.special) && strcmp(rawText(a), rawText(b)) < 0;
        };
        std::sort(keys.begin() + begin, keys.begin() + end, less);
        rankSorted(begin, end, [&](const Keyed& a, const Keyed& b) { return !less(a, b); });
    }

    // Eight folded bytes a pass; only runs that agree so far go on to the
    // next eight, so a long shared folder costs a few passes, not a
    // comparison of it per pair.
    void rankTexts(size_t begin, size_t end, size_t depth) {
        for (size_t i = begin; i < end; ++i) {
            // Past the first pass the keys are in another order than their
            // texts: fetch the bytes a few keys ahead.
            if (i + 8 < end) __builtin_prefetch(arena.data() + keys[i + 8].text + depth);
            keys[i].head = headAt(keys[i], depth);
        }
        std::sort(keys.begin() + begin, keys.begin() + end,
                  [](const Keyed& a, const Keyed& b) { return a.head < b.head; });
        for (size_t i = begin; i < end;) {
            size_t j = i + 1;
            bool longer = keys[i].length > depth + 8;
            for (; j < end && keys[j].head == keys[i].head; ++j) longer = longer || keys[j].length > depth + 8;
            if (j - i == 1) rank[keys[i].slot] = nextRank++;
            else if (longer) rankTexts(i, j, depth + 8);
            else rankFoldedEqual(i, j);
            i = j;
        }
    }

    // Every text shares its first `depth` folded bytes with the others.
    size_t sharedPrefix(size_t begin, size_t end) const {
        if (begin == end) return 0;
        const char* first = arena.data() + keys[begin].text;
        size_t shared = keys[begin].length;
        for (size_t i = begin + 1; i < end && shared; ++i) {
            const char* p = arena.data() + keys[i].text;
            size_t n = std::min<size_t>(shared, keys[i].length), k = 0;
            while (k < n && p[k] == first[k]) ++k;
            shared = k;
        }
        return shared;
    }

    void rankTextSection(size_t begin, size_t end, bool descending) {
        uint32_t first = nextRank;
        rankTexts(begin, end, sharedPrefix(begin, end));
        if (descending) reverse(begin, end, first);
    }

    // Descending keeps ties in their order, so it reverses the ranks of
    // a section, not the records.
    void reverse(size_t begin, size_t end, uint32_t first) {
        uint32_t last = nextRank - 1;
        for (size_t i = begin; i < end; ++i) rank[keys[i].slot] = first + (last - rank[keys[i].slot]);
    }

    void rankMoments(const PFIELDINFO* columns, bool descending) {
        for (uint32_t i = 0; i < records.size(); ++i) {
            fetchAhead(i);
            keys.push_back(Keyed{momentOf(records[i], columns), 0, 0, 0, i});
        }
        std::sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) { return a.head < b.head; });
        rankSorted(0, keys.size(), [](const Keyed& a, const Keyed& b) { return a.head == b.head; });
        if (descending) reverse(0, keys.size(), 0);
    }

    // Numbers first in either direction, then the cells without one
    // ("N/A") by their text.
    void rankNumbers(bool descending) {
        std::vector<uint32_t> missing;
        for (uint32_t i = 0; i < records.size(); ++i) {
            fetchAhead(i);
            ULONG value;
            if (GuiContainer::PeekULong(records[i], column, value)) {
                keys.push_back(Keyed{value, 0, 0, 0, i});
                continue;
            }
            const char* text = GuiContainer::PeekString(records[i], column);
            if (!isNumber(text)) {
                missing.push_back(i);
                continue;
            }
            keys.push_back(numberKey(text, i));
        }
        auto less = [&](const Keyed& a, const Keyed& b) {
            if (a.head != b.head) return a.head < b.head;
            return a.special && b.special && compareNumberTexts(rawText(a), rawText(b)) < 0;
        };
        std::sort(keys.begin(), keys.end(), less);
        size_t numbers = keys.size();
        rankSorted(0, numbers, [&](const Keyed& a, const Keyed& b) { return !less(a, b); });
        if (descending) reverse(0, numbers, 0);
        for (uint32_t i : missing) addText(GuiContainer::PeekString(records[i], column), i);
        rankTextSection(numbers, keys.size(), descending);
    }

    // A size text as a number, twice over so that the lower bound
    // "4294967295+" comes after the same digits; longer than any size
    // the list shows, it is compared as text.
    static Keyed numberKey(const char* text, uint32_t slot) {
        while (*text == '0' && isDigit(text[1])) ++text;
        size_t digits = 0;
        uint64_t value = 0;
        for (; isDigit(text[digits]); ++digits)
            if (digits < 18) value = value * 10 + (uint64_t)(text[digits] - '0');
        if (digits > 18) return Keyed{UINT64_MAX, 0, 0, 1, slot};
        return Keyed{value << 1 | (text[digits] == '+' ? 1u : 0u), 0, 0, 0, slot};
    }
};

SHORT EXPENTRY compareRanks(PRECORDCORE a, PRECORDCORE b, PVOID) {
    // Records that came in after the keys were built go last, in order.
    auto rankOf = [](PRECORDCORE r) { return r->ptlIcon.y == RankTag ? (ULONG)r->ptlIcon.x : ULONG(-1); };
    ULONG x = rankOf(a), y = rankOf(b);
    return (SHORT)(x < y ? -1 : (x > y ? 1 : 0));
}

// The list is in details view, where a record's icon position means
// nothing: the sort lends it to carry the rank, so that the container's
// comparisons read one word next to the record's flags and no text.
bool applyRanks(const GuiWindow& cnr, const KeyedSort& sorted) {
    const std::vector<PRECORDCORE>& records = sorted.records;
    bool inOrder = true;
    for (size_t i = 1; i < records.size() && inOrder; ++i) inOrder = sorted.rank[i - 1] <= sorted.rank[i];
    if (inOrder) return true;
    std::vector<POINTL> kept(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        kept[i] = records[i]->ptlIcon;
        records[i]->ptlIcon = POINTL{(LONG)sorted.rank[i], RankTag};
    }
    bool done = GuiContainer::Sort(cnr, compareRanks, nullptr);
    for (size_t i = 0; i < records.size(); ++i) records[i]->ptlIcon = kept[i];
    return done;
}

bool sortByKeys(const GuiWindow& cnr, PFIELDINFO const* columns, ResultColumn column, bool descending) {
    KeyedSort sort;
    sort.column = columns[column];
    for (PRECORDCORE r = GuiContainer::QueryRecord(cnr, nullptr, CMA_FIRST); r;
         r = GuiContainer::QueryRecord(cnr, r, CMA_NEXT))
        sort.records.push_back(r);
    if (sort.records.size() > (size_t)INT32_MAX) return false;  // ranks are LONGs
    sort.rank.assign(sort.records.size(), 0);
    sort.keys.reserve(sort.records.size());
    sort.arena.reserve(sort.records.size() * 64);  // address space only, until used
    switch (column) {
        case ResultColDate:
        case ResultColTime: sort.rankMoments(columns, descending); break;
        case ResultColEaSize:
        case ResultColSize: sort.rankNumbers(descending); break;
        default:
            for (uint32_t i = 0; i < sort.records.size(); ++i) {
                sort.fetchAhead(i);
                sort.addText(GuiContainer::PeekString(sort.records[i], sort.column), i);
            }
            sort.rankTextSection(0, sort.keys.size(), descending);
    }
    return applyRanks(cnr, sort);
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
    if (!sortByKeys(cnr, columns, column, descending)) return false;
    markColumn(cnr, columns, column, descending);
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
