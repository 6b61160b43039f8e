// Small things the whole game uses: the random source, the fatal exit, the
// beep and the frame-counting wait.
#pragma once

#include <cstdint>

// The run-time library's generator: a 32-bit LCG giving 0..32767.
void rtl_srand(uint32_t seed);
int rtl_rand();

extern uint16_t last_rand;

uint16_t my_rand();
uint8_t one_out_of(uint16_t max_in);
[[noreturn]] void terminate(const char* string_in);
void beep();
void pause(uint16_t how_many, uint8_t cycle_palette);
