// The demo scripts and their 2100-byte file image, apart from recording and
// playing them: the data builder packs scripts.mbx with this alone.
#include <cstring>

#include "persist/script.h"

script demo_scripts[kScriptRounds][kScriptEntries] = {};

void scripts_to_bytes(uint8_t* out) {
    int i = 0;
    for (const auto& round : demo_scripts) {
        for (const script& e : round) {
            const auto k = static_cast<uint16_t>(e.key);
            const auto c = static_cast<uint16_t>(e.cycles);
            out[i++] = static_cast<uint8_t>(k & 0xFF);
            out[i++] = static_cast<uint8_t>(k >> 8);
            out[i++] = static_cast<uint8_t>(c & 0xFF);
            out[i++] = static_cast<uint8_t>(c >> 8);
        }
    }
}

void scripts_from_bytes(const uint8_t* in, int length) {
    // Byte by byte, so a short image changes only what it covers.
    uint8_t image[kScriptFileBytes];
    scripts_to_bytes(image);
    if (length > kScriptFileBytes) length = kScriptFileBytes;
    if (length > 0) std::memcpy(image, in, static_cast<size_t>(length));
    int i = 0;
    for (auto& round : demo_scripts) {
        for (script& e : round) {
            e.key = static_cast<int16_t>(image[i] | image[i + 1] << 8);
            e.cycles = static_cast<int16_t>(image[i + 2] | image[i + 3] << 8);
            i += 4;
        }
    }
}
