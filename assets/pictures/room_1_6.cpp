// Round 6: inside the robot works. Parts come glowing out of the forge on
// the right and ride the belt to the press on the left, under the travelling
// crane. Entries 176..191 are one smooth wave of steel shading with a warm
// glint at its crest; the room rotates them one step every two frames. The
// belts take the wave every few pixels so their slats creep along, and the
// beacons take it whole so they pulse.
#include <algorithm>
#include <cmath>

#include "dmath.h"
#include "room_kit.h"

using namespace room_kit;

namespace {

constexpr int kWall = 160;    // 8: sooty brick
constexpr int kNight = 168;   // 4: the smog outside the windows
constexpr int kGlass = 172;   // 4: grimy panes
constexpr int kBelt = 176;    // 16: cycling steel wave
constexpr int kSteel = 192;   // 8: cold painted steel
constexpr int kHazard = 200;  // 4: black, deep yellow, yellow, pale
constexpr int kBot = 204;     // 4: gunmetal robot parts
constexpr int kConcrete = 208;  // 8: oily concrete
constexpr int kLamp = 216;    // 4: lamplight
constexpr int kWarm = 220;    // 8: brick lit by the forge
constexpr int kCopper = 228;  // 4
constexpr int kGreen = 232;   // 4: machine-shop green
constexpr int kDark = 236;    // 4: deep shadow tints
constexpr int kMeter = 240;   // 4: dials and readouts

constexpr int kWallBase = 128;   // where the wall meets the floor
constexpr int kBeltY = 112;      // top of the main belt

void paint_palette(picture& p) {
    stops(p, kWall, 8, {{18, 14, 16}, {40, 28, 28}, {70, 46, 40}, {104, 70, 56}, {140, 100, 78}});
    stops(p, kNight, 4, {{22, 18, 26}, {110, 64, 40}});
    stops(p, kGlass, 4, {{40, 40, 50}, {90, 86, 92}, {150, 140, 130}, {210, 200, 180}});
    for (int i = 0; i < 16; ++i) {
        const double b = 0.5 - 0.5 * dmath::cos(i * 2.0 * 3.14159265358979 / 16.0);
        p.pal[kBelt + i] = mix(mix({20, 22, 30}, {118, 122, 138}, b), {255, 196, 110}, dmath::pow(b, 7.0));
    }
    stops(p, kSteel, 8, {{14, 16, 22}, {36, 42, 54}, {70, 80, 96}, {120, 130, 146}, {190, 198, 210}});
    p.pal[kHazard] = {20, 18, 16};
    p.pal[kHazard + 1] = {168, 112, 8};
    p.pal[kHazard + 2] = {240, 186, 30};
    p.pal[kHazard + 3] = {255, 232, 130};
    stops(p, kBot, 4, {{30, 32, 40}, {70, 74, 88}, {130, 136, 150}, {200, 206, 216}});
    stops(p, kConcrete, 8, {{14, 14, 16}, {36, 34, 36}, {66, 62, 60}, {100, 94, 86}, {144, 134, 118}});
    stops(p, kLamp, 4, {{130, 90, 40}, {230, 170, 80}, {255, 226, 150}, {255, 252, 230}});
    stops(p, kWarm, 8, {{50, 22, 16}, {100, 40, 22}, {160, 70, 30}, {220, 120, 50}, {255, 190, 100}});
    stops(p, kCopper, 4, {{60, 30, 16}, {130, 70, 34}, {196, 120, 60}, {240, 180, 110}});
    stops(p, kGreen, 4, {{18, 34, 28}, {36, 64, 50}, {64, 100, 74}, {110, 150, 110}});
    stops(p, kDark, 4, {{6, 6, 8}, {16, 14, 18}});
    stops(p, kMeter, 4, {{20, 60, 30}, {60, 200, 90}, {200, 255, 200}, {250, 250, 240}});
}

// Sooty brick with the forge's glow warming it towards the right.
uint8_t wall_at(int x, int y) {
    const int course = y / 4;
    const bool joint = y % 4 == 3 || (x + (course % 2) * 4) % 9 == 0;
    double v = 2.4 + (fbm2(x / 12.0, y / 8.0, 3, 3) - 0.5) * 1.6 - (y < 20 ? (20 - y) / 10.0 : 0.0);
    if (joint) v -= 1.2;
    const double glow = dmath::exp(-dmath::pow((x - 300.0) / 60.0, 2.0) - dmath::pow((y - 110.0) / 50.0, 2.0));
    if (glow > 0.35) return dither(kWarm, 8, v * 0.8 + glow * 4.0 - 1.0, x, y);
    return dither(kWall, 8, v, x, y);
}

void paint_wall(canvas& c) {
    fill(c, 0, 0, 320, kWallBase, [](int x, int y) { return wall_at(x, y); });
    // Tall windows high up, looking out on the smog.
    for (int wx : {10, 90, 178, 258}) {
        const int x0 = wx, x1 = wx + 52, y0 = 10, y1 = 46;
        c.fill(x0 - 2, y0 - 2, x1 + 2, y1 + 3, kWall + 4);
        c.fill(x0 - 2, y1 + 1, x1 + 2, y1 + 3, kWall + 6);
        fill(c, x0, y0, x1, y1, [&](int x, int y) -> uint8_t {
            if ((x - x0) % 9 == 8 || (y - y0) % 7 == 6) return kSteel + 1;
            // Each pane its own: most clear, some grimy, a few boarded up.
            const double n = noise2((x - x0) / 9 * 3.7 + 0.5, (y - y0) / 7 * 2.3 + 0.5, static_cast<uint32_t>(13 + wx));
            if (n > 0.8) return dither(kGlass, 4, 1.0 + (y - y0) / 24.0 + ((x + y) % 5 == 0 ? 1.0 : 0.0), x, y);
            if (n < 0.08) return kDark;
            return dither(kNight, 4, (y - y0) / 12.0 + (x - x0) / 60.0, x, y);
        });
    }
    // Roof trusses.
    c.fill(0, 0, 320, 4, kSteel);
    c.fill(0, 4, 320, 5, kSteel + 2);
    for (int x = 0; x < 320; x += 32) {
        c.line(x, 5, x + 16, 0, kSteel + 1);
        c.line(x + 16, 0, x + 32, 5, kSteel + 1);
    }
    // Columns: riveted I-beams.
    for (int x : {66, 250}) {
        fill(c, x, 5, x + 8, kWallBase, [&](int px, int py) {
            const int u = px - x;
            uint8_t v = static_cast<uint8_t>(kSteel + (u == 0 ? 3 : u == 1 ? 2 : u >= 6 ? 1 : 2));
            if ((u == 1 || u == 6) && py % 8 == 0) v = kSteel + 4;
            return v;
        });
    }
}

// Steam mains along the wall behind the line.
void paint_pipes(canvas& c) {
    for (int k = 0; k < 2; ++k) {
        const int y = 98 + k * 6;
        fill(c, 58, y, 262, y + 4, [&](int, int py) {
            const int r = py - y;
            return static_cast<uint8_t>(k == 0 ? kCopper + (r == 0 ? 3 : r == 1 ? 2 : r == 2 ? 1 : 0)
                                               : kSteel + (r == 0 ? 4 : r == 1 ? 3 : r == 2 ? 2 : 1));
        });
        for (int x = 70 + k * 17; x < 262; x += 44) {
            c.fill(x, y - 1, x + 3, y + 5, static_cast<uint8_t>(k == 0 ? kCopper + 2 : kSteel + 3));
            c.fill(x + 2, y - 1, x + 3, y + 5, static_cast<uint8_t>(k == 0 ? kCopper : kSteel + 1));
        }
    }
    // A riser and its valve wheel.
    c.fill(186, 102, 190, kWallBase, kSteel + 2);
    c.fill(186, 102, 187, kWallBase, kSteel + 4);
    c.frame(183, 92, 194, 97, pal::red);
    c.fill(188, 92, 189, 98, pal::red);
}

// The travelling crane: its rail across the top and a torso on the hook.
void paint_crane(canvas& c) {
    c.fill(0, 50, 320, 55, kSteel + 1);
    c.fill(0, 50, 320, 51, kSteel + 3);
    c.fill(0, 54, 320, 55, kSteel);
    for (int x = 4; x < 320; x += 12) c.set(x, 52, kSteel + 4);
    // The trolley, parked where its hook hangs clear of the titles.
    bevel(c, 214, 46, 242, 57, kHazard + 3, kHazard + 2, kHazard + 1);
    for (int x = 216; x < 240; x += 6) c.line(x, 56, x + 3, 47, kHazard);
    c.fill(227, 57, 229, 62, kSteel + 2);
    c.fill(228, 57, 229, 62, kSteel + 4);
    // The hook.
    c.fill(225, 62, 232, 64, kSteel + 3);
    c.set(231, 65, kSteel + 3);
    c.set(230, 66, kSteel + 3);
    c.set(226, 65, kSteel + 2);
}

// A robot head, the line's main product: a box with a visor slit.
void bot_head(canvas& c, int x, int y, bool hot) {
    const int base = hot ? kWarm : kBot;
    const int n = hot ? 8 : 4;
    fill(c, x, y, x + 12, y + 10, [&](int px, int py) {
        double v = (hot ? 5.0 : 2.6) - (px - x) / 6.0 - (py - y) / 12.0;
        return dither(base, n, v, px, py);
    });
    c.fill(x + 2, y + 3, x + 10, y + 5, hot ? static_cast<uint8_t>(kWarm + 7) : static_cast<uint8_t>(kDark));
    if (!hot) {
        c.set(x + 3, y + 3, pal::red);
        c.set(x + 8, y + 3, pal::red);
    }
    c.fill(x + 5, y - 3, x + 7, y, static_cast<uint8_t>(base + 1));
    c.set(x + 5, y - 4, static_cast<uint8_t>(base + (hot ? 6 : 3)));
}

void bot_arm(canvas& c, int x, int y) {
    c.fill(x, y + 4, x + 14, y + 7, kBot + 1);
    c.fill(x, y + 4, x + 14, y + 5, kBot + 2);
    c.fill(x + 12, y + 2, x + 16, y + 9, kBot + 2);
    c.fill(x + 15, y + 2, x + 16, y + 9, kBot);
    c.fill(x - 2, y + 3, x + 1, y + 8, kCopper + 1);
}

// A belt: a top surface and a side band whose slats creep towards `dir`.
void belt(canvas& c, int x0, int x1, int y, int dir) {
    for (int x = x0; x < x1; ++x) {
        const int phase = ((dir > 0 ? x : -x) * 2 % 16 + 16) % 16;
        c.set(x, y, static_cast<uint8_t>(kBelt + phase));
        c.set(x, y + 1, static_cast<uint8_t>(kBelt + (phase + 8) % 16));
        for (int k = 2; k < 5; ++k) c.set(x, y + k, static_cast<uint8_t>(kBelt + (phase + 16 - k) % 16));
    }
    c.fill(x0, y + 5, x1, y + 7, kSteel + 1);
    c.fill(x0, y + 6, x1, y + 7, kSteel);
    // End drums.
    for (int x : {x0, x1}) {
        c.disc(x, y + 3, 3.5, 3.5, kSteel + 2);
        c.disc(x - 0.5, y + 2.5, 1.5, 1.5, kSteel + 4);
    }
}

void paint_line(canvas& c) {
    // Main belt, running from the forge on the right to the press on the left.
    for (int x = 40; x < 262; x += 30) {
        c.fill(x, kBeltY + 7, x + 3, kWallBase + 6, kSteel + 1);
        c.fill(x, kBeltY + 7, x + 1, kWallBase + 6, kSteel + 3);
        c.fill(x - 2, kWallBase + 5, x + 5, kWallBase + 7, kSteel);
    }
    c.fill(36, kBeltY + 18, 266, kBeltY + 20, kSteel + 1);
    belt(c, 36, 266, kBeltY, -1);
    // Its load: heads and arms, the newest still glowing.
    bot_head(c, 232, kBeltY - 10, true);
    bot_arm(c, 196, kBeltY - 9);
    bot_head(c, 160, kBeltY - 10, false);
    bot_head(c, 118, kBeltY - 10, false);
    bot_arm(c, 82, kBeltY - 9);
    bot_head(c, 50, kBeltY - 10, false);
    // Upper belt feeding the press with plates, out of the way of the titles.
    belt(c, 58, 110, 92, -1);
    c.fill(72, 88, 84, 92, kSteel + 3);
    c.fill(72, 88, 84, 89, kSteel + 5);
    c.fill(96, 88, 106, 92, kSteel + 3);
    c.fill(96, 88, 106, 89, kSteel + 5);
    for (int x : {66, 104}) c.fill(x, 99, x + 2, kBeltY, kSteel + 1);
}

// The press on the left: a green frame, a ram and a panel of lights.
void paint_press(canvas& c) {
    fill(c, 0, 60, 58, kWallBase + 8, [](int x, int y) {
        double v = 2.2 - (x > 50 ? 1.2 : 0.0) + (x < 3 ? 0.8 : 0.0) - (y - 60) / 120.0;
        if ((x - 4) % 24 == 0 && y > 64) v -= 1.0;
        return dither(kGreen, 4, v, x, y);
    });
    c.fill(0, 58, 60, 62, kGreen + 3);
    c.fill(0, 61, 60, 62, kGreen + 1);
    // The throat and the ram coming down into it.
    c.fill(8, 86, 50, 112, kDark);
    fill(c, 12, 62, 46, 96, [](int x, int y) {
        return dither(kSteel, 8, 4.6 - std::abs(x - 29) / 5.0 + (y > 92 ? -1.0 : 0.0), x, y);
    });
    c.fill(10, 96, 48, 99, kHazard + 2);
    for (int x = 10; x < 48; x += 6) c.fill(x, 96, x + 3, 99, kHazard);
    c.fill(8, 110, 50, 114, kSteel + 2);
    // Control panel: meters and a column of chasing lamps.
    bevel(c, 4, 64, 11, 84, kGreen + 3, kGreen + 1, kGreen);
    for (int k = 0; k < 6; ++k) c.fill(6, 66 + k * 3, 9, 68 + k * 3, static_cast<uint8_t>(kBelt + (k * 3) % 16));
    bevel(c, 47, 66, 56, 76, kGreen + 3, kMeter, kGreen);
    c.fill(49, 68, 54, 70, kMeter + 1);
    c.fill(49, 71, 52, 73, kMeter + 2);
    // The pulsing beacon on top.
    c.fill(24, 52, 34, 58, kSteel + 1);
    c.fill(26, 49, 32, 52, kBelt + 8);
    c.fill(27, 48, 31, 49, kBelt + 8);
    c.set(28, 50, kBelt + 9);
}

// The forge on the right: brick kiln and a roaring mouth.
void paint_forge(canvas& c) {
    fill(c, 262, 30, 320, kWallBase + 6, [](int x, int y) {
        const bool joint = y % 4 == 3 || (x + (y / 4 % 2) * 5) % 10 == 0;
        double v = 2.2 + (x < 266 ? 1.0 : 0.0) + (y > 84 ? (y - 84) / 20.0 : 0.0);
        if (joint) v -= 1.4;
        return dither(kWarm, 8, v, x, y);
    });
    c.fill(260, 28, 322, 32, kSteel + 1);
    // Flue up through the roof.
    c.fill(282, 5, 300, 28, kSteel);
    c.fill(282, 5, 285, 28, kSteel + 2);
    // The mouth: fire through its dithered ramp, hottest in the middle.
    fill(c, 272, 90, 316, 124, [](int x, int y) -> uint8_t {
        const double dx = (x + 0.5 - 294) / 22.0, dy = (y + 0.5 - 108) / 14.0;
        if (y < 100 && dx * dx + (y - 100.0) * (y - 100.0) / 100.0 > 1.0) return 0;
        const double heat = 1.0 - std::min(1.0, dx * dx * 0.8 + std::max(0.0, -dy) * 0.3) +
                            (fbm2(x / 4.0, y / 3.0, 71, 3) - 0.5) * 0.6;
        return dither(pal::fire_band, 16, 3.0 + heat * 11.0, x, y);
    });
    c.fill(270, 124, 318, 128, kSteel + 2);
    c.fill(270, 124, 318, 125, kSteel + 4);
    // A hot head on the chute, sliding out on to the belt.
    polygon(c, {{266, kBeltY - 1.0}, {272, 118}, {276, 118}, {270, kBeltY - 1.0}}, kSteel + 2);
    // Beacon on the kiln.
    c.fill(300, 22, 310, 28, kSteel + 1);
    c.fill(302, 19, 308, 22, kBelt + 8);
    c.fill(303, 18, 307, 19, kBelt + 8);
    // Gauge board beside the mouth.
    bevel(c, 264, 62, 280, 80, kSteel + 4, kSteel + 1, kSteel);
    c.fill(266, 64, 278, 70, kMeter);
    c.fill(267, 66, 267 + 9, 68, kMeter + 1);
    c.fill(266, 72, 278, 78, kMeter);
    c.fill(267, 74, 267 + 5, 76, kMeter + 1);
}

// Hanging lamps with a warm pool round them.
void paint_lamps(canvas& c) {
    for (int x : {120, 206}) {
        c.fill(x, 5, x + 1, 30, kSteel + 1);
        polygon(c, {{x - 6.0, 36.0}, {x - 2.0, 30.0}, {x + 3.0, 30.0}, {x + 7.0, 36.0}}, kGreen + 1);
        c.fill(x - 6, 35, x + 7, 36, kGreen + 3);
        c.fill(x - 2, 36, x + 3, 38, kLamp + 3);
        fill(c, x - 26, 36, x + 27, 60, [&](int px, int py) -> uint8_t {
            const double d = dmath::hypot((px - x - 0.5) / 1.8, py - 36.0);
            if (d > 14 || d < 2 || bayer(px, py) > (14 - d) / 14.0 * 0.5) return 0;
            const uint8_t under = c.at(px, py);
            if (under >= kWall && under < kWall + 7) return static_cast<uint8_t>(under + 1);
            return 0;
        });
    }
}

void paint_floor(canvas& c) {
    fill(c, 0, kWallBase, 320, 200, [](int x, int y) -> uint8_t {
        double v = 3.2 - (y - kWallBase) / 22.0 + (fbm2(x / 14.0, y / 3.0, 81, 3) - 0.5) * 1.6;
        if (x % 40 == 0) v -= 1.0;  // expansion joints
        if (y >= kFloor) v = 0.3;
        const double glow = dmath::exp(-dmath::pow((x - 294.0) / 40.0, 2.0) - dmath::pow((y - 130.0) / 10.0, 2.0));
        if (glow > 0.3) return dither(kWarm, 8, glow * 5.0, x, y);
        return dither(kConcrete, 8, v, x, y);
    });
    // Skirting where floor meets wall, and the safety line.
    c.fill(0, kWallBase, 320, kWallBase + 1, kConcrete);
    fill(c, 0, 140, 320, 143, [](int x, int) -> uint8_t {
        return ((x / 6) % 2 == 0) ? kHazard + 2 : kHazard;
    });
    // Oil stains.
    dice d(83);
    for (int i = 0; i < 5; ++i) {
        const double ox = d.range(20, 300), oy = d.range(131, 138);
        c.disc(ox, oy, d.range(5, 10), 1.5, kConcrete + 1);
    }
    // The floor's front edge.
    c.fill(0, 151, 320, 152, kConcrete + 5);
    fill(c, 0, 152, 320, kFloor, [](int x, int y) { return dither(kConcrete, 8, 2.0 - (y - 152), x, y); });
}

void draw_room(picture& p) {
    paint_palette(p);
    canvas& c = p.img;
    paint_wall(c);
    paint_lamps(c);
    paint_pipes(c);
    paint_crane(c);
    paint_forge(c);
    paint_floor(c);
    paint_press(c);
    paint_line(c);
    finish(p, 176, 16);
}

const art_registrar reg("1-6.pcx", draw_room);

}  // namespace
