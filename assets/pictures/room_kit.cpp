/*
 * Paints palette-indexed room backdrops from procedural shading and then renumbers their colours
 * for compact storage. Shaders return a palette index per pixel, usually by passing a fractional
 * ramp position to dither, and fill, polygon and profile clip the area and write the non-zero
 * results. Noise comes from hashing integer lattice points, so it depends on coordinates and seed
 * alone and holds no state between calls. A room sets its ramps, paints, and calls finish last,
 * because after that the indices it painted with may mean other colours.
 */
#include "room_kit.h"

#include <algorithm>
#include <cmath>

#include "dmath.h"

namespace room_kit {

namespace {

uint8_t clamp_byte(double v) {
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// The casts to unsigned make negative coordinates wrap in a defined way, and the rotation between
// the two inputs keeps (a, b) and (b, a) from mixing alike.
uint32_t hash(int32_t a, int32_t b, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B1u;
    h ^= static_cast<uint32_t>(a) * 0x85EBCA77u;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<uint32_t>(b) * 0xC2B2AE3Du;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// Keeps the top 24 bits and divides by 2^24 - 1, so both 0 and 1 can be reached.
double lattice(int32_t a, int32_t b, uint32_t seed) {
    return static_cast<double>(hash(a, b, seed) >> 8) / 16777215.0;
}

// The slope is zero at both ends, which hides creases where noise cells meet.
double smooth(double t) { return t * t * (3.0 - 2.0 * t); }

}  // namespace

rgb mix(rgb a, rgb b, double t) {
    return {clamp_byte(a.r + (b.r - a.r) * t), clamp_byte(a.g + (b.g - a.g) * t),
            clamp_byte(a.b + (b.b - a.b) * t)};
}

void ramp(picture& p, int first, int n, rgb from, rgb to) {
    for (int i = 0; i < n; ++i) p.pal[first + i] = mix(from, to, n > 1 ? static_cast<double>(i) / (n - 1) : 0.0);
}

// Needs at least two stops. With 8 entries over 5 stops, entry 3 lies at t = 3 * 4 / 7 = 1.71, so
// it is 71% of the way from stop 1 to stop 2.
void stops(picture& p, int first, int n, std::initializer_list<rgb> s) {
    const std::vector<rgb> v(s);
    const int segs = static_cast<int>(v.size()) - 1;
    for (int i = 0; i < n; ++i) {
        const double t = n > 1 ? static_cast<double>(i) * segs / (n - 1) : 0.0;
        // The last entry has t == segs; capping k makes it the end of the final segment instead of
        // reading past the stops.
        const int k = std::min(static_cast<int>(t), segs - 1);
        p.pal[first + i] = mix(v[static_cast<size_t>(k)], v[static_cast<size_t>(k + 1)], t - k);
    }
}

double bayer(int x, int y) {
    static const int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return (m[y & 3][x & 3] + 0.5) / 16.0;
}

// For v = 2.3, the 5 of 16 thresholds below 0.3 step up to first + 3 and the other 11 stay at
// first + 2.
uint8_t dither(int first, int n, double v, int x, int y) {
    v = std::clamp(v, 0.0, static_cast<double>(n - 1));
    int i = static_cast<int>(v);
    if (v - i > bayer(x, y)) ++i;
    return static_cast<uint8_t>(first + std::min(i, n - 1));
}

double noise1(double x, uint32_t seed) {
    // Floor, not truncation, keeps the fraction in [0, 1) for negative x too.
    const double f = std::floor(x);
    const auto i = static_cast<int32_t>(f);
    const double t = smooth(x - f);
    return lattice(i, 0, seed) * (1.0 - t) + lattice(i + 1, 0, seed) * t;
}

// Dividing by the summed weights keeps the result in [0, 1]; octaves must be at least 1, or this
// is 0 / 0.
double fbm1(double x, uint32_t seed, int octaves) {
    double sum = 0.0, amp = 1.0, total = 0.0;
    for (int o = 0; o < octaves; ++o) {
        sum += noise1(x, seed + static_cast<uint32_t>(o) * 101u) * amp;
        total += amp;
        x *= 2.0;
        amp *= 0.5;
    }
    return sum / total;
}

double noise2(double x, double y, uint32_t seed) {
    const double fx = std::floor(x), fy = std::floor(y);
    const auto ix = static_cast<int32_t>(fx);
    const auto iy = static_cast<int32_t>(fy);
    const double tx = smooth(x - fx), ty = smooth(y - fy);
    const double a = lattice(ix, iy, seed), b = lattice(ix + 1, iy, seed);
    const double c = lattice(ix, iy + 1, seed), d = lattice(ix + 1, iy + 1, seed);
    return (a * (1.0 - tx) + b * tx) * (1.0 - ty) + (c * (1.0 - tx) + d * tx) * ty;
}

double fbm2(double x, double y, uint32_t seed, int octaves) {
    double sum = 0.0, amp = 1.0, total = 0.0;
    for (int o = 0; o < octaves; ++o) {
        sum += noise2(x, y, seed + static_cast<uint32_t>(o) * 101u) * amp;
        total += amp;
        x *= 2.0;
        y *= 2.0;
        amp *= 0.5;
    }
    return sum / total;
}

// Colour 0 draws nothing here, since the shader version treats 0 as "leave the pixel".
void polygon(canvas& c, const std::vector<pt>& pts, uint8_t colour) {
    polygon(c, pts, [colour](int, int) { return colour; });
}

void polygon(canvas& c, const std::vector<pt>& pts, const shader& s) {
    if (pts.size() < 3) return;
    double ymin = pts[0].y, ymax = pts[0].y;
    for (const pt& p : pts) {
        ymin = std::min(ymin, p.y);
        ymax = std::max(ymax, p.y);
    }
    const int y0 = std::max(0, static_cast<int>(std::floor(ymin)));
    const int y1 = std::min(c.height() - 1, static_cast<int>(std::ceil(ymax)));
    std::vector<double> xs;
    for (int y = y0; y <= y1; ++y) {
        const double cy = y + 0.5;
        xs.clear();
        for (size_t i = 0; i < pts.size(); ++i) {
            const pt& a = pts[i];
            const pt& b = pts[(i + 1) % pts.size()];
            // Half-open in y, so a vertex exactly on the scanline is not counted twice, and
            // horizontal edges drop out before the division below.
            if ((a.y <= cy && b.y > cy) || (b.y <= cy && a.y > cy)) {
                xs.push_back(a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y));
            }
        }
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i + 1 < xs.size(); i += 2) {
            // Crossings at 10.2 and 14.5 fill pixels 10 to 13: a centre on the left crossing is
            // in, one on the right is out, so shapes sharing an edge neither overlap nor leave a
            // gap.
            const int xa = std::max(0, static_cast<int>(std::ceil(xs[i] - 0.5)));
            const int xb = std::min(c.width() - 1, static_cast<int>(std::ceil(xs[i + 1] - 0.5)) - 1);
            for (int x = xa; x <= xb; ++x) {
                const uint8_t v = s(x, y);
                if (v != 0) c.set(x, y, v);
            }
        }
    }
}

void fill(canvas& c, int x0, int y0, int x1, int y1, const shader& s) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, c.width());
    y1 = std::min(y1, c.height());
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // The shader runs before its own pixel is written, so it can read what lies underneath
            // and tint only that.
            const uint8_t v = s(x, y);
            if (v != 0) c.set(x, y, v);
        }
    }
}

void gradient(canvas& c, int x0, int y0, int x1, int y1, int first, int n, double v0, double v1) {
    // Measured from the unclipped y0, so a gradient starting above the canvas keeps its slope; the
    // minimum of 1 covers a single row.
    const double span = std::max(1, y1 - 1 - y0);
    fill(c, x0, y0, x1, y1, [&](int x, int y) { return dither(first, n, v0 + (v1 - v0) * (y - y0) / span, x, y); });
}

void profile(canvas& c, int x0, int x1, int bottom, const std::function<double(int)>& top,
             const std::function<uint8_t(int x, int y, double depth)>& s) {
    for (int x = std::max(x0, 0); x < std::min(x1, c.width()); ++x) {
        const double t = top(x);
        // Starts at the first pixel centre at or below the top, so the depth passed on is not
        // negative.
        for (int y = std::max(0, static_cast<int>(std::ceil(t - 0.5))); y < std::min(bottom, c.height()); ++y) {
            const uint8_t v = s(x, y, y + 0.5 - t);
            if (v != 0) c.set(x, y, v);
        }
    }
}

void bevel(canvas& c, int x0, int y0, int x1, int y1, uint8_t light, uint8_t face, uint8_t dark) {
    c.fill(x0, y0, x1, y1, face);
    c.fill(x0, y0, x1, y0 + 1, light);
    c.fill(x0, y0, x0 + 1, y1, light);
    // The dark edges start one pixel in, leaving the top-right and bottom-left corners light.
    c.fill(x0 + 1, y1 - 1, x1, y1, dark);
    c.fill(x1 - 1, y0 + 1, x1, y1, dark);
}

void thick_line(canvas& c, double x0, double y0, double x1, double y1, double r, uint8_t colour) {
    const double len = dmath::hypot(x1 - x0, y1 - y0);
    const int steps = std::max(1, static_cast<int>(len * 2.0));
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        c.disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, r, r, colour);
    }
}

void finish(picture& p, int cycle_first, int cycle_count) {
    canvas& c = p.img;
    // Must precede the count, or hidden pixels would sway the ranking.
    c.fill(0, kFloor, c.width(), c.height(), pal::black);
    auto cycling = [&](int i) { return i >= cycle_first && i < cycle_first + cycle_count; };
    // Lone pixels per entry: the ones a low index saves a byte on.
    long lone[256] = {};
    for (int y = 0; y < c.height(); ++y) {
        for (int x = 0; x < c.width(); ++x) {
            const uint8_t v = c.at(x, y);
            // Only horizontal neighbours matter, as PCX runs go along a row.
            const bool left = x > 0 && c.at(x - 1, y) == v;
            const bool right = x + 1 < c.width() && c.at(x + 1, y) == v;
            if (!left && !right) ++lone[v];
        }
    }
    std::vector<int> movable, low_slots, high_slots;
    for (int i = 160; i < 256; ++i) {
        if (cycling(i)) continue;
        movable.push_back(i);
        (i < 192 ? low_slots : high_slots).push_back(i);
    }
    // Stable, so ties keep index order and the output stays reproducible.
    std::stable_sort(movable.begin(), movable.end(), [&](int a, int b) { return lone[a] > lone[b]; });
    std::vector<int> slots = low_slots;
    slots.insert(slots.end(), high_slots.begin(), high_slots.end());
    uint8_t to[256];
    for (int i = 0; i < 256; ++i) to[i] = static_cast<uint8_t>(i);
    rgb moved[256];
    for (int i = 0; i < 256; ++i) moved[i] = p.pal[i];
    // Slots and movable hold the same indices in different orders, so this is a permutation and no
    // two colours merge. If entry 200 has the most lone pixels and 160 is free, 200 becomes 160.
    // The new palette is built in a copy because writing in place would overwrite colours still to
    // be moved.
    for (size_t k = 0; k < movable.size(); ++k) {
        to[movable[k]] = static_cast<uint8_t>(slots[k]);
        moved[slots[k]] = p.pal[movable[k]];
    }
    for (int i = 0; i < 256; ++i) p.pal[i] = moved[i];
    for (int y = 0; y < c.height(); ++y) {
        for (int x = 0; x < c.width(); ++x) c.set(x, y, to[c.at(x, y)]);
    }
}

}  // namespace room_kit
