// Writes a few archives, sound and damaged, as seeds for fuzz_archive.
#include "support/archive_writer.h"

#include <cstdio>
#include <string>

namespace {

void set_u32(std::string& bytes, std::size_t at, unsigned v)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const std::string text = "Thanks for playing.\r\n" + std::string(100, '-') + "\nbye";
    const std::string loop("\x02\x00\x08\x00\x04\x00\x01\x02\x03\x04\x05\x06\x07\x08", 14);

    write_archive(dir + "/typical.mbx",
                  {{"T_EXIT.TXT", text}, {"CURSOR.L", loop}, {"TITLE.CMF", "CTMF"}, {"EMPTY.VOC", ""}});
    write_archive(dir + "/empty.mbx", {});
    write_archive(dir + "/names.mbx",
                  {{"TWIN.L", "first"}, {"twin.l", "lower"}, {"TWIN.L", "second"}, {"ABCDEFGHIJKLM", "x"}});

    // Count past the directory, an entry running off the end, one starting past it.
    std::string damaged = archive_bytes({{"A.L", "aaaa"}, {"B.L", "bb\nbb"}, {"C.L", "c"}});
    damaged[0] = 9;
    set_u32(damaged, 2 + 25, 0xFFFF);
    set_u32(damaged, 2 + 50 + 8, 0xFFFFFF00);
    write_raw(dir + "/damaged.mbx", damaged);
    return 0;
}
