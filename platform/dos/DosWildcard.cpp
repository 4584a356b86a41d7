// OS/2 wildcard matching, without regard to case. "?" may stand for no
// character at the end of a name or before its dot, and a "." in the
// pattern matches the end of a name, so "*.*" matches every name and
// "README.*" matches README.
#include "dos/DosInternal.h"
#include "win/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace pm::dosfile {

namespace {

inline unsigned char fold(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }

// Upper case of the letters with a simple one-to-one pair: Latin-1, Latin
// Extended-A, Greek and Cyrillic; everything else stands for itself.
uint32_t foldCharacter(uint32_t c)
{
    if (c < 0x80)
        return fold(static_cast<unsigned char>(c));
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 0x20;
    if (c == 0xFF)
        return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x178 || c == 0x17F)
            return c;
        bool oddIsUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        return oddIsUpper ? ((c & 1) ? c : c - 1) : (c & ~1u);
    }
    if (c == 0x3C2)
        return 0x3A3;  // final sigma
    if ((c >= 0x3B1 && c <= 0x3C9) || (c >= 0x430 && c <= 0x44F))
        return c - 0x20;
    if (c >= 0x450 && c <= 0x45F)
        return c - 0x50;
    return c;
}

// A byte that starts no UTF-8 character is a character of its own, equal
// only to itself.
constexpr uint32_t kStrayByte = 0x110000;

// The characters of s, folded, into out (room for s.size()); their count.
size_t foldedCharacters(std::string_view s, uint32_t* out)
{
    size_t count = 0;
    for (size_t at = 0; at < s.size();) {
        size_t length;
        uint32_t c = decodeUtf8At(s, at, length);
        if (length == 0) {
            c = kStrayByte + static_cast<unsigned char>(s[at]);
            length = 1;
        }
        out[count++] = foldCharacter(c);
        at += length;
    }
    return count;
}

bool allAscii(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// can[j]: pattern[i..] matches name[j..]; filled from the end so the cost
// stays m * n whatever the pattern. Characters are compared folded.
template <typename Char, typename Fold>
bool matchCharacters(const Char* pattern, size_t m, const Char* name, size_t n, Fold folded)
{
    // A walk matches every name it lists: host names fit the buffers on
    // the stack.
    constexpr size_t kOnStack = 256;
    char nextOnStack[kOnStack];
    char canOnStack[kOnStack];
    std::vector<char> nextOnHeap;
    std::vector<char> canOnHeap;
    char* next = nextOnStack;
    char* can = canOnStack;
    if (n + 1 > kOnStack) {
        nextOnHeap.resize(n + 1);
        canOnHeap.resize(n + 1);
        next = nextOnHeap.data();
        can = canOnHeap.data();
    }
    std::fill(next, next + n + 1, 0);
    next[n] = 1;
    for (size_t i = m; i-- > 0;) {
        Char p = pattern[i];
        for (size_t j = n + 1; j-- > 0;) {
            bool atEnd = j == n;
            bool ok = false;
            if (p == '*') {
                ok = next[j] || (!atEnd && can[j + 1]);
            } else if (p == '?') {
                ok = (!atEnd && next[j + 1]) || ((atEnd || name[j] == '.') && next[j]);
            } else if (p == '.') {
                ok = (!atEnd && name[j] == '.' && next[j + 1]) || (atEnd && next[j]);
            } else {
                ok = !atEnd && folded(p) == folded(name[j]) && next[j + 1];
            }
            can[j] = ok;
        }
        std::swap(next, can);
    }
    return next[0];
}

} // namespace

bool hasWildcards(std::string_view pattern)
{
    return pattern.find_first_of("*?") != std::string_view::npos;
}

bool matchWildcard(std::string_view pattern, std::string_view name)
{
    if ((pattern.size() == 1 && pattern[0] == '*') || pattern == "*.*")
        return true;
    if (allAscii(pattern) && allAscii(name)) {
        auto bytes = [](std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); };
        return matchCharacters(bytes(pattern), pattern.size(), bytes(name), name.size(), fold);
    }
    // "?" stands for one character, not one byte, and accented letters
    // match without regard to case too.
    constexpr size_t kOnStack = 256;
    uint32_t patternOnStack[kOnStack], nameOnStack[kOnStack];
    std::vector<uint32_t> patternOnHeap, nameOnHeap;
    uint32_t* p = patternOnStack;
    uint32_t* s = nameOnStack;
    if (pattern.size() > kOnStack) {
        patternOnHeap.resize(pattern.size());
        p = patternOnHeap.data();
    }
    if (name.size() > kOnStack) {
        nameOnHeap.resize(name.size());
        s = nameOnHeap.data();
    }
    size_t m = foldedCharacters(pattern, p);
    size_t n = foldedCharacters(name, s);
    return matchCharacters(p, m, s, n, [](uint32_t c) { return c; });
}

int compareNames(std::string_view a, std::string_view b)
{
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        if (a[i] == b[i])
            continue;
        unsigned char x = fold(static_cast<unsigned char>(a[i]));
        unsigned char y = fold(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

bool equalNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace pm::dosfile
