// The date and time text parser.
#include "services/datetime/GuiDateParser.h"

#include "services/datetime/GuiDateNames.h"
#include "services/datetime/GuiDateTimeInternal.h"

#include <atomic>
#include <cctype>
#include <cstring>
#include <new>
#include <unordered_set>

using namespace guidatetime;

namespace {

// One status for the whole process: a GuiParseDate call on another thread replaces it. The atomic
// only keeps the read and write themselves whole.
std::atomic<LONG> lastParseStatus {A2D_OK};

// Packed dates belong here as well as in kEraRoles, because one number can hold day, month and
// year together.
constexpr LONG kDateOnlyRoles = A2D_ROLE_DAY | A2D_ROLE_MONTH | A2D_ROLE_YEAR | A2D_ROLE_PACKED_DATE;
constexpr LONG kTimeRoles = A2D_ROLE_HOUR | A2D_ROLE_MINUTE | A2D_ROLE_SECOND | A2D_ROLE_PACKED_TIME;
constexpr LONG kEraRoles = A2D_ROLE_YEAR | A2D_ROLE_PACKED_DATE;
// Numbers from here on are no date or time field.
constexpr LONG kLargestNumber = 999999;
// Search nodes per pass: far above what a typed date needs (six tokens of
// six roles each stay below 56,000), so only pathological texts hit it.
constexpr long kSearchBudget = 250000;

// Narrower than IsWhite: a run of white space with a line break in it is not classed as blank, so
// PreviousNonBlank stops there.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The cast matters for characters above 127, since isalpha is undefined for negative values other
// than EOF.
bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// Both texts must hold at least count characters; the callers check the lengths first.
bool SameLetters(const char* a, const char* b, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The fields of one reading, apart from the context so the search can keep
// many.
struct Reading {
    LONG field[A2D_FIELD_COUNT] = {};
    // Keeps a typed 0, such as the minute in 10:00, apart from a field that was not typed.
    bool given[A2D_FIELD_COUNT] = {};

    bool operator==(const Reading& other) const
    {
        for (int i = 0; i < A2D_FIELD_COUNT; ++i) {
            if (given[i] != other.given[i]) return false;
            // Values of fields not given are ignored; KeyHash hashes them as 0 to agree with this.
            if (given[i] && field[i] != other.field[i]) return false;
        }
        return true;
    }
};

int FieldOfRole(LONG role)
{
    switch (role) {
    case A2D_ROLE_SECOND: return A2D_SECOND;
    case A2D_ROLE_MINUTE: return A2D_MINUTE;
    case A2D_ROLE_HOUR: return A2D_HOUR;
    case A2D_ROLE_YEAR: return A2D_YEAR;
    case A2D_ROLE_MONTH: return A2D_MONTH;
    case A2D_ROLE_DAY: return A2D_DAY;
    default: return -1;
    }
}

// Gives the token's value the chosen role; false (and nothing set) when a
// field it would set is already given.
bool ApplyRole(Reading& r, LONG role, LONG value)
{
    // A packed number is three two-digit pairs: 311299 is 31 December 99 as a date, and 143015 is
    // 14:30:15 as a time. With five digits the first pair is short, so 70324 starts with day 7.
    // All three fields must be free before one is set, so a refusal leaves the reading unchanged.
    if (role == A2D_ROLE_PACKED_TIME || role == A2D_ROLE_PACKED_DATE) {
        int first = role == A2D_ROLE_PACKED_TIME ? A2D_HOUR : A2D_DAY;
        int middle = role == A2D_ROLE_PACKED_TIME ? A2D_MINUTE : A2D_MONTH;
        int last = role == A2D_ROLE_PACKED_TIME ? A2D_SECOND : A2D_YEAR;
        if (r.given[first] || r.given[middle] || r.given[last]) return false;
        r.field[first] = value / 10000 % 100;
        r.field[middle] = value / 100 % 100;
        r.field[last] = value % 100;
        r.given[first] = r.given[middle] = r.given[last] = true;
        return true;
    }
    int f = FieldOfRole(role);
    if (f < 0) return true;
    if (r.given[f]) return false;
    r.field[f] = value;
    r.given[f] = true;
    return true;
}

// Completes a reading in steps: missing fields first, then era or century, then the half day,
// since the later steps change what the earlier ones filled in. The value is written even when the
// result is false.
bool Build(const A2dContext& c, const Reading& r, GuiDateTime* value)
{
    LONG f[A2D_FIELD_COUNT];
    for (int i = 0; i < A2D_FIELD_COUNT; ++i) f[i] = r.field[i];
    for (int i : {A2D_SECOND, A2D_MINUTE, A2D_HOUR}) {
        // A missing time field is the current one only with the "now" keyword; otherwise it is 0,
        // so a plain date means midnight.
        if (!r.given[i]) f[i] = c.keyword == A2D_NOW ? c.current[i] : 0;
    }
    if (!r.given[A2D_YEAR]) f[A2D_YEAR] = c.current[A2D_YEAR];
    bool day = r.given[A2D_DAY];
    bool month = r.given[A2D_MONTH];
    if (c.keyword == A2D_NOW || c.keyword == A2D_TODAY) {
        if (!day) f[A2D_DAY] = c.current[A2D_DAY];
        if (!month) f[A2D_MONTH] = c.current[A2D_MONTH];
    } else if (!day && !month) {
        // A year alone means 1 January of that year. With no date field at all, as in "10:30", the
        // current day is taken.
        if (r.given[A2D_YEAR]) {
            f[A2D_DAY] = 1;
            f[A2D_MONTH] = 1;
        } else {
            f[A2D_DAY] = c.current[A2D_DAY];
            f[A2D_MONTH] = c.current[A2D_MONTH];
        }
    } else if (month && !day) {
        // A month without a day means its first day: "March" is 1 March of the current year.
        f[A2D_DAY] = 1;
    } else if (day && !month) {
        f[A2D_MONTH] = c.current[A2D_MONTH];
    }
    // Without an era, a year of 0-99 falls in the current century: in 2024, 99 becomes 99 + 2024 -
    // 24 = 2099. An explicit AD keeps the number as typed, so 50 AD stays year 50.
    if (c.era == A2D_BC) {
        f[A2D_YEAR] = -f[A2D_YEAR];
    } else if (c.era == 0 && f[A2D_YEAR] >= 0 && f[A2D_YEAR] <= 99) {
        f[A2D_YEAR] += c.current[A2D_YEAR] - c.current[A2D_YEAR] % 100;
    }
    // The remainder turns 12 am into 0 and 12 pm into 12, while 3 pm becomes 15.
    if (c.halfDay == A2D_AM) f[A2D_HOUR] %= 12;
    if (c.halfDay == A2D_PM) f[A2D_HOUR] = f[A2D_HOUR] % 12 + 12;

    *value = MakeDate(f[A2D_YEAR], f[A2D_MONTH], f[A2D_DAY]) + MakeTime(f[A2D_HOUR], f[A2D_MINUTE], f[A2D_SECOND], 0);
    // Splitting the value again is the validity check: 30 February or hour 45 cannot come back
    // with the same fields, so such a reading is refused.
    Fields back = Split(*value);
    return back.year == f[A2D_YEAR] && back.month == f[A2D_MONTH] && back.day == f[A2D_DAY]
           && back.hour == f[A2D_HOUR] && back.minute == f[A2D_MINUTE] && back.second == f[A2D_SECOND];
}

// The numeric order of the role bits is the order of preference. The scan starts at the day bit,
// so a role with a higher bit would not be found.
LONG HighestRole(LONG roles)
{
    for (LONG bit = A2D_ROLE_DAY; bit; bit >>= 1) {
        if (roles & bit) return bit;
    }
    return 0;
}

// The next lower role below the current one, or 0 past the lowest.
LONG LowerRole(LONG roles, LONG current)
{
    for (LONG bit = current >> 1; bit; bit >>= 1) {
        if (roles & bit) return bit;
    }
    return 0;
}

// Visits the readings in the order of A2dNextAssignment, depth first, and
// skips what cannot change the outcome: with consistent readings only, a
// prefix that already gives a field twice; and a (depth, fields) pair seen
// before, whose subtree has already failed. The first valid reading found
// is thus the one the plain enumeration finds first.
class ReadingSearch {
public:
    ReadingSearch(A2dContext& context, bool consistentOnly) : c_(context), consistentOnly_(consistentOnly)
    {
        // Tokens without roles, such as blanks, separators and keywords, take no part in the
        // search.
        for (std::size_t i = 0; i < c_.tokens.size(); ++i) {
            if (c_.tokens[i].roles) order_.push_back(i);
        }
    }

    bool Run(GuiDateTime* value)
    {
        // Texts such as "today" have no token with a role, so both passes end here and A2dSolve
        // falls through to its last step.
        if (order_.empty()) return false;
        return Visit(0, Reading(), value);
    }

private:
    struct Key {
        std::size_t depth;
        Reading reading;
        bool operator==(const Key& other) const { return depth == other.depth && reading == other.reading; }
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const
        {
            std::size_t h = k.depth * 0x9E3779B97F4A7C15ull;
            for (int i = 0; i < A2D_FIELD_COUNT; ++i) {
                // The + 1 keeps a given 0 apart from a missing field.
                std::size_t part = k.reading.given[i] ? static_cast<std::size_t>(k.reading.field[i]) + 1 : 0;
                h = (h ^ part) * 0x100000001B3ull;
            }
            return h;
        }
    };

    // Each level settles one token, and a complete set of roles is tested by Build. On success the
    // chosen roles stay in the tokens, where A2dAssign later picks them up.
    bool Visit(std::size_t depth, const Reading& reading, GuiDateTime* value)
    {
        if (++nodes_ > kSearchBudget) return false;
        if (depth == order_.size()) return Build(c_, reading, value);
        A2dToken& token = c_.tokens[order_[depth]];
        for (LONG role = HighestRole(token.roles); role; role = LowerRole(token.roles, role)) {
            // Each role starts from a fresh copy, so a failed attempt leaves nothing behind for
            // the next.
            Reading next = reading;
            // In the second pass a clashing role does not end the branch: ApplyRole has changed
            // nothing, so the search goes on as if this token had no value.
            if (!ApplyRole(next, role, token.value) && consistentOnly_) continue;
            Key key {depth + 1, next};
            if (failed_.count(key)) continue;
            token.chosen = role;
            if (Visit(depth + 1, next, value)) return true;
            // When the budget runs out, the subtree was cut short rather than disproved, so it
            // must not be recorded as failed. The check also unwinds all levels at once.
            if (nodes_ > kSearchBudget) return false;
            try {
                failed_.insert(key);
            } catch (const std::bad_alloc&) {
                // Only a shortcut: the search goes on without it.
            }
        }
        return false;
    }

    A2dContext& c_;
    bool consistentOnly_;
    std::vector<std::size_t> order_;
    std::unordered_set<Key, KeyHash> failed_;
    long nodes_ = 0;
};

Reading ReadingOf(const A2dContext& c)
{
    Reading r;
    for (int i = 0; i < A2D_FIELD_COUNT; ++i) {
        r.field[i] = c.field[i];
        r.given[i] = c.given[i];
    }
    return r;
}

void StoreReading(A2dContext& c, const Reading& r)
{
    for (int i = 0; i < A2D_FIELD_COUNT; ++i) {
        c.field[i] = r.field[i];
        c.given[i] = r.given[i];
    }
}

// The order of calls matters, because LookUp returns the first match.
void AddWord(A2dContext& c, const char* text, LONG code)
{
    try {
        c.words.push_back(A2dWord {text, code});
    } catch (const std::bad_alloc&) {
        // A word that does not fit is simply not understood.
    }
}

// A word may be shortened to its first letters, in either case. On a tie the earliest entry wins:
// "m" is March, and "no" is November rather than Now or Noon. The text must not be empty, as that
// would match the first word; A2dChop yields no empty pieces.
LONG LookUp(const A2dContext& c, const std::string& text)
{
    for (const A2dWord& word : c.words) {
        if (text.size() <= word.text.size() && SameLetters(text.c_str(), word.text.c_str(), text.size())) {
            return word.code;
        }
    }
    return A2D_UNKNOWN;
}

// Each bound drops the fields that cannot reach the value: 24 is no hour, 32 no day, 60 no minute,
// 61 no second. Zero can be no day or month. The flag is only ever set here, so an earlier time
// hint survives.
LONG NumberRoles(LONG value, bool& timeFlag)
{
    if (value >= 10000) {
        // A packed number may be a time; without the flag, A2dClassify would strip that role.
        timeFlag = true;
        return A2D_ROLE_PACKED_TIME | A2D_ROLE_PACKED_DATE;
    }
    if (value >= 61) return A2D_ROLE_YEAR;
    if (value == 60) return A2D_ROLE_YEAR | A2D_ROLE_SECOND;
    if (value >= 32) return A2D_ROLE_YEAR | A2D_ROLE_MINUTE | A2D_ROLE_SECOND;
    if (value >= 24) return A2D_ROLE_DAY | A2D_ROLE_YEAR | A2D_ROLE_MINUTE | A2D_ROLE_SECOND;
    if (value >= 13) return A2D_ROLE_DAY | A2D_ROLE_YEAR | A2D_ROLE_HOUR | A2D_ROLE_MINUTE | A2D_ROLE_SECOND;
    if (value >= 1) {
        return A2D_ROLE_DAY | A2D_ROLE_MONTH | A2D_ROLE_YEAR | A2D_ROLE_HOUR | A2D_ROLE_MINUTE | A2D_ROLE_SECOND;
    }
    return A2D_ROLE_YEAR | A2D_ROLE_HOUR | A2D_ROLE_MINUTE | A2D_ROLE_SECOND;
}

// The nearest earlier token that is not a blank, or -1.
long PreviousNonBlank(const A2dContext& c, long i)
{
    long j = i - 1;
    while (j >= 0 && c.tokens[j].tokenClass == A2D_BLANK) --j;
    return j;
}

// Walks back from am or pm over one directly preceding blank, then over numbers and time
// separators. In "5 10:30 pm" both 30 and 10 lose their date roles, while the blank before 10 ends
// the walk and 5 can still be a day.
void NarrowBeforeHalfDay(A2dContext& c, long i)
{
    int passed = 0;
    for (long j = i - 1; j >= 0; --j, ++passed) {
        A2dToken& t = c.tokens[j];
        if (t.tokenClass == A2D_TIME_SEPARATOR) continue;
        if (t.tokenClass == A2D_NUMBER && (t.roles & kTimeRoles)) {
            t.roles &= kTimeRoles;
            continue;
        }
        if (t.tokenClass == A2D_BLANK && passed == 0) continue;
        break;
    }
}

// Must run once for each separator, from left to right, since the shared index tells which one
// this is. In 14:30:15 the first leaves 14 the hour and 30 the minute, and the second leaves 30
// the minute and 15 the second. Masking can leave no role: in 45:10 the 45 cannot be an hour and
// drops out of the search.
void NarrowAroundTimeSeparator(A2dContext& c, std::size_t i)
{
    int k = c.timeSeparatorIndex++;
    LONG before;
    LONG after;
    if (c.timeSeparators == 1) {
        before = A2D_ROLE_HOUR;
        after = A2D_ROLE_MINUTE;
    } else {
        before = k == 0 ? A2D_ROLE_HOUR : k == 1 ? A2D_ROLE_MINUTE : A2D_ROLE_SECOND;
        after = k == 0 ? A2D_ROLE_MINUTE : A2D_ROLE_SECOND;
    }
    if (i > 0) c.tokens[i - 1].roles &= before;
    if (i + 1 < c.tokens.size()) c.tokens[i + 1].roles &= after;
}

}  // namespace

LONG A2dBuildContext(A2dContext** context)
{
    return A2dBuildContext(context, GuiNow());
}

// On success the caller owns the context and releases it with A2dFreeContext; on failure the
// pointer is null.
LONG A2dBuildContext(A2dContext** context, GuiDateTime now)
{
    *context = nullptr;
    auto* c = new (std::nothrow) A2dContext {};
    if (!c) {
        ReportOutOfMemory("A2dBuildContext");
        return A2D_NO_MEMORY;
    }
    Fields f = Split(now);
    c->now = now;
    c->current[A2D_YEAR] = f.year;
    c->current[A2D_MONTH] = f.month;
    c->current[A2D_DAY] = f.day;
    c->current[A2D_HOUR] = f.hour;
    c->current[A2D_MINUTE] = f.minute;
    c->current[A2D_SECOND] = f.second;
    try {
        c->dateSeparator = kDateSeparator;
        c->timeSeparator = kTimeSeparator;
    } catch (const std::bad_alloc&) {
        // Short strings stay in place; nothing is allocated here.
    }
    // Months go in first, so they win over other words with the same beginning. Their code is the
    // month number itself, which A2dClassify takes over as the token's value.
    for (int month = 1; month <= 12; ++month) AddWord(*c, MonthNameText(month), month);
    AddWord(*c, kDateSeparator, A2D_DATE_SEPARATOR);
    AddWord(*c, kTimeSeparator, A2D_TIME_SEPARATOR);
    AddWord(*c, MeridianNameText(1), A2D_AM);
    AddWord(*c, MeridianNameText(2), A2D_PM);
    for (int suffix = 1; suffix <= 4; ++suffix) AddWord(*c, SuffixNameText(suffix), A2D_SUFFIX);
    AddWord(*c, ".", A2D_NOW);
    AddWord(*c, "Now", A2D_NOW);
    AddWord(*c, "Today", A2D_TODAY);
    AddWord(*c, "Noon", A2D_NOON);
    AddWord(*c, "Midnight", A2D_MIDNIGHT);
    AddWord(*c, EraNameText(1), A2D_BC);
    AddWord(*c, EraNameText(2), A2D_AD);
    *context = c;
    return A2D_OK;
}

LONG A2dFreeContext(A2dContext* context)
{
    delete context;
    return 0;
}

// Pieces are appended to what the context already holds, so a context serves one text. Digits and
// letters are tested before the separators, so "7th" splits into "7" and "th".
LONG A2dChop(A2dContext* c, const char* text)
{
    if (!text) text = "";
    enum Kind { None, Digits, Letters, Separator, Dot, White, Other };
    Kind previous = None;
    const std::size_t dateLength = c->dateSeparator.size();
    const std::size_t timeLength = c->timeSeparator.size();
    try {
        const char* p = text;
        while (*p) {
            const char* start = p;
            Kind kind;
            if (IsDigit(*p)) {
                while (IsDigit(*p)) ++p;
                kind = Digits;
            } else if (IsLetter(*p)) {
                while (IsLetter(*p)) ++p;
                kind = Letters;
            } else if (dateLength && std::strlen(p) >= dateLength && SameLetters(p, c->dateSeparator.c_str(), dateLength)) {
                p += dateLength;
                kind = Separator;
            } else if (timeLength && std::strlen(p) >= timeLength && SameLetters(p, c->timeSeparator.c_str(), timeLength)) {
                p += timeLength;
                kind = Separator;
            } else if (*p == '.') {
                ++p;
                kind = Dot;
            } else if (IsWhite(*p)) {
                while (IsWhite(*p)) ++p;
                kind = White;
            } else {
                ++p;
                // Only the first of a run of other characters counts, and
                // none before the first real token.
                bool keep = previous != None && previous != Other;
                // Set before the skip, so that a run of such characters at the start is dropped
                // whole: after the first, previous is no longer None but Other.
                previous = Other;
                if (!keep) continue;
                kind = Other;
            }
            c->texts.emplace_back(start, static_cast<std::size_t>(p - start));
            previous = kind;
        }
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory("A2dChop");
        return A2D_NO_MEMORY;
    }
    return A2D_OK;
}

// Works in two passes: the first classes each piece and counts separators, the second narrows
// roles by neighbouring tokens. They cannot be merged, because the meaning of the first separator
// depends on how many follow.
LONG A2dClassify(A2dContext* c)
{
    try {
        c->tokens.assign(c->texts.size(), A2dToken {A2D_UNKNOWN, 0, 0, 0});
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory("A2dClassify");
        return A2D_NO_MEMORY;
    }
    bool timeFlag = false;
    int counted = 0;
    for (std::size_t i = 0; i < c->texts.size(); ++i) {
        const std::string& text = c->texts[i];
        A2dToken& t = c->tokens[i];
        if (IsDigit(text[0])) {
            LONG value = 0;
            // Growth stops once the limit is passed, so a long run of digits cannot overflow. Such
            // a number keeps the unknown class and has no roles.
            for (char digit : text) value = value > kLargestNumber ? value : value * 10 + (digit - '0');
            if (value > kLargestNumber) continue;
            t.tokenClass = A2D_NUMBER;
            t.value = value;
            t.roles = NumberRoles(value, timeFlag);
            ++counted;
            continue;
        }
        bool blanks = true;
        for (char ch : text) blanks = blanks && IsBlank(ch);
        if (blanks) {
            t.tokenClass = A2D_BLANK;
            continue;
        }
        t.tokenClass = LookUp(*c, text);
        if (t.tokenClass >= 1 && t.tokenClass <= 12) {
            t.value = t.tokenClass;
            t.roles = A2D_ROLE_MONTH;
            ++counted;
        } else if (t.tokenClass == A2D_DATE_SEPARATOR) {
            ++c->dateSeparators;
        } else if (t.tokenClass == A2D_TIME_SEPARATOR) {
            ++c->timeSeparators;
            timeFlag = true;
        } else if (t.tokenClass == A2D_AM || t.tokenClass == A2D_PM) {
            timeFlag = true;
        } else if (t.tokenClass == A2D_NOON || t.tokenClass == A2D_MIDNIGHT) {
            // Both words act as a typed hour, 12 or 0, and count as a hint that the text holds a
            // time.
            t.value = t.tokenClass == A2D_NOON ? 12 : 0;
            t.roles = A2D_ROLE_HOUR;
            ++counted;
            timeFlag = true;
        } else if (t.tokenClass == A2D_NOW || t.tokenClass == A2D_TODAY) {
            c->keyword = t.tokenClass;
        }
    }
    // Up to three values with no hint of a time are read as a date only, so "7 3 24" cannot become
    // a time. A fourth value needs a time field, so the roles then stay open.
    if (!timeFlag && counted <= 3) {
        for (A2dToken& t : c->tokens) t.roles &= kDateOnlyRoles;
    }

    for (std::size_t i = 0; i < c->tokens.size(); ++i) {
        LONG cls = c->tokens[i].tokenClass;
        auto index = static_cast<long>(i);
        if (cls == A2D_AM || cls == A2D_PM) {
            c->halfDay = cls;
            NarrowBeforeHalfDay(*c, index);
        } else if (cls == A2D_BC || cls == A2D_AD) {
            c->era = cls;
            long j = PreviousNonBlank(*c, index);
            // In "15 BC" this stops 15 from being taken as a day. A number that cannot be a year
            // is left alone, since masking would strip all its roles.
            if (j >= 0 && c->tokens[j].tokenClass == A2D_NUMBER && (c->tokens[j].roles & kEraRoles)) {
                c->tokens[j].roles &= kEraRoles;
            }
        } else if (cls == A2D_SUFFIX) {
            long j = PreviousNonBlank(*c, index);
            // The number in "7th" can only be a day; in "45th" there is no day role to keep, so
            // the suffix has no effect.
            if (j >= 0 && c->tokens[j].tokenClass == A2D_NUMBER && (c->tokens[j].roles & A2D_ROLE_DAY)) {
                c->tokens[j].roles = A2D_ROLE_DAY;
            }
        } else if (cls == A2D_DATE_SEPARATOR) {
            // A single separator joins month and year, so in "12/99" the 12 is the month and Build
            // supplies day 1. With more separators the day is allowed too. Packed roles are ruled
            // out in both cases.
            LONG mask = c->dateSeparators == 1 ? (A2D_ROLE_MONTH | A2D_ROLE_YEAR)
                                               : (A2D_ROLE_DAY | A2D_ROLE_MONTH | A2D_ROLE_YEAR);
            if (i > 0) c->tokens[i - 1].roles &= mask;
            if (i + 1 < c->tokens.size()) c->tokens[i + 1].roles &= mask;
        } else if (cls == A2D_TIME_SEPARATOR) {
            NarrowAroundTimeSeparator(*c, i);
        }
    }
    return A2D_OK;
}

// Needed before the first A2dNextAssignment: a zero choice marks a token not yet set, and the wrap
// count ends the enumeration.
void A2dClearAssignment(A2dContext* c)
{
    for (A2dToken& t : c->tokens) t.chosen = 0;
    c->firstTokenWraps = 0;
}

// Turns the tokens like an odometer, the last one fastest. Two tokens with two roles each give
// four readings; the fifth call wraps the first token a second time and returns false.
bool A2dNextAssignment(A2dContext* c)
{
    std::vector<A2dToken*> wheel;
    for (A2dToken& t : c->tokens) {
        if (t.roles) wheel.push_back(&t);
    }
    if (wheel.empty() || c->firstTokenWraps >= 2) return false;
    // From the cleared state every wheel wraps once into its highest role:
    // that is the first reading, and the first wheel's first wrap.
    for (std::size_t k = wheel.size(); k-- > 0;) {
        A2dToken& t = *wheel[k];
        LONG lower = t.chosen ? LowerRole(t.roles, t.chosen) : 0;
        if (lower) {
            t.chosen = lower;
            return true;
        }
        t.chosen = HighestRole(t.roles);
        if (k == 0 && ++c->firstTokenWraps >= 2) return false;
    }
    return true;
}

// Replays the chosen roles from left to right. On a clash the earlier token keeps the field and
// the later one is ignored, which the result reports as false.
bool A2dAssign(A2dContext* c)
{
    Reading r;
    bool consistent = true;
    for (const A2dToken& t : c->tokens) {
        if (t.roles && t.chosen && !ApplyRole(r, t.chosen, t.value)) consistent = false;
    }
    StoreReading(*c, r);
    return consistent;
}

bool A2dBuildValue(A2dContext* c, GuiDateTime* value)
{
    return Build(*c, ReadingOf(*c), value);
}

// Tries readings without clashes first, and only then those where a field is given twice, reported
// as A2D_PARTIAL. Chopping or classing that runs out of memory ends the call before value is
// written.
LONG A2dSolve(A2dContext* c, const char* text, GuiDateTime* value)
{
    LONG status = A2dChop(c, text);
    if (status == A2D_OK) status = A2dClassify(c);
    if (status != A2D_OK) return status;

    for (bool consistentOnly : {true, false}) {
        A2dClearAssignment(c);
        // Each pass needs its own search: failures found under one rule do not hold under the
        // other, and the node budget starts afresh.
        ReadingSearch search(*c, consistentOnly);
        if (search.Run(value)) {
            // The search kept its fields in its own readings, so the winning roles are applied
            // again to fill the context.
            A2dAssign(c);
            return consistentOnly ? A2D_OK : A2D_PARTIAL;
        }
    }
    // Nothing makes a real date: take the first reading as it is.
    A2dClearAssignment(c);
    // With no roles this returns false and no field is given, so the build step uses the keyword
    // and the current date: "today" and an empty text both give today at midnight.
    A2dNextAssignment(c);
    A2dAssign(c);
    A2dBuildValue(c, value);
    return A2D_OK;
}

LONG A2dParse(const char* text, GuiDateTime* value, char* message, LONG messageLength)
{
    return A2dParse(text, value, message, messageLength, GuiNow());
}

LONG A2dParse(const char* text, GuiDateTime* value, char* message, LONG messageLength, GuiDateTime now)
{
    *value = 0.0;
    // The message is only emptied; the outcome is told by the returned status alone.
    if (message && messageLength > 0) message[0] = '\0';
    A2dContext* context = nullptr;
    LONG status = A2dBuildContext(&context, now);
    if (status != A2D_OK) return status;
    status = A2dSolve(context, text ? text : "", value);
    A2dFreeContext(context);
    return status;
}

// A memory failure gives 0.0, which GuiParseStatus tells apart from a parsed value.
GuiDateTime GuiParseDate(const GuiString& text)
{
    GuiDateTime value = 0.0;
    LONG status = A2dParse(text.text(), &value, nullptr, 0);
    lastParseStatus.store(status, std::memory_order_relaxed);
    return value;
}

LONG GuiParseStatus()
{
    return lastParseStatus.load(std::memory_order_relaxed);
}
