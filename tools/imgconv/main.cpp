// quillon_imgconv: PNG artwork to an OS/2 bitmap, icon or pointer file.
//
//   quillon_imgconv --kind bitmap|icon|pointer [--hotspot x,y] [--2x art@2x.png] art.png out
//
// The hot spot counts pels from the top left of the 1x picture. With
// --2x the output is a bitmap array holding both pictures.
#include <cairo.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "ImageWriter.h"

namespace {

// Exit code 2 marks a bad command line; a conversion that fails returns 1 from main.
int usage() {
    std::cerr << "usage: quillon_imgconv --kind bitmap|icon|pointer [--hotspot x,y] [--2x art@2x.png] art.png out\n";
    return 2;
}

// Fills img with tightly packed ARGB32 pels. On failure error gets cairo's text and img keeps its
// old contents. The hot spot is left for main to set.
bool readPng(const std::string& path, imgconv::Image& img, std::string& error) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    // cairo hands back a surface in an error state rather than null, so the status has to be
    // asked, and even a failed surface is destroyed.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(cairo_surface_status(s));
        cairo_surface_destroy(s);
        return false;
    }
    // Whatever the PNG's own format, draw it into ARGB32.
    int cx = cairo_image_surface_get_width(s), cy = cairo_image_surface_get_height(s);
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cx, cy);
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_surface(cr, s, 0, 0);
    // SOURCE copies colour and alpha as they are instead of blending them with the target.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Pending drawing must reach memory before the pels are read directly below.
    cairo_surface_flush(argb);
    img.cx = cx;
    img.cy = cy;
    img.argb.resize(static_cast<size_t>(cx) * cy);
    const unsigned char* data = cairo_image_surface_get_data(argb);
    int stride = cairo_image_surface_get_stride(argb);
    // Surface rows lie stride bytes apart, which may exceed cx * 4, while img.argb has no padding;
    // hence the copy by rows. With cx = 20, row 3 lands at element 60. The data belongs to argb,
    // so it is copied before that surface is destroyed.
    for (int y = 0; y < cy; ++y) std::memcpy(&img.argb[static_cast<size_t>(y) * cx], data + y * stride, cx * 4u);
    cairo_surface_destroy(argb);
    cairo_surface_destroy(s);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    imgconv::Kind kind = imgconv::Kind::Bitmap;
    bool kindGiven = false;
    int xHot = 0, yHot = 0;
    std::string png2x, input, output;
    // An option that lacks its value, such as a final "--kind", fails the i + 1 test, falls
    // through to the '-' branch and ends in usage().
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--kind" && i + 1 < argc) {
            if (!imgconv::parseKind(argv[++i], kind)) return usage();
            kindGiven = true;
        } else if (a == "--hotspot" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%d,%d", &xHot, &yHot) != 2 || xHot < 0 || yHot < 0) return usage();
        } else if (a == "--2x" && i + 1 < argc) {
            png2x = argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            return usage();
        } else if (input.empty()) {
            input = a;
        } else if (output.empty()) {
            output = a;
        } else {
            return usage();
        }
    }
    if (!kindGiven || input.empty() || output.empty()) return usage();

    std::vector<imgconv::Image> images(1);
    std::string error;
    if (!readPng(input, images[0], error)) {
        std::cerr << "quillon_imgconv: " << input << ": " << error << "\n";
        return 1;
    }
    // Offsets count from 0, so a picture 16 pels wide takes 0 to 15. The size is known only after
    // loading, which is why the option parser cannot check this.
    if (xHot >= images[0].cx || yHot >= images[0].cy) {
        std::cerr << "quillon_imgconv: hot spot lies outside the " << images[0].cx << "x" << images[0].cy << " picture\n";
        return 1;
    }
    images[0].xHotspot = xHot;
    images[0].yHotspot = yHot;
    if (!png2x.empty()) {
        images.emplace_back();
        if (!readPng(png2x, images[1], error)) {
            std::cerr << "quillon_imgconv: " << png2x << ": " << error << "\n";
            return 1;
        }
        if (images[1].cx != 2 * images[0].cx || images[1].cy != 2 * images[0].cy) {
            std::cerr << "quillon_imgconv: " << png2x << " is not twice the size of " << input << "\n";
            return 1;
        }
        // Doubling keeps the spot on the same detail: 5,7 becomes 10,14. It stays inside because
        // the 2x picture was just found to be exactly twice as large.
        images[1].xHotspot = 2 * xHot;
        images[1].yHotspot = 2 * yHot;
    }
    std::vector<uint8_t> bytes;
    try {
        bytes = images.size() == 1 ? imgconv::writeImageFile(kind, images[0]) : imgconv::writeBitmapArray(kind, images);
    } catch (const std::exception& e) {
        std::cerr << "quillon_imgconv: " << input << ": " << e.what() << "\n";
        return 1;
    }
    // Opened only once all bytes exist, because trunc empties an existing file; any earlier error
    // leaves that file as it was.
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream remembers a failed open or write, so this one test covers those as well as the
    // flush.
    if (!out.flush()) {
        std::cerr << "quillon_imgconv: cannot write " << output << "\n";
        return 1;
    }
    return 0;
}
