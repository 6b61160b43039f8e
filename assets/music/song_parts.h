// What the song compiler reads out of a song text, for the CMF writer.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace music {

constexpr int kTicksPerQuarter = 60;  // quarters, triplets and sixteenths all come out whole
constexpr int kMaxVoices = 8;         // one of the nine FM channels stays free for the game
constexpr int kLowestNote = 24;       // C1
constexpr int kHighestNote = 108;     // C8
constexpr size_t kMaxImage = 65535;   // the game loads songs whole

struct voice {
    std::string name;
    int instrument = -1;  // bank number
    int hit = -1;         // the note "x" plays; -1: not a drum
    int gate = 100;
    int quieter = 0;
    int program = 0;  // index into the song's own instrument block
};

struct note {
    int start;
    int length;
    int pitch;
};

struct part {
    std::string name;
    int line = 0;
    int length = 0;
    std::map<size_t, std::vector<note>> notes;  // by voice index
};

struct play_item {
    size_t part;
    int transpose;
    int line;  // of the play statement
};

// A song as read: everything the CMF image is made of.
struct song {
    std::string name;  // for the messages
    std::string title;
    int tempo = 0;
    int bar = 4 * kTicksPerQuarter;
    std::vector<voice> voices;
    std::vector<part> parts;
    std::vector<play_item> order;
    int last_line = 0;
};

// The song as a CMF image. Throws std::runtime_error "NAME:LINE: what is
// wrong" when a transposed part leaves the notes' range, the song doesn't
// end on a bar, or the image is too big for the game.
std::string cmf_image(song s);

}  // namespace music
