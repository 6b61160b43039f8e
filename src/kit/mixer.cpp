#include "kit/mixer.h"

#include <algorithm>
#include <cmath>

#include "kit/worx.h"
#include "platform/platform.h"

namespace {

constexpr double kTimerClock = 1193181.0;
// Modest: the speaker is a beeper beside the card, not the lead.
constexpr int kSpeakerAmplitude = 2500;
// Past this the speaker can't be heard; a naive square wave up there would
// fold back into the audible band, so it gives nothing.
constexpr double kHighestTone = 20000.0;

// Level 15 is full; each step down is 2 dB, and 0 is off.
int gain_of_level(int level) {
    level = std::clamp(level, 0, 15);
    if (level == 0) return 0;
    return static_cast<int>(std::lround(4096.0 * std::pow(10.0, -(15 - level) * 2.0 / 20.0)));
}

// The emulated chips play quietly and the effects are made at full scale:
// at the same card levels the song and the FM notes get 3 dB more and the
// digitised effects 6 dB less, so that the voices and bursts sit a little
// over the song (measured in tests/mix_balance_test.cpp) and the two
// together stay clear of clipping.
int fm_gain_of_level(int level) { return gain_of_level(level) * 91 / 64; }
int voc_gain_of_level(int level) { return gain_of_level(level) * 32 / 64; }

}  // namespace

void mixer::set_fm_volume(int left, int right) {
    fm_gain_ = {fm_gain_of_level(left), fm_gain_of_level(right)};
}

void mixer::set_voc_volume(int left, int right) {
    voc_gain_ = {voc_gain_of_level(left), voc_gain_of_level(right)};
}

void mixer::set_heard(bool heard) {
    heard_ = heard;
    fm_.set_heard(heard);
    song_.set_heard(heard);
}

void mixer::mix(int16_t* stereo, int frames) {
    while (frames > 0) {
        const int n = std::min(frames, kChunk);
        mix_chunk(stereo, n);
        stereo += 2 * n;
        frames -= n;
    }
}

void mixer::mix_chunk(int16_t* stereo, int frames) {
    fm_.render(fm_out_.data(), frames);
    song_.render(song_out_.data(), frames);
    voc_.render(voc_out_.data(), frames);
    if (!heard_) {
        std::fill(stereo, stereo + 2 * frames, int16_t{0});
        return;
    }

    // The speaker takes the low 16 bits of the frequency, as the timer's
    // divisor was worked out from them: a value a little below 0 is a tone
    // far above hearing.
    const unsigned frequency = speaker_frequency() & 0xFFFFu;
    uint32_t step = 0;
    if (frequency != 0) {
        const unsigned divisor = std::min(1193181u / frequency, 65536u);
        const double hz = kTimerClock / divisor;
        if (hz <= kHighestTone) {
            step = static_cast<uint32_t>(std::lround(hz / platform::kAudioRate * 4294967296.0));
        }
    }
    if (step == 0) speaker_phase_ = 0;  // the next tone starts on its rising edge

    for (int i = 0; i < frames; ++i) {
        int speaker = 0;
        if (step != 0) {
            speaker = speaker_phase_ < 0x80000000u ? kSpeakerAmplitude : -kSpeakerAmplitude;
            speaker_phase_ += step;
        }
        for (int c = 0; c < 2; ++c) {
            const int k = 2 * i + c;
            const int fm = (fm_out_[k] + song_out_[k]) * fm_gain_[c];
            const int voc = voc_out_[k] * voc_gain_[c];
            const int sum = (fm + voc) / 4096 + speaker;
            stereo[k] = static_cast<int16_t>(std::clamp(sum, -32768, 32767));
        }
    }
}
