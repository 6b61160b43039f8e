// demo_planner: plays a round over and over in the game's own rules and
// builds, entry by entry, a demo script that clears it. Each step tries a
// set of short moves (run, wait, jump, each followed by a shot or not),
// replays the whole script so far with every candidate under several
// seeds, and keeps the one that leaves the hero alive in most of them and
// breaks the most balls. The result is the text form of assets/scripts.
//
//   demo_planner ROUND [--seeds N] > assets/scripts/roundROUND.txt
//
// ROUND is 1 to 7 as the player sees it. Checking a script:
//   demo_planner ROUND --check assets/scripts/roundROUND.txt [--seeds N]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/cast.h"
#include "engine/key.h"
#include "engine/loop.h"
#include "engine/utils.h"
#include "engine/vga.h"
#include "game/globals.h"
#include "game/main_loop.h"
#include "game/rooms.h"
#include "kit/sound_kit.h"
#include "modex/modex.h"
#include "persist/script.h"
#include "persist/script_text.h"
#include "platform/platform.h"
#include "sound/sound.h"

namespace {

constexpr int16_t kSpace = 57, kLeft = 75, kRight = 77, kAlt = 56, kPause = 25;

struct outcome {
    bool died = false;
    bool cleared = false;
    int progress = 0;  // hits that went into breaking balls
    int frames = 0;
    int gap = 0;       // half-pixels from the hero to the nearest ball, across
};

// How far the hero stands from being under a ball.
int gap_to_nearest_ball() {
    if (ego == nullptr) return 640;
    const int c = ego->x + ego->shiftw;
    int best = 640;
    for (int i = 0; i < game_cast->size; ++i) {
        const actor* a = game_cast->the_actors[i];
        if (a->type != 1 || a->has(sig_deleting)) continue;
        const int d = std::abs(a->x + a->width / 2 - c);
        if (d < best) best = d;
    }
    return best;
}

// Hits still needed for the balls in the room: a ball of size s takes
// 2^s - 1 of them, itself and all its pieces.
int hits_left() {
    int n = 0;
    for (int i = 0; i < game_cast->size; ++i) {
        const actor* a = game_cast->the_actors[i];
        if (a->type == 1 && !a->has(sig_deleting)) n += (1 << a->aux_int2) - 1;
    }
    return n;
}

void set_up() {
    platform::config cfg;
    cfg.headless = true;
    cfg.data_file = BRAMBLEJACK_DATA_FILE;
    platform::start(cfg, nullptr);
    set_sound_kit(nullptr);
    game_snd_manager = new snd_manager(BRAMBLEJACK_DATA_FILE);
    define_sounds();
    new cast;
    the_preloads = new preloads;
    game_display = new VGADisplay;
    // Keep the clock: the random source reads the time, as in the game.
}

// Plays the round with the script as the attract mode does, for the
// script's own frames plus `after` frames with no keys.
outcome play(int round, const std::vector<script>& entries, uint32_t seed, int after) {
    platform::config cfg;
    cfg.headless = true;
    cfg.data_file = BRAMBLEJACK_DATA_FILE;
    cfg.seed_set = true;
    cfg.seed = seed * 7919u % 8640000u;
    platform::start(cfg, nullptr);
    stop_all();
    the_preloads->reset_fast_loops();
    // Every replay from a state the seed gives: the clock and the random
    // source differ from seed to seed as they do between real demos.
    last_rand = static_cast<uint16_t>(seed * 2654435761u >> 16);
    rtl_srand(seed);
    score_count = 0;
    score_updated = 0;
    space_bar_been_up = 0;
    alt_been_up = 0;
    displayed_page = 0;
    high_score = 0;
    debug_mode = 0;
    demo_mode = 0;
    practice_mode = 0;
    start_game();
    game_round = static_cast<uint8_t>(round);
    start_room(1);
    demo_mode = 1;
    for (auto& e : demo_scripts[round]) e = {0, 0};
    int length = 0;
    for (size_t i = 0; i < entries.size() && i < kScriptEntries; ++i) {
        demo_scripts[round][i] = entries[i];
        length += entries[i].cycles + 1;
    }
    play_script();
    outcome out;
    const int start = hits_left();
    int left = start;
    const int limit = length + after;
    while (out.frames < limit) {
        play_frame();
        ++out.frames;
        if (out.frames == length) out.gap = gap_to_nearest_ball();
        // A death clears the cast: count what was left before it.
        if (stop_game == 0) left = hits_left();
        if (stop_game != 0) {
            if (std::getenv("PLANNER_DEBUG") != nullptr) {
                std::fprintf(stderr, "stop at %d: men %d round %d balls %d pups %d\n", out.frames, men,
                             game_round, ball_count, pup_count);
            }
            out.cleared = game_round != round;
            out.died = !out.cleared;
            break;
        }
    }
    out.progress = out.cleared ? start : start - left;
    stop_all();
    stop_game = 0;
    return out;
}

struct rating {
    int alive = 0;
    int cleared = 0;
    int progress = 0;
    int gap = 0;
    int frames = 0;
    int entries = 0;  // the script's 75 go further when each does more
    // Alive first, then balls broken, then standing closer under one, then
    // the cheaper in entries and frames.
    bool better_than(const rating& o) const {
        if (alive != o.alive) return alive > o.alive;
        if (cleared != o.cleared) return cleared > o.cleared;
        if (progress != o.progress) return progress > o.progress;
        if (gap / 24 != o.gap / 24) return gap < o.gap;
        return frames + 40 * entries < o.frames + 40 * o.entries;
    }
};

rating rate(int round, const std::vector<script>& entries, int seeds, int after) {
    rating r;
    for (int s = 1; s <= seeds; ++s) {
        const outcome o = play(round, entries, static_cast<uint32_t>(s), after);
        r.alive += o.died ? 0 : 1;
        r.cleared += o.cleared ? 1 : 0;
        r.progress += o.progress;
        r.gap += o.gap;
        r.frames += o.frames;
    }
    return r;
}

std::vector<std::vector<script>> candidates() {
    std::vector<std::vector<script>> out;
    const script fire = {kSpace, 1};
    for (int16_t key : {kLeft, kRight}) {
        for (int n : {2, 5, 9, 14, 20, 28}) {
            const script run = {key, static_cast<int16_t>(n)};
            out.push_back({run, fire});
            out.push_back({run});
        }
    }
    for (int n : {3, 8, 15, 25}) {
        const script wait = {kPause, static_cast<int16_t>(n)};
        out.push_back({wait, fire});
        out.push_back({wait});
    }
    out.push_back({fire});
    out.push_back({{kAlt, 1}});
    return out;
}

std::vector<script> plan(int round, int seeds) {
    std::vector<script> entries;
    const auto options = candidates();
    while (entries.size() + 2 <= kScriptEntries) {
        rating best_rating;
        std::vector<script> best;
        bool first = true;
        for (const auto& c : options) {
            std::vector<script> trial = entries;
            trial.insert(trial.end(), c.begin(), c.end());
            rating r = rate(round, trial, seeds, 60);
            r.entries = static_cast<int>(trial.size()) * seeds;
            if (first || r.better_than(best_rating)) {
                best_rating = r;
                best = trial;
                first = false;
            }
        }
        entries = best;
        std::fprintf(stderr, "%zu entries: alive %d, cleared %d, progress %d, frames %d\n",
                     entries.size(), best_rating.alive, best_rating.cleared, best_rating.progress,
                     best_rating.frames);
        if (best_rating.cleared == seeds) break;
    }
    return entries;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: demo_planner ROUND [--seeds N] [--check FILE]\n");
        return 2;
    }
    const int round = std::atoi(argv[1]) - 1;
    int seeds = 4;
    std::string check;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seeds") == 0 && i + 1 < argc) seeds = std::atoi(argv[++i]);
        if (std::strcmp(argv[i], "--check") == 0 && i + 1 < argc) check = argv[++i];
    }
    if (round < 0 || round >= kScriptRounds || seeds < 1) return 2;
    set_up();
    if (!check.empty()) {
        std::ifstream f(check);
        std::stringstream ss;
        ss << f.rdbuf();
        script entries[kScriptEntries];
        std::string error;
        if (!parse_script_text(ss.str(), check, entries, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        std::vector<script> list(entries, entries + kScriptEntries);
        for (int s = 1; s <= seeds; ++s) {
            // Seeds the plan was not made with.
            const outcome o = play(round, list, static_cast<uint32_t>(1000 + s), 600);
            std::printf("seed %d: %s, %d hits, %d frames\n", s,
                        o.cleared ? "cleared" : o.died ? "died" : "alive", o.progress, o.frames);
        }
        return 0;
    }
    const std::vector<script> entries = plan(round, seeds);
    script all[kScriptEntries] = {};
    for (size_t i = 0; i < entries.size(); ++i) all[i] = entries[i];
    std::printf("# Round %d of the attract mode, found by tools/demo_planner.\n", round + 1);
    std::fputs(script_text(all).c_str(), stdout);
    return 0;
}
