/*
 * Implements an owned, NUL-terminated string that tells null (no text) from empty text. Each
 * object has its own heap block, so copies duplicate the text and moves hand the block over,
 * leaving the source null. Operations that yield text build a new string and leave their operands
 * alone, mostly by filling a malloc block and passing it to take. Every block comes from malloc or
 * calloc because the destructor uses free.
 */
#include "gui/text/GuiString.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Heap exhaustion leaves the result null: callers go on with no text.
char* copyText(const char* text) noexcept
{
    if (!text) return nullptr;
    std::size_t size = std::strlen(text) + 1;
    char* block = static_cast<char*>(std::malloc(size));
    if (block) std::memcpy(block, text, size);
    return block;
}

}  // namespace

GuiString::GuiString(const char* text) noexcept : data_(copyText(text)) {}

GuiString::GuiString(const GuiString& other) noexcept : data_(copyText(other.data_)) {}

GuiString::GuiString(GuiString&& other) noexcept : data_(std::exchange(other.data_, nullptr)) {}

GuiString::~GuiString() { std::free(data_); }

GuiString& GuiString::operator=(const char* text) noexcept
{
    if (text == data_) return *this;
    // Copied before the old block is freed, because text may point into it, as in s = s.text() +
    // 2. If the copy fails, the old text is gone and the string is null.
    char* copy = copyText(text);
    std::free(data_);
    data_ = copy;
    return *this;
}

GuiString& GuiString::operator=(const GuiString& other) noexcept
{
    if (this != &other) *this = other.data_;
    return *this;
}

GuiString& GuiString::operator=(GuiString&& other) noexcept
{
    if (this != &other) {
        std::free(data_);
        data_ = std::exchange(other.data_, nullptr);
    }
    return *this;
}

// Takes over the block without copying. It must be NUL-terminated and come from malloc or calloc,
// and the caller must not free it.
GuiString GuiString::take(char* block) noexcept
{
    GuiString result;
    result.data_ = block;
    return result;
}

// The bytes need no terminator, and may be null when count is 0. A NUL among them is copied, but
// length() stops there.
GuiString GuiString::fromBytes(const char* bytes, std::size_t count) noexcept
{
    char* block = static_cast<char*>(std::malloc(count + 1));
    if (!block) return GuiString();
    if (count) std::memcpy(block, bytes, count);
    block[count] = '\0';
    return take(block);
}

// Makes room for n characters plus a terminator, all zeroed beyond the copied text. With n = 8 and
// "abc", 9 bytes are allocated, 3 copied and 6 left zero.
GuiString GuiString::buffer(const char* source, int n) noexcept
{
    if (n < 0) n = 0;
    std::size_t size = static_cast<std::size_t>(n) + 1;
    char* block = static_cast<char*>(std::calloc(size, 1));
    if (!block) return GuiString();
    if (source) {
        // Looks at no more than n bytes, so source may lack a terminator if it has at least n
        // bytes.
        std::size_t count = strnlen(source, static_cast<std::size_t>(n));
        std::memcpy(block, source, count);
    }
    return take(block);
}

// Unlike take, this copies the text into a block of exact size and frees the original, so spare
// room is given back. The caller's pointer is dead afterwards even if the copy failed.
GuiString GuiString::adopt(char* block) noexcept
{
    GuiString result(block);
    std::free(block);
    return result;
}

GuiString GuiString::fromInt(std::int32_t value) noexcept
{
    // The longest value, -2147483648, needs 11 characters and a NUL.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(value));
    return GuiString(digits);
}

int GuiString::length() const noexcept
{
    return data_ ? static_cast<int>(std::strlen(data_)) : 0;
}

unsigned GuiString::firstChar() const noexcept
{
    // The cast keeps bytes above 127 positive. Null and empty text both give 0.
    return data_ ? static_cast<unsigned char>(data_[0]) : 0u;
}

// Returns a zero-based position, or -1. Looking for "bc" in "abcabc" from 2, the last possible
// start is 6 - 2 = 4, and the match is there. Empty text matches at start itself, up to and
// including the end.
int GuiString::find(const GuiString& other, int start) const noexcept
{
    if (!data_ || !other.data_ || start < 0) return -1;
    int n = length();
    int m = other.length();
    if (n - m < start) return -1;
    for (int p = start; p <= n - m; ++p) {
        if (std::memcmp(data_ + p, other.data_, static_cast<std::size_t>(m)) == 0) return p;
    }
    return -1;
}

GuiString GuiString::mid(int start, int count) const noexcept
{
    if (!data_ || count < 0) return GuiString();
    unsigned n = static_cast<unsigned>(length());
    // As unsigned, a negative start becomes huge and is refused by the same test. A start equal to
    // the length passes and gives empty text.
    if (static_cast<unsigned>(start) > n) return GuiString();
    unsigned remaining = n - static_cast<unsigned>(start);
    // Comparing with what remains avoids adding start and count, which could overflow. For
    // "abcdef", start 4 and count 10, 2 characters remain and the result is "ef".
    if (static_cast<unsigned>(count) > remaining) count = static_cast<int>(remaining);
    return fromBytes(data_ + start, static_cast<std::size_t>(count));
}

GuiString GuiString::left(int count) const noexcept
{
    if (!data_ || count < 0) return GuiString();
    int n = length();
    if (count > n) count = n;
    return fromBytes(data_, static_cast<std::size_t>(count));
}

GuiString GuiString::right(int count) const noexcept
{
    if (!data_ || count < 0) return GuiString();
    int n = length();
    if (count > n) count = n;
    // For "abcdef" and count 2 the copy starts at 6 - 2 = 4, giving "ef".
    return fromBytes(data_ + (n - count), static_cast<std::size_t>(count));
}

// Strips spaces only; tabs and line ends stay. The end > begin test stops the second loop on text
// that was all spaces, which comes out empty, not null.
GuiString GuiString::trimmed() const noexcept
{
    if (!data_) return GuiString();
    const char* begin = data_;
    while (*begin == ' ') ++begin;
    const char* end = begin + std::strlen(begin);
    while (end > begin && end[-1] == ' ') --end;
    return fromBytes(begin, static_cast<std::size_t>(end - begin));
}

GuiString GuiString::upper() const noexcept
{
    // Works on a copy, which is null if this string is null or memory ran out. The unsigned char
    // cast below matters because toupper is undefined for negative values other than EOF.
    GuiString result(*this);
    if (result.data_) {
        for (char* p = result.data_; *p; ++p) {
            *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
        }
    }
    return result;
}

// A null operand counts as empty, so joining two nulls gives empty text, not null.
GuiString GuiString::concat(const GuiString& a, const GuiString& b) noexcept
{
    std::size_t lengthA = static_cast<std::size_t>(a.length());
    std::size_t lengthB = static_cast<std::size_t>(b.length());
    char* block = static_cast<char*>(std::malloc(lengthA + lengthB + 1));
    if (!block) return GuiString();
    if (lengthA) std::memcpy(block, a.data_, lengthA);
    if (lengthB) std::memcpy(block + lengthA, b.data_, lengthB);
    block[lengthA + lengthB] = '\0';
    return take(block);
}

// Null sorts before any text, even empty text. Otherwise bytes are compared as unsigned, and just
// the sign of the result carries meaning: "ab" against "abc" stops at the NUL and returns 0 - 99 =
// -99.
int GuiString::compare(const GuiString& a, const GuiString& b) noexcept
{
    if (!a.data_ && !b.data_) return 0;
    if (!a.data_) return -1;
    if (!b.data_) return 1;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a.data_);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b.data_);
    while (*q && *p == *q) {
        ++p;
        ++q;
    }
    return static_cast<int>(*p) - static_cast<int>(*q);
}
