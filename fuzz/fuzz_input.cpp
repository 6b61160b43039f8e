// Feeds arbitrary text to the input-script parser (--input FILE).
//
// A script either parses or says where it went wrong, as "FILE:LINE: what";
// what parses is in tick order, and every key it names is written back by
// --record under a name that reads as the same key.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/input_script.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    platform::input_script script;
    std::string error;
    if (!platform::parse_input_script(text, "keys.txt", &script, &error)) {
        check(error.rfind("keys.txt:", 0) == 0, "an error that does not say where");
        return 0;
    }
    long last = 0;
    for (const platform::script_event& e : script.events) {
        check(e.tick >= last, "events out of tick order");
        last = e.tick;
        platform::key_id again;
        check(platform::key_from_name(platform::key_name(e.key), &again), "a key without a name");
        check(again.code == e.key.code && again.extended == e.key.extended &&
                  again.is_pause == e.key.is_pause,
              "a key's name reads as another key");
    }
    return 0;
}
