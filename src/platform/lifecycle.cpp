// A run's start and end: the configuration taken, where the time of day
// begins, the --log and --record files opened, the quit path that closing
// the window, a signal or --frames takes, and SDL shut down at exit.
#include "platform/platform_state.h"

#include <SDL.h>

#include <csignal>
#include <cstdlib>
#include <ctime>

namespace platform::detail {

config cfg;

namespace {

quit_routine quit = nullptr;
bool quitting = false;

void on_signal(int) { signal_seen = 1; }

void sdl_shutdown() {
    close_record();
    close_audio();
    text_mode();
    detach_virtual_pad();
    close_controller();
    SDL_Quit();
}

}  // namespace

volatile std::sig_atomic_t signal_seen = 0;

void request_quit() {
    if (quitting) return;
    quitting = true;
    finish_frame();
    if (quit != nullptr) quit();
    std::exit(0);
}

}  // namespace platform::detail

namespace platform {

using namespace detail;

void start(const config& c, const input_script* s) {
    cfg = c;
    script = s != nullptr ? *s : input_script{};
    // The sound card's effects hold the game for as long as they play: a
    // record made without it plays the same game only without it.
    if (script.pc_speaker) cfg.pc_speaker = true;
    next_script_event = 0;
    ticks = 0;
    tick_sampled = -1;
    paused = false;
    quitting = false;
    frame_begun = false;
    fullscreen = cfg.fullscreen;
    open_event_log();

    uint32_t start_hundredths = 0;
    if (cfg.seed_set) {
        start_hundredths = cfg.seed;
    } else if (script.seed_set) {
        start_hundredths = script.seed;
    } else if (cfg.headless) {
        start_hundredths = kHeadlessStartMs / 10;
    } else {
        std::time_t now = std::time(nullptr);
        std::tm local{};
#ifdef _WIN32
        localtime_s(&local, &now);
#else
        localtime_r(&now, &local);
#endif
        start_hundredths =
            static_cast<uint32_t>((local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 100) +
            static_cast<uint32_t>(SDL_GetTicks() / 10 % 100);
    }
    start_ms = static_cast<uint32_t>(static_cast<uint64_t>(start_hundredths) * 10 % kMsPerDay);
    check_provenance(script);
    // The seed as the clock uses it: a day later is the same start, and one
    // game has one record.
    open_record(start_ms / 10);

#ifdef _WIN32
    // Ctrl+C in the console the game was started from.
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
#else
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
#endif

    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    static bool registered = false;
    if (!registered) {
        std::atexit(sdl_shutdown);
        registered = true;
    }
}

void set_quit_routine(quit_routine routine) { quit = routine; }

}  // namespace platform
