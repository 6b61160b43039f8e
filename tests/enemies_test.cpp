// Aliens, pods, fireballs, ships and the floor explosion: who may come in,
// how each moves, what ends it, and that each is counted down once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/cast.h"
#include "game/enemies.h"
#include "game/globals.h"
#include "support/game_stage.h"

namespace {

// The y of the floor line: an alien that has landed, or an explosion, has its y plus its height
// equal to this.
constexpr int kFloor = 310;

// The shared base of these tests. A test calls quiet_room first, and again for each row of its
// table, because the helpers count from the state it leaves: scored looks only past scores_before,
// and effects_named sees only the sounds played since then.
class Enemies : public GameStage {
protected:
    // Round 1 without its ball (no enemies come by themselves there), the
    // room kept open, the hero unharmed by whatever reaches him.
    void quiet_room() {
        begin(0);
        clear_balls();
        // Set after clear_balls, so the room counts one ball although none is in it; that is what
        // keeps the round from ending while a test runs its frames.
        ball_count = 1;
        god_mode = 1;
        frame(2);
        // Done after the two frames, so that sounds and scores from the start of the round don't
        // count in a test. The sounds can be emptied, but the score log keeps its old lines, so
        // its length is remembered instead.
        kit.effects.clear();
        scores_before = events("score_at").size();
    }
    // The enemy add_alien made, or nullptr when it refused.
    static actor* add(uint8_t kind, int x, int y, int x_step = 0) {
        // The change in alien_count is what tells a refusal from a success. Only after a success
        // does act point to the new enemy, so it is read at once, before anything else can add an
        // actor.
        const int before = alien_count;
        add_alien(kind, static_cast<int16_t>(x), static_cast<int16_t>(y),
                  static_cast<int16_t>(x_step));
        return alien_count != before ? act : nullptr;
    }
    // Scores of these points given since the room was made quiet.
    size_t scored(int points) const {
        // The log covers more than the present room, so counting starts at scores_before. With 3
        // lines logged before and 5 now, only those at index 3 and 4 are compared.
        const auto lines = events("score_at");
        size_t n = 0;
        for (size_t i = scores_before; i < lines.size(); ++i) {
            n += field(lines[i], "points") == points ? 1 : 0;
        }
        return n;
    }
    size_t effects_named(const std::string& name) const {
        return static_cast<size_t>(std::count(kit.effects.begin(), kit.effects.end(), name));
    }
    std::vector<actor*> explosions() const {
        std::vector<actor*> out;
        for (actor* a : actors(6)) {
            // The loop name decides, not the type alone, so any other actor of type 6 is left out.
            if (std::strcmp(a->loop_name, "exp.l") == 0) out.push_back(a);
        }
        return out;
    }
    // The hero in the air, on his way down, his centre dx right of the
    // alien's and his feet dy above its top.
    static void hero_above(const actor* alien, int dx, int dy, int position = 3, int y_step = 2) {
        // Solved from the wanted place: ego's x plus shiftw must equal the alien's x plus shiftw
        // plus dx, and his y plus height must equal the alien's y minus dy. A dy of 4 puts his
        // feet four pixels above its top, and -4 puts them four below it.
        ego->put_at_mapxy(static_cast<uint16_t>(alien->x + alien->shiftw + dx - ego->shiftw),
                          static_cast<uint16_t>(alien->y - dy - ego->height), 0);
        ego->position = static_cast<uint8_t>(position);
        ego->y_step = static_cast<int16_t>(y_step);
    }
    // An alien that has dropped to the floor and stands there.
    actor* landed_alien(int x) {
        actor* a = add(0, x, kFloor - 40);
        // The ASSERT macros return without a value and so only work in void functions; a helper
        // that returns a pointer has to use EXPECT.
        EXPECT_NE(a, nullptr);
        // The loop is bounded, so an alien that never lands fails the check below instead of
        // hanging the test.
        for (int i = 0; i < 10 && !a->has(sig_aux1); ++i) frame();
        EXPECT_TRUE(a->has(sig_aux1));
        return a;
    }

    // Index in the score_at log of the first score that belongs to the present quiet room.
    size_t scores_before = 0;
};

}  // namespace

TEST_F(Enemies, AddAlienRefusesAtTheLimitAndLowFireballs) {
    struct row {
        const char* name;
        uint8_t kind;
        int x, y, x_step;
        uint8_t limit, pods_already;
        bool added;
        const char* loop;
        int expect_x_step, expect_y_step;
    };
    // An alien keeps the x_step it is given, here 3, while a pod given 0 sets out one pixel a
    // frame towards the hero. For fireballs, y 150 is the last height let in and 151 the first
    // refused. The limit rows fill the room with pods first, since all three kinds count towards
    // the same limit.
    const row rows[] = {
        {"alien", 0, 100, 100, 3, 1, 0, true, "alien.l", 3, 2},
        {"pod left of hero", 1, 100, 100, 0, 1, 0, true, "pod.l", 1, 1},
        {"pod right of hero", 1, 500, 100, 0, 1, 0, true, "pod.l", -1, 1},
        {"fireball at 150", 2, 100, 150, 0, 1, 0, true, "fb.l", 0, 4},
        {"fireball below 150", 2, 100, 151, 0, 1, 0, false, nullptr, 0, 0},
        {"alien at the limit", 0, 100, 100, 0, 1, 1, false, nullptr, 0, 0},
        {"fireball at the limit", 2, 100, 100, 0, 2, 2, false, nullptr, 0, 0},
        {"pod under the limit", 1, 100, 100, 0, 2, 1, true, "pod.l", 1, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        quiet_room();
        max_alien = r.limit;
        // The earlier pods go in high up and 80 apart, at x 40 and 120. If one were refused, the
        // row would be testing another count than it says, so that stops the test.
        for (int i = 0; i < r.pods_already; ++i) ASSERT_NE(add(1, 40 + 80 * i, 20), nullptr);
        // Taken after the pods are in, so only the enemy under test can change it. A refusal must
        // leave both the cast and alien_count as they were.
        const size_t before = actors(9).size();
        actor* a = add(r.kind, r.x, r.y, r.x_step);
        EXPECT_EQ(a != nullptr, r.added);
        EXPECT_EQ(actors(9).size(), before + (r.added ? 1 : 0));
        EXPECT_EQ(alien_count, r.pods_already + (r.added ? 1 : 0));
        if (a == nullptr) continue;
        EXPECT_STREQ(a->loop_name, r.loop);
        EXPECT_EQ(a->type, 9);
        EXPECT_EQ(a->x, r.x);
        EXPECT_EQ(a->y, r.y);
        EXPECT_EQ(a->x_step, r.expect_x_step);
        EXPECT_EQ(a->y_step, r.expect_y_step);
        if (r.kind == 1) EXPECT_EQ(a->aux_int1, ego->x);  // where the hero was
    }
}

TEST_F(Enemies, PodSteersByDifficulty) {
    struct row {
        uint8_t difficulty;
        int dx;
    };
    // The hero moves to the far left after the pod appeared: hard rounds
    // chase him there, easier ones head for where he was.
    const row rows[] = {{100, -2}, {101, 2}, {149, 2}, {150, 1}, {200, 1}};
    // The rows stand on both sides of two edges. Between 100 and 101 the target changes from the
    // hero himself to the place he was in, and between 149 and 150 the speed falls from 2 pixels a
    // frame to 1.
    for (const row& r : rows) {
        quiet_room();
        round_difficulty = r.difficulty;
        actor* pod = add(1, 100, 40);
        ASSERT_NE(pod, nullptr);
        // The pod at 100 is now between the hero at 0 and his old place on its right, so the sign
        // of its step shows which of the two it steers for.
        ego->put_at_mapxy(0, static_cast<uint16_t>(ego->y), 0);
        for (int i = 0; i < 3; ++i) {
            const int x = pod->x, y = pod->y;
            frame();
            EXPECT_EQ(pod->x - x, r.dx) << "difficulty " << int(r.difficulty);
            EXPECT_EQ(pod->y - y, 1);
        }
    }
}

TEST_F(Enemies, PodHitOncePausesASecondHitInThePauseDestroysIt) {
    struct row {
        int second_hit_after;  // frames after the first hit
        bool destroyed;
    };
    // The pause lasts 45 frames, counting the one that takes the hit. A second hit 44 frames after
    // the first still falls inside it, and one 45 frames after comes when it is over.
    for (const row& r : {row{1, true}, row{44, true}, row{45, false}}) {
        SCOPED_TRACE(r.second_hit_after);
        quiet_room();
        actor* pod = add(1, 100, 40);
        ASSERT_NE(pod, nullptr);
        frame(2);
        const int x0 = pod->x, y0 = pod->y;
        const uint32_t score0 = score;
        pod->set(sig_hit);
        frame();
        // The signal is down again after one frame, so setting it later is a new hit and not the
        // first one still standing.
        EXPECT_FALSE(pod->has(sig_hit));
        // The frame above was already the first after the hit, so second_hit_after - 1 are left to
        // run: none for 1, 43 for 44.
        for (int i = 1; i < r.second_hit_after; ++i) {
            ASSERT_EQ(pod->x, x0);
            ASSERT_EQ(pod->y, y0);
            frame();
        }
        EXPECT_EQ(score, score0);
        pod->set(sig_hit);
        frame();
        if (r.destroyed) {
            EXPECT_TRUE(pod->has(sig_deleting));
            EXPECT_EQ(alien_count, 0);
            EXPECT_EQ(score, score0 + 1600);
            EXPECT_EQ(scored(1600), 1u);
            EXPECT_EQ(effects_named("drum"), 1u);  // the "ball_split" sound
            EXPECT_TRUE(explosions().empty());
            // The destroyed pod gets more frames because a second countdown by it would move
            // alien_count off 0.
            frame(3);
            EXPECT_EQ(alien_count, 0);
        } else {
            // Only stopped again, for a whole new pause.
            EXPECT_EQ(alien_count, 1);
            EXPECT_EQ(score, score0);
            // With the frame that took the hit, these 44 make a full pause of 45 frames again; the
            // next one moves the pod down by its usual pixel.
            frame(44);
            EXPECT_EQ(pod->x, x0);
            EXPECT_EQ(pod->y, y0);
            frame();
            EXPECT_EQ(pod->y, y0 + 1);
        }
    }
}

TEST_F(Enemies, PodsAndFireballsExplodeOnceOnTheFloor) {
    struct row {
        const char* name;
        uint8_t kind;
        bool hit_while_paused;  // shot a second time in the frame it lands
        uint32_t points;
    };
    const row rows[] = {
        {"pod", 1, false, 0},
        {"fireball", 2, false, 0},  // a shot does it no harm
        {"pod shot as it lands", 1, true, 1600},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        quiet_room();
        actor* e = add(r.kind, 100, 100);
        ASSERT_NE(e, nullptr);
        if (r.kind == 2) e->set(sig_hit);
        if (r.hit_while_paused) {
            // The first hit only starts the pause, and a second one scores just while it lasts.
            // The pod is then set with its bottom at 309, one above the floor, and hit again, so
            // that landing and second hit fall into one frame.
            e->set(sig_hit);
            frame();
            e->put_at_mapxy(static_cast<uint16_t>(e->x), static_cast<uint16_t>(309 - e->height), 0);
            e->set(sig_hit);
        } else {
            // The bottom starts at 300, ten pixels above the floor. A fireball falling 4 a frame
            // needs about three frames and a pod falling 1 about ten, both well within the 20
            // allowed below.
            e->put_at_mapxy(static_cast<uint16_t>(e->x), static_cast<uint16_t>(300 - e->height), 0);
        }
        const uint32_t score0 = score;
        // Position and width are copied before each frame can end the enemy, because the actor may
        // be gone afterwards. A pod also drifts sideways, so x has to be the one from just before
        // the last frame.
        int x = e->x, w = e->width;
        for (int i = 0; i < 20 && alien_count != 0; ++i) {
            x = e->x;
            frame();
        }
        ASSERT_EQ(alien_count, 0);
        const auto booms = explosions();
        ASSERT_EQ(booms.size(), 1u);
        EXPECT_EQ(booms[0]->x, x - (booms[0]->width - w) / 2);  // centred under it
        EXPECT_EQ(booms[0]->y + booms[0]->height, kFloor);
        EXPECT_EQ(effects_named("boom2"), 1u);  // the "explosion" sound
        EXPECT_EQ(score, score0 + r.points);
        frame(3);
        EXPECT_EQ(alien_count, 0);
        EXPECT_EQ(explosions().size(), 1u);
    }
}

TEST_F(Enemies, StompScoresByTheAliensGaitWithinItsWindow) {
    struct row {
        int dx, dy, position, y_step;
        bool walking;
        int points;  // 0: no stomp
    };
    // The window reaches 39 pixels to each side and 4 above or below the alien's top; 40 and 5
    // miss. The hero must also be in position 3 with a y_step above 0. A standing alien gives 800
    // and a walking one 1600.
    const row rows[] = {
        {0, 0, 3, 2, false, 800},   {0, 0, 3, 2, true, 1600},  {39, 4, 3, 1, false, 800},
        {-39, -4, 3, 1, true, 1600}, {40, 0, 3, 2, false, 0},   {-40, 0, 3, 2, false, 0},
        {0, 5, 3, 2, false, 0},      {0, -5, 3, 2, false, 0},   {0, 0, 3, 0, false, 0},
        {0, 0, 2, 2, false, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(::testing::Message() << "dx " << r.dx << " dy " << r.dy << " position "
                                          << r.position << " y_step " << r.y_step);
        quiet_room();
        actor* alien = landed_alien(200);
        // An x_step other than 0 is what makes a landed alien count as walking, so the test
        // needn't wait for it to set off.
        if (r.walking) alien->x_step = 3;
        hero_above(alien, r.dx, r.dy, r.position, r.y_step);
        const uint32_t score0 = score;
        // Called directly instead of through a frame, which would also move the falling hero and
        // so change the dx and dy the row asks for.
        alien_doit(alien);
        EXPECT_EQ(score, score0 + r.points);
        EXPECT_EQ(alien->has(sig_deleting), r.points != 0);
        EXPECT_EQ(alien_count, r.points != 0 ? 0 : 1);
        EXPECT_EQ(effects_named("poink"), r.points != 0 ? 1u : 0u);  // "alien_die"
    }
}

TEST_F(Enemies, AlienEndsOnceHoweverManyWaysInOneFrame) {
    struct row {
        const char* name;
        bool stomped, shot, by_power_up;
        size_t scores_of_1600;
        size_t die_sounds;
    };
    // Each way of ending it scores by itself, yet alien_count goes down only once. With all three
    // at once that is 3 * 1600 = 4800 points, but two sounds, as the power-up's way is silent.
    const row rows[] = {
        {"shot", false, true, false, 1, 1},
        {"by a power-up", false, false, true, 1, 0},
        {"shot and stomped", true, true, false, 2, 2},
        {"stomped, shot and by a power-up", true, true, true, 3, 2},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        quiet_room();
        actor* alien = landed_alien(200);
        alien->x_step = 3;  // walking
        if (r.stomped) hero_above(alien, 0, 0);
        if (r.shot) alien->set(sig_hit);
        if (r.by_power_up) alien->set(sig_aux2);
        const uint32_t score0 = score;
        alien_doit(alien);
        EXPECT_TRUE(alien->has(sig_deleting));
        EXPECT_FALSE(alien->has(sig_aux2));
        EXPECT_EQ(alien_count, 0);
        EXPECT_EQ(scored(1600), r.scores_of_1600);
        EXPECT_EQ(score, score0 + 1600 * r.scores_of_1600);
        EXPECT_EQ(effects_named("poink"), r.die_sounds);  // "alien_die"
        frame(3);
        EXPECT_EQ(alien_count, 0);
    }
}

TEST_F(Enemies, AlienWaitsAfterLandingThenWalksAtTheHero) {
    struct row {
        int x;    // where it drops
        int dir;  // towards the hero, at 320
        int hero_moves_to;
    };
    // The hero's second place is behind the alien: 0 for the one walking right from 100, 600 for
    // the one walking left from 500. If it chose its way again, it would turn round and its step
    // would come out negative.
    for (const row& r : {row{100, 1, 0}, row{500, -1, 600}}) {
        SCOPED_TRACE(r.x);
        quiet_room();
        actor* alien = add(0, r.x, 200);
        ASSERT_NE(alien, nullptr);
        for (int i = 0; i < 60 && !alien->has(sig_aux1); ++i) frame();
        ASSERT_TRUE(alien->has(sig_aux1));
        EXPECT_EQ(alien->y + alien->height, kFloor);
        EXPECT_EQ(alien->x, r.x);  // dropped straight down
        // The alien stands for 120 frames after the one in which it is seen to have landed, and
        // the very next frame must bring its first step. The assertion stops at the first early
        // move.
        for (int i = 0; i < 120; ++i) {
            frame();
            ASSERT_EQ(alien->x, r.x) << "frame " << i;
        }
        std::vector<int> steps;
        for (int i = 0; i < 6; ++i) {
            const int x = alien->x;
            frame();
            // Multiplied by dir so that both rows share one list: going from 500 to 498 is -2 * -1
            // = 2. The walk starts at 2 and gains one a frame up to 5.
            steps.push_back((alien->x - x) * r.dir);
            // The way is chosen once: it keeps to it when the hero moves.
            if (i == 0) {
                ego->put_at_mapxy(static_cast<uint16_t>(r.hero_moves_to),
                                  static_cast<uint16_t>(ego->y), 0);
            }
        }
        EXPECT_EQ(steps, (std::vector<int>{2, 3, 4, 5, 5, 5}));
        // On into the wall, where it ends without points.
        const uint32_t score0 = score;
        const int width = alien->width;
        int last_x = alien->x;  // where it stood when it ended
        for (int i = 0; i < 200 && alien_count != 0; ++i) {
            last_x = alien->x;
            frame();
        }
        ASSERT_EQ(alien_count, 0);
        // Walking right, its right edge must have stood at 639 when it ended; walking left, its
        // left edge at 0.
        EXPECT_EQ(r.dir > 0 ? last_x + width : last_x, r.dir > 0 ? 639 : 0);
        EXPECT_EQ(score, score0);
        frame(3);
        EXPECT_EQ(alien_count, 0);
    }
}

TEST_F(Enemies, FrozenRoomStopsAliensAndPodsButNotFireballs) {
    quiet_room();
    // Raised so that all three enemies fit into the room at the same time.
    max_alien = 3;
    actor* alien = add(0, 100, 40, 2);
    actor* pod = add(1, 300, 40);
    actor* fireball = add(2, 500, 40);
    ASSERT_TRUE(alien && pod && fireball);
    balls_frozen = 1;
    frozen_count = 0;
    const int ax = alien->x, ay = alien->y, px = pod->x, py = pod->y, fy = fireball->y;
    frame(5);
    EXPECT_EQ(alien->x, ax);
    EXPECT_EQ(alien->y, ay);
    EXPECT_EQ(pod->x, px);
    EXPECT_EQ(pod->y, py);
    // Five frames at 4 pixels each: the freeze doesn't hold the fireball.
    EXPECT_EQ(fireball->y, fy + 20);
    balls_frozen = 0;
    // The first frame after the freeze moves alien and pod by their old steps, so the freeze held
    // them without changing their speed.
    frame();
    EXPECT_EQ(alien->x, ax + 2);
    EXPECT_EQ(alien->y, ay + 2);
    EXPECT_EQ(pod->y, py + 1);
}

TEST_F(Enemies, JumpingOverAnExplosionScoresOnceAndKicksHimUp) {
    quiet_room();
    explode_at(ego);  // right under him
    const uint32_t score0 = score;
    const int y0 = ego->y;
    hold(kAltKey);
    int top = y0, kicks = 0;
    // The first round runs whatever the position, since the hero is still on the ground then.
    // After that the loop lasts while he is in the air, with 60 frames as its bound.
    for (int i = 0; i < 60 && (i == 0 || ego->position == 3); ++i) {
        const int y_step = ego->y_step;
        // Counted before the frame, so that a new score of 2500 afterwards marks this frame as the
        // one with the kick.
        const size_t bonuses = scored(2500);
        frame();
        top = std::min<int>(top, ego->y);
        if (i == 0) continue;  // the take-off frame sets the speed
        if (scored(2500) != bonuses) {
            ++kicks;
            EXPECT_LT(ego->y + ego->height, explosions().at(0)->y);  // above it
            // The usual gain of 1 a frame still applies, and the kick takes 10 off: a y_step of -5
            // would become -14, while without the kick it would be -4.
            EXPECT_EQ(ego->y_step, y_step + 1 - 10);
        } else if (ego->position == 3 && !ego->has(sig_aux1)) {  // in the air
            EXPECT_EQ(ego->y_step, y_step + 1);
        }
    }
    release(kAltKey);
    EXPECT_EQ(kicks, 1);
    EXPECT_EQ(scored(2500), 1u);
    EXPECT_EQ(score, score0 + 2500);
    EXPECT_GT(y0 - top, 36);  // higher than a plain jump
}

TEST_F(Enemies, WhatTouchingTheHeroDoes) {
    struct row {
        const char* name;
        uint8_t kind;  // 0 alien, 1 pod, 2 fireball, 9 explosion
        bool on_him;
        bool hurts;
    };
    const row rows[] = {
        {"explosion under him", 9, true, true},  {"explosion away", 9, false, false},
        {"fireball", 2, true, true},             {"alien", 0, true, true},
        {"pod", 1, true, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        quiet_room();
        actor* e = nullptr;
        // Kind 9 is this table's own mark for an explosion, which comes from explode_at; the other
        // kinds are passed to add_alien.
        if (r.kind == 9) {
            explode_at(ego);
            e = explosions().at(0);
        } else {
            e = add(r.kind, 100, 100);
            ASSERT_NE(e, nullptr);
            // Overlapping his middle, a little above his feet.
            e->put_at_mapxy(static_cast<uint16_t>(ego->x + ego->shiftw - e->shiftw),
                            static_cast<uint16_t>(ego->y + ego->height - e->height - 8), 0);
        }
        if (!r.on_him) e->put_at_mapxy(0, static_cast<uint16_t>(e->y), 0);
        // Cleared so that only this turn's touch is seen. The signal can be tested although
        // god_mode is on, as that spares the hero the harm but doesn't stop sig_hit from being
        // set.
        ego->clear(sig_hit);
        game_cast->doit();  // the actors' turn, before the frame looks at the hit
        EXPECT_EQ(ego->has(sig_hit), r.hurts);
    }
}

TEST_F(Enemies, ExplosionStaysOnTheScreen) {
    struct row {
        int x;  // of the actor it is put under
        int expect_x;
    };
    // The hero is 32 wide, the explosion 60: centred is 14 to his left.
    const row rows[] = {{0, 0}, {10, 0}, {320, 306}, {600, 580}, {608, 580}};
    // The centred x is kept between 0 and 640 - 60 = 580. A hero at 10 would give -4, which
    // becomes 0; at 320 it gives 306; at 600 it would give 586, which becomes 580.
    for (const row& r : rows) {
        quiet_room();
        ego->put_at_mapxy(static_cast<uint16_t>(r.x), static_cast<uint16_t>(ego->y), 0);
        explode_at(ego);
        const auto booms = explosions();
        ASSERT_EQ(booms.size(), 1u);
        // The x values in the table rest on this difference, whose half is the 14, so other widths
        // stop the test here.
        ASSERT_EQ(booms[0]->width - ego->width, 28);
        EXPECT_EQ(booms[0]->x, r.expect_x) << "under x " << r.x;
        EXPECT_LE(booms[0]->x + booms[0]->width, 640);
        EXPECT_EQ(booms[0]->y + booms[0]->height, kFloor);
    }
}

TEST_F(Enemies, AddShipOnlyInHardEnoughRoomsAndOneAtATime) {
    struct row {
        const char* name;
        uint8_t difficulty;
        bool ship_already, limit_reached;
        bool added;
        int speed;
    };
    // Difficulty 200 is the last that lets a ship in and 201 the first that doesn't. From 150 down
    // it flies at 6 pixels a frame, above that at 2.
    const row rows[] = {
        {"easy", 201, false, false, false, 0},
        {"slow", 200, false, false, true, 2},
        {"slow above 150", 151, false, false, true, 2},
        {"fast", 150, false, false, true, 6},
        {"one flying", 150, true, false, false, 0},
        {"aliens at the limit", 150, false, true, false, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        quiet_room();
        round_difficulty = r.difficulty;
        if (r.ship_already) {
            add_ship();
            ASSERT_EQ(actors(8).size(), 1u);
        }
        // One pod is enough to reach the limit that the quiet room starts with, as max_alien isn't
        // raised here.
        if (r.limit_reached) ASSERT_NE(add(1, 100, 20), nullptr);
        const size_t before = actors(8).size();
        add_ship();
        EXPECT_EQ(actors(8).size(), before + (r.added ? 1 : 0));
        // A refused second ship must leave the flag at 1 for the one still flying.
        EXPECT_EQ(flyer_in_cast, r.added || r.ship_already ? 1 : 0);
        if (!r.added) continue;
        actor* ship = actors(8).at(0);
        EXPECT_EQ(game_cast->the_actors[0], ship);  // behind everything
        EXPECT_STREQ(ship->loop_name, "ship.l");
        // The ship may come from either side, so its speed is compared without the sign, and the
        // sign then decides which starting x is expected.
        EXPECT_EQ(std::abs(ship->x_step), r.speed);
        EXPECT_EQ(ship->y, 40);
        // From the left edge flying right, or from the right flying left.
        EXPECT_EQ(ship->x, ship->x_step > 0 ? 2 : 2 * (318 - ship->width));
    }
}

TEST_F(Enemies, EveryHitOnAShipScoresAndSpeedsASlowOneUp) {
    quiet_room();
    round_difficulty = 200;
    add_ship();
    ASSERT_EQ(actors(8).size(), 1u);
    actor* ship = actors(8)[0];
    const int dir = ship->x_step > 0 ? 1 : -1;
    ASSERT_EQ(ship->x_step, 2 * dir);
    const uint32_t score0 = score;
    // The first hit takes the ship from 2 to 6 pixels a frame in its own direction, and the second
    // leaves it at 6. Neither ends it, so points and power-ups add up: 400 and 2 after both.
    for (int hit = 1; hit <= 2; ++hit) {
        ship->set(sig_hit);
        frame();
        EXPECT_FALSE(ship->has(sig_hit));
        EXPECT_FALSE(ship->has(sig_deleting));
        EXPECT_EQ(ship->x_step, 6 * dir);
        EXPECT_EQ(scored(200), static_cast<size_t>(hit));
        EXPECT_EQ(score, score0 + 200 * hit);
        EXPECT_EQ(pup_count, hit);  // a power-up dropped each time
        EXPECT_EQ(actors(5).size(), static_cast<size_t>(hit));
    }
}

TEST_F(Enemies, ShipDropsAliensUntilTheLimitThenLeaves) {
    quiet_room();
    round_difficulty = 4;  // drops one frame in two on average
    max_alien = 2;
    add_ship();
    ASSERT_EQ(actors(8).size(), 1u);
    actor* ship = actors(8)[0];
    int frames = 0;
    // Drops are random, so the loop waits for them, at most 60 frames, and examines the newest
    // alien only in frames where the count rose.
    while (alien_count < 2 && frames < 60) {
        // Taken before the frame, because the alien's x is checked against where the ship was
        // before it moved on.
        const int ship_x = ship->x;
        const int before = alien_count;
        frame();
        ++frames;
        if (alien_count == before) continue;
        actor* alien = actors(9).back();
        EXPECT_STREQ(alien->loop_name, "alien.l");
        EXPECT_EQ(alien->x_step, 0);
        EXPECT_EQ(alien->x, ship_x + ship->shiftw);  // from under its middle
        // It starts 8 below the ship's top and falls its first 2 pixels in the same frame: 40 + 8
        // + 2 = 50.
        EXPECT_EQ(alien->y, ship->y + 8 + 2);        // and already falling
    }
    ASSERT_EQ(alien_count, 2);
    // At the limit it flies on but drops nothing more, and goes at the edge.
    for (int i = 0; i < 200 && flyer_in_cast != 0; ++i) {
        frame();
        ASSERT_EQ(alien_count, 2);
        ASSERT_EQ(actors(9).size(), 2u);
    }
    EXPECT_EQ(flyer_in_cast, 0);
    // The flag goes down first; the ship's actor is expected out of the cast only after one more
    // frame.
    frame();
    EXPECT_TRUE(actors(8).empty());
}
