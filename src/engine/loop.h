// Sprite loops: short sequences of cels read from ".l" elements of the
// archive, kept for the whole run in one table, and, for the loops of the
// current room, copied into page 3 in all four pixel alignments so that
// they draw four pixels at a time.
#pragma once

#include <cstdint>

#include "modex/modex.h"

// One cel in system memory: packed rows of `wide` bytes, 0 transparent.
struct MaskedImage {
    uint8_t* sprite_data = nullptr;
    int16_t wide = 0;
    int16_t high = 0;
};

class loop {
public:
    loop();
    ~loop();
    loop(const loop&) = delete;
    loop& operator=(const loop&) = delete;

    // Copies every cel into video memory at download_pos, four alignments
    // each, with their plane masks; a loop that is already fast is left as
    // it is.
    void download();
    // Frees the fast copies (their video memory is given back by whoever
    // resets download_pos).
    void reset_if_fast();

    char* name = nullptr;
    uint8_t max_cel = 0;
    uint8_t is_fast = 0;
    MaskedImage* cels[8] = {};
    FastMaskedImage* fast_cels[8] = {};
};

class preloads {
public:
    preloads();
    // The game's table lives to the end of the run; others free their loops.
    ~preloads();
    preloads(const preloads&) = delete;
    preloads& operator=(const preloads&) = delete;

    // The loop of that exact name, or nullptr.
    loop* find(const char* name_in);
    // Loads the element unless it is loaded; downloads it when is_fast.
    // name_in is lower-cased in place. Every failure ends the game.
    void add(char* name_in, uint8_t is_fast);
    void reset_fast_loops();

    loop* storage[100] = {};
    uint8_t size = 0;
};

extern preloads* the_preloads;

// The next free video address for fast copies: 32000 at start, 48000 (the
// base of page 3) from the first game on.
extern uint16_t download_pos;
