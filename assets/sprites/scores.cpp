// The flying points shown where something breaks ("200.l" ... "5000.l"):
// small 3x5 figures with a dark rim so they read over any room. The colour
// tells the value at a glance: gold for ball points, ice blue for the middle
// awards and pink for the big ones.
#include <array>
#include <string>
#include <vector>

#include "art.h"

namespace {

using glyph = std::array<const char*, 5>;

glyph figure(char d) {
    switch (d) {
        case '0': return {"###", "#.#", "#.#", "#.#", "###"};
        case '1': return {".#.", "##.", ".#.", ".#.", "###"};
        case '2': return {"###", "..#", "###", "#..", "###"};
        case '4': return {"#.#", "#.#", "###", "..#", "..#"};
        case '5': return {"###", "#..", "###", "..#", "###"};
        case '6': return {"###", "#..", "###", "#.#", "###"};
        case '8': return {"###", "#.#", "###", "#.#", "###"};
        default: return {"...", "...", "...", "...", "..."};
    }
}

using shades = std::array<uint8_t, 5>;  // top row to bottom row

constexpr shades kGold = {pal::lemon, pal::yellow, pal::fire_band + 11, pal::fire_band + 9, pal::fire_band + 8};
constexpr shades kIce = {pal::white, pal::sky_band + 14, pal::sky_band + 11, pal::sky_band + 9, pal::sky_band + 7};
constexpr shades kPink = {pal::white, pal::berry + 1, pal::berry + 3, pal::berry + 5, pal::berry + 7};

canvas draw_points(const std::string& text, const shades& s) {
    const int n = static_cast<int>(text.size());
    canvas c(4 * n + 1, 7);
    auto ink = [&](int x, int y) {
        // (x, y) in the string's own grid, before the one-pixel rim.
        if (x < 0 || y < 0 || y >= 5) return false;
        const int k = x / 4;
        const int gx = x % 4;
        if (k >= n || gx == 3) return false;
        return figure(text[static_cast<size_t>(k)])[static_cast<size_t>(y)][gx] == '#';
    };
    // A rim all round, corners too: the figures are tiny and must hold up
    // against bright and busy backdrops alike.
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < c.width(); ++x) {
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy) {
                for (int dx = -1; dx <= 1 && !near; ++dx) near = ink(x - 1 + dx, y - 1 + dy);
            }
            if (near) c.set(x, y, pal::deep_shadow);
        }
    }
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 4 * n; ++x) {
            if (ink(x, y)) c.set(x + 1, y + 1, s[static_cast<size_t>(y)]);
        }
    }
    return c;
}

std::vector<canvas> make_200() { return {draw_points("200", kGold)}; }
std::vector<canvas> make_400() { return {draw_points("400", kGold)}; }
std::vector<canvas> make_600() { return {draw_points("600", kGold)}; }
std::vector<canvas> make_800() { return {draw_points("800", kGold)}; }
std::vector<canvas> make_1200() { return {draw_points("1200", kIce)}; }
std::vector<canvas> make_1600() { return {draw_points("1600", kIce)}; }
std::vector<canvas> make_2500() { return {draw_points("2500", kPink)}; }
std::vector<canvas> make_5000() { return {draw_points("5000", kPink)}; }

const art_registrar s200("200.l", make_200);
const art_registrar s400("400.l", make_400);
const art_registrar s600("600.l", make_600);
const art_registrar s800("800.l", make_800);
const art_registrar s1200("1200.l", make_1200);
const art_registrar s1600("1600.l", make_1600);
const art_registrar s2500("2500.l", make_2500);
const art_registrar s5000("5000.l", make_5000);

}  // namespace
