// The video memory routines the frame loop leans on: whole-page copies and
// fills, and the two ways of drawing a 32x32 sprite.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "modex/modex.h"

namespace {

constexpr int kSide = 32;

// A round 32x32 sprite: colour inside a disc, transparent around it.
std::vector<uint8_t> make_sprite() {
    std::vector<uint8_t> cel(kSide * kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const int dx = 2 * x - kSide + 1, dy = 2 * y - kSide + 1;
            // Colours run from 16 to 47, since x ^ y stays below 32, which leaves 0 to mean
            // transparent alone.
            cel[y * kSide + x] = dx * dx + dy * dy < kSide * kSide ? static_cast<uint8_t>(16 + (x ^ y)) : 0;
        }
    }
    return cel;
}

// The sprite downloaded at page 3 in its four alignments, as the loop
// download lays it out.
struct FastSprite {
    // The image points at these entries and they point into masks, so a copied FastSprite would
    // still refer to the one it came from.
    AlignedMaskedImage aligned[4];
    std::vector<uint8_t> masks[4];
    FastMaskedImage image;

    explicit FastSprite(const std::vector<uint8_t>& cel) {
        uint16_t at = page_offsets[3];
        for (int a = 0; a < 4; ++a) {
            // Bytes per plane for a row shifted right by a pixels, rounded up: 8 unshifted, 9 for
            // shifts of 1 to 3.
            const int width = (kSide + a + 3) / 4;
            COPYSYSTEMTOSCREENX(0, 0, kSide, kSide, static_cast<int16_t>(a), 0, cel.data(), at, kSide,
                                static_cast<int16_t>(4 * width));
            masks[a].assign(static_cast<size_t>(width * kSide), 0);
            for (int y = 0; y < kSide; ++y) {
                for (int x = 0; x < kSide; ++x) {
                    if (cel[y * kSide + x] != 0) {
                        // One mask byte covers four neighbouring pixels, a bit for each plane:
                        // with a 3 and x 6 the pixel lands at 9, so byte 2 gets bit 1.
                        masks[a][y * width + ((a + x) >> 2)] |= static_cast<uint8_t>(1u << ((a + x) & 3));
                    }
                }
            }
            aligned[a] = {static_cast<int16_t>(width), at, masks[a].data()};
            image.Alignments[a] = &aligned[a];
            // The four copies lie end to end, taking 256 + 3 * 288 = 1120 addresses from the start
            // of page 3.
            at = static_cast<uint16_t>(at + width * kSide);
        }
        image.wide = kSide;
        image.high = kSide;
    }
};

void BM_CopyScreenToScreenPage(benchmark::State& state) {
    SET320X200MODE();
    for (auto _ : state) {
        COPYSCREENTOSCREENX(0, 0, 320, 200, 0, 0, page_offsets[2], page_offsets[0], 320, 320);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyScreenToScreenPage);

void BM_FillRectanglePage(benchmark::State& state) {
    SET320X200MODE();
    uint16_t color = 0;
    for (auto _ : state) {
        // The colour changes each pass, so no fill repeats the one before it.
        FILLRECTANGLEX(0, 0, 320, 200, page_offsets[1], ++color);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FillRectanglePage);

void BM_CopySystemToScreenMasked32(benchmark::State& state) {
    SET320X200MODE();
    const auto cel = make_sprite();
    for (auto _ : state) {
        COPYSYSTEMTOSCREENMASKEDX(0, 0, kSide, kSide, 101, 57, cel.data(), page_offsets[1], 320, 320);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopySystemToScreenMasked32);

void BM_CopyScreenToScreenMasked32(benchmark::State& state) {
    SET320X200MODE();
    const auto cel = make_sprite();
    // Built ahead of the loop, so the four downloads and the mask making are not timed, and after
    // the mode call because they write to video memory.
    const FastSprite sprite(cel);
    for (auto _ : state) {
        COPYSCREENTOSCREENMASKEDX(0, 0, kSide, kSide, 101, 57, &sprite.image, page_offsets[1], 320);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyScreenToScreenMasked32);

}  // namespace
