// Round 3: the harbour at dusk. The sun has just gone down behind the
// headland on the left; a brig lies at the quay, the lighthouse is lit and
// the last light glints on the water. The glints are entries 176..184, which
// the room rotates one step every two frames: each ripple's place on that
// ramp grows towards the quay, so the swell rolls in.
#include <algorithm>
#include <cmath>

#include "dmath.h"
#include "room_kit.h"

using namespace room_kit;

namespace {

constexpr int kWater = 160;   // 16: the still water, glowing at the horizon to dark by the quay
constexpr int kGlint = 176;   // 9: cycling ripples, dark, up to a bright glint and back
constexpr int kLamp = 185;    // 7: lamplight, dark amber to white-hot
constexpr int kSky = 192;     // 16: night blue overhead to the afterglow
constexpr int kCloud = 208;   // 6
constexpr int kCoast = 214;   // 3: far headlands
constexpr int kStone = 217;   // 8: the quay's granite
constexpr int kWood = 225;    // 4
constexpr int kHull = 229;    // 4: tarred hull to its red strake
constexpr int kSail = 233;    // 4: furled canvas
constexpr int kBrick = 237;   // 4: the warehouse
constexpr int kRoof = 241;    // 4
constexpr int kIron = 245;    // 4
constexpr int kPaint = 249;   // 4: the lighthouse's white and red
constexpr int kRope = 253;    // 3

constexpr int kHorizon = 106;
constexpr int kQuay = 137;   // the quay's far edge
constexpr double kSunX = 58.0;

void paint_palette(picture& p) {
    stops(p, kSky, 16,
          {{14, 14, 46}, {36, 26, 80}, {84, 38, 106}, {156, 54, 104}, {216, 88, 78}, {246, 146, 70},
           {255, 206, 120}});
    stops(p, kCloud, 6, {{34, 22, 56}, {80, 36, 86}, {160, 62, 90}, {236, 120, 78}, {255, 196, 120}});
    stops(p, kCoast, 3, {{44, 24, 66}, {70, 36, 84}});
    stops(p, kWater, 16, {{10, 12, 36}, {30, 24, 66}, {72, 38, 96}, {146, 62, 100}, {226, 118, 82}, {255, 190, 110}});
    const rgb glint[9] = {{26, 22, 62}, {44, 32, 86}, {96, 50, 110}, {176, 84, 104}, {246, 156, 88},
                          {255, 228, 160}, {220, 120, 96}, {120, 60, 106}, {54, 38, 92}};
    for (int i = 0; i < 9; ++i) p.pal[kGlint + i] = glint[i];
    stops(p, kLamp, 7, {{90, 40, 20}, {200, 110, 40}, {255, 200, 90}, {255, 250, 220}});
    stops(p, kStone, 8, {{22, 18, 34}, {52, 42, 62}, {96, 76, 92}, {150, 112, 110}, {210, 156, 128}});
    stops(p, kWood, 4, {{24, 16, 24}, {52, 34, 38}, {92, 60, 52}, {146, 96, 72}});
    stops(p, kHull, 4, {{16, 12, 22}, {36, 26, 38}, {96, 30, 36}, {156, 54, 50}});
    stops(p, kSail, 4, {{70, 54, 70}, {130, 98, 104}, {196, 150, 132}, {240, 206, 170}});
    stops(p, kBrick, 4, {{46, 22, 36}, {86, 38, 48}, {132, 60, 60}, {184, 96, 80}});
    stops(p, kRoof, 4, {{24, 22, 44}, {44, 40, 70}, {72, 62, 96}, {120, 96, 124}});
    stops(p, kIron, 4, {{12, 12, 20}, {32, 30, 44}, {62, 58, 78}, {110, 100, 120}});
    p.pal[kPaint] = {238, 226, 214};
    p.pal[kPaint + 1] = {150, 136, 150};
    p.pal[kPaint + 2] = {200, 52, 50};
    p.pal[kPaint + 3] = {110, 30, 44};
    stops(p, kRope, 3, {{70, 52, 40}, {176, 140, 96}});
}

double sky_value(int x, int y) {
    const double t = std::clamp(static_cast<double>(y) / kHorizon, 0.0, 1.0);
    const double dx = (x - kSunX) / 90.0, dy = (y - kHorizon - 6.0) / 44.0;
    return 12.0 * dmath::pow(t, 2.8) + 5.0 * dmath::exp(-(dx * dx + dy * dy)) * t * t;
}

void paint_sky(canvas& c) {
    fill(c, 0, 0, 320, kHorizon, [](int x, int y) { return dither(kSky, 16, sky_value(x, y), x, y); });
    dice d(7);
    for (int i = 0; i < 60; ++i) {
        const int x = d.below(320), y = d.below(46);
        if (sky_value(x, y) < 2.5) c.set(x, y, static_cast<uint8_t>(kSky + (d.one_in(3) ? 7 : 5)));
    }
    // Long streaks of cloud catching the afterglow from below.
    struct streak {
        double y, h, x0, x1;
        uint32_t seed;
    };
    const streak streaks[] = {{18, 6, 150, 330, 3}, {30, 5, -10, 110, 5}, {44, 4, 230, 330, 7},
                              {92, 4, -10, 140, 9}, {99, 3, 150, 260, 11}};
    for (const streak& s : streaks) {
        auto dens = [&](int x, int y) {
            const double dy = (y - s.y) / s.h;
            const double fade = std::min({1.0, (x - s.x0) / 30.0, (s.x1 - x) / 30.0});
            if (fade <= 0 || std::abs(dy) >= 1) return 0.0;
            return (fbm2(x / 40.0, y / 3.0, s.seed, 4) - 0.42) * 3.0 * (1.0 - dy * dy) * fade;
        };
        fill(c, 0, static_cast<int>(s.y - s.h), 320, static_cast<int>(s.y + s.h + 1), [&](int x, int y) -> uint8_t {
            if (x > 60 && x < 262 && y > 52 && y < 93) return 0;  // the titles' sky
            const double dn = dens(x, y);
            if (dn < 0.15) return 0;
            const double under = std::clamp((dn - dens(x, y + 2)) * 3.0, 0.0, 1.5);
            const double warm = dmath::exp(-dmath::pow((x - kSunX) / 150.0, 2.0)) * (y / 100.0) * 2.0;
            return dither(kCloud, 6, 0.6 + under * 1.6 + warm, x, y);
        });
    }
}

// Headlands on both sides of the bay and an island far out.
void paint_coast(canvas& c) {
    profile(c, 0, 120, kHorizon + 1,
            [](int x) { return 84.0 + x * 0.16 + 5.0 * fbm1(x / 14.0, 13, 4) + (x > 96 ? (x - 96) * 0.9 : 0.0); },
            [](int x, int y, double depth) { return dither(kCoast, 3, depth / 14.0 + (x > 60 ? 0.3 : 0.0), x, y); });
    profile(c, 176, 320, kHorizon + 1, [](int x) { return 100.0 - (x - 176) * 0.05 + 3.0 * fbm1(x / 10.0, 17, 3); },
            [](int x, int y, double) { return dither(kCoast, 3, 0.6, x, y); });
    // The robot's island: a squat dark shape with a red light.
    polygon(c, {{196, 106}, {200, 100}, {205, 99}, {207, 95}, {209, 99}, {216, 100}, {220, 106}}, kCoast);
    c.set(207, 94, pal::red);
}

void paint_water(canvas& c) {
    fill(c, 0, kHorizon, 320, kQuay + 1, [](int x, int y) -> uint8_t {
        const double t = (y - kHorizon) / static_cast<double>(kQuay - kHorizon);
        const double sun = dmath::exp(-dmath::pow((x - kSunX) / (26.0 + t * 40.0), 2.0));
        const double v = 9.0 * (1.0 - t) * (1.0 - t) + 6.0 * sun * (1.0 - t * 0.7) + 1.0;
        return dither(kWater, 16, v, x, y);
    });
    // Ripples: short dashes whose phase grows towards the viewer, thicker
    // and longer nearer in, densest in the sun's path.
    dice d(29);
    for (int y = kHorizon + 1; y < kQuay; ++y) {
        const double t = (y - kHorizon) / static_cast<double>(kQuay - kHorizon);
        const int len = 2 + static_cast<int>(t * 10.0);
        for (int x = -len + d.below(len + 2); x < 320; x += len + d.range(1, 3 + static_cast<int>(t * 6.0))) {
            const double sun = dmath::exp(-dmath::pow((x - kSunX) / (30.0 + t * 40.0), 2.0));
            if (d.unit() > 0.28 + sun * 0.6) continue;
            const int phase = (static_cast<int>((y - kHorizon) * 0.9) + d.below(2) + 90) % 9;
            const int l = len + d.range(-1, 1);
            for (int k = 0; k < l; ++k) c.set(x + k, y, static_cast<uint8_t>(kGlint + phase));
        }
    }
}

// The brig moored on the left, sails furled, her hull dark against the glow.
void paint_ship(canvas& c) {
    // Reflection first: a wavering dark shape in the water.
    fill(c, 0, 126, 112, kQuay, [](int x, int y) -> uint8_t {
        const double wob = dmath::sin(y * 1.7) * 2.0;
        if (x + wob > 96 - (y - 126) * 1.5 || x + wob < 2) return 0;
        if ((y % 2) == 0 && ((x / 3 + y) % 3 == 0)) return 0;
        return static_cast<uint8_t>(kWater + 1);
    });
    // Hull.
    polygon(c, {{-4, 110}, {104, 112}, {94, 124}, {86, 128}, {6, 128}, {-4, 122}}, [](int x, int y) {
        double v = 1.0 + (y < 114 ? 0.5 : 0.0);
        if (y >= 117 && y <= 118) v = 2.6;  // the red strake
        if (y == 119) v = 0.3;
        return dither(kHull, 4, v + (x > 70 ? 0.3 : 0.0), x, y);
    });
    for (int x = 14; x < 86; x += 9) c.fill(x, 114, x + 3, 116, kLamp + static_cast<uint8_t>(x % 2 == 0 ? 1 : 0));
    c.fill(-4, 109, 104, 110, kWood + 2);
    // Stern castle with a lit window.
    c.fill(-4, 100, 16, 110, kHull + 1);
    c.fill(-4, 99, 18, 100, kWood + 2);
    c.fill(4, 103, 10, 107, kLamp + 2);
    // Masts, yards and furled sails.
    const int masts[][3] = {{28, 26, 8}, {62, 36, 7}};
    for (const auto& m : masts) {
        c.fill(m[0], m[1], m[0] + 2, 110, kWood);
        c.fill(m[0] + 1, m[1], m[0] + 2, 110, kWood + 1);
        for (int k = 0; k < 3; ++k) {
            const int yy = m[1] + 8 + k * 22;
            const int half = m[2] * 2 + 6 - k * 2;
            c.fill(m[0] - half + 1, yy, m[0] + half + 1, yy + 1, kWood + 1);
            // Canvas bundled on the yard.
            fill(c, m[0] - half + 2, yy + 1, m[0] + half, yy + 4, [&](int x, int y) -> uint8_t {
                const double sag = 2.0 * dmath::sin((x - m[0] + half) * 3.14159 / (2.0 * half));
                if (y > yy + 1 + sag) return 0;
                return dither(kSail, 4, 1.6 + (x > m[0] ? 1.0 : 0.0) - (y - yy) * 0.4, x, y);
            });
        }
        c.fill(m[0] - 2, m[1] + 28, m[0] + 4, m[1] + 30, kWood + 1);  // top
    }
    // Rigging: stays and shrouds as thin dark lines.
    c.line(29, 26, 106, 106, kIron + 1);
    c.line(63, 36, 106, 104, kIron + 1);
    c.line(28, 26, -4, 98, kIron + 1);
    c.line(62, 36, 30, 60, kIron + 1);
    for (int k = 0; k < 4; ++k) {
        c.line(28, 40 + k * 6, 16 + k * 3, 109, kIron);
        c.line(62, 50 + k * 6, 50 + k * 3, 109, kIron);
    }
    // Bowsprit.
    c.line(94, 109, 112, 103, kWood + 1);
    c.line(94, 110, 112, 104, kWood);
    // Pennant at the main top.
    polygon(c, {{30, 26}, {40, 28}, {30, 29}}, kPaint + 2);
}

// Lighthouse on the breakwater, warehouses and a crane on the right pier.
void paint_right(canvas& c) {
    // Breakwater.
    c.fill(226, 110, 320, 114, kStone + 1);
    c.fill(226, 110, 320, 111, kStone + 2);
    // Lighthouse: white and red bands, lamp room lit.
    fill(c, 284, 66, 296, 110, [](int x, int y) -> uint8_t {
        const double taper = (110 - y) / 44.0 * 2.0;
        if (x < 284 + taper || x >= 296 - taper) return 0;
        const bool red = ((y - 66) / 9) % 2 == 1;
        const bool shade = x >= 292 - static_cast<int>(taper * 0.5);
        return static_cast<uint8_t>(kPaint + (red ? 2 : 0) + (shade ? 1 : 0));
    });
    c.fill(284, 63, 297, 66, kIron + 1);
    c.fill(286, 56, 295, 63, kLamp + 5);
    c.fill(288, 57, 293, 62, kLamp + 6);
    c.fill(285, 55, 296, 56, kIron);
    polygon(c, {{285, 55}, {290.5, 49}, {296, 55}}, kIron + 1);
    // A wash of light around the lamp, dithered into the sky.
    fill(c, 250, 36, 320, 80, [&](int x, int y) -> uint8_t {
        const double d = dmath::hypot((x - 290.5) / 1.6, y - 59.0);
        if (d > 22 || c.at(x, y) < kSky || c.at(x, y) >= kSky + 16) return 0;
        if (bayer(x, y) > (22 - d) / 22.0 * 0.7) return 0;
        return static_cast<uint8_t>(kSky + std::min(15, c.at(x, y) - kSky + 2));
    });
    // Warehouse on the pier.
    fill(c, 230, 86, 320, 130, [](int x, int y) -> uint8_t {
        const bool course = y % 3 == 0;
        const bool joint = (x + (y / 3) * 3) % 7 == 0;
        double v = 2.2 - (x - 230) / 90.0 * 0.6 - (y - 86) / 60.0;
        if (course || joint) v -= 1.0;
        return dither(kBrick, 4, v, x, y);
    });
    polygon(c, {{226, 88}, {246, 74}, {322, 74}, {322, 88}}, [](int x, int y) {
        return dither(kRoof, 4, 2.4 - (y - 74) / 10.0 + (x % 7 == 0 ? -0.8 : 0.0), x, y);
    });
    c.fill(226, 88, 322, 90, kRoof);
    // Loading doors and lit windows.
    for (int x = 240; x < 320; x += 24) {
        c.fill(x, 104, x + 12, 130, kWood);
        c.fill(x + 1, 105, x + 11, 130, kWood + 1);
        c.line(x + 1, 105, x + 10, 129, kWood + 2);
        c.line(x + 10, 105, x + 1, 129, kWood + 2);
        c.fill(x + 2, 94, x + 10, 100, kLamp + (x % 48 == 0 ? 3 : 1));
        c.fill(x + 6, 94, x + 7, 100, kBrick);
    }
    // Crane: an iron post, a raking jib and its hook, clear of the titles.
    c.fill(300, 62, 304, kQuay, kIron + 1);
    c.fill(303, 62, 304, kQuay, kIron + 2);
    thick_line(c, 302, 100, 258, 34, 1.0, kIron + 1);
    c.line(302, 64, 258, 34, kIron);
    c.line(258, 34, 258, 70, kIron);
    c.fill(256, 70, 261, 73, kIron + 2);
    c.line(259, 73, 259, 76, kIron + 2);
    c.line(258, 76, 260, 76, kIron + 2);
}

// The quay where Moss runs: granite setts, bollards, ropes, lamp posts.
void paint_quay(canvas& c) {
    fill(c, 0, kQuay, 320, 200, [](int x, int y) -> uint8_t {
        const int row = y < 141 ? 0 : y < 146 ? 1 : 2;
        const int rt = row == 0 ? kQuay : row == 1 ? 141 : 146;
        const int w = row == 0 ? 14 : row == 1 ? 20 : 28;
        const int off = row * 9;
        const bool joint = y == rt || (x + off) % w == 0;
        double v = 3.0 - (y - kQuay) / 14.0 + (fbm2(x / 5.0, y / 2.0, 91, 2) - 0.5) * 1.4;
        if (joint) v = 0.8;
        if (y >= kFloor) v = 0.5;
        return dither(kStone, 8, v, x, y);
    });
    // The coping lip at the water's edge, catching the glow.
    fill(c, 0, kQuay, 320, kQuay + 2, [](int x, int y) {
        const double sun = dmath::exp(-dmath::pow((x - kSunX) / 90.0, 2.0));
        return dither(kStone, 8, (y == kQuay ? 4.4 : 2.0) + sun * 2.0, x, y);
    });
    // Bollards and the ship's mooring lines.
    for (int x : {92, 168, 236}) {
        c.fill(x, kQuay - 4, x + 6, kQuay + 2, kIron + 1);
        c.fill(x - 1, kQuay - 5, x + 7, kQuay - 3, kIron + 2);
        c.fill(x + 4, kQuay - 4, x + 6, kQuay + 2, kIron);
        c.set(x, kQuay - 5, kIron + 3);
    }
    for (int k = 0; k < 14; ++k) {
        c.set(86 + k / 2, 124 + k, kRope);
        c.set(87 + k / 2, 124 + k, kRope + 1);
    }
    // A coil of rope and a stack of crates.
    c.fill(140, 141, 156, 144, kRope);
    c.fill(141, 140, 155, 141, kRope + 2);
    c.fill(142, 142, 154, 143, kRope + 1);
    for (int k = 0; k < 3; ++k) {
        const int x = 270 + (k == 2 ? 6 : k * 12), y = k == 2 ? 130 : 140;
        bevel(c, x, y, x + 12, y + 10, kWood + 3, kWood + 2, kWood);
        c.line(x + 1, y + 1, x + 10, y + 8, kWood + 1);
    }
    // Lamp posts with their glow on the stones.
    for (int x : {118, 208}) {
        c.fill(x, 100, x + 2, kQuay + 6, kIron);
        c.fill(x - 1, kQuay + 4, x + 3, kQuay + 7, kIron + 1);
        c.fill(x - 3, 94, x + 5, 95, kIron + 1);
        c.fill(x - 2, 95, x + 4, 100, kLamp + 4);
        c.fill(x - 1, 96, x + 3, 99, kLamp + 6);
        c.fill(x - 3, 100, x + 5, 101, kIron + 1);
        c.set(x + 1, 93, kIron);
        fill(c, x - 14, 90, x + 16, 110, [&](int px, int py) -> uint8_t {
            const double d = dmath::hypot(px - x - 1.0, (py - 97.0) * 1.3);
            const uint8_t under = c.at(px, py);
            if (d > 13 || d < 4 || under < kSky || under >= kSky + 16) return 0;
            return bayer(px, py) < (13 - d) / 13.0 * 0.5 ? static_cast<uint8_t>(kLamp + 1) : 0;
        });
        // The lamp's glitter in the water below it.
        for (int y = kHorizon + 14; y < kQuay - 1; y += 2) {
            const int len = 1 + (y - kHorizon - 10) / 6;
            c.fill(x + 1 - len / 2, y, x + 2 + len / 2, y + 1, static_cast<uint8_t>(kGlint + (y * 5) % 9));
        }
    }
}

void paint_boat(canvas& c) {
    // A fishing smack riding at anchor in the middle of the bay.
    polygon(c, {{150, 118}, {196, 118}, {190, 124}, {156, 124}}, [](int, int y) {
        return static_cast<uint8_t>(y == 118 ? kWood + 2 : kHull + 1);
    });
    c.fill(160, 112, 172, 118, kWood + 1);
    c.fill(162, 113, 166, 116, kLamp + 3);
    c.fill(176, 98, 178, 118, kWood);
    c.line(177, 98, 152, 117, kIron + 1);
    c.line(177, 98, 194, 117, kIron + 1);
    polygon(c, {{178, 100}, {190, 114}, {178, 114}}, [](int x, int) {
        return static_cast<uint8_t>(x > 184 ? kSail + 1 : kSail + 2);
    });
    for (int y = 125; y < 130; ++y) {
        if (y % 2 == 0) c.fill(154 + (y - 124), y, 192 - (y - 124), y + 1, kWater + 1);
    }
    // Gulls.
    const int gulls[][2] = {{132, 46}, {141, 50}, {226, 30}};
    for (const auto& g : gulls) {
        c.set(g[0] - 2, g[1] - 1, kPaint + 1);
        c.set(g[0] - 1, g[1], kPaint);
        c.set(g[0], g[1], kPaint);
        c.set(g[0] + 1, g[1], kPaint);
        c.set(g[0] + 2, g[1] - 1, kPaint + 1);
    }
}

void draw_room(picture& p) {
    paint_palette(p);
    canvas& c = p.img;
    paint_sky(c);
    paint_coast(c);
    paint_water(c);
    paint_right(c);
    paint_boat(c);
    paint_ship(c);
    paint_quay(c);
    finish(p, 176, 9);
}

const art_registrar reg("1-3.pcx", draw_room);

}  // namespace
