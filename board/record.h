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

// The lines that can change the game up to and including end_tick, each in
// one spelling: the seed, whether the sound card was there, and the events
// of those ticks, other comments and spacing left out. Two records that play the same game this far give the same text.
std::string game_part(std::string_view record, long end_tick);

// SHA-256 of the text, in hex.
std::string sha256_hex(std::string_view text);

}  // namespace board
