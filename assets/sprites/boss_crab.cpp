// Boss 1, the eye-stalked saucer crab. How its parts sit on the body
// (pixels from the body's top-left): eyes at (3, -15), mouth at (11, 12);
// the body at most 22 high.
#include <vector>

#include "art.h"
#include "boss_kit.h"

namespace {

using namespace boss_kit;

constexpr int kCrabW = 36;
constexpr int kCrabH = 22;  // no taller, or its fall never ends the room

std::vector<canvas> make_crab_body() {
    sculpt s(kCrabW, kCrabH);
    // Legs folded under the shell, claws out at the sides.
    s.limb(6, 15, 2.5, 20, 1.8, kSteel);
    s.limb(30, 15, 33.5, 20, 1.8, kSteel);
    s.facet({{0, 19}, {4.5, 18.5}, {3.5, 22}, {1, 22}}, kGold, {-0.4, 0.3, 1});
    s.facet({{36, 19}, {31.5, 18.5}, {32.5, 22}, {35, 22}}, kGold, {0.4, 0.3, 1});
    // The shell, and the gold rim round its belly.
    s.ellipsoid(18, 13, 16, 13, kTeal, 0.85);
    s.barrel(3, 12, 33, 15, kGold);
    s.ellipsoid(18, 16, 11, 5.5, kTeal, 0.6);
    // The maw: a dark recess the mouth part fills.
    s.plate(11, 12, 25, 20, kDark, 1.0, 0, 0.2);
    // Sockets for the eye stalks.
    s.ellipsoid(9, 2.5, 3, 2.2, kDark);
    s.ellipsoid(27, 2.5, 3, 2.2, kDark);
    canvas c = s.render(materials(), kOutline);
    brush b{c, false};
    // Rivets along the rim and a row of vents on the shell.
    for (int x = 5; x <= 31; x += 4) {
        if (x > 10 && x < 26) continue;
        b.dot(x, 13, pal::gold);
    }
    for (int x = 14; x <= 22; x += 2) b.dot(x, 5, pal::teal + 6);
    return {c};
}

// The eyes look where the hero is: cel 0 left, cel 1 ahead, cel 2 right.
constexpr int kCrabEyesW = 30;
constexpr int kCrabEyesH = 18;

canvas crab_eyes(int look) {
    sculpt s(kCrabEyesW, kCrabEyesH);
    const double lx[2] = {6.0, 24.0};
    for (double x : lx) s.limb(x, 10, x, 17, 1.6, kSteel);
    for (double x : lx) {
        s.ellipsoid(x, 6, 5.5, 5.5, kBone);
        // An armoured lid over the top of each eye, scowling inwards.
        const bool left = x < 15;
        s.facet(left ? std::vector<point>{{0.5, 5}, {1.5, 1.5}, {5, 0}, {9, 1}, {11.5, 5.5}, {8, 4}, {4, 3.5}}
                     : std::vector<point>{{29.5, 5}, {28.5, 1.5}, {25, 0}, {21, 1}, {18.5, 5.5}, {22, 4}, {26, 3.5}},
                kTeal, {left ? -0.3 : 0.3, -0.7, 1}, 0.5);
    }
    canvas c = s.render(materials(), kOutline);
    brush b{c, false};
    const int shift = look == 0 ? -2 : look == 2 ? 2 : 0;
    for (int e = 0; e < 2; ++e) {
        const int cx = (e == 0 ? 6 : 24) + shift;
        const int cy = look == 1 ? 7 : 6;
        // A red iris round a black pupil, and a glint.
        for (int dy = -2; dy <= 1; ++dy) {
            for (int dx = -2; dx <= 1; ++dx) {
                if ((dx == -2 || dx == 1) && (dy == -2 || dy == 1)) continue;
                b.dot(cx + dx, cy + dy, (dx == -2 || dy == -2) ? pal::red : 148);
            }
        }
        b.row(cx - 1, cx, cy, pal::deep_shadow);
        b.row(cx - 1, cx, cy - 1, pal::deep_shadow);
        b.dot(cx - 1, cy - 1, pal::white);
    }
    return c;
}

std::vector<canvas> make_crab_eyes() { return {crab_eyes(0), crab_eyes(1), crab_eyes(2)}; }

// The mouth chomps: shut, parted, gaping. It lies wholly on the body (the
// game never erases it on its own).
constexpr int kCrabMouthW = 14;
constexpr int kCrabMouthH = 8;

canvas crab_mouth(int open) {
    canvas c(kCrabMouthW, kCrabMouthH);
    brush b{c, false};
    // The gullet.
    const int top = 1;
    const int bottom = 6;
    const int gap = open == 0 ? 0 : open == 1 ? 2 : 4;
    const int mid = (top + bottom) / 2;
    for (int y = top; y <= bottom; ++y) b.row(1, 12, y, pal::blood);
    if (gap > 0) {
        b.row(2, 11, mid + 1, 147);
        b.row(4, 9, mid + 1 + (gap > 2 ? 1 : 0), pal::rose + 5);  // the tongue
    }
    // Upper teeth hang from the top, lower teeth rise from the bottom.
    const int upper = open == 2 ? top : top + 1;
    const int lower = open == 2 ? bottom : bottom - 1;
    for (int x = 1; x <= 12; ++x) {
        const bool fang = x == 2 || x == 11;
        const int len_up = (open == 0 ? 2 : 1) + (fang ? 1 : 0);
        for (int k = 0; k < len_up; ++k) b.dot(x, upper + k, k == len_up - 1 && x % 2 == 0 ? pal::stone + 1 : pal::cream);
        const int len_dn = (open == 0 ? 1 : 1) + (x % 3 == 0 ? 1 : 0);
        for (int k = 0; k < len_dn; ++k) b.dot(x, lower - k, k == 0 ? pal::stone + 2 : pal::cream);
    }
    // Metal lips frame it.
    b.row(0, 13, 0, pal::steel + 1);
    b.row(0, 13, 7, pal::steel + 1);
    for (int y = 0; y < kCrabMouthH; ++y) {
        b.dot(0, y, pal::steel + 1);
        b.dot(13, y, pal::steel + 1);
    }
    return c;
}

std::vector<canvas> make_crab_mouth() { return {crab_mouth(0), crab_mouth(1), crab_mouth(2)}; }

const art_registrar crab_body("bs1_bod.l", make_crab_body);
const art_registrar crab_eyes_loop("bs1_eye.l", make_crab_eyes);
const art_registrar crab_mouth_loop("bs1_mth.l", make_crab_mouth);

}  // namespace
