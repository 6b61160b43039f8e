// Drawing helpers for the full-screen pictures: palette ramps, dithered
// gradients, bevelled panels, starfields, glossy balls, the big block
// lettering of the logos and Moss himself. Everything is plain code over a
// canvas, so any picture may use it.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "art.h"

namespace screen_kit {

// --- palette -------------------------------------------------------------

// v held to 0..255: a colour component or a palette entry.
uint8_t u8(int v);
// Entries start..start+n-1 of a picture's palette from `from` to `to`.
void ramp(picture& p, int start, int n, rgb from, rgb to);
// The same through several stops, evenly spaced.
void bands(picture& p, int start, int n, std::initializer_list<rgb> stops);

// --- dithering and gradients ---------------------------------------------

// 4x4 ordered-dither threshold for a pixel, in [0, 1).
double bayer(int x, int y);
// A value in [0, 1] as an entry of the ramp base..base+n-1 (0 picks base),
// dithered so that short ramps still look smooth.
uint8_t dithered(double v, int x, int y, int base, int n);
// Calls paint(x, y) for every pixel of the rectangle; a result of -1 leaves
// the pixel alone.
void paint(canvas& c, int x0, int y0, int x1, int y1, const std::function<int(int, int)>& colour_at);

// Filled polygon (even-odd rule, pixel centres).
struct pt {
    double x, y;
};
void polygon(canvas& c, const std::vector<pt>& pts, uint8_t colour);
bool inside_polygon(const std::vector<pt>& pts, double x, double y);
// A thick line with round ends.
void thick_line(canvas& c, double x0, double y0, double x1, double y1, double width, uint8_t colour);

// --- panels --------------------------------------------------------------

// A raised (or sunken) box: rings of edge colours around a face (no face
// when it is -1); as many rings as the longer list.
struct bevel_colours {
    std::vector<uint8_t> light;  // top and left rings, outermost first
    std::vector<uint8_t> dark;   // bottom and right rings, outermost first
};
void bevel_box(canvas& c, int x0, int y0, int x1, int y1, const bevel_colours& edges, int face);
// A round rivet head, lit from above left.
void rivet(canvas& c, int cx, int cy, uint8_t light, uint8_t mid, uint8_t dark);

// --- noise and sky -------------------------------------------------------

// A small deterministic generator: every build draws the same pictures.
struct rng {
    uint32_t s;
    explicit rng(uint32_t seed) : s(seed * 2654435761u + 12345u) {}
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
    double unit() { return static_cast<double>(next() & 0xffffff) / 16777216.0; }
};

// Smooth value noise in [0, 1] with the given feature size in pixels.
double noise(double x, double y, double size, uint32_t seed);

// Stars over the pixels for which `sky(x, y)` holds: mostly single dim
// dots, a few brighter ones with a cross of light. shades run bright to dim.
void starfield(canvas& c, int x0, int y0, int x1, int y1, int count, uint32_t seed, const std::vector<uint8_t>& shades,
               const std::function<bool(int, int)>& sky);

// A hedge of brambles along the bottom from about row `top` down: humps of
// tangled stems with arching thorny shoots, on the ramp base..base+n-1 (dark
// first; the last entry is the lit edge, base + 1 the shoots).
void bramble_hedge(canvas& c, int top, int base, int n, uint32_t seed);

// The chrome of the logos over n entries: a sky reflection fading to white
// at a horizon, then warm earth from dark to pale gold. `horizon` is the
// share of the entries above the horizon.
void chrome(picture& p, int start, int n, double horizon = 0.5);

// Rays of light from (cx, cy): the pixels of ramp base..base+n-1 (dark at
// base) in every other sector are lifted by up to `lift` steps, fading out
// towards `reach`.
void sunburst(canvas& c, double cx, double cy, int rays, double reach, int base, int n, int lift);

// --- glossy balls --------------------------------------------------------

// A shaded ball on a ramp of n entries running light (base) to dark, lit
// from above left, with a white glint and a rim of reflected light.
void ball(canvas& c, double cx, double cy, double r, int base, int n, uint8_t glint = 2);
// A motion trail of fading dots along a bounce arc, from (x0, y0) to the
// ball, peaking `rise` pixels above the start.
void trail(canvas& c, double x0, double y0, double x1, double y1, double rise, int dots, uint8_t colour);

// --- lettering -----------------------------------------------------------

// A word in the chunky block letters of the logos, as a mask (1 inside):
// each letter is drawn on a grid of cells `cell` pixels square, with
// rounded and slanted cells, `gap` pixels apart. Capitals A to Y but Q and
// X, '!' and space; any other character throws std::runtime_error.
canvas block_word(const std::string& word, int cell, int gap);
int block_word_width(const std::string& word, int cell, int gap);

// How the lettering is coloured.
struct letter_style {
    int bevel = 3;                              // width of the bevelled rim in pixels
    int rim_base = 0, rim_n = 0;                // rim ramp, dark (rim_base) to light
    std::function<int(int, int, double)> face;  // face colour at (x, y) and depth in [0, 1]
    uint8_t outline = 0;                        // the dark line around each letter
    int outline_width = 1;
    int extrude = 0;                   // depth of the solid side, down and right
    int side_base = 0, side_n = 1;     // side ramp, light (side_base) to dark
    int shadow_dx = 0, shadow_dy = 0;  // drop shadow offset (0, 0: none)
    uint8_t shadow = 0;
};
// Draws a mask made by block_word with its top-left at (x, y), sheared
// right by `slant` pixels per row upwards.
void draw_lettering(canvas& c, const canvas& mask, int x, int y, const letter_style& st, double slant = 0.0);

// Text in the game font with a drop shadow, optionally shaded.
int shadow_text(canvas& c, int x, int y, const std::string& s, uint8_t colour, uint8_t shadow, bool shaded,
                int scale = 1);
// The same centred on column cx.
int centred_text(canvas& c, int cx, int y, const std::string& s, uint8_t colour, uint8_t shadow, bool shaded,
                 int scale = 1);

// --- Moss ----------------------------------------------------------------

// Moss from behind, feet on (x, floor), aiming his blaster straight up;
// `s` scales him (1.0 is about 80 pixels to the muzzle). Uses the master
// ramps, outlined in `outline`.
void moss_from_behind(canvas& c, double x, double floor, double s, uint8_t outline = pal::deep_shadow);
// Moss's head as a 14 x 13 icon for the score panel (0 is clear).
canvas moss_head_icon();

}  // namespace screen_kit
