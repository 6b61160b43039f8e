#include <gtest/gtest.h>

#include "kit/worx.h"

TEST(Joystick, FirstPollWithAStickFixesTheRestAt64) {
    joystick_reset();
    joystick_take_poll({});  // nothing plugged in: the middle, no buttons
    EXPECT_EQ(JOYSTICKX(), 64);
    EXPECT_EQ(JOYSTICKY(), 64);
    EXPECT_EQ(JOYSTICKBUTTON(0), 0);

    joystick_take_poll({65, 70, {false, false}});  // the rest position
    EXPECT_EQ(JOYSTICKX(), 64);
    EXPECT_EQ(JOYSTICKY(), 64);

    struct row {
        platform::joystick_sample poll;
        int x, y, b0, b1;
    };
    const row rows[] = {
        {{1, 70, {true, false}}, 0, 64, 1, 0},      // full left, fire
        {{128, 128, {false, true}}, 126, 117, 0, 1},  // right and down, jump
        {{65, 1, {true, true}}, 64, 0, 1, 1},
    };
    for (const auto& r : rows) {
        joystick_take_poll(r.poll);
        EXPECT_EQ(JOYSTICKX(), r.x);
        EXPECT_EQ(JOYSTICKY(), r.y);
        EXPECT_EQ(JOYSTICKBUTTON(0), r.b0);
        EXPECT_EQ(JOYSTICKBUTTON(1), r.b1);
    }
    EXPECT_EQ(JOYSTICKBUTTON(2), 0);

    // The pad pulled out: it reads nothing, and the hero stands still.
    joystick_take_poll({});
    EXPECT_EQ(JOYSTICKX(), 64);
    EXPECT_EQ(JOYSTICKY(), 64);
    EXPECT_EQ(JOYSTICKBUTTON(0), 0);
    joystick_reset();
}
