// A room's life: the end of a round with its men bonus, the next round,
// a death that restarts the round with its whole layout, the death voices,
// the end of the game, and practice mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/cast.h"
#include "game/balls.h"
#include "game/globals.h"
#include "game/main_loop.h"
#include "game/powerups.h"
#include "game/rooms.h"
#include "platform/platform.h"
#include "support/game_stage.h"

namespace {

class Rooms : public GameStage {
protected:
    // Ends the current room as won: its last ball goes.
    void win_room() {
        clear_balls();
        frame();
    }
    // The hero touches death: his hit bit is set before the rules run.
    void die() {
        ego->set(sig_hit);
        qrv_doit();
    }
    std::vector<std::string> voices() const {
        std::vector<std::string> out;
        for (const auto& e : kit.effects) {
            if (e.rfind("death", 0) == 0 || e == "gameover") out.push_back(e);
        }
        return out;
    }
};

}  // namespace

TEST_F(Rooms, MenBonusIsAThousandTimesEachManCountedUp) {
    struct row {
        uint8_t men;
        uint32_t bonus;
        const char* sound;  // the effect of the count
    };
    for (const row r : {row{0, 0, "boing"}, row{1, 1000, "dunt!"}, row{3, 6000, "dunt!"}}) {
        begin(1, false);
        men = r.men;
        score = 500;
        kit.effects.clear();
        win_room();
        EXPECT_EQ(score, 500 + r.bonus) << int(r.men) << " men";
        // Round 2 is odd: its cheer, then the count.
        ASSERT_FALSE(kit.effects.empty());
        EXPECT_EQ(kit.effects.front(), "riff1-2");
        EXPECT_EQ(kit.effects.back(), r.sound) << int(r.men) << " men";
        EXPECT_EQ(game_round, 2);  // the next round has begun
        EXPECT_EQ(control, 1);
    }
    const auto ends = events("end_room");
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_EQ(field(ends[2], "score"), 6500);
    EXPECT_EQ(field(ends[2], "round"), 1);
}

TEST_F(Rooms, DebugModeSkipsTheBonusAndTheCheer) {
    begin(0);
    men = 3;
    win_room();
    EXPECT_EQ(score, 0u);
    EXPECT_EQ(game_round, 1);
    for (const auto& e : kit.effects) EXPECT_NE(e.rfind("riff", 0), 0u) << e;
    const auto starts = events("start_room");
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(field(starts[1], "round"), 1);
    EXPECT_EQ(field(starts[1], "is_new"), 1);
}

TEST_F(Rooms, DeathRestartsTheRoundWithItsWholeLayout) {
    begin(4);  // Round 5: two tiny balls and a small one
    frame(40);
    // Break a ball so that the layout has changed before the death.
    actor* small = actors(1)[2];
    small->set(sig_hit);
    frame();
    ASSERT_EQ(ball_count, 4);
    score = 1234;
    got_a_warp = 1;
    die();
    EXPECT_EQ(men, 1);
    EXPECT_EQ(ball_count, 3);
    const auto balls = actors(1);
    ASSERT_EQ(balls.size(), 3u);
    EXPECT_EQ(balls[0]->x, 150);
    EXPECT_EQ(balls[0]->y, 50);
    EXPECT_EQ(balls[2]->aux_int2, 2);
    EXPECT_EQ(score, 1234u);  // kept, with what the round gave before
    EXPECT_EQ(got_a_warp, 1);  // kept for the round
    EXPECT_EQ(control, 1);
    ASSERT_NE(ego, nullptr);
    EXPECT_FALSE(ego->has(sig_hit));
    const auto restarts = events("start_room");
    ASSERT_EQ(restarts.size(), 2u);
    EXPECT_EQ(field(restarts[1], "is_new"), 0);
    EXPECT_EQ(field(restarts[1], "round"), 4);
    const auto kills = events("kill_ego");
    ASSERT_EQ(kills.size(), 1u);
    EXPECT_EQ(field(kills[0], "men"), 1);
    EXPECT_EQ(field(kills[0], "game_over"), 0);
}

TEST_F(Rooms, DeathTakesTheExtraShotsAndTheLastDeathEndsTheGame) {
    begin(0);
    max_shot = 6;
    snot_shot = 1;
    die();
    EXPECT_EQ(max_shot, 1);
    EXPECT_EQ(snot_shot, 0);
    EXPECT_EQ(stop_game, 0);
    die();
    EXPECT_EQ(men, 0);
    die();
    EXPECT_EQ(stop_game, 1);
    EXPECT_EQ(ego, nullptr);  // the cast is cleared and no room follows
    EXPECT_EQ(voices().back(), "gameover");
    const auto kills = events("kill_ego");
    ASSERT_EQ(kills.size(), 3u);
    EXPECT_EQ(field(kills[2], "game_over"), 1);
}

TEST_F(Rooms, DeathVoicesNeverRepeatOneAfterTheOther) {
    for (int game = 0; game < 8; ++game) {
        begin(0);
        men = 12;
        for (int d = 0; d < 12; ++d) {
            frame(static_cast<int>(d * 7 % 5));  // move the clock the random source reads
            die();
        }
    }
    const auto v = voices();
    ASSERT_EQ(v.size(), 96u);
    for (size_t i = 1; i < v.size(); ++i) EXPECT_NE(v[i], v[i - 1]) << "death " << i;
    // All four voices are heard; "death4" comes only from a redraw.
    for (const char* name : {"death1", "death2", "death3", "death4"}) {
        EXPECT_NE(std::find(v.begin(), v.end(), name), v.end()) << name;
    }
}

TEST_F(Rooms, AHitOnlyCountsWhileThePlayerHasControl) {
    begin(0);
    control = 0;
    ego->set(sig_hit);
    qrv_doit();
    EXPECT_TRUE(ego->has(sig_hit));  // left alone, no death
    EXPECT_EQ(men, 2);
    for (auto guard : {&god_mode, &shld_on, &practice_mode}) {
        begin(0);
        *guard = 1;
        ego->set(sig_hit);
        qrv_doit();
        EXPECT_FALSE(ego->has(sig_hit));
        EXPECT_EQ(men, 2);
        *guard = 0;
    }
}

TEST_F(Rooms, HitAndLastBallInOneFrameRestartsTheRound) {
    begin(0);
    clear_balls();
    ego->set(sig_hit);
    qrv_doit();
    EXPECT_EQ(men, 1);
    EXPECT_EQ(game_round, 0);  // the death came first: same round, full layout
    EXPECT_EQ(ball_count, 1);
    EXPECT_TRUE(events("end_room").empty());
}

TEST_F(Rooms, PracticeGameEndsAfterRoundFourWithoutBonus) {
    practice_mode = 1;
    begin(3, false);
    score = 0;
    men = 2;
    kit.effects.clear();
    win_room();
    // The round's cheer, then the closing words instead of the count.
    EXPECT_EQ(kit.effects, std::vector<std::string>{"riff1-2"});
    EXPECT_EQ(game_finished, 1);
    EXPECT_EQ(stop_game, 1);
    EXPECT_EQ(score, 0u);
    practice_mode = 0;
}

TEST_F(Rooms, RunningHeroIsStoodUpBeforeTheRoomEnds) {
    begin(0);
    hold(kRightKey);
    frame(3);
    release(kRightKey);
    ASSERT_EQ(ego->position, 1);
    clear_balls();
    const long before = platform::tick_count();
    qrv_doit();
    // 30 reduced frames ran before the end; the next round is up.
    EXPECT_GE(platform::tick_count() - before, 30);
    EXPECT_EQ(game_round, 1);
}

TEST_F(Rooms, EveryRoundLeadsToTheNextAndTheBossRoundToTheEnd) {
    begin(0);
    for (uint8_t round = 0; round < 7; ++round) {
        ASSERT_EQ(game_round, round);
        ASSERT_EQ(boss_round, 0);
        win_room();
    }
    ASSERT_EQ(game_round, 7);
    EXPECT_EQ(boss_round, 1);
    EXPECT_EQ(round_difficulty, 50);  // still Round 7's
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(ball_count, 1);
}

TEST_F(Rooms, ShotsLeaveThroughTheShield) {
    begin(0);
    // The ball waits in a corner, out of the shots' way.
    actor* ball = actors(1)[0];
    ball->my_mover = nullptr;
    ball->set_motion(0, 0, 2);
    ball->put_at_mapxy(600, 10, 0);
    add_shld();
    // Fire in every phase of the shield's bob: each shot flies on.
    for (int phase = 0; phase < 8; ++phase) {
        frame(phase % 4 + 1);
        while (shot_count != 0) frame();
        tap(kSpaceKey);
        EXPECT_EQ(shot_count, 1) << "phase " << phase;
        ASSERT_EQ(actors(3).size(), 1u) << "phase " << phase;
        EXPECT_LT(actors(3)[0]->y + actors(3)[0]->height, ego->y) << "phase " << phase;
    }
}

TEST_F(Rooms, ADeathVoiceIsFoundEvenWhenTheDrawsCircle) {
    begin(0);
    // Within a frame the random source is a fixed function of its last
    // value: look for a start whose draws only ever repeat the last voice.
    int found = -1;
    uint8_t last = 0;
    for (int f = 0; f < 140 && found < 0; ++f) {
        for (uint8_t voice = 0; voice < 3 && found < 0; ++voice) {
            for (int start = 0; start < 65536 && found < 0; ++start) {
                last_rand = static_cast<uint16_t>(start);
                if (my_rand() % 3 != voice) continue;
                bool stuck = true;
                for (int i = 0; i < 1500 && stuck; ++i) stuck = (my_rand() & 3) == voice;
                if (stuck) {
                    found = start;
                    last = voice;
                }
            }
        }
        if (found < 0) frame();  // the clock moves on
    }
    ASSERT_GE(found, 0) << "no circling start in two seconds of clock";
    last_death_voc = last;
    last_rand = static_cast<uint16_t>(found);
    EXPECT_EQ(next_death_voice(), last + 1);
    // From any other start the draws give another voice at once.
    for (int start = 0; start < 2000; start += 7) {
        last_rand = static_cast<uint16_t>(start);
        EXPECT_NE(next_death_voice(), last);
    }
}
