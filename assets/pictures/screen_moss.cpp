// Moss on the full-screen pictures: from behind, blaster up, modelled in
// shaded polygons on the master ramps; and his head as the score panel's
// icon.
#include "screen_kit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "dmath.h"

namespace screen_kit {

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
