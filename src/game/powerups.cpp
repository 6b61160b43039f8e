/*
 * Runs the power-ups from drop to effect, and also the shield and the two status icons. add_pup
 * picks an allowed kind and keeps it in the actor's aux_int1; pup_mover lets the actor fall, and
 * pup_doit times it on the floor and calls collect when the hero touches it. Effects are left in
 * shared globals: qrv_doit counts the freeze down, shld_doit the shield. pup_count has to match
 * the power-ups in play, because add_pup refuses to drop a third.
 */
#include "game/powerups.h"

#include <cstdio>
#include <cstring>

#include "engine/cast.h"
#include "engine/loop.h"
#include "engine/touching.h"
#include "engine/utils.h"
#include "engine/vga.h"
#include "game/enemies.h"
#include "game/event_log.h"
#include "game/globals.h"
#include "game/scoring.h"
#include "sound/sound.h"

namespace {

// The values index kPupLoops and kFloorPoints and are drawn with % 11 in add_pup, so a new kind
// means changing all of these together.
enum pup_kind : int16_t {
    kStop = 0,
    kMulti = 1,
    kTnt = 2,
    kCross = 3,
    kShield = 4,
    kSnot = 5,
    k5000 = 6,
    kBomb = 7,
    kDiamond1 = 8,
    kDiamond2 = 9,
    kWarp = 10,
};

constexpr const char* kPupLoops[11] = {
    "pu_stop.l", "pu_multi.l", "pu_tnt.l",  "pu_cross.l", "pu_shld.l", "pu_snot.l",
    "pu_5000.l", "pu_bomb.l",  "pu_diam1.l", "pu_diam2.l", "pu_warp.l",
};

// Points on the floor; in a jump they double, or are 1600 when there are none.
constexpr int16_t kFloorPoints[11] = {0, 0, 0, 0, 0, 0, 2500, 0, 800, 400, 2500};

bool allowed(int kind) {
    switch (kind) {
        case kStop:
            return balls_frozen == 0;
        case kCross:
            return got_a_cross == 0 && men <= 4;
        case kWarp:
            // Warps drop only in the first three rooms of a stage.
            return got_a_warp == 0 && boss_round == 0 && game_round <= 2 && men <= 4;
        default:
            return true;
    }
}

// The end of every lasting effect: a cross and a warp both bring it.
void cancel_effects() {
    snot_shot = 0;
    balls_frozen = 0;
    shld_on = 0;
    // The shield's actor isn't removed here: its next shld_doit finds a count of 0 and deletes it.
    shld_count = 0;
    max_shot = 1;
}

void draw_icon(const char* loop_name, const char* failure, int16_t x, int16_t y) {
    loop* l = the_preloads->find(loop_name);
    // Only a loop loaded as a fast one has the cels this masked copy needs.
    if (l == nullptr || l->is_fast == 0 || l->fast_cels[0] == nullptr) terminate(failure);
    COPYSCREENTOSCREENMASKEDX(0, 0, 16, 8, x, y, l->fast_cels[0], page_offsets[0], 320);
}

void collect(actor* me) {
    const bool in_jump = ego->position == 3;
    const int16_t kind = me->aux_int1;
    switch (kind) {
        case kStop:
            // The count starts over, so a warning icon from the earlier freeze would be out of
            // date.
            if (balls_frozen != 0) hide_stop_flag();
            balls_frozen = 1;
            // qrv_doit counts up to 255 before the balls move again, so -100 gives 356 frames and
            // -200 gives 456.
            frozen_count = in_jump ? -200 : -100;
            break;
        case kMulti:
            max_shot = in_jump ? 6 : 3;
            break;
        case kTnt:
            for (int i = 0; i < game_cast->size; ++i) {
                actor* a = game_cast->the_actors[i];
                // Only signals are set here, so the cast keeps its size while the loop walks it.
                if (a->type == 1 || a->type == 9) a->set(sig_aux2);
            }
            if (boss_round != 0 && boss != nullptr) boss->set(sig_hit);
            game_snd_manager->play_sound("explosion");
            game_display->shake_screen(25);
            break;
        case kCross:
            men = static_cast<uint8_t>(men + (in_jump ? 2 : 1));
            cancel_effects();
            hide_stop_flag();
            hide_shield_flag();
            update_men();
            break;
        case kShield:
            // The renewed shield is no longer about to end, so its warning icon goes; shld_doit
            // brings it back below 150.
            if (shld_on != 0) hide_shield_flag();
            add_shld();
            break;
        case kSnot:
            snot_shot = 1;
            break;
        case kWarp:
            // qrv_doit sees this later in the same frame and ends the room.
            room_done = 1;
            cancel_effects();
            break;
        default:
            break;
    }
    --pup_count;
    int16_t points = kFloorPoints[kind];
    if (in_jump) {
        // A diamond worth 800 on the floor brings 1600 in a jump; a stop sign, worth nothing on
        // the floor, brings 1600 as well.
        points = points == 0 ? 1600 : static_cast<int16_t>(points * 2);
        game_snd_manager->play_sound("jmp_score");
    } else {
        game_snd_manager->play_sound("floor_score");
    }
    me->set(sig_deleting);
    log_event("pup", {{"kind", kind}, {"in_jump", in_jump ? 1 : 0}});
    if (points != 0) score_at(me->x, me->y, points);
}

}  // namespace

void add_pup(int16_t x_in, int16_t y_in) {
    // At most two power-ups at a time, and none from a break lower than row 240.
    if (pup_count >= 2 || y_in > 240) return;
    ++pup_count;
    // my_rand reseeds from the clock, and the clock moves only between
    // frames: within one frame its draws can circle for ever among kinds
    // that are not allowed. After that many misses, step on to the next
    // allowed kind rather than wait for a clock that won't move.
    int kind = 0;
    int misses = 0;
    do {
        kind = my_rand() % 11;
    } while (!allowed(kind) && ++misses < 1000);
    while (!allowed(kind)) kind = (kind + 1) % 11;
    // Counted when dropped, not when collected: a cross or warp left lying still uses up the
    // room's only one. A replay after a death keeps the counts.
    if (kind == kCross) ++got_a_cross;
    if (kind == kWarp) ++got_a_warp;

    act = game_cast->add(pup_doit, pup_mover, 1);
    char name[15];
    std::snprintf(name, sizeof name, "%s", kPupLoops[kind]);
    act->init(0, 1, 2, name, 2, 5);
    act->aux_int1 = static_cast<int16_t>(kind);
    if (kind != kBomb) act->set(sig_no_cycler);
    act->make_fast_actor();
    if (act->max_cel > 1) act->set_cycle(1, 4);

    int16_t y = y_in;
    // Leaves the lower edge at 309, one short of the floor at 310, so the landing is still noticed
    // in the usual way.
    if (y_in + act->height > 310) y = static_cast<int16_t>(309 - act->height);
    int16_t x = x_in;
    // Keeps the right edge inside the 640-wide room: with a width of 32, an x of 630 becomes 608.
    if (x_in > 640 - act->width) x = static_cast<int16_t>(640 - act->width);
    act->put_at_mapxy(static_cast<uint16_t>(x), static_cast<uint16_t>(y), 0);
}

void pup_mover(actor* me, int16_t* new_x, int16_t* new_y) {
    (void)new_x;
    if (*new_y + me->height < 310) {
        *new_y = static_cast<int16_t>(*new_y + me->y_step);
    } else {
        me->set(sig_aux1);
    }
}

void pup_doit(actor* me) {
    // The fall starts at one pixel a frame and stays at two from the second frame on.
    if (me->y_step < 2) ++me->y_step;
    if (me->y + me->height == 310) {
        me->set(sig_aux1);
        me->y_step = 0;
    }
    bool timed_out = false;
    if (me->has(sig_aux1)) {
        // aux_int2 counts the frames since landing. The increment carries it past 120, so the
        // time-out happens once.
        if (me->aux_int2++ == 120) {
            // A bomb can't be collected, as the return below comes before the touch test; it goes
            // off when its time is up.
            if (me->aux_int1 == kBomb) explode_at(me);
            me->set(sig_deleting);
            --pup_count;
            timed_out = true;
        }
    }
    if (me->aux_int1 == kBomb) return;
    // Still collected in the frame it times out (a deleting actor touches
    // nothing, so the bit waits for the test), but counted down once.
    if (timed_out) me->clear(sig_deleting);
    if (touching(me, ego) != 0) {
        // collect takes one off again, so the time-out's own decrement is undone first: 2, 1, 2,
        // 1.
        if (timed_out) ++pup_count;
        collect(me);
    } else if (timed_out) {
        me->set(sig_deleting);
    }
}

void add_shld() {
    // Set before the test below, so a second shield only renews the time and no second actor is
    // added.
    shld_count = ego->position == 3 ? 480 : 360;
    if (shld_on != 0) return;
    act = game_cast->add(shld_doit, shld_mover, 1);
    char name[] = "shld.l";
    act->init(0, 1, 2, name, 2, 0);
    act->set_cycle(1, 1);
    act->put_at_mapxy(static_cast<uint16_t>(ego->x), static_cast<uint16_t>(ego->y), 0);
    shld_on = 1;
}

void shld_mover(actor* me, int16_t* new_x, int16_t* new_y) {
    // Follows the hero from one pixel to his left, held between the room's walls.
    int16_t x = static_cast<int16_t>(ego->x - 1);
    if (x < 0) x = 0;
    if (x > 640 - me->width) x = static_cast<int16_t>(640 - me->width);
    *new_x = x;
    *new_y = static_cast<int16_t>(*new_y + me->y_step);
}

void shld_doit(actor* me) {
    // The shield bobs: it turns upwards when its lower edge passes the hero's and downwards when
    // its top rises above his.
    if (me->y + me->height > ego->y + ego->height) me->y_step = -1;
    if (me->y < ego->y) me->y_step = 1;
    if (shld_count < 150) {
        if (game_snd_manager->sound_playing("slowshld") == 0) {
            game_snd_manager->play_sound("slowshld");
        }
        show_shield_flag();
    }
    // Compared before the decrement, so a count of 360 ends on the 361st call.
    if (shld_count-- == 0) {
        me->set(sig_deleting);
        shld_on = 0;
        hide_shield_flag();
    }
}

void show_stop_flag() {
    // The flag says whether the icon is on the panel, so callers can ask for it frame after frame
    // and it is drawn once.
    if (stop_flag_on != 0) return;
    stop_flag_on = 1;
    draw_icon("pu_stop.l", "can't find stop cel!", 190, 166);
}

void hide_stop_flag() {
    if (stop_flag_on == 0) return;
    // Blanks the same 16 by 8 pixels that draw_icon filled; the two must keep the same corner.
    FILLRECTANGLEX(190, 166, 206, 174, page_offsets[0], 0);
    stop_flag_on = 0;
}

void show_shield_flag() {
    if (shield_flag_on != 0) return;
    shield_flag_on = 1;
    draw_icon("pu_shld.l", "can't find shld cel!", 190, 182);
}

void hide_shield_flag() {
    if (shield_flag_on == 0) return;
    FILLRECTANGLEX(190, 182, 206, 190, page_offsets[0], 0);
    shield_flag_on = 0;
}
