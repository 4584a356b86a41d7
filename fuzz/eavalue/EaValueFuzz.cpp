// Arbitrary bytes as an EA value through every typed reader; whatever
// reads back must encode to a value that reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "services/files/GuiEaValue.h"

namespace {

// Reads the input's layout first and gives up if that is refused. Each kind is then decoded with
// the layout's count, capped here to bound the work, and a successful decode goes to
// CheckRoundTrip, which encodes it and decodes it again. A further decode asks for one value more,
// purely to exercise the reader.
constexpr uint16_t kMostValues = 64;

void CheckRoundTrip(const void* values, GuiEaKind kind, uint16_t count)
{
    std::vector<unsigned char> encoded;
    // A refusal to encode ends the check without a failure.
    if (GuiEaEncodeValues(values, kind, count, encoded) != GFR_OK)
        return;
    if (kind == EAK_STRING) {
        std::vector<GuiString> back(count);
        if (GuiEaDecodeValues(encoded.data(), encoded.size(), back.data(), kind, count) != GFR_OK)
            std::abort();
        // Strings are compared by length only; the other kinds are compared byte for byte.
        for (uint16_t i = 0; i < count; ++i)
            if (back[i].length() != static_cast<const GuiString*>(values)[i].length())
                std::abort();
        return;
    }
    size_t size = GuiEaElementSize(kind) * count;
    std::vector<unsigned char> back(size);
    // Comparing bytes rather than numbers lets a NaN match itself.
    if (GuiEaDecodeValues(encoded.data(), encoded.size(), back.data(), kind, count) != GFR_OK
        || std::memcmp(back.data(), values, size) != 0)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the given length, so that any read past the value
    // is caught.
    std::vector<unsigned char> value(data, data + size);
    const unsigned char* bytes = value.empty() ? nullptr : value.data();

    GuiEaLayout layout;
    if (GuiEaParseLayout(bytes, value.size(), layout) != GFR_OK)
        return 0;
    uint16_t stored = 0;
    GuiEaDecodeCount(bytes, value.size(), stored);

    uint16_t count = layout.count < kMostValues ? layout.count : kMostValues;
    for (GuiEaKind kind : {EAK_BYTE, EAK_SHORT, EAK_LONG, EAK_DOUBLE, EAK_OTHER}) {
        // There is room for count + 1 elements of eight bytes, because the second decode asks for
        // one more: a count of 3 gives 32 bytes.
        std::vector<unsigned char> out(8 * (count + 1));
        if (GuiEaDecodeValues(bytes, value.size(), out.data(), kind, count) == GFR_OK)
            CheckRoundTrip(out.data(), kind, count);
        GuiEaDecodeValues(bytes, value.size(), out.data(), kind, static_cast<uint16_t>(count + 1));
    }
    std::vector<GuiString> strings(count + 1);
    if (GuiEaDecodeValues(bytes, value.size(), strings.data(), EAK_STRING, count) == GFR_OK)
        CheckRoundTrip(strings.data(), EAK_STRING, count);
    // Overwriting the strings is harmless here, as their round trip is already done.
    GuiEaDecodeValues(bytes, value.size(), strings.data(), EAK_STRING, static_cast<uint16_t>(count + 1));
    return 0;
}
