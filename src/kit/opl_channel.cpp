#include "kit/opl_channel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <adplug/nemuopl.h>
#pragma GCC diagnostic pop

#include "platform/platform.h"

namespace {

constexpr int kBankInstruments = 128;
constexpr size_t kBankSize = 4 + kBankInstruments * 16 + kBankInstruments * 9;

// The chip's clock over 72: the rate its F-numbers count in.
constexpr double kOplRate = 49716.0;

// The first operator of each channel; the carrier is three further on.
constexpr int kOperator[opl_channel::kChannels] = {0x00, 0x01, 0x02, 0x08, 0x09,
                                                   0x0A, 0x10, 0x11, 0x12};

// A plain sine that holds while the key is down, until a bank is loaded.
constexpr fm_patch kPlainSine = {0x20, 0x21, 0x3F, 0x00, 0xF0, 0xF2, 0xF0, 0x04, 0x00, 0x00, 0x00};

// After this long with every key up and nothing louder than the chip's
// floor (each released voice hums at about +-1), it has nothing more to say.
constexpr int kQuietFrames = 2048;
constexpr int kQuietLevel = 8;

// Block and F-number of a MIDI note: the lowest block that holds it, for
// the finest steps.
void note_frequency(int note, int* block, int* fnum) {
    const double hz = 440.0 * std::pow(2.0, (note - 69) / 12.0);
    for (int b = 0; b < 8; ++b) {
        const double f = hz * static_cast<double>(1 << (20 - b)) / kOplRate;
        if (f < 1023.5 || b == 7) {
            *block = b;
            *fnum = std::clamp(static_cast<int>(std::lround(f)), 1, 1023);
            return;
        }
    }
}

}  // namespace

bool ibk_instrument(const uint8_t* image, size_t size, int number, fm_patch* out) {
    if (image == nullptr || size < kBankSize || number < 0 || number >= kBankInstruments) {
        return false;
    }
    if (std::memcmp(image, "IBK\x1a", 4) != 0) return false;
    std::memcpy(out->data(), image + 4 + number * 16, out->size());
    return true;
}

opl_channel::opl_channel() : opl_(std::make_unique<CNemuopl>(platform::kAudioRate)) {
    notes_.fill(-1);
    patches_.fill(kPlainSine);
    silence();
}

opl_channel::~opl_channel() = default;

void opl_channel::write(int reg, int value) {
    opl_->write(reg, value);
    idle_ = false;
    quiet_frames_ = 0;
}

void opl_channel::silence() {
    opl_->init();
    write(0x01, 0x20);  // wave selection on
    write(0x08, 0x00);
    write(0xBD, 0x00);  // melodic mode: all nine channels are notes
    notes_.fill(-1);
    b0_.fill(0);
    for (int c = 0; c < kChannels; ++c) set_patch(c, patches_[c]);
}

void opl_channel::set_patch(int channel, const fm_patch& patch) {
    if (channel < 0 || channel >= kChannels) return;
    patches_[channel] = patch;
    const int mod = kOperator[channel];
    const int car = mod + 3;
    write(0x20 + mod, patch[0]);
    write(0x20 + car, patch[1]);
    write(0x40 + mod, patch[2]);
    write(0x40 + car, patch[3]);
    write(0x60 + mod, patch[4]);
    write(0x60 + car, patch[5]);
    write(0x80 + mod, patch[6]);
    write(0x80 + car, patch[7]);
    write(0xE0 + mod, patch[8] & 7);
    write(0xE0 + car, patch[9] & 7);
    write(0xC0 + channel, (patch[10] & 0x0F) | 0x30);  // both speakers
}

void opl_channel::key(int channel, bool on) {
    b0_[channel] = static_cast<uint8_t>(on ? b0_[channel] | 0x20 : b0_[channel] & ~0x20);
    write(0xB0 + channel, b0_[channel]);
}

void opl_channel::go_note(int channel, int note, int velocity) {
    if (channel < 0 || channel >= kChannels) return;
    if (velocity <= 0) {
        stop_note(channel, note);
        return;
    }
    note = std::clamp(note, 0, 127);
    // One voice a channel: a new note starts over, with a fresh attack.
    if (b0_[channel] & 0x20) key(channel, false);

    // Softer notes: the carrier (and in additive mode the modulator, which
    // is heard too) a little quieter.
    const fm_patch& p = patches_[channel];
    const int softer = (127 - std::min(velocity, 127)) / 4;
    auto level = [softer](uint8_t scaling_level) {
        return (scaling_level & 0xC0) | std::min(63, (scaling_level & 0x3F) + softer);
    };
    const int mod = kOperator[channel];
    write(0x40 + mod + 3, level(p[3]));
    write(0x40 + mod, (p[10] & 1) != 0 ? level(p[2]) : p[2]);

    int block = 0;
    int fnum = 0;
    note_frequency(note, &block, &fnum);
    write(0xA0 + channel, fnum & 0xFF);
    b0_[channel] = static_cast<uint8_t>(block << 2 | fnum >> 8);
    key(channel, true);
    notes_[channel] = note;
}

void opl_channel::stop_note(int channel, int note) {
    if (channel < 0 || channel >= kChannels || notes_[channel] != note) return;
    key(channel, false);
    notes_[channel] = -1;
}

void opl_channel::render(int16_t* stereo, int frames) {
    if (idle_ || !heard_) {
        std::fill(stereo, stereo + 2 * frames, int16_t{0});
        return;
    }
    opl_->update(stereo, frames);
    if (std::any_of(notes_.begin(), notes_.end(), [](int n) { return n >= 0; })) return;
    const bool quiet = std::all_of(stereo, stereo + 2 * frames,
                                   [](int16_t s) { return std::abs(s) <= kQuietLevel; });
    quiet_frames_ = quiet ? quiet_frames_ + frames : 0;
    if (quiet_frames_ >= kQuietFrames) idle_ = true;
}
