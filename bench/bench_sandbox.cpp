// What shutting a record's game in costs the board: the same record played
// by the referee (fork, exec, the log read to the game's end) with the
// board's sandbox and without it, turn and turn about in one loop, so that
// each pair shares the machine's moment. Three records: one the game
// refuses at its third line (the game's start alone, where the cell's own
// cost shows most), the brief game the board's tests play (3036 ticks), and
// the title's demo played for two minutes of ticks. And the cell alone: a
// child that enters it and exits, beside one that only exits.
//
// Run as root, the shut-in game plays as nobody, as a root board's do.
#include <benchmark/benchmark.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "referee.h"
#include "sandbox.h"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

constexpr int kPairs = 40;

struct bench_record {
    const char* name;
    std::string text;
    long tick_limit;
    bool ends;  // a game_end, or the game's own stop
};

const bench_record kRecords[] = {
    {"refused", "seed 4320000\n300 tap Enter\nthis is no key\n", 30000, false},
    {"brief_game", "seed 4320000\n300 tap Enter\n500 down Left\n530 up Left\n540 tap Space\n", 30000, true},
    {"demo_2min", "seed 4320000\n", 8400, false},
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The board's cell for the game; run as root, the game in it plays as nobody.
std::shared_ptr<const board::sandbox> make_cell(std::string* error) {
    board::sandbox_options o;
    o.game = BRAMBLEJACK_GAME;
    o.data = BRAMBLEJACK_DATA_FILE;
    if (geteuid() == 0) {
        const passwd* pw = getpwnam("nobody");
        if (pw == nullptr) {
            *error = "no user nobody";
            return nullptr;
        }
        o.switch_user = true;
        o.user = "nobody";
        o.uid = pw->pw_uid;
        o.gid = pw->pw_gid;
    }
    return board::sandbox::make(o, error);
}

struct pairs {
    std::vector<double> bare_s, shut_s, cost_s;
};

// One run without the cell and one in it each iteration, turn and turn
// about so that neither always comes second; run(shut_in) is true when it
// went as it should.
template <class Run>
pairs turn_about(benchmark::State& state, const char* failure, Run run) {
    pairs p;
    const auto timed = [&](bool shut_in, std::vector<double>* into) {
        const auto start = clock_type::now();
        const bool ok = run(shut_in);
        into->push_back(std::chrono::duration<double>(clock_type::now() - start).count());
        return ok;
    };
    int i = 0;
    for (auto _ : state) {
        const bool good = i % 2 == 0 ? timed(false, &p.bare_s) && timed(true, &p.shut_s)
                                     : timed(true, &p.shut_s) && timed(false, &p.bare_s);
        if (!good) {
            state.SkipWithError(failure);
            break;
        }
        p.cost_s.push_back(p.shut_s.back() - p.bare_s.back());
        state.SetIterationTime(p.bare_s.back() + p.shut_s.back());
        ++i;
    }
    return p;
}

void BM_SandboxCost(benchmark::State& state) {
    const bench_record& r = kRecords[state.range(0)];
    state.SetLabel(r.name);
    char pattern[] = "/tmp/bench-sandbox-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        state.SkipWithError("cannot make a scratch folder");
        return;
    }
    const std::string scratch = pattern;

    board::referee_config bare;
    bare.game = BRAMBLEJACK_GAME;
    bare.data = BRAMBLEJACK_DATA_FILE;
    bare.scratch = scratch;
    bare.tick_limit = r.tick_limit;
    bare.cpu_seconds = 60;
    bare.wall_seconds = 300;
    bare.memory_bytes = 512L << 20;
    bare.output_bytes = 64L << 20;
    std::string error;
    board::referee_config shut = bare;
    shut.jail = make_cell(&error);
    if (shut.jail == nullptr || !(error = shut.jail->check()).empty()) {
        state.SkipWithError(("cannot shut the game in: " + error).c_str());
        return;
    }

    const pairs p = turn_about(state, "a record did not play as it does", [&](bool shut_in) {
        const board::verdict v = board::referee_play(shut_in ? shut : bare, r.text, "job");
        return !v.fault && v.error.empty() == r.ends;
    });
    std::error_code ec;
    fs::remove_all(scratch, ec);
    if (p.cost_s.empty()) return;
    state.counters["bare_ms"] = 1000 * median(p.bare_s);
    state.counters["shut_in_ms"] = 1000 * median(p.shut_s);
    state.counters["cost_ms"] = 1000 * median(p.cost_s);  // the median pair's difference
    state.counters["ratio"] = median(p.shut_s) / median(p.bare_s);
}

// The cell alone, with no game in it: a child that enters it and exits,
// beside one that only exits, as the board forks them.
void BM_CellAlone(benchmark::State& state) {
    std::string error;
    const auto jail = make_cell(&error);
    if (jail == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    const pairs p = turn_about(state, "a child did not exit cleanly", [&](bool shut_in) {
        const pid_t pid = fork();
        if (pid == 0) {
            if (shut_in) jail->enter(3, false);
            _exit(0);
        }
        int status = -1;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    });
    if (p.cost_s.empty()) return;
    state.counters["bare_us"] = 1e6 * median(p.bare_s);
    state.counters["shut_in_us"] = 1e6 * median(p.shut_s);
    state.counters["cost_us"] = 1e6 * median(p.cost_s);
}

}  // namespace

BENCHMARK(BM_CellAlone)->Iterations(400)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SandboxCost)
    ->DenseRange(0, 2)
    ->Iterations(kPairs)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
