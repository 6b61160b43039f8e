// Power-ups, the shield and the freeze, and the points: which kinds drop,
// what each does when Moss picks it up on the floor or in a jump, how long
// the timed ones last, and how the score line follows the score. Run on the
// whole game in the test process.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/cast.h"
#include "engine/utils.h"
#include "engine/vga.h"
#include "game/balls.h"
#include "game/enemies.h"
#include "game/globals.h"
#include "game/powerups.h"
#include "game/scoring.h"
#include "modex/modex.h"
#include "sound/sound.h"
#include "support/game_stage.h"

namespace {

// The order matters: these values are compared with the aux_int1 that add_pup gives a power-up and
// with the kind field of the pup event. They also index the table of eleven draws further down, so
// a kind put in the middle would shift those after it.
enum kind : int {
    kStop, kMulti, kTnt, kCross, kShield, kSnot, k5000, kBomb, kDiamond1, kDiamond2, kWarp
};

// Sets up a quiet room and offers the steps the tests share: make a power-up of a chosen kind, get
// Moss into the air if wanted, lay the power-up over him, then run one frame so that the game
// itself finds the touch. The numbers given to actors() pick a class of actor: 1 balls, 4 flying
// scores, 5 power-ups, 6 blasts, 9 aliens.
class Room : public GameStage {
protected:
    // A room of the round with Moss alone at x 320. The room is kept open
    // by a count of one ball that nothing can hit or be hit by.
    void room(uint8_t round = 0) {
        // Rounds count from 0 here, so 0 is Round 1 and 7 is the first boss round.
        begin(round);
        clear_balls();
        game_cast->doit();
        game_cast->doit();
        ball_count = 1;
        // Sounds from the start of the round are dropped, so that sound_playing and played() tell
        // about what the test does from here on.
        game_snd_manager->reset();
        kit.effects.clear();
    }
    // Within one tick of the clock my_rand runs round a short cycle that may
    // miss kinds; a draw seeded apart from the last one reaches them all.
    static void add_pup_seeded(int draw, int16_t x, int16_t y) {
        // The multiplier is odd, so the product taken to 16 bits differs for any two draws below
        // 65536, and no seed comes twice in a test's run. Draw 9 gives 71271, which is stored as
        // 5735.
        last_rand = static_cast<uint16_t>(draw * 7919);
        add_pup(x, y);
    }
    // A power-up of this kind made by add_pup at (x, y); the draws of other
    // kinds are taken back, counters and all.
    actor* make_pup(int wanted, int16_t x = 100, int16_t y = 100) {
        // Draws until the wanted kind comes up, and leaves act on the actor it returns. The result
        // is null if add_pup refuses the place or the number present, or if the kind is barred by
        // the state of the game, so set up men, round or a freeze with that in mind. A rejected
        // cross or warp must give its flag back, or the one allowed in a room would be used up
        // before the wanted one is drawn.
        for (int tries = 0; tries < 5000; ++tries) {
            const uint8_t count = pup_count, crosses = got_a_cross, warps = got_a_warp;
            add_pup_seeded(tries, x, y);
            if (pup_count != count + 1) return nullptr;
            if (act->aux_int1 == wanted) return act;
            game_cast->remove(act);
            pup_count = count;
            got_a_cross = crosses;
            got_a_warp = warps;
        }
        return nullptr;
    }
    // Centred on Moss, where the opaque pixels of both meet.
    static void over_hero(actor* a) {
        // Half of each size is taken in whole pixels, so the centres may be one pixel apart. The
        // place is worked out from where Moss is now: call this after take_off, not before.
        a->put_at_mapxy(static_cast<uint16_t>(ego->x + ego->width / 2 - a->width / 2),
                        static_cast<uint16_t>(ego->y + ego->height / 2 - a->height / 2), 0);
    }
    // Moss takes off; he is in the air after this frame.
    void take_off() {
        hold(kAltKey);
        frame();
        release(kAltKey);
        ASSERT_EQ(ego->position, 3);
    }
    // Counts how often the sample was started since room() emptied the list, not whether it is
    // still sounding.
    int played(const char* sample) const {
        return static_cast<int>(std::count(kit.effects.begin(), kit.effects.end(), sample));
    }
    // A shield is known by its doit function. One already marked for deletion counts as gone,
    // although it may still be in the cast.
    static actor* shield_actor() {
        for (int i = 0; i < game_cast->size; ++i) {
            actor* a = game_cast->the_actors[i];
            if (a->my_doit == shld_doit && !a->has(sig_deleting)) return a;
        }
        return nullptr;
    }
    // Any pixel of the status icon's box on page 0 drawn.
    static bool icon_drawn(int16_t x, int16_t y) {
        // Looks at 16 by 8 pixels and takes any colour but 0 as drawn. The tests use (190, 166)
        // for the freeze icon and (190, 182) for the shield icon.
        for (int16_t j = y; j < y + 8; ++j) {
            for (int16_t i = x; i < x + 16; ++i) {
                if (READPIXELX(i, j, page_offsets[0]) != 0) return true;
            }
        }
        return false;
    }
};

class PowerUps : public Room {};

}  // namespace

// Runs each row twice in a fresh room, once on the floor and once in a jump, and checks what is
// common to the kinds before the row's own effect. The bomb has no row because it can't be picked
// up; it has a test of its own.
TEST_F(PowerUps, EachKindOnTheFloorAndInAJump) {
    struct row {
        int kind;
        long floor_points, jump_points;
        std::function<void(bool jump)> effect;
    };
    const row rows[] = {
        {kStop, 0, 1600,
         [](bool jump) {
             EXPECT_EQ(balls_frozen, 1);
             // The count runs upwards from -100, or from -200 in a jump, and the pickup frame has
             // already added one.
             EXPECT_EQ(frozen_count, jump ? -199 : -99);  // counted once by this frame
         }},
        {kMulti, 0, 1600, [](bool jump) { EXPECT_EQ(max_shot, jump ? 6 : 3); }},
        {kTnt, 0, 1600, [this](bool) { EXPECT_EQ(played("boom2"), 1); }},
        {kCross, 0, 1600, [](bool jump) { EXPECT_EQ(men, jump ? 4 : 3); }},
        {kShield, 0, 1600,
         [](bool jump) {
             EXPECT_EQ(shld_on, 1);
             // Unlike the freeze this count runs down, from 360 or from 480 in a jump.
             EXPECT_EQ(shld_count, jump ? 479 : 359);  // its first frame is gone
             EXPECT_NE(shield_actor(), nullptr);
         }},
        {kSnot, 0, 1600, [](bool) { EXPECT_EQ(snot_shot, 1); }},
        {k5000, 2500, 5000, nullptr},
        {kDiamond1, 800, 1600, nullptr},
        {kDiamond2, 400, 800, nullptr},
        {kWarp, 2500, 5000,
         [](bool) {
             // The room ended at once and the next began; snot and multi are gone.
             EXPECT_EQ(game_round, 1);
             EXPECT_EQ(snot_shot, 0);
             EXPECT_EQ(max_shot, 1);
         }},
    };
    for (const row& r : rows) {
        for (bool jump : {false, true}) {
            SCOPED_TRACE("kind " + std::to_string(r.kind) +
                         (jump ? " in a jump" : " on the floor"));
            room();
            // Events are checked against the counts taken before the pickup, so those of earlier
            // passes through the loop don't matter.
            const size_t pups_before = events("pup").size();
            const size_t scores_before = events("score_at").size();
            actor* p = make_pup(r.kind);
            ASSERT_NE(p, nullptr);
            // Both are set away from their starting values, so that the warp's effect can show
            // they were reset.
            if (r.kind == kWarp) {
                snot_shot = 1;
                max_shot = 3;
            }
            // The jump comes first because take_off runs a frame of its own. A power-up already
            // lying on Moss could be touched in that frame, before he counts as being in the air.
            if (jump) take_off();
            over_hero(p);
            frame();

            const long points = jump ? r.jump_points : r.floor_points;
            EXPECT_EQ(score, static_cast<uint32_t>(points));
            EXPECT_EQ(pup_count, 0);
            EXPECT_TRUE(actors(5).empty());
            const std::vector<std::string> pups = events("pup");
            ASSERT_EQ(pups.size(), pups_before + 1);
            EXPECT_EQ(field(pups.back(), "kind"), r.kind);
            EXPECT_EQ(field(pups.back(), "in_jump"), jump ? 1 : 0);
            const std::vector<std::string> scores = events("score_at");
            // A kind worth nothing must not call score_at at all, since score_at stops with a
            // fatal error on 0.
            if (points == 0) {
                EXPECT_EQ(scores.size(), scores_before);
            } else {
                ASSERT_EQ(scores.size(), scores_before + 1);
                EXPECT_EQ(field(scores.back(), "points"), points);
                EXPECT_EQ(field(scores.back(), "score"), points);
            }
            // The warp is left out because the next room has begun by the time the sounds are
            // looked at.
            if (r.kind != kWarp) {
                EXPECT_TRUE(game_snd_manager->sound_playing(jump ? "jmp_score" : "floor_score"));
                EXPECT_FALSE(game_snd_manager->sound_playing(jump ? "floor_score" : "jmp_score"));
            }
            if (r.effect) r.effect(jump);
        }
    }
}

TEST_F(PowerUps, TntBreaksBallsWithoutPointsAndEndsAliens) {
    room();
    // The count of one left by room() stands for no real ball; it is cleared before a real one is
    // added.
    ball_count = 0;
    actor* ball = add_ball(40, 40, 0, 0, 4);  // in the air: a shot would give 200
    ASSERT_NE(ball, nullptr);
    add_alien(0, 500, 40, 0);
    ASSERT_EQ(alien_count, 1);
    actor* tnt = make_pup(kTnt);
    ASSERT_NE(tnt, nullptr);
    over_hero(tnt);
    frame();
    // The blast takes two frames: in the first the ball is marked with sig_aux2, and in the second
    // it splits and the alien is gone. The marks must be checked before the second frame runs.
    EXPECT_TRUE(ball->has(sig_aux2));
    EXPECT_EQ(played("boom2"), 1);
    EXPECT_TRUE(game_display->shaking);
    frame();

    EXPECT_EQ(alien_count, 0);
    EXPECT_TRUE(actors(9).empty());
    const std::vector<std::string> splits = events("split_ball");
    ASSERT_EQ(splits.size(), 1u);
    EXPECT_EQ(field(splits[0], "size"), 4);
    const std::vector<actor*> balls = actors(1);
    ASSERT_EQ(balls.size(), 2u);
    // The ball of size 4 leaves two of size 3, which shows that it was split once and that the new
    // balls were not hit by the same blast.
    for (actor* b : balls) EXPECT_EQ(b->aux_int2, 3);
    // The only points are the alien's.
    const std::vector<std::string> scores = events("score_at");
    ASSERT_EQ(scores.size(), 1u);
    EXPECT_EQ(field(scores[0], "points"), 1600);
    EXPECT_EQ(score, 1600u);
}

TEST_F(PowerUps, TntHitsTheBoss) {
    // Uses begin() rather than room(), as the boss has to stay in play. One frame picks the TNT up
    // and the next carries the hit to the boss; exactly one hit may come of it.
    begin(7);  // the first boss
    ASSERT_EQ(boss_round, 1);
    ASSERT_NE(boss, nullptr);
    actor* tnt = make_pup(kTnt);
    ASSERT_NE(tnt, nullptr);
    over_hero(tnt);
    frame();
    frame();
    EXPECT_EQ(events("boss_hit").size(), 1u);
}

// The rows sit on the limits: y 240 is the lowest place that still gives a power-up and 241 gives
// none, two present refuse a third, and an x beyond 608 is pulled back to 608, so 630 becomes 608
// while y is kept.
TEST_F(PowerUps, AddPupKeepsToTwoAndToTheAir) {
    struct row {
        uint8_t present;
        int x, y;
        bool made;
        int x_placed;
    };
    const row rows[] = {
        {0, 100, 240, true, 100}, {0, 100, 241, false, 0}, {1, 100, 100, true, 100},
        {2, 100, 100, false, 0},  {0, 608, 100, true, 608}, {0, 630, 100, true, 608},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.present) + " present, at " + std::to_string(r.x) + ", " +
                     std::to_string(r.y));
        room();
        // Only the counter is set and no actors are made for it, so whatever actors(5) finds came
        // from the call under test.
        pup_count = r.present;
        add_pup(static_cast<int16_t>(r.x), static_cast<int16_t>(r.y));
        const std::vector<actor*> made = actors(5);
        EXPECT_EQ(made.size(), r.made ? 1u : 0u);
        EXPECT_EQ(pup_count, r.present + (r.made ? 1 : 0));
        if (!made.empty()) {
            EXPECT_EQ(made[0]->x, r.x_placed);
            EXPECT_EQ(made[0]->y, r.y);
        }
    }
}

// Each row puts the game in one state and draws 1100 times, about a hundred for each of the eleven
// kinds if they came evenly. A kind missing from the draws is then a sign that it is barred, not
// of bad luck.
TEST_F(PowerUps, KindsThatMayNotDropNeverDo) {
    struct row {
        const char* name;
        uint8_t round;
        std::function<void()> setup;
        // Kinds that must not come up in this state. Those not listed must come up, so the rows
        // also catch a ban that reaches too far, such as four men being treated like five.
        std::set<int> never;
    };
    const row rows[] = {
        {"Round 1", 0, [] {}, {}},
        {"five men", 0, [] { men = 5; }, {kCross, kWarp}},
        {"four men", 0, [] { men = 4; }, {}},
        {"Round 3", 2, [] {}, {}},
        {"Round 4", 3, [] {}, {kWarp}},
        {"the boss round", 7, [] {}, {kWarp}},
        {"a freeze", 0, [] { balls_frozen = 1; }, {kStop}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        room(r.round);
        r.setup();
        std::array<int, 11> drawn{};
        for (int i = 0; i < 1100; ++i) {
            add_pup_seeded(i, 100, 100);
            ASSERT_EQ(pup_count, 1);
            ++drawn[act->aux_int1];
            game_cast->remove(act);
            // The counter goes back to 0 so that the limit of two never refuses a draw. No frame
            // runs in this loop, so the freeze of the last row can't wear off either.
            pup_count = 0;  // the room's cross and warp flags stay
        }
        for (int k = 0; k < 11; ++k) {
            if (r.never.count(k) != 0) {
                EXPECT_EQ(drawn[k], 0) << "kind " << k;
            } else if (k == kCross || k == kWarp) {
                // The flags are left standing between draws, so the first cross and the first warp
                // must also be the last of the room.
                EXPECT_EQ(drawn[k], 1) << "one a room, kind " << k;
            } else {
                EXPECT_GT(drawn[k], 0) << "kind " << k;
            }
        }
        EXPECT_EQ(got_a_cross, drawn[kCross]);
        EXPECT_EQ(got_a_warp, drawn[kWarp]);
    }
}

TEST_F(PowerUps, ChoiceEndsWhenTheGeneratorCirclesAmongExcludedKinds) {
    room();
    men = 5;  // neither a cross nor a warp may drop
    // my_rand reseeds from the clock, which moves only between frames: from
    // some values of last_rand its draws in a frame circle among crosses and
    // warps alone. Find one, a frame at a time.
    int trap = -1;
    for (int ticks = 0; ticks < 200 && trap < 0; ++ticks) {
        // Tries the seeds below 32768 against the present clock tick. If none of them is caught,
        // one frame moves the clock on and the search starts again, for up to 200 ticks.
        for (int x = 0; x < 32768 && trap < 0; ++x) {
            last_rand = static_cast<uint16_t>(x);
            bool circling = true;
            for (int i = 0; i < 40 && circling; ++i) {
                const int drawn = my_rand() % 11;
                // The first 20 draws may be anything, as a seed can take some steps to enter its
                // cycle. From then on 20 draws in a row must be crosses or warps for the seed to
                // count as trapped.
                if (i >= 20 && drawn != kCross && drawn != kWarp) circling = false;
            }
            if (circling) trap = x;
        }
        if (trap < 0) frame();
    }
    ASSERT_GE(trap, 0);
    // The search itself has moved last_rand on, so the seed is put back. No frame may run between
    // finding it and using it, because the clock would move and the trap would be gone.
    last_rand = static_cast<uint16_t>(trap);
    // The choice runs in a child process, so an endless loop can't hang the whole test run. If the
    // alarm ends the child, it dies by a signal and not with exit code 0, and the check fails.
    EXPECT_EXIT(
        {
            alarm(5);  // a choice that never ends is killed here
            add_pup(100, 100);
            const bool fine = pup_count == 1 && act->aux_int1 != kCross && act->aux_int1 != kWarp;
            std::exit(fine ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(PowerUps, BombCannotBeCollectedAndExplodesAfterLyingItsTime) {
    struct row {
        int y;       // dropped 4 or 3 half-pixels above the floor
        int rest;    // where it comes to lie
        int frames;  // from the drop to the blast: 121 of them counted on the floor
    };
    // Landing exactly on the floor counts that frame; landing one lower is
    // seen by the mover, after the count, so the count starts a frame later.
    for (const row& r : {row{290, 294, 123}, row{291, 295, 124}}) {
        SCOPED_TRACE("dropped at " + std::to_string(r.y));
        room();
        god_mode = 1;  // the blast reaches Moss, who stands on the bomb
        const size_t pups_before = events("pup").size();
        actor* bomb = make_pup(kBomb);
        ASSERT_NE(bomb, nullptr);
        bomb->put_at_mapxy(static_cast<uint16_t>(ego->x + 8), static_cast<uint16_t>(r.y), 0);
        std::set<int> cels;
        // Stops one frame short of the blast, to prove that the bomb is still whole and
        // uncollected with its count at 120, although Moss has been standing on it.
        for (int i = 1; i < r.frames; ++i) {
            frame();
            cels.insert(bomb->cur_cel);
        }
        EXPECT_EQ(bomb->y, r.rest);
        EXPECT_EQ(bomb->aux_int2, 120);
        EXPECT_FALSE(bomb->has(sig_deleting));
        EXPECT_EQ(pup_count, 1);
        EXPECT_EQ(events("pup").size(), pups_before);
        EXPECT_EQ(score, 0u);
        EXPECT_TRUE(actors(6).empty());
        EXPECT_EQ(cels, (std::set<int>{0, 1}));  // the bomb alone animates

        frame();
        EXPECT_TRUE(bomb->has(sig_deleting));
        EXPECT_EQ(pup_count, 0);
        const std::vector<actor*> blasts = actors(6);
        ASSERT_EQ(blasts.size(), 1u);
        // 310 is the floor line, so the blast stands on the floor whatever its height.
        EXPECT_EQ(blasts[0]->y + blasts[0]->height, 310);
        EXPECT_EQ(played("boom2"), 1);
        EXPECT_EQ(events("pup").size(), pups_before);
    }
}

TEST_F(PowerUps, TimingOutInTheFrameItIsTouchedCountsOnce) {
    for (bool touched : {false, true}) {
        SCOPED_TRACE(touched ? "touched in its last frame" : "left alone");
        room();
        const size_t pups_before = events("pup").size();
        actor* p = make_pup(kDiamond1);
        ASSERT_NE(p, nullptr);
        // Put straight on the floor, it starts counting in the first frame. After 120 frames the
        // count is 120, and the next frame is the one that times it out.
        p->put_at_mapxy(100, static_cast<uint16_t>(310 - p->height), 0);  // lying already
        frame(120);
        ASSERT_FALSE(p->has(sig_deleting));
        ASSERT_EQ(p->aux_int2, 120);
        if (touched) {
            // Only x changes. Keeping y leaves the power-up lying on the floor, so its count isn't
            // disturbed and the touch falls in the same frame as the end of its time.
            p->put_at_mapxy(static_cast<uint16_t>(ego->x + ego->width / 2 - p->width / 2), p->y, 0);
        }
        frame();
        EXPECT_TRUE(p->has(sig_deleting));
        // Timing out and being picked up both take one off the counter. Doing both in this frame
        // would leave something other than 0.
        EXPECT_EQ(pup_count, 0);
        EXPECT_EQ(events("pup").size(), pups_before + (touched ? 1 : 0));
        EXPECT_EQ(score, touched ? 800u : 0u);
    }
}

TEST_F(PowerUps, StopDuringAFreezeRestartsIt) {
    for (bool jump : {false, true}) {
        SCOPED_TRACE(jump ? "in a jump" : "on the floor");
        room();
        const size_t pups_before = events("pup").size();
        // Has to be made before the freeze is switched on, because add_pup gives no stop while
        // balls_frozen is set and make_pup would come back with null.
        actor* stop = make_pup(kStop);
        ASSERT_NE(stop, nullptr);
        balls_frozen = 1;
        // Well past the point where the warning begins (152), so the flag and the icon are up
        // after a single frame.
        frozen_count = 200;
        frame();
        ASSERT_EQ(stop_flag_on, 1);
        ASSERT_TRUE(icon_drawn(190, 166));
        if (jump) take_off();
        over_hero(stop);
        frame();
        EXPECT_EQ(events("pup").size(), pups_before + 1);
        EXPECT_EQ(balls_frozen, 1);
        // The same values as after a first pickup: the count begins anew, and neither the old
        // count nor the time left is carried over.
        EXPECT_EQ(frozen_count, jump ? -199 : -99);
        EXPECT_EQ(stop_flag_on, 0);
        EXPECT_FALSE(icon_drawn(190, 166));
    }
}

TEST_F(PowerUps, FreezeLastsItsTimeWithTheWarningAtTheEnd) {
    struct row {
        bool jump;
        int frames, warning_from;
    };
    // The count is -99 after frame 1 and goes up by one a frame, so it is 152 at frame 252, where
    // the warning begins, and 256 at frame 356, where the freeze ends. A jump starts 100 lower,
    // which moves both by 100 frames.
    for (const row& r : {row{false, 356, 252}, row{true, 456, 352}}) {
        SCOPED_TRACE(r.jump ? "in a jump" : "on the floor");
        room();
        actor* stop = make_pup(kStop);
        ASSERT_NE(stop, nullptr);
        if (r.jump) take_off();
        over_hero(stop);
        frame();
        ASSERT_EQ(balls_frozen, 1);
        // The pickup frame is frame 1. The limit of 1000 ends the loop if the freeze never does.
        int n = 1, warning = 0;
        while (balls_frozen != 0 && n < 1000) {
            if (warning == 0 && stop_flag_on != 0) warning = n;
            // Checked in every frame of the freeze: the sound must start with the warning, not
            // before it, and go on until the end.
            EXPECT_EQ(game_snd_manager->sound_playing("unfreez") != 0, warning != 0)
                << "frame " << n;
            frame();
            ++n;
        }
        EXPECT_EQ(n, r.frames);
        EXPECT_EQ(warning, r.warning_from);
        EXPECT_EQ(stop_flag_on, 0);
        EXPECT_FALSE(icon_drawn(190, 166));
    }
}

TEST_F(PowerUps, ShieldLastsItsTimeWithTheWarningAtTheEnd) {
    struct row {
        bool jump;
        int frames, warning_from;
    };
    // The count is 359 after frame 1 and goes down by one a frame. It is 148 at frame 212, where
    // the warning begins, and 0 at frame 360; the shield goes in the frame after that. A jump adds
    // 120 to both figures.
    for (const row& r : {row{false, 361, 212}, row{true, 481, 332}}) {
        SCOPED_TRACE(r.jump ? "in a jump" : "on the floor");
        room();
        actor* pup = make_pup(kShield);
        ASSERT_NE(pup, nullptr);
        if (r.jump) take_off();
        over_hero(pup);
        frame();
        actor* shield = shield_actor();
        ASSERT_NE(shield, nullptr);
        EXPECT_EQ(shield->x, ego->x - 1);
        int n = 1, warning = 0;
        while (shld_on != 0 && n < 1000) {
            if (warning == 0 && shield_flag_on != 0) {
                warning = n;
                EXPECT_TRUE(icon_drawn(190, 182));
            }
            frame();
            ++n;
        }
        EXPECT_EQ(n, r.frames);
        EXPECT_EQ(warning, r.warning_from);
        EXPECT_EQ(shield_flag_on, 0);
        EXPECT_FALSE(icon_drawn(190, 182));
        EXPECT_EQ(shield_actor(), nullptr);
    }
}

TEST_F(PowerUps, ShieldIgnoresHitsWhileItLasts) {
    room();
    actor* pup = make_pup(kShield);
    ASSERT_NE(pup, nullptr);
    over_hero(pup);
    frame();
    ASSERT_EQ(shld_on, 1);
    ball_count = 0;
    actor* ball = add_ball(0, 0, 0, 0, 2);
    ASSERT_NE(ball, nullptr);
    over_hero(ball);
    frame();
    EXPECT_TRUE(events("kill_ego").empty());
    EXPECT_FALSE(ego->has(sig_hit));
    EXPECT_EQ(men, 2);

    // Out of the way until the shield is gone, then the same hit kills.
    ball->set(sig_deleting);
    // With the ball going away, the count of one is needed again to keep the room open through the
    // long wait.
    ball_count = 1;
    // Two frames have passed since the pickup and a floor shield is gone at frame 361, so 360 more
    // are enough.
    frame(360);
    ASSERT_EQ(shld_on, 0);
    ball_count = 0;
    ball = add_ball(0, 0, 0, 0, 2);
    ASSERT_NE(ball, nullptr);
    over_hero(ball);
    frame();
    EXPECT_EQ(events("kill_ego").size(), 1u);
    EXPECT_EQ(men, 1);
}

TEST_F(PowerUps, SecondShieldRenewsTheFirst) {
    for (bool jump : {false, true}) {
        SCOPED_TRACE(jump ? "renewed in a jump" : "renewed on the floor");
        room();
        actor* first = make_pup(kShield);
        ASSERT_NE(first, nullptr);
        over_hero(first);
        frame();
        // The count is now 359 - 250 = 109, below the 148 at which the warning begins.
        frame(250);  // into the warning
        ASSERT_EQ(shield_flag_on, 1);
        actor* second = make_pup(kShield);
        ASSERT_NE(second, nullptr);
        if (jump) take_off();
        over_hero(second);
        frame();
        EXPECT_EQ(shld_on, 1);
        // The running shield had its turn this frame before the renewal.
        EXPECT_EQ(shld_count, jump ? 480 : 360);
        EXPECT_EQ(shield_flag_on, 0);
        int shields = 0;
        // Shields marked for deletion are counted too, unlike in shield_actor(). One in all means
        // that the running shield was renewed, not replaced by a new actor.
        for (int i = 0; i < game_cast->size; ++i) {
            if (game_cast->the_actors[i]->my_doit == shld_doit) ++shields;
        }
        EXPECT_EQ(shields, 1);
    }
}

TEST_F(PowerUps, CrossEndsEveryOtherEffect) {
    for (bool jump : {false, true}) {
        SCOPED_TRACE(jump ? "in a jump" : "on the floor");
        room();
        add_shld();  // ahead of the cross in the cast: it runs first each frame
        // Below 148 for the shield and, further down, above 152 for the freeze: both are inside
        // their warnings, so one frame puts up both flags.
        shld_count = 100;
        actor* cross = make_pup(kCross);
        ASSERT_NE(cross, nullptr);
        balls_frozen = 1;
        frozen_count = 200;
        snot_shot = 1;
        max_shot = 6;
        frame();  // both warnings up
        ASSERT_EQ(stop_flag_on, 1);
        ASSERT_EQ(shield_flag_on, 1);
        if (jump) take_off();
        over_hero(cross);
        frame();
        EXPECT_EQ(men, jump ? 4 : 3);
        EXPECT_EQ(score, jump ? 1600u : 0u);
        EXPECT_EQ(snot_shot, 0);
        EXPECT_EQ(max_shot, 1);
        EXPECT_EQ(balls_frozen, 0);
        EXPECT_EQ(shld_on, 0);
        EXPECT_EQ(shld_count, 0);
        EXPECT_EQ(stop_flag_on, 0);
        EXPECT_EQ(shield_flag_on, 0);
        EXPECT_FALSE(icon_drawn(190, 166));
        // The shield's actor has had its turn before the cross was touched, so it needs one more
        // frame to leave. That turn must not raise the warning flag again from the count of 0.
        frame();
        EXPECT_EQ(shield_actor(), nullptr);
        EXPECT_EQ(shield_flag_on, 0);
    }
}

namespace {

// Adds a way to read the numbers back from the screen, by comparing its pixels with the digit
// images, so that the tests check what is shown and not just the variables.
class Scoring : public Room {
protected:
    // The number drawn on a page's score row (165) or high-score row (180):
    // digits read from the right while the blocks match a digit image.
    static std::string line_on(uint8_t page, int16_t row) {
        std::string shown;
        for (int k = 1; k <= 10; ++k) {
            const int16_t x = static_cast<int16_t>(172 - 8 * k);
            int found = -1;
            for (int d = 0; d < 10 && found < 0; ++d) {
                if (matches(digits[d], x, row, page)) found = d;
            }
            if (found < 0) break;
            shown.insert(shown.begin(), static_cast<char>('0' + found));
        }
        return shown;
    }
    static bool matches(const FastMaskedImage* digit, int16_t x, int16_t row, uint8_t page) {
        const AlignedMaskedImage* a = digit->Alignments[0];
        for (int16_t j = 0; j < digit->high; ++j) {
            for (int16_t i = 0; i < digit->wide; ++i) {
                // The digit images lie in video memory, where four neighbouring pixels share an
                // address on four planes. Pixel 5 of row 1 is on plane 1, at ImagePtr + ImageWidth
                // + 1. Pixels around the figure are compared as well, so remains of an older digit
                // make the match fail.
                const auto at = static_cast<uint16_t>(a->ImagePtr + j * a->ImageWidth + (i >> 2));
                const uint8_t want = vga.planes[i & 3][at];
                if (READPIXELX(static_cast<int16_t>(x + i), static_cast<int16_t>(row + j),
                               page_offsets[page]) != want) {
                    return false;
                }
            }
        }
        return true;
    }
};

}  // namespace

TEST_F(Scoring, ScoreAtTakesOnlyTheEightValues) {
    room();
    uint32_t total = 0;
    for (int points : {200, 400, 600, 800, 1200, 1600, 2500, 5000}) {
        score_at(120, 200, static_cast<int16_t>(points));
        total += static_cast<uint32_t>(points);
        EXPECT_EQ(score, total);
        actor* sprite = actors(4).back();
        // The sprite's loop is named after its value, such as 200.l, which ties each allowed value
        // to a picture.
        EXPECT_STREQ(sprite->loop_name, (std::to_string(points) + ".l").c_str());
        EXPECT_EQ(sprite->x, 120);
        EXPECT_EQ(sprite->y, 200);
        const std::string line = events("score_at").back();
        EXPECT_EQ(field(line, "points"), points);
        EXPECT_EQ(field(line, "score"), static_cast<long>(total));
    }
    // Holds values between, below and above the allowed ones, with 1601 just beside 1600. The
    // score must be untouched after the error.
    for (int points : {0, 100, 1000, 1601, 3000, -200, 10000}) {
        EXPECT_FATAL(score_at(120, 200, static_cast<int16_t>(points)), "Can't add that score!");
        EXPECT_EQ(score, total) << points;
    }
    // No frame has run, so the eight sprites are all still there, and a ninth would have come from
    // a refused call.
    EXPECT_EQ(actors(4).size(), 8u);
}

TEST_F(Scoring, FlyingScoreRisesForFortyTwoFrames) {
    room();
    score_at(100, 200, 800);
    actor* sprite = actors(4).back();
    frame(41);
    EXPECT_FALSE(sprite->has(sig_deleting));
    // Two pixels up a frame and none sideways: after 41 frames it is at 200 - 82 = 118.
    EXPECT_EQ(sprite->y, 200 - 2 * 41);
    EXPECT_EQ(sprite->x, 100);
    frame();
    EXPECT_TRUE(sprite->has(sig_deleting));
}

TEST_F(Scoring, ScoreLineRedrawsOnAFiftyTwoFrameCycle) {
    room();
    draw_score(1);
    EXPECT_EQ(line_on(0, 165), "0");
    EXPECT_EQ(line_on(1, 165), "0");
    score = 2500;
    // The frame loop draws on alternate pages.
    std::vector<int> drawn;
    for (int call = 1; call <= 160; ++call) {
        // Odd calls draw on page 1 and even calls on page 0. The two draws in a row at the end of
        // each wait therefore bring both pages up to date.
        non_displayed_page = static_cast<uint8_t>(call & 1);
        draw_score(0);
        if (score_count == 0) drawn.push_back(call);
        if (call == 50) {
            EXPECT_EQ(line_on(0, 165), "0");
            EXPECT_EQ(line_on(1, 165), "0");
        }
        if (call == 51) {
            EXPECT_EQ(line_on(1, 165), "2500");
            EXPECT_EQ(line_on(0, 165), "0");
        }
        if (call == 52) {
            EXPECT_EQ(line_on(0, 165), "2500");
        }
    }
    // Fifty calls wait and two draw, which makes 52: 51 and 52, then 103 and 104, then 155 and
    // 156.
    EXPECT_EQ(drawn, (std::vector<int>{51, 52, 103, 104, 155, 156}));

    // Forced: both pages at once.
    score = 12345;
    non_displayed_page = 1;
    draw_score(1);
    EXPECT_EQ(line_on(0, 165), "12345");
    EXPECT_EQ(line_on(1, 165), "12345");
    EXPECT_EQ(score_updated, 1);
    // And the next unforced redraw waits a full 50 frames again.
    for (int call = 1; call <= 50; ++call) {
        draw_score(0);
        EXPECT_NE(score_count, 0) << call;
    }
}

TEST_F(Scoring, PracticeModeShowsNoScore) {
    // Set before room(), so that it already holds when the round begins.
    practice_mode = 1;
    room();
    score_at(100, 100, 5000);
    // Sixty frames are more than one redraw cycle of 52, so a changed score would have reached
    // both pages by now. The tests below wait 60 frames for the same reason.
    frame(60);
    EXPECT_EQ(score, 0u);
    EXPECT_EQ(line_on(0, 165), "0");
    EXPECT_EQ(line_on(1, 165), "0");
}

TEST_F(Scoring, HighScoreFollowsAScoreThatReachesIt) {
    // Must be set before room(), since the line is expected on both pages as soon as the room is
    // up.
    high_score = 1000;
    room();
    EXPECT_EQ(line_on(0, 180), "1000");
    EXPECT_EQ(line_on(1, 180), "1000");

    score_at(100, 100, 800);
    frame(60);
    EXPECT_EQ(high_score, 1000u);
    EXPECT_EQ(line_on(0, 180), "1000");

    score_at(100, 100, 200);  // equal
    frame(60);
    EXPECT_EQ(high_score, 1000u);
    score_at(100, 100, 2500);
    frame(60);
    // 800 + 200 + 2500 = 3500, the first total above the old high score of 1000.
    EXPECT_EQ(high_score, 3500u);
    for (uint8_t page : {0, 1}) {
        EXPECT_EQ(line_on(page, 165), "3500") << "page " << int(page);
        EXPECT_EQ(line_on(page, 180), "3500") << "page " << int(page);
    }
    // Once passed, the high score has to keep up with each further gain: 3500 + 400 = 3900.
    score_at(100, 100, 400);
    frame(60);
    EXPECT_EQ(high_score, 3900u);
    EXPECT_EQ(line_on(0, 180), "3900");
    EXPECT_EQ(line_on(1, 180), "3900");
}

// Goes from 3 to 4 and back, and compares the 27 by 10 pixels of the counter each time. If a
// redraw left parts of the old figure behind, the second 3 would differ from the first.
TEST_F(Scoring, MenCounterRedrawsCleanlyOnBothPages) {
    room();
    auto counter = [](uint8_t page) {
        std::vector<uint16_t> pixels;
        for (int16_t y = 174; y < 184; ++y) {
            for (int16_t x = 37; x < 37 + 27; ++x) {
                pixels.push_back(READPIXELX(x, y, page_offsets[page]));
            }
        }
        return pixels;
    };
    men = 3;
    update_men();
    const auto three = counter(0);
    EXPECT_EQ(counter(1), three);
    men = 4;
    update_men();
    EXPECT_NE(counter(0), three);
    EXPECT_EQ(counter(1), counter(0));
    men = 3;
    update_men();
    EXPECT_EQ(counter(0), three);
    EXPECT_EQ(counter(1), three);
}
