// The game's global state: the flags and counters through which the rules
// and the screens talk to each other. Everything runs on one thread.
#pragma once

#include <cstdint>

#include "engine/cast.h"
#include "engine/loop.h"
#include "engine/pic.h"
#include "engine/vga.h"  // displayed_page, non_displayed_page

struct a_round;

// Scratch pointers of the builders and screens
extern actor* ego;
extern actor* boss;
extern actor* act;

// The menu cursor
extern loop* cursor;
extern int16_t cursor_w, cursor_h;
extern int16_t cursor_x, cursor_y;
extern uint8_t cursor_underbits[1000];

// Mode and run flags
extern uint8_t debug_mode;
extern uint8_t demo_mode;
extern uint8_t practice_mode;
extern uint8_t god_mode;
extern uint8_t stop_game;
extern uint8_t game_finished;
extern uint8_t room_done;
extern uint8_t control;
extern uint8_t joystick_used;
extern uint8_t joy_calibrated;

// Progress and rule counters
extern uint8_t game_stage;
extern uint8_t game_round;
extern uint8_t boss_round;
extern uint8_t round_difficulty;
extern const a_round* cur_round;
extern uint32_t score;
extern uint32_t high_score;
extern uint8_t men;
extern uint8_t max_shot;
extern uint8_t snot_shot;
extern uint8_t ego_speed;
extern uint8_t shot_count;
extern uint8_t ball_count;
extern uint8_t ball_hit_count;
extern uint8_t alien_count;
extern uint8_t max_alien;
extern uint8_t flyer_in_cast;
extern uint8_t pup_count;
extern uint8_t got_a_cross;
extern uint8_t got_a_warp;
extern uint8_t balls_frozen;
extern int16_t frozen_count;
extern uint8_t shld_on;
extern int16_t shld_count;
extern uint8_t stop_flag_on;
extern uint8_t shield_flag_on;
extern uint8_t score_count;
extern uint8_t score_updated;
extern uint8_t space_bar_been_up;
extern uint8_t alt_been_up;
extern uint8_t last_death_voc;
extern char tmp[35];
extern char tmp2[10];
