#include "engine/key.h"

#include <cstdlib>

#include "modex/modex.h"
#include "platform/bios_keyboard.h"

volatile uint8_t gr_keys[128];

namespace {

platform::int9_handler gr_old_int9 = nullptr;
void (*exit_routine)() = nullptr;
int first_time = 1;

void end_grab_at_exit() { gr_end_kbd_grab(); }

}  // namespace

void gr_start_kbd_grab() {
    gr_old_int9 = platform::get_keyboard_vector();
    for (auto& k : gr_keys) k = 0;
    platform::set_keyboard_vector(gr_int9);
    if (first_time != 0) {
        std::atexit(end_grab_at_exit);
        first_time = 0;
    }
}

void gr_end_kbd_grab() {
    if (gr_old_int9 == nullptr) return;
    platform::set_keyboard_vector(gr_old_int9);
    gr_old_int9 = nullptr;
}

void set_exit_routine(void (*routine_in)()) { exit_routine = routine_in; }

void gr_int9(uint8_t b) {
    // Prefix bytes land on entries 0x60 and 0x61, which nobody reads; the
    // byte after 0xE0 marks the same entry as the plain key, so the arrow
    // keys and the keypad share theirs.
    if ((b & 0x80) != 0) {
        gr_keys[b & 0x7F] = 0;
    } else {
        gr_keys[b] = 1;
    }
    // Only the latest key's character may wait in the BIOS buffer.
    platform::bios_flush_buffer();
    if (gr_old_int9 != nullptr) gr_old_int9(b);
    // Until the game names its exit routine, F10 is ignored.
    if (b == 0x44 && exit_routine != nullptr) exit_routine();
}

uint16_t read_key() {
    while (!platform::bios_key_ready()) wait_retrace();
    return platform::bios_take_key();
}
