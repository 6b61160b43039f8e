/*
 * Turns a round's demo script into timed "down" and "up" lines by walking its entries with a
 * running frame number.
 */
#include "support/script_keys.h"

#include <gtest/gtest.h>

#include "persist/script.h"
#include "persist/script_text.h"
#include "support/run_game.h"

std::string round_script_keys(int round, long first_frame) {
    script entries[kScriptEntries];
    std::string error;
    const std::string name = "round" + std::to_string(round) + ".txt";
    const std::string source =
        read_file(std::string(BRAMBLEJACK_SOURCE_DIR) + "/assets/scripts/" + name);
    EXPECT_TRUE(parse_script_text(source, name, entries, &error)) << error;
    std::string keys;
    long frame = first_frame;
    const char* names[128] = {};
    names[57] = "Space";
    names[75] = "Left";
    names[77] = "Right";
    names[56] = "Alt";
    for (const script& e : entries) {
        // Entries that fail this test write no keys but still move the clock on, so pauses keep
        // their length.
        if (e.key > 0 && e.key < 128 && names[e.key] != nullptr && e.cycles > 0) {
            keys += std::to_string(frame) + " down " + names[e.key] + "\n";
            keys += std::to_string(frame + e.cycles) + " up " + names[e.key] + "\n";
        }
        // From frame 10, Space for 5 cycles goes down at 10 and up at 15; the next entry starts at
        // 16.
        frame += e.cycles + 1;
    }
    return keys;
}
