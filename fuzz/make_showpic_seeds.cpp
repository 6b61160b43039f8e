// Writes a few small PCX files, sound and damaged, as seeds for fuzz_showpic.
// The first byte of a seed picks the page, so the files differ in it too.
#include "support/pcx_writer.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "seed_writer.h"

namespace {

std::vector<uint8_t> table() {
    std::vector<uint8_t> rgb(768);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 3);
    return rgb;
}

// Stripes of runs with single pixels on the diagonal, colour 0 included.
std::vector<uint8_t> picture(int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w * h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            px[static_cast<size_t>(y * w + x)] = static_cast<uint8_t>(x == y ? 200 + x : y / 4 * 16);
        }
    }
    return px;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    std::string small = encode_pcx(16, 8, picture(16, 8), table());
    write(dir + "/small.pcx", small);
    std::string odd = encode_pcx(17, 5, picture(17, 5), table());
    odd[0] = 3;  // page 3
    write(dir + "/odd_width.pcx", odd);
    std::string tall = encode_pcx(8, 220, picture(8, 220), table());
    tall[0] = 1;
    write(dir + "/taller_than_a_page.pcx", tall);

    // Cut off inside the image data; and a header claiming 65535 rows of 65535.
    std::string cut = small.substr(0, 128 + 20) + small.substr(small.size() - 768);
    write(dir + "/cut_short.pcx", cut);
    std::string huge = small;
    huge[10] = huge[11] = huge[66] = huge[67] = static_cast<char>(0xFF);
    write(dir + "/huge_header.pcx", huge);
    return 0;
}
