// The colour-table routines: uploads, the cycling rotation and the two
// 64-step fades. Every upload of a fade waits for the retrace first so no
// half-changed table is ever on screen.
#include <cstring>

#include "modex/modex.h"

namespace {

constexpr int kPaletteBytes = 768;
constexpr int kFadeSteps = 64;

// Fade work areas: the step being shown and the fade-in target.
uint8_t TMP_RGB[kPaletteBytes];
uint8_t TARGET_RGB[kPaletteBytes];

void upload_step() {
    WAITVBLANK();
    std::memcpy(vga.dac, TMP_RGB, kPaletteBytes);
}

}  // namespace

void WAITVBLANK() { wait_retrace(); }

void FORCE_PALETTE(const uint8_t* pal) { std::memcpy(vga.dac, pal, kPaletteBytes); }

void SHIFT_PALETTE(int16_t sx3, int16_t ex3, uint8_t* pal) {
    // The byte count is 8 bits wide, so only ranges of 2 to 86 entries
    // rotate as meant; longer ones move just the low byte of the count.
    const int count = static_cast<uint8_t>(ex3 - sx3);
    // Whatever the range, stay inside the 768 bytes.
    if (sx3 < 0 || sx3 + 3 > kPaletteBytes || ex3 - count < 0 || ex3 + 3 > kPaletteBytes) return;

    uint8_t saved[3];
    std::memcpy(saved, pal + ex3, 3);
    for (int i = ex3 - 1; i >= ex3 - count; --i) pal[i + 3] = pal[i];
    std::memcpy(pal + sx3, saved, 3);
}

void PALUP(const uint8_t* target) {
    std::memcpy(TARGET_RGB, target, kPaletteBytes);
    std::memset(TMP_RGB, 0, kPaletteBytes);
    for (int c = kFadeSteps; c >= 1; --c) {
        for (int i = 0; i < kPaletteBytes; ++i) {
            if (TMP_RGB[i] == TARGET_RGB[i]) continue;
            // Byte arithmetic: the difference is taken as a signed byte.
            const auto step = static_cast<int8_t>(TARGET_RGB[i] - c);
            TMP_RGB[i] = step > 0 ? static_cast<uint8_t>(step) : 0;
        }
        upload_step();
    }
}

void PALDOWN(const uint8_t* source) {
    std::memcpy(TMP_RGB, source, kPaletteBytes);
    for (int step = 0; step < kFadeSteps; ++step) {
        for (uint8_t& v : TMP_RGB) {
            if (v != 0) --v;
        }
        upload_step();
    }
}
