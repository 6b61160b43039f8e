/*
 * Raw scan codes are fed byte by byte through platform::keyboard_interrupt, and the tests check
 * where they come out: in the gr_keys table, in the exit routine, and as characters waiting in the
 * BIOS buffer. The fixture installs the grab from an empty keyboard state, because table, buffer
 * and shift state are shared by all tests. With the grab on, at most one character waits; without
 * it, characters queue in order and the table stands still.
 */
#include <gtest/gtest.h>

#include "engine/key.h"
#include "platform/bios_keyboard.h"

namespace {

int exits = 0;
void count_exit() { ++exits; }

class Keyboard : public ::testing::Test {
protected:
    void SetUp() override {
        platform::bios_reset_keyboard();
        gr_start_kbd_grab();
        exits = 0;
        set_exit_routine(count_exit);
    }
    void TearDown() override {
        gr_end_kbd_grab();
        set_exit_routine(nullptr);
    }
    static void send(std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) platform::keyboard_interrupt(b);
    }
};

}  // namespace

TEST_F(Keyboard, TableFollowsPressesAndReleases) {
    send({0x4B});  // Left held...
    send({0x39});
    EXPECT_EQ(gr_keys[0x39], 1);
    EXPECT_EQ(gr_keys[0x4B], 1);
    send({0x39, 0x39});  // autorepeat changes nothing
    EXPECT_EQ(gr_keys[0x39], 1);
    send({0xB9});
    EXPECT_EQ(gr_keys[0x39], 0);
    EXPECT_EQ(gr_keys[0x4B], 1);  // ...throughout
    send({0x9F});                 // release of a key never seen pressed
    EXPECT_EQ(gr_keys[0x1F], 0);
    for (int i = 0; i < 128; ++i) EXPECT_LE(gr_keys[i], 1) << i;
}

TEST_F(Keyboard, ExtendedArrowSharesTheKeypadEntry) {
    // The entry is set by hand so that its clearing shows: 0xE0 is 0x60 with the release bit 0x80
    // added.
    gr_keys[0x60] = 1;
    send({0xE0, 0x48});
    EXPECT_EQ(gr_keys[0x48], 1);
    EXPECT_EQ(gr_keys[0x60], 0);  // the prefix counts as a release of 0x60
    send({0xE0, 0xC8});
    EXPECT_EQ(gr_keys[0x48], 0);
}

TEST_F(Keyboard, F10PressCallsTheExitRoutineOnce) {
    send({0x44});
    EXPECT_EQ(exits, 1);
    send({0xC4});
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(gr_keys[0x44], 0);
    set_exit_routine(nullptr);
    send({0x44});  // no routine yet: ignored
    EXPECT_EQ(exits, 1);
}

TEST_F(Keyboard, OnlyTheLatestCharacterWaits) {
    send({0x1E});  // a
    ASSERT_TRUE(platform::bios_key_ready());
    send({0x9E});  // its release throws it away
    EXPECT_FALSE(platform::bios_key_ready());
    send({0x2A, 0x1E});  // shift + a
    EXPECT_EQ(platform::bios_take_key(), 0x1E00 | 'A');
    // Shift is still down from the step before, so the character is 'D' and not 'd'.
    send({0x1F, 0x20});  // s then d: only d is left
    EXPECT_EQ(platform::bios_take_key(), 0x2000 | 'D');
    EXPECT_FALSE(platform::bios_key_ready());
}

TEST_F(Keyboard, UninstalledHandlerLeavesTheBiosBufferAlone) {
    gr_end_kbd_grab();
    gr_end_kbd_grab();  // a second call changes nothing
    // Enter is never released here, yet all three presses must come out in order.
    send({0x1E, 0x9E, 0x30, 0xB0, 0x1C});
    EXPECT_EQ(gr_keys[0x1C], 0);  // the table no longer follows
    EXPECT_EQ(platform::bios_take_key() & 0xFF, 'a');
    EXPECT_EQ(platform::bios_take_key() & 0xFF, 'b');
    EXPECT_EQ(platform::bios_take_key() & 0xFF, '\r');
    EXPECT_FALSE(platform::bios_key_ready());
}

TEST(BiosKeyboard, UsKeyboardCharacters) {
    struct row {
        std::initializer_list<uint8_t> bytes;
        uint16_t key;
    };
    // Each expected key has the scan code in the high byte and the character in the low byte.
    const row rows[] = {
        {{0x02}, 0x0200 | '1'},          {{0x2A, 0x02, 0xAA}, 0x0200 | '!'},
        {{0x39}, 0x3900 | ' '},          {{0x0E}, 0x0E00 | '\b'},
        {{0x1C}, 0x1C00 | '\r'},         {{0x01}, 0x0100 | 0x1B},
        {{0x36, 0x28, 0xB6}, 0x2800 | '"'}, {{0xE0, 0x48}, 0x4800 | 0xE0},
        {{0x35}, 0x3500 | '/'},          {{0x3A, 0xBA, 0x10}, 0x1000 | 'Q'},
    };
    for (const auto& r : rows) {
        // Shift or Caps Lock left on by one row would change the characters of the next.
        platform::bios_reset_keyboard();
        for (uint8_t b : r.bytes) platform::keyboard_interrupt(b);
        EXPECT_EQ(platform::bios_take_key(), r.key) << std::hex << r.key;
    }
    platform::bios_reset_keyboard();
}
