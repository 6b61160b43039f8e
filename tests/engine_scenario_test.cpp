// A room as the game draws it: a picture from the archive on the background
// page, actors run by the cast over it, frames shown through the frame
// clock, and the screenshot checked for the picture's colours and the
// sprites where the actors are.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/cast.h"
#include "engine/pic.h"
#include "engine/vga.h"
#include "game/main_loop.h"
#include "kit/archive.h"
#include "modex/modex.h"
#include "platform/platform.h"
#include "support/archive_writer.h"
#include "support/engine_fixture.h"
#include "support/pcx_writer.h"
#include "support/png_reader.h"

namespace {

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00, kYellow = 0xFFFF00;

std::string room_picture() {
    std::vector<uint8_t> pixels(320 * 200);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) pixels[static_cast<size_t>(y * 320 + x)] = x < 160 ? 1 : 2;
    }
    std::vector<uint8_t> rgb(768, 0);
    rgb[3] = 255;  // 1: red
    rgb[8] = 255;  // 2: blue
    rgb[10] = 255;  // 3: green
    rgb[12] = 255;  // 4: yellow
    rgb[13] = 255;
    return encode_pcx(320, 200, pixels, rgb);
}

}  // namespace

TEST(EngineScenario, PictureAndSpritesReachTheScreenshot) {
    catch_fatal_stops fatal;
    const std::string dir = make_temp_dir();
    write_archive(dir + "/data.mbx", {{"ROOM.PCX", room_picture()},
                                      {"BALL.L", loop_element({{8, 8, 3}})},
                                      {"HERO.L", loop_element({{6, 10, 4}, {6, 10, 4}})}});
    const long kShotTick = 20;
    platform::config cfg;
    cfg.headless = true;
    cfg.shots.push_back({kShotTick, dir + "/shot.png"});
    platform::start(cfg, nullptr);
    ASSERT_EQ(STARTRESOURCE((dir + "/data.mbx").c_str()), 3);

    cast stage;
    preloads loops;
    the_preloads = &loops;
    static VGADisplay* display = new VGADisplay;  // lives to the end, as in the game
    game_display = display;
    download_pos = 48000;

    show_picture("room.pcx", 2, 1);
    display->copyPage(2, 0);
    display->copyPage(2, 1);
    char ball_name[] = "BALL.L";
    char hero_name[] = "hero.l";
    loops.add(ball_name, 1);
    loops.add(hero_name, 0);

    actor* ball = stage.add(nullptr, nullptr, 1);
    ball->init(2, 0, 0, ball_name, 0, 1);  // a pixel a frame to the right
    ball->make_fast_actor();
    ball->put_at_mapxy(100, 50, 1);
    actor* hero = stage.add(nullptr, nullptr, 0);
    hero->init(0, 0, 0, hero_name, 5, 2);
    hero->set_cycle(1, 0);
    hero->put_at_mapxy(200, 150, 1);

    displayed_page = 0;
    while (platform::tick_count() < kShotTick) {
        non_displayed_page = static_cast<uint8_t>(displayed_page ^ 1);
        stage.doit();
        display->cycle();
        displayed_page = non_displayed_page;
        display->showPg(displayed_page);
        display->doit();
    }
    // The frame of the last wait is drawn by the time the display closes,
    // as when the game ends there.
    platform::text_mode();
    set_retrace_wait(nullptr);
    platform::set_screen_source(nullptr);

    rgb_image shot;
    ASSERT_TRUE(read_png(dir + "/shot.png", &shot));
    ASSERT_EQ(shot.width, 320);
    ASSERT_EQ(shot.height, 200);
    EXPECT_EQ(shot.at(10, 190), kRed);     // the picture, in its own colours
    EXPECT_EQ(shot.at(300, 10), kBlue);
    EXPECT_GT(ball->shiftx, 100);          // it moved...
    EXPECT_EQ(shot.at(ball->shiftx + 4, ball->shifty + 4), kGreen);  // ...and is drawn there
    EXPECT_EQ(shot.at(ball->shiftx, ball->shifty), kRed);  // its transparent corner
    EXPECT_EQ(shot.at(ball->shiftx - 2, ball->shifty + 4), kRed);  // no trail behind it
    EXPECT_EQ(shot.at(203, 155), kYellow);
    EXPECT_EQ(shot.at(200, 150), kBlue);

    the_preloads = nullptr;
    close_resource();
    std::filesystem::remove_all(dir);
}
