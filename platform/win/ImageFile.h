// The OS/2 bitmap file family: bitmaps ("BM"), bitmap arrays ("BA"),
// icons ("IC", "CI") and pointers ("PT", "CP"), in both header forms
// (the 12-byte BITMAPINFOHEADER and the longer BITMAPINFOHEADER2),
// uncompressed, 1, 4, 8 and 24 bits a pel. Decoding checks every length
// and offset against the buffer and fails cleanly on anything malformed.
#ifndef QUILLON_IMAGE_FILE_H
#define QUILLON_IMAGE_FILE_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "os2def.h"

namespace pm::img {

enum class ImageType { Bitmap, Icon, ColourIcon, Pointer, ColourPointer };

struct DecodedImage {
    ImageType type = ImageType::Bitmap;
    LONG cx = 0, cy = 0;
    LONG xHotspot = 0, yHotspot = 0;  // from the lower left corner, as stored
    USHORT cxDisplay = 0, cyDisplay = 0;  // the display a bitmap array entry was made for
    // cairo ARGB32 pels (premultiplied, native byte order), top row first.
    std::vector<uint32_t> argb;

    bool isPointerOrIcon() const { return type != ImageType::Bitmap; }
};

// Every image of the file: the entries of a bitmap array in order, or the
// one image of a plain file. False when the file is malformed.
bool decodeAllImages(const uint8_t* data, size_t size, std::vector<DecodedImage>& out);

// The image for a screen of cxScreen x cyScreen: the first array entry
// made for that display size, else the first entry.
bool decodeImageFile(const uint8_t* data, size_t size, LONG cxScreen, LONG cyScreen, DecodedImage& out);

// The image resized to cx x cy (nearest pel).
DecodedImage scaleImage(const DecodedImage& in, LONG cx, LONG cy);

// Platform handles from image bytes (implemented in ResourceImages.cpp).
// The kind follows the image registry's numbering: 1 icon, 2 pointer,
// 3 bitmap, 0 when nothing could be made. Pointers made here take the hot
// spot (0, 0), as images read from files do.
ULONG createImageFromFileData(const uint8_t* data, size_t size, LHANDLE& handle);

}  // namespace pm::img

#endif
