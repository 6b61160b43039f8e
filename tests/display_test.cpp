#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/utils.h"
#include "engine/vga.h"
#include "modex/modex.h"
#include "platform/platform.h"
#include "support/archive_writer.h"
#include "support/png_reader.h"

namespace {

std::vector<uint16_t> shown;  // the start address at each retrace
void record_retrace() { shown.push_back(vga.start_address); }

class Display : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        platform::config cfg;
        cfg.headless = true;
        platform::start(cfg, nullptr);
        display = new VGADisplay;
        game_display = display;
    }
    void SetUp() override {
        set_retrace_wait(record_retrace);
        shown.clear();
        display->shaking = 0;
        display->cycling = 0;
        for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(i / 3 % 64);
    }
    void TearDown() override { set_retrace_wait(nullptr); }
    static VGADisplay* display;
};

VGADisplay* Display::display = nullptr;

const uint8_t* entry(int i) { return &palette[i * 3]; }

}  // namespace

TEST_F(Display, ConstructionEntersTheModeWithTheDefaultColours) {
    EXPECT_EQ(vga.start_address, 0);
    EXPECT_EQ(std::memcmp(vga.dac, vga_default_palette, 768), 0);
}

TEST_F(Display, CycleRotatesEverySpeedPlusOneCalls) {
    uint8_t before[768];
    std::memcpy(before, palette, 768);
    display->add_cycle(176, 192, 3);
    display->start_cycling();
    for (int call = 1; call <= 3; ++call) {
        display->cycle();
        EXPECT_EQ(std::memcmp(palette, before, 768), 0) << "call " << call;
    }
    display->cycle();  // the 4th call rotates
    EXPECT_EQ(std::memcmp(entry(176), &before[191 * 3], 3), 0);
    EXPECT_EQ(std::memcmp(entry(177), &before[176 * 3], 3), 0);
    EXPECT_EQ(std::memcmp(entry(175), &before[175 * 3], 3), 0);
    EXPECT_EQ(std::memcmp(entry(192), &before[192 * 3], 3), 0);
    for (int call = 5; call <= 8; ++call) display->cycle();  // the 8th rotates again
    EXPECT_EQ(std::memcmp(entry(176), &before[190 * 3], 3), 0);

    // doit uploads only while cycling; stopping restores the start palette.
    display->doit();
    EXPECT_EQ(std::memcmp(vga.dac, palette, 768), 0);
    display->start_cycling();  // a second start takes no second copy
    display->stop_cycling();
    EXPECT_EQ(std::memcmp(palette, before, 768), 0);
    palette[0] = 63;
    display->stop_cycling();  // not cycling: nothing changes
    EXPECT_EQ(palette[0], 63);
}

TEST_F(Display, SpeedZeroRotatesOnEveryCall) {
    display->add_cycle(160, 176, 0);
    display->start_cycling();
    const uint8_t last = entry(175)[0];
    display->cycle();
    EXPECT_EQ(entry(160)[0], last);
    display->stop_cycling();
}

TEST_F(Display, ShakeLastsCountPlusOneFrames) {
    display->shake_screen(10);
    for (int i = 0; i < 12; ++i) display->showPg(1);
    ASSERT_EQ(shown.size(), 12u);
    for (int i = 0; i < 11; ++i) {
        const int off = shown[i] - 16000;
        EXPECT_TRUE(off >= 0 && off <= 320 && off % 80 == 0) << off;
    }
    EXPECT_EQ(shown[11], 16000);
    EXPECT_EQ(display->shaking, 0);

    display->shake_screen(5);
    display->shake_screen(0);
    display->showPg(0);
    EXPECT_EQ(shown.back(), 0);
}

TEST_F(Display, ScrollsShowEveryStepOnce) {
    display->scrollUp(0, 1, 2);
    ASSERT_EQ(shown.size(), 26u);
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], i * 640);

    shown.clear();
    display->scrollDown(3, 2, 2);
    ASSERT_EQ(shown.size(), 26u);
    EXPECT_EQ(shown.front(), 48000);
    EXPECT_EQ(shown[1], 47360);
    EXPECT_EQ(shown[24], 32640);
    EXPECT_EQ(shown.back(), 32000);
}

TEST_F(Display, PagesClearAndCopyWhole) {
    display->cls(7, 2);
    EXPECT_EQ(READPIXELX(0, 0, 32000), 7);
    EXPECT_EQ(READPIXELX(319, 199, 32000), 7);
    EXPECT_NE(READPIXELX(0, 0, 48000), 7);
    display->copyPage(2, 3);
    EXPECT_EQ(READPIXELX(319, 199, 48000), 7);
    EXPECT_EQ(READPIXELX(0, 0, 48000), 7);
    display->blankPalette();
    for (int i = 0; i < 768; ++i) ASSERT_EQ(vga.dac[i], 0);
    display->setPalette();
    EXPECT_EQ(std::memcmp(vga.dac, palette, 768), 0);
}

TEST_F(Display, PauseCountsFramesAndCyclesWhenAsked) {
    display->add_cycle(176, 192, 0);
    display->start_cycling();
    const uint8_t before = entry(176)[0];
    pause(0, 1);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(entry(176)[0], before);
    pause(3, 1);
    EXPECT_EQ(shown.size(), 3u);
    EXPECT_NE(entry(176)[0], before);
    EXPECT_EQ(std::memcmp(vga.dac, palette, 768), 0);
    display->stop_cycling();
    pause(2, 0);
    EXPECT_EQ(shown.size(), 5u);
}

// ---------------------------------------------------------------- the frame a player sees

namespace {

// The display on the headless frame clock, with screenshots at the ticks
// given; the frames run from tick 1.
class FrameShots {
public:
    explicit FrameShots(const std::vector<long>& ticks) : dir_(make_temp_dir()) {
        platform::config cfg;
        cfg.headless = true;
        for (long t : ticks) cfg.shots.push_back({t, file(t)});
        platform::start(cfg, nullptr);
        connect_display_to_platform();
    }
    ~FrameShots() {
        set_retrace_wait(nullptr);
        platform::config plain;
        plain.headless = true;
        platform::start(plain, nullptr);
        std::filesystem::remove_all(dir_);
    }
    std::string file(long tick) const { return dir_ + "/" + std::to_string(tick) + ".png"; }
    // The colour at x, y of the screenshot of that tick.
    uint32_t colour(long tick, int x, int y) const {
        rgb_image shot;
        if (!read_png(file(tick), &shot)) {
            ADD_FAILURE() << "no screenshot of tick " << tick;
            return 0xFFFFFFFF;
        }
        return shot.at(x, y);
    }

private:
    std::string dir_;
};

uint32_t widened(uint8_t r, uint8_t g, uint8_t b) {
    auto w = [](uint8_t v) { return static_cast<uint32_t>(v << 2 | v >> 4); };
    return w(r) << 16 | w(g) << 8 | w(b);
}

}  // namespace

TEST_F(Display, AFadeStepShowsInTheFrameOfItsRetrace) {
    // Each step is written right after its wait, so the beam draws that
    // frame with it; the last (after the 64th wait) shows in frame 64 too.
    FrameShots shots({1, 3, 30, 64});
    vga.start_address = 0;
    FILLRECTANGLEX(0, 0, 320, 200, 0, 1);
    std::memset(vga.dac, 42, sizeof vga.dac);
    static const uint8_t target[768] = {0, 0, 0, 63, 40, 0};
    PALUP(target);  // frames 1 to 64; it climbs to one below the target
    EXPECT_EQ(platform::tick_count(), 64);
    WAITVBLANK();  // frame 64 is drawn
    EXPECT_EQ(shots.colour(1, 160, 100), widened(0, 0, 0));
    EXPECT_EQ(shots.colour(3, 0, 0), widened(1, 0, 0));
    EXPECT_EQ(shots.colour(30, 319, 199), widened(28, 5, 0));
    EXPECT_EQ(shots.colour(64, 160, 100), widened(62, 39, 0));
}

TEST_F(Display, ACycleStepShowsInTheFrameOfItsRetrace) {
    FrameShots shots({1, 2, 5});
    // Sixteen stripes of the cycled range, on the page shown.
    for (int j = 0; j < 16; ++j) {
        uint8_t* e = &palette[(176 + j) * 3];
        e[0] = static_cast<uint8_t>(j * 4);
        e[1] = 0;
        e[2] = static_cast<uint8_t>(63 - j * 4);
        FILLRECTANGLEX(static_cast<int16_t>(j * 20), 0, static_cast<int16_t>(j * 20 + 20), 200, 0,
                       static_cast<uint16_t>(176 + j));
    }
    display->setPalette();
    display->add_cycle(176, 192, 0);  // a turn every frame
    display->start_cycling();
    // The main loop's frame: the palette turned, the page shown, and its
    // colours written right after the wait.
    for (int frame = 1; frame <= 6; ++frame) {
        display->cycle();
        display->showPg(0);
        display->doit();
    }
    display->stop_cycling();
    for (long t : {1L, 2L, 5L}) {
        for (int j : {0, 3, 15}) {
            // After t turns, stripe j has what entry (j - t) mod 16 had.
            const int was = (j - static_cast<int>(t)) & 15;
            EXPECT_EQ(shots.colour(t, j * 20 + 10, 100),
                      widened(static_cast<uint8_t>(was * 4), 0, static_cast<uint8_t>(63 - was * 4)))
                << "frame " << t << ", stripe " << j;
        }
    }
}
