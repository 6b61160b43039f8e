/*
 * Builds and runs three bosses, each as a body that thinks and moves plus parts that copy its
 * position. The init functions make the body first, since the parts and mimic_boss work from the
 * global boss. In a body, aux_int1 counts hits, aux_int3 marks that it is dying, and aux_act1 and
 * aux_act2 hold parts. The doit functions choose steps, spawn enemies and take hits; the movers
 * apply the steps. The last hit starts a fall during which the hero is steered, and the mover ends
 * it by setting room_done.
 */
#include "game/bosses.h"

#include <cstdio>

#include "engine/cast.h"
#include "engine/loop.h"
#include "engine/touching.h"
#include "engine/utils.h"
#include "game/balls.h"
#include "game/enemies.h"
#include "game/event_log.h"
#include "game/globals.h"
#include "game/hero.h"
#include "game/levels.h"
#include "game/powerups.h"
#include "kit/worx.h"
#include "sound/sound.h"

namespace {

actor* make_body(doit_fn doit, mover_fn mover, int16_t x_step, int16_t y_step, const char* loop_name,
                 uint16_t px, uint16_t py) {
    boss = game_cast->add(doit, mover, 1);
    char name[15];
    std::snprintf(name, sizeof name, "%s", loop_name);
    boss->init(x_step, y_step, 2, name, 2, 10);
    boss->make_fast_actor();
    boss->put_at_mapxy(px, py, 1);
    act = boss;
    return boss;
}

actor* make_part(const char* loop_name, int16_t off_x, int16_t off_y) {
    act = game_cast->add(nullptr, mimic_boss, 1);
    char name[15];
    std::snprintf(name, sizeof name, "%s", loop_name);
    act->init(0, 0, 2, name, 2, 0);
    act->make_fast_actor();
    // Offsets in the record are doubled to half-pixels: an offset of 10 becomes 20. mimic_boss
    // reads them from these two fields, so a part can't use them for anything else.
    act->aux_int1 = static_cast<int16_t>(2 * off_x);
    act->aux_int2 = static_cast<int16_t>(2 * off_y);
    act->put_at_mapxy(static_cast<uint16_t>(boss->x + act->aux_int1),
                      static_cast<uint16_t>(boss->y + act->aux_int2), 0);
    return act;
}

// Every hit on a boss, for the log.
void note_hit(const actor* me) { log_event("boss_hit", {{"hits", me->aux_int1 + 1}}); }

void death_blow(actor* me) {
    // From the next call on the doit function takes its dying branch, and held no longer stops the
    // body for a freeze, so it can fall.
    me->aux_int3 = 1;
    score += 50000;
    actor* e = game_cast->add(blu_exp_doit, nullptr, 1);
    char name[] = "blu_exp.l";
    e->init(0, 0, 2, name, 2, 0);
    e->put_at_mapxy(static_cast<uint16_t>(boss->x), static_cast<uint16_t>(boss->y), 0);
    e->set_cycle(1, 4);
    game_snd_manager->play_sound("explosion");
    control = 0;
}

void dying_step() {
    if (ego->position != 2) move_ego(5);
}

bool dying(const actor* me) { return me->aux_int3 != 0; }

// Frozen and alive, or the room is over: the boss stays where it is.
bool held(const actor* me) { return (balls_frozen != 0 && !dying(me)) || room_done != 0; }

void end_freeze() {
    if (balls_frozen != 0) {
        balls_frozen = 0;
        hide_stop_flag();
    }
}

// Gives 2, 1, 0 or -1, so the shaking drifts slightly to the right.
int16_t jitter4() { return static_cast<int16_t>(2 - (my_rand() & 3)); }

void wait_voc() {
    while (game_snd_manager->voc_playing() != 0) wait_retrace();
}

}  // namespace

// A part passes its hit on to the body, so shots at it count too. The hit is a flag: two parts
// struck before the boss looks at it count as one.
void mimic_boss(actor* me, int16_t* x_in, int16_t* y_in) {
    if (me->has(sig_hit)) {
        me->clear(sig_hit);
        boss->set(sig_hit);
    }
    *x_in = static_cast<int16_t>(boss->x + me->aux_int1);
    *y_in = static_cast<int16_t>(boss->y + me->aux_int2);
}

// ---- boss1: a head with eyes that follow the hero, dropping aliens

// Each boss is built from its own record, whichever stage names it.
void boss1_init() {
    const a_boss& b = boss1;
    max_alien = 2;
    ball_count = 1;
    actor* body = make_body(boss1_doit, boss1_mover, 4, 2, b.body, 240, 35);
    actor* eyes = make_part(b.eyes, b.e_offset[0], b.e_offset[1]);
    char eye_name[15];
    std::snprintf(eye_name, sizeof eye_name, "%s", b.eyes);
    eyes->set_cycle(0, 0);
    eyes->new_loop(eye_name, 1);
    body->aux_act1 = eyes;
    actor* mouth = make_part(b.mouth, b.m_offset[0], b.m_offset[1]);
    mouth->set_cycle(3, 5);
    mouth->set(sig_draw_only);
    body->aux_act2 = mouth;
    for (int i = 0; i < 4; ++i) {
        game_snd_manager->play_voc("plunk");
        if (i < 3) wait_voc();
    }
}

void boss1_doit(actor* me) {
    if (room_done != 0) return;
    const int d = (me->x + me->shiftw) - (ego->x + ego->shiftw);
    // A negative d means the hero is to the right. With sums of 200 for the boss and 250 for the
    // hero, d is -50 and loop 2 is chosen; from -9 to 9 it is loop 1.
    const uint8_t c = (d > -10 && d < 10) ? 1 : (d <= -10 ? 2 : 0);
    if (me->aux_act1 != nullptr) {
        char eye_name[15];
        std::snprintf(eye_name, sizeof eye_name, "%s", boss1.eyes);
        me->aux_act1->new_loop(eye_name, c);
    }
    // Tested after the eyes, so they go on following the hero while the boss falls.
    if (dying(me)) {
        dying_step();
        return;
    }
    if (me->has(sig_hit)) {
        end_freeze();
        game_snd_manager->play_sound("alien_die");
        me->clear(sig_hit);
        note_hit(me);
        add_pup(me->x, me->y);
        // The boss recoils away from the hero: to the left when it stands on his left.
        me->x_step = me->x + 20 < ego->x + 10 ? -12 : 12;
        if (my_rand() % 6 == 0) me->y_step = static_cast<int16_t>(me->y_step + (me->y_step > 0 ? 1 : -1));
        // The count starts at 0 and grows after this test, so the seventeenth hit kills.
        if (me->aux_int1 == 16) {
            me->x_step = 0;
            me->y_step = 2;
            death_blow(me);
        }
        ++me->aux_int1;
    }
    if (one_out_of(10) != 0) {
        // The boss alternates between standing and walking; when it sets off, it heads for the
        // hero.
        if (me->x_step != 0) {
            me->x_step = 0;
        } else {
            me->x_step = me->x + 20 < ego->x + 10 ? 4 : -4;
        }
        if (me->y <= 100) add_alien(0, me->x, me->y, me->x_step > 0 ? 1 : -1);
    }
    if (touching(me, ego) != 0) ego->set(sig_hit);
}

void boss1_mover(actor* me, int16_t* x_in, int16_t* y_in) {
    if (held(me)) return;
    int16_t new_x = static_cast<int16_t>(*x_in + me->x_step);
    int16_t new_y = static_cast<int16_t>(*y_in + me->y_step);
    if (new_y < 25 || new_y + me->height > 310) {
        new_y = *y_in;
        me->y_step = static_cast<int16_t>(-me->y_step);
    }
    if (new_x + me->width >= 640 || new_x <= 0) {
        me->x_step = static_cast<int16_t>(-me->x_step);
        new_x = *x_in;
    }
    if (dying(me)) {
        if (new_y + 45 >= 310) room_done = 1;
        *x_in = static_cast<int16_t>(new_x + jitter4());
        *y_in = new_y;
        return;
    }
    *x_in = new_x;
    *y_in = new_y;
}

// ---- boss2: the Death Bot, waving its arms and raining fireballs

void boss2_init() {
    const a_boss& b = boss2;
    ball_count = 1;
    actor* body = make_body(boss2_doit, boss2_mover, 4, 0, b.body, 160, 20);
    actor* right = make_part(b.extra[0], b.ex1_offset[0], b.ex1_offset[1]);
    right->set_cycle(3, 30);
    // The arms are stored by side: aux_act1 is the left one and aux_act2 the right. boss2_doit
    // relies on this to drop a fireball on the side of the arm that throws it.
    body->aux_act2 = right;
    actor* left = make_part(b.extra[1], b.ex2_offset[0], b.ex2_offset[1]);
    left->set_cycle(3, 30);
    body->aux_act1 = left;
    game_snd_manager->play_voc("laugh3");
    max_alien = 2;
}

void boss2_doit(actor* me) {
    if (room_done != 0) return;
    if (dying(me)) {
        dying_step();
        return;
    }
    actor* arms[2] = {me->aux_act1, me->aux_act2};
    if (me->has(sig_hit)) {
        me->clear(sig_hit);
        game_snd_manager->play_sound("bosshit");
        note_hit(me);
        end_freeze();
        add_pup(me->x, me->y);
        me->x_step = me->x + 20 < ego->x + 10 ? -15 : 15;
        if ((me->x & 1) != 0) me->x_step = static_cast<int16_t>(-me->x_step);
        for (actor* arm : arms) {
            if (arm != nullptr) arm->set_cycle(3, static_cast<uint8_t>(arm->cycle_speed - 1));
        }
        // This is the sixteenth hit. The body then sinks one half-pixel a call and drifts towards
        // the middle, with its arms stopped.
        if (me->aux_int1 == 15) {
            me->x_step = me->x < 320 ? 1 : -1;
            me->y_step = 1;
            for (actor* arm : arms) {
                if (arm != nullptr) arm->set_cycle(0, 0);
            }
            death_blow(me);
        }
        ++me->aux_int1;
    }
    if (touching(me, ego) != 0) ego->set(sig_hit);
    // The number passed falls from 50 unhurt to 35 after fifteen hits, so a hurt boss acts more
    // often.
    if (one_out_of(static_cast<uint16_t>(50 - me->aux_int1)) != 0) {
        if (me->x_step != 0) {
            me->x_step = 0;
        } else {
            me->x_step = me->x + 20 < ego->x + 10 ? 2 : -2;
        }
        if (arms[0] != nullptr && arms[0]->cur_cel == 1) {
            add_alien(2, static_cast<int16_t>(me->x - 30), static_cast<int16_t>(me->y + 25), 0);
        }
        if (arms[1] != nullptr && arms[1]->cur_cel == 1) {
            add_alien(2, static_cast<int16_t>(me->x + me->width + 10), static_cast<int16_t>(me->y + 25),
                      0);
        }
    }
}

void boss2_mover(actor* me, int16_t* x_in, int16_t* y_in) {
    if (held(me)) return;
    int16_t new_x = static_cast<int16_t>(*x_in + me->x_step);
    int16_t new_y = static_cast<int16_t>(*y_in + me->y_step);
    if (new_x + me->width > 500 || new_x < 100) {
        me->x_step = static_cast<int16_t>(-me->x_step);
        new_x = static_cast<int16_t>(*x_in + me->x_step);
    }
    if (dying(me)) {
        if (new_y + 50 >= 310) room_done = 1;
        *x_in = static_cast<int16_t>(new_x + jitter4());
        *y_in = new_y;
        return;
    }
    // Sinks by 2 now and then, more often as hits add up. A living body has at most 15 hits here,
    // so the number stays at 2 or more.
    if (one_out_of(static_cast<uint16_t>(17 - me->aux_int1)) != 0) new_y = static_cast<int16_t>(new_y + 2);
    if (new_y + me->height >= 260) {
        me->y_step = -10;
        // The body rises with its sideways step parked in aux_int2, and the branch for the top
        // below puts it back.
        me->aux_int2 = me->x_step;
        me->x_step = 0;
        new_y = *y_in;
    }
    if (new_y < 5) {
        me->x_step = me->aux_int2;
        me->y_step = 0;
        new_y = *y_in;
    }
    *x_in = new_x;
    *y_in = new_y;
}

// ---- boss3: a beating heart in a shell, throwing balls and aliens

void boss3_init() {
    const a_boss& b = boss3;
    ball_count = 1;
    actor* body = make_body(boss3_doit, boss3_mover, 2, 1, b.body, 200, 20);
    actor* heart = make_part(b.eyes, b.e_offset[0], b.e_offset[1]);
    heart->set_cycle(1, 15);
    heart->set(sig_draw_only);
    body->aux_act1 = heart;
    char balls_loop[] = "tb_clear.l";
    // boss3_doit makes these balls itself, without add_ball, so their loop is loaded here, ahead
    // of the fight.
    the_preloads->add(balls_loop, 1);
    for (int i = 0; i < 3; ++i) {
        game_snd_manager->play_voc("heart");
        if (i < 2) {
            wait_voc();
            if (card_present != 0) pause(30, 0);
        }
    }
    max_alien = 1;
}

void boss3_doit(actor* me) {
    // This comes before the test for dying, so the falling shell still hits the hero, unlike the
    // other two bosses.
    if (touching(me, ego) != 0) ego->set(sig_hit);
    if (dying(me)) {
        dying_step();
        return;
    }
    // ball_count starts at 1 in boss3_init, so the limit of 3 allows two of these balls at a time.
    if (my_rand() % 100 == 0 && ball_count < 3) {
        ++ball_count;
        actor* ball = game_cast->add(ball_doit, ball_mover, 1);
        if (ball == nullptr) terminate("Can't add ball!");
        char name[] = "tb_clear.l";
        ball->init(me->x % 8 != 0 ? 2 : -2, -35, 2, name, 2, 1);
        ball->make_fast_actor();
        ball->set(sig_no_cycler);
        ball->put_at_mapxy(static_cast<uint16_t>(me->x + 30), static_cast<uint16_t>(me->y - 5), 0);
        // These are the values add_ball gives size 1: bounce speed 40, and no children when it is
        // broken. ball_mover and split_ball depend on them.
        ball->aux_int1 = 40;
        ball->aux_int2 = 1;
    }
    if (my_rand() % 60 == 0) {
        me->x_step = me->x + 20 < ego->x + 10 ? 4 : -4;
        if (one_out_of(static_cast<uint16_t>(121 - 8 * me->aux_int1)) != 0) {
            add_alien(0, static_cast<int16_t>(me->x + 2), static_cast<int16_t>(me->y + 43), 0);
        } else {
            add_alien(0, static_cast<int16_t>(me->x + 65), static_cast<int16_t>(me->y + 43), 0);
        }
    }
    if (me->has(sig_hit)) {
        note_hit(me);
        add_alien(2, static_cast<int16_t>(me->x + 30), static_cast<int16_t>(me->y + 50), 0);
        end_freeze();
        actor* heart = me->aux_act1;
        // Odd counts alone change the heart: starting from 15, the eleven odd counts from 1 to 21
        // bring it down to 4, so it doesn't pass zero.
        if ((me->aux_int1 & 1) != 0 && heart != nullptr) {
            heart->cycle_speed = static_cast<uint8_t>(heart->cycle_speed - 1);
        }
        if ((my_rand() & 3) == 0) me->y_step = -5;
        me->x_step = (me->aux_int1 & 1) != 0 ? -12 : 12;
        if (pup_count == 0) add_pup(static_cast<int16_t>(me->x + 30), static_cast<int16_t>(me->y + 40));
        // Counting from 0, this is the twenty-third hit.
        if (me->aux_int1 == 22) {
            me->x_step = me->x < 320 ? 1 : -1;
            me->y_step = 1;
            if (heart != nullptr) heart->set_cycle(0, 0);
            death_blow(me);
        }
        ++me->aux_int1;
        me->clear(sig_hit);
        game_snd_manager->play_sound("bosshit");
    }
}

void boss3_mover(actor* me, int16_t* x_in, int16_t* y_in) {
    if (held(me)) return;
    int16_t new_x = static_cast<int16_t>(*x_in + me->x_step);
    const int16_t new_y = static_cast<int16_t>(*y_in + me->y_step);
    if (new_x + me->width > 600 || new_x < 50) {
        me->x_step = static_cast<int16_t>(-me->x_step);
        new_x = static_cast<int16_t>(*x_in + me->x_step);
    }
    // The dying branch comes before the height limits below, which would otherwise throw the
    // falling body up again.
    if (dying(me)) {
        if (new_y + 61 >= 310) {
            room_done = 1;
            return;
        }
        *x_in = static_cast<int16_t>(new_x + 1 - (my_rand() & 1));
        *y_in = new_y;
        return;
    }
    // The body sinks by 1 and climbs by 5: from y 190 it takes 35 calls to get below 20, where the
    // slow descent starts again.
    if (new_y + 120 >= 310) me->y_step = -5;
    if (new_y < 20) me->y_step = 1;
    *x_in = new_x;
    *y_in = new_y;
}
