// "mt32.ibk": the instrument bank the game loads when it finds a card. The
// game's card notes play on FM channel 1, which takes bank instrument 1
// (FXLEAD); the songs carry their own instruments, copied from the same table.
//
// IBK: "IBK" 0x1A, 128 instruments of 16 bytes, 128 names of 9 bytes
// (NUL-terminated, at most 8 characters).
#include "art.h"
#include "instruments.h"

namespace {

const art_registrar bank("mt32.ibk", music::bank_image);

}  // namespace
