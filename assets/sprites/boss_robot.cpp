// Boss 2, Rozir Oriziv Uride, the robot. How its parts sit on the body
// (pixels from the body's top-left): left arm at (-12, 0), right arm at
// (24, 0); the body 24 wide. The arms fire from cel 1: a fireball appears
// 15 pixels left of the body (right: 5 past its right edge), 12 down, so
// the gun muzzles of cel 1 point down just above those places.
#include <utility>
#include <vector>

#include "art.h"
#include "boss_kit.h"

namespace {

using namespace boss_kit;

constexpr int kBot2W = 24;
constexpr int kBot2H = 46;

std::vector<canvas> make_bot2_body() {
    sculpt s(kBot2W, kBot2H);
    // Shoulder sockets at both edges, where the arms join.
    s.ellipsoid(1.5, 8, 3, 3.8, kSteel);
    s.ellipsoid(22.5, 8, 3, 3.8, kSteel);
    // The hover skirt and its two jets, behind the torso.
    s.limb(8, 37, 8, 41, 2.6, kSteel);
    s.limb(16, 37, 16, 41, 2.6, kSteel);
    s.facet({{6.5, 42.5}, {9.5, 42.5}, {8, 46}}, kBlueFlame, {0, 0.2, 1});
    s.facet({{14.5, 42.5}, {17.5, 42.5}, {16, 46}}, kBlueFlame, {0, 0.2, 1});
    s.ellipsoid(12, 34, 9, 5, kSteel, 0.8);
    // The waist.
    s.column(7, 25, 17, 33, kDark);
    // The chest: two armour plates meeting in a ridge, and the belly plate.
    s.facet({{1, 10}, {12, 10}, {12, 26}, {6, 26}, {2, 19}}, kArmour, {-0.3, -0.25, 1}, 0.4);
    s.facet({{23, 10}, {12, 10}, {12, 26}, {18, 26}, {22, 19}}, kArmour, {0.4, -0.15, 1}, 0.4);
    s.plate(6.5, 25, 17.5, 29, kArmour, 0.8, 0, 0.5);
    // Gold collar and the core housing.
    s.plate(3, 9, 21, 12, kGold, 1.0, 0, -0.3);
    s.ellipsoid(12, 18.5, 4.5, 4.5, kSteel);
    s.ellipsoid(12, 18.5, 3, 3, kGlow);
    // A belt of gold.
    s.barrel(6, 28.5, 18, 31, kGold);
    // The head, sunk between the shoulders, and its crest.
    s.facet({{10.5, 0}, {13.5, 0}, {14.5, 4}, {9.5, 4}}, kGold, {-0.2, -0.6, 1});
    s.ellipsoid(12, 7, 6, 5.5, kSteel, 0.9);
    s.plate(7, 6, 17, 9, kDark, 0.5);
    canvas c = s.render(materials(), kOutline);

    brush b{c, false};
    // The visor: a slit of red light with two fierce eyes in it.
    b.row(8, 15, 7, pal::blood);
    b.row(8, 9, 7, pal::red);
    b.row(14, 15, 7, pal::red);
    b.dot(9, 7, pal::fire_band + 13);
    b.dot(14, 7, pal::fire_band + 13);
    b.row(9, 14, 8, pal::blood);
    // The reactor's hot centre.
    b.dot(11, 17, pal::white);
    b.dot(12, 17, pal::fire_band + 15);
    // Rivets on the chest plates.
    for (auto [x, y] : std::vector<std::pair<int, int>>{{4, 14}, {19, 14}, {6, 22}, {17, 22}}) {
        b.dot(x, y, pal::steel + 7);
        b.dot(x + 1, y + 1, pal::blood);
    }
    // Vents in the skirt.
    for (int x = 7; x <= 16; x += 3) b.dot(x, 35, pal::steel);
    return {c};
}

// One arm; `right` builds the right one (mirrored shapes, same light).
// Cel 0 hangs, cel 1 aims the gun down to fire, cel 2 rears up.
constexpr int kArmW = 12;

canvas bot2_arm(int pose, bool right) {
    const int h = pose == 0 ? 40 : pose == 1 ? 17 : 15;
    sculpt s(kArmW, h, right);
    if (pose == 0) {
        s.limb(8.5, 10, 7, 21, 2.0, kSteel);
        s.limb(7, 21, 6, 30, 2.8, kArmour);
        s.ellipsoid(7, 21, 2.5, 2.5, kDark);
        // The claw: two hooked fingers.
        s.facet({{2.5, 31}, {6, 31}, {5, 37}, {3, 39.5}, {2, 35}}, kSteel, {-0.5, 0.2, 1});
        s.facet({{6, 31}, {9.5, 31}, {9.5, 37}, {8, 40}, {7, 36}}, kSteel, {0.5, 0.2, 1});
        s.barrel(2.5, 29.5, 9.5, 32.5, kGold);
    }
    // The shoulder guard: a rounded crimson pauldron with a gold rim.
    s.ellipsoid(8.5, 6, 4.4, 5.2, kArmour, 0.75);
    s.barrel(4.5, 9.5, 12, 12, kGold);
    if (pose == 1) {
        // The forearm swings out and the gun points at the floor.
        s.column(0, 2.5, 5.5, 12.5, kArmour);
        s.barrel(0, 3, 5.5, 5, kGold);
        s.column(1, 12, 4.5, 16.5, kDark);
    } else if (pose == 2) {
        // Reared up: the forearm raised beside the head, claw open.
        s.ellipsoid(3, 12.5, 2.3, 2.3, kDark);
        s.limb(3, 12.5, 2.5, 6.5, 2.0, kSteel);
        s.barrel(0.5, 5, 5, 7.5, kGold);
        s.facet({{0, 5.5}, {2.2, 5.5}, {1.2, 0}, {0, 0.6}}, kSteel, {-0.6, -0.3, 1});
        s.facet({{2.2, 5.5}, {4.2, 5.5}, {3.8, 0}, {2.6, 0}}, kSteel, {-0.1, -0.7, 1});
        s.facet({{4.2, 5.5}, {6.2, 5.5}, {7.5, 1}, {6.4, 0.2}}, kSteel, {0.5, -0.5, 1});
    }
    canvas c = s.render(materials(), kOutline);
    brush b{c, right};
    if (pose == 1) {
        // The muzzle glows, ready to spit fire.
        b.row(2, 3, 16, pal::fire_band + 13);
        b.row(2, 3, 15, pal::fire_band + 10);
    }
    return c;
}

std::vector<canvas> make_bot2_left() { return {bot2_arm(0, false), bot2_arm(1, false), bot2_arm(2, false)}; }
std::vector<canvas> make_bot2_right() { return {bot2_arm(0, true), bot2_arm(1, true), bot2_arm(2, true)}; }

const art_registrar bot2_body("bs2_bod.l", make_bot2_body);
const art_registrar bot2_left("bs2_la.l", make_bot2_left);
const art_registrar bot2_right("bs2_ra.l", make_bot2_right);

}  // namespace
