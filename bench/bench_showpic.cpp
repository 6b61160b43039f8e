// Decoding a full-screen picture, as every room start and menu screen does.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/pcx_encoder.h"
#include "engine/pic.h"
#include "modex/modex.h"

namespace {

// A 320 x 200 room-like picture: blocks of colour (long runs) with a
// scatter of single pixels.
std::string make_picture() {
    std::vector<uint8_t> pixels(320 * 200);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const bool dot = (x * 7 + y * 3) % 23 == 0;
            pixels[static_cast<size_t>(y * 320 + x)] =
                static_cast<uint8_t>(dot ? x + y : 16 + y / 8 * 4 + x / 40);
        }
    }
    std::vector<uint8_t> rgb(768);
    for (int i = 0; i < 768; ++i) rgb[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    return encode_pcx(320, 200, pixels, rgb);
}

void BM_ShowpicFullScreen(benchmark::State& state) {
    SET320X200MODE();
    const std::string file = make_picture();
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
    for (auto _ : state) {
        showpic(1, bytes, static_cast<uint16_t>(file.size()));
        benchmark::ClobberMemory();
    }
    state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_ShowpicFullScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
