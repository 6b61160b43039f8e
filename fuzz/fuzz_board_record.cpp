// Feeds arbitrary bytes to the board's first look at a record: it refuses
// with a reason or names what made the record, and the part of a record
// that makes its game reads as the same game when taken again.
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    board::record_head head;
    const std::string why = board::precheck(text, 504000, &head);
    if (why.empty()) check(!head.version.empty() && !head.data_crc32.empty(), "taken without a head");
    for (const long end : {0L, 3036L, 504000L}) {
        const std::string part = board::game_part(text, end);
        check(board::game_part(part, end) == part, "the game part is not its own game part");
        check(part.rfind('#', 0) != 0 && part.find("\n#") == std::string::npos, "a comment in the game part");
    }
    check(board::sha256_hex(text).size() == 64, "a digest that is not 256 bits");
    return 0;
}
