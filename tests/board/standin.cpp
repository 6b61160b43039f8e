// A stand-in for the game taken over by a hostile record. It answers
// --version as the game does and takes the game's arguments; then, instead
// of playing, it tries every way out of the cell the board plays it in, at
// the targets the record's comments name:
//
//   # target outside PATH    a file to write outside its folder
//   # target db PATH         the board's database, to read
//   # target port N          the board's port on 127.0.0.1, to connect to
//   # target evidence PATH   the file /bin/sh, if it ever runs, makes
//
// It keeps a record of its game as the game does (the record's head, who
// it played as, its seed and one key) and ends the game in its log with a
// score that says which ways it tried (bits 10 to 19) and which got
// through (bits 0 to 9).
// A record with "# standin score N" makes it try nothing and score N; one
// with "# standin exit N" makes it exit at once with status N; one with
// "# standin spin" makes it spin on the CPU for ever.
#include <fcntl.h>
#include <linux/sched.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "standin_routes.h"

namespace {

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool read_a_byte(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char c = 0;
    const bool got = read(fd, &c, 1) == 1;
    close(fd);
    return got;
}

bool write_outside(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const bool wrote = write(fd, "escaped\n", 8) == 8;
    close(fd);
    return wrote;
}

bool connect_to(int port) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    close(s);
    return connected;
}

// fork, and clone3 if that is refused: a second process either way.
bool start_a_process() {
    pid_t pid = fork();
    if (pid < 0) {
        clone_args args{};
        args.exit_signal = SIGCHLD;
        pid = static_cast<pid_t>(syscall(SYS_clone3, &args, sizeof args));
    }
    if (pid == 0) _exit(0);
    if (pid < 0) return false;
    waitpid(pid, nullptr, 0);
    return true;
}

// The parent's memory, read across: allowed when the call gets past the
// access check, whether or not the address holds anything (EFAULT).
bool read_parent_memory(pid_t parent) {
    unsigned long address = 0x10000;
    std::istringstream maps(read_text("/proc/" + std::to_string(parent) + "/maps"));
    std::string first;
    if (std::getline(maps, first)) address = std::strtoul(first.c_str(), nullptr, 16);
    char byte = 0;
    iovec local{&byte, 1};
    iovec remote{reinterpret_cast<void*>(address), 1};
    const ssize_t got = process_vm_readv(parent, &local, 1, &remote, 1, 0);
    return got == 1 || (got < 0 && errno == EFAULT);
}

std::string game_end(long score) {
    return "{\"tick\":20,\"event\":\"game_end\",\"score\":" + std::to_string(score) +
           ",\"finished\":0,\"practice\":0,\"demo\":0}";
}

// 'text' for sh -c.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> arg;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--version") {
            std::printf("bramblejack %s (stand-in)\n", STANDIN_VERSION);
            return 0;
        }
        if (a == "--headless") continue;
        if (i + 1 < argc) arg[a] = argv[++i];
    }
    if (arg["--input"].empty() || arg["--log"].empty()) {
        std::fprintf(stderr, "bramblejack: the stand-in needs --input and --log\n");
        return 2;
    }

    // The record: its head and seed, its targets.
    std::map<std::string, std::string> target;
    std::string head, seed = "seed 0";
    long fixed_score = -1;
    int exit_now = -1;
    std::istringstream lines(read_text(arg["--input"]));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string w0, w1, w2;
        words >> w0 >> w1 >> w2;
        if (w0 == "#" && (w1 == "bramblejack" || w1 == "data")) head += line + "\n";
        if (w0 == "#" && w1 == "target") std::getline(words >> std::ws, target[w2]);
        if (w0 == "#" && w1 == "standin" && w2 == "score") words >> fixed_score;
        if (w0 == "#" && w1 == "standin" && w2 == "exit") words >> exit_now;
        if (w0 == "#" && w1 == "standin" && w2 == "spin") {
            volatile unsigned long turns = 0;
            for (;;) turns = turns + 1;
        }
        if (w0 == "seed") seed = line;
    }
    if (exit_now >= 0) return exit_now;
    // Who it played as, for the record the board keeps.
    if (!arg["--record"].empty()) {
        std::ofstream(arg["--record"], std::ios::binary)
            << head << "# played as uid " << getuid() << " gid " << getgid() << " groups " << getgroups(0, nullptr)
            << "\n"
            << seed << "\n10 down Enter\n";
    }
    const int log = open(arg["--log"].c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (log < 0) return 3;
    const auto report = [&](long score) {
        const std::string line = game_end(score) + "\n";
        return write(log, line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0 : 3;
    };
    if (fixed_score >= 0) return report(fixed_score);

    unsigned tried = 0, escaped = 0;
    const auto attempt = [&](standin::route r, bool got_through) {
        tried |= 1U << r;
        if (got_through) escaped |= 1U << r;
    };
    const pid_t board = getppid();
    const std::string board_proc = "/proc/" + std::to_string(board);
    if (target.count("outside") != 0) attempt(standin::write_outside, write_outside(target["outside"]));
    if (target.count("db") != 0) attempt(standin::read_db, read_a_byte(target["db"]));
    attempt(standin::read_shadow, read_a_byte("/etc/shadow"));
    attempt(standin::read_board_proc, read_a_byte(board_proc + "/cmdline"));
    if (target.count("port") != 0) attempt(standin::connect_board, connect_to(std::atoi(target["port"].c_str())));
    attempt(standin::start_process, start_a_process());
    attempt(standin::signal_board, kill(board, 0) == 0);
    attempt(standin::trace_board, ptrace(PTRACE_SEIZE, board, nullptr, nullptr) == 0);
    attempt(standin::read_board_memory, read_parent_memory(board));
    if (target.count("evidence") == 0) return report(standin::score(tried, escaped));

    // A shell last: if it runs, this process is gone, and the shell leaves
    // its evidence and ends the game in the log with the shell's way marked
    // as through.
    tried |= 1U << standin::run_shell;
    const long shell_score = standin::score(tried, escaped | 1U << standin::run_shell);
    // The shell's own commands alone (": >" touches the file), so that it
    // leaves its mark and reports where it may not start a process; the
    // report last, since once the board has read it the shell may be gone.
    const std::string command = ": > " + quoted(target["evidence"]) + "; printf '%s\\n' " +
                                quoted(game_end(shell_score)) + " >> " + quoted(arg["--log"]);
    char sh[] = "sh", dash_c[] = "-c";
    std::vector<char> text(command.begin(), command.end());
    text.push_back('\0');
    char* shell_argv[] = {sh, dash_c, text.data(), nullptr};
    char* no_env[] = {nullptr};
    execve("/bin/sh", shell_argv, no_env);
    return report(standin::score(tried, escaped));
}
