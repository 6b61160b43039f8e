// Writes a few VOC images, one of each kind of block, as seeds for fuzz_voc.
#include <cstdio>
#include <fstream>
#include <string>

#include "seed_writer.h"

namespace {

std::string block(int type, const std::string& data) {
    // The length counts the data alone, not the four bytes before it: 42 bytes of data give 2A 00
    // 00.
    return static_cast<char>(type) + le(data.size(), 3) + data;
}

std::string voc(const std::string& blocks) {
    // The last header word checks the version: ~0x010A + 0x1234, kept to 16 bits, is 0x1129. The
    // closing NUL is a block of type 0, which ends the file.
    return std::string("Creative Voice File\x1a", 20) + le(26, 2) + le(0x010A, 2) + le(0x1129, 2) +
           blocks + std::string(1, '\0');
}

std::string ramp(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(i * 37 % 256);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    // Time constant 0x9C is 156, so the rate is 1000000 / (256 - 156) = 10000 Hz.
    const std::string sound = block(1, "\x9c" + std::string(1, '\0') + ramp(40));
    write(dir + "/sound.voc", voc(sound));
    write(dir + "/continued.voc", voc(sound + block(2, ramp(30)) + block(3, le(99, 2) + "\x83")));
    write(dir + "/stereo.voc",
          voc(block(8, le(57536, 2) + std::string("\0\x01", 2)) + block(1, "\0\0" + ramp(32))));
    write(dir + "/pcm16.voc",
          voc(block(9, le(22050, 4) + "\x10\x02" + le(4, 2) + le(0, 4) + ramp(64)) +
              block(2, ramp(16))));
    write(dir + "/adpcm.voc", voc(block(1, "\x83\x01" + ramp(20))));
    write(dir + "/markers.voc",
          voc(block(4, le(1, 2)) + block(5, "text") + block(6, le(2, 2)) + sound + block(7, "")));
    return 0;
}
