// UTF-8 read one character at a time, as keystrokes, the automation
// server's JSON and a reader's edits carry it.
#ifndef QUILLON_WIN_UTF8_H
#define QUILLON_WIN_UTF8_H

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pm {

// The code point of the UTF-8 sequence at s[at], its length left in
// `length`; length 0 where there is no valid one: a stray or cut-off
// byte, an overlong form, a surrogate, a code point past U+10FFFF.
inline uint32_t decodeUtf8At(std::string_view s, size_t at, size_t& length)
{
    length = 0;
    if (at >= s.size())
        return 0;
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(at);
    if (c < 0x80) {
        length = 1;
        return c;
    }
    size_t len;
    uint32_t lowest, cp;
    if ((c & 0xE0) == 0xC0) {
        len = 2, cp = c & 0x1F, lowest = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3, cp = c & 0x0F, lowest = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4, cp = c & 0x07, lowest = 0x10000;
    } else {
        return 0;
    }
    if (at + len > s.size())
        return 0;
    for (size_t k = 1; k < len; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (byte(at + k) & 0x3F);
    }
    if (cp < lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    length = len;
    return cp;
}

} // namespace pm

#endif
