// One frame of a full cast: 34 fast 32x32 actors with a doit and a mover,
// each erased, cycled, moved and drawn.
#include <benchmark/benchmark.h>

#include <cstring>

#include "engine/cast.h"
#include "engine/loop.h"
#include "engine/vga.h"
#include "modex/modex.h"

namespace {

// A two-cel ball loop made in memory, as the loader would leave it.
loop* make_ball_loop() {
    auto* l = new loop;
    l->name = new char[8];
    std::strcpy(l->name, "ball.l");
    l->max_cel = 2;
    for (int c = 0; c < 2; ++c) {
        auto* cel = new MaskedImage;
        cel->wide = 32;
        cel->high = 32;
        cel->sprite_data = new uint8_t[32 * 32];
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                // Doubling the coordinates centres the disc between pixels 15 and 16 without
                // fractions: dx runs from -31 to 31 in odd steps. At x 0, y 15 the sum is 961 + 1
                // = 962, within 1024, so that edge pixel is coloured.
                const int dx = 2 * x - 31;
                const int dy = 2 * y - 31;
                cel->sprite_data[y * 32 + x] =
                    dx * dx + dy * dy <= 32 * 32 ? static_cast<uint8_t>(40 + c + (x + y) % 8) : 0;
            }
        }
        l->cels[c] = cel;
    }
    return l;
}

void bounce_doit(actor* a) {
    if (a->x <= 0 || a->x + a->width >= 640) a->x_step = static_cast<int16_t>(-a->x_step);
}

void bounce_mover(actor* a, int16_t* new_x, int16_t* new_y) {
    *new_x = static_cast<int16_t>(*new_x + a->x_step);
    // Falling speeds up by one a frame until the next step would pass 300, when the speed becomes
    // -14 instead: from 290 with a step of 11 the ball goes to 276, not 301.
    a->y_step = static_cast<int16_t>(a->y_step + 1);
    if (*new_y + a->y_step > 300) a->y_step = -14;
    *new_y = static_cast<int16_t>(*new_y + a->y_step);
}

void BM_CastDoitFullCastOfFastBalls(benchmark::State& state) {
    SET320X200MODE();
    FILLRECTANGLEX(0, 0, 320, 200, page_offsets[2], 9);
    preloads table;
    the_preloads = &table;
    table.storage[table.size++] = make_ball_loop();
    download_pos = 48000;
    table.storage[0]->download();

    cast c;
    for (int i = 0; i < 34; ++i) {
        actor* a = c.add(bounce_doit, bounce_mover, 1);
        char name[] = "ball.l";
        a->init(static_cast<int16_t>(i % 2 == 0 ? 3 : -3), 0, 0, name, 0, 1);
        a->set_cycle(1, 3);
        a->make_fast_actor();
        // The start x runs from 16 to 544, so even the last ball's right side, 576, is clear of
        // the turning points in bounce_doit.
        a->put_at_mapxy(static_cast<uint16_t>(16 + i * 16), static_cast<uint16_t>(40 + (i % 5) * 40), 0);
    }
    uint8_t page = 0;
    for (auto _ : state) {
        non_displayed_page = page;
        c.doit();
        page ^= 1;
    }
    c.kill_all();
    // The table is a local, so the global pointer must not outlive it.
    the_preloads = nullptr;
}
BENCHMARK(BM_CastDoitFullCastOfFastBalls);

}  // namespace
