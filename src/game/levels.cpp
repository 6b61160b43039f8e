/*
 * Holds the game's content as constant tables, together with the functions that fill a room. A
 * stage row points at its boss and rounds, and a round row points at a ball set, a palette cycling
 * and a setup function, so start_room only has to follow pointers. The setups place balls through
 * add_ball; some also read game_round or round_difficulty, so both must be set before they run.
 * The stage routines come later, called from qrv_doit frame by frame, and send enemies in at
 * random.
 */
#include "game/levels.h"

#include "engine/utils.h"
#include "game/balls.h"
#include "game/bosses.h"
#include "game/enemies.h"
#include "game/globals.h"

// start_room loads all four names of a set, whatever sizes the setup places, so no slot may be
// left empty. A name has at most 14 characters plus its terminator.
const a_ball balls[10] = {
    {"lb_yel.l", "mb_yel.l", "sb_yel.l", "tb_yel.l"},
    {"mb_clr0.l", "mb_clr0.l", "sb_clr0.l", "tb_clr0.l"},
    {"mb_green.l", "mb_green.l", "sb_green.l", "tb_green.l"},
    {"lb_clear.l", "mb_clear.l", "sb_clear.l", "tb_clear.l"},
    {"lb_brn.l", "mb_brn.l", "sb_brn.l", "tb_brn.l"},
    {"mb_jr1.l", "mb_jr1.l", "sb_jr1.l", "tb_jr1.l"},
    {"mb_jr2.l", "mb_jr2.l", "sb_jr2.l", "tb_jr2.l"},
    {"lb_jr3.l", "mb_jr3.l", "sb_jr3.l", "tb_jr3.l"},
    {"lb_stn.l", "mb_stn.l", "sb_stn.l", "tb_stn.l"},
    {"mb_rdgr.l", "mb_rdgr.l", "sb_rdgr.l", "tb_rdgr.l"},
};

// Row 0 has start 0, which start_room takes as no cycling at all.
const pal_cycle p_cycles[7] = {
    {0, 0, 0, 0, 0, 0},     {176, 192, 3, 0, 0, 0}, {176, 192, 0, 0, 0, 0},
    {176, 192, 1, 0, 0, 0}, {176, 185, 1, 0, 0, 0}, {176, 192, 6, 0, 0, 0},
    {160, 176, 1, 0, 0, 0},
};

// start_room compares a round's picture name with that of the round before and keeps the old
// background when they are equal, so neighbouring rounds may share a picture.
const a_round all_rounds[7] = {
    {"1-1.pcx", &balls[2], &p_cycles[0], 200, one_small},
    {"1-2.pcx", &balls[2], &p_cycles[0], 175, one_small_one_tiny},
    {"1-3.pcx", &balls[1], &p_cycles[4], 150, one_med},
    {"1-4.pcx", &balls[1], &p_cycles[4], 175, one_small_one_med},
    {"1-5.pcx", &balls[9], &p_cycles[3], 75, small_jacks},
    {"1-6.pcx", &balls[9], &p_cycles[3], 150, small_ramp},
    {"1-7.pcx", &balls[1], &p_cycles[4], 50, criss_cross},
};

// A null part is skipped when start_room loads the boss's loops.
const a_boss boss1 = {"bs1_bod.l", "bs1_eye.l", "bs1_mth.l", {nullptr, nullptr, nullptr},
                      {3, -15},    {11, 12},    {0, 0, 0},   {0, 0, 0},
                      {0, 0, 0},   boss1_init,  boss1_doit,  boss1_mover};
const a_boss boss2 = {"bs2_bod.l", nullptr,    nullptr,    {"bs2_ra.l", "bs2_la.l", nullptr},
                      {0, 0},      {0, 0},     {24, 0, 0}, {-12, 0, 0},
                      {0, 0, 0},   boss2_init, boss2_doit, boss2_mover};
const a_boss boss3 = {"bs3_bod.l", "heart.l",  nullptr,    {nullptr, nullptr, nullptr},
                      {16, 12},    {0, 0},     {0, 0, 0},  {0, 0, 0},
                      {0, 0, 0},   boss3_init, boss3_doit, boss3_mover};

// The seven rounds are indexed by game_round 0 to 6; game_round 7 is the boss room.
const a_stage all_stages[1] = {
    {"Death Bot Conflict:",
     "Rozir Oriziv Uride",
     &boss2,
     "pic_bs2.pcx",
     "1.cmf",
     stage_0_doit,
     {&all_rounds[0], &all_rounds[1], &all_rounds[2], &all_rounds[3], &all_rounds[4],
      &all_rounds[5], &all_rounds[6]}},
};

// Change this pointer and the count below together, because current_stage checks its index against
// the count alone.
const a_stage* game_stages = all_stages;
uint8_t game_stage_count = 1;

// After the last boss end_room leaves game_stage equal to the count; falling back to entry 0 keeps
// the index inside the table.
const a_stage& current_stage() { return game_stages[game_stage < game_stage_count ? game_stage : 0]; }

namespace {

// game_round counts from 0, so this is true in the rooms announced as Round 2, 4 and 6.
bool odd_round() { return (game_round & 1) != 0; }

}  // namespace

void one_small() {
    // The last argument of add_ball is the size as numbered in a_ball: 1 tiny, 2 small, 3 medium,
    // 4 large.
    if (odd_round()) {
        add_ball(520, 50, 2, 1, 2);
    } else {
        add_ball(50, 250, -2, 1, 2);
    }
}

void one_small_one_tiny() {
    add_ball(520, 150, -2, 1, 2);
    add_ball(50, 200, 2, 1, 1);
}

void one_small_one_med() {
    add_ball(320, 150, -2, 1, 2);
    add_ball(150, 200, 2, 1, 3);
}

void one_med() {
    if (odd_round()) {
        add_ball(220, 50, 2, 1, 3);
    } else {
        add_ball(320, 150, -2, 1, 3);
    }
}

void one_large() {
    if (odd_round()) {
        add_ball(220, 130, 2, 1, 4);
    } else {
        add_ball(520, 90, -2, 1, 4);
    }
    if (round_difficulty < 100) ball_hit_count = 1;
}

void two_med() {
    add_ball(300, 160, 2, 1, 3);
    add_ball(420, 210, -2, 1, 3);
}

void two_small() {
    add_ball(100, 150, 2, 1, 2);
    add_ball(300, 150, 2, 1, 2);
}

void small_jacks() {
    add_ball(150, 50, -2, 1, 1);
    add_ball(500, 50, 2, 1, 1);
    add_ball(320, 150, -2, 1, 2);
    // The test is strict: a round with difficulty 75 gets three balls, one with 74 gets five.
    if (round_difficulty < 75) {
        add_ball(150, 250, -2, 1, 1);
        add_ball(500, 250, 2, 1, 1);
    }
}

void small_ramp() {
    // Six tiny balls on a diagonal, from (250, 50) to (400, 200).
    for (int16_t k = 0; k <= 150; k = static_cast<int16_t>(k + 30)) {
        add_ball(static_cast<int16_t>(250 + k), static_cast<int16_t>(50 + k), 2, 1, 1);
    }
}

void small_2_ramp() {
    add_ball(200, 50, 2, 1, 2);
    add_ball(230, 80, 2, 1, 2);
    add_ball(260, 110, 2, 1, 2);
    add_ball(440, 50, 2, 1, 2);
    add_ball(410, 80, 2, 1, 2);
    add_ball(380, 110, 2, 1, 2);
}

void criss_cross() {
    for (int16_t i = 0; i <= 5; ++i) {
        // Odd rounds run leftwards from 220 to 110, even ones rightwards from 20 to 130. The cube
        // bends the row: y goes 282, 281, 274, 255, 218, 157.
        const int16_t x = odd_round() ? static_cast<int16_t>(220 - 22 * i)
                                      : static_cast<int16_t>(20 + 22 * i);
        add_ball(x, static_cast<int16_t>(282 - i * i * i), 2, 1, 1);
    }
    add_ball(520, 100, -2, 1, 2);
}

void snake_balls() {
    for (int16_t k = 0; k <= 9; ++k) {
        add_ball(static_cast<int16_t>(620 - 22 * k), static_cast<int16_t>(10 + 5 * k * (k + 1)), -2,
                 1, 1);
    }
    if (round_difficulty <= 100) ball_hit_count = 1;
}

void pipes() {
    add_ball(484, 45, 0, 1, 2);
    add_ball(550, 70, 0, 1, 3);
    ball_hit_count = 1;
}

void crazy() {
    add_ball(100, 20, 0, 1, 2);
    add_ball(200, 50, 0, 1, 3);
    add_ball(320, 80, 0, 1, 3);
    add_ball(440, 50, 0, 1, 3);
    add_ball(540, 20, 0, 1, 2);
}

void two_med_dbl_hit() {
    if (odd_round()) {
        add_ball(20, 60, 2, 1, 3);
        add_ball(420, 260, -2, 1, 3);
    } else {
        add_ball(20, 210, 2, 1, 3);
        add_ball(620, 110, -2, 1, 3);
    }
    ball_hit_count = 1;
}

void three_small_hide() {
    // All three start at the same point, the first and third with identical arguments, so they lie
    // on top of each other at first.
    add_ball(100, 100, -2, 1, 2);
    add_ball(100, 100, 2, 1, 2);
    add_ball(100, 100, -2, 1, 2);
}

void three_small_wide() {
    add_ball(100, 150, 2, 1, 2);
    add_ball(200, 150, 2, 1, 2);
    add_ball(300, 150, 2, 1, 2);
    if (round_difficulty < 100) ball_hit_count = 1;
}

void entrap() {
    if (round_difficulty >= 150) {
        add_ball(20, 20, 2, 1, 2);
        add_ball(610, 80, -2, 1, 2);
        add_ball(300, 100, 2, 1, 3);
    } else {
        add_ball(50, 50, 2, 1, 2);
        add_ball(510, 100, -2, 1, 2);
        add_ball(200, 230, 2, 1, 3);
    }
}

void snuggle() {
    add_ball(325, 95, -2, 1, 2);
    add_ball(300, 100, -2, 1, 3);
    add_ball(340, 100, -2, 1, 3);
}

void floor_balls() {
    // Five balls in a level row, at x 0, 120, 240, 360 and 480.
    for (int16_t x = 0; x <= 480; x = static_cast<int16_t>(x + 120)) add_ball(x, 200, 2, 1, 2);
}

void stage_0_doit() {
    // No aliens in the boss room or in the first room of the stage.
    if (boss_round != 0 || game_round == 0) return;
    // 16-bit product: up to 1020 for the easiest rounds.
    if (one_out_of(static_cast<uint16_t>(round_difficulty * 4)) != 0) {
        // The start column is anywhere from 0 to 599. A difficulty of 200 makes the draw above one
        // out of 800, a difficulty of 50 one out of 200.
        add_alien(1, static_cast<int16_t>(my_rand() % 600), 2, 0);
    }
}

void stage_1_doit() {
    if (boss_round != 0) return;
    if (one_out_of(static_cast<uint16_t>(round_difficulty * 2)) != 0) add_ship();
}

void stage_3_doit() {}
