// The image converter: what it writes must read back through the
// platform's image reader as the same picture; the tool refuses bad input.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "ImageWriter.h"
#include "win/ImageFile.h"

namespace {

using imgconv::Image;
using imgconv::Kind;
using pm::img::DecodedImage;
using pm::img::ImageType;

// Pels are premultiplied, as cairo gives them.
Image picture(int cx, int cy) {
    // Each pel is opaque, so premultiplied and straight colours are equal and a round trip can be
    // compared word for word. Red follows the column and blue the row, so swapped or shifted pels
    // show: pel (2, 1) is 0xFF0E0005. The red value stays within its byte up to column 36 (36 * 7
    // = 252).
    Image img;
    img.cx = cx;
    img.cy = cy;
    img.argb.resize(static_cast<size_t>(cx) * cy);
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x)
            img.argb[static_cast<size_t>(y) * cx + x] = 0xFF000000u | (static_cast<uint32_t>(x * 7) << 16) | (y * 5);
    return img;
}

// A failed decode does not stop the caller: EXPECT_TRUE records it and d is returned as the reader
// left it. ASSERT_TRUE cannot stand here, because it returns without a value.
DecodedImage readBack(const std::vector<uint8_t>& bytes) {
    DecodedImage d;
    EXPECT_TRUE(pm::img::decodeImageFile(bytes.data(), bytes.size(), 1280, 1024, d));
    return d;
}

TEST(ImgconvWriter, EveryKindReadsBackWithItsPels) {
    struct Case {
        Kind kind;
        ImageType type;
    };
    const Case cases[] = {{Kind::Bitmap, ImageType::Bitmap},
                          {Kind::Icon, ImageType::ColourIcon},
                          {Kind::Pointer, ImageType::ColourPointer}};
    // Odd widths exercise the row padding of the colour and mask bits.
    for (int cx : {1, 3, 33}) {
        // At 33 pels, a row of one-bit mask values runs one bit past a 32-bit boundary.
        for (const Case& c : cases) {
            Image img = picture(cx, 5);
            DecodedImage d = readBack(imgconv::writeImageFile(c.kind, img));
            EXPECT_EQ(d.type, c.type);
            EXPECT_EQ(d.cx, cx);
            EXPECT_EQ(d.cy, 5);
            // Icons and pointers can be compared as strictly as bitmaps, since with alpha 0xFF
            // throughout no pel is masked away.
            EXPECT_EQ(d.argb, img.argb) << "width " << cx;
        }
    }
}

TEST(ImgconvWriter, AlphaBecomesTheMaskAndColoursAreStraightened) {
    Image img;
    img.cx = 3;
    img.cy = 1;
    // Half-covered red (premultiplied), just under half, fully clear.
    img.argb = {0x80800000u, 0x7F7F0000u, 0x00000000u};
    DecodedImage icon = readBack(imgconv::writeImageFile(Kind::Icon, img));
    // The mask is all or nothing: alpha 0x80 counts as covered, 0x7F as clear. Dividing the colour
    // by its alpha undoes the premultiplying: 0x80 * 255 / 0x80 = 0xFF, hence full red.
    EXPECT_EQ(icon.argb, (std::vector<uint32_t>{0xFFFF0000u, 0u, 0u}));
    // Bitmaps have no mask: clear pels come out black.
    DecodedImage bmp = readBack(imgconv::writeImageFile(Kind::Bitmap, img));
    // The 0x7F pel keeps its colour here, again 0x7F * 255 / 0x7F = 0xFF. Alpha 0 leaves nothing
    // to divide by, so that pel is plain black.
    EXPECT_EQ(bmp.argb, (std::vector<uint32_t>{0xFFFF0000u, 0xFFFF0000u, 0xFF000000u}));
}

TEST(ImgconvWriter, PointerHotSpotCountsFromTheBottom) {
    Image img = picture(4, 4);
    img.xHotspot = 1;
    img.yHotspot = 0;  // top row
    DecodedImage d = readBack(imgconv::writeImageFile(Kind::Pointer, img));
    EXPECT_EQ(d.xHotspot, 1);
    // The input row counts from the top and the stored one from the bottom: 4 - 1 - 0 = 3. The
    // column is unchanged.
    EXPECT_EQ(d.yHotspot, 3);
}

TEST(ImgconvWriter, BitmapArrayHoldsTheOneAndTwoTimesPictures) {
    std::vector<Image> both = {picture(8, 8), picture(16, 16)};
    std::vector<uint8_t> bytes = imgconv::writeBitmapArray(Kind::Icon, both);
    std::vector<DecodedImage> all;
    ASSERT_TRUE(pm::img::decodeAllImages(bytes.data(), bytes.size(), all));
    // Must be an ASSERT, because the next lines index both entries.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].argb, both[0].argb);
    EXPECT_EQ(all[1].argb, both[1].argb);
    EXPECT_EQ(all[1].cxDisplay, 0);
    EXPECT_EQ(readBack(bytes).cx, 8);  // the 1x picture is the default
    EXPECT_THROW(imgconv::writeBitmapArray(Kind::Icon, {}), std::runtime_error);
    Image bad = picture(2, 2);
    // Three pels for a 2 x 2 picture: a size that does not match the pels has to throw.
    bad.argb.pop_back();
    EXPECT_THROW(imgconv::writeImageFile(Kind::Bitmap, bad), std::runtime_error);
}

class ImgconvTool : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array.
        char tmpl[] = "/tmp/quillon-imgconv-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    int run(const std::string& args) {
        int status = std::system((std::string(QUILLON_IMGCONV) + " " + args + " 2>" + dir_ + "/err").c_str());
        // std::system gives a wait status, not an exit code. A tool killed by a signal becomes -1,
        // which matches none of the expected codes, so a crash cannot pass for a refusal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string fixture(const char* name) { return std::string(QUILLON_SOURCE_DIR) + "/tests/win/fixtures/" + name; }
    std::string dir_;
};

TEST_F(ImgconvTool, ConvertsAndRefusesBadInput) {
    std::string out = dir_ + "/out.ptr";
    ASSERT_EQ(run("--kind pointer --hotspot 3,4 --2x " + fixture("quadrants@2x.png") + " " + fixture("quadrants.png") +
                  " " + out),
              0);
    std::ifstream in(out, std::ios::binary);
    // The extra parentheses keep the compiler from reading this as a function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<DecodedImage> all;
    ASSERT_TRUE(pm::img::decodeAllImages(bytes.data(), bytes.size(), all));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].xHotspot, 6);
    // The hot spot is given for the 1x picture and counted from the top, so the 2x picture gets
    // (3, 4) doubled to (6, 8), then the row is turned over in 32 rows: 23.
    EXPECT_EQ(all[1].yHotspot, 32 - 1 - 8);

    std::ofstream(dir_ + "/not.png") << "not a picture";
    // Exit code 1 means that the input was refused, 2 that the command line itself was wrong.
    EXPECT_EQ(run("--kind icon " + dir_ + "/not.png " + out), 1);
    // The 2x picture has to be twice the size of the 1x one; here both are the same file.
    EXPECT_EQ(run("--kind icon --2x " + fixture("quadrants.png") + " " + fixture("quadrants.png") + " " + out), 1);
    EXPECT_EQ(run("--kind pointer --hotspot 16,0 " + fixture("quadrants.png") + " " + out), 1);
    EXPECT_EQ(run("--kind cursor " + fixture("quadrants.png") + " " + out), 2);
    EXPECT_EQ(run(fixture("quadrants.png")), 2);
}

}  // namespace
