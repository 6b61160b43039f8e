#include "platform/platform.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/bios_keyboard.h"
#include "platform/settings.h"
#include "platform/presenter.h"

namespace platform {

namespace {

constexpr uint32_t kHeadlessStartMs = 12u * 3600u * 1000u;  // noon, every run
constexpr uint32_t kMsPerDay = 24u * 3600u * 1000u;

config cfg;
input_script script;
size_t next_script_event = 0;

long ticks = 0;
uint32_t start_ms = kHeadlessStartMs;

SDL_Window* window = nullptr;
bool headless_open = false;
bool fullscreen = false;
// The window's size when not fullscreen, and the settings as read at start:
// what differs is written back when the window closes.
int windowed_w = 0;
int windowed_h = 0;
window_settings kept_settings;

screen_source source = nullptr;
frame_latch latch = nullptr;
// A retrace has begun a frame; it is shown and saved once drawn, at the
// next retrace or when the run ends.
bool frame_begun = false;
quit_routine quit = nullptr;
bool quitting = false;
volatile std::sig_atomic_t signal_seen = 0;

bool paused = false;

uint64_t clock_base = 0;  // performance counter at tick clock_base_tick
long clock_base_tick = 0;

std::vector<uint8_t> frame_pixels(kScreenWidth * kScreenHeight);
std::vector<uint8_t> frame_dac(768);

bool joystick_ready = false;
SDL_GameController* pad = nullptr;
SDL_Joystick* stick = nullptr;

joystick_sample tick_sample;  // what the game reads during tick tick_sampled
long tick_sampled = -1;

int virtual_index = -1;                  // the attached virtual pad, or -1
SDL_Joystick* virtual_stick = nullptr;   // its handle for setting it

// The controller or joystick the game reads goes.
void close_controller() {
    if (pad != nullptr) SDL_GameControllerClose(pad);
    if (stick != nullptr) SDL_JoystickClose(stick);
    pad = nullptr;
    stick = nullptr;
}

std::string exe_dir;

audio_source audio_pull = nullptr;
SDL_AudioDeviceID audio_device = 0;
bool audio_dropped = false;  // the device is SDL's dummy
std::vector<int16_t> pulled_frames(kAudioFramesPerTick * 2);
// What the device may hold, in frames: a cushion against the clock's jitter
// when it runs dry, and a limit should its clock run slower than ours.
constexpr Uint32 kQueueCushion = 2 * kAudioFramesPerTick;
constexpr Uint32 kQueueMost = 8 * kAudioFramesPerTick;
std::vector<int16_t> queue_silence(kQueueCushion * 2);
std::FILE* wav = nullptr;
uint64_t wav_frames = 0;

void on_signal(int) { signal_seen = 1; }

void put_le(std::FILE* f, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>(v >> (8 * i) & 0xFF), f);
}

// 16-bit stereo PCM at the output rate; the sizes are right once the file
// is finished.
void write_wav_header(std::FILE* f, uint64_t frames) {
    const uint32_t data = static_cast<uint32_t>(std::min<uint64_t>(frames * 4, 0xFFFFFFFFu - 36));
    std::fwrite("RIFF", 1, 4, f);
    put_le(f, 36 + data, 4);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put_le(f, 16, 4);
    put_le(f, 1, 2);  // PCM
    put_le(f, 2, 2);
    put_le(f, kAudioRate, 4);
    put_le(f, kAudioRate * 4, 4);
    put_le(f, 4, 2);
    put_le(f, 16, 2);
    std::fwrite("data", 1, 4, f);
    put_le(f, data, 4);
}

std::FILE* event_log = nullptr;
std::FILE* record = nullptr;
pad_reading recorded_pad;  // the controller as the record last wrote it

// --record: the key events as an input script, a line as each one comes,
// so that whatever ends the run the file holds everything up to it.
void close_record() {
    if (record == nullptr) return;
    // A run ended by the window or a signal plays again with --frames this.
    std::fprintf(record, "# end %ld\n", ticks);
    std::fclose(record);
    record = nullptr;
}

void open_record(uint32_t start_hundredths) {
    close_record();
    if (cfg.record_file.empty()) return;
    record = std::fopen(cfg.record_file.c_str(), "w");
    if (record == nullptr) {
        console_error(("bramblejack: cannot write " + cfg.record_file + "\n").c_str());
        return;
    }
    std::fprintf(record, "seed %u\n", static_cast<unsigned>(start_hundredths));
    recorded_pad = {};
    std::fflush(record);
}

// The controller is written as the game reads it, when that changes: a
// replay sets the virtual pad to it at the start of the same tick.
void record_pad(const pad_reading& reading) {
    if (record == nullptr || reading == recorded_pad) return;
    recorded_pad = reading;
    std::fprintf(record, "%ld pad %s\n", ticks, pad_words(reading).c_str());
    std::fflush(record);
}

void record_key(const key_id& key, bool down) {
    if (record == nullptr) return;
    std::fprintf(record, "%ld %s %s\n", ticks, down ? "down" : "up", key_name(key).c_str());
    std::fflush(record);
}

void open_event_log() {
    if (event_log != nullptr) {
        std::fclose(event_log);
        event_log = nullptr;
    }
    if (cfg.log_file.empty()) return;
    event_log = std::fopen(cfg.log_file.c_str(), "w");
    if (event_log == nullptr) {
        console_error(("bramblejack: cannot write " + cfg.log_file + "\n").c_str());
    }
}

void open_wav() {
    if (cfg.wav_file.empty() || wav != nullptr) return;
    wav = std::fopen(cfg.wav_file.c_str(), "wb");
    if (wav == nullptr) {
        console_error(("bramblejack: cannot write " + cfg.wav_file + "\n").c_str());
        return;
    }
    wav_frames = 0;
    write_wav_header(wav, 0);
}

void write_wav(const int16_t* stereo, int frames) {
    if (wav == nullptr) return;
    if constexpr (std::endian::native == std::endian::little) {
        std::fwrite(stereo, 4, static_cast<size_t>(frames), wav);
    } else {
        for (int i = 0; i < frames * 2; ++i) put_le(wav, static_cast<uint16_t>(stereo[i]), 2);
    }
    wav_frames += static_cast<uint64_t>(frames);
}

void finish_wav() {
    if (wav == nullptr) return;
    std::fseek(wav, 0, SEEK_SET);
    write_wav_header(wav, wav_frames);
    std::fclose(wav);
    wav = nullptr;
}

void queue_for_device(const int16_t* stereo, int frames) {
    const Uint32 queued = SDL_GetQueuedAudioSize(audio_device) / 4;
    if (queued == 0) {
        SDL_QueueAudio(audio_device, queue_silence.data(), kQueueCushion * 4);
    } else if (queued > kQueueMost) {
        return;  // a short skip keeps the sound in step with the screen
    }
    SDL_QueueAudio(audio_device, stereo, static_cast<Uint32>(frames) * 4);
}

// The mixer advances with the frame clock, in a window as headless: the
// game waits for its voices to end (Get Ready!, a death), and they must end
// at the same tick everywhere for a recorded game to play again the same.
// In a window the device is handed what was pulled.
void pull_audio(long frames) {
    if (audio_pull == nullptr) return;
    while (frames > 0) {
        const int n = static_cast<int>(std::min<long>(frames, kAudioFramesPerTick));
        audio_pull(pulled_frames.data(), n);
        write_wav(pulled_frames.data(), n);
        if (audio_device != 0) queue_for_device(pulled_frames.data(), n);
        frames -= n;
    }
}

void finish_frame();

void request_quit() {
    if (quitting) return;
    quitting = true;
    finish_frame();
    if (quit != nullptr) quit();
    std::exit(0);
}

void sdl_shutdown() {
    close_record();
    close_audio();
    text_mode();
    detach_virtual_pad();
    close_controller();
    SDL_Quit();
}

// Set-1 make code of an SDL key; 0 for keys the PC keyboard doesn't have.
key_id set1_key(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
        key_id k;
        std::string name(1, static_cast<char>('A' + (sc - SDL_SCANCODE_A)));
        key_from_name(name, &k);
        return k;
    }
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) {
        return {static_cast<uint8_t>(0x02 + (sc - SDL_SCANCODE_1)), false, false};
    }
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) {
        return {static_cast<uint8_t>(0x3B + (sc - SDL_SCANCODE_F1)), false, false};
    }
    switch (sc) {
        case SDL_SCANCODE_0: return {0x0B, false, false};
        case SDL_SCANCODE_ESCAPE: return {0x01, false, false};
        case SDL_SCANCODE_MINUS: return {0x0C, false, false};
        case SDL_SCANCODE_EQUALS: return {0x0D, false, false};
        case SDL_SCANCODE_BACKSPACE: return {0x0E, false, false};
        case SDL_SCANCODE_TAB: return {0x0F, false, false};
        case SDL_SCANCODE_LEFTBRACKET: return {0x1A, false, false};
        case SDL_SCANCODE_RIGHTBRACKET: return {0x1B, false, false};
        case SDL_SCANCODE_RETURN: return {0x1C, false, false};
        case SDL_SCANCODE_LCTRL: return {0x1D, false, false};
        case SDL_SCANCODE_SEMICOLON: return {0x27, false, false};
        case SDL_SCANCODE_APOSTROPHE: return {0x28, false, false};
        case SDL_SCANCODE_GRAVE: return {0x29, false, false};
        case SDL_SCANCODE_LSHIFT: return {0x2A, false, false};
        case SDL_SCANCODE_BACKSLASH: return {0x2B, false, false};
        case SDL_SCANCODE_COMMA: return {0x33, false, false};
        case SDL_SCANCODE_PERIOD: return {0x34, false, false};
        case SDL_SCANCODE_SLASH: return {0x35, false, false};
        case SDL_SCANCODE_RSHIFT: return {0x36, false, false};
        case SDL_SCANCODE_KP_MULTIPLY: return {0x37, false, false};
        case SDL_SCANCODE_LALT: return {0x38, false, false};
        case SDL_SCANCODE_SPACE: return {0x39, false, false};
        case SDL_SCANCODE_CAPSLOCK: return {0x3A, false, false};
        case SDL_SCANCODE_NUMLOCKCLEAR: return {0x45, false, false};
        case SDL_SCANCODE_SCROLLLOCK: return {0x46, false, false};
        case SDL_SCANCODE_KP_7: return {0x47, false, false};
        case SDL_SCANCODE_KP_8: return {0x48, false, false};
        case SDL_SCANCODE_KP_9: return {0x49, false, false};
        case SDL_SCANCODE_KP_MINUS: return {0x4A, false, false};
        case SDL_SCANCODE_KP_4: return {0x4B, false, false};
        case SDL_SCANCODE_KP_5: return {0x4C, false, false};
        case SDL_SCANCODE_KP_6: return {0x4D, false, false};
        case SDL_SCANCODE_KP_PLUS: return {0x4E, false, false};
        case SDL_SCANCODE_KP_1: return {0x4F, false, false};
        case SDL_SCANCODE_KP_2: return {0x50, false, false};
        case SDL_SCANCODE_KP_3: return {0x51, false, false};
        case SDL_SCANCODE_KP_0: return {0x52, false, false};
        case SDL_SCANCODE_KP_PERIOD: return {0x53, false, false};
        case SDL_SCANCODE_NONUSBACKSLASH: return {0x56, false, false};
        case SDL_SCANCODE_F11: return {0x57, false, false};
        case SDL_SCANCODE_F12: return {0x58, false, false};
        case SDL_SCANCODE_KP_ENTER: return {0x1C, true, false};
        case SDL_SCANCODE_RCTRL: return {0x1D, true, false};
        case SDL_SCANCODE_KP_DIVIDE: return {0x35, true, false};
        case SDL_SCANCODE_PRINTSCREEN: return {0x37, true, false};
        case SDL_SCANCODE_RALT: return {0x38, true, false};
        case SDL_SCANCODE_HOME: return {0x47, true, false};
        case SDL_SCANCODE_UP: return {0x48, true, false};
        case SDL_SCANCODE_PAGEUP: return {0x49, true, false};
        case SDL_SCANCODE_LEFT: return {0x4B, true, false};
        case SDL_SCANCODE_RIGHT: return {0x4D, true, false};
        case SDL_SCANCODE_END: return {0x4F, true, false};
        case SDL_SCANCODE_DOWN: return {0x50, true, false};
        case SDL_SCANCODE_PAGEDOWN: return {0x51, true, false};
        case SDL_SCANCODE_INSERT: return {0x52, true, false};
        case SDL_SCANCODE_DELETE: return {0x53, true, false};
        case SDL_SCANCODE_LGUI: return {0x5B, true, false};
        case SDL_SCANCODE_RGUI: return {0x5C, true, false};
        case SDL_SCANCODE_APPLICATION: return {0x5D, true, false};
        case SDL_SCANCODE_PAUSE: return {0x45, false, true};
        default: return {0, false, false};
    }
}

// One key event, real or scripted, through the keyboard interrupt. The
// Pause key holds the machine until the next key press; that press ends it
// and is seen like any other.
void key_event(const key_id& key, bool down) {
    // Written before the handler sees it: F10 ends the run inside it.
    record_key(key, down);
    if (down && paused && !key.is_pause) paused = false;
    for (uint8_t b : scan_bytes(key, down)) keyboard_interrupt(b);
    if (down && key.is_pause) paused = true;
}

// A controller line of a script: the virtual pad takes that reading, or
// goes when there was none.
void play_pad(const pad_reading& p) {
    if (!p.present) {
        detach_virtual_pad();
        return;
    }
    if (virtual_index < 0 && !attach_virtual_pad()) return;
    // The axis value that reads as that count again.
    auto axis = [](int count) { return static_cast<int16_t>((count - 1) * 512 - 32768); };
    set_virtual_pad({axis(p.x_count), axis(p.y_count), p.a, p.b});
}

void deliver_script_events() {
    while (next_script_event < script.events.size() &&
           script.events[next_script_event].tick <= ticks) {
        const script_event& e = script.events[next_script_event++];
        if (e.is_pad) {
            play_pad(e.pad);
        } else {
            key_event(e.key, e.down);
        }
    }
}

void toggle_fullscreen() {
    if (window == nullptr) return;
    fullscreen = !fullscreen;
    SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    SDL_ShowCursor(fullscreen ? SDL_DISABLE : SDL_ENABLE);
}

void open_first_controller() {
    if (pad != nullptr || stick != nullptr) return;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_IsGameController(i)) {
            pad = SDL_GameControllerOpen(i);
            if (pad != nullptr) return;
        }
    }
    if (SDL_NumJoysticks() > 0) stick = SDL_JoystickOpen(0);
}

void pump_real_events() {
    if (!SDL_WasInit(SDL_INIT_VIDEO) && !joystick_ready) return;
    SDL_Event ev;
    while (SDL_PollEvent(&ev) != 0) {
        switch (ev.type) {
            case SDL_QUIT:
                request_quit();
                break;
            case SDL_WINDOWEVENT:
                // Fullscreen sizes are the screen's, not the player's choice.
                if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && !fullscreen) {
                    windowed_w = ev.window.data1;
                    windowed_h = ev.window.data2;
                }
                presenter_window_event(ev.window.event);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const bool down = ev.type == SDL_KEYDOWN;
                if (ev.key.keysym.scancode == SDL_SCANCODE_F11) {
                    // F11 belongs to the window, not to the game.
                    if (down && ev.key.repeat == 0) toggle_fullscreen();
                    break;
                }
                key_id key = set1_key(ev.key.keysym.scancode);
                if (key.code == 0) break;
                // The keyboard repeats a held key with further make codes.
                key_event(key, down);
                break;
            }
            case SDL_CONTROLLERDEVICEADDED:
            case SDL_JOYDEVICEADDED:
                if (joystick_ready) open_first_controller();
                break;
            default:
                break;
        }
    }
}

void grab_frame() {
    if (source != nullptr) {
        source(frame_pixels.data(), frame_dac.data());
    } else {
        std::fill(frame_pixels.begin(), frame_pixels.end(), 0);
        std::fill(frame_dac.begin(), frame_dac.end(), 0);
    }
}

// The frame begun at the last retrace, as the beam drew it after that
// retrace: from the display start latched there, with the memory and the
// colour table as the game has left them since (a fade step or a cycle
// written right after the wait shows in this frame, as on the card).
void finish_frame() {
    if (!frame_begun) return;
    frame_begun = false;
    const bool shot_due = std::any_of(cfg.shots.begin(), cfg.shots.end(),
                                      [](const shot_request& s) { return s.tick == ticks; });
    if (window == nullptr && !shot_due) return;
    grab_frame();
    if (window != nullptr) present_frame(frame_pixels.data(), frame_dac.data());
    for (const auto& shot : cfg.shots) {
        if (shot.tick == ticks && !write_png(shot.file, frame_pixels.data(), frame_dac.data())) {
            console_error(("bramblejack: cannot write " + shot.file + "\n").c_str());
        }
    }
}

// Waits for the tick's moment of the 70 Hz clock in real time.
void pace() {
    if (cfg.headless) return;
    const uint64_t freq = SDL_GetPerformanceFrequency();
    if (clock_base == 0) {
        clock_base = SDL_GetPerformanceCounter();
        clock_base_tick = ticks;
    }
    auto deadline = [&] {
        return clock_base + static_cast<uint64_t>(ticks - clock_base_tick) * freq / kTicksPerSecond;
    };
    uint64_t now = SDL_GetPerformanceCounter();
    if (now > deadline() + freq / 4) {
        // Far behind (a stall, a debugger): start counting afresh rather
        // than racing to catch up.
        clock_base = now;
        clock_base_tick = ticks;
        return;
    }
    // Slept, not spun: the kernel wakes us within a few tens of
    // microseconds, and the deadline is absolute, so lateness never adds up.
    while ((now = SDL_GetPerformanceCounter()) < deadline()) {
        const uint64_t left_us = (deadline() - now) * 1000000 / freq;
        std::this_thread::sleep_for(std::chrono::microseconds(std::max<uint64_t>(left_us, 50)));
    }
}

void run_tick() {
    finish_frame();
    ++ticks;
    if (latch != nullptr) latch();
    frame_begun = true;
    pace();
    pull_audio(kAudioFramesPerTick);
    if (cfg.frames >= 0 && ticks >= cfg.frames) request_quit();
    deliver_script_events();
    pump_real_events();
    if (signal_seen != 0) request_quit();
}

}  // namespace

void start(const config& c, const input_script* s) {
    cfg = c;
    script = s != nullptr ? *s : input_script{};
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
        localtime_r(&now, &local);
        start_hundredths =
            static_cast<uint32_t>((local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 100) +
            static_cast<uint32_t>(SDL_GetTicks() / 10 % 100);
    }
    start_ms = static_cast<uint32_t>(static_cast<uint64_t>(start_hundredths) * 10 % kMsPerDay);
    open_record(start_hundredths);

    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    static bool registered = false;
    if (!registered) {
        std::atexit(sdl_shutdown);
        registered = true;
    }
}

bool open_display() {
    if (cfg.headless) {
        headless_open = true;
        return true;
    }
    if (window != nullptr) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // SDL falls back to an invisible screen when there is no real one; a
    // player would see nothing, so that counts as no display unless asked
    // for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (std::getenv("SDL_VIDEODRIVER") == nullptr && driver != nullptr &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // The window as the player left it last time, unless the command line
    // says otherwise.
    kept_settings = load_settings(user_file_path(kSettingsFile));
    int w = kScreenWidth * cfg.scale;
    int h = 240 * cfg.scale;
    if (!cfg.scale_set && kept_settings.width > 0) {
        w = kept_settings.width;
        h = kept_settings.height;
        // Kept from a bigger screen than this one: no bigger than it.
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
            w = std::clamp(w, kSmallestWindowWidth, std::max(usable.w, kSmallestWindowWidth));
            h = std::clamp(h, kSmallestWindowHeight, std::max(usable.h, kSmallestWindowHeight));
        }
    }
    fullscreen = cfg.fullscreen || kept_settings.fullscreen;
    windowed_w = w;
    windowed_h = h;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window = SDL_CreateWindow("Bramblejack", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                              flags);
    if (window == nullptr) return false;
    SDL_SetWindowMinimumSize(window, kSmallestWindowWidth, kSmallestWindowHeight);
    if (!open_presenter(window, cfg.renderer)) {
        text_mode();
        return false;
    }
    if (fullscreen) SDL_ShowCursor(SDL_DISABLE);
    return true;
}

void text_mode() {
    // The last frame is drawn by now: its screenshot is due too.
    finish_frame();
    headless_open = false;
    if (window != nullptr) {
        const window_settings now{windowed_w, windowed_h, fullscreen};
        if (now != kept_settings) save_settings(user_file_path(kSettingsFile), now);
        kept_settings = now;
    }
    close_presenter();
    if (window != nullptr) SDL_DestroyWindow(window);
    window = nullptr;
}

bool display_open() { return window != nullptr || headless_open; }

void set_screen_source(screen_source s, frame_latch l) {
    source = s;
    latch = l;
}

void set_quit_routine(quit_routine routine) { quit = routine; }

void wait_tick() {
    run_tick();
    // Pause: everything stands, the screen stays up, until a key is pressed.
    while (paused) run_tick();
}

long tick_count() { return ticks; }

bool event_log_open() { return event_log != nullptr; }

void write_event_log(const char* line) {
    if (event_log == nullptr) return;
    std::fputs(line, event_log);
    std::fputc('\n', event_log);
    // Flushed at once: the process may end in any exit path.
    std::fflush(event_log);
}

uint32_t time_of_day_ms() {
    const uint64_t ms = start_ms + static_cast<uint64_t>(ticks) * 1000 / kTicksPerSecond;
    return static_cast<uint32_t>(ms % kMsPerDay);
}

void delay_ms(unsigned ms) {
    // A beep lasts less than a frame: the sound runs on for it, so that it
    // is heard, and headless it is written the same.
    pull_audio(static_cast<long>(ms) * kAudioRate / 1000);
    if (!cfg.headless) SDL_Delay(ms);
}

namespace {

// The controller as it stands now.
joystick_sample sample_joystick() {
    joystick_sample s;
    if (cfg.headless && virtual_index < 0) return s;
    if (!joystick_ready) {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK) != 0) return s;
        joystick_ready = true;
        open_first_controller();
    }
    auto count = [](int axis) { return (axis + 32768) / 512 + 1; };  // 1..128, 65 at rest
    if (pad != nullptr) {
        SDL_GameControllerUpdate();
        s.x_count = count(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX));
        s.y_count = count(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
        if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) s.x_count = 1;
        if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) s.x_count = 128;
        if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP)) s.y_count = 1;
        if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) s.y_count = 128;
        s.buttons[0] = SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_A) != 0;
        s.buttons[1] = SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_B) != 0;
    } else if (stick != nullptr) {
        SDL_JoystickUpdate();
        s.x_count = count(SDL_JoystickGetAxis(stick, 0));
        s.y_count = count(SDL_JoystickGetAxis(stick, 1));
        if (SDL_JoystickNumHats(stick) > 0) {
            Uint8 hat = SDL_JoystickGetHat(stick, 0);
            if (hat & SDL_HAT_LEFT) s.x_count = 1;
            if (hat & SDL_HAT_RIGHT) s.x_count = 128;
            if (hat & SDL_HAT_UP) s.y_count = 1;
            if (hat & SDL_HAT_DOWN) s.y_count = 128;
        }
        s.buttons[0] = SDL_JoystickGetButton(stick, 0) != 0;
        s.buttons[1] = SDL_JoystickGetButton(stick, 1) != 0;
    }
    return s;
}

}  // namespace

joystick_sample read_joystick() {
    // Read once a tick, like the keys, so a recorded game sees the same
    // controller at every read of that tick when it is played again.
    if (tick_sampled == ticks) return tick_sample;
    tick_sample = sample_joystick();
    tick_sampled = ticks;
    const joystick_sample& s = tick_sample;
    pad_reading reading;
    if (s.x_count > 0) reading = {true, s.x_count, s.y_count, s.buttons[0], s.buttons[1]};
    record_pad(reading);
    return tick_sample;
}

bool attach_virtual_pad() {
    detach_virtual_pad();
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK) != 0) return false;
    joystick_ready = true;
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Bramblejack virtual pad";
    virtual_index = SDL_JoystickAttachVirtualEx(&desc);
    tick_sampled = -1;
    if (virtual_index < 0) return false;
    virtual_stick = SDL_JoystickOpen(virtual_index);
    // It is the pad the game reads, whatever else is plugged in.
    close_controller();
    pad = SDL_IsGameController(virtual_index) ? SDL_GameControllerOpen(virtual_index) : nullptr;
    stick = pad == nullptr ? SDL_JoystickOpen(virtual_index) : nullptr;
    if (virtual_stick == nullptr || (pad == nullptr && stick == nullptr)) {
        detach_virtual_pad();
        return false;
    }
    return true;
}

void detach_virtual_pad() {
    if (virtual_index < 0) return;
    close_controller();
    if (virtual_stick != nullptr) SDL_JoystickClose(virtual_stick);
    virtual_stick = nullptr;
    SDL_JoystickDetachVirtual(virtual_index);
    virtual_index = -1;
    tick_sampled = -1;
}

void set_virtual_pad(const pad_state& p) {
    if (virtual_stick == nullptr) return;
    tick_sampled = -1;  // read again, even within this tick
    // A plain joystick reads its first two axes and buttons: the same numbers.
    SDL_JoystickSetVirtualAxis(virtual_stick, SDL_CONTROLLER_AXIS_LEFTX, p.x);
    SDL_JoystickSetVirtualAxis(virtual_stick, SDL_CONTROLLER_AXIS_LEFTY, p.y);
    SDL_JoystickSetVirtualButton(virtual_stick, SDL_CONTROLLER_BUTTON_A, p.a ? 1 : 0);
    SDL_JoystickSetVirtualButton(virtual_stick, SDL_CONTROLLER_BUTTON_B, p.b ? 1 : 0);
}

bool open_audio(audio_source pull) {
    close_audio();
    if (cfg.headless) {
        audio_pull = pull;
        open_wav();
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = kAudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 512;  // about 12 ms: a tone set in a frame is heard in the next
    want.callback = nullptr;  // queued at every tick
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware wants.
    audio_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (audio_device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    audio_dropped = driver != nullptr && std::strcmp(driver, "dummy") == 0;
    audio_pull = pull;
    open_wav();
    SDL_PauseAudioDevice(audio_device, 0);
    return true;
}

void close_audio() {
    if (audio_device != 0) {
        SDL_CloseAudioDevice(audio_device);
        audio_device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    audio_pull = nullptr;
    finish_wav();
}

bool audio_open() { return audio_pull != nullptr; }

// SDL's dummy driver takes the samples and drops them: nobody hears it.
bool audio_heard() { return (audio_device != 0 && !audio_dropped) || wav != nullptr; }

void lock_audio() {
    if (audio_device != 0) SDL_LockAudioDevice(audio_device);
}

void unlock_audio() {
    if (audio_device != 0) SDL_UnlockAudioDevice(audio_device);
}

bool pc_speaker_only() { return cfg.pc_speaker; }

resampler::~resampler() {
    if (stream_ != nullptr) SDL_FreeAudioStream(static_cast<SDL_AudioStream*>(stream_));
}

bool resampler::set_input(int rate, int channels) {
    if (stream_ != nullptr && rate == rate_ && channels == channels_) {
        clear();
        return true;
    }
    if (stream_ != nullptr) SDL_FreeAudioStream(static_cast<SDL_AudioStream*>(stream_));
    stream_ = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(channels), rate, AUDIO_S16SYS, 2,
                                 kAudioRate);
    rate_ = stream_ != nullptr ? rate : 0;
    channels_ = stream_ != nullptr ? channels : 0;
    return stream_ != nullptr;
}

void resampler::put(const int16_t* samples, int frames) {
    if (stream_ == nullptr || frames <= 0) return;
    SDL_AudioStreamPut(static_cast<SDL_AudioStream*>(stream_), samples,
                       frames * channels_ * static_cast<int>(sizeof(int16_t)));
}

void resampler::flush() {
    if (stream_ != nullptr) SDL_AudioStreamFlush(static_cast<SDL_AudioStream*>(stream_));
}

int resampler::get(int16_t* stereo, int frames) {
    if (stream_ == nullptr || frames <= 0) return 0;
    const int got = SDL_AudioStreamGet(static_cast<SDL_AudioStream*>(stream_), stereo, frames * 4);
    return got > 0 ? got / 4 : 0;
}

void resampler::clear() {
    if (stream_ != nullptr) SDL_AudioStreamClear(static_cast<SDL_AudioStream*>(stream_));
}

bool stdout_is_terminal() { return isatty(STDOUT_FILENO) != 0; }

void console_write(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void console_error(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}

void set_executable_path(const char* argv0) {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec && argv0 != nullptr) self = std::filesystem::absolute(argv0, ec);
    if (!ec) exe_dir = self.parent_path().string();
}

std::string user_folder() {
    if (!cfg.data_file.empty() || exe_dir.empty()) return {};
#ifdef BRAMBLEJACK_DATADIR_FROM_BINDIR
    // Installed: the data dir sits where the install put it beside bin/.
    // A build tree has no such folder, and keeps the files where it runs.
    std::error_code ec;
    const auto installed_data =
        std::filesystem::path(exe_dir) / BRAMBLEJACK_DATADIR_FROM_BINDIR / "data.mbx";
    if (!std::filesystem::is_regular_file(installed_data, ec)) return {};
#else
    return {};
#endif
    // Relative values are to be ignored, says the XDG convention.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') return (std::filesystem::path(xdg) / "bramblejack").string();
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return (std::filesystem::path(home) / ".local/share/bramblejack").string();
    }
    return {};
}

std::string user_file_path(const char* name) {
    const std::string folder = user_folder();
    if (folder.empty()) return name;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return (std::filesystem::path(folder) / name).string();
}

std::string data_file_path(const char* name) {
    const std::string n = name;
    if (n == "data.mbx" && !cfg.data_file.empty()) return cfg.data_file;
    std::error_code ec;
    if (std::filesystem::is_regular_file(n, ec)) return n;
    // The other data files are also looked for beside the --data archive.
    if (!cfg.data_file.empty()) {
        auto beside_data = std::filesystem::path(cfg.data_file).parent_path() / n;
        if (std::filesystem::is_regular_file(beside_data, ec)) return beside_data.string();
    }
    if (!exe_dir.empty()) {
        auto beside = std::filesystem::path(exe_dir) / n;
        if (std::filesystem::is_regular_file(beside, ec)) return beside.string();
#ifdef BRAMBLEJACK_DATADIR_FROM_BINDIR
        // Installed under another prefix than the one configured (cmake
        // --install --prefix): the data dir keeps its place beside bin/.
        auto relocated = std::filesystem::path(exe_dir) / BRAMBLEJACK_DATADIR_FROM_BINDIR / n;
        if (std::filesystem::is_regular_file(relocated, ec)) return relocated.string();
#endif
    }
#ifdef BRAMBLEJACK_DATADIR
    auto installed = std::filesystem::path(BRAMBLEJACK_DATADIR) / n;
    if (std::filesystem::is_regular_file(installed, ec)) return installed.string();
#endif
    return n;
}

}  // namespace platform
