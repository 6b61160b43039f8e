// Round 5: the cooling canal of the power works, on a smoggy night. Cooling
// towers steam on both sides, the plant hums, and the canal runs glowing
// through the middle. Entries 176..191 are one wave of that glow, dark to
// bright and back; the room rotates them one step every two frames, so the
// water flows right, the sluice pours down and the lights on the pipe
// bridge run along it.
#include <algorithm>
#include <cmath>

#include "dmath.h"
#include "room_kit.h"

using namespace room_kit;

namespace {

constexpr int kTower = 160;   // 8: cooling-tower concrete
constexpr int kGrate = 168;   // 8: the walkway's steel plate
constexpr int kFlow = 176;    // 16: cycling glow, one full wave
constexpr int kSky = 192;     // 12: smog, dark overhead to amber low down
constexpr int kSteam = 204;   // 6: shaded to lamplit steam
constexpr int kFar = 210;     // 4: distant plant silhouettes
constexpr int kConc = 214;    // 8: canal walls
constexpr int kPipe = 222;    // 8: painted steel
constexpr int kRust = 230;    // 4
constexpr int kHazard = 234;  // 4: black, deep yellow, yellow, pale
constexpr int kSodium = 238;  // 4: lamp and window light
constexpr int kRed = 242;     // 4: warning lights
constexpr int kDeep = 246;    // 4: the canal's unlit depths
constexpr int kMoss = 250;    // 4: slime on the walls

constexpr int kWallTop = 100;   // far canal wall
constexpr int kWater = 114;     // water line
constexpr int kLip = 134;       // near edge
constexpr int kWalk = 139;      // walkway

void paint_palette(picture& p) {
    stops(p, kTower, 8, {{22, 20, 24}, {52, 46, 48}, {96, 82, 76}, {150, 124, 102}, {200, 168, 128}});
    stops(p, kGrate, 8, {{14, 16, 20}, {36, 40, 48}, {70, 76, 86}, {120, 126, 134}, {176, 182, 186}});
    for (int i = 0; i < 16; ++i) {
        const double b = 0.5 - 0.5 * dmath::cos(i * 2.0 * 3.14159265358979 / 16.0);
        p.pal[kFlow + i] = mix(mix({6, 30, 44}, {34, 170, 184}, dmath::pow(b, 1.8)), {210, 255, 246}, dmath::pow(b, 8.0));
    }
    stops(p, kSky, 12, {{14, 12, 16}, {34, 28, 32}, {76, 56, 46}, {140, 96, 60}, {196, 140, 76}});
    stops(p, kSteam, 6, {{38, 32, 36}, {84, 70, 70}, {150, 116, 94}, {236, 184, 124}});
    stops(p, kFar, 4, {{26, 22, 26}, {54, 44, 44}});
    stops(p, kConc, 8, {{20, 22, 26}, {44, 48, 52}, {82, 84, 84}, {130, 128, 120}, {180, 174, 158}});
    stops(p, kPipe, 8, {{12, 20, 24}, {30, 52, 58}, {60, 92, 96}, {110, 146, 144}, {186, 214, 206}});
    stops(p, kRust, 4, {{50, 22, 12}, {110, 52, 24}, {170, 92, 40}, {214, 140, 70}});
    p.pal[kHazard] = {18, 16, 14};
    p.pal[kHazard + 1] = {170, 118, 10};
    p.pal[kHazard + 2] = {244, 196, 36};
    p.pal[kHazard + 3] = {255, 236, 140};
    stops(p, kSodium, 4, {{120, 70, 20}, {220, 140, 40}, {255, 200, 90}, {255, 244, 200}});
    stops(p, kRed, 4, {{80, 8, 8}, {180, 20, 20}, {255, 70, 50}, {255, 200, 180}});
    stops(p, kDeep, 4, {{4, 16, 24}, {10, 40, 52}});
    stops(p, kMoss, 4, {{20, 30, 20}, {40, 64, 36}, {70, 100, 50}, {110, 140, 70}});
}

void paint_sky(canvas& c) {
    fill(c, 0, 0, 320, kWallTop, [](int x, int y) {
        const double t = y / static_cast<double>(kWallTop);
        const double haze = (fbm2(x / 50.0, y / 12.0, 5, 3) - 0.5) * 2.0;
        return dither(kSky, 12, 11.0 * dmath::pow(t, 2.6) + haze * t, x, y);
    });
}

// A cooling tower, its waist high up, lit from the plant on one side, with
// a plume of steam drifting off its lip.
void cooling_tower(canvas& c, double cx, double top, double base, double base_half, double lit_side, uint32_t seed) {
    const double waist_t = 0.3, waist = base_half * 0.6, lip = base_half * 0.68;
    auto half = [&](double y) {
        const double t = (y - top) / (base - top);
        if (t < waist_t) return waist + (lip - waist) * dmath::pow((waist_t - t) / waist_t, 2.0);
        return waist + (base_half - waist) * dmath::pow((t - waist_t) / (1.0 - waist_t), 2.0);
    };
    const double plume_h = 34.0;
    fill(c, static_cast<int>(cx - 50), static_cast<int>(top - plume_h), static_cast<int>(cx + 50),
         static_cast<int>(top + 3), [&](int x, int y) -> uint8_t {
             const double rise = (top + 2 - y) / plume_h;
             if (rise < 0 || rise > 1) return 0;
             const double drift = cx + rise * rise * 22.0 * lit_side;
             const double w = lip * (1.0 + rise * 0.9);
             const double n = fbm2(x / 8.0, y / 6.0, seed, 4);
             const double d = 1.0 - std::abs(x - drift) / w + (n - 0.5) * 1.2 - rise * rise * 0.9;
             if (d < 0.1) return 0;
             const double lit = std::clamp(0.6 - rise * 0.7 + (x - drift) / w * lit_side * 0.4, 0.0, 1.0);
             return dither(kSteam, 6, 0.8 + lit * 3.4 + (d > 0.5 ? 0.6 : 0.0), x, y);
         });
    fill(c, static_cast<int>(cx - base_half - 1), static_cast<int>(top), static_cast<int>(cx + base_half + 1),
         static_cast<int>(base), [&](int x, int y) -> uint8_t {
             const double h = half(y + 0.5);
             const double u = (x + 0.5 - cx) / h;
             if (std::abs(u) > 1.0) return 0;
             double v = 2.4 + u * lit_side * 2.0 - u * u * 1.2 + (y - top) / (base - top) * 0.4;
             v += (noise2(x / 1.5, y / 30.0, seed + 7) - 0.5) * 0.9;  // rain streaks
             if (y < top + 2) v += 1.4;
             return dither(kTower, 8, v, x, y);
         });
    // Support legs at the foot.
    for (double x = cx - half(base) + 2; x < cx + half(base) - 1; x += 4)
        c.fill(static_cast<int>(x), static_cast<int>(base) - 4, static_cast<int>(x) + 2, static_cast<int>(base), kTower);
}

void paint_plant(canvas& c) {
    dice d(9);
    // Distant plant: stepped blocks with a few lit windows.
    for (int x = 40; x < 290;) {
        const int w = d.range(14, 30), top = d.range(80, 92);
        c.fill(x, top, x + w, kWallTop, static_cast<uint8_t>(kFar + d.range(0, 1)));
        for (int y = top + 3; y < kWallTop - 2; y += 4)
            for (int wx = x + 2; wx < x + w - 2; wx += 4)
                if (d.one_in(6)) c.set(wx, y, static_cast<uint8_t>(kSodium + d.range(0, 1)));
        x += w + d.range(-4, 2);
    }
    cooling_tower(c, 32, 38, kWallTop, 30, 1.0, 31);
    cooling_tower(c, 290, 50, kWallTop, 25, -1.0, 37);
    // Stacks with red lights, at the edges of the titles' sky.
    for (int x : {66, 252}) {
        fill(c, x, 22, x + 7, kWallTop, [&](int px, int py) {
            const bool band = (py - 22) % 18 < 3 && py < 50;
            return static_cast<uint8_t>(band ? kRed + 1 + (px == x + 5 || px == x + 6 ? -1 : 0)
                                             : kConc + (px < x + 2 ? 3 : px > x + 4 ? 1 : 2));
        });
        c.fill(x - 1, 21, x + 8, 23, kConc + 1);
        c.set(x + 3, 20, kRed + 3);
        c.set(x + 2, 20, kRed + 2);
        c.set(x + 4, 20, kRed + 2);
    }
    // The turbine hall in the middle, kept low.
    fill(c, 112, 88, 212, kWallTop, [](int x, int y) {
        double v = 1.6 + (y - 88) / 14.0 + (x % 16 == 0 ? -0.8 : 0.0);
        return dither(kConc, 8, v, x, y);
    });
    c.fill(110, 87, 214, 89, kConc + 3);
    for (int x = 116; x < 208; x += 8) c.fill(x, 91, x + 5, 95, kSodium + (x % 24 == 4 ? 2 : 1));
    // Pipe bridge over the canal with running lights under it.
    c.fill(0, 94, 320, 97, kPipe + 2);
    c.fill(0, 94, 320, 95, kPipe + 4);
    c.fill(0, 96, 320, 97, kPipe);
    for (int x = 0; x < 320; x += 3) c.set(x, 98, static_cast<uint8_t>(kFlow + (x / 3) % 16));
    for (int x = 8; x < 320; x += 40) {
        c.fill(x, 97, x + 3, kWallTop, kPipe + 1);
    }
}

// The far wall of the canal: concrete, stains, pipes and the sluice.
void paint_far_wall(canvas& c) {
    fill(c, 0, kWallTop, 320, kWater, [](int x, int y) {
        const int panel = x / 32;
        double v = 3.2 - (y - kWallTop) / 10.0 + (panel % 2 ? 0.2 : -0.2);
        v += (fbm2(x / 3.0, y / 12.0, 41, 3) - 0.5) * 1.6;  // streaks of runoff
        if (x % 32 == 0) v -= 1.5;
        return dither(kConc, 8, v, x, y);
    });
    c.fill(0, kWallTop, 320, kWallTop + 1, kConc + 5);
    // Slime line just above the water.
    fill(c, 0, kWater - 4, 320, kWater, [](int x, int y) -> uint8_t {
        if (y < kWater - 2 - 2.0 * fbm1(x / 4.0, 43, 2)) return 0;
        return dither(kMoss, 4, 1.0 + (fbm1(x / 3.0, 44, 2) - 0.4) * 2.0, x, y);
    });
    // Horizontal service pipes with brackets.
    for (int y : {103, 108}) {
        fill(c, 0, y, 320, y + 3, [&](int x, int py) {
            const int row = py - y;
            return static_cast<uint8_t>(kPipe + (row == 0 ? 5 : row == 1 ? 3 : 1) - ((x / 40) % 3 == 2 ? 1 : 0));
        });
        for (int x = 14 + (y % 2) * 10; x < 320; x += 26) c.fill(x, y - 1, x + 2, y + 4, kRust + 1);
    }
    // The sluice: a dark square mouth pouring into the canal.
    const int sx0 = 146, sx1 = 174;
    bevel(c, sx0 - 3, kWallTop + 1, sx1 + 3, kWater, kConc + 5, kConc + 2, kConc);
    c.fill(sx0, kWallTop + 3, sx1, kWater, kDeep);
    for (int y = kWallTop + 6; y < kWater + 12; ++y) {
        for (int x = sx0 + 1; x < sx1 - 1; ++x) {
            // Falling water: phase runs downward so the pour falls.
            const int phase = ((kWallTop + 6 + 400 - y) + (x % 3)) % 16;
            if (y >= kWater && (x + y) % 2) continue;
            c.set(x, y, static_cast<uint8_t>(kFlow + (phase + 16) % 16));
        }
    }
    // A warning plate on the wall.
    bevel(c, 206, kWallTop + 1, 258, kWallTop + 12, kHazard + 3, kHazard + 2, kHazard + 1);
    c.text(208, kWallTop + 3, "DANGER", kHazard);
    c.fill(sx0 - 4, kWallTop, sx1 + 4, kWallTop + 2, kRust + 2);
    c.fill(sx0 - 4, kWallTop + 2, sx1 + 4, kWallTop + 3, kRust);
    // A warning lamp on each side of the sluice.
    for (int x : {sx0 - 9, sx1 + 6}) {
        c.fill(x, kWallTop + 4, x + 3, kWallTop + 7, kRed + 2);
        c.set(x + 1, kWallTop + 5, kRed + 3);
        c.fill(x, kWallTop + 7, x + 3, kWallTop + 8, kPipe);
    }
}

void paint_canal(canvas& c) {
    fill(c, 0, kWater, 320, kLip, [](int x, int y) -> uint8_t {
        const double t = (y - kWater) / static_cast<double>(kLip - kWater);
        // Ripple bands running with the current; shorter bands far off.
        const double wave = dmath::sin(x / 7.0 + y * 1.3) * 3.0 + fbm2(x / 16.0, y / 2.0, 51, 3) * 14.0;
        const int phase = static_cast<int>(std::floor((x * (0.5 + t * 0.2) + wave) * -1.0 / 2.0)) & 15;
        // Darker water where the bands thin out near the walls.
        const double n = fbm2(x / 10.0, y / 1.5, 52, 2);
        if (n < 0.32 + t * 0.08) return dither(kDeep, 4, 1.0 + n * 3.0, x, y);
        return static_cast<uint8_t>(kFlow + phase);
    });
    // Foam where the sluice hits the water.
    dice d(53);
    for (int i = 0; i < 40; ++i) {
        const int spot = 146 + d.below(28);  // one throw a statement: no order to choose
        const int x = spot + d.range(-6, 6), y = kWater + d.below(6);
        c.set(x, y, static_cast<uint8_t>(kFlow + 7 + d.below(3)));
    }
}

// The near side: concrete lip, railing, and the steel walkway Moss runs on.
void paint_walk(canvas& c) {
    fill(c, 0, kLip, 320, kWalk, [](int x, int y) {
        return dither(kConc, 8, y == kLip ? 5.0 : 3.0 - (y - kLip) * 0.5 + (fbm2(x / 4.0, y, 61, 2) - 0.5), x, y);
    });
    // Railing: posts and two rails, behind the walkway edge.
    for (int x = 6; x < 320; x += 24) {
        c.fill(x, 120, x + 2, kWalk, kPipe + 1);
        c.fill(x, 120, x + 1, kWalk, kPipe + 3);
        c.fill(x, kWalk - 5, x + 2, kWalk - 3, kHazard + 2);
    }
    for (int y : {120, 128}) {
        c.fill(0, y, 320, y + 1, kPipe + 4);
        c.fill(0, y + 1, 320, y + 2, kPipe + 1);
    }
    // Diamond plate.
    fill(c, 0, kWalk, 320, 200, [](int x, int y) -> uint8_t {
        if (y >= kFloor) return kGrate;
        double v = 3.4 - (y - kWalk) / 10.0;
        const int u = (x + (y - kWalk) * 2) % 8, w = (x - (y - kWalk) * 2 + 800) % 8;
        if ((u == 0 || w == 0) && (y - kWalk) % 3 == 1) v += 1.6;
        if (x % 48 == 0) v -= 1.5;
        return dither(kGrate, 8, v, x, y);
    });
    c.fill(0, kWalk, 320, kWalk + 1, kGrate + 6);
    // Hazard stripes along the front edge.
    fill(c, 0, 150, 320, kFloor, [](int x, int y) -> uint8_t {
        const bool black = ((x + y) / 5) % 2 == 0;
        if (y == 150) return black ? kHazard : kHazard + 3;
        return black ? kHazard : (y == kFloor - 1 ? kHazard + 1 : kHazard + 2);
    });
    // A valve wheel post and a pipe riser at the walkway's edge.
    c.fill(280, 120, 288, kWalk + 1, kPipe + 2);
    c.fill(280, 120, 282, kWalk + 1, kPipe + 4);
    c.fill(278, 118, 290, 121, kPipe + 3);
    c.fill(282, 112, 286, 118, kPipe + 1);
    c.frame(277, 108, 291, 112, kRed + 1);
    c.fill(283, 108, 285, 112, kRed + 1);
    // Sodium lamps on the railing, with pools of light.
    for (int x : {40, 200}) {
        c.fill(x, 100, x + 2, 118, kHazard);
        c.fill(x - 2, 98, x + 5, 101, kPipe + 1);
        c.fill(x - 1, 101, x + 4, 102, kSodium + 3);
        fill(c, x - 20, kWalk + 1, x + 23, 150, [&](int px, int py) -> uint8_t {
            const double d = dmath::hypot((px - x - 1.0) / 2.4, py - kWalk - 3.0);
            if (d > 8 || bayer(px, py) > (8 - d) / 8.0 * 0.6) return 0;
            const uint8_t under = c.at(px, py);
            return under >= kGrate && under < kGrate + 7 ? static_cast<uint8_t>(under + 1) : 0;
        });
    }
}

void draw_room(picture& p) {
    paint_palette(p);
    canvas& c = p.img;
    paint_sky(c);
    paint_plant(c);
    paint_far_wall(c);
    paint_canal(c);
    paint_walk(c);
    finish(p, 176, 16);
}

const art_registrar reg("1-5.pcx", draw_room);

}  // namespace
