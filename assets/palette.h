// The master palette: every picture starts from it and every sprite is
// drawn in it. Entries 0 to 159 are the same in every picture, so sprites
// use only those; 160 to 255 are each picture's own (colour cycling,
// backgrounds).
#pragma once

#include <cstdint>

struct rgb {
    uint8_t r, g, b;
};

extern const rgb master_palette[256];

// A name for every fixed entry or ramp start, for code and for the legends
// of the sprite maps (names there are written as below, e.g. "skin+2").
namespace pal {
constexpr uint8_t clear = 0;  // transparent in sprites; black in pictures
constexpr uint8_t black = 0;
constexpr uint8_t backdrop = 1;   // dark backdrop of the setup screen and prompt box
constexpr uint8_t white = 2;
constexpr uint8_t light_grey = 3;
constexpr uint8_t grey = 4;
constexpr uint8_t dark_grey = 5;
constexpr uint8_t red = 6;
constexpr uint8_t steel = 7;      // 7..14 dark to light: the bevel of framed boxes
constexpr uint8_t yellow = 15;
constexpr uint8_t gold = 16;      // 16..23 light to dark: shaded text
constexpr uint8_t orange = 24;
constexpr uint8_t brown = 25;
constexpr uint8_t dark_brown = 26;
constexpr uint8_t blue = 27;
constexpr uint8_t light_blue = 28;
constexpr uint8_t shadow = 29;    // text shadows
constexpr uint8_t green = 30;
constexpr uint8_t deep_shadow = 31;
constexpr uint8_t sky_band = 32;  // 32..47 sixteen steps, deep blue to white
constexpr uint8_t skin = 48;      // 48..55 light to dark
constexpr uint8_t leaf = 56;      // 56..63 light to dark green
constexpr uint8_t rose = 64;      // 64..71 light to dark red
constexpr uint8_t wood = 72;      // 72..79 light to dark brown
constexpr uint8_t violet = 80;    // 80..87
constexpr uint8_t teal = 88;      // 88..95
constexpr uint8_t berry = 96;     // 96..107 twelve steps, pink to deep magenta
constexpr uint8_t amber = 108;
constexpr uint8_t flame = 109;
constexpr uint8_t cream = 110;
constexpr uint8_t blood = 111;
constexpr uint8_t ice = 112;      // 112..119 light to dark
constexpr uint8_t lemon = 120;    // 120..127
constexpr uint8_t stone = 128;    // 128..135
constexpr uint8_t tangerine = 136;  // 136..143
constexpr uint8_t fire_band = 144;  // 144..159 sixteen steps, black to white through fire
constexpr uint8_t cycle_a = 160;    // 160..191: the rooms' cycling range
constexpr uint8_t cycle_b = 192;    // 192..239: the title's cycling range
}  // namespace pal

// Looks a legend name ("skin", "skin+3", "white", or a number) up; false
// when it names nothing.
bool palette_index(const char* name, uint8_t* out);
