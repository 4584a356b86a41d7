/*
 * Turns ARGB pictures into the bytes of OS/2 bitmap, icon and pointer files, singly or as a bitmap
 * array. The headers of all pictures are written first, while the pixel data waits in separate
 * blocks. Only then does finish append the blocks and patch each header with the offset of its
 * data. The lists of patch positions and blocks are matched by index, so appendImage must add to
 * both in the same order.
 */
#include "ImageWriter.h"

#include <algorithm>
#include <stdexcept>

namespace imgconv {

namespace {

constexpr size_t kFileHeader = 14;
constexpr size_t kInfoHeader = 64;
constexpr size_t kArrayHeader = 14;

// Numbers are stored low byte first, whatever the byte order of the machine.
void put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(static_cast<uint8_t>(x & 0xFF));
    v.push_back(static_cast<uint8_t>((x >> 8) & 0xFF));
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}
void set32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>((x >> (8 * i)) & 0xFF);
}

// Rows are padded to a multiple of four bytes. Five pixels of 24 bits are 120 bits, which gives
// (120 + 31) / 32 = 4 words, or 16 bytes.
size_t stride(int cx, int bits) { return ((static_cast<size_t>(cx) * bits + 31) / 32) * 4; }

// A file header and BITMAPINFOHEADER2; offBits is patched later.
size_t header(std::vector<uint8_t>& v, const char* type, int xHot, int yHot, int cx, int cy, int bits) {
    v.push_back(static_cast<uint8_t>(type[0]));
    v.push_back(static_cast<uint8_t>(type[1]));
    // This field holds the size of the headers, not of the whole file.
    put32(v, kFileHeader + kInfoHeader);
    put16(v, static_cast<uint16_t>(xHot));
    put16(v, static_cast<uint16_t>(yHot));
    size_t offBitsAt = v.size();
    put32(v, 0);
    put32(v, kInfoHeader);
    put32(v, static_cast<uint32_t>(cx));
    put32(v, static_cast<uint32_t>(cy));
    put16(v, 1);
    put16(v, static_cast<uint32_t>(bits));
    put32(v, 0);  // uncompressed
    put32(v, static_cast<uint32_t>(stride(cx, bits) * cy));
    // The fields above fill the first 24 bytes of the info header. The rest must be present, as
    // its declared size is 64.
    for (size_t i = 24; i < kInfoHeader; ++i) v.push_back(0);
    return offBitsAt;
}

// Undoes the premultiplication by alpha, rounding to nearest: alpha 128 with a component of 64
// gives (16320 + 64) / 128 = 128. Alpha 0 returns early to avoid dividing by zero.
uint32_t straightRgb(uint32_t argb) {
    uint32_t a = argb >> 24;
    if (a == 0) return 0;
    if (a == 255) return argb & 0xFFFFFF;
    auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
    return (un((argb >> 16) & 0xFF) << 16) | (un((argb >> 8) & 0xFF) << 8) | un(argb & 0xFF);
}

void colourBits(std::vector<uint8_t>& v, const Image& img) {
    size_t s = stride(img.cx, 24);
    // Rows are stored from the bottom up, and each pixel as blue, green, red.
    for (int y = img.cy - 1; y >= 0; --y) {
        size_t start = v.size();
        for (int x = 0; x < img.cx; ++x) {
            uint32_t rgb = straightRgb(img.argb[static_cast<size_t>(y) * img.cx + x]);
            v.push_back(static_cast<uint8_t>(rgb & 0xFF));
            v.push_back(static_cast<uint8_t>((rgb >> 8) & 0xFF));
            v.push_back(static_cast<uint8_t>((rgb >> 16) & 0xFF));
        }
        v.resize(start + s, 0);
    }
}

// The mask: XOR half (all 0) first in the file, then the AND half (1
// where the picture is transparent).
void maskBits(std::vector<uint8_t>& v, const Image& img) {
    size_t s = stride(img.cx, 1);
    v.resize(v.size() + s * img.cy, 0);
    for (int y = img.cy - 1; y >= 0; --y) {
        size_t start = v.size();
        v.resize(start + s, 0);
        // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1. Alpha 127 counts as
        // transparent, 128 as opaque.
        for (int x = 0; x < img.cx; ++x)
            if ((img.argb[static_cast<size_t>(y) * img.cx + x] >> 24) < 128) v[start + x / 8] |= 0x80 >> (x % 8);
    }
}

// Runs before anything is written for a picture, since the loops index argb by cx and cy without
// checks.
void check(const Image& img) {
    if (img.cx <= 0 || img.cy <= 0 || img.cx > 16384 || img.cy > 16384 ||
        img.argb.size() != static_cast<size_t>(img.cx) * img.cy)
        throw std::runtime_error("bad image size");
}

struct Headers {
    std::vector<size_t> offBitsAt;  // where each image's offBits goes
};

// Headers (and tables) of one image appended to v; its bits to bits.
void appendImage(Kind kind, const Image& img, std::vector<uint8_t>& v, std::vector<size_t>& offBitsAt,
                 std::vector<std::vector<uint8_t>>& bits) {
    check(img);
    if (kind == Kind::Bitmap) {
        offBitsAt.push_back(header(v, "BM", 0, 0, img.cx, img.cy, 24));
        bits.emplace_back();
        colourBits(bits.back(), img);
        return;
    }
    const char* type = kind == Kind::Icon ? "CI" : "CP";
    // The hot spot is counted from the top in Image but from the bottom in the file: row 2 of 16
    // becomes 13.
    int xHot = img.xHotspot, yHot = img.cy - 1 - img.yHotspot;
    // The height is doubled because the mask holds two halves.
    offBitsAt.push_back(header(v, type, xHot, yHot, img.cx, img.cy * 2, 1));
    put32(v, 0x000000);  // mask colours: black, white
    put32(v, 0xFFFFFF);
    offBitsAt.push_back(header(v, type, xHot, yHot, img.cx, img.cy, 24));
    bits.emplace_back();
    maskBits(bits.back(), img);
    bits.emplace_back();
    colourBits(bits.back(), img);
}

std::vector<uint8_t> finish(std::vector<uint8_t> v, const std::vector<size_t>& offBitsAt,
                            const std::vector<std::vector<uint8_t>>& bits) {
    for (size_t i = 0; i < bits.size(); ++i) {
        // The current end of v is where this block will start, so the offset must be set before
        // the insert.
        set32(v, offBitsAt[i], static_cast<uint32_t>(v.size()));
        v.insert(v.end(), bits[i].begin(), bits[i].end());
    }
    return v;
}

}  // namespace

// On an unknown name, kind is left unchanged.
bool parseKind(const std::string& name, Kind& kind) {
    if (name == "bitmap") kind = Kind::Bitmap;
    else if (name == "icon") kind = Kind::Icon;
    else if (name == "pointer") kind = Kind::Pointer;
    else return false;
    return true;
}

std::vector<uint8_t> writeImageFile(Kind kind, const Image& image) {
    std::vector<uint8_t> v;
    std::vector<size_t> offBitsAt;
    std::vector<std::vector<uint8_t>> bits;
    appendImage(kind, image, v, offBitsAt, bits);
    return finish(std::move(v), offBitsAt, bits);
}

std::vector<uint8_t> writeBitmapArray(Kind kind, const std::vector<Image>& images) {
    if (images.empty()) throw std::runtime_error("a bitmap array needs an image");
    std::vector<uint8_t> v;
    std::vector<size_t> offBitsAt;
    std::vector<std::vector<uint8_t>> bits;
    size_t prevNextAt = 0;
    for (size_t i = 0; i < images.size(); ++i) {
        size_t start = v.size();
        // Each array header holds the file offset of the next one, known only once that one
        // starts. For bitmaps an entry takes 14 + 14 + 64 = 92 bytes, so the second starts at 92.
        // The last link stays 0.
        if (i > 0) set32(v, prevNextAt, static_cast<uint32_t>(start));
        v.push_back('B');
        v.push_back('A');
        put32(v, kArrayHeader + kFileHeader + kInfoHeader);
        prevNextAt = v.size();
        put32(v, 0);
        put16(v, 0);  // made for any display
        put16(v, 0);
        appendImage(kind, images[i], v, offBitsAt, bits);
    }
    return finish(std::move(v), offBitsAt, bits);
}

}  // namespace imgconv
