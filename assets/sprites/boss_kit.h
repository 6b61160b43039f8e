// What the three bosses are built from: lit shapes. Each part is modelled
// as a few domes, limbs, plates and facets with a surface direction per
// pixel, then shaded with the game's light (upper left) into each
// material's ramp, outlined, and finished with hand-placed details (eyes,
// rivets, vents). Modelling keeps the mirrored parts (the robot's two arms)
// lit from the same side, which a flipped map would not.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "art.h"
#include "dmath.h"

namespace boss_kit {

struct vec {
    double x, y, z;
};

inline double dot(vec a, vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline vec unit(vec v) {
    const double l = std::sqrt(dot(v, v));
    return {v.x / l, v.y / l, v.z / l};
}

inline const vec kLight = unit({-0.55, -0.65, 0.55});
inline const vec kHalf = unit({kLight.x, kLight.y, kLight.z + 1.0});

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

const std::vector<material>& materials();

constexpr uint8_t kOutline = pal::deep_shadow;

}  // namespace boss_kit
