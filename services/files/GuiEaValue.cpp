/*
 * Converts between typed values and the byte layout of an extended attribute, without touching a
 * file. GuiEaParseLayout reads the header and is the shared first step of both decoders, which
 * rely on its firstElement offset to find the data. Decoding walks the elements twice, first to
 * check and then to copy, and encoding likewise measures everything before it writes. Each element
 * is a length word followed by its data, in both layouts.
 */
#include "services/files/GuiEaValue.h"

#include <cstring>
#include <new>
#include <string>

#include "dosfile.h"

namespace {

constexpr size_t kWord = 2;
// Four words: type, code page, count and element type.
constexpr size_t kMvstHeader = 8;
constexpr size_t kMaxWord = 0xFFFF;

// Built from single bytes, so the position need not be aligned: 0x34 0x12 reads as 0x1234.
uint16_t ReadWord(const unsigned char* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

// Keeps only the low 16 bits, so lengths have to be checked against kMaxWord beforehand.
void AppendWord(std::vector<unsigned char>& out, size_t word)
{
    out.push_back(static_cast<unsigned char>(word & 0xFF));
    out.push_back(static_cast<unsigned char>((word >> 8) & 0xFF));
}

// Binary data carries no number type, so its kind is inferred from the length of the first
// element: 4 means EAK_LONG, 3 means EAK_OTHER. Later elements are not looked at here;
// GuiEaDecodeValues compares them.
GuiEaKind KindOf(uint16_t elementType, const unsigned char* value, size_t length, size_t firstElement)
{
    if (elementType == EAT_ASCII)
        return EAK_STRING;
    // The length word must lie inside the value before the switch reads it.
    if (elementType != EAT_BINARY || firstElement + kWord > length)
        return EAK_OTHER;
    switch (ReadWord(value + firstElement)) {
    case 1: return EAK_BYTE;
    case 2: return EAK_SHORT;
    case 4: return EAK_LONG;
    case 8: return EAK_DOUBLE;
    default: return EAK_OTHER;
    }
}

}  // namespace

size_t GuiEaElementSize(GuiEaKind kind)
{
    switch (kind) {
    case EAK_BYTE: return 1;
    case EAK_SHORT: return 2;
    case EAK_LONG: return 4;
    case EAK_DOUBLE: return 8;
    default: return 0;
    }
}

GuiFileResult GuiEaParseLayout(const unsigned char* value, size_t length, GuiEaLayout& layout)
{
    if (!value || length < kWord)
        return GFR_EA_NOT_FOUND;
    layout.valueType = ReadWord(value);
    if (layout.valueType == EAT_MVST) {
        if (length < kMvstHeader)
            return GFR_EA_NOT_FOUND;
        layout.count = ReadWord(value + 4);
        layout.elementType = ReadWord(value + 6);
        layout.firstElement = kMvstHeader;
    } else {
        layout.count = 1;
        layout.elementType = layout.valueType;
        layout.firstElement = kWord;
    }
    // Needs elementType and firstElement from above. An unknown kind is still GFR_OK, so the
    // caller can see what is stored.
    layout.kind = KindOf(layout.elementType, value, length, layout.firstElement);
    return GFR_OK;
}

GuiFileResult GuiEaDecodeCount(const unsigned char* value, size_t length, uint16_t& count)
{
    GuiEaLayout layout;
    GuiFileResult rc = GuiEaParseLayout(value, length, layout);
    if (rc != GFR_OK)
        return rc;
    // Only the header is consulted; the elements may still prove too short when they are decoded.
    if (layout.valueType != EAT_MVST && layout.valueType != EAT_ASCII && layout.valueType != EAT_BINARY)
        return GFR_EA_WRONG_TYPE;
    count = layout.count;
    return GFR_OK;
}

GuiFileResult GuiEaDecodeValues(const unsigned char* value, size_t length, void* values, GuiEaKind kind,
                                uint16_t count)
{
    GuiEaLayout layout;
    GuiFileResult rc = GuiEaParseLayout(value, length, layout);
    if (rc != GFR_OK)
        return rc;
    // A null array is accepted when no values are asked for.
    if (layout.kind != kind || kind == EAK_OTHER || (count > 0 && !values))
        return GFR_EA_WRONG_TYPE;
    if (layout.count < count)
        return GFR_EA_TOO_FEW;

    // Check every element first so that a broken value changes nothing.
    size_t elementSize = GuiEaElementSize(kind);
    size_t at = layout.firstElement;
    // Two shorts in the multi-value layout start at 8; each takes 2 + 2 bytes, so the position
    // moves to 12 and then 16, which may equal length but not pass it.
    for (uint16_t i = 0; i < count; ++i) {
        if (at + kWord > length)
            return GFR_EA_NOT_FOUND;
        size_t elementLength = ReadWord(value + at);
        if (at + kWord + elementLength > length)
            return GFR_EA_NOT_FOUND;
        // Strings may have any length, but a number must match exactly, or the copy below would
        // take the wrong bytes.
        if (kind != EAK_STRING && elementLength != elementSize)
            return GFR_EA_WRONG_TYPE;
        at += kWord + elementLength;
    }

    // The second pass repeats the same steps without bounds tests, relying on the first.
    at = layout.firstElement;
    for (uint16_t i = 0; i < count; ++i) {
        size_t elementLength = ReadWord(value + at);
        const unsigned char* data = value + at + kWord;
        if (kind == EAK_STRING) {
            // A text stops at its first NUL, as "%.*s" would cut it.
            const void* nul = std::memchr(data, 0, elementLength);
            size_t textLength = nul ? static_cast<size_t>(static_cast<const unsigned char*>(nul) - data)
                                    : elementLength;
            try {
                std::string text(reinterpret_cast<const char*>(data), textLength);
                GuiString made(text.c_str());
                // A string made from a real pointer that still has no text is taken as a failed
                // allocation. Strings assigned before it stay assigned.
                if (!made.text())
                    return GFR_NO_MEMORY;
                static_cast<GuiString*>(values)[i] = made;
            } catch (const std::bad_alloc&) {
                return GFR_NO_MEMORY;
            }
        } else {
            // The data may lie at an odd offset, so it is copied as bytes and not read through a
            // typed pointer.
            std::memcpy(static_cast<unsigned char*>(values) + i * elementSize, data, elementSize);
        }
        at += kWord + elementLength;
    }
    return GFR_OK;
}

GuiFileResult GuiEaEncodeValues(const void* values, GuiEaKind kind, uint16_t count,
                                std::vector<unsigned char>& encoded)
{
    // The range test relies on the writable kinds lying between EAK_BYTE and EAK_STRING in the
    // enum.
    if (!values || count == 0 || kind < EAK_BYTE || kind > EAK_STRING)
        return GFR_FAILED;
    uint16_t elementType = kind == EAK_STRING ? EAT_ASCII : EAT_BINARY;
    size_t elementSize = GuiEaElementSize(kind);
    // The void pointer is stepped by whole GuiString objects for text and by elementSize bytes for
    // numbers.
    auto elementLength = [&](uint16_t i) -> size_t {
        return kind == EAK_STRING ? static_cast<size_t>(static_cast<const GuiString*>(values)[i].length())
                                  : elementSize;
    };
    auto elementData = [&](uint16_t i) -> const unsigned char* {
        return kind == EAK_STRING
                   ? reinterpret_cast<const unsigned char*>(static_cast<const GuiString*>(values)[i].text())
                   : static_cast<const unsigned char*>(values) + i * elementSize;
    };

    // Three longs need 8 + 3 * (2 + 4) = 26 bytes, a single one 2 + 2 + 4 = 8.
    size_t total = count < 2 ? kWord : kMvstHeader;
    for (uint16_t i = 0; i < count; ++i) {
        if (elementLength(i) > kMaxWord)
            return GFR_FAILED;
        total += kWord + elementLength(i);
    }
    // The sum is limited too, since GuiWriteEaValues stores the whole length in 16 bits.
    if (total > kMaxWord)
        return GFR_FAILED;

    try {
        // Cleared only after the checks, so a refused value leaves the caller's vector as it was.
        encoded.clear();
        encoded.reserve(total);
        if (count < 2) {
            AppendWord(encoded, elementType);
        } else {
            AppendWord(encoded, EAT_MVST);
            AppendWord(encoded, 0);
            AppendWord(encoded, count);
            AppendWord(encoded, elementType);
        }
        for (uint16_t i = 0; i < count; ++i) {
            size_t n = elementLength(i);
            AppendWord(encoded, n);
            // An empty string leaves just its length word of 0, and its text pointer is not used.
            if (n)
                encoded.insert(encoded.end(), elementData(i), elementData(i) + n);
        }
    } catch (const std::bad_alloc&) {
        return GFR_NO_MEMORY;
    }
    return GFR_OK;
}
