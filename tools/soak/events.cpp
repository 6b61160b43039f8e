// What happened, as the game's event log says: the lines written since the
// last read, counted into the run's tally and the game's summary.
#include "soak.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "game/globals.h"

namespace soak {

namespace {

// Offset in the log where the next read starts; it lasts from call to call, so no line is counted
// twice.
std::streamoff log_read = 0;

// Gives -1 when the field is absent. Parsing stops at the first character that isn't part of the
// number, so "round":6, gives 6.
long field(const std::string& line, const char* name) {
    const std::string key = std::string("\"") + name + "\":";
    const size_t at = line.find(key);
    return at == std::string::npos ? -1 : std::atol(line.c_str() + at + key.size());
}

// The closing quote is part of the search, so a longer event name with the same beginning doesn't
// match.
bool is_event(const std::string& line, const char* name) {
    return line.find(std::string("\"event\":\"") + name + "\"") != std::string::npos;
}

}  // namespace

std::string log_path;
tally seen;

game_summary read_new_events() {
    game_summary g;
    std::ifstream log(log_path);
    log.seekg(log_read);
    for (std::string line; std::getline(log, line);) {
        if (is_event(line, "start_room")) {
            ++g.rooms;
            const int round = static_cast<int>(field(line, "round"));
            g.top_round = std::max(g.top_round, round);
            // The mode is the global's value at the time of reading, not something taken from the
            // line, so a game's events must be read before the next game changes it.
            if (demo_mode == 0) {
                ++seen.rounds[round];
                ++seen.rooms;
                if (field(line, "boss_round") == 1 && field(line, "is_new") == 1) ++seen.boss_rooms;
            }
        } else if (is_event(line, "end_room")) {
            ++seen.rooms_won;
        } else if (is_event(line, "kill_ego")) {
            ++seen.deaths;
        } else if (is_event(line, "boss_hit")) {
            ++g.boss_hits;
            ++seen.boss_hits;
        } else if (is_event(line, "high_score")) {
            ++seen.high_scores;
        }
    }
    // The loop ends with eofbit and failbit set; until they are cleared, seekg fails and tellg
    // returns -1.
    log.clear();
    log.seekg(0, std::ios::end);
    log_read = log.tellg();
    return g;
}

}  // namespace soak
