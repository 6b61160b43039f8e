#include "screen_kit.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "dmath.h"

namespace screen_kit {

namespace {

uint8_t u8(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

rgb mix(rgb a, rgb b, double t) {
    auto ch = [t](uint8_t p, uint8_t q) { return u8(static_cast<int>(std::lround(p + (q - p) * t))); };
    return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b)};
}

}  // namespace

// --- palette -------------------------------------------------------------

void ramp(picture& p, int start, int n, rgb from, rgb to) {
    for (int i = 0; i < n; ++i) p.pal[start + i] = mix(from, to, n > 1 ? static_cast<double>(i) / (n - 1) : 0.0);
}

void bands(picture& p, int start, int n, std::initializer_list<rgb> stops) {
    const std::vector<rgb> s(stops);
    const int segs = static_cast<int>(s.size()) - 1;
    for (int i = 0; i < n; ++i) {
        const double t = n > 1 ? static_cast<double>(i) / (n - 1) * segs : 0.0;
        const int k = std::min(static_cast<int>(t), segs - 1);
        p.pal[start + i] = mix(s[static_cast<size_t>(k)], s[static_cast<size_t>(k + 1)], t - k);
    }
}

// --- dithering and gradients ---------------------------------------------

double bayer(int x, int y) {
    static const int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return (m[y & 3][x & 3] + 0.5) / 16.0;
}

uint8_t dithered(double v, int x, int y, int base, int n) {
    v = std::clamp(v, 0.0, 1.0) * (n - 1);
    int i = static_cast<int>(v);
    if (v - i > bayer(x, y)) ++i;
    return u8(base + std::min(i, n - 1));
}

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

bool inside_polygon(const std::vector<pt>& pts, double x, double y) {
    bool in = false;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        const pt& a = pts[i];
        const pt& b = pts[j];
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
    const int steps = std::max(1, static_cast<int>(len * 2));
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        c.disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width / 2, width / 2, colour);
    }
}

// --- panels --------------------------------------------------------------

void bevel_box(canvas& c, int x0, int y0, int x1, int y1, const bevel_colours& edges, int face) {
    const int depth = static_cast<int>(std::max(edges.light.size(), edges.dark.size()));
    for (int i = 0; i < depth; ++i) {
        const uint8_t lt = edges.light[std::min(static_cast<size_t>(i), edges.light.size() - 1)];
        const uint8_t dk = edges.dark[std::min(static_cast<size_t>(i), edges.dark.size() - 1)];
        const int a = x0 + i, b = y0 + i, e = x1 - i, f = y1 - i;
        if (e - a < 1 || f - b < 1) return;
        c.fill(a, b, e, b + 1, lt);      // top
        c.fill(a, b, a + 1, f, lt);      // left
        c.fill(a + 1, f - 1, e, f, dk);  // bottom
        c.fill(e - 1, b + 1, e, f, dk);  // right
    }
    if (face >= 0) c.fill(x0 + depth, y0 + depth, x1 - depth, y1 - depth, u8(face));
}

void rivet(canvas& c, int cx, int cy, uint8_t light, uint8_t mid, uint8_t dark) {
    c.disc(cx + 0.5, cy + 0.5, 2.0, 2.0, dark);
    c.disc(cx, cy, 1.6, 1.6, mid);
    c.set(cx - 1, cy - 1, light);
}

// --- noise and sky -------------------------------------------------------

namespace {

double lattice(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xffff) / 65535.0;
}

double smooth(double t) { return t * t * (3 - 2 * t); }

}  // namespace

double noise(double x, double y, double size, uint32_t seed) {
    x /= size;
    y /= size;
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
        const int x = x0 + r.below(std::max(1, x1 - x0));
        const int y = y0 + r.below(std::max(1, y1 - y0));
        const int kind = r.below(100);
        if (!sky(x, y)) continue;
        if (kind < 4) {
            // A bright star with a small cross of light.
            c.set(x, y, shades[0]);
            const uint8_t arm = shades[static_cast<size_t>(std::min(last, 1))];
            const uint8_t tip = shades[static_cast<size_t>(std::min(last, 3))];
            for (int k = 1; k <= 2; ++k) {
                const uint8_t col = k == 1 ? arm : tip;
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
    auto ridge = [&](double x) { return top + 10 - 10 * noise(x, 0, 22, seed) - 6 * noise(x, 0, 7, seed + 1); };
    paint(c, 0, top - 8, c.width(), c.height(), [&](int x, int y) {
        const double t = ridge(x);
        if (y < t) return -1;
        const double grain = noise(x, y, 5, seed + 2);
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
            const double sy = ridge(sx) + 1 - rise * 4 * t * (1 - t) + 4 * t;
            c.set(static_cast<int>(sx), static_cast<int>(sy), static_cast<uint8_t>(base + 1));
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
        if (v < base || v >= base + n) return -1;
        const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
        const double a = dmath::atan2(dy, dx) / (2 * 3.14159265) * rays;
        const double in_ray = 0.5 + 0.5 * dmath::cos((a - std::floor(a)) * 2 * 3.14159265);
        const double fade = std::max(0.0, 1.0 - dmath::hypot(dx, dy) / reach);
        const double amount = lift * dmath::pow(in_ray, 3.0) * fade;
        int step = static_cast<int>(amount);
        if (amount - step > bayer(x, y)) ++step;
        return std::min(v + step, base + n - 1);
    });
}

// --- glossy balls --------------------------------------------------------

void ball(canvas& c, double cx, double cy, double r, int base, int n, uint8_t glint) {
    const double lx = -0.48, ly = -0.62, lz = 0.62;
    const int x0 = static_cast<int>(cx - r) - 1, x1 = static_cast<int>(cx + r) + 2;
    const int y0 = static_cast<int>(cy - r) - 1, y1 = static_cast<int>(cy + r) + 2;
    paint(c, x0, y0, x1, y1, [&](int x, int y) {
        const double nx = (x + 0.5 - cx) / r, ny = (y + 0.5 - cy) / r;
        const double q = nx * nx + ny * ny;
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
        return static_cast<int>(dithered(1.0 - lit - specular * 0.8, x, y, base, n));
    });
}

void trail(canvas& c, double x0, double y0, double x1, double y1, double rise, int dots, uint8_t colour) {
    // A parabola through both ends, its top `rise` above the start.
    for (int i = 1; i < dots; ++i) {
        const double t = static_cast<double>(i) / dots;
        const double x = x0 + (x1 - x0) * t;
        const double y = y0 + (y1 - y0) * t - 4 * rise * t * (1 - t);
        const double size = 0.5 + 1.2 * t;
        if (size < 1.0) {
            if (i % 2 == 0) c.set(static_cast<int>(x), static_cast<int>(y), colour);
        } else {
            c.disc(x, y, size * 0.6, size * 0.6, colour);
        }
    }
}

// --- lettering -----------------------------------------------------------

namespace {

// The block letters on a grid of cells. '#' is a full cell, '.' an empty
// one; a, b, c, d fill half a cell along a diagonal, rounding the top-left,
// top-right, bottom-left and bottom-right corners (or slanting strokes).
struct glyph {
    char ch;
    const char* rows[9];
};

const glyph kGlyphs[] = {
    {'A', {".a##b.", "a####b", "##..##", "##..##", "######", "######", "##..##", "##..##", "##..##"}},
    {'B', {"#####b", "######", "##..##", "##..#d", "#####.", "##..#b", "##..##", "######", "#####d"}},
    {'C', {"a####b", "######", "##..##", "##....", "##....", "##....", "##..##", "######", "c####d"}},
    {'D', {"####b.", "#####b", "##.c##", "##..##", "##..##", "##..##", "##.a##", "#####d", "####d."}},
    {'E', {"#####", "#####", "##...", "##...", "####.", "##...", "##...", "#####", "#####"}},
    {'F', {"#####", "#####", "##...", "##...", "####.", "####.", "##...", "##...", "##..."}},
    {'G', {"a####b", "######", "##....", "##....", "##.###", "##.###", "##..##", "######", "c####d"}},
    {'H', {"##..##", "##..##", "##..##", "##..##", "######", "######", "##..##", "##..##", "##..##"}},
    {'I', {"##", "##", "##", "##", "##", "##", "##", "##", "##"}},
    {'J', {"...##", "...##", "...##", "...##", "...##", "##.##", "##.##", "#####", "c###d"}},
    {'K', {"##..a#", "##.a#d", "##a#d.", "###d..", "###...", "###b..", "##c#b.", "##.c#b", "##..c#"}},
    {'L', {"##...", "##...", "##...", "##...", "##...", "##...", "##...", "#####", "#####"}},
    {'M', {"#b...a#", "##b.a##", "#######", "##c#d##", "##...##", "##...##", "##...##", "##...##", "##...##"}},
    {'N', {"#b..##", "##b.##", "###b##", "######", "##c###", "##.c##", "##..##", "##..##", "##..##"}},
    {'O', {"a####b", "######", "##..##", "##..##", "##..##", "##..##", "##..##", "######", "c####d"}},
    {'P', {"#####b", "######", "##..##", "##..##", "######", "#####d", "##....", "##....", "##...."}},
    {'R', {"#####b", "######", "##..##", "##..##", "#####d", "####b.", "##c##b", "##.c##", "##..##"}},
    {'S', {"a####b", "######", "##....", "c###b.", ".c###b", "....##", "....##", "######", "c####d"}},
    {'T', {"######", "######", "..##..", "..##..", "..##..", "..##..", "..##..", "..##..", "..##.."}},
    {'U', {"##..##", "##..##", "##..##", "##..##", "##..##", "##..##", "##..##", "######", "c####d"}},
    {'V', {"##..##", "##..##", "##..##", "##..##", "c#..#d", ".#ba#.", ".c##d.", "..##..", "..cd.."}},
    {'W', {"##...##", "##...##", "##...##", "##...##", "##.#.##", "##a#b##", "#######", "##d.c##", "#d...c#"}},
    {'Y', {"##..##", "##..##", "##..##", "c####d", ".c##d.", "..##..", "..##..", "..##..", "..##.."}},
    {'!', {"##", "##", "##", "##", "##", "##", "..", "##", "##"}},
    {' ', {"...", "...", "...", "...", "...", "...", "...", "...", "..."}},
};

const glyph& find_glyph(char ch) {
    for (const glyph& g : kGlyphs) {
        if (g.ch == ch) return g;
    }
    throw std::runtime_error(std::string("no block letter for '") + ch + "'");
}

int glyph_cols(const glyph& g) { return static_cast<int>(std::string(g.rows[0]).size()); }

bool cell_covers(char piece, double u, double v) {
    switch (piece) {
        case '#':
            return true;
        case 'a':
            return u + v >= 1.0;
        case 'b':
            return v >= u;
        case 'c':
            return v <= u;
        case 'd':
            return u + v <= 1.0;
        default:
            return false;
    }
}

}  // namespace

int block_word_width(const std::string& word, int cell, int gap) {
    int w = 0;
    for (size_t i = 0; i < word.size(); ++i) {
        w += glyph_cols(find_glyph(word[i])) * cell;
        if (i + 1 < word.size()) w += gap;
    }
    return w;
}

canvas block_word(const std::string& word, int cell, int gap) {
    canvas m(block_word_width(word, cell, gap), 9 * cell);
    int x = 0;
    for (char ch : word) {
        const glyph& g = find_glyph(ch);
        const int cols = glyph_cols(g);
        for (int row = 0; row < 9; ++row) {
            for (int col = 0; col < cols; ++col) {
                const char piece = g.rows[row][col];
                for (int py = 0; py < cell; ++py) {
                    for (int px = 0; px < cell; ++px) {
                        const double u = (px + 0.5) / cell, v = (py + 0.5) / cell;
                        if (cell_covers(piece, u, v)) m.set(x + col * cell + px, row * cell + py, 1);
                    }
                }
            }
        }
        x += cols * cell + gap;
    }
    return m;
}

void draw_lettering(canvas& c, const canvas& mask, int x, int y, const letter_style& st, double slant) {
    const int h = mask.height();
    const int shear = static_cast<int>(std::ceil(slant * h));
    const int w = mask.width() + shear;
    // The sheared mask, in a working grid with room for outline and side.
    const int pad = st.outline_width + st.extrude + std::max(std::abs(st.shadow_dx), std::abs(st.shadow_dy)) + 2;
    const int gw = w + 2 * pad, gh = h + 2 * pad;
    std::vector<uint8_t> in(static_cast<size_t>(gw * gh), 0);
    auto at = [&](std::vector<uint8_t>& g, int gx, int gy) -> uint8_t& { return g[static_cast<size_t>(gy * gw + gx)]; };
    auto get = [&](const std::vector<uint8_t>& g, int gx, int gy) -> uint8_t {
        if (gx < 0 || gy < 0 || gx >= gw || gy >= gh) return 0;
        return g[static_cast<size_t>(gy * gw + gx)];
    };
    for (int my = 0; my < h; ++my) {
        const double off = slant * (h - 1 - my);
        for (int gx = 0; gx < w; ++gx) {
            const int sx = static_cast<int>(std::floor(gx - off + 0.5));
            if (mask.at(sx, my) != 0) at(in, gx + pad, my + pad) = 1;
        }
    }
    // Depth inside each letter (chamfer distance to the outside).
    std::vector<double> dist(static_cast<size_t>(gw * gh), 0.0);
    auto dref = [&](int gx, int gy) -> double& { return dist[static_cast<size_t>(gy * gw + gx)]; };
    auto dget = [&](int gx, int gy) -> double {
        if (gx < 0 || gy < 0 || gx >= gw || gy >= gh) return 0.0;
        return dist[static_cast<size_t>(gy * gw + gx)];
    };
    for (int gy = 0; gy < gh; ++gy) {
        for (int gx = 0; gx < gw; ++gx) dref(gx, gy) = get(in, gx, gy) ? 1e9 : 0.0;
    }
    const double diag = 1.4142;
    for (int gy = 0; gy < gh; ++gy) {
        for (int gx = 0; gx < gw; ++gx) {
            double& d = dref(gx, gy);
            if (d == 0.0) continue;
            d = std::min({d, dget(gx - 1, gy) + 1, dget(gx, gy - 1) + 1, dget(gx - 1, gy - 1) + diag,
                          dget(gx + 1, gy - 1) + diag});
        }
    }
    for (int gy = gh - 1; gy >= 0; --gy) {
        for (int gx = gw - 1; gx >= 0; --gx) {
            double& d = dref(gx, gy);
            if (d == 0.0) continue;
            d = std::min({d, dget(gx + 1, gy) + 1, dget(gx, gy + 1) + 1, dget(gx + 1, gy + 1) + diag,
                          dget(gx - 1, gy + 1) + diag});
        }
    }
    // The solid body: the letters swept down and right by the extrusion.
    std::vector<uint8_t> body(in);
    for (int gy = 0; gy < gh; ++gy) {
        for (int gx = 0; gx < gw; ++gx) {
            for (int k = 1; k <= st.extrude && !at(body, gx, gy); ++k) {
                if (get(in, gx - k, gy - k)) at(body, gx, gy) = static_cast<uint8_t>(k + 1);
            }
        }
    }
    const int ox = x - pad, oy = y - pad;
    auto near_body = [&](int gx, int gy, int r) {
        for (int dy = -r; dy <= r; ++dy) {
            for (int dx = -r; dx <= r; ++dx) {
                if (dx * dx + dy * dy <= r * r + r && get(body, gx + dx, gy + dy)) return true;
            }
        }
        return false;
    };
    if (st.shadow_dx != 0 || st.shadow_dy != 0) {
        for (int gy = 0; gy < gh; ++gy) {
            for (int gx = 0; gx < gw; ++gx) {
                if (near_body(gx - st.shadow_dx, gy - st.shadow_dy, st.outline_width))
                    c.set(ox + gx, oy + gy, st.shadow);
            }
        }
    }
    for (int gy = 0; gy < gh; ++gy) {
        for (int gx = 0; gx < gw; ++gx) {
            if (!get(body, gx, gy) && st.outline_width > 0 && near_body(gx, gy, st.outline_width))
                c.set(ox + gx, oy + gy, st.outline);
        }
    }
    const int top = pad, bottom = pad + h - 1;
    for (int gy = 0; gy < gh; ++gy) {
        for (int gx = 0; gx < gw; ++gx) {
            const int b = get(body, gx, gy);
            if (b == 0) continue;
            const int px = ox + gx, py = oy + gy;
            if (b >= 2) {
                // The side: faces looking down are lit a little, faces looking
                // right are in shade; both darken with depth.
                const int k = b - 1;
                const bool down = get(in, gx - k, gy - k - 1) && !get(in, gx - k + 1, gy - k);
                const double depth = st.extrude > 1 ? (k - 1.0) / (st.extrude - 1) : 0.0;
                const double v = std::clamp((down ? 0.15 : 0.55) + depth * 0.45, 0.0, 1.0);
                c.set(px, py, dithered(v, px, py, st.side_base, st.side_n));
                continue;
            }
            const double d = dget(gx, gy);
            const double depth = static_cast<double>(gy - top) / std::max(1, bottom - top);
            if (d <= st.bevel && st.rim_n > 0) {
                auto hgt = [&](int a, int bb) { return std::min(dget(a, bb), st.bevel + 1.0); };
                const double gxv = hgt(gx + 1, gy) - hgt(gx - 1, gy);
                const double gyv = hgt(gx, gy + 1) - hgt(gx, gy - 1);
                const double len = dmath::hypot(gxv, gyv);
                // Light from above left: slopes rising to the right or down face it.
                const double light = len > 0.01 ? (gxv * 0.6 + gyv * 0.8) / len : 0.3;
                c.set(px, py, dithered((light + 1) / 2, px, py, st.rim_base, st.rim_n));
            } else if (st.face) {
                const int col = st.face(px, py, depth);
                if (col >= 0) c.set(px, py, u8(col));
            }
        }
    }
}

int shadow_text(canvas& c, int x, int y, const std::string& s, uint8_t colour, uint8_t shadow, bool shaded, int scale) {
    c.text(x + scale, y + scale, s, shadow, scale);
    return shaded ? c.shaded_text(x, y, s, colour, scale) : c.text(x, y, s, colour, scale);
}

int centred_text(canvas& c, int cx, int y, const std::string& s, uint8_t colour, uint8_t shadow, bool shaded,
                 int scale) {
    return shadow_text(c, cx - canvas::text_width(s, scale) / 2, y, s, colour, shadow, shaded, scale);
}

// --- Moss ----------------------------------------------------------------

void moss_from_behind(canvas& c, double x, double floor, double s, uint8_t outline) {
    // Drawn on his own sheet first, so he can be outlined as a whole.
    const int half = static_cast<int>(20 * s) + 3;
    const int tall = static_cast<int>(84 * s) + 3;
    canvas m(2 * half, tall);
    const double ox = half, oy = tall - 1;
    auto P = [&](double dx, double dy) { return pt{ox + dx * s, oy + dy * s}; };
    // Each material as a list of shades, light to dark.
    auto run = [](int base, int n, bool dark_first) {
        std::vector<uint8_t> r;
        for (int i = 0; i < n; ++i) r.push_back(static_cast<uint8_t>(dark_first ? base + n - 1 - i : base + i));
        return r;
    };
    // His tunic is amber and orange, as in the game.
    const std::vector<uint8_t> tunic = {pal::amber, pal::orange, pal::tangerine + 5, pal::tangerine + 6,
                                        pal::tangerine + 7};
    const std::vector<uint8_t> trousers = run(pal::sky_band + 2, 7, true);
    const std::vector<uint8_t> metal = run(pal::steel + 1, 7, true);
    auto shade_poly = [&](const std::vector<pt>& pts, const std::vector<uint8_t>& shades, double side) {
        double minx = 1e9, maxx = -1e9, miny = 1e9, maxy = -1e9;
        for (const pt& p : pts) {
            minx = std::min(minx, p.x);
            maxx = std::max(maxx, p.x);
            miny = std::min(miny, p.y);
            maxy = std::max(maxy, p.y);
        }
        const int n = static_cast<int>(shades.size());
        paint(m, static_cast<int>(minx) - 1, static_cast<int>(miny) - 1, static_cast<int>(maxx) + 2,
              static_cast<int>(maxy) + 2, [&](int px, int py) {
                  if (!inside_polygon(pts, px + 0.5, py + 0.5)) return -1;
                  const double u = (px + 0.5 - minx) / std::max(1.0, maxx - minx);
                  const double v = (py + 0.5 - miny) / std::max(1.0, maxy - miny);
                  // Lit from above by the glow of the balls, rounder at the sides.
                  const double round = dmath::pow(std::abs(u - 0.5) * 2, 3.0);
                  const int i = dithered(0.1 + 0.5 * v + 0.35 * round + side * (u - 0.5), px, py, 0, n);
                  return static_cast<int>(shades[static_cast<size_t>(i)]);
              });
    };
    auto limb = [&](double ax, double ay, double bx, double by, double w) {
        thick_line(m, ox + ax * s, oy + ay * s, ox + bx * s, oy + by * s, w * s, tunic[3]);
        thick_line(m, ox + (ax - 0.7) * s, oy + (ay - 0.3) * s, ox + (bx - 0.7) * s, oy + (by - 0.3) * s, (w - 2.2) * s,
                   tunic[1]);
        thick_line(m, ox + (ax - 1.2) * s, oy + (ay - 0.5) * s, ox + (bx - 1.2) * s, oy + (by - 0.5) * s,
                   std::max(1.0, (w - 4.5) * s), tunic[0]);
    };
    // Boots.
    m.disc(ox - 6 * s, oy - 2.5 * s, 5 * s, 3 * s, pal::wood + 7);
    m.disc(ox + 6 * s, oy - 2.5 * s, 5 * s, 3 * s, pal::wood + 7);
    m.disc(ox - 6.5 * s, oy - 3.5 * s, 3.5 * s, 1.5 * s, pal::wood + 5);
    m.disc(ox + 5.5 * s, oy - 3.5 * s, 3.5 * s, 1.5 * s, pal::wood + 5);
    // Legs, apart in a firm stance, in his blue trousers.
    shade_poly({P(-10, -22), P(-0.5, -22), P(-2, -4), P(-10, -4)}, trousers, 0.4);
    shade_poly({P(0.5, -22), P(10, -22), P(10, -4), P(2, -4)}, trousers, 0.4);
    // Arms raised to the blaster above his head, elbows out.
    limb(-10, -38, -14, -52, 6.5);
    limb(-14, -52, -4.5, -63, 6);
    limb(10, -38, 14, -52, 6.5);
    limb(14, -52, 4.5, -63, 6);
    // Tunic: wide at the shoulders, a belt at the waist.
    shade_poly({P(-9, -42), P(9, -42), P(12.5, -37), P(11, -19), P(-11, -19), P(-12.5, -37)}, tunic, 0.3);
    m.fill(static_cast<int>(ox - 11 * s), static_cast<int>(oy - 22 * s), static_cast<int>(ox + 11 * s),
           static_cast<int>(oy - 19 * s), pal::dark_brown);
    m.line(static_cast<int>(ox), static_cast<int>(oy - 40 * s), static_cast<int>(ox), static_cast<int>(oy - 23 * s),
           tunic[3]);
    // Hands and the blaster.
    shade_poly({P(-3, -77), P(3, -77), P(3, -61), P(-3, -61)}, metal, -0.7);
    m.fill(static_cast<int>(ox - 4 * s), static_cast<int>(oy - 80 * s), static_cast<int>(ox + 4 * s + 1),
           static_cast<int>(oy - 77 * s), pal::steel + 6);
    m.fill(static_cast<int>(ox - 1 * s), static_cast<int>(oy - 76 * s), static_cast<int>(ox + 1 * s + 1),
           static_cast<int>(oy - 64 * s), pal::lemon + 2);
    m.disc(ox - 4 * s, oy - 64 * s, 2.8 * s, 2.8 * s, pal::skin + 2);
    m.disc(ox + 4 * s, oy - 64 * s, 2.8 * s, 2.8 * s, pal::skin + 3);
    // Head from behind: ears, then his mossy mop of hair.
    m.disc(ox - 8.5 * s, oy - 47 * s, 2 * s, 2.6 * s, pal::skin + 2);
    m.disc(ox + 8.5 * s, oy - 47 * s, 2 * s, 2.6 * s, pal::skin + 4);
    m.disc(ox, oy - 43 * s, 4 * s, 2.5 * s, pal::skin + 3);
    paint(m, static_cast<int>(ox - 12 * s), static_cast<int>(oy - 62 * s), static_cast<int>(ox + 12 * s),
          static_cast<int>(oy - 38 * s), [&](int px, int py) {
              const double dx = (px + 0.5 - ox) / s, dy = (py + 0.5 - (oy - 49 * s)) / s;
              // A round head with a ragged edge of tufts.
              const double a = dmath::atan2(dy, dx);
              const double r = 8.4 + 0.8 * dmath::sin(a * 7 + 0.5) + 0.5 * dmath::sin(a * 13 + 2) + (dy > 4 ? -0.6 : 0.0);
              if (dx * dx + dy * dy > r * r) return -1;
              const double lit = std::clamp(0.55 - (-dx * 0.5 - dy * 0.7) / 9.0, 0.0, 1.0);
              const double strand = 0.22 * dmath::sin(dx * 1.9 + dy * 0.5 + dmath::sin(dy * 0.8) * 2);
              return static_cast<int>(dithered(lit + strand + 0.15, px, py, pal::leaf + 1, 7));
          });
    // The outline, then the figure.
    for (int py = 0; py < m.height(); ++py) {
        for (int px = 0; px < m.width(); ++px) {
            if (m.at(px, py) != 0) continue;
            if (m.at(px - 1, py) || m.at(px + 1, py) || m.at(px, py - 1) || m.at(px, py + 1))
                c.set(static_cast<int>(x - ox) + px, static_cast<int>(floor - oy) + py, outline);
        }
    }
    c.blit(m, static_cast<int>(x - ox), static_cast<int>(floor - oy));
}

canvas moss_head_icon() {
    // Front view: the mossy hair, a grin, the collar of his jacket.
    static const char* rows[] = {
        "...g..g..g....", "..gGggGggGg...", ".gGhGGhGGhGg..", "gGGGGGGGGGGGg.", "gGsGGsGGsGGGg.",
        ".gsssssssssg..", "esswksssswkse.", "esskksssskkse.", ".ssssssSssss..", "..ssmmmmmsS...",
        "...sssssSS....", "..ootooooto...", ".oootooootooo.",
    };
    canvas ic(14, 13);
    for (int y = 0; y < 13; ++y) {
        for (int x = 0; x < 14; ++x) {
            uint8_t v = 0;
            switch (rows[y][x]) {
                case 'g':
                    v = pal::leaf + 6;
                    break;
                case 'G':
                    v = pal::leaf + 3;
                    break;
                case 'h':
                    v = pal::leaf + 1;
                    break;
                case 's':
                    v = pal::skin + 1;
                    break;
                case 'S':
                    v = pal::skin + 3;
                    break;
                case 'd':
                    v = pal::skin + 4;
                    break;
                case 'e':
                    v = pal::skin + 3;
                    break;
                case 'k':
                    v = pal::black;
                    break;
                case 'w':
                    v = pal::white;
                    break;
                case 'm':
                    v = pal::rose + 5;
                    break;
                case 'o':
                    v = pal::tangerine + 2;
                    break;
                case 't':
                    v = pal::lemon + 2;
                    break;
                default:
                    break;
            }
            ic.set(x, y, v);
        }
    }
    return ic;
}

}  // namespace screen_kit
