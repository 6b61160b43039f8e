// The hero under the player's hands: keys and stick to stances, the run,
// the jump, the shots; the special and debug keys; what a hit on him does.
#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/cast.h"
#include "engine/touching.h"
#include "engine/vga.h"
#include "game/enemies.h"
#include "game/globals.h"
#include "game/powerups.h"
#include "game/scoring.h"
#include "kit/worx.h"
#include "modex/modex.h"
#include "platform/bios_keyboard.h"
#include "platform/platform.h"
#include "sound/sound.h"
#include "persist/script.h"
#include "support/archive_writer.h"
#include "support/game_stage.h"

namespace {

constexpr int kFloor = 310;

// The arc of a jump from the floor, half-pixels a frame, up to the frame
// before he lands.
const std::vector<int> kJumpSteps = {-6, -5, -5, -4, -4, -3, -3, -2, -2, -1, -1, 0,
                                     0,  1,  1,  2,  2,  3,  3,  4,  4,  4,  5,  5};

class Hero : public GameStage {
protected:
    // No ball on the screen, but the room stays open: nothing else moves,
    // nothing gets in a shot's way.
    void quiet_room(uint8_t round = 0) {
        begin(round);
        clear_balls();
        ball_count = 1;
        frame(2);
    }
    std::string loop_of(const actor* a) const { return a->loop_name; }
    // Whether an actor is still in the cast (removed ones are freed).
    static bool in_cast(const actor* a) {
        for (int i = 0; i < game_cast->size; ++i) {
            if (game_cast->the_actors[i] == a) return true;
        }
        return false;
    }
    // Stood still by the game. A hero stood up from another stance also
    // faces the player (facing 5); a new one keeps the facing he was made with.
    bool standing() const {
        return ego->position == 2 && loop_of(ego) == "kidshoot.l" && ego->x_step == 0;
    }
};

// Every wait for the retrace passes through here, so a test can see what is
// on the screen while the game waits inside a frame, and type a key then.
class retrace_spy {
public:
    explicit retrace_spy(std::function<void(int)> on_wait) {
        on_wait_ = std::move(on_wait);
        waits_ = 0;
        set_retrace_wait(&retrace_spy::wait);
    }
    ~retrace_spy() {
        set_retrace_wait(platform::wait_tick);
        on_wait_ = nullptr;
    }
    retrace_spy(const retrace_spy&) = delete;
    retrace_spy& operator=(const retrace_spy&) = delete;
    int waits() const { return waits_; }

private:
    static void wait() {
        platform::wait_tick();
        ++waits_;
        if (on_wait_) on_wait_(waits_);
    }
    static inline std::function<void(int)> on_wait_;
    static inline int waits_ = 0;
};

// A key typed on the keyboard, as the BIOS buffer receives it.
void type_key_a() {
    platform::bios_int9(0x1E);
    platform::bios_int9(0x9E);
}

// Whether the text is drawn at (x, y) on a page the way the in-game
// messages are: the glyph rows shaded from colour 16 downwards.
bool shows_text(int x, int y, uint8_t page, const char* text) {
    for (int i = 0; text[i] != '\0'; ++i) {
        const uint8_t* glyph = font8x8 + 8 * static_cast<uint8_t>(text[i]);
        for (int r = 0; r < 8; ++r) {
            for (int b = 7; b >= 0; --b) {
                if (((glyph[r] >> b) & 1) == 0) continue;
                const uint16_t got = READPIXELX(static_cast<int16_t>(x + 8 * i + 7 - b),
                                                static_cast<int16_t>(y + r), page_offsets[page]);
                if (got != 16 + r) return false;
            }
        }
    }
    return true;
}

}  // namespace

TEST_F(Hero, SpaceFiresOncePerPressUpToMaxShot) {
    quiet_room();
    max_shot = 3;
    hold(kSpaceKey);
    frame();
    ASSERT_EQ(shot_count, 1);
    auto shots = actors(3);
    ASSERT_EQ(shots.size(), 1u);
    // Fired from the hero's centre, its bottom on his head, then one step up.
    EXPECT_EQ(loop_of(shots[0]), "shot.l");
    EXPECT_EQ(shots[0]->x, ego->x + ego->shiftw);
    EXPECT_EQ(shots[0]->y, ego->y - shots[0]->height - 8);
    EXPECT_EQ(game_cast->the_actors[0], shots[0]);  // behind everything

    frame(5);  // still held
    EXPECT_EQ(shot_count, 1);
    EXPECT_EQ(actors(3).size(), 1u);

    for (int expected : {2, 3, 3}) {
        release(kSpaceKey);
        frame();
        hold(kSpaceKey);
        frame();
        EXPECT_EQ(shot_count, expected);
        EXPECT_EQ(actors(3).size(), static_cast<size_t>(expected));
    }
}

TEST_F(Hero, FirePressWhileRunningIsUsedUp) {
    quiet_room();
    hold(kRightKey);
    frame(2);
    hold(kSpaceKey);
    frame();
    EXPECT_EQ(shot_count, 0);
    EXPECT_EQ(ego->position, 1);

    release(kRightKey);  // Space still held: the press was spent
    frame(3);
    EXPECT_TRUE(standing());
    EXPECT_EQ(ego->facing, 5);
    EXPECT_EQ(shot_count, 0);

    release(kSpaceKey);
    frame();
    hold(kSpaceKey);
    frame();
    EXPECT_EQ(shot_count, 1);

    // Letting go of the arrow and pressing fire in one frame: he stands
    // and fires at once.
    release(kSpaceKey);
    max_shot = 2;
    hold(kLeftKey);
    frame(3);
    release(kLeftKey);
    hold(kSpaceKey);
    frame();
    EXPECT_TRUE(standing());
    EXPECT_EQ(shot_count, 2);
}

TEST_F(Hero, DirectionKeysPickTheStance) {
    struct row {
        std::vector<uint8_t> keys;
        int position, facing, direction;
        const char* loop_prefix;
    };
    const row rows[] = {
        {{kLeftKey}, 1, 1, -1, "runl.l"},
        {{kRightKey}, 1, 2, 1, "runr.l"},
        {{kLeftKey, kRightKey}, 1, 1, -1, "runl.l"},
        {{kDownKey}, 4, 2, 0, "crouch"},
        {{kDownKey, kLeftKey}, 1, 1, -1, "runl.l"},
        {{kDownKey, kRightKey}, 1, 2, 1, "runr.l"},
    };
    for (const row& r : rows) {
        quiet_room();
        const int x0 = ego->x;
        for (uint8_t k : r.keys) hold(k);
        frame(3);
        SCOPED_TRACE(r.loop_prefix + std::to_string(r.keys.size()));
        EXPECT_EQ(ego->position, r.position);
        EXPECT_EQ(ego->facing, r.facing);
        EXPECT_EQ(loop_of(ego).rfind(r.loop_prefix, 0), 0u) << loop_of(ego);
        EXPECT_EQ((ego->x > x0) - (ego->x < x0), r.direction);
        for (uint8_t k : r.keys) release(k);
        // Nothing held: he stands still at once, facing the player.
        const int x1 = ego->x;
        frame();
        EXPECT_TRUE(standing());
        EXPECT_EQ(ego->facing, 5);
        EXPECT_EQ(ego->x, x1);
    }
}

TEST_F(Hero, RunAcceleratesToEgoSpeed) {
    for (int dir : {1, -1}) {
        quiet_room();
        ego->put_at_mapxy(323, static_cast<uint16_t>(ego->y), 0);
        hold(dir > 0 ? kRightKey : kLeftKey);
        std::vector<int> steps;
        for (int i = 0; i < 7; ++i) {
            const int x = ego->x;
            frame();
            steps.push_back((ego->x - x) * dir);
        }
        EXPECT_EQ(steps, (std::vector<int>{2, 3, 4, 5, 6, 6, 6})) << "direction " << dir;
        // On to the wall, where he stays. On the left a step that would
        // cross it is not taken: 323 - 20 leaves 3 after whole steps of 6.
        frame(100);
        EXPECT_EQ(ego->x, dir > 0 ? 640 - ego->width - 1 : 3) << "direction " << dir;
        EXPECT_EQ(ego->position, 1);
    }
}

TEST_F(Hero, JumpArcLandsOnTheFloorAndStandsHimUp) {
    for (uint8_t key : {kAltKey, kCtrlKey, kUpKey}) {
        SCOPED_TRACE(int(key));
        quiet_room();
        const int y0 = ego->y;
        ASSERT_EQ(y0 + ego->height, kFloor);
        hold(key);  // held through the jump and after it
        std::vector<int> steps;
        int top = y0;
        for (int i = 0; i < 24; ++i) {
            const int y = ego->y;
            if (i == 4) release(key);
            if (i == 5) hold(key);  // a new press in the air does nothing
            frame();
            steps.push_back(ego->y - y);
            top = std::min<int>(top, ego->y);
            ASSERT_EQ(ego->position, 3) << "frame " << i;
        }
        EXPECT_EQ(steps, kJumpSteps);
        EXPECT_EQ(y0 - top, 36);
        frame();  // the 25th frame would take him below the floor
        EXPECT_EQ(ego->y + ego->height, kFloor);
        frame();
        EXPECT_TRUE(standing());
        EXPECT_EQ(ego->facing, 5);
        EXPECT_EQ(ego->y_step, 0);
        EXPECT_EQ(ego->y + ego->height, kFloor);

        frame(10);  // the key is still down: no second jump
        EXPECT_EQ(ego->position, 2);
        EXPECT_EQ(ego->y, y0);
        release(key);
        frame();
        hold(key);
        frame();
        EXPECT_EQ(ego->position, 3);
        EXPECT_EQ(ego->y, y0 - 6);
        release(key);
    }
}

TEST_F(Hero, JumpPoseFollowsTheFrameCounterUnlessRunning) {
    struct row {
        uint8_t counter;
        const char* loop;
    };
    for (const row& r : {row{7, "runr.l"}, row{8, "runl.l"}}) {
        quiet_room();
        score_count = r.counter;  // read by the key check, first thing in a frame
        hold(kAltKey);
        frame();
        EXPECT_EQ(loop_of(ego), r.loop) << int(r.counter);
        const int cel = ego->cur_cel;
        frame(6);
        EXPECT_EQ(ego->cur_cel, cel);  // the pose holds through the jump
    }

    // A running hero keeps his running pose; in the air the arrows change
    // his speed, not his pose.
    quiet_room();
    hold(kLeftKey);
    frame(3);
    score_count = 7;
    hold(kAltKey);
    frame();
    EXPECT_EQ(ego->position, 3);
    EXPECT_EQ(loop_of(ego), "runl.l");
    release(kLeftKey);
    hold(kRightKey);
    std::vector<int> steps;
    for (int i = 0; i < 3; ++i) {
        const int x = ego->x;
        frame();
        steps.push_back(ego->x - x);
    }
    EXPECT_EQ(steps, (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(ego->position, 3);
    EXPECT_EQ(ego->facing, 2);
    EXPECT_EQ(loop_of(ego), "runl.l");
}

TEST_F(Hero, ShotAtTheTopFreesItsPlace) {
    quiet_room();
    tap(kSpaceKey);
    auto shots = actors(3);
    ASSERT_EQ(shots.size(), 1u);
    actor* shot = shots[0];
    // It climbs 8 a frame and is held at the top row for one frame.
    while (shot->y > 0) {
        const int y = shot->y;
        frame();
        ASSERT_EQ(shot->y, std::max(0, y - 8));
        ASSERT_EQ(shot_count, 1);
    }
    tap(kSpaceKey);  // no room for a second one yet
    EXPECT_EQ(shot_count, 0);
    EXPECT_TRUE(actors(3).empty());
    frame(3);
    EXPECT_EQ(shot_count, 0);  // counted down once only
    tap(kSpaceKey);
    EXPECT_EQ(shot_count, 1);
    EXPECT_EQ(actors(3).size(), 1u);
}

TEST_F(Hero, SnotShotIsFasterAndCentred) {
    quiet_room();
    snot_shot = 1;
    hold(kSpaceKey);
    frame();
    auto shots = actors(3);
    ASSERT_EQ(shots.size(), 1u);
    actor* shot = shots[0];
    EXPECT_EQ(loop_of(shot), "snot.l");
    EXPECT_EQ(shot->x, ego->x + ego->shiftw - 4);
    EXPECT_EQ(shot->y, ego->y - shot->height - 10);
    const int y = shot->y;
    frame();
    EXPECT_EQ(shot->y, y - 10);
    for (int i = 0; i < 40 && shot_count != 0; ++i) frame();
    EXPECT_EQ(shot_count, 0);
}

TEST_F(Hero, ShotPassesOverScoresPowerUpsAndExplosions) {
    quiet_room();
    const int column = ego->x + ego->shiftw;
    score_at(static_cast<int16_t>(column - 10), 120, 200);  // flying up 2 a frame
    add_pup(static_cast<int16_t>(column - 10), 60);         // falling 1 a frame
    explode_at(ego);
    actor* boom = actors(6).back();
    boom->put_at_mapxy(static_cast<uint16_t>(column - 30), 180, 0);  // raised into the shot's way
    const std::vector<actor*> passed = {actors(4).at(0), actors(5).at(0), boom};

    tap(kSpaceKey);
    ASSERT_EQ(actors(3).size(), 1u);
    actor* shot = actors(3)[0];
    std::vector<bool> crossed(passed.size(), false);
    while (in_cast(shot) && shot->y > 0) {
        for (size_t i = 0; i < passed.size(); ++i) {
            if (in_cast(passed[i]) && touching(shot, passed[i]) != 0) crossed[i] = true;
        }
        frame();
        for (actor* a : passed) {
            if (in_cast(a)) ASSERT_FALSE(a->has(sig_hit));
        }
    }
    EXPECT_EQ(crossed, std::vector<bool>(passed.size(), true)) << "the shot must cross each";
    ASSERT_TRUE(in_cast(shot));
    EXPECT_EQ(shot->y, 0);  // went on to the top
    for (actor* a : actors(6)) EXPECT_STRNE(a->loop_name, "hit.l");
}

TEST_F(Hero, OneShotHitsOnlyTheFirstTargetAndLeavesAMark) {
    quiet_room();
    god_mode = 1;
    max_alien = 2;
    const int column = ego->x + ego->shiftw;
    add_alien(0, static_cast<int16_t>(column - 16), 100, 0);
    add_alien(0, static_cast<int16_t>(column - 16), 100, 0);
    auto aliens = actors(9);
    ASSERT_EQ(aliens.size(), 2u);
    for (actor* a : aliens) a->put_at_mapxy(static_cast<uint16_t>(column - a->shiftw), 100, 0);
    const uint32_t score0 = score;

    tap(kSpaceKey);
    actor* shot = actors(3).at(0);
    int shot_x = 0, shot_y = 0;
    for (int i = 0; i < 30 && !shot->has(sig_deleting); ++i) {
        shot_x = shot->x;
        shot_y = shot->y;
        frame();
    }
    ASSERT_TRUE(shot->has(sig_deleting));
    EXPECT_GT(shot_y, 0);  // it ended on the aliens, not at the top
    EXPECT_EQ(shot_count, 0);
    EXPECT_TRUE(aliens[0]->has(sig_deleting));
    EXPECT_FALSE(aliens[1]->has(sig_hit));
    EXPECT_FALSE(aliens[1]->has(sig_deleting));
    EXPECT_EQ(alien_count, 1);
    EXPECT_EQ(score, score0 + 1600);

    std::vector<actor*> marks;
    for (actor* a : actors(6)) {
        if (std::strcmp(a->loop_name, "hit.l") == 0) marks.push_back(a);
    }
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0]->x, shot_x);
    EXPECT_EQ(marks[0]->y, shot_y);
    // The mark plays once and goes.
    for (int i = 0; i < 20 && !actors(6).empty(); ++i) frame();
    EXPECT_TRUE(actors(6).empty());
}

TEST_F(Hero, JoystickReplacesTheArrowsOutsideTheDemo) {
    // No stick answers here: its reading is the middle, so with the
    // joystick chosen he stands whatever the keys say.
    joystick_reset();
    quiet_room();
    joystick_used = 1;
    const int x0 = ego->x;
    hold(kLeftKey);
    hold(kSpaceKey);
    hold(kAltKey);
    frame(3);
    EXPECT_EQ(ego->x, x0);
    EXPECT_TRUE(standing());
    EXPECT_EQ(shot_count, 0);

    // In the demo the keys (set by the script) rule again.
    platform::bios_flush_buffer();
    demo_mode = 1;
    release(kSpaceKey);
    release(kAltKey);
    frame(3);
    EXPECT_LT(ego->x, x0);
    EXPECT_EQ(ego->position, 1);
    joystick_reset();
}

// ---------------------------------------------------------------------------
// Escape and the sound key, for everyone.

class HeroKeys : public Hero {};

TEST_F(HeroKeys, EscapeEndsTheGame) {
    for (bool debug : {false, true}) {
        begin(0, debug);
        hold(kEscKey);
        frame();
        EXPECT_EQ(stop_game, 1);
        EXPECT_EQ(game_cast->size, 0);
        EXPECT_EQ(ego, nullptr);
        frame();  // held on: counted once
        EXPECT_EQ(stop_game, 1);
        release(kEscKey);
    }
}

TEST_F(HeroKeys, SToggleSoundWithItsText) {
    quiet_room();
    ASSERT_EQ(sound_on, 1);
    struct row {
        int sound_after;
        const char* shown;
        const char* not_shown;
    };
    const row rows[] = {{0, ">> Sound Off <<", "<< Sound On >>"},
                        {1, "<< Sound On >>", ">> Sound Off <<"}};
    hold(kSKey);  // held: it toggles again after every pause
    for (const row& r : rows) {
        bool seen = false, other = false;
        retrace_spy spy([&](int n) {
            if (n != 1) return;
            for (uint8_t page : {0, 1}) {
                seen = shows_text(100, 80, page, r.shown);
                other = shows_text(100, 80, page, r.not_shown);
                if (!seen || other) return;
            }
        });
        frame();
        EXPECT_EQ(sound_on, r.sound_after);
        EXPECT_TRUE(seen) << r.shown;
        EXPECT_FALSE(other) << r.not_shown;
        EXPECT_EQ(spy.waits(), 61);  // the pause and the frame's own retrace
        for (uint8_t page : {0, 1}) EXPECT_FALSE(shows_text(100, 80, page, r.shown));
    }
}

// ---------------------------------------------------------------------------
// Debug keys: only when the game was started in debug mode.

class DebugKeys : public Hero {
protected:
    // Ticks of the frame clock one frame takes with these keys held.
    long ticks_with(std::vector<uint8_t> keys) {
        for (uint8_t k : keys) hold(k);
        const long t0 = platform::tick_count();
        frame();
        const long t = platform::tick_count() - t0;
        for (uint8_t k : keys) release(k);
        return t;
    }
};

TEST_F(DebugKeys, NothingHappensWithoutDebugMode) {
    begin(0, false);
    clear_balls();
    ball_count = 1;
    platform::bios_flush_buffer();
    long start_address_changes = 0;
    // A key typed late, should a page wait for one.
    retrace_spy spy([&](int n) {
        if (vga.start_address != page_offsets[0] && vga.start_address != page_offsets[1]) {
            ++start_address_changes;
        }
        if (n == 200) type_key_a();
    });
    for (int d : {1, 2, 3, 4, 5}) EXPECT_EQ(ticks_with({digit_key(d)}), 1) << d;
    EXPECT_EQ(ticks_with({kZKey}), 1);
    EXPECT_EQ(start_address_changes, 0);
    EXPECT_EQ(god_mode, 0);
    god_mode = 1;
    ticks_with({digit_key(6)});
    EXPECT_EQ(god_mode, 1);
    EXPECT_EQ(room_done, 0);
    EXPECT_TRUE(events("end_room").empty());
}

TEST_F(DebugKeys, FiveAndSixSwitchGodMode) {
    quiet_room();
    ASSERT_EQ(god_mode, 0);
    tap(digit_key(5));
    EXPECT_EQ(god_mode, 1);
    tap(digit_key(5));
    EXPECT_EQ(god_mode, 1);
    tap(digit_key(6));
    EXPECT_EQ(god_mode, 0);
}

TEST_F(DebugKeys, ZWinsTheRoom) {
    quiet_room();
    hold(kZKey);
    frame();
    release(kZKey);
    const auto ended = events("end_room");
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(field(ended[0], "round"), 0);
    EXPECT_EQ(game_round, 1);
    const auto started = events("start_room");
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(field(started[1], "round"), 1);
    EXPECT_EQ(field(started[1], "is_new"), 1);
    EXPECT_TRUE(events("kill_ego").empty());
}

TEST_F(DebugKeys, OneAndTwoSlowTheFrame) {
    quiet_room();
    EXPECT_EQ(ticks_with({}), 1);
    EXPECT_EQ(ticks_with({digit_key(1)}), 21);
    EXPECT_EQ(ticks_with({digit_key(2)}), 61);
    EXPECT_EQ(ticks_with({digit_key(1), digit_key(2)}), 81);
}

TEST_F(DebugKeys, ThreeAndFourShowAPageUntilAKey) {
    struct row {
        int digit;
        uint8_t page;
    };
    for (const row& r : {row{3, 2}, row{4, 3}}) {
        quiet_room();
        platform::bios_flush_buffer();
        int on_page = 0;
        retrace_spy spy([&](int n) {
            if (vga.start_address == page_offsets[r.page]) ++on_page;
            if (n == 12) type_key_a();
        });
        hold(digit_key(r.digit));
        frame();
        release(digit_key(r.digit));
        // It waited for the key on that page, took it, then played on.
        EXPECT_EQ(on_page, 12) << r.digit;
        EXPECT_EQ(spy.waits(), 13);
        EXPECT_FALSE(platform::bios_key_ready());
        EXPECT_EQ(vga.start_address, page_offsets[displayed_page]);
    }
}

TEST_F(DebugKeys, CSwitchesTheSoundDeviceAndTheTopRowWorksTheScripts) {
    quiet_room();
    // C: the card gives way to the speaker (and back), after a key.
    ASSERT_EQ(card_present, 1);
    platform::bios_flush_buffer();
    {
        retrace_spy spy([](int n) {
            if (n == 5) type_key_a();
        });
        tap(kCKey);
    }
    EXPECT_EQ(card_present, 0);
    {
        retrace_spy spy([](int n) {
            if (n == 5) type_key_a();
        });
        tap(kCKey);
    }
    EXPECT_EQ(card_present, 1);

    // 7 records the round's script, 8 plays it, 9 saves, 0 loads.
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    tap(digit_key(7));
    EXPECT_EQ(script_recording, 1);
    tap(digit_key(8));
    EXPECT_EQ(script_recording, 0);
    EXPECT_EQ(script_playing, 1);
    tap(digit_key(9));
    EXPECT_EQ(std::filesystem::file_size(dir + "/scripts.qrv"), 2100u);
    demo_scripts[0][0] = {0, 0};
    write_raw(dir + "/scripts.mbx", std::string("\x39\0\x07\0", 4));
    tap(digit_key(0));
    EXPECT_EQ(demo_scripts[0][0].key, 57);
    EXPECT_EQ(demo_scripts[0][0].cycles, 7);
    std::filesystem::current_path(old);
}

// ---------------------------------------------------------------------------
// A hit on the hero.

class HeroHits : public Hero {};

TEST_F(HeroHits, GodModeShieldAndPracticeIgnoreAHit) {
    struct row {
        const char* name;
        uint8_t* flag;
    };
    const row rows[] = {{"god", &god_mode}, {"shield", &shld_on}, {"practice", &practice_mode}};
    for (const row& r : rows) {
        quiet_room();
        *r.flag = 1;
        actor* hero = ego;
        hero->set(sig_hit);
        frame();
        EXPECT_EQ(ego, hero) << r.name;
        EXPECT_FALSE(ego->has(sig_hit)) << r.name;
        EXPECT_EQ(men, 2) << r.name;
        EXPECT_TRUE(events("kill_ego").empty()) << r.name;
        *r.flag = 0;
    }
}

TEST_F(HeroHits, AHitKillsHimAndRestartsTheRound) {
    quiet_room(2);
    hold(kRightKey);
    frame(5);
    ego->set(sig_hit);
    frame();
    release(kRightKey);
    const auto killed = events("kill_ego");
    ASSERT_EQ(killed.size(), 1u);
    EXPECT_EQ(field(killed[0], "men"), 1);
    EXPECT_EQ(men, 1);
    const auto started = events("start_room");
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(field(started[1], "round"), 2);
    EXPECT_EQ(field(started[1], "is_new"), 0);
    ASSERT_NE(ego, nullptr);
    EXPECT_FALSE(ego->has(sig_hit));
    EXPECT_EQ(ego->x, 320);
    EXPECT_TRUE(standing());
    EXPECT_EQ(ball_count, 1u);  // the round's own ball again
}
