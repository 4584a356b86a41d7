// Typed EA values as bytes: the layouts written, and reading back what
// other programs may have stored, broken values included.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "services/files/GuiEaValue.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Checks the codec against literal byte sequences, so a change in the stored layout shows even
// when encoder and decoder still agree with each other. Encode is the shared way in: it reports a
// failed encoding without stopping the test and returns whatever bytes were produced. The encode
// tests compare those bytes with fixed ones. The decode tests pass encoded or handwritten bytes to
// the layout, count and value readers, which must refuse bad input without touching the caller's
// variables. In the expected bytes, 16-bit words stand low byte first.
Bytes Encode(const void* values, GuiEaKind kind, uint16_t count)
{
    Bytes out;
    EXPECT_EQ(GuiEaEncodeValues(values, kind, count, out), GFR_OK);
    return out;
}

TEST(EaValueEncode, OneStringIsTypeLengthAndText)
{
    GuiString text("My Letter");
    // The type word 0xFFFD comes first, then the length 9, then the nine characters. No
    // terminating NUL is stored or counted.
    Bytes expected = {0xFD, 0xFF, 0x09, 0x00, 'M', 'y', ' ', 'L', 'e', 't', 't', 'e', 'r'};
    EXPECT_EQ(Encode(&text, EAK_STRING, 1), expected);
}

TEST(EaValueEncode, SeveralShortsAreMultiValueSingleType)
{
    int16_t values[] = {1, -2, 0x0304};
    // The header is the type word 0xFFDE, a zero word and the count 3. The element type 0xFFFE
    // follows just once, then each value with its own length word 2. The second FE FF is not a
    // type but the value -2.
    Bytes expected = {0xDE, 0xFF, 0x00, 0x00, 0x03, 0x00, 0xFE, 0xFF, 0x02, 0x00, 0x01, 0x00,
                      0x02, 0x00, 0xFE, 0xFF, 0x02, 0x00, 0x04, 0x03};
    EXPECT_EQ(Encode(values, EAK_SHORT, 3), expected);
}

TEST(EaValueEncode, BinaryElementSizesFollowTheKind)
{
    struct Case {
        GuiEaKind kind;
        unsigned char length;
    } cases[] = {{EAK_BYTE, 1}, {EAK_SHORT, 2}, {EAK_LONG, 4}, {EAK_DOUBLE, 8}};
    // Eight bytes are enough for the longest kind, so one buffer serves each case. The encoder has
    // to take just the first c.length bytes of it.
    unsigned char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const Case& c : cases) {
        Bytes out = Encode(data, c.kind, 1);
        // The 4 is the type word plus the length word, so a double takes 12 bytes in all. This has
        // to be an ASSERT, because the lines below index into out.
        ASSERT_EQ(out.size(), 4u + c.length) << c.kind;
        EXPECT_EQ(out[0], 0xFE);
        EXPECT_EQ(out[1], 0xFF);
        EXPECT_EQ(out[2], c.length);
        EXPECT_EQ(out[3], 0);
        EXPECT_EQ(std::memcmp(out.data() + 4, data, c.length), 0);
    }
}

TEST(EaValueEncode, EmptyStringsKeepTheirPlace)
{
    GuiString values[] = {GuiString(""), GuiString("ab")};
    // The empty string still gets a length word of 0. Without it "ab" would move up to first place
    // and the count of 2 would not match the elements.
    Bytes expected = {0xDE, 0xFF, 0, 0, 2, 0, 0xFD, 0xFF, 0, 0, 2, 0, 'a', 'b'};
    EXPECT_EQ(Encode(values, EAK_STRING, 2), expected);
}

TEST(EaValueEncode, RefusesWhatCannotBeStored)
{
    int32_t value = 7;
    Bytes out;
    // A count of zero, a kind that names no storable type and a null source are each refused with
    // the same result.
    EXPECT_EQ(GuiEaEncodeValues(&value, EAK_LONG, 0, out), GFR_FAILED);
    EXPECT_EQ(GuiEaEncodeValues(&value, EAK_OTHER, 1, out), GFR_FAILED);
    EXPECT_EQ(GuiEaEncodeValues(nullptr, EAK_LONG, 1, out), GFR_FAILED);
    // A length word holds at most 65535. Cut to 16 bits, 70000 would become 4464 and the stored
    // length would no longer match the text, so the encoder must refuse it.
    std::string big(70000, 'x');
    GuiString huge(big.c_str());
    EXPECT_EQ(GuiEaEncodeValues(&huge, EAK_STRING, 1, out), GFR_FAILED);
}

TEST(EaValueDecode, RoundTripsEveryKind)
{
    // The byte and short values include the ends of their ranges, so a wrong sign or a lost high
    // byte shows up.
    uint8_t bytes[] = {0, 255};
    int16_t shorts[] = {-32768, 32767, 5};
    int32_t longs[] = {-1, 123456789};
    double doubles[] = {3.5, -0.25};
    GuiString strings[] = {GuiString("first"), GuiString("second one")};

    uint8_t bytesBack[2] = {};
    int16_t shortsBack[3] = {};
    int32_t longsBack[2] = {};
    double doublesBack[2] = {};
    GuiString stringsBack[2];

    Bytes v = Encode(bytes, EAK_BYTE, 2);
    ASSERT_EQ(GuiEaDecodeValues(v.data(), v.size(), bytesBack, EAK_BYTE, 2), GFR_OK);
    EXPECT_EQ(std::memcmp(bytes, bytesBack, sizeof(bytes)), 0);
    v = Encode(shorts, EAK_SHORT, 3);
    ASSERT_EQ(GuiEaDecodeValues(v.data(), v.size(), shortsBack, EAK_SHORT, 3), GFR_OK);
    EXPECT_EQ(std::memcmp(shorts, shortsBack, sizeof(shorts)), 0);
    v = Encode(longs, EAK_LONG, 2);
    ASSERT_EQ(GuiEaDecodeValues(v.data(), v.size(), longsBack, EAK_LONG, 2), GFR_OK);
    EXPECT_EQ(std::memcmp(longs, longsBack, sizeof(longs)), 0);
    v = Encode(doubles, EAK_DOUBLE, 2);
    ASSERT_EQ(GuiEaDecodeValues(v.data(), v.size(), doublesBack, EAK_DOUBLE, 2), GFR_OK);
    // 3.5 and -0.25 are exact in binary, so comparing with == is right here.
    EXPECT_EQ(doublesBack[0], 3.5);
    EXPECT_EQ(doublesBack[1], -0.25);
    v = Encode(strings, EAK_STRING, 2);
    ASSERT_EQ(GuiEaDecodeValues(v.data(), v.size(), stringsBack, EAK_STRING, 2), GFR_OK);
    EXPECT_EQ(stringsBack[0], strings[0]);
    EXPECT_EQ(stringsBack[1], strings[1]);
}

TEST(EaValueDecode, KindAndCountOfStoredValues)
{
    // Kind and count are judged apart. Multi-value multi-type data and icons parse well and have
    // kind EAK_OTHER, but their count is refused. A 3-byte binary is EAK_OTHER too, because no
    // kind has that size, yet it counts as one value.
    struct Case {
        const char* what;
        Bytes value;
        GuiEaKind kind;
        GuiFileResult countResult;
        uint16_t count;
    } cases[] = {
        {"ascii", {0xFD, 0xFF, 1, 0, 'a'}, EAK_STRING, GFR_OK, 1},
        {"byte", {0xFE, 0xFF, 1, 0, 9}, EAK_BYTE, GFR_OK, 1},
        {"3-byte binary", {0xFE, 0xFF, 3, 0, 1, 2, 3}, EAK_OTHER, GFR_OK, 1},
        {"mvst of longs", {0xDE, 0xFF, 0, 0, 2, 0, 0xFE, 0xFF, 4, 0, 1, 0, 0, 0, 4, 0, 2, 0, 0, 0}, EAK_LONG, GFR_OK, 2},
        {"mvst of texts", {0xDE, 0xFF, 0, 0, 1, 0, 0xFD, 0xFF, 1, 0, 'z'}, EAK_STRING, GFR_OK, 1},
        {"mvmt", {0xDF, 0xFF, 0, 0, 1, 0, 0xFD, 0xFF, 1, 0, 'z'}, EAK_OTHER, GFR_EA_WRONG_TYPE, 0},
        {"icon", {0xF9, 0xFF, 2, 0, 0, 0}, EAK_OTHER, GFR_EA_WRONG_TYPE, 0},
        {"binary without length", {0xFE, 0xFF}, EAK_OTHER, GFR_OK, 1},
    };
    for (const Case& c : cases) {
        GuiEaLayout layout;
        // Parsing must succeed for each row, also for those whose count is refused further down.
        ASSERT_EQ(GuiEaParseLayout(c.value.data(), c.value.size(), layout), GFR_OK) << c.what;
        EXPECT_EQ(layout.kind, c.kind) << c.what;
        uint16_t count = 0;
        EXPECT_EQ(GuiEaDecodeCount(c.value.data(), c.value.size(), count), c.countResult) << c.what;
        EXPECT_EQ(count, c.count) << c.what;
    }
}

TEST(EaValueDecode, RefusesTheWrongKindAndTooFewValues)
{
    int16_t two = 2;
    Bytes shortValue = Encode(&two, EAK_SHORT, 1);
    int32_t asLong = 0;
    // A stored short is not widened to a long: the element size must match the kind asked for.
    EXPECT_EQ(GuiEaDecodeValues(shortValue.data(), shortValue.size(), &asLong, EAK_LONG, 1), GFR_EA_WRONG_TYPE);

    int16_t three[] = {1, 2, 3};
    Bytes mvst = Encode(three, EAK_SHORT, 3);
    // The nines show whether anything was written. Three of the four values could be delivered,
    // but the call must fail before it copies the first.
    int16_t four[4] = {9, 9, 9, 9};
    EXPECT_EQ(GuiEaDecodeValues(mvst.data(), mvst.size(), four, EAK_SHORT, 4), GFR_EA_TOO_FEW);
    EXPECT_EQ(four[0], 9);
    // Asking for fewer than stored takes the first ones.
    int16_t first[2] = {};
    EXPECT_EQ(GuiEaDecodeValues(mvst.data(), mvst.size(), first, EAK_SHORT, 2), GFR_OK);
    EXPECT_EQ(first[1], 2);
}

TEST(EaValueDecode, BrokenValuesAreRefusedAndChangeNothing)
{
    // Two kinds of damage are told apart. Where bytes are missing, as with a count of 3 and one
    // element present, the value counts as not found. Where all bytes are there but the second
    // element is 4 bytes long after a first of 2, the type is wrong.
    struct Case {
        const char* what;
        Bytes value;
        GuiEaKind kind;
        uint16_t count;
        GuiFileResult expected;
    } cases[] = {
        {"empty", {}, EAK_STRING, 1, GFR_EA_NOT_FOUND},
        {"one byte", {0xFD}, EAK_STRING, 1, GFR_EA_NOT_FOUND},
        {"text cut short", {0xFD, 0xFF, 9, 0, 'a', 'b'}, EAK_STRING, 1, GFR_EA_NOT_FOUND},
        {"text without length", {0xFD, 0xFF}, EAK_STRING, 1, GFR_EA_NOT_FOUND},
        {"mvst header cut", {0xDE, 0xFF, 0, 0, 2}, EAK_SHORT, 1, GFR_EA_NOT_FOUND},
        {"mvst count beyond the bytes", {0xDE, 0xFF, 0, 0, 3, 0, 0xFE, 0xFF, 2, 0, 1, 0}, EAK_SHORT, 3,
         GFR_EA_NOT_FOUND},
        {"mvst of mixed lengths", {0xDE, 0xFF, 0, 0, 2, 0, 0xFE, 0xFF, 2, 0, 1, 0, 4, 0, 1, 2, 3, 4}, EAK_SHORT, 2,
         GFR_EA_WRONG_TYPE},
    };
    for (const Case& c : cases) {
        // Some of the broken rows begin with a sound element of value 1. A 7 left in shorts[0]
        // therefore shows that the whole value is checked before anything is copied.
        int16_t shorts[3] = {7, 7, 7};
        GuiString strings[1] = {GuiString("kept")};
        // GuiString elements need real objects to be assigned to, so the target has to follow the
        // kind of the row.
        void* target = c.kind == EAK_STRING ? static_cast<void*>(strings) : static_cast<void*>(shorts);
        EXPECT_EQ(GuiEaDecodeValues(c.value.data(), c.value.size(), target, c.kind, c.count), c.expected) << c.what;
        EXPECT_EQ(shorts[0], 7) << c.what;
        EXPECT_EQ(strings[0], GuiString("kept")) << c.what;
    }
}

TEST(EaValueDecode, TextStopsAtAnEmbeddedNul)
{
    // The length word says 4 and all four bytes are present, but the text read back ends at the
    // NUL and the 'c' is dropped.
    Bytes value = {0xFD, 0xFF, 4, 0, 'a', 'b', 0, 'c'};
    GuiString text;
    ASSERT_EQ(GuiEaDecodeValues(value.data(), value.size(), &text, EAK_STRING, 1), GFR_OK);
    EXPECT_EQ(text, GuiString("ab"));
}

}  // namespace
