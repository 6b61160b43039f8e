/*
 * Holds the random numbers, the fatal stop and short waits shared by the engine. All random
 * functions draw on one generator state, so my_rand, which reseeds it from the clock and its own
 * last result, also changes what random returns next.
 */
#include "engine/utils.h"

#include <cstdlib>
#include <string>

#include "engine/vga.h"
#include "kit/worx.h"
#include "modex/modex.h"
#include "platform/platform.h"

namespace {

uint32_t rtl_state = 1;
fatal_handler fatal_hook = nullptr;

}  // namespace

void set_fatal_handler(fatal_handler handler) { fatal_hook = handler; }

void call_fatal_handler(const char* message) {
    if (fatal_hook != nullptr) fatal_hook(message);
}

uint16_t last_rand = 123;

void rtl_srand(uint32_t seed) { rtl_state = seed; }

int rtl_rand() {
    // The product wraps at 32 bits by design; bits 16 to 30 form the result, 0..32767. Seed 1
    // gives 346 first.
    rtl_state = rtl_state * 22695477u + 1u;
    return static_cast<int>((rtl_state >> 16) & 0x7FFF);
}

// For positive n the result is 0..n-1: with n = 10, a draw of 16384 gives 5 and 32767 gives 9.
int random(int n) { return static_cast<int>(static_cast<int32_t>(rtl_rand()) * n / 32768); }

uint16_t my_rand() {
    // The clock gives hundredths, so its milliseconds come in steps of 10.
    const uint32_t m = platform::time_of_day_ms() % 1000 / 10 * 10;
    rtl_srand(static_cast<uint16_t>(last_rand + m));
    last_rand = static_cast<uint16_t>(rtl_rand());
    return last_rand;
}

uint8_t one_out_of(uint16_t max_in) {
    // Guards the modulo against division by zero.
    if (max_in == 0) return 0;
    return my_rand() % max_in == 1 ? 1 : 0;
}

void terminate(const char* string_in) {
    // Runs before any shutdown; a handler that throws skips the rest, and the caller's holders
    // then free their memory.
    call_fatal_handler(string_in);
    platform::text_mode();
    std::string line = std::string(string_in != nullptr ? string_in : "") + "\n";
    platform::fatal_message(line.c_str());
    DSPCLOSE();
    CLOSEWORX();
    // Exit 1: a fatal stop must not look like a clean exit.
    std::exit(1);
}

void beep() {
    speaker_sound(800);
    platform::delay_ms(20);
    speaker_nosound();
}

void pause(uint16_t how_many, uint8_t cycle_palette) {
    for (uint16_t i = 0; i < how_many; ++i) {
        if (cycle_palette != 0 && game_display != nullptr) game_display->cycle();
        wait_retrace();
        if (cycle_palette != 0 && game_display != nullptr) game_display->doit();
    }
}
