// A room's life: its start, its end (the cheer, the bonus, the next
// round), the hero's death, and the frames run outside the main loop.
#pragma once

#include <cstdint>

// is_new 1: a new round (its loops are loaded); 0: the same round again
// after a death.
void start_room(uint8_t is_new);
void end_room();
// What follows the last boss, before the game ends: the front's about
// screens (the game layer doesn't call up into the front itself).
extern void (*after_last_stage)();
void kill_ego();
// The death voice to play: 0 to 3, never last_death_voc.
uint8_t next_death_voice();
void burst_animation(int16_t cycles);
void load_boss_round_loops();
void load_default_fast_loops();
