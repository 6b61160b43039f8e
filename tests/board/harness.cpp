/*
 * Runs the game and the score board as child processes and checks what the board does against what
 * the game itself reports. A game is played natively from a key script in a throwaway folder; its
 * record is then posted over HTTP and the listed entry compared with the score and rounds read
 * from the game's own log. The board must be started before a client is made, since the port is
 * known only from its first output. HTTP goes either through httplib or, where the source address
 * or exact bytes matter, over a plain socket. The database can also be read directly through
 * SQLite. Launch and I/O failures mostly come back as -1 or error text, while broken expectations
 * are reported to gtest.
 */
#include "harness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/script_keys.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace board_test {
namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

// Every spawn in one place: argv[0] is the program's path; out_fd and
// err_fd become its stdout and stderr; dir its working folder ("" to keep
// ours); env is added to ours.
pid_t spawn(const std::vector<std::string>& argv, int out_fd, int err_fd, const std::string& dir,
            const std::vector<std::string>& env) {
    // An inherited variable is dropped when env names it too, so the child never sees two values
    // for one name. The comparison includes the '=', so "TZ=UTC" replaces "TZ=..." but leaves
    // "TZDIR=..." alone.
    std::vector<std::string> env_all;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const auto& mine : env) {
            if (entry.substr(0, entry.find('=') + 1) == mine.substr(0, mine.find('=') + 1)) replaced = true;
        }
        if (!replaced) env_all.push_back(entry);
    }
    env_all.insert(env_all.end(), env.begin(), env.end());
    // These arrays only borrow the strings' memory, so env_all must be complete before its
    // pointers are taken: a later push_back could move the strings.
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env_all) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads end-of-file on stdin at once, so it cannot wait on the terminal of the test
    // run.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copies made by dup2 do not carry close-on-exec, so callers can open their files with
    // O_CLOEXEC and the child still keeps descriptors 1 and 2. A negative descriptor leaves that
    // stream as inherited.
    if (out_fd >= 0) posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    if (err_fd >= 0) posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
    // The folder changes before the program is executed, so a relative argv[0] would be looked up
    // from dir. There is no PATH search either, so argv[0] has to be a real path.
    if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Blocks until the child ends and reaps it. Gives the exit code, or -1 if a signal ended the child
// or the wait itself failed; an interrupted wait is simply taken up again.
int wait_for(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A missing field and one that is not an integer both read as 0. JSON true is not an integer here,
// so flags must be logged as 1 to count as set.
long field(const json& j, const char* name) {
    const auto it = j.find(name);
    return it != j.end() && it->is_number_integer() ? it->get<long>() : 0;
}

}  // namespace

// TMPDIR is used only when it is an absolute path. mkdtemp overwrites the X's in place, so pattern
// holds the real folder name afterwards.
scratch_dir::scratch_dir(const std::string& prefix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
    path_ = pattern;
}

scratch_dir::~scratch_dir() {
    // With an error code given, remove_all reports trouble there instead of throwing, which a
    // destructor must not do.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

// Output of both streams is appended to out_file, so several runs can share one file. The result
// is the exit code, or -1 if the file could not be opened, the program not started, or a signal
// ended it.
int run_program(const std::vector<std::string>& argv, const std::string& out_file,
                const std::vector<std::string>& env) {
    const int fd = open(out_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    const pid_t pid = spawn(argv, fd, fd, "", env);
    close(fd);
    return pid < 0 ? -1 : wait_for(pid);
}

// Fills g from the first game_end that is not a demo's, and leaves it untouched if there is none.
// Rounds are counted from start_room events with is_new 1, so a room entered again does not count.
void read_players_game(const std::string& log, native_game* g) {
    std::istringstream in(log);
    long rounds = 0;
    for (std::string line; std::getline(in, line);) {
        // Parsing without exceptions turns a broken line, such as one cut short when the game
        // stopped, into a value that is not an object, and the line is skipped.
        const json j = json::parse(line, nullptr, false);
        if (!j.is_object() || !j.contains("event")) continue;
        const std::string event = j["event"].get<std::string>();
        if (event == "start_room" && field(j, "is_new") == 1) ++rounds;
        if (event != "game_end") continue;
        if (field(j, "demo") == 1) {
            // Rounds seen in a demo belong to no player. With two new rooms, a demo's end, three
            // new rooms and then the player's end, the result is 3, not 5.
            rounds = 0;
            continue;
        }
        g->ended = true;
        g->score = field(j, "score");
        g->finished = field(j, "finished") == 1;
        g->practice = field(j, "practice") == 1;
        g->end_tick = field(j, "tick");
        g->rounds = rounds;
        return;
    }
}

// Plays the script for at most the given frames and returns everything as strings, because the
// folder with the files is deleted when dir goes out of scope. A game that did not end within the
// frames still returns its record and log, with nothing filled in from a game_end.
native_game play_native(const std::string& input, long frames, const std::vector<std::string>& args) {
    scratch_dir dir("board-native");
    write_raw(dir.file("keys.txt"), input);
    const int out = open(dir.file("out.txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    // In a folder of its own: the game keeps its files in the working folder.
    std::vector<std::string> argv = {BRAMBLEJACK_BINARY, "--headless", "--data", BRAMBLEJACK_DATA_FILE, "--input",
                                     "keys.txt", "--record", "rec.txt", "--log", "run.log", "--frames",
                                     std::to_string(frames)};
    // The caller's options come after the standard ones.
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = spawn(argv, out, out, dir.path(), {});
    close(out);
    native_game g;
    // The record and log are read only after the child has ended, when it can write no more to
    // them.
    g.status = pid < 0 ? -1 : wait_for(pid);
    g.record = read_file(dir.file("rec.txt"));
    g.log = read_file(dir.file("run.log"));
    read_players_game(g.log, &g);
    return g;
}

std::string short_game_keys(unsigned long seed) {
    return "seed " + std::to_string(seed) +
           "\n300 tap Enter\n500 down Left\n530 up Left\n540 tap Space\n";
}

// Keeps the part of a record up to and including end_tick: with 540, a line starting "540 " stays
// and one starting "541 " ends the copy. Lines that do not begin with a digit are kept as they are
// met, except for the "# end " line, which would describe the full recording. Each kept line gets
// a newline, even if the last one had none.
std::string record_until(const std::string& record, long end_tick) {
    std::istringstream in(record);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("# end ", 0) == 0) continue;
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])) != 0 && std::stol(line) > end_tick) {
            break;
        }
        out += line + "\n";
    }
    return out;
}

// Cuts the log after the line holding the first such event, or returns it whole if the event is
// absent. The search is on plain text, so it relies on the log having no space after the colon.
std::string log_until(const std::string& log, const std::string& event) {
    const std::size_t at = log.find("\"event\":\"" + event + "\"");
    if (at == std::string::npos) return log;
    return log.substr(0, log.find('\n', at) + 1);
}

// Replaces the first line that equals the given one in full: "seed 1" does not match "seed 12".
// The old newline stays, so the replacement should not bring its own. If nothing matches, the test
// is marked failed and the text comes back unchanged.
std::string replace_line(const std::string& text, const std::string& line, const std::string& with) {
    for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
        if (text.compare(at, line.size(), line) == 0 &&
            (at + line.size() == text.size() || text[at + line.size()] == '\n')) {
            return text.substr(0, at) + with + text.substr(at + line.size());
        }
        // Without this stop, npos + 1 would wrap round to 0 and the search would start over
        // forever.
        if (text.find('\n', at) == std::string::npos) break;
    }
    ADD_FAILURE() << "no line '" << line << "' in\n" << text;
    return text;
}

// A test that leaves early must not leave a board running, so this kills at once instead of
// waiting for an orderly stop.
board_process::~board_process() {
    if (pid_ > 0) kill_now();
}

// Starts the board and returns true only once it has announced its address. On false, error_ says
// why and no child is left. The prefix goes in front of the whole command, so its first word
// becomes the program that is spawned.
bool board_process::start(const std::string& db, const std::string& folder, const std::vector<std::string>& extra,
                          const std::vector<std::string>& prefix) {
    std::vector<std::string> argv = {BOARD_BINARY, "--host", "127.0.0.1", "--port", "0", "--db", db,
                                     "--game", BRAMBLEJACK_BINARY, "--data", BRAMBLEJACK_DATA_FILE,
                                     // Well past the longest game here; a game that never ends
                                     // is given up on sooner.
                                     "--tick-limit", "30000"};
#ifdef BRAMBLEJACK_SANITIZE
    // The sanitized game maps far more than the board's usual limit.
    argv.insert(argv.end(), {"--memory-limit", "0"});
#endif
    // The loads here come from one address: a test of the limits a client
    // is held to names them itself, and the others are left at their defaults.
    if (std::none_of(extra.begin(), extra.end(), [](const std::string& a) { return a.rfind("--client-", 0) == 0; })) {
        argv.insert(argv.end(), {"--client-records", "4096", "--client-rate", "1000000", "--client-burst", "1000000",
                                 "--client-daily", "100000000"});
    }
    if (std::find(extra.begin(), extra.end(), "--connections") == extra.end()) {
        argv.insert(argv.end(), {"--connections", "1000"});
    }
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.insert(argv.begin(), prefix.begin(), prefix.end());
    // The process id keeps test programs that share a folder apart, and the counter keeps boards
    // within one program apart, also when threads start them together.
    static std::atomic<int> started{0};
    err_file_ = folder + "/board-" + std::to_string(getpid()) + "-" + std::to_string(++started) + ".err";
    const int err = open(err_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int out[2];
    if (err < 0 || pipe2(out, O_CLOEXEC) != 0) {
        error_ = "cannot make the board's output files";
        return false;
    }
    // Its scratch folders (of the games it plays) in ours: left behind by a
    // SIGKILL, they go with the test's.
    if (std::find(extra.begin(), extra.end(), "--scratch") == extra.end()) {
        argv.insert(argv.end(), {"--scratch", folder + "/scratch"});
    }
    pid_ = spawn(argv, out[1], err, "", {});
    // Our copy of the write end has to go, or the read below would never see end-of-file if the
    // board died before announcing itself.
    close(out[1]);
    close(err);
    if (pid_ < 0) {
        close(out[0]);
        error_ = "cannot start " + argv[0];
        return false;
    }
    // "bramblejack-board: http://127.0.0.1:PORT/ (...)"
    const std::string ready = "bramblejack-board: http://127.0.0.1:";
    std::string text;
    const auto deadline = clock_type::now() + std::chrono::seconds(120);
    const auto said = [&] {
        const std::size_t at = text.find(ready);
        return at != std::string::npos && text.find("/ ", at + ready.size()) != std::string::npos;
    };
    while (!said() && clock_type::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        // The short wait lets the loop look at the deadline again even if the board prints
        // nothing.
        if (poll(&p, 1, 500) <= 0) continue;
        char buffer[512];
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // End-of-file means the board has closed its stdout, most likely by exiting, so waiting
        // longer is pointless.
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(out[0]);
    if (!said()) {
        error_ = "the board never said where it listens; stdout: " + text + "; stderr: " + stderr_text();
        kill_now();
        return false;
    }
    // stoi stops at the slash that follows the digits.
    port_ = std::stoi(text.substr(text.find(ready) + ready.size()));
    return true;
}

std::string board_process::stderr_text() const { return read_file(err_file_); }

// Needs a successful start, which sets port_. Each call builds a separate client, so threads can
// each have their own.
httplib::Client board_process::client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_connection_timeout(30, 0);
    c.set_read_timeout(300, 0);
    c.set_write_timeout(60, 0);
    return c;
}

// Asking also reaps a board that has exited. pid_ is then cleared, so that no later signal can hit
// an unrelated process given the same number; stop() after that returns -1, as the exit code is
// gone.
bool board_process::running() {
    if (pid_ <= 0) return false;
    int status = 0;
    const pid_t got = waitpid(pid_, &status, WNOHANG);
    if (got == pid_) pid_ = -1;
    return pid_ > 0;
}

// SIGKILL cannot be caught, so the wait that follows is for the kernel only. Calling this again,
// or without a running board, does nothing.
void board_process::kill_now() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    wait_for(pid_);
    pid_ = -1;
}

// Asks for an orderly end and returns the board's exit code. It returns -1 if no board was
// running, a signal ended it, or it had to be killed after the deadline.
int board_process::stop() {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    const auto deadline = clock_type::now() + std::chrono::minutes(2);
    while (clock_type::now() < deadline) {
        int status = 0;
        // waitpid has no time limit of its own, so it is polled without blocking to keep to the
        // deadline.
        const pid_t got = waitpid(pid_, &status, WNOHANG);
        if (got == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "the board did not stop on SIGTERM within two minutes";
    kill_now();
    return -1;
}

// Flattens an httplib result so that tests need not check for a missing response first: a failed
// request has only error set. A body that is not JSON leaves j as a discarded value instead of
// throwing.
reply to_reply(const httplib::Result& r) {
    reply out;
    if (!r) {
        out.error = httplib::to_string(r.error());
        return out;
    }
    out.status = r->status;
    out.body = r->body;
    out.content_type = r->get_header_value("Content-Type");
    out.j = json::parse(out.body, nullptr, false);
    return out;
}

// The query is appended as it stands, so it must bring its own "?", as name_query's result does.
reply post_record(httplib::Client& c, const std::string& query, const std::string& record) {
    return to_reply(c.Post("/api/games" + query, record, "text/plain"));
}

std::string name_query(const std::string& name) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "?name=";
    for (const char ch : name) {
        // isalnum is undefined for negative values, which a plain char can hold for bytes above
        // 127.
        const auto u = static_cast<unsigned char>(ch);
        if (std::isalnum(u) != 0) {
            out += ch;
        } else {
            out += '%';
            // Each other byte becomes two hex digits, high half first: a space, 0x20, gives "%20",
            // so "A b" becomes "?name=A%20b". Names in UTF-8 are encoded byte by byte.
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out;
}

reply get(httplib::Client& c, const std::string& path) { return to_reply(c.Get(path)); }

namespace {
const char* const kFakeTime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1";
}  // namespace

// To be asked before at_fake_time is used: the dynamic loader only warns about a preload library
// it cannot find, and the board would then run on real time.
bool fake_time_installed() { return access(kFakeTime, R_OK) == 0; }

// Makes a prefix for board_process::start, which passes no environment of its own to the child.
// env sets the variables and then replaces itself with the board, so the pid still is the board's
// and the test process keeps its real clock. The "@" lets time run on from the given moment
// instead of freezing it, and the monotonic clock stays real so that timeouts keep their length.
std::vector<std::string> at_fake_time(const std::string& when) {
    std::vector<std::string> prefix = {"/usr/bin/env", "TZ=UTC", std::string("LD_PRELOAD=") + kFakeTime,
                                       "FAKETIME=@" + when, "FAKETIME_DONT_FAKE_MONOTONIC=1"};
#ifdef BRAMBLEJACK_SANITIZE
    // Preloaded, libfaketime comes before the sanitizer's runtime.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Options already set are kept in front, joined by a colon: "a=1" becomes
    // "a=1:verify_asan_link_order=0".
    prefix.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr && *asan != 0 ? std::string(asan) + ":" : "") +
                     "verify_asan_link_order=0");
#endif
    return prefix;
}

int raw_connect(int port, const std::string& from) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // The port stays 0, so the kernel picks a free one.
    sockaddr_in at{};
    at.sin_family = AF_INET;
    if (inet_pton(AF_INET, from.c_str(), &at.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) {
        close(fd);
        return -1;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends the bytes exactly as given and collects the answer for up to 60 seconds. Normally it stops
// when the first answer is complete; with until_closed it reads until the other side closes, so
// whatever follows that answer ends up in body too.
raw_answer raw_exchange(int port, const std::string& request, const std::string& from, bool until_closed) {
    raw_answer a;
    const int fd = raw_connect(port, from);
    if (fd < 0) {
        a.error = std::string("cannot connect from ") + from + ": " + std::strerror(errno);
        return a;
    }
    // Sending and receiving share one loop, so neither may block: the board may answer, or refuse,
    // before it has taken the whole request.
    fcntl(fd, F_SETFL, O_NONBLOCK);
    std::size_t sent = 0;
    bool sending = true;
    std::string in;
    std::size_t want = std::string::npos;  // the whole answer's size, once its head is in
    const auto deadline = clock_type::now() + std::chrono::seconds(60);
    while (clock_type::now() < deadline && (until_closed || want == std::string::npos || in.size() < want)) {
        // Once sending is over POLLOUT is no longer asked for; a socket is nearly always writable,
        // and poll would return at once each time.
        pollfd p{fd, static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0};
        if (poll(&p, 1, 200) <= 0) continue;
        if (sending && (p.revents & POLLOUT) != 0) {
            const ssize_t n = send(fd, request.data() + sent, std::min<std::size_t>(65536, request.size() - sent),
                                   MSG_NOSIGNAL);
            if (n > 0) sent += static_cast<std::size_t>(n);
            // A failed send ends only the sending. An answer may already be waiting, so reading
            // goes on.
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || sent == request.size()) sending = false;
        }
        if ((p.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            char buffer[16384];
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                in.append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                // A reset after some bytes have arrived is no error in itself; what came is still
                // parsed below.
                if (n < 0 && in.empty()) a.error = std::string("recv: ") + std::strerror(errno);
                break;
            }
        }
        const std::size_t end = in.find("\r\n\r\n");
        if (want == std::string::npos && end != std::string::npos) {
            std::size_t length = 0;
            // The header counts only if it lies before the blank line, so the same words in a body
            // are ignored. With the head ending at 100 and a length of 5, want is 100 + 4 + 5 =
            // 109. Without the header the answer is taken to end with its head.
            const std::size_t at = in.find("\r\nContent-Length: ");
            if (at != std::string::npos && at < end) length = std::stoul(in.substr(at + 18));
            want = end + 4 + length;
        }
    }
    close(fd);
    a.all = in;
    const std::size_t end = in.find("\r\n\r\n");
    if (in.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos) {
        // An error noted while receiving says more than this one, so it is kept.
        if (a.error.empty()) a.error = "no answer: '" + in.substr(0, 200) + "'";
        return a;
    }
    a.status = std::atoi(in.c_str() + 9);
    a.head = in.substr(0, end);
    a.body = in.substr(end + 4);
    return a;
}


// Returns an empty array when the answer is not a list, so callers can loop over the result; the
// failure has been reported by then.
json listing(httplib::Client& c) {
    const reply r = get(c, "/api/top?n=1000");
    EXPECT_EQ(r.status, 200) << r.error << r.body;
    EXPECT_TRUE(r.j.is_array()) << r.body;
    return r.j.is_array() ? r.j : json::array();
}

// Plays n games once per distinct n and hands the same ones to later callers. The lock is held
// while they are played, so a second caller waits instead of playing them again. The returned
// reference stays good because a std::map does not move its elements when others are added.
const std::vector<varied_game>& varied_games(int n) {
    static std::mutex mutex;
    static std::map<int, std::vector<varied_game>> made;
    std::lock_guard lock(mutex);
    if (const auto it = made.find(n); it != made.end()) return it->second;
    // Sized beforehand so that each thread writes only to its own slots, with no lock and no
    // reallocation.
    std::vector<varied_game> out(static_cast<std::size_t>(n));
    std::atomic<int> next{0};
    std::vector<std::thread> players;
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t) {
        players.emplace_back([&] {
            // The atomic counter hands each index to exactly one thread, and a thread leaves when
            // it draws n or more.
            for (int i; (i = next++) < n;) {
                // Each its own seed; Round 1's demo script begun a tick or
                // two apart, and given up after its first 1 to 27 presses.
                const std::string script = round_script_keys(1, 450 + i % 5);
                std::size_t cut = 0;
                // A press takes two lines, down and up. For i = 3 that is 1 + 21 % 27 = 22
                // presses, or 44 lines; a shorter script is used whole.
                for (int lines = 2 * (1 + i * 7 % 27); lines > 0 && cut < script.size(); --lines) {
                    cut = script.find('\n', cut) + 1;
                }
                const native_game g = play_native(
                    "seed " + std::to_string(4320000 + i) + "\n300 tap Enter\n" + script.substr(0, cut), 8000);
                char name[16];
                std::snprintf(name, sizeof name, "Game%03d", i);
                // A game that never ended gets score -1, which check_varied_games reports.
                out[static_cast<std::size_t>(i)] = {name, g.record, g.ended ? g.score : -1, g.rounds, g.end_tick};
            }
        });
    }
    for (auto& p : players) p.join();
    return made.emplace(n, std::move(out)).first->second;
}

// The ASSERTs leave only this function, so a caller that must not go on has to check for a fatal
// failure itself.
void check_varied_games(const std::vector<varied_game>& games) {
    std::set<long> scores;
    for (const auto& g : games) {
        ASSERT_GE(g.score, 0) << g.name << " never ended natively:\n" << g.record;
        scores.insert(g.score);
    }
    // Else an entry listed under another's name could pass unseen.
    ASSERT_GE(scores.size(), std::min<std::size_t>(5, games.size() / 4));
}

// Tries again only while the board answers 503, with a pause in between. After five minutes the
// last 503 is returned for the test to judge.
reply send_game(httplib::Client& c, const varied_game& g) {
    const auto give_up = clock_type::now() + std::chrono::minutes(5);
    for (;;) {
        reply r = post_record(c, name_query(g.name), g.record);
        if (r.status != 503 || clock_type::now() > give_up) return r;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

// Checks that the table holds each game once, with its own score and rounds, in rank order. Games
// are matched by name, so their names must differ.
void expect_listed_once(const json& table, const std::vector<varied_game>& games) {
    std::map<std::string, const varied_game*> by_name;
    for (const auto& g : games) by_name[g.name] = &g;
    std::set<std::string> names;
    std::set<long long> ids;
    long last_score = -1;
    long long last_id = -1;
    long place = 0;
    for (const auto& e : table) {
        const std::string name = e.value("name", std::string());
        const long long id = e.value("id", -1LL);
        const long score = e.value("score", -1L);
        EXPECT_TRUE(names.insert(name).second) << name << " is listed twice";
        EXPECT_TRUE(ids.insert(id).second) << "id " << id << " is listed twice";
        // place must advance for each row, which is why this stands before the continue for
        // unknown names.
        EXPECT_EQ(e.value("place", 0L), ++place) << e.dump();
        if (last_score >= 0) {
            // Higher scores come first and equal ones go by smaller id: 500 with id 7 may precede
            // 500 with id 9, but not follow it.
            EXPECT_TRUE(score < last_score || (score == last_score && id > last_id)) << e.dump();
        }
        last_score = score;
        last_id = id;
        const auto it = by_name.find(name);
        if (it == by_name.end()) {
            ADD_FAILURE() << "an entry no one sent: " << e.dump();
            continue;
        }
        EXPECT_EQ(score, it->second->score) << e.dump();
        EXPECT_EQ(e.value("rounds", -1L), it->second->rounds) << e.dump();
    }
    // The loop sees only rows that are there; this catches games missing from the table.
    EXPECT_EQ(names.size(), games.size());
}

namespace {

struct sqlite_file {
    sqlite3* db = nullptr;
    explicit sqlite_file(const std::string& file) {
        // Without the create flag a wrong path is an error instead of a new, empty database.
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << "cannot open " << file << ": " << (db != nullptr ? sqlite3_errmsg(db) : "?");
        }
        // A running board may hold a lock on the file, so a query waits up to 30 seconds for it.
        sqlite3_busy_timeout(db, 30000);
    }
    ~sqlite_file() { sqlite3_close(db); }
    // Every row of the answer, its columns joined by tabs.
    std::string query(const char* sql) {
        sqlite3_stmt* s = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
            return out;
        }
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                // The text belongs to SQLite and lasts only until the next step, so it is copied
                // at once. Numbers come converted to text, and an SQL NULL shows as the word NULL.
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
                out += (i > 0 ? "\t" : "") + std::string(t != nullptr ? t : "NULL");
            }
            out += "\n";
        }
        // Any end other than SQLITE_DONE means the rows gathered so far may be incomplete.
        if (rc != SQLITE_DONE) ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
        // A statement left open would keep sqlite3_close from closing the database.
        sqlite3_finalize(s);
        return out;
    }
};

}  // namespace

// The fixed order lets two dumps be compared as plain strings to see whether anything in the table
// changed.
std::string table_dump(const std::string& db_file) {
    return sqlite_file(db_file).query(
        "SELECT id, hash, name, score, rounds, finished, created, record FROM entries ORDER BY id");
}

// A sound database gives "ok\n", the newline being added by query.
std::string integrity_check(const std::string& db_file) {
    return sqlite_file(db_file).query("PRAGMA integrity_check");
}

// Counts the rows beyond the first for each hash: hashes a, a, b give 3 - 2 = 1, and 0 means that
// all differ.
long duplicate_hashes(const std::string& db_file) {
    return std::stol(sqlite_file(db_file).query("SELECT count(*) - count(DISTINCT hash) FROM entries"));
}

}  // namespace board_test
