#include <cstring>

#include "platform/platform.h"

namespace platform {

void convert_screen(const uint8_t* pixels, const uint8_t* dac, uint32_t* out) {
    // The DAC's 6-bit components widen as a VGA monitor shows them: the top
    // bits repeat into the bottom, so 63 is full white.
    uint32_t lut[256];
    for (int i = 0; i < 256; ++i) {
        auto widen = [](uint8_t v) -> uint32_t {
            v &= 63;
            return static_cast<uint32_t>(v << 2 | v >> 4);
        };
        lut[i] = 0xFF000000u | widen(dac[i * 3]) << 16 | widen(dac[i * 3 + 1]) << 8 |
                 widen(dac[i * 3 + 2]);
    }
    for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) out[i] = lut[pixels[i]];
}

}  // namespace platform
