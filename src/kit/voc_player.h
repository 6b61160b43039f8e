// The digitised effect: a VOC image decoded as it plays and resampled to
// the output's 44,100 Hz stereo.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "kit/resampler.h"
#include "kit/voc_decoder.h"

class voc_player {
public:
    // Plays an image from its start; the image is read until it ends or
    // stop() is called. False when it isn't a VOC image (nothing plays).
    bool start(const uint8_t* image, size_t size);
    void stop();

    // True until the last frame of the effect has been given out.
    bool playing() const { return image_ != nullptr; }
    // The image being read; null when none.
    const uint8_t* image() const { return image_; }

    // Writes frames of 44,100 Hz stereo: the effect, then silence.
    void render(int16_t* stereo, int frames);

private:
    static constexpr size_t kChunk = 512;  // source frames decoded at a time

    voc_decoder decoder_;
    resampler resampler_;
    voc_format input_{};    // what the resampler takes now
    bool flushed_ = false;  // its input has ended
    const uint8_t* image_ = nullptr;
    std::array<int16_t, 2 * kChunk> scratch_{};
};
