// Points: the flying score sprites, the score and high-score lines of the
// panel, and the men counter.
#pragma once

#include <cstdint>

#include "engine/actor.h"
#include "modex/modex.h"

extern FastMaskedImage* digits[10];

// score_in must be one of the eight values that have a score sprite.
void score_at(int16_t x_in, int16_t y_in, int16_t score_in);
void flying_score_doit(actor* me);
void draw_score(uint8_t force_in);
void draw_high_score(uint8_t force_in);
void init_digits();
void update_men();
