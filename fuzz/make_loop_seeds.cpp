// Writes a few ".l" elements, sound and damaged, as seeds for fuzz_loop.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "seed_writer.h"

namespace {

// A cel of w x h: a filled disc with a hole, so masks have both kinds of bits.
std::string cel(int w, int h) {
    std::string out;
    out.push_back(static_cast<char>(w));
    out.push_back(static_cast<char>(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int dx = 2 * x + 1 - w, dy = 2 * y + 1 - h;
            const int d2 = dx * dx + dy * dy, r2 = w * w;
            out.push_back(d2 < r2 && 4 * d2 >= r2 ? static_cast<char>(16 + (x + y) % 64) : '\0');
        }
    }
    return out;
}

std::string loop_of(const std::vector<std::string>& cels) {
    std::string out(1, static_cast<char>(cels.size()));
    for (const std::string& c : cels) out += c;
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    write(dir + "/dot.l", loop_of({cel(1, 1)}));
    write(dir + "/ball.l", loop_of({cel(32, 32), cel(16, 14), cel(8, 7), cel(5, 2)}));
    write(dir + "/hero.l", loop_of({cel(13, 30), cel(14, 30), cel(15, 30), cel(16, 30), cel(17, 30),
                                    cel(18, 30), cel(19, 30), cel(20, 30)}));
    // Takes more than page 3 holds when made fast: 8 x 255 x (6 + 3) addresses.
    write(dir + "/tall.l", loop_of(std::vector<std::string>(8, cel(6, 255))));
    // The last cel cut short.
    std::string cut = loop_of({cel(6, 6), cel(9, 9)});
    cut.resize(cut.size() - 5);
    write(dir + "/cut.l", cut);
    return 0;
}
