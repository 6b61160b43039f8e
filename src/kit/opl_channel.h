// The card's FM effect voices: the notes the game starts and stops itself
// (GONOTE, STOPNOTE), on an OPL3 of their own so that the song never steals
// them. Channel N sounds with instrument N of the bank; the game uses
// channel 1 only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

class CNemuopl;

// An instrument as IBK banks and CMF songs keep it, 16 bytes: the
// characteristic (tremolo, vibrato, sustain, key scaling, multiple), level,
// attack/decay, sustain/release and wave bytes, modulator before carrier for
// each, then feedback/connection and five unused bytes.
using fm_patch = std::array<uint8_t, 16>;

// Instrument `number` of an IBK image ("IBK" 0x1A, 128 instruments of 16
// bytes, 128 names of 9); false when the image isn't a whole bank.
bool ibk_instrument(const uint8_t* image, size_t size, int number, fm_patch* out);

class opl_channel {
public:
    static constexpr int kChannels = 9;

    opl_channel();
    ~opl_channel();
    opl_channel(const opl_channel&) = delete;
    opl_channel& operator=(const opl_channel&) = delete;

    void set_patch(int channel, const fm_patch& patch);
    // note: MIDI numbering (60 is middle C); velocity 1 to 127, 0 lets go.
    void go_note(int channel, int note, int velocity);
    // Lets go of the note if it is the one the channel plays.
    void stop_note(int channel, int note);
    // Every key up and the sound cut at once.
    void silence();

    // Unheard, the notes are written to the chip all the same but it makes
    // no samples: render gives silence.
    void set_heard(bool heard) { heard_ = heard; }

    // Writes frames of 44,100 Hz stereo.
    void render(int16_t* stereo, int frames);

private:
    void write(int reg, int value);
    void key(int channel, bool on);

    std::unique_ptr<CNemuopl> opl_;
    std::array<fm_patch, kChannels> patches_{};
    std::array<int, kChannels> notes_{};   // the note each channel plays, -1 when none
    std::array<uint8_t, kChannels> b0_{};  // key, block and F-number high bits as written
    // Once every key is up and the chip has put out nothing for a while it
    // is left alone: most of the time no effect note sounds.
    bool idle_ = true;
    int quiet_frames_ = 0;
    bool heard_ = true;
};
