// Feeds arbitrary bytes to showpic as a whole PCX element.
//
// The first byte picks the page (0 to 3); the element is the whole input,
// cut at 64K as an element's length is 16 bits. The input sits in a buffer
// of exactly that size, so the sanitizers see any byte read past it, and
// the colour table of the display must come through untouched.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/pic.h"
#include "engine/vga.h"
#include "modex/modex.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t n = size < 65535 ? size : 65535;
    std::unique_ptr<uint8_t[]> element(new uint8_t[n > 0 ? n : 1]);
    if (n > 0) std::memcpy(element.get(), data, n);
    const auto page = static_cast<int16_t>(n > 0 ? data[0] & 3 : 0);

    static uint8_t dac_before[768];
    static uint8_t palette_before[768];
    for (int i = 0; i < 768; ++i) vga.dac[i] = palette[i] = static_cast<uint8_t>(i * 7);
    std::memcpy(dac_before, vga.dac, sizeof dac_before);
    std::memcpy(palette_before, palette, sizeof palette_before);

    showpic(page, element.get(), static_cast<uint16_t>(n));

    check(std::memcmp(vga.dac, dac_before, sizeof dac_before) == 0, "touched the colour table");
    if (n < 128 + 768) {
        check(std::memcmp(palette, palette_before, sizeof palette) == 0, "short element changed palette");
    } else {
        for (size_t i = 0; i < 768; ++i) {
            check(palette[i] == element[n - 768 + i] >> 2, "palette is not the last 768 bytes >> 2");
        }
    }
    return 0;
}
