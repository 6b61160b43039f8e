// The drawable objects, and the one sprite class: an actor is positioned in
// half-pixels, animated through a loop's cels, moved by a velocity or a
// mover callback, and run once a frame by the cast.
#pragma once

#include <cstdint>

#include "engine/loop.h"

class gfxobj {
public:
    // The cast deletes through an actor pointer, so a subclass's destructor must be reached from
    // there.
    virtual ~gfxobj() = default;
    virtual void init() {}

    // An actor counts all four in half-pixels: a cel 16 pixels wide gives width 32.
    int16_t x = 0;
    int16_t y = 0;
    int16_t height = 0;
    int16_t width = 0;
    uint8_t page = 0;
};

class actor;
using doit_fn = void (*)(actor* who);
using mover_fn = void (*)(actor* who, int16_t* new_x, int16_t* new_y);

// Signal bits.
enum : uint16_t {
    sig_hide = 1u << 0,
    // Once set, new_loop leaves the change of size to the next cycle.
    sig_active = 1u << 1,
    sig_hit = 1u << 2,
    sig_moving = 1u << 3,
    sig_in_window = 1u << 4,
    // Still erased and moved, but its my_doit no longer runs and it is not drawn.
    sig_deleting = 1u << 5,
    sig_del_count = 1u << 6,
    sig_new_looping = 1u << 7,
    sig_aux1 = 1u << 8,
    sig_aux2 = 1u << 9,
    sig_aux3 = 1u << 10,
    sig_aux4 = 1u << 11,
    sig_aux5 = 1u << 12,
    // Keeps cast::doit from calling cycle, so the size of a new loop is not taken there either.
    sig_no_cycler = 1u << 13,
    sig_draw_only = 1u << 14,
    sig_clipping = 1u << 15,
};

class actor : public gfxobj {
public:
    actor(doit_fn my_doit_in, mover_fn my_mover_in);

    using gfxobj::init;
    virtual void init(int16_t x_step_in, int16_t y_step_in, uint8_t mover_in, char* loop_name,
                      uint8_t facing_in, uint8_t type_in);
    virtual void erase();
    virtual void draw();

    void put_at_mapxy(uint16_t x_in, uint16_t y_in, uint8_t shift);
    void new_loop(char* which, uint8_t cur_cel_in);
    void set_cycle(uint8_t cycler_in, uint8_t cycle_speed_in);
    void set_motion(int16_t x_step_in, int16_t y_step_in, uint8_t mover_in);
    void cycle();
    void move();
    void make_fast_actor();
    void clip();

    // True when at least one of the bits is set, not only when all are.
    bool has(uint16_t bits) const { return (signal & bits) != 0; }
    void set(uint16_t bits) { signal = static_cast<uint16_t>(signal | bits); }
    void clear(uint16_t bits) { signal = static_cast<uint16_t>(signal & ~bits); }

    int16_t x_step = 0, y_step = 0;
    int16_t map_x = 0, map_y = 0;
    // Position and size from before the last move and cycle; erase works from these.
    int16_t x_otherp = 0, y_otherp = 0;
    int16_t h_otherp = 0, w_otherp = 0;
    int16_t shiftx = 0, shifty = 0;
    int16_t shifth = 0, shiftw = 0;
    int16_t clip_x = 0, clip_y = 0, clip_width = 0, clip_height = 0;
    // 0 stands still, 1 runs forward round the loop, 2 backward, 3 picks at random, 4 plays once
    // and then becomes 0, 5 counts down to cel 0 and stays.
    uint8_t cycler = 0;
    uint8_t cycle_speed = 0;
    uint8_t cur_cel = 0;
    uint8_t max_cel = 0;
    // move goes by my_mover, not by this number.
    uint8_t mover = 0;
    uint8_t fast_actor = 0;
    uint8_t map_actor = 0;
    uint8_t position = 0;
    uint8_t facing = 0;
    uint8_t type = 0;
    uint8_t collision_x_margin = 0, collision_y_margin = 0;
    uint8_t cycle_count = 0;
    char loop_name[15] = {};
    uint16_t map_locale = 0;
    int16_t aux_int1 = 0, aux_int2 = 0, aux_int3 = 0, aux_int4 = 0;
    doit_fn my_doit = nullptr;
    mover_fn my_mover = nullptr;
    actor* aux_act1 = nullptr;
    actor* aux_act2 = nullptr;
    actor* aux_act3 = nullptr;
    uint16_t signal = 0;
    // Borrowed from the preloaded loop, as fast_cels is, so the loop must outlive their use here.
    MaskedImage** cels = nullptr;
    MaskedImage clipped_cel;
    FastMaskedImage** fast_cels = nullptr;
};

// 0 for the whole game: nothing is clipped.
extern uint8_t clipping_on;
