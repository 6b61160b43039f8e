// The room frame: a steel control panel under the floor. Every room copies
// its own picture over rows 0 to 154, so only rows 155 to 199 of this one
// are ever seen, and they are shown with the room's colours: the panel
// keeps to the master entries 0..159.
//
// The game draws over it: score digits right-aligned to column 171 on rows
// 165 on, high-score digits on rows 180 on (both restored from here, so
// their windows are plain black), the men count as text at (37, 174) and
// the 16 x 8 stop and shield icons at (190, 166) and (190, 182), which are
// wiped to black when they go.
#include <algorithm>
#include <cmath>

#include "screen_kit.h"

namespace {

constexpr int kFloor = 155;

void draw_room_area(canvas& c) {
    // Never on screen in a game (each room covers it): dim riveted wall
    // plates, so the frame still reads as a room on its own.
    screen_kit::paint(c, 0, 0, 320, kFloor, [](int x, int y) {
        const int px = x % 40, py = y % 31;
        if (px == 0 || py == 0) return static_cast<int>(pal::deep_shadow);
        if (px == 1 || py == 1) return static_cast<int>(pal::steel + 1);
        const double v = 0.3 + 0.4 * py / 31.0 + 0.2 * (screen_kit::noise(x, y, 9, 2) - 0.5);
        return static_cast<int>(v > screen_kit::bayer(x, y) ? pal::steel : pal::shadow);
    });
    for (int y = 0; y < kFloor; y += 31) {
        for (int x = 0; x < 320; x += 40) {
            for (int k = 0; k < 4; ++k) {
                c.set(x + (k % 2 ? 36 : 4), y + (k / 2 ? 27 : 4), pal::steel + 2);
            }
        }
    }
}

void draw_plate(canvas& c) {
    // The floor lip: a bright edge the balls bounce on, then the girder face.
    const uint8_t lip[] = {pal::steel + 7, pal::steel + 6, pal::steel + 4, pal::steel + 2, pal::deep_shadow};
    for (int i = 0; i < 5; ++i) c.fill(0, kFloor + i, 320, kFloor + i + 1, lip[i]);
    for (int x = 6; x < 320; x += 20)
        screen_kit::rivet(c, x, kFloor + 2, pal::steel + 7, pal::steel + 4, pal::steel + 1);
    // Brushed steel below: faint streaks along the plate.
    screen_kit::paint(c, 0, kFloor + 5, 320, 200, [](int x, int y) {
        const double streak = screen_kit::noise(x, y * 9.0, 14, 5) * 0.6 + screen_kit::noise(x, y * 5.0, 3, 6) * 0.4;
        const double light = 0.55 - (y - kFloor - 5) / 44.0 * 0.35 + (streak - 0.5) * 0.35;
        return screen_kit::dithered(light, x, y, pal::steel + 1, 4);
    });
    c.fill(0, 199, 320, 200, pal::steel);
    c.fill(0, kFloor + 5, 1, 199, pal::steel + 6);
    c.fill(319, kFloor + 5, 320, 199, pal::steel);
}

// A recessed black window with a bevel: dark rim above, light below.
void window(canvas& c, int x0, int y0, int x1, int y1) {
    screen_kit::bevel_box(c, x0 - 2, y0 - 2, x1 + 2, y1 + 2,
                          {{pal::steel, pal::deep_shadow}, {pal::steel + 7, pal::steel + 5}}, pal::black);
}

void label(canvas& c, int x, int y, const char* text) {
    // Stamped into the plate: a dark cut with a lit lower edge.
    c.text(x + 1, y + 1, text, pal::steel + 7);
    c.text(x, y, text, pal::deep_shadow);
}

void draw_men(canvas& c) {
    window(c, 12, 172, 56, 187);
    label(c, 22, 161, "MEN");
    c.blit(screen_kit::moss_head_icon(), 20, 173);
}

void draw_scores(canvas& c) {
    // Up to eight digits; the game restores the strip from column 174 - 9n.
    window(c, 102, 164, 174, 176);
    window(c, 102, 179, 174, 191);
    label(c, 57, 166, "SCORE");
    label(c, 65, 181, "HIGH");
}

void draw_icon_bay(canvas& c) {
    // The stop and shield icons light up in these slots.
    screen_kit::bevel_box(c, 182, 161, 214, 195, {{pal::steel + 6, pal::steel + 4}, {pal::steel, pal::steel + 1}},
                          pal::steel + 2);
    window(c, 190, 166, 206, 174);
    window(c, 190, 182, 206, 190);
    for (int y : {169, 185}) {
        c.set(186, y, pal::steel + 6);
        c.set(210, y, pal::steel + 6);
    }
}

void draw_nameplate(canvas& c) {
    // A brass plate with the game's name, screwed to the panel.
    const int x0 = 222, y0 = 164, x1 = 314, y1 = 190;
    c.fill(x0 + 2, y0 + 2, x1 + 2, y1 + 2, pal::deep_shadow);
    screen_kit::paint(c, x0, y0, x1, y1, [&](int x, int y) {
        const double v = 0.2 + 0.55 * (y - y0) / (y1 - y0) + 0.15 * screen_kit::noise(x * 0.3, y * 4.0, 3, 8);
        return screen_kit::dithered(v, x, y, pal::lemon + 2, 6);
    });
    screen_kit::bevel_box(c, x0, y0, x1, y1, {{pal::lemon}, {pal::wood + 6}}, -1);
    const char* name = "BRAMBLEJACK";
    const int tx = x0 + (x1 - x0 - canvas::text_width(name)) / 2;
    c.text(tx + 1, y0 + 10, name, pal::lemon);
    c.text(tx, y0 + 9, name, pal::wood + 7);
    for (int x : {x0 + 4, x1 - 5}) {
        screen_kit::rivet(c, x, y0 + 4, pal::lemon, pal::lemon + 4, pal::wood + 6);
        screen_kit::rivet(c, x, y1 - 5, pal::lemon, pal::lemon + 4, pal::wood + 6);
    }
    // A row of pilot lamps under the plate.
    const uint8_t lamps[] = {pal::red, pal::orange, pal::yellow, pal::green, pal::light_blue};
    for (int k = 0; k < 5; ++k) {
        const int lx = x0 + 14 + k * 16;
        c.disc(lx + 0.5, 194.5, 2.6, 2.0, pal::deep_shadow);
        c.disc(lx + 0.5, 194.5, 2.0, 1.5, lamps[k]);
        c.set(lx, 194, pal::white);
    }
}

void draw_frame(picture& p) {
    canvas& c = p.img;
    draw_room_area(c);
    draw_plate(c);
    draw_men(c);
    draw_scores(c);
    draw_icon_bay(c);
    draw_nameplate(c);
}

const art_registrar frame("frame01.pcx", draw_frame);

}  // namespace
