/*
 * Places, animates, moves and paints one sprite. Positions and sizes count half-pixels; the shift
 * fields hold them halved for the screen copies. Each frame cast::doit calls erase, cycle and
 * move, and draws once the whole cast has moved. cycle and move save what they replace in the
 * _otherp fields, so the next erase restores the box drawn two frames back, the one the hidden
 * page holds when two pages alternate.
 */
#include "engine/actor.h"

#include <cctype>
#include <cstring>

#include "engine/utils.h"
#include "engine/vga.h"

uint8_t clipping_on = 0;

actor::actor(doit_fn my_doit_in, mover_fn my_mover_in) {
    fast_actor = 0;
    map_actor = 0;
    cycler = 0;
    aux_int1 = aux_int2 = aux_int3 = 0;
    signal = 0;
    aux_act1 = aux_act2 = aux_act3 = nullptr;
    my_doit = my_doit_in;
    my_mover = my_mover_in;
}

void actor::init(int16_t x_step_in, int16_t y_step_in, uint8_t mover_in, char* loop_name_in,
                 uint8_t facing_in, uint8_t type_in) {
    cycle_count = 0;
    cur_cel = 0;
    set_motion(x_step_in, y_step_in, mover_in);
    page = non_displayed_page;
    // On a first init sig_active is still off here, so new_loop takes the cel's size at once, for
    // the erase box too.
    new_loop(loop_name_in, 0);
    // Stored after set_motion, which may have set facing from the sign of the x step.
    facing = facing_in;
    type = type_in;
    set(sig_active);
}

// A non-zero shift means screen pixels: 100 becomes x = 200, and shiftx comes back to 100. The old
// position is set as well, so the next erase works at the new place.
void actor::put_at_mapxy(uint16_t x_in, uint16_t y_in, uint8_t shift) {
    if (shift != 0) {
        x_in = static_cast<uint16_t>(x_in * 2);
        y_in = static_cast<uint16_t>(y_in * 2);
    }
    map_x = x_otherp = x = static_cast<int16_t>(x_in);
    map_y = y_otherp = y = static_cast<int16_t>(y_in);
    shiftx = static_cast<int16_t>(x >> 1);
    shifty = static_cast<int16_t>(y >> 1);
}

void actor::new_loop(char* which, uint8_t cur_cel_in) {
    // Lowers the caller's own buffer, so which must be writable; a string literal will not do.
    for (char* c = which; *c != '\0'; ++c) {
        *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    }
    loop* l = the_preloads != nullptr ? the_preloads->find(which) : nullptr;
    if (l == nullptr) terminate("Preload not found!");
    if (l->is_fast == 0) fast_actor = 0;
    std::strncpy(loop_name, which, sizeof loop_name - 1);
    loop_name[sizeof loop_name - 1] = '\0';
    cels = l->cels;
    fast_cels = l->fast_cels;
    max_cel = l->max_cel;
    cur_cel = cur_cel_in;
    // An active actor gets its new sizes in the next cycle, as erase still needs those of the old
    // cel.
    if (!has(sig_active) && cur_cel < max_cel) {
        const MaskedImage* cel = cels[cur_cel];
        width = w_otherp = static_cast<int16_t>(2 * cel->wide);
        height = h_otherp = static_cast<int16_t>(2 * cel->high);
        shifth = cel->high;
        shiftw = cel->wide;
    }
    set(sig_new_looping);
}

void actor::set_cycle(uint8_t cycler_in, uint8_t cycle_speed_in) {
    cycler = cycler_in;
    cycle_speed = cycle_speed_in;
    cycle_count = 0;
    // With cycler 4 the first step adds 1 to 255, which wraps to cel 0.
    cur_cel = cycler_in == 4 ? 255 : 0;
}

void actor::set_motion(int16_t x_step_in, int16_t y_step_in, uint8_t mover_in) {
    x_step = x_step_in;
    y_step = y_step_in;
    mover = mover_in;
    if (x_step_in < 0) facing = 1;
    if (x_step_in > 0) facing = 2;
}

namespace {

// The sizes follow the cel now chosen; the old ones stay for the erase.
void take_cel_size(actor& a) {
    a.w_otherp = a.width;
    a.h_otherp = a.height;
    if (a.cels == nullptr || a.cur_cel >= a.max_cel) return;
    const MaskedImage* cel = a.cels[a.cur_cel];
    a.shiftw = cel->wide;
    a.shifth = cel->high;
    a.width = static_cast<int16_t>(2 * cel->wide);
    a.height = static_cast<int16_t>(2 * cel->high);
}

}  // namespace

void actor::cycle() {
    // A new loop shows its chosen cel for this frame: no step is taken and cycle_count stands
    // still.
    if (has(sig_new_looping)) {
        if (cur_cel == 255) cur_cel = 0;
        take_cel_size(*this);
        clear(sig_new_looping);
        return;
    }
    // The count is compared before it grows, so cycle_speed 0 steps on each call and 2 on every
    // third.
    const uint8_t c = cycle_count++;
    if (c == cycle_speed && cycler != 0) {
        cycle_count = 0;
        switch (cycler) {
            case 1:
                cur_cel = static_cast<uint8_t>(cur_cel + 1 > max_cel - 1 ? 0 : cur_cel + 1);
                break;
            case 2:
                cur_cel = static_cast<uint8_t>(cur_cel == 0 ? max_cel - 1 : cur_cel - 1);
                break;
            case 3:
                cur_cel = static_cast<uint8_t>(random(max_cel));
                break;
            case 4:
                if (cur_cel < max_cel - 1 || cur_cel == 255) {
                    cur_cel = static_cast<uint8_t>(cur_cel + 1);
                } else {
                    cycler = 0;
                }
                break;
            case 5:
                if (cur_cel > 0) --cur_cel;
                break;
            default:
                break;
        }
    }
    take_cel_size(*this);
}

void actor::move() {
    int16_t new_x = x;
    int16_t new_y = y;
    if (my_mover != nullptr) {
        // The callback replaces the steps and the limits below: it is given the current position,
        // and what it leaves there is used unchecked.
        my_mover(this, &new_x, &new_y);
    } else {
        new_x = static_cast<int16_t>(new_x + x_step);
        new_y = static_cast<int16_t>(new_y + y_step);
        if (new_x < 0) new_x = 0;
        // The screen's 320 pixels are 640 here, so a width of 32 stops x at 608.
        if (new_x + width > 640) new_x = static_cast<int16_t>(640 - width);
        if (new_y < 0) new_y = 0;
    }
    x_otherp = x;
    y_otherp = y;
    x = new_x;
    y = new_y;
    shiftx = static_cast<int16_t>(x >> 1);
    shifty = static_cast<int16_t>(y >> 1);
}

void actor::erase() {
    if (has(sig_draw_only)) return;
    const int16_t ex = static_cast<int16_t>(x_otherp >> 1);
    const int16_t ey = static_cast<int16_t>(y_otherp >> 1);
    COPYSCREENTOSCREENX(ex, ey, static_cast<int16_t>(ex + (w_otherp >> 1)),
                        static_cast<int16_t>(ey + (h_otherp >> 1)), ex, ey, page_offsets[2],
                        page_offsets[non_displayed_page & 3], 320, 320);
}

void actor::draw() {
    // An actor without a loop has max_cel 0 and stops here too.
    if (has(sig_deleting) || cur_cel >= max_cel) return;
    const uint16_t dest = page_offsets[non_displayed_page & 3];
    if (fast_actor != 0) {
        COPYSCREENTOSCREENMASKEDX(0, 0, shiftw, shifth, shiftx, shifty, fast_cels[cur_cel], dest,
                                  320);
    } else {
        COPYSYSTEMTOSCREENMASKEDX(0, 0, shiftw, shifth, shiftx, shifty,
                                  cels[cur_cel]->sprite_data, dest, 320, 320);
    }
}

void actor::make_fast_actor() { fast_actor = 1; }

// Nothing in the game clips (clipping_on stays 0); the record is kept.
void actor::clip() {}
