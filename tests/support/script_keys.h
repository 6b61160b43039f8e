// A round's demo script (assets/scripts) as input-script key events, for
// playing a round well in the real binary.
#pragma once

#include <string>

// Round `round` (1 to 4) from the room's first frame on; a script that
// doesn't parse fails the test.
std::string round_script_keys(int round, long first_frame);
