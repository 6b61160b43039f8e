// The game's keyboard interrupt handler: a table of key states by set-1
// scan code, kept up to date by every byte the keyboard delivers.
#pragma once

#include <cstdint>

extern volatile uint8_t gr_keys[128];

void gr_start_kbd_grab();
void gr_end_kbd_grab();
void set_exit_routine(void (*routine_in)());
void gr_int9(uint8_t scan_byte);

// The BIOS read-key service: waits, a frame at a time, until a key is in
// the buffer, and takes it (scan code << 8 | character).
uint16_t read_key();
