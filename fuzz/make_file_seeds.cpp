// Writes seeds for fuzz_scores and fuzz_scripts: a default table, a table
// with long names and a completed game, a short file, and scripts with
// holds, pauses and keys outside the key table.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "seed_writer.h"

namespace {

std::string record(const std::string& name, unsigned long score, int finished) {
    std::string n = name.substr(0, 9);
    n.resize(9, '\0');
    return n + le(score, 4) + static_cast<char>(finished);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SCORES_DIR SCRIPTS_DIR\n", argv[0]);
        return 2;
    }
    const std::string scores = argv[1];
    const std::string scripts = argv[2];
    std::string table;
    for (int i = 0; i < 10; ++i) table += record("........", 0, 0);
    write(scores + "/default", table);
    std::string best;
    best += record("ABCDEFGHI", 123456, 1);  // no NUL in the name
    for (int i = 1; i < 10; ++i) best += record("Moss", 10000UL - 1000UL * i, i % 2);
    write(scores + "/played", best);
    write(scores + "/short", best.substr(0, 30));

    std::string rounds;
    for (int r = 0; r < 7; ++r) {
        for (int e = 0; e < 75; ++e) {
            const int key = e % 5 == 0 ? 25 : e % 7 == 0 ? 300 + e : 57 + e % 3;
            rounds += le(static_cast<unsigned long>(key), 2) + le(static_cast<unsigned long>(e % 9), 2);
        }
    }
    write(scripts + "/mixed", rounds);
    write(scripts + "/short", rounds.substr(0, 37));
    write(scripts + "/empty", std::string(2100, '\0'));
    return 0;
}
