// OS/2 wildcard matching, without regard to case. "?" may stand for no
// character at the end of a name or before its dot, and a "." in the
// pattern matches the end of a name, so "*.*" matches every name and
// "README.*" matches README.
#include "dos/DosInternal.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace pm::dosfile {

namespace {

inline unsigned char fold(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }

} // namespace

bool hasWildcards(std::string_view pattern)
{
    return pattern.find_first_of("*?") != std::string_view::npos;
}

bool matchWildcard(std::string_view pattern, std::string_view name)
{
    const size_t m = pattern.size();
    const size_t n = name.size();
    if ((m == 1 && pattern[0] == '*') || pattern == "*.*")
        return true;
    // can[j]: pattern[i..] matches name[j..]; filled from the end so the
    // cost stays m * n whatever the pattern. A walk matches every name it
    // lists: host names fit the buffers on the stack.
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
        unsigned char p = static_cast<unsigned char>(pattern[i]);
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
                ok = !atEnd && fold(p) == fold(static_cast<unsigned char>(name[j])) && next[j + 1];
            }
            can[j] = ok;
        }
        std::swap(next, can);
    }
    return next[0];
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
