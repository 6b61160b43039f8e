// The sound manager: owns every sound of the game, started with the kit and
// the archive at start-up.
#pragma once

#include <cstdint>

class snd;

struct voc {
    uint8_t* voc_file = nullptr;
    const char* voc_name = nullptr;
};

extern uint8_t sound_on;
extern uint8_t static_snd_playing;
extern int card_present;
extern snd* cur_sound;
extern snd* cur_voc;

class snd_manager {
public:
    explicit snd_manager(const char* rsc_file);
    snd_manager(const snd_manager&) = delete;
    snd_manager& operator=(const snd_manager&) = delete;

    // Shuts sound down at exit.
    void close();

    snd* all_sounds[20] = {};
    uint8_t active_sounds[20] = {};
    uint8_t* song = nullptr;
    voc all_voc[20] = {};
    uint8_t voc_size = 0;
    uint8_t size = 0;
    uint8_t card_status = 0;
};

extern snd_manager* game_snd_manager;
