// Round 7: the gate of the robot's fortress, at night, with the alarm up.
// Searchlights rake the sky from the two towers. Entries 176..184 are the
// alarm's red, one pulse among nine; the room rotates them one step every two
// frames: the beacons on the towers turn, the lights along the battlements
// run, the force field in the gateway streams down and its glints crawl on
// the moat.
#include <algorithm>
#include <cmath>

#include "dmath.h"
#include "room_kit.h"

using namespace room_kit;

namespace {

constexpr int kAlarm = 176;   // 9: cycling red pulse
constexpr int kBeam = 185;    // 7: searchlight, faint to the lamp's white
constexpr int kSky = 192;     // 12: black overhead to a bruised glow low down
constexpr int kCloud = 204;   // 4: night cloud, dark to beam-lit
constexpr int kKeep = 208;    // 4: the keep beyond, just off the sky
constexpr int kStone = 212;   // 8: cold blue-grey stone
constexpr int kTorch = 224;   // 4: fire light
constexpr int kRed = 228;     // 4: steady red, dark to core
constexpr int kPave = 232;    // 8: the approach
constexpr int kMoat = 240;    // 4
constexpr int kBronze = 244;  // 4
constexpr int kIron = 248;    // 4
constexpr int kCloth = 252;   // 4: banners, dark to lit

constexpr int kWallTop = 94;   // the curtain wall's walk
constexpr int kWallBase = 128;
constexpr int kBank = 137;     // near edge of the moat

void paint_palette(picture& p) {
    const rgb pulse[9] = {{255, 236, 200}, {255, 110, 60}, {200, 34, 30}, {120, 14, 22}, {60, 8, 16},
                          {36, 6, 14},     {36, 6, 14},    {60, 8, 16},   {150, 24, 26}};
    for (int i = 0; i < 9; ++i) p.pal[kAlarm + i] = pulse[i];
    stops(p, kBeam, 7, {{40, 50, 90}, {90, 110, 160}, {170, 196, 235}, {255, 255, 255}});
    stops(p, kSky, 12, {{2, 2, 10}, {8, 10, 28}, {22, 24, 56}, {50, 30, 66}, {84, 34, 60}});
    stops(p, kCloud, 4, {{14, 14, 30}, {30, 30, 56}, {60, 66, 104}, {110, 124, 170}});
    stops(p, kKeep, 4, {{12, 12, 30}, {26, 24, 48}});
    stops(p, kStone, 8, {{8, 8, 16}, {22, 24, 38}, {42, 46, 66}, {70, 76, 100}, {116, 124, 150}});
    stops(p, kTorch, 4, {{120, 50, 10}, {220, 120, 30}, {255, 200, 80}, {255, 250, 200}});
    stops(p, kRed, 4, {{60, 6, 10}, {140, 16, 18}, {230, 40, 30}, {255, 150, 120}});
    stops(p, kPave, 8, {{8, 8, 14}, {22, 20, 32}, {44, 40, 56}, {76, 70, 86}, {120, 110, 120}});
    stops(p, kMoat, 4, {{4, 6, 14}, {16, 20, 36}});
    stops(p, kBronze, 4, {{50, 30, 16}, {110, 70, 30}, {170, 120, 60}, {220, 180, 110}});
    stops(p, kIron, 4, {{6, 6, 10}, {20, 20, 28}, {44, 44, 56}, {84, 84, 100}});
    stops(p, kCloth, 4, {{40, 6, 12}, {90, 14, 22}, {150, 30, 34}, {200, 60, 56}});
}

void paint_sky(canvas& c) {
    fill(c, 0, 0, 320, kWallBase, [](int x, int y) {
        const double t = y / 110.0;
        return dither(kSky, 12, 11.0 * dmath::pow(t, 2.2) + (fbm2(x / 40.0, y / 10.0, 3, 3) - 0.5) * 1.2 * t, x, y);
    });
    dice d(5);
    for (int i = 0; i < 90; ++i) {
        const int x = d.below(320), y = d.below(70);
        c.set(x, y, static_cast<uint8_t>(d.one_in(5) ? kBeam + 5 : d.one_in(2) ? kBeam + 2 : kBeam + 1));
    }
    // Low ragged cloud across the top, dark.
    fill(c, 0, 0, 320, 40, [](int x, int y) -> uint8_t {
        const double n = fbm2(x / 36.0, y / 8.0, 7, 4) - 0.5 + (16.0 - y) / 40.0;
        if (n < 0.05) return 0;
        return dither(kCloud, 4, 0.4 + (n - 0.05) * 2.0 - (y < 6 ? 0.5 : 0.0), x, y);
    });
}

// The keep beyond the wall: a dark mass just off the sky, its eye lit.
void paint_keep(canvas& c) {
    polygon(c, {{124, kWallTop + 0.0}, {130, 44}, {146, 40}, {152, 22}, {160, 6}, {168, 22}, {174, 40}, {190, 44}, {196, kWallTop + 0.0}},
            [](int x, int y) { return dither(kKeep, 4, 1.2 + (x < 160 ? 0.6 : 0.0) - y / 200.0, x, y); });
    polygon(c, {{84, kWallTop + 0.0}, {88, 56}, {94, 44}, {100, 56}, {104, kWallTop + 0.0}}, kKeep);
    polygon(c, {{216, kWallTop + 0.0}, {220, 52}, {226, 38}, {232, 52}, {236, kWallTop + 0.0}}, kKeep);
    // The eye at the top of the keep, away from the titles.
    c.fill(155, 28, 165, 31, kRed + 1);
    c.fill(157, 29, 163, 30, kRed + 3);
    c.set(160, 12, kRed + 2);
    c.set(94, 46, kRed + 1);
    c.set(226, 40, kRed + 1);
}

// A searchlight beam: a widening wedge of dithered light with a hot core.
void beam(canvas& c, double sx, double sy, double angle, double spread) {
    const double ax = dmath::cos(angle), ay = dmath::sin(angle);
    fill(c, 0, 0, 320, static_cast<int>(sy) + 1, [&](int x, int y) -> uint8_t {
        const double dx = x + 0.5 - sx, dy = y + 0.5 - sy;
        const double along = dx * ax + dy * ay;
        if (along < 2) return 0;
        const double across = std::abs(-dx * ay + dy * ax) / (along * spread + 1.0);
        if (across > 1.0) return 0;
        const double fade = std::clamp(1.0 - along / 380.0, 0.0, 1.0);
        const double v = (1.0 - across * across) * (0.6 + fade * 3.4) + (across < 0.25 ? fade * 1.6 : 0.0);
        const uint8_t under = c.at(x, y);
        // Clouds catch the light.
        if (under >= kCloud && under < kCloud + 4) return dither(kCloud, 4, 1.6 + v * 0.6, x, y);
        if (v < 0.5 || bayer(x, y) > std::min(1.0, v / 3.0)) return 0;
        return dither(kBeam, 7, v * 0.9, x, y);
    });
}

// A tower: stone with quoins, crenellations, arrow slits, a banner.
void tower(canvas& c, int x0, int x1, int top, int lit_side) {
    fill(c, x0, top, x1, kWallBase, [&](int x, int y) {
        const int course = (y - top) / 5;
        const bool joint = (y - top) % 5 == 4 || (x + course % 2 * 5) % 10 == 0;
        const double u = (x - x0) / static_cast<double>(x1 - x0);
        double v = 2.0 + (lit_side > 0 ? u : 1.0 - u) * 1.4 + (fbm2(x / 5.0, y / 5.0, 11, 2) - 0.5);
        if (joint) v -= 1.0;
        return dither(kStone, 8, v, x, y);
    });
    for (int x = x0 - 2; x < x1 + 2; x += 8) {
        c.fill(x, top - 6, x + 5, top, kStone + 3);
        c.fill(x, top - 6, x + 5, top - 5, kStone + 5);
        c.fill(x + 4, top - 5, x + 5, top, kStone + 1);
    }
    c.fill(x0 - 2, top - 1, x1 + 2, top + 2, kStone + 4);
    c.fill(x0 - 2, top + 1, x1 + 2, top + 2, kStone + 1);
    for (int y = top + 14; y < kWallBase - 14; y += 22) {
        const int sx = (x0 + x1) / 2 + (y / 22 % 2 ? -10 : 8);
        c.fill(sx, y, sx + 2, y + 8, kRed + 1);
        c.set(sx, y + 3, kRed + 3);
    }
    // The robot's banner: dark red with a grim mask.
    const int bx = (x0 + x1) / 2 - 8;
    fill(c, bx, top + 8, bx + 16, top + 50, [&](int x, int y) -> uint8_t {
        const int tail = top + 50 - std::abs(x - bx - 8) / 2;
        if (y > tail) return 0;
        return dither(kCloth, 4, 1.6 + (x < bx + 3 ? -0.8 : 0.0) + (x > bx + 12 ? -0.6 : 0.0) - (y - top) / 60.0, x, y);
    });
    c.fill(bx - 1, top + 7, bx + 17, top + 9, kBronze + 1);
    c.fill(bx + 4, top + 18, bx + 12, top + 28, kIron + 1);
    c.fill(bx + 5, top + 21, bx + 7, top + 23, kRed + 2);
    c.fill(bx + 9, top + 21, bx + 11, top + 23, kRed + 2);
    c.fill(bx + 6, top + 25, bx + 10, top + 26, kIron + 3);
}

// A rotating alarm beacon: nine short rays round a red lamp, one entry each.
void beacon(canvas& c, double cx, double cy, int dir) {
    fill(c, static_cast<int>(cx - 16), static_cast<int>(cy - 10), static_cast<int>(cx + 17), static_cast<int>(cy + 4),
         [&](int x, int y) -> uint8_t {
             const double dx = x + 0.5 - cx, dy = (y + 0.5 - cy) * 1.6;
             const double r = dmath::hypot(dx, dy);
             if (r < 4 || r > 15 || y > cy + 1) return 0;
             // Two rays a turn, each a ninth of a half turn wide, with gaps.
             const double a = (dmath::atan2(dy, dx * dir) + 3.14159265358979) / 3.14159265358979 * 9.0;
             const double f = a - std::floor(a);
             if (f < 0.2 || f > 0.8 || bayer(x, y) > (15 - r) / 11.0) return 0;
             return static_cast<uint8_t>(kAlarm + static_cast<int>(std::floor(a)) % 9);
         });
    c.fill(static_cast<int>(cx) - 3, static_cast<int>(cy) - 2, static_cast<int>(cx) + 3, static_cast<int>(cy) + 2, kRed + 2);
    c.fill(static_cast<int>(cx) - 2, static_cast<int>(cy) - 3, static_cast<int>(cx) + 2, static_cast<int>(cy) - 2, kRed + 3);
    c.fill(static_cast<int>(cx) - 4, static_cast<int>(cy) + 2, static_cast<int>(cx) + 4, static_cast<int>(cy) + 4, kIron + 2);
}

// A searchlight housing on a tower top.
void lamp_housing(canvas& c, int x, int y, int dir) {
    c.fill(x - 4, y + 2, x + 5, y + 8, kIron + 1);
    polygon(c, {{x - 5.0, y + 2.0}, {x + 6.0, y - 3.0 * dir + 0.0}, {x + 6.0, y + 4.0}, {x - 5.0, y + 6.0}}, kIron + 2);
    c.fill(x + (dir > 0 ? 3 : -4), y - 2, x + (dir > 0 ? 6 : -1), y + 2, kBeam + 6);
}

void paint_wall(canvas& c) {
    // The curtain wall between the towers.
    fill(c, 60, kWallTop, 260, kWallBase, [](int x, int y) {
        const int course = (y - kWallTop) / 5;
        const bool joint = (y - kWallTop) % 5 == 4 || (x + course % 2 * 6) % 12 == 0;
        double v = 2.6 - (y - kWallTop) / 30.0 + (fbm2(x / 6.0, y / 4.0, 17, 2) - 0.5);
        if (joint) v -= 1.1;
        return dither(kStone, 8, v, x, y);
    });
    for (int x = 60; x < 260; x += 9) {
        c.fill(x, kWallTop - 5, x + 6, kWallTop, kStone + 3);
        c.fill(x, kWallTop - 5, x + 6, kWallTop - 4, kStone + 4);
    }
    c.fill(60, kWallTop, 260, kWallTop + 2, kStone + 4);
    // Running lights along the walk.
    for (int x = 62, k = 0; x < 260; x += 4, ++k) c.set(x, kWallTop + 3, static_cast<uint8_t>(kAlarm + (k % 9)));
    // The gate: an iron-framed arch full of the streaming field.
    const double gx = 160, gw = 24, gtop = 102;
    fill(c, static_cast<int>(gx - gw - 6), static_cast<int>(gtop - 8), static_cast<int>(gx + gw + 6), kWallBase,
         [&](int x, int y) -> uint8_t {
             const double dx = x + 0.5 - gx;
             const double rr = dmath::hypot(dx, std::min(0.0, y + 0.5 - (gtop + gw * 0.5)) * 1.3);
             if (rr > gw + 6) return 0;
             if (rr > gw) {
                 const double a = dmath::atan2(y - (gtop + gw * 0.5), dx);
                 const bool seam = std::fmod(a + 10.0, 0.35) < 0.06;
                 return seam ? static_cast<uint8_t>(kStone + 1) : dither(kStone, 8, 4.2 - (rr - gw) * 0.4, x, y);
             }
             // The field: bands that run downward, bent at the sides.
             const double bend = (dx / gw) * (dx / gw) * 5.0;
             const int phase = (static_cast<int>(std::floor(y * 0.5 - bend)) % 9 + 9) % 9;
             if ((x + y) % 3 == 0) return static_cast<uint8_t>(kAlarm + (phase + 4) % 9);
             return static_cast<uint8_t>(kAlarm + (9 - phase) % 9);
         });
    // Portcullis, half raised, over the field.
    for (int x = static_cast<int>(gx - gw) + 3; x < gx + gw - 2; x += 6) c.fill(x, static_cast<int>(gtop) - 4, x + 2, 112, kIron + 1);
    for (int y = static_cast<int>(gtop) + 2; y < 112; y += 5) {
        for (int x = static_cast<int>(gx - gw); x < gx + gw; ++x) {
            if (dmath::hypot(x + 0.5 - gx, std::min(0.0, y + 0.5 - (gtop + gw * 0.5)) * 1.3) < gw) c.set(x, y, kIron + 1);
        }
    }
    for (int x = static_cast<int>(gx - gw) + 3; x < gx + gw - 2; x += 6) {
        c.fill(x, 112, x + 2, 115, kIron + 2);
        c.set(x, 115, kIron + 3);
    }
    // Brackets with fire either side of the gate.
    for (int tx : {122, 196}) {
        c.fill(tx, 108, tx + 3, 112, kBronze + 1);
        c.fill(tx - 1, 104, tx + 4, 108, kTorch + 1);
        c.fill(tx, 102, tx + 3, 106, kTorch + 2);
        c.set(tx + 1, 101, kTorch + 3);
        fill(c, tx - 10, 96, tx + 14, 122, [&](int x, int y) -> uint8_t {
            const double d = dmath::hypot(x - tx - 1.5, (y - 105.0) * 1.2);
            const uint8_t under = c.at(x, y);
            if (d < 4 || d > 12 || bayer(x, y) > (12 - d) / 12.0 * 0.6) return 0;
            if (under >= kStone && under < kStone + 7) return static_cast<uint8_t>(kTorch);
            return 0;
        });
    }
    // Glowing slits along the wall.
    for (int x : {76, 96, 224, 244}) {
        c.fill(x, 106, x + 2, 116, kRed);
        c.fill(x, 109, x + 2, 113, kRed + 2);
    }
}

void paint_ground(canvas& c) {
    // The moat, black, with the field's glints crawling on it.
    fill(c, 0, kWallBase, 320, kBank, [](int x, int y) {
        return dither(kMoat, 4, 0.4 + (y - kWallBase) / 12.0, x, y);
    });
    dice d(41);
    for (int y = kWallBase + 1; y < kBank; ++y) {
        const double spread = 24.0 + (y - kWallBase) * 2.5;
        for (int x = static_cast<int>(160 - spread); x < 160 + spread; x += d.range(3, 6)) {
            if (d.one_in(2)) continue;
            const int len = d.range(2, 5);
            const int phase = (y * 2 + d.below(2)) % 9;
            c.fill(x, y, x + len, y + 1, static_cast<uint8_t>(kAlarm + phase));
        }
    }
    // The bridge's lip and the approach where Moss stands.
    c.fill(0, kBank, 320, kBank + 1, kPave + 5);
    fill(c, 0, kBank + 1, 320, 200, [](int x, int y) -> uint8_t {
        const int row = (y - kBank - 1) / 5;
        const bool joint = (y - kBank - 1) % 5 == 4 || (x + row * 7) % (14 + row * 2) == 0;
        double v = 3.0 - (y - kBank) / 14.0 + (fbm2(x / 6.0, y / 3.0, 43, 2) - 0.5) * 1.2;
        if (joint) v -= 1.6;
        if (y >= kFloor) v = 0.4;
        // Red cast from the gate on the nearest stones.
        const double glow = dmath::exp(-dmath::pow((x - 160.0) / 50.0, 2.0)) * std::clamp(1.0 - (y - kBank) / 8.0, 0.0, 1.0);
        if (!joint && bayer(x, y) < glow * 0.7) return kRed;
        return dither(kPave, 8, v, x, y);
    });
    // Iron spikes along the moat's edge.
    for (int x = 4; x < 320; x += 12) {
        if (x > 128 && x < 192) continue;  // the bridge
        c.fill(x, kBank - 6, x + 1, kBank + 1, kIron + 2);
        c.set(x, kBank - 7, kIron + 3);
    }
}

void draw_room(picture& p) {
    paint_palette(p);
    canvas& c = p.img;
    paint_sky(c);
    paint_keep(c);
    beam(c, 38, 26, -0.26, 0.09);
    beam(c, 38, 26, -1.05, 0.08);
    beam(c, 284, 30, -2.86, 0.09);
    beam(c, 284, 30, -2.2, 0.07);
    paint_wall(c);
    tower(c, -4, 64, 34, 1);
    tower(c, 256, 324, 38, -1);
    lamp_housing(c, 36, 26, 1);
    lamp_housing(c, 286, 30, -1);
    beacon(c, 14, 24, 1);
    beacon(c, 306, 28, -1);
    paint_ground(c);
    finish(p, 176, 9);
}

const art_registrar reg("1-7.pcx", draw_room);

}  // namespace
