#include "platform/bios_keyboard.h"

namespace platform {

namespace {

int9_handler keyboard_vector = bios_int9;

// The BIOS ring of 16 words; one slot stays free so that full and empty differ.
uint16_t ring[16];
unsigned read_pos = 0;
unsigned write_pos = 0;

bool shift_down[2] = {false, false};  // left, right
bool ctrl_down = false;
bool alt_down = false;
bool caps_lock = false;
bool after_e0 = false;

// Characters of a US keyboard for set-1 codes 0x00..0x39: unshifted, shifted.
constexpr char kPlain[0x3A + 1] = "\0\x1b" "1234567890-=\b\tqwertyuiop[]\r\0asdfghjkl;'`\0\\zxcvbnm,./\0*\0 ";
constexpr char kShifted[0x3A + 1] = "\0\x1b" "!@#$%^&*()_+\b\tQWERTYUIOP{}\r\0ASDFGHJKL:\"~\0|ZXCVBNM<>?\0*\0 ";

void store(uint16_t word) {
    unsigned next = (write_pos + 1) & 15;
    if (next == read_pos) return;  // full: the BIOS drops the key (and beeps)
    ring[write_pos] = word;
    write_pos = next;
}

}  // namespace

int9_handler get_keyboard_vector() { return keyboard_vector; }

void set_keyboard_vector(int9_handler handler) {
    keyboard_vector = handler != nullptr ? handler : bios_int9;
}

void keyboard_interrupt(uint8_t scan_byte) { keyboard_vector(scan_byte); }

void bios_int9(uint8_t b) {
    if (b == 0xE0 || b == 0xE1) {
        after_e0 = b == 0xE0;
        return;
    }
    const bool extended = after_e0;
    after_e0 = false;
    const bool release = (b & 0x80) != 0;
    const uint8_t code = b & 0x7F;

    switch (code) {
        case 0x2A:  // fake shifts around extended keys change nothing
            if (!extended) shift_down[0] = !release;
            return;
        case 0x36:
            if (!extended) shift_down[1] = !release;
            return;
        case 0x1D:
            ctrl_down = !release;
            return;
        case 0x38:
            alt_down = !release;
            return;
        case 0x3A:
            if (!release) caps_lock = !caps_lock;
            return;
        default:
            break;
    }
    if (release) return;

    const bool shift = shift_down[0] || shift_down[1];
    char ch = 0;
    if (extended) {
        // Grey keys: Enter and / keep their characters, the rest are
        // scan-code-only keys.
        if (code == 0x1C) ch = '\r';
        if (code == 0x35) ch = '/';
        store(static_cast<uint16_t>(code << 8 | (ch != 0 ? static_cast<uint8_t>(ch) : 0xE0)));
        return;
    }
    if (code < sizeof kPlain - 1) {
        ch = shift ? kShifted[code] : kPlain[code];
        if (caps_lock && ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'))) {
            ch = static_cast<char>(ch ^ 0x20);
        }
        if (ctrl_down && ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 1);
        if (ctrl_down && ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 1);
        if (alt_down) ch = 0;
    } else if (code >= 0x47 && code <= 0x53) {
        // The keypad without Num Lock: cursor keys, no character.
        ch = 0;
    }
    store(static_cast<uint16_t>(code << 8 | static_cast<uint8_t>(ch)));
}

bool bios_key_ready() { return read_pos != write_pos; }

uint16_t bios_take_key() {
    if (read_pos == write_pos) return 0;
    uint16_t word = ring[read_pos];
    read_pos = (read_pos + 1) & 15;
    return word;
}

void bios_flush_buffer() { read_pos = write_pos; }

void bios_reset_keyboard() {
    read_pos = write_pos = 0;
    shift_down[0] = shift_down[1] = false;
    ctrl_down = alt_down = caps_lock = after_e0 = false;
    keyboard_vector = bios_int9;
}

}  // namespace platform
