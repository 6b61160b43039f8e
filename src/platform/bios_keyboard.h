// The PC's keyboard interrupt vector and the BIOS keyboard buffer.
//
// Every key event becomes set-1 scan code bytes, and each byte goes to the
// handler installed on the keyboard vector, as the hardware interrupt would
// deliver it. Until the game installs its own, the vector holds the BIOS
// handler, which turns bytes into characters (a US keyboard) and stores
// them in the BIOS buffer that the key-ready and read-key services read.
#pragma once

#include <cstdint>

namespace platform {

using int9_handler = void (*)(uint8_t scan_byte);

int9_handler get_keyboard_vector();
void set_keyboard_vector(int9_handler handler);

// Delivers one byte through the installed handler.
void keyboard_interrupt(uint8_t scan_byte);

// The BIOS's own handler: shift state, characters into the buffer.
void bios_int9(uint8_t scan_byte);

// The buffer: 16 slots, empty when the read and write positions are equal.
bool bios_key_ready();
// The next key as scan code << 8 | character, or 0 when none is waiting.
uint16_t bios_take_key();
// Empties the buffer (the read position takes the write position).
void bios_flush_buffer();
// Forgets the shift state and the buffer (a fresh machine).
void bios_reset_keyboard();

}  // namespace platform
