// Texts with a drop shadow, framed boxes, the typed-name prompt.
#pragma once

#include <cstdint>

#include "engine/actor.h"

// page_in 0..3, or 99 for both play pages (0 and 1); others draw nothing.
void text_xy(int16_t x, int16_t y, const char* the_string, uint8_t color, uint8_t color2,
             uint8_t style, uint8_t page_in);
// Restores the place of such a text from page 2 onto pages 0 and 1.
void erase_text(int16_t x, int16_t y, const char* string_in);

class box : public gfxobj {
public:
    box();
    void init() override;

    uint8_t color = 1;
    uint8_t frame_color = 7;
    uint8_t frame_style = 2;
};

class text_box : public box {
public:
    text_box();
    ~text_box() override;

    using box::init;
    // A one-line message box that waits for a key.
    virtual void init(const char* string);
    void print_text(const char* string);
    void get_underbits();
    void put_underbits();
    // The box's size for a caption of n characters, centred when at (0, 0).
    void size_and_place(int n, int inner_height);

    uint8_t text_color = 32;
    uint8_t text_color2 = 31;
    uint8_t text_style = 1;
    uint8_t key_cue = 13;
    uint8_t justify = 0;
    uint8_t* underbits = nullptr;
};

class prompt_box : public text_box {
public:
    prompt_box() = default;

    using text_box::init;
    // Draws the box and lets the player type up to max_len characters;
    // returns a new[] buffer of max_len + 1 bytes (empty after Esc).
    char* init(const char* string_in, uint8_t max_len);

    uint8_t max_len = 0;
};
