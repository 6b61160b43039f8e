// Writes the archive the window tests start the game with.
#include <cstdio>
#include <exception>

#include "support/archive_writer.h"
#include "support/game_archive.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_test_archive FILE GAME_ARCHIVE\n");
        return 2;
    }
    try {
        // The built game's elements, with the test's title picture and exit text.
        write_archive(argv[1],
                      with_elements(read_archive_elements(argv[2]),
                                    minimal_game_elements("Thanks for playing Bramblejack!\r\nGoodbye.\r\n")));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_test_archive: %s\n", e.what());
        return 1;
    }
    return 0;
}
