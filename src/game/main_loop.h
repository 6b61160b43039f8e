// The game itself: start-up, and one room after another until the game ends.
#pragma once

#include <cstdint>

void init_game();
void start_game();
// Frames until the game ends; play_frame is one of them.
void run_frames();
void play_frame();
void qrv_doit();
void stop_all();
void load_default_loops();

// The banner line printed at start-up.
extern const char* const kBanner;
