// The machine underneath the game: the window (or none), the 70 Hz frame
// clock, key events, the time of day, the joystick and the text console.
// This is the only layer that talks to SDL.
#pragma once

#include <cstdint>
#include <string>

#include "platform/input_script.h"
#include "platform/options.h"

namespace platform {

constexpr int kTicksPerSecond = 70;
constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;

// Fills 64000 colour indices and the 768-byte colour table (6-bit values).
using screen_source = void (*)(uint8_t* pixels, uint8_t* dac);
using quit_routine = void (*)();

// Takes the configuration (and the input script, already read) before
// anything else runs. Installs the SIGINT/SIGTERM handlers.
void start(const config& cfg, const input_script* script);

// Opens the window (or, headless, nothing). False when no window can be made.
bool open_display();
// Back to the text screen: the window goes away.
void text_mode();
bool display_open();

void set_screen_source(screen_source source);

// F10 is the game's business; closing the window, SIGINT, SIGTERM and the
// --frames limit call this routine (the game's quit path). Until one is
// set they end the process at once.
void set_quit_routine(quit_routine routine);

// The frame boundary. Waits (in a window) for the next tick of the 70 Hz
// clock, shows the screen as it stands, takes the screenshots due, hands
// the tick's key events to the keyboard interrupt and holds everything
// while the Pause key is in effect.
void wait_tick();
long tick_count();

// Milliseconds since midnight; advances 1000/70 ms a tick from the start time.
uint32_t time_of_day_ms();

// Waits some real milliseconds in a window, none headless.
void delay_ms(unsigned ms);

// The first game controller or joystick: axes as positive counts (about 65
// at rest, 1 to 128), D-pad like the stick; counts of 0 when none is there.
struct joystick_sample {
    int x_count = 0;
    int y_count = 0;
    bool buttons[2] = {false, false};
};
joystick_sample read_joystick();

// The text screen: standard output, and standard error for fatal messages.
bool stdout_is_terminal();
void console_write(const char* text);
void console_error(const char* text);

// Where a data file is: the --data file for the archive, else NAME in the
// working directory, beside the executable, then the installed data dir.
std::string data_file_path(const char* name);
void set_executable_path(const char* argv0);

// Converts colour indices through a 6-bit colour table into 0xAARRGGBB.
void convert_screen(const uint8_t* pixels, const uint8_t* dac, uint32_t* out);

// Writes 320x200 RGB from colour indices and a colour table; false on error.
bool write_png(const std::string& file, const uint8_t* pixels, const uint8_t* dac);
// Writes any RGB image (3 bytes a pixel, rows top to bottom); false on error.
bool write_rgb_png(const std::string& file, int width, int height, const uint8_t* rgb);

}  // namespace platform
