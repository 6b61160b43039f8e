// The cast: every live actor of the screen in drawing order, run once a
// frame in three passes (behaviour, erase, animation and motion; deletion;
// drawing).
#pragma once

#include <cstdint>

#include "engine/actor.h"

class cast {
public:
    cast();
    ~cast();
    cast(const cast&) = delete;
    cast& operator=(const cast&) = delete;

    // priority_in 0 puts the actor first (behind everything), else last.
    actor* add(doit_fn doit_in, mover_fn mover_in, uint8_t priority_in);
    void remove(actor* who);
    void doit();
    void force_update();
    void reset_fast_actors();
    void kill_all();

    uint8_t size = 0;
    uint8_t cur_actor = 0;
    actor* the_actors[35] = {};
};

extern cast* game_cast;
