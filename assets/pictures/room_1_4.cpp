// Round 4: a neon street at night, after rain. Hotel, picture house and an
// all-night diner; the wet road doubles every sign. The picture house's bulbs
// and the diner's arrow run on entries 176..184, rotated one step every two
// frames: three lit entries and six dark ones, so each run of bulbs reads as
// a light chasing round the board.
#include <algorithm>
#include <cmath>
#include <string>

#include "dmath.h"
#include "room_kit.h"

using namespace room_kit;

namespace {

constexpr int kRun = 176;      // 9: running bulbs, lit, lit, warming, dark..., afterglow
constexpr int kRed = 185;      // 4: red neon, halo to core
constexpr int kTarmac = 189;   // 3: wet road, darkest to sheen
constexpr int kSky = 192;      // 12: black-blue overhead to the city's magenta glow
constexpr int kFar = 204;      // 4: the far skyline
constexpr int kMid = 208;      // 4: the nearer blocks
constexpr int kWin = 212;      // 4: lamplit windows, dim to bright
constexpr int kBrick = 216;    // 8
constexpr int kPave = 224;     // 8: kerb and paving
constexpr int kPink = 232;     // 4: pink neon, halo to core
constexpr int kCyan = 236;     // 4: cyan neon, halo to core
constexpr int kTeal = 240;     // 4: cool window light (television)
constexpr int kMetal = 244;    // 4
constexpr int kDiner = 248;    // 4: the diner's warm inside
constexpr int kCream = 252;    // 4: the marquee board
constexpr int kStucco = 160;   // 8: the picture house's painted front
constexpr int kSteel = 168;    // 8: the diner's steel skin

constexpr int kBase = 124;   // the buildings' feet
constexpr int kKerb = 145;   // top of the near kerb

void paint_palette(picture& p) {
    const rgb run[9] = {{255, 252, 210}, {255, 226, 120}, {214, 142, 56}, {78, 42, 30},  {58, 30, 26},
                        {58, 30, 26},    {58, 30, 26},    {58, 30, 26},   {120, 66, 36}};
    for (int i = 0; i < 9; ++i) p.pal[kRun + i] = run[i];
    stops(p, kRed, 4, {{90, 10, 20}, {200, 30, 40}, {255, 90, 70}, {255, 210, 190}});
    stops(p, kTarmac, 3, {{12, 12, 22}, {28, 26, 44}, {52, 46, 72}});
    stops(p, kSky, 12, {{4, 4, 16}, {12, 10, 34}, {30, 18, 56}, {76, 28, 82}});
    stops(p, kFar, 4, {{22, 18, 48}, {46, 36, 82}});
    stops(p, kMid, 4, {{10, 10, 22}, {40, 34, 64}});
    stops(p, kWin, 4, {{96, 60, 30}, {176, 120, 50}, {244, 196, 96}, {255, 244, 180}});
    stops(p, kBrick, 8, {{16, 10, 18}, {40, 20, 30}, {74, 36, 44}, {120, 60, 62}, {170, 100, 96}});
    stops(p, kPave, 8, {{16, 16, 26}, {40, 38, 56}, {74, 70, 92}, {124, 118, 140}, {170, 164, 184}});
    stops(p, kPink, 4, {{84, 14, 70}, {204, 40, 150}, {255, 110, 210}, {255, 220, 246}});
    stops(p, kCyan, 4, {{6, 46, 70}, {20, 156, 200}, {90, 232, 255}, {220, 255, 255}});
    stops(p, kTeal, 4, {{30, 60, 90}, {60, 120, 160}, {120, 190, 220}, {200, 240, 255}});
    stops(p, kMetal, 4, {{10, 10, 18}, {30, 30, 44}, {62, 62, 82}, {120, 120, 144}});
    stops(p, kDiner, 4, {{120, 60, 30}, {210, 130, 60}, {255, 200, 120}, {255, 246, 210}});
    stops(p, kCream, 4, {{160, 130, 90}, {255, 244, 214}});
    stops(p, kStucco, 8, {{20, 12, 30}, {50, 26, 56}, {96, 46, 84}, {150, 80, 110}, {210, 140, 150}});
    stops(p, kSteel, 8, {{22, 24, 36}, {60, 66, 86}, {120, 130, 156}, {200, 210, 230}, {255, 255, 255}});
}

// Neon lettering: a dim halo one pixel round the strokes, then the tube.
void neon_text(canvas& c, int x, int y, const std::string& s, int ramp) {
    canvas glyphs(320, 200);
    glyphs.text(x, y, s, 1);
    for (int py = y - 2; py < y + 10; ++py) {
        for (int px = x - 2; px < x + static_cast<int>(s.size()) * 8 + 2; ++px) {
            if (glyphs.at(px, py)) continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) near = glyphs.at(px + dx, py + dy) != 0;
            if (near) c.set(px, py, static_cast<uint8_t>(ramp));
        }
    }
    for (int py = y; py < y + 8; ++py) {
        for (int px = x; px < x + static_cast<int>(s.size()) * 8; ++px) {
            if (!glyphs.at(px, py)) continue;
            const bool edge = !glyphs.at(px + 1, py) || !glyphs.at(px, py + 1);
            c.set(px, py, static_cast<uint8_t>(ramp + (edge ? 2 : 3)));
        }
    }
}

// A vertical sign, one letter under the other, in a dark box.
void blade_sign(canvas& c, int x, int y, const std::string& s, int ramp) {
    const int h = static_cast<int>(s.size()) * 10 + 6;
    bevel(c, x, y, x + 14, y + h, kMetal + 2, kMetal, kMetal);
    c.fill(x + 1, y + 1, x + 13, y + h - 1, kMetal);
    for (size_t k = 0; k < s.size(); ++k) neon_text(c, x + 3, y + 4 + static_cast<int>(k) * 10, std::string(1, s[k]), ramp);
    c.fill(x - 6, y + 4, x, y + 6, kMetal + 1);
    c.fill(x - 6, y + h - 8, x, y + h - 6, kMetal + 1);
}

void paint_sky(canvas& c) {
    gradient(c, 0, 0, 320, kBase, kSky, 12, 0.0, 13.0);
    dice d(3);
    for (int i = 0; i < 50; ++i) {
        const int x = d.below(320), y = d.below(60);
        c.set(x, y, static_cast<uint8_t>(d.one_in(4) ? kFar + 3 : kSky + 4));
    }
    // A thin new moon.
    c.disc(196, 18, 7, 7, kCream + 1);
    c.disc(199, 16, 7, 7, kSky);
    fill(c, 188, 10, 206, 28, [&](int x, int y) -> uint8_t {
        return c.at(x, y) == kSky ? dither(kSky, 12, 13.0 * y / kBase, x, y) : 0;
    });
}

void windows(canvas& c, int x0, int x1, int y0, int y1, int w, int h, int gx, int gy, int lit_in, dice& d,
             int dark) {
    for (int y = y0; y + h <= y1; y += h + gy) {
        for (int x = x0; x + w <= x1; x += w + gx) {
            const int roll = d.below(lit_in);
            if (roll == 0) {
                fill(c, x, y, x + w, y + h, [&](int px, int py) {
                    return dither(kWin, 4, 2.6 - (py - y) * 1.6 / h + (px == x ? -0.6 : 0.0), px, py);
                });
                if (d.one_in(3)) c.fill(x, y, x + w, y + h / 2, kWin);  // blind half down
            } else if (roll == 1 && d.one_in(2)) {
                fill(c, x, y, x + w, y + h, [&](int px, int py) { return dither(kTeal, 4, 0.4 + d.unit() * 1.2, px, py); });
            } else {
                c.fill(x, y, x + w, y + h, static_cast<uint8_t>(dark));
                c.set(x, y, static_cast<uint8_t>(dark + 1));
            }
        }
    }
}

void paint_skyline(canvas& c) {
    dice d(19);
    // Far towers: taller at the sides, low behind the titles.
    for (int x = -6; x < 320;) {
        const int w = d.range(12, 26);
        const double side = std::abs(x + w / 2.0 - 160.0) / 160.0;
        const int top = static_cast<int>(76 - side * side * 60 + d.range(-4, 8));
        c.fill(x, top, x + w, kBase, static_cast<uint8_t>(kFar + d.range(0, 1)));
        if (d.one_in(3)) c.fill(x + w / 2, top - d.range(4, 10), x + w / 2 + 1, top, kFar + 1);
        for (int y = top + 3; y < kBase; y += 4)
            for (int wx = x + 2; wx < x + w - 1; wx += 3)
                if (d.one_in(7)) c.set(wx, y, kWin);
        x += w + d.range(-2, 3);
    }
    c.set(168, 58, kRed + 2);  // aircraft light on the mast
    // Nearer blocks.
    for (int x = 60; x < 262;) {
        const int w = d.range(18, 34);
        const int top = d.range(82, 92);
        fill(c, x, top, x + w, kBase, [&](int px, int py) {
            return dither(kMid, 4, 1.2 - (py - top) / 40.0 + (px >= x + w - 3 ? -0.8 : 0.0), px, py);
        });
        c.fill(x, top, x + w, top + 1, kMid + 2);
        windows(c, x + 3, x + w - 2, top + 4, kBase - 2, 3, 4, 3, 3, 4, d, kMid);
        x += w;
    }
}

void paint_hotel(canvas& c, dice& d) {
    // Left: the tall brick hotel.
    fill(c, -2, 0, 64, kBase, [](int x, int y) {
        const bool course = y % 3 == 2;
        const bool joint = (x + (y / 3 % 2) * 3) % 6 == 0;
        double v = 2.4 - (x > 56 ? 1.0 : 0.0) + (fbm2(x / 8.0, y / 8.0, 5, 2) - 0.5);
        if (course || joint) v -= 0.9;
        return dither(kBrick, 8, v, x, y);
    });
    for (int y = 6; y < 100; y += 16) {
        for (int x = 4; x < 54; x += 12) {
            c.fill(x - 1, y + 10, x + 8, y + 11, kBrick + 4);  // sills
        }
    }
    windows(c, 4, 56, 6, 96, 7, 10, 5, 6, 3, d, kBrick);
    blade_sign(c, 68, 12, "HOTEL", kPink);
    // The door and its canopy.
    c.fill(18, 104, 40, kBase, kMetal);
    fill(c, 20, 106, 38, kBase, [](int x, int y) { return dither(kDiner, 4, 2.2 - (y - 106) / 12.0, x, y); });
    c.fill(28, 106, 30, kBase, kMetal);
    c.fill(12, 100, 46, 104, kRed + 1);
    c.fill(12, 100, 46, 101, kRed + 2);
    for (int x = 14; x < 46; x += 4) c.set(x, 103, kRed);
}

// The picture house: a painted front, a marquee ringed with running bulbs.
void paint_cinema(canvas& c) {
    const int x0 = 64, x1 = 137, top = 94;
    fill(c, x0, top, x1, kBase, [&](int x, int y) {
        double v = 3.0 - (y - top) / 22.0 + (x < x0 + 3 ? 0.8 : 0.0) - (x > x1 - 4 ? 1.0 : 0.0);
        if ((x - x0) % 10 == 0) v -= 0.8;  // pilasters
        return dither(kStucco, 8, v, x, y);
    });
    // Stepped parapet.
    c.fill(x0, top - 2, x1, top, kStucco + 3);
    c.fill(x0 + 20, top - 5, x1 - 20, top - 2, kStucco + 3);
    c.fill(x0 + 30, top - 7, x1 - 30, top - 5, kStucco + 4);
    // Marquee board with its bulbs all round, each the next entry round the ring.
    const int bx0 = x0 + 2, bx1 = x1 - 2, by0 = top + 4, by1 = top + 18;
    c.fill(bx0, by0, bx1, by1, kMetal);
    c.fill(bx0 + 2, by0 + 2, bx1 - 2, by1 - 2, kCream + 1);
    c.text(bx0 + 3, by0 + 4, "DEATHBOT", kStucco + 1);
    std::vector<std::pair<int, int>> ring;
    for (int x = bx0; x < bx1; x += 3) ring.push_back({x, by0});
    for (int y = by0 + 3; y < by1; y += 3) ring.push_back({bx1 - 1, y});
    for (int x = bx1 - 1; x >= bx0; x -= 3) ring.push_back({x, by1 - 1});
    for (int y = by1 - 3; y > by0; y -= 3) ring.push_back({bx0, y});
    for (size_t k = 0; k < ring.size(); ++k) c.set(ring[k].first, ring[k].second, static_cast<uint8_t>(kRun + k % 9));
    // The entrance, lit from within, and a poster case each side.
    fill(c, x0 + 24, by1 + 4, x1 - 24, kBase, [&](int x, int y) {
        return dither(kDiner, 4, 2.6 - (y - by1) / 10.0 - (x % 6 == 0 ? 1.0 : 0.0), x, y);
    });
    for (int px : {x0 + 6, x1 - 18}) {
        bevel(c, px, by1 + 5, px + 12, kBase - 3, kMetal + 3, kTeal + 1, kMetal);
        c.fill(px + 2, by1 + 7, px + 10, by1 + 12, kPink + 1);
        c.fill(px + 3, by1 + 13, px + 9, kBase - 5, kTeal);
    }
}

// The all-night diner: steel and glass, a neon name on the roof, and a
// running arrow pointing at its door.
void paint_diner(canvas& c) {
    const int x0 = 139, x1 = 218, top = 104;
    fill(c, x0, top, x1, kBase, [&](int x, int y) {
        double v = 4.2 - std::abs(y - top - 3) / 4.0 + (x > x1 - 6 ? -1.5 : 0.0);
        if ((y - top) % 5 == 4) v -= 1.2;
        return dither(kSteel, 8, v, x, y);
    });
    c.fill(x0 - 2, top - 2, x1 + 2, top, kSteel + 5);
    c.fill(x0 - 2, top - 1, x1 + 2, top, kSteel + 2);
    // Long windows, the warm inside with stools and a counter.
    fill(c, x0 + 4, top + 6, x1 - 22, kBase - 5, [&](int x, int y) {
        return dither(kDiner, 4, 3.0 - (y - top - 6) / 6.0, x, y);
    });
    for (int x = x0 + 4; x < x1 - 22; x += 12) c.fill(x, top + 6, x + 1, kBase - 5, kSteel + 1);
    c.fill(x0 + 4, kBase - 9, x1 - 22, kBase - 7, kRed + 1);
    for (int x = x0 + 8; x < x1 - 24; x += 7) {
        c.fill(x, kBase - 12, x + 4, kBase - 11, kRed + 1);
        c.fill(x + 1, kBase - 11, x + 3, kBase - 5, kMetal + 1);
    }
    // Door.
    c.fill(x1 - 18, top + 4, x1 - 6, kBase, kSteel + 1);
    fill(c, x1 - 16, top + 6, x1 - 8, kBase, [&](int x, int y) { return dither(kDiner, 4, 2.0, x, y); });
    // Roof sign on struts: kept beneath the titles.
    c.fill(150, 101, 152, 104, kMetal + 1);
    c.fill(198, 101, 200, 104, kMetal + 1);
    c.fill(142, 92, 208, 102, kMetal);
    c.frame(142, 92, 208, 102, kMetal + 2);
    neon_text(c, 155, 93, "DINER", kCyan);
    // Arrow of three chevrons on the wall, lit in turn.
    for (int k = 0; k < 3; ++k) {
        const int ax = x1 - 46 + k * 6;
        const auto col = static_cast<uint8_t>(kRun + k * 3);
        c.line(ax, top + 1, ax + 3, top + 3, col);
        c.line(ax + 3, top + 3, ax, top + 5, col);
        c.line(ax + 1, top + 1, ax + 4, top + 3, col);
        c.line(ax + 4, top + 3, ax + 1, top + 5, col);
    }
}

void paint_bar(canvas& c, dice& d) {
    // Right: a tall tenement with a fire escape and a bar below.
    fill(c, 220, 0, 322, kBase, [](int x, int y) {
        const bool course = y % 3 == 2;
        const bool joint = (x + (y / 3 % 2) * 3) % 6 == 0;
        double v = 1.8 + (x < 224 ? 1.0 : 0.0) + (fbm2(x / 8.0, y / 8.0, 7, 2) - 0.5);
        if (course || joint) v -= 0.9;
        return dither(kBrick, 8, v, x, y);
    });
    c.fill(220, 0, 222, kBase, kBrick + 3);
    windows(c, 232, 318, 6, 92, 8, 11, 8, 8, 3, d, kBrick);
    // Fire escape: landings and a zig-zag of ladders.
    for (int y = 24; y < 100; y += 19) {
        c.fill(250, y, 300, y + 1, kMetal + 2);
        c.fill(250, y + 1, 300, y + 2, kMetal);
        for (int x = 250; x <= 300; x += 3) c.set(x, y - 1, kMetal + 1);
        c.fill(250, y - 6, 300, y - 5, kMetal + 1);
        const bool right = (y / 19) % 2 == 0;
        for (int k = 0; k < 19; ++k) {
            const int lx = right ? 262 + k * 2 : 298 - k * 2;
            c.set(lx, y + k, kMetal + 2);
            c.set(lx + 1, y + k, kMetal + 1);
        }
    }
    blade_sign(c, 234, 58, "BAR", kRed);
    // The bar's front: a red-lit window and a door.
    c.fill(226, 102, 322, 104, kMetal + 2);
    fill(c, 232, 106, 286, kBase - 2, [](int x, int y) { return dither(kRed, 4, 1.0 + (y - 106) / 20.0, x, y); });
    for (int x = 232; x < 286; x += 9) c.fill(x, 106, x + 1, kBase - 2, kMetal);
    neon_text(c, 238, 110, "OPEN", kPink);
    c.fill(292, 106, 306, kBase, kMetal + 1);
    c.fill(294, 108, 304, kBase, kMetal);
    c.set(302, 116, kWin + 3);
}

// The street: wet tarmac mirroring the lights, then the kerb and paving.
void paint_street(canvas& c) {
    // Far pavement.
    fill(c, 0, kBase, 320, kBase + 4, [](int x, int y) { return dither(kPave, 8, 3.0 - (y - kBase) * 0.5, x, y); });
    // Road, its sheen brighter near the lights above it.
    fill(c, 0, kBase + 4, 320, kKerb, [](int x, int y) {
        const double sheen = fbm2(x / 30.0, y / 2.0, 13, 3);
        return dither(kTarmac, 3, 0.3 + sheen * 1.2, x, y);
    });
    // Reflections: the lit street front squashed upside down into the wet
    // road, in broken horizontal streaks and a shade darker.
    for (int y = kBase + 5; y < kKerb; ++y) {
        const int src = kBase - 2 - (y - kBase - 5) * 3;
        const bool streak = (y % 2) == 0;
        for (int x = 0; x < 320; ++x) {
            if (!streak && bayer(x, y) < 0.6) continue;
            const int wob = static_cast<int>(std::lround(dmath::sin(y * 1.9) * 1.2));
            const uint8_t s = c.at(x + wob, src);
            int r = -1;
            if (s >= kPink && s < kPink + 8) r = s - ((s - kPink) % 4 > 1 ? 1 : 0);
            else if (s >= kRun && s < kRun + 9) r = s;
            else if (s >= kRed + 1 && s < kRed + 4) r = s - 1;
            else if (s >= kDiner + 1 && s < kDiner + 4) r = s - 1;
            else if (s >= kWin + 2 && s < kWin + 4) r = kWin;
            else if (s >= kCream && s < kCream + 4) r = kCream;
            else if (s >= kCyan + 1 && s < kCyan + 4) r = s - 1;
            else if (s >= kTeal + 1 && s < kTeal + 4) r = kTeal;
            if (r >= 0) c.set(x, y, static_cast<uint8_t>(r));
        }
    }
    // Lane marks.
    for (int x = 6; x < 320; x += 34) c.fill(x, 136, x + 16, 137, kPave + 4);
    // Near kerb and the paving where Moss runs.
    c.fill(0, kKerb, 320, kKerb + 1, kPave + 6);
    c.fill(0, kKerb + 1, 320, kKerb + 3, kPave + 3);
    fill(c, 0, kKerb + 3, 320, 200, [](int x, int y) -> uint8_t {
        if ((x + (y > 150 ? 11 : 0)) % 22 == 0 || y == 150) return kPave + 1;
        double v = 3.2 - (y - kKerb) / 8.0 + (fbm2(x / 4.0, y / 2.0, 23, 2) - 0.5);
        if (y >= kFloor) v = 0.5;
        return dither(kPave, 8, v, x, y);
    });
    // A street lamp and a hydrant on the near pavement.
    c.fill(100, 76, 102, kKerb + 6, kMetal + 1);
    c.fill(101, 76, 102, kKerb + 6, kMetal + 2);
    c.fill(98, kKerb + 4, 104, kKerb + 7, kMetal + 2);
    c.line(101, 76, 110, 72, kMetal + 2);
    c.fill(106, 72, 116, 74, kMetal + 2);
    c.fill(108, 74, 114, 76, kWin + 3);
    fill(c, 96, 76, 126, 104, [&](int x, int y) -> uint8_t {
        const double d = dmath::hypot(x - 111.0, (y - 75.0) * 0.8);
        const uint8_t under = c.at(x, y);
        if (d < 3 || d > 16 || bayer(x, y) > (16 - d) / 16.0 * 0.5) return 0;
        if (under >= kSky && under < kSky + 12) return static_cast<uint8_t>(kSky + 6);
        if (under >= kMid && under < kMid + 4) return static_cast<uint8_t>(kMid + 3);
        return 0;
    });
    c.fill(270, kKerb + 1, 276, kKerb + 8, kRed + 1);
    c.fill(269, kKerb, 277, kKerb + 2, kRed + 2);
    c.fill(274, kKerb + 1, 276, kKerb + 8, kRed);
    c.fill(268, kKerb + 3, 278, kKerb + 4, kRed + 1);
}

// A big old sedan parked across the road, chrome catching the neon.
void paint_car(canvas& c) {
    const double x0 = 232, base = 138;
    polygon(c, {{x0 - 2, base - 2}, {x0 + 2, base - 7}, {x0 + 70, base - 7}, {x0 + 73, base - 3}, {x0 + 73, base + 1},
                {x0 - 2, base + 1}},
            [&](int x, int y) {
                double v = 1.9 - (y - (base - 7)) * 0.3 + ((x + y) % 9 == 0 ? 0.6 : 0.0);
                return dither(kTeal, 4, v, x, y);
            });
    polygon(c, {{x0 + 14, base - 7}, {x0 + 21, base - 15}, {x0 + 48, base - 15}, {x0 + 57, base - 7}}, [](int x, int y) {
        return dither(kTeal, 4, 1.6 - (y - 123) * 0.1 + (x > 270 ? -0.4 : 0.0), x, y);
    });
    polygon(c, {{x0 + 17, base - 8}, {x0 + 22, base - 13}, {x0 + 33, base - 13}, {x0 + 33, base - 8}}, kMetal);
    polygon(c, {{x0 + 36, base - 8}, {x0 + 36, base - 13}, {x0 + 47, base - 13}, {x0 + 53, base - 8}}, kMetal);
    c.line(static_cast<int>(x0) + 24, static_cast<int>(base) - 12, static_cast<int>(x0) + 20, static_cast<int>(base) - 9,
           kPink + 1);
    c.line(static_cast<int>(x0) + 44, static_cast<int>(base) - 12, static_cast<int>(x0) + 41, static_cast<int>(base) - 9,
           kPink + 1);
    c.fill(static_cast<int>(x0) - 1, static_cast<int>(base) - 3, static_cast<int>(x0) + 73, static_cast<int>(base) - 2,
           kSteel + 5);
    c.fill(static_cast<int>(x0) - 2, static_cast<int>(base), static_cast<int>(x0) + 74, static_cast<int>(base) + 2,
           kSteel + 3);
    c.fill(static_cast<int>(x0) - 2, static_cast<int>(base) - 5, static_cast<int>(x0), static_cast<int>(base) - 3,
           kWin + 3);
    c.fill(static_cast<int>(x0) + 71, static_cast<int>(base) - 6, static_cast<int>(x0) + 74, static_cast<int>(base) - 4,
           kRed + 2);
    for (double wx : {x0 + 12, x0 + 60}) {
        c.disc(wx, base + 1, 5, 4.5, kMetal);
        c.disc(wx, base + 1, 2.2, 2, kSteel + 3);
        c.set(static_cast<int>(wx) - 1, static_cast<int>(base), kSteel + 6);
    }
    // Its shadow and a smear of its lights on the wet road.
    for (int x = static_cast<int>(x0); x < x0 + 72; ++x)
        if (c.at(x, static_cast<int>(base) + 5) < kSky) c.set(x, static_cast<int>(base) + 5, kTarmac);
    c.fill(static_cast<int>(x0) - 4, static_cast<int>(base) + 4, static_cast<int>(x0), static_cast<int>(base) + 5, kWin + 1);
    c.fill(static_cast<int>(x0) + 71, static_cast<int>(base) + 4, static_cast<int>(x0) + 75, static_cast<int>(base) + 5,
           kRed + 1);
}

// Telephone wires strung high across the street.
void paint_wires(canvas& c) {
    for (int k = 0; k < 2; ++k) {
        for (int x = 82; x < 220; ++x) {
            const double t = (x - 82) / 138.0;
            const double y = 28 + k * 5 + 14.0 * dmath::sin(t * 3.14159265) * (1.0 - k * 0.2);
            c.set(x, static_cast<int>(y), kMetal + 1);
        }
    }
}

void draw_room(picture& p) {
    paint_palette(p);
    canvas& c = p.img;
    dice d(37);
    paint_sky(c);
    paint_skyline(c);
    paint_hotel(c, d);
    paint_cinema(c);
    paint_diner(c);
    paint_bar(c, d);
    paint_wires(c);
    paint_street(c);
    paint_car(c);
    finish(p, 176, 9);
}

const art_registrar reg("1-4.pcx", draw_room);

}  // namespace
