// Decoding of the OS/2 bitmap file family into ARGB pels.
//
// File header, 14 bytes: USHORT type, ULONG cbSize, SHORT xHotspot,
// SHORT yHotspot, ULONG offBits (from the start of the file); then the
// information header: ULONG cbFix, and for cbFix 12 USHORT cx, cy,
// cPlanes, cBitCount; for cbFix 16 to 64 ULONG cx, cy, USHORT cPlanes,
// cBitCount, ULONG ulCompression, ULONG cbImage, ..., cclrUsed at 32.
// The colour table follows: 3-byte (blue, green, red) entries after the
// 12-byte form, 4-byte entries after the longer one, 2^cBitCount of them
// up to 8 bits a pel. Rows are stored bottom row first, each padded to 4
// bytes.
//
// Icons and pointers hold a 1-bit mask twice the image's height (the AND
// mask in the top half, the XOR mask in the bottom half); colour ones
// follow the mask's header and colour table with a second header for the
// colour image.
//
// A bitmap array is a chain of 14-byte headers ("BA", ULONG cbSize, ULONG
// offNext from the file start, 0 at the last, USHORT cxDisplay,
// cyDisplay), each followed by one image's file header.
#include "ImageFile.h"

#include <string.h>

namespace pm::img {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kArrayHeaderSize = 14;
constexpr uint32_t kMaxSide = 16384;
constexpr uint64_t kMaxPels = 64ull * 1024 * 1024;
constexpr size_t kMaxArrayEntries = 256;

class Bytes {
public:
    Bytes(const uint8_t* d, size_t n) : d_(d), n_(n) {}
    size_t size() const { return n_; }
    bool has(size_t off, size_t len) const { return off <= n_ && n_ - off >= len; }
    bool u16(size_t off, uint16_t& v) const {
        if (!has(off, 2)) return false;
        v = static_cast<uint16_t>(d_[off] | (d_[off + 1] << 8));
        return true;
    }
    bool u32(size_t off, uint32_t& v) const {
        uint16_t lo, hi;
        if (!u16(off, lo) || !u16(off + 2, hi)) return false;
        v = lo | (static_cast<uint32_t>(hi) << 16);
        return true;
    }
    const uint8_t* at(size_t off) const { return d_ + off; }

private:
    const uint8_t* d_;
    size_t n_;
};

struct Header {
    char type[2];
    int16_t xHotspot = 0, yHotspot = 0;
    uint32_t offBits = 0;
    uint32_t cbFix = 0;
    uint32_t cx = 0, cy = 0;
    uint16_t bitCount = 0;
    size_t colourTable = 0;  // offset of the table
    size_t entrySize = 0;    // 3 or 4
    size_t colours = 0;      // entries in the table
    size_t end = 0;          // first byte after header and table
    size_t stride = 0;       // bytes a row
};

bool readHeader(const Bytes& b, size_t off, Header& h) {
    uint16_t hx, hy;
    uint32_t cbSize;
    if (!b.has(off, kFileHeaderSize) || !b.u32(off + 2, cbSize) || !b.u16(off + 6, hx) || !b.u16(off + 8, hy) ||
        !b.u32(off + 10, h.offBits))
        return false;
    memcpy(h.type, b.at(off), 2);
    h.xHotspot = static_cast<int16_t>(hx);
    h.yHotspot = static_cast<int16_t>(hy);
    size_t info = off + kFileHeaderSize;
    if (!b.u32(info, h.cbFix)) return false;
    uint16_t planes;
    if (h.cbFix == 12) {
        uint16_t cx, cy;
        if (!b.u16(info + 4, cx) || !b.u16(info + 6, cy) || !b.u16(info + 8, planes) || !b.u16(info + 10, h.bitCount))
            return false;
        h.cx = cx;
        h.cy = cy;
        h.entrySize = 3;
    } else if (h.cbFix >= 16 && h.cbFix <= 64) {
        if (!b.has(info, h.cbFix) || !b.u32(info + 4, h.cx) || !b.u32(info + 8, h.cy) || !b.u16(info + 12, planes) ||
            !b.u16(info + 14, h.bitCount))
            return false;
        uint32_t compression = 0;
        if (h.cbFix >= 20 && !b.u32(info + 16, compression)) return false;
        if (compression != 0) return false;  // only uncompressed bits
        h.entrySize = 4;
    } else {
        return false;
    }
    if (planes != 1) return false;
    if (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 24) return false;
    if (h.cx == 0 || h.cy == 0 || h.cx > kMaxSide || h.cy > kMaxSide ||
        static_cast<uint64_t>(h.cx) * h.cy > kMaxPels)
        return false;
    h.colourTable = info + h.cbFix;
    h.colours = h.bitCount == 24 ? 0 : (size_t{1} << h.bitCount);
    if (!b.has(h.colourTable, h.colours * h.entrySize)) return false;
    h.end = h.colourTable + h.colours * h.entrySize;
    h.stride = ((static_cast<size_t>(h.cx) * h.bitCount + 31) / 32) * 4;
    // The bits must lie inside the file.
    if (h.offBits >= b.size() || !b.has(h.offBits, h.stride * h.cy)) return false;
    return true;
}

// The colour of pel (x, fileRow) as 0xRRGGBB; fileRow 0 is the bottom row.
uint32_t pelColour(const Bytes& b, const Header& h, uint32_t x, uint32_t fileRow) {
    const uint8_t* row = b.at(h.offBits + fileRow * h.stride);
    if (h.bitCount == 24) {
        const uint8_t* p = row + x * 3;
        return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    }
    unsigned index;
    if (h.bitCount == 8) index = row[x];
    else if (h.bitCount == 4) index = (row[x / 2] >> ((x & 1) ? 0 : 4)) & 0x0F;
    else index = (row[x / 8] >> (7 - (x & 7))) & 1;
    const uint8_t* e = b.at(h.colourTable + index * h.entrySize);
    return (uint32_t{e[2]} << 16) | (uint32_t{e[1]} << 8) | e[0];
}

unsigned maskBit(const Bytes& b, const Header& h, uint32_t x, uint32_t fileRow) {
    const uint8_t* row = b.at(h.offBits + fileRow * h.stride);
    return (row[x / 8] >> (7 - (x & 7))) & 1;
}

constexpr uint32_t opaque(uint32_t rgb) { return 0xFF000000u | rgb; }

bool decodeBitmap(const Bytes& b, const Header& h, DecodedImage& out) {
    out.type = ImageType::Bitmap;
    out.cx = static_cast<LONG>(h.cx);
    out.cy = static_cast<LONG>(h.cy);
    out.argb.assign(static_cast<size_t>(h.cx) * h.cy, 0);
    for (uint32_t y = 0; y < h.cy; ++y) {
        uint32_t fileRow = h.cy - 1 - y;
        for (uint32_t x = 0; x < h.cx; ++x) out.argb[static_cast<size_t>(y) * h.cx + x] = opaque(pelColour(b, h, x, fileRow));
    }
    return true;
}

bool decodePointer(const Bytes& b, const Header& mask, bool colour, DecodedImage& out) {
    if (mask.bitCount != 1 || mask.cy % 2 != 0) return false;
    uint32_t cx = mask.cx, cy = mask.cy / 2;
    Header image;
    if (colour) {
        if (!readHeader(b, mask.end, image)) return false;
        if (image.cx != cx || image.cy != cy) return false;
    }
    out.cx = static_cast<LONG>(cx);
    out.cy = static_cast<LONG>(cy);
    out.xHotspot = mask.xHotspot;
    out.yHotspot = mask.yHotspot;
    out.argb.assign(static_cast<size_t>(cx) * cy, 0);
    for (uint32_t y = 0; y < cy; ++y) {
        // Image row y (from the top) is file row cy-1-y of each half; the
        // XOR half comes first in the file, the AND half after it.
        uint32_t xorRow = cy - 1 - y, andRow = cy + (cy - 1 - y);
        for (uint32_t x = 0; x < cx; ++x) {
            unsigned a = maskBit(b, mask, x, andRow), o = maskBit(b, mask, x, xorRow);
            uint32_t pel;
            if (a == 1) pel = o ? opaque(0) : 0;  // transparent, or inverted shown as black
            else if (colour) pel = opaque(pelColour(b, image, x, cy - 1 - y));
            else pel = opaque(o ? 0xFFFFFF : 0);
            out.argb[static_cast<size_t>(y) * cx + x] = pel;
        }
    }
    return true;
}

bool decodeAt(const Bytes& b, size_t off, DecodedImage& out) {
    Header h;
    if (!readHeader(b, off, h)) return false;
    char t0 = h.type[0], t1 = h.type[1];
    if (t0 == 'B' && t1 == 'M') return decodeBitmap(b, h, out);
    if (t0 == 'I' && t1 == 'C') return out.type = ImageType::Icon, decodePointer(b, h, false, out);
    if (t0 == 'P' && t1 == 'T') return out.type = ImageType::Pointer, decodePointer(b, h, false, out);
    if (t0 == 'C' && t1 == 'I') return out.type = ImageType::ColourIcon, decodePointer(b, h, true, out);
    if (t0 == 'C' && t1 == 'P') return out.type = ImageType::ColourPointer, decodePointer(b, h, true, out);
    return false;
}

struct ArrayEntry {
    size_t header;
    uint16_t cxDisplay, cyDisplay;
};

bool arrayEntries(const Bytes& b, std::vector<ArrayEntry>& entries) {
    size_t off = 0;
    for (;;) {
        uint32_t next;
        uint16_t cxd, cyd;
        if (!b.has(off, kArrayHeaderSize) || b.at(off)[0] != 'B' || b.at(off)[1] != 'A' || !b.u32(off + 6, next) ||
            !b.u16(off + 10, cxd) || !b.u16(off + 12, cyd))
            return false;
        entries.push_back({off + kArrayHeaderSize, cxd, cyd});
        if (next == 0) return true;
        // Entries go forward only, so a chain cannot loop.
        if (next <= off || entries.size() >= kMaxArrayEntries) return false;
        off = next;
    }
}

}  // namespace

bool decodeAllImages(const uint8_t* data, size_t size, std::vector<DecodedImage>& out) {
    out.clear();
    if (!data || size < kFileHeaderSize + 12) return false;
    Bytes b(data, size);
    if (data[0] == 'B' && data[1] == 'A') {
        std::vector<ArrayEntry> entries;
        if (!arrayEntries(b, entries)) return false;
        for (const ArrayEntry& e : entries) {
            DecodedImage img;
            if (!decodeAt(b, e.header, img)) return false;
            img.cxDisplay = e.cxDisplay;
            img.cyDisplay = e.cyDisplay;
            out.push_back(std::move(img));
        }
        return true;
    }
    DecodedImage img;
    if (!decodeAt(b, 0, img)) return false;
    out.push_back(std::move(img));
    return true;
}

bool decodeImageFile(const uint8_t* data, size_t size, LONG cxScreen, LONG cyScreen, DecodedImage& out) {
    if (!data || size < kFileHeaderSize + 12) return false;
    Bytes b(data, size);
    size_t header = 0;
    USHORT cxd = 0, cyd = 0;
    if (data[0] == 'B' && data[1] == 'A') {
        std::vector<ArrayEntry> entries;
        if (!arrayEntries(b, entries)) return false;
        const ArrayEntry* chosen = &entries.front();
        for (const ArrayEntry& e : entries) {
            if (e.cxDisplay == cxScreen && e.cyDisplay == cyScreen) {
                chosen = &e;
                break;
            }
        }
        header = chosen->header;
        cxd = chosen->cxDisplay;
        cyd = chosen->cyDisplay;
    }
    DecodedImage img;
    if (!decodeAt(b, header, img)) return false;
    img.cxDisplay = cxd;
    img.cyDisplay = cyd;
    out = std::move(img);
    return true;
}

DecodedImage scaleImage(const DecodedImage& in, LONG cx, LONG cy) {
    DecodedImage out = in;
    if (cx <= 0 || cy <= 0 || in.cx <= 0 || in.cy <= 0 || (cx == in.cx && cy == in.cy)) return out;
    out.cx = cx;
    out.cy = cy;
    out.xHotspot = static_cast<LONG>(static_cast<int64_t>(in.xHotspot) * cx / in.cx);
    out.yHotspot = static_cast<LONG>(static_cast<int64_t>(in.yHotspot) * cy / in.cy);
    out.argb.assign(static_cast<size_t>(cx) * static_cast<size_t>(cy), 0);
    for (LONG y = 0; y < cy; ++y) {
        LONG sy = static_cast<LONG>(static_cast<int64_t>(y) * in.cy / cy);
        for (LONG x = 0; x < cx; ++x) {
            LONG sx = static_cast<LONG>(static_cast<int64_t>(x) * in.cx / cx);
            out.argb[static_cast<size_t>(y) * cx + x] = in.argb[static_cast<size_t>(sy) * in.cx + sx];
        }
    }
    return out;
}

}  // namespace pm::img
