/*
 * Turns keys or joystick into the hero's movement and runs his shots. check_keys calls move_ego,
 * jump_ego and ego_fire, which set steps and pose on the global ego; ego_mover then turns the
 * steps into a place, and ego_doit builds up speed. The field position holds the pose: 1 running,
 * 2 standing, 3 jumping, 4 crouching. A landing passes from ego_mover to ego_doit through
 * sig_aux1.
 */
#include "game/hero.h"

#include "engine/cast.h"
#include "engine/key.h"
#include "engine/text.h"
#include "engine/touching.h"
#include "engine/utils.h"
#include "engine/vga.h"
#include "game/globals.h"
#include "game/enemies.h"
#include "game/main_loop.h"
#include "kit/worx.h"
#include "persist/script.h"
#include "platform/bios_keyboard.h"
#include "sound/sound.h"

namespace {

// PC keyboard scan codes, used as indexes into gr_keys.
enum scan : uint8_t {
    kEsc = 1,
    kKey1 = 2,
    kKey2 = 3,
    kKey3 = 4,
    kKey4 = 5,
    kKey5 = 6,
    kKey6 = 7,
    kKey7 = 8,
    kKey8 = 9,
    kKey9 = 10,
    kKey0 = 11,
    kCtrl = 29,
    kS = 31,
    kZ = 44,
    kC = 46,
    kAlt = 56,
    kSpace = 57,
    kUp = 72,
    kLeft = 75,
    kRight = 77,
    kDown = 80,
};

bool down(uint8_t code) { return gr_keys[code] != 0; }

constexpr int16_t kFloor = 310;

bool jumping() { return ego->position == 3; }

void debug_keys() {
    if (down(kKey1)) pause(20, 0);
    if (down(kKey2)) pause(60, 0);
    if (down(kZ)) room_done = 1;
    if (down(kC)) {
        if (card_present != 0) {
            game_snd_manager->force_pc_sound();
        } else {
            game_snd_manager->force_sb_sound();
        }
        read_key();
        beep();
        pause(30, 0);
    }
    if (down(kKey3)) {
        game_display->showPg(2);
        read_key();
    }
    if (down(kKey4)) {
        game_display->showPg(3);
        read_key();
    }
    if (down(kKey5)) god_mode = 1;
    if (down(kKey6)) god_mode = 0;
    if (down(kKey7)) record_script(game_round);
    if (down(kKey8)) play_script();
    if (down(kKey9)) save_all_scripts();
    if (down(kKey0)) load_all_scripts();
}

// Sideways wins over down: a stick held down and left runs left. Between the limits, x 30 to 98
// and y below 84, the hero stands.
void joystick_control() {
    JOYSTICKUPDATE();
    const int x = JOYSTICKX();
    const int y = JOYSTICKY();
    if (x <= 29) {
        move_ego(1);
    } else if (x >= 99) {
        move_ego(2);
    } else if (y >= 84) {
        move_ego(4);
    } else {
        move_ego(5);
    }
    if (JOYSTICKBUTTON(0) != 0) {
        // One press gives one shot: the flag is set again only when the button is seen up.
        if (space_bar_been_up == 1) {
            space_bar_been_up = 0;
            ego_fire();
        }
    } else {
        space_bar_been_up = 1;
    }
    if (JOYSTICKBUTTON(1) != 0) {
        if (alt_been_up == 1) {
            alt_been_up = 0;
            jump_ego();
        }
    } else {
        alt_been_up = 1;
    }
}

}  // namespace

// Handles stop, debug and sound keys first, since they must work even when the hero is not under
// control. Call it repeatedly: the fire and jump latches depend on seeing the keys released.
void check_keys() {
    script_doit(game_round);
    if (demo_mode != 0 && platform::bios_key_ready()) ++stop_game;
    // The stop_game test keeps stop_all from running again while Escape is held.
    if (down(kEsc) && stop_game == 0) {
        stop_all();
        ++stop_game;
    }
    if (debug_mode == 1) debug_keys();
    if (down(kS)) {
        game_snd_manager->toggle_sound();
        if (sound_on != 0) {
            text_xy(100, 80, "<< Sound On >>", 16, 31, 1, 99);
        } else {
            text_xy(100, 80, ">> Sound Off <<", 16, 31, 1, 99);
            game_snd_manager->reset();
        }
        pause(60, 0);
        // The longer of the two messages, so it covers either one.
        erase_text(100, 80, ">> Sound Off <<");
    }
    // Escape may have just cleared the cast: then there is no hero to move.
    if (control == 0 || ego == nullptr) return;
    // In demo mode the keyboard path is used even if a joystick was chosen.
    if (joystick_used == 1 && demo_mode == 0) {
        joystick_control();
        return;
    }
    if (down(kLeft)) {
        move_ego(1);
    } else if (down(kRight)) {
        move_ego(2);
    } else if (down(kDown)) {
        move_ego(4);
    } else {
        move_ego(5);
    }
    // The three jump keys share one latch, so all must be up before the next jump.
    if (down(kAlt) || down(kCtrl) || down(kUp)) {
        if (alt_been_up == 1) {
            alt_been_up = 0;
            jump_ego();
        }
    } else {
        alt_been_up = 1;
    }
    if (down(kSpace)) {
        if (space_bar_been_up == 1) {
            space_bar_been_up = 0;
            ego_fire();
        }
    } else {
        space_bar_been_up = 1;
    }
}

// dir is 1 left, 2 right, 4 crouch, 5 stand; other values do nothing. In the air left and right
// change only step and facing, while crouch and stand are ignored, so a jump keeps its sideways
// speed when the keys are let go.
void move_ego(uint8_t dir) {
    switch (dir) {
        case 2:
            // Acts only on a change of direction. A held key would otherwise set the step back to
            // 1 on each call and undo the speed gained in ego_doit.
            if (ego->x_step <= 0) {
                ego->set_motion(1, ego->y_step, 2);
                if (!jumping()) {
                    ego->set_cycle(1, 4);
                    char name[] = "runr.l";
                    ego->new_loop(name, 0);
                    ego->position = 1;
                }
                ego->facing = 2;
            }
            break;
        case 1:
            if (ego->x_step >= 0) {
                ego->set_motion(-1, ego->y_step, 2);
                if (!jumping()) {
                    ego->set_cycle(1, 4);
                    char name[] = "runl.l";
                    ego->new_loop(name, 0);
                    ego->position = 1;
                }
                ego->facing = 1;
            }
            break;
        case 4:
            if (!jumping() && ego->position != 4) {
                ego->set_motion(0, 0, 0);
                char left[] = "crouchl.l";
                char right[] = "crouchr.l";
                ego->new_loop((my_rand() & 1) != 0 ? left : right, 0);
                ego->set_cycle(0, 0);
                ego->position = 4;
            }
            break;
        case 5:
            if (ego->position != 2 && !jumping()) {
                ego->set_motion(0, 0, 0);
                char name[] = "kidshoot.l";
                ego->new_loop(name, 0);
                ego->set_cycle(0, 0);
                ego->facing = 5;
                ego->position = 2;
            }
            break;
        default:
            break;
    }
}

void ego_doit(actor* me) {
    if (me->has(sig_aux1)) {
        me->clear(sig_aux1);
        char name[] = "kidshoot.l";
        me->new_loop(name, 0);
        // move_ego(5) ignores a hero who stands or jumps, so the pose leaves 3 first; the call
        // then stops him and sets the standing pose.
        me->position = 1;
        move_ego(5);
    }
    // Grows by one per call from the 1 or -1 set in move_ego: with ego_speed 4 it goes 2, 3, 4.
    // The equality test needs ego_speed to be no lower than the current step.
    if (me->x_step < 0 && me->x_step != -ego_speed) --me->x_step;
    if (me->x_step > 0 && me->x_step != ego_speed) ++me->x_step;
}

// Keeps x_step, so a running hero jumps forwards and a standing one straight up. A runner keeps
// his picture; otherwise the low bit of score_count picks the side.
void jump_ego() {
    if (jumping()) return;
    game_snd_manager->play_sound("jump");
    ego->set_motion(ego->x_step, -20, 2);
    if (ego->position != 1) {
        char right[] = "runr.l";
        char left[] = "runl.l";
        ego->new_loop((score_count & 1) != 0 ? right : left, 0);
    }
    ego->set_cycle(0, 0);
    ego->position = 3;
}

void ego_mover(actor* me, int16_t* new_x, int16_t* new_y) {
    int16_t nx = static_cast<int16_t>(*new_x + me->x_step);
    int16_t ny = *new_y;
    if (me->position == 3) {
        // The arc comes from y_step rising by one per call: -20 moves him up 6, -10 up 1, -8 not
        // at all, and 0 down 4.
        ny = static_cast<int16_t>(ny + me->y_step / 2 + 4);
        ++me->y_step;
        if (ny + me->height > kFloor) {
            // The pose stays 3 here; ego_doit sees the signal and ends the jump.
            me->set(sig_aux1);
            me->y_step = 0;
            // On the floor itself: all the hero's loops are one height.
            ny = static_cast<int16_t>(kFloor - me->height);
        }
    }
    // The right edge stops at 639, one short of the limit.
    if (nx + me->width >= 640) nx = static_cast<int16_t>(640 - me->width - 1);
    // At the ceiling he keeps his old height and the speed is reversed, so -12 becomes 12 and he
    // falls.
    if (ny < 0) {
        ny = *new_y;
        me->y_step = static_cast<int16_t>(-me->y_step);
    }
    if (nx < 0) nx = *new_x;
    *new_x = nx;
    *new_y = ny;
}

// Fires only from the standing pose and while fewer than max_shot shots are out. shot_doit gives
// the count back when the shot ends.
void ego_fire() {
    if (shot_count >= max_shot || ego->position != 2) return;
    actor* shot = game_cast->add(shot_doit, nullptr, 0);
    const auto centre = static_cast<int16_t>(ego->x + ego->shiftw);
    if (snot_shot == 1) {
        game_snd_manager->play_sound("snot_fire");
        char name[] = "snot.l";
        shot->init(0, -10, 2, name, 2, 3);
        shot->set_cycle(3, 4);
        // Placed after init, because the shot's height is needed to rest it on top of the hero.
        shot->put_at_mapxy(static_cast<uint16_t>(centre - 4),
                           static_cast<uint16_t>(ego->y - shot->height), 0);
        shot->make_fast_actor();
    } else {
        game_snd_manager->play_sound("fire");
        char name[] = "shot.l";
        shot->init(0, -8, 2, name, 2, 3);
        shot->set_cycle(0, 0);
        shot->make_fast_actor();
        shot->put_at_mapxy(static_cast<uint16_t>(centre), static_cast<uint16_t>(ego->y - shot->height),
                           0);
    }
    ++shot_count;
}

void shot_doit(actor* me) {
    if (me->y <= 0 || me->x <= 0 || me->x + me->width >= 640) {
        --shot_count;
        me->set(sig_deleting);
    }
    for (int i = 0; i < game_cast->size; ++i) {
        actor* target = game_cast->the_actors[i];
        const uint8_t t = target->type;
        // Actors of these types are passed over, so a shot flies through them.
        if (t == 3 || t == 4 || t == 5 || t == 6) continue;
        if (touching(me, target) == 0) continue;
        // The shot only signals; the target's own callback decides what a hit means, such as a
        // stunned pod or a ship's power-up.
        target->set(sig_hit);
        me->set(sig_deleting);
        --shot_count;
        actor* mark = game_cast->add(nullptr, hit_doit, 1);
        char name[] = "hit.l";
        mark->init(0, 0, 2, name, 2, 6);
        mark->set_cycle(4, 2);
        mark->make_fast_actor();
        mark->put_at_mapxy(static_cast<uint16_t>(me->x), static_cast<uint16_t>(me->y), 0);
        // One shot hits one target at most, and the scan does not go on over a cast that has just
        // grown by the hit mark.
        break;
    }
}
