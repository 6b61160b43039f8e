// The bosses: how each is built, how it takes its hits and dies, how it
// moves and attacks, and how the death of the shipped boss ends the game
// with its mark in the top ten.
//
// The boss routines draw from my_rand, which reseeds from a clock that only
// moves between frames; a routine called on its own therefore draws from
// last_rand alone, and `steer` picks a last_rand whose next draws give the
// rolls a test needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/cast.h"
#include "engine/key.h"
#include "engine/loop.h"
#include "engine/utils.h"
#include "front/about.h"
#include "front/high_scores.h"
#include "game/balls.h"
#include "game/bosses.h"
#include "game/enemies.h"
#include "game/globals.h"
#include "game/levels.h"
#include "game/powerups.h"
#include "game/rooms.h"
#include "game/scoring.h"
#include "modex/modex.h"
#include "persist/score.h"
#include "platform/bios_keyboard.h"
#include "platform/platform.h"
#include "sound/sound.h"
#include "support/archive_writer.h"
#include "support/game_stage.h"
#include "support/run_game.h"

namespace {

using roll = std::function<bool(uint16_t)>;

// one_out_of(n) comes up, or doesn't.
roll comes_up(uint16_t n) {
    return [n](uint16_t r) { return r % n == 1; };
}
roll stays_down(uint16_t n) {
    return [n](uint16_t r) { return r % n != 1; };
}
// my_rand() mod n is v, or isn't.
roll mod_is(uint16_t n, uint16_t v) {
    return [n, v](uint16_t r) { return r % n == v; };
}
roll mod_not(uint16_t n, uint16_t v) {
    return [n, v](uint16_t r) { return r % n != v; };
}

class Bosses : public GameStage {
protected:
    // The next draws of my_rand pass these checks, in order.
    static void steer(const std::vector<roll>& rolls) {
        for (uint32_t seed = 0; seed < 65536; ++seed) {
            last_rand = static_cast<uint16_t>(seed);
            bool good = true;
            for (const roll& r : rolls) good = good && r(my_rand());
            if (good) {
                last_rand = static_cast<uint16_t>(seed);
                return;
            }
        }
        ADD_FAILURE() << "no seed gives those rolls";
    }

    // The boss round of the shipped stage, with the boss's power-ups and
    // the hero's deaths out of the way unless a test wants them.
    void boss_round() {
        begin(7);
        ASSERT_NE(boss, nullptr);
        god_mode = 1;
        pup_count = 2;
        game_snd_manager->reset();  // the opening voice no longer holds the effects back
    }

    // One hit taken by the body in its doit, the draws steered.
    static void hit(actor* body, const std::vector<roll>& rolls) {
        body->set(sig_hit);
        steer(rolls);
        body->my_doit(body);
    }

    // The shipped boss leaves; another is built as the room start builds
    // one: its loops made fast, then its init.
    void replace_boss(const a_boss& b) {
        std::vector<actor*> old = {boss->aux_act1, boss->aux_act2, boss};
        for (actor* a : old) {
            if (a != nullptr) game_cast->remove(a);
        }
        boss = nullptr;
        // Video memory holds the shipped boss's loops: start again with
        // the common set, as a boss round does.
        game_cast->reset_fast_actors();
        load_boss_round_loops();
        init_digits();
        ego->make_fast_actor();
        for (const char* name : {b.body, b.eyes, b.mouth, b.extra[0], b.extra[1], b.extra[2]}) {
            if (name == nullptr) continue;
            char buf[15];
            std::snprintf(buf, sizeof buf, "%s", name);
            the_preloads->add(buf, 1);
        }
        kit.effects.clear();
        b.boss_init();
        ASSERT_NE(boss, nullptr);
        game_snd_manager->reset();
    }

    int effects_named(const std::string& name) const {
        return static_cast<int>(std::count(kit.effects.begin(), kit.effects.end(), name));
    }
    std::vector<actor*> made_by(doit_fn doit) const {
        std::vector<actor*> out;
        for (int i = 0; i < game_cast->size; ++i) {
            actor* a = game_cast->the_actors[i];
            if (a->my_doit == doit && !a->has(sig_deleting)) out.push_back(a);
        }
        return out;
    }
    static int cast_index(const actor* a) {
        for (int i = 0; i < game_cast->size; ++i) {
            if (game_cast->the_actors[i] == a) return i;
        }
        return -1;
    }
    // The hero's horizontal centre d half-pixels right of the boss's.
    static void hero_at_centre_offset(int d) {
        ego->x = static_cast<int16_t>(boss->x + boss->shiftw - ego->shiftw + d);
    }
};

class Boss2 : public Bosses {};
class Boss1 : public Bosses {};
class Boss3 : public Bosses {};
// The game's spine shows the about pages after the last boss.
class BossEnd : public Bosses {
protected:
    void SetUp() override {
        Bosses::SetUp();
        after_last_stage = show_about;
    }
    void TearDown() override {
        after_last_stage = nullptr;
        Bosses::TearDown();
    }
};

}  // namespace

// ---- boss2, the shipped boss

TEST_F(Boss2, StartsAtTheTopWithBothArmsOnAndALaugh) {
    begin(7);
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->x, 320);
    EXPECT_EQ(boss->y, 40);
    EXPECT_EQ(boss->type, 10);
    EXPECT_EQ(boss->x_step, 4);
    EXPECT_EQ(boss->y_step, 0);
    EXPECT_EQ(boss->my_doit, &boss2_doit);
    EXPECT_EQ(boss->my_mover, &boss2_mover);
    EXPECT_EQ(std::string(boss->loop_name), "bs2_bod.l");
    EXPECT_EQ(boss->aux_int1, 0);
    EXPECT_EQ(boss->aux_int3, 0);
    EXPECT_EQ(max_alien, 2);
    EXPECT_EQ(ball_count, 1);
    EXPECT_EQ(effects_named("laugh3"), 1);

    struct part {
        actor* a;
        int dx;
        const char* loop;
    };
    const part arms[] = {{boss->aux_act2, 48, "bs2_ra.l"}, {boss->aux_act1, -24, "bs2_la.l"}};
    for (const part& p : arms) {
        ASSERT_NE(p.a, nullptr) << p.loop;
        EXPECT_EQ(std::string(p.a->loop_name), p.loop);
        EXPECT_EQ(p.a->x, boss->x + p.dx) << p.loop;
        EXPECT_EQ(p.a->y, boss->y) << p.loop;
        EXPECT_EQ(p.a->type, 0) << p.loop;
        EXPECT_EQ(p.a->cycler, 3) << p.loop;
        EXPECT_EQ(p.a->cycle_speed, 30) << p.loop;
        EXPECT_EQ(p.a->my_mover, &mimic_boss) << p.loop;
        EXPECT_EQ(p.a->my_doit, nullptr) << p.loop;
        // Drawn over the body.
        EXPECT_GT(cast_index(p.a), cast_index(boss)) << p.loop;
    }

    // The arms ride along, in the frame the body moves.
    god_mode = 1;
    frame(5);
    for (const part& p : arms) {
        EXPECT_EQ(p.a->x, boss->x + p.dx) << p.loop;
        EXPECT_EQ(p.a->y, boss->y) << p.loop;
    }
}

TEST_F(Boss2, KnockBackIsAwayFromTheHeroAndFlipsOnAnOddX) {
    boss_round();
    struct row {
        int16_t boss_x, hero_x, x_step;
    };
    const row rows[] = {
        {200, 400, -15}, {201, 400, 15},  {400, 200, 15}, {401, 200, -15},
        {300, 310, 15},  {300, 311, -15},  // the boss's x + 20 against the hero's x + 10
    };
    for (const row& r : rows) {
        boss->x = r.boss_x;
        ego->x = r.hero_x;
        boss->aux_int1 = 0;
        hit(boss, {stays_down(49)});
        EXPECT_EQ(boss->x_step, r.x_step) << "boss at " << r.boss_x << ", hero at " << r.hero_x;
        EXPECT_FALSE(boss->has(sig_hit));
    }
}

TEST_F(Boss2, SixteenHitsKillItTheArmsWavingFasterUntilThen) {
    boss_round();
    actor* arms[2] = {boss->aux_act1, boss->aux_act2};
    boss->x = 200;
    ego->x = 400;
    score = 1000;
    for (int n = 1; n <= 15; ++n) {
        hit(boss, {stays_down(static_cast<uint16_t>(50 - n))});
        EXPECT_TRUE(game_snd_manager->sound_playing("bosshit")) << "hit " << n;
        game_snd_manager->reset();
        EXPECT_EQ(boss->aux_int1, n);
        EXPECT_EQ(boss->aux_int3, 0) << "hit " << n;
        EXPECT_EQ(boss->x_step, -15) << "hit " << n;
        for (actor* arm : arms) {
            EXPECT_EQ(arm->cycler, 3) << "hit " << n;
            EXPECT_EQ(arm->cycle_speed, 30 - n) << "hit " << n;
        }
    }
    EXPECT_EQ(score, 1000u);
    EXPECT_EQ(control, 1);
    EXPECT_TRUE(made_by(blu_exp_doit).empty());

    kit.effects.clear();
    hit(boss, {stays_down(34)});
    EXPECT_EQ(boss->aux_int1, 16);
    EXPECT_EQ(boss->aux_int3, 1);
    EXPECT_EQ(boss->x_step, 1);  // left of the middle: towards it
    EXPECT_EQ(boss->y_step, 1);
    for (actor* arm : arms) {
        EXPECT_EQ(arm->cycler, 0);
        EXPECT_EQ(arm->cycle_speed, 0);
    }
    EXPECT_EQ(control, 0);
    EXPECT_EQ(score, 51000u);
    const auto blasts = made_by(blu_exp_doit);
    ASSERT_EQ(blasts.size(), 1u);
    EXPECT_EQ(std::string(blasts[0]->loop_name), "blu_exp.l");
    EXPECT_EQ(blasts[0]->x, boss->x);
    EXPECT_EQ(blasts[0]->y, boss->y);
    EXPECT_EQ(blasts[0]->cycler, 1);
    EXPECT_EQ(blasts[0]->cycle_speed, 4);
    EXPECT_EQ(effects_named("boom2"), 1);  // "explosion"

    // Dead: later hits count for nothing.
    hit(boss, {});
    EXPECT_EQ(boss->aux_int1, 16);
    EXPECT_EQ(score, 51000u);

    const auto logged = events("boss_hit");
    ASSERT_EQ(logged.size(), 16u);
    for (size_t i = 0; i < logged.size(); ++i) EXPECT_EQ(field(logged[i], "hits"), long(i) + 1);

    // From the middle on, the sinking boss drifts left.
    for (const int16_t x : {319, 320}) {
        boss->x = x;
        boss->aux_int1 = 15;
        boss->aux_int3 = 0;
        hit(boss, {stays_down(34)});
        EXPECT_EQ(boss->x_step, x < 320 ? 1 : -1) << "x " << x;
    }
}

TEST_F(Boss2, AShotAtEitherArmCountsOnTheBody) {
    boss_round();
    alien_count = max_alien;  // no fireballs in the way of the shots
    balls_frozen = 1;         // the boss holds still under the shots
    frozen_count = 0;
    int hits = 0;
    for (actor* arm : {boss->aux_act1, boss->aux_act2}) {
        // The bit passes to the body in the frame the arm moves.
        arm->set(sig_hit);
        frame();
        EXPECT_FALSE(arm->has(sig_hit));
        EXPECT_TRUE(boss->has(sig_hit));
        EXPECT_EQ(boss->aux_int1, hits);
        frame();
        EXPECT_EQ(boss->aux_int1, ++hits);
        EXPECT_FALSE(boss->has(sig_hit));

        // A real shot from under the arm.
        balls_frozen = 1;
        frozen_count = 0;
        const int arm_left = arm->x, arm_right = arm->x + arm->width;  // before the knock-back
        ego->x = static_cast<int16_t>(arm->x + arm->width / 2 - ego->width / 2);
        tap(kSpaceKey);
        for (int i = 0; i < 60 && boss->aux_int1 == hits; ++i) frame();
        EXPECT_EQ(boss->aux_int1, ++hits) << "the shot at " << arm->loop_name << " missed";
        EXPECT_FALSE(arm->has(sig_hit));
        // Struck in the arm's column, not the body's: the mark it left.
        const auto marks = actors(6);
        ASSERT_EQ(marks.size(), 1u) << arm->loop_name;
        EXPECT_GE(marks[0]->x, arm_left) << arm->loop_name;
        EXPECT_LT(marks[0]->x, arm_right) << arm->loop_name;
    }
    EXPECT_EQ(events("boss_hit").size(), 4u);
}

TEST_F(Boss2, AFrozenBossStandsStillYetAHitEndsTheFreeze) {
    boss_round();
    alien_count = max_alien;
    balls_frozen = 1;
    frozen_count = 0;
    show_stop_flag();
    const int16_t x = boss->x, y = boss->y;
    frame(20);
    EXPECT_EQ(boss->x, x);
    EXPECT_EQ(boss->y, y);
    EXPECT_EQ(balls_frozen, 1);

    pup_count = 0;
    boss->set(sig_hit);
    frame();
    EXPECT_EQ(boss->aux_int1, 1);
    EXPECT_EQ(balls_frozen, 0);
    EXPECT_EQ(stop_flag_on, 0);
    // A power-up falls from where the boss stood.
    const auto pups = actors(5);
    ASSERT_EQ(pups.size(), 1u);
    EXPECT_EQ(pups[0]->x, x);

    // And it moves again.
    const int16_t from = boss->x;
    boss->x_step = 4;
    boss->y_step = 0;
    steer({stays_down(16)});
    boss->move();
    EXPECT_EQ(boss->x, from + 4);
}

TEST_F(Boss2, TurnsAtItsSideWalls) {
    boss_round();
    const int w = boss->width;
    struct row {
        int x, x_step, new_x, new_step;
    };
    const row rows[] = {
        {104, -4, 100, -4},                // at the left wall
        {103, -4, 107, 4},                 // past it: turns and moves back the same frame
        {496 - w, 4, 500 - w, 4},          // its right side at 500
        {497 - w, 4, 493 - w, -4},         // past it
    };
    for (const row& r : rows) {
        boss->x = static_cast<int16_t>(r.x);
        boss->y = 60;
        boss->x_step = static_cast<int16_t>(r.x_step);
        boss->y_step = 0;
        steer({stays_down(17)});
        boss->move();
        EXPECT_EQ(boss->x, r.new_x) << "from " << r.x;
        EXPECT_EQ(boss->x_step, r.new_step) << "from " << r.x;
        EXPECT_EQ(boss->y, 60);
    }
}

TEST_F(Boss2, ClimbsBackFromItsFloorAndResumesItsRun) {
    boss_round();
    const int h = boss->height;
    boss->x = 200;
    boss->x_step = 4;
    boss->y_step = 0;

    // Its bottom one short of 260: it runs on.
    boss->y = static_cast<int16_t>(259 - h);
    steer({stays_down(17)});
    boss->move();
    EXPECT_EQ(boss->y, 259 - h);
    EXPECT_EQ(boss->x, 204);
    EXPECT_EQ(boss->y_step, 0);

    // A creep of 2 takes its bottom to 260: it stops and flies up.
    boss->y = static_cast<int16_t>(258 - h);
    steer({comes_up(17)});
    boss->move();
    EXPECT_EQ(boss->y, 258 - h);
    EXPECT_EQ(boss->x, 208);  // this frame's step was taken
    EXPECT_EQ(boss->y_step, -10);
    EXPECT_EQ(boss->x_step, 0);
    EXPECT_EQ(boss->aux_int2, 4);

    int climbs = 0;
    while (boss->y_step == -10 && climbs < 40) {
        const int16_t y = boss->y;
        steer({stays_down(17)});
        boss->move();
        ++climbs;
        EXPECT_EQ(boss->x, 208);
        if (boss->y_step == -10) {
            EXPECT_EQ(boss->y, y - 10);
            EXPECT_GE(boss->y, 5);
        } else {
            EXPECT_LT(y - 10, 5);  // the top: it stays and runs on
            EXPECT_EQ(boss->y, y);
        }
    }
    EXPECT_EQ(boss->y_step, 0);
    EXPECT_EQ(boss->x_step, 4);
    EXPECT_EQ(climbs, (258 - h - 5) / 10 + 1);

    // A climb that ends at 5 is not yet at the top.
    boss->y = 15;
    boss->y_step = -10;
    boss->x_step = 0;
    steer({stays_down(17)});
    boss->move();
    EXPECT_EQ(boss->y, 5);
    EXPECT_EQ(boss->y_step, -10);
    steer({stays_down(17)});
    boss->move();
    EXPECT_EQ(boss->y, 5);
    EXPECT_EQ(boss->y_step, 0);
    EXPECT_EQ(boss->x_step, 4);
}

TEST_F(Boss2, ChangesCourseAndCreepsDownMoreOftenWithEachHit) {
    boss_round();
    struct row {
        int16_t hits, x_step;
        roll draw;
        int16_t new_step;
    };
    const row rows[] = {
        {0, 4, comes_up(50), 0},
        {0, 4, [](uint16_t r) { return r % 50 != 1 && r % 35 == 1; }, 4},
        {15, 4, comes_up(35), 0},
        {15, 4, [](uint16_t r) { return r % 35 != 1 && r % 50 == 1; }, 4},
        {0, 0, comes_up(50), -2},  // towards the hero, who is left of it
    };
    ego->x = 100;
    for (const row& r : rows) {
        boss->aux_int1 = r.hits;
        boss->x_step = r.x_step;
        steer({r.draw});
        boss2_doit(boss);
        EXPECT_EQ(boss->x_step, r.new_step) << r.hits << " hits, step " << r.x_step;
    }
    ego->x = 600;
    boss->aux_int1 = 0;
    boss->x_step = 0;
    steer({comes_up(50)});
    boss2_doit(boss);
    EXPECT_EQ(boss->x_step, 2);

    // It creeps 2 lower one time in 17 with no hits, in 2 after 15.
    struct creep {
        int16_t hits;
        roll draw;
        int dy;
    };
    const creep creeps[] = {
        {0, comes_up(17), 2},
        {0, [](uint16_t r) { return r % 17 != 1 && r % 2 == 1; }, 0},
        {15, [](uint16_t r) { return r % 2 == 1 && r % 17 != 1; }, 2},
        {15, [](uint16_t r) { return r % 2 != 1 && r % 17 == 1; }, 0},
    };
    for (const creep& c : creeps) {
        boss->aux_int1 = c.hits;
        boss->x = 300;
        boss->y = 60;
        boss->x_step = 0;
        boss->y_step = 0;
        steer({c.draw});
        boss->move();
        EXPECT_EQ(boss->y, 60 + c.dy) << c.hits << " hits";
    }
}

TEST_F(Boss2, AnArmShowingItsSecondCelThrowsAFireball) {
    boss_round();
    actor* left = boss->aux_act1;
    actor* right = boss->aux_act2;
    struct row {
        uint8_t left_cel, right_cel;
        std::vector<int> xs;  // of the fireballs thrown
    };
    const row rows[] = {
        {1, 0, {boss->x - 30}},
        {0, 1, {boss->x + boss->width + 10}},
        {1, 1, {boss->x - 30, boss->x + boss->width + 10}},
        {2, 0, {}},
    };
    for (const row& r : rows) {
        for (actor* f : made_by(fireball_doit)) game_cast->remove(f);
        alien_count = 0;
        left->cur_cel = r.left_cel;
        right->cur_cel = r.right_cel;
        boss->x_step = 4;
        steer({comes_up(50)});
        boss2_doit(boss);
        std::vector<int> xs;
        for (actor* f : made_by(fireball_doit)) {
            xs.push_back(f->x);
            EXPECT_EQ(f->y, boss->y + 25);
        }
        EXPECT_EQ(xs, r.xs) << "cels " << int(r.left_cel) << ", " << int(r.right_cel);
    }
}

TEST_F(Boss2, TouchingTheHeroHitsHimUntilItIsDying) {
    boss_round();
    struct row {
        bool over_him, dying, hit;
    };
    for (const row r : {row{true, false, true}, row{false, false, false}, row{true, true, false}}) {
        boss->put_at_mapxy(static_cast<uint16_t>(ego->x),
                           static_cast<uint16_t>(r.over_him ? ego->y - 20 : 40), 0);
        boss->aux_int3 = r.dying ? 1 : 0;
        ego->clear(sig_hit);
        boss2_doit(boss);
        EXPECT_EQ(ego->has(sig_hit), r.hit) << "over him " << r.over_him << ", dying " << r.dying;
    }
}

TEST_F(Boss2, TheDyingBossSinksThroughAFreezeAmidExplosionsToTheEnd) {
    boss_round();
    alien_count = max_alien;
    boss->aux_int1 = 15;
    boss->set(sig_hit);
    frame();
    ASSERT_EQ(boss->aux_int3, 1);
    ASSERT_EQ(control, 0);

    balls_frozen = 1;
    frozen_count = 0;
    ego->position = 4;  // crouching: the dying boss stands him up
    hold(kSpaceKey);     // no shot now; it turns the about pages at the end
    kit.effects.clear();
    int last_y = -1, frames = 0, fresh = 0;
    while (boss != nullptr && frames < 400) {
        const int16_t x = boss->x, y = boss->y;
        last_y = y;
        frame();
        ++frames;
        if (boss == nullptr) break;
        EXPECT_EQ(ego->position, 2);
        EXPECT_EQ(boss->y, y + 1) << "frame " << frames;
        const int dx = boss->x - x - boss->x_step;
        EXPECT_GE(dx, -1) << "frame " << frames;
        EXPECT_LE(dx, 2) << "frame " << frames;
        // Explosions burst about it: a new one within 20 of its corner.
        for (actor* e : made_by(blu_exp_doit)) {
            if (e->cur_cel != 0 || e->cycle_count != 0 || e->cycle_speed != 2) continue;
            ++fresh;
            EXPECT_GE(e->x, boss->x - 20);
            EXPECT_LT(e->x, boss->x + 20);
            EXPECT_GE(e->y, boss->y - 20);
            EXPECT_LT(e->y, boss->y + 20);
        }
    }
    EXPECT_EQ(boss, nullptr) << "still sinking after " << frames << " frames";
    EXPECT_EQ(last_y + 1 + 50, 310);  // its last step reached the end line
    EXPECT_GT(fresh, 5);
    EXPECT_GT(effects_named("boom2"), 5);
}

// ---- boss1, for stages to come

TEST_F(Boss1, BuildsAHeadWithEyesAndMouthAndPlunksFourTimes) {
    boss_round();
    kit.effect_frames = 3;
    const long before = platform::tick_count();
    replace_boss(boss1);
    EXPECT_EQ(platform::tick_count() - before, 3 * 3);  // the end of each of the first three
    EXPECT_EQ(effects_named("plunk"), 4);
    EXPECT_EQ(kit.effects.size(), 4u);

    EXPECT_EQ(boss->x, 480);
    EXPECT_EQ(boss->y, 70);
    EXPECT_EQ(boss->x_step, 4);
    EXPECT_EQ(boss->y_step, 2);
    EXPECT_EQ(boss->type, 10);
    EXPECT_EQ(boss->my_doit, &boss1_doit);
    EXPECT_EQ(boss->my_mover, &boss1_mover);
    EXPECT_EQ(max_alien, 2);
    EXPECT_EQ(ball_count, 1);
    actor* eyes = boss->aux_act1;
    actor* mouth = boss->aux_act2;
    ASSERT_NE(eyes, nullptr);
    ASSERT_NE(mouth, nullptr);
    EXPECT_EQ(std::string(eyes->loop_name), "bs1_eye.l");
    EXPECT_EQ(eyes->x, boss->x + 6);
    EXPECT_EQ(eyes->y, boss->y - 30);
    EXPECT_EQ(eyes->cur_cel, 1);
    EXPECT_EQ(eyes->cycler, 0);
    EXPECT_EQ(std::string(mouth->loop_name), "bs1_mth.l");
    EXPECT_EQ(mouth->x, boss->x + 22);
    EXPECT_EQ(mouth->y, boss->y + 24);
    EXPECT_EQ(mouth->cycler, 3);
    EXPECT_EQ(mouth->cycle_speed, 5);
    EXPECT_TRUE(mouth->has(sig_draw_only));
    for (actor* part : {eyes, mouth}) {
        EXPECT_EQ(part->type, 0);
        EXPECT_EQ(part->my_mover, &mimic_boss);
        EXPECT_GT(cast_index(part), cast_index(boss));
    }
}

TEST_F(Boss1, ItsEyesLookTowardsTheHero) {
    boss_round();
    replace_boss(boss1);
    struct row {
        int d;  // hero's centre right of the boss's, half-pixels
        bool dying;
        uint8_t cel;
    };
    const row rows[] = {{10, false, 2}, {9, false, 1}, {0, false, 1}, {-9, false, 1},
                        {-10, false, 0}, {60, true, 2}, {-60, true, 0}};
    for (const row& r : rows) {
        boss->aux_int3 = r.dying ? 1 : 0;
        hero_at_centre_offset(r.d);
        boss1_doit(boss);
        EXPECT_EQ(std::string(boss->aux_act1->loop_name), "bs1_eye.l");
        EXPECT_EQ(boss->aux_act1->cur_cel, r.cel) << "hero " << r.d << " right of it";
    }
}

TEST_F(Boss1, SeventeenHitsKillIt) {
    boss_round();
    replace_boss(boss1);
    score = 0;
    boss->y_step = 2;
    int16_t y_step = 2;
    for (int n = 1; n <= 16; ++n) {
        // The hero on alternate sides: it is knocked away from him.
        ego->x = static_cast<int16_t>(n % 2 != 0 ? 100 : 600);
        if (n == 9) boss->y_step = y_step = -2;
        const bool grows = n == 3 || n == 9 || n == 10;
        hit(boss, {grows ? mod_is(6, 0) : mod_not(6, 0), stays_down(10)});
        if (grows) y_step = static_cast<int16_t>(y_step + (y_step > 0 ? 1 : -1));
        EXPECT_EQ(boss->aux_int1, n);
        EXPECT_FALSE(boss->has(sig_hit)) << "hit " << n;
        EXPECT_EQ(boss->aux_int3, 0) << "hit " << n;
        EXPECT_EQ(boss->x_step, n % 2 != 0 ? 12 : -12) << "hit " << n;
        EXPECT_EQ(boss->y_step, y_step) << "hit " << n;
    }
    EXPECT_EQ(y_step, -4);
    EXPECT_EQ(effects_named("poink"), 16);  // "alien_die"
    EXPECT_EQ(control, 1);

    hit(boss, {mod_not(6, 0), stays_down(10)});
    EXPECT_EQ(boss->aux_int1, 17);
    EXPECT_EQ(boss->aux_int3, 1);
    EXPECT_EQ(boss->x_step, 0);
    EXPECT_EQ(boss->y_step, 2);
    EXPECT_EQ(score, 50000u);
    EXPECT_EQ(control, 0);
    EXPECT_EQ(made_by(blu_exp_doit).size(), 1u);
    EXPECT_EQ(effects_named("boom2"), 1);
    EXPECT_EQ(events("boss_hit").size(), 17u);

    hit(boss, {});
    EXPECT_EQ(boss->aux_int1, 17);
}

TEST_F(Boss1, DropsAliensOnlyWhileHighUp) {
    boss_round();
    replace_boss(boss1);
    struct row {
        int16_t y, x_step;
        int16_t new_step;   // the hero is to its right
        int alien_step;     // 0: no alien
    };
    const row rows[] = {{100, 0, 4, 1}, {100, 4, 0, -1}, {100, -4, 0, -1}, {101, 0, 4, 0}};
    for (const row& r : rows) {
        for (actor* a : made_by(alien_doit)) game_cast->remove(a);
        alien_count = 0;
        boss->x = 200;
        boss->y = r.y;
        boss->x_step = r.x_step;
        ego->x = 500;
        steer({comes_up(10)});
        boss1_doit(boss);
        EXPECT_EQ(boss->x_step, r.new_step) << "y " << r.y << ", step " << r.x_step;
        const auto aliens = made_by(alien_doit);
        if (r.alien_step == 0) {
            EXPECT_TRUE(aliens.empty()) << "y " << r.y;
            continue;
        }
        ASSERT_EQ(aliens.size(), 1u) << "y " << r.y << ", step " << r.x_step;
        EXPECT_EQ(aliens[0]->x_step, r.alien_step);
        EXPECT_EQ(aliens[0]->x, 200);
        EXPECT_EQ(aliens[0]->y, 100);
    }
}

TEST_F(Boss1, BouncesOffTheEdgesOfTheRoom) {
    boss_round();
    replace_boss(boss1);
    const int w = boss->width, h = boss->height;
    struct row {
        int x, y, x_step, y_step;
        int new_x, new_y, new_x_step, new_y_step;
    };
    const row rows[] = {
        {300, 27, 0, -2, 300, 25, 0, -2},                     // top at 25
        {300, 26, 0, -2, 300, 26, 0, 2},                      // above it: back down
        {300, 308 - h, 0, 2, 300, 310 - h, 0, 2},             // bottom at 310
        {300, 309 - h, 0, 2, 300, 309 - h, 0, -2},            // below it
        {5, 100, -4, 0, 1, 100, -4, 0},                       // left side at 1
        {4, 100, -4, 0, 4, 100, 4, 0},                        // at 0
        {635 - w, 100, 4, 0, 639 - w, 100, 4, 0},             // right side at 639
        {636 - w, 100, 4, 0, 636 - w, 100, -4, 0},            // at 640
    };
    for (const row& r : rows) {
        boss->x = static_cast<int16_t>(r.x);
        boss->y = static_cast<int16_t>(r.y);
        boss->x_step = static_cast<int16_t>(r.x_step);
        boss->y_step = static_cast<int16_t>(r.y_step);
        boss->move();
        const std::string at = "from (" + std::to_string(r.x) + ", " + std::to_string(r.y) + ")";
        EXPECT_EQ(boss->x, r.new_x) << at;
        EXPECT_EQ(boss->y, r.new_y) << at;
        EXPECT_EQ(boss->x_step, r.new_x_step) << at;
        EXPECT_EQ(boss->y_step, r.new_y_step) << at;
    }
}

TEST_F(Boss1, ItsDeathSinksItToTheEndLine) {
    boss_round();
    replace_boss(boss1);
    // A taller body would turn back at the floor before the end line.
    EXPECT_LE(boss->height, 45);
    boss->aux_int3 = 1;
    boss->x = 300;
    boss->y = 71;
    boss->x_step = 0;
    boss->y_step = 2;
    balls_frozen = 1;  // no hold on a dying boss
    int moves = 0;
    while (room_done == 0 && moves < 300) {
        const int16_t x = boss->x, y = boss->y;
        boss->move();
        ++moves;
        EXPECT_EQ(boss->y, y + 2) << "move " << moves;
        EXPECT_GE(boss->x - x, -1);
        EXPECT_LE(boss->x - x, 2);
        EXPECT_EQ(room_done != 0, boss->y + 45 >= 310) << "at y " << boss->y;
    }
    EXPECT_EQ(room_done, 1) << "still sinking at y " << boss->y;
    // Once the room is done the boss stays put.
    const int16_t x = boss->x, y = boss->y;
    boss->move();
    EXPECT_EQ(boss->x, x);
    EXPECT_EQ(boss->y, y);
}

// ---- boss3, for stages to come

TEST_F(Boss3, BuildsABodyWithAHeartThatBeatsThreeTimes) {
    boss_round();
    kit.effect_frames = 3;
    const long before = platform::tick_count();
    replace_boss(boss3);
    // The end of each of the first two beats, and a pause after each.
    EXPECT_EQ(platform::tick_count() - before, 2 * (3 + 30));
    EXPECT_EQ(effects_named("heart"), 3);
    EXPECT_EQ(kit.effects.size(), 3u);

    EXPECT_EQ(boss->x, 400);
    EXPECT_EQ(boss->y, 40);
    EXPECT_EQ(boss->x_step, 2);
    EXPECT_EQ(boss->y_step, 1);
    EXPECT_EQ(boss->type, 10);
    EXPECT_EQ(boss->my_doit, &boss3_doit);
    EXPECT_EQ(boss->my_mover, &boss3_mover);
    EXPECT_EQ(max_alien, 1);
    EXPECT_EQ(ball_count, 1);
    actor* heart = boss->aux_act1;
    ASSERT_NE(heart, nullptr);
    EXPECT_EQ(boss->aux_act2, nullptr);
    EXPECT_EQ(std::string(heart->loop_name), "heart.l");
    EXPECT_EQ(heart->x, boss->x + 32);
    EXPECT_EQ(heart->y, boss->y + 24);
    EXPECT_EQ(heart->cycler, 1);
    EXPECT_EQ(heart->cycle_speed, 15);
    EXPECT_TRUE(heart->has(sig_draw_only));
    EXPECT_EQ(heart->my_mover, &mimic_boss);
    EXPECT_GT(cast_index(heart), cast_index(boss));
    // The balls it throws are ready in video memory.
    const loop* balls = the_preloads->find("tb_clear.l");
    ASSERT_NE(balls, nullptr);
    EXPECT_NE(balls->is_fast, 0);
}

TEST_F(Boss3, TwentyThreeHitsKillItAFireballAtEachHit) {
    boss_round();
    replace_boss(boss3);
    actor* heart = boss->aux_act1;
    score = 0;
    pup_count = 0;
    int speed = 15;
    int16_t y_step = boss->y_step;
    for (int n = 1; n <= 22; ++n) {
        alien_count = 0;
        const size_t fireballs = made_by(fireball_doit).size();
        const bool jumps = n % 5 == 0;
        hit(boss, {mod_not(100, 0), mod_not(60, 0), jumps ? mod_is(4, 0) : mod_not(4, 0)});
        if ((n - 1) % 2 != 0) --speed;
        if (jumps) y_step = -5;
        EXPECT_EQ(boss->aux_int1, n);
        EXPECT_FALSE(boss->has(sig_hit)) << "hit " << n;
        EXPECT_EQ(boss->aux_int3, 0) << "hit " << n;
        EXPECT_EQ(boss->x_step, (n - 1) % 2 != 0 ? -12 : 12) << "hit " << n;
        EXPECT_EQ(boss->y_step, y_step) << "hit " << n;
        EXPECT_EQ(heart->cycle_speed, speed) << "hit " << n;
        EXPECT_TRUE(game_snd_manager->sound_playing("bosshit")) << "hit " << n;
        game_snd_manager->reset();
        const auto fb = made_by(fireball_doit);
        ASSERT_EQ(fb.size(), fireballs + 1) << "hit " << n;
        EXPECT_EQ(fb.back()->x, boss->x + 30);
        EXPECT_EQ(fb.back()->y, boss->y + 50);
        // A power-up only while none is about, though two may be.
        EXPECT_EQ(actors(5).size(), 1u) << "hit " << n;
    }
    EXPECT_EQ(speed, 4);
    EXPECT_EQ(actors(5)[0]->x, boss->x + 30);
    EXPECT_EQ(score, 0u);
    EXPECT_EQ(control, 1);

    alien_count = 0;
    kit.effects.clear();
    hit(boss, {mod_not(100, 0), mod_not(60, 0), mod_not(4, 0)});
    EXPECT_EQ(boss->aux_int1, 23);
    EXPECT_EQ(boss->aux_int3, 1);
    EXPECT_EQ(boss->x_step, -1);  // right of the middle: towards it
    EXPECT_EQ(boss->y_step, 1);
    EXPECT_EQ(heart->cycler, 0);
    EXPECT_EQ(score, 50000u);
    EXPECT_EQ(control, 0);
    EXPECT_EQ(made_by(blu_exp_doit).size(), 1u);
    EXPECT_EQ(effects_named("boom2"), 1);
    EXPECT_TRUE(game_snd_manager->sound_playing("bosshit"));
    EXPECT_EQ(events("boss_hit").size(), 23u);
}

TEST_F(Boss3, TouchingTheHeroHitsHimEvenWhileItDies) {
    boss_round();
    replace_boss(boss3);
    for (const int dying : {0, 1}) {
        boss->put_at_mapxy(static_cast<uint16_t>(ego->x), static_cast<uint16_t>(ego->y - 20), 0);
        boss->aux_int3 = static_cast<int16_t>(dying);
        ego->clear(sig_hit);
        steer({mod_not(100, 0), mod_not(60, 0)});
        boss3_doit(boss);
        EXPECT_TRUE(ego->has(sig_hit)) << "dying " << dying;
    }
}

TEST_F(Boss3, ThrowsTinyBallsOnlyWhileFewerThanThree) {
    boss_round();
    replace_boss(boss3);
    struct row {
        uint8_t count;
        int16_t x;
        int16_t ball_step;  // 0: none thrown
    };
    const row rows[] = {{1, 200, -2}, {2, 201, 2}, {2, 204, 2}, {3, 200, 0}, {4, 201, 0}};
    for (const row& r : rows) {
        for (actor* b : actors(1)) game_cast->remove(b);
        ball_count = r.count;
        boss->x = r.x;
        steer({mod_is(100, 0), mod_not(60, 0)});
        boss3_doit(boss);
        const auto balls = actors(1);
        if (r.ball_step == 0) {
            EXPECT_TRUE(balls.empty()) << int(r.count) << " balls";
            EXPECT_EQ(ball_count, r.count);
            continue;
        }
        ASSERT_EQ(balls.size(), 1u) << int(r.count) << " balls";
        EXPECT_EQ(ball_count, r.count + 1);
        const actor* b = balls[0];
        EXPECT_EQ(std::string(b->loop_name), "tb_clear.l");
        EXPECT_EQ(b->my_doit, &ball_doit);
        EXPECT_EQ(b->my_mover, &ball_mover);
        EXPECT_EQ(b->x_step, r.ball_step) << "boss at " << r.x;
        EXPECT_EQ(b->y_step, -35);
        EXPECT_TRUE(b->has(sig_no_cycler));
        EXPECT_NE(b->fast_actor, 0);
        EXPECT_EQ(b->x, r.x + 30);
        EXPECT_EQ(b->y, boss->y - 5);
        EXPECT_EQ(b->aux_int1, 40);
        EXPECT_EQ(b->aux_int2, 1);
    }
}

TEST_F(Boss3, BobsBetweenItsTopAndBottomLines) {
    boss_round();
    replace_boss(boss3);
    const int w = boss->width;
    struct row {
        int x, y, x_step, y_step;
        int new_x, new_y, new_x_step, new_y_step;
    };
    const row rows[] = {
        {300, 188, 0, 1, 300, 189, 0, 1},
        {300, 189, 0, 1, 300, 190, 0, -5},  // its y + 120 at the floor
        {300, 25, 0, -5, 300, 20, 0, -5},
        {300, 24, 0, -5, 300, 19, 0, 1},    // above 20
        {54, 100, -4, 0, 50, 100, -4, 0},
        {53, 100, -4, 0, 57, 100, 4, 0},    // past 50: back the same frame
        {596 - w, 100, 4, 0, 600 - w, 100, 4, 0},
        {597 - w, 100, 4, 0, 593 - w, 100, -4, 0},
    };
    for (const row& r : rows) {
        boss->x = static_cast<int16_t>(r.x);
        boss->y = static_cast<int16_t>(r.y);
        boss->x_step = static_cast<int16_t>(r.x_step);
        boss->y_step = static_cast<int16_t>(r.y_step);
        boss->move();
        const std::string at = "from (" + std::to_string(r.x) + ", " + std::to_string(r.y) + ")";
        EXPECT_EQ(boss->x, r.new_x) << at;
        EXPECT_EQ(boss->y, r.new_y) << at;
        EXPECT_EQ(boss->x_step, r.new_x_step) << at;
        EXPECT_EQ(boss->y_step, r.new_y_step) << at;
    }
}

TEST_F(Boss3, ItsDeathSinksItToTheEndLine) {
    boss_round();
    replace_boss(boss3);
    boss->aux_int3 = 1;
    boss->x = 300;
    boss->y = 150;
    boss->x_step = 1;
    boss->y_step = 1;
    balls_frozen = 1;
    int moves = 0;
    while (room_done == 0 && moves < 300) {
        const int16_t x = boss->x, y = boss->y;
        boss->move();
        ++moves;
        if (room_done != 0) {
            // The last step is not taken.
            EXPECT_EQ(boss->x, x);
            EXPECT_EQ(boss->y, y);
            EXPECT_EQ(y + 1 + 61, 310);
            break;
        }
        EXPECT_EQ(boss->y, y + 1);
        EXPECT_GE(boss->x - x, 1);
        EXPECT_LE(boss->x - x, 2);
    }
    EXPECT_EQ(room_done, 1);
}

// ---- the end of the game

namespace {

// The game's files are written where it runs.
struct in_directory {
    explicit in_directory(const std::string& dir) : old(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~in_directory() { std::filesystem::current_path(old); }
    std::filesystem::path old;
};

// The table in memory as it was, whatever the test does to it.
struct kept_scores {
    kept_scores() { std::copy(std::begin(game_highs), std::end(game_highs), saved.begin()); }
    ~kept_scores() { std::copy(saved.begin(), saved.end(), std::begin(game_highs)); }
    std::array<score_element, kScoreEntries> saved;
};

// The player at the about pages, seen through the waits for the retrace:
// once the game is finished, a page that has waited 200 frames (longer
// than any fade) gets Space, let go at the next wait.
struct about_reader {
    about_reader() {
        idle = presses = 0;
        set_retrace_wait(&about_reader::wait);
    }
    ~about_reader() {
        set_retrace_wait(platform::wait_tick);
        gr_keys[kSpaceKey] = 0;
    }
    about_reader(const about_reader&) = delete;
    about_reader& operator=(const about_reader&) = delete;

    static void wait() {
        platform::wait_tick();
        if (gr_keys[kSpaceKey] != 0) {
            gr_keys[kSpaceKey] = 0;
            idle = 0;
        } else if (game_finished != 0 && ++idle == 200) {
            gr_keys[kSpaceKey] = 1;
            ++presses;
            idle = 0;
        }
    }
    static inline int idle = 0;
    static inline int presses = 0;
};

// A key typed at the keyboard, as the BIOS buffer receives it.
void type_key(uint8_t scan) {
    platform::bios_int9(scan);
    platform::bios_int9(static_cast<uint8_t>(scan | 0x80));
}

}  // namespace

TEST_F(BossEnd, KillingTheBossFinishesTheGameAndMarksItsScore) {
    in_directory here(dir);
    kept_scores keep;
    init_scores_file();

    begin(7);
    god_mode = 1;
    for (int i = 0; i < 16 && boss->aux_int3 == 0; ++i) {
        boss->set(sig_hit);
        frame();
    }
    ASSERT_EQ(boss->aux_int3, 1);
    {
        about_reader reader;
        for (int i = 0; i < 600 && stop_game == 0; ++i) frame();
        EXPECT_EQ(reader.presses, 2);  // both pages waited for their key
    }

    EXPECT_EQ(stop_game, 1);
    EXPECT_EQ(game_finished, 1);
    EXPECT_EQ(game_stage, 1);
    EXPECT_EQ(game_round, 0);
    EXPECT_EQ(boss, nullptr);
    EXPECT_EQ(game_cast->size, 0);
    EXPECT_GE(score, 50000u);
    EXPECT_EQ(events("boss_hit").size(), 16u);
    const auto ends = events("end_room");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(field(ends[0], "round"), 7);
    EXPECT_EQ(events("start_room").size(), 1u) << "a room started after the boss";

    // After the game, as the main loop goes on: the name, then the mark.
    const uint8_t place = is_record(score);
    ASSERT_EQ(place, 1);
    platform::bios_flush_buffer();
    for (uint8_t scan : {0x32, 0x18, 0x1F, 0x1F, 0x1C}) type_key(scan);  // m o s s Enter
    check_for_high_score();
    EXPECT_STREQ(return_element(0, 2), "moss");
    EXPECT_EQ(std::string(return_element(0, 1)), std::to_string(score));
    EXPECT_NE(return_element(0, 3), nullptr);
    EXPECT_EQ(return_element(1, 3), nullptr);  // the entry moved down is no finished game
    const std::string file = read_file(dir + "/high.scr");
    ASSERT_GE(file.size(), 28u);
    EXPECT_EQ(file[13], 1);
    EXPECT_EQ(file[27], 0);
}

TEST(BossEndScenario, TheRealGameEndsWhenItsBossFalls) {
    const std::string dir = make_temp_dir();
    // God mode, Rounds 1 to 7 won with Z, then shots at the boss; Space and
    // Enter also turn the about pages and close the name prompt.
    std::string script = "40 tap 5\n";
    for (int i = 0; i < 7; ++i) script += std::to_string(100 + 100 * i) + " tap Z\n";
    for (int t = 760; t < 4000; t += 10) script += std::to_string(t) + " tap Space\n";
    for (int t = 765; t < 4000; t += 50) script += std::to_string(t) + " tap Enter\n";
    write_raw(dir + "/boss.txt", script);
    const auto r = run_game({"-walnut", "--headless", "--frames", "4000", "--input", "boss.txt",
                             "--log", "run.log"},
                            dir);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    {
        const std::string log = read_file(dir + "/run.log");
        size_t at = 0;
        while (at < log.size()) {
            const size_t end = log.find('\n', at);
            lines.push_back(log.substr(at, end == std::string::npos ? std::string::npos : end - at));
            if (end == std::string::npos) break;
            at = end + 1;
        }
    }
    auto is = [](const std::string& line, const char* event) {
        return line.find(std::string("\"event\":\"") + event + "\"") != std::string::npos;
    };
    size_t i = 0;
    while (i < lines.size() && !(is(lines[i], "start_room") && lines[i].find("\"round\":7,") !=
                                                                     std::string::npos)) {
        ++i;
    }
    ASSERT_LT(i, lines.size()) << "the boss round never began";
    EXPECT_NE(lines[i].find("\"boss_round\":1"), std::string::npos);
    int hits = 0;
    for (++i; i < lines.size() && !is(lines[i], "end_room"); ++i) {
        if (!is(lines[i], "boss_hit")) continue;
        ++hits;
        EXPECT_NE(lines[i].find("\"hits\":" + std::to_string(hits) + "}"), std::string::npos)
            << lines[i];
    }
    EXPECT_EQ(hits, 16);
    ASSERT_LT(i, lines.size()) << "the boss round never ended";
    EXPECT_NE(lines[i].find("\"round\":7,"), std::string::npos) << lines[i];
    ASSERT_LT(i + 1, lines.size());
    EXPECT_TRUE(is(lines[i + 1], "game_end")) << lines[i + 1];
    EXPECT_NE(lines[i + 1].find("\"finished\":1"), std::string::npos) << lines[i + 1];
    ASSERT_LT(i + 2, lines.size());
    EXPECT_TRUE(is(lines[i + 2], "high_score")) << lines[i + 2];
    EXPECT_NE(lines[i + 2].find("\"place\":1,"), std::string::npos) << lines[i + 2];
    // The finished game's mark, in the first record of the file.
    const std::string table = read_file(dir + "/high.scr");
    ASSERT_GE(table.size(), 14u);
    EXPECT_EQ(table[13], 1);
    std::filesystem::remove_all(dir);
}

namespace {

// A stage of our own, as a further edition would write one: the shipped
// rounds, and the boss of the test's choice at the end.
class BossStages : public GameStage {
protected:
    void TearDown() override {
        game_stages = all_stages;
        game_stage_count = 1;
        GameStage::TearDown();
    }
    // Plays the boss round of a one-stage game whose boss is `b` until the
    // game is over: every shot hits, the hero can't die, Space passes the
    // about pages. Returns the hits the boss took.
    int play_boss(const a_boss* b, const char* name) {
        stage = all_stages[0];
        stage.boss = b;
        stage.boss_name = name;
        game_stages = &stage;
        game_stage_count = 1;
        begin(7);
        EXPECT_EQ(boss_round, 1);
        EXPECT_NE(boss, nullptr);
        const size_t before = events("boss_hit").size();
        for (int f = 0; f < 3000 && game_finished == 0; ++f) {
            god_mode = 1;
            if (boss != nullptr && boss->aux_int3 == 0 && f % 3 == 0) boss->set(sig_hit);
            hold(kSpaceKey);  // the about pages wait for it
            frame();
        }
        const int hits = static_cast<int>(events("boss_hit").size() - before);
        release(kSpaceKey);
        return hits;
    }
    a_stage stage{};
};

}  // namespace

TEST_F(BossStages, BossOneAndBossThreeEndTheirStageAsTheShippedBossDoes) {
    struct row {
        const a_boss* b;
        const char* name;
        int hits;
        const char* body;
    };
    for (const row& r : {row{&boss1, "Boss One", 17, "bs1_bod.l"}, row{&boss3, "Boss Three", 23, "bs3_bod.l"}}) {
        kit.effects.clear();
        EXPECT_EQ(play_boss(r.b, r.name), r.hits) << r.name;
        EXPECT_EQ(game_finished, 1) << r.name;
        EXPECT_EQ(game_stage, 1) << r.name;
        EXPECT_EQ(game_round, 0) << r.name;
        const auto ends = events("end_room");
        ASSERT_FALSE(ends.empty()) << r.name;
        EXPECT_EQ(field(ends.back(), "round"), 7) << r.name;
        ASSERT_NE(the_preloads->find(r.body), nullptr) << r.name;
    }
}
