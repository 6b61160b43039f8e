// The logos' block lettering: the letters as cell maps, a word made a mask,
// the mask drawn with rim, bevel, outline, extrusion and shadow; and the
// game font's text with a drop shadow.
#include "screen_kit.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "dmath.h"

namespace screen_kit {

namespace {

// The block letters on a grid of cells. '#' is a full cell, '.' an empty
// one; a, b, c, d fill half a cell along a diagonal, rounding the top-left,
// top-right, bottom-left and bottom-right corners (or slanting strokes).
struct glyph {
    char ch;
    // The strings of one letter must be equally long, because the width is taken from the first
    // row and used for all nine.
    const char* rows[9];
};

// Widths vary by letter, from 2 cells for 'I' to 7 for 'M'. The order of entries does not matter
// to the lookup.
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

// The reference points into the static table, so it stays valid. A missing character throws, and
// since block_word measures the word first, that happens before any cell is drawn.
const glyph& find_glyph(char ch) {
    for (const glyph& g : kGlyphs) {
        if (g.ch == ch) return g;
    }
    throw std::runtime_error(std::string("no block letter for '") + ch + "'");
}

int glyph_cols(const glyph& g) { return static_cast<int>(std::string(g.rows[0]).size()); }

// u and v are the position inside the cell, 0 to 1, with v running down. 'a' keeps the half where
// u + v >= 1: in a cell 4 pixels wide the top row has v = 0.125, so just the last pixel (u =
// 0.875) is filled, and each row below gains one more.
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
        // The gap goes between letters and not after the last, so "HI" with cell 4 and gap 2 is 24
        // + 2 + 8 = 34 pixels. An empty word is 0 wide.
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
                        // Sampling at pixel centres keeps the diagonals even at any cell size.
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
    // Extra columns for the lean: slant 0.25 on a mask 36 rows high needs 9.
    const int shear = static_cast<int>(std::ceil(slant * h));
    const int w = mask.width() + shear;
    // The sheared mask, in a working grid with room for outline and side.
    const int pad = st.outline_width + st.extrude + std::max(std::abs(st.shadow_dx), std::abs(st.shadow_dy)) + 2;
    const int gw = w + 2 * pad, gh = h + 2 * pad;
    std::vector<uint8_t> in(static_cast<size_t>(gw * gh), 0);
    auto at = [&](std::vector<uint8_t>& g, int gx, int gy) -> uint8_t& { return g[static_cast<size_t>(gy * gw + gx)]; };
    // Reads outside the grid count as empty, which the neighbour searches below depend on; `at`
    // has no such check.
    auto get = [&](const std::vector<uint8_t>& g, int gx, int gy) -> uint8_t {
        if (gx < 0 || gy < 0 || gx >= gw || gy >= gh) return 0;
        return g[static_cast<size_t>(gy * gw + gx)];
    };
    for (int my = 0; my < h; ++my) {
        const double off = slant * (h - 1 - my);
        for (int gx = 0; gx < w; ++gx) {
            // Works back from each target column to its source, so the sheared letters get no
            // holes. The bottom row has no offset and the top row the largest. sx can fall to
            // either side of the mask, where `at` has to read as 0.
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
        // Inside pixels start at a distance larger than any real one, and the two passes below
        // lower it.
        for (int gx = 0; gx < gw; ++gx) dref(gx, gy) = get(in, gx, gy) ? 1e9 : 0.0;
    }
    const double diag = 1.4142;
    // This pass carries distances from above and the left, the next from below and the right. Each
    // uses neighbours it has already settled, so the scan directions matter and both passes are
    // needed. Across a long stroke 5 pixels wide the result is 1, 2, 3, 2, 1.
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
            // A body value of 1 is the letter's face, and k + 1 is a side pixel k diagonal steps
            // from it. The loop stops at the first hit, so the nearest face wins: a pixel 3 steps
            // away stores 4. The value must fit a byte, which limits the extrusion to 254.
            for (int k = 1; k <= st.extrude && !at(body, gx, gy); ++k) {
                if (get(in, gx - k, gy - k)) at(body, gx, gy) = static_cast<uint8_t>(k + 1);
            }
        }
    }
    const int ox = x - pad, oy = y - pad;
    auto near_body = [&](int gx, int gy, int r) {
        for (int dy = -r; dy <= r; ++dy) {
            for (int dx = -r; dx <= r; ++dx) {
                // The extra r rounds the brush: r = 1 takes in the diagonal neighbours, while r =
                // 2 accepts (2, 1) but leaves out the corner (2, 2).
                if (dx * dx + dy * dy <= r * r + r && get(body, gx + dx, gy + dy)) return true;
            }
        }
        return false;
    };
    // Painted first, so the outline and body cover it where they overlap. It is grown by the
    // outline width to match the outlined shape.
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
            // Body pixels are skipped, so the outline lies wholly outside the letter and its side
            // and does not thin the strokes.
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
                // Runs from 0 next to the face to 1 at the far end: with an extrusion of 4 the
                // steps are 0, 1/3, 2/3 and 1. A one-pixel side would divide by zero, so it counts
                // as depth 0.
                const double depth = st.extrude > 1 ? (k - 1.0) / (st.extrude - 1) : 0.0;
                const double v = std::clamp((down ? 0.15 : 0.55) + depth * 0.45, 0.0, 1.0);
                c.set(px, py, dithered(v, px, py, st.side_base, st.side_n));
                continue;
            }
            const double d = dget(gx, gy);
            // 0 at the top row of the word and 1 at the bottom, shared by all letters so a face
            // gradient lines up across them.
            const double depth = static_cast<double>(gy - top) / std::max(1, bottom - top);
            // With rim_n at 0 there is no bevel and the face reaches the edge of the letter.
            if (d <= st.bevel && st.rim_n > 0) {
                // Capped just above the bevel width, so the interior counts as a flat top and
                // differences deeper in do not tilt the rim.
                auto hgt = [&](int a, int bb) { return std::min(dget(a, bb), st.bevel + 1.0); };
                // The slope of the distance map points inwards from the edge. On a left edge it is
                // purely rightward, giving light 0.6 and brightness 0.8; a right edge gives -0.6
                // and 0.2. Where the slopes cancel, as along the middle of a thin stroke, a fixed
                // 0.3 avoids dividing by almost nothing.
                const double gxv = hgt(gx + 1, gy) - hgt(gx - 1, gy);
                const double gyv = hgt(gx, gy + 1) - hgt(gx, gy - 1);
                const double len = dmath::hypot(gxv, gyv);
                // Light from above left: slopes rising to the right or down face it.
                const double light = len > 0.01 ? (gxv * 0.6 + gyv * 0.8) / len : 0.3;
                c.set(px, py, dithered((light + 1) / 2, px, py, st.rim_base, st.rim_n));
            } else if (st.face) {
                // The callback gets canvas coordinates, so a pattern runs on from letter to
                // letter. A negative result leaves the pixel as it was, and with no callback the
                // interior is not painted.
                const int col = st.face(px, py, depth);
                if (col >= 0) c.set(px, py, u8(col));
            }
        }
    }
}

int shadow_text(canvas& c, int x, int y, const std::string& s, uint8_t colour, uint8_t shadow, bool shaded, int scale) {
    // The shadow goes down first so the text covers it, and its offset grows with the scale.
    c.text(x + scale, y + scale, s, shadow, scale);
    return shaded ? c.shaded_text(x, y, s, colour, scale) : c.text(x, y, s, colour, scale);
}

int centred_text(canvas& c, int cx, int y, const std::string& s, uint8_t colour, uint8_t shadow, bool shaded,
                 int scale) {
    // Centres the text alone; the shadow sticks out to the right by `scale` pixels.
    return shadow_text(c, cx - canvas::text_width(s, scale) / 2, y, s, colour, shadow, shaded, scale);
}

}  // namespace screen_kit
