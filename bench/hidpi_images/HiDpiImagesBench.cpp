// A 64 by 64 bitmap without 2x artwork drawn into a window surface, as a
// picture button or a container's record image is at every paint.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdint>
#include <vector>

#include "gpi/gpi_internal.h"
#include "pmgpi.h"
#include "pmwin.h"

namespace {

constexpr LONG kSide = 64, kWindow = 200;

struct Scene {
    explicit Scene(int scale) {
        std::vector<uint32_t> pels(kSide * kSide);
        for (size_t i = 0; i < pels.size(); ++i) pels[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
        bitmap = pm::gpi::createBitmapARGB(reinterpret_cast<const uint8_t*>(pels.data()), kSide, kSide, kSide * 4);
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWindow * scale, kWindow * scale);
        hps = pm::gpi::createWindowPS(1, surface, POINTL{0, 0}, SIZEL{kWindow, kWindow}, kWindow, {}, scale);
        dc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, 0);
        memory = GpiCreatePS(0, dc, nullptr, PU_PELS | GPIA_ASSOC);
    }
    ~Scene() {
        GpiDestroyPS(memory);
        DevCloseDC(dc);
        pm::gpi::destroyWindowPS(hps);
        cairo_surface_destroy(surface);
        GpiDeleteBitmap(bitmap);
    }
    void draw() {
        POINTL at{20, 20};
        WinDrawBitmap(hps, bitmap, nullptr, &at, 0, 0, DBM_NORMAL);
    }
    HBITMAP bitmap;
    cairo_surface_t* surface;
    HPS hps;
    HDC dc;
    HPS memory;
};

void BM_DrawBitmap(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    for (auto _ : state) scene.draw();
}
BENCHMARK(BM_DrawBitmap)->ArgName("scale")->Arg(1)->Arg(2);

// Selecting the bitmap in a space drops its copy: what every paint would
// cost if the copy were made each time.
void BM_DrawBitmapScaledEachTime(benchmark::State& state) {
    Scene scene(2);
    for (auto _ : state) {
        GpiSetBitmap(scene.memory, scene.bitmap);
        GpiSetBitmap(scene.memory, 0);
        scene.draw();
    }
}
BENCHMARK(BM_DrawBitmapScaledEachTime);

}  // namespace

BENCHMARK_MAIN();
