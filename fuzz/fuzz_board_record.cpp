// Feeds arbitrary bytes to the board's reading of records: its first look
// refuses with a reason or names what made the record, and the part of a
// record the game wrote that makes its game reads as the same part again.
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
        const std::string part = board::game_record_until(text, end);
        check(board::game_record_until(part, end) == part, "the game's part is not its own part");
        check(part.size() <= text.size(), "the game's part is longer than what it was taken from");
        check(part.empty() || part.back() == '\n', "the game's part ends in a line without its end");
        check(part.rfind("# end ", 0) != 0 && part.find("\n# end ") == std::string::npos,
              "where the run stopped is in the game's part");
    }
    check(board::sha256_hex(text).size() == 64, "a digest that is not 256 bits");
    return 0;
}
