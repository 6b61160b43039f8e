// The keyboard: SDL's keys as the PC's set-1 scan codes, and each key
// event, real or scripted, through the keyboard interrupt, with the Pause
// key's hold on the machine.
#include "platform/platform_state.h"

#include <SDL.h>

#include <string>

#include "platform/bios_keyboard.h"

namespace platform::detail {

// Whether the Pause key is holding the machine. In key_event only a press changes it, and start
// clears it so that a new run doesn't begin held.
bool paused = false;

// Set-1 make code of an SDL key; 0 for keys the PC keyboard doesn't have.
key_id set1_key(SDL_Scancode sc) {
    // Set-1 codes of letters follow the rows of the keyboard, not the alphabet, so an offset won't
    // do. SDL's run from A to Z gives the letter, and key_from_name finds its code: SDL_SCANCODE_C
    // is two past A, so "C" is looked up.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
        key_id k;
        std::string name(1, static_cast<char>('A' + (sc - SDL_SCANCODE_A)));
        key_from_name(name, &k);
        return k;
    }
    // The digits 1 to 9 are consecutive in both numberings, so the offset carries over: 5 is four
    // past 1 and gives 0x02 + 4 = 0x06.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) {
        return {static_cast<uint8_t>(0x02 + (sc - SDL_SCANCODE_1)), false, false};
    }
    // F1 to F10 run from 0x3B to 0x3B + 9 = 0x44. F11 and F12 can't continue the run, as 0x45 and
    // 0x46 belong to Num Lock and Scroll Lock, so the switch gives them their own codes.
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) {
        return {static_cast<uint8_t>(0x3B + (sc - SDL_SCANCODE_F1)), false, false};
    }
    switch (sc) {
        case SDL_SCANCODE_0: return {0x0B, false, false};
        case SDL_SCANCODE_ESCAPE: return {0x01, false, false};
        case SDL_SCANCODE_MINUS: return {0x0C, false, false};
        case SDL_SCANCODE_EQUALS: return {0x0D, false, false};
        case SDL_SCANCODE_BACKSPACE: return {0x0E, false, false};
        case SDL_SCANCODE_TAB: return {0x0F, false, false};
        case SDL_SCANCODE_LEFTBRACKET: return {0x1A, false, false};
        case SDL_SCANCODE_RIGHTBRACKET: return {0x1B, false, false};
        case SDL_SCANCODE_RETURN: return {0x1C, false, false};
        case SDL_SCANCODE_LCTRL: return {0x1D, false, false};
        case SDL_SCANCODE_SEMICOLON: return {0x27, false, false};
        case SDL_SCANCODE_APOSTROPHE: return {0x28, false, false};
        case SDL_SCANCODE_GRAVE: return {0x29, false, false};
        case SDL_SCANCODE_LSHIFT: return {0x2A, false, false};
        case SDL_SCANCODE_BACKSLASH: return {0x2B, false, false};
        case SDL_SCANCODE_COMMA: return {0x33, false, false};
        case SDL_SCANCODE_PERIOD: return {0x34, false, false};
        case SDL_SCANCODE_SLASH: return {0x35, false, false};
        case SDL_SCANCODE_RSHIFT: return {0x36, false, false};
        case SDL_SCANCODE_KP_MULTIPLY: return {0x37, false, false};
        case SDL_SCANCODE_LALT: return {0x38, false, false};
        case SDL_SCANCODE_SPACE: return {0x39, false, false};
        case SDL_SCANCODE_CAPSLOCK: return {0x3A, false, false};
        case SDL_SCANCODE_NUMLOCKCLEAR: return {0x45, false, false};
        case SDL_SCANCODE_SCROLLLOCK: return {0x46, false, false};
        // The keypad's keys share their codes with the separate cursor and editing keys further
        // down: keypad 7 is 0x47 and Home is 0xE0 0x47. Only the extended flag tells them apart.
        case SDL_SCANCODE_KP_7: return {0x47, false, false};
        case SDL_SCANCODE_KP_8: return {0x48, false, false};
        case SDL_SCANCODE_KP_9: return {0x49, false, false};
        case SDL_SCANCODE_KP_MINUS: return {0x4A, false, false};
        case SDL_SCANCODE_KP_4: return {0x4B, false, false};
        case SDL_SCANCODE_KP_5: return {0x4C, false, false};
        case SDL_SCANCODE_KP_6: return {0x4D, false, false};
        case SDL_SCANCODE_KP_PLUS: return {0x4E, false, false};
        case SDL_SCANCODE_KP_1: return {0x4F, false, false};
        case SDL_SCANCODE_KP_2: return {0x50, false, false};
        case SDL_SCANCODE_KP_3: return {0x51, false, false};
        case SDL_SCANCODE_KP_0: return {0x52, false, false};
        case SDL_SCANCODE_KP_PERIOD: return {0x53, false, false};
        case SDL_SCANCODE_NONUSBACKSLASH: return {0x56, false, false};
        case SDL_SCANCODE_F11: return {0x57, false, false};
        case SDL_SCANCODE_F12: return {0x58, false, false};
        case SDL_SCANCODE_KP_ENTER: return {0x1C, true, false};
        case SDL_SCANCODE_RCTRL: return {0x1D, true, false};
        case SDL_SCANCODE_KP_DIVIDE: return {0x35, true, false};
        case SDL_SCANCODE_PRINTSCREEN: return {0x37, true, false};
        case SDL_SCANCODE_RALT: return {0x38, true, false};
        case SDL_SCANCODE_HOME: return {0x47, true, false};
        case SDL_SCANCODE_UP: return {0x48, true, false};
        case SDL_SCANCODE_PAGEUP: return {0x49, true, false};
        case SDL_SCANCODE_LEFT: return {0x4B, true, false};
        case SDL_SCANCODE_RIGHT: return {0x4D, true, false};
        case SDL_SCANCODE_END: return {0x4F, true, false};
        case SDL_SCANCODE_DOWN: return {0x50, true, false};
        case SDL_SCANCODE_PAGEDOWN: return {0x51, true, false};
        case SDL_SCANCODE_INSERT: return {0x52, true, false};
        case SDL_SCANCODE_DELETE: return {0x53, true, false};
        case SDL_SCANCODE_LGUI: return {0x5B, true, false};
        case SDL_SCANCODE_RGUI: return {0x5C, true, false};
        case SDL_SCANCODE_APPLICATION: return {0x5D, true, false};
        // Shares 0x45 with Num Lock, so is_pause has to be tested before the code means anything.
        case SDL_SCANCODE_PAUSE: return {0x45, false, true};
        default: return {0, false, false};
    }
}

// One key event, real or scripted, through the keyboard interrupt. The
// Pause key holds the machine until the next key press; that press ends it
// and is seen like any other.
void key_event(const key_id& key, bool down) {
    // Written before the handler sees it: F10 ends the run inside it.
    record_key(key, down);
    // Cleared before the bytes are sent, so the hold is already over when the handler gets this
    // press. Releases leave it alone, whether of Pause or of a key held since before it, and so
    // does a second press of Pause.
    if (down && paused && !key.is_pause) paused = false;
    // One interrupt for each byte, in order: Home pressed is 0xE0, then 0x47.
    for (uint8_t b : scan_bytes(key, down)) keyboard_interrupt(b);
    // Set after the bytes, so the handler has been given the Pause key itself before the hold
    // begins.
    if (down && key.is_pause) paused = true;
}

}  // namespace platform::detail
