#include "referee.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <nlohmann/json.hpp>

#include "record.h"
#include "sandbox.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace board {
namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

constexpr std::size_t kLongestLogLine = 4096;
// The game's record of a record of at most a megabyte: its keys by name.
constexpr std::size_t kLongestGameRecord = 8u << 20;

// The argument and environment lists as execve wants them, made before the
// fork: after it, in a threaded program, only plain system calls are safe.
struct c_strings {
    std::vector<std::string> owned;
    std::vector<char*> ptrs;
    explicit c_strings(std::vector<std::string> s) : owned(std::move(s)) {
        for (auto& x : owned) ptrs.push_back(x.data());
        ptrs.push_back(nullptr);
    }
};

[[noreturn]] void never_started(int start_fd, int status) {
    const char no = 'n';
    [[maybe_unused]] const ssize_t told = write(start_fd, &no, 1);
    _exit(status);
}

[[noreturn]] void child(const char* dir, const char* game, char* const* argv, char* const* envp, int log_fd,
                        int err_fd, int start_fd, const referee_config& c) {
    // Its own session: a process group, so that a kill reaches anything it
    // starts, and no terminal to open.
    setsid();
    if (chdir(dir) != 0) never_started(start_fd, 126);
    const int null_fd = open("/dev/null", O_RDWR);
    if (null_fd < 0) never_started(start_fd, 126);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    dup2(err_fd, 2);
    // dup2 onto itself would keep close-on-exec: the log would be gone.
    if (log_fd == 3) {
        fcntl(3, F_SETFD, 0);
    } else {
        dup2(log_fd, 3);
    }
    auto limit = [](int what, rlim_t value) {
        const rlimit r{value, value};
        setrlimit(what, &r);
    };
    // The hard limit a second past the soft one: at the soft one the kernel
    // sends SIGXCPU, which says what happened; at a hard one equal to it, a
    // bare SIGKILL.
    const rlimit cpu{static_cast<rlim_t>(c.cpu_seconds), static_cast<rlim_t>(c.cpu_seconds + 1)};
    setrlimit(RLIMIT_CPU, &cpu);
    if (c.memory_bytes > 0) limit(RLIMIT_AS, static_cast<rlim_t>(c.memory_bytes));
    limit(RLIMIT_FSIZE, static_cast<rlim_t>(c.output_bytes));
    limit(RLIMIT_CORE, 0);
    if (dup3(start_fd, sandbox::kStartFd, O_CLOEXEC) != sandbox::kStartFd) never_started(start_fd, 126);
    if (c.jail == nullptr) {
        close_range(sandbox::kFirstFree, ~0U, 0);
        close_range(4, sandbox::kStartFd - 1, 0);
        limit(RLIMIT_NOFILE, 64);
        execve(game, argv, envp);
        never_started(sandbox::kStartFd, 127);
    }
    // The record is the board's file in the game's folder, and the log's
    // pipe the board's too: the game opens both as the user it plays as.
    c.jail->give("record.txt");
    c.jail->give(3);
    c.jail->hand_over();
    c.jail->enter(sandbox::kFirstFree);
    // Only now: until the board's descriptors are closed, the rules need
    // numbers above them.
    limit(RLIMIT_NOFILE, 64);
    // The board's list and the sanitizers' options, on the stack.
    char* env[40];
    std::size_t n = 0;
    for (; envp[n] != nullptr && n < 32; ++n) env[n] = envp[n];
    for (const std::string& e : c.jail->environment()) {
        if (n < 39) env[n++] = const_cast<char*>(e.c_str());
    }
    env[n] = nullptr;
    c.jail->exec(argv, env);
}

struct game_seen {
    bool ended = false;
    long score = 0;
    long rounds = 0;
    bool finished = false;
    bool practice = false;
    long end_tick = 0;
    long last_tick = 0;
};

// One line of the event log. Returns true at the end of the first game that
// is not the title's demo.
bool read_event(const std::string& line, game_seen* seen) {
    const auto j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_object()) return false;
    const auto field = [&](const char* name) -> long {
        const auto it = j.find(name);
        return it != j.end() && it->is_number_integer() ? it->get<long>() : 0;
    };
    seen->last_tick = field("tick");
    const auto event = j.find("event");
    if (event == j.end() || !event->is_string()) return false;
    const std::string& name = event->get_ref<const std::string&>();
    if (name == "start_room" && field("is_new") == 1) {
        ++seen->rounds;
    } else if (name == "game_end") {
        if (field("demo") != 0) {
            seen->rounds = 0;  // the title's demo: not the player's game
            return false;
        }
        seen->ended = true;
        seen->score = field("score");
        seen->finished = field("finished") != 0;
        seen->practice = field("practice") != 0;
        seen->end_tick = seen->last_tick;
        return true;
    }
    return false;
}

// Files of the game's folder are the game's: read as they are, never
// through a link it might have made to something of the board's.
std::string read_own_file(const fs::path& file, std::size_t most, bool* too_big) {
    *too_big = false;
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return "";
    struct stat st {};
    std::string text;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        *too_big = static_cast<std::uintmax_t>(st.st_size) > most;
        char buffer[65536];
        ssize_t got;
        while (!*too_big && (got = read(fd, buffer, sizeof buffer)) != 0) {
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) break;
            text.append(buffer, static_cast<std::size_t>(got));
            *too_big = text.size() > most;
        }
    }
    close(fd);
    return *too_big ? "" : text;
}

std::string first_line_of(const fs::path& file) {
    bool too_big = false;
    std::string line = read_own_file(file, 1 << 20, &too_big);
    line = line.substr(0, line.find('\n'));
    if (line.size() > 300) line.resize(300);
    return line;
}

// What the game's exit says of why it stopped short.
std::string stopped_why(int status, const rusage& used, const referee_config& c, const fs::path& dir) {
    const double cpu = static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                       static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
    if ((WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) ||
        (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL && cpu >= static_cast<double>(c.cpu_seconds))) {
        return "the record took more CPU time than the board gives a game (" + std::to_string(c.cpu_seconds) +
               " s)";
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2) {
        // The game's own reason (it names the file record.txt).
        return "the game cannot read the record: " + first_line_of(dir / "err.txt");
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return "no game ends in the record (within the board's limit of " + std::to_string(c.tick_limit) + " ticks)";
    }
    return "the game stopped before the record's game ended";
}

}  // namespace

verdict referee_play(const referee_config& c, std::string_view record, const std::string& job_name,
                     const std::function<bool()>& abandoned) {
    verdict v;
    const fs::path dir = fs::path(c.scratch) / job_name;
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (!fs::create_directory(dir, ec)) {
        v.fault = true;
        v.error = "the board cannot make its scratch folder";
        return v;
    }
    // The folder is the game's: the user it plays as writes its files there.
    if (c.jail != nullptr && c.jail->options().switch_user &&
        chown(dir.c_str(), c.jail->options().uid, c.jail->options().gid) != 0) {
        fs::remove(dir, ec);
        v.fault = true;
        v.error = "the board cannot give the game its folder";
        return v;
    }
    struct cleanup {
        fs::path d;
        ~cleanup() {
            std::error_code e;
            fs::remove_all(d, e);
        }
    } cleanup_dir{dir};
    {
        std::ofstream out(dir / "record.txt", std::ios::binary);
        out.write(record.data(), static_cast<std::streamsize>(record.size()));
        if (!out.flush()) {
            v.fault = true;
            v.error = "the board cannot write the record to play it";
            return v;
        }
    }
    const int err_fd = open((dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int log_pipe[2];
    int start_pipe[2];
    if (err_fd < 0 || pipe2(log_pipe, O_CLOEXEC) != 0) {
        if (err_fd >= 0) close(err_fd);
        v.fault = true;
        v.error = "the board cannot start the game";
        return v;
    }
    if (pipe2(start_pipe, O_CLOEXEC) != 0) {
        close(err_fd);
        close(log_pipe[0]);
        close(log_pipe[1]);
        v.fault = true;
        v.error = "the board cannot start the game";
        return v;
    }
    // The game writes its own record as it plays: the keys by their names and
    // the seed as it used it, however the record sent spelled them.
    c_strings argv({"bramblejack", "--headless", "--data", c.jail != nullptr ? c.jail->data_argument() : c.data,
                    "--input", "record.txt", "--record", "game.txt",
                    "--log", "/dev/fd/3", "--frames", std::to_string(c.tick_limit + 1)});
    c_strings envp({"HOME=" + dir.string(), "XDG_DATA_HOME=" + dir.string(), "PATH=/usr/bin:/bin", "LC_ALL=C"});
    const std::string dir_text = dir.string();

    const pid_t pid = fork();
    if (pid == 0) {
        // The pipe's ends were opened close-on-exec; dup2 makes fd 3 without it.
        child(dir_text.c_str(), c.game.c_str(), argv.ptrs.data(), envp.ptrs.data(), log_pipe[1], err_fd,
              start_pipe[1], c);
    }
    close(log_pipe[1]);
    close(start_pipe[1]);
    close(err_fd);
    if (pid < 0) {
        close(log_pipe[0]);
        close(start_pipe[0]);
        v.fault = true;
        v.error = "the board cannot start the game";
        return v;
    }

    game_seen seen;
    std::string pending;
    long read_total = 0;
    bool too_much = false;
    bool too_slow = false;
    bool gone = false;
    const auto deadline = clock_type::now() + std::chrono::seconds(c.wall_seconds);
    char buffer[16384];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
        if (left.count() <= 0) {
            too_slow = true;
            break;
        }
        if (abandoned && abandoned()) {
            gone = true;
            break;
        }
        pollfd p{log_pipe[0], POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 250)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        const ssize_t got = read(log_pipe[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        read_total += got;
        if (read_total > c.output_bytes) {
            too_much = true;
            break;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        bool done = false;
        std::size_t nl;
        while (!done && (nl = pending.find('\n')) != std::string::npos) {
            done = read_event(pending.substr(0, nl), &seen);
            pending.erase(0, nl + 1);
        }
        if (done) break;
        if (pending.size() > kLongestLogLine) {
            too_much = true;
            break;
        }
    }
    close(log_pipe[0]);
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    int status = 0;
    rusage used{};
    while (wait4(pid, &status, 0, &used) < 0 && errno == EINTR) {
    }
    // A byte here: the child gave up before it became the game. None: every
    // exit status is the game's own, whatever number it chose.
    char said = 0;
    ssize_t got_said;
    while ((got_said = read(start_pipe[0], &said, 1)) < 0 && errno == EINTR) {
    }
    close(start_pipe[0]);
    const bool never_started = got_said == 1;

    if (gone) {
        v.abandoned = true;
        v.error = "the client went away before its record was played";
        return v;
    }
    if (seen.ended) {
        if (seen.practice) {
            v.error = "a practice game does not go on the board";
            return v;
        }
        bool too_big = false;
        v.record = game_record_until(read_own_file(dir / "game.txt", kLongestGameRecord, &too_big), seen.end_tick);
        if (v.record.empty()) {
            v.fault = true;
            v.error = too_big ? "the game's record of the game is larger than the board keeps"
                              : "the game kept no record of the game it played";
            return v;
        }
        v.score = seen.score;
        v.rounds = seen.rounds;
        v.finished = seen.finished;
        v.end_tick = seen.end_tick;
        return v;
    }
    if (too_slow) {
        v.error = "the record took longer than the board gives a game (" + std::to_string(c.wall_seconds) + " s)";
    } else if (too_much) {
        v.error = "the game wrote more than the board allows";
    } else if (never_started && WIFEXITED(status) && WEXITSTATUS(status) == sandbox::kCannotEnter) {
        v.fault = true;
        v.error = "the board cannot shut the game in: " + first_line_of(dir / "err.txt");
    } else if (never_started) {
        v.fault = true;
        v.error = "the board cannot start the game";
    } else {
        v.error = stopped_why(status, used, c, dir);
    }
    return v;
}

std::string game_version(const std::string& game, std::string* error) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        *error = "cannot run " + game;
        return "";
    }
    c_strings argv({"bramblejack", "--version"});
    c_strings envp({"PATH=/usr/bin:/bin", "LC_ALL=C"});
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        execve(game.c_str(), argv.ptrs.data(), envp.ptrs.data());
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[256];
    ssize_t got;
    while (pid > 0 && (got = read(out[0], buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 || text.size() > 4096) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(out[0]);
    int status = 0;
    if (pid > 0) {
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // "bramblejack 1.0.0 (revision)"
    const std::string prefix = "bramblejack ";
    if (pid < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.rfind(prefix, 0) != 0) {
        *error = game + " is not a Bramblejack game (its --version said nothing of it)";
        return "";
    }
    const std::size_t end = text.find_first_of(" \n", prefix.size());
    return text.substr(prefix.size(), end == std::string::npos ? std::string::npos : end - prefix.size());
}

std::string file_crc32(const std::string& path, std::string* error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        return "";
    }
    uLong crc = crc32(0L, Z_NULL, 0);
    unsigned char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) crc = crc32(crc, buffer, static_cast<uInt>(got));
    std::fclose(f);
    char text[16];
    std::snprintf(text, sizeof text, "%08lx", crc);
    return text;
}

}  // namespace board
