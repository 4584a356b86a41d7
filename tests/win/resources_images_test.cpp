// WinLoadPointer and GpiLoadBitmap on image resources: the right version
// of a bitmap array, the file's own hot spot, and failures for missing
// or mistyped resources.
#include <gtest/gtest.h>

#include <cairo.h>

#include <fstream>
#include <iterator>

#include "gpi/gpi_internal.h"
#include "os2.h"
#include "win/resources.h"

namespace {

// A fixture that cannot be opened gives an empty vector rather than an error, so a wrong path
// shows up later as a failed load.
std::vector<uint8_t> fixture(const char* name) {
    std::ifstream in(std::string(QUILLON_TEST_DIR) + "/fixtures/" + name, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stride is in bytes, so the row is found on the byte pointer before the cast to 32-bit
// pixels. The flush makes cairo finish pending drawing before the memory is read directly.
uint32_t pel(cairo_surface_t* s, int x, int y) {
    cairo_surface_flush(s);
    const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const uint32_t*>(row)[x];
}

class ResourceImages : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The entries below hold plain pointers into these vectors. Both are static so that the
        // bytes still exist when the tests run, after this function has returned.
        static const auto ptr = fixture("quadrants.ptr"), ico = fixture("quadrants.ico"),
                          array = fixture("quadrants-array.bmp"), bmp = fixture("quadrants.bmp");
        static const pm::res::ResourceEntry entries[] = {
            {pm::res::RT_POINTER, 1003, ptr.data(), ptr.size()},
            {pm::res::RT_ICON, 1, ico.data(), ico.size()},
            {pm::res::RT_BITMAP, 2000, array.data(), array.size()},
            {pm::res::RT_BITMAP, 2001, bmp.data(), bmp.size()},
            {pm::res::RT_POINTER, 1004, bmp.data(), bmp.size()},  // a bitmap where a pointer belongs
            {pm::res::RT_BITMAP, 2002, ptr.data(), ptr.size()},
            {pm::res::RT_POINTER, 1005, ptr.data(), 40},          // cut short
        };
        pm::res::registerResources(entries, sizeof entries / sizeof entries[0]);
    }
};

TEST_F(ResourceImages, PointerKeepsItsPicturesAndHotSpot) {
    HPOINTER p = WinLoadPointer(HWND_DESKTOP, 0, 1003);
    ASSERT_NE(p, 0u);
    // Starting at -1 proves that the call itself stored both coordinates.
    LONG hx = -1, hy = -1;
    cairo_surface_t* s = pm::gpi::surfaceOfPointer(p, hx, hy);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(s), 16);
    EXPECT_EQ(hx, 1);
    EXPECT_EQ(hy, 13);
    // Top left is opaque red and bottom right fully transparent, which shows that colour and mask
    // were both applied and the rows are not upside down.
    EXPECT_EQ(pel(s, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(pel(s, 15, 15), 0u);
    EXPECT_TRUE(WinDestroyPointer(p));
}

TEST_F(ResourceImages, IconOfTheSystemPointerSizeIsChosen) {
    HPOINTER p = WinLoadPointer(HWND_DESKTOP, 0, 1);
    ASSERT_NE(p, 0u);
    LONG hx, hy;
    cairo_surface_t* s = pm::gpi::surfaceOfPointer(p, hx, hy);
    ASSERT_NE(s, nullptr);
    // The expected width follows the system value: 32 asks for the 32-pixel version, while 48, for
    // instance, matches neither and falls back to 16.
    LONG want = WinQuerySysValue(HWND_DESKTOP, SV_CXPOINTER);
    if (want != 16 && want != 32) want = 16;  // no such version: the first
    EXPECT_EQ(cairo_image_surface_get_width(s), want);
    WinDestroyPointer(p);
}

TEST_F(ResourceImages, BitmapsAtNaturalOrRequestedSize) {
    struct Case {
        ULONG id;
        LONG cx, cy;
        int wantCx, wantCy;
    };
    // A size of 0 by 0 means the picture's own size. The 24 by 12 case changes the proportions, so
    // width and height must be scaled independently.
    const Case cases[] = {
        {2000, 0, 0, 16, 16},   // the array's first version
        {2000, 32, 32, 32, 32}, // its 2x version
        {2001, 24, 12, 24, 12}, // stretched
        {2001, 0, 0, 16, 16},
    };
    for (const Case& c : cases) {
        HBITMAP b = GpiLoadBitmap(0, 0, c.id, c.cx, c.cy);
        ASSERT_NE(b, 0u) << c.id;
        cairo_surface_t* s = pm::gpi::surfaceOfBitmap(b);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(cairo_image_surface_get_width(s), c.wantCx) << c.id << " " << c.cx;
        EXPECT_EQ(cairo_image_surface_get_height(s), c.wantCy) << c.id << " " << c.cx;
        // The corner stays red at each size, so picking another version or stretching must not
        // flip the picture.
        EXPECT_EQ(pel(s, 0, 0), 0xFFFF0000u);
        GpiDeleteBitmap(b);
    }
}

TEST_F(ResourceImages, MissingOrMistypedResourcesGiveNoHandle) {
    EXPECT_EQ(WinLoadPointer(HWND_DESKTOP, 0, 999), 0u);
    // Pointer 1003 loads from module 0 in the first test, so only the module number can cause this
    // failure.
    EXPECT_EQ(WinLoadPointer(HWND_DESKTOP, 7, 1003), 0u);  // no other modules
    EXPECT_EQ(WinLoadPointer(HWND_DESKTOP, 0, 1004), 0u);
    // The registered size is 40 although the memory behind it is longer, so the loader has to go
    // by the size.
    EXPECT_EQ(WinLoadPointer(HWND_DESKTOP, 0, 1005), 0u);
    EXPECT_EQ(GpiLoadBitmap(0, 0, 999, 0, 0), 0u);
    EXPECT_EQ(GpiLoadBitmap(0, 0, 2002, 0, 0), 0u);
    EXPECT_EQ(WinGetSysBitmap(HWND_DESKTOP, 1), 0u);
}

}  // namespace
