// The 70 Hz frame clock: the tick count, its pace in real time, what each
// tick does in turn (the frame, the sound, the script, the events, the
// quit checks), and the time of day that advances with it.
#include "platform/platform_state.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace platform::detail {

long ticks = 0;
uint32_t start_ms = kHeadlessStartMs;

namespace {

uint64_t clock_base = 0;  // performance counter at tick clock_base_tick
long clock_base_tick = 0;
int pace_x2 = 2;          // the pace counted from there, in halves of 70 Hz
[[maybe_unused]] uint64_t rush_yield = 0;  // when the game last yielded to the page, in a browser

// The moment of a tick, counted from the clock's base at its pace.
uint64_t deadline_of(long tick, uint64_t freq) {
    return clock_base + static_cast<uint64_t>(tick - clock_base_tick) * freq * 2 /
                            static_cast<uint64_t>(kTicksPerSecond * pace_x2);
}

// Waits for the tick's moment of the 70 Hz clock in real time.
void pace() {
    if (cfg.headless) return;
    // The page held the game while nobody could see it: the clock starts
    // afresh rather than racing to catch up.
    if (page_held()) clock_base = 0;
    const uint64_t freq = SDL_GetPerformanceFrequency();
    uint64_t now = SDL_GetPerformanceCounter();
#ifdef __EMSCRIPTEN__
    // A replay watched on the page at another pace counts afresh from each
    // change; running to a tick it yields to the page only every 30 ms (its
    // timers would hold every tick 4 ms), so that the page stays alive.
    const int pace_asked = page_pace(ticks);
    if (pace_asked != pace_x2) {
        // Heard only at the game's own pace: faster, slower or running to a
        // tick the chips need make no samples.
        if ((pace_asked == 2) != (pace_x2 == 2) && hearing != nullptr) hearing(pace_asked == 2 && audio_heard());
        pace_x2 = pace_asked;
        clock_base = 0;
    }
    if (pace_x2 == 0) {
        if (now - rush_yield >= freq * 30 / 1000) {
            emscripten_sleep(0);
            rush_yield = SDL_GetPerformanceCounter();
        }
        return;
    }
#endif
    if (clock_base == 0) {
        clock_base = now;
        clock_base_tick = ticks;
    }
    auto deadline = [&] { return deadline_of(ticks, freq); };
    if (now > deadline() + freq / 4) {
        // Far behind (a stall, a debugger): start counting afresh rather
        // than racing to catch up.
        clock_base = now;
        clock_base_tick = ticks;
#ifdef __EMSCRIPTEN__
        emscripten_sleep(0);
#endif
        return;
    }
#ifdef __EMSCRIPTEN__
    // In a browser the page draws, plays and hands over keys only while we
    // yield to it, so every tick yields, however late; its timers are
    // coarse, but the deadline is absolute and lateness never adds up.
    // Faster than its own pace, though, a replay watched would spend the
    // browser's shortest timer (4 ms) at every tick: a tick already due
    // goes by without a yield, for up to a 60th of a second.
    if (pace_x2 > 2 && now >= deadline() && now - rush_yield < freq / 60) return;
    do {
        now = SDL_GetPerformanceCounter();
        const uint64_t left_ms = now < deadline() ? (deadline() - now) * 1000 / freq : 0;
        emscripten_sleep(static_cast<unsigned>(left_ms));
    } while (SDL_GetPerformanceCounter() < deadline());
    rush_yield = SDL_GetPerformanceCounter();
#else
    // Slept, not spun: the kernel wakes us within a few tens of
    // microseconds, and the deadline is absolute, so lateness never adds up.
    while ((now = SDL_GetPerformanceCounter()) < deadline()) {
        const uint64_t left_us = (deadline() - now) * 1000000 / freq;
        std::this_thread::sleep_for(std::chrono::microseconds(std::max<uint64_t>(left_us, 50)));
    }
#endif
}

void run_tick() {
    finish_frame();
    ++ticks;
    if (latch != nullptr) latch();
    frame_begun = true;
    pace();
    // For the page and whoever measures it: the ticks so far. Whatever the
    // page hands over now (keys it queued for this tick) arrives in it.
    page_tick();
    pull_audio(kAudioFramesPerTick);
    if (cfg.frames >= 0 && ticks >= cfg.frames) request_quit();
    deliver_script_events();
    pump_real_events();
    if (signal_seen != 0) request_quit();
}

}  // namespace

bool frame_unseen() {
#ifdef __EMSCRIPTEN__
    // The page shows a frame only when the game yields to it; one it holds
    // the game on is always shown.
    if (cfg.headless || page_holds_now()) return false;
    const int pace_asked = page_pace(ticks + 1);
    if (pace_asked == 0) return true;
    if (pace_asked <= 2 || pace_asked != pace_x2 || clock_base == 0) return false;
    const uint64_t freq = SDL_GetPerformanceFrequency();
    const uint64_t now = SDL_GetPerformanceCounter();
    return now - rush_yield < freq / 60 && now >= deadline_of(ticks + 1, freq);
#else
    return false;
#endif
}

}  // namespace platform::detail

namespace platform {

using namespace detail;

void wait_tick() {
    run_tick();
    // Pause: everything stands, the screen stays up, until a key is pressed.
    while (paused) run_tick();
}

long tick_count() { return ticks; }

uint32_t time_of_day_ms() {
    const uint64_t ms = start_ms + static_cast<uint64_t>(ticks) * 1000 / kTicksPerSecond;
    return static_cast<uint32_t>(ms % kMsPerDay);
}

void delay_ms(unsigned ms) {
    // A beep lasts less than a frame: the sound runs on for it, so that it
    // is heard, and headless it is written the same.
    pull_audio(static_cast<long>(ms) * kAudioRate / 1000);
    if (cfg.headless) return;
#ifdef __EMSCRIPTEN__
    // A replay watched faster waits as much less, run to a tick not at all.
    const int pace_asked = page_pace(ticks);
    if (pace_asked == 0) return;
    ms = ms * 2 / static_cast<unsigned>(pace_asked);
#endif
    SDL_Delay(ms);
}

}  // namespace platform
