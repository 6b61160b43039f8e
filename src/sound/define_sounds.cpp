// The game's sounds. Every effect is loaded, card or not, so that a switch
// to the card later finds them all.
#include "sound/sound.h"

// The manager must exist by now: its constructor settles card_present, from which each sound picks
// its start pitch and is_voc when it is made. Each table holds 20 entries, and one more goes to
// terminate.
void define_sounds() {
    snd_manager& m = *game_snd_manager;

    // The manager keeps these pointers, so the names are string literals. A voc_form below must
    // match one of them, and is looked up only when the effect is played.
    m.add_voc("boom2");
    m.add_voc("boing");
    m.add_voc("plunk");
    m.add_voc("drum");
    m.add_voc("poink");
    m.add_voc("gameover");
    m.add_voc("riff1-2");
    m.add_voc("riff2");
    m.add_voc("bounc");
    m.add_voc("dunt!");
    m.add_voc("laugh3");
    m.add_voc("heart");
    m.add_voc("death1");
    m.add_voc("death2");
    m.add_voc("death3");
    m.add_voc("death4");

    //             name           type  pc_note length priority voc_form  adlib_note
    m.define_sound("bounce",      0,    400,    10,    2,       "bounc",  0);
    m.define_sound("explosion",   6,    200,    60,    15,      "boom2",  0);
    m.define_sound("jmp_score",   1,    1500,   20,    11,      nullptr,  180);
    // Effect 1 climbs 40 a frame on the speaker: from 200 to 560 over these 10 frames.
    m.define_sound("floor_score", 1,    200,    10,    11,      nullptr,  110);
    m.define_sound("slowshld",    7,    175,    35,    15,      nullptr,  100);
    m.define_sound("bosshit",     2,    500,    5,     14,      nullptr,  140);
    m.define_sound("alien_die",   2,    500,    5,     14,      "poink",  140);
    m.define_sound("unfreez",     8,    75,     35,    15,      nullptr,  150);
    m.define_sound("ball_split",  2,    200,    4,     5,       "drum",   0);
    // On the card an adlib_note of 0 is raised to 40, the lowest value card_clamp lets through.
    m.define_sound("jump",        1,    200,    8,     5,       nullptr,  0);
    m.define_sound("fire",        4,    1000,   5,     5,       nullptr,  0);
    m.define_sound("snot_fire",   4,    500,    7,     5,       nullptr,  0);
    m.define_sound("no_bonus",    2,    1000,   30,    2,       "boing",  0);
    m.define_sound("bonus",       1,    1000,   10,    2,       "dunt!",  0);
    m.define_sound("sweep_down",  2,    2000,   60,    15,      nullptr,  210);
    m.define_sound("hichirp",     8,    75,     7,     15,      nullptr,  200);
}
