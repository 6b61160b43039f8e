// The level tables at work: every shipped round places its balls where the
// tables say, the room setups of the vocabulary keep to the eight-ball
// limit and their difficulty branches, and the stage routine sends pods.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "engine/cast.h"
#include "game/globals.h"
#include "game/levels.h"
#include "support/game_stage.h"

namespace {

struct placed {
    int x, y, x_step, size;
    bool operator==(const placed&) const = default;
};

std::ostream& operator<<(std::ostream& os, const placed& p) {
    return os << "(" << p.x << ", " << p.y << ", " << p.x_step << ", size " << p.size << ")";
}

class Levels : public GameStage {
protected:
    std::vector<placed> balls_now() const {
        std::vector<placed> out;
        for (actor* b : actors(1)) out.push_back({b->x, b->y, b->x_step, b->aux_int2});
        return out;
    }
    // A room setup run on its own in the current round, from an empty room.
    std::vector<placed> run_setup(void (*setup)(), uint8_t round, uint8_t difficulty) {
        clear_balls();
        game_cast->doit();
        game_cast->doit();  // the deleted balls are gone after two passes
        game_round = round;
        round_difficulty = difficulty;
        ball_hit_count = 0;
        setup();
        return balls_now();
    }
};

}  // namespace

TEST_F(Levels, EveryShippedRoundPlacesItsBalls) {
    const std::vector<std::vector<placed>> expected = {
        {{50, 250, -2, 2}},
        {{520, 150, -2, 2}, {50, 200, 2, 1}},
        {{320, 150, -2, 3}},
        {{320, 150, -2, 2}, {150, 200, 2, 3}},
        {{150, 50, -2, 1}, {500, 50, 2, 1}, {320, 150, -2, 2}},
        {{250, 50, 2, 1}, {280, 80, 2, 1}, {310, 110, 2, 1}, {340, 140, 2, 1}, {370, 170, 2, 1},
         {400, 200, 2, 1}},
        {{20, 282, 2, 1}, {42, 281, 2, 1}, {64, 274, 2, 1}, {86, 255, 2, 1}, {108, 218, 2, 1},
         {130, 157, 2, 1}, {520, 100, -2, 2}},
    };
    const int limits[7] = {1, 1, 2, 1, 2, 2, 2};
    for (uint8_t round = 0; round < 7; ++round) {
        begin(round);
        EXPECT_EQ(balls_now(), expected[round]) << "Round " << round + 1;
        EXPECT_EQ(ball_count, expected[round].size()) << "Round " << round + 1;
        EXPECT_EQ(max_alien, limits[round]) << "Round " << round + 1;
        EXPECT_EQ(round_difficulty, all_rounds[round].difficulty);
        EXPECT_EQ(ball_hit_count, 0);
        EXPECT_EQ(control, 1);
        ASSERT_NE(ego, nullptr);
        EXPECT_EQ(ego->x, 320);
        EXPECT_EQ(ego->y + ego->height, 310);  // standing on the floor
        EXPECT_EQ(ego->position, 2);
    }
}

TEST_F(Levels, SetupsFollowParityDifficultyAndTheEightBallLimit) {
    begin(0);
    struct row {
        void (*setup)();
        uint8_t round, difficulty;
        size_t balls;
        uint8_t hit_count;
        placed first;
    };
    const row rows[] = {
        {small_jacks, 4, 75, 3, 0, {150, 50, -2, 1}},
        {small_jacks, 4, 74, 5, 0, {150, 50, -2, 1}},
        {snake_balls, 0, 100, 8, 1, {620, 10, -2, 1}},
        {snake_balls, 0, 101, 8, 0, {620, 10, -2, 1}},
        {criss_cross, 1, 50, 7, 0, {220, 282, 2, 1}},
        {criss_cross, 0, 50, 7, 0, {20, 282, 2, 1}},
        {one_large, 1, 99, 1, 1, {220, 130, 2, 4}},
        {one_large, 0, 100, 1, 0, {520, 90, -2, 4}},
        {one_small, 1, 200, 1, 0, {520, 50, 2, 2}},
        {one_med, 1, 150, 1, 0, {220, 50, 2, 3}},
        {pipes, 0, 200, 2, 1, {484, 45, 0, 2}},
        {two_med_dbl_hit, 1, 200, 2, 1, {20, 60, 2, 3}},
        {two_med_dbl_hit, 0, 200, 2, 1, {20, 210, 2, 3}},
        {three_small_wide, 0, 99, 3, 1, {100, 150, 2, 2}},
        {entrap, 0, 150, 3, 0, {20, 20, 2, 2}},
        {entrap, 0, 149, 3, 0, {50, 50, 2, 2}},
        {floor_balls, 0, 200, 5, 0, {0, 200, 2, 2}},
        {crazy, 0, 200, 5, 0, {100, 20, 0, 2}},
        {small_2_ramp, 0, 200, 6, 0, {200, 50, 2, 2}},
        {snuggle, 0, 200, 3, 0, {325, 95, -2, 2}},
        {two_med, 0, 200, 2, 0, {300, 160, 2, 3}},
        {two_small, 0, 200, 2, 0, {100, 150, 2, 2}},
    };
    for (const row& r : rows) {
        const auto got = run_setup(r.setup, r.round, r.difficulty);
        ASSERT_EQ(got.size(), r.balls) << "difficulty " << int(r.difficulty);
        EXPECT_EQ(ball_count, r.balls);
        EXPECT_EQ(got[0], r.first) << "difficulty " << int(r.difficulty);
        EXPECT_EQ(ball_hit_count, r.hit_count) << "difficulty " << int(r.difficulty);
    }
    // Three balls on one spot: two go left, one right.
    const auto hide = run_setup(three_small_hide, 0, 200);
    ASSERT_EQ(hide.size(), 3u);
    EXPECT_EQ((std::vector<int>{hide[0].x_step, hide[1].x_step, hide[2].x_step}),
              (std::vector<int>{-2, 2, -2}));
}

TEST_F(Levels, PodsComeFromRoundTwoOnButNeverInRoundOne) {
    // Frame by frame: the random source reads the clock, which moves
    // between frames only.
    begin(0);
    god_mode = 1;
    for (int i = 0; i < 3000; ++i) {
        frame();
        ASSERT_EQ(alien_count, 0) << "frame " << i;
    }
    begin(1);  // difficulty 175: 1 in 700 a frame
    god_mode = 1;
    int frames = 0;
    while (alien_count == 0 && frames < 20000) {
        frame();
        ++frames;
    }
    ASSERT_EQ(alien_count, 1);
    const auto pods = actors(9);
    ASSERT_EQ(pods.size(), 1u);
    EXPECT_LE(pods[0]->y, 4);  // just come in at the top
    EXPECT_LT(pods[0]->x, 602);
    // max_alien is 1 here: no second pod while one drifts down.
    for (int i = 0; i < 250; ++i) {
        frame();
        ASSERT_LE(alien_count, 1);
    }
}
