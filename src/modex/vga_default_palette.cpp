// The colour table a VGA loads on entering mode 0x13, built from its
// layout: the 16 text colours, a 16-step grey ramp, nine 24-entry hue
// wheels (three intensities by three saturations) and 8 blacks.
#include <array>
#include <cstddef>

#include "modex/modex.h"

namespace {

using rgb_table = std::array<uint8_t, 768>;

constexpr uint8_t kTextColours[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

constexpr uint8_t kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// Five component levels per wheel, lowest first; the wheels in table order.
constexpr uint8_t kWheelLevels[9][5] = {
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
};

constexpr rgb_table make_default_palette() {
    rgb_table pal{};
    std::size_t at = 0;
    for (const auto& colour : kTextColours) {
        for (uint8_t c : colour) pal[at++] = c;
    }
    for (uint8_t g : kGreys) {
        for (int c = 0; c < 3; ++c) pal[at++] = g;
    }
    // Each wheel walks blue -> magenta -> red -> yellow -> green -> cyan and
    // back towards blue: six legs of four steps, each leg moving one
    // component one level up or down.
    constexpr int kLegComponent[6] = {0, 2, 1, 0, 2, 1};  // R, B, G, R, B, G
    constexpr int kLegDirection[6] = {+1, -1, +1, -1, +1, -1};
    for (const auto& levels : kWheelLevels) {
        int level[3] = {0, 0, 4};  // (low, low, high): pure blue
        for (int leg = 0; leg < 6; ++leg) {
            for (int step = 0; step < 4; ++step) {
                for (int c = 0; c < 3; ++c) pal[at++] = levels[level[c]];
                level[kLegComponent[leg]] += kLegDirection[leg];
            }
        }
    }
    return pal;  // 248 to 255 stay black
}

constexpr rgb_table kDefault = make_default_palette();

}  // namespace

// The header fixes a plain array, so spell the table out entry by entry
// from the constexpr one.
#define BJ_PAL1(i) kDefault[i]
#define BJ_PAL4(i) BJ_PAL1(i), BJ_PAL1(i + 1), BJ_PAL1(i + 2), BJ_PAL1(i + 3)
#define BJ_PAL16(i) BJ_PAL4(i), BJ_PAL4(i + 4), BJ_PAL4(i + 8), BJ_PAL4(i + 12)
#define BJ_PAL64(i) BJ_PAL16(i), BJ_PAL16(i + 16), BJ_PAL16(i + 32), BJ_PAL16(i + 48)
#define BJ_PAL256(i) BJ_PAL64(i), BJ_PAL64(i + 64), BJ_PAL64(i + 128), BJ_PAL64(i + 192)

const uint8_t vga_default_palette[768] = {BJ_PAL256(0), BJ_PAL256(256), BJ_PAL256(512)};

#undef BJ_PAL256
#undef BJ_PAL64
#undef BJ_PAL16
#undef BJ_PAL4
#undef BJ_PAL1
