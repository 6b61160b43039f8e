// Decoding a full-screen picture, as every room start and menu screen does.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/pic.h"
#include "modex/modex.h"

namespace {

// A 320 x 200 room-like picture: blocks of colour (long runs) with a
// scatter of single pixels, encoded as 256-colour PCX rows of 320 bytes.
std::vector<uint8_t> make_picture() {
    std::vector<uint8_t> file(128, 0);
    file[0] = 10, file[1] = 5, file[2] = 1, file[3] = 8;
    file[8] = 319 & 0xFF, file[9] = 319 >> 8;    // xmax
    file[10] = 199;                              // ymax
    file[65] = 1;
    file[66] = 320 & 0xFF, file[67] = 320 >> 8;  // bytes per line
    std::vector<uint8_t> row(320);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const bool dot = (x * 7 + y * 3) % 23 == 0;
            row[static_cast<size_t>(x)] = static_cast<uint8_t>(dot ? x + y : 16 + y / 8 * 4 + x / 40);
        }
        for (int x = 0; x < 320;) {
            const uint8_t v = row[static_cast<size_t>(x)];
            int n = 1;
            while (x + n < 320 && n < 63 && row[static_cast<size_t>(x + n)] == v) ++n;
            if (n > 1 || v >= 192) file.push_back(static_cast<uint8_t>(192 | n));
            file.push_back(v);
            x += n;
        }
    }
    file.push_back(12);
    for (int i = 0; i < 768; ++i) file.push_back(static_cast<uint8_t>(i));
    return file;
}

void BM_ShowpicFullScreen(benchmark::State& state) {
    SET320X200MODE();
    const std::vector<uint8_t> file = make_picture();
    for (auto _ : state) {
        showpic(1, file.data(), static_cast<uint16_t>(file.size()));
        benchmark::ClobberMemory();
    }
    state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_ShowpicFullScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
