/*
 * Adds points to the score and keeps the panel's score, high score and men counter drawn. Awarding
 * points changes only the total and launches a flying sprite; the digits change later, when
 * draw_score finds a redraw due. Both numbers go through draw_number, which needs the digit images
 * that init_digits takes from the preloaded loops.
 */
#include "game/scoring.h"

#include <cstdio>
#include <cstring>

#include "engine/cast.h"
#include "engine/loop.h"
#include "engine/text.h"
#include "engine/utils.h"
#include "engine/vga.h"
#include "game/event_log.h"
#include "game/globals.h"

FastMaskedImage* digits[10] = {};

namespace {

struct score_sprite {
    int16_t points;
    const char* loop_name;
};

constexpr score_sprite kScoreSprites[] = {
    {200, "200.l"},   {400, "400.l"},   {600, "600.l"},   {800, "800.l"},
    {1200, "1200.l"}, {1600, "1600.l"}, {2500, "2500.l"}, {5000, "5000.l"},
};

// The number's digits right-aligned so that the last covers columns 164 to
// 171 of the row, on one page, over the strip restored from page 2.
void draw_number(uint32_t value, int16_t row, uint8_t page) {
    std::snprintf(tmp, sizeof tmp, "%lu", static_cast<unsigned long>(value));
    const int n = static_cast<int>(std::strlen(tmp));
    const uint16_t base = page_offsets[page & 3];
    // Nine columns are restored per digit. For 1200, n is 4: the strip from column 138 up to 174
    // comes back first, then the digits land at 164, 156, 148 and 140, last digit first.
    COPYSCREENTOSCREENX(static_cast<int16_t>(174 - 9 * n), row, 174, static_cast<int16_t>(row + 11),
                        static_cast<int16_t>(174 - 9 * n), row, page_offsets[2], base, 320, 320);
    for (int k = 1; k <= n; ++k) {
        const FastMaskedImage* d = digits[tmp[n - k] - '0'];
        if (d == nullptr || d->Alignments[0] == nullptr) continue;
        const AlignedMaskedImage* a = d->Alignments[0];
        // Opaque: the digit's own black clears what was there.
        COPYSCREENTOSCREENX(0, 0, d->wide, d->high, static_cast<int16_t>(172 - 8 * k), row,
                            a->ImagePtr, base, static_cast<int16_t>(4 * a->ImageWidth), 320);
    }
}

}  // namespace

void score_at(int16_t x_in, int16_t y_in, int16_t score_in) {
    const char* loop_name = nullptr;
    for (const score_sprite& s : kScoreSprites) {
        if (s.points == score_in) loop_name = s.loop_name;
    }
    if (loop_name == nullptr) terminate("Can't add that score!");
    score += static_cast<uint32_t>(score_in);
    log_event("score_at", {{"points", score_in}, {"score", static_cast<long>(score)}});
    act = game_cast->add(flying_score_doit, nullptr, 1);
    char name[15];
    std::snprintf(name, sizeof name, "%s", loop_name);
    act->init(0, -2, 2, name, 2, 4);
    act->set(sig_no_cycler);
    act->make_fast_actor();
    act->put_at_mapxy(static_cast<uint16_t>(x_in), static_cast<uint16_t>(y_in), 0);
}

void flying_score_doit(actor* me) {
    // Counting from 0, the values 0 to 40 pass and the 42nd call marks the sprite for deletion.
    if (me->aux_int1++ > 40) me->set(sig_deleting);
}

// Redraws when score_updated is 0 or force_in is set, otherwise on the call that finds score_count
// at 50. That periodic draw leaves score_updated at 0, so the following call draws as well and, if
// the pages have flipped in between, covers the other one.
void draw_score(uint8_t force_in) {
    const uint8_t before = score_count++;
    if (before < 50 && score_updated != 0 && force_in == 0) return;
    // Zeroed before the high-score comparison below, so practice points can't raise the record.
    if (practice_mode != 0) score = 0;
    draw_number(score, 165, non_displayed_page);
    score_updated = score_count < 50 ? 1 : 0;
    score_count = 0;
    if (force_in != 0) {
        draw_number(score, 165, static_cast<uint8_t>(non_displayed_page ^ 1));
        score_updated = 1;
    }
    // An equal score goes on, so while the score is itself the record both lines are redrawn
    // together.
    if (score < high_score && force_in == 0) return;
    if (score >= high_score) high_score = score;
    draw_high_score(force_in);
}

void draw_high_score(uint8_t force_in) {
    draw_number(high_score, 180, non_displayed_page);
    if (force_in != 0) draw_number(high_score, 180, static_cast<uint8_t>(non_displayed_page ^ 1));
}

void init_digits() {
    char name[] = "0.l";
    for (int d = 0; d < 10; ++d) {
        name[0] = static_cast<char>('0' + d);
        loop* l = the_preloads->find(name);
        if (l == nullptr || l->is_fast == 0 || l->fast_cels[0] == nullptr) {
            terminate("Digit not found!");
        }
        // Borrowed, not copied: the preloaded loops must stay loaded as long as numbers are drawn.
        digits[d] = l->fast_cels[0];
    }
}

void update_men() {
    std::snprintf(tmp, sizeof tmp, "%u", static_cast<unsigned>(men));
    erase_text(37, 174, tmp);
    text_xy(37, 174, tmp, 16, 31, 1, 99);
}
