// Our FM instruments: one table that the instrument bank "mt32.ibk" is made
// of and that the songs pick their voices from by name.
//
// Instrument numbers are bank positions. The game's card notes (the chirps,
// sweeps and jingles of the sound table) sound on FM channel 1, and channel N
// takes bank instrument N, so instrument 1, "FXLEAD", is a bright clean
// square lead made to sound good from note 20 to note 105.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace music {

// One OPL2 operator, field by field as the chip has them.
struct fm_operator {
    uint8_t am;       // 1: tremolo
    uint8_t vib;      // 1: vibrato
    uint8_t eg;       // 1: holds at the sustain level until the key is let go; 0: decays on
    uint8_t ksr;      // 1: envelopes quicken with pitch
    uint8_t mult;     // frequency multiple, 0 (one half) to 15
    uint8_t ksl;      // 0 to 3: level falls with pitch
    uint8_t level;    // attenuation, 0 (loudest) to 63, 0.75 dB a step
    uint8_t attack;   // 0 to 15 (15: at once)
    uint8_t decay;    // 0 to 15
    uint8_t sustain;  // attenuation held while sustaining, 0 to 15, 3 dB a step
    uint8_t release;  // 0 to 15
    uint8_t wave;     // 0 sine, 1 half sine, 2 rectified sine, 3 quarter pulses
};

struct fm_instrument {
    const char* name;  // 1 to 8 characters, upper case
    fm_operator mod;   // the modulator
    fm_operator car;   // the carrier: what is heard
    uint8_t feedback;  // the modulator's self-modulation, 0 to 7
    uint8_t additive;  // 0: the modulator drives the carrier (FM); 1: both sound
};

constexpr int kBankSize = 128;
constexpr int kEffectInstrument = 1;  // what FM channel 1, the game's effect channel, plays

// The whole bank in order.
const std::array<fm_instrument, kBankSize>& instrument_table();

// The bank number of the named instrument, or -1.
int find_instrument(const std::string& name);

// The 16 bytes an instrument takes in IBK and CMF files: the characteristic,
// level, attack/decay, sustain/release and wave bytes, modulator before
// carrier for each, then feedback/connection and five bytes of padding.
std::array<uint8_t, 16> instrument_bytes(const fm_instrument& ins);

// The whole table as an IBK image: "IBK" 0x1A, 128 instruments of 16 bytes,
// 128 names of 9 bytes (NUL-terminated, at most 8 characters).
std::string bank_image();

}  // namespace music
