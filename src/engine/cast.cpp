/*
 * Owns the actors and runs them once a frame. They sit packed at the front of the_actors in
 * drawing order, with null in the slots behind. doit runs, erases, cycles and moves them in one
 * pass, then retires deleted ones, and draws last, so no erase wipes a sprite painted in the same
 * frame.
 */
#include "engine/cast.h"

#include <new>

#include "engine/utils.h"
#include "engine/vga.h"

cast* game_cast = nullptr;

cast::cast() { game_cast = this; }

cast::~cast() {
    kill_all();
    if (game_cast == this) game_cast = nullptr;
}

actor* cast::add(doit_fn doit_in, mover_fn mover_in, uint8_t priority_in) {
    // Front insertion shifts size + 1 slots, so one slot always stays free.
    if (size == 34) terminate("Cast full!");
    actor* a = new (std::nothrow) actor(doit_in, mover_in);
    if (a == nullptr) terminate("error, no room for actor!");
    // Priority 0 goes to the front and is painted first, beneath the others; any other value goes
    // on top.
    if (priority_in == 0) {
        for (int i = size; i >= 0; --i) the_actors[i + 1] = the_actors[i];
        the_actors[0] = a;
    } else {
        the_actors[size] = a;
    }
    ++size;
    return a;
}

void cast::remove(actor* who) {
    if (size == 0) return;
    int found = -1;
    for (int i = 0; i < size; ++i) {
        if (the_actors[i] == who) {
            found = i;
            break;
        }
    }
    if (found < 0) return;
    delete the_actors[found];
    the_actors[found] = nullptr;
    int to = 0;
    for (int from = 0; from < 35; ++from) {
        if (the_actors[from] != nullptr) the_actors[to++] = the_actors[from];
    }
    // Closing the gap leaves the last pointer in two slots; this clears the spare one.
    if (to < 35) the_actors[to] = nullptr;
    --size;
    if (cur_actor != 0) --cur_actor;
}

void cast::doit() {
    // Each pass reads size afresh: actors added on the way are run too.
    for (int i = 0; i < size; ++i) {
        actor* a = the_actors[i];
        if (a->my_doit != nullptr && !a->has(sig_deleting)) a->my_doit(a);
        a->actor::erase();
        if (!a->has(sig_no_cycler)) a->cycle();
        a->move();
    }
    for (int i = 0; i < size; ++i) {
        actor* a = the_actors[i];
        if (!a->has(sig_deleting)) continue;
        if (a->has(sig_del_count)) {
            remove(a);
        } else {
            // The first frame only marks the actor and the next removes it, so it is erased twice,
            // once for each of two alternating pages.
            a->set(sig_del_count);
        }
    }
    for (int i = 0; i < size; ++i) the_actors[i]->actor::draw();
}

void cast::force_update() {
    const uint8_t was = non_displayed_page;
    for (int i = 0; i < size; ++i) {
        actor* a = the_actors[i];
        a->draw();
        non_displayed_page = static_cast<uint8_t>(non_displayed_page ^ 1);
        a->draw();
        non_displayed_page = was;
    }
}

void cast::reset_fast_actors() {
    if (the_preloads != nullptr) the_preloads->reset_fast_loops();
    // Sends draw back to the cels' sprite_data, so no actor goes on using fast_cels after the
    // reset.
    for (int i = 0; i < size; ++i) the_actors[i]->fast_actor = 0;
    download_pos = 48000;
}

void cast::kill_all() {
    for (int i = 0; i < size; ++i) {
        delete the_actors[i];
        the_actors[i] = nullptr;
    }
    size = 0;
}
