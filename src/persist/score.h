// The ten best scores with the players' names: in memory, and in the file
// "high.scr" (140 bytes: ten 14-byte records, best first).
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct score_element {
    char name[9];  // up to 8 characters, NUL-terminated
    uint8_t score[4];  // little-endian, as in the file
    uint8_t finished;
};
#pragma pack(pop)
static_assert(sizeof(score_element) == 14);

constexpr int kScoreEntries = 10;
constexpr int kScoreFileBytes = kScoreEntries * 14;

extern score_element game_highs[kScoreEntries];

void init_scores_array();
void init_scores_file();
void save_all_scores();
void load_scores_in();
// Place 1 to 10 that score_in would take, or 0.
uint8_t is_record(uint32_t score_in);
void save_new_score(uint8_t level_in, uint32_t score_in, const char* name_in, uint8_t finished_in);
// One field of entry `place` (0 to 9) as text: flag 1 the score, 2 the
// name, 3 "1" for a completed game (else null), others "". The text lasts
// until the next call.
const char* return_element(uint8_t place, uint8_t flag);

uint32_t entry_score(const score_element& e);
// The file's bytes over the table; a short image fills only the first entries.
void scores_from_bytes(const uint8_t* in, int length);
