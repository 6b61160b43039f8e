/*
 * Draws shapes, text and other canvases into a grid of palette indices. Drawing may run past the
 * edges, because every write ends either in fill, which clamps its rectangle first, or in set,
 * which drops pixels outside. Frames and glyphs are built from fill; lines, discs, blits and
 * mirroring go pixel by pixel through set.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "art.h"
#include "modex/modex.h"

canvas::canvas(int w, int h, uint8_t fill_colour)
    : w_(w), h_(h), px_(static_cast<size_t>(w) * static_cast<size_t>(h), fill_colour) {}

// Once clamped, the coordinates can index the pixels directly. A rectangle that is empty, reversed
// or wholly outside leaves a loop with nothing to do.
void canvas::fill(int x0, int y0, int x1, int y1, uint8_t c) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, w_);
    y1 = std::min(y1, h_);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) px_[idx(x, y)] = c;
    }
}

void canvas::frame(int x0, int y0, int x1, int y1, uint8_t c) {
    fill(x0, y0, x1, y0 + 1, c);
    fill(x0, y1 - 1, x1, y1, c);
    fill(x0, y0, x0 + 1, y1, c);
    fill(x1 - 1, y0, x1, y1, c);
}

// Bresenham's algorithm for any direction, with both end points drawn. err tracks the drift from
// the ideal line, and one pass may step in x, y or both. From (0, 0) to (3, 1) it sets (0, 0), (1,
// 0), (2, 1) and (3, 1).
void canvas::line(int x0, int y0, int x1, int y1, uint8_t c) {
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        set(x0, y0, c);
        if (x0 == x1 && y0 == y1) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void canvas::disc(double cx, double cy, double rx, double ry, uint8_t c) {
    const int y0 = static_cast<int>(std::floor(cy - ry));
    const int y1 = static_cast<int>(std::ceil(cy + ry));
    const int x0 = static_cast<int>(std::floor(cx - rx));
    const int x1 = static_cast<int>(std::ceil(cx + rx));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const double nx = (x + 0.5 - cx) / rx;
            const double ny = (y + 0.5 - cy) / ry;
            // The loop bounds are rounded outwards, so this test on the pixel's centre decides.
            // With centre 2 and radius 2, column 4 is visited but gives 1.25 and is rejected.
            if (nx * nx + ny * ny <= 1.0) set(x, y, c);
        }
    }
}

namespace {

int draw_text(canvas& cv, int x, int y, const std::string& s, uint8_t c, int scale, bool shade) {
    for (size_t k = 0; k < s.size(); ++k) {
        const auto code = static_cast<unsigned char>(s[k]);
        // The font is indexed only for codes 0 to 127. A skipped character still takes up its
        // cell, since positions come from k and the returned width from the string's length.
        if (code > 127) continue;
        for (int r = 0; r < 8; ++r) {
            const uint8_t bits = font8x8[code * 8 + r];
            const auto colour = static_cast<uint8_t>(shade ? c + r : c);
            for (int b = 0; b < 8; ++b) {
                // The top bit is the leftmost font pixel.
                if ((bits & (0x80 >> b)) == 0) continue;
                const int px = x + static_cast<int>(k) * 8 * scale + b * scale;
                cv.fill(px, y + r * scale, px + scale, y + (r + 1) * scale, colour);
            }
        }
    }
    return canvas::text_width(s, scale);
}

}  // namespace

int canvas::text(int x, int y, const std::string& s, uint8_t c, int scale) {
    return draw_text(*this, x, y, s, c, scale, false);
}

int canvas::shaded_text(int x, int y, const std::string& s, uint8_t c, int scale) {
    return draw_text(*this, x, y, s, c, scale, true);
}

void canvas::blit(const canvas& src, int x, int y) {
    for (int sy = 0; sy < src.height(); ++sy) {
        for (int sx = 0; sx < src.width(); ++sx) {
            const uint8_t c = src.at(sx, sy);
            // Skipping index 0 keeps what is already on the canvas there.
            if (c != 0) set(x + sx, y + sy, c);
        }
    }
}

canvas canvas::mirrored() const {
    canvas m(w_, h_);
    for (int y = 0; y < h_; ++y) {
        for (int x = 0; x < w_; ++x) m.set(w_ - 1 - x, y, at(x, y));
    }
    return m;
}

picture::picture() {
    for (int i = 0; i < 256; ++i) pal[i] = master_palette[i];
}
