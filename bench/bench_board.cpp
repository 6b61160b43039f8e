// The shared top ten's board (bramblejack-board, one worker) taking whole
// games of a few minutes, beside the game alone playing the same records.
//
// The records are made at start, natively, as a player makes them: a seed,
// "300 tap Enter" on the menu, then each room played by its demo script
// (assets/scripts for Rounds 1 to 4, tools/demo_planner's for 5 to 7, made
// here) or, where the script loses the man or there is none (the boss), by
// whichever of a few simple ways to play keeps him alive longest. Once two
// minutes of play are behind him he stops, and loses his men standing still.
// `--record` writes the keys down. Only games of at least two minutes of play
// (first room to game_end) are kept.
//
// Each iteration plays one record with the game alone (fork, exec, wait, as
// the board starts its games) and sends the same record to the board (POST
// to the 201): the submission's time is the iteration's. The pairs share the
// machine's moment, which on a shared machine is what makes them comparable.
// After every pass over the records the board's table is emptied, so that
// every submission is a new entry committed to the disk.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "persist/script.h"
#include "persist/script_text.h"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

constexpr long kPlayTicks = 8400;  // two minutes at 70 ticks a second
constexpr int kRecords = 6;
constexpr int kPasses = 20;
constexpr long kMaxSeed = 60;
constexpr long kBotSpan = 3000;  // a way of playing is tried for this long at most

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

struct child_run {
    int status = -1;
    double wall = 0;  // seconds
    double cpu = 0;   // user and system seconds
};

// Starts a program in `dir` with its own HOME there, as the board starts
// the game: everything made before the fork, only system calls after it.
// Its output goes to `out`; `log_fd`, unless -1, becomes its fd 3.
pid_t spawn(const std::vector<std::string>& args, const fs::path& dir, const fs::path& out, int log_fd) {
    std::vector<std::string> env = {"HOME=" + dir.string(), "XDG_DATA_HOME=" + dir.string(), "PATH=/usr/bin:/bin",
                                    "LC_ALL=C"};
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const std::string dir_text = dir.string(), out_text = out.string();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir_text.c_str()) != 0) _exit(126);
        const int null_fd = open("/dev/null", O_RDWR);
        const int out_fd = open(out_text.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (null_fd < 0 || out_fd < 0) _exit(126);
        dup2(null_fd, 0);
        dup2(out_fd, 1);
        dup2(null_fd, 2);
        // Opened close-on-exec: dup2 makes fd 3 without it, unless it is 3.
        if (log_fd == 3) {
            fcntl(3, F_SETFD, 0);
        } else if (log_fd >= 0) {
            dup2(log_fd, 3);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

// Runs it to its end.
child_run run(const std::vector<std::string>& args, const fs::path& dir, const fs::path& out = "/dev/null") {
    child_run r;
    const auto start = clock_type::now();
    const pid_t pid = spawn(args, dir, out, -1);
    if (pid < 0) return r;
    int status = 0;
    rusage ru{};
    while (wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {
    }
    r.wall = std::chrono::duration<double>(clock_type::now() - start).count();
    r.cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
            static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

struct paths {
    fs::path game, data, board, planner, scripts;  // scripts: assets/scripts
};

paths built() {
    return {BRAMBLEJACK_GAME, BRAMBLEJACK_DATA_FILE, BRAMBLEJACK_BOARD, BRAMBLEJACK_PLANNER,
            fs::path(BRAMBLEJACK_SOURCE_DIR) / "assets/scripts"};
}

// --- The event log ---------------------------------------------------------

long field(const std::string& line, const char* name) {
    const std::string key = std::string("\"") + name + "\":";
    const std::size_t at = line.find(key);
    return at == std::string::npos ? -1 : std::strtol(line.c_str() + at + key.size(), nullptr, 10);
}

struct event {
    long tick = 0;
    std::string name;
    long round = 0, boss_round = 0, is_new = 0, score = 0;
};

// One line of the log; false for the title's demo's game_end and for
// anything that is not an event.
bool read_event(const std::string& line, event* e) {
    const std::size_t at = line.find("\"event\":\"");
    if (at == std::string::npos) return false;
    e->tick = field(line, "tick");
    e->name = line.substr(at + 9, line.find('"', at + 9) - at - 9);
    if (e->name == "game_end" && field(line, "demo") == 1) return false;
    e->round = field(line, "round");
    e->boss_round = field(line, "boss_round");
    e->is_new = field(line, "is_new");
    e->score = field(line, "score");
    return true;
}

// The log up to the end of the player's game.
std::vector<event> player_game(const fs::path& log) {
    std::vector<event> out;
    std::ifstream in(log);
    std::string line;
    event e;
    while (std::getline(in, line)) {
        if (!read_event(line, &e)) continue;
        out.push_back(e);
        if (e.name == "game_end") break;
    }
    return out;
}

// The game played headless in `dir` with its log through a pipe, as the
// board reads it, stopped as soon as `enough` has seen what it waits for
// (or the game's end, or `frames`). The events seen, that one last.
std::vector<event> play_until(const paths& g, const fs::path& dir, long frames,
                              const std::function<bool(const event&)>& enough) {
    std::vector<event> out;
    int log[2];
    if (pipe2(log, O_CLOEXEC) != 0) return out;
    const pid_t pid = spawn({g.game.string(), "--headless", "--data", g.data.string(), "--input", "keys.txt", "--log",
                             "/dev/fd/3", "--frames", std::to_string(frames)},
                            dir, "/dev/null", log[1]);
    close(log[1]);
    std::string pending;
    char buffer[16384];
    bool done = pid < 0;
    while (!done) {
        const ssize_t got = read(log[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(got));
        std::size_t nl;
        while (!done && (nl = pending.find('\n')) != std::string::npos) {
            event e;
            if (read_event(pending.substr(0, nl), &e)) {
                out.push_back(e);
                done = e.name == "game_end" || enough(e);
            }
            pending.erase(0, nl + 1);
        }
    }
    close(log[0]);
    if (pid > 0) {
        kill(pid, SIGKILL);
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    return out;
}

// --- The player --------------------------------------------------------------

struct press {
    long down, up;
    const char* key;
};

const char* key_name(int16_t code) {
    switch (code) {
        case 57: return "Space";
        case 75: return "Left";
        case 77: return "Right";
        case 56: return "Alt";
        default: return nullptr;
    }
}

// A round's demo script as key presses from its first frame, the way the
// attract mode plays it.
std::vector<press> script_presses(const std::vector<script>& entries, long first_frame) {
    std::vector<press> out;
    long frame = first_frame;
    for (const script& e : entries) {
        const char* name = key_name(e.key);
        if (name != nullptr && e.cycles > 0) out.push_back({frame, frame + e.cycles, name});
        frame += e.cycles + 1;
    }
    return out;
}

// Simple ways to play: run for `run` ticks (none: stand), fire `shots`
// times `gap` ticks apart, turn round, again.
struct way {
    int run, shots, gap;
};
constexpr way kWays[] = {{0, 1, 6}, {0, 1, 15}, {0, 1, 30}, {20, 3, 8}, {40, 2, 10}, {40, 1, 20}, {60, 0, 0}};

std::vector<press> way_presses(const way& w, long from) {
    std::vector<press> out;
    bool left = true;
    for (long t = from; t < from + kBotSpan;) {
        if (w.run > 0) {
            out.push_back({t, t + w.run, left ? "Left" : "Right"});
            t += w.run + 1;
            left = !left;
        }
        for (int s = 0; s < w.shots; ++s, t += w.gap) out.push_back({t, t + 2, "Space"});
        if (w.shots == 0) t += 1;
    }
    return out;
}

std::string input_script(long seed, std::vector<press> presses) {
    struct line {
        long tick;
        std::string text;
    };
    std::vector<line> lines;
    for (const press& p : presses) {
        lines.push_back({p.down, std::to_string(p.down) + " down " + p.key});
        lines.push_back({p.up, std::to_string(p.up) + " up " + p.key});
    }
    std::stable_sort(lines.begin(), lines.end(), [](const line& a, const line& b) { return a.tick < b.tick; });
    std::string out = "seed " + std::to_string(seed) + "\n300 tap Enter\n";
    for (const line& l : lines) out += l.text + "\n";
    return out;
}

// One seed's game, played and replayed in `dir` while it is worked out.
class player {
public:
    player(const paths& p, const std::vector<std::vector<script>>& rounds, long seed, fs::path dir)
        : p_(p), rounds_(rounds), seed_(seed), dir_(std::move(dir)) {}

    // The presses of a game of at least kPlayTicks, or false.
    bool play(std::vector<press>* out, long* end_tick) {
        std::vector<press> keys;
        long handled = -1, until = 0, first = -1;
        for (;;) {
            const auto game = replay(keys, until + 1500, [&](const event& e) {
                return e.name == "start_room" && e.tick > handled;
            });
            const event* next = game.empty() ? nullptr : &game.back();
            if (next == nullptr || next->name != "start_room" || next->tick <= handled) break;  // the game is over
            const long start = next->tick;
            if (first < 0) first = start;
            // Two minutes behind him: he stands still from here on.
            if (start - first >= kPlayTicks) break;
            handled = start;
            std::vector<std::vector<press>> tries;
            if (next->boss_round == 0 && next->round >= 0 &&
                static_cast<std::size_t>(next->round) < rounds_.size() && !rounds_[next->round].empty()) {
                tries.push_back(script_presses(rounds_[next->round], start));
            }
            for (const way& w : kWays) tries.push_back(way_presses(w, start));
            long best_end = -1;
            std::vector<press> best;
            for (std::size_t i = 0; i < tries.size(); ++i) {
                std::vector<press> trial = keys;
                trial.insert(trial.end(), tries[i].begin(), tries[i].end());
                bool cleared = false;
                const long end = life_end(replay(trial, start + kBotSpan + 1,
                                                 [&](const event& e) { return e.tick > start && life_ends(e); }),
                                          start, &cleared);
                if (end > best_end) {
                    best_end = end;
                    best = tries[i];
                }
                // A room cleared, or a man still alive when the way runs out.
                if (cleared || end == LONG_MAX) break;
            }
            // What he pressed once the life was over is not part of it.
            for (const press& k : best) {
                if (k.down < best_end) keys.push_back(k);
            }
            until = best_end == LONG_MAX ? start + kBotSpan : best_end;
        }
        if (first < 0) return false;
        // Played out to the game's end.
        for (long more = 6000; more <= 48000; more *= 2) {
            for (const auto& e : replay(keys, until + more, [](const event&) { return false; })) {
                if (e.name == "game_end") {
                    *out = keys;
                    *end_tick = e.tick;
                    return e.tick - first >= kPlayTicks;
                }
            }
        }
        return false;
    }

private:
    std::vector<event> replay(const std::vector<press>& keys, long frames,
                              const std::function<bool(const event&)>& enough) {
        write_file(dir_ / "keys.txt", input_script(seed_, keys));
        return play_until(p_, dir_, frames, enough);
    }

    // When the life begun at `start` ends: the next room (cleared), the
    // man lost or the game over; LONG_MAX while he is still in the room.
    static bool life_ends(const event& e) {
        return (e.name == "start_room" && e.is_new == 1) || e.name == "kill_ego" || e.name == "game_end";
    }
    static long life_end(const std::vector<event>& game, long start, bool* cleared) {
        for (const auto& e : game) {
            if (e.tick <= start || !life_ends(e)) continue;
            *cleared = e.name == "start_room";
            return e.tick;
        }
        return LONG_MAX;
    }

    const paths& p_;
    const std::vector<std::vector<script>>& rounds_;
    long seed_;
    fs::path dir_;
};

// --- The records -----------------------------------------------------------

struct game_record {
    long seed = 0;
    std::string text;  // as --record wrote it
    fs::path file;
    long end_tick = 0;  // the game_end's tick
    long play_ticks = 0;
    long score = 0;
};

struct bench_world {
    paths p = built();
    fs::path scratch;
    std::vector<game_record> records;
    std::string error;

    bench_world() {
        const char* tmp = std::getenv("TMPDIR");
        std::string dir = std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/bench_board-XXXXXX";
        if (mkdtemp(dir.data()) == nullptr) {
            error = "cannot make a scratch folder";
            return;
        }
        scratch = dir;
        const auto start = clock_type::now();
        make_records();
        // What the figures are about, on stderr beside them.
        std::string seeds;
        long shortest = LONG_MAX, longest = 0;
        for (const auto& r : records) {
            seeds += (seeds.empty() ? "" : " ") + std::to_string(r.seed);
            shortest = std::min(shortest, r.play_ticks);
            longest = std::max(longest, r.play_ticks);
        }
        if (error.empty()) {
            std::fprintf(stderr, "bench_board: %zu records (seeds %s), %.1f to %.1f s of play, made in %.1f s\n",
                         records.size(), seeds.c_str(), static_cast<double>(shortest) / 70,
                         static_cast<double>(longest) / 70,
                         std::chrono::duration<double>(clock_type::now() - start).count());
        }
    }
    ~bench_world() {
        std::error_code ec;
        if (!scratch.empty()) fs::remove_all(scratch, ec);
    }

    std::vector<script> load_script(const fs::path& file) {
        std::vector<script> entries(kScriptEntries);
        std::string why;
        if (!parse_script_text(read_file(file), file.filename().string(), entries.data(), &why)) {
            error = why;
            return {};
        }
        return entries;
    }

    void make_records() {
        // Rounds 1 to 4 have the attract mode's scripts; 5 to 7 are planned
        // here the same way, all at once.
        std::vector<std::vector<script>> rounds(kScriptRounds);
        for (int r = 1; r <= 4; ++r) rounds[r - 1] = load_script(p.scripts / ("round" + std::to_string(r) + ".txt"));
        {
            std::vector<std::thread> planners;
            for (int r = 5; r <= kScriptRounds; ++r) {
                planners.emplace_back([this, r] {
                    run({p.planner.string(), std::to_string(r)}, scratch,
                        scratch / ("round" + std::to_string(r) + ".txt"));
                });
            }
            for (auto& t : planners) t.join();
        }
        for (int r = 5; r <= kScriptRounds; ++r) rounds[r - 1] = load_script(scratch / ("round" + std::to_string(r) + ".txt"));
        if (!error.empty()) return;

        // Seeds in order, two at a time; the first kRecords that give two
        // minutes of play are kept, the same ones whichever thread finishes first.
        std::mutex m;
        std::atomic<long> next_seed{1};
        std::vector<game_record> found;
        auto kept = [&] {
            std::lock_guard lock(m);
            return static_cast<int>(found.size());
        };
        std::vector<std::thread> threads;
        for (int t = 0; t < 2; ++t) {
            threads.emplace_back([&, t] {
                const fs::path dir = scratch / ("player" + std::to_string(t));
                fs::create_directory(dir);
                while (kept() < kRecords) {
                    const long seed = next_seed.fetch_add(1);
                    if (seed > kMaxSeed) break;
                    game_record r;
                    if (!make_record(rounds, seed, dir, &r)) continue;
                    std::lock_guard lock(m);
                    found.push_back(std::move(r));
                }
            });
        }
        for (auto& t : threads) t.join();
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.seed < b.seed; });
        if (static_cast<int>(found.size()) < kRecords) {
            error = "only " + std::to_string(found.size()) + " of seeds 1 to " + std::to_string(kMaxSeed) +
                    " gave two minutes of play";
            return;
        }
        found.resize(kRecords);
        records = std::move(found);
    }

    bool make_record(const std::vector<std::vector<script>>& rounds, long seed, const fs::path& dir,
                     game_record* r) {
        player someone(p, rounds, seed, dir);
        std::vector<press> keys;
        long end = 0;
        if (!someone.play(&keys, &end)) return false;
        // The record itself, by the game, with the start and the end it saw.
        write_file(dir / "keys.txt", input_script(seed, keys));
        const fs::path file = scratch / ("record" + std::to_string(seed) + ".txt");
        run({p.game.string(), "--headless", "--data", p.data.string(), "--input", "keys.txt", "--record",
             file.string(), "--log", "run.log", "--frames", std::to_string(end + 1)},
            dir);
        const auto game = player_game(dir / "run.log");
        if (game.empty() || game.back().name != "game_end" || game.back().tick != end) return false;
        r->seed = seed;
        r->file = file;
        r->text = read_file(file);
        r->end_tick = end;
        r->score = game.back().score;
        for (const auto& e : game) {
            if (e.name == "start_room") {
                r->play_ticks = end - e.tick;
                break;
            }
        }
        return true;
    }
};

bench_world& world() {
    static bench_world w;
    return w;
}

// --- The board ---------------------------------------------------------------

class board_process {
public:
    bool start(const paths& p, const fs::path& dir) {
        db_ = (dir / "board.db").string();
        std::error_code ec;
        for (const char* end : {"", "-wal", "-shm"}) fs::remove(db_ + end, ec);
        int out[2];
        if (pipe(out) != 0) return false;
        // One client sends every record, one after another: held to a
        // public host's share it would mostly be told to wait.
        const std::vector<std::string> args = {p.board.string(), "--port", "0", "--db", db_, "--workers", "1",
                                               "--game", p.game.string(), "--data", p.data.string(),
                                               "--scratch", (dir / "scratch").string(),
                                               "--client-rate", "1000000", "--client-burst", "1000000",
                                               "--client-daily", "100000000"};
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const std::string err = (dir / "board.err").string();
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (err_fd >= 0) dup2(err_fd, 2);
            close(out[0]);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        // "bramblejack-board: http://127.0.0.1:PORT/ (...)" once it listens.
        std::string said;
        char c;
        while (pid_ > 0 && read(out[0], &c, 1) == 1 && c != '\n') said += c;
        close(out[0]);
        const std::size_t at = said.find("http://127.0.0.1:");
        if (at == std::string::npos) return false;
        port_ = std::atoi(said.c_str() + at + 17);
        return port_ > 0;
    }

    ~board_process() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status;
            waitpid(pid_, &status, 0);
        }
    }

    int port() const { return port_; }

    // The board's CPU time and its games' (reaped children), in seconds.
    double cpu() const {
        const std::string stat = read_file("/proc/" + std::to_string(pid_) + "/stat");
        std::istringstream in(stat.substr(stat.rfind(')') + 2));
        std::string word;
        double ticks = 0;
        // Fields 3 to 17; 14 to 17 are utime, stime, cutime, cstime.
        for (int f = 3; f <= 17 && in >> word; ++f) {
            if (f >= 14) ticks += std::atof(word.c_str());
        }
        return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

    // An empty table, so that the next records are new entries again.
    bool empty_table() const {
        sqlite3* db = nullptr;
        bool ok = sqlite3_open(db_.c_str(), &db) == SQLITE_OK;
        if (ok) {
            sqlite3_busy_timeout(db, 10000);
            ok = sqlite3_exec(db, "DELETE FROM entries", nullptr, nullptr, nullptr) == SQLITE_OK;
        }
        sqlite3_close(db);
        return ok;
    }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string db_;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Nearest rank.
double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const auto rank = static_cast<std::size_t>(std::ceil(p / 100 * static_cast<double>(v.size())));
    return v[std::max<std::size_t>(rank, 1) - 1];
}

void BM_BoardSubmission(benchmark::State& state) {
    bench_world& w = world();
    if (!w.error.empty()) {
        state.SkipWithError(w.error.c_str());
        return;
    }
    const fs::path alone_dir = w.scratch / "alone";
    fs::create_directories(alone_dir);
    board_process board;
    if (!board.start(w.p, w.scratch)) {
        state.SkipWithError("the board did not start");
        return;
    }
    std::vector<double> submission, alone, alone_cpu;
    double submission_cpu = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        const game_record& r = w.records[i % w.records.size()];
        // The game alone: as the board runs it, to the game's end.
        auto play_alone = [&] {
            const child_run g = run({w.p.game.string(), "--headless", "--data", w.p.data.string(), "--input",
                                     r.file.string(), "--log", "run.log", "--frames", std::to_string(r.end_tick + 1)},
                                    alone_dir);
            alone.push_back(g.wall);
            alone_cpu.push_back(g.cpu);
            return g.status == 0;
        };
        // Turn and turn about, so that neither always comes second.
        if (i % 2 == 1 && !play_alone()) {
            state.SkipWithError("the game alone failed");
            break;
        }
        httplib::Client client("127.0.0.1", board.port());
        client.set_read_timeout(300, 0);
        const double cpu_before = board.cpu();
        const auto start = clock_type::now();
        const auto res = client.Post("/api/games?name=bench", r.text, "text/plain");
        const double took = std::chrono::duration<double>(clock_type::now() - start).count();
        submission_cpu += board.cpu() - cpu_before;
        state.SetIterationTime(took);
        submission.push_back(took);
        if (!res || res->status != 201 || field(res->body, "score") != r.score) {
            state.SkipWithError(("the board answered " + (res ? std::to_string(res->status) + " " + res->body
                                                                : std::string("nothing")))
                                    .c_str());
            break;
        }
        if (i % 2 == 0 && !play_alone()) {
            state.SkipWithError("the game alone failed");
            break;
        }
        if (++i % w.records.size() == 0 && !board.empty_table()) {
            state.SkipWithError("cannot empty the board's table");
            break;
        }
    }
    if (submission.empty() || alone.empty()) return;
    const double n = static_cast<double>(submission.size());
    double total = 0, alone_cpu_total = 0;
    for (const double s : submission) total += s;
    for (const double c : alone_cpu) alone_cpu_total += c;
    long shortest = LONG_MAX;
    for (const auto& r : w.records) shortest = std::min(shortest, r.play_ticks);
    state.counters["median_ms"] = 1000 * median(submission);
    state.counters["p99_ms"] = 1000 * percentile(submission, 99);
    state.counters["alone_median_ms"] = 1000 * median(alone);
    state.counters["alone_p99_ms"] = 1000 * percentile(alone, 99);  // the machine's own tail
    state.counters["ratio"] = median(submission) / median(alone);
    // One worker: the records it verified in the time it was asked to.
    state.counters["records_per_s"] = n / total;
    // And by the CPU it and its games used: what one core does.
    state.counters["records_per_cpu_s"] = n / submission_cpu;
    state.counters["board_cpu_ms"] = 1000 * submission_cpu / n;
    state.counters["alone_cpu_ms"] = 1000 * alone_cpu_total / static_cast<double>(alone_cpu.size());
    state.counters["cpu_ratio"] = (submission_cpu / n) / (alone_cpu_total / static_cast<double>(alone_cpu.size()));
    state.counters["records"] = static_cast<double>(w.records.size());
    state.counters["shortest_play_s"] = static_cast<double>(shortest) / 70;
}

}  // namespace

BENCHMARK(BM_BoardSubmission)
    ->Iterations(kRecords * kPasses)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
