// The balls: they fall, bounce, kill the hero on contact, and split in two
// smaller ones when shot.
#pragma once

#include <cstdint>

#include "engine/actor.h"

// A ball with its top-left corner at (x_in, y_in) half-pixels; null when
// eight are in the room already.
actor* add_ball(int16_t x_in, int16_t y_in, int16_t x_step_in, int16_t y_step_in, uint8_t size_in);
// flag_in nonzero: no points.
void break_this_ball(actor* me, uint8_t flag_in);
void split_ball(actor* ball_in);
void ball_doit(actor* me);
void ball_mover(actor* me, int16_t* new_x, int16_t* new_y);
