// Arbitrary bytes as an image file: decoding either fails or gives a
// picture whose pels match its size.
#include <stddef.h>
#include <stdint.h>

#include <cstdlib>

#include "win/ImageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<pm::img::DecodedImage> all;
    if (pm::img::decodeAllImages(data, size, all)) {
        for (const auto& img : all)
            if (img.argb.size() != static_cast<size_t>(img.cx) * static_cast<size_t>(img.cy)) std::abort();
    }
    pm::img::DecodedImage one;
    if (pm::img::decodeImageFile(data, size, 1280, 1024, one)) {
        if (one.argb.size() != static_cast<size_t>(one.cx) * static_cast<size_t>(one.cy)) std::abort();
        pm::img::DecodedImage small = pm::img::scaleImage(one, 7, 5);
        if (small.argb.size() != 35) std::abort();
    }
    return 0;
}
