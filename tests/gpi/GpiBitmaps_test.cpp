// Bitmap bits in and out, bit-block transfers with raster operations,
// bitmap drawing and pointers.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <vector>

#include "GpiFixture.h"
#include "pmwin.h"

namespace {

using Bitmaps = MemoryPS;

// A header with room for a 256-entry colour table.
struct InfoWithTable {
    // The header has to stay first with the table right behind it, because info() hands out the
    // address of this struct as a BITMAPINFO2, whose colour entries follow its header.
    BITMAPINFOHEADER2 header{};
    RGB2 table[256]{};
    PBITMAPINFO2 info() { return reinterpret_cast<PBITMAPINFO2>(this); }
};

// Scan lines are padded to a multiple of four bytes. For 13 pels at 24 bits that is 312 bits, (312
// + 31) / 32 = 10 words, so 40 bytes; at 1 bit it is 4 bytes. The cast comes before the
// multiplication so that the product is computed in size_t.
size_t stride(LONG cx, int bits) { return ((size_t)cx * bits + 31) / 32 * 4; }

// Writes a known pattern at each depth, reads it back through a second header and buffer, and
// compares data, width and colour table.
TEST_F(Bitmaps, BitsRoundTripInEveryForm) {
    constexpr LONG cx = 13, cy = 5;  // odd width: padding and partial bytes
    for (int bits : {1, 4, 8, 24}) {
        HBITMAP h = makeBitmap(cx, cy, (USHORT)bits);
        ASSERT_NE(h, 0u) << bits;
        // Empties the space first, so that selecting h below reports 0 as the previous bitmap.
        GpiSetBitmap(hps, 0);
        ASSERT_EQ(GpiSetBitmap(hps, h), 0u);
        InfoWithTable in;
        in.header.cbFix = sizeof in.header;
        in.header.cx = cx;
        in.header.cy = cy;
        in.header.cPlanes = 1;
        in.header.cBitCount = (USHORT)bits;
        // The table has 2, 16 or 256 entries; 24-bit data carries its colours in the pels and has
        // none.
        int colours = bits <= 8 ? 1 << bits : 0;
        // The second byte, 255 - i, differs for each index, so no two entries share a colour and a
        // pel can be matched back to exactly one index.
        for (int i = 0; i < colours; ++i) in.table[i] = RGB2{(BYTE)(i * 7), (BYTE)(255 - i), (BYTE)(i * 3 + 1), 0};
        std::vector<uint8_t> data(stride(cx, bits) * cy);
        for (LONG y = 0; y < cy; ++y)
            for (size_t b = 0; b < stride(cx, bits); ++b) {
                // Only the bits of real pels count; padding stays zero.
                size_t usedBytes = ((size_t)cx * bits + 7) / 8;
                // A row uses 2 of 4 bytes at 1 bit, 7 of 8 at 4 bits, 13 of 16 at 8 bits and 39 of
                // 40 at 24 bits. The other bytes keep the zero from the vector.
                if (b < usedBytes) data[y * stride(cx, bits) + b] = (uint8_t)(37 * y + 11 * b + 5);
            }
        // Below 8 bits the last used byte is only partly filled, from its high end. At 1 bit, 13 %
        // 8 leaves 5 bits and the mask is 0xF8; at 4 bits, 52 % 8 leaves 4 and the mask is 0xF0.
        if (bits < 8) {
            size_t usedBits = (size_t)cx * bits;
            for (LONG y = 0; y < cy; ++y)
                if (usedBits % 8) data[y * stride(cx, bits) + usedBits / 8] &= (uint8_t)(0xFF << (8 - usedBits % 8));
        }
        ASSERT_EQ(GpiSetBitmapBits(hps, 0, cy, data.data(), in.info()), cy) << bits;
        // Only the header size, planes and depth are given here; the width and the colour table
        // have to be filled in by the query.
        InfoWithTable out;
        out.header.cbFix = sizeof out.header;
        out.header.cPlanes = 1;
        out.header.cBitCount = (USHORT)bits;
        // The 0xEE filler makes a byte that the query leaves unwritten, padding included, show up
        // in the comparison.
        std::vector<uint8_t> back(data.size(), 0xEE);
        ASSERT_EQ(GpiQueryBitmapBits(hps, 0, cy, back.data(), out.info()), cy) << bits;
        EXPECT_EQ(back, data) << bits << " bits per pel";
        EXPECT_EQ(out.header.cx, (ULONG)cx);
        // Compares the three colour bytes and leaves out the fourth byte of the entry.
        for (int i = 0; i < colours; ++i) EXPECT_EQ(std::memcmp(&out.table[i], &in.table[i], 3), 0) << bits << " " << i;
        BITMAPINFOHEADER params{};
        ASSERT_TRUE(GpiQueryBitmapParameters(h, &params));
        EXPECT_EQ(params.cBitCount, bits);
        EXPECT_EQ(params.cx, cx);
        // Selecting the fixture's bitmap releases h; a bitmap still selected in a space cannot be
        // deleted.
        GpiSetBitmap(hps, hbm);
        EXPECT_TRUE(GpiDeleteBitmap(h));
    }
}

TEST_F(Bitmaps, FirstScanIsTheBottomRow) {
    InfoWithTable in;
    in.header.cbFix = sizeof in.header;
    in.header.cx = kWidth;
    in.header.cy = 1;
    in.header.cPlanes = 1;
    in.header.cBitCount = 24;
    std::vector<uint8_t> row(stride(kWidth, 24), 0);
    row[0] = 0x30;  // blue
    row[1] = 0x20;  // green
    row[2] = 0x10;  // red
    ASSERT_EQ(GpiSetBitmapBits(hps, 0, 1, row.data(), in.info()), 1);
    // Colour bytes lie blue first in memory while pel() gives 0xRRGGBB, so 0x30, 0x20, 0x10 read
    // back as 0x102030. Scan 0 lands at y 0.
    EXPECT_EQ(pel(0, 0), 0x102030);
    // A start scan above the top row copies nothing and returns a count of 0, whereas the
    // unsupported depth below is an error.
    EXPECT_EQ(GpiSetBitmapBits(hps, kHeight + 3, 1, row.data(), in.info()), 0);
    in.header.cBitCount = 7;
    EXPECT_EQ(GpiSetBitmapBits(hps, 0, 1, row.data(), in.info()), GPI_ALTERROR);
}

TEST_F(Bitmaps, CreateWithInitialBitsAndOldHeader) {
    // The 12-byte header form with 3-byte colour entries.
    struct {
        // In order: a header size of 12, a width of 2, a height of 1, one plane and one bit per
        // pel.
        BITMAPINFOHEADER header{12, 2, 1, 1, 1};
        // Entries are stored blue, green, red, so colour 0 is red and colour 1 is blue. They
        // follow the 12 header bytes without a gap, which the cast to PBITMAPINFO2 relies on.
        RGB table[2] = {{0, 0, 0xFF}, {0xFF, 0, 0}};
    } info;
    uint8_t bits[4] = {0x40, 0, 0, 0};  // pel 0 colour 0, pel 1 colour 1
    // The same struct serves twice: as the header describing the new bitmap, and as the header
    // plus table describing the initial bits.
    HBITMAP h = GpiCreateBitmap(hps, reinterpret_cast<PBITMAPINFOHEADER2>(&info.header), CBM_INIT, bits,
                                reinterpret_cast<PBITMAPINFO2>(&info));
    ASSERT_NE(h, 0u);
    GpiSetBitmap(hps, h);
    EXPECT_EQ(pel(0, 0), 0xFF0000);
    EXPECT_EQ(pel(1, 0), 0x0000FF);
    GpiSetBitmap(hps, hbm);
    GpiDeleteBitmap(h);
    // Everything but the zero width is valid here, so the refusal is due to the width alone.
    BITMAPINFOHEADER2 bad{};
    bad.cbFix = sizeof bad;
    bad.cx = 0;
    bad.cy = 5;
    bad.cBitCount = 24;
    bad.cPlanes = 1;
    EXPECT_EQ(GpiCreateBitmap(hps, &bad, 0, nullptr, nullptr), 0u);
}

// The fixture has hbm selected in hps, so a second space is refused it and it cannot be deleted.
// Once hps lets go, the other space can take it, and each successful GpiSetBitmap returns the
// handle it replaced.
TEST_F(Bitmaps, ABitmapIsSelectedInOneSpaceAtATime) {
    HPS other = GpiCreatePS(0, 0, nullptr, PU_PELS);
    EXPECT_EQ(GpiSetBitmap(other, hbm), (HBITMAP)HBM_ERROR);
    EXPECT_FALSE(GpiDeleteBitmap(hbm));
    EXPECT_EQ(GpiSetBitmap(hps, 0), hbm);
    EXPECT_EQ(GpiSetBitmap(other, hbm), 0u);
    EXPECT_EQ(GpiSetBitmap(other, 0), hbm);
    GpiDestroyPS(other);
    // hbm is free again only because the other space gave it up before being destroyed.
    GpiSetBitmap(hps, hbm);
}

// Adds a second memory space with an 8 x 8 bitmap as the source of transfers; hps from the base
// class is the target.
class BitBlt : public MemoryPS {
protected:
    void SetUp() override {
        // The base goes first, because makeBitmap creates the source bitmap through hps.
        MemoryPS::SetUp();
        srcDc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, 0);
        src = GpiCreatePS(0, srcDc, nullptr, PU_PELS | GPIA_ASSOC);
        srcBm = makeBitmap(8, 8, 24);
        GpiSetBitmap(src, srcBm);
        // RGB mode lets fillSource pass 0xRRGGBB values instead of colour indices.
        GpiCreateLogColorTable(src, 0, LCOLF_RGB, 0, 0, nullptr);
    }
    void TearDown() override {
        // Deselect, delete, destroy, close: the bitmap must leave the space before it can be
        // deleted, and the base class cleans up last.
        GpiSetBitmap(src, 0);
        GpiDeleteBitmap(srcBm);
        GpiDestroyPS(src);
        DevCloseDC(srcDc);
        MemoryPS::TearDown();
    }
    void fillSource(LONG rgb) {
        RECTL r{0, 0, 8, 8};
        WinFillRect(src, &r, rgb);
    }
    HDC srcDc = 0;
    HPS src = 0;
    HBITMAP srcBm = 0;
};

TEST_F(BitBlt, RasterOperations) {
    // In the red byte S is 11110000 and D is 11001100, so each pairing of a source bit with a
    // target bit occurs and operations that differ in S and D give different results. As an
    // example, S ^ D is 0x3CF0CC. The & 0xFFFFFF in the table drops the upper byte that ~ sets,
    // since pel() returns 24-bit colours.
    constexpr LONG S = 0xF0F000, D = 0xCC00CC, P = 0x0F0F0F;
    struct Case {
        LONG rop;
        LONG expected;
    } cases[] = {
        {ROP_SRCCOPY, S},
        {ROP_NOTSRCCOPY, ~S & 0xFFFFFF},
        {ROP_SRCAND, S & D},
        {ROP_SRCPAINT, S | D},
        {ROP_SRCINVERT, S ^ D},
        {ROP_SRCERASE, S & ~D & 0xFFFFFF},
        {ROP_NOTSRCERASE, ~(S | D) & 0xFFFFFF},
        {ROP_DSTINVERT, ~D & 0xFFFFFF},
        {ROP_PATCOPY, P},
        {ROP_PATINVERT, P ^ D},
        {ROP_MERGECOPY, P & S},
        {ROP_MERGEPAINT, (~S & 0xFFFFFF) | D},
        {ROP_ZERO, 0},
        {ROP_ONE, 0xFFFFFF},
    };
    // Target and source are filled anew for each case, because the previous transfer changed the
    // target that the next one combines with.
    for (const Case& c : cases) {
        clear(D);
        fillSource(S);
        // The pattern operand takes the current foreground colour, here with the default pattern.
        GpiSetColor(hps, P);
        // Target lower-left, target upper-right, source lower-left. Three points copy without
        // scaling; the upper-right corner is exclusive, so pels 10 to 17 change.
        POINTL pts[3] = {{10, 10}, {18, 18}, {0, 0}};
        ASSERT_EQ(GpiBitBlt(hps, src, 3, pts, c.rop, BBO_IGNORE), GPI_OK) << c.rop;
        EXPECT_EQ(pel(10, 10), c.expected) << std::hex << "rop " << c.rop;
        EXPECT_EQ(pel(17, 17), c.expected) << std::hex << "rop " << c.rop;
        EXPECT_EQ(pel(18, 18), D) << "the upper-right corner is outside";
        EXPECT_EQ(pel(9, 10), D);
    }
}

TEST_F(BitBlt, StretchesAndCopiesTheRightPart) {
    fillSource(0x000000);
    RECTL quarter{0, 0, 4, 4};  // lower-left quarter of the source
    WinFillRect(src, &quarter, 0xFF0000);
    // A fourth point gives the source's upper-right corner and so asks for scaling, here 8 x 8 to
    // 16 x 16. The red 4 x 4 quarter doubles to 8 x 8, which is 64 pels ending at (7, 7).
    POINTL pts[4] = {{0, 0}, {16, 16}, {0, 0}, {8, 8}};
    ASSERT_EQ(GpiBitBlt(hps, src, 4, pts, ROP_SRCCOPY, BBO_IGNORE), GPI_OK);
    EXPECT_EQ(count(0xFF0000, 0, 0, 16, 16), 64);
    EXPECT_EQ(pel(7, 7), 0xFF0000);
    EXPECT_EQ(pel(8, 8), 0x000000);
    // Without a source a source ROP fails; pattern ROPs need none.
    EXPECT_EQ(GpiBitBlt(hps, 0, 3, pts, ROP_SRCCOPY, 0), GPI_ERROR);
    // Two points are enough when only the target rectangle is involved.
    EXPECT_EQ(GpiBitBlt(hps, 0, 2, pts, ROP_ZERO, 0), GPI_OK);
    EXPECT_EQ(pel(0, 0), 0);
    // Five points is not an accepted count, even with a valid source.
    EXPECT_EQ(GpiBitBlt(hps, src, 5, pts, ROP_SRCCOPY, 0), GPI_ERROR);
}

TEST_F(BitBlt, RespectsTheTargetClip) {
    fillSource(0x00FF00);
    RECTL clip{0, 0, 12, 12};
    HRGN rgn = GpiCreateRegion(hps, 1, &clip);
    GpiSetClipRegion(hps, rgn, nullptr);
    // The transfer covers 8 to 15 in both directions, but the clip ends before 12, which leaves 8
    // to 11.
    POINTL pts[3] = {{8, 8}, {16, 16}, {0, 0}};
    GpiBitBlt(hps, src, 3, pts, ROP_SRCINVERT, 0);
    EXPECT_EQ(count(0xFF00FF), 16);  // 0x00FF00 ^ white, in the clipped 4 x 4
    GpiSetClipRegion(hps, 0, nullptr);
}

TEST_F(BitBlt, BitmapDrawing) {
    // WinDrawBitmap of a part, stretched, and of a monochrome bitmap in
    // the colours given.
    fillSource(0x0000FF);
    // The upper bounds are exclusive, so this part is 2 x 3 = 6 pels.
    RECTL part{0, 0, 2, 3};
    POINTL at{5, 5};
    ASSERT_TRUE(WinDrawBitmap(hps, srcBm, &part, &at, 0, 0, DBM_NORMAL));
    EXPECT_EQ(count(0x0000FF), 6);
    RECTL stretchTo{20, 20, 36, 36};
    // The draw above used the bitmap while it was selected in src; the next two use it unselected.
    GpiSetBitmap(src, 0);
    // With DBM_STRETCH the point argument is read as a whole target rectangle, hence the cast. 16
    // x 16 gives 256 pels.
    ASSERT_TRUE(WinDrawBitmap(hps, srcBm, nullptr, reinterpret_cast<PPOINTL>(&stretchTo), 0, 0, DBM_STRETCH));
    EXPECT_EQ(count(0x0000FF, 20, 20, 36, 36), 256);
    // Draws the inverse of the bitmap's colours, so 0x0000FF comes out as 0xFFFF00.
    ASSERT_TRUE(WinDrawBitmap(hps, srcBm, nullptr, &at, 0, 0, DBM_INVERT));
    EXPECT_EQ(pel(5, 5), 0xFFFF00);
    GpiSetBitmap(src, srcBm);

    HBITMAP mono = makeBitmap(8, 1, 1);
    // A space of its own receives the bits, so that hps can keep hbm selected as the drawing
    // target.
    HPS monoPs = GpiCreatePS(0, 0, nullptr, PU_PELS);
    GpiSetBitmap(monoPs, mono);
    InfoWithTable info;
    info.header.cbFix = sizeof info.header;
    info.header.cx = 8;
    info.header.cy = 1;
    info.header.cPlanes = 1;
    info.header.cBitCount = 1;
    info.table[0] = RGB2{0, 0, 0, 0};
    info.table[1] = RGB2{0xFF, 0xFF, 0xFF, 0};
    // The high bit is the leftmost pel, so pels 0 to 3 are set and 4 to 7 are clear.
    uint8_t bits[4] = {0xF0, 0, 0, 0};
    GpiSetBitmapBits(monoPs, 0, 1, bits, info.info());
    GpiSetBitmap(monoPs, 0);
    GpiDestroyPS(monoPs);
    clear(kPaper);
    POINTL origin{0, 0};
    // Set bits take the first colour and clear bits the second, in place of the bitmap's black and
    // white.
    ASSERT_TRUE(WinDrawBitmap(hps, mono, nullptr, &origin, 0xFF0000, 0x00FF00, DBM_NORMAL));
    EXPECT_EQ(pel(0, 0), 0xFF0000);
    EXPECT_EQ(pel(7, 0), 0x00FF00);
    GpiDeleteBitmap(mono);
}

TEST(DecodedBitmaps, FromDecodedPixels) {
    // Each word is 0xAARRGGBB. A row of two is 8 bytes, the stride passed below, so a stride of 4
    // cannot hold it.
    uint32_t pixels[2 * 2] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x00000000};
    HBITMAP h = pm::gpi::createBitmapARGB(reinterpret_cast<uint8_t*>(pixels), 2, 2, 8);
    ASSERT_NE(h, 0u);
    cairo_surface_t* s = pm::gpi::surfaceOfBitmap(h);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(s), 2);
    BITMAPINFOHEADER2 header{};
    header.cbFix = sizeof header;
    ASSERT_TRUE(GpiQueryBitmapInfoHeader(h, &header));
    EXPECT_EQ(header.cx, 2u);
    EXPECT_EQ(header.cBitCount, 32);
    EXPECT_EQ(pm::gpi::createBitmapARGB(reinterpret_cast<uint8_t*>(pixels), 2, 2, 4), 0u);  // stride too small
    GpiDeleteBitmap(h);
    // The deleted handle finds no surface any more.
    EXPECT_EQ(pm::gpi::surfaceOfBitmap(h), nullptr);
}

TEST(Pointers, SystemPointersAndIcons) {
    for (LONG id : {SPTR_ARROW, SPTR_TEXT, SPTR_WAIT, SPTR_MOVE, SPTR_SIZE, SPTR_SIZEWE, SPTR_SIZENS, SPTR_APPICON,
                    SPTR_ICONINFORMATION, SPTR_ICONQUESTION, SPTR_ICONWARNING, SPTR_ICONERROR, SPTR_FILE,
                    SPTR_MULTFILE, SPTR_FOLDER, SPTR_ILLEGAL}) {
        HPOINTER p = WinQuerySysPointer(HWND_DESKTOP, id, FALSE);
        ASSERT_NE(p, 0u) << id;
        // With FALSE the handle is shared, so asking twice gives the same one and destroying it is
        // refused.
        EXPECT_EQ(WinQuerySysPointer(HWND_DESKTOP, id, FALSE), p) << "shared";
        // Starting at -1, outside the accepted range, shows that the hotspot is really filled in.
        LONG hx = -1, hy = -1;
        cairo_surface_t* s = pm::gpi::surfaceOfPointer(p, hx, hy);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(cairo_image_surface_get_width(s), 32);
        EXPECT_TRUE(hx >= 0 && hx < 32 && hy >= 0 && hy < 32);
        EXPECT_FALSE(WinDestroyPointer(p)) << "system pointers stay";
    }
    EXPECT_EQ(WinQuerySysPointer(HWND_DESKTOP, 9999, FALSE), 0u);
    // With TRUE the caller gets a separate copy under its own handle, which it can destroy exactly
    // once.
    HPOINTER copy = WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, TRUE);
    EXPECT_NE(copy, WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE));
    EXPECT_TRUE(WinDestroyPointer(copy));
    EXPECT_FALSE(WinDestroyPointer(copy));
}

TEST_F(Bitmaps, PointerFromMasksAndDrawing) {
    // 4 x 2 pointer: the mask bitmap is 4 x 4, AND mask in the lower two
    // rows, XOR mask in the upper two.
    HBITMAP masks = makeBitmap(4, 4, 1);
    HPS mps = GpiCreatePS(0, 0, nullptr, PU_PELS);
    GpiSetBitmap(mps, masks);
    InfoWithTable info;
    info.header.cbFix = sizeof info.header;
    info.header.cx = 4;
    info.header.cy = 4;
    info.header.cPlanes = 1;
    info.header.cBitCount = 1;
    // Entry 0 stays black from the zero initialisation, so a set bit means white.
    info.table[1] = RGB2{0xFF, 0xFF, 0xFF, 0};
    // Rows bottom-up: AND 0011 (pels 2, 3 transparent), AND 0000, XOR 0100, XOR 0000.
    uint8_t bits[16] = {0x30, 0, 0, 0, 0x00, 0, 0, 0, 0x40, 0, 0, 0, 0x00, 0, 0, 0};
    GpiSetBitmapBits(mps, 0, 4, bits, info.info());
    // The mask bitmap is taken out of the space before a pointer is built from it.
    GpiSetBitmap(mps, 0);
    GpiDestroyPS(mps);
    HPOINTER p = WinCreatePointer(HWND_DESKTOP, masks, TRUE, 1, 1);
    ASSERT_NE(p, 0u);
    clear(0x808080);
    // The position is that of the lower-left pel: the hotspot at (1, 1) does not shift the
    // drawing.
    ASSERT_TRUE(WinDrawPointer(hps, 10, 10, p, DP_NORMAL));
    // Pointer row 0 (the bottom) comes from AND row 0 and XOR row 0.
    EXPECT_EQ(pel(10, 10), 0x000000);
    EXPECT_EQ(pel(12, 10), 0x808080);  // transparent
    EXPECT_EQ(pel(11, 10), 0xFFFFFF);  // XOR set, AND clear: white
    EXPECT_EQ(pel(11, 11), 0x000000);
    POINTERINFO pi{};
    ASSERT_TRUE(WinQueryPointerInfo(p, &pi));
    EXPECT_TRUE(pi.fPointer);
    EXPECT_EQ(pi.xHotspot, 1);
    // A colour bitmap is reported even though the pointer was built from masks alone.
    EXPECT_NE(pi.hbmColor, 0u);
    EXPECT_TRUE(WinDestroyPointer(p));
    // The masks still belong to the test after the pointer is gone.
    GpiDeleteBitmap(masks);
}

TEST_F(Bitmaps, HalftonedPointerDrawsHalfItsPels) {
    std::vector<uint32_t> red(32 * 32, 0xFFFF0000);
    // The stride is 32 pels of 4 bytes, 128. Every pel is opaque red, so counting red pels counts
    // what was drawn.
    HPOINTER p = pm::gpi::createPointerARGB(reinterpret_cast<uint8_t*>(red.data()), 32, 32, 128, 0, 0, true);
    ASSERT_NE(p, 0u);
    WinDrawPointer(hps, 0, 0, p, DP_NORMAL);
    EXPECT_EQ(count(0xFF0000), 32 * 32);
    // Each mode needs fresh paper, or red from the previous draw would be counted again.
    clear(kPaper);
    WinDrawPointer(hps, 0, 0, p, DP_HALFTONED);
    EXPECT_EQ(count(0xFF0000), 32 * 32 / 2);
    clear(kPaper);
    WinDrawPointer(hps, 0, 0, p, DP_MINI);
    // The mini form is drawn at half the size in each direction, 16 x 16.
    EXPECT_EQ(count(0xFF0000), 16 * 16);
    WinDestroyPointer(p);
}

}  // namespace
