/*
 * Draws indexed-colour shapes and textures into a canvas and fills runs of palette entries for
 * them to refer to. Most shading takes one path: paint walks a clipped rectangle and asks a
 * callback for each pixel, the callback works out a brightness, and dithered turns that into a
 * ramp entry using the threshold from bayer. Random placement comes from an rng seeded by the
 * caller and texture from hashed coordinates, so the same seed repeats the same result. sunburst
 * reads pixels already on the canvas, so it has to run after whatever it is meant to brighten.
 */
#include "screen_kit.h"

#include <algorithm>
#include <cmath>

#include "dmath.h"

namespace screen_kit {

uint8_t u8(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

namespace {

// t is not held to 0..1; beyond that range the colour extrapolates and u8 clamps each channel.
// From 20 to 110 at t = 0.5 gives 65.
rgb mix(rgb a, rgb b, double t) {
    auto ch = [t](uint8_t p, uint8_t q) { return u8(static_cast<int>(std::lround(p + (q - p) * t))); };
    return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b)};
}

}  // namespace

// --- palette -------------------------------------------------------------

void ramp(picture& p, int start, int n, rgb from, rgb to) {
    // Dividing by n - 1 makes both ends exact: n = 5 gives t = 0, 0.25, 0.5, 0.75, 1. A ramp of
    // one entry takes `from` and avoids 0 / 0.
    for (int i = 0; i < n; ++i) p.pal[start + i] = mix(from, to, n > 1 ? static_cast<double>(i) / (n - 1) : 0.0);
}

// Needs at least two stops, because each entry blends stop k with stop k + 1.
void bands(picture& p, int start, int n, std::initializer_list<rgb> stops) {
    const std::vector<rgb> s(stops);
    const int segs = static_cast<int>(s.size()) - 1;
    for (int i = 0; i < n; ++i) {
        const double t = n > 1 ? static_cast<double>(i) / (n - 1) * segs : 0.0;
        // The last entry has t equal to segs, which would start a segment past the end. With 3
        // stops and n = 5, t runs 0, 0.5, 1, 1.5, 2; the final k is held at 1, so t - k = 1 lands
        // exactly on the last stop.
        const int k = std::min(static_cast<int>(t), segs - 1);
        p.pal[start + i] = mix(s[static_cast<size_t>(k)], s[static_cast<size_t>(k + 1)], t - k);
    }
}

// --- dithering and gradients ---------------------------------------------

double bayer(int x, int y) {
    // The matrix holds 0 to 15 once each, so the thresholds run from 1/32 to 31/32. As 0 is not
    // among them, a value that falls exactly on a ramp entry is not dithered.
    static const int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return (m[y & 3][x & 3] + 0.5) / 16.0;
}

uint8_t dithered(double v, int x, int y, int base, int n) {
    // With v = 0.5 and n = 4 this gives 1.5: i is 1, and the half of the pixels whose threshold is
    // below 0.5 move up to entry 2.
    v = std::clamp(v, 0.0, 1.0) * (n - 1);
    int i = static_cast<int>(v);
    if (v - i > bayer(x, y)) ++i;
    return u8(base + std::min(i, n - 1));
}

// The right and bottom bounds are exclusive. Clipping comes before the callback runs, so a
// callback may read the canvas at the coordinates it is given.
void paint(canvas& c, int x0, int y0, int x1, int y1, const std::function<int(int, int)>& colour_at) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, c.width());
    y1 = std::min(y1, c.height());
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const int v = colour_at(x, y);
            if (v >= 0) c.set(x, y, u8(v));
        }
    }
}

// Casts a ray to the right and flips `in` at each edge it crosses; an odd count means inside. j
// trails i by one and starts at the last point, which closes the outline. With no points the loop
// does not run.
bool inside_polygon(const std::vector<pt>& pts, double x, double y) {
    bool in = false;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        const pt& a = pts[i];
        const pt& b = pts[j];
        // Comparing both ends with the same strict test counts a shared vertex once and skips
        // horizontal edges, so the division by b.y - a.y cannot be by zero.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

void polygon(canvas& c, const std::vector<pt>& pts, uint8_t colour) {
    if (pts.size() < 3) return;
    double minx = pts[0].x, maxx = pts[0].x, miny = pts[0].y, maxy = pts[0].y;
    for (const pt& p : pts) {
        minx = std::min(minx, p.x);
        maxx = std::max(maxx, p.x);
        miny = std::min(miny, p.y);
        maxy = std::max(maxy, p.y);
    }
    for (int y = static_cast<int>(std::floor(miny)); y <= static_cast<int>(std::ceil(maxy)); ++y) {
        for (int x = static_cast<int>(std::floor(minx)); x <= static_cast<int>(std::ceil(maxx)); ++x) {
            if (inside_polygon(pts, x + 0.5, y + 0.5)) c.set(x, y, colour);
        }
    }
}

void thick_line(canvas& c, double x0, double y0, double x1, double y1, double width, uint8_t colour) {
    const double len = dmath::hypot(x1 - x0, y1 - y0);
    // Two discs per pixel of length leave no gaps: a line of 10 pixels gets 21 discs half a pixel
    // apart. The minimum of 1 keeps t defined for a line of no length.
    const int steps = std::max(1, static_cast<int>(len * 2));
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        c.disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width / 2, width / 2, colour);
    }
}

// --- panels --------------------------------------------------------------

void bevel_box(canvas& c, int x0, int y0, int x1, int y1, const bevel_colours& edges, int face) {
    // The shorter list repeats its last colour for the remaining inner rings. Both lists need at
    // least one entry, since size() - 1 is used as an index limit.
    const int depth = static_cast<int>(std::max(edges.light.size(), edges.dark.size()));
    for (int i = 0; i < depth; ++i) {
        const uint8_t lt = edges.light[std::min(static_cast<size_t>(i), edges.light.size() - 1)];
        const uint8_t dk = edges.dark[std::min(static_cast<size_t>(i), edges.dark.size() - 1)];
        const int a = x0 + i, b = y0 + i, e = x1 - i, f = y1 - i;
        // Once the rings have used up the box there is no room for a face either, so the whole
        // call ends.
        if (e - a < 1 || f - b < 1) return;
        c.fill(a, b, e, b + 1, lt);      // top
        c.fill(a, b, a + 1, f, lt);      // left
        // Starting one pixel in from the left, and the right side one pixel down from the top,
        // leaves the bottom-left and top-right corners in the light colour.
        c.fill(a + 1, f - 1, e, f, dk);  // bottom
        c.fill(e - 1, b + 1, e, f, dk);  // right
    }
    if (face >= 0) c.fill(x0 + depth, y0 + depth, x1 - depth, y1 - depth, u8(face));
}

void rivet(canvas& c, int cx, int cy, uint8_t light, uint8_t mid, uint8_t dark) {
    // The dark disc goes first, larger and shifted half a pixel down and right, so what the mid
    // disc leaves uncovered reads as shade.
    c.disc(cx + 0.5, cy + 0.5, 2.0, 2.0, dark);
    c.disc(cx, cy, 1.6, 1.6, mid);
    c.set(cx - 1, cy - 1, light);
}

// --- noise and sky -------------------------------------------------------

namespace {

// Hashes a grid point to a fixed value from 0 to 1 inclusive. The arithmetic is unsigned, so
// overflow wraps and negative coordinates are well defined.
double lattice(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xffff) / 65535.0;
}

// The slope is zero at 0 and 1, so neighbouring noise cells meet without a crease.
double smooth(double t) { return t * t * (3 - 2 * t); }

}  // namespace

double noise(double x, double y, double size, uint32_t seed) {
    x /= size;
    y /= size;
    // floor, not truncation, keeps cells even across zero: -0.5 belongs to cell -1 with fraction
    // 0.5.
    const int ix = static_cast<int>(std::floor(x));
    const int iy = static_cast<int>(std::floor(y));
    const double fx = smooth(x - ix), fy = smooth(y - iy);
    const double a = lattice(ix, iy, seed), b = lattice(ix + 1, iy, seed);
    const double cc = lattice(ix, iy + 1, seed), d = lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * fx) * (1 - fy) + (cc + (d - cc) * fx) * fy;
}

void starfield(canvas& c, int x0, int y0, int x1, int y1, int count, uint32_t seed, const std::vector<uint8_t>& shades,
               const std::function<bool(int, int)>& sky) {
    rng r(seed);
    const int last = static_cast<int>(shades.size()) - 1;
    for (int i = 0; i < count; ++i) {
        // The minimum of 1 keeps an empty range from becoming a modulo by zero in below.
        const int x = x0 + r.below(std::max(1, x1 - x0));
        const int y = y0 + r.below(std::max(1, y1 - y0));
        // Drawn before the sky test, so a rejected star still uses three numbers. A dim star that
        // is placed uses a fourth, so changing `sky` can move later stars.
        const int kind = r.below(100);
        if (!sky(x, y)) continue;
        if (kind < 4) {
            // A bright star with a small cross of light.
            c.set(x, y, shades[0]);
            // Capping the index at `last` lets a short list of shades work; it needs at least one
            // entry.
            const uint8_t arm = shades[static_cast<size_t>(std::min(last, 1))];
            const uint8_t tip = shades[static_cast<size_t>(std::min(last, 3))];
            for (int k = 1; k <= 2; ++k) {
                const uint8_t col = k == 1 ? arm : tip;
                // Each pixel of the cross is tested by itself, so the arms stop where the sky
                // does.
                if (sky(x + k, y)) c.set(x + k, y, col);
                if (sky(x - k, y)) c.set(x - k, y, col);
                if (sky(x, y + k)) c.set(x, y + k, col);
                if (sky(x, y - k)) c.set(x, y - k, col);
            }
        } else if (kind < 20) {
            c.set(x, y, shades[static_cast<size_t>(std::min(last, 1))]);
        } else {
            c.set(x, y, shades[static_cast<size_t>(std::max(0, last - r.below(2)))]);
        }
    }
}

void bramble_hedge(canvas& c, int top, int base, int n, uint32_t seed) {
    // Noise lies in 0..1, so the ridge stays between top - 6 and top + 10, which is why painting
    // can start at top - 8.
    auto ridge = [&](double x) { return top + 10 - 10 * noise(x, 0, 22, seed) - 6 * noise(x, 0, 7, seed + 1); };
    paint(c, 0, top - 8, c.width(), c.height(), [&](int x, int y) {
        const double t = ridge(x);
        if (y < t) return -1;
        const double grain = noise(x, y, 5, seed + 2);
        // Brightness falls from the ridge to nothing over 7 rows. At 3.5 rows down with grain 0.5
        // it is 0.4 + 0.125 = 0.525.
        const double lit = std::clamp(1.0 - (y - t) / 7.0, 0.0, 1.0) * 0.8 + grain * 0.25;
        return static_cast<int>(dithered(lit, x, y, base, n));
    });
    rng r(seed + 3);
    for (int i = 0; i < c.width() / 12; ++i) {
        // Arching shoots over the top, thorns along them.
        const double x0 = r.below(c.width() + 10) - 5, len = 14 + r.below(20), rise = 6 + r.below(10);
        const double dir = r.below(2) ? 1 : -1;
        for (int k = 0; k <= 40; ++k) {
            const double t = k / 40.0;
            const double sx = x0 + dir * len * t;
            // The shoot follows the ridge, rises by `rise` in mid-course and sags 4 pixels by its
            // tip. At t = 0.5 with rise 10 it is 1 - 10 + 2, seven rows above the ridge.
            const double sy = ridge(sx) + 1 - rise * 4 * t * (1 - t) + 4 * t;
            c.set(static_cast<int>(sx), static_cast<int>(sy), static_cast<uint8_t>(base + 1));
            // True at k = 4, 13, 22, 31 and 40, so each shoot has five thorns leaning the way it
            // grows.
            if (k % 9 == 4) {
                c.set(static_cast<int>(sx + dir), static_cast<int>(sy - 1), static_cast<uint8_t>(base + 1));
                c.set(static_cast<int>(sx + 2 * dir), static_cast<int>(sy - 2), static_cast<uint8_t>(base));
            }
        }
    }
    // Ripe berries here and there in the tangle.
    for (int i = 0; i < c.width() / 9; ++i) {
        const int bx = r.below(c.width());
        const int by = static_cast<int>(ridge(bx)) + 3 + r.below(12);
        if (by >= c.height() - 1) continue;
        c.set(bx, by, pal::berry + 10);
        c.set(bx + 1, by, pal::berry + 9);
        c.set(bx, by + 1, pal::berry + 11);
        c.set(bx + 1, by + 1, pal::berry + 10);
        c.set(bx, by, pal::berry + 6);
    }
}

void chrome(picture& p, int start, int n, double horizon) {
    // At least one entry goes to the sky; if it is just one, t is 1 and it takes the near-white
    // horizon colour. With n = 16 and horizon 0.5, entries 0 to 7 are sky and 8 to 15 earth.
    const int sky = std::max(1, static_cast<int>(std::lround(n * horizon)));
    for (int i = 0; i < n; ++i) {
        rgb col{};
        if (i < sky) {
            const double t = sky > 1 ? static_cast<double>(i) / (sky - 1) : 1.0;
            col = t < 0.7 ? mix({20, 40, 140}, {110, 190, 255}, t / 0.7)
                          : mix({110, 190, 255}, {250, 252, 255}, (t - 0.7) / 0.3);
        } else {
            const double t = n - sky > 1 ? static_cast<double>(i - sky) / (n - sky - 1) : 0.0;
            col = t < 0.55 ? mix({90, 30, 30}, {230, 120, 40}, t / 0.55)
                           : mix({230, 120, 40}, {255, 236, 150}, (t - 0.55) / 0.45);
        }
        p.pal[start + i] = col;
    }
}

void sunburst(canvas& c, double cx, double cy, int rays, double reach, int base, int n, int lift) {
    paint(c, 0, 0, c.width(), c.height(), [&](int x, int y) {
        const int v = c.at(x, y);
        // Pixels outside the ramp are left alone, so shapes drawn in other colours stand in front
        // of the rays.
        if (v < base || v >= base + n) return -1;
        const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
        // The angle measured in rays. A whole number of rays makes the pattern join up where atan2
        // jumps from pi to -pi.
        const double a = dmath::atan2(dy, dx) / (2 * 3.14159265) * rays;
        const double in_ray = 0.5 + 0.5 * dmath::cos((a - std::floor(a)) * 2 * 3.14159265);
        const double fade = std::max(0.0, 1.0 - dmath::hypot(dx, dy) / reach);
        // Cubing narrows the rays: with lift 4 and fade 0.5 a ray's centre gains 2 steps, while a
        // quarter period away in_ray is 0.5 and the gain is 0.25, one step on a quarter of the
        // pixels.
        const double amount = lift * dmath::pow(in_ray, 3.0) * fade;
        int step = static_cast<int>(amount);
        if (amount - step > bayer(x, y)) ++step;
        return std::min(v + step, base + n - 1);
    });
}

// --- glossy balls --------------------------------------------------------

void ball(canvas& c, double cx, double cy, double r, int base, int n, uint8_t glint) {
    // Very nearly a unit vector, so its dot product with the normal can serve directly as the
    // cosine of the angle.
    const double lx = -0.48, ly = -0.62, lz = 0.62;
    const int x0 = static_cast<int>(cx - r) - 1, x1 = static_cast<int>(cx + r) + 2;
    const int y0 = static_cast<int>(cy - r) - 1, y1 = static_cast<int>(cy + r) + 2;
    paint(c, x0, y0, x1, y1, [&](int x, int y) {
        const double nx = (x + 0.5 - cx) / r, ny = (y + 0.5 - cy) / r;
        const double q = nx * nx + ny * ny;
        // Also keeps the square root below from a negative argument.
        if (q > 1.0) return -1;
        const double nz = std::sqrt(1.0 - q);
        const double diffuse = std::max(0.0, nx * lx + ny * ly + nz * lz);
        // Light bounced up from below catches the lower rim.
        const double rim = dmath::pow(1.0 - nz, 2.0) * std::max(0.0, ny) * 0.55;
        const double lit = std::clamp(0.08 + 0.92 * diffuse + rim, 0.0, 1.0);
        // Specular: reflect the view ray (0, 0, 1) about the normal.
        const double rz = 2 * nz * nz - 1, rx = 2 * nz * nx, ry = 2 * nz * ny;
        const double specular = dmath::pow(std::max(0.0, rx * lx + ry * ly + rz * lz), 24.0);
        if (r >= 3 && specular > 0.55) return static_cast<int>(glint);
        // The ramp runs light to dark, so brightness is inverted to get the entry.
        return static_cast<int>(dithered(1.0 - lit - specular * 0.8, x, y, base, n));
    });
}

void trail(canvas& c, double x0, double y0, double x1, double y1, double rise, int dots, uint8_t colour) {
    // A parabola through both ends, its top `rise` above the start.
    for (int i = 1; i < dots; ++i) {
        const double t = static_cast<double>(i) / dots;
        const double x = x0 + (x1 - x0) * t;
        const double y = y0 + (y1 - y0) * t - 4 * rise * t * (1 - t);
        // Grows from 0.5 towards 1.7. With 10 dots, i = 1 to 4 are below 1.0 and every other one
        // is a single pixel; from i = 5 on they are discs.
        const double size = 0.5 + 1.2 * t;
        if (size < 1.0) {
            if (i % 2 == 0) c.set(static_cast<int>(x), static_cast<int>(y), colour);
        } else {
            c.disc(x, y, size * 0.6, size * 0.6, colour);
        }
    }
}

}  // namespace screen_kit
