/*
 * Keeps the high-score table in game_highs and mirrors it to disk as a straight copy of its bytes.
 * init_scores_array either loads the file or fills and writes a blank table. A new score gets its
 * place from is_record, and save_new_score then makes room there, fills the entry and writes the
 * whole table again.
 */
#include "persist/score.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "persist/raw_file.h"
#include "platform/os_file.h"
#include "platform/platform.h"

score_element game_highs[kScoreEntries] = {};

namespace {

char element_text[16];

// Where the table is kept: here, or in the player's own folder when installed.
std::string score_file() { return platform::user_file_path("high.scr"); }

void set_score(score_element& e, uint32_t s) {
    for (int i = 0; i < 4; ++i) e.score[i] = static_cast<uint8_t>(s >> (8 * i) & 0xFF);
}

}  // namespace

uint32_t entry_score(const score_element& e) {
    // Each byte is widened before its shift, so a top byte of 128 or more can't overflow a signed
    // int; bytes 0x10, 0x27, 0, 0 give 10000.
    return static_cast<uint32_t>(e.score[0]) | static_cast<uint32_t>(e.score[1]) << 8 |
           static_cast<uint32_t>(e.score[2]) << 16 | static_cast<uint32_t>(e.score[3]) << 24;
}

void init_scores_array() {
    const int fd = platform::open_fd(score_file(), O_RDONLY);
    if (fd >= 0) {
        ::close(fd);
        load_scores_in();
    } else {
        init_scores_file();
    }
}

void init_scores_file() {
    for (score_element& e : game_highs) {
        std::memcpy(e.name, "........", 9);
        set_score(e, 0);
        e.finished = 0;
    }
    save_all_scores();
}

void save_all_scores() {
    write_file_start(score_file().c_str(), reinterpret_cast<const uint8_t*>(game_highs), kScoreFileBytes);
}

void load_scores_in() {
    uint8_t image[kScoreFileBytes];
    const long got = read_file_start(score_file().c_str(), image, sizeof image);
    if (got >= 0) scores_from_bytes(image, static_cast<int>(got));
}

void scores_from_bytes(const uint8_t* in, int length) {
    // A short file fills only the first entries.
    if (length > kScoreFileBytes) length = kScoreFileBytes;
    if (length > 0) std::memcpy(game_highs, in, static_cast<size_t>(length));
}

uint8_t is_record(uint32_t score_in) {
    for (int i = 0; i < kScoreEntries; ++i) {
        // Strictly lower, so a tie goes below the scores already there and a score of 0 never
        // finds a place.
        if (entry_score(game_highs[i]) < score_in) return static_cast<uint8_t>(i + 1);
    }
    return 0;
}

void save_new_score(uint8_t level_in, uint32_t score_in, const char* name_in, uint8_t finished_in) {
    if (level_in < 1 || level_in > kScoreEntries) return;
    // From the bottom up, so each entry is copied before it is overwritten and the tenth drops
    // out; for place 10 nothing moves.
    for (int i = kScoreEntries - 2; i >= level_in - 1; --i) game_highs[i + 1] = game_highs[i];
    score_element& e = game_highs[level_in - 1];
    // Clearing all nine bytes and copying at most eight keeps the last one NUL, however long the
    // name.
    std::memset(e.name, 0, sizeof e.name);
    std::strncpy(e.name, name_in != nullptr ? name_in : "", 8);
    set_score(e, score_in);
    e.finished = finished_in;
    save_all_scores();
}

const char* return_element(uint8_t place, uint8_t flag) {
    element_text[0] = '\0';
    // Places count from 0 here, but from 1 in save_new_score.
    if (place >= kScoreEntries) return element_text;
    const score_element& e = game_highs[place];
    switch (flag) {
        case 1:
            std::snprintf(element_text, sizeof element_text, "%lu",
                          static_cast<unsigned long>(entry_score(e)));
            return element_text;
        case 2:
            // A damaged file may leave out the NUL: eight characters at most.
            std::memcpy(element_text, e.name, 8);
            element_text[8] = '\0';
            return element_text;
        case 3:
            if (e.finished == 0) return nullptr;
            std::strcpy(element_text, "1");
            return element_text;
        default:
            return element_text;
    }
}
