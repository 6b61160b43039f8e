// Feeds arbitrary bytes to the FM effect voice as its instrument bank:
// every instrument that reads from it is set on the game's effect channel
// and a note played on it.
//
// An instrument reads only from a whole bank (its magic, 128 instruments
// and their names), and only numbers 0 to 127; any patch bytes at all must
// then sound without a crash.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kit/opl_channel.h"
#include "fuzz_check.h"

namespace {

// "IBK" 0x1A, 128 instruments of 16 bytes, 128 names of 9.
constexpr size_t kWholeBank = 4 + 128 * 16 + 128 * 9;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const bool whole = size >= kWholeBank && std::memcmp(data, "IBK\x1a", 4) == 0;
    opl_channel fm;
    std::vector<int16_t> stereo(2 * 64);
    for (int number = -1; number <= 128; ++number) {
        fm_patch patch{};
        const bool read = ibk_instrument(data, size, number, &patch);
        check(read == (whole && number >= 0 && number < 128), "read outside a whole bank");
        if (!read) continue;
        check(std::memcmp(patch.data(), data + 4 + number * 16, patch.size()) == 0,
              "not the instrument's bytes");
        fm.set_patch(1, patch);
        fm.go_note(1, 24 + number % 80, 127);
        fm.render(stereo.data(), 64);
        fm.stop_note(1, 24 + number % 80);
    }
    return 0;
}
