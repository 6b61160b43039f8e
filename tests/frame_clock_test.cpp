// The headless machine: ticks, the time of day, scripted keys and Pause.
#include <gtest/gtest.h>

#include <vector>

#include "platform/bios_keyboard.h"
#include "platform/input_script.h"
#include "platform/platform.h"

namespace {

struct seen_byte {
    long tick;
    uint8_t byte;
};
std::vector<seen_byte> seen;
void record_byte(uint8_t b) { seen.push_back({platform::tick_count(), b}); }

void start_headless(const std::string& script_text, long seed = -1) {
    platform::config cfg;
    cfg.headless = true;
    if (seed >= 0) {
        cfg.seed_set = true;
        cfg.seed = static_cast<uint32_t>(seed);
    }
    platform::input_script script;
    std::string err;
    ASSERT_TRUE(platform::parse_input_script(script_text, "t", &script, &err)) << err;
    platform::start(cfg, &script);
    seen.clear();
    platform::bios_reset_keyboard();
    platform::set_keyboard_vector(record_byte);
}

}  // namespace

TEST(FrameClock, TimeOfDayAdvancesWithTheTicks) {
    start_headless("", 100);  // one second after midnight
    EXPECT_EQ(platform::time_of_day_ms(), 1000u);
    for (int i = 0; i < 7; ++i) platform::wait_tick();
    EXPECT_EQ(platform::tick_count(), 7);
    EXPECT_EQ(platform::time_of_day_ms(), 1100u);
    for (int i = 0; i < 63; ++i) platform::wait_tick();
    EXPECT_EQ(platform::time_of_day_ms(), 2000u);

    start_headless("seed 8639999\n");  // the script's seed: one hundredth before midnight
    EXPECT_EQ(platform::time_of_day_ms(), 86399990u);
    platform::wait_tick();
    EXPECT_EQ(platform::time_of_day_ms(), 4u);  // the day wraps
}

TEST(FrameClock, ScriptedKeysArriveAtTheStartOfTheirTick) {
    start_headless("0 down Space\n3 tap Left\n3 down A\n");
    platform::wait_tick();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].tick, 1);  // tick 0 comes with the first boundary
    EXPECT_EQ(seen[0].byte, 0x39);
    platform::wait_tick();
    platform::wait_tick();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[1].tick, 3);
    EXPECT_EQ(seen[1].byte, 0xE0);
    EXPECT_EQ(seen[2].byte, 0x4B);
    EXPECT_EQ(seen[3].byte, 0x1E);
    platform::wait_tick();
    platform::wait_tick();
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[4].tick, 5);  // the tap's release two ticks on
    EXPECT_EQ(seen[5].byte, 0xCB);
}

TEST(FrameClock, PauseHoldsUntilTheNextKeyPress) {
    start_headless("2 down Pause\n5 up Space\n9 down Z\n");
    platform::wait_tick();
    platform::wait_tick();  // Pause comes at tick 2 and holds this wait...
    EXPECT_EQ(platform::tick_count(), 9);  // ...past a release, until Z goes down
    ASSERT_EQ(seen.size(), 8u);
    EXPECT_EQ(seen[0].byte, 0xE1);
    EXPECT_EQ(seen[6].byte, 0xB9);
    EXPECT_EQ(seen[7].byte, 0x2C);
    platform::wait_tick();
    EXPECT_EQ(platform::tick_count(), 10);
    platform::set_keyboard_vector(nullptr);
}
