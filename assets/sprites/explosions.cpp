// The two explosions. "exp.l" bursts on the floor where a pod, a fireball or
// a bomb lands: it plays once, three cels of three frames each, and must
// stay low enough for a jump to clear it, so it spreads sideways rather than
// up (30 x 14, every cel the same size so that it stays centred on the
// floor; every room keeps it in video memory, so it is small). "blu_exp.l" is the chain of
// blue bursts over a dying boss: a flash, a ring that swells and thins, and
// sparks left drifting.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "art.h"
#include "dmath.h"

namespace {

uint32_t hash(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Value noise in 0..1, smooth over cells of `scale` pixels.
double noise(double x, double y, double scale, uint32_t seed) {
    const double fx = x / scale;
    const double fy = y / scale;
    const int ix = static_cast<int>(std::floor(fx));
    const int iy = static_cast<int>(std::floor(fy));
    const double tx = fx - ix;
    const double ty = fy - iy;
    auto corner = [&](int cx, int cy) { return (hash(cx, cy, seed) % 1024) / 1023.0; };
    const double sx = tx * tx * (3 - 2 * tx);
    const double sy = ty * ty * (3 - 2 * ty);
    const double top = corner(ix, iy) + (corner(ix + 1, iy) - corner(ix, iy)) * sx;
    const double bottom = corner(ix, iy + 1) + (corner(ix + 1, iy + 1) - corner(ix, iy + 1)) * sx;
    return top + (bottom - top) * sy;
}

struct puff {
    double x, y, r;  // centre and radius in pixels
    double heat;     // 1 white hot, 0 cold
    double smoke;    // 0 fire, 1 smoke
};

// ---- The floor explosion ----------------------------------------------

constexpr int kExpW = 30;
constexpr int kExpH = 14;

// The fire ramp from the hottest colour down; fire_band runs black to white.
uint8_t fire_colour(double heat) {
    if (heat > 0.9) return pal::fire_band + 15;
    if (heat > 0.8) return pal::fire_band + 13;
    if (heat > 0.68) return pal::fire_band + 12;
    if (heat > 0.56) return pal::fire_band + 10;
    if (heat > 0.44) return pal::fire_band + 8;
    if (heat > 0.32) return pal::fire_band + 6;
    return pal::fire_band + 4;
}

uint8_t smoke_colour(double shade) {
    // Light from the upper left: grey smoke, darker below and to the right.
    if (shade > 0.72) return pal::stone + 4;
    if (shade > 0.42) return pal::stone + 5;
    return pal::stone + 6;
}

// Puffs are painted back to front, each a rounded lobe whose own edge is
// drawn a step darker where it overlaps the lobes behind it, so the blast
// reads as a heap of billows rather than one blob.
canvas draw_floor_blast(const std::vector<puff>& puffs, uint32_t seed, double ragged) {
    canvas c(kExpW, kExpH);
    for (const puff& p : puffs) {
        const double rim = 1.15 / p.r;
        for (int y = 0; y < kExpH; ++y) {
            for (int x = 0; x < kExpW; ++x) {
                const double px = x + 0.5;
                const double py = y + 0.5;
                const double n = noise(px, py, 3.0, seed);
                const double d = dmath::hypot(px - p.x, (py - p.y) * 1.1) / p.r;
                // Smoke is softer and rounder than flame.
                const double edge = 1.0 - d + (n - 0.5) * (p.smoke > 0.5 ? ragged * 0.4 : ragged);
                if (edge <= 0.0) continue;
                const bool on_rim = edge < rim && c.at(x, y) != 0;
                if (p.smoke > 0.5) {
                    // Lit from the upper left of the puff.
                    const double lit = 0.55 - 0.5 * ((px - p.x) + (py - p.y)) / p.r + (n - 0.5) * 0.25;
                    c.set(x, y, on_rim ? pal::stone + 7 : smoke_colour(lit));
                } else {
                    // Hottest towards the puff's heart, a touch hotter up left.
                    const double lean = -0.12 * ((px - p.x) + (py - p.y)) / p.r;
                    const double h = p.heat * (0.5 + 0.5 * std::min(1.0, edge * 1.7 + lean)) + (n - 0.5) * 0.1;
                    c.set(x, y, on_rim ? fire_colour(h - 0.3) : fire_colour(h));
                }
            }
        }
    }
    // Smoke just above the fire catches its glow.
    for (int y = kExpH - 2; y >= 0; --y) {
        for (int x = 0; x < kExpW; ++x) {
            const uint8_t v = c.at(x, y);
            if (v == 0 || v >= pal::fire_band) continue;
            const uint8_t below = c.at(x, y + 1);
            const uint8_t below2 = c.at(x, y + 2);
            if (below >= pal::fire_band + 6) c.set(x, y, pal::fire_band + 5);
            else if (below2 >= pal::fire_band + 6 && v != pal::stone + 7) c.set(x, y, pal::wood + 6);
        }
    }
    // A dark rim where fire meets the air keeps the blast readable on a
    // bright room; smoke gets a darker grey one.
    canvas out = c;
    for (int y = 0; y < kExpH; ++y) {
        for (int x = 0; x < kExpW; ++x) {
            const uint8_t v = c.at(x, y);
            if (v == 0) continue;
            const bool open = c.at(x - 1, y) == 0 || c.at(x + 1, y) == 0 || c.at(x, y - 1) == 0 ||
                              (y + 1 < kExpH && c.at(x, y + 1) == 0);
            if (!open) continue;
            if (v >= pal::fire_band) {
                out.set(x, y, v >= pal::fire_band + 12 ? pal::fire_band + 6 : pal::fire_band + 3);
            } else {
                out.set(x, y, pal::stone + 7);
            }
        }
    }
    return out;
}

void sparks(canvas& c, const std::vector<std::pair<int, int>>& at, uint8_t colour) {
    for (auto [x, y] : at) c.set(x, y, colour);
}

std::vector<canvas> make_floor_explosion() {
    std::vector<canvas> cels;
    // Puffs: centre x, y, radius, heat, smoke; listed back to front.
    // 0: the blast, a dome of white-hot fire throwing sparks.
    {
        canvas c = draw_floor_blast(
            {{7.5, 13.5, 5.2, 0.8, 0}, {22.5, 13.5, 5.2, 0.8, 0}, {15, 7.5, 4.7, 0.95, 0}, {15, 13, 8, 1.05, 0}}, 12,
            0.4);
        sparks(c, {{3, 6}, {27, 5}, {9, 1}, {21, 0}, {1, 10}, {29, 9}, {15, 0}}, pal::fire_band + 14);
        cels.push_back(c);
    }
    // 1: full size, billowing.
    {
        canvas c = draw_floor_blast({{3.2, 11.7, 3.6, 0.55, 0},
                                     {26.8, 11.7, 3.6, 0.55, 0},
                                     {10.3, 5.6, 4.3, 0.7, 0},
                                     {20.2, 5.1, 4.5, 0.7, 0},
                                     {7, 10.3, 5.9, 0.82, 0},
                                     {23, 10.3, 5.9, 0.82, 0},
                                     {15, 9.8, 6.9, 1.0, 0}},
                                    13, 0.45);
        sparks(c, {{1, 4}, {28, 3}}, pal::fire_band + 12);
        cels.push_back(c);
    }
    // 2: burning out: smoke rolls off the top, the fire sinks to embers.
    {
        canvas c = draw_floor_blast({{24, 6.5, 3.4, 0, 1},
                                     {6, 6.5, 3.4, 0, 1},
                                     {10.5, 4, 4, 0, 1},
                                     {19.5, 3.5, 4.2, 0, 1},
                                     {15, 7.5, 4, 0, 1},
                                     {4, 13.5, 2.6, 0.38, 0},
                                     {26, 13.5, 2.6, 0.38, 0},
                                     {10, 13, 3.6, 0.48, 0},
                                     {20, 13, 3.6, 0.48, 0},
                                     {15, 13.5, 4.2, 0.6, 0}},
                                    15, 0.55);
        sparks(c, {{1, 12}, {28, 12}}, pal::fire_band + 6);
        sparks(c, {{2, 8}, {27, 7}}, pal::fire_band + 9);
        cels.push_back(c);
    }
    return cels;
}

// ---- The blue explosion -----------------------------------------------

constexpr int kBlu = 36;

// sky_band runs from deep blue (0) to white (15).
uint8_t blue_colour(double v) {
    const int step = std::clamp(static_cast<int>(v * 15.99), 0, 15);
    return static_cast<uint8_t>(pal::sky_band + step);
}

// One burst: a solid core, a ring at ring_r with the given width, rays
// and sparks, all as brightness 0..1, then mapped to the blue ramp.
struct burst {
    double core_r;
    double ring_r;
    double ring_w;
    double brightness;
    int rays;
    double ray_len;
    int spark_count;
    double spark_r;
    uint32_t seed;
    double broken;  // 0 a whole ring; towards 1 it falls apart in pieces
};

canvas draw_burst(const burst& b) {
    canvas c(kBlu, kBlu);
    const double cx = kBlu / 2.0;
    const double cy = kBlu / 2.0;
    std::vector<double> v(kBlu * kBlu, 0.0);
    for (int y = 0; y < kBlu; ++y) {
        for (int x = 0; x < kBlu; ++x) {
            const double dx = x + 0.5 - cx;
            const double dy = y + 0.5 - cy;
            const double d = dmath::hypot(dx, dy);
            const double a = dmath::atan2(dy, dx);
            const double wobble = (noise(a * 6.0 + 20.0, d * 0.3, 1.0, b.seed) - 0.5) * 2.2;
            double val = 0.0;
            if (b.core_r > 0 && d < b.core_r + wobble) {
                const double k = d / b.core_r;
                val = std::max(val, std::min(1.0, 1.15 - 0.6 * k * k));
            }
            if (b.ring_w > 0) {
                const double t = 1.0 - std::fabs(d - b.ring_r - wobble * 0.6) / b.ring_w;
                const double gap = noise(a * 5.0 + 40.0, 0.5, 1.0, b.seed + 99);
                if (t > 0 && gap >= b.broken) val = std::max(val, 0.35 + 0.65 * t);
            }
            if (b.rays > 0) {
                const double spoke = dmath::cos(a * b.rays + b.seed);
                if (spoke > 0.9 && d < b.ray_len) val = std::max(val, 0.75 * (1.0 - d / b.ray_len) + 0.3);
            }
            v[static_cast<size_t>(y * kBlu + x)] = val * b.brightness;
        }
    }
    for (int y = 0; y < kBlu; ++y) {
        for (int x = 0; x < kBlu; ++x) {
            const double val = v[static_cast<size_t>(y * kBlu + x)];
            if (val > 0.2) c.set(x, y, blue_colour(val));
        }
    }
    // Sparks: single bright pixels with a dimmer tail towards the centre.
    for (int i = 0; i < b.spark_count; ++i) {
        const double a = (hash(i, 7, b.seed) % 3600) / 3600.0 * 6.2831853;
        const double r = b.spark_r * (0.75 + (hash(i, 9, b.seed) % 100) / 400.0);
        const int sx = static_cast<int>(cx + dmath::cos(a) * r);
        const int sy = static_cast<int>(cy + dmath::sin(a) * r);
        const int tx = static_cast<int>(cx + dmath::cos(a) * (r - 1.5));
        const int ty = static_cast<int>(cy + dmath::sin(a) * (r - 1.5));
        if (c.at(tx, ty) == 0) c.set(tx, ty, pal::sky_band + 9);
        c.set(sx, sy, pal::sky_band + 15);
        if (i % 3 == 0) {
            // Every third spark twinkles as a small cross.
            c.set(sx - 1, sy, pal::sky_band + 11);
            c.set(sx + 1, sy, pal::sky_band + 11);
            c.set(sx, sy - 1, pal::sky_band + 11);
            c.set(sx, sy + 1, pal::sky_band + 11);
        }
    }
    // A dark blue edge round everything solid, for a crisp silhouette.
    canvas out = c;
    for (int y = 0; y < kBlu; ++y) {
        for (int x = 0; x < kBlu; ++x) {
            if (c.at(x, y) != 0) continue;
            int solid = 0;
            solid += c.at(x - 1, y) != 0 ? 1 : 0;
            solid += c.at(x + 1, y) != 0 ? 1 : 0;
            solid += c.at(x, y - 1) != 0 ? 1 : 0;
            solid += c.at(x, y + 1) != 0 ? 1 : 0;
            if (solid >= 2) out.set(x, y, pal::sky_band + 1);
        }
    }
    return out;
}

std::vector<canvas> make_blue_explosion() {
    return {
        draw_burst({5, 0, 0, 1.0, 8, 10, 0, 0, 1, 0}),
        draw_burst({8.5, 9, 2.5, 1.0, 8, 16, 6, 13, 2, 0}),
        draw_burst({7, 12, 3.2, 0.95, 0, 0, 10, 16, 3, 0.15}),
        draw_burst({3.5, 14.5, 2.6, 0.85, 0, 0, 12, 17, 4, 0.3}),
        draw_burst({0, 16, 1.8, 0.72, 0, 0, 12, 17.5, 5, 0.45}),
        draw_burst({0, 0, 0, 0.6, 0, 0, 14, 17.5, 6, 0}),
    };
}

const art_registrar floor_explosion("exp.l", make_floor_explosion);
const art_registrar blue_explosion("blu_exp.l", make_blue_explosion);

}  // namespace
