// The bouncing balls: ten sets, four sizes each (32, 24, 14 and 8 pixels
// across). Balls never animate (the game freezes their cel), so each loop is
// one cel. Every ball is a lit sphere: light from the upper left, a hot spot
// there, the colour falling off to a dark rim at the lower right, and a dark
// outline in the set's own hue so it reads on any room. Most sets carry a
// pattern on the sphere (band, dots, seams, segments, speckles, grain); one
// is glass.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "art.h"
#include "dmath.h"

namespace {

// Tones light to dark: specular, highlight, four body tones, rim.
using tones = std::array<uint8_t, 7>;

enum class look { plain, band, dots, seams, segments, speckled, glass, grain };

struct ball_style {
    tones body;
    tones second;  // the pattern's colours, where the pattern has any
    uint8_t outline;
    uint8_t mark;  // seams, speckles
    look kind;
};

struct vec {
    double x, y, z;
};

double dot(vec a, vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

vec unit(vec v) {
    const double l = std::sqrt(dot(v, v));
    return {v.x / l, v.y / l, v.z / l};
}

const vec kLight = unit({-0.5, -0.62, 0.6});
const vec kHalf = unit({kLight.x, kLight.y, kLight.z + 1.0});

// A small repeatable hash, so speckles land in the same place every build.
uint32_t hash(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

constexpr int kLarge = 32;
constexpr int kMedium = 24;
constexpr int kSmall = 14;
constexpr int kTiny = 8;

// What a point of the sphere shows besides its shading: the second colours,
// a seam, or a grain line. p is the surface normal in view space.
struct surface {
    bool second = false;
    bool seam = false;
    bool grain = false;
};

// Turns a view-space point into the ball's own frame, so patterns wrap
// round the sphere at an angle instead of lying flat across it.
struct frame3 {
    vec u, v, w;  // w is the pattern's pole
    vec apply(vec p) const { return {dot(p, u), dot(p, v), dot(p, w)}; }
};

frame3 frame_for(vec pole) {
    const vec w = unit(pole);
    const vec u = unit({w.y, -w.x, 0.0});
    const vec v{w.y * u.z - w.z * u.y, w.z * u.x - w.x * u.z, w.x * u.y - w.y * u.x};
    return {u, v, w};
}

surface pattern(look kind, vec p, int diameter) {
    surface s;
    const bool big = diameter >= 20;
    switch (kind) {
        case look::band: {
            // A billiard ball's stripe, running down to the right.
            const vec pole = unit({0.5, -0.78, 0.38});
            s.second = std::fabs(dot(p, pole)) < (big ? 0.3 : 0.34);
            break;
        }
        case look::dots: {
            static const vec spots[] = {unit({-0.3, -0.45, 0.84}), unit({0.55, 0.12, 0.83}), unit({-0.72, 0.5, 0.48}),
                                        unit({0.12, 0.85, 0.52}), unit({0.55, -0.72, 0.42}), unit({-0.92, -0.3, 0.25}),
                                        unit({0.95, 0.1, 0.3})};
            const double size = big ? 0.945 : 0.93;
            for (const vec& d : spots) {
                if (dot(p, d) > size) s.second = true;
            }
            break;
        }
        case look::seams: {
            // A basketball: a meridian, the equator and a curved seam each
            // side of the meridian.
            const frame3 f = frame_for({0.28, -0.42, 0.86});
            const vec q = f.apply(p);
            const double w = big ? 0.075 : 0.085;
            if (std::fabs(q.x) < w || std::fabs(q.y) < w) s.seam = true;
            if (big && std::fabs(std::fabs(q.x) - 0.72) < w * 0.9) s.seam = true;
            break;
        }
        case look::segments: {
            // A beach ball: six segments round a pole that faces us up left,
            // and a light cap on the pole.
            const frame3 f = frame_for({-0.38, -0.5, 0.78});
            const vec q = f.apply(p);
            const double angle = dmath::atan2(q.y, q.x) + 3.14159265358979;
            const int seg = static_cast<int>(angle / (3.14159265358979 / 3.0));
            s.second = (seg % 2) == 1;
            if (q.z > (big ? 0.94 : 0.9)) s.seam = true;
            break;
        }
        case look::grain: {
            // Growth rings of a turned wooden ball, wavering a little.
            const frame3 f = frame_for({0.3, -0.88, 0.36});
            const vec q = f.apply(p);
            const double r = q.z * (big ? 3.2 : 2.2) + 0.12 * dmath::sin(q.x * 7.0);
            const double frac = r - std::floor(r);
            s.grain = frac < (big ? 0.16 : 0.2);
            break;
        }
        default:
            break;
    }
    return s;
}

// Tone index 0..6 (specular, highlight, four body tones, rim) of a point of
// a sphere of the given diameter, for the plain shading.
int shade(vec n, int diameter) {
    const double diffuse = std::max(0.0, dot(n, kLight));
    const double specular = dmath::pow(std::max(0.0, dot(n, kHalf)), diameter >= 20 ? 48.0 : 24.0);
    const double v = 0.08 + 0.92 * diffuse;
    if (specular > 0.55) return 0;
    if (specular > 0.24) return 1;
    if (v > 0.84) return 2;
    if (v > 0.66) return 3;
    if (v > 0.46) return 4;
    if (v > 0.26) return 5;
    return 6;
}

// Glass turns the shading round: the rim is dark where the sphere bends
// away, the upper half mirrors the dark room above it, and light gathers
// in the lower half and in a bright caustic down right.
int shade_glass(vec n, int diameter) {
    const double specular = dmath::pow(std::max(0.0, dot(n, kHalf)), diameter >= 20 ? 60.0 : 30.0);
    if (specular > 0.45) return 0;
    if (specular > 0.2) return 1;
    const double rim = 1.0 - n.z;
    const double caustic = dot(n, unit({0.42, 0.5, 0.76}));
    const bool lit_side = dot(n, kLight) > 0.0;
    if (rim > 0.72) return lit_side ? 4 : 6;
    if (caustic > 0.97) return 0;
    if (caustic > 0.9) return 1;
    if (rim > 0.5) return lit_side ? 3 : 5;
    // -1 at the top, +1 at the bottom; the horizon bends with the sphere.
    const double down = n.y - 0.3 * n.x * n.x;
    if (down < -0.35) return 4;
    if (down < 0.0) return 3;
    if (down < 0.35) return 2;
    return 1;
}

canvas draw_ball(const ball_style& st, int diameter) {
    canvas c(diameter, diameter);
    const double centre = diameter / 2.0;
    const double radius = centre - 0.1;
    auto inside = [&](int x, int y) {
        const double dx = x + 0.5 - centre;
        const double dy = y + 0.5 - centre;
        return dx * dx + dy * dy <= radius * radius;
    };
    // Shading uses the sphere inside the outline ring.
    const double shade_r = centre - 0.6;
    for (int y = 0; y < diameter; ++y) {
        for (int x = 0; x < diameter; ++x) {
            if (!inside(x, y)) continue;
            const bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            if (edge) {
                c.set(x, y, st.outline);
                continue;
            }
            double nx = (x + 0.5 - centre) / shade_r;
            double ny = (y + 0.5 - centre) / shade_r;
            double nn = nx * nx + ny * ny;
            if (nn > 1.0) {
                nx /= std::sqrt(nn);
                ny /= std::sqrt(nn);
                nn = 1.0;
            }
            const vec n{nx, ny, std::sqrt(1.0 - nn)};
            int tone = st.kind == look::glass ? shade_glass(n, diameter) : shade(n, diameter);
            const surface surf = pattern(st.kind, n, diameter);
            if (st.kind == look::speckled && tone >= 2) {
                // Pits a shade or two darker, flecks a shade lighter.
                const uint32_t h = hash(x, y, static_cast<uint32_t>(diameter)) % 100;
                if (h < 12) tone = std::min(6, tone + 2);
                else if (h < 17 && tone > 2) tone -= 1;
            }
            if (surf.grain && tone >= 2) tone = std::min(6, tone + 1);
            const tones& t = surf.second ? st.second : st.body;
            c.set(x, y, surf.seam && tone >= 2 ? st.mark : t[static_cast<size_t>(tone)]);
        }
    }
    return c;
}

// The tiny balls are too small for the sphere maths to place a highlight
// well: a hand-set map of tones (O outline, digits as the tone index) and,
// per pattern, which pixels take the second colours (s) or a seam (m).
const char* const kTinyTones[8] = {
    "..OOOO..",
    ".O1223O.",
    "O101234O",
    "O212345O",
    "O223445O",
    "O334456O",
    ".O4556O.",
    "..OOOO..",
};

// Glass: lighter below the middle, the caustic glint down right.
const char* const kTinyGlass[8] = {
    "........", ".O0133O.", "O100344O", "O213345O", "O322216O", "O432106O", ".O5116O.", "........",
};

const char* const kTinyBand[8] = {
    "........", "........", "......s.", ".....ss.", "...sss..", ".sss....", "..s.....", "........",
};
const char* const kTinyDots[8] = {
    "........", "....s...", "...ss...", "........", ".....ss.", ".s...s..", "........", "........",
};
const char* const kTinySeams[8] = {
    "........", "....m...", "....m...", ".mmmmmm.", "...m....", "...m....", "........", "........",
};
const char* const kTinySegments[8] = {
    "........", "....ss..", ".....ss.", "......s.", "..s.....", ".ss.....", "..ss....", "........",
};
const char* const kTinySpeckles[8] = {
    "........", "........", "........", ".....m..", "..m.....", "......m.", "...m....", "........",
};

canvas draw_tiny(const ball_style& st) {
    canvas c(kTiny, kTiny);
    const char* const* marks = nullptr;
    switch (st.kind) {
        case look::band: marks = kTinyBand; break;
        case look::dots: marks = kTinyDots; break;
        case look::seams: marks = kTinySeams; break;
        case look::segments: marks = kTinySegments; break;
        case look::speckled: marks = kTinySpeckles; break;
        default: break;
    }
    for (int y = 0; y < kTiny; ++y) {
        for (int x = 0; x < kTiny; ++x) {
            const char k = kTinyTones[y][x];
            if (k == '.') continue;
            if (k == 'O') {
                c.set(x, y, st.outline);
                continue;
            }
            int tone = k - '0';
            if (st.kind == look::glass) tone = kTinyGlass[y][x] - '0';
            const char m = marks != nullptr ? marks[y][x] : '.';
            if (m == 'm' && st.kind == look::speckled) tone = std::min(6, tone + 2);
            const tones& t = m == 's' ? st.second : st.body;
            uint8_t colour = t[static_cast<size_t>(tone)];
            if (m == 'm' && st.kind == look::seams) colour = st.mark;
            c.set(x, y, colour);
        }
    }
    return c;
}

// The sets. Tones: specular, highlight, four body tones, rim.
constexpr uint8_t fire(int step) { return static_cast<uint8_t>(pal::fire_band + step); }
constexpr tones ramp6(uint8_t glint, uint8_t start) {
    return {glint,
            start,
            static_cast<uint8_t>(start + 1),
            static_cast<uint8_t>(start + 2),
            static_cast<uint8_t>(start + 3),
            static_cast<uint8_t>(start + 4),
            static_cast<uint8_t>(start + 5)};
}

// Yellow: the saturated end of the fire ramp, rimmed with gold.
const ball_style kYellow{{pal::white, fire(15), fire(13), fire(12), fire(11), fire(10), pal::gold + 6}, {},
                         pal::dark_brown, 0, look::plain};
const ball_style kMagenta{{pal::white, pal::berry, pal::berry + 2, pal::berry + 4, pal::berry + 6, pal::berry + 8,
                           pal::berry + 9},
                          {}, pal::berry + 11, 0, look::plain};
const ball_style kGreen{{pal::white, pal::leaf, pal::leaf + 1, pal::leaf + 2, pal::leaf + 3, pal::leaf + 5,
                         pal::leaf + 6},
                        {}, pal::deep_shadow, 0, look::plain};
const ball_style kGlass{ramp6(pal::white, pal::ice), {}, pal::ice + 7, 0, look::glass};
const ball_style kBrown{ramp6(pal::cream, pal::wood), {}, pal::wood + 7, 0, look::grain};
// Teal with an ivory stripe, like a pool ball.
const ball_style kTeal{ramp6(pal::white, pal::teal), {pal::white, pal::cream, pal::stone, pal::stone + 1,
                                                      pal::stone + 2, pal::stone + 3, pal::stone + 4},
                       pal::teal + 7, 0, look::band};
// Violet with lemon spots.
const ball_style kViolet{ramp6(pal::white, pal::violet), ramp6(pal::white, pal::lemon), pal::violet + 7, 0,
                         look::dots};
// Orange with dark seams, like a basketball.
const ball_style kOrange{{pal::white, pal::tangerine, pal::amber, fire(9), fire(8), fire(7), fire(6)}, {}, pal::blood,
                         fire(3), look::seams};
const ball_style kStone{ramp6(pal::white, pal::stone), {}, pal::deep_shadow, 0, look::speckled};
// Red and green segments, like a beach ball.
const ball_style kRedGreen{{pal::white, pal::rose + 1, pal::red, fire(5), fire(4), fire(3), pal::blood},
                           {pal::white, pal::leaf, pal::leaf + 1, pal::leaf + 2, pal::leaf + 4, pal::leaf + 5,
                            pal::leaf + 6},
                           pal::deep_shadow, pal::cream, look::segments};

template <const ball_style& S, int D>
std::vector<canvas> make() {
    return {D == kTiny ? draw_tiny(S) : draw_ball(S, D)};
}

#define BALL_SET(name, style)                                                      \
    const art_registrar mb_##name("mb_" #name ".l", make<style, kMedium>);         \
    const art_registrar sb_##name("sb_" #name ".l", make<style, kSmall>);          \
    const art_registrar tb_##name("tb_" #name ".l", make<style, kTiny>)
#define LARGE(name, style) const art_registrar lb_##name("lb_" #name ".l", make<style, kLarge>)

BALL_SET(yel, kYellow);
LARGE(yel, kYellow);
BALL_SET(clr0, kMagenta);
BALL_SET(green, kGreen);
BALL_SET(clear, kGlass);
LARGE(clear, kGlass);
BALL_SET(brn, kBrown);
LARGE(brn, kBrown);
BALL_SET(jr1, kTeal);
BALL_SET(jr2, kViolet);
BALL_SET(jr3, kOrange);
LARGE(jr3, kOrange);
BALL_SET(stn, kStone);
LARGE(stn, kStone);
BALL_SET(rdgr, kRedGreen);

#undef LARGE
#undef BALL_SET

}  // namespace
