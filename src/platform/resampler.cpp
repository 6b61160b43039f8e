// The conversion of the digitised effects to the output's rate and
// channels, through SDL's audio stream, so that the kit needs no SDL.
#include "platform/platform.h"

#include <SDL.h>

namespace platform {

resampler::~resampler() {
    if (stream_ != nullptr) SDL_FreeAudioStream(static_cast<SDL_AudioStream*>(stream_));
}

// A call with the same format keeps the stream and only empties it. A new format needs a new
// stream, since the source format is fixed when one is made; the output side is 16-bit stereo at
// kAudioRate.
bool resampler::set_input(int rate, int channels) {
    if (stream_ != nullptr && rate == rate_ && channels == channels_) {
        clear();
        return true;
    }
    if (stream_ != nullptr) SDL_FreeAudioStream(static_cast<SDL_AudioStream*>(stream_));
    stream_ = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(channels), rate, AUDIO_S16SYS, 2,
                                 kAudioRate);
    // After a failure stream_ is null and the format reads as 0, so put, flush and clear do
    // nothing and get returns 0.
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
    // A stereo frame is two 16-bit samples, 4 bytes, so 1764 bytes make 441 frames. SDL's -1 for
    // an error becomes 0 below.
    const int got = SDL_AudioStreamGet(static_cast<SDL_AudioStream*>(stream_), stereo, frames * 4);
    return got > 0 ? got / 4 : 0;
}

void resampler::clear() {
    if (stream_ != nullptr) SDL_AudioStreamClear(static_cast<SDL_AudioStream*>(stream_));
}

}  // namespace platform
