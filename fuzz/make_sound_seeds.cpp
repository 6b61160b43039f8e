// Writes seeds for fuzz_song, fuzz_bank and fuzz_input: the game's own
// title song and bank as the data builder makes them, a small song with a
// drum and a tempo change, a song cut short, and input scripts using every
// form a line can take.
#include <cstdio>
#include <string>

#include "instruments.h"
#include "seed_writer.h"
#include "song_compiler.h"

namespace {

const char kTitleSong[] =
#include "title_song.h"
    ;

const char kSmallSong[] = R"song(
tempo 200
voice lead SQUARE
voice kick KICK hit C2
part A
lead: C4/8 E4 G4 C5 C5/2 | (r/16 B4)*8 |
kick: x/4 r x r | x/2 x/2 |
end
play A A+7
)song";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SONG_DIR BANK_DIR INPUT_DIR\n", argv[0]);
        return 2;
    }
    const std::string songs = argv[1];
    const std::string banks = argv[2];
    const std::string inputs = argv[3];

    const std::string title = music::compile_song("title", kTitleSong);
    write(songs + "/title", title);
    write(songs + "/small", music::compile_song("small", kSmallSong));
    write(songs + "/cut", title.substr(0, title.size() / 3));

    const std::string bank = music::bank_image();
    write(banks + "/game", bank);
    write(banks + "/short", bank.substr(0, bank.size() - 1));

    write(inputs + "/forms",
          "# every kind of line\n"
          "seed 4320000\n"
          "0 down Enter\n"
          "3 up Enter\n"
          "40 tap Space\n"
          "41 down E0+71\n"
          "45 up e0+71\n"
          "50 tap 57\n"
          "60 down Pause\n"
          "70 tap f10\n");
    write(inputs + "/bad", "10 down Nowhere\n");
    return 0;
}
