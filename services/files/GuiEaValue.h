// Typed EA values as bytes: the one-value layout (type word, length word,
// data) and the multi-value single-type layout (EAT_MVST: type, code page,
// count, element type, then length word and data per element). All words
// little-endian. Decoding never reads outside the given bytes.
#ifndef QUILLON_SERVICES_GUIEAVALUE_H
#define QUILLON_SERVICES_GUIEAVALUE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "services/files/GuiFileInfo.h"

struct GuiEaLayout {
    uint16_t valueType;     // the first word
    uint16_t elementType;   // EAT_MVST: the element type; else valueType
    uint16_t count;         // stored number of values
    size_t firstElement;    // offset of the first element's length word
    GuiEaKind kind;
};

// GFR_EA_NOT_FOUND when the bytes are too short to hold a header.
GuiFileResult GuiEaParseLayout(const unsigned char* value, size_t length, GuiEaLayout& layout);

// The stored number of values: the count of EAT_MVST, 1 for EAT_ASCII and
// EAT_BINARY, GFR_EA_WRONG_TYPE for anything else.
GuiFileResult GuiEaDecodeCount(const unsigned char* value, size_t length, uint16_t& count);

// Copies the first count values of the kind into values (GuiString for
// EAK_STRING). GFR_EA_WRONG_TYPE when the kind differs (or a binary
// element's length does not fit the kind), GFR_EA_TOO_FEW when fewer are
// stored, GFR_EA_NOT_FOUND when an element runs past the end.
GuiFileResult GuiEaDecodeValues(const unsigned char* value, size_t length, void* values, GuiEaKind kind,
                                uint16_t count);

// One value gives the one-value layout, two or more EAT_MVST with code
// page 0. GFR_FAILED for a kind that cannot be written, a count of 0 or a
// value too long for a 16-bit length.
GuiFileResult GuiEaEncodeValues(const void* values, GuiEaKind kind, uint16_t count,
                                std::vector<unsigned char>& encoded);

// 1, 2, 4, 8 for the binary kinds, 0 otherwise.
size_t GuiEaElementSize(GuiEaKind kind);

#endif
