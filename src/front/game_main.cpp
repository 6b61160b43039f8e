#include "front/game_main.h"

#include <cstring>

#include "engine/key.h"
#include "front/about.h"
#include "front/high_scores.h"
#include "front/title.h"
#include "game/event_log.h"
#include "game/globals.h"
#include "game/main_loop.h"
#include "game/rooms.h"
#include "platform/bios_keyboard.h"
#include "platform/platform.h"

int game_main(int argc, char** argv) {
    debug_mode = (argc > 1 && argv[1] != nullptr && std::strcmp(argv[1], "-walnut") == 0) ? 1 : 0;
    init_game();
    after_last_stage = show_about;
    for (;;) {
        if (debug_mode == 0) start_title_loop();
        start_game();
        start_room(1);
        run_frames();
        // A demo or a practice game is not the player's own: whoever reads
        // the log (the shared top ten) must be able to tell. It stops
        // reading here, so the record is whole before the log says so.
        platform::settle_run_files();
        log_event("game_end", {{"score", static_cast<long>(score)},
                               {"finished", game_finished},
                               {"practice", practice_mode},
                               {"demo", demo_mode}});
        platform::settle_run_files();
        the_preloads->reset_fast_loops();
        // Escape held as the game ends: no high-score screens, and the keys
        // typed meanwhile are forgotten.
        if (gr_keys[1] != 0) {
            while (platform::bios_key_ready()) platform::bios_take_key();
        } else {
            check_for_high_score();
            show_all_scores();
        }
    }
}
