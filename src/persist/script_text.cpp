/*
 * Turns one round's entries into lines of text and back. Both directions rely on
 * platform::key_from_name: parsing asks it for a code, while writing tries a list of names until
 * one gives the wanted code, so a key name that is written can be parsed again. The array's length
 * is fixed, so parsing zeroes the unused end and writing leaves it off.
 */
#include "persist/script_text.h"

#include <cstdlib>
#include <sstream>
#include <vector>

#include "platform/input_script.h"

namespace {

constexpr int16_t kPause = 25;

// The name the key tables know a scan code by; empty when none.
std::string key_name(int16_t code) {
    static const char* const kNamed[] = {"Esc",   "Enter", "Ctrl",  "Alt",  "Space", "Up",
                                         "Left",  "Right", "Down",  "Shift", "Backspace"};
    std::vector<std::string> names(kNamed, kNamed + sizeof kNamed / sizeof kNamed[0]);
    for (char c = 'A'; c <= 'Z'; ++c) names.emplace_back(1, c);
    for (char c = '0'; c <= '9'; ++c) names.emplace_back(1, c);
    // Appended rather than "F" + ...: MinGW's GCC 12 sees a false overlap there.
    for (int f = 1; f <= 12; ++f) names.push_back(std::string("F").append(std::to_string(f)));
    // The first match wins: when two names share a code, the earlier in the list is written.
    for (const std::string& n : names) {
        platform::key_id id;
        if (platform::key_from_name(n, &id) && id.code == code && !id.is_pause) return n;
    }
    return {};
}

}  // namespace

bool parse_script_text(const std::string& text, const std::string& name, script* entries,
                       std::string* error) {
    // Cleared before parsing, so after an error the entries hold the lines before it and zeros
    // from there on.
    for (int i = 0; i < kScriptEntries; ++i) entries[i] = {0, 0};
    std::istringstream in(text);
    std::string line;
    int line_no = 0;
    int n = 0;
    auto fail = [&](const std::string& why) {
        if (error != nullptr) *error = name + ":" + std::to_string(line_no) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++line_no;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string key, cycles, extra;
        if (!(words >> key)) continue;
        if (!(words >> cycles) || (words >> extra)) return fail("want KEY CYCLES");
        char* end = nullptr;
        const long c = std::strtol(cycles.c_str(), &end, 10);
        // Refuses a word without digits, one with a tail such as 12x, and a count that would not
        // fit the int16_t.
        if (end == cycles.c_str() || *end != '\0' || c < 0 || c > 32767) {
            return fail("bad frame count " + cycles);
        }
        int16_t code = kPause;
        if (key == "none") {
            code = 0;
        } else if (key != "pause") {
            platform::key_id id;
            if (!platform::key_from_name(key, &id) || id.is_pause) return fail("unknown key " + key);
            code = id.code;
        }
        // Tested only once a line has parsed as an entry, so blank and comment lines may follow
        // the 75th.
        if (n == kScriptEntries) return fail("more than 75 entries");
        entries[n++] = {code, static_cast<int16_t>(c)};
    }
    return true;
}

std::string script_text(const script* entries) {
    // Stays -1 for an empty script, which gives empty text. Empty entries before the last used one
    // come out as "none 0", so the later ones keep their places.
    int last = -1;
    for (int i = 0; i < kScriptEntries; ++i) {
        if (entries[i].key != 0 || entries[i].cycles != 0) last = i;
    }
    std::ostringstream out;
    for (int i = 0; i <= last; ++i) {
        const script& e = entries[i];
        std::string k = e.key == kPause ? "pause" : e.key == 0 ? "none" : key_name(e.key);
        // Codes no key is named for are written as numbers.
        if (k.empty()) k = std::to_string(e.key);
        out << k << " " << e.cycles << "\n";
    }
    return out.str();
}
