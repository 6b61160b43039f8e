// The command line: the platform's options are taken out here, and what is
// left (the program name and, first of the rest, "-walnut") goes to the game.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct shot_request {
    long tick = 0;
    std::string file;
};

// How the window's picture reaches the screen: found out at start, or as
// the player says (--renderer).
enum class renderer_choice { automatic, cpu, gpu };

struct config {
    bool headless = false;
    int scale = 3;
    bool scale_set = false;  // given: the kept window size gives way
    bool fullscreen = false;
    renderer_choice renderer = renderer_choice::automatic;
    long frames = -1;  // quit after this many ticks; -1: never
    std::string input_file;
    std::vector<shot_request> shots;
    bool seed_set = false;
    uint32_t seed = 0;  // time of day at start, in hundredths of a second
    std::string data_file;
    bool pc_speaker = false;  // no sound card: only the speaker sounds
    std::string wav_file;     // everything the mixer produced, as a WAV file
    std::string log_file;     // game events as JSON lines
    std::string record_file;  // this run's key events by tick, as an input script
    // --log and --record written in blocks, whole at a game's end and at
    // exit (a headless program); otherwise a line at a time, for a window,
    // and for whoever reads them while the run goes on.
    bool files_in_blocks = false;
};

enum class parse_result { run, help, version, error };

struct parsed_command_line {
    parse_result result = parse_result::run;
    config cfg;
    std::vector<std::string> game_args;  // argv[0] first
    std::string error;                   // for parse_result::error
};

parsed_command_line parse_command_line(int argc, const char* const* argv);

// The option summary printed by --help.
const char* usage_text();

}  // namespace platform
