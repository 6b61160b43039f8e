/*
 * Pulls VOC sound through the resampler on demand: render() first takes the frames the resampler
 * has ready, and decodes another chunk only while the request is still short. image_ doubles as
 * the playing flag, so it outlasts the decoder until the resampler's tail has been handed out.
 */
#include "kit/voc_player.h"

#include <algorithm>

bool voc_player::start(const uint8_t* image, size_t size) {
    stop();
    if (!decoder_.open(image, size)) return false;
    if (decoder_.done()) return true;  // a VOC with nothing in it
    input_ = decoder_.format();
    if (!resampler_.set_input(input_.rate, input_.channels)) {
        decoder_.close();
        return true;
    }
    flushed_ = false;
    image_ = image;
    return true;
}

void voc_player::stop() {
    decoder_.close();
    resampler_.clear();
    image_ = nullptr;
}

void voc_player::render(int16_t* stereo, int frames) {
    int done = 0;
    while (image_ != nullptr && done < frames) {
        done += resampler_.get(stereo + 2 * done, frames - done);
        if (done == frames) break;
        if (decoder_.done() || decoder_.format() != input_) {
            // The end, or a new sample format: first everything the
            // resampler holds comes out.
            if (!flushed_) {
                // The continue goes back to get() for the tail; flushed_ then lets the next visit
                // end or switch format.
                resampler_.flush();
                flushed_ = true;
                continue;
            }
            if (decoder_.done()) {
                image_ = nullptr;
                break;
            }
            input_ = decoder_.format();
            flushed_ = false;
            if (!resampler_.set_input(input_.rate, input_.channels)) decoder_.close();
            continue;
        }
        // scratch_ holds 2 * 512 samples, enough for a full chunk even in stereo.
        const size_t n = decoder_.read(scratch_.data(), kChunk);
        resampler_.put(scratch_.data(), static_cast<int>(n));
    }
    std::fill(stereo + 2 * done, stereo + 2 * frames, int16_t{0});
}
