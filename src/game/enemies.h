// Ships, aliens, pods and fireballs, the floor explosion, the hit mark a
// shot leaves, and the blue explosions over a dying boss.
#pragma once

#include <cstdint>

#include "engine/actor.h"

void add_ship();
// type_in 0 alien, 1 pod, 2 fireball.
void add_alien(uint8_t type_in, int16_t x_in, int16_t y_in, int16_t x_step_in);
void explode_at(actor* me);

void ship_doit(actor* me);
void alien_doit(actor* me);
void alien_mover(actor* me, int16_t* new_x, int16_t* new_y);
void pod_doit(actor* me);
void pod_mover(actor* me, int16_t* new_x, int16_t* new_y);
void fireball_doit(actor* me);
void exp_doit(actor* me, int16_t* new_x, int16_t* new_y);
void hit_doit(actor* me, int16_t* new_x, int16_t* new_y);
void blu_exp_doit(actor* me);
