// Writes images as OS/2 bitmap ("BM"), colour icon ("CI") and colour
// pointer ("CP") files, with the long header form (BITMAPINFOHEADER2),
// 24-bit colour and a 1-bit AND/XOR mask; several sizes of one picture go
// into a bitmap array ("BA").
#ifndef QUILLON_IMGCONV_IMAGE_WRITER_H
#define QUILLON_IMGCONV_IMAGE_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

namespace imgconv {

enum class Kind { Bitmap, Icon, Pointer };

bool parseKind(const std::string& name, Kind& kind);

struct Image {
    int cx = 0, cy = 0;
    // cairo ARGB32 pels: premultiplied, native byte order, top row first.
    std::vector<uint32_t> argb;
    // Pointer hot spot in pels from the top left corner.
    int xHotspot = 0, yHotspot = 0;
};

// One image as a file of its own.
std::vector<uint8_t> writeImageFile(Kind kind, const Image& image);
// Several images (a 1x picture and its 2x variant) as a bitmap array; each
// entry is marked as made for any display (display size 0 x 0), so
// readers take the first unless they choose by size.
std::vector<uint8_t> writeBitmapArray(Kind kind, const std::vector<Image>& images);

}  // namespace imgconv

#endif
