// The level vocabulary: ball sets, palette cyclings, rounds, bosses and
// stages as tables, the room setups that place a round's balls, and the
// stage routines that send enemies in.
#pragma once

#include <cstdint>

#include "engine/actor.h"
#include "engine/vga.h"

struct a_ball {
    char bb_name[15];  // large (size 4); sets without one repeat the medium
    char mb_name[15];  // medium (3)
    char sb_name[15];  // small (2)
    char tb_name[15];  // tiny (1)
};

struct a_round {
    char pic_name[15];
    const a_ball* ball;
    const pal_cycle* p_cycle;  // start 0: no cycling
    uint8_t difficulty;        // larger is easier
    void (*balls_init)();
};

struct a_boss {
    const char* body;
    const char* eyes;
    const char* mouth;
    const char* extra[3];
    int16_t e_offset[2];  // pixels from the body's top-left corner
    int16_t m_offset[2];
    int16_t ex1_offset[3];
    int16_t ex2_offset[3];
    int16_t ex3_offset[3];
    void (*boss_init)();
    doit_fn boss_doit;
    mover_fn boss_mover;
};

struct a_stage {
    const char* name;
    const char* boss_name;
    const a_boss* boss;
    const char* boss_pic;
    const char* cmf_file;
    void (*stage_doit)();
    const a_round* rounds[7];
};

extern const a_ball balls[10];
extern const pal_cycle p_cycles[7];
extern const a_round all_rounds[7];
extern const a_boss boss1;
extern const a_boss boss2;
extern const a_boss boss3;
extern const a_stage all_stages[1];

// The stages the game plays, in order: all_stages, unless a test or a
// further edition points elsewhere. A game is finished after the last.
extern const a_stage* game_stages;
extern uint8_t game_stage_count;
// The stage being played (the first again past the end).
const a_stage& current_stage();

// Room setups: each places its balls with add_ball.
void one_small();
void one_small_one_tiny();
void one_small_one_med();
void one_med();
void one_large();
void two_med();
void two_small();
void small_jacks();
void small_ramp();
void small_2_ramp();
void criss_cross();
void snake_balls();
void pipes();
void crazy();
void two_med_dbl_hit();
void three_small_hide();
void three_small_wide();
void entrap();
void snuggle();
void floor_balls();

// Stage routines, once a frame in every room of their stage.
void stage_0_doit();
void stage_1_doit();
void stage_3_doit();
