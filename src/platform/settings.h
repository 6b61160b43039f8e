// The window's settings, kept between runs in a small text file of
// `key = value` lines beside the player's other files:
//
//   width = 960        the window's size when it is not fullscreen
//   height = 720
//   fullscreen = no    yes or no
//
// A line that can't be used is left out with a warning; nothing in the
// file can stop the game.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct window_settings {
    int width = 0;  // 0: not kept
    int height = 0;
    bool fullscreen = false;
    bool operator==(const window_settings&) const = default;
};

constexpr const char* kSettingsFile = "settings.cfg";
constexpr int kSmallestWindowWidth = 320;
constexpr int kSmallestWindowHeight = 240;
constexpr int kLargestWindowSide = 16384;

// The settings a text gives; each line left out adds "FILE:LINE: why".
window_settings parse_settings(const std::string& text, const std::string& file_name,
                               std::vector<std::string>* warnings);
std::string format_settings(const window_settings& settings);

// Read from and written to the file; warnings go to the error stream.
window_settings load_settings(const std::string& path);
void save_settings(const std::string& path, const window_settings& settings);

}  // namespace platform
