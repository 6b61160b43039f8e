// The collision test at its most expensive: two 32x32 balls whose boxes
// overlap but whose opaque pixels never meet, so the whole overlap is
// scanned. The frame loop runs it for every shot and the hero against every
// ball.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/actor.h"
#include "engine/touching.h"

namespace {

constexpr int kSide = 32;

// Opaque where inner <= distance from the centre < outer (in pixels).
std::vector<uint8_t> make_round(int outer, int inner) {
    std::vector<uint8_t> cel(kSide * kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const int dx = 2 * x - kSide + 1, dy = 2 * y - kSide + 1;
            const int d2 = dx * dx + dy * dy;
            const bool opaque = d2 < 4 * outer * outer && d2 >= 4 * inner * inner;
            cel[y * kSide + x] = opaque ? static_cast<uint8_t>(16 + (x ^ y)) : 0;
        }
    }
    return cel;
}

struct ball {
    std::vector<uint8_t> pixels;
    MaskedImage cel;
    MaskedImage* cels[1] = {&cel};
    actor act{nullptr, nullptr};

    ball(std::vector<uint8_t> pixels_in, int x, int y) : pixels(std::move(pixels_in)) {
        cel = {pixels.data(), kSide, kSide};
        act.cels = cels;
        act.cur_cel = 0;
        act.shiftx = static_cast<int16_t>(x);
        act.shifty = static_cast<int16_t>(y);
        act.shiftw = kSide;
        act.shifth = kSide;
        act.y = static_cast<int16_t>(2 * y);
    }
};

void run(benchmark::State& state, const ball& one, const ball& two) {
    if (touching(&one.act, &two.act) != 0) {
        state.SkipWithError("the two balls touch");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(touching(&one.act, &two.act));
    }
}

// A ring with a small ball in its hole: the whole 32x32 box is scanned.
void BM_TouchingRingAroundBall(benchmark::State& state) {
    const ball ring(make_round(16, 11), 100, 80);
    const ball inside(make_round(9, 0), 100, 81);
    run(state, ring, inside);
}
BENCHMARK(BM_TouchingRingAroundBall);

// Two balls diagonally apart: the boxes share a 9x9 corner where neither is
// opaque in the same place.
void BM_TouchingCornersOnly(benchmark::State& state) {
    const ball one(make_round(16, 0), 100, 80);
    const ball two(make_round(16, 0), 123, 103);
    run(state, one, two);
}
BENCHMARK(BM_TouchingCornersOnly);

}  // namespace
