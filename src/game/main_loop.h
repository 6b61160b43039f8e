// The spine of the game: start-up, one game room after room, and the exit.
#pragma once

#include <cstdint>

// The game's entry point; never returns (the process ends in quit_game).
[[noreturn]] int game_main(int argc, char** argv);

void init_game();
void start_game();
// Frames until the game ends; play_frame is one of them.
void run_frames();
void play_frame();
void qrv_doit();
void stop_all();
void load_default_loops();

// Loads a picture, draws it on the page (with its colours when set_pal)
// and frees it: the way every full-screen picture is shown.
void show_picture(const char* name, uint8_t page, uint8_t set_pal);
[[noreturn]] void quit_game();

// The banner line printed at start-up.
extern const char* const kBanner;
