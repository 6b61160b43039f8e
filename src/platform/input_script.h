// Input scripts: key events by tick, one a line.
//
//   TICK down KEY     press at TICK
//   TICK up KEY       release at TICK
//   TICK tap KEY      press at TICK, release at TICK + 2
//   TICK pad X Y A B  the game controller from TICK on: stick counts X and Y
//                     (1 to 128, 65 in the middle) and buttons A and B (0 or 1)
//   TICK pad none     no game controller from TICK on
//   seed N            where the time of day starts, as --seed N
//   # comment
//
// A record made by the game starts with two comments, read back here: the
// version that made it ("# bramblejack 1.0.0") and the data archive's
// checksum ("# data crc32 1a2b3c4d"); and "# sound pc-speaker" when it was
// played without the sound card, which waits otherwise for its effects.
//
// KEY is a name (Esc, Enter, Space, Backspace, Left, Right, Up, Down, Alt,
// Ctrl, Shift, F1..F12, Pause, A..Z, 0..9), a decimal scan code 1..127, or
// E0+ and a decimal code for an extended key (E0+71 is Home: 0xE0 0x47).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct key_id {
    uint8_t code = 0;       // set-1 make code
    bool extended = false;  // sent with a 0xE0 prefix
    bool is_pause = false;  // the Pause key: its own byte sequence, no release
};

// A game controller as the game reads it.
struct pad_reading {
    bool present = false;
    int x_count = 0;  // 1..128 when present
    int y_count = 0;
    bool a = false;
    bool b = false;
    bool operator==(const pad_reading&) const = default;
};

struct script_event {
    long tick = 0;
    bool down = true;
    key_id key;
    bool is_pad = false;  // a controller line: `pad` holds it, not the key
    pad_reading pad;
};

struct input_script {
    std::vector<script_event> events;  // sorted by tick, file order kept
    bool seed_set = false;
    uint32_t seed = 0;
    std::string version;        // from "# bramblejack VERSION", if any
    std::string data_checksum;  // from "# data crc32 HEX", if any
    bool pc_speaker = false;    // "# sound pc-speaker": played without the sound card
};

// Looks a key name (case-insensitive) or decimal code up; false if unknown.
bool key_from_name(const std::string& name, key_id* out);
// What a script calls the key: its name when it has one, else its code, so
// that key_from_name gives the same key back.
std::string key_name(const key_id& key);

// The words after "TICK pad" for a reading: "X Y A B", or "none".
std::string pad_words(const pad_reading& pad);

// Parses a script; on error returns false and says "FILE:LINE: what".
bool parse_input_script(const std::string& text, const std::string& file_name,
                        input_script* out, std::string* error);
bool load_input_script(const std::string& file_name, input_script* out, std::string* error);

// The set-1 bytes a key event sends to the keyboard interrupt.
std::vector<uint8_t> scan_bytes(const key_id& key, bool down);

}  // namespace platform
