// Moss: the keys (or the joystick) move him, he runs, crouches, jumps and
// fires straight up. Also the in-game special keys and the debug keys.
#pragma once

#include <cstdint>

#include "engine/actor.h"

void check_keys();
// dir: 1 left, 2 right, 4 crouch, 5 stand.
void move_ego(uint8_t dir);
void jump_ego();
void ego_fire();
void ego_doit(actor* me);
void ego_mover(actor* me, int16_t* new_x, int16_t* new_y);
void shot_doit(actor* me);
