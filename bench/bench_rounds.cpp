// The game's rules at full tilt: a busy room (eight balls, an alien and a
// pod, shots, two power-ups and the shield) played frame after frame
// headless, without presenting and without the frame clock.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "engine/cast.h"
#include "engine/key.h"
#include "engine/loop.h"
#include "engine/vga.h"
#include "game/balls.h"
#include "game/enemies.h"
#include "game/globals.h"
#include "game/main_loop.h"
#include "game/powerups.h"
#include "game/rooms.h"
#include "kit/sound_kit.h"
#include "modex/modex.h"
#include "platform/platform.h"
#include "sound/sound.h"

namespace {

void set_up_game() {
    platform::config cfg;
    cfg.headless = true;
    cfg.data_file = BRAMBLEJACK_DATA_FILE;
    platform::start(cfg, nullptr);
    set_sound_kit(nullptr);  // the speaker only: the mixer is measured elsewhere
    game_snd_manager = new snd_manager(BRAMBLEJACK_DATA_FILE);
    define_sounds();
    new cast;
    the_preloads = new preloads;
    game_display = new VGADisplay;
    set_retrace_wait(nullptr);  // no clock: as fast as the rules run
    debug_mode = 1;
}

// Everything the room should hold, put back as it is used up.
void keep_busy() {
    static const int16_t kSpots[8] = {40, 110, 180, 250, 320, 390, 460, 530};
    max_shot = 6;
    god_mode = 1;
    // Room left for the shots, hit marks and flying scores this makes.
    if (game_cast->size > 22) return;
    for (int i = 0; ball_count < 8; ++i) {
        add_ball(kSpots[i % 8], static_cast<int16_t>(40 + 10 * i), i % 2 != 0 ? 2 : -2, 1,
                 static_cast<uint8_t>(1 + i % 4));
    }
    if (alien_count < 2) {
        add_alien(0, 100, 2, 2);
        add_alien(1, 500, 2, 0);
    }
    if (pup_count < 2) add_pup(static_cast<int16_t>(200 + 40 * pup_count), 100);
    if (shld_on == 0) add_shld();
}

void BM_BusyRoomTicks(benchmark::State& state) {
    static bool ready = false;
    if (!ready) {
        set_up_game();
        ready = true;
    }
    start_game();
    game_round = 3;
    start_room(1);
    keep_busy();
    long ticks = 0;
    int shots_seen = 0;
    for (auto _ : state) {
        for (int t = 0; t < 10000; ++t) {
            // Run left, stand and fire on every other frame, run right,
            // stand and fire.
            const int phase = t / 100 % 4;
            gr_keys[75] = static_cast<uint8_t>(phase == 0 ? 1 : 0);
            gr_keys[77] = static_cast<uint8_t>(phase == 2 ? 1 : 0);
            gr_keys[57] = static_cast<uint8_t>(phase % 2 == 1 ? t & 1 : 0);
            shots_seen = std::max(shots_seen, static_cast<int>(shot_count));
            keep_busy();
            play_frame();
        }
        ticks += 10000;
    }
    state.counters["ticks_per_second"] =
        benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
    state.counters["actors"] = game_cast->size;
    state.counters["most_shots"] = shots_seen;
    stop_all();
}
BENCHMARK(BM_BusyRoomTicks)->Unit(benchmark::kMillisecond);

}  // namespace
