/*
 * Turns the text of an input script into key and pad events sorted by tick, and turns keys and pad
 * readings back into the words such a script uses. Loading a file reads it whole and hands the
 * text to the parser, which takes it line by line and looks keys up through the same tables that
 * the naming code searches in reverse. A spelling changed on one side therefore has to change on
 * the other, or written scripts stop reading back. Scan bytes are built separately, from a key's
 * code and flags alone. Nothing here keeps state between calls.
 */
#include "platform/input_script.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/os_file.h"

namespace platform {

namespace {

struct named_key {
    const char* name;
    key_id key;
};

// Names stand in lower case because the lookup lowers its input before comparing; a capital here
// would never match.
constexpr named_key kNamedKeys[] = {
    {"esc", {0x01, false, false}},       {"enter", {0x1C, false, false}},
    {"space", {0x39, false, false}},     {"backspace", {0x0E, false, false}},
    {"left", {0x4B, true, false}},       {"right", {0x4D, true, false}},
    {"up", {0x48, true, false}},         {"down", {0x50, true, false}},
    {"alt", {0x38, false, false}},       {"ctrl", {0x1D, false, false}},
    {"shift", {0x2A, false, false}},     {"pause", {0x45, false, true}},
    {"f1", {0x3B, false, false}},        {"f2", {0x3C, false, false}},
    {"f3", {0x3D, false, false}},        {"f4", {0x3E, false, false}},
    {"f5", {0x3F, false, false}},        {"f6", {0x40, false, false}},
    {"f7", {0x41, false, false}},        {"f8", {0x42, false, false}},
    {"f9", {0x43, false, false}},        {"f10", {0x44, false, false}},
    {"f11", {0x57, false, false}},       {"f12", {0x58, false, false}},
};

// Set-1 make codes of the letters A..Z and the digits 0..9.
constexpr uint8_t kLetterCodes[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                      0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                      0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
// Indexed by the digit's value, so 0 comes first although its code, 0x0B, follows that of 9.
constexpr uint8_t kDigitCodes[10] = {0x0B, 0x02, 0x03, 0x04, 0x05,
                                     0x06, 0x07, 0x08, 0x09, 0x0A};

// Read as long long whatever it is stored in: a seed runs to 2^32 - 1, past
// a 32-bit long (wasm32, 32-bit Linux).
template <class Int>
bool parse_number(const std::string& text, long long lo, long long hi, Int* out) {
    // Empty text would otherwise pass as 0, since strtoll reports no error for it.
    if (text.empty()) return false;
    // strtoll itself would take leading blanks and a sign; digits alone are let through.
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    // strtoll sets errno on overflow but never clears it, so an older error would make a good
    // number fail.
    errno = 0;
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (errno != 0 || v < lo || v > hi) return false;
    *out = static_cast<Int>(v);
    return true;
}

}  // namespace

// The order of the tests decides what a short number means. "5" is the digit key, code 0x06, while
// "05" is too long for that test and falls through to the plain number, code 5, which is the key
// 4. Codes stop at 127 because bit 7 marks a release. On failure *out is left alone.
bool key_from_name(const std::string& name, key_id* out) {
    std::string lower;
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& k : kNamedKeys) {
        if (lower == k.name) {
            *out = k.key;
            return true;
        }
    }
    if (lower.size() == 1 && lower[0] >= 'a' && lower[0] <= 'z') {
        *out = {kLetterCodes[lower[0] - 'a'], false, false};
        return true;
    }
    if (lower.size() == 1 && lower[0] >= '0' && lower[0] <= '9') {
        *out = {kDigitCodes[lower[0] - '0'], false, false};
        return true;
    }
    long code = 0;
    if (parse_number(lower, 1, 127, &code)) {
        *out = {static_cast<uint8_t>(code), false, false};
        return true;
    }
    // The text is already lowered, so "E0+71" as key_name writes it matches too, and gives code
    // 0x47 with the prefix.
    if (lower.rfind("e0+", 0) == 0 && parse_number(lower.substr(3), 1, 127, &code)) {
        *out = {static_cast<uint8_t>(code), true, false};
        return true;
    }
    return false;
}

std::string key_name(const key_id& key) {
    auto same = [&](const key_id& k) {
        return k.code == key.code && k.extended == key.extended && k.is_pause == key.is_pause;
    };
    for (const auto& k : kNamedKeys) {
        if (same(k.key)) {
            std::string name = k.name;
            name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
            return name;
        }
    }
    if (key.extended) {
        // Without its prefix it would be another key (Home is keypad 7).
        return "E0+" + std::to_string(key.code);
    }
    for (int i = 0; i < 26; ++i) {
        if (kLetterCodes[i] == key.code) return std::string(1, static_cast<char>('A' + i));
    }
    for (int i = 0; i < 10; ++i) {
        if (kDigitCodes[i] == key.code) return std::string(1, static_cast<char>('0' + i));
    }
    // Codes 1 to 11 were all caught above as Esc or a digit, so a nonzero number printed here has
    // at least two digits and can't be read back as a digit key.
    return std::to_string(key.code);
}

// The same words, in the same order, that the parser expects after "TICK pad": a pad at rest gives
// "65 65 0 0".
std::string pad_words(const pad_reading& pad) {
    if (!pad.present) return "none";
    return std::to_string(pad.x_count) + " " + std::to_string(pad.y_count) + " " +
           (pad.a ? "1" : "0") + " " + (pad.b ? "1" : "0");
}

std::vector<uint8_t> scan_bytes(const key_id& key, bool down) {
    if (key.is_pause) {
        // Pause sends its whole make-and-break sequence on the press and
        // nothing on the release.
        if (!down) return {};
        return {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
    }
    std::vector<uint8_t> bytes;
    if (key.extended) bytes.push_back(0xE0);
    // A release is the make code with bit 7 set: Left sends E0 4B going down and E0 CB coming up.
    bytes.push_back(static_cast<uint8_t>(down ? key.code : (key.code | 0x80)));
    return bytes;
}

namespace {

// The head comments of a record (the first of each kind counts). Only
// short printable words are taken: they are shown on the terminal.
void read_provenance(const std::string& comment, input_script* script) {
    std::istringstream words(comment);
    std::vector<std::string> w;
    for (std::string word; words >> word;) {
        const bool plain = word.size() <= 40 && std::all_of(word.begin(), word.end(), [](char c) {
            return c > ' ' && c < 0x7F;
        });
        // One unfit word drops the whole comment, before any field is touched.
        if (!plain) return;
        w.push_back(word);
    }
    if (w.size() == 2 && w[0] == "bramblejack" && script->version.empty()) script->version = w[1];
    if (w.size() == 3 && w[0] == "data" && w[1] == "crc32" && script->data_checksum.empty()) {
        script->data_checksum = w[1] + " " + w[2];
    }
    if (w.size() == 2 && w[0] == "sound" && w[1] == "pc-speaker") script->pc_speaker = true;
}

}  // namespace

// The result is built in a local script and moved to *out only at the end, so a bad line leaves
// the caller's script as it was. Parsing stops at the first error.
bool parse_input_script(const std::string& text, const std::string& file_name,
                        input_script* out, std::string* error) {
    input_script script;
    std::istringstream in(text);
    std::string line;
    long line_no = 0;
    auto fail = [&](const std::string& why) {
        *error = file_name + ":" + std::to_string(line_no) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++line_no;
        auto hash = line.find('#');
        if (hash != std::string::npos) {
            // Comments are looked at wherever they stand, even behind an event on the same line,
            // and are then cut off before the words are split.
            read_provenance(line.substr(hash + 1), &script);
            line.erase(hash);
        }
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        if (w[0] == "seed") {
            long long seed = 0;
            if (w.size() != 2 || !parse_number(w[1], 0, 0xFFFFFFFFLL, &seed)) {
                return fail("expected 'seed N'");
            }
            // Tells a script that asks for seed 0 from one that names no seed. A later seed line
            // replaces an earlier one.
            script.seed_set = true;
            script.seed = static_cast<uint32_t>(seed);
            continue;
        }
        // Tested before the key lines: "5 pad none" also has three words and would be refused
        // there as an unknown key.
        if (w.size() >= 2 && w[1] == "pad") {
            long tick = 0;
            if (!parse_number(w[0], 0, LONG_MAX, &tick)) return fail("bad tick '" + w[0] + "'");
            script_event e;
            e.tick = tick;
            e.is_pad = true;
            long v[4] = {};
            if (w.size() == 3 && w[2] == "none") {
                script.events.push_back(e);
                continue;
            }
            if (w.size() != 6 || !parse_number(w[2], 1, 128, &v[0]) ||
                !parse_number(w[3], 1, 128, &v[1]) || !parse_number(w[4], 0, 1, &v[2]) ||
                !parse_number(w[5], 0, 1, &v[3])) {
                return fail("expected 'TICK pad X Y A B' (X, Y 1 to 128; A, B 0 or 1) or 'TICK pad none'");
            }
            e.pad = {true, static_cast<int>(v[0]), static_cast<int>(v[1]), v[2] != 0, v[3] != 0};
            script.events.push_back(e);
            continue;
        }
        if (w.size() != 3) return fail("expected 'TICK down|up|tap KEY'");
        long tick = 0;
        // The top of the range leaves room for the release of a tap, two ticks later, without
        // overflow.
        if (!parse_number(w[0], 0, LONG_MAX - 2, &tick)) return fail("bad tick '" + w[0] + "'");
        key_id key;
        if (!key_from_name(w[2], &key)) return fail("unknown key '" + w[2] + "'");
        if (w[1] == "down") {
            script.events.push_back({tick, true, key, false, {}});
        } else if (w[1] == "up") {
            script.events.push_back({tick, false, key, false, {}});
        } else if (w[1] == "tap") {
            script.events.push_back({tick, true, key, false, {}});
            script.events.push_back({tick + 2, false, key, false, {}});
        } else {
            return fail("expected down, up or tap, not '" + w[1] + "'");
        }
    }
    // A tap can put its release ahead of earlier events: "100 tap a" then "101 down b" are stored
    // as 100, 102, 101. The sort must be stable, so that events of one tick keep the order of the
    // file and a press stays before its release.
    std::stable_sort(script.events.begin(), script.events.end(),
                     [](const script_event& a, const script_event& b) { return a.tick < b.tick; });
    *out = std::move(script);
    return true;
}

bool load_input_script(const std::string& file_name, input_script* out, std::string* error) {
    // Read as binary, a file with CR LF line ends keeps its CRs; they count as blanks when the
    // words are split.
    std::ifstream f(fs_path(file_name), std::ios::binary);
    if (!f) {
        *error = file_name + ": cannot open";
        return false;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    return parse_input_script(ss.str(), file_name, out, error);
}

}  // namespace platform
