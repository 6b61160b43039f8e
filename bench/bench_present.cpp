// The presenter's share of every tick: the screen read out of planar video
// memory, and its conversion through the colour table into 32-bit pixels.
#include <benchmark/benchmark.h>

#include <vector>

#include "modex/modex.h"
#include "platform/platform.h"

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

}  // namespace
