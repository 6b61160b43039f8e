// The score line's digits "0.l" to "9.l": bold 7x9 figures lit like a hot
// arcade counter (pale yellow at the top, burning orange at the foot) with a
// dark red drop shadow, 8x10 a cel. The panel copies them opaquely, so the
// clear background shows as the panel's black window.
#include <array>
#include <vector>

#include "art.h"

namespace {

using glyph = std::array<const char*, 9>;

constexpr std::array<glyph, 10> kFigures = {{
    {".#####.", "##...##", "##..###", "##.#.##", "##.#.##", "###..##", "##...##", "##...##", ".#####."},
    {"...##..", "..###..", ".####..", "...##..", "...##..", "...##..", "...##..", "...##..", ".######"},
    {".#####.", "##...##", ".....##", "....##.", "..###..", ".##....", "##.....", "##.....", "#######"},
    {".#####.", "##...##", ".....##", ".....##", "..####.", ".....##", ".....##", "##...##", ".#####."},
    {"....##.", "...###.", "..####.", ".##.##.", "##..##.", "#######", "....##.", "....##.", "....##."},
    {"#######", "##.....", "##.....", "######.", ".....##", ".....##", ".....##", "##...##", ".#####."},
    {"..####.", ".##....", "##.....", "######.", "##...##", "##...##", "##...##", "##...##", ".#####."},
    {"#######", ".....##", ".....##", "....##.", "...##..", "..##...", "..##...", "..##...", "..##..."},
    {".#####.", "##...##", "##...##", "##...##", ".#####.", "##...##", "##...##", "##...##", ".#####."},
    {".#####.", "##...##", "##...##", "##...##", ".######", ".....##", ".....##", "....##.", ".####.."},
}};

// Row colours, top to bottom: white-hot to orange along the fire band.
constexpr std::array<uint8_t, 9> kRowColour = {
    pal::fire_band + 15, pal::fire_band + 14, pal::fire_band + 13, pal::fire_band + 12, pal::fire_band + 11,
    pal::fire_band + 11, pal::fire_band + 10, pal::fire_band + 9,  pal::fire_band + 8};
constexpr uint8_t kShadow = pal::fire_band + 3;
// The left edge of each stroke catches the light.
constexpr uint8_t kGlint = pal::fire_band + 15;

bool ink(const glyph& g, int x, int y) {
    return x >= 0 && y >= 0 && x < 7 && y < 9 && g[static_cast<size_t>(y)][x] == '#';
}

canvas draw_figure(int d) {
    const glyph& g = kFigures[static_cast<size_t>(d)];
    canvas c(8, 10);
    // Shadow first, one pixel down and right; the figure covers most of it.
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 7; ++x) {
            if (ink(g, x, y)) c.set(x + 1, y + 1, kShadow);
        }
    }
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 7; ++x) {
            if (!ink(g, x, y)) continue;
            const bool lit_edge = !ink(g, x - 1, y) && y < 6;
            c.set(x, y, lit_edge ? kGlint : kRowColour[static_cast<size_t>(y)]);
        }
    }
    return c;
}

template <int D>
std::vector<canvas> make_digit() {
    return {draw_figure(D)};
}

const art_registrar d0("0.l", make_digit<0>);
const art_registrar d1("1.l", make_digit<1>);
const art_registrar d2("2.l", make_digit<2>);
const art_registrar d3("3.l", make_digit<3>);
const art_registrar d4("4.l", make_digit<4>);
const art_registrar d5("5.l", make_digit<5>);
const art_registrar d6("6.l", make_digit<6>);
const art_registrar d7("7.l", make_digit<7>);
const art_registrar d8("8.l", make_digit<8>);
const art_registrar d9("9.l", make_digit<9>);

}  // namespace
