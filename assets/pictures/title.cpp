// The title and menu screen. The logo's face runs through 192..239, which
// the title loop rotates, so a chrome reflection keeps flowing down the
// letters. The menu labels are part of the picture: the cursor is drawn at
// column 61 on rows 66 + 16k and saved and restored over it, so the panel
// behind the cursor is plain.
#include <cmath>

#include "dmath.h"
#include "screen_kit.h"

namespace {

constexpr int kRim = 160;   // 160..175 logo rim, dark to light
constexpr int kSide = 176;  // 176..183 logo side, light to dark
constexpr uint8_t kOutline = 184;
constexpr int kGround = 185;  // 185..191 bramble hedge, dark to lit edge
constexpr int kFace = 192;    // 192..239 the cycling chrome
constexpr int kSky = 240;     // 240..255 sky, top to horizon

constexpr int kMenuX = 86;  // labels start here, clear of the 22-wide pointing hand
const char* const kLabels[] = {"Play Game", "Practice Game", "Instructions", "About", "Setup", "Quit"};

void set_palette(picture& p) {
    screen_kit::bands(p, kRim, 16, {{40, 16, 8}, {120, 64, 20}, {224, 170, 70}, {255, 240, 190}, {255, 255, 250}});
    screen_kit::ramp(p, kSide, 8, {170, 60, 130}, {34, 4, 40});
    p.pal[kOutline] = {14, 2, 20};
    screen_kit::bands(p, kGround, 7, {{6, 2, 12}, {30, 10, 40}, {120, 40, 90}});
    // The chrome flows down the letters as the title rotates it.
    screen_kit::chrome(p, kFace, 48);
    screen_kit::bands(p, kSky, 16, {{4, 2, 22}, {18, 10, 60}, {60, 24, 100}, {150, 50, 110}, {240, 120, 90}});
}

void draw_sky(canvas& c) {
    screen_kit::paint(c, 0, 0, 320, 200, [](int x, int y) {
        // Darker overhead, glowing towards the horizon behind the hedge.
        const double t = dmath::pow(y / 199.0, 1.35);
        return screen_kit::dithered(t, x, y, kSky, 16);
    });
    screen_kit::starfield(c, 0, 0, 320, 150, 260, 7, {2, 3, 4, 5},
                          [&c](int x, int y) { return c.at(x, y) >= kSky && c.at(x, y) < kSky + 7; });
}

void draw_logo(canvas& c) {
    const canvas mask = screen_kit::block_word("BRAMBLEJACK", 4, 4);
    screen_kit::letter_style st;
    st.bevel = 2;
    st.rim_base = kRim;
    st.rim_n = 16;
    st.outline = kOutline;
    st.outline_width = 1;
    st.extrude = 4;
    st.side_base = kSide;
    st.side_n = 8;
    st.shadow_dx = 3;
    st.shadow_dy = 3;
    st.shadow = kSky;
    constexpr int top = 8;
    st.face = [](int x, int, double depth) {
        // The reflection bends a little with x so the sheen looks curved.
        const double f = depth * 30 + 3 * dmath::sin(x * 0.07);
        return kFace + (static_cast<int>(std::lround(f)) + 48 * 4) % 48;
    };
    const double slant = 0.18;
    const int w = mask.width() + static_cast<int>(std::ceil(slant * mask.height()));
    screen_kit::draw_lettering(c, mask, (320 - w - 4) / 2, top, st, slant);
}

void draw_menu(canvas& c) {
    // A framed steel panel; its inside stays one calm colour so the saved
    // and restored strip under the cursor never shows.
    const int x0 = 50, y0 = 59, x1 = 196, y1 = 163;
    screen_kit::paint(c, x0 + 3, y0 + 3, x1 + 3, y1 + 3, [](int, int) { return kOutline; });
    screen_kit::bevel_box(
        c, x0, y0, x1, y1,
        {{pal::steel + 7, pal::steel + 5, pal::steel + 3}, {pal::steel, pal::steel + 1, pal::steel + 2}},
        pal::backdrop);
    c.frame(x0 + 3, y0 + 3, x1 - 3, y1 - 3, pal::deep_shadow);
    for (int k = 0; k < 6; ++k) {
        const int y = 66 + 16 * k;
        // A slim groove between entries.
        if (k > 0) c.fill(x0 + 8, y - 3, x1 - 8, y - 2, pal::shadow);
        screen_kit::shadow_text(c, kMenuX, y + 2, kLabels[k], pal::gold, pal::deep_shadow, true);
    }
    for (int yy : {y0 + 5, y1 - 7}) {
        screen_kit::rivet(c, x0 + 6, yy, pal::steel + 7, pal::steel + 4, pal::steel);
        screen_kit::rivet(c, x1 - 7, yy, pal::steel + 7, pal::steel + 4, pal::steel);
    }
}

void draw_key_art(canvas& c) {
    // Moss under a shower of balls on the right, one of them bursting.
    const double mx = 260, floor = 178;
    // The shot, from the blaster to the ball it breaks.
    const double shot_top = 88;
    c.fill(static_cast<int>(mx) - 1, static_cast<int>(shot_top), static_cast<int>(mx) + 2, static_cast<int>(floor - 80),
           pal::lemon + 1);
    c.fill(static_cast<int>(mx), static_cast<int>(shot_top), static_cast<int>(mx) + 1, static_cast<int>(floor - 80),
           pal::white);
    screen_kit::trail(c, 218, 150, 228, 70, 40, 16, pal::ice + 5);
    screen_kit::trail(c, 318, 120, 296, 104, 30, 12, pal::ice + 5);
    screen_kit::ball(c, 226, 74, 14, pal::lemon, 8);
    screen_kit::ball(c, 298, 102, 10, pal::leaf, 8);
    screen_kit::ball(c, 212, 122, 6, pal::rose, 8);
    screen_kit::ball(c, 306, 142, 4, pal::ice, 8);
    // Two more on the left, balancing the picture.
    screen_kit::trail(c, -6, 150, 22, 96, 36, 12, pal::ice + 5);
    screen_kit::ball(c, 24, 96, 9, pal::tangerine, 8);
    screen_kit::ball(c, 34, 146, 5, pal::teal, 8);
    // The burst: two halves flying apart and a star of sparks.
    screen_kit::ball(c, 252, 80, 5, pal::berry + 1, 10);
    screen_kit::ball(c, 270, 78, 5, pal::berry + 1, 10);
    for (int k = 0; k < 8; ++k) {
        const double a = k * 3.14159 / 4 + 0.2;
        screen_kit::thick_line(c, mx + 0.5 + dmath::cos(a) * 4, shot_top + dmath::sin(a) * 4, mx + 0.5 + dmath::cos(a) * 9,
                               shot_top + dmath::sin(a) * 9, 1.0, k % 2 ? pal::lemon + 1 : pal::white);
    }
    c.disc(mx + 0.5, shot_top, 2.5, 2.5, pal::white);
    screen_kit::moss_from_behind(c, mx + 0.5, floor, 1.0, kOutline);
}

void draw_footer(canvas& c) {
    screen_kit::shadow_text(c, 8, 190, "Freeware v1.0", pal::grey, pal::deep_shadow, false);
    screen_kit::shadow_text(c, 320 - 8 - canvas::text_width("(c) Bramblejack Team"), 190, "(c) Bramblejack Team",
                            pal::grey, pal::deep_shadow, false);
}

void draw_title(picture& p) {
    set_palette(p);
    canvas& c = p.img;
    draw_sky(c);
    screen_kit::bramble_hedge(c, 162, kGround, 7, 3);
    draw_key_art(c);
    draw_logo(c);
    draw_menu(c);
    draw_footer(c);
}

const art_registrar title("p_title2.pcx", draw_title);

}  // namespace
