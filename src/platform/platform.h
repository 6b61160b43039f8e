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

// Fills 64000 colour indices and the 768-byte colour table (6-bit values):
// the frame begun at the last retrace, as it is drawn.
using screen_source = void (*)(uint8_t* pixels, uint8_t* dac);
// At every retrace: what the card takes for the frame that begins there
// (the display start).
using frame_latch = void (*)();
using quit_routine = void (*)();

// Takes the configuration (and the input script, already read) before
// anything else runs. Installs the SIGINT/SIGTERM handlers.
void start(const config& cfg, const input_script* script);

// Opens the window (or, headless, nothing). False when no window can be made.
bool open_display();
// Back to the text screen: the last frame is finished (shown, its
// screenshot taken) and the window goes away.
void text_mode();
bool display_open();

void set_screen_source(screen_source source, frame_latch latch = nullptr);

// F10 is the game's business; closing the window, SIGINT, SIGTERM and the
// --frames limit call this routine (the game's quit path). Until one is
// set they end the process at once.
void set_quit_routine(quit_routine routine);

// The frame boundary. Shows the frame begun at the last boundary as the
// game has drawn it since (and takes the screenshots of that tick), begins
// the next, waits (in a window) for the next tick of the 70 Hz clock, hands
// the tick's key events to the keyboard interrupt and holds everything
// while the Pause key is in effect.
void wait_tick();
long tick_count();

// --log: one line a game event (the game writes the JSON).
bool event_log_open();
void write_event_log(const char* line);
// What the --record and --log files have been given reaches them now (a
// window's at once anyway; a headless run's in blocks otherwise).
void settle_run_files();

// Milliseconds since midnight; advances 1000/70 ms a tick from the start time.
uint32_t time_of_day_ms();

// Waits some real milliseconds in a window, none headless; the sound runs
// on for them either way.
void delay_ms(unsigned ms);

// The first game controller or joystick: axes as positive counts (about 65
// at rest, 1 to 128), D-pad like the stick; counts of 0 when none is there.
struct joystick_sample {
    int x_count = 0;
    int y_count = 0;
    bool buttons[2] = {false, false};
};
joystick_sample read_joystick();

// For tests: an SDL virtual game controller stands in for the first one,
// and read_joystick reads it headless too. Stick axes -32768..32767 (0 is
// the middle); A and B are the two buttons.
struct pad_state {
    int16_t x = 0;
    int16_t y = 0;
    bool a = false;
    bool b = false;
};
bool attach_virtual_pad();
void detach_virtual_pad();
// The pad as it stands from now on.
void set_virtual_pad(const pad_state& state);

// The game waits for typed text of at most max_len characters (open), or
// no longer. A browser page brings up a phone's own keyboard for it;
// elsewhere nothing happens.
void text_entry(bool open, int max_len);

// The text screen: standard output, and standard error for fatal messages.
// On Windows, attach_console, first thing, lets the window program write
// to the console it was started from (elsewhere it does nothing), and a
// fatal message with no console to read it comes in a message box.
void attach_console();
bool stdout_is_terminal();
void console_write(const char* text);
void console_error(const char* text);   // a warning: the game goes on
void fatal_message(const char* text);   // the last words before a fatal stop

// Where a data file is: the --data file for the archive, else NAME in the
// working directory, beside the --data archive, beside the executable, in
// the data dir as installed relative to the executable (bin/../share/
// bramblejack), then the data dir of the configured install prefix.
std::string data_file_path(const char* name);
void set_executable_path(const char* argv0);

// Where a file the player owns is kept ("high.scr", "scripts.qrv", the
// window's settings): the working directory when the game runs from its
// build tree or with --data; when installed, the per-user data folder
// ($XDG_DATA_HOME/bramblejack, ~/.local/share/bramblejack when unset),
// made on first use. A folder that can't be made shows when the file is
// written.
std::string user_file_path(const char* name);
// The per-user folder, or "" when the game keeps its files where it runs.
std::string user_folder();

// The sound output: 44,100 frames a second of 16-bit stereo, pulled from
// one source (the kit's mixer): 630 frames at every tick, in a window as
// headless, so that a run sounds the same every time and the effects end
// at the same tick everywhere; delay_ms pulls for the time it waits. In a
// window what is pulled is queued to an SDL audio device. With --wav
// everything pulled is written to that file, finished at exit.
constexpr int kAudioRate = 44100;
constexpr int kAudioFramesPerTick = kAudioRate / kTicksPerSecond;
using audio_source = void (*)(int16_t* stereo, int frames);
// False when no audio device opens (never headless).
bool open_audio(audio_source pull);
void close_audio();
bool audio_open();
// Whether anyone hears what is pulled: an audio device or a --wav file.
bool audio_heard();
// Told when that changes while the game runs: in a browser, a replay
// watched at another pace than the game's, or run to a tick, is not heard
// (the mixer runs on unheard, its voices ending at the same ticks).
using hearing_hook = void (*)(bool heard);
void set_hearing_hook(hearing_hook hook);
// Held around every change to what the source plays; a device's pull waits.
void lock_audio();
void unlock_audio();
// --pc-speaker: no sound card, only the speaker.
bool pc_speaker_only();
// The game starts its sound without the card: a record says so, so that its
// replay plays without it too.
void note_no_sound_card();

// Converts colour indices through a 6-bit colour table into 0xAARRGGBB.
void convert_screen(const uint8_t* pixels, const uint8_t* dac, uint32_t* out);

// Writes 320x200 RGB from colour indices and a colour table; false on error.
bool write_png(const std::string& file, const uint8_t* pixels, const uint8_t* dac);
// Writes any RGB image (3 bytes a pixel, rows top to bottom); false on error.
bool write_rgb_png(const std::string& file, int width, int height, const uint8_t* rgb);
// The same with an alpha byte after each pixel's colour.
bool write_rgba_png(const std::string& file, int width, int height, const uint8_t* rgba);

}  // namespace platform
