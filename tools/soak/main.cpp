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
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/utils.h"
#include "front/about.h"
#include "game/globals.h"
#include "game/main_loop.h"
#include "game/rooms.h"
#include "platform/platform.h"
#include "soak.h"

namespace soak {

options opt;
std::mt19937_64 rng;
std::atomic<long> current_tick{0};

long rand_in(long lo, long hi) { return std::uniform_int_distribution<long>(lo, hi)(rng); }
bool chance(double p) { return std::bernoulli_distribution(p)(rng); }

void fail(const std::string& why) {
    std::fprintf(stderr, "soak: FAIL at tick %ld (seed %" PRIu64 "): %s\n", current_tick.load(),
                 opt.seed, why.c_str());
    std::fflush(stderr);
}

namespace {

bool finished = false;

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

}  // namespace soak

using namespace soak;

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
        after_last_stage = show_about;  // as game_main has it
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
