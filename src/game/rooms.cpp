/*
 * Carries the game from room to room. start_room resets the room's state, loads loops, draws the
 * background, places balls or boss and the hero, shows the titles and gives control to the player.
 * end_room pays the bonus and moves game_round or game_stage on, while kill_ego takes a life and
 * leaves the replay to its caller. Both finish through stop_all, so ego is null until start_room
 * makes a new hero. Pages 0 and 1 are shown in turn, and page 2 keeps the clean background they
 * are copied from.
 */
#include "game/rooms.h"

#include <cstdio>
#include <cstring>

#include "engine/cast.h"
#include "engine/loop.h"
#include "engine/pic.h"
#include "engine/text.h"
#include "engine/utils.h"
#include "engine/vga.h"
#include "game/event_log.h"
#include "game/globals.h"
#include "game/hero.h"
#include "game/levels.h"
#include "game/main_loop.h"
#include "game/powerups.h"
#include "game/scoring.h"
#include "kit/worx.h"
#include "modex/modex.h"
#include "persist/script.h"
#include "platform/bios_keyboard.h"
#include "sound/sound.h"

namespace {

// Loaded anew for each new room, since end_room empties the fast loops.
constexpr const char* kCommonLoops[] = {
    "ship.l",     "alien.l",   "pod.l",      "kidshoot.l", "crouchl.l",  "crouchr.l",
    "runr.l",     "runl.l",    "exp.l",      "shld.l",     "shot.l",     "snot.l",
    "hit.l",      "fb.l",      "0.l",        "1.l",        "2.l",        "3.l",
    "4.l",        "5.l",       "6.l",        "7.l",        "8.l",        "9.l",
    "200.l",      "400.l",     "600.l",      "800.l",      "1200.l",     "1600.l",
    "2500.l",     "5000.l",    "pu_stop.l",  "pu_5000.l",  "pu_tnt.l",   "pu_cross.l",
    "pu_bomb.l",  "pu_snot.l", "pu_multi.l", "pu_shld.l",  "pu_diam1.l", "pu_diam2.l",
    "pu_warp.l",
};

// preloads::add lower-cases the name it is given, so it gets a copy.
void add_loop(const char* name, uint8_t is_fast) {
    char copy[15];
    std::strncpy(copy, name, sizeof copy - 1);
    // strncpy writes no terminator when the name fills the buffer.
    copy[sizeof copy - 1] = '\0';
    the_preloads->add(copy, is_fast);
}

int16_t centred_x(const char* text) {
    // Characters are 9 pixels wide on a 320-pixel screen: the ten of "Get Ready!" give 160 - 45 =
    // 115. Text of more than 35 characters would start left of the screen.
    return static_cast<int16_t>(static_cast<uint16_t>(160 - static_cast<uint16_t>(std::strlen(text) * 9) / 2));
}

// The room's picture on page 1, its top 155 rows copied into page 2 over
// the frame that start_game put there.
void draw_background(const char* name) {
    game_display->cls(0, 0);
    game_display->cls(0, 1);
    // The blank page 0 is on show while page 1 serves as workspace for the picture.
    game_display->showPg(0);
    show_picture(name, 1, 0);
    // The rows from 155 down keep the frame, where the status panel is.
    COPYSCREENTOSCREENX(0, 0, 320, 155, 0, 0, page_offsets[1], page_offsets[2], 320, 320);
}

void flush_bios_keys() {
    while (platform::bios_key_ready()) platform::bios_take_key();
}

}  // namespace

void load_boss_round_loops() {
    for (const char* name : kCommonLoops) add_loop(name, 1);
    add_loop("blu_exp.l", 0);
}

void load_default_fast_loops() {
    FILLRECTANGLEX(0, 0, 320, 199, page_offsets[3], 1);
    load_boss_round_loops();
}

void start_room(uint8_t is_new) {
    control = 0;
    // After the last life there is no room to start; control stays 0.
    if (stop_game != 0) return;
    stop_script();
    if (demo_mode != 0) {
        game_round = static_cast<uint8_t>(random(2) + random(2) + random(2));
        game_stage = 0;
        play_script();
    }
    game_display->blankPalette();
    game_display->cycling = 0;
    balls_frozen = room_done = shot_count = alien_count = flyer_in_cast = 0;
    // Has to come before balls_init, because some setups set ball_hit_count to 1.
    shld_on = ball_count = pup_count = ball_hit_count = 0;

    const a_stage& stage = current_stage();
    game_snd_manager->play_song(stage.cmf_file);

    // Rounds 0 to 6 are ball rooms and 7 is the boss; end_room then puts game_round back to 0.
    if (game_round != 0 && game_round % 7 == 0) {
        boss_round = 1;
        const a_boss* b = stage.boss;
        // A replay after a death skips this: the loops are still loaded, and the warp and cross
        // counts must last for the whole room.
        if (is_new != 0) {
            got_a_warp = 0;
            got_a_cross = 0;
            load_boss_round_loops();
            init_digits();
            const char* parts[] = {b->body, b->eyes, b->mouth, b->extra[0], b->extra[1], b->extra[2]};
            for (const char* part : parts) {
                if (part != nullptr) add_loop(part, 1);
            }
        }
        draw_background(stage.boss_pic);
    } else {
        boss_round = 0;
        cur_round = stage.rounds[game_round % 7];
        round_difficulty = cur_round->difficulty;
        // Difficulty 175 allows one alien at a time, 150 already two.
        max_alien = round_difficulty > 150 ? 1 : 2;
        if (is_new != 0) {
            got_a_warp = 0;
            got_a_cross = 0;
            load_default_fast_loops();
            const a_ball* set = cur_round->ball;
            add_loop(set->bb_name, 1);
            add_loop(set->mb_name, 1);
            add_loop(set->sb_name, 1);
            add_loop(set->tb_name, 1);
            init_digits();
        }
        const a_round* previous = game_round > 0 ? stage.rounds[game_round - 1] : nullptr;
        // With the same picture as the round before, page 2 still holds the right background and
        // needs no drawing.
        if (previous == nullptr || std::strcmp(previous->pic_name, cur_round->pic_name) != 0) {
            draw_background(cur_round->pic_name);
        }
        // The setups read round_difficulty, so it is set above, before this call.
        cur_round->balls_init();
    }

    if (practice_mode != 0) text_xy(90, 10, "Practice Mode On", 96, 31, 1, 2);
    // Both visible pages start out equal, or the first flips would show old contents.
    game_display->copyPage(2, 0);
    game_display->copyPage(2, 1);
    draw_score(1);

    ego = game_cast->add(ego_doit, ego_mover, 0);
    char hero[] = "kidshoot.l";
    ego->init(0, 0, 2, hero, 2, 2);
    ego->make_fast_actor();
    // In the middle of the 640-wide room with his feet on the floor line, 310.
    ego->put_at_mapxy(320, static_cast<uint16_t>(310 - ego->height), 0);
    ego->position = 2;

    if (boss_round != 0) stage.boss->boss_init();

    update_men();
    game_cast->force_update();
    game_display->showPg(displayed_page);

    text_xy(centred_x(stage.name), 60, stage.name, 112, 31, 1, 99);
    if (boss_round == 0) {
        const pal_cycle* c = cur_round->p_cycle;
        if (c->start != 0) {
            game_display->add_cycle(c->start, c->end, c->speed);
            game_display->start_cycling();
        }
        // Players count from 1, so game_round 0 is announced as Round 1. tmp must keep this title
        // until erase_text has used it below.
        std::snprintf(tmp2, sizeof tmp2, "%u", static_cast<unsigned>(game_round + 1));
        std::snprintf(tmp, sizeof tmp, "Round %s", tmp2);
    } else {
        std::snprintf(tmp, sizeof tmp, "%s", stage.boss_name);
    }
    text_xy(centred_x(tmp), 70, tmp, 16, 31, 1, 99);
    text_xy(115, 80, "Get Ready!", 16, 31, 1, 99);

    if (debug_mode != 0) {
        game_display->setPalette();
    } else {
        game_display->fadeUp();
    }
    pause(20, 1);
    if (card_present != 0) {
        while (VOCPLAYING() != 0) wait_retrace();
    }
    erase_text(centred_x(stage.name), 60, stage.name);
    erase_text(centred_x(tmp), 70, tmp);
    erase_text(115, 80, "Get Ready!");
    // Hits count in qrv_doit only while control is 1, so nothing can kill the hero before this
    // point.
    control = 1;
    log_event("start_room", {{"stage", game_stage},
                             {"round", game_round},
                             {"boss_round", boss_round},
                             {"is_new", is_new},
                             {"men", men},
                             {"score", static_cast<long>(score)}});
}

void end_room() {
    draw_score(1);
    game_display->showPg(non_displayed_page);
    // No hero when Escape or the last death cleared the cast this frame.
    if (ego != nullptr) {
        char cheer[] = "hooray.l";
        // This loop comes from load_default_loops, not from the room's own loading.
        ego->new_loop(cheer, 0);
        ego->set_motion(0, 0, 0);
        ego->set_cycle(1, 15);
    }
    game_snd_manager->reset();
    control = 0;
    hide_stop_flag();
    hide_shield_flag();

    if (debug_mode == 0) {
        game_snd_manager->play_voc((game_round & 1) != 0 ? "riff1-2" : "riff2");
        burst_animation(120);
        // Practice ends with the fourth room, as game_round counts from 0.
        if (game_round == 3 && practice_mode != 0) {
            game_finished = 1;
            text_xy(60, 60, "Your practice rounds have", 96, 31, 1, 99);
            text_xy(60, 70, "     been completed!", 96, 31, 1, 99);
            pause(240, 0);
        } else {
            for (unsigned i = 1; i <= men; ++i) {
                erase_text(100, 60, "Bonus ? X ----");
                std::snprintf(tmp2, sizeof tmp2, "%u", i);
                std::snprintf(tmp, sizeof tmp, "Bonus 1000 X %s", tmp2);
                text_xy(100, 60, tmp, 112, 31, 1, 99);
                // The bonus adds up over the steps: two men bring 1000 + 2000 = 3000 points.
                score += 1000 * i;
                draw_score(1);
                if (sound_on != 0) {
                    game_snd_manager->play_now("bonus");
                } else {
                    // With the sound off, this pause takes the place of the bonus sound between
                    // steps.
                    pause(30, 0);
                }
                pause(10, 0);
            }
            if (men == 0) {
                text_xy(130, 60, "No Bonus!!", 112, 31, 1, 99);
                game_snd_manager->play_now("no_bonus");
            }
            pause(90, 0);
        }
    }
    log_event("end_room", {{"stage", game_stage},
                           {"round", game_round},
                           {"men", men},
                           {"score", static_cast<long>(score)}});

    if (demo_mode != 0) {
        // A demo lasts for one room.
        stop_game = 1;
        stop_script();
    } else if (debug_mode == 0) {
        game_display->fadeDown();
    }
    game_display->shaking = 0;
    the_preloads->reset_fast_loops();
    game_cast->reset_fast_actors();
    stop_all();
    ++game_round;
    if (boss_round != 0) {
        ++game_stage;
        // Stages count from 0, so after the increment equality means the last one has been played.
        if (game_stage == game_stage_count) {
            game_finished = 1;
            if (after_last_stage != nullptr) after_last_stage();
        }
        game_round = 0;
    }
}

// Optional hook, called once the last stage is won; null means nothing more happens.
void (*after_last_stage)() = nullptr;

uint8_t next_death_voice() {
    // The first draw gives 0 to 2 and the redraws 0 to 3, so voice 3 never comes from the first
    // draw.
    uint16_t v = my_rand() % 3;
    // The clock the random source reads stands still within a frame, so its
    // draws can circle among values that all repeat the last voice: after
    // that many, the next voice is taken instead.
    int misses = 0;
    while (v == last_death_voc && ++misses < 1000) v = my_rand() & 3;
    // Wraps round within the four voices: after 3 comes 0.
    if (v == last_death_voc) v = static_cast<uint16_t>((last_death_voc + 1) & 3);
    return static_cast<uint8_t>(v);
}

void kill_ego() {
    hide_stop_flag();
    hide_shield_flag();
    stop_script();
    game_display->shaking = 0;
    game_display->showPg(non_displayed_page);
    draw_score(1);
    game_snd_manager->reset();
    game_snd_manager->play_now("sweep_down");
    pause(2, 0);
    game_snd_manager->play_now("hichirp");
    pause(2, 0);
    game_snd_manager->play_now("hichirp");

    // Tested before the decrement, so men never drops below 0 and the last life is played with men
    // at 0.
    const bool game_over = men == 0;
    if (game_over) {
        stop_game = 1;
        game_snd_manager->play_voc("gameover");
    } else {
        --men;
        const uint8_t v = next_death_voice();
        last_death_voc = v;
        static const char* const kDeathVoices[4] = {"death1", "death2", "death3", "death4"};
        game_snd_manager->play_voc(kDeathVoices[v]);
    }
    log_event("kill_ego", {{"men", men}, {"game_over", game_over ? 1 : 0}});
    pause(40, 0);
    // Death takes the shot power-ups away; start_room leaves them alone, so they last from one
    // cleared room to the next.
    snot_shot = 0;
    max_shot = 1;
    // Keys pressed during play would otherwise cut the death voice short at once; only a new key
    // may skip it.
    flush_bios_keys();
    while (game_snd_manager->voc_playing() != 0 && !platform::bios_key_ready()) wait_retrace();
    game_display->fadeDown();
    stop_all();
    if (demo_mode != 0) stop_game = 1;
}

// Runs frames like play_frame but without the score, the sound manager's turn or qrv_doit. No hit
// or end of room is judged here, which lets qrv_doit and end_room call it without starting
// themselves again.
void burst_animation(int16_t cycles) {
    for (int16_t i = 0; i < cycles; ++i) {
        non_displayed_page = static_cast<uint8_t>(displayed_page ^ 1);
        check_keys();
        game_cast->doit();
        game_display->cycle();
        displayed_page = non_displayed_page;
        game_display->showPg(displayed_page);
        game_display->doit();
    }
}
