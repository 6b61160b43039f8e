// What the soak's files share: its options, random source and tick, the
// phase and mode of the game in hand, and the tally of what happened.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define SOAK_UNDER_ASAN 1
// From the sanitizer runtime (sanitizer/allocator_interface.h, which GCC
// doesn't always install): malloc's own figures mean nothing under it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace soak {

// Set-1 scan codes of the keys the soak presses.
constexpr uint8_t kEsc = 0x01, kBackspace = 0x0E, kEnter = 0x1C, kCtrl = 0x1D, kAlt = 0x38,
                  kSpace = 0x39, kUp = 0x48, kLeft = 0x4B, kRight = 0x4D, kDown = 0x50,
                  kS = 0x1F, kZ = 0x2C, kC = 0x2E;
constexpr uint8_t digit(int d) { return static_cast<uint8_t>(d == 0 ? 0x0B : d + 1); }
constexpr uint8_t kLetters[] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

struct cut_off {};

enum class phase { start, title, play, scores };
enum class mode { real, debug, god };

struct options {
    long ticks = 1000000;
    uint64_t seed = 1;
    std::string data = BRAMBLEJACK_DATA_FILE;
    bool verbose = false;
};

// What the event log said about the games.
struct tally {
    long games = 0, rooms = 0, rooms_won = 0, deaths = 0, boss_rooms = 0, boss_hits = 0;
    long bosses_beaten = 0, demos = 0, high_scores = 0, titles = 0;
    std::map<int, long> rounds;  // round -> rooms started in it (real and debug games)
    std::map<mode, long> by_mode;
};

// main.cpp: the run.
extern options opt;
extern std::mt19937_64 rng;
extern std::atomic<long> current_tick;
long rand_in(long lo, long hi);
bool chance(double p);
void fail(const std::string& why);

// player.cpp: the keys pressed, a tick at a time.
extern long demo_key_at;
extern long title_idle_until;
extern bool winding_down;
void release_all();
void enter(phase p);
void pull_and_tick(int16_t* stereo, int frames);

// events.cpp: the event log read.
struct game_summary {
    int top_round = -1;
    long rooms = 0, boss_hits = 0;
    bool finished = false;
};
extern std::string log_path;
extern tally seen;
game_summary read_new_events();

// games.cpp: one game after another.

// The heap in use after a game, and the state it was left in: the loops in
// the preload table (the first visit of a round or a boss loads its loops
// for good) and the song held (none, the title's or a room's: some 60 KiB
// apart with the player that goes with it).
struct heap_sample {
    long game;
    int loops;
    long song;
    size_t bytes;
};
extern std::vector<heap_sample> heap;
extern mode game_mode;
void play_one_game();

}  // namespace soak
