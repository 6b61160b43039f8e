/*
 * Spawns the ships, aliens, pods, fireballs and explosions and holds the callbacks that run them.
 * The builders add an actor to game_cast with a doit, a mover or both, then set its steps, picture
 * and place. Callbacks pass events on through signal flags: sig_hit asks a target to react,
 * sig_deleting marks an actor as finished. alien_count ties both ends together: add_alien raises
 * it and end_enemy lowers it, so enemies that count must end there.
 */
#include "game/enemies.h"

#include "engine/cast.h"
#include "engine/touching.h"
#include "engine/utils.h"
#include "engine/vga.h"
#include "game/globals.h"
#include "game/powerups.h"
#include "game/scoring.h"
#include "sound/sound.h"

namespace {

// Every enemy is counted down exactly once, however many ways it ends in
// one frame.
void end_enemy(actor* me) {
    // alien_doit can get here several times in one call, and a decrement at 0 would wrap the
    // unsigned count to 255.
    if (me->has(sig_deleting)) return;
    me->set(sig_deleting);
    --alien_count;
}

int16_t centre_x(const actor* a) { return static_cast<int16_t>(a->x + a->shiftw); }

}  // namespace

// Adds a ship only when none is flying. The ship itself is not counted in alien_count, but a full
// alien_count still blocks it. Its speed is 6 up to difficulty 150 and 2 from 151 to 200.
void add_ship() {
    if (flyer_in_cast != 0 || round_difficulty > 200 || alien_count == max_alien) return;
    const int16_t s = round_difficulty <= 150 ? 6 : 2;
    act = game_cast->add(ship_doit, nullptr, 0);
    char name[] = "ship.l";
    if ((my_rand() & 1) != 0) {
        act->init(s, 0, 2, name, 2, 8);
        act->put_at_mapxy(1, 20, 1);
    } else {
        act->init(static_cast<int16_t>(-s), 0, 2, name, 2, 8);
        act->put_at_mapxy(static_cast<uint16_t>(318 - act->width), 20, 1);
    }
    act->set(sig_no_cycler);
    act->make_fast_actor();
    ++flyer_in_cast;
}

// A hit does not end the ship: it drops a power-up, pays 200 and raises a speed of 2 to 6. Only
// reaching a side wall removes it, which also lets add_ship launch the next.
void ship_doit(actor* me) {
    if (me->x == 0 || me->x + me->width == 640) {
        me->set(sig_deleting);
        flyer_in_cast = 0;
    }
    if (me->has(sig_hit)) {
        me->clear(sig_hit);
        add_pup(me->x, me->y);
        score_at(centre_x(me), me->y, 200);
        if (me->x_step == 2) me->x_step = 6;
        if (me->x_step == -2) me->x_step = -6;
    }
    if (one_out_of(static_cast<uint16_t>(round_difficulty / 2)) != 0) {
        add_alien(0, centre_x(me), static_cast<int16_t>(me->y + 8), 0);
    }
}

// Adds nothing when the cap is reached or the type is unknown. On success act is left pointing at
// the new enemy.
void add_alien(uint8_t type_in, int16_t x_in, int16_t y_in, int16_t x_step_in) {
    if (alien_count == max_alien) return;
    switch (type_in) {
        case 0: {
            act = game_cast->add(alien_doit, alien_mover, 1);
            char name[] = "alien.l";
            act->init(x_step_in, 2, 2, name, 2, 9);
            act->set_cycle(1, 20);
            break;
        }
        case 1: {
            act = game_cast->add(pod_doit, pod_mover, 1);
            const int16_t s = ego->x < x_in ? -1 : 1;
            char name[] = "pod.l";
            act->init(s, 1, 2, name, 2, 9);
            // The hero's place at launch, which pod_mover aims for above difficulty 100.
            act->aux_int1 = ego->x;
            act->set_cycle(1, 5);
            break;
        }
        case 2: {
            // Tested before the actor is added, so a refused fireball leaves nothing half built in
            // the cast.
            if (y_in > 150) return;
            act = game_cast->add(fireball_doit, nullptr, 1);
            char name[] = "fb.l";
            act->init(0, 4, 2, name, 2, 9);
            act->set_cycle(1, 5);
            break;
        }
        default:
            return;
    }
    act->put_at_mapxy(static_cast<uint16_t>(x_in), static_cast<uint16_t>(y_in), 0);
    act->make_fast_actor();
    ++alien_count;
}

void alien_mover(actor* me, int16_t* new_x, int16_t* new_y) {
    if (balls_frozen != 0) return;
    int16_t nx = static_cast<int16_t>(*new_x + me->x_step);
    int16_t ny = static_cast<int16_t>(*new_y + me->y_step);
    // Landing runs once: with a height of 20, y 291 is pulled back to 290, and with y_step now 0
    // the bottom stays at 310, which no longer passes the test.
    if (ny + me->height > 310) {
        ny = static_cast<int16_t>(310 - me->height);
        me->x_step = 0;
        me->y_step = 0;
        me->set(sig_aux1);
        me->set_cycle(1, 20);
    }
    if (nx < 0) nx = 0;
    // alien_doit looks for a right edge of exactly 639, so this limit and that test must change
    // together.
    if (nx + me->width > 639) nx = static_cast<int16_t>(639 - me->width);
    *new_x = nx;
    *new_y = ny;
}

void alien_doit(actor* me) {
    if (me->has(sig_aux1)) {
        // Counts calls since landing. The alien waits until the old value is 120, then sets off
        // towards the hero; meanwhile its cycle speeds up, from 20 to 2 in 18 calls.
        const int16_t n = me->aux_int1++;
        if (n == 120) {
            me->x_step = me->x < ego->x ? 1 : -1;
            me->clear(sig_aux1);
        } else if (me->cycle_speed > 2 && me->aux_int1 < 40) {
            me->set_cycle(1, static_cast<uint8_t>(me->cycle_speed - 1));
        }
    }
    // A nonzero aux_int1 means it has landed, so a falling alien keeps its sideways step. A walk
    // starts at 1 or -1 and grows by one per call, so it meets 5 or -5 exactly.
    if (me->x_step != 0 && me->aux_int1 != 0) {
        if (me->x_step < 0 && me->x_step != -5) --me->x_step;
        if (me->x_step > 0 && me->x_step != 5) ++me->x_step;
    }

    const auto score_x = centre_x(me);
    const auto score_y = static_cast<int16_t>(me->y - 10);
    const int dx = centre_x(ego) - centre_x(me);
    const int dy = me->y - (ego->y + ego->height);
    // A stomp needs a jumping hero on the way down, centres less than 40 apart and feet within 4
    // of the alien's top: feet at 288 over a top at 290 give dy 2. A moving alien pays double.
    if (ego->position == 3 && ego->y_step > 0 && dx > -40 && dx < 40 && dy > -5 && dy < 5) {
        score_at(score_x, score_y, me->x_step != 0 ? 1600 : 800);
        end_enemy(me);
        game_snd_manager->play_sound("alien_die");
    }
    if (touching(me, ego) != 0) ego->set(sig_hit);
    if (me->has(sig_aux2)) {
        score_at(score_x, score_y, 1600);
        me->clear(sig_aux2);
        end_enemy(me);
    }
    if (me->x == 0 || me->x + me->width == 639) end_enemy(me);
    if (me->has(sig_hit)) {
        game_snd_manager->play_sound("alien_die");
        score_at(score_x, score_y, 1600);
        end_enemy(me);
    }
}

// Steers by its own step k and ignores the x_step from init. Up to difficulty 100 it follows the
// hero as he moves. With a target of 200 it goes right at x 210 and left at 211.
void pod_mover(actor* me, int16_t* new_x, int16_t* new_y) {
    if (balls_frozen != 0) return;
    // A stunned pod hangs still until the count set by pod_doit runs out.
    if (me->aux_int2 > 0) {
        --me->aux_int2;
        return;
    }
    const int16_t t = round_difficulty <= 100 ? ego->x : me->aux_int1;
    const int16_t k = round_difficulty < 150 ? 2 : 1;
    if (me->x - 10 <= t) {
        *new_x = static_cast<int16_t>(*new_x + k);
    } else {
        *new_x = static_cast<int16_t>(*new_x - k);
    }
    *new_y = static_cast<int16_t>(*new_y + me->y_step);
}

void pod_doit(actor* me) {
    // end_enemy only marks the pod, so explode_at can still read its place.
    if (me->y + me->height > 308) {
        end_enemy(me);
        explode_at(me);
    }
    if (me->has(sig_hit)) {
        // The first hit stuns for 45 mover calls; a second one within that time kills. Once the
        // stun has run out, the next hit stuns again.
        if (me->aux_int2 == 0) {
            me->aux_int2 = 45;
        } else {
            game_snd_manager->play_sound("ball_split");
            score_at(centre_x(me), static_cast<int16_t>(me->y - 10), 1600);
            end_enemy(me);
        }
        me->clear(sig_hit);
    }
}

// sig_hit is not read here, so a shot does not stop a fireball.
void fireball_doit(actor* me) {
    if (me->y + me->height > 308) {
        end_enemy(me);
        explode_at(me);
    }
    if (touching(me, ego) != 0) ego->set(sig_hit);
}

// The blast stands on the floor whatever the height of me, centred on it: a blast 60 wide for a
// pod 20 wide at x 100 starts at x 80.
void explode_at(actor* me) {
    actor* e = game_cast->add(nullptr, exp_doit, 1);
    char name[] = "exp.l";
    e->init(0, 0, 2, name, 2, 6);
    e->set_cycle(4, 2);
    e->make_fast_actor();
    int16_t ex = static_cast<int16_t>(me->x - (e->width - me->width) / 2);
    if (ex < 0) ex = 0;
    // Kept inside the right wall too: past it the sprite would wrap onto
    // the left of the next rows.
    if (ex > 640 - e->width) ex = static_cast<int16_t>(640 - e->width);
    e->put_at_mapxy(static_cast<uint16_t>(ex), static_cast<uint16_t>(310 - e->height), 0);
    game_snd_manager->play_sound("explosion");
    game_display->shake_screen(10);
}

void exp_doit(actor* me, int16_t* new_x, int16_t* new_y) {
    (void)new_x;
    (void)new_y;
    if (me->cycler == 0) me->set(sig_deleting);
    if (touching(me, ego) != 0) ego->set(sig_hit);
    const int c = centre_x(ego);
    // Pays once for clearing the blast: feet above its top and centre within its width. sig_aux1
    // blocks a second award, and the hero gets an extra push upwards.
    if (ego->y + ego->height < me->y && !me->has(sig_aux1) && me->x <= c && c <= me->x + me->width) {
        score_at(static_cast<int16_t>(me->x + 10), static_cast<int16_t>(me->y + 10), 2500);
        ego->y_step = static_cast<int16_t>(ego->y_step - 10);
        me->set(sig_aux1);
    }
}

void hit_doit(actor* me, int16_t* new_x, int16_t* new_y) {
    (void)new_x;
    (void)new_y;
    if (me->cycler == 0) me->set(sig_deleting);
}

// Each explosion adds its successor when cur_cel reaches max_cel - 1, then deletes itself, so the
// chain does not end by itself. boss must stay valid while one is in the cast.
void blu_exp_doit(actor* me) {
    if (me->cur_cel != me->max_cel - 1) return;
    actor* b = game_cast->add(blu_exp_doit, nullptr, 1);
    char name[] = "blu_exp.l";
    b->init(0, 0, 2, name, 2, 0);
    const int r1 = my_rand() % 40;
    const int r2 = my_rand() % 40;
    // A remainder of 0 puts it 20 before the boss's corner, 39 puts it 19 past it.
    b->put_at_mapxy(static_cast<uint16_t>(boss->x - 20 + r1), static_cast<uint16_t>(boss->y - 20 + r2),
                    0);
    b->set_cycle(1, 2);
    game_snd_manager->play_sound("explosion");
    me->set(sig_deleting);
}
