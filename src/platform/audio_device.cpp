// The sound output: the mixer pulled with the frame clock, and what it
// gives queued to the SDL audio device (with a cushion and a limit) and
// handed to --wav.
#include "platform/platform_state.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform::detail {

hearing_hook hearing = nullptr;

namespace {

audio_source audio_pull = nullptr;
SDL_AudioDeviceID audio_device = 0;
bool audio_dropped = false;  // the device is SDL's dummy
std::vector<int16_t> pulled_frames(kAudioFramesPerTick * 2);
// What the device may hold, in frames: a cushion against the clock's jitter
// when it runs dry, and a limit should its clock run slower than ours.
constexpr Uint32 kQueueCushion = 2 * kAudioFramesPerTick;
constexpr Uint32 kQueueMost = 8 * kAudioFramesPerTick;
std::vector<int16_t> queue_silence(kQueueCushion * 2);

void queue_for_device(const int16_t* stereo, int frames) {
    const Uint32 queued = SDL_GetQueuedAudioSize(audio_device) / 4;
    if (queued == 0) {
        SDL_QueueAudio(audio_device, queue_silence.data(), kQueueCushion * 4);
    } else if (queued > kQueueMost) {
        return;  // a short skip keeps the sound in step with the screen
    }
    SDL_QueueAudio(audio_device, stereo, static_cast<Uint32>(frames) * 4);
}

}  // namespace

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

}  // namespace platform::detail

namespace platform {

using namespace detail;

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
    audio_pull = pull;
    open_wav();
    const char* driver = SDL_GetCurrentAudioDriver();
    audio_dropped = driver != nullptr && std::strcmp(driver, "dummy") == 0;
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

void set_hearing_hook(hearing_hook hook) { detail::hearing = hook; }

void lock_audio() {
    if (audio_device != 0) SDL_LockAudioDevice(audio_device);
}

void unlock_audio() {
    if (audio_device != 0) SDL_UnlockAudioDevice(audio_device);
}

bool pc_speaker_only() { return cfg.pc_speaker; }

}  // namespace platform
