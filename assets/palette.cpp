/*
 * Builds the game's 256-colour table at compile time and turns colour names into indexes into it.
 * The table's constructor places single colours and blended runs by fixed position, and the result
 * is copied entry by entry into the exported array. Name lookup never reads the colours: it works
 * from a separate list of names and the pal constants, so moving a colour in the table means
 * changing its constant to match.
 */
#include "palette.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Gives a at i = 0 and b at i = n; n must not be 0. Division drops the fraction towards a: from 36
// to 206 at 1/7 adds 170 / 7 = 24, giving 60.
constexpr rgb mix(rgb a, rgb b, int i, int n) {
    return {static_cast<uint8_t>(a.r + (b.r - a.r) * i / n), static_cast<uint8_t>(a.g + (b.g - a.g) * i / n),
            static_cast<uint8_t>(a.b + (b.b - a.b) * i / n)};
}

// A ramp of n entries from `from` to `to`.
constexpr void ramp(rgb* p, int start, int n, rgb from, rgb to) {
    // Dividing by n - 1 makes the last entry exactly `to`, so a ramp needs at least two entries.
    for (int i = 0; i < n; ++i) p[start + i] = mix(from, to, i, n - 1);
}

// Through a list of stops, evenly.
constexpr void bands(rgb* p, int start, int n, const rgb* stops, int count) {
    for (int i = 0; i < n; ++i) {
        // With 16 entries and 4 stops, i = 0-5 fall in segment 0, 6-10 in 1 and 11-15 in 2. The
        // segments start at 0, 5 and 10, so entry 5 is exactly the second stop, while entry 15 is
        // only 5/6 of the way to the last. n must be at least count - 1, or a segment has no width
        // to divide by.
        const int seg = i * (count - 1) / n;
        const int seg_start = seg * n / (count - 1);
        const int seg_end = (seg + 1) * n / (count - 1);
        p[start + i] = mix(stops[seg], stops[seg + 1], i - seg_start, seg_end - seg_start);
    }
}

struct table {
    rgb p[256]{};
    constexpr table() {
        p[0] = {0, 0, 0};
        p[1] = {14, 16, 44};
        p[2] = {255, 255, 255};
        p[3] = {196, 200, 212};
        p[4] = {132, 136, 152};
        p[5] = {72, 76, 92};
        p[6] = {224, 36, 40};
        ramp(p, 7, 8, {36, 40, 60}, {206, 214, 232});
        p[15] = {255, 236, 64};
        ramp(p, 16, 8, {255, 250, 190}, {176, 84, 0});
        p[24] = {255, 140, 0};
        p[25] = {146, 84, 34};
        p[26] = {80, 44, 16};
        p[27] = {44, 84, 224};
        p[28] = {124, 172, 255};
        p[29] = {22, 22, 40};
        p[30] = {44, 184, 64};
        p[31] = {6, 6, 14};
        const rgb sky[] = {{0, 24, 96}, {20, 100, 200}, {90, 200, 250}, {235, 250, 255}};
        bands(p, 32, 16, sky, 4);
        ramp(p, 48, 8, {255, 224, 188}, {120, 62, 34});
        ramp(p, 56, 8, {206, 255, 150}, {16, 74, 22});
        ramp(p, 64, 8, {255, 196, 180}, {110, 8, 16});
        ramp(p, 72, 8, {244, 200, 130}, {62, 30, 10});
        ramp(p, 80, 8, {226, 190, 255}, {48, 18, 92});
        ramp(p, 88, 8, {190, 255, 246}, {0, 68, 80});
        ramp(p, 96, 12, {255, 210, 244}, {84, 0, 66});
        p[108] = {255, 184, 64};
        p[109] = {255, 84, 0};
        p[110] = {255, 252, 210};
        p[111] = {84, 0, 0};
        ramp(p, 112, 8, {242, 250, 255}, {58, 80, 112});
        ramp(p, 120, 8, {255, 255, 204}, {150, 112, 0});
        ramp(p, 128, 8, {222, 212, 192}, {58, 52, 44});
        ramp(p, 136, 8, {255, 224, 170}, {132, 48, 0});
        const rgb fire[] = {{0, 0, 0}, {150, 0, 0}, {255, 110, 0}, {255, 230, 60}, {255, 255, 255}};
        bands(p, 144, 16, fire, 5);
        // Per-picture ranges start as water, lamps and a rainbow.
        ramp(p, 160, 16, {0, 40, 120}, {150, 220, 255});
        // Ends on its first colour: as the last stop is never quite reached, the run joins its own
        // start without a repeated entry. The rainbow does the same.
        const rgb lamps[] = {{40, 20, 0}, {255, 200, 40}, {40, 20, 0}};
        bands(p, 176, 16, lamps, 3);
        const rgb rainbow[] = {{255, 40, 40}, {255, 200, 0}, {60, 230, 60},
                               {40, 160, 255}, {190, 60, 255}, {255, 40, 40}};
        bands(p, 192, 48, rainbow, 6);
        // 255 over 15 steps is exactly 17 a step, so these greys are even.
        ramp(p, 240, 16, {0, 0, 0}, {255, 255, 255});
    }
};

constexpr table kTable;

struct named {
    const char* name;
    uint8_t index;
};

constexpr named kNames[] = {
    {"clear", pal::clear}, {"black", pal::black}, {"backdrop", pal::backdrop},
    {"white", pal::white}, {"light_grey", pal::light_grey}, {"grey", pal::grey},
    {"dark_grey", pal::dark_grey}, {"red", pal::red}, {"steel", pal::steel},
    {"yellow", pal::yellow}, {"gold", pal::gold}, {"orange", pal::orange},
    {"brown", pal::brown}, {"dark_brown", pal::dark_brown}, {"blue", pal::blue},
    {"light_blue", pal::light_blue}, {"shadow", pal::shadow}, {"green", pal::green},
    {"deep_shadow", pal::deep_shadow}, {"sky_band", pal::sky_band}, {"skin", pal::skin},
    {"leaf", pal::leaf}, {"rose", pal::rose}, {"wood", pal::wood}, {"violet", pal::violet},
    {"teal", pal::teal}, {"berry", pal::berry}, {"amber", pal::amber}, {"flame", pal::flame},
    {"cream", pal::cream}, {"blood", pal::blood}, {"ice", pal::ice}, {"lemon", pal::lemon},
    {"stone", pal::stone}, {"tangerine", pal::tangerine}, {"fire_band", pal::fire_band},
};

}  // namespace

// An array can't be initialised from another array, so the macros spell out all 256 elements.
const rgb master_palette[256] = {
#define E(i) kTable.p[i]
#define R8(i) E(i), E(i + 1), E(i + 2), E(i + 3), E(i + 4), E(i + 5), E(i + 6), E(i + 7)
#define R64(i) R8(i), R8(i + 8), R8(i + 16), R8(i + 24), R8(i + 32), R8(i + 40), R8(i + 48), R8(i + 56)
    R64(0), R64(64), R64(128), R64(192)
#undef R64
#undef R8
#undef E
};

// Takes a name or a decimal index, either with "+N" after it. On false, *out is left as it was.
bool palette_index(const char* name, uint8_t* out) {
    std::string base = name;
    int offset = 0;
    if (auto plus = base.find('+'); plus != std::string::npos) {
        // Read before the resize cuts the suffix off. With no digits after the plus, atoi gives 0.
        offset = std::atoi(base.c_str() + plus + 1);
        base.resize(plus);
    }
    if (!base.empty() && base.find_first_not_of("0123456789") == std::string::npos) {
        const int v = std::atoi(base.c_str()) + offset;
        // "250+5" gives 255; "250+6" is refused rather than wrapping round to 0.
        if (v < 0 || v > 255) return false;
        *out = static_cast<uint8_t>(v);
        return true;
    }
    for (const auto& n : kNames) {
        if (base == n.name) {
            // Only the table's bounds are checked, so an offset can step past the end of a ramp
            // into the next colours.
            const int v = n.index + offset;
            if (v < 0 || v > 255) return false;
            *out = static_cast<uint8_t>(v);
            return true;
        }
    }
    return false;
}
