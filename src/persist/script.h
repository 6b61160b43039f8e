// Demo scripts: the attract mode replays recorded key presses, one script
// a round, by writing them into the key table at the start of each frame.
// Recording and saving are developer keys.
#pragma once

#include <cstdint>

struct script {
    int16_t key;     // scan code; 25 marks a pause
    int16_t cycles;  // frames the key stays down after its first
};

constexpr int kScriptRounds = 7;
constexpr int kScriptEntries = 75;
constexpr int kScriptFileBytes = kScriptRounds * kScriptEntries * 4;

extern script demo_scripts[kScriptRounds][kScriptEntries];
extern uint8_t script_recording;
extern uint8_t script_playing;
extern int script_index;
extern int script_cycle_count;
extern uint8_t recording_a_pause;
extern uint8_t last_key_recorded;

void script_doit(uint8_t level_in);
void record_script(uint8_t level_in);
void stop_recording();
void play_script();
void stop_script();
void save_all_scripts();
void load_all_scripts();

// The 2100-byte file image, and back (a short image fills only the start).
void scripts_to_bytes(uint8_t* out);
void scripts_from_bytes(const uint8_t* in, int length);
