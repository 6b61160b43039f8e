// The painter's kit for the room backdrops: a fixed dice, palette ramps,
// ordered dithering, value noise and a few fills. Everything here is
// deterministic, so the archive comes out the same on every build.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "art.h"

namespace room_kit {

// The rooms' rows: the floor is row 155, everything below is the frame's.
constexpr int kFloor = 155;

// A small xorshift generator; std:: distributions differ between libraries.
class dice {
public:
    explicit dice(uint32_t seed) : s_(seed ? seed : 0x9E3779B9u) {}
    uint32_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<uint32_t>(n)); }
    int range(int lo, int hi) { return lo + below(hi - lo + 1); }
    double unit() { return static_cast<double>(next() >> 8) / 16777216.0; }
    bool one_in(int n) { return below(n) == 0; }

private:
    uint32_t s_;
};

// Palette entries of the picture's own range.
rgb mix(rgb a, rgb b, double t);
void ramp(picture& p, int first, int n, rgb from, rgb to);
// n entries through the stops, evenly spaced.
void stops(picture& p, int first, int n, std::initializer_list<rgb> s);

// Ordered dithering: the 4x4 Bayer threshold at (x, y), in [0, 1).
double bayer(int x, int y);
// A position v along the ramp first..first+n-1 (fractions dithered).
uint8_t dither(int first, int n, double v, int x, int y);

// Smooth value noise in [0, 1] and its fractal sum (also [0, 1]).
double noise1(double x, uint32_t seed);
double fbm1(double x, uint32_t seed, int octaves);
double noise2(double x, double y, uint32_t seed);
double fbm2(double x, double y, uint32_t seed, int octaves);

struct pt {
    double x, y;
};

using shader = std::function<uint8_t(int x, int y)>;

// Filled polygon (even-odd, pixel centres) with one colour or a shader.
void polygon(canvas& c, const std::vector<pt>& pts, uint8_t colour);
void polygon(canvas& c, const std::vector<pt>& pts, const shader& s);
// Every pixel of [x0, x1) x [y0, y1) from a shader; a 0 result leaves the pixel.
void fill(canvas& c, int x0, int y0, int x1, int y1, const shader& s);
// A rows-only dithered gradient: v0 at y0 to v1 at y1 - 1 along the ramp.
void gradient(canvas& c, int x0, int y0, int x1, int y1, int first, int n, double v0, double v1);
// A land profile: for every column the ground starts at top(x) and runs
// down to `bottom`; the shader gets the depth below the top as well.
void profile(canvas& c, int x0, int x1, int bottom, const std::function<double(int)>& top,
             const std::function<uint8_t(int x, int y, double depth)>& s);
// A raised panel: light top-left edge, dark bottom-right edge, face inside.
void bevel(canvas& c, int x0, int y0, int x1, int y1, uint8_t light, uint8_t face, uint8_t dark);
// A thick line (a disc stamped along it).
void thick_line(canvas& c, double x0, double y0, double x1, double y1, double r, uint8_t colour);

// Readies a finished room for the archive: clears the rows under the floor
// (the frame covers them) and packs the picture's own entries so that the
// most scattered colours sit below 192, where a lone PCX pixel costs one
// byte instead of two; dithered rooms would not fit in an element otherwise.
// The cycling entries [cycle_first, cycle_first + cycle_count) stay put.
void finish(picture& p, int cycle_first = 0, int cycle_count = 0);

}  // namespace room_kit
