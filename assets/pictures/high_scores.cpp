// The high-score table: "Hall of Fame" over a framed stone tablet. The game
// writes the ten lines over the tablet (rows 50 + 10i from column 50: the
// completion mark, the place at 70, the name at 120, the score at 200), in
// shaded gold (16) for the best and shaded blue (32) for the rest, all with
// a near-black shadow; "Your score was:" goes at (60, 170) in green (56)
// and the legend at (30, 190) in blue. The stone is a calm middle tone, dark
// enough for the gold and light enough for the blue and the shadows.
#include <cmath>

#include "dmath.h"
#include "screen_kit.h"

namespace {

constexpr int kStone = 160;  // 160..175 tablet stone, light to dark
constexpr int kGold = 192;   // 192..207 gold rim, dark to light
constexpr int kFace = 208;   // 208..215 letter face, light to dark
constexpr int kSide = 216;   // 216..223 letter side, light to dark
constexpr uint8_t kOutline = 224;
constexpr int kSky = 240;  // 240..255 night, top to bottom

void set_palette(picture& p) {
    screen_kit::ramp(p, kStone, 16, {200, 194, 210}, {58, 52, 72});
    screen_kit::bands(p, kGold, 16, {{44, 20, 6}, {130, 76, 18}, {232, 180, 72}, {255, 248, 214}});
    screen_kit::bands(p, kFace, 8, {{255, 246, 170}, {250, 190, 70}, {200, 90, 20}});
    screen_kit::ramp(p, kSide, 8, {150, 60, 30}, {40, 8, 10});
    p.pal[kOutline] = {16, 6, 10};
    screen_kit::bands(p, kSky, 16, {{4, 2, 20}, {20, 12, 58}, {56, 26, 92}, {96, 40, 110}});
}

void draw_backdrop(canvas& c) {
    screen_kit::paint(c, 0, 0, 320, 200, [](int x, int y) { return screen_kit::dithered(y / 199.0, x, y, kSky, 16); });
    screen_kit::starfield(c, 0, 0, 320, 200, 240, 31, {2, 3, 4, 5}, [&c](int x, int y) { return c.at(x, y) >= kSky; });
}

// Stone with soft veins, kept within a few steps of the middle of its ramp.
int stone_at(int x, int y) {
    const double n = screen_kit::noise(x, y, 18, 41) * 0.6 + screen_kit::noise(x, y, 6, 42) * 0.4;
    const double vein = std::abs(dmath::sin((x * 0.05 + y * 0.11) + n * 5.0));
    double v = 0.42 + (n - 0.5) * 0.12 + (vein < 0.08 ? 0.06 : 0.0);
    return screen_kit::dithered(v, x, y, kStone, 16);
}

void gold_frame(canvas& c, int x0, int y0, int x1, int y1) {
    screen_kit::bevel_box(c, x0, y0, x1, y1,
                          {{kOutline, kGold + 15, kGold + 12, kGold + 9}, {kOutline, kGold + 2, kGold + 4, kGold + 7}},
                          -1);
    // An engraved line just inside the gold.
    c.frame(x0 + 4, y0 + 4, x1 - 4, y1 - 4, kStone + 12);
    c.frame(x0 + 5, y0 + 5, x1 - 5, y1 - 5, kStone + 3);
}

void draw_tablet(canvas& c) {
    const int x0 = 34, y0 = 42, x1 = 288, y1 = 158;
    c.fill(x0 + 3, y0 + 3, x1 + 3, y1 + 3, kOutline);
    screen_kit::paint(c, x0, y0, x1, y1, stone_at);
    // Faint bands under alternate lines, as a ruled ledger would have.
    for (int i = 0; i < 10; i += 2) {
        const int top = 49 + 10 * i;
        screen_kit::paint(c, x0 + 8, top, x1 - 8, top + 10, [&](int x, int y) { return stone_at(x, y) + 1; });
    }
    gold_frame(c, x0, y0, x1, y1);
    // Column rules, cut into the stone between mark, place, name and score.
    for (int x : {64, 112, 192}) {
        c.fill(x, y0 + 7, x + 1, y1 - 7, kStone + 11);
        c.fill(x + 1, y0 + 7, x + 2, y1 - 7, kStone + 3);
    }
}

void draw_footer_plate(canvas& c) {
    const int x0 = 22, y0 = 163, x1 = 298, y1 = 206;
    c.fill(x0 + 3, y0 + 3, x1 + 3, y1 + 3, kOutline);
    screen_kit::paint(c, x0, y0, x1, y1, stone_at);
    gold_frame(c, x0, y0, x1, y1);
    // The two lines the game writes here sit on the plain middle rows.
    c.fill(x0 + 8, 184, x1 - 8, 185, kStone + 11);
    c.fill(x0 + 8, 185, x1 - 8, 186, kStone + 3);
}

// A gold cup on a plinth, beside the heading.
void trophy(canvas& c, int cx, int top) {
    auto gold = [&](std::vector<screen_kit::pt> pts) {
        double minx = 1e9, maxx = -1e9;
        for (auto& q : pts) {
            minx = std::min(minx, q.x);
            maxx = std::max(maxx, q.x);
        }
        screen_kit::paint(c, static_cast<int>(minx) - 1, top - 2, static_cast<int>(maxx) + 2, top + 40,
                          [&](int x, int y) {
                              if (!screen_kit::inside_polygon(pts, x + 0.5, y + 0.5)) return -1;
                              const double u = (x + 0.5 - minx) / std::max(1.0, maxx - minx);
                              // A bright streak left of centre, dark at the edges: a round cup.
                              const double lit = 1.0 - std::abs(u - 0.35) * 1.6;
                              return static_cast<int>(screen_kit::dithered(0.15 + 0.85 * lit, x, y, kGold, 16));
                          });
    };
    const double x = cx;
    // Handles first, so the bowl covers their inner ends.
    for (int side : {-1, 1}) {
        for (double a = -1.2; a <= 1.2; a += 0.05) {
            const double hx = x + side * (9 + 5 * dmath::cos(a)), hy = top + 8 + 5 * dmath::sin(a);
            c.disc(hx, hy, 1.3, 1.3, kOutline);
        }
        for (double a = -1.2; a <= 1.2; a += 0.05) {
            const double hx = x + side * (9 + 5 * dmath::cos(a)), hy = top + 8 + 5 * dmath::sin(a);
            c.set(static_cast<int>(hx), static_cast<int>(hy), static_cast<uint8_t>(side < 0 ? kGold + 12 : kGold + 6));
        }
    }
    std::vector<screen_kit::pt> bowl = {{x - 11, top + 0.0}, {x + 11, top + 0.0}, {x + 9, top + 10.0},
                                        {x + 4, top + 16.0}, {x - 4, top + 16.0}, {x - 9, top + 10.0}};
    screen_kit::polygon(c,
                        {{x - 12, top - 1.0},
                         {x + 12, top - 1.0},
                         {x + 10, top + 11.0},
                         {x + 5, top + 17.0},
                         {x - 5, top + 17.0},
                         {x - 10, top + 11.0}},
                        kOutline);
    gold(bowl);
    c.fill(static_cast<int>(x - 10), top, static_cast<int>(x + 11), top + 1, kGold + 15);
    c.fill(static_cast<int>(x - 2), top + 16, static_cast<int>(x + 3), top + 21, kOutline);
    gold({{x - 1, top + 16.0}, {x + 2, top + 16.0}, {x + 2, top + 21.0}, {x - 1, top + 21.0}});
    screen_kit::polygon(c, {{x - 8, top + 21.0}, {x + 9, top + 21.0}, {x + 10, top + 26.0}, {x - 9, top + 26.0}},
                        kOutline);
    gold({{x - 7, top + 22.0}, {x + 8, top + 22.0}, {x + 9, top + 25.0}, {x - 8, top + 25.0}});
    // A star engraved on the bowl.
    const double sx = x + 0.5, sy = top + 7.5;
    std::vector<screen_kit::pt> star;
    for (int k = 0; k < 10; ++k) {
        const double a = -3.14159 / 2 + k * 3.14159 / 5;
        const double r = k % 2 ? 1.6 : 4.0;
        star.push_back({sx + dmath::cos(a) * r, sy + dmath::sin(a) * r});
    }
    screen_kit::polygon(c, star, kGold + 15);
}

void draw_heading(canvas& c) {
    const canvas mask = screen_kit::block_word("HALL OF FAME", 3, 3);
    screen_kit::letter_style st;
    st.bevel = 2;
    st.rim_base = kGold;
    st.rim_n = 16;
    st.outline = kOutline;
    st.extrude = 3;
    st.side_base = kSide;
    st.side_n = 8;
    st.shadow_dx = 2;
    st.shadow_dy = 2;
    st.shadow = kSky;
    st.face = [](int x, int y, double depth) { return static_cast<int>(screen_kit::dithered(depth, x, y, kFace, 8)); };
    const double slant = 0.15;
    const int w = mask.width() + static_cast<int>(std::ceil(slant * mask.height()));
    screen_kit::draw_lettering(c, mask, (320 - w - 3) / 2, 7, st, slant);
    trophy(c, 26, 9);
    trophy(c, 294, 9);
}

void draw_high_scores(picture& p) {
    set_palette(p);
    canvas& c = p.img;
    draw_backdrop(c);
    draw_tablet(c);
    draw_footer_plate(c);
    draw_heading(c);
}

const art_registrar high_scores("pic_hs.pcx", draw_high_scores);

}  // namespace
