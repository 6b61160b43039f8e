/*
 * Turns the window's settings into text and back, and moves that text to and from disk.
 * load_settings reads at most kMostRead bytes, hands them to parse_settings and prints the
 * warnings it collected; save_settings writes what format_settings makes. Parsing starts from the
 * defaults and takes a value only when it passes its check, so a missing or damaged file still
 * gives settings to open with.
 */
#include "platform/settings.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/file_replace.h"
#include "platform/os_file.h"
#include "platform/platform.h"

namespace platform {

namespace {

// A settings file is a few dozen bytes; whatever lies past this is not ours.
constexpr std::streamsize kMostRead = 64 * 1024;

// The \r matters because load_settings opens the file in binary: a line ended by CR LF still
// carries its \r here.
std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

bool parse_side(const std::string& text, int lo, int* out) {
    // Five digits reach 99999 at most, enough for kLargestWindowSide and far below an int's limit,
    // so v can't overflow. A sign, a point or an inner space fails the digit test, and *out then
    // keeps its value.
    if (text.empty() || text.size() > 5) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < lo || v > kLargestWindowSide) return false;
    *out = v;
    return true;
}

}  // namespace

window_settings parse_settings(const std::string& text, const std::string& file_name,
                               std::vector<std::string>* warnings) {
    window_settings s;
    std::istringstream in(text);
    std::string line;
    long line_no = 0;
    auto warn = [&](const std::string& why) {
        warnings->push_back(file_name + ":" + std::to_string(line_no) + ": " + why);
    };
    while (std::getline(in, line)) {
        ++line_no;
        const auto hash = line.find('#');
        // The comment is cut before the = is looked for, so "width = 960 # wide" gives 960.
        if (hash != std::string::npos) line.erase(hash);
        if (trimmed(line).empty()) continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) {
            warn("not 'key = value'; left out");
            continue;
        }
        const std::string key = trimmed(line.substr(0, eq));
        const std::string value = trimmed(line.substr(eq + 1));
        if (key == "width" || key == "height") {
            const bool wide = key == "width";
            // A repeated key overwrites the earlier value, but a bad repeat leaves it: a width of
            // 960 followed by one of 12 stays 960.
            if (!parse_side(value, wide ? kSmallestWindowWidth : kSmallestWindowHeight,
                            wide ? &s.width : &s.height)) {
                warn("'" + key + "' needs a whole number of pixels from " +
                     std::to_string(wide ? kSmallestWindowWidth : kSmallestWindowHeight) + " to " +
                     std::to_string(kLargestWindowSide) + "; left out");
            }
        } else if (key == "fullscreen") {
            if (value == "yes" || value == "no") {
                s.fullscreen = value == "yes";
            } else {
                warn("'fullscreen' is yes or no; left out");
            }
        } else {
            warn("unknown setting; left out");
        }
    }
    // A size is kept whole or not at all.
    if (s.width == 0 || s.height == 0) s.width = s.height = 0;
    return s;
}

std::string format_settings(const window_settings& s) {
    std::string out = "# Bramblejack's window, as the player last left it\n";
    // Without a whole size neither line is written, and reading the text back gives 0 for both
    // again.
    if (s.width > 0 && s.height > 0) {
        out += "width = " + std::to_string(s.width) + "\n";
        out += "height = " + std::to_string(s.height) + "\n";
    }
    out += std::string("fullscreen = ") + (s.fullscreen ? "yes" : "no") + "\n";
    return out;
}

window_settings load_settings(const std::string& path) {
    std::ifstream f(fs_path(path), std::ios::binary);
    if (!f) return {};
    std::string text(static_cast<size_t>(kMostRead), '\0');
    f.read(text.data(), kMostRead);
    // A file shorter than the buffer sets the stream's fail bit, yet gcount still tells how much
    // arrived; the rest is cut away.
    text.resize(static_cast<size_t>(f.gcount()));
    std::vector<std::string> warnings;
    window_settings s = parse_settings(text, path, &warnings);
    for (const auto& w : warnings) console_error(("bramblejack: " + w + "\n").c_str());
    return s;
}

void save_settings(const std::string& path, const window_settings& s) {
    const std::string text = format_settings(s);
    if (!replace_file(path.c_str(), reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                      false)) {
        console_error(("bramblejack: cannot write " + path + ": " + std::strerror(errno) + "\n").c_str());
    }
}

}  // namespace platform
