// parseDialogTemplate on a small hand-laid template and on broken ones:
// a malformed template is refused, and nothing outside the buffer is read
// (the sanitizer build checks the latter).
#include <gtest/gtest.h>

#include <cstring>

#include "win/resources.h"

namespace {

using pm::res::DialogTemplate;
using pm::res::parseDialogTemplate;

// A valid template of three items is laid out by hand, parsed and compared field by field. The
// other tests start from such a template or from a generated chain of windows, spoil one thing and
// expect the parser to return false. Since the starting template is known to parse, each refusal
// can be put down to the one change. Fields are patched in place as 16-bit little-endian values at
// fixed offsets within the 30-byte item records.
void put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    v[at] = static_cast<uint8_t>(x & 0xFF);
    v[at + 1] = static_cast<uint8_t>((x >> 8) & 0xFF);
}

// A frame (public class 1, text "Hi", creation flags as control data)
// holding a "GUIBUTTON" with a font and a static with an image text.
struct SmallTemplate {
    std::vector<uint8_t> bytes;
    // Byte offsets of the item fields, for the broken variants.
    static constexpr size_t item(size_t i) { return 14 + 30 * i; }

    SmallTemplate() {
        // The header and three records take 14 + 90 = 104 bytes, with the items at 14, 44 and 74.
        // The data blocks follow from offset 104.
        bytes.assign(14 + 3 * 30, 0);
        put16(bytes, 2, 0);
        put16(bytes, 4, 1208);
        put16(bytes, 6, 14);
        put16(bytes, 10, 2);  // focus on the static
        // Returns the offset at which the block begins. The blocks must be added before the
        // records are filled, as the records store these offsets.
        auto data = [this](const std::vector<uint8_t>& d) {
            size_t off = bytes.size();
            bytes.insert(bytes.end(), d.begin(), d.end());
            return off;
        };
        size_t text = data({'H', 'i', 0});
        // Control data starts with a 16-bit length that does not count itself: 4, then four bytes.
        size_t ctl = data({4, 0, 0x33, 0x50, 0, 0});
        size_t cls = data({'G', 'U', 'I', 'B', 'U', 'T', 'T', 'O', 'N', 0});
        // The block size 11 covers one entry: 4 bytes of id, 4 of length and the 3-byte value.
        size_t pres = data({11, 0, 0, 0, 15, 0, 0, 0, 3, 0, 0, 0, '8', '.', 0});
        size_t image = data({0xFF, 0xEB, 0x03, 0});
        auto fields = [this](size_t i, uint32_t children, uint32_t cch, uint32_t offClass, uint32_t cchText,
                             uint32_t offText, uint32_t style, int x, int y, int cx, int cy, uint32_t id,
                             uint32_t offPres, uint32_t offCtl) {
            size_t at = item(i);
            put16(bytes, at + 2, children);
            put16(bytes, at + 4, cch);
            put16(bytes, at + 6, offClass);
            put16(bytes, at + 8, cchText);
            put16(bytes, at + 10, offText);
            put16(bytes, at + 12, style & 0xFFFF);
            put16(bytes, at + 14, style >> 16);
            // The cast keeps the low 16 bits, so -5 is stored as 0xFFFB and must be read back as
            // signed.
            put16(bytes, at + 16, static_cast<uint16_t>(x));
            put16(bytes, at + 18, static_cast<uint16_t>(y));
            put16(bytes, at + 20, static_cast<uint16_t>(cx));
            put16(bytes, at + 22, static_cast<uint16_t>(cy));
            put16(bytes, at + 24, id);
            put16(bytes, at + 26, offPres);
            put16(bytes, at + 28, offCtl);
        };
        // A class length of 0 makes the next field a public class number, here 1, instead of an
        // offset. 0xFFFF stands for a block that is absent.
        fields(0, 2, 0, 1, 2, text, 0x80000000u, 10, 20, 200, 100, 3000, 0xFFFF, ctl);
        fields(1, 0, 9, cls, 0, 0, 0x00020000u, -5, 3, 40, 14, 1, pres, 0xFFFF);
        fields(2, 0, 0, 5, 3, image, 3, 0, 0, 16, 16, 7, 0xFFFF, 0xFFFF);
        // Written last, when all blocks are in place: 142 bytes.
        put16(bytes, 0, static_cast<uint32_t>(bytes.size()));
    }
    bool parse(DialogTemplate& t) const { return parseDialogTemplate(bytes.data(), bytes.size(), t); }
};

TEST(DialogTemplateParse, ReadsTheTree) {
    SmallTemplate s;
    DialogTemplate t;
    ASSERT_TRUE(s.parse(t));
    EXPECT_EQ(t.focusItem, 2);
    EXPECT_EQ(t.root.className, "#1");
    EXPECT_EQ(t.root.text, "Hi");
    EXPECT_EQ(t.root.id, 3000);
    EXPECT_EQ(t.root.style, 0x80000000u);
    // The control data comes back without its length word, while the presentation parameters below
    // keep their size field.
    EXPECT_EQ(t.root.ctlData, (std::vector<uint8_t>{0x33, 0x50, 0, 0}));
    EXPECT_TRUE(t.root.presParams.empty());
    ASSERT_EQ(t.root.children.size(), 2u);
    const auto& button = t.root.children[0];
    EXPECT_EQ(button.className, "GUIBUTTON");
    EXPECT_EQ(button.text, "");
    EXPECT_EQ(button.x, -5);
    EXPECT_EQ(button.y, 3);
    EXPECT_EQ(button.presParams, (std::vector<uint8_t>{11, 0, 0, 0, 15, 0, 0, 0, 3, 0, 0, 0, '8', '.', 0}));
    EXPECT_TRUE(button.ctlData.empty());
    const auto& image = t.root.children[1];
    EXPECT_EQ(image.className, "#5");
    // The length is given explicitly, so the comparison covers exactly the three bytes counted in
    // the record.
    EXPECT_EQ(image.text, std::string("\xFF\xEB\x03", 3));
}

TEST(DialogTemplateParse, EveryTruncationIsRefused) {
    SmallTemplate s;
    for (size_t n = 0; n < s.bytes.size(); ++n) {
        // A copy of exactly n bytes, so a read past it is a real overrun.
        std::vector<uint8_t> cut(s.bytes.begin(), s.bytes.begin() + static_cast<long>(n));
        DialogTemplate t;
        EXPECT_FALSE(parseDialogTemplate(cut.data(), cut.size(), t)) << n;
    }
    DialogTemplate t;
    // A null buffer is refused even when the length given with it is not zero.
    EXPECT_FALSE(parseDialogTemplate(nullptr, 100, t));
}

TEST(DialogTemplateParse, BrokenFieldsAreRefused) {
    const size_t item0 = SmallTemplate::item(0), item1 = SmallTemplate::item(1);
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    };
    // The offsets are header fields or fields of the first two items. The root has just two items
    // after it, so a child count of 3 cannot be met.
    const Case cases[] = {
        {"item array outside", 6, 0xFFF0},
        {"item array inside the header", 6, 4},
        {"more children than items", item0 + 2, 3},
        {"text beyond the end", item0 + 10, 0xFFF0},
        {"text longer than the rest", item0 + 8, 0x7FFF},
        {"class name beyond the end", item1 + 6, 0xFFFE},
        {"public class 0", item0 + 6, 0},
        {"control data beyond the end", item0 + 28, 0xFFF0},
        {"presentation parameters beyond the end", item1 + 26, 0xFFF0},
    };
    for (const Case& c : cases) {
        // A fresh template for each case keeps one broken field from hiding another.
        SmallTemplate s;
        put16(s.bytes, c.at, c.value);
        DialogTemplate t;
        EXPECT_FALSE(s.parse(t)) << c.what;
    }
}

TEST(DialogTemplateParse, LengthsInsideDataBlocksAreChecked) {
    SmallTemplate s;
    DialogTemplate t;
    // The pres-params entry claims more bytes than its block holds.
    size_t pres = s.bytes[SmallTemplate::item(1) + 26] | (s.bytes[SmallTemplate::item(1) + 27] << 8);
    // Past the 4-byte block size and the 4-byte id lies the entry's length. It now says 40 where
    // the block has room for 3.
    s.bytes[pres + 8] = 40;
    EXPECT_FALSE(s.parse(t));
    SmallTemplate c;
    size_t ctl = c.bytes[SmallTemplate::item(0) + 28] | (c.bytes[SmallTemplate::item(0) + 29] << 8);
    // The low byte of the length word becomes 240, more than the 142 bytes of the whole template.
    c.bytes[ctl] = 0xF0;  // control data longer than the template
    EXPECT_FALSE(c.parse(t));
    // A size field larger than the buffer.
    SmallTemplate b;
    // The field says 143 while the buffer holds 142.
    put16(b.bytes, 0, static_cast<uint32_t>(b.bytes.size() + 1));
    EXPECT_FALSE(b.parse(t));
}

TEST(DialogTemplateParse, NestingDepthIsBounded) {
    // A chain of windows each holding the next: fine when shallow,
    // refused when deeper than any real dialog.
    auto chain = [](size_t depth) {
        std::vector<uint8_t> v(14 + 30 * depth, 0);
        put16(v, 0, static_cast<uint32_t>(v.size()));
        put16(v, 6, 14);
        put16(v, 10, 0xFFFF);
        for (size_t i = 0; i < depth; ++i) {
            size_t at = 14 + 30 * i;
            // Each item but the last has one child, so in preorder every record is the child of
            // the one before it.
            put16(v, at + 2, i + 1 < depth ? 1 : 0);
            put16(v, at + 6, 1);
            put16(v, at + 26, 0xFFFF);
            put16(v, at + 28, 0xFFFF);
        }
        return v;
    };
    DialogTemplate t;
    auto shallow = chain(8);
    ASSERT_TRUE(parseDialogTemplate(shallow.data(), shallow.size(), t));
    // The header's 0xFFFF, which names no item, is read back as 0.
    EXPECT_EQ(t.focusItem, 0);
    size_t depth = 0;
    // Counts steps from parent to child, so eight nested windows give 7.
    for (const auto* p = &t.root; !p->children.empty(); p = &p->children[0]) ++depth;
    EXPECT_EQ(depth, 7u);
    // 2000 items take 14 + 60000 = 60014 bytes, which still fits the 16-bit size field. The
    // refusal is thus due to the depth and not to the size.
    auto deep = chain(2000);
    EXPECT_FALSE(parseDialogTemplate(deep.data(), deep.size(), t));
}

}  // namespace
