// The three bosses, built from lit shapes: each part is modelled as a few
// domes, limbs, plates and facets with a surface direction per pixel, then
// shaded with the game's light (upper left) into each material's ramp,
// outlined, and finished with hand-placed details (eyes, rivets, vents).
// Modelling keeps the mirrored parts (the robot's two arms) lit from the
// same side, which a flipped map would not.
//
// How the parts sit on the body (pixels from the body's top-left):
//   boss1: eyes at (3, -15), mouth at (11, 12); the body at most 22 high.
//   boss2: left arm at (-12, 0), right arm at (24, 0); the body 24 wide.
//          The arms fire from cel 1: a fireball appears 15 pixels left of
//          the body (right: 5 past its right edge), 12 down, so the gun
//          muzzles of cel 1 point down just above those places.
//   boss3: the heart at (16, 12), beating in a chamber of the body.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "art.h"
#include "dmath.h"

namespace {

struct vec {
    double x, y, z;
};

double dot(vec a, vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

vec unit(vec v) {
    const double l = std::sqrt(dot(v, v));
    return {v.x / l, v.y / l, v.z / l};
}

const vec kLight = unit({-0.55, -0.65, 0.55});
const vec kHalf = unit({kLight.x, kLight.y, kLight.z + 1.0});

// A material: six tones light to dark, and a glint for shiny ones (0: none).
struct material {
    std::array<uint8_t, 6> tone;
    uint8_t glint;
};

struct point {
    double x, y;
};

// A canvas of surface directions. Shapes are painted back to front; each
// shape is its own group, so the borders between parts can be lined.
class sculpt {
public:
    sculpt(int w, int h, bool flip = false)
        : w_(w), h_(h), flip_(flip), cells_(static_cast<size_t>(w) * static_cast<size_t>(h)) {}

    int width() const { return w_; }
    int height() const { return h_; }

    // A dome or ball; bulge below 1 flattens it.
    void ellipsoid(double cx, double cy, double rx, double ry, int mat, double bulge = 1.0) {
        begin();
        cx = fx(cx);
        for_box(cx - rx, cy - ry, cx + rx, cy + ry, [&](int x, int y, double px, double py) {
            const double dx = (px - cx) / rx;
            const double dy = (py - cy) / ry;
            const double r2 = dx * dx + dy * dy;
            if (r2 > 1.0) return;
            put(x, y, mat, unit({dx * bulge, dy * bulge, std::sqrt(1.0 - r2) + (1.0 - bulge)}));
        });
    }

    // A limb or pipe: a segment with a radius, round in section.
    void limb(double x0, double y0, double x1, double y1, double r, int mat) {
        begin();
        x0 = fx(x0);
        x1 = fx(x1);
        for_box(std::min(x0, x1) - r, std::min(y0, y1) - r, std::max(x0, x1) + r, std::max(y0, y1) + r,
                [&](int x, int y, double px, double py) {
                    const double sx = x1 - x0;
                    const double sy = y1 - y0;
                    const double len2 = sx * sx + sy * sy;
                    double t = len2 > 0 ? ((px - x0) * sx + (py - y0) * sy) / len2 : 0.0;
                    t = std::clamp(t, 0.0, 1.0);
                    const double dx = (px - (x0 + sx * t)) / r;
                    const double dy = (py - (y0 + sy * t)) / r;
                    const double d2 = dx * dx + dy * dy;
                    if (d2 > 1.0) return;
                    put(x, y, mat, unit({dx, dy, std::sqrt(1.0 - d2)}));
                });
    }

    // An armour plate: a flat face with bevelled edges `bevel` wide. The
    // face may lean (tilt_x, tilt_y) to catch more or less light.
    void plate(double x0, double y0, double x1, double y1, int mat, double bevel = 1.0, double tilt_x = 0.0,
               double tilt_y = 0.0) {
        begin();
        double a = fx(x0);
        double b = fx(x1);
        if (a > b) std::swap(a, b);
        if (flip_) tilt_x = -tilt_x;
        for_box(a, y0, b, y1, [&](int x, int y, double px, double py) {
            if (px < a || px > b || py < y0 || py > y1) return;
            const double l = px - a;
            const double r = b - px;
            const double t = py - y0;
            const double d = y1 - py;
            const double m = std::min({l, r, t, d});
            vec n{tilt_x, tilt_y, 1.0};
            if (m < bevel) {
                if (m == l) n = {-1.0, 0.0, 0.8};
                else if (m == r) n = {1.0, 0.0, 0.8};
                else if (m == t) n = {0.0, -1.0, 0.8};
                else n = {0.0, 1.0, 0.8};
            }
            put(x, y, mat, unit(n), false);
        });
    }

    // A facet (claws, fins, teeth, plates) facing direction n; `curve`
    // rounds it from side to side, so a wide plate shades across.
    void facet(std::vector<point> pts, int mat, vec n, double curve = 0.0) {
        begin();
        for (point& p : pts) p.x = fx(p.x);
        if (flip_) n.x = -n.x;
        double x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
        for (const point& p : pts) {
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
        const vec nn = unit(n);
        for_box(x0, y0, x1, y1, [&](int x, int y, double px, double py) {
            bool in = false;
            for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
                if ((pts[i].y > py) != (pts[j].y > py) &&
                    px < (pts[j].x - pts[i].x) * (py - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x) {
                    in = !in;
                }
            }
            if (!in) return;
            if (curve == 0.0) {
                put(x, y, mat, nn, false);
            } else {
                const double u = x1 > x0 ? ((px - x0) / (x1 - x0)) * 2.0 - 1.0 : 0.0;
                put(x, y, mat, unit({nn.x + curve * u, nn.y, nn.z}), false);
            }
        });
    }

    // A cylinder standing upright (round left to right).
    void column(double x0, double y0, double x1, double y1, int mat) {
        begin();
        double a = fx(x0);
        double b = fx(x1);
        if (a > b) std::swap(a, b);
        for_box(a, y0, b, y1, [&](int x, int y, double px, double py) {
            if (px < a || px > b || py < y0 || py > y1) return;
            const double u = (px - (a + b) / 2) / ((b - a) / 2);
            put(x, y, mat, unit({u, 0.0, std::sqrt(std::max(0.0, 1.0 - u * u))}));
        });
    }

    // A cylinder lying down (round top to bottom).
    void barrel(double x0, double y0, double x1, double y1, int mat) {
        begin();
        double a = fx(x0);
        double b = fx(x1);
        if (a > b) std::swap(a, b);
        for_box(a, y0, b, y1, [&](int x, int y, double px, double py) {
            if (px < a || px > b || py < y0 || py > y1) return;
            const double v = (py - (y0 + y1) / 2) / ((y1 - y0) / 2);
            put(x, y, mat, unit({0.0, v, std::sqrt(std::max(0.0, 1.0 - v * v))}));
        });
    }

    // Shades everything, lines the borders between parts a tone darker,
    // and outlines the silhouette.
    canvas render(const std::vector<material>& mats, uint8_t outline) const {
        canvas c(w_, h_);
        for (int y = 0; y < h_; ++y) {
            for (int x = 0; x < w_; ++x) {
                const cell& k = at(x, y);
                if (k.mat < 0) continue;
                const material& m = mats[static_cast<size_t>(k.mat)];
                const double i = dot(k.n, kLight);
                int tone = i > 0.86 ? 0 : i > 0.66 ? 1 : i > 0.42 ? 2 : i > 0.16 ? 3 : i > -0.15 ? 4 : 5;
                if (border(x, y)) tone = std::min(5, tone + 2);
                uint8_t colour = m.tone[static_cast<size_t>(tone)];
                if (m.glint != 0 && k.curved && dmath::pow(std::max(0.0, dot(k.n, kHalf)), 30.0) > 0.6) colour = m.glint;
                c.set(x, y, colour);
            }
        }
        for (int y = 0; y < h_; ++y) {
            for (int x = 0; x < w_; ++x) {
                if (at(x, y).mat < 0) continue;
                if (empty(x - 1, y) || empty(x + 1, y) || empty(x, y - 1) || empty(x, y + 1)) c.set(x, y, outline);
            }
        }
        return c;
    }

private:
    struct cell {
        int mat = -1;
        vec n{0, 0, 1};
        int group = 0;
        bool curved = false;  // only curved surfaces catch a glint
    };

    const cell& at(int x, int y) const { return cells_[static_cast<size_t>(y * w_ + x)]; }
    bool empty(int x, int y) const { return x < 0 || y < 0 || x >= w_ || y >= h_ || at(x, y).mat < 0; }

    // A pixel lies on its part's border when a neighbour belongs to a part
    // painted before it.
    bool border(int x, int y) const {
        const int g = at(x, y).group;
        const int nb[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (const auto& d : nb) {
            const int ax = x + d[0];
            const int ay = y + d[1];
            if (empty(ax, ay)) continue;
            if (at(ax, ay).group < g) return true;
        }
        return false;
    }

    void begin() { ++group_; }
    double fx(double x) const { return flip_ ? w_ - x : x; }

    template <typename F>
    void for_box(double x0, double y0, double x1, double y1, F f) {
        const int ix0 = std::max(0, static_cast<int>(std::floor(x0)));
        const int iy0 = std::max(0, static_cast<int>(std::floor(y0)));
        const int ix1 = std::min(w_ - 1, static_cast<int>(std::ceil(x1)));
        const int iy1 = std::min(h_ - 1, static_cast<int>(std::ceil(y1)));
        for (int y = iy0; y <= iy1; ++y) {
            for (int x = ix0; x <= ix1; ++x) f(x, y, x + 0.5, y + 0.5);
        }
    }

    void put(int x, int y, int mat, vec n, bool curved = true) {
        cell& k = cells_[static_cast<size_t>(y * w_ + x)];
        k.mat = mat;
        k.n = n;
        k.group = group_;
        k.curved = curved;
    }

    int w_, h_;
    bool flip_;
    int group_ = 0;
    std::vector<cell> cells_;
};

// Hand-placed details go on after shading. x runs mirrored on flipped parts.
struct brush {
    canvas& c;
    bool flip;
    void dot(int x, int y, uint8_t colour) const { c.set(flip ? c.width() - 1 - x : x, y, colour); }
    void row(int x0, int x1, int y, uint8_t colour) const {
        for (int x = x0; x <= x1; ++x) dot(x, y, colour);
    }
};

// ---- Materials -------------------------------------------------------

enum : int { kArmour, kSteel, kGold, kDark, kGlow, kTeal, kViolet, kFlesh, kBone, kBlueFlame };

const std::vector<material>& materials() {
    static const std::vector<material> m = {
        // crimson armour
        {{65, pal::red, 149, 148, 147, pal::blood}, pal::white},
        // steel frame and joints (the steel ramp runs dark to light)
        {{pal::steel + 7, pal::steel + 6, pal::steel + 5, pal::steel + 3, pal::steel + 2, pal::steel + 1}, pal::white},
        // gold trim
        {{pal::gold, pal::gold + 2, pal::gold + 4, pal::gold + 5, pal::gold + 7, pal::dark_brown}, pal::white},
        // dark machinery in the gaps
        {{pal::steel + 3, pal::steel + 2, pal::steel + 1, pal::steel, pal::shadow, pal::deep_shadow}, 0},
        // glowing parts: the light comes from within, so they stay bright
        {{pal::fire_band + 15, pal::fire_band + 14, pal::fire_band + 13, pal::fire_band + 12, pal::fire_band + 11,
          pal::fire_band + 10},
         0},
        // teal armour
        {{pal::teal + 1, pal::teal + 2, pal::teal + 3, pal::teal + 4, pal::teal + 6, pal::teal + 7}, pal::white},
        // violet armour
        {{pal::violet + 1, pal::violet + 2, pal::violet + 3, pal::violet + 4, pal::violet + 6, pal::violet + 7},
         pal::white},
        // living flesh
        {{pal::rose + 1, pal::rose + 2, pal::red, 149, 148, pal::blood}, pal::rose},
        // bone and teeth
        {{pal::white, pal::cream, pal::stone + 1, pal::stone + 3, pal::stone + 5, pal::stone + 6}, 0},
        // blue jet flame
        {{pal::white, pal::sky_band + 14, pal::sky_band + 12, pal::sky_band + 10, pal::sky_band + 8,
          pal::sky_band + 6},
         0},
    };
    return m;
}

constexpr uint8_t kOutline = pal::deep_shadow;

// ---- boss2: Rozir Oriziv Uride, the robot -----------------------------

constexpr int kBot2W = 24;
constexpr int kBot2H = 46;

std::vector<canvas> make_bot2_body() {
    sculpt s(kBot2W, kBot2H);
    // Shoulder sockets at both edges, where the arms join.
    s.ellipsoid(1.5, 8, 3, 3.8, kSteel);
    s.ellipsoid(22.5, 8, 3, 3.8, kSteel);
    // The hover skirt and its two jets, behind the torso.
    s.limb(8, 37, 8, 41, 2.6, kSteel);
    s.limb(16, 37, 16, 41, 2.6, kSteel);
    s.facet({{6.5, 42.5}, {9.5, 42.5}, {8, 46}}, kBlueFlame, {0, 0.2, 1});
    s.facet({{14.5, 42.5}, {17.5, 42.5}, {16, 46}}, kBlueFlame, {0, 0.2, 1});
    s.ellipsoid(12, 34, 9, 5, kSteel, 0.8);
    // The waist.
    s.column(7, 25, 17, 33, kDark);
    // The chest: two armour plates meeting in a ridge, and the belly plate.
    s.facet({{1, 10}, {12, 10}, {12, 26}, {6, 26}, {2, 19}}, kArmour, {-0.3, -0.25, 1}, 0.4);
    s.facet({{23, 10}, {12, 10}, {12, 26}, {18, 26}, {22, 19}}, kArmour, {0.4, -0.15, 1}, 0.4);
    s.plate(6.5, 25, 17.5, 29, kArmour, 0.8, 0, 0.5);
    // Gold collar and the core housing.
    s.plate(3, 9, 21, 12, kGold, 1.0, 0, -0.3);
    s.ellipsoid(12, 18.5, 4.5, 4.5, kSteel);
    s.ellipsoid(12, 18.5, 3, 3, kGlow);
    // A belt of gold.
    s.barrel(6, 28.5, 18, 31, kGold);
    // The head, sunk between the shoulders, and its crest.
    s.facet({{10.5, 0}, {13.5, 0}, {14.5, 4}, {9.5, 4}}, kGold, {-0.2, -0.6, 1});
    s.ellipsoid(12, 7, 6, 5.5, kSteel, 0.9);
    s.plate(7, 6, 17, 9, kDark, 0.5);
    canvas c = s.render(materials(), kOutline);

    brush b{c, false};
    // The visor: a slit of red light with two fierce eyes in it.
    b.row(8, 15, 7, pal::blood);
    b.row(8, 9, 7, pal::red);
    b.row(14, 15, 7, pal::red);
    b.dot(9, 7, pal::fire_band + 13);
    b.dot(14, 7, pal::fire_band + 13);
    b.row(9, 14, 8, pal::blood);
    // The reactor's hot centre.
    b.dot(11, 17, pal::white);
    b.dot(12, 17, pal::fire_band + 15);
    // Rivets on the chest plates.
    for (auto [x, y] : std::vector<std::pair<int, int>>{{4, 14}, {19, 14}, {6, 22}, {17, 22}}) {
        b.dot(x, y, pal::steel + 7);
        b.dot(x + 1, y + 1, pal::blood);
    }
    // Vents in the skirt.
    for (int x = 7; x <= 16; x += 3) b.dot(x, 35, pal::steel);
    return {c};
}

// One arm; `right` builds the right one (mirrored shapes, same light).
// Cel 0 hangs, cel 1 aims the gun down to fire, cel 2 rears up.
constexpr int kArmW = 12;

canvas bot2_arm(int pose, bool right) {
    const int h = pose == 0 ? 40 : pose == 1 ? 17 : 15;
    sculpt s(kArmW, h, right);
    if (pose == 0) {
        s.limb(8.5, 10, 7, 21, 2.0, kSteel);
        s.limb(7, 21, 6, 30, 2.8, kArmour);
        s.ellipsoid(7, 21, 2.5, 2.5, kDark);
        // The claw: two hooked fingers.
        s.facet({{2.5, 31}, {6, 31}, {5, 37}, {3, 39.5}, {2, 35}}, kSteel, {-0.5, 0.2, 1});
        s.facet({{6, 31}, {9.5, 31}, {9.5, 37}, {8, 40}, {7, 36}}, kSteel, {0.5, 0.2, 1});
        s.barrel(2.5, 29.5, 9.5, 32.5, kGold);
    }
    // The shoulder guard: a rounded crimson pauldron with a gold rim.
    s.ellipsoid(8.5, 6, 4.4, 5.2, kArmour, 0.75);
    s.barrel(4.5, 9.5, 12, 12, kGold);
    if (pose == 1) {
        // The forearm swings out and the gun points at the floor.
        s.column(0, 2.5, 5.5, 12.5, kArmour);
        s.barrel(0, 3, 5.5, 5, kGold);
        s.column(1, 12, 4.5, 16.5, kDark);
    } else if (pose == 2) {
        // Reared up: the forearm raised beside the head, claw open.
        s.ellipsoid(3, 12.5, 2.3, 2.3, kDark);
        s.limb(3, 12.5, 2.5, 6.5, 2.0, kSteel);
        s.barrel(0.5, 5, 5, 7.5, kGold);
        s.facet({{0, 5.5}, {2.2, 5.5}, {1.2, 0}, {0, 0.6}}, kSteel, {-0.6, -0.3, 1});
        s.facet({{2.2, 5.5}, {4.2, 5.5}, {3.8, 0}, {2.6, 0}}, kSteel, {-0.1, -0.7, 1});
        s.facet({{4.2, 5.5}, {6.2, 5.5}, {7.5, 1}, {6.4, 0.2}}, kSteel, {0.5, -0.5, 1});
    }
    canvas c = s.render(materials(), kOutline);
    brush b{c, right};
    if (pose == 1) {
        // The muzzle glows, ready to spit fire.
        b.row(2, 3, 16, pal::fire_band + 13);
        b.row(2, 3, 15, pal::fire_band + 10);
    }
    return c;
}

std::vector<canvas> make_bot2_left() { return {bot2_arm(0, false), bot2_arm(1, false), bot2_arm(2, false)}; }
std::vector<canvas> make_bot2_right() { return {bot2_arm(0, true), bot2_arm(1, true), bot2_arm(2, true)}; }

// ---- boss1: the eye-stalked saucer crab ------------------------------

constexpr int kCrabW = 36;
constexpr int kCrabH = 22;  // no taller, or its fall never ends the room

std::vector<canvas> make_crab_body() {
    sculpt s(kCrabW, kCrabH);
    // Legs folded under the shell, claws out at the sides.
    s.limb(6, 15, 2.5, 20, 1.8, kSteel);
    s.limb(30, 15, 33.5, 20, 1.8, kSteel);
    s.facet({{0, 19}, {4.5, 18.5}, {3.5, 22}, {1, 22}}, kGold, {-0.4, 0.3, 1});
    s.facet({{36, 19}, {31.5, 18.5}, {32.5, 22}, {35, 22}}, kGold, {0.4, 0.3, 1});
    // The shell, and the gold rim round its belly.
    s.ellipsoid(18, 13, 16, 13, kTeal, 0.85);
    s.barrel(3, 12, 33, 15, kGold);
    s.ellipsoid(18, 16, 11, 5.5, kTeal, 0.6);
    // The maw: a dark recess the mouth part fills.
    s.plate(11, 12, 25, 20, kDark, 1.0, 0, 0.2);
    // Sockets for the eye stalks.
    s.ellipsoid(9, 2.5, 3, 2.2, kDark);
    s.ellipsoid(27, 2.5, 3, 2.2, kDark);
    canvas c = s.render(materials(), kOutline);
    brush b{c, false};
    // Rivets along the rim and a row of vents on the shell.
    for (int x = 5; x <= 31; x += 4) {
        if (x > 10 && x < 26) continue;
        b.dot(x, 13, pal::gold);
    }
    for (int x = 14; x <= 22; x += 2) b.dot(x, 5, pal::teal + 6);
    return {c};
}

// The eyes look where the hero is: cel 0 left, cel 1 ahead, cel 2 right.
constexpr int kCrabEyesW = 30;
constexpr int kCrabEyesH = 18;

canvas crab_eyes(int look) {
    sculpt s(kCrabEyesW, kCrabEyesH);
    const double lx[2] = {6.0, 24.0};
    for (double x : lx) s.limb(x, 10, x, 17, 1.6, kSteel);
    for (double x : lx) {
        s.ellipsoid(x, 6, 5.5, 5.5, kBone);
        // An armoured lid over the top of each eye, scowling inwards.
        const bool left = x < 15;
        s.facet(left ? std::vector<point>{{0.5, 5}, {1.5, 1.5}, {5, 0}, {9, 1}, {11.5, 5.5}, {8, 4}, {4, 3.5}}
                     : std::vector<point>{{29.5, 5}, {28.5, 1.5}, {25, 0}, {21, 1}, {18.5, 5.5}, {22, 4}, {26, 3.5}},
                kTeal, {left ? -0.3 : 0.3, -0.7, 1}, 0.5);
    }
    canvas c = s.render(materials(), kOutline);
    brush b{c, false};
    const int shift = look == 0 ? -2 : look == 2 ? 2 : 0;
    for (int e = 0; e < 2; ++e) {
        const int cx = (e == 0 ? 6 : 24) + shift;
        const int cy = look == 1 ? 7 : 6;
        // A red iris round a black pupil, and a glint.
        for (int dy = -2; dy <= 1; ++dy) {
            for (int dx = -2; dx <= 1; ++dx) {
                if ((dx == -2 || dx == 1) && (dy == -2 || dy == 1)) continue;
                b.dot(cx + dx, cy + dy, (dx == -2 || dy == -2) ? pal::red : 148);
            }
        }
        b.row(cx - 1, cx, cy, pal::deep_shadow);
        b.row(cx - 1, cx, cy - 1, pal::deep_shadow);
        b.dot(cx - 1, cy - 1, pal::white);
    }
    return c;
}

std::vector<canvas> make_crab_eyes() { return {crab_eyes(0), crab_eyes(1), crab_eyes(2)}; }

// The mouth chomps: shut, parted, gaping. It lies wholly on the body (the
// game never erases it on its own).
constexpr int kCrabMouthW = 14;
constexpr int kCrabMouthH = 8;

canvas crab_mouth(int open) {
    canvas c(kCrabMouthW, kCrabMouthH);
    brush b{c, false};
    // The gullet.
    const int top = 1;
    const int bottom = 6;
    const int gap = open == 0 ? 0 : open == 1 ? 2 : 4;
    const int mid = (top + bottom) / 2;
    for (int y = top; y <= bottom; ++y) b.row(1, 12, y, pal::blood);
    if (gap > 0) {
        b.row(2, 11, mid + 1, 147);
        b.row(4, 9, mid + 1 + (gap > 2 ? 1 : 0), pal::rose + 5);  // the tongue
    }
    // Upper teeth hang from the top, lower teeth rise from the bottom.
    const int upper = open == 2 ? top : top + 1;
    const int lower = open == 2 ? bottom : bottom - 1;
    for (int x = 1; x <= 12; ++x) {
        const bool fang = x == 2 || x == 11;
        const int len_up = (open == 0 ? 2 : 1) + (fang ? 1 : 0);
        for (int k = 0; k < len_up; ++k) b.dot(x, upper + k, k == len_up - 1 && x % 2 == 0 ? pal::stone + 1 : pal::cream);
        const int len_dn = (open == 0 ? 1 : 1) + (x % 3 == 0 ? 1 : 0);
        for (int k = 0; k < len_dn; ++k) b.dot(x, lower - k, k == 0 ? pal::stone + 2 : pal::cream);
    }
    // Metal lips frame it.
    b.row(0, 13, 0, pal::steel + 1);
    b.row(0, 13, 7, pal::steel + 1);
    for (int y = 0; y < kCrabMouthH; ++y) {
        b.dot(0, y, pal::steel + 1);
        b.dot(13, y, pal::steel + 1);
    }
    return c;
}

std::vector<canvas> make_crab_mouth() { return {crab_mouth(0), crab_mouth(1), crab_mouth(2)}; }

// ---- boss3: the heart engine ------------------------------------------

// 44 x 52: the body sits in video memory beside the whole common set, so
// it is kept tight. The hull is centred on x = 23, a pixel left of the
// chamber, which has to stay where the heart is drawn (centre (24, 19)).
// The launcher is where the balls leave (x 15 to 23), and the hangar doors
// are where the aliens drop out (left x 1 to 17, right x 32 to 48, from
// y 21 down).
constexpr int kEngineW = 44;
constexpr int kEngineH = 52;

std::vector<canvas> make_engine_body() {
    sculpt s(kEngineW, kEngineH);
    // Tentacles hanging below, curling outwards, ending in hooks.
    const double arms[4][6] = {{13, 35, 8, 42, 4, 49}, {19, 39, 17, 45, 15, 51},
                               {27, 39, 29, 45, 31, 51}, {33, 35, 38, 42, 42, 49}};
    for (const auto& a : arms) {
        s.limb(a[0], a[1], a[2], a[3], 2.2, kSteel);
        s.limb(a[2], a[3], a[4], a[5] - 1, 1.6, kSteel);
        s.ellipsoid(a[2], a[3], 2.1, 2.1, kDark);
        s.facet({{a[4] - 2, a[5] - 2.5}, {a[4] + 2, a[5] - 2.5}, {a[4] + (a[4] < 23 ? -2.5 : 2.5), a[5]}}, kArmour,
                {0, 0.3, 1});
    }
    // The underside.
    s.ellipsoid(23, 35, 14, 6.5, kDark, 0.8);
    // Horns swept back from the crown.
    s.facet({{8, 9.5}, {2, 0}, {13.5, 4.5}}, kBone, {-0.5, -0.5, 1}, 0.4);
    s.facet({{38, 9.5}, {44, 0}, {32.5, 4.5}}, kBone, {0.5, -0.5, 1}, 0.4);
    // The carapace.
    s.ellipsoid(23, 20, 20.8, 17.8, kViolet, 0.8);
    // The launcher on top, for the balls it throws, and a feeler.
    s.column(15.5, 0, 23.5, 5, kSteel);
    s.barrel(15, 0, 24, 2.5, kGold);
    s.limb(31.5, 1.5, 30.5, 5, 1.1, kSteel);
    s.ellipsoid(31.5, 1.5, 1.6, 1.6, kGlow);
    // Hangar doors in both flanks, where the aliens come out.
    s.plate(1.5, 21, 9, 32, kDark, 1.0, -0.3, 0);
    s.plate(36.5, 21, 43.5, 32, kDark, 1.0, 0.3, 0);
    s.barrel(1, 19.5, 10, 21.5, kGold);
    s.barrel(36, 19.5, 44, 21.5, kGold);
    // The heart's chamber: a heavy brow, a gold ring, dark fluid.
    s.facet({{11, 11}, {16, 6}, {24, 8.5}, {32, 6}, {37, 11}, {33, 9.5}, {24, 11}, {15, 9.5}}, kViolet,
            {0, -0.8, 1}, 0.6);
    s.ellipsoid(24, 19, 11, 10, kGold, 0.7);
    s.ellipsoid(24, 19, 9, 8.2, kDark, 0.4);
    canvas c = s.render(materials(), kOutline);
    brush b{c, false};
    // The fluid, dark and cold so the heart stands out, with bubbles.
    for (int y = 12; y <= 26; ++y) {
        for (int x = 16; x <= 32; ++x) {
            const double dx = (x + 0.5 - 24) / 8.2;
            const double dy = (y + 0.5 - 19) / 7.5;
            if (dx * dx + dy * dy > 1.0) continue;
            const uint8_t v = c.at(x, y);
            if (v != pal::steel && v != pal::shadow && v != pal::deep_shadow && v != pal::steel + 1 &&
                v != pal::steel + 2 && v != pal::steel + 3) {
                continue;  // a fang
            }
            c.set(x, y, dy > 0.4 ? pal::teal + 6 : dy > -0.4 ? pal::teal + 7 : pal::deep_shadow);
        }
    }
    for (auto [x, y] : std::vector<std::pair<int, int>>{{18, 22}, {30, 20}, {29, 24}, {17, 17}}) {
        b.dot(x, y, pal::teal + 3);
    }
    // Fangs round the chamber's mouth, three above and two below.
    for (int x : {18, 24, 30}) {
        b.row(x - 1, x + 1, 11, pal::cream);
        b.dot(x + 1, 11, pal::stone + 3);
        b.row(x - 1, x, 12, pal::cream);
        b.dot(x + 1, 12, pal::stone + 4);
        b.dot(x, 13, pal::stone + 2);
    }
    for (int x : {21, 27}) {
        b.dot(x, 24, pal::cream);
        b.row(x - 1, x, 25, pal::cream);
        b.dot(x + 1, 25, pal::stone + 3);
        b.row(x - 1, x + 1, 26, pal::stone + 2);
    }
    // Warning lights in the hangar doors.
    b.dot(5, 24, pal::fire_band + 13);
    b.dot(40, 24, pal::fire_band + 13);
    for (int y = 27; y <= 31; y += 2) {
        b.row(3, 7, y, pal::steel + 3);
        b.row(38, 42, y, pal::steel + 2);
    }
    // Thruster glow under the hull.
    b.row(18, 20, 41, pal::sky_band + 12);
    b.row(25, 27, 41, pal::sky_band + 12);
    return {c};
}

// The heart beats: at rest, swollen, squeezed.
constexpr int kHeartW = 16;
constexpr int kHeartH = 14;

canvas heart(int beat) {
    sculpt s(kHeartW, kHeartH);
    const double k = beat == 1 ? 1.1 : beat == 2 ? 0.85 : 1.0;
    // Vessels on top.
    s.limb(6, 4, 5, 0.8, 1.3 * k, kFlesh);
    s.limb(10, 4, 11.5, 1, 1.1 * k, kViolet);
    // Two lobes and the point.
    s.ellipsoid(8 - 2.6 * k, 6.5, 3.6 * k, 3.4 * k, kFlesh, 0.9);
    s.ellipsoid(8 + 2.6 * k, 6.5, 3.6 * k, 3.4 * k, kFlesh, 0.9);
    s.facet({{8 - 6 * k, 7}, {8 + 6 * k, 7}, {8, 7 + 6 * k}}, kFlesh, {0.1, 0.5, 1}, 0.5);
    return s.render(materials(), kOutline);
}

std::vector<canvas> make_heart() { return {heart(0), heart(1), heart(2)}; }

const art_registrar crab_body("bs1_bod.l", make_crab_body);
const art_registrar crab_eyes_loop("bs1_eye.l", make_crab_eyes);
const art_registrar crab_mouth_loop("bs1_mth.l", make_crab_mouth);
const art_registrar engine_body("bs3_bod.l", make_engine_body);
const art_registrar heart_loop("heart.l", make_heart);
const art_registrar bot2_body("bs2_bod.l", make_bot2_body);
const art_registrar bot2_left("bs2_la.l", make_bot2_left);
const art_registrar bot2_right("bs2_ra.l", make_bot2_right);

}  // namespace
