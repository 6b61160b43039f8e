/*
 * Drives the balls from creation to splitting, with positions in half-pixels. add_ball fills an
 * actor whose aux_int1 holds the bounce speed, aux_int2 the size and aux_int3 the hits taken;
 * ball_mover applies gravity and bounces, and ball_doit handles the hero and the shots. A breaking
 * ball goes through break_this_ball for points and a power-up, then split_ball for the children.
 * ball_count limits the room, so whatever adds or removes a ball has to keep it in step.
 */
#include "game/balls.h"

#include "engine/cast.h"
#include "engine/touching.h"
#include "engine/utils.h"
#include "game/event_log.h"
#include "game/globals.h"
#include "game/levels.h"
#include "game/powerups.h"
#include "game/scoring.h"
#include "sound/sound.h"

namespace {

constexpr uint8_t kMaxBalls = 8;
constexpr int16_t kFloor = 310;

// By size 1..4: bounce speed, points before the first bounce, and the
// upward speed of the two children.
constexpr int16_t kBounceSpeed[5] = {0, 40, 45, 50, 55};
constexpr int16_t kPoints[5] = {0, 800, 600, 400, 200};
constexpr int16_t kChildSpeed[5] = {0, 0, 20, 22, 25};

// The loop of a size in the current round's ball set.
const char* ball_loop(uint8_t size) {
    const a_ball* set = cur_round->ball;
    switch (size) {
        case 4:
            return set->bb_name;
        case 3:
            return set->mb_name;
        case 2:
            return set->sb_name;
        default:
            return set->tb_name;
    }
}

}  // namespace

actor* add_ball(int16_t x_in, int16_t y_in, int16_t x_step_in, int16_t y_step_in, uint8_t size_in) {
    if (ball_count >= kMaxBalls) return nullptr;
    ++ball_count;
    act = game_cast->add(ball_doit, ball_mover, 1);
    if (act == nullptr) terminate("Can't add ball!");
    if (size_in < 1 || size_in > 4) size_in = 1;
    char name[15];
    const char* src = ball_loop(size_in);
    for (int i = 0; i < 15; ++i) name[i] = src[i];
    act->init(x_step_in, y_step_in, 2, name, 2, 1);
    act->aux_int1 = kBounceSpeed[size_in];
    act->aux_int2 = size_in;
    act->make_fast_actor();
    act->set(sig_no_cycler);
    // The extra 1 leaves the right edge at 639, the furthest ball_mover accepts: a ball 32 wide
    // asked for at 620 starts at 607.
    if (x_in + act->width > 640) x_in = static_cast<int16_t>(640 - act->width - 1);
    if (x_in < 0) x_in = 1;
    act->put_at_mapxy(static_cast<uint16_t>(x_in), static_cast<uint16_t>(y_in), 0);
    return act;
}

void ball_mover(actor* me, int16_t* new_x, int16_t* new_y) {
    // Frozen balls move on every fourth frame only, gravity included.
    if (balls_frozen != 0 && frozen_count % 4 != 0) return;
    if (me->y_step < me->aux_int1) ++me->y_step;
    int16_t nx = static_cast<int16_t>(*new_x + me->x_step);
    // The two divisions round towards zero separately: y_step 40 falls by 5 + 2 = 7, and from -7
    // to 7 the ball hangs still at the top of its arc.
    int16_t ny = static_cast<int16_t>(*new_y + (me->y_step / 8 + me->y_step / 16));
    if (nx + me->width > 639 || nx < 0) {
        me->x_step = static_cast<int16_t>(-me->x_step);
        nx = *new_x;
    }
    if (ny < 0) {
        ny = *new_y;
        me->y_step = static_cast<int16_t>(-me->y_step);
    }
    if (ny + me->height > kFloor) {
        game_snd_manager->play_sound("bounce");
        // The bounce speed is used, then worn down by 1 as far as 32, so later bounces are lower.
        // sig_aux1 below marks that the ball has bounced, after which a shot earns no points.
        me->y_step = static_cast<int16_t>(-me->aux_int1);
        if (me->aux_int1 > 32) --me->aux_int1;
        ny = static_cast<int16_t>(kFloor - me->height);
        me->set(sig_aux1);
        if (me->x_step == 0) me->x_step = one_out_of(2) != 0 ? -2 : 2;
    }
    *new_x = nx;
    *new_y = ny;
}

void ball_doit(actor* me) {
    if (touching(me, ego) != 0) ego->set(sig_hit);
    if (!me->has(sig_hit | sig_aux2)) return;
    if (me->has(sig_aux2)) {
        break_this_ball(me, 1);
        return;
    }
    // h is the count before this hit. With ball_hit_count 0 the first hit breaks the ball; with 2
    // the first two just sound and the third breaks it.
    const int16_t h = me->aux_int3++;
    if (h == ball_hit_count) {
        break_this_ball(me, 0);
        return;
    }
    game_snd_manager->play_sound("ball_split");
    me->clear(sig_hit);
}

void break_this_ball(actor* me, uint8_t flag_in) {
    const auto cx = static_cast<int16_t>(me->x + me->width / 2);
    const auto cy = static_cast<int16_t>(me->y + me->height / 2);
    const int size = me->aux_int2 >= 1 && me->aux_int2 <= 4 ? me->aux_int2 : 1;
    if (!me->has(sig_aux1) && flag_in == 0) score_at(cx, cy, kPoints[size]);
    if (size != 1) add_pup(cx, cy);
    split_ball(me);
}

void split_ball(actor* ball_in) {
    game_snd_manager->play_sound("ball_split");
    // The parent gives up its place before the children ask for theirs. With eight balls in the
    // room that leaves one place, so the second child is not made.
    --ball_count;
    const int s = ball_in->aux_int2 >= 1 && ball_in->aux_int2 <= 4 ? ball_in->aux_int2 : 1;
    log_event("split_ball", {{"size", s}});
    if (s != 1) {
        const auto cx = static_cast<int16_t>(ball_in->x + (ball_in->width >> 1));
        const int16_t y = ball_in->y;
        const int16_t v = kChildSpeed[s];
        const auto child = static_cast<uint8_t>(s - 1);
        add_ball(static_cast<int16_t>(cx - 8), y, -2, static_cast<int16_t>(-v), child);
        add_ball(static_cast<int16_t>(cx + 8), y, 2, static_cast<int16_t>(-v), child);
    }
    ball_in->set(sig_deleting);
}
