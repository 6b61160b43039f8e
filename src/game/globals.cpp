/*
 * Defines the shared state with its values at program start: null pointers and zeroed flags and
 * counters.
 */
#include "game/globals.h"

// Null means there is no hero; check_keys tests this before moving him.
actor* ego = nullptr;
actor* boss = nullptr;
actor* act = nullptr;

loop* cursor = nullptr;
int16_t cursor_w = 0, cursor_h = 0;
int16_t cursor_x = 0, cursor_y = 0;
uint8_t cursor_underbits[1000];

uint8_t debug_mode = 0;
uint8_t demo_mode = 0;
uint8_t practice_mode = 0;
uint8_t god_mode = 0;
uint8_t stop_game = 0;
uint8_t game_finished = 0;
uint8_t room_done = 0;
uint8_t control = 0;
uint8_t joystick_used = 0;
uint8_t joy_calibrated = 0;

uint8_t game_stage = 0;
uint8_t game_round = 0;
uint8_t boss_round = 0;
uint8_t round_difficulty = 0;
const a_round* cur_round = nullptr;
uint32_t score = 0;
uint32_t high_score = 0;
uint8_t men = 0;
uint8_t max_shot = 0;
uint8_t snot_shot = 0;
uint8_t ego_speed = 0;
uint8_t shot_count = 0;
uint8_t ball_count = 0;
uint8_t ball_hit_count = 0;
// Must not pass below 0, as it is unsigned; end_enemy guards its decrement.
uint8_t alien_count = 0;
uint8_t max_alien = 0;
uint8_t flyer_in_cast = 0;
uint8_t pup_count = 0;
uint8_t got_a_cross = 0;
uint8_t got_a_warp = 0;
uint8_t balls_frozen = 0;
int16_t frozen_count = 0;
uint8_t shld_on = 0;
int16_t shld_count = 0;
uint8_t stop_flag_on = 0;
uint8_t shield_flag_on = 0;
uint8_t score_count = 0;
uint8_t score_updated = 0;
// Starting at 0, this and alt_been_up require the key to be seen released before the first shot or
// jump.
uint8_t space_bar_been_up = 0;
uint8_t alt_been_up = 0;
uint8_t last_death_voc = 0;
char tmp[35];
char tmp2[10];
