// The soak: the whole game, headless, played for a long time by random keys.
//
//   soak --ticks 1000000 --seed 7
//
// Games alternate between real ones (the title menu, the instruction pages,
// about, setup, the attract demo, the name prompt and the top ten all run)
// and debug games, most of them in god mode with the odd Z, so that the
// later rounds and the boss are reached too. It stops with status 1 on a
// fatal stop, a quit nobody asked for, a hang (no tick for a minute), a
// game that makes no progress, or heap in use that grows over what the same
// state held after an earlier game; a crash ends it by its signal. At the
// last tick the game in hand is ended with Esc, so that the sanitizer
// build's leak check at exit sees the game between two games. Everything
// runs in a fresh temporary folder (high.scr and scripts.qrv land there).
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/key.h"
#include "engine/loop.h"
#include "engine/utils.h"
#include "front/high_scores.h"
#include "front/title.h"
#include "game/globals.h"
#include "game/main_loop.h"
#include "game/rooms.h"
#include "kit/audio_kit.h"
#include "kit/sound_kit.h"
#include "kit/worx.h"
#include "platform/bios_keyboard.h"
#include "platform/platform.h"
#include "sound/sound.h"

#if defined(__SANITIZE_ADDRESS__)
#define SOAK_UNDER_ASAN 1
// From the sanitizer runtime (sanitizer/allocator_interface.h, which GCC
// doesn't always install): malloc's own figures mean nothing under it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// Set-1 scan codes of the keys the soak presses.
constexpr uint8_t kEsc = 0x01, kBackspace = 0x0E, kEnter = 0x1C, kCtrl = 0x1D, kAlt = 0x38,
                  kSpace = 0x39, kUp = 0x48, kLeft = 0x4B, kRight = 0x4D, kDown = 0x50,
                  kS = 0x1F, kZ = 0x2C, kC = 0x2E;
constexpr uint8_t digit(int d) { return static_cast<uint8_t>(d == 0 ? 0x0B : d + 1); }
constexpr uint8_t kLetters[] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
// The menu's last line, Quit: the cursor's y there (66 + 16 * 5).
constexpr int kQuitCursorY = 146;
// The title goes to its demo after 1200 idle frames.
constexpr long kTitleIdle = 1300;
// A room (or a screen) that changes nothing for this long is stuck.
constexpr long kNoProgressTicks = 300000;
// How far the heap in use after a game may rise over the first game that
// ended in the same state.
constexpr long kHeapNoise = 32 * 1024;
// Past the last tick the game in hand is ended (Esc); if that takes longer
// than this, the run is cut off where it stands.
constexpr long kWindDownTicks = 30000;

struct cut_off {};

enum class phase { start, title, play, scores };
enum class mode { real, debug, god };

const char* mode_name(mode m) { return m == mode::real ? "real" : m == mode::debug ? "debug" : "god"; }

struct options {
    long ticks = 1000000;
    uint64_t seed = 1;
    std::string data = BRAMBLEJACK_DATA_FILE;
    bool verbose = false;
};

struct held_key {
    uint8_t code;
    long release_at;
};

// What the event log said about the games.
struct tally {
    long games = 0, rooms = 0, rooms_won = 0, deaths = 0, boss_rooms = 0, boss_hits = 0;
    long bosses_beaten = 0, demos = 0, high_scores = 0, titles = 0;
    std::map<int, long> rounds;  // round -> rooms started in it (real and debug games)
    std::map<mode, long> by_mode;
};

options opt;
std::mt19937_64 rng;
std::atomic<long> current_tick{0};
phase now = phase::start;
mode game_mode = mode::real;
long phase_since = 0;
long last_progress = 0;
std::vector<held_key> held;
long next_press = 0;
long last_release = 0;
long demo_key_at = 0;
long title_idle_until = 0;
std::string log_path;
std::streamoff log_read = 0;
tally seen;
bool finished = false;
bool winding_down = false;

long rand_in(long lo, long hi) { return std::uniform_int_distribution<long>(lo, hi)(rng); }
bool chance(double p) { return std::bernoulli_distribution(p)(rng); }

void fail(const std::string& why) {
    std::fprintf(stderr, "soak: FAIL at tick %ld (seed %" PRIu64 "): %s\n", current_tick.load(),
                 opt.seed, why.c_str());
    std::fflush(stderr);
}

size_t heap_in_use() {
#ifdef SOAK_UNDER_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// --- keys -------------------------------------------------------------------

bool extended(uint8_t code) { return code == kUp || code == kDown || code == kLeft || code == kRight; }

void send(uint8_t code, bool down) {
    if (extended(code)) platform::keyboard_interrupt(0xE0);
    platform::keyboard_interrupt(static_cast<uint8_t>(down ? code : code | 0x80));
}

bool is_held(uint8_t code) {
    return std::any_of(held.begin(), held.end(), [code](const held_key& k) { return k.code == code; });
}

void press(uint8_t code, long ticks) {
    if (is_held(code)) return;
    send(code, true);
    held.push_back({code, current_tick + ticks});
}

void release_due(long tick) {
    for (auto it = held.begin(); it != held.end();) {
        if (it->release_at <= tick) {
            send(it->code, false);
            last_release = tick;
            it = held.erase(it);
        } else {
            ++it;
        }
    }
}

void release_all() {
    for (const held_key& k : held) send(k.code, false);
    held.clear();
}

// The menu: one key at a time, never Esc (it quits the program there) and
// never Enter or Space on Quit. Left to itself for a while it plays its demo.
void title_keys(long tick) {
    if (tick < title_idle_until || !held.empty() || tick < next_press) return;
    // The menu moves its cursor in the tick the arrow goes up, after this
    // hook has run: the cursor read before then is the old line.
    if (tick < last_release + 3) return;
    next_press = tick + rand_in(3, 40);
    const bool on_quit = cursor_y == kQuitCursorY;
    const int selection = (cursor_y - 66) / 16;
    // After a while in the menu and its pages, head for a game.
    const bool want_game = winding_down || tick - phase_since > 3000;
    const long r = rand_in(0, 99);
    uint8_t key;
    if (want_game && r < 50) {
        key = selection <= 1 ? (on_quit ? kUp : kEnter) : kUp;
    } else if (r < 35) {
        key = kDown;
    } else if (r < 50) {
        key = kUp;
    } else if (r < 75) {
        key = on_quit ? kUp : (chance(0.5) ? kEnter : kSpace);
    } else {
        key = kLetters[rand_in(0, 25)];
    }
    if ((key == kEnter || key == kSpace) && on_quit) key = kUp;
    press(key, rand_in(2, 6));
}

// Play: runs, fire and jumps most of all; in debug games the developer keys
// now and then (never F10).
void play_keys(long tick) {
    if (winding_down) {
        if (held.empty()) press(kEsc, 3);
        return;
    }
    if (demo_mode != 0) {
        // The demo plays until any key: leave it a while first.
        if (tick >= demo_key_at && held.empty()) press(chance(0.1) ? kEsc : kSpace, 3);
        return;
    }
    if (game_mode == mode::god && god_mode == 0 && ego != nullptr && tick - phase_since < 400 &&
        !is_held(digit(5))) {
        press(digit(5), 2);
    }
    if (chance(0.04)) press(chance(0.5) ? kLeft : kRight, rand_in(5, 60));
    if (chance(0.15)) press(kSpace, rand_in(1, 4));
    if (chance(0.025)) press(chance(0.4) ? kAlt : chance(0.5) ? kCtrl : kUp, rand_in(2, 20));
    if (chance(0.01)) press(kDown, rand_in(5, 40));
    if (chance(1.0 / 5000)) press(kS, 2);
    if (chance(1.0 / 3000)) press(kLetters[rand_in(0, 25)], 3);
    if (chance(game_mode == mode::real ? 1.0 / 25000 : 1.0 / 40000)) press(kEsc, 3);
    if (debug_mode == 0) return;
    // Z wins the room; the boss gets longer, to be shot at.
    if (chance(boss_round != 0 ? 1.0 / 6000 : 1.0 / 1500)) press(kZ, 2);
    if (chance(1.0 / 12000)) press(digit(static_cast<int>(rand_in(1, 2))), 2);
    if (chance(1.0 / 15000)) press(digit(static_cast<int>(rand_in(3, 4))), 2);
    if (chance(1.0 / 30000)) press(kC, 2);
    if (chance(1.0 / 40000)) press(digit(6), 2);
    if (chance(1.0 / 25000)) {
        const int d[] = {7, 8, 9, 0};
        press(digit(d[rand_in(0, 3)]), 2);
    }
}

// The name prompt and the top ten: letters, a Backspace, then Enter; any
// key or time ends the table.
void scores_keys(long tick) {
    if (!held.empty() || tick < next_press) return;
    next_press = tick + rand_in(5, 60);
    const long r = rand_in(0, 99);
    uint8_t key = r < 60 ? kLetters[rand_in(0, 25)] : r < 70 ? kBackspace : r < 97 ? kEnter : kEsc;
    press(key, rand_in(2, 5));
}

void check_progress(long tick) {
    static int last_round = -1, last_men = -1, last_boss = -1;
    if (game_round != last_round || men != last_men || boss_round != last_boss) {
        last_round = game_round;
        last_men = men;
        last_boss = boss_round;
        last_progress = tick;
    }
    if (tick - last_progress > kNoProgressTicks && tick - phase_since > kNoProgressTicks) {
        fail("no progress for " + std::to_string(kNoProgressTicks) + " ticks (phase " +
             std::to_string(static_cast<int>(now)) + ", round " + std::to_string(game_round) + ")");
        std::_Exit(1);
    }
}

// Once a tick, from the headless clock's pull of the sound output (which
// also pulls while the game waits inside a tick).
void on_tick() {
    static long last_tick = -1;
    const long tick = platform::tick_count();
    if (tick == last_tick) return;
    last_tick = tick;
    current_tick = tick;
    if (tick >= opt.ticks) winding_down = true;
    if (tick >= opt.ticks + kWindDownTicks) throw cut_off{};
    release_due(tick);
    switch (now) {
        case phase::title: title_keys(tick); break;
        case phase::play: play_keys(tick); break;
        case phase::scores: scores_keys(tick); break;
        case phase::start: break;
    }
    check_progress(tick);
}

void pull_and_tick(int16_t* stereo, int frames) {
    if (auto* kit = dynamic_cast<audio_kit*>(&the_sound_kit())) {
        kit->mix(stereo, frames);
    } else {
        std::fill(stereo, stereo + 2 * frames, int16_t{0});
    }
    on_tick();
}

void enter(phase p) {
    now = p;
    phase_since = current_tick;
    last_progress = current_tick;
    next_press = current_tick + rand_in(5, 30);
}

// --- what happened ----------------------------------------------------------

long field(const std::string& line, const char* name) {
    const std::string key = std::string("\"") + name + "\":";
    const size_t at = line.find(key);
    return at == std::string::npos ? -1 : std::atol(line.c_str() + at + key.size());
}

bool is_event(const std::string& line, const char* name) {
    return line.find(std::string("\"event\":\"") + name + "\"") != std::string::npos;
}

struct game_summary {
    int top_round = -1;
    long rooms = 0, boss_hits = 0;
    bool finished = false;
};

game_summary read_new_events() {
    game_summary g;
    std::ifstream log(log_path);
    log.seekg(log_read);
    for (std::string line; std::getline(log, line);) {
        if (is_event(line, "start_room")) {
            ++g.rooms;
            const int round = static_cast<int>(field(line, "round"));
            g.top_round = std::max(g.top_round, round);
            if (demo_mode == 0) {
                ++seen.rounds[round];
                ++seen.rooms;
                if (field(line, "boss_round") == 1 && field(line, "is_new") == 1) ++seen.boss_rooms;
            }
        } else if (is_event(line, "end_room")) {
            ++seen.rooms_won;
        } else if (is_event(line, "kill_ego")) {
            ++seen.deaths;
        } else if (is_event(line, "boss_hit")) {
            ++g.boss_hits;
            ++seen.boss_hits;
        } else if (is_event(line, "high_score")) {
            ++seen.high_scores;
        }
    }
    log.clear();
    log.seekg(0, std::ios::end);
    log_read = log.tellg();
    return g;
}

// --- the games --------------------------------------------------------------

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
std::vector<heap_sample> heap;

// What a game leaves behind shows as more heap in use than after the first
// game that ended in the same state. The first game of the run, which warms
// up what lives for the whole run, is left out.
bool heap_grew() {
    const heap_sample& last = heap.back();
    for (const heap_sample& s : heap) {
        if (s.game < 2 || s.loops != last.loops || s.song != last.song) continue;
        if (static_cast<long>(last.bytes) - static_cast<long>(s.bytes) <= kHeapNoise) return false;
        fail("heap in use grew from " + std::to_string(s.bytes) + " bytes after game " +
             std::to_string(s.game) + " to " + std::to_string(last.bytes) + " after game " +
             std::to_string(last.game) + " (" + std::to_string(last.loops) + " loops loaded, song " +
             std::to_string(last.song) + " bytes)");
        return true;
    }
    return false;
}

mode pick_mode() {
    const long r = rand_in(0, 99);
    return r < 45 ? mode::real : r < 55 ? mode::debug : mode::god;
}

// One game as game_main plays it, in the mode picked for it.
void play_one_game() {
    game_mode = pick_mode();
    debug_mode = game_mode == mode::real ? 0 : 1;
    // A debug run never sees the menu, so never a demo or practice either;
    // here the menu of an earlier game may have set them.
    if (debug_mode != 0) demo_mode = practice_mode = 0;
    if (debug_mode == 0) {
        enter(phase::title);
        ++seen.titles;
        // Now and then nobody touches the menu, and its demo plays.
        title_idle_until = chance(0.3) ? current_tick + kTitleIdle : 0;
        start_title_loop();
    }
    enter(phase::play);
    const bool demo = demo_mode != 0;
    if (demo) {
        ++seen.demos;
        demo_key_at = current_tick + rand_in(300, 3000);
    }
    start_game();
    start_room(1);
    run_frames();
    the_preloads->reset_fast_loops();
    enter(phase::scores);
    if (gr_keys[kEsc] != 0) {
        while (platform::bios_key_ready()) platform::bios_take_key();
    } else {
        check_for_high_score();
        show_all_scores();
    }
    release_all();

    const game_summary g = read_new_events();
    if (!demo) {
        ++seen.games;
        ++seen.by_mode[game_mode];
        // A practice game is finished too, at the end of Round 4.
        if (game_finished != 0 && g.top_round == 7) ++seen.bosses_beaten;
    }
    const long song = game_snd_manager->song != nullptr ? kit_block_length(game_snd_manager->song) : 0;
    heap.push_back({seen.games + seen.demos, the_preloads->size, song, heap_in_use()});
    if (opt.verbose) {
        std::printf("tick %8ld  %-5s  rooms %3ld  top round %2d  boss hits %3ld  score %7u%s  loops %d  song %5ld  heap %zu\n",
                    current_tick.load(), demo ? "demo" : mode_name(game_mode), g.rooms,
                    g.top_round + 1, g.boss_hits, score, game_finished != 0 ? "  finished" : "",
                    heap.back().loops, heap.back().song, heap.back().bytes);
        std::fflush(stdout);
    }
    if (heap_grew()) std::_Exit(1);
}

void throw_fatal(const char* message) { throw std::runtime_error(message); }

// The game may end the process only when the soak is over.
void unexpected_exit() {
    if (finished) return;
    fail("the game ended the process");
    std::_Exit(1);
}

// A minute without a tick: a hang.
void watchdog() {
    long last = -1;
    int still = 0;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const long t = current_tick.load();
        still = t == last ? still + 1 : 0;
        last = t;
        if (still >= 12) {
            fail("hang: no tick for 60 seconds");
            std::_Exit(1);
        }
    }
}

#ifndef SOAK_UNDER_ASAN
void on_crash(int sig) {
    char line[128];
    const int n = std::snprintf(line, sizeof line, "soak: crashed with signal %d at tick %ld (seed %" PRIu64 ")\n",
                                sig, current_tick.load(), opt.seed);
    if (n > 0) (void)!write(STDERR_FILENO, line, static_cast<size_t>(n));
    signal(sig, SIG_DFL);
    raise(sig);
}
#endif

bool parse(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        if (a == "--ticks" && has_value) {
            opt.ticks = std::atol(argv[++i]);
        } else if (a == "--seed" && has_value) {
            opt.seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (a == "--data" && has_value) {
            opt.data = argv[++i];
        } else if (a == "--verbose") {
            opt.verbose = true;
        } else {
            return false;
        }
    }
    return opt.ticks > 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (!parse(argc, argv)) {
        std::fprintf(stderr, "usage: soak [--ticks N] [--seed S] [--data FILE] [--verbose]\n");
        return 2;
    }
#ifndef SOAK_UNDER_ASAN
    // Blocks parked in malloc's per-thread cache count as in use, which
    // makes the figure creep; without the cache it is exact. The setting
    // is read at start-up only: once more, with it.
    if (std::getenv("BRAMBLEJACK_SOAK_EXACT_HEAP") == nullptr) {
        const char* tunables = std::getenv("GLIBC_TUNABLES");
        std::string t = tunables != nullptr && *tunables != '\0' ? std::string(tunables) + ":" : "";
        setenv("GLIBC_TUNABLES", (t + "glibc.malloc.tcache_count=0").c_str(), 1);
        setenv("BRAMBLEJACK_SOAK_EXACT_HEAP", "1", 1);
        execv("/proc/self/exe", argv);
        // Without exec: on with the rough figure.
    }
#endif
    rng.seed(opt.seed);
    // The soak's own records must not move the figure they watch.
    heap.reserve(static_cast<size_t>(opt.ticks / 500 + 64));
    const auto started = std::chrono::steady_clock::now();

    std::error_code ec;
    const std::string data = std::filesystem::absolute(opt.data, ec).string();
    char folder[] = "/tmp/bramblejack-soak-XXXXXX";
    if (mkdtemp(folder) == nullptr || chdir(folder) != 0) {
        std::perror("soak: temporary folder");
        return 1;
    }
    log_path = std::string(folder) + "/events.log";

    platform::config cfg;
    cfg.headless = true;
    cfg.data_file = data;
    cfg.log_file = log_path;
    cfg.seed_set = true;
    cfg.seed = static_cast<uint32_t>(opt.seed % 8640000);  // hundredths of a second in a day
    platform::start(cfg, nullptr);
    set_fatal_handler(throw_fatal);
#ifndef SOAK_UNDER_ASAN
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) signal(sig, on_crash);
#endif
    std::thread(watchdog).detach();
    std::printf("soak: %ld ticks, seed %" PRIu64 ", data %s\n", opt.ticks, opt.seed, data.c_str());
    std::fflush(stdout);

    int status = 0;
    bool cut = false;
    try {
        debug_mode = 0;
        init_game();
        std::atexit(unexpected_exit);
        // From here on every tick passes through the soak.
        platform::open_audio(pull_and_tick);
        while (!winding_down) play_one_game();
    } catch (const cut_off&) {
        // Stopped inside a game: what it held is still in use.
        cut = true;
    } catch (const std::exception& e) {
        fail(std::string("fatal stop: ") + e.what());
        std::_Exit(1);
    }
    finished = true;
    read_new_events();

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("soak: %ld ticks in %.0f s; %ld games (%ld real, %ld debug, %ld god), %ld demos, "
                "%ld title menus, %ld top-ten entries\n",
                current_tick.load(), seconds, seen.games, seen.by_mode[mode::real],
                seen.by_mode[mode::debug], seen.by_mode[mode::god], seen.demos, seen.titles,
                seen.high_scores);
    std::printf("soak: %ld rooms started, %ld won, %ld deaths; rooms by round:", seen.rooms,
                seen.rooms_won, seen.deaths);
    for (const auto& [round, n] : seen.rounds) std::printf(" %d:%ld", round + 1, n);
    std::printf("\nsoak: %ld boss rooms, %ld boss hits, %ld bosses beaten\n", seen.boss_rooms,
                seen.boss_hits, seen.bosses_beaten);
    if (!heap.empty()) {
        size_t lo = heap.front().bytes, hi = lo;
        for (const heap_sample& s : heap) {
            lo = std::min(lo, s.bytes);
            hi = std::max(hi, s.bytes);
        }
        std::printf("soak: heap in use after a game: first %zu, last %zu, least %zu, most %zu bytes\n",
                    heap.front().bytes, heap.back().bytes, lo, hi);
    }
    if (status == 0 && seen.games == 0) {
        fail("not one game ended");
        status = 1;
    }
    std::filesystem::remove_all(folder, ec);
    std::fflush(stdout);
    // Between games everything the game holds hangs off its globals, so the
    // leak check at exit (sanitizer build) sees only what was lost.
    if (cut) std::_Exit(status);
    return status;
}
