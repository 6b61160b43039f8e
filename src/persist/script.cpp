/*
 * Records held keys into demo_scripts as runs of frames and plays them back by setting gr_keys.
 * script_doit is the step for one frame and does nothing until record_script or play_script has
 * set its flag; each of them clears the other's. Both modes share script_index as the current
 * entry, and playing also counts frames in script_cycle_count, so each start resets what it uses.
 */
#include "persist/script.h"

#include <string>

#include "engine/key.h"
#include "kit/worx.h"
#include "persist/raw_file.h"
#include "platform/platform.h"

uint8_t script_recording = 0;
uint8_t script_playing = 0;
int script_index = 0;
int script_cycle_count = 0;
uint8_t recording_a_pause = 0;
uint8_t last_key_recorded = 0;

namespace {

constexpr int16_t kPause = 25;
constexpr uint8_t kEsc = 1;

void tone(unsigned hz, unsigned ms) {
    speaker_sound(hz);
    platform::delay_ms(ms);
    speaker_nosound();
}

void release_all_keys() {
    for (auto& k : gr_keys) k = 0;
}

// A damaged file may name any number: only the key table's keys are
// pressed, anything else plays as a pause.
uint8_t playable_key(int16_t key) { return key >= 0 && key <= 127 ? static_cast<uint8_t>(key) : kPause; }

// Starts a new entry, or marks the script full when there is no room.
bool new_entry(script* s, int16_t key) {
    if (script_index + 1 >= kScriptEntries) {
        // An index of 75 is the full mark, which record_step tests before it touches the array.
        script_index = kScriptEntries;
        return false;
    }
    ++script_index;
    s[script_index] = {key, 0};
    return true;
}

void record_step(uint8_t level_in) {
    script* s = demo_scripts[level_in];
    if (script_index == kScriptEntries) {
        tone(100, 500);
        return;
    }
    // The last entry's key is still down: lengthen that entry and look at no other key, Esc
    // included, until it is up.
    if (last_key_recorded != 0 && gr_keys[last_key_recorded & 127] != 0 && script_index >= 0) {
        ++s[script_index].cycles;
        return;
    }
    bool taken = false;
    const bool esc = gr_keys[kEsc] != 0;
    if (esc) {
        stop_recording();
    } else {
        // One key an entry: with several down, the lowest scan code is taken.
        for (int code = 0; code < 128; ++code) {
            if (gr_keys[code] == 0) continue;
            recording_a_pause = 0;
            last_key_recorded = static_cast<uint8_t>(code);
            new_entry(s, static_cast<int16_t>(code));
            taken = true;
            break;
        }
    }
    if (taken) return;
    if (recording_a_pause != 0) {
        if (script_index >= 0 && script_index < kScriptEntries) ++s[script_index].cycles;
        return;
    }
    if (esc) return;
    recording_a_pause = 1;
    last_key_recorded = kPause;
    new_entry(s, kPause);
}

void play_step(uint8_t level_in) {
    const script& e = demo_scripts[level_in][script_index];
    const uint8_t key = playable_key(e.key);
    // An entry of 11 cycles takes 12 calls: 11 set the key, the twelfth clears it and moves on. An
    // entry of 0 cycles only clears its key.
    if (e.cycles != script_cycle_count) {
        gr_keys[key] = 1;
        ++script_cycle_count;
        return;
    }
    gr_keys[key] = 0;
    // Playing ends with the last entry, so play_step is not called again with an index of 75.
    if (++script_index >= kScriptEntries) script_playing = 0;
    script_cycle_count = 0;
}

}  // namespace

void script_doit(uint8_t level_in) {
    if (level_in >= kScriptRounds) return;
    if (script_recording != 0) {
        record_step(level_in);
    } else if (script_playing != 0) {
        play_step(level_in);
    }
}

void record_script(uint8_t level_in) {
    if (level_in >= kScriptRounds) return;
    for (auto& e : demo_scripts[level_in]) e = {0, 0};
    script_recording = 1;
    script_playing = 0;
    recording_a_pause = 0;
    last_key_recorded = 0;
    // new_entry steps the index before it writes, so -1 puts the first key in entry 0.
    script_index = -1;
    tone(400, 1500);
}

void stop_recording() {
    script_recording = 0;
    tone(1200, 1500);
}

void play_script() {
    script_playing = 1;
    script_recording = 0;
    script_cycle_count = 0;
    script_index = 0;
    // Keys still marked down from before would mix with the script's.
    release_all_keys();
}

void stop_script() {
    release_all_keys();
    script_playing = 0;
    script_recording = 0;
    script_index = 0;
    script_cycle_count = 0;
}

void save_all_scripts() {
    uint8_t image[kScriptFileBytes];
    scripts_to_bytes(image);
    write_file_start(platform::user_file_path("scripts.qrv").c_str(), image, sizeof image);
    // The saved tone sounds whether or not the file could be written.
    tone(2500, 1500);
}

void load_all_scripts() {
    const std::string path = platform::data_file_path("scripts.mbx");
    uint8_t image[kScriptFileBytes];
    const long got = read_file_start(path.c_str(), image, sizeof image);
    // A file that can't be opened leaves the scripts as they were.
    if (got >= 0) scripts_from_bytes(image, static_cast<int>(got));
}
