// The image file reader: files the converter wrote (tests/win/fixtures,
// made from quadrants.png: red, green, blue and transparent quarters),
// hand-made files in the short header form, and malformed files.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "win/ImageFile.h"

namespace {

using pm::img::DecodedImage;
using pm::img::ImageType;

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kBlack = 0xFF000000,
                   kWhite = 0xFFFFFFFF, kClear = 0;

std::vector<uint8_t> fixture(const char* name) {
    std::ifstream in(std::string(QUILLON_TEST_DIR) + "/fixtures/" + name, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t pel(const DecodedImage& img, int x, int y) { return img.argb[static_cast<size_t>(y) * img.cx + x]; }

bool decode(const std::vector<uint8_t>& f, DecodedImage& img, LONG cxScreen = 1280, LONG cyScreen = 1024) {
    return pm::img::decodeImageFile(f.data(), f.size(), cxScreen, cyScreen, img);
}

void put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}
void set32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

// A file in the 12-byte header form: header, 3-byte palette, bits (rows
// given bottom row first, already padded).
std::vector<uint8_t> shortForm(const char* type, int cx, int cy, int bits, const std::vector<uint32_t>& palette,
                               const std::vector<uint8_t>& rows, int xHot = 0, int yHot = 0) {
    std::vector<uint8_t> v;
    v.push_back(static_cast<uint8_t>(type[0]));
    v.push_back(static_cast<uint8_t>(type[1]));
    put32(v, 26);
    put16(v, static_cast<uint32_t>(xHot));
    put16(v, static_cast<uint32_t>(yHot));
    put32(v, 0);  // offBits, set below
    put32(v, 12);
    put16(v, static_cast<uint32_t>(cx));
    put16(v, static_cast<uint32_t>(cy));
    put16(v, 1);
    put16(v, static_cast<uint32_t>(bits));
    for (uint32_t rgb : palette) {
        v.push_back(static_cast<uint8_t>(rgb));
        v.push_back(static_cast<uint8_t>(rgb >> 8));
        v.push_back(static_cast<uint8_t>(rgb >> 16));
    }
    set32(v, 10, static_cast<uint32_t>(v.size()));
    v.insert(v.end(), rows.begin(), rows.end());
    return v;
}

TEST(ImageFileDecode, ConvertedBitmap) {
    DecodedImage img;
    ASSERT_TRUE(decode(fixture("quadrants.bmp"), img));
    EXPECT_EQ(img.type, ImageType::Bitmap);
    EXPECT_EQ(img.cx, 16);
    EXPECT_EQ(img.cy, 16);
    EXPECT_EQ(pel(img, 0, 0), kRed);
    EXPECT_EQ(pel(img, 15, 0), kGreen);
    EXPECT_EQ(pel(img, 0, 15), kBlue);
    EXPECT_EQ(pel(img, 15, 15), kBlack);  // bitmaps have no transparency
}

TEST(ImageFileDecode, ConvertedPointerKeepsMaskAndHotSpot) {
    DecodedImage img;
    ASSERT_TRUE(decode(fixture("quadrants.ptr"), img));
    EXPECT_EQ(img.type, ImageType::ColourPointer);
    EXPECT_EQ(img.xHotspot, 1);
    EXPECT_EQ(img.yHotspot, 13);  // (1, 2) from the top of 16 rows, counted from the bottom
    EXPECT_EQ(pel(img, 7, 7), kRed);
    EXPECT_EQ(pel(img, 8, 7), kGreen);
    EXPECT_EQ(pel(img, 7, 8), kBlue);
    EXPECT_EQ(pel(img, 8, 8), kClear);
}

TEST(ImageFileDecode, BitmapArrayPicksTheEntryForTheScreen) {
    std::vector<uint8_t> ico = fixture("quadrants.ico");
    std::vector<DecodedImage> all;
    ASSERT_TRUE(pm::img::decodeAllImages(ico.data(), ico.size(), all));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].cx, 16);
    EXPECT_EQ(all[1].cx, 32);
    EXPECT_EQ(all[1].type, ImageType::ColourIcon);
    EXPECT_EQ(pel(all[1], 31, 31), kClear);

    DecodedImage img;
    ASSERT_TRUE(decode(ico, img));  // no entry made for 1280 x 1024: the first
    EXPECT_EQ(img.cx, 16);
    // Mark the second entry as made for 1280 x 1024.
    size_t second = ico[6] | (ico[7] << 8) | (ico[8] << 16) | (static_cast<size_t>(ico[9]) << 24);
    ico[second + 10] = 1280 & 0xFF;
    ico[second + 11] = 1280 >> 8;
    ico[second + 12] = 1024 & 0xFF;
    ico[second + 13] = 1024 >> 8;
    ASSERT_TRUE(decode(ico, img));
    EXPECT_EQ(img.cx, 32);
    EXPECT_EQ(img.cxDisplay, 1280);
    ASSERT_TRUE(decode(ico, img, 640, 480));
    EXPECT_EQ(img.cx, 16);
}

TEST(ImageFileDecode, ShortHeaderFormWithPalettes) {
    // 1 bit: 8 pels a byte, high bit first. Two rows, bottom row first.
    auto mono = shortForm("BM", 3, 2, 1, {0x000000, 0xFFFFFF}, {0x40, 0, 0, 0, 0xA0, 0, 0, 0});
    DecodedImage img;
    ASSERT_TRUE(decode(mono, img));
    EXPECT_EQ(img.argb, (std::vector<uint32_t>{kWhite, kBlack, kWhite, kBlack, kWhite, kBlack}));
    // 4 bits: high nibble first.
    std::vector<uint32_t> pal16(16, 0);
    pal16[1] = 0xFF0000;
    pal16[2] = 0x0000FF;
    auto four = shortForm("BM", 3, 1, 4, pal16, {0x12, 0x10, 0, 0});
    ASSERT_TRUE(decode(four, img));
    EXPECT_EQ(img.argb, (std::vector<uint32_t>{kRed, kBlue, kRed}));
    std::vector<uint32_t> pal256(256, 0);
    pal256[200] = 0x00FF00;
    auto eight = shortForm("BM", 2, 1, 8, pal256, {200, 0, 0, 0});
    ASSERT_TRUE(decode(eight, img));
    EXPECT_EQ(img.argb, (std::vector<uint32_t>{kGreen, kBlack}));
    // 24 bits: blue, green, red.
    auto full = shortForm("BM", 1, 1, 24, {}, {0x10, 0x20, 0x30, 0});
    ASSERT_TRUE(decode(full, img));
    EXPECT_EQ(img.argb, (std::vector<uint32_t>{0xFF302010}));
}

TEST(ImageFileDecode, MonochromePointerMaskCombinations) {
    // 4 x 1 pointer: the mask is 4 x 2; file row 0 is the XOR half, row 1
    // the AND half. Pels: AND/XOR 0/0 black, 0/1 white, 1/0 clear, 1/1
    // inverted (shown black).
    auto pt = shortForm("PT", 4, 2, 1, {0x000000, 0xFFFFFF}, {0x50, 0, 0, 0, 0x30, 0, 0, 0}, 3, 0);
    DecodedImage img;
    ASSERT_TRUE(decode(pt, img));
    EXPECT_EQ(img.type, ImageType::Pointer);
    EXPECT_EQ(img.cy, 1);
    EXPECT_EQ(img.xHotspot, 3);
    EXPECT_EQ(img.argb, (std::vector<uint32_t>{kBlack, kWhite, kClear, kBlack}));
    auto ic = shortForm("IC", 4, 2, 1, {0, 0xFFFFFF}, {0x50, 0, 0, 0, 0x30, 0, 0, 0});
    ASSERT_TRUE(decode(ic, img));
    EXPECT_EQ(img.type, ImageType::Icon);
}

TEST(ImageFileDecode, MalformedFilesFailCleanly) {
    const auto good = shortForm("BM", 2, 2, 24, {}, std::vector<uint8_t>(16, 0x7F));
    DecodedImage img;
    ASSERT_TRUE(decode(good, img));
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
    };
    const Case cases[] = {
        {"unknown type", 0, 'X'},
        {"bits beyond the end", 10, 0xF0},
        {"two planes", 22, 2},
        {"two bits a pel", 24, 2},
        {"zero width", 18, 0},
        {"info header of 13 bytes", 14, 13},
        {"info header of 200 bytes", 14, 200},
        {"taller than the bits", 20, 3},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> f = good;
        f[c.at] = c.value;
        EXPECT_FALSE(decode(f, img)) << c.what;
    }
    // A 25-byte file; an empty one.
    EXPECT_FALSE(decode(std::vector<uint8_t>(good.begin(), good.begin() + 25), img));
    EXPECT_FALSE(pm::img::decodeImageFile(nullptr, 0, 1, 1, img));
    // A pointer whose mask has an odd height, and a colour icon whose
    // colour part is missing.
    EXPECT_FALSE(decode(shortForm("PT", 1, 3, 1, {0, 0xFFFFFF}, std::vector<uint8_t>(12, 0)), img));
    EXPECT_FALSE(decode(shortForm("CI", 1, 2, 1, {0, 0xFFFFFF}, std::vector<uint8_t>(8, 0)), img));
}

TEST(ImageFileDecode, BrokenBitmapArrays) {
    std::vector<uint8_t> ico = fixture("quadrants.ico");
    DecodedImage img;
    std::vector<DecodedImage> all;
    // A chain that points back to itself, then one that points past the end.
    std::vector<uint8_t> loop = ico;
    size_t second = ico[6] | (ico[7] << 8);
    set32(loop, second + 6, static_cast<uint32_t>(second));
    EXPECT_FALSE(decode(loop, img));
    EXPECT_FALSE(pm::img::decodeAllImages(loop.data(), loop.size(), all));
    std::vector<uint8_t> far = ico;
    set32(far, 6, 0x7FFFFFFF);
    EXPECT_FALSE(decode(far, img));
    // Every truncation of a converted file is refused (for the array,
    // when all of its entries are read: the first may still be whole).
    for (const char* name : {"quadrants.ico", "quadrants.ptr", "quadrants.bmp"}) {
        std::vector<uint8_t> f = fixture(name);
        ASSERT_FALSE(f.empty()) << name;
        for (size_t n = 0; n < f.size(); ++n) {
            std::vector<uint8_t> cut(f.begin(), f.begin() + static_cast<long>(n));
            EXPECT_FALSE(pm::img::decodeAllImages(cut.data(), cut.size(), all)) << name << " cut at " << n;
        }
    }
}

TEST(ImageFileDecode, ScalingKeepsCornersAndHotSpot) {
    DecodedImage img;
    ASSERT_TRUE(decode(fixture("quadrants.ptr"), img));
    DecodedImage big = pm::img::scaleImage(img, 32, 32);
    EXPECT_EQ(big.cx, 32);
    EXPECT_EQ(pel(big, 0, 0), kRed);
    EXPECT_EQ(pel(big, 31, 31), kClear);
    EXPECT_EQ(big.xHotspot, 2);
    EXPECT_EQ(big.yHotspot, 26);
}

}  // namespace
