// The whole game in the test process: the built archive, the sound manager
// on a kit that records the effects it is handed, the cast, the loops and
// the display, with a game started as the main loop starts one. Tests play
// frames, press keys through the key table and read the globals, the actors
// and the event log.
//
//   TEST_F(GameStage, ...) {
//       begin(0);                 // Round 1, debug mode: no fades, no bonus count
//       hold(kSpace); frame(); release(kSpace);
//       EXPECT_EQ(shot_count, 1);
//   }
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/actor.h"
#include "kit/sound_kit.h"
#include "support/fatal.h"

// Scan codes of the keys the game reads.
constexpr uint8_t kEscKey = 1, kCtrlKey = 29, kSKey = 31, kZKey = 44, kCKey = 46, kAltKey = 56,
                  kSpaceKey = 57, kUpKey = 72, kLeftKey = 75, kRightKey = 77, kDownKey = 80;
// Top-row digits: scan code of digit d (1..9) is d + 1, of 0 is 11.
constexpr uint8_t digit_key(int d) { return static_cast<uint8_t>(d == 0 ? 11 : d + 1); }

// A card that is always there; it notes the name of every digitised effect
// it is asked to play. Effects end at once unless `effect_frames` says how
// many polls they should last.
class effect_kit final : public sound_kit {
public:
    std::vector<std::string> effects;  // e.g. "death2", in order
    int effect_frames = 0;
    int polls_left = 0;

    int dsp_reset() override { return 0; }
    void dsp_close() override {}
    void voc_hook_setting(int) override {}
    int load_ibk(const char*) override { return 0; }
    void set_fm_volume(int, int) override {}
    void set_voc_volume(int, int) override {}
    int play_voc_block(const uint8_t* block) override;
    int voc_playing() override { return polls_left > 0 ? polls_left-- : 0; }
    void stop_voc() override { polls_left = 0; }
    int play_voc_file(const char*) override { return 0; }
    void play_cmf_block(const uint8_t*) override {}
    void stop_sequence() override {}
    void continue_sequence() override {}
    void forget_block(const uint8_t*) override {}
    void go_note(int, int, int) override {}
    void stop_note(int, int) override {}
};

class GameStage : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // start_game, then room game_round = round begun with start_room(1).
    // Debug mode skips fades and the end-of-room bonus count; pass false to
    // play as a player does (the bonus, the cheer, the fades).
    void begin(uint8_t round = 0, bool debug = true);
    // n frames of the main loop (play_frame).
    void frame(int n = 1);
    void hold(uint8_t scan);
    void release(uint8_t scan);
    // Down for one frame, then up for one frame.
    void tap(uint8_t scan);

    // Live actors of a type (1 ball, 2 hero, 3 shot, 4 flying score, 5
    // power-up, 6 explosion or hit mark, 8 ship, 9 alien/pod/fireball), in
    // cast order; deleting ones are left out.
    std::vector<actor*> actors(uint8_t type) const;
    // Removes every ball from the room without points; ball_count becomes
    // 0, so the room ends at the next frame unless the test adds balls.
    void clear_balls();

    // Lines of the event log with this event name, in order.
    std::vector<std::string> events(const std::string& name) const;
    // A numeric field of one log line.
    static long field(const std::string& line, const std::string& name);

    catch_fatal_stops fatal;
    effect_kit kit;
    std::string dir;
};
