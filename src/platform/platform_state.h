// What the platform's files share: the configuration, the tick count and
// the few flags and calls that one concern needs from another. Internal to
// src/platform/; the rest of the game sees platform.h only.
#pragma once

#include <SDL.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/input_script.h"
#include "platform/options.h"
#include "platform/platform.h"

namespace platform::detail {

constexpr uint32_t kHeadlessStartMs = 12u * 3600u * 1000u;  // noon, every run
constexpr uint32_t kMsPerDay = 24u * 3600u * 1000u;

// lifecycle.cpp: start, the quit path and shutdown.
extern config cfg;
extern volatile std::sig_atomic_t signal_seen;
void request_quit();

// clock.cpp
extern long ticks;
extern uint32_t start_ms;

// window.cpp
extern SDL_Window* window;
extern bool fullscreen;
extern int windowed_w;
extern int windowed_h;
void toggle_fullscreen();

// frame.cpp
extern frame_latch latch;
extern bool frame_begun;
void finish_frame();

// events.cpp
void pump_real_events();

// keymap.cpp
extern bool paused;
key_id set1_key(SDL_Scancode sc);
void key_event(const key_id& key, bool down);

// gamepad.cpp
extern bool joystick_ready;
extern long tick_sampled;
extern int virtual_index;
void close_controller();
void open_first_controller();

// script_playback.cpp
extern input_script script;
extern size_t next_script_event;
void deliver_script_events();
// The controller lines at the head of tick 0, for the game's first read of
// the controller, which comes before the first tick.
void deliver_opening_pad();

// audio_device.cpp
void pull_audio(long frames);

// capture.cpp: --log, --record and --wav.
extern std::FILE* wav;
void open_event_log();
void open_record(uint32_t start_hundredths);
void close_record();
void record_key(const key_id& key, bool down);
void record_pad(const pad_reading& reading);
void open_wav();
void write_wav(const int16_t* stereo, int frames);
void finish_wav();

// provenance.cpp: the version and the data a record was made with, as
// comment lines at its head ("bramblejack VERSION", "data crc32 HEX").
std::string data_checksum();  // "crc32 HEX" of the data archive, "" if unreadable
void write_provenance(std::FILE* record);
// Says on standard error when a replay was made with another version or
// other data; it plays on.
void check_provenance(const input_script& played);

// page.cpp: the browser page around the game (nothing elsewhere). Every
// tick is told to it; while it holds the game (its tab hidden) no tick
// passes, and page_held says whether it did. A replay watched on the page
// may run at another pace: page_pace gives it in halves of the game's own
// (2 everywhere else), 0 while the page has it run as fast as it can to a
// tick later than `tick`, its frames not drawn on the way.
void page_tick();
bool page_held();
// audio_device.cpp: told when the page's pace makes the sound heard or not.
extern hearing_hook hearing;
bool page_holds_now();
int page_pace(long tick);
// clock.cpp: whether the frame of this tick would never be seen, so need
// not be drawn: on the page, running fast or to a tick (never elsewhere).
bool frame_unseen();

}  // namespace platform::detail
