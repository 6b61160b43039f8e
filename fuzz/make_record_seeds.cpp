// Writes seeds for fuzz_board_record: a record as the game writes it, and
// one with spacing, comments and keys past its game's end.
#include <cstdio>
#include <string>

#include "seed_writer.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    write(dir + "/record",
          "# bramblejack 1.0.0\n# data crc32 cac390b7\nseed 4320000\n300 down Enter\n302 up Enter\n"
          "500 down Left\n530 up Left\n540 tap Space\n3800 pad 65 65 1 0\n# ended at tick 3400\n");
    write(dir + "/spaced",
          "#  bramblejack   1.0.0\r\n# data crc32 CAC390B7\r\n\tseed\t7\r\n  10   down   E0+71 \r\n"
          "# a note\r\n99999 tap F10\r\n");
    return 0;
}
