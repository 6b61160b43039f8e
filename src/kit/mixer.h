// The sound card and the speaker as one output: 44,100 Hz 16-bit stereo
// mixed from the speaker's square wave, the FM effect voices, the song and
// the digitised effect. The mixer runs wherever the output pulls it (the
// audio device's thread, or the frame clock headless); whoever changes a
// source holds the audio lock meanwhile.
#pragma once

#include <array>
#include <cstdint>

#include "kit/opl_channel.h"
#include "kit/song_player.h"
#include "kit/voc_player.h"

class mixer {
public:
    opl_channel& fm() { return fm_; }
    song_player& song() { return song_; }
    voc_player& voc() { return voc_; }

    // The card's mixer levels, 0 (off) to 15 (loudest), left and right.
    // The FM level covers the effect voices and the song alike.
    void set_fm_volume(int left, int right);
    void set_voc_volume(int left, int right);
    // Whether anyone hears the output (a sound device, a WAV file). Unheard,
    // every source runs on as it would, the digitised effect to its last
    // frame, since the game waits for it, but the FM chips make no samples
    // and the mix is silence: the emulated chips are nearly all the cost of
    // a headless run.
    void set_heard(bool heard);
    void mix(int16_t* stereo, int frames);

private:
    static constexpr int kChunk = 512;

    void mix_chunk(int16_t* stereo, int frames);

    opl_channel fm_;
    song_player song_;
    voc_player voc_;
    std::array<int, 2> fm_gain_{5824, 5824};   // level 15 (4096 is unity)
    std::array<int, 2> voc_gain_{2048, 2048};  // level 15
    bool heard_ = true;
    uint32_t speaker_phase_ = 0;  // a whole turn is 2^32
    std::array<int16_t, 2 * kChunk> fm_out_{};
    std::array<int16_t, 2 * kChunk> song_out_{};
    std::array<int16_t, 2 * kChunk> voc_out_{};
};
