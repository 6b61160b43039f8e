// The boss room: Rozir Oriziv Uride's throne hall, deep in the fortress.
// The throne stands empty (its master is up and about), the robot's mask
// glares from the wall above it, power conduits glow on either side and
// the floor vents breathe red. The boss round cycles nothing, so every
// entry here is a fixed colour.
#include <algorithm>
#include <cmath>

#include "dmath.h"
#include "room_kit.h"

using namespace room_kit;

namespace {

constexpr int kPlate = 160;   // 8: the wall's armour, near black to lit edge
constexpr int kHaze = 168;    // 8: violet shadow and haze
constexpr int kVolt = 176;    // 8: conduit glow, dark teal to white
constexpr int kRed = 184;     // 8: eyes, vents, warnings, dark to white-hot
constexpr int kDeck = 192;    // 8: floor plating
constexpr int kGold = 200;    // 8: the throne's trim
constexpr int kHazard = 208;  // 4: black, deep yellow, yellow, pale
constexpr int kCable = 212;   // 4
constexpr int kScreen = 216;  // 8: monitor green
constexpr int kSteel = 224;   // 8: machinery
constexpr int kVelvet = 232;  // 4: the throne's cushion

constexpr int kWallBase = 126;
constexpr int kDais = 132;

void paint_palette(picture& p) {
    stops(p, kPlate, 8, {{8, 8, 16}, {20, 20, 36}, {36, 36, 58}, {60, 60, 86}, {100, 100, 130}});
    stops(p, kHaze, 8, {{10, 6, 20}, {30, 16, 48}, {60, 30, 80}, {110, 60, 120}});
    stops(p, kVolt, 8, {{4, 30, 40}, {10, 80, 100}, {40, 170, 200}, {140, 240, 255}, {240, 255, 255}});
    stops(p, kRed, 8, {{40, 4, 8}, {110, 10, 16}, {200, 24, 24}, {255, 90, 50}, {255, 210, 170}});
    stops(p, kDeck, 8, {{8, 8, 12}, {24, 24, 34}, {46, 46, 60}, {80, 80, 98}, {130, 130, 150}});
    stops(p, kGold, 8, {{50, 30, 10}, {110, 70, 20}, {180, 130, 40}, {240, 200, 90}, {255, 246, 200}});
    p.pal[kHazard] = {16, 14, 12};
    p.pal[kHazard + 1] = {150, 100, 8};
    p.pal[kHazard + 2] = {230, 176, 30};
    p.pal[kHazard + 3] = {255, 230, 130};
    stops(p, kCable, 4, {{6, 6, 10}, {30, 30, 40}});
    stops(p, kScreen, 8, {{4, 20, 10}, {10, 60, 30}, {40, 150, 70}, {160, 255, 170}});
    stops(p, kSteel, 8, {{12, 14, 20}, {34, 38, 50}, {66, 72, 90}, {110, 118, 138}, {180, 188, 204}});
    stops(p, kVelvet, 4, {{40, 4, 20}, {90, 10, 40}, {150, 30, 70}, {200, 70, 110}});
}

// Armour plates, riveted, lit from below by the vents and from the sides by
// the conduits.
uint8_t plate_at(int x, int y) {
    const int pw = 40, ph = 24;
    const int px = (x + (y / ph % 2) * 20) % pw, py = y % ph;
    double v = 1.6 + y / 140.0 * 1.2;
    const double side = dmath::exp(-dmath::pow((x - 44.0) / 24.0, 2.0)) + dmath::exp(-dmath::pow((x - 276.0) / 24.0, 2.0));
    v += side * 1.2;
    if (py == 0 || px == 0) return kPlate;
    if (py == 1 || px == 1) v += 1.6;
    if (py == ph - 1 || px == pw - 1) v -= 0.8;
    if ((px == 4 || px == pw - 4) && (py == 4 || py == ph - 4)) return static_cast<uint8_t>(kPlate + 5);
    v += (fbm2(x / 10.0, y / 10.0, 7, 2) - 0.5) * 0.6;
    return dither(kPlate, 8, v, x, y);
}

void paint_wall(canvas& c) {
    fill(c, 0, 0, 320, kWallBase, [](int x, int y) { return plate_at(x, y); });
    // Haze gathering under the ceiling.
    fill(c, 0, 0, 320, 20, [&](int x, int y) -> uint8_t {
        if (bayer(x, y) > (20 - y) / 20.0 * 0.8) return 0;
        return static_cast<uint8_t>(kHaze + (y < 8 ? 0 : 1));
    });
}

// The robot's mask on the wall, above the throne and above the titles.
void paint_mask(canvas& c) {
    const double cx = 160;
    polygon(c, {{cx - 30, 8}, {cx + 30, 8}, {cx + 36, 22}, {cx + 28, 52}, {cx - 28, 52}, {cx - 36, 22}}, [&](int x, int y) {
        const double u = (x - cx) / 36.0;
        return dither(kSteel, 8, 3.4 - u * 1.2 - std::abs(u) * 1.2 - (y - 8) / 40.0, x, y);
    });
    c.fill(static_cast<int>(cx) - 30, 8, static_cast<int>(cx) + 30, 9, kSteel + 6);
    // Brow and visor.
    polygon(c, {{cx - 30, 20}, {cx + 30, 20}, {cx + 26, 32}, {cx - 26, 32}}, kPlate);
    fill(c, static_cast<int>(cx) - 26, 22, static_cast<int>(cx) + 27, 30, [&](int x, int y) -> uint8_t {
        for (double ex : {cx - 13, cx + 13}) {
            const double d = dmath::hypot((x + 0.5 - ex) / 2.2, y + 0.5 - 26.0);
            if (d < 1.2) return kRed + 7;
            if (d < 2.4) return kRed + 5;
            if (d < 3.6) return kRed + 3;
            if (d < 5.0 && bayer(x, y) < 0.6) return kRed + 2;
        }
        return 0;
    });
    // Mouth grille and the antenna stubs.
    for (int x = static_cast<int>(cx) - 14; x <= cx + 14; x += 4) {
        c.fill(x, 38, x + 2, 48, kPlate);
        c.fill(x + 2, 38, x + 3, 48, kSteel + 4);
    }
    for (int side : {-1, 1}) {
        const int ax = static_cast<int>(cx) + side * 38;
        c.fill(ax - 2, 16, ax + 2, 30, kSteel + 3);
        c.fill(ax - 1, 10, ax + 1, 16, kSteel + 2);
        c.set(ax, 9, kRed + 5);
    }
    // The red light of the eyes spilling on to the plates around.
    fill(c, static_cast<int>(cx) - 48, 12, static_cast<int>(cx) + 49, 44, [&](int x, int y) -> uint8_t {
        const uint8_t under = c.at(x, y);
        if (under < kPlate || under >= kPlate + 8) return 0;
        const double d = std::min(dmath::hypot(x - cx + 13, (y - 26) * 1.4), dmath::hypot(x - cx - 13, (y - 26) * 1.4));
        if (d > 30 || bayer(x, y) > (30 - d) / 30.0 * 0.5) return 0;
        return kRed;
    });
}

// Power conduits: tall glass tubes, glowing, in iron cages.
void conduit(canvas& c, int cx) {
    fill(c, cx - 14, 0, cx + 15, kWallBase, [&](int x, int y) -> uint8_t {
        const double d = std::abs(x + 0.5 - cx);
        const uint8_t under = c.at(x, y);
        if (d < 5) {
            const double core = 1.0 - d / 5.0;
            const double pulse = 0.5 + 0.5 * dmath::sin(y / 6.0 + dmath::sin(y / 17.0) * 2.0);
            return dither(kVolt, 8, 2.0 + core * 4.0 + pulse * 1.4, x, y);
        }
        if (d < 6) return kSteel + 4;
        // Its glow on the plates.
        if (under >= kPlate && under < kPlate + 8 && bayer(x, y) < (14 - d) / 14.0 * 0.5) return kVolt + 1;
        return 0;
    });
    for (int y = 6; y < kWallBase; y += 14) {
        c.fill(cx - 7, y, cx + 8, y + 2, kSteel + 2);
        c.fill(cx - 7, y, cx + 8, y + 1, kSteel + 4);
    }
    c.fill(cx - 9, kWallBase - 14, cx + 10, kWallBase, kSteel + 1);
    c.fill(cx - 9, kWallBase - 14, cx + 10, kWallBase - 12, kSteel + 3);
    for (int x = cx - 7; x < cx + 8; x += 4) c.fill(x, kWallBase - 10, x + 2, kWallBase - 4, kHazard + 2);
}

// Machinery at the sides: generator housings with monitors and cables.
void machines(canvas& c) {
    for (int side : {0, 1}) {
        const int x0 = side ? 292 : 0, x1 = side ? 320 : 28;
        fill(c, x0, 40, x1, kWallBase + 4, [&](int x, int y) {
            const double u = (x - x0) / static_cast<double>(x1 - x0);
            double v = 2.6 + (side ? -u : u) * 1.4 - (y - 40) / 200.0;
            if ((y - 40) % 18 == 0) v += 1.6;
            if ((y - 40) % 18 == 17) v -= 1.2;
            return dither(kSteel, 8, v, x, y);
        });
        // A bank of screens with traces.
        const int sx = side ? 296 : 4;
        for (int k = 0; k < 3; ++k) {
            const int sy = 50 + k * 20;
            bevel(c, sx, sy, sx + 20, sy + 14, kSteel + 4, kScreen, kSteel);
            for (int x = sx + 2; x < sx + 18; ++x) {
                const int ty = sy + 7 + static_cast<int>(dmath::sin(x * (0.7 + k * 0.3) + side) * (2.0 + k));
                c.set(x, ty, kScreen + 3);
                c.set(x, ty + 1, kScreen + 2);
            }
            c.fill(sx + 2, sy + 2, sx + 18, sy + 3, kScreen + 1);
        }
        c.fill(x0, 38, x1, 40, kHazard + 2);
        for (int x = x0; x < x1; x += 6) c.fill(x, 38, x + 3, 40, kHazard);
    }
    // Cables sagging from the ceiling at both corners.
    for (int k = 0; k < 3; ++k) {
        for (int side : {0, 1}) {
            const double xa = side ? 320 - k * 10 : k * 10, xb = side ? 222 + k * 8 : 98 - k * 8;
            for (int i = 0; i <= 80; ++i) {
                const double t = i / 80.0;
                const double x = xa + (xb - xa) * t;
                const double y = 2 + k * 3 + dmath::sin(t * 3.14159265) * (22 + k * 6) * (1.0 - t * 0.4);
                c.set(static_cast<int>(x), static_cast<int>(y), kCable + 1);
                c.set(static_cast<int>(x), static_cast<int>(y) + 1, kCable);
            }
        }
    }
}

// The empty throne on its dais.
void paint_throne(canvas& c) {
    const double cx = 160;
    // Fins either side of the back, then the back itself: a tall shield
    // shape, kept below the titles.
    for (int side : {-1, 1}) {
        polygon(c, {{cx + side * 24.0, 100}, {cx + side * 38.0, 96}, {cx + side * 34.0, 108}, {cx + side * 26.0, 124}},
                [&](int x, int y) { return dither(kSteel, 8, 2.4 - side * (x - cx) / 30.0 + (y - 96) / 40.0, x, y); });
        c.line(static_cast<int>(cx) + side * 24, 100, static_cast<int>(cx) + side * 38, 96, kGold + 3);
    }
    polygon(c, {{cx - 24, 96}, {cx - 16, 93}, {cx, 92}, {cx + 16, 93}, {cx + 24, 96}, {cx + 22, 124}, {cx - 22, 124}},
            [&](int x, int y) {
                const double u = (x - cx) / 24.0;
                return dither(kPlate, 8, 3.6 - u * 1.6 - std::abs(u) * 1.0 + (y - 92) / 60.0, x, y);
            });
    // Gold trim round the back and a red gem.
    for (double t = 0; t <= 1.0; t += 0.01) {
        const double x = cx - 24 + 48 * t;
        const double y = 96 - dmath::sin(t * 3.14159265) * 4;
        c.set(static_cast<int>(x), static_cast<int>(y), kGold + 4);
        c.set(static_cast<int>(x), static_cast<int>(y) + 1, kGold + 2);
    }
    c.fill(static_cast<int>(cx) - 3, 98, static_cast<int>(cx) + 3, 104, kGold + 3);
    c.fill(static_cast<int>(cx) - 2, 99, static_cast<int>(cx) + 2, 103, kRed + 4);
    c.set(static_cast<int>(cx) - 1, 100, kRed + 7);
    // Cushion, seat and arms.
    fill(c, static_cast<int>(cx) - 16, 104, static_cast<int>(cx) + 16, 122, [&](int x, int y) {
        return dither(kVelvet, 4, 2.6 - (x - cx + 16) / 16.0 - (y - 104) / 30.0, x, y);
    });
    for (int y = 108; y < 122; y += 5)
        for (int x = static_cast<int>(cx) - 12; x < cx + 14; x += 8) c.set(x, y, kGold + 3);
    for (int side : {-1, 1}) {
        const int ax = static_cast<int>(cx) + side * 22;
        fill(c, ax - 6, 112, ax + 6, kDais, [&](int x, int y) {
            return dither(kSteel, 8, 3.4 - (x - ax + 6) / 5.0 - (y - 112) / 30.0, x, y);
        });
        c.fill(ax - 7, 110, ax + 7, 113, kGold + 3);
        c.fill(ax - 7, 112, ax + 7, 113, kGold + 1);
    }
    fill(c, static_cast<int>(cx) - 17, 122, static_cast<int>(cx) + 17, 126, [&](int x, int y) {
        return dither(kGold, 8, 4.0 - (y - 122) * 0.8 - std::abs(x - cx) / 20.0, x, y);
    });
    c.fill(static_cast<int>(cx) - 16, 126, static_cast<int>(cx) + 16, kDais, kPlate + 1);
}

void paint_floor(canvas& c) {
    // The dais steps.
    for (int k = 0; k < 3; ++k) {
        const int y = kDais + k * 3, w = 44 + k * 12;
        c.fill(160 - w, y, 160 + w, y + 3, static_cast<uint8_t>(kDeck + 3 - k));
        c.fill(160 - w, y, 160 + w, y + 1, static_cast<uint8_t>(kDeck + 5 - k));
    }
    // Deck plating out to the sides, with red vents glowing.
    fill(c, 0, kWallBase, 320, 200, [](int x, int y) -> uint8_t {
        if (y < kDais + 9 && std::abs(x - 160) < 44 + ((y - kDais) / 3) * 12 && y >= kDais) return 0;
        const bool seam = (x % 32 == 0) || y == kWallBase + 6;
        double v = 2.2 - (y - kWallBase) / 40.0 + ((x / 32 + (y > kWallBase + 6)) % 2 ? 0.3 : 0.0);
        if (seam) v = 0.4;
        if (y >= kFloor) v = 0.3;
        return dither(kDeck, 8, v, x, y);
    });
    c.fill(0, kWallBase, 320, kWallBase + 1, kSteel + 3);
    for (int vx : {36, 92, 212, 268}) {
        fill(c, vx, 142, vx + 24, 149, [&](int x, int y) -> uint8_t {
            if (y == 142 || y == 148 || x == vx || x == vx + 23) return kSteel + 1;
            if ((x - vx) % 3 == 0) return kPlate;
            return dither(kRed, 8, 3.6 - std::abs(y - 145.0) * 0.8, x, y);
        });
        // Their glow rising on the plating just behind.
        fill(c, vx - 6, 132, vx + 30, 142, [&](int x, int y) -> uint8_t {
            const uint8_t under = c.at(x, y);
            if (under < kDeck || under >= kDeck + 8) return 0;
            const double f = (y - 132) / 10.0 * (1.0 - std::abs(x - vx - 12.0) / 18.0);
            return bayer(x, y) < f * 0.5 ? static_cast<uint8_t>(kRed + 1) : 0;
        });
    }
    // Hazard edge at the front, where Moss runs.
    fill(c, 0, 151, 320, kFloor, [](int x, int y) -> uint8_t {
        const bool black = ((x + y) / 6) % 2 == 0;
        if (y == 151) return black ? kHazard : kHazard + 3;
        return black ? kHazard : kHazard + 1 + (y == 152 ? 1 : 0);
    });
}

// Pylons flanking the dais, each with a red lamp on top.
void paint_pylons(canvas& c) {
    for (int x : {100, 212}) {
        fill(c, x, 104, x + 8, kDais + 2, [&](int px, int py) {
            return dither(kSteel, 8, 3.6 - (px - x) / 2.5 - (py - 104) / 40.0, px, py);
        });
        c.fill(x - 1, 102, x + 9, 105, kGold + 3);
        c.fill(x - 1, 104, x + 9, 105, kGold + 1);
        c.fill(x + 2, 97, x + 6, 102, kRed + 4);
        c.fill(x + 3, 98, x + 5, 100, kRed + 7);
        for (int y = 110; y < kDais; y += 6) c.fill(x + 1, y, x + 7, y + 1, kSteel + 1);
    }
}

// The conduits' light lying on the polished deck.
void paint_reflections(canvas& c) {
    for (int cx : {44, 276}) {
        fill(c, cx - 8, kWallBase + 1, cx + 9, 151, [&](int x, int y) -> uint8_t {
            const uint8_t under = c.at(x, y);
            if (under < kDeck || under >= kDeck + 8) return 0;
            const double f = (1.0 - std::abs(x + 0.5 - cx) / 8.0) * (1.0 - (y - kWallBase) / 26.0);
            if (f <= 0 || bayer(x, y) > f * 0.8 || y % 2) return 0;
            return static_cast<uint8_t>(kVolt + (f > 0.6 ? 2 : 1));
        });
    }
}

void draw_room(picture& p) {
    paint_palette(p);
    canvas& c = p.img;
    paint_wall(c);
    conduit(c, 44);
    conduit(c, 276);
    paint_mask(c);
    machines(c);
    paint_floor(c);
    paint_reflections(c);
    paint_pylons(c);
    paint_throne(c);
    finish(p);
}

const art_registrar reg("pic_bs2.pcx", draw_room);

}  // namespace
