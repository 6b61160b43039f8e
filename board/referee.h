// Plays a record with the game's own headless binary, in a child process
// held to limits, and reads what game it was from the game's event log.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace board {

class sandbox;

struct referee_config {
    std::string game;         // the game's binary
    std::string data;         // its data archive
    std::string scratch;      // a folder of our own for the children's files
    long tick_limit = 0;      // the longest record played, in ticks
    long cpu_seconds = 0;     // a child's CPU time
    long wall_seconds = 0;    // and its time on the clock
    long memory_bytes = 0;    // its address space (0: no limit, for sanitized builds)
    long output_bytes = 0;    // the most it may write, log and files alike
    // The cell each game is shut in (sandbox.h); none: the board's own rights.
    std::shared_ptr<const sandbox> jail;
};

struct verdict {
    std::string error;  // why the record is refused; "" for a game
    bool fault = false; // the board's own trouble, not the record's
    bool abandoned = false;  // stopped because abandoned() said so
    long score = 0;
    long rounds = 0;    // rooms started afresh
    bool finished = false;
    long end_tick = 0;
    // The game's own record of what it played, up to its end: every way of
    // writing one game gives the same text.
    std::string record;
};

// Plays the record in scratch/job_name. abandoned() is asked now and then:
// true stops the game (its client has gone), with no verdict.
verdict referee_play(const referee_config& config, std::string_view record, const std::string& job_name,
                     const std::function<bool()>& abandoned = {});


// The game's version, from its --version ("bramblejack 1.0.0 (rev)"), or ""
// with the reason in *error.
std::string game_version(const std::string& game, std::string* error);

// The data archive's CRC-32 in lower-case hex, as a record's head writes it.
std::string file_crc32(const std::string& path, std::string* error);

}  // namespace board
