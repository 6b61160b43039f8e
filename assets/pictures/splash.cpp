// The start-up splash: the game's key art, shown for a few seconds before
// the title. Moss stands in the bramble hedge with his blaster raised while
// a storm of balls bounces round him; one bursts where his shot hits it.
// Nothing cycles here, so the chrome of the logo is a fixed ramp.
#include <cmath>

#include "dmath.h"
#include "screen_kit.h"

namespace {

// The sky takes the low entries: the picture file stores single pixels
// below 192 in one byte, above in two, and the dithered sky is most of it.
constexpr int kSky = 160;        // 160..191 sky, top to horizon
constexpr int kRim = 192;        // 192..207 logo rim, dark to light
constexpr int kSide = 208;       // 208..215 logo side, light to dark
constexpr uint8_t kOutline = 216;
constexpr int kGround = 217;     // 217..223 bramble hedge, dark to lit edge
constexpr int kFace = 224;       // 224..239 logo chrome
constexpr int kFlash = 240;      // 240..247 the burst, white to deep orange

constexpr double kMossX = 160.5;
constexpr double kFloor = 193;
constexpr double kMossScale = 1.2;
constexpr double kBurstY = 76;

void set_palette(picture& p) {
    screen_kit::bands(p, kRim, 16, {{40, 16, 8}, {120, 64, 20}, {224, 170, 70}, {255, 240, 190}, {255, 255, 250}});
    screen_kit::ramp(p, kSide, 8, {170, 60, 130}, {34, 4, 40});
    p.pal[kOutline] = {14, 2, 20};
    screen_kit::bands(p, kGround, 7, {{6, 2, 12}, {30, 10, 40}, {130, 46, 96}});
    screen_kit::chrome(p, kFace, 16, 0.55);
    screen_kit::bands(p, kFlash, 8, {{255, 255, 255}, {255, 240, 140}, {255, 150, 40}, {170, 50, 20}});
    screen_kit::bands(p, kSky, 32,
                      {{2, 2, 18}, {14, 10, 54}, {50, 22, 96}, {130, 44, 116}, {236, 110, 96}, {255, 190, 120}});
}

void draw_sky(canvas& c) {
    screen_kit::paint(c, 0, 0, 320, 200, [](int x, int y) {
        // The horizon glows hottest behind Moss.
        const double dx = (x - kMossX) / 320.0;
        const double t = dmath::pow(y / 199.0, 1.25) + 0.18 - std::min(0.18, dx * dx * 1.2);
        return screen_kit::dithered(t, x, y, kSky, 32);
    });
    screen_kit::sunburst(c, kMossX, kBurstY, 14, 210, kSky, 32, 3);
    screen_kit::starfield(c, 0, 0, 320, 170, 300, 11, {2, 3, 4, 5},
                          [&c](int x, int y) { return c.at(x, y) < kSky + 9 && c.at(x, y) >= kSky; });
}

struct ball_spec {
    double x, y, r;
    int base, n;
    double from_x, from_y, rise;  // where its bounce trail starts
};

void draw_balls(canvas& c) {
    const ball_spec balls[] = {
        {58, 92, 19, pal::lemon, 8, 6, 170, 70},      {262, 86, 17, pal::leaf, 8, 316, 168, 60},
        {22, 146, 9, pal::rose, 8, -20, 120, 40},     {110, 128, 8, pal::teal, 8, 70, 176, 30},
        {214, 132, 10, pal::violet, 8, 250, 176, 34}, {300, 138, 7, pal::tangerine, 8, 330, 110, 24},
        {122, 70, 5, pal::ice, 8, 96, 120, 30},       {234, 72, 6, pal::rose, 8, 200, 120, 30},
        {16, 60, 4, pal::ice, 8, 0, 100, 14},         {306, 60, 4, pal::lemon, 8, 320, 40, 10},
        {86, 160, 3, pal::leaf, 8, 70, 176, 10},      {246, 158, 3, pal::lemon, 8, 266, 176, 10},
    };
    for (const ball_spec& b : balls) {
        if (b.r >= 4)
            screen_kit::trail(c, b.from_x, b.from_y, b.x, b.y + b.r * 0.3, b.rise, static_cast<int>(6 + b.r),
                              pal::ice + 4);
    }
    for (const ball_spec& b : balls) {
        // A soft dark rim keeps each ball off the sky.
        c.disc(b.x, b.y, b.r + 1, b.r + 1, kOutline);
        screen_kit::ball(c, b.x, b.y, b.r, b.base, b.n);
    }
}

void draw_shot_and_burst(canvas& c) {
    const double muzzle = kFloor - 80 * kMossScale;
    // The shot: a white core in a yellow sheath.
    c.fill(static_cast<int>(kMossX) - 1, static_cast<int>(kBurstY), static_cast<int>(kMossX) + 2,
           static_cast<int>(muzzle), kFlash + 1);
    c.fill(static_cast<int>(kMossX), static_cast<int>(kBurstY), static_cast<int>(kMossX) + 1, static_cast<int>(muzzle),
           kFlash);
    // The burst: a flash, spikes, and the two halves of the ball flying off.
    screen_kit::paint(c, static_cast<int>(kMossX) - 22, static_cast<int>(kBurstY) - 22, static_cast<int>(kMossX) + 23,
                      static_cast<int>(kBurstY) + 23, [&](int x, int y) {
                          const double dx = x + 0.5 - kMossX, dy = y + 0.5 - kBurstY;
                          const double a = dmath::atan2(dy, dx);
                          const double spike = 0.55 + 0.45 * dmath::pow(std::abs(dmath::cos(a * 4)), 6.0);
                          const double d = dmath::hypot(dx, dy) / (22 * spike);
                          if (d >= 1.0) return -1;
                          return static_cast<int>(screen_kit::dithered(d * d * 1.2, x, y, kFlash, 8));
                      });
    screen_kit::ball(c, kMossX - 17, kBurstY - 8, 7, pal::berry + 1, 10);
    screen_kit::ball(c, kMossX + 16, kBurstY - 12, 7, pal::berry + 1, 10);
    screen_kit::rng r(5);
    for (int i = 0; i < 14; ++i) {
        const double a = r.unit() * 6.283, d = 20 + r.unit() * 14;
        const int x = static_cast<int>(kMossX + dmath::cos(a) * d), y = static_cast<int>(kBurstY + dmath::sin(a) * d * 0.8);
        c.set(x, y, kFlash + 1);
        c.set(x + 1, y, kFlash + 3);
    }
}

void draw_logo(canvas& c) {
    const canvas mask = screen_kit::block_word("BRAMBLEJACK", 4, 4);
    screen_kit::letter_style st;
    st.bevel = 2;
    st.rim_base = kRim;
    st.rim_n = 16;
    st.outline = kOutline;
    st.extrude = 4;
    st.side_base = kSide;
    st.side_n = 8;
    st.shadow_dx = 3;
    st.shadow_dy = 3;
    st.shadow = kOutline;
    st.face = [](int, int, double depth) { return kFace + std::min(15, static_cast<int>(depth * 16)); };
    const double slant = 0.18;
    const int w = mask.width() + static_cast<int>(std::ceil(slant * mask.height()));
    screen_kit::draw_lettering(c, mask, (320 - w - 4) / 2, 8, st, slant);
}

void draw_splash(picture& p) {
    set_palette(p);
    canvas& c = p.img;
    draw_sky(c);
    screen_kit::bramble_hedge(c, 172, kGround, 7, 17);
    draw_balls(c);
    draw_shot_and_burst(c);
    screen_kit::moss_from_behind(c, kMossX, kFloor, kMossScale, kOutline);
    draw_logo(c);
    screen_kit::centred_text(c, 160, 52, "Moss against the bouncing brambles", pal::light_grey, kOutline, false);
    screen_kit::shadow_text(c, 4, 191, "Freeware v1.0", pal::grey, kOutline, false);
}

const art_registrar splash("pic_0.pcx", draw_splash);

}  // namespace
