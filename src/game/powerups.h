// Power-ups: chosen and dropped where something broke, they fall, lie on
// the floor a while and act when the hero touches them. Also the shield
// that follows him and the two status icons of the panel.
#pragma once

#include <cstdint>

#include "engine/actor.h"

void add_pup(int16_t x_in, int16_t y_in);
void pup_doit(actor* me);
void pup_mover(actor* me, int16_t* new_x, int16_t* new_y);

void add_shld();
void shld_doit(actor* me);
void shld_mover(actor* me, int16_t* new_x, int16_t* new_y);

void show_stop_flag();
void hide_stop_flag();
void show_shield_flag();
void hide_shield_flag();
