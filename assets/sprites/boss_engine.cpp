// Boss 3, the heart engine: the heart at (16, 12) from the body's
// top-left, beating in a chamber of the body.
#include <utility>
#include <vector>

#include "art.h"
#include "boss_kit.h"

namespace {

using namespace boss_kit;

// 44 x 52: the body sits in video memory beside the whole common set, so
// it is kept tight. The hull is centred on x = 23, a pixel left of the
// chamber, which has to stay where the heart is drawn (centre (24, 19)).
// The launcher is where the balls leave (x 15 to 23), and the hangar doors
// are where the aliens drop out (left x 1 to 17, right x 32 to 48, from
// y 21 down).
constexpr int kEngineW = 44;
constexpr int kEngineH = 52;

std::vector<canvas> make_engine_body() {
    sculpt s(kEngineW, kEngineH);
    // Tentacles hanging below, curling outwards, ending in hooks.
    const double arms[4][6] = {{13, 35, 8, 42, 4, 49}, {19, 39, 17, 45, 15, 51},
                               {27, 39, 29, 45, 31, 51}, {33, 35, 38, 42, 42, 49}};
    for (const auto& a : arms) {
        s.limb(a[0], a[1], a[2], a[3], 2.2, kSteel);
        s.limb(a[2], a[3], a[4], a[5] - 1, 1.6, kSteel);
        s.ellipsoid(a[2], a[3], 2.1, 2.1, kDark);
        s.facet({{a[4] - 2, a[5] - 2.5}, {a[4] + 2, a[5] - 2.5}, {a[4] + (a[4] < 23 ? -2.5 : 2.5), a[5]}}, kArmour,
                {0, 0.3, 1});
    }
    // The underside.
    s.ellipsoid(23, 35, 14, 6.5, kDark, 0.8);
    // Horns swept back from the crown.
    s.facet({{8, 9.5}, {2, 0}, {13.5, 4.5}}, kBone, {-0.5, -0.5, 1}, 0.4);
    s.facet({{38, 9.5}, {44, 0}, {32.5, 4.5}}, kBone, {0.5, -0.5, 1}, 0.4);
    // The carapace.
    s.ellipsoid(23, 20, 20.8, 17.8, kViolet, 0.8);
    // The launcher on top, for the balls it throws, and a feeler.
    s.column(15.5, 0, 23.5, 5, kSteel);
    s.barrel(15, 0, 24, 2.5, kGold);
    s.limb(31.5, 1.5, 30.5, 5, 1.1, kSteel);
    s.ellipsoid(31.5, 1.5, 1.6, 1.6, kGlow);
    // Hangar doors in both flanks, where the aliens come out.
    s.plate(1.5, 21, 9, 32, kDark, 1.0, -0.3, 0);
    s.plate(36.5, 21, 43.5, 32, kDark, 1.0, 0.3, 0);
    s.barrel(1, 19.5, 10, 21.5, kGold);
    s.barrel(36, 19.5, 44, 21.5, kGold);
    // The heart's chamber: a heavy brow, a gold ring, dark fluid.
    s.facet({{11, 11}, {16, 6}, {24, 8.5}, {32, 6}, {37, 11}, {33, 9.5}, {24, 11}, {15, 9.5}}, kViolet,
            {0, -0.8, 1}, 0.6);
    s.ellipsoid(24, 19, 11, 10, kGold, 0.7);
    s.ellipsoid(24, 19, 9, 8.2, kDark, 0.4);
    canvas c = s.render(materials(), kOutline);
    brush b{c, false};
    // The fluid, dark and cold so the heart stands out, with bubbles.
    for (int y = 12; y <= 26; ++y) {
        for (int x = 16; x <= 32; ++x) {
            const double dx = (x + 0.5 - 24) / 8.2;
            const double dy = (y + 0.5 - 19) / 7.5;
            if (dx * dx + dy * dy > 1.0) continue;
            const uint8_t v = c.at(x, y);
            if (v != pal::steel && v != pal::shadow && v != pal::deep_shadow && v != pal::steel + 1 &&
                v != pal::steel + 2 && v != pal::steel + 3) {
                continue;  // a fang
            }
            c.set(x, y, dy > 0.4 ? pal::teal + 6 : dy > -0.4 ? pal::teal + 7 : pal::deep_shadow);
        }
    }
    for (auto [x, y] : std::vector<std::pair<int, int>>{{18, 22}, {30, 20}, {29, 24}, {17, 17}}) {
        b.dot(x, y, pal::teal + 3);
    }
    // Fangs round the chamber's mouth, three above and two below.
    for (int x : {18, 24, 30}) {
        b.row(x - 1, x + 1, 11, pal::cream);
        b.dot(x + 1, 11, pal::stone + 3);
        b.row(x - 1, x, 12, pal::cream);
        b.dot(x + 1, 12, pal::stone + 4);
        b.dot(x, 13, pal::stone + 2);
    }
    for (int x : {21, 27}) {
        b.dot(x, 24, pal::cream);
        b.row(x - 1, x, 25, pal::cream);
        b.dot(x + 1, 25, pal::stone + 3);
        b.row(x - 1, x + 1, 26, pal::stone + 2);
    }
    // Warning lights in the hangar doors.
    b.dot(5, 24, pal::fire_band + 13);
    b.dot(40, 24, pal::fire_band + 13);
    for (int y = 27; y <= 31; y += 2) {
        b.row(3, 7, y, pal::steel + 3);
        b.row(38, 42, y, pal::steel + 2);
    }
    // Thruster glow under the hull.
    b.row(18, 20, 41, pal::sky_band + 12);
    b.row(25, 27, 41, pal::sky_band + 12);
    return {c};
}

// The heart beats: at rest, swollen, squeezed.
constexpr int kHeartW = 16;
constexpr int kHeartH = 14;

canvas heart(int beat) {
    sculpt s(kHeartW, kHeartH);
    const double k = beat == 1 ? 1.1 : beat == 2 ? 0.85 : 1.0;
    // Vessels on top.
    s.limb(6, 4, 5, 0.8, 1.3 * k, kFlesh);
    s.limb(10, 4, 11.5, 1, 1.1 * k, kViolet);
    // Two lobes and the point.
    s.ellipsoid(8 - 2.6 * k, 6.5, 3.6 * k, 3.4 * k, kFlesh, 0.9);
    s.ellipsoid(8 + 2.6 * k, 6.5, 3.6 * k, 3.4 * k, kFlesh, 0.9);
    s.facet({{8 - 6 * k, 7}, {8 + 6 * k, 7}, {8, 7 + 6 * k}}, kFlesh, {0.1, 0.5, 1}, 0.5);
    return s.render(materials(), kOutline);
}

std::vector<canvas> make_heart() { return {heart(0), heart(1), heart(2)}; }

const art_registrar engine_body("bs3_bod.l", make_engine_body);
const art_registrar heart_loop("heart.l", make_heart);

}  // namespace
