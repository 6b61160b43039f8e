// "mt32.ibk": the instrument bank the game loads when it finds a card. The
// game's card notes play on FM channel 1, which takes bank instrument 1
// (FXLEAD); the songs carry their own instruments, copied from the same table.
//
// IBK: "IBK" 0x1A, 128 instruments of 16 bytes, 128 names of 9 bytes
// (NUL-terminated, at most 8 characters).
#include <cstring>
#include <string>

#include "art.h"
#include "instruments.h"

namespace {

std::string make_bank() {
    std::string out("IBK\x1a", 4);
    const auto& table = music::instrument_table();
    for (const auto& ins : table) {
        const auto bytes = music::instrument_bytes(ins);
        out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    for (const auto& ins : table) {
        char name[9] = {};
        std::memcpy(name, ins.name, std::strlen(ins.name));  // at most 8, checked by the table
        out.append(name, sizeof name);
    }
    return out;
}

const art_registrar bank("mt32.ibk", make_bank);

}  // namespace
