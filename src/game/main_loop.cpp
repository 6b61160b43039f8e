/*
 * Starts the program up, begins a game and runs it frame by frame. play_frame prepares the hidden
 * page, shows it, and then lets qrv_doit decide whether the hero has died or the room is over;
 * that is where kill_ego, end_room and start_room are called. run_frames repeats this until
 * game_finished or stop_game is set. init_game has to come first, as it creates the sound manager,
 * cast, preloads and display that the rest uses; start_game resets the state of one game but does
 * not open its first room.
 */
#include "game/main_loop.h"

#include <cstring>
#include <new>
#include <string>

#include "engine/key.h"
#include "persist/score.h"
#include "game/event_log.h"
#include "game/hero.h"
#include "game/levels.h"
#include "game/powerups.h"
#include "game/rooms.h"
#include "game/scoring.h"
#include "persist/script.h"
#include "engine/utils.h"
#include "engine/vga.h"
#include "game/globals.h"
#include "game/quit.h"
#include "kit/archive.h"
#include "kit/audio_kit.h"
#include "kit/worx.h"
#include "platform/bios_keyboard.h"
#include "platform/platform.h"
#include "sound/sound.h"

const char* const kBanner = "Bramblejack -- Moss against the bouncing brambles";

void init_game() {
    std::string banner = std::string(kBanner) + (debug_mode != 0 ? "  Version 1.0d" : "") + "\n";
    platform::console_write(banner.c_str());
    if (debug_mode != 0) platform::console_write(">> DEBUG MODE ENABLED <<\n");

    const std::string archive = platform::data_file_path("data.mbx");
    // The card answers only when an audio device (or, headless, the virtual
    // one) is there and the player didn't ask for the speaker alone.
    start_audio(platform::pc_speaker_only());
    game_snd_manager = new snd_manager(archive.c_str());
    define_sounds();

    last_death_voc = 0;
    joy_calibrated = 0;
    practice_mode = 0;

    gr_start_kbd_grab();
    JOYSTICKUPDATE();
    set_exit_routine(quit_game);
    // Closing the window and the signals leave the way F10 does.
    platform::set_quit_routine(quit_game);

    clipping_on = 0;
    sound_on = 1;

    init_scores_array();
    high_score = entry_score(game_highs[0]);

    new cast;  // becomes game_cast
    the_preloads = new (std::nothrow) preloads;
    if (the_preloads == nullptr) terminate("Out of heap!");
    // preloads::add changes the name it is given, so it needs a writable array and not a literal.
    char cursor_name[] = "cursor.l";
    the_preloads->add(cursor_name, 0);
    cursor = the_preloads->find("cursor.l");
    cursor_w = cursor->cels[0]->wide;
    cursor_h = cursor->cels[0]->high;

    load_all_scripts();

    game_display = new VGADisplay;

    if (debug_mode == 0) {
        game_snd_manager->play_song("title.cmf");
        // Page 1 is shown while the picture is loaded into page 0, so the title appears complete.
        game_display->showPg(1);
        show_picture("pic_0.pcx", 0, 1);
        game_display->showPg(0);
        pause(240, 0);
    }
}

void load_default_loops() {
    char hooray[] = "hooray.l";
    the_preloads->add(hooray, 0);
}

void start_game() {
    download_pos = 48000;
    non_displayed_page = 0;
    god_mode = 0;
    boss_round = 0;
    stop_game = 0;
    score = 0;
    game_round = 0;
    game_stage = 0;
    game_finished = 0;
    // Lives in reserve: kill_ego ends the game only when a death finds 0 here, so 2 allows three
    // lives.
    men = 2;
    snot_shot = 0;
    max_shot = 1;
    ego_speed = 6;
    stop_flag_on = 0;
    shield_flag_on = 0;
    // The room frame: every room copies its background from page 2.
    show_picture("frame01.pcx", 2, 0);
    // Pages 0, 1 and 3 only; clearing page 2 would wipe out the frame just loaded.
    game_display->cls(0, 0);
    game_display->cls(0, 1);
    game_display->cls(0, 3);
    load_default_loops();
}

void play_frame() {
    // Flips between 0 and 1, so the visible page is left alone until showPg swaps them.
    non_displayed_page = displayed_page ^ 1;
    check_keys();
    game_cast->doit();
    draw_score(0);
    game_display->cycle();
    displayed_page = non_displayed_page;
    game_display->showPg(displayed_page);
    game_display->doit();
    game_snd_manager->doit();
    qrv_doit();
}

void run_frames() {
    while (game_finished == 0) {
        play_frame();
        if (stop_game != 0) {
            stop_all();
            break;
        }
    }
}

void qrv_doit() {
    if (balls_frozen != 0) {
        // The last stretch of the freeze, counts 151 to 255, warns the player with a sound and the
        // panel icon.
        if (frozen_count > 150) {
            if (game_snd_manager->sound_playing("unfreez") == 0) {
                game_snd_manager->play_sound("unfreez");
            }
            show_stop_flag();
        }
        if (frozen_count++ == 255) {
            balls_frozen = 0;
            hide_stop_flag();
        }
    }
    // Escape clears the cast in check_keys; with no hero there is nothing
    // to hit and no one for the stage's enemies to aim at.
    if (ego != nullptr) {
        if (ego->has(sig_hit) && control == 1) {
            if (god_mode != 0 || shld_on != 0 || practice_mode != 0) {
                // Cleared and not just ignored, or the old hit would kill him once the protection
                // ends.
                ego->clear(sig_hit);
            } else {
                kill_ego();
                // Replays the same room. If that was the last life, stop_game is set and
                // start_room returns early, leaving ego null.
                start_room(0);
            }
        }
    }
    if (ego != nullptr) current_stage().stage_doit();

    // A room ends when a warp sets room_done or when no balls are left.
    if (room_done == 0 && ball_count != 0) return;
    // A hero who isn't at position 2, where start_room puts him, is told to stand and gets 30
    // frames before the cheer replaces his loop.
    if (ego != nullptr && ego->position != 2) {
        control = 0;
        move_ego(5);
        game_snd_manager->reset();
        burst_animation(30);
    }
    end_room();
    if (game_finished != 0) {
        stop_game = 1;
        return;
    }
    start_room(1);
}

void stop_all() {
    // Code elsewhere tests ego and boss for null, so the pointers must be cleared along with the
    // cast.
    game_cast->kill_all();
    // The cast owned them.
    ego = nullptr;
    boss = nullptr;
    game_display->stop_cycling();
    game_display->reset_cycles();
    game_snd_manager->reset();
}
