/*
 * Checks the run-time generator's exact values, then my_rand, which reseeds that generator from
 * last_rand and the started platform's clock, and last the spread of one_out_of.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/utils.h"
#include "platform/platform.h"

TEST(Random, RunTimeLibraryGenerator) {
    rtl_srand(1);
    // state = state * 22695477 + 1; bits 16..30
    EXPECT_EQ(rtl_rand(), static_cast<int>((22695478u >> 16) & 0x7FFF));
    rtl_srand(0);
    // State 0 steps to 1, whose bits 16..30 are all zero.
    EXPECT_EQ(rtl_rand(), 0);
    for (int i = 0; i < 1000; ++i) {
        int r = rtl_rand();
        ASSERT_TRUE(r >= 0 && r <= 32767);
        int v = random(300);
        ASSERT_TRUE(v >= 0 && v < 300);
    }
}

TEST(Random, MyRandReseedsFromTheLastValueAndTheClock) {
    platform::config cfg;
    cfg.headless = true;
    cfg.seed_set = true;
    cfg.seed = 123456;  // hundredths: the clock's milliseconds part is 560
    platform::start(cfg, nullptr);
    last_rand = 123;
    const uint16_t first = my_rand();
    // Repeats the reseeding by hand: 683 must give the value my_rand just returned.
    rtl_srand(123 + 560);
    EXPECT_EQ(first, rtl_rand());
    const uint16_t second = my_rand();
    EXPECT_NE(first, second);
    EXPECT_EQ(last_rand, second);
}

TEST(Random, OneOutOf) {
    platform::config cfg;
    cfg.headless = true;
    platform::start(cfg, nullptr);
    EXPECT_EQ(one_out_of(0), 0);
    int ones = 0;
    for (int i = 0; i < 2000; ++i) {
        EXPECT_EQ(one_out_of(1), 0);
        ones += one_out_of(2);
    }
    // An even draw gives about 1000 ones in 2000; 200 either way is some nine standard deviations.
    EXPECT_GT(ones, 800);
    EXPECT_LT(ones, 1200);
}
