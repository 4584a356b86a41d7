// Reads dialog templates in the binary form that tools/rc writes, the
// platform's DLGTEMPLATE layout. All numbers are little-endian; offsets
// count from the template's first byte.
//
// Header, 14 bytes:
//    0  USHORT  cbTemplate      size of the whole template
//    2  USHORT  type            0
//    4  USHORT  codepage        1208: texts are UTF-8
//    6  USHORT  offadlgti       offset of the item array (14)
//    8  USHORT  fsTemplateStatus
//   10  USHORT  iItemFocus      index of the item to get the focus, 0xFFFF none
//   12  USHORT  coffPresParams  0
// Item array: one 30-byte item a window, in preorder (a window, then its
// children's subtrees one after the other):
//    0  USHORT  fsItemStatus
//    2  USHORT  cChildren       number of direct children
//    4  USHORT  cchClassName    0: a public class whose number is offClassName
//    6  USHORT  offClassName
//    8  USHORT  cchText         0: no text
//   10  USHORT  offText
//   12  ULONG   flStyle
//   16  SHORT   x, y, cx, cy    dialog units
//   24  USHORT  id
//   26  USHORT  offPresParams   0xFFFF: none
//   28  USHORT  offCtlData      0xFFFF: none
// After the items, the data they point at: class names and texts (each
// followed by a NUL that the counts leave out); presentation parameters
// as a ULONG count of the bytes that follow, then entries of ULONG id,
// ULONG length and the value; control data as a USHORT count, then the
// bytes as the script gave them. A text that names an image is the byte
// 0xFF and the image id, low byte first.
#include "resources.h"

namespace pm::res {

namespace {

constexpr size_t kHeaderSize = 14;
constexpr size_t kItemSize = 30;
// Deeper nesting than any real dialog; keeps a hostile template from
// exhausting the stack.
constexpr int kMaxDepth = 32;

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : d_(data), n_(size) {}

    bool word(size_t off, uint16_t& v) const {
        if (off > n_ || n_ - off < 2) return false;
        v = static_cast<uint16_t>(d_[off] | (d_[off + 1] << 8));
        return true;
    }
    bool dword(size_t off, uint32_t& v) const {
        uint16_t lo, hi;
        if (!word(off, lo) || !word(off + 2, hi)) return false;
        v = static_cast<uint32_t>(lo) | (static_cast<uint32_t>(hi) << 16);
        return true;
    }
    bool bytes(size_t off, size_t len, const uint8_t*& p) const {
        if (off > n_ || n_ - off < len) return false;
        p = d_ + off;
        return true;
    }

    bool item(size_t& index, size_t itemsStart, int depth, DialogItem& out) const {
        if (depth > kMaxDepth) return false;
        size_t at = itemsStart + index * kItemSize;
        if (index > n_ / kItemSize || at > n_ || n_ - at < kItemSize) return false;
        ++index;
        uint16_t children, cchClass, offClass, cchText, offText, id, offPres, offCtl;
        uint16_t x, y, cx, cy;
        uint32_t style;
        if (!word(at + 2, children) || !word(at + 4, cchClass) || !word(at + 6, offClass) ||
            !word(at + 8, cchText) || !word(at + 10, offText) || !dword(at + 12, style) || !word(at + 16, x) ||
            !word(at + 18, y) || !word(at + 20, cx) || !word(at + 22, cy) || !word(at + 24, id) ||
            !word(at + 26, offPres) || !word(at + 28, offCtl))
            return false;
        const uint8_t* p;
        if (cchClass == 0) {
            if (offClass == 0) return false;
            out.className = "#" + std::to_string(offClass);
        } else {
            if (!bytes(offClass, cchClass, p)) return false;
            out.className.assign(reinterpret_cast<const char*>(p), cchClass);
        }
        out.text.clear();
        if (cchText != 0) {
            if (!bytes(offText, cchText, p)) return false;
            out.text.assign(reinterpret_cast<const char*>(p), cchText);
        }
        out.style = style;
        out.x = static_cast<int16_t>(x);
        out.y = static_cast<int16_t>(y);
        out.cx = static_cast<int16_t>(cx);
        out.cy = static_cast<int16_t>(cy);
        out.id = id;
        out.presParams.clear();
        if (offPres != 0xFFFF) {
            uint32_t cb;
            if (!dword(offPres, cb) || !bytes(offPres + 4, cb, p)) return false;
            // Every entry must lie inside the block.
            size_t pos = 0;
            while (pos < cb) {
                uint32_t len;
                if (cb - pos < 8 || !dword(offPres + 4 + pos + 4, len) || len > cb - pos - 8) return false;
                pos += 8 + len;
            }
            out.presParams.assign(d_ + offPres, d_ + offPres + 4 + cb);
        }
        out.ctlData.clear();
        if (offCtl != 0xFFFF) {
            uint16_t cb;
            if (!word(offCtl, cb) || !bytes(offCtl + 2u, cb, p)) return false;
            out.ctlData.assign(p, p + cb);
        }
        out.children.clear();
        out.children.reserve(children < 64 ? children : 64);
        for (uint16_t c = 0; c < children; ++c) {
            DialogItem child;
            if (!item(index, itemsStart, depth + 1, child)) return false;
            out.children.push_back(std::move(child));
        }
        return true;
    }

private:
    const uint8_t* d_;
    size_t n_;
};

}  // namespace

bool parseDialogTemplate(const uint8_t* data, size_t size, DialogTemplate& out) {
    if (!data || size < kHeaderSize + kItemSize) return false;
    Reader whole(data, size);
    uint16_t cb, offItems, focus;
    if (!whole.word(0, cb) || !whole.word(6, offItems) || !whole.word(10, focus)) return false;
    if (cb < kHeaderSize + kItemSize || cb > size || offItems < kHeaderSize) return false;
    // Nothing past the template's own size is read.
    Reader r(data, cb);
    DialogTemplate result;
    size_t index = 0;
    if (!r.item(index, offItems, 0, result.root)) return false;
    result.focusItem = (focus == 0xFFFF || focus >= index) ? 0 : focus;
    out = std::move(result);
    return true;
}

}  // namespace pm::res
