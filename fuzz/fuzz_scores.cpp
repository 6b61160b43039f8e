// Feeds arbitrary bytes to the high-score table as the file "high.scr".
//
// Whatever the file holds, every field read back as text stays inside its
// record: a name is at most 8 characters (a name without its NUL is cut to
// its first eight), a score at most 10 digits; ranking a score gives a
// place from 0 to 10.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "persist/score.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::memset(game_highs, 0, sizeof game_highs);
    scores_from_bytes(data, static_cast<int>(size > 100000 ? 100000 : size));
    for (uint8_t i = 0; i < kScoreEntries; ++i) {
        check(std::strlen(return_element(i, 1)) <= 10, "score text too long");
        check(std::strlen(return_element(i, 2)) <= 8, "name past its eight characters");
        const char* mark = return_element(i, 3);
        check(mark == nullptr || std::strcmp(mark, "1") == 0, "odd completion mark");
        check(std::strlen(return_element(i, 9)) == 0, "other flags give an empty text");
    }
    check(return_element(10, 2)[0] == '\0', "no entry past the tenth");
    for (uint32_t s : {0u, 1u, 5000u, 0xFFFFFFFFu}) {
        const uint8_t place = is_record(s);
        check(place <= 10, "place past the table");
        check(s != 0 || place == 0, "a score of 0 entered");
    }
    return 0;
}
