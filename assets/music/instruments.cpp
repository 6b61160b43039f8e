// The instrument table. Families follow the usual order of a General MIDI
// bank, so a song or a tool that asks for "a brass" by number lands near one;
// slot 1 is the game's effect lead instead of a second piano.
//
// Rough guide to the numbers: the carrier's level is the loudness, the
// modulator's level the brightness (lower is brighter); decay rate 8 dies in
// about a third of a second, 10 in a twelfth; feedback 7 on a high multiple
// is our noise for the drums.
#include "instruments.h"

#include <cstring>
#include <string_view>

namespace music {
namespace {

// Builds one operator from plain ints, so that a table row can be a line of numbers. The arguments
// stand in the order of the fm_operator fields and are matched by position alone: two swapped
// numbers still compile, and pass the later checks if both are in range. The column heading above
// the rows is the guide when editing. Being constexpr, it lets the compiler build and check the
// whole table.
constexpr fm_operator op(int am, int vib, int eg, int ksr, int mult, int ksl, int level, int attack,
                         int decay, int sustain, int release, int wave) {
    // The casts are needed because a braced initialiser refuses to narrow an int parameter to
    // uint8_t. A negative argument becomes a large value, -1 turning into 255, which op_ok then
    // rejects.
    return {static_cast<uint8_t>(am),      static_cast<uint8_t>(vib),    static_cast<uint8_t>(eg),
            static_cast<uint8_t>(ksr),     static_cast<uint8_t>(mult),   static_cast<uint8_t>(ksl),
            static_cast<uint8_t>(level),   static_cast<uint8_t>(attack), static_cast<uint8_t>(decay),
            static_cast<uint8_t>(sustain), static_cast<uint8_t>(release), static_cast<uint8_t>(wave)};
}

// clang-format off
constexpr std::array<fm_instrument, kBankSize> kTable{{
//            modulator: AM VB EG KR MU KL LVL AR DR SL RR WV   carrier: AM VB EG KR MU KL LVL AR DR SL RR WV  FB ADD
// Pianos (slot 1: the effect lead)
{"PIANO1",   op(0, 0, 0, 1, 1, 1, 34, 15, 4, 5, 5, 0), op(0, 0, 0, 1, 1, 0,  0, 15, 3, 6, 5, 0), 4, 0},  // warm grand
{"FXLEAD",   op(0, 0, 1, 0, 2, 1, 25, 15, 0, 0, 6, 0), op(0, 0, 1, 0, 1, 0,  0, 15, 0, 0, 6, 0), 0, 0},  // the effect channel: clean square, odd harmonics from the 2:1 pair
{"PIANO2",   op(0, 0, 0, 1, 1, 1, 28, 15, 5, 5, 5, 0), op(0, 0, 0, 1, 1, 0,  0, 15, 3, 6, 5, 0), 5, 0},  // bright piano
{"EPIANO1",  op(0, 0, 0, 1, 1, 2, 40, 15, 5,15, 5, 0), op(0, 0, 0, 1, 1, 0,  0, 15, 2, 7, 6, 0), 1, 0},  // soft electric piano
{"EPIANO2",  op(0, 0, 0, 1,14, 1, 44, 15, 7,15, 6, 0), op(0, 0, 0, 1, 1, 0,  0, 15, 2, 7, 6, 0), 0, 0},  // tine piano, bell on the attack
{"HARPSI",   op(0, 0, 0, 1, 1, 1, 22, 15, 3, 8, 4, 0), op(0, 0, 0, 1, 2, 0,  0, 15, 4, 8, 5, 1), 6, 0},  // harpsichord
{"CLAV",     op(0, 0, 0, 1, 3, 1, 26, 15, 6,10, 6, 0), op(0, 0, 0, 1, 1, 0,  0, 15, 5, 8, 7, 0), 5, 0},  // funky clavinet
{"HONKYPNO", op(0, 1, 0, 1, 1, 1, 32, 15, 4, 5, 5, 0), op(0, 1, 0, 1, 2, 0,  2, 15, 3, 6, 5, 0), 3, 0},  // saloon piano, wobbly
// Tuned percussion
{"CELESTA",  op(0, 0, 0, 1, 4, 1, 36, 15, 5,15, 5, 0), op(0, 0, 0, 1, 1, 0,  0, 15, 3, 7, 5, 0), 0, 0},
{"GLOCK",    op(0, 0, 0, 1, 7, 1, 40, 15, 5,15, 4, 0), op(0, 0, 0, 1, 4, 0,  2, 15, 3, 7, 5, 0), 0, 0},  // two octaves up
{"MUSICBOX", op(0, 0, 0, 1, 5, 2, 38, 15, 4,15, 5, 0), op(0, 0, 0, 1, 2, 0,  0, 15, 4, 8, 6, 0), 0, 0},
{"VIBES",    op(1, 0, 0, 1, 4, 1, 40, 15, 3,15, 4, 0), op(1, 0, 0, 1, 1, 0,  0, 15, 2, 5, 5, 0), 0, 0},  // tremolo on both
{"MARIMBA",  op(0, 0, 0, 1, 4, 1, 30, 15, 8,15, 7, 0), op(0, 0, 0, 1, 1, 0,  0, 15, 6,15, 7, 0), 0, 0},
{"XYLO",     op(0, 0, 0, 1, 6, 1, 32, 15, 9,15, 8, 0), op(0, 0, 0, 1, 3, 0,  0, 15, 7,15, 8, 0), 1, 0},
{"TUBEBELL", op(0, 0, 0, 0, 7, 1, 34, 15, 2,10, 3, 0), op(0, 0, 0, 0, 2, 0,  0, 15, 1, 6, 3, 0), 2, 0},  // 7:2, a clangy partial
{"DULCIMER", op(0, 0, 0, 1, 2, 1, 30, 15, 4,10, 5, 0), op(0, 0, 0, 1, 1, 0,  0, 15, 3, 8, 5, 1), 4, 0},
// Organs: mostly the two operators side by side, like drawbars
{"ORGAN1",   op(0, 0, 1, 0, 1, 0,  6, 15, 0, 0, 7, 0), op(0, 0, 1, 0, 2, 0,  4, 15, 0, 0, 7, 0), 2, 1},  // 8' and 4'
{"ORGAN2",   op(0, 0, 0, 0, 3, 0,  8, 15, 5, 6, 6, 0), op(0, 0, 1, 0, 1, 0,  2, 15, 0, 0, 7, 0), 0, 1},  // a percussive third harmonic
{"ORGAN3",   op(0, 1, 1, 0, 1, 0,  4, 15, 0, 0, 6, 0), op(0, 1, 1, 0, 4, 0,  6, 15, 0, 0, 6, 1), 5, 1},  // rock organ, gritty
{"CHURCH",   op(0, 0, 1, 0, 0, 0,  6, 13, 0, 0, 5, 0), op(0, 0, 1, 0, 1, 0,  2, 13, 0, 0, 5, 0), 0, 1},  // 16' and 8'
{"REEDORG",  op(0, 0, 1, 0, 1, 1, 24, 14, 0, 0, 6, 0), op(0, 0, 1, 0, 1, 0,  2, 14, 0, 0, 6, 0), 6, 0},
{"ACCORD",   op(0, 1, 1, 0, 2, 1, 22, 13, 0, 0, 6, 0), op(0, 1, 1, 0, 1, 0,  2, 13, 0, 0, 6, 0), 6, 0},
{"HARMNICA", op(0, 1, 1, 0, 1, 1, 26,  9, 0, 0, 5, 0), op(0, 1, 1, 0, 1, 0,  2, 11, 0, 0, 6, 0), 5, 0},
{"TANGOACC", op(0, 1, 1, 0, 3, 1, 28, 14, 0, 0, 6, 0), op(0, 1, 1, 0, 1, 0,  2, 14, 0, 0, 6, 0), 4, 0},
// Guitars
{"NYLONGT",  op(0, 0, 0, 1, 1, 1, 36, 15, 5,15, 5, 0), op(0, 0, 0, 1, 1, 0,  0, 15, 2, 7, 5, 0), 3, 0},
{"STEELGT",  op(0, 0, 0, 1, 3, 1, 34, 15, 5,15, 5, 0), op(0, 0, 0, 1, 1, 0,  0, 15, 3, 7, 5, 0), 4, 0},
{"JAZZGT",   op(0, 0, 0, 1, 1, 2, 40, 15, 3,10, 5, 0), op(0, 0, 0, 1, 1, 0,  0, 15, 2, 6, 5, 0), 2, 0},
{"CLEANGT",  op(0, 0, 0, 1, 2, 1, 32, 15, 4,12, 5, 0), op(0, 0, 0, 1, 1, 0,  0, 15, 2, 6, 5, 1), 3, 0},
{"MUTEGT",   op(0, 0, 0, 1, 1, 1, 28, 15, 8,15, 8, 0), op(0, 0, 0, 1, 1, 0,  0, 15, 7,15, 8, 0), 5, 0},  // palm-muted chug
{"OVERDRV",  op(0, 0, 1, 0, 1, 1, 16, 15, 1, 4, 5, 0), op(0, 0, 1, 0, 1, 0,  0, 15, 1, 3, 6, 0), 6, 0},
{"DISTGT",   op(0, 0, 1, 0, 1, 0, 12, 15, 2, 3, 5, 1), op(0, 0, 1, 0, 1, 0,  0, 15, 1, 2, 6, 0), 7, 0},
{"HARMNCS",  op(0, 0, 0, 1, 2, 1, 40, 15, 3,15, 4, 0), op(0, 0, 0, 1, 4, 0,  2, 15, 2, 6, 4, 0), 0, 0},  // guitar harmonics
// Basses
{"ACBASS",   op(0, 0, 0, 1, 1, 1, 32, 15, 4,10, 6, 0), op(0, 0, 0, 1, 1, 0,  0, 15, 3, 6, 6, 0), 3, 0},
{"FINGBASS", op(0, 0, 0, 1, 1, 1, 26, 15, 3, 6, 6, 0), op(0, 0, 0, 1, 1, 0,  0, 15, 2, 4, 6, 0), 4, 0},
{"PICKBASS", op(0, 0, 0, 1, 2, 1, 30, 15, 5, 8, 6, 0), op(0, 0, 0, 1, 1, 0,  0, 15, 3, 5, 6, 0), 5, 0},
{"FRETLESS", op(0, 0, 1, 0, 1, 1, 30, 12, 2, 4, 5, 0), op(0, 0, 1, 0, 1, 0,  0, 13, 1, 2, 5, 0), 2, 0},
{"SLAPBAS1", op(0, 0, 0, 1, 4, 1, 28, 15, 6,10, 6, 0), op(0, 0, 0, 1, 1, 0,  0, 15, 3, 6, 6, 0), 4, 0},
{"SLAPBAS2", op(0, 0, 0, 1, 5, 1, 26, 15, 6,10, 6, 0), op(0, 0, 0, 1, 1, 0,  0, 15, 4, 6, 7, 1), 5, 0},
{"SYNBASS1", op(0, 0, 1, 0, 1, 0, 22, 15, 3, 3, 7, 0), op(0, 0, 1, 0, 1, 0,  0, 15, 2, 2, 7, 0), 6, 0},  // saw-like, the songs' bass
{"SYNBASS2", op(0, 0, 1, 0, 2, 0, 24, 15, 4, 5, 7, 0), op(0, 0, 1, 0, 1, 0,  0, 15, 2, 2, 7, 0), 3, 0},  // square-like
// Strings, bowed and plucked
{"VIOLIN",   op(0, 1, 1, 0, 1, 1, 26,  7, 1, 2, 5, 0), op(0, 1, 1, 0, 1, 0,  2,  8, 0, 1, 6, 0), 6, 0},
{"VIOLA",    op(0, 1, 1, 0, 1, 1, 28,  6, 1, 2, 5, 0), op(0, 1, 1, 0, 1, 0,  2,  7, 0, 1, 6, 0), 5, 0},
{"CELLO",    op(0, 1, 1, 0, 1, 1, 24,  6, 1, 2, 5, 0), op(0, 1, 1, 0, 1, 0,  2,  6, 0, 1, 6, 0), 6, 0},
{"CONTRAB",  op(0, 1, 1, 0, 1, 1, 22,  6, 1, 2, 5, 0), op(0, 1, 1, 0, 1, 0,  2,  6, 1, 1, 6, 0), 5, 0},
{"TREMSTR",  op(1, 1, 1, 0, 1, 1, 26,  8, 1, 2, 5, 0), op(1, 1, 1, 0, 1, 0,  2,  8, 0, 1, 6, 0), 6, 0},
{"PIZZ",     op(0, 0, 0, 1, 1, 1, 30, 15, 6,15, 6, 0), op(0, 0, 0, 1, 1, 0,  0, 15, 6,12, 6, 0), 4, 0},
{"HARP",     op(0, 0, 0, 1, 2, 2, 36, 15, 3,15, 5, 0), op(0, 0, 0, 1, 1, 0,  0, 15, 3, 8, 5, 0), 1, 0},
{"TIMPANI",  op(0, 0, 0, 0, 0, 0, 28, 15, 4,15, 6, 0), op(0, 0, 0, 0, 1, 0,  0, 15, 4, 8, 5, 0), 3, 0},
// Ensembles
{"STRINGS1", op(0, 1, 1, 0, 1, 1, 28,  6, 1, 1, 5, 0), op(0, 1, 1, 0, 1, 0,  3,  6, 0, 0, 6, 0), 6, 0},
{"STRINGS2", op(0, 1, 1, 0, 1, 1, 30,  4, 1, 1, 5, 0), op(0, 1, 1, 0, 1, 0,  3,  4, 0, 0, 5, 0), 5, 0},  // slow bows
{"SYNSTR1",  op(0, 1, 1, 0, 1, 0, 22,  8, 2, 3, 6, 1), op(0, 1, 1, 0, 1, 0,  2,  9, 0, 1, 6, 0), 6, 0},
{"SYNSTR2",  op(0, 1, 1, 0, 2, 0, 26,  6, 2, 3, 6, 0), op(0, 1, 1, 0, 1, 0,  3,  7, 0, 1, 6, 0), 5, 0},
{"CHOIR",    op(0, 1, 1, 0, 2, 1, 16,  6, 1, 2, 5, 0), op(0, 1, 1, 0, 1, 0,  4,  6, 0, 1, 6, 0), 2, 1},  // aah
{"VOICEOO",  op(0, 1, 1, 0, 1, 1, 14,  7, 1, 2, 5, 0), op(0, 1, 1, 0, 1, 0,  4,  7, 0, 1, 6, 0), 0, 1},  // ooh
{"SYNVOX",   op(0, 1, 1, 0, 3, 1, 18,  8, 1, 2, 5, 0), op(0, 1, 1, 0, 1, 0,  4,  8, 0, 1, 6, 0), 3, 1},
{"ORCHHIT",  op(0, 0, 0, 0, 1, 0, 18, 15, 4, 8, 5, 0), op(0, 0, 0, 0, 1, 0,  0, 15, 4, 6, 5, 0), 7, 0},
// Brass: the modulator swells in after the carrier, the brassy "blat"
{"TRUMPET",  op(0, 1, 1, 0, 1, 1, 22,  9, 2, 3, 5, 0), op(0, 1, 1, 0, 1, 0,  2, 11, 1, 1, 6, 0), 5, 0},
{"TROMBONE", op(0, 1, 1, 0, 1, 1, 24,  8, 2, 3, 5, 0), op(0, 1, 1, 0, 1, 0,  2,  9, 1, 1, 6, 0), 6, 0},
{"TUBA",     op(0, 1, 1, 0, 1, 1, 26,  7, 2, 4, 5, 0), op(0, 1, 1, 0, 1, 0,  2,  8, 1, 2, 6, 0), 4, 0},
{"MUTETRP",  op(0, 1, 1, 0, 2, 1, 26, 10, 2, 4, 5, 0), op(0, 1, 1, 0, 1, 0,  4, 11, 1, 1, 6, 0), 4, 0},
{"FRHORN",   op(0, 1, 1, 0, 1, 1, 30,  7, 1, 2, 5, 0), op(0, 1, 1, 0, 1, 0,  2,  7, 1, 1, 5, 0), 3, 0},
{"BRASS1",   op(0, 1, 1, 0, 1, 1, 20, 10, 2, 2, 5, 0), op(0, 1, 1, 0, 1, 0,  0, 10, 1, 1, 6, 0), 6, 0},  // section
{"SYNBRAS1", op(0, 0, 1, 0, 1, 0, 18, 11, 3, 3, 6, 0), op(0, 0, 1, 0, 1, 0,  0, 14, 1, 1, 6, 0), 6, 0},
{"SYNBRAS2", op(0, 0, 1, 0, 2, 0, 20, 10, 3, 4, 6, 0), op(0, 0, 1, 0, 1, 0,  0, 13, 1, 1, 6, 0), 5, 0},
// Reeds
{"SOPSAX",   op(0, 1, 1, 0, 1, 1, 24, 11, 1, 2, 5, 0), op(0, 1, 1, 0, 2, 0,  4, 12, 0, 1, 6, 0), 4, 0},
{"ALTOSAX",  op(0, 1, 1, 0, 1, 1, 22, 11, 1, 2, 5, 0), op(0, 1, 1, 0, 1, 0,  2, 12, 0, 1, 6, 0), 5, 0},
{"TENSAX",   op(0, 1, 1, 0, 1, 1, 20, 10, 1, 2, 5, 0), op(0, 1, 1, 0, 1, 0,  2, 11, 0, 1, 6, 0), 6, 0},
{"BARISAX",  op(0, 1, 1, 0, 1, 1, 18,  9, 1, 3, 5, 0), op(0, 1, 1, 0, 1, 0,  2, 10, 0, 1, 6, 0), 6, 0},
{"OBOE",     op(0, 1, 1, 0, 3, 1, 28, 12, 1, 1, 5, 0), op(0, 1, 1, 0, 1, 0,  2, 12, 0, 1, 6, 0), 3, 0},  // 3:1, nasal
{"ENGHORN",  op(0, 1, 1, 0, 3, 1, 30, 11, 1, 1, 5, 0), op(0, 1, 1, 0, 1, 0,  3, 11, 0, 1, 6, 0), 2, 0},
{"BASSOON",  op(0, 1, 1, 0, 1, 1, 26, 11, 1, 1, 5, 0), op(0, 1, 1, 0, 1, 0,  3, 11, 0, 1, 6, 1), 3, 0},
{"CLARINET", op(0, 1, 1, 0, 2, 1, 24, 12, 1, 1, 5, 0), op(0, 1, 1, 0, 1, 0,  2, 12, 0, 1, 6, 0), 2, 0},  // 2:1, hollow
// Pipes: nearly pure, a breath of feedback noise
{"PICCOLO",  op(0, 1, 1, 0, 2, 1, 44, 12, 1, 1, 5, 0), op(0, 1, 1, 0, 2, 0,  4, 13, 0, 1, 6, 0), 7, 0},
{"FLUTE",    op(0, 1, 1, 0, 1, 1, 40, 10, 1, 1, 5, 0), op(0, 1, 1, 0, 1, 0,  3, 11, 0, 1, 6, 0), 7, 0},
{"RECORDER", op(0, 0, 1, 0, 1, 1, 42, 12, 1, 1, 5, 0), op(0, 0, 1, 0, 1, 0,  3, 12, 0, 1, 6, 0), 5, 0},
{"PANFLUTE", op(0, 1, 1, 0, 3, 1, 40,  9, 2, 2, 5, 0), op(0, 1, 1, 0, 1, 0,  4, 10, 0, 1, 6, 0), 7, 0},
{"BOTTLE",   op(0, 0, 1, 0, 2, 1, 46,  8, 1, 1, 5, 0), op(0, 1, 1, 0, 1, 0,  4,  9, 0, 1, 6, 0), 6, 0},
{"SHAKU",    op(0, 1, 1, 0, 1, 1, 34,  7, 2, 3, 5, 0), op(0, 1, 1, 0, 1, 0,  4,  8, 0, 1, 6, 0), 7, 0},
{"WHISTLE",  op(0, 1, 1, 0, 4, 1, 50, 13, 1, 1, 5, 0), op(0, 1, 1, 0, 2, 0,  4, 13, 0, 1, 6, 0), 0, 0},
{"OCARINA",  op(0, 1, 1, 0, 1, 1, 48, 12, 1, 1, 5, 0), op(0, 1, 1, 0, 1, 0,  2, 12, 0, 1, 6, 0), 0, 0},
// Synth leads
{"SQUARE",   op(0, 0, 1, 0, 2, 0, 20, 15, 1, 2, 5, 0), op(0, 0, 1, 0, 1, 0,  0, 15, 0, 1, 6, 0), 1, 0},
{"SAWLEAD",  op(0, 0, 1, 0, 1, 0, 18, 15, 1, 2, 5, 0), op(0, 0, 1, 0, 1, 0,  0, 15, 0, 1, 6, 0), 6, 0},
{"CALLIOPE", op(0, 1, 1, 0, 2, 1, 34, 13, 1, 1, 5, 0), op(0, 1, 1, 0, 1, 0,  2, 13, 0, 1, 6, 0), 6, 0},
{"CHIFF",    op(0, 0, 1, 0, 4, 1, 24, 15, 6, 8, 5, 0), op(0, 0, 1, 0, 1, 0,  2, 14, 1, 1, 6, 0), 3, 0},  // a spit on the attack
{"CHARANG",  op(0, 0, 1, 0, 1, 0, 14, 15, 2, 3, 6, 1), op(0, 0, 1, 0, 1, 0,  0, 15, 1, 2, 6, 0), 7, 0},
{"SOLOVOX",  op(0, 1, 1, 0, 1, 1, 32, 11, 1, 1, 5, 0), op(0, 1, 1, 0, 1, 0,  2, 11, 0, 1, 6, 2), 2, 0},
{"FIFTHS",   op(0, 0, 1, 0, 3, 0, 10, 15, 1, 1, 6, 0), op(0, 0, 1, 0, 2, 0,  4, 15, 1, 1, 6, 0), 3, 1},  // octave and twelfth together
{"BASSLEAD", op(0, 0, 1, 0, 1, 0, 16, 15, 2, 3, 6, 0), op(0, 0, 1, 0, 1, 0,  0, 15, 1, 1, 6, 1), 5, 0},
// Pads: slow in, slow out
{"NEWAGE",   op(0, 1, 1, 0, 4, 1, 36, 12, 2, 4, 4, 0), op(0, 1, 1, 0, 1, 0,  4,  6, 1, 1, 4, 0), 2, 0},
{"WARMPAD",  op(0, 1, 1, 0, 1, 1, 32,  5, 1, 1, 4, 0), op(0, 1, 1, 0, 1, 0,  4,  4, 0, 0, 4, 0), 3, 0},
{"POLYSYN",  op(0, 0, 1, 0, 1, 0, 24, 12, 2, 3, 5, 1), op(0, 0, 1, 0, 1, 0,  4, 12, 1, 1, 5, 0), 6, 0},
{"CHOIRPAD", op(0, 1, 1, 0, 2, 1, 20,  4, 1, 2, 4, 0), op(0, 1, 1, 0, 1, 0,  6,  4, 0, 1, 4, 0), 1, 1},
{"BOWED",    op(0, 1, 1, 0, 1, 1, 30,  4, 2, 3, 4, 0), op(0, 1, 1, 0, 2, 0,  4,  5, 0, 1, 4, 0), 5, 0},
{"METALPAD", op(1, 1, 1, 0, 5, 1, 36,  6, 2, 3, 4, 0), op(0, 1, 1, 0, 1, 0,  4,  5, 0, 1, 4, 0), 4, 0},
{"HALO",     op(1, 1, 1, 0, 2, 1, 28,  5, 1, 1, 4, 0), op(1, 1, 1, 0, 1, 0,  4,  5, 0, 1, 4, 0), 0, 1},
{"SWEEP",    op(0, 1, 1, 0, 1, 1, 40,  3, 1, 1, 4, 0), op(0, 1, 1, 0, 1, 0,  4,  9, 0, 1, 4, 0), 6, 0},  // brightens as it holds
// Synth effects
{"RAIN",     op(0, 0, 0, 0,15, 0, 20, 15, 6,15, 5, 0), op(0, 0, 0, 0, 1, 0,  4, 15, 4,15, 5, 0), 7, 0},
{"SOUNDTRK", op(0, 1, 1, 0, 1, 1, 30,  6, 2, 2, 4, 0), op(0, 1, 1, 0, 3, 0,  4,  6, 1, 1, 4, 0), 4, 0},
{"CRYSTAL",  op(0, 0, 0, 0,11, 1, 38, 15, 3,15, 3, 0), op(0, 0, 0, 0, 2, 0,  2, 15, 2, 8, 3, 0), 0, 0},
{"ATMOS",    op(1, 1, 1, 0, 2, 1, 34,  7, 2, 3, 4, 0), op(0, 1, 1, 0, 2, 0,  4,  7, 1, 2, 4, 2), 3, 0},
{"BRIGHTFX", op(0, 0, 0, 0, 6, 1, 30, 15, 3,10, 4, 0), op(0, 0, 1, 0, 2, 0,  4, 14, 1, 1, 4, 0), 2, 0},
{"GOBLIN",   op(1, 1, 1, 0, 1, 1, 20,  3, 1, 2, 4, 1), op(1, 1, 1, 0, 1, 0,  4,  5, 1, 1, 4, 0), 5, 0},
{"ECHOES",   op(0, 1, 0, 0, 3, 1, 34, 10, 2, 6, 3, 0), op(0, 1, 0, 0, 1, 0,  4, 10, 1, 4, 3, 0), 3, 0},
{"SCIFI",    op(1, 1, 1, 0, 7, 1, 28, 10, 2, 3, 5, 3), op(1, 1, 1, 0, 1, 0,  4, 10, 1, 1, 5, 0), 4, 0},
// Plucked and blown from around the world
{"SITAR",    op(0, 0, 0, 1, 1, 0, 16, 15, 2, 6, 5, 2), op(0, 0, 0, 1, 1, 0,  0, 15, 2, 5, 5, 0), 6, 0},  // buzzing
{"BANJO",    op(0, 0, 0, 1, 2, 1, 28, 15, 7,15, 6, 0), op(0, 0, 0, 1, 1, 0,  0, 15, 4, 8, 6, 1), 4, 0},
{"SHAMISEN", op(0, 0, 0, 1, 3, 1, 24, 15, 7,15, 6, 2), op(0, 0, 0, 1, 1, 0,  0, 15, 4, 8, 6, 0), 5, 0},
{"KOTO",     op(0, 0, 0, 1, 1, 1, 34, 15, 4,15, 5, 0), op(0, 0, 0, 1, 2, 0,  0, 15, 3, 8, 5, 0), 3, 0},
{"KALIMBA",  op(0, 0, 0, 1, 6, 1, 40, 15, 6,15, 6, 0), op(0, 0, 0, 1, 1, 0,  0, 15, 4,10, 6, 0), 0, 0},
{"BAGPIPE",  op(0, 0, 1, 0, 3, 0, 20, 15, 0, 0, 6, 0), op(0, 0, 1, 0, 1, 0,  4, 15, 0, 0, 6, 0), 6, 0},
{"FIDDLE",   op(0, 1, 1, 0, 1, 1, 22,  9, 1, 2, 5, 0), op(0, 1, 1, 0, 1, 0,  2, 10, 0, 1, 6, 2), 6, 0},
{"SHANAI",   op(0, 1, 1, 0, 4, 1, 26, 13, 1, 2, 5, 0), op(0, 1, 1, 0, 1, 0,  2, 13, 0, 1, 6, 0), 5, 0},
// Drums, made with melodic voices; the note picks the pitch of the hit
{"KICK",     op(0, 0, 0, 0, 1, 0, 24, 15,11,15,10, 0), op(0, 0, 0, 0, 1, 0,  0, 15, 8,15, 8, 0), 5, 0},  // play near C2
{"SNARE",    op(0, 0, 0, 0,14, 0,  4, 15, 7,15, 7, 0), op(0, 0, 0, 0, 2, 0,  0, 15, 6,15, 6, 0), 7, 0},  // play near E4
{"HIHAT",    op(0, 0, 0, 0,15, 0,  0, 15, 9,15, 9, 0), op(0, 0, 0, 0,15, 0,  4, 15, 9,15, 9, 0), 7, 0},  // play near C4
{"OPENHAT",  op(0, 0, 0, 0,15, 0,  0, 15, 6,15, 6, 0), op(0, 0, 0, 0,14, 0,  4, 15, 6,15, 6, 0), 7, 0},
{"TOM",      op(0, 0, 0, 0, 1, 0, 30, 15, 8,15, 8, 0), op(0, 0, 0, 0, 1, 0,  0, 15, 7,15, 7, 0), 3, 0},
{"CLAP",     op(0, 0, 0, 0,10, 0,  4, 15, 8,15, 8, 0), op(0, 0, 0, 0, 3, 0,  2, 14, 8,15, 8, 0), 7, 0},
{"CRASH",    op(0, 0, 0, 0,15, 0,  0, 15, 4,15, 5, 0), op(0, 0, 0, 0,13, 0,  4, 15, 5,15, 5, 0), 7, 0},
{"WOODBLK",  op(0, 0, 0, 0, 3, 0, 34, 15,10,15,10, 0), op(0, 0, 0, 0, 5, 0,  0, 15,10,15,10, 0), 0, 0},
// Sound effects
{"FRETNOIS", op(0, 0, 0, 0, 5, 0, 18, 15, 7,15, 7, 0), op(0, 0, 0, 0, 1, 0,  8, 12, 6,15, 6, 0), 6, 0},
{"BREATH",   op(0, 0, 1, 0,15, 0,  4,  6, 2, 3, 5, 0), op(0, 1, 1, 0, 1, 0, 10,  5, 1, 1, 5, 0), 7, 0},
{"SEASHORE", op(1, 0, 1, 0,15, 0,  2,  3, 1, 2, 3, 0), op(1, 0, 1, 0, 2, 0,  8,  3, 2, 3, 3, 0), 7, 0},
{"BIRD",     op(0, 1, 1, 0, 4, 1, 44, 14, 3, 4, 6, 0), op(0, 1, 1, 0, 4, 0,  4, 14, 1, 2, 6, 0), 0, 0},
{"PHONE",    op(1, 0, 1, 0, 3, 0, 28, 15, 0, 0, 7, 0), op(1, 0, 1, 0, 2, 0,  4, 15, 0, 0, 7, 0), 2, 0},
{"HELICOP",  op(1, 1, 1, 0, 0, 0, 10, 10, 1, 1, 4, 3), op(1, 1, 1, 0, 0, 0,  2, 10, 1, 1, 4, 0), 7, 0},
{"APPLAUSE", op(1, 0, 0, 0,15, 0,  0, 12, 5,10, 4, 0), op(1, 0, 0, 0, 9, 0,  4, 12, 5,10, 4, 0), 7, 0},
{"LASER",    op(0, 0, 0, 0, 8, 0, 10, 15, 4,15, 6, 3), op(0, 0, 0, 0, 1, 0,  0, 15, 3,15, 6, 1), 4, 0},
}};
// clang-format on

constexpr bool op_ok(const fm_operator& o) {
    // The limits are the widths of the packed fields: one bit for a flag, two for ksl and wave,
    // six for the level, four for the rest. instrument_bytes shifts and joins the fields without
    // masking them, so a value past its limit would spill into its neighbour: level 64 with ksl 0
    // would be written as 0x40, which reads back as ksl 1 at level 0. The fields are unsigned, so
    // apart from the attack they need no lower bound.
    return o.am <= 1 && o.vib <= 1 && o.eg <= 1 && o.ksr <= 1 && o.mult <= 15 && o.ksl <= 3 &&
           o.level <= 63 && o.attack <= 15 && o.decay <= 15 && o.sustain <= 15 && o.release <= 15 &&
           o.wave <= 3 && o.attack > 0;  // attack 0 never sounds
}

// Compares all twelve fields one by one, because fm_operator defines no operator==. A field added
// to the struct has to be added here as well; otherwise two rows that differ in that field alone
// would count as the same sound and stop the build.
constexpr bool same_ops(const fm_operator& a, const fm_operator& b) {
    return a.am == b.am && a.vib == b.vib && a.eg == b.eg && a.ksr == b.ksr && a.mult == b.mult &&
           a.ksl == b.ksl && a.level == b.level && a.attack == b.attack && a.decay == b.decay &&
           a.sustain == b.sustain && a.release == b.release && a.wave == b.wave;
}

// Accepts 1 to 8 capitals and digits. The length is what bank_image can store with a NUL in a
// 9-byte field. Having no spaces also matters to the songs, since the compiler there takes the
// instrument as a single word of the voice line.
constexpr bool name_ok(const char* n) {
    // The null test has to come first, as n[0] would read through the pointer. Null does occur: if
    // the table has fewer than kBankSize rows, the rest of the array is zero-filled, so a
    // forgotten row arrives here with a null name and fails the check.
    if (n == nullptr || n[0] == '\0') return false;
    int len = 0;
    for (; n[len] != '\0'; ++len) {
        const char c = n[len];
        // Lower case is refused along with spaces and punctuation. find_instrument compares
        // exactly, so a single style of spelling spares song writers from guessing the case of a
        // name.
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    // len now counts the characters without the NUL. "HARMNICA" has 8 and just fits; a ninth
    // character would take the byte that bank_image needs for the terminator.
    return len <= 8;
}

// Every slot filled with a sound that can be heard, no name twice and no
// two slots with the same registers (a copied row would waste a slot).
constexpr bool table_ok() {
    // Each row is checked by itself and then against the rows before it, so a pair is compared
    // once: 128 * 127 / 2 = 8128 pairs for a full table, all at compile time.
    for (size_t i = 0; i < kTable.size(); ++i) {
        const fm_instrument& a = kTable[i];
        // The name must be checked before it is compared below, because a string_view can't be
        // made from a null pointer. Row b needs no such check there: j is less than i, so b has
        // passed this line on an earlier round. Feedback and additive are tested here because they
        // belong to the instrument and not to an operator; they share one byte, three bits and one
        // bit wide.
        if (!name_ok(a.name) || !op_ok(a.mod) || !op_ok(a.car) || a.feedback > 7 || a.additive > 1) return false;
        for (size_t j = 0; j < i; ++j) {
            const fm_instrument& b = kTable[j];
            // string_view compares the characters. A plain == on the two pointers would compare
            // addresses and could miss a repeated name.
            if (std::string_view(a.name) == std::string_view(b.name)) return false;
            // The name is left out on purpose, so a row copied under a new name is still caught.
            // One different field is enough to pass: PIANO1 and PIANO2 have the same carrier, but
            // their modulators differ in level (34 and 28) and decay (4 and 5), and their feedback
            // is 4 and 5.
            if (same_ops(a.mod, b.mod) && same_ops(a.car, b.car) && a.feedback == b.feedback &&
                a.additive == b.additive) {
                return false;
            }
        }
    }
    return true;
}
// Evaluated during compilation, so a bad row stops the build, and the functions below can pack
// fields and copy names without checking them again at run time. The message can't say which row
// is at fault; start with the one edited last.
static_assert(table_ok(), "instrument table: a bad field, a bad or repeated name, or a repeated sound");
// Ties the constant to the table. Instrument numbers are row positions, so a row inserted before
// FXLEAD, or swapped with it, would leave the effect channel playing some other instrument; this
// stops the build instead.
static_assert(std::string_view(kTable[kEffectInstrument].name) == "FXLEAD");

// Packs the four flags into the top bits and the multiple into the low four. The modulator of
// TRUMPET has vib, eg and a multiple of 1, which gives 0x40 + 0x20 + 0x01 = 0x61; HELICOP, with
// am, vib, eg and a multiple of 0, gives 0xE0. Shifting promotes the fields to int, hence the cast
// back to a byte.
uint8_t characteristic(const fm_operator& o) {
    return static_cast<uint8_t>(o.am << 7 | o.vib << 6 | o.eg << 5 | o.ksr << 4 | o.mult);
}

}  // namespace

// Hands out a reference to the constant table, which lasts as long as the program, so callers may
// keep it. Whoever needs a changed instrument has to copy the row first, as the CMF writer does to
// make a voice quieter.
const std::array<fm_instrument, kBankSize>& instrument_table() { return kTable; }

// A plain search from the first row. The table check rules out repeated names, so the first match
// is also the only one, and its index is the instrument number.
int find_instrument(const std::string& name) {
    for (size_t i = 0; i < kTable.size(); ++i) {
        // Compares the whole text, case included: "PIANO2" gives 2, while "piano2" and "PIANO"
        // match nothing.
        if (name == kTable[i].name) return static_cast<int>(i);
    }
    // 0 can't stand for "not found", since it is the number of PIANO1. Callers must test for -1
    // before using the result as an index; the song compiler does so when it reads a voice line.
    return -1;
}

// Expects fields within the ranges of op_ok, since nothing is masked here. Table rows meet this by
// the compile-time check, and the CMF writer's softened copies meet it by stopping the level at
// 63. The bank and the songs both go through this function, so a change to the byte order reaches
// both.
std::array<uint8_t, 16> instrument_bytes(const fm_instrument& ins) {
    const fm_operator& m = ins.mod;
    const fm_operator& c = ins.car;
    // TRUMPET comes out, in hex, as 61 61 56 02 92 B1 35 16 00 00 0A and five zeros. The third
    // byte is ksl 1 shifted up by six plus level 22, or 64 + 22 = 86; the fifth is attack 9 and
    // decay 2; the eleventh is feedback 5 doubled, with additive 0 in the lowest bit. ORGAN1, with
    // feedback 2 and additive 1, would have 05 there.
    return {characteristic(m),
            characteristic(c),
            static_cast<uint8_t>(m.ksl << 6 | m.level),
            static_cast<uint8_t>(c.ksl << 6 | c.level),
            static_cast<uint8_t>(m.attack << 4 | m.decay),
            static_cast<uint8_t>(c.attack << 4 | c.decay),
            static_cast<uint8_t>(m.sustain << 4 | m.release),
            static_cast<uint8_t>(c.sustain << 4 | c.release),
            m.wave,
            c.wave,
            static_cast<uint8_t>(ins.feedback << 1 | ins.additive),
            0,
            0,
            0,
            0,
            0};
}

// bank.cpp passes this function to a registrar object at namespace scope, which is constructed
// during static initialisation. The table is constexpr and has its values before that, so the
// function gives the right image however early it is called.
std::string bank_image() {
    // The count of 4 takes the three letters and the 0x1A and leaves out the literal's own NUL,
    // which would shift everything after it by one byte.
    std::string out("IBK\x1a", 4);
    const auto& table = instrument_table();
    // The records come first and the names follow in a loop of their own, because the format keeps
    // them in two separate blocks. Record i starts at byte 4 + 16 * i, so FXLEAD is at byte 20.
    for (const auto& ins : table) {
        const auto bytes = instrument_bytes(ins);
        out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // Names must follow the order of the records, as position is all that links the two. Name i
    // starts at 4 + 128 * 16 + 9 * i, which puts FXLEAD's at byte 2061.
    for (const auto& ins : table) {
        // Cleared anew for each name. The zeros supply the terminator, which strlen doesn't count
        // below, and keep the tail of a longer name from showing behind a shorter one.
        char name[9] = {};
        std::memcpy(name, ins.name, std::strlen(ins.name));  // at most 8, checked by the table
        // Appends by size and not as a C string, so the padding zeros are kept and each name takes
        // its full 9 bytes.
        out.append(name, sizeof name);
    }
    // The size is fixed by the layout: 4 + 2048 + 1152 = 3204 bytes.
    return out;
}

}  // namespace music
