// The sound card side of the kit, behind one interface: the game's calls
// (DSPRESET, PLAYVOCBLOCK, GONOTE, ...) go to the kit installed here. The
// real one mixes into the audio device (or, headless, a virtual one); tests
// install a kit that records the calls.
#pragma once

#include <cstdint>

class sound_kit {
public:
    virtual ~sound_kit() = default;

    // -1 when no card answers, else 0.
    virtual int dsp_reset() = 0;
    virtual void dsp_close() = 0;
    virtual void voc_hook_setting(int setting) = 0;
    // The instrument bank element; 0 when loaded, -1 when missing or damaged.
    virtual int load_ibk(const char* name) = 0;
    virtual void set_fm_volume(int left, int right) = 0;
    virtual void set_voc_volume(int left, int right) = 0;

    // Blocks come from load_element (LOADONESHOT, GETSEQUENCE).
    virtual int play_voc_block(const uint8_t* block) = 0;  // 0 started, -1 not
    virtual int voc_playing() = 0;                          // nonzero while one plays
    virtual void stop_voc() = 0;
    virtual int play_voc_file(const char* name) = 0;

    virtual void play_cmf_block(const uint8_t* block) = 0;  // null does nothing
    virtual void stop_sequence() = 0;
    virtual void continue_sequence() = 0;
    // The block is about to be freed: never read it again.
    virtual void forget_block(const uint8_t* block) = 0;

    virtual void go_note(int channel, int note, int velocity) = 0;
    virtual void stop_note(int channel, int note) = 0;
};

// The installed kit; never null (a silent kit with no card until the
// audio output installs the real one).
sound_kit& the_sound_kit();
// Installs a kit (tests); nullptr puts the default back.
void set_sound_kit(sound_kit* kit);
