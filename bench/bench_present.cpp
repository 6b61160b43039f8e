// The presenter's share of every tick: the screen read out of planar video
// memory, its conversion through the colour table into 32-bit pixels, and
// the picture scaled into a window's pixels.
#include <benchmark/benchmark.h>

#include <vector>

#include "modex/modex.h"
#include "platform/platform.h"
#include "platform/presenter.h"

namespace {

void fill_test_picture() {
    SET320X200MODE();
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) WRITEPIXELX(static_cast<int16_t>(x), static_cast<int16_t>(y), 0, static_cast<uint16_t>((x ^ y) & 255));
    }
}

void BM_ReadScreen(benchmark::State& state) {
    fill_test_picture();
    std::vector<uint8_t> pixels(64000);
    for (auto _ : state) {
        read_screen(pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_ReadScreen);

void BM_ConvertScreen(benchmark::State& state) {
    fill_test_picture();
    std::vector<uint8_t> pixels(64000);
    std::vector<uint32_t> argb(64000);
    read_screen(pixels.data());
    for (auto _ : state) {
        platform::convert_screen(pixels.data(), vga.dac, argb.data());
        benchmark::DoNotOptimize(argb.data());
    }
}
BENCHMARK(BM_ConvertScreen);

// A whole frame into a window of the given size: the colour table's pixels
// and the picture (the borders stay as drawn after a resize).
void BM_DrawPicture(benchmark::State& state) {
    fill_test_picture();
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    std::vector<uint8_t> pixels(64000);
    std::vector<uint32_t> image(static_cast<size_t>(w) * static_cast<size_t>(h));
    read_screen(pixels.data());
    const platform::picture_rect at = platform::fit_picture(w, h);
    uint32_t lut[256];
    for (auto _ : state) {
        platform::palette_to_pixels(vga.dac, platform::pixel_layout{}, lut);
        platform::draw_picture(pixels.data(), lut, at, image.data(), w, h, w);
        benchmark::DoNotOptimize(image.data());
    }
}
BENCHMARK(BM_DrawPicture)->Args({320, 240})->Args({960, 720})->Args({1280, 1024})->Args({1920, 1080});

}  // namespace
