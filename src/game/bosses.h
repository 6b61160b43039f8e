// The three bosses: a body that moves, attacks and takes hits, with parts
// that ride along and pass their hits on.
#pragma once

#include <cstdint>

#include "engine/actor.h"

void boss1_init();
void boss1_doit(actor* me);
void boss1_mover(actor* me, int16_t* x_in, int16_t* y_in);
void boss2_init();
void boss2_doit(actor* me);
void boss2_mover(actor* me, int16_t* x_in, int16_t* y_in);
void boss3_init();
void boss3_doit(actor* me);
void boss3_mover(actor* me, int16_t* x_in, int16_t* y_in);
void mimic_boss(actor* me, int16_t* x_in, int16_t* y_in);
