// Feeds arbitrary bytes to the demo scripts as the file "scripts.mbx" and
// plays every round's script to its end.
//
// Playback may only press keys of the key table: an entry whose key is not
// 0 to 127 plays as a pause, and the sanitizers see any write outside the
// table. A script ends after its 75 entries.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/key.h"
#include "persist/script.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    scripts_from_bytes(data, static_cast<int>(size > 100000 ? 100000 : size));
    for (uint8_t round = 0; round < kScriptRounds; ++round) {
        play_script();
        long frames = 0;
        while (script_playing != 0) {
            // Long holds are cut short below, so each entry takes a few frames.
            check(frames <= kScriptEntries * 5, "a script that never ends");
            check(script_index >= 0 && script_index < kScriptEntries, "entry outside the script");
            script_doit(round);
            ++frames;
            if (script_playing != 0 && script_cycle_count > 2) {
                script_cycle_count = demo_scripts[round][script_index].cycles;
            }
        }
        stop_script();
        for (uint8_t k : gr_keys) check(k == 0, "a key left down");
    }
    return 0;
}
