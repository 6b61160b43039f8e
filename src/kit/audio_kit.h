// The real sound card kit: the game's card calls drive the mixer, which the
// audio output pulls (an SDL device in a window, the frame clock headless).
#pragma once

#include <cstdint>

#include "kit/mixer.h"
#include "kit/sound_kit.h"

class audio_kit final : public sound_kit {
public:
    // card: whether DSPRESET finds one; without, only the speaker sounds.
    explicit audio_kit(bool card) : card_(card) {}
    ~audio_kit() override;
    audio_kit(const audio_kit&) = delete;
    audio_kit& operator=(const audio_kit&) = delete;

    void set_card(bool card) { card_ = card; }
    // Whether the output is heard (see mixer::set_heard).
    void set_heard(bool heard);

    int dsp_reset() override;
    void dsp_close() override;
    void voc_hook_setting(int setting) override;
    int load_ibk(const char* name) override;
    void set_fm_volume(int left, int right) override;
    void set_voc_volume(int left, int right) override;

    int play_voc_block(const uint8_t* block) override;
    int voc_playing() override;
    void stop_voc() override;
    int play_voc_file(const char* name) override;

    void play_cmf_block(const uint8_t* block) override;
    void stop_sequence() override;
    void continue_sequence() override;
    void forget_block(const uint8_t* block) override;

    void go_note(int channel, int note, int velocity) override;
    void stop_note(int channel, int note) override;

    // What the output pulls: frames of 44,100 Hz 16-bit stereo.
    void mix(int16_t* stereo, int frames);

private:
    // The effect PLAYVOCFILE loaded for itself; freed once it can't be read.
    void drop_file_block(uint8_t* block);

    mixer mixer_;
    bool card_;
    const uint8_t* song_block_ = nullptr;
    uint8_t* file_block_ = nullptr;
    long file_block_length_ = 0;
};

// Opens the audio output and installs the real kit; before DSPRESET. With
// pc_speaker (or in a window when no device opens) there is no card.
void start_audio(bool pc_speaker);
