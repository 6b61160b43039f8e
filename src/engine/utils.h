// Small things the whole game uses: the random source, the fatal exit, the
// beep and the frame-counting wait.
#pragma once

#include <cstdint>

// The run-time library's generator: a 32-bit LCG giving 0..32767.
void rtl_srand(uint32_t seed);
int rtl_rand();

// 0 .. n - 1 from the run-time library's generator.
int random(int n);

extern uint16_t last_rand;

uint16_t my_rand();
uint8_t one_out_of(uint16_t max_in);
[[noreturn]] void terminate(const char* string_in);

// Tests and fuzzers stop a fatal error here (by throwing) instead of
// letting the process end; the game never sets one.
using fatal_handler = void (*)(const char* message);
void set_fatal_handler(fatal_handler handler);
void call_fatal_handler(const char* message);
void beep();
void pause(uint16_t how_many, uint8_t cycle_palette);
