// One game after another as game_main plays them, real, debug or god mode,
// each followed by the heap check: what a game leaves behind shows as more
// heap in use than after an earlier game that ended in the same state.
#include "soak.h"

#include <malloc.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/key.h"
#include "engine/loop.h"
#include "front/high_scores.h"
#include "front/title.h"
#include "game/globals.h"
#include "game/main_loop.h"
#include "game/rooms.h"
#include "kit/worx.h"
#include "platform/bios_keyboard.h"
#include "sound/sound.h"

namespace soak {

namespace {

// The title goes to its demo after 1200 idle frames.
constexpr long kTitleIdle = 1300;
// How far the heap in use after a game may rise over the first game that
// ended in the same state.
constexpr long kHeapNoise = 32 * 1024;

const char* mode_name(mode m) { return m == mode::real ? "real" : m == mode::debug ? "debug" : "god"; }

size_t heap_in_use() {
#ifdef SOAK_UNDER_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// What a game leaves behind shows as more heap in use than after the first
// game that ended in the same state. The first game of the run, which warms
// up what lives for the whole run, is left out.
bool heap_grew() {
    const heap_sample& last = heap.back();
    for (const heap_sample& s : heap) {
        if (s.game < 2 || s.loops != last.loops || s.song != last.song) continue;
        if (static_cast<long>(last.bytes) - static_cast<long>(s.bytes) <= kHeapNoise) return false;
        fail("heap in use grew from " + std::to_string(s.bytes) + " bytes after game " +
             std::to_string(s.game) + " to " + std::to_string(last.bytes) + " after game " +
             std::to_string(last.game) + " (" + std::to_string(last.loops) + " loops loaded, song " +
             std::to_string(last.song) + " bytes)");
        return true;
    }
    return false;
}

mode pick_mode() {
    const long r = rand_in(0, 99);
    return r < 45 ? mode::real : r < 55 ? mode::debug : mode::god;
}

}  // namespace

mode game_mode = mode::real;
std::vector<heap_sample> heap;

// One game as game_main plays it, in the mode picked for it.
void play_one_game() {
    game_mode = pick_mode();
    debug_mode = game_mode == mode::real ? 0 : 1;
    // A debug run never sees the menu, so never a demo or practice either;
    // here the menu of an earlier game may have set them.
    if (debug_mode != 0) demo_mode = practice_mode = 0;
    if (debug_mode == 0) {
        enter(phase::title);
        ++seen.titles;
        // Now and then nobody touches the menu, and its demo plays.
        title_idle_until = chance(0.3) ? current_tick + kTitleIdle : 0;
        start_title_loop();
    }
    enter(phase::play);
    const bool demo = demo_mode != 0;
    if (demo) {
        ++seen.demos;
        demo_key_at = current_tick + rand_in(300, 3000);
    }
    start_game();
    start_room(1);
    run_frames();
    the_preloads->reset_fast_loops();
    enter(phase::scores);
    if (gr_keys[kEsc] != 0) {
        while (platform::bios_key_ready()) platform::bios_take_key();
    } else {
        check_for_high_score();
        show_all_scores();
    }
    release_all();

    const game_summary g = read_new_events();
    if (!demo) {
        ++seen.games;
        ++seen.by_mode[game_mode];
        // A practice game is finished too, at the end of Round 4.
        if (game_finished != 0 && g.top_round == 7) ++seen.bosses_beaten;
    }
    const long song = game_snd_manager->song != nullptr ? kit_block_length(game_snd_manager->song) : 0;
    heap.push_back({seen.games + seen.demos, the_preloads->size, song, heap_in_use()});
    if (opt.verbose) {
        std::printf("tick %8ld  %-5s  rooms %3ld  top round %2d  boss hits %3ld  score %7u%s  loops %d  song %5ld  heap %zu\n",
                    current_tick.load(), demo ? "demo" : mode_name(game_mode), g.rooms,
                    g.top_round + 1, g.boss_hits, score, game_finished != 0 ? "  finished" : "",
                    heap.back().loops, heap.back().song, heap.back().bytes);
        std::fflush(stdout);
    }
    if (heap_grew()) std::_Exit(1);
}

}  // namespace soak
