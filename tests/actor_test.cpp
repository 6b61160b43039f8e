/*
 * Exercises actor placement, motion, cel cycling and loop changes on loops that are preloaded
 * before each test. Positions and sizes are kept in half-pixels, with the shift fields holding the
 * same values in whole pixels. Calls such as set_motion, set_cycle and new_loop only record what
 * is wanted; move and cycle then apply it a frame at a time, which is why the checks follow those
 * calls.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/vga.h"
#include "kit/archive.h"
#include "modex/modex.h"
#include "support/engine_fixture.h"

namespace {

// Loops must be loaded before a test names them, because new_loop stops fatally on a name that was
// not preloaded.
class Actor : public EngineStage {
protected:
    void SetUp() override {
        EngineStage::SetUp();
        load("one.l");
        load("three.l");
        load("big.l");
    }
};

}  // namespace

TEST_F(Actor, PlacedInPixelsOrHalfPixels) {
    actor* a = make("one.l", 0, 0);
    // The last argument 1 marks the coordinates as whole pixels, so 10, 20 is stored doubled as
    // 20, 40.
    a->put_at_mapxy(10, 20, 1);
    EXPECT_EQ(a->x, 20);
    EXPECT_EQ(a->y, 40);
    EXPECT_EQ(a->shiftx, 10);
    EXPECT_EQ(a->shifty, 20);
    EXPECT_EQ(a->x_otherp, 20);
    EXPECT_EQ(a->map_y, 40);
    // The first loop gives the sizes at once: twice the cel in half-pixels.
    EXPECT_EQ(a->width, 8);
    EXPECT_EQ(a->height, 8);
    EXPECT_EQ(a->shiftw, 4);
    EXPECT_TRUE(a->has(sig_active));
    EXPECT_TRUE(a->has(sig_new_looping));
}

TEST_F(Actor, DefaultMotionStopsAtLeftRightAndTopOnly) {
    struct row {
        int16_t x, y, x_step, y_step, want_x, want_y;
    };
    // The right limit is 640 less the actor's width: 630 + 5 = 635 is past 640 - 8, so x ends at
    // 632.
    const row rows[] = {
        {1, 50, -3, 0, 0, 50},        // stops at 0
        {630, 50, 5, 0, 632, 50},     // right edge at 640 (width 8)
        {100, 2, 0, -5, 100, 0},      // a negative y becomes 0
        {100, 390, 0, 20, 100, 410},  // no bottom limit
    };
    for (const auto& r : rows) {
        actor* a = make("one.l", r.x, r.y);
        a->set_motion(r.x_step, r.y_step, 0);
        a->move();
        EXPECT_EQ(a->x, r.want_x);
        EXPECT_EQ(a->y, r.want_y);
        // x_otherp keeps the position from before the move, even when the step was cut short at an
        // edge.
        EXPECT_EQ(a->x_otherp, r.x);
        EXPECT_EQ(a->shiftx, r.want_x / 2);
    }
}

TEST_F(Actor, MotionSetsFacingFromTheSign) {
    actor* a = make("one.l", 0, 0);
    // 5 is neither facing value that set_motion assigns, so it shows that a purely vertical motion
    // leaves facing alone.
    a->facing = 5;
    a->set_motion(0, 5, 3);
    EXPECT_EQ(a->facing, 5);
    EXPECT_EQ(a->mover, 3);
    a->set_motion(-2, 0, 0);
    EXPECT_EQ(a->facing, 1);
    a->set_motion(2, 0, 0);
    EXPECT_EQ(a->facing, 2);
}

TEST_F(Actor, MoverCallbackDecidesThePosition) {
    // The callback receives the position with the step already added: 100 - 100 = 0, and its own
    // 50 makes 150.
    actor* a = make("one.l", 100, 100, 1, nullptr, [](actor*, int16_t* nx, int16_t* ny) {
        *nx = static_cast<int16_t>(*nx + 50);
        *ny = -7;  // no clamping on the mover's word
    });
    a->x_step = -100;
    a->move();
    EXPECT_EQ(a->x, 150);
    EXPECT_EQ(a->y, -7);
    // Halving rounds down, not towards zero: -7 becomes -4, where C++ division would give -3.
    EXPECT_EQ(a->shifty, -4);
}

TEST_F(Actor, CyclerKinds) {
    // The cels shown over twelve frames with cycle speed 0 after the first
    // (loop-taking) cycle.
    struct row {
        uint8_t cycler;
        uint8_t start;
        std::vector<int> cels;
    };
    // Kinds 1 and 2 wrap forwards and backwards, 4 and 5 stop at the last and first cel, and 0 and
    // 9 hold the cel. The first entry is always the start cel, since the cycle that takes the loop
    // does not advance.
    const row rows[] = {
        {1, 0, {0, 1, 2, 0, 1, 2}},
        {2, 0, {0, 2, 1, 0, 2, 1}},
        {4, 0, {0, 1, 2, 2, 2, 2}},
        {5, 2, {2, 1, 0, 0, 0, 0}},
        {0, 1, {1, 1, 1, 1, 1, 1}},
        {9, 1, {1, 1, 1, 1, 1, 1}},
    };
    for (const auto& r : rows) {
        actor* a = make("three.l", 0, 0);
        a->set_cycle(r.cycler, 0);
        // Must come after set_cycle, which can overwrite cur_cel; kind 4 leaves it at 255.
        a->cur_cel = r.start;
        std::vector<int> seen;
        for (int f = 0; f < 6; ++f) {
            a->cycle();
            seen.push_back(a->cur_cel);
            // The width follows the cel on show: cel 0 is 2 pixels wide, cel 2 is 6.
            EXPECT_EQ(a->shiftw, 2 * (a->cur_cel + 1));
        }
        EXPECT_EQ(seen, r.cels) << "cycler " << int(r.cycler);
    }
    actor* random_cels = make("three.l", 0, 0);
    random_cels->set_cycle(3, 0);
    for (int f = 0; f < 50; ++f) {
        random_cels->cycle();
        EXPECT_LT(random_cels->cur_cel, 3);
    }
}

TEST_F(Actor, ForwardOnceShowsEachCelSpeedPlusOneFramesThenStops) {
    actor* a = make("three.l", 0, 0);
    a->set_cycle(4, 2);
    EXPECT_EQ(a->cur_cel, 255);
    std::vector<int> cels;
    std::vector<int> cyclers;
    for (int f = 1; f <= 10; ++f) {
        a->cycle();
        cels.push_back(a->cur_cel);
        cyclers.push_back(a->cycler);
    }
    // Speed 2 holds each cel for three frames. Cel 2 is due to end at frame 10, where the cycler
    // drops to 0 and the cel stays.
    EXPECT_EQ(cels, (std::vector<int>{0, 0, 0, 1, 1, 1, 2, 2, 2, 2}));
    EXPECT_EQ(cyclers, (std::vector<int>{4, 4, 4, 4, 4, 4, 4, 4, 4, 0}));

    actor* one = make("one.l", 0, 0);
    one->set_cycle(1, 0);
    for (int f = 0; f < 4; ++f) {
        one->cycle();
        EXPECT_EQ(one->cur_cel, 0);
    }
}

TEST_F(Actor, NewLoopOnAnActiveActorChangesSizeAtTheNextCycle) {
    actor* a = make("one.l", 0, 0);
    a->cycle();  // takes the first loop
    // new_loop writes to the name it is given, so it needs a modifiable string, not a literal.
    std::string big = "BIG.L";
    a->new_loop(big.data(), 0);
    EXPECT_EQ(big, "big.l");  // lower-cased in place
    EXPECT_STREQ(a->loop_name, "big.l");
    EXPECT_EQ(a->shiftw, 4);  // still the old size...
    EXPECT_EQ(a->width, 8);
    a->cycle();
    // The old width has to survive the change, or the larger or smaller new cel would leave the
    // wrong area erased.
    EXPECT_EQ(a->w_otherp, 8);  // ...which this frame erases
    EXPECT_EQ(a->shiftw, 8);
    EXPECT_EQ(a->width, 16);
    EXPECT_EQ(a->height, 12);
    EXPECT_FALSE(a->has(sig_new_looping));

    std::string three = "three.l";
    a->set_cycle(1, 0);
    a->new_loop(three.data(), 2);
    a->cycle();
    EXPECT_EQ(a->cur_cel, 2);  // no advance in the loop-taking cycle
    std::string missing = "nope.l";
    // A missing loop stops at new_loop itself, without waiting for the next cycle.
    EXPECT_FATAL(a->new_loop(missing.data(), 0), "Preload not found!");
}

TEST_F(Actor, FastActorTurnsSlowOnASlowLoop) {
    std::string fast_name = "fast.l";
    write_archive(dir + "/f.mbx", {{"FAST.L", loop_element({{4, 4, 6}})},
                                   {"ONE.L", loop_element({{4, 4, 5}})}});
    ASSERT_GT(STARTRESOURCE((dir + "/f.mbx").c_str()), 0);
    load("fast.l", 1);
    actor* a = make("fast.l", 40, 40);
    a->make_fast_actor();
    EXPECT_EQ(a->fast_actor, 1);
    std::string one = "one.l";
    a->new_loop(one.data(), 0);
    // The flag is cleared inside new_loop, with no cycle in between.
    EXPECT_EQ(a->fast_actor, 0);
    a->new_loop(fast_name.data(), 0);
    EXPECT_EQ(a->fast_actor, 0);  // needs make_fast_actor again
}
