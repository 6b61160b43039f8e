// The headless game with the sound card, tick by tick through the frame
// clock as `--headless` runs it: a busy room with its song, FM notes and
// digitised effects, heard (written to a WAV file, here /dev/null) and
// unheard (no --wav: the FM chips make no samples).
#include <benchmark/benchmark.h>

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
#include "kit/audio_kit.h"
#include "platform/platform.h"
#include "sound/sound.h"

namespace {

// The platform, the sound card and the sound manager afresh; the cast, the
// loops and the display once.
void set_up_game(bool heard) {
    delete game_snd_manager;
    game_snd_manager = nullptr;
    platform::config cfg;
    cfg.headless = true;
    cfg.data_file = BRAMBLEJACK_DATA_FILE;
    if (heard) cfg.wav_file = "/dev/null";
    platform::start(cfg, nullptr);
    start_audio(false);
    game_snd_manager = new snd_manager(BRAMBLEJACK_DATA_FILE);
    define_sounds();
    sound_on = 1;
    static bool ready = false;
    if (!ready) {
        new cast;
        the_preloads = new preloads;
        game_display = new VGADisplay;  // its retraces are the frame clock's ticks
        ready = true;
    }
    debug_mode = 1;
}

// Balls to break, an alien and power-ups to catch, put back as they go.
void keep_busy() {
    god_mode = 1;
    max_shot = 6;
    if (game_cast->size > 22) return;
    for (int i = 0; ball_count < 6; ++i) {
        add_ball(static_cast<int16_t>(60 + 90 * i), static_cast<int16_t>(40 + 10 * i),
                 i % 2 != 0 ? 2 : -2, 1, static_cast<uint8_t>(1 + i % 4));
    }
    if (alien_count < 1) add_alien(0, 100, 2, 2);
    if (pup_count < 1) add_pup(240, 100);
}

void headless_card_ticks(benchmark::State& state, bool heard) {
    set_up_game(heard);
    start_game();
    start_room(1);  // the round's song
    long ticks = 0;
    for (auto _ : state) {
        for (int t = 0; t < 700; ++t) {
            // Run left, run right, jump now and then, fire every other frame.
            const int phase = t / 100 % 4;
            gr_keys[75] = static_cast<uint8_t>(phase == 0 ? 1 : 0);
            gr_keys[77] = static_cast<uint8_t>(phase == 2 ? 1 : 0);
            gr_keys[72] = static_cast<uint8_t>(t % 50 == 0 ? 1 : 0);
            gr_keys[57] = static_cast<uint8_t>(t & 1);
            keep_busy();
            play_frame();
        }
        ticks += 700;
    }
    state.counters["ticks_per_second"] =
        benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
    stop_all();
    platform::close_audio();
}

void BM_HeadlessCardTicksHeard(benchmark::State& state) { headless_card_ticks(state, true); }
void BM_HeadlessCardTicksUnheard(benchmark::State& state) { headless_card_ticks(state, false); }

}  // namespace

BENCHMARK(BM_HeadlessCardTicksHeard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeadlessCardTicksUnheard)->Unit(benchmark::kMillisecond);
