// A game controller through SDL (a virtual one): the setup screen switches
// it on with a fire press, and then the stick runs, A fires and B jumps.
#include <gtest/gtest.h>

#include <functional>

#include "engine/key.h"
#include "front/setup.h"
#include "game/globals.h"
#include "kit/worx.h"
#include "modex/modex.h"
#include "platform/platform.h"
#include "support/game_stage.h"

namespace {

constexpr uint8_t kEnterKey = 28;
constexpr int16_t kFullLeft = -32768, kFullRight = 32767;

// Every wait for the retrace of the screen under test comes here, so that
// the pad can be worked while the screen waits inside its own loop.
std::function<void(int)> on_wait;
int waits = 0;
void wait_and_act() {
    platform::wait_tick();
    ++waits;
    if (on_wait) on_wait(waits);
}

class Gamepad : public GameStage {
protected:
    void SetUp() override {
        GameStage::SetUp();
        joystick_reset();
        ASSERT_TRUE(platform::attach_virtual_pad());
        JOYSTICKUPDATE();  // as the game starts: the rest is where the stick is now
        joy_calibrated = 0;
    }
    void TearDown() override {
        set_retrace_wait(platform::wait_tick);
        on_wait = nullptr;
        platform::detach_virtual_pad();
        joystick_reset();
        joy_calibrated = 0;
        GameStage::TearDown();
    }
    // A room with no ball in it that stays open: only the hero moves.
    void quiet_room() {
        begin(0);
        clear_balls();
        ball_count = 1;
        frame(2);
    }
    void pad(int16_t x, bool a = false, bool b = false) { platform::set_virtual_pad({x, 0, a, b}); }
};

TEST_F(Gamepad, OffUntilTheSetupScreenSeesFire) {
    quiet_room();
    const int x0 = ego->x;
    pad(kFullLeft, true, true);
    frame(5);
    EXPECT_EQ(ego->x, x0);
    EXPECT_EQ(shot_count, 0);
    EXPECT_EQ(ego->position, 2);  // standing, not in a jump
    pad(0);
}

TEST_F(Gamepad, SetupFirePressSwitchesItOnThenStickRunsAFiresBJumps) {
    // The player presses and lets go of A on the setup screen, then Enter.
    waits = 0;
    on_wait = [this](int n) {
        if (n == 5) pad(0, true);
        if (n == 10) pad(0, false);
        if (n == 20) hold(kEnterKey);
        if (n == 22) release(kEnterKey);
        if (n == 400) hold(kEscKey);  // never needed: the screen lets go of us
    };
    set_retrace_wait(wait_and_act);
    game_setup();
    set_retrace_wait(platform::wait_tick);
    on_wait = nullptr;
    release(kEscKey);
    EXPECT_LT(waits, 400);
    EXPECT_EQ(joystick_used, 1);
    EXPECT_EQ(joy_calibrated, 1);

    quiet_room();
    const int x0 = ego->x;
    pad(0);
    frame(3);
    EXPECT_EQ(ego->x, x0);  // the middle: he stands

    pad(kFullLeft);
    frame(4);
    EXPECT_LT(ego->x, x0);
    EXPECT_EQ(ego->position, 1);
    const int x1 = ego->x;
    pad(kFullRight);
    frame(8);
    EXPECT_GT(ego->x, x1);
    pad(0);
    frame(3);

    // A fires once a press, however long it is held.
    max_shot = 3;
    pad(0, true);
    frame();
    EXPECT_EQ(shot_count, 1);
    frame(5);
    EXPECT_EQ(shot_count, 1);
    pad(0);
    frame();
    pad(0, true);
    frame();
    EXPECT_EQ(shot_count, 2);
    pad(0);
    frame();

    // B jumps: up he goes, and lands again.
    const int y0 = ego->y;
    pad(0, false, true);
    frame(3);
    EXPECT_EQ(ego->position, 3);
    EXPECT_LT(ego->y, y0);
    pad(0);
    frame(30);
    EXPECT_EQ(ego->y, y0);
}

}  // namespace
