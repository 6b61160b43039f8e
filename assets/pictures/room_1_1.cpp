// Round 1: a meadow at dawn below the city wall. The sun is still under the
// hills on the right; far off on the horizon the robot's works already smoke.
// Nothing cycles in this room.
#include <algorithm>
#include <cmath>

#include "dmath.h"
#include "room_kit.h"

using namespace room_kit;

namespace {

constexpr int kSky = 192;     // 16: indigo zenith to the pale gold of the horizon
constexpr int kCloud = 208;   // 6: dark violet to sunlit peach
constexpr int kFar = 214;     // 3: the farthest range, hazy
constexpr int kNear = 217;    // 3: the nearer range
constexpr int kStone = 220;   // 8: the wall's stone, shadow to sunlit
constexpr int kRoof = 228;    // 4: terracotta at dawn
constexpr int kGrass = 232;   // 8: shaded to sunlit grass
constexpr int kDirt = 240;    // 4: the road
constexpr int kLeaf = 244;    // 4: dark foliage
constexpr int kBark = 248;    // 4
constexpr int kLamp = 252;    // 2: lit windows
constexpr int kSmoke = 254;   // 2: the far works and their smoke
constexpr int kFlower = 160;  // 4: wild flowers
constexpr int kMist = 164;    // 4: the mist in the valley

constexpr double kHorizon = 116.0;
constexpr double kSunX = 252.0, kSunY = 124.0;

void paint_palette(picture& p) {
    stops(p, kSky, 16,
          {{14, 12, 48}, {30, 26, 84}, {58, 44, 118}, {104, 66, 140}, {166, 92, 140}, {222, 126, 122},
           {250, 172, 116}, {255, 222, 164}});
    stops(p, kCloud, 6, {{44, 32, 82}, {94, 58, 114}, {178, 96, 128}, {244, 150, 128}, {255, 214, 168}});
    stops(p, kFar, 3, {{140, 92, 148}, {178, 116, 150}});
    stops(p, kNear, 3, {{78, 52, 110}, {106, 70, 124}});
    stops(p, kStone, 8, {{36, 28, 62}, {84, 66, 100}, {148, 116, 124}, {214, 168, 146}, {252, 218, 176}});
    stops(p, kRoof, 4, {{66, 32, 54}, {116, 52, 62}, {172, 82, 70}, {226, 126, 88}});
    stops(p, kGrass, 8, {{20, 30, 42}, {36, 58, 50}, {62, 92, 54}, {112, 128, 58}, {206, 180, 92}});
    stops(p, kDirt, 4, {{60, 40, 52}, {108, 76, 70}, {156, 112, 88}, {204, 158, 116}});
    stops(p, kLeaf, 4, {{12, 18, 30}, {24, 38, 42}, {40, 60, 48}, {70, 88, 52}});
    stops(p, kBark, 4, {{22, 16, 26}, {46, 32, 38}, {80, 56, 52}, {140, 96, 76}});
    p.pal[kLamp] = {255, 214, 120};
    p.pal[kLamp + 1] = {200, 120, 70};
    p.pal[kSmoke] = {70, 46, 96};
    p.pal[kSmoke + 1] = {120, 80, 128};
    stops(p, kFlower, 4, {{255, 240, 200}, {250, 200, 80}, {230, 110, 150}, {170, 130, 240}});
    stops(p, kMist, 4, {{150, 110, 150}, {255, 220, 190}});
}

// The sky's place on its ramp: darker overhead, warming to the horizon and
// brightest around the hidden sun.
double sky_value(int x, int y) {
    const double t = std::clamp(y / kHorizon, 0.0, 1.0);
    double v = 15.0 * dmath::pow(t, 2.1);
    const double dx = (x - kSunX) / 110.0, dy = (y - kSunY) / 46.0;
    v += 5.0 * dmath::exp(-(dx * dx + dy * dy));
    return v;
}

void paint_sky(canvas& c) {
    fill(c, 0, 0, 320, 130, [](int x, int y) { return dither(kSky, 16, sky_value(x, y), x, y); });
    // A few stars still out overhead.
    dice d(11);
    for (int i = 0; i < 70; ++i) {
        const int x = d.below(320), y = d.below(50);
        if (sky_value(x, y) > 3.2) continue;
        c.set(x, y, static_cast<uint8_t>(kSky + (d.one_in(4) ? 6 : 4)));
        if (d.one_in(9)) c.set(x, y, pal::light_grey);
    }
}

// Thin bands of cloud, lit pink and gold from below.
void paint_clouds(canvas& c) {
    struct band {
        double y, h, seed, bright, x0, x1;
    };
    const band bands[] = {{22, 10, 3, 1.2, -40, 330}, {38, 6, 5, 1.6, 150, 340}, {96, 7, 7, 3.0, -20, 180},
                          {103, 5, 9, 3.6, 170, 340}};
    for (const band& b : bands) {
        auto density = [&](int x, int y) {
            const double dy = (y - b.y) / b.h;
            const double shape = 1.0 - dy * dy;
            if (shape <= 0) return 0.0;
            const double fade = std::min({1.0, (x - b.x0) / 40.0, (b.x1 - x) / 40.0});
            if (fade <= 0) return 0.0;
            const double n = fbm2(x / 46.0, y / 5.0, static_cast<uint32_t>(b.seed * 97), 4);
            return (n - 0.45) * 2.6 * shape * fade;
        };
        fill(c, 0, static_cast<int>(b.y - b.h), 320, static_cast<int>(b.y + b.h + 1), [&](int x, int y) -> uint8_t {
            // Keep the middle of the sky clear for the room's titles.
            if (x > 60 && x < 262 && y > 52 && y < 93) return 0;
            const double dn = density(x, y);
            if (dn < 0.12) return 0;
            const double lit = std::clamp((dn - density(x, y + 2)) * 3.0, 0.0, 1.6);
            const double sun = dmath::exp(-dmath::pow((x - kSunX) / 120.0, 2.0));
            return dither(kCloud, 6, b.bright * 0.55 + lit * 1.4 + sun * 1.2 - (dn > 0.5 ? 0.4 : 0.0), x, y);
        });
    }
}

void paint_ranges(canvas& c) {
    // Peaks rise towards the sides and stay low behind the titles.
    auto sides = [](int x) { return dmath::pow(std::abs(x - 160.0) / 160.0, 1.5); };
    profile(c, 0, 320, 126, [&](int x) { return 104.0 + 16.0 * fbm1(x / 40.0, 21, 5) - 26.0 * sides(x); },
            [](int x, int y, double depth) { return dither(kFar, 3, depth / 9.0 + (x > 200 ? 0.4 : 0.0), x, y); });
    // The robot's works: a dark line of stacks far off on the right.
    const int stacks[][3] = {{268, 97, 3}, {276, 92, 2}, {283, 99, 3}, {290, 94, 2}};
    c.fill(262, 104, 298, 112, kSmoke);
    c.fill(266, 101, 286, 104, kSmoke);
    for (const auto& s : stacks) c.fill(s[0], s[1], s[0] + s[2], 106, kSmoke);
    c.set(277, 91, pal::red);
    for (const auto& s : stacks) {
        // Smoke drifting left off each stack.
        for (int k = 0; k < 26; ++k) {
            const double sx = s[0] + 1 - k * 0.9, sy = s[1] - 2 - k * 0.35 - dmath::sin(k / 3.0) * 1.2;
            const double r = 1.0 + k * 0.12;
            if ((k + s[0]) % 3 != 0) c.disc(sx, sy, r, r * 0.7, kSmoke + 1);
        }
    }
    profile(c, 0, 320, 130,
            [&](int x) { return 110.0 + 12.0 * fbm1(x / 30.0, 33, 5) - 14.0 * sides(x); },
            [](int x, int y, double depth) {
                const double rim = depth < 1.5 && x > 150 ? 1.4 : 0.0;
                return dither(kNear, 3, depth / 10.0 + rim, x, y);
            });
}

// The walled town on its hill, lit from the right. Kept low and to the left
// so the titles in the middle of the sky stay clear.
void paint_town(canvas& c) {
    auto hill = [](int x) { return 118.0 - 10.0 * dmath::exp(-dmath::pow((x - 62) / 70.0, 2.0)) + 3.0 * fbm1(x / 20.0, 41, 3); };
    // Houses behind the wall.
    dice d(5);
    for (int x = 18; x < 100; x += d.range(7, 11)) {
        const int w = d.range(7, 10), h = d.range(7, 12), base = 106;
        const int top = base - h;
        c.fill(x, top, x + w, base, static_cast<uint8_t>(kStone + 2));
        c.fill(x + w - 2, top, x + w, base, static_cast<uint8_t>(kStone + 4));
        polygon(c, {{x - 1.0, top + 0.0}, {x + w / 2.0, top - 5.0}, {x + w + 1.0, top + 0.0}}, [&](int px, int) {
            return static_cast<uint8_t>(px > x + w / 2 ? kRoof + 3 : kRoof + 1);
        });
        if (d.one_in(2)) c.set(x + 2, top + 3, kLamp);
        if (d.one_in(3)) c.set(x + w - 3, top + 5, kLamp + 1);
    }
    // A church spire rising above the roofs.
    c.fill(58, 80, 64, 106, static_cast<uint8_t>(kStone + 2));
    c.fill(62, 80, 64, 106, static_cast<uint8_t>(kStone + 5));
    polygon(c, {{57, 80}, {61, 63}, {65, 80}},
            [](int px, int) { return static_cast<uint8_t>(px >= 61 ? kRoof + 3 : kRoof + 1); });
    c.set(60, 85, kLamp);
    c.set(60, 86, kLamp);
    // The curtain wall with its merlons.
    fill(c, 10, 104, 112, 122, [&](int x, int y) -> uint8_t {
        if (y > hill(x) + 1) return 0;
        const bool course = (y - 104) % 4 == 3;
        const bool joint = ((x + ((y - 104) / 4) * 3) % 7) == 0;
        double v = 3.0 + (x - 10) / 102.0 * 1.4 - (y - 104) / 16.0;
        if (course || joint) v -= 1.0;
        return dither(kStone, 8, v, x, y);
    });
    for (int x = 10; x < 112; x += 5) c.fill(x, 101, x + 3, 104, static_cast<uint8_t>(kStone + 3));
    c.fill(10, 104, 112, 105, static_cast<uint8_t>(kStone + 5));
    // Round towers: shaded as cylinders, sunlit on the right.
    const int towers[][3] = {{8, 89, 12}, {38, 91, 11}, {98, 90, 12}};
    for (const auto& t : towers) {
        const int x0 = t[0], top = t[1], w = t[2];
        fill(c, x0, top, x0 + w, 122, [&](int x, int y) -> uint8_t {
            if (y > hill(x) + 2) return 0;
            const double u = (x + 0.5 - x0) / w;
            double v = 1.0 + 5.6 * dmath::pow(u, 1.5);
            if ((y - top) % 4 == 3) v -= 0.8;
            return dither(kStone, 8, v, x, y);
        });
        for (int x = x0 - 1; x < x0 + w + 1; x += 3) c.fill(x, top - 3, x + 2, top, static_cast<uint8_t>(kStone + 3));
        c.fill(x0 - 1, top, x0 + w + 1, top + 1, static_cast<uint8_t>(kStone + 1));
        c.fill(x0 + w / 2, top + 6, x0 + w / 2 + 1, top + 10, kStone);
        c.set(x0 + w / 2, top + 7, kLamp + 1);
    }
    // Pennant on the gate tower.
    c.line(104, 78, 104, 86, kBark);
    polygon(c, {{105, 78}, {111, 80}, {105, 82}}, pal::red);
    // The gate.
    fill(c, 66, 108, 80, 120, [&](int x, int y) -> uint8_t {
        if (y > hill(x) + 1) return 0;
        const double dx = (x + 0.5 - 73) / 7.0, dy = (y + 0.5 - 112) / 6.0;
        if (y < 112 && dx * dx + dy * dy > 1.0) return 0;
        return static_cast<uint8_t>(y % 3 == 0 || x % 3 == 0 ? kBark : kBark + 1);
    });
    // The hill itself.
    profile(c, 0, 200, 130, hill, [](int x, int y, double depth) -> uint8_t {
        return dither(kGrass, 8, 2.6 - depth / 8.0 + (x - 60) / 130.0, x, y);
    });
}

// Valley mist, lit by the low sun.
void paint_mist(canvas& c) {
    fill(c, 0, 110, 320, 126, [](int x, int y) -> uint8_t {
        const double n = fbm2(x / 40.0, y / 4.0, 77, 3);
        const double band = 1.0 - std::abs(y - 116.0) / 8.0;
        const double v = (n - 0.42) * 3.0 * band * std::clamp((x - 120) / 60.0, 0.0, 1.0);
        if (v < 0.3) return 0;
        return dither(kMist, 4, v * 1.6 + (x > 180 ? 1.0 : 0.0), x, y);
    });
}

void paint_hills(canvas& c) {
    // Rolling middle ground, crests catching the first light.
    auto crest = [](int x) { return 118.0 + 8.0 * dmath::sin(x / 41.0 + 1.0) + 5.0 * fbm1(x / 30.0, 51, 4); };
    profile(c, 0, 320, 150, crest, [&](int x, int y, double depth) {
        const double slope = crest(x + 2) - crest(x - 2);
        double v = 3.3 - depth / 7.0 - slope * 0.35;
        if (depth < 1.2) v += 2.5;
        v += (fbm2(x / 9.0, y / 3.0, 52, 2) - 0.5) * 1.4;
        return dither(kGrass, 8, v, x, y);
    });
    // Hedgerows and trees along the crests.
    dice d(23);
    for (int x = 186; x < 320; x += d.range(5, 14)) {
        const double base = crest(x) + 1.0;
        const int h = d.range(5, 10);
        polygon(c, {{x - h * 0.35, base}, {x + 0.0, base - h}, {x + h * 0.35, base}}, [&](int px, int py) {
            return static_cast<uint8_t>(px > x ? kLeaf + 2 + ((px + py) % 2 == 0 ? 1 : 0) : kLeaf + 1);
        });
    }
    // A hedge along the left crest, in ragged lengths.
    fill(c, 0, 100, 190, 140, [&](int x, int y) -> uint8_t {
        if (fbm1(x / 14.0, 55, 2) < 0.42) return 0;
        const double base = crest(x) + 1.0;
        const double top = base - 3.0 - 4.0 * fbm1(x / 3.0, 56, 2);
        if (y < top || y > base) return 0;
        double v = 1.0 + (y < top + 1.5 ? 1.0 : 0.0) + (fbm2(x / 2.0, y / 2.0, 57, 2) - 0.5) * 1.5;
        return dither(kLeaf, 4, v, x, y);
    });
}

// The foreground meadow and the road along the bottom, where Moss runs.
void paint_meadow(canvas& c) {
    auto top = [](int x) { return 134.0 + 3.0 * dmath::sin(x / 53.0) + 2.0 * fbm1(x / 17.0, 61, 3); };
    profile(c, 0, 320, 200, top, [](int x, int y, double depth) {
        double v = 4.2 - depth / 6.0 + (fbm2(x / 5.0, y / 2.0, 62, 3) - 0.5) * 2.2;
        if (depth < 1.0) v += 1.5;
        return dither(kGrass, 8, v, x, y);
    });
    // Grass blades and flowers.
    dice d(31);
    for (int i = 0; i < 420; ++i) {
        const int x = d.below(320);
        const int y = static_cast<int>(top(x)) + d.below(14);
        const int h = d.range(1, 3);
        const auto col = static_cast<uint8_t>(kGrass + d.range(3, 7));
        c.line(x, y, x + d.range(-1, 1), y - h, col);
    }
    for (int i = 0; i < 60; ++i) {
        const int x = d.below(320);
        const int y = static_cast<int>(top(x)) + 2 + d.below(10);
        c.set(x, y, static_cast<uint8_t>(kFlower + d.below(4)));
    }
    // The track from the town gate down to the road.
    fill(c, 60, 112, 200, 148, [](int x, int y) -> uint8_t {
        const double t = std::clamp((y - 118.0) / 28.0, 0.0, 1.0);
        const double cx = 73.0 + 62.0 * t * t + 10.0 * dmath::sin(t * 3.0);
        const double half = 2.5 + 11.0 * t;
        if (std::abs(x + 0.5 - cx) > half || y < 120) return 0;
        const double v = 1.2 + t * 1.4 + (x > cx ? 0.5 : 0.0) + (fbm2(x / 3.0, y / 2.0, 65, 2) - 0.5) * 1.2;
        return dither(kDirt, 4, v, x, y);
    });
    // The road: packed earth with ruts, grass hanging over its top edge.
    fill(c, 0, 144, 320, 200, [](int x, int y) -> uint8_t {
        const double edge = 145.0 + 1.2 * dmath::sin(x / 13.0) + 1.5 * fbm1(x / 6.0, 71, 2);
        if (y < edge) return 0;
        double v = 2.3 - (y - 145) / 10.0 + (fbm2(x / 7.0, y / 2.0, 72, 3) - 0.5) * 1.6;
        if (y == 149 || y == 150) v -= 0.6;  // a rut
        if (y >= kFloor) v = 0.2;
        return dither(kDirt, 4, v, x, y);
    });
    for (int i = 0; i < 70; ++i) {
        const int x = d.below(320), y = d.range(147, 154);
        c.set(x, y, static_cast<uint8_t>(kDirt + 3));
        c.set(x + 1, y + 1, kDirt);
    }
    for (int x = 0; x < 320; x += d.range(2, 5)) {
        const int y = 145 + d.below(2);
        // One throw a statement: the order of a call's arguments is the
        // compiler's choice, and these were first thrown last to first.
        const auto colour = static_cast<uint8_t>(kGrass + d.range(2, 5));
        const int tip_y = y - d.range(0, 2);
        const int tip_x = x + d.range(-1, 1);
        c.line(x, y + 1, tip_x, tip_y, colour);
    }
    c.fill(0, 154, 320, 155, kDirt);
}

// An old oak framing the left side, a fence and a milestone on the right.
void paint_framing(canvas& c) {
    // Trunk, lit on its right edge.
    polygon(c, {{0, 0}, {18, 0}, {20, 60}, {24, 128}, {34, 150}, {0, 150}}, [](int x, int y) {
        const double edge = 20.0 + y / 150.0 * 8.0;
        double v = 1.2 + (fbm2(x / 3.0, y / 9.0, 81, 3) - 0.5) * 1.6;
        if (x > edge - 3) v += 1.6;
        return dither(kBark, 4, v, x, y);
    });
    // Boughs and foliage masses: ragged clumps.
    thick_line(c, 14, 40, 60, 22, 2.5, kBark);
    thick_line(c, 16, 60, 44, 52, 1.8, kBark);
    struct clump {
        double x, y, rx, ry;
    };
    const clump clumps[] = {{10, 8, 30, 18}, {44, 6, 26, 14}, {70, 16, 18, 10}, {30, 26, 24, 12},
                            {58, 30, 14, 8}, {6, 40, 14, 12}, {38, 48, 10, 6}};
    for (const clump& k : clumps) {
        fill(c, static_cast<int>(k.x - k.rx - 4), static_cast<int>(k.y - k.ry - 4), static_cast<int>(k.x + k.rx + 4),
             static_cast<int>(k.y + k.ry + 4), [&](int x, int y) -> uint8_t {
                 const double dx = (x - k.x) / k.rx, dy = (y - k.y) / k.ry;
                 const double n = fbm2(x / 4.0, y / 4.0, 91, 3);
                 const double r = dx * dx + dy * dy + (n - 0.5) * 1.2;
                 if (r > 1.0) return 0;
                 double v = 1.1 + (n - 0.5) * 2.4 + std::max(0.0, dx) * 1.1 - std::max(0.0, dy) * 0.6;
                 return dither(kLeaf, 4, v, x, y);
             });
    }
    // Fence on the right.
    for (int x = 258; x < 320; x += 14) {
        c.fill(x, 128, x + 3, 147, static_cast<uint8_t>(kBark + 1));
        c.fill(x + 2, 128, x + 3, 147, static_cast<uint8_t>(kBark + 3));
        c.fill(x, 127, x + 3, 128, static_cast<uint8_t>(kBark + 2));
    }
    for (int r : {132, 139}) {
        c.fill(252, r, 320, r + 2, static_cast<uint8_t>(kBark + 2));
        c.fill(252, r + 1, 320, r + 2, static_cast<uint8_t>(kBark + 1));
    }
    // A milestone by the road.
    fill(c, 232, 134, 242, 148, [](int x, int y) -> uint8_t {
        const double dx = (x + 0.5 - 237) / 5.0, dy = (y + 0.5 - 138) / 4.0;
        if (y < 138 && dx * dx + dy * dy > 1.0) return 0;
        return dither(kStone, 8, 2.0 + (x - 232) / 3.0, x, y);
    });
    c.fill(235, 140, 240, 141, static_cast<uint8_t>(kStone + 1));
    c.fill(235, 142, 239, 143, static_cast<uint8_t>(kStone + 1));
}

void draw_room(picture& p) {
    paint_palette(p);
    canvas& c = p.img;
    paint_sky(c);
    paint_clouds(c);
    paint_ranges(c);
    paint_town(c);
    paint_mist(c);
    paint_hills(c);
    paint_meadow(c);
    paint_framing(c);
    // Early birds heading out.
    const int birds[][2] = {{214, 40}, {222, 44}, {207, 46}};
    for (const auto& b : birds) {
        c.set(b[0] - 1, b[1] - 1, kCloud);
        c.set(b[0], b[1], kCloud);
        c.set(b[0] + 1, b[1] - 1, kCloud);
    }
    finish(p);
}

const art_registrar reg("1-1.pcx", draw_room);

}  // namespace
