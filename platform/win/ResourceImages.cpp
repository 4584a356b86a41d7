// Pointers, icons and bitmaps from the resources linked into the program
// and from image file bytes, made into handles by the graphics engine.
#include "pmres.h"

#include <utility>
#include <vector>

#include "ImageFile.h"
#include "WinInternal.h"
#include "gpi/gpi_internal.h"
#include "pmwin.h"
#include "resources.h"

namespace pm::img {

namespace {

bool screenImage(const uint8_t* data, size_t size, DecodedImage& out) {
    LONG cx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    LONG cy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    return decodeImageFile(data, size, cx, cy, out);
}

const uint8_t* pels(const DecodedImage& img) { return reinterpret_cast<const uint8_t*>(img.argb.data()); }

HBITMAP makeBitmap(const DecodedImage& img) { return pm::gpi::createBitmapARGB(pels(img), img.cx, img.cy, img.cx * 4); }

HPOINTER makePointer(const DecodedImage& img, LONG xHot, LONG yHot, bool isIcon) {
    return pm::gpi::createPointerARGB(pels(img), img.cx, img.cy, img.cx * 4, xHot, yHot, isIcon);
}

}  // namespace

ULONG createImageFromFileData(const uint8_t* data, size_t size, LHANDLE& handle) {
    handle = 0;
    DecodedImage img;
    if (!screenImage(data, size, img)) return 0;
    switch (img.type) {
    case ImageType::Bitmap:
        handle = makeBitmap(img);
        return 3;
    case ImageType::Icon:
    case ImageType::ColourIcon:
        handle = makePointer(img, 0, 0, true);
        return 1;
    case ImageType::Pointer:
        handle = makePointer(img, 0, 0, false);
        return 2;
    case ImageType::ColourPointer:
        // A colour pointer file is made without the pointer flag, as an
        // icon-style image.
        handle = makePointer(img, 0, 0, true);
        return 2;
    }
    return 0;
}

}  // namespace pm::img

using pm::img::DecodedImage;
using pm::img::ImageType;

namespace {

// From a bitmap array, the entry of the wanted size when there is one,
// else the entry for the screen.
bool imageOfSize(const uint8_t* data, size_t size, LONG cx, LONG cy, DecodedImage& out) {
    std::vector<DecodedImage> all;
    if (cx > 0 && cy > 0 && pm::img::decodeAllImages(data, size, all)) {
        for (DecodedImage& img : all) {
            if (img.cx == cx && img.cy == cy) {
                out = std::move(img);
                return true;
            }
        }
    }
    return pm::img::screenImage(data, size, out);
}

}  // namespace

HPOINTER APIENTRY WinLoadPointer(HWND hwndDesktop, HMODULE hmod, ULONG idres) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (hmod != 0 || (!pm::res::findResource(pm::res::RT_POINTER, idres, data, size) &&
                      !pm::res::findResource(pm::res::RT_ICON, idres, data, size))) {
        pm::win::setError(PMERR_RESOURCE_NOT_FOUND);
        return 0;
    }
    // Pointers and icons come in the system's pointer size where the
    // file has that version.
    LONG cx = WinQuerySysValue(HWND_DESKTOP, SV_CXPOINTER), cy = WinQuerySysValue(HWND_DESKTOP, SV_CYPOINTER);
    DecodedImage img;
    if (!imageOfSize(data, size, cx, cy, img) || !img.isPointerOrIcon()) {
        pm::win::setError(PMERR_RESOURCE_NOT_FOUND);
        return 0;
    }
    bool isIcon = img.type == ImageType::Icon || img.type == ImageType::ColourIcon;
    HPOINTER hptr = pm::img::makePointer(img, img.xHotspot, img.yHotspot, isIcon);
    // The 2x artwork of the same picture goes with it, for HiDPI screens.
    DecodedImage twice;
    if (hptr && imageOfSize(data, size, img.cx * 2, img.cy * 2, twice) && twice.cx == img.cx * 2 &&
        twice.cy == img.cy * 2 && twice.isPointerOrIcon())
        pm::gpi::attachDoubleSizeImage(hptr, pm::img::pels(twice), twice.cx, twice.cy, twice.cx * 4);
    return hptr;
}

HBITMAP APIENTRY GpiLoadBitmap(HPS hps, HMODULE hmod, ULONG idBitmap, LONG lWidth, LONG lHeight) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (hmod != 0 || !pm::res::findResource(pm::res::RT_BITMAP, idBitmap, data, size)) {
        pm::win::setError(PMERR_RESOURCE_NOT_FOUND);
        return 0;
    }
    DecodedImage img;
    if (!imageOfSize(data, size, lWidth, lHeight, img) || img.isPointerOrIcon()) {
        pm::win::setError(PMERR_RESOURCE_NOT_FOUND);
        return 0;
    }
    if (lWidth > 0 && lHeight > 0) img = pm::img::scaleImage(img, lWidth, lHeight);
    HBITMAP hbm = pm::img::makeBitmap(img);
    // The 2x artwork of the same picture goes with it, as for pointers.
    DecodedImage twice;
    if (hbm && imageOfSize(data, size, img.cx * 2, img.cy * 2, twice) && twice.cx == img.cx * 2 &&
        twice.cy == img.cy * 2 && !twice.isPointerOrIcon())
        pm::gpi::attachDoubleSizeBitmap(hbm, pm::img::pels(twice), twice.cx, twice.cy, twice.cx * 4);
    return hbm;
}

HBITMAP APIENTRY WinGetSysBitmap(HWND hwndDesktop, ULONG ibm) {
    pm::win::setError(PMERR_RESOURCE_NOT_FOUND);
    return 0;
}
