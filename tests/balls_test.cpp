// The balls: what breaking one gives and leaves behind, the hits it can
// absorb, the eight-ball limit, and how it falls, bounces, freezes and
// kills. Run on the whole game in the test process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/cast.h"
#include "engine/utils.h"
#include "game/balls.h"
#include "game/globals.h"
#include "game/levels.h"
#include "sound/sound.h"
#include "support/game_stage.h"

namespace {

// The samples the balls' sounds play on the card.
constexpr const char* kSplitSample = "drum";    // "ball_split"
constexpr const char* kBounceSample = "bounc";  // "bounce"

// Each test works on a fresh round whose balls it places itself, so every count, score and sound
// it checks comes from its own balls. In actors(), type 1 is a ball, 4 a flying score and 5 a
// power-up.
class Balls : public GameStage {
protected:
    // Round 1 with its own balls gone: Moss alone, standing at x 320.
    void empty_room() {
        begin(0);
        clear_balls();
        game_cast->doit();
        game_cast->doit();  // the cleared balls are gone after two passes
        // Clearing the recorded effects lets played() count from zero. Tests that loop over rows
        // call empty_room for each row and rely on this, and on the score starting at 0 again.
        game_snd_manager->reset();
        kit.effects.clear();
    }
    int played(const char* sample) const {
        return static_cast<int>(std::count(kit.effects.begin(), kit.effects.end(), sample));
    }
    // Centred on Moss, where the opaque pixels of both meet.
    static void over_hero(actor* a) {
        // The put position is the top left corner, so half of each size is taken off to bring the
        // two centres together.
        a->put_at_mapxy(static_cast<uint16_t>(ego->x + ego->width / 2 - a->width / 2),
                        static_cast<uint16_t>(ego->y + ego->height / 2 - a->height / 2), 0);
    }
    // One ball_mover step from where the ball is, applied.
    static void step(actor* b) {
        // ball_mover only writes the new position into nx and ny, while it changes the speeds in
        // the ball itself. The step puts the ball there without a pass of the cast, so the checks
        // see the mover's work alone.
        int16_t nx = b->x, ny = b->y;
        ball_mover(b, &nx, &ny);
        b->put_at_mapxy(static_cast<uint16_t>(nx), static_cast<uint16_t>(ny), 0);
    }
    // Sizes run from 1, tiny, to 4, big; the empty name only fills index 0. The names belong to
    // the current round's ball set, so a round must have begun.
    static const char* loop_of(int size) {
        const a_ball* set = cur_round->ball;
        const char* names[5] = {"", set->tb_name, set->sb_name, set->mb_name, set->bb_name};
        return names[size];
    }
};

}  // namespace

TEST_F(Balls, BreakingScoresOnlyBeforeTheFirstBounceAndAlwaysSplits) {
    struct row {
        int size;
        bool landed;
        uint16_t signal;  // hit: a shot; aux2: a TNT, which never scores
        long points;
        size_t children;
    };
    // In the air a shot is worth (5 - size) * 200: 200 for size 4, up to 800 for size 1. A landed
    // ball or a TNT gives 0 but still splits, and size 1 has no children.
    const row rows[] = {
        {4, false, sig_hit, 200, 2}, {4, true, sig_hit, 0, 2},  {3, false, sig_hit, 400, 2},
        {2, false, sig_hit, 600, 2}, {2, true, sig_hit, 0, 2},  {1, false, sig_hit, 800, 0},
        {1, true, sig_hit, 0, 0},    {4, false, sig_aux2, 0, 2},
    };
    for (const row& r : rows) {
        SCOPED_TRACE("size " + std::to_string(r.size) + (r.landed ? " landed" : " in the air") +
                     (r.signal == sig_aux2 ? " TNT" : " shot"));
        empty_room();
        actor* b = add_ball(101, 60, 2, -5, static_cast<uint8_t>(r.size));
        ASSERT_NE(b, nullptr);
        if (r.landed) b->set(sig_aux1);
        // The centre is taken before the hit, since the power-up and the flying score are both
        // expected exactly there.
        const int cx = b->x + b->width / 2, cy = b->y + b->height / 2;
        // Events are compared as a difference, so whatever earlier rows have logged does not
        // matter.
        const size_t scores_before = events("score_at").size();
        const size_t splits_before = events("split_ball").size();

        // The signal is handled by calling ball_doit directly. No other actor gets a turn, so what
        // the break creates is still where it was put.
        b->set(r.signal);
        ball_doit(b);

        EXPECT_TRUE(b->has(sig_deleting));
        EXPECT_EQ(score, static_cast<uint32_t>(r.points));
        const std::vector<actor*> kids = actors(1);
        ASSERT_EQ(kids.size(), r.children);
        for (actor* k : kids) EXPECT_EQ(k->aux_int2, r.size - 1);
        // The parent gives up its place in the count as it breaks: 1 - 1 + 2 = 2, or 1 - 1 + 0 = 0
        // for a tiny ball. It is marked for deletion and is not among the balls listed.
        EXPECT_EQ(ball_count, r.children);
        // Every broken ball but a tiny one drops a power-up at its centre.
        const std::vector<actor*> pups = actors(5);
        EXPECT_EQ(pups.size(), r.size == 1 ? 0u : 1u);
        EXPECT_EQ(pup_count, pups.size());
        if (!pups.empty()) {
            EXPECT_EQ(pups[0]->x, cx);
            EXPECT_EQ(pups[0]->y, cy);
        }
        EXPECT_EQ(played(kSplitSample), 1);

        const std::vector<actor*> flying = actors(4);
        const std::vector<std::string> scores = events("score_at");
        if (r.points != 0) {
            ASSERT_EQ(flying.size(), 1u);
            // The flying score picks its picture by the points, so 200 points show the loop
            // "200.l".
            EXPECT_STREQ(flying[0]->loop_name, (std::to_string(r.points) + ".l").c_str());
            EXPECT_EQ(flying[0]->x, cx);
            EXPECT_EQ(flying[0]->y, cy);
            ASSERT_EQ(scores.size(), scores_before + 1);
            EXPECT_EQ(field(scores.back(), "points"), r.points);
            EXPECT_EQ(field(scores.back(), "score"), r.points);
        } else {
            EXPECT_TRUE(flying.empty());
            EXPECT_EQ(scores.size(), scores_before);
        }
        const std::vector<std::string> splits = events("split_ball");
        ASSERT_EQ(splits.size(), splits_before + 1);
        // The event carries the size of the ball that broke, not of its children, and comes once
        // even when a tiny ball leaves none.
        EXPECT_EQ(field(splits.back(), "size"), r.size);
    }
}

TEST_F(Balls, ChildrenStartAtTheParentsCentreAndJumpApart) {
    struct row {
        int size, up, child_bounce;
    };
    // The upward start is half the child's own bounce speed, rounded down: a child of size 2
    // bounces at 45 and starts at 45 / 2 = 22.
    for (const row& r : {row{4, 25, 50}, row{3, 22, 45}, row{2, 20, 40}}) {
        SCOPED_TRACE("size " + std::to_string(r.size));
        empty_room();
        // The parent moves left and down, yet the children must take neither speed from it. The
        // same goes for its landed bit and the three absorbed hits set below.
        actor* b = add_ball(201, 120, -2, 5, static_cast<uint8_t>(r.size));
        ASSERT_NE(b, nullptr);
        b->set(sig_aux1);  // a landed parent: its children are fresh all the same
        b->aux_int3 = 3;
        const int cx = 201 + (b->width >> 1);

        // Splitting is called on its own, without a hit, so this covers only what the children are
        // given.
        split_ball(b);

        std::vector<actor*> kids = actors(1);
        ASSERT_EQ(kids.size(), 2u);
        // Sorting by x makes kids[0] the left child whatever order the cast holds them in, which
        // lets side[] give the expected signs.
        std::sort(kids.begin(), kids.end(), [](actor* a, actor* c) { return a->x < c->x; });
        const int side[2] = {-1, 1};
        for (int i = 0; i < 2; ++i) {
            actor* k = kids[i];
            EXPECT_EQ(k->x, cx + 8 * side[i]);
            // Only x is taken from the parent's centre; y is the parent's own y, unchanged.
            EXPECT_EQ(k->y, 120);
            EXPECT_EQ(k->x_step, 2 * side[i]);
            EXPECT_EQ(k->y_step, -r.up);
            EXPECT_EQ(k->aux_int2, r.size - 1);
            EXPECT_EQ(k->aux_int1, r.child_bounce);
            EXPECT_EQ(k->aux_int3, 0);
            EXPECT_FALSE(k->has(sig_aux1));
            EXPECT_STREQ(k->loop_name, loop_of(r.size - 1));
        }
        EXPECT_EQ(ball_count, 2);
    }
}

TEST_F(Balls, HitCountLetsABallAbsorbHitsBeforeItBreaks) {
    for (uint8_t k : {0, 1, 2}) {
        SCOPED_TRACE("ball_hit_count " + std::to_string(k));
        empty_room();
        // Set after empty_room, so that starting the round cannot overwrite it.
        ball_hit_count = k;
        actor* b = add_ball(100, 40, 2, 0, 3);
        ASSERT_NE(b, nullptr);
        // With a count of 2, hits 1 and 2 are absorbed and the third breaks the ball. With 0 the
        // loop does not run and the first hit breaks it.
        for (int hit = 1; hit <= k; ++hit) {
            const int16_t x_before = b->x;
            b->set(sig_hit);
            frame();
            // Absorbed: only the sound, and the ball flies on.
            EXPECT_FALSE(b->has(sig_deleting));
            EXPECT_FALSE(b->has(sig_hit));
            // aux_int3 holds the hits absorbed so far. The hit bit must be cleared after each one,
            // or a single shot would count again on the next frame.
            EXPECT_EQ(b->aux_int3, hit);
            EXPECT_EQ(b->x, x_before + 2);
            EXPECT_EQ(played(kSplitSample), hit);
            EXPECT_EQ(ball_count, 1);
            EXPECT_EQ(score, 0u);
            EXPECT_TRUE(actors(5).empty());
        }
        b->set(sig_hit);
        frame();
        EXPECT_TRUE(b->has(sig_deleting));
        EXPECT_EQ(ball_count, 2);
        // Absorbed hits do not lower the reward: a size 3 ball still in the air gives its full
        // 400.
        EXPECT_EQ(score, 400u);
    }
}

TEST_F(Balls, SplittingKeepsToEightBalls) {
    struct row {
        int present;
        size_t children;
    };
    // The parent frees its place before the children are added. From 7 balls, 7 - 1 + 2 = 8 fits
    // both; from 8, only one place is free, so one child is lost.
    for (const row& r : {row{7, 2}, row{8, 1}}) {
        SCOPED_TRACE(std::to_string(r.present) + " balls");
        empty_room();
        // The fillers are tiny, so the medium ball's children can be told apart later by their
        // size of 2.
        for (int i = 0; i < r.present - 1; ++i) {
            ASSERT_NE(add_ball(static_cast<int16_t>(20 + 30 * i), 40, 0, 0, 1), nullptr);
        }
        actor* medium = add_ball(400, 60, 0, 0, 3);
        ASSERT_NE(medium, nullptr);
        ASSERT_EQ(ball_count, r.present);
        if (r.present == 8) {
            // A ninth is refused and changes nothing.
            EXPECT_EQ(add_ball(500, 40, 0, 0, 1), nullptr);
            EXPECT_EQ(ball_count, 8);
            EXPECT_EQ(actors(1).size(), 8u);
        }
        const int cx = medium->x + medium->width / 2;

        medium->set(sig_hit);
        ball_doit(medium);

        EXPECT_EQ(ball_count, 8);
        EXPECT_EQ(actors(1).size(), 8u);
        std::vector<actor*> kids;
        for (actor* b : actors(1)) {
            if (b->aux_int2 == 2) kids.push_back(b);
        }
        ASSERT_EQ(kids.size(), r.children);
        // When only one fits, it is the left one.
        EXPECT_EQ(kids[0]->x, cx - 8);
    }
}

TEST_F(Balls, AddBallSetsTheSizeAndKeepsInsideTheWalls) {
    empty_room();
    // The bounce speed is 35 + 5 * size; index 0 is not used.
    const int bounce[5] = {0, 40, 45, 50, 55};
    for (int size = 1; size <= 4; ++size) {
        actor* b = add_ball(200, 70, -3, 4, static_cast<uint8_t>(size));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->type, 1);
        EXPECT_EQ(b->aux_int2, size);
        EXPECT_EQ(b->aux_int1, bounce[size]);
        EXPECT_EQ(b->aux_int3, 0);
        EXPECT_FALSE(b->has(sig_aux1));
        EXPECT_TRUE(b->has(sig_no_cycler));
        EXPECT_EQ(b->fast_actor, 1);
        EXPECT_EQ(b->x_step, -3);
        EXPECT_EQ(b->y_step, 4);
        EXPECT_EQ(b->y, 70);
        EXPECT_STREQ(b->loop_name, loop_of(size));
    }
    EXPECT_EQ(ball_count, 4);

    struct row {
        int x_in, size, x;
    };
    // Tiny balls are 16 half-pixels wide, mediums 48.
    const row rows[] = {{-5, 1, 1},  {-1, 1, 1},    {0, 1, 0},     {624, 1, 624},
                        {625, 1, 623}, {592, 3, 592}, {600, 3, 591}};
    // A ball fits if x >= 0 and x + width <= 640. One that does not is put a single unit inside
    // the wall: 625 + 16 = 641 is too far, so x becomes 640 - 16 - 1 = 623, while 624 is kept as
    // it is.
    for (const row& r : rows) {
        empty_room();
        actor* b = add_ball(static_cast<int16_t>(r.x_in), 70, 0, 0, static_cast<uint8_t>(r.size));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->x, r.x) << "added at " << r.x_in;
    }
}

TEST_F(Balls, MoverAppliesGravityAndTruncatesTowardsZero) {
    struct row {
        int y_step, bounce, y_step_after, dy;
    };
    // dy = y_step / 8 + y_step / 16 after gravity, both truncated.
    const row rows[] = {
        {-20, 55, -19, -3}, {-9, 55, -8, -1}, {-17, 55, -16, -3}, {-1, 55, 0, 0},
        {30, 55, 31, 4},    {55, 55, 55, 9},  {60, 55, 60, 10},
    };
    // Gravity adds 1 only while y_step is below the bounce speed, so 55 stays 55, and 60 is left
    // alone rather than cut down. From -20: -19 / 8 = -2 and -19 / 16 = -1, so dy is -3. Shifts
    // would round down to -3 and -2 and give -5.
    for (const row& r : rows) {
        empty_room();
        actor* b = add_ball(200, 150, 3, static_cast<int16_t>(r.y_step), 2);
        ASSERT_NE(b, nullptr);
        // A size 2 ball starts with 45 here, so the row's own limit is written over it.
        b->aux_int1 = static_cast<int16_t>(r.bounce);
        step(b);
        EXPECT_EQ(b->y_step, r.y_step_after) << "from " << r.y_step;
        EXPECT_EQ(b->y, 150 + r.dy) << "from " << r.y_step;
        EXPECT_EQ(b->x, 203);
    }
}

TEST_F(Balls, MoverTurnsAtTheWallsAndTheCeiling) {
    struct row {
        int x, x_step, y, y_step;  // a tiny ball: 16 wide
        int x_after, x_step_after, y_after, y_step_after;
    };
    // On a turn the ball keeps its old coordinate and only the speed changes sign. Through the
    // ceiling: -40 becomes -39 by gravity, dy is -4 - 2 = -6, and 2 - 6 is below 0, so y stays 2
    // and the speed becomes 39. Unlike add_ball, the mover already counts a right edge at 640 as
    // outside.
    const row rows[] = {
        {620, 4, 100, 0, 620, -4, 100, 1},   // right edge would reach 640
        {619, 4, 100, 0, 623, 4, 100, 1},    // right edge at 639 is inside
        {1, -2, 100, 0, 1, 2, 100, 1},       // left edge would be -1
        {2, -2, 100, 0, 0, -2, 100, 1},      // 0 is inside
        {300, 2, 2, -40, 302, 2, 2, 39},     // through the ceiling: back down
        {300, 2, 6, -40, 302, 2, 0, -39},    // exactly to 0 is still inside
    };
    for (const row& r : rows) {
        empty_room();
        actor* b = add_ball(static_cast<int16_t>(r.x), static_cast<int16_t>(r.y),
                            static_cast<int16_t>(r.x_step), static_cast<int16_t>(r.y_step), 1);
        ASSERT_NE(b, nullptr);
        step(b);
        EXPECT_EQ(b->x, r.x_after) << "x " << r.x << " step " << r.x_step;
        EXPECT_EQ(b->x_step, r.x_step_after) << "x " << r.x << " step " << r.x_step;
        EXPECT_EQ(b->y, r.y_after) << "y " << r.y << " step " << r.y_step;
        EXPECT_EQ(b->y_step, r.y_step_after) << "y " << r.y << " step " << r.y_step;
        // The bounce sound belongs to the floor alone.
        EXPECT_EQ(played(kBounceSample), 0);
    }
}

TEST_F(Balls, FloorBounceSendsTheBallUpAtItsBounceSpeed) {
    empty_room();
    // The floor is at y 310 and a big ball is 48 high. The step down is 55 / 8 + 55 / 16 = 9, well
    // past the 2 left, so the ball must be set on the floor instead of sinking into it.
    actor* b = add_ball(100, 310 - 48 - 2, 3, 55, 4);
    ASSERT_NE(b, nullptr);
    step(b);
    EXPECT_EQ(b->y, 310 - 48);
    EXPECT_EQ(b->y_step, -55);
    // The ball leaves at its present bounce speed, and only then is that speed lowered for the
    // next bounce.
    EXPECT_EQ(b->aux_int1, 54);
    EXPECT_TRUE(b->has(sig_aux1));
    EXPECT_EQ(b->x_step, 3);  // a moving ball keeps its horizontal speed
    EXPECT_EQ(played(kBounceSample), 1);

    // A ball dropped straight down leaves its first bounce sideways, either
    // way. Within one tick of the clock my_rand runs round a short cycle, so
    // each try is seeded apart.
    std::set<int> sideways;
    for (int i = 0; i < 64 && sideways.size() < 2; ++i) {
        empty_room();
        last_rand = static_cast<uint16_t>(i * 7919);
        actor* d = add_ball(100, 310 - 16 - 1, 0, 40, 1);
        ASSERT_NE(d, nullptr);
        step(d);
        ASSERT_TRUE(d->has(sig_aux1));
        sideways.insert(d->x_step);
    }
    // Comparing the whole set also rules out a ball that goes on bouncing on the spot with a speed
    // of 0.
    EXPECT_EQ(sideways, (std::set<int>{-2, 2}));
}

TEST_F(Balls, BounceSpeedComesDownToThirtyTwoAndStays) {
    empty_room();
    actor* b = add_ball(40, 200, 0, 0, 1);  // tiny: starts at 40
    ASSERT_NE(b, nullptr);
    std::vector<int> speeds;  // the upward speed of each bounce
    std::vector<int> tops;    // the highest point after each bounce
    int top = 1000;
    for (int pass = 0; pass < 3000 && speeds.size() < 14; ++pass) {
        const int16_t before = b->y_step;
        game_cast->doit();
        // A bounce shows as a speed that turns from down to up within one pass. The ceiling turns
        // it the other way and is not counted.
        if (before > 0 && b->y_step < 0) {
            // The fall before the first bounce has no top worth keeping, so tops[i] is the peak
            // after bounce i + 1, and there is one top fewer than speeds.
            if (!speeds.empty()) tops.push_back(top);
            speeds.push_back(-b->y_step);
            top = 1000;
        }
        top = std::min(top, static_cast<int>(b->y));
    }
    const std::vector<int> expected = {40, 39, 38, 37, 36, 35, 34, 33, 32, 32, 32, 32, 32, 32};
    EXPECT_EQ(speeds, expected);
    EXPECT_EQ(b->aux_int1, 32);
    EXPECT_NE(b->x_step, 0);
    // From the ninth bounce on every bounce reaches the same height.
    ASSERT_GE(tops.size(), 12u);
    for (size_t i = 9; i < tops.size(); ++i) EXPECT_EQ(tops[i], tops[8]) << "bounce " << i + 1;
    // y grows downwards, so the smaller value is the higher peak: the first bounce, at 40, goes
    // above those at 32.
    EXPECT_LT(tops[0], tops[8]);
}

TEST_F(Balls, FrozenBallsMoveOnlyWhenTheClockIsAMultipleOfFour) {
    empty_room();
    actor* b = add_ball(60, 40, 2, 0, 2);
    ASSERT_NE(b, nullptr);
    balls_frozen = 1;
    frozen_count = -101;
    int moves = 0;
    for (int i = 0; i < 24; ++i) {
        // The clock is read before the frame, because the frame may change it and the ball's move
        // depends on the value it had going in.
        const int clock = frozen_count;
        const int16_t x0 = b->x, y_step0 = b->y_step;
        frame();
        if (clock % 4 == 0) {
            ++moves;
            EXPECT_EQ(b->x, x0 + 2) << "clock " << clock;
            EXPECT_EQ(b->y_step, y_step0 + 1) << "clock " << clock;  // gravity too
        } else {
            EXPECT_EQ(b->x, x0) << "clock " << clock;
            EXPECT_EQ(b->y_step, y_step0) << "clock " << clock;
        }
    }
    // Any 24 clock values in a row hold exactly six multiples of four. The test for zero works for
    // negative values too, as -100 % 4 is 0 in C++.
    EXPECT_EQ(moves, 6);
    balls_frozen = 0;
    const int16_t x0 = b->x;
    frame(4);
    EXPECT_EQ(b->x, x0 + 8);
}

TEST_F(Balls, TouchingTheHeroSetsHisHitBitEvenWithoutControl) {
    for (bool frozen : {false, true}) {
        SCOPED_TRACE(frozen ? "frozen" : "moving");
        empty_room();
        const size_t kills = events("kill_ego").size();
        actor* b = add_ball(40, 40, 0, 0, 2);
        ASSERT_NE(b, nullptr);
        frame();
        EXPECT_FALSE(ego->has(sig_hit));

        control = 0;
        if (frozen) {
            balls_frozen = 1;
            // -99 is no multiple of four, so the ball stands still in this frame and the touch
            // must be noticed without a move.
            frozen_count = -99;
        }
        over_hero(b);
        frame();
        EXPECT_TRUE(ego->has(sig_hit));
        EXPECT_EQ(men, 2);  // no control: the hit waits
        EXPECT_EQ(events("kill_ego").size(), kills);

        // The bit set earlier is acted on once control is back, and costs one of the two men.
        control = 1;
        frame();
        EXPECT_EQ(events("kill_ego").size(), kills + 1);
        EXPECT_EQ(men, 1);
    }
}

TEST_F(Balls, AShotBreaksALargeBallInTheAir) {
    empty_room();
    actor* b = add_ball(static_cast<int16_t>(ego->x + ego->width / 2 - 24), 30, 0, 0, 4);
    ASSERT_NE(b, nullptr);
    hold(kSpaceKey);
    frame();
    release(kSpaceKey);
    // The loop is bounded, so a shot that misses fails the checks below instead of hanging the
    // test.
    for (int i = 0; i < 60 && score == 0 && ball_count == 1; ++i) frame();
    // 200 points are given only before the first bounce, so this also shows that the ball was hit
    // in the air.
    EXPECT_EQ(score, 200u);
    EXPECT_EQ(ball_count, 2);
    std::vector<actor*> kids = actors(1);
    ASSERT_EQ(kids.size(), 2u);
    for (actor* k : kids) EXPECT_EQ(k->aux_int2, 3);
    const std::vector<std::string> splits = events("split_ball");
    ASSERT_EQ(splits.size(), 1u);
    EXPECT_EQ(field(splits[0], "size"), 4);
}
