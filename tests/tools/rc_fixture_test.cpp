// The test script compiled at build time and linked into this test: what
// the registry holds must be exactly what the script says.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "os2.h"
#include "win/ImageFile.h"
#include "win/resources.h"

namespace {

using pm::res::DialogItem;
using pm::res::DialogTemplate;

// Each test looks a resource up by type and id and compares what comes back with values written
// out by hand. Raw resources are copied into a vector, which is empty when the lookup fails, while
// dialogs go through the template parser and are checked as a tree. The expected presentation
// parameters are laid out byte by byte by two helpers, one for a single entry and one for the
// sized block around the entries.
std::vector<uint8_t> resource(ULONG type, ULONG id) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!pm::res::findResource(type, id, data, size)) return {};
    return std::vector<uint8_t>(data, data + size);
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// vector.
std::vector<uint8_t> fixtureFile(const char* name) {
    std::ifstream in(std::string(QUILLON_SOURCE_DIR) + "/tests/win/fixtures/" + name, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The checks are EXPECT because ASSERT needs a function returning void. After a failed lookup the
// test therefore goes on with whatever the template holds.
DialogTemplate dialog(ULONG id) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    DialogTemplate t;
    EXPECT_TRUE(pm::res::findResource(pm::res::RT_DIALOG, id, data, size));
    EXPECT_TRUE(pm::res::parseDialogTemplate(data, size, t));
    return t;
}

// One entry is id, byte count and value, with both numbers as 32-bit little-endian. presParam(1,
// kOrange) gives 1,0,0,0, 4,0,0,0, 0x54,0x60,0xFF,0x00, twelve bytes in all.
std::vector<uint8_t> presParam(uint32_t id, const std::vector<uint8_t>& value) {
    std::vector<uint8_t> v;
    auto put32 = [&v](uint32_t x) {
        for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
    };
    put32(id);
    put32(static_cast<uint32_t>(value.size()));
    v.insert(v.end(), value.begin(), value.end());
    return v;
}

// The leading 32-bit size does not count itself. The kHelv entry is 4 + 4 + 7 = 15 bytes, so the
// block starts 15,0,0,0. Just the low byte of the size is filled in, so the entries must total
// less than 256 bytes.
std::vector<uint8_t> block(const std::vector<std::vector<uint8_t>>& entries) {
    std::vector<uint8_t> body;
    for (const auto& e : entries) body.insert(body.end(), e.begin(), e.end());
    const uint8_t size[4] = {static_cast<uint8_t>(body.size()), 0, 0, 0};
    body.insert(body.begin(), size, size + 4);
    return body;
}

// The terminating zero belongs to the value and is counted, which makes it 7 bytes.
const std::vector<uint8_t> kHelv = {'8', '.', 'H', 'e', 'l', 'v', 0};
const std::vector<uint8_t> kOrange = {0x54, 0x60, 0xFF, 0x00};

TEST(RcFixture, StringsLoadByIdWithQuotesEscapesAndEmptyText) {
    char buf[64];
    // The returned length leaves out the terminator: 12 characters here, and 15 for the next
    // string with its quotes and tab counted once each.
    EXPECT_EQ(WinLoadString(0, 0, 1000, sizeof buf, buf), 12);
    EXPECT_STREQ(buf, "Quillon 1.31");
    EXPECT_EQ(WinLoadString(0, 0, 1001, sizeof buf, buf), 15);
    EXPECT_STREQ(buf, "Say \"hi\"\tand go");
    // A result of 0 alone would not show that the buffer was written. With this mark in place, the
    // comparison holds only if the call stores the terminator.
    buf[0] = 'x';
    EXPECT_EQ(WinLoadString(0, 0, 1002, sizeof buf, buf), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(WinLoadString(0, 0, 1047, sizeof buf, buf), 7);
    EXPECT_STREQ(buf, "~Search");
}

TEST(RcFixture, DialogOfStaticsAndButtons) {
    DialogTemplate t = dialog(100);
    const DialogItem& d = t.root;
    EXPECT_EQ(d.className, "#1");
    EXPECT_EQ(d.text, "Test dialog");
    EXPECT_EQ(d.id, 100);
    EXPECT_EQ(d.style, 0x80000000u | 0x10000000u);
    EXPECT_EQ((std::vector<LONG>{d.x, d.y, d.cx, d.cy}), (std::vector<LONG>{10, 20, 200, 100}));
    // Frame creation flags FCF_TITLEBAR | FCF_SYSMENU.
    EXPECT_EQ(d.ctlData, (std::vector<uint8_t>{3, 0, 0, 0}));
    EXPECT_EQ(d.presParams, block({presParam(15, kHelv)}));
    // This must be an ASSERT, as the loop and the checks after it index six children.
    ASSERT_EQ(d.children.size(), 6u);

    struct Expected {
        const char* cls;
        const char* text;
        USHORT id;
        ULONG style;
    };
    const Expected want[] = {
        {"#5", "~Name:", 101, 0x80010001u},              // SS_TEXT | WS_GROUP | WS_VISIBLE
        {"#6", "", 102, 0x80020008u},                    // WS_TABSTOP | WS_VISIBLE | ES_MARGIN
        {"#5", "Centred", 103, 0x80000101u},             // DT_CENTER, WS_GROUP taken away
        {"#3", "~OK", 1, 0x80020400u},                   // BS_DEFAULT | WS_TABSTOP | WS_VISIBLE
        {"#3", "Cancel", 2, 0x80020000u},
        {"GUIPICBUTTON", "", 104, 0x00000005u},          // exactly the style given
    };
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(d.children[i].className, want[i].cls);
        EXPECT_EQ(d.children[i].text, want[i].text);
        EXPECT_EQ(d.children[i].id, want[i].id);
        EXPECT_EQ(d.children[i].style, want[i].style);
        EXPECT_TRUE(d.children[i].children.empty());
    }
    const DialogItem& pic = d.children[5];
    // The first two bytes are the length of the whole block, themselves included: 24 bytes in the
    // first row and 12 in the second make 36.
    const std::vector<uint8_t> ctl = {36, 0, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 80, 0, 2, 0, 0, 0, 0, 0,
                                      0xEB, 0x03, 0x21, 0x05, 1, 0, 0xEB, 0x03, 0x21, 0x05, 1, 0};
    EXPECT_EQ(pic.ctlData, ctl);
    EXPECT_EQ(pic.presParams, block({presParam(1, kOrange)}));
    // An item given neither block comes back with empty vectors.
    EXPECT_TRUE(d.children[0].ctlData.empty());
    EXPECT_TRUE(d.children[0].presParams.empty());
}

TEST(RcFixture, FrameHoldingClientHoldingNotebook) {
    DialogTemplate t = dialog(3000);
    const DialogItem& frame = t.root;
    EXPECT_EQ(frame.className, "#1");
    // The frame's creation flags are a little-endian 32-bit value, here 0x5033.
    EXPECT_EQ(frame.ctlData, (std::vector<uint8_t>{0x33, 0x50, 0, 0}));
    ASSERT_EQ(frame.children.size(), 1u);
    const DialogItem& client = frame.children[0];
    EXPECT_EQ(client.className, "FRMMain");
    EXPECT_EQ(client.id, 0x8008);
    EXPECT_EQ(client.style, 0u);
    ASSERT_EQ(client.children.size(), 1u);
    const DialogItem& nb = client.children[0];
    EXPECT_EQ(nb.className, "GUINOTEBOOK");
    EXPECT_EQ(nb.id, 3001);
    EXPECT_EQ(nb.style, 0x80010481u);
    EXPECT_EQ((std::vector<LONG>{nb.x, nb.y, nb.cx, nb.cy}), (std::vector<LONG>{0, 0, 297, 173}));
    // Both entries share one block, so its size is 15 + 12 = 27, and their order is part of the
    // comparison.
    EXPECT_EQ(nb.presParams, block({presParam(15, kHelv), presParam(1, kOrange)}));
}

TEST(RcFixture, HelpTableAndSubtables) {
    // Each row is four 16-bit little-endian words, and a single zero word closes the table.
    EXPECT_EQ(resource(pm::res::RT_HELPTABLE, 4000),
              (std::vector<uint8_t>{0xB8, 0x0B, 0xA2, 0x0F, 0xFF, 0xFF, 0x94, 0x13,  // 3000 -> 4002, 5012
                                    0x64, 0x00, 0xA1, 0x0F, 0xFF, 0xFF, 0x95, 0x13,  // 100 -> 4001, 5013
                                    0, 0}));
    EXPECT_EQ(resource(pm::res::RT_HELPSUBTABLE, 4002), (std::vector<uint8_t>{2, 0, 0, 0}));
    // After a first word of 2 come the pairs 102, 5000 and 1, 5007, then the closing zero word.
    // The subtable above has no pairs, just the first word and the closing zero.
    EXPECT_EQ(resource(pm::res::RT_HELPSUBTABLE, 4001),
              (std::vector<uint8_t>{2, 0, 102, 0, 0x88, 0x13, 1, 0, 0x8F, 0x13, 0, 0}));
}

TEST(RcFixture, ImageResourcesAreTheFilesBytes) {
    EXPECT_EQ(resource(pm::res::RT_POINTER, 1003), fixtureFile("quadrants.ptr"));
    EXPECT_EQ(resource(pm::res::RT_ICON, 1), fixtureFile("quadrants.ico"));
    EXPECT_EQ(resource(pm::res::RT_BITMAP, 2000), fixtureFile("quadrants.bmp"));
    std::vector<uint8_t> ptr = resource(pm::res::RT_POINTER, 1003);
    pm::img::DecodedImage img;
    // Decoding also shows that the stored bytes are a usable image. The ASSERT keeps the checks
    // below from reading an image that was never filled.
    ASSERT_TRUE(pm::img::decodeImageFile(ptr.data(), ptr.size(), 1280, 1024, img));
    EXPECT_EQ(img.type, pm::img::ImageType::ColourPointer);
    EXPECT_EQ(img.cx, 16);
}

TEST(RcFixture, MissingResourcesAreNotFound) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    // 101 is the id of an item inside dialog 100, not of a dialog. The next line asks for id 100
    // under another type, since the type is part of the key.
    EXPECT_FALSE(pm::res::findResource(pm::res::RT_DIALOG, 101, data, size));
    EXPECT_FALSE(pm::res::findResource(pm::res::RT_STRING, 100, data, size));
}

}  // namespace
