// Typed extended attributes on real files.
#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "files_fixture.h"
#include "services/files/GuiFileInfo.h"

namespace {

// Writes typed extended attributes to real files and reads them back in three ways: as values, as
// kind and count, and as raw bytes through RawValue. The fixture gives each test its own file, so
// the attributes of one test cannot show up in another. Some values are put straight into the
// host's attributes with setxattr, bypassing the typed writers, to try layouts those writers do
// not produce. Variables are preset to values that give away a failed call which wrote to them.
const TempDrive& Drive() { return TempDrive::Instance(); }

using Bytes = std::vector<unsigned char>;

// GuiReadEa hands over a buffer that the caller must release with free(), so the bytes are copied
// out first. A failed read gives an empty vector, which no expected value here equals.
Bytes RawValue(const GuiString& path, const char* name)
{
    unsigned char* value = nullptr;
    size_t length = 0;
    if (GuiReadEa(path, GuiString(name), value, length) != GFR_OK)
        return {};
    Bytes bytes(value, value + length);
    std::free(value);
    return bytes;
}

// SetUp creates ea/<test name> with one byte of content. name is the relative form for host paths
// and path is the drive form for the services.
class ExtendedAttributes : public ::testing::Test {
protected:
    void SetUp() override
    {
        name = std::string("ea/") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        Drive().writeFile(name, "x");
        path = Drive().os2(name);
    }
    std::string name;
    GuiString path;
};

TEST_F(ExtendedAttributes, StoredBytesOfAStringAndOfShorts)
{
    ASSERT_EQ(GuiWriteEaString(path, GuiString(".LONGNAME"), GuiString("My Letter")), GFR_OK);
    Bytes expected = {0xFD, 0xFF, 0x09, 0x00, 'M', 'y', ' ', 'L', 'e', 't', 't', 'e', 'r'};
    EXPECT_EQ(RawValue(path, ".LONGNAME"), expected);
    EXPECT_EQ(GuiReadEaString(path, GuiString(".LONGNAME")), GuiString("My Letter"));

    int16_t shorts[] = {10, 20, 30};
    ASSERT_EQ(GuiWriteEaShorts(path, GuiString("NUMBERS"), shorts, 3), GFR_OK);
    // After the type word come a zero word, the count 3 and the element type, then each short with
    // its own length word 2: 10, 20 and 30.
    Bytes mvst = {0xDE, 0xFF, 0, 0, 3, 0, 0xFE, 0xFF, 2, 0, 10, 0, 2, 0, 20, 0, 2, 0, 30, 0};
    EXPECT_EQ(RawValue(path, "NUMBERS"), mvst);
}

TEST_F(ExtendedAttributes, EveryKindRoundTrips)
{
    // 200 is above 127 and -5 is negative, so a byte read as signed or a short read as unsigned
    // would be noticed.
    ASSERT_EQ(GuiWriteEaByte(path, GuiString("B"), 200), GFR_OK);
    ASSERT_EQ(GuiWriteEaShort(path, GuiString("S"), -5), GFR_OK);
    ASSERT_EQ(GuiWriteEaLong(path, GuiString("L"), 1234567), GFR_OK);
    ASSERT_EQ(GuiWriteEaDouble(path, GuiString("D"), 2.75), GFR_OK);
    GuiString texts[] = {GuiString("one"), GuiString("two")};
    ASSERT_EQ(GuiWriteEaStrings(path, GuiString("T"), texts, 2), GFR_OK);

    uint8_t b = 0;
    int16_t s = 0;
    int32_t l = 0;
    double d = 0;
    GuiString t[2];
    EXPECT_EQ(GuiReadEaByte(path, GuiString("B"), b), GFR_OK);
    EXPECT_EQ(b, 200);
    EXPECT_EQ(GuiReadEaShort(path, GuiString("S"), s), GFR_OK);
    EXPECT_EQ(s, -5);
    EXPECT_EQ(GuiReadEaLong(path, GuiString("L"), l), GFR_OK);
    EXPECT_EQ(l, 1234567);
    EXPECT_EQ(GuiReadEaDouble(path, GuiString("D"), d), GFR_OK);
    EXPECT_EQ(d, 2.75);
    EXPECT_EQ(GuiReadEaStrings(path, GuiString("T"), t, 2), GFR_OK);
    EXPECT_EQ(t[0], texts[0]);
    EXPECT_EQ(t[1], texts[1]);

    struct KindCase {
        const char* name;
        GuiEaKind kind;
        uint16_t count;
    } kinds[] = {{"B", EAK_BYTE, 1}, {"S", EAK_SHORT, 1}, {"L", EAK_LONG, 1}, {"D", EAK_DOUBLE, 1},
                 {"T", EAK_STRING, 2}};
    for (const KindCase& k : kinds) {
        // No expected kind is -1, so a query that succeeds without setting kind fails the next
        // check.
        GuiEaKind kind = -1;
        uint16_t count = 0;
        EXPECT_EQ(GuiQueryEaKind(path, GuiString(k.name), kind), GFR_OK) << k.name;
        EXPECT_EQ(kind, k.kind) << k.name;
        EXPECT_EQ(GuiQueryEaCount(path, GuiString(k.name), count), GFR_OK) << k.name;
        EXPECT_EQ(count, k.count) << k.name;
    }
}

TEST_F(ExtendedAttributes, WrongKindTooFewAndMissing)
{
    ASSERT_EQ(GuiWriteEaShort(path, GuiString("TWO"), 2), GFR_OK);
    int32_t l = 99;
    // The stored value would fit into a long, but a short is not converted. The 99 must stay.
    EXPECT_EQ(GuiReadEaLong(path, GuiString("TWO"), l), GFR_EA_WRONG_TYPE);
    EXPECT_EQ(l, 99);

    int16_t three[] = {1, 2, 3};
    ASSERT_EQ(GuiWriteEaShorts(path, GuiString("THREE"), three, 3), GFR_OK);
    int16_t four[4] = {};
    EXPECT_EQ(GuiReadEaShorts(path, GuiString("THREE"), four, 4), GFR_EA_TOO_FEW);

    EXPECT_EQ(GuiReadEaLong(path, GuiString("NONE"), l), GFR_EA_NOT_FOUND);
    // GuiReadEaString has no result code: a missing attribute and a missing file both come back as
    // an empty string. A caller who needs the reason has to use a call that returns one.
    EXPECT_EQ(GuiReadEaString(path, GuiString("NONE")), GuiString());
    EXPECT_EQ(GuiReadEaString(Drive().os2("ea/no-such-file"), GuiString("X")), GuiString());
    uint16_t count = 0;
    EXPECT_EQ(GuiQueryEaCount(path, GuiString("NONE"), count), GFR_EA_NOT_FOUND);
}

TEST_F(ExtendedAttributes, NamesAreListedWithoutPrivateStamps)
{
    GuiString names("unchanged");
    EXPECT_EQ(GuiListEaNames(path, names), GFR_EA_NOT_FOUND);
    // This attribute exists but is kept out of the list. With nothing else to list, the result is
    // still "not found" and names stays as it was.
    ASSERT_EQ(GuiWriteEaString(path, GuiString(".rez%CreateTime"), GuiString("1,2,3")), GFR_OK);
    EXPECT_EQ(GuiListEaNames(path, names), GFR_EA_NOT_FOUND);
    EXPECT_EQ(names, GuiString("unchanged"));

    ASSERT_EQ(GuiWriteEaString(path, GuiString(".LONGNAME"), GuiString("x")), GFR_OK);
    ASSERT_EQ(GuiWriteEaString(path, GuiString(".TYPE"), GuiString("Plain Text")), GFR_OK);
    ASSERT_EQ(GuiListEaNames(path, names), GFR_OK);
    std::string joined = Text(names);
    std::vector<std::string> parts;
    // The names arrive in one string with tabs between them. For the last name find() gives npos,
    // and substr() cuts the oversized length to the end of the string.
    for (size_t start = 0;;) {
        size_t tab = joined.find('\t', start);
        parts.push_back(joined.substr(start, tab - start));
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    // The order in which the names are listed is not part of what is checked, so they are sorted
    // before comparing.
    std::sort(parts.begin(), parts.end());
    EXPECT_EQ(parts, (std::vector<std::string>{".LONGNAME", ".TYPE"})) << joined;
}

TEST_F(ExtendedAttributes, ReplacingAndNamesWithoutRegardToCase)
{
    ASSERT_EQ(GuiWriteEaString(path, GuiString(".LONGNAME"), GuiString("first")), GFR_OK);
    ASSERT_EQ(GuiWriteEaString(path, GuiString(".LONGNAME"), GuiString("second")), GFR_OK);
    // One read checks two things: the second write replaced the first, and .longname finds
    // .LONGNAME.
    EXPECT_EQ(GuiReadEaString(path, GuiString(".longname")), GuiString("second"));
}

TEST_F(ExtendedAttributes, BadNamesAndValuesAreRefused)
{
    // The name is 256 characters long and must be refused, as must the empty and the
    // default-constructed name below.
    std::string longName(256, 'N');
    EXPECT_NE(GuiWriteEaString(path, GuiString(longName.c_str()), GuiString("x")), GFR_OK);
    EXPECT_NE(GuiWriteEaString(path, GuiString(""), GuiString("x")), GFR_OK);
    EXPECT_NE(GuiWriteEaString(path, GuiString(), GuiString("x")), GFR_OK);
    int16_t none[1] = {};
    // The zero count and the text longer than 65535 bytes fail in the encoding, so they give
    // GFR_FAILED exactly. The other refusals only have to differ from GFR_OK.
    EXPECT_EQ(GuiWriteEaShorts(path, GuiString("ZERO"), none, 0), GFR_FAILED);
    std::string big(70000, 'b');
    EXPECT_EQ(GuiWriteEaString(path, GuiString("BIG"), GuiString(big.c_str())), GFR_FAILED);
    EXPECT_NE(GuiWriteEaString(Drive().os2("ea/no-such-file"), GuiString("X"), GuiString("x")), GFR_OK);
}

TEST_F(ExtendedAttributes, ForeignValuesAreReportedNotMisread)
{
    // Written by other programs straight into the host's attributes.
    struct Case {
        // The host's name carries the prefix "user.", which the services do not use. Adding 5 to
        // the pointer skips it, so "user.ICON" is asked for as "ICON".
        const char* xattr;
        Bytes value;
        GuiEaKind kind;
    } cases[] = {
        {"user.ICON", {0xF9, 0xFF, 2, 0, 0, 0}, EAK_OTHER},
        {"user.MVMT", {0xDF, 0xFF, 0, 0, 1, 0, 0xFD, 0xFF, 1, 0, 'z'}, EAK_OTHER},
        {"user.TRIPLE", {0xFE, 0xFF, 3, 0, 1, 2, 3}, EAK_OTHER},
    };
    std::string host = Drive().host(name);
    for (const Case& c : cases) {
        ASSERT_EQ(setxattr(host.c_str(), c.xattr, c.value.data(), c.value.size(), 0), 0) << c.xattr;
        GuiString eaName(c.xattr + 5);
        GuiEaKind kind = -1;
        EXPECT_EQ(GuiQueryEaKind(path, eaName, kind), GFR_OK) << c.xattr;
        EXPECT_EQ(kind, c.kind) << c.xattr;
        // A value of no known kind can still be read raw, byte for byte. Only the typed readers
        // turn it away.
        EXPECT_EQ(RawValue(path, c.xattr + 5), c.value) << c.xattr;
        EXPECT_EQ(GuiReadEaString(path, eaName), GuiString()) << c.xattr;
    }
    uint16_t count = 0;
    // The kind of this value can be queried, but its count is refused because its elements may
    // differ in type.
    EXPECT_EQ(GuiQueryEaCount(path, GuiString("MVMT"), count), GFR_EA_WRONG_TYPE);

    // A text whose length word claims more than is stored never reads as
    // a text, however the platform presents it.
    const unsigned char cut[] = {0xFD, 0xFF, 0x40, 0x00, 'a'};
    ASSERT_EQ(setxattr(host.c_str(), "user.CUT", cut, sizeof(cut), 0), 0);
    GuiEaKind kind = -1;
    // The result is left unchecked on purpose, because the query may fail or may report another
    // kind. Either way kind must not end up as EAK_STRING.
    GuiQueryEaKind(path, GuiString("CUT"), kind);
    EXPECT_NE(kind, EAK_STRING);
    EXPECT_EQ(GuiReadEaString(path, GuiString("CUT")), GuiString());
}

}  // namespace
