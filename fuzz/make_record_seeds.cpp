// Writes seeds for the board's readers: for fuzz_board_record a record as
// the game writes it, and one with spacing, comments and keys past its
// game's end; for fuzz_board_http requests' heads as browsers, curl and
// proxies send them.
#include <cstdio>
#include <string>

#include "seed_writer.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s RECORD_DIR HTTP_DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    write(dir + "/record",
          "# bramblejack 1.0.0\n# data crc32 cac390b7\nseed 4320000\n300 down Enter\n302 up Enter\n"
          "500 down Left\n530 up Left\n540 tap Space\n3800 pad 65 65 1 0\n# ended at tick 3400\n");
    write(dir + "/spaced",
          "#  bramblejack   1.0.0\r\n# data crc32 CAC390B7\r\n\tseed\t7\r\n  10   down   E0+71 \r\n"
          "# a note\r\n99999 tap F10\r\n");
    const std::string http = argv[2];
    write(http + "/post",
          "POST /api/games?name=Moss%21&x=a+b HTTP/1.1\r\nHost: 127.0.0.1:8470\r\nUser-Agent: curl/7.88.1\r\n"
          "Accept: */*\r\nContent-Type: text/plain\r\nContent-Length: 130\r\nExpect: 100-continue\r\n\r\n");
    write(http + "/browser",
          "GET /index.html HTTP/1.1\r\nHost: board.example\r\nOrigin: https://board.example\r\n"
          "Accept-Encoding: gzip, deflate, br\r\nX-Forwarded-For: 203.0.113.9, 10.0.0.2\r\n"
          "Connection: keep-alive\r\n\r\n");
    write(http + "/old", "GET /api/games/12/record HTTP/1.0\n\n");
    return 0;
}
