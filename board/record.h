// What the board can tell of a record before it plays it, and the part of
// it that makes one game.
#pragma once

#include <string>
#include <string_view>

namespace board {

struct record_head {
    std::string version;     // "# bramblejack VERSION"
    std::string data_crc32;  // "# data crc32 HEX", lower case
};

// Checks what needs no game: printable text, lines of a sane length, ticks
// within the limit, and a head naming the version and the data. Returns the
// reason for refusing it, or "" with the head filled in.
std::string precheck(std::string_view record, long tick_limit, record_head* head);

// The lines of a record the game wrote as it played that make its game up
// to and including end_tick: what it says made it, whether the sound card
// was there, its seed and its events of those ticks. The game writes one
// spelling of everything it read, so every way of writing one game gives the
// same text. A last line without its end is one the game had not finished.
std::string game_record_until(std::string_view written, long end_tick);

// SHA-256 of the text, in hex.
std::string sha256_hex(std::string_view text);

}  // namespace board
