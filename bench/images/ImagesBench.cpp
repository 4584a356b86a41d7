/*
 * Times four image and resource operations: decoding a pointer file, finding a resource, counting
 * references by handle, and copying an image object. The decoder's input is written in memory by
 * the converter's own writer, so no file on disk is needed. The resource table registered for the
 * look-up stays for the rest of the process; the other benchmarks build their own data on each
 * call.
 */
#include <benchmark/benchmark.h>

#include "ImageWriter.h"
#include "gui/images/GuiImage.h"
#include "win/ImageFile.h"
#include "win/resources.h"

namespace {

// One opaque colour with the diagonal cleared to 0, so that the decoder meets transparent pixels
// too. At size 32 the cleared indices are 0, 33, 66 and so on.
std::vector<uint8_t> pointerFile(int size) {
    imgconv::Image img;
    img.cx = img.cy = size;
    img.argb.assign(static_cast<size_t>(size) * size, 0xFF336699u);
    for (int i = 0; i < size; ++i) img.argb[static_cast<size_t>(i) * size + i] = 0;
    return imgconv::writeImageFile(imgconv::Kind::Pointer, img);
}

void BM_DecodeColourPointer(benchmark::State& state) {
    std::vector<uint8_t> file = pointerFile(static_cast<int>(state.range(0)));
    pm::img::DecodedImage img;
    for (auto _ : state) {
        bool ok = pm::img::decodeImageFile(file.data(), file.size(), 1280, 1024, img);
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_DecodeColourPointer)->Arg(32)->Arg(64);

// A program's worth of resources (strings, templates, pointers): the
// lookup of the last one registered first.
void BM_FindResource(benchmark::State& state) {
    static const uint8_t byte = 0;
    // The library may call this function several times while it settles the iteration count. The
    // static vector and the empty test keep registration to once, and it happens after the last
    // push_back, which could still move the array.
    static std::vector<pm::res::ResourceEntry> entries;
    if (entries.empty()) {
        for (ULONG i = 0; i < 500; ++i) entries.push_back({pm::res::RT_STRING, 10000 + i, &byte, 1});
        pm::res::registerResources(entries.data(), entries.size());
    }
    const uint8_t* data;
    size_t size;
    for (auto _ : state) {
        // 10000 + 499, the last of the 500 entries.
        bool ok = pm::res::findResource(pm::res::RT_STRING, 10499, data, size);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_FindResource);

// addRefByHandle and releaseByHandle with state.range(0) images listed,
// the one asked for being the oldest.
void BM_RefByHandle(benchmark::State& state) {
    // Holds a reference to each image, so the add and release pair below never drops the oldest to
    // zero.
    std::vector<GuiImage> keep;
    for (int64_t i = 0; i < state.range(0); ++i)
        keep.push_back(GuiImage::fromHandle(GuiImage::KindNone, static_cast<LHANDLE>(0xB0000000u + state.range(0) * 1000 + i)));
    LHANDLE oldest = keep.front().handle();
    for (auto _ : state) {
        GuiImage::addRefByHandle(oldest);
        GuiImage::releaseByHandle(oldest);
    }
}
BENCHMARK(BM_RefByHandle)->Arg(1)->Arg(100);

void BM_CopyHandle(benchmark::State& state) {
    GuiImage img = GuiImage::fromHandle(GuiImage::KindNone, 0xC0000001u);
    for (auto _ : state) {
        GuiImage copy(img);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyHandle);

}  // namespace

BENCHMARK_MAIN();
