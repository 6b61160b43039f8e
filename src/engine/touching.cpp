#include "engine/touching.h"

#include <algorithm>
#include <utility>

#include "engine/actor.h"

namespace {

// Scans the overlap of two boxes that are known to overlap, top is the one
// whose box starts higher (or level): act2's top row is the overlap's top.
uint8_t opaque_in_common(const actor* top, const actor* bottom) {
    const int x1 = top->shiftx, y1 = top->shifty, w1 = top->shiftw, h1 = top->shifth;
    const int x2 = bottom->shiftx, y2 = bottom->shifty, w2 = bottom->shiftw, h2 = bottom->shifth;
    const int dy = y2 - y1;
    const int left = std::max(x1, x2);
    const int sw = std::min(x1 + w1, x2 + w2) - left;
    const int sh = y2 + h2 > y1 + h1 ? h1 - dy : h2;

    const uint8_t* p1 = top->cels[top->cur_cel]->sprite_data + w1 * dy + (left - x1);
    const uint8_t* p2 = bottom->cels[bottom->cur_cel]->sprite_data + (left - x2);
    for (int row = 0; row < sh; ++row) {
        // A whole row at a time, without a branch per pixel, so the compiler
        // can compare many pixels at once; a hit still ends the scan on its row.
        uint8_t hit = 0;
        for (int i = 0; i < sw; ++i) hit |= static_cast<uint8_t>((p1[i] != 0) & (p2[i] != 0));
        if (hit != 0) return 1;
        p1 += w1;
        p2 += w2;
    }
    return 0;
}

}  // namespace

uint8_t touching(const actor* act1, const actor* act2) {
    if (act1->has(sig_deleting) || act2->has(sig_deleting)) return 0;
    if (act2->y < act1->y) std::swap(act1, act2);

    const int16_t x1 = act1->shiftx, y1 = act1->shifty, w1 = act1->shiftw, h1 = act1->shifth;
    const int16_t x2 = act2->shiftx, y2 = act2->shifty, w2 = act2->shiftw, h2 = act2->shifth;
    // The box test first: most pairs of a frame are nowhere near each other.
    if (static_cast<int16_t>(x1 + w1) <= x2 || static_cast<int16_t>(x2 + w2) <= x1 ||
        static_cast<int16_t>(y1 + h1) <= y2 || static_cast<int16_t>(y2 + h2) <= y1) {
        return 0;
    }

    // The scan needs act1's box to start no lower than act2's. y and shifty
    // agree on that for every actor the game places; for any other pair the
    // overlap is the same either way round, and this keeps the reads inside
    // the cels.
    if (y2 < y1) return opaque_in_common(act2, act1);
    return opaque_in_common(act1, act2);
}
