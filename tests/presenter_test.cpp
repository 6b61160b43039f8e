// The window's picture as the presenter draws it: where it goes in windows
// of every shape, how the 200 rows spread over 240 per step of scale, the
// black borders, the colour table's pixels, and which GL counts as no GPU.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/platform.h"
#include "platform/presenter.h"

using platform::picture_rect;

TEST(Presenter, PictureIsTheBiggestWholeNumberFitCentred) {
    const struct {
        int window_w, window_h;
        picture_rect want;  // x, y, w, h, scale
    } cases[] = {
        {320, 240, {0, 0, 320, 240, 1}},
        {960, 720, {0, 0, 960, 720, 3}},      // the default window
        {1280, 1024, {0, 32, 1280, 960, 4}},  // Xvfb's fullscreen
        {1920, 1080, {320, 60, 1280, 960, 4}},
        {1000, 700, {180, 110, 640, 480, 2}},
        {2560, 1440, {320, 0, 1920, 1440, 6}},
        {3840, 2160, {480, 0, 2880, 2160, 9}},
        {959, 720, {159, 120, 640, 480, 2}},  // a pixel short of 3x
        {300, 200, {-10, -20, 320, 240, 1}},  // smaller than 1x: the middle, clipped
        {0, 0, {-160, -120, 320, 240, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.window_w << "x" << c.window_h);
        const picture_rect r = platform::fit_picture(c.window_w, c.window_h);
        EXPECT_EQ(r.x, c.want.x);
        EXPECT_EQ(r.y, c.want.y);
        EXPECT_EQ(r.w, c.want.w);
        EXPECT_EQ(r.h, c.want.h);
        EXPECT_EQ(r.scale, c.want.scale);
    }
}

namespace {

constexpr uint32_t kUntouched = 0xDEADBEEF;
constexpr uint32_t kBlack = 0xFF000000;

// A screen whose every pixel tells its row and column: index (x * 7 + y * 3)
// & 255, and a colour table that keeps the index, so a pixel of the picture
// names the screen pixel it came from.
struct test_screen {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(64000);
    uint32_t lut[256];
    test_screen() {
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) pixels[static_cast<size_t>(y * 320 + x)] = static_cast<uint8_t>(x * 7 + y * 3);
        }
        for (uint32_t i = 0; i < 256; ++i) lut[i] = 0xFF000000u | i << 8;
    }
    // The nearest screen pixel to the centre of picture pixel (px, py).
    uint32_t expected(int px, int py, int k) const {
        const int x = px / k;
        const int y = static_cast<int>(std::floor((py + 0.5) * 200.0 / (240.0 * k)));
        return lut[pixels[static_cast<size_t>(y * 320 + x)]];
    }
};

struct test_image {
    int width, height, pitch;
    std::vector<uint32_t> pixels;
    test_image(int w, int h, int padding = 0)
        : width(w), height(h), pitch(w + padding), pixels(static_cast<size_t>((w + padding) * h), kUntouched) {}
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y * pitch + x)]; }
};

// Every pixel of the image, padding included: the picture where it lies
// (nearest screen pixel), `outside` everywhere else.
void expect_image(const test_image& img, const test_screen& screen, const picture_rect& at,
                  uint32_t outside) {
    int wrong = 0;
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.pitch; ++x) {
            const int px = x - at.x;
            const int py = y - at.y;
            const bool in = x < img.width && px >= 0 && px < at.w && py >= 0 && py < at.h;
            const uint32_t want = in ? screen.expected(px, py, at.scale)
                                     : (x < img.width ? outside : kUntouched);
            if (img.at(x, y) != want && ++wrong <= 5) {
                ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << img.at(x, y)
                              << " not " << want;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace

TEST(Presenter, EachPictureRowShowsTheScreenRowUnderItsCentre) {
    const test_screen screen;
    const struct {
        int w, h, padding;
    } windows[] = {{320, 240, 0}, {640, 480, 3}, {960, 720, 0}, {1280, 1024, 0},
                   {1600, 1200, 1}, {2880, 2160, 0}, {300, 200, 2}, {333, 250, 0}};
    for (const auto& win : windows) {
        SCOPED_TRACE(::testing::Message() << win.w << "x" << win.h << " pitch +" << win.padding);
        test_image img(win.w, win.h, win.padding);
        const picture_rect at = platform::fit_picture(win.w, win.h);
        platform::draw_picture(screen.pixels.data(), screen.lut, at, img.pixels.data(), img.width,
                               img.height, img.pitch);
        expect_image(img, screen, at, kUntouched);  // nothing outside the picture written

        platform::draw_borders(at, kBlack, img.pixels.data(), img.width, img.height, img.pitch);
        expect_image(img, screen, at, kBlack);  // and the borders black, the padding left alone
    }
}

TEST(Presenter, TheExtraRowsFallEvenly) {
    // Scale 1: every fifth screen row twice, the middle one of the five.
    const test_screen screen;
    test_image img(320, 240);
    const picture_rect at = platform::fit_picture(320, 240);
    platform::draw_picture(screen.pixels.data(), screen.lut, at, img.pixels.data(), 320, 240, 320);
    const int first_rows[] = {0, 1, 2, 2, 3, 4, 5, 6, 7, 7, 8, 9};
    for (int r = 0; r < 12; ++r) EXPECT_EQ(img.at(0, r), screen.lut[first_rows[r] * 3 & 255]) << r;
    EXPECT_EQ(img.at(0, 239), screen.lut[199 * 3 & 255]);

    // At any scale k a screen row takes 1.2 k picture rows rounded either way,
    // any five in a row take 6 k, and the pattern reads the same from the bottom.
    for (int k = 1; k <= 9; ++k) {
        SCOPED_TRACE(::testing::Message() << "scale " << k);
        test_image big(320 * k, 240 * k);
        const picture_rect full{0, 0, 320 * k, 240 * k, k};
        platform::draw_picture(screen.pixels.data(), screen.lut, full, big.pixels.data(), big.width,
                               big.height, big.pitch);
        std::vector<int> count(200, 0);
        int row = 0;
        for (int y = 0; y < 200; ++y) {
            while (row < big.height && big.at(5 * k, row) == screen.lut[(35 + y * 3) & 255]) {
                ++count[static_cast<size_t>(y)];
                ++row;
            }
        }
        ASSERT_EQ(row, big.height) << "rows out of order or missing";
        for (int y = 0; y < 200; ++y) {
            EXPECT_TRUE(count[y] == 6 * k / 5 || count[y] == (6 * k + 4) / 5) << y << ": " << count[y];
            EXPECT_EQ(count[y], count[199 - y]) << y;
            if (y + 5 <= 200) {
                EXPECT_EQ(count[y] + count[y + 1] + count[y + 2] + count[y + 3] + count[y + 4], 6 * k) << y;
            }
        }
    }
}

TEST(Presenter, SixBitColoursWidenLikeTheMonitor) {
    std::vector<uint8_t> dac(768, 0);
    dac[3] = 63;  // entry 1
    dac[4] = 32;
    dac[5] = 1;
    dac[6] = 21;  // entry 2
    dac[7] = 42;
    dac[8] = 64 + 10;  // only six bits reach the DAC
    uint32_t lut[256];
    platform::palette_to_pixels(dac.data(), platform::pixel_layout{}, lut);
    EXPECT_EQ(lut[0], 0xFF000000u);
    EXPECT_EQ(lut[1], 0xFFFF8204u);
    EXPECT_EQ(lut[2], 0xFF55AA28u);
    // A surface that keeps blue high and has no alpha.
    platform::palette_to_pixels(dac.data(), platform::pixel_layout{0, 8, 16, 0}, lut);
    EXPECT_EQ(lut[0], 0u);
    EXPECT_EQ(lut[1], 0x0482FFu);

    // The screenshots' conversion, 1:1, is the same table.
    std::vector<uint8_t> pixels(64000, 0);
    pixels[1] = 1;
    pixels[63999] = 2;
    std::vector<uint32_t> out(64000);
    platform::convert_screen(pixels.data(), dac.data(), out.data());
    EXPECT_EQ(out[0], 0xFF000000u);
    EXPECT_EQ(out[1], 0xFFFF8204u);
    EXPECT_EQ(out[63999], 0xFF55AA28u);
}

TEST(Presenter, SoftwareGlIsToldFromAGpu) {
    const struct {
        const char* name;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa DRI Intel(R) Software Rasterizer", true},
        {"zink (lavapipe)", true},
        {"GDI Generic", true},
        {"D3D12 (Microsoft Basic Render Driver)", true},
        {nullptr, true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"virgl", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::is_software_gl(c.name), c.software) << (c.name ? c.name : "(none)");
    }
}
