#include "sandbox.h"

#include <elf.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace board {
namespace {

namespace fs = std::filesystem;

// Landlock as the kernel has it today: Debian 12's header knows the first
// rights and the attribute's first field, so the rest are spelled out here.
struct ruleset_attr {
    std::uint64_t handled_access_fs;
    std::uint64_t handled_access_net;  // ABI 4
    std::uint64_t scoped;              // ABI 6
};

constexpr std::uint64_t kFsExecute = 1ULL << 0;
constexpr std::uint64_t kFsWriteFile = 1ULL << 1;
constexpr std::uint64_t kFsReadFile = 1ULL << 2;
constexpr std::uint64_t kFsReadDir = 1ULL << 3;
constexpr std::uint64_t kFsRemoveFile = 1ULL << 5;
constexpr std::uint64_t kFsMakeReg = 1ULL << 8;
constexpr std::uint64_t kFsTruncate = 1ULL << 14;  // ABI 3
constexpr std::uint64_t kFsIoctlDev = 1ULL << 15;  // ABI 5
constexpr std::uint64_t kNetBindTcp = 1ULL << 0;
constexpr std::uint64_t kNetConnectTcp = 1ULL << 1;
constexpr std::uint64_t kScopeAbstractUnixSocket = 1ULL << 0;
constexpr std::uint64_t kScopeSignal = 1ULL << 1;
// What a rule on a file (not a folder) may grant.
constexpr std::uint64_t kFileRights = kFsExecute | kFsWriteFile | kFsReadFile | kFsTruncate | kFsIoctlDev;

// Every filesystem right the ABI knows: ABI 1 has the first thirteen, 2
// adds REFER, 3 TRUNCATE, 5 IOCTL_DEV; 4, 6 and 7 add none. A kernel newer
// than this board is held to what the board knows.
std::uint64_t fs_rights(int abi) {
    std::uint64_t r = (1ULL << 13) - 1;
    if (abi >= 2) r |= 1ULL << 13;
    if (abi >= 3) r |= kFsTruncate;
    if (abi >= 5) r |= kFsIoctlDev;
    return r;
}

std::size_t attr_size(int abi) {
    if (abi >= 6) return sizeof(ruleset_attr);
    if (abi >= 4) return offsetof(ruleset_attr, scoped);
    return offsetof(ruleset_attr, handled_access_net);
}

ruleset_attr attr_for(int abi) {
    ruleset_attr a{fs_rights(abi), 0, 0};
    // No TCP port to bind or reach, no abstract socket or signal outside.
    if (abi >= 4) a.handled_access_net = kNetBindTcp | kNetConnectTcp;
    if (abi >= 6) a.scoped = kScopeAbstractUnixSocket | kScopeSignal;
    return a;
}

int landlock_create(const ruleset_attr* attr, std::size_t size, std::uint32_t flags) {
    return static_cast<int>(syscall(SYS_landlock_create_ruleset, attr, size, flags));
}

int landlock_add_path(int ruleset, int fd, std::uint64_t access) {
    landlock_path_beneath_attr beneath{};
    beneath.allowed_access = access;
    beneath.parent_fd = fd;
    return static_cast<int>(syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0));
}

// The game's own pid in the filter's comparisons, put in by the child: no
// pid reaches it (the kernel's largest is 2^22).
constexpr std::uint32_t kSelfPlaceholder = 0x5e1f5e1fU;

// The system calls of the headless game, as strace shows them on whole games,
// a refused record and a game stopped at --frames, in the plain and the
// sanitized build; and a few of the same kind that a C library may take
// instead (the legacy forms, the *at forms). None reaches another process,
// the network or a namespace; Landlock judges every path.
constexpr const char* kAllowed[] = {
    // files, in the folders Landlock leaves it
    "read", "write", "readv", "writev", "pread64", "pwrite64", "lseek", "open", "openat", "close", "close_range",
    "fstat", "stat", "lstat", "newfstatat", "statx", "fstatfs", "statfs", "access", "faccessat", "faccessat2",
    "readlink", "readlinkat", "getcwd", "getdents64", "fcntl", "dup", "dup2", "dup3", "fsync", "fdatasync",
    "ftruncate", "rename", "renameat", "renameat2", "unlink", "unlinkat", "umask",
    // pipes within itself: the address sanitizer tells readable memory so
    "pipe", "pipe2",
    // memory
    "mmap", "munmap", "mprotect", "mremap", "madvise", "brk", "msync", "mincore",
    // itself
    "exit", "exit_group", "getpid", "gettid", "getppid", "getuid", "geteuid", "getgid", "getegid", "getresuid",
    "getresgid", "getgroups", "set_tid_address", "set_robust_list", "get_robust_list", "rseq", "arch_prctl",
    "futex", "sched_yield", "sched_getaffinity", "getrlimit", "setrlimit", "getrusage", "uname", "sysinfo",
    "getrandom", "execve", "execveat",
    // signals to itself (kill and the like are below)
    "rt_sigaction", "rt_sigprocmask", "rt_sigreturn", "sigaltstack", "rt_sigpending", "rt_sigsuspend",
    "rt_sigtimedwait",
    // time
    "clock_gettime", "clock_getres", "gettimeofday", "time", "nanosleep", "clock_nanosleep",
};

std::string errno_text(int e) { return std::strerror(e); }

// The program interpreter the kernel loads for the game (PT_INTERP), "" for
// a static one.
std::string elf_interpreter(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    Elf64_Ehdr eh{};
    if (!in.read(reinterpret_cast<char*>(&eh), sizeof eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
        eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_phentsize != sizeof(Elf64_Phdr)) {
        return "";
    }
    for (int i = 0; i < eh.e_phnum; ++i) {
        Elf64_Phdr ph{};
        in.seekg(static_cast<std::streamoff>(eh.e_phoff + static_cast<std::uint64_t>(i) * sizeof ph));
        if (!in.read(reinterpret_cast<char*>(&ph), sizeof ph)) return "";
        if (ph.p_type != PT_INTERP || ph.p_filesz == 0 || ph.p_filesz > 4096) continue;
        std::string name(static_cast<std::size_t>(ph.p_filesz), '\0');
        in.seekg(static_cast<std::streamoff>(ph.p_offset));
        if (!in.read(name.data(), static_cast<std::streamsize>(name.size()))) return "";
        return name.c_str();
    }
    return "";
}

// The most instructions a filter of ours may have: a child copies it onto
// its stack.
constexpr std::size_t kMostInstructions = 1024;

// "what: why" on stderr, with write(2) alone: a child's last word.
void say(const char* what, const char* subject, int e) {
    const char* why = strerrordesc_np(e);
    const char* parts[] = {what, subject, ": ", why != nullptr ? why : "unknown error", "\n"};
    for (const char* p : parts) {
        if (write(2, p, std::strlen(p)) < 0) break;
    }
}

void never_started() {
    const char no = 'n';
    [[maybe_unused]] const ssize_t told = write(sandbox::kStartFd, &no, 1);
}

[[noreturn]] void cannot_enter(const char* what) {
    say("", what, errno);
    never_started();
    _exit(sandbox::kCannotEnter);
}

}  // namespace

sandbox::~sandbox() {
    for (const rule& r : rules_) close(r.fd);
    if (game_fd_ >= 0) close(game_fd_);
    if (data_folder_fd_ >= 0) close(data_folder_fd_);
}

namespace {

// Above the numbers a child sets up before it enters (0 to 5).
int high_fd(int fd) {
    if (fd < 0 || fd >= sandbox::kFirstFree) return fd;
    const int high = fcntl(fd, F_DUPFD_CLOEXEC, sandbox::kFirstFree);
    close(fd);
    return high;
}

}  // namespace

std::string sandbox::data_argument() const {
    return "/proc/self/fd/" + std::to_string(kDataFolderFd) + "/" + fs::path(options_.data).filename().string();
}

void sandbox::hand_over() const noexcept {
    if (dup2(game_fd_, kGameFd) != kGameFd || dup2(data_folder_fd_, kDataFolderFd) != kDataFolderFd) {
        cannot_enter("the game's descriptors");
    }
}

void sandbox::exec(char* const* argv, char* const* envp) const noexcept {
    syscall(SYS_execveat, kGameFd, "", argv, envp, AT_EMPTY_PATH);
    say("cannot run ", options_.game.c_str(), errno);
    never_started();
    _exit(127);
}

std::shared_ptr<const sandbox> sandbox::make(const sandbox_options& options, std::string* error) {
    std::shared_ptr<sandbox> s(new sandbox());
    s->options_ = options;
    s->game_fd_ = high_fd(open(options.game.c_str(), O_PATH | O_CLOEXEC));
    s->data_folder_fd_ =
        high_fd(open(fs::path(options.data).parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (s->game_fd_ < 0 || s->data_folder_fd_ < 0) {
        *error = "cannot open " + (s->game_fd_ < 0 ? options.game : options.data) + ": " + errno_text(errno);
        return nullptr;
    }

    // --- Landlock: what the game may read, run and write ---------------------
    const int abi = options.landlock ? landlock_create(nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) : -1;
    if (!options.landlock) {
        s->landlock_missing_ = "the board was told to go without it";
    } else if (abi < 0) {
        s->landlock_missing_ = errno == EOPNOTSUPP ? "it is built in but not enabled (lsm= at boot)"
                               : errno == ENOSYS   ? "it was built without it"
                                                   : "landlock_create_ruleset: " + errno_text(errno);
    } else {
        s->abi_ = abi;
        s->handled_fs_ = fs_rights(abi);
        const auto add = [&](const std::string& path, std::uint64_t access, bool required) {
            const int fd = high_fd(open(path.c_str(), O_PATH | O_CLOEXEC));
            if (fd < 0) {
                if (required) *error = "cannot open " + path + " for the games' rules: " + errno_text(errno);
                return !required;
            }
            struct stat st{};
            if (fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode)) access &= kFileRights;
            s->rules_.push_back({fd, access & s->handled_fs_});
            return true;
        };
        // The game and the loader it names are all it may run: no shell.
        if (!add(options.game, kFsExecute | kFsReadFile, true)) return nullptr;
        if (const std::string interp = elf_interpreter(options.game); !interp.empty()) {
            add(interp, kFsExecute | kFsReadFile, false);
        }
        // Its libraries, where the loader and its cache look for them.
        for (const char* p : {"/etc/ld.so.cache", "/usr/lib", "/lib", "/lib64", "/usr/lib64", "/usr/local/lib"}) {
            add(p, kFsReadFile, false);
        }
        if (!add(options.data, kFsReadFile, true)) return nullptr;
        add((fs::path(options.data).parent_path() / "scripts.mbx").string(), kFsReadFile, false);
        for (const auto& p : options.allow_read) {
            if (!add(p, kFsReadFile | kFsReadDir, true)) return nullptr;
        }
        // Tried here, where a failure can still be told plainly.
        const ruleset_attr attr = attr_for(abi);
        const int ruleset = landlock_create(&attr, attr_size(abi), 0);
        if (ruleset < 0) {
            *error = "landlock_create_ruleset: " + errno_text(errno);
            return nullptr;
        }
        for (const rule& r : s->rules_) {
            if (landlock_add_path(ruleset, r.fd, r.access) != 0) {
                *error = "landlock_add_rule: " + errno_text(errno);
                close(ruleset);
                return nullptr;
            }
        }
        close(ruleset);
    }

    // --- seccomp: what it may ask of the kernel ------------------------------
    // Denied with EPERM, so that a call the game merely tries fails like any
    // other; clone3 with ENOSYS, which sends the C library back to clone.
    scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (ctx == nullptr) {
        *error = "seccomp_init failed";
        return nullptr;
    }
    struct ctx_release {
        scmp_filter_ctx c;
        ~ctx_release() { seccomp_release(c); }
    } release{ctx};
    int rc = seccomp_attr_set(ctx, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_ERRNO(ENOSYS));
    for (const char* name : kAllowed) {
        const int nr = seccomp_syscall_resolve_name(name);
        if (nr != __NR_SCMP_ERROR && rc == 0) rc = seccomp_rule_add(ctx, SCMP_ACT_ALLOW, nr, 0);
    }
    // Threads, never processes: CLONE_THREAD, and no namespace of its own.
    constexpr std::uint64_t kCloneMask = CLONE_THREAD | CLONE_NEWNS | CLONE_NEWCGROUP | CLONE_NEWUTS | CLONE_NEWIPC |
                                         CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET;
    if (rc == 0) rc = seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1,
                                       SCMP_A0(SCMP_CMP_MASKED_EQ, kCloneMask, CLONE_THREAD));
    if (rc == 0) rc = seccomp_rule_add(ctx, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0);
    // Signals to itself alone (abort, raise); limits of its own alone.
    for (const int nr : {SCMP_SYS(kill), SCMP_SYS(tkill), SCMP_SYS(tgkill)}) {
        if (rc == 0) rc = seccomp_rule_add(ctx, SCMP_ACT_ALLOW, nr, 1, SCMP_A0(SCMP_CMP_EQ, kSelfPlaceholder));
    }
    if (rc == 0) rc = seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 1, SCMP_A0(SCMP_CMP_EQ, 0));
    if (rc == 0) {
        rc = seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 1, SCMP_A0(SCMP_CMP_EQ, kSelfPlaceholder));
    }
    // Is stdout a terminal; nothing else of ioctl.
    for (const unsigned long request : {static_cast<unsigned long>(TCGETS), static_cast<unsigned long>(TIOCGWINSZ)}) {
        if (rc == 0) rc = seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(ioctl), 1, SCMP_A1(SCMP_CMP_EQ, request));
    }
    // What the C library and the sanitizers ask of prctl about themselves.
    for (const int option : {PR_CAPBSET_READ, PR_GET_DUMPABLE, PR_SET_NAME, PR_GET_NAME, PR_SET_VMA,
                             PR_GET_NO_NEW_PRIVS}) {
        if (rc == 0) {
            rc = seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(prctl), 1,
                                  SCMP_A0(SCMP_CMP_EQ, static_cast<std::uint64_t>(option)));
        }
    }
    if (rc != 0) {
        *error = "seccomp_rule_add: " + errno_text(-rc);
        return nullptr;
    }
    // The program itself, kept to be loaded by each child with no allocation.
    const int mem = static_cast<int>(syscall(SYS_memfd_create, "bramblejack-board-filter", MFD_CLOEXEC));
    if (mem < 0 || seccomp_export_bpf(ctx, mem) != 0 || lseek(mem, 0, SEEK_SET) != 0) {
        if (mem >= 0) close(mem);
        *error = "cannot export the seccomp filter";
        return nullptr;
    }
    std::string bytes;
    char buffer[4096];
    for (ssize_t got; (got = read(mem, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(got));
    close(mem);
    s->filter_.resize(bytes.size() / sizeof(sock_filter));
    std::memcpy(s->filter_.data(), bytes.data(), s->filter_.size() * sizeof(sock_filter));
    for (std::size_t i = 0; i < s->filter_.size(); ++i) {
        if (s->filter_[i].k == kSelfPlaceholder) s->self_slots_.push_back(i);
    }
    // libseccomp shares the blocks that kill, tkill, tgkill and prlimit64
    // have alike, so how many there are is its business; each must be a
    // comparison, or the program is not the one meant.
    bool slots_ok = !s->self_slots_.empty();
    for (const std::size_t i : s->self_slots_) {
        slots_ok = slots_ok && s->filter_[i].code == (BPF_JMP | BPF_JEQ | BPF_K);
    }
    if (s->filter_.empty() || bytes.size() % sizeof(sock_filter) != 0 || s->filter_.size() > kMostInstructions ||
        !slots_ok) {
        *error = "the seccomp filter is not the program expected";
        return nullptr;
    }

    // --- environment: the sanitizers' options, their leak check off ---------
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const char* value = std::getenv(name);
        std::string v = value != nullptr ? value : "";
        if (std::strcmp(name, "UBSAN_OPTIONS") != 0) v += (v.empty() ? "" : ":") + std::string("detect_leaks=0");
        if (!v.empty()) s->environment_.push_back(std::string(name) + "=" + v);
    }
    return s;
}

void sandbox::enter(int first_close, bool own_folder) const noexcept {
    int ruleset = -1;
    if (abi_ > 0) {
        const ruleset_attr attr = attr_for(abi_);
        ruleset = landlock_create(&attr, attr_size(abi_), 0);
        if (ruleset < 0) cannot_enter("landlock_create_ruleset");
        for (const rule& r : rules_) {
            if (landlock_add_path(ruleset, r.fd, r.access) != 0) cannot_enter("landlock_add_rule");
        }
        // Its own folder: files read, written, replaced and removed; no
        // links, devices, pipes, sockets or programs there.
        if (own_folder) {
            const int here = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
            const std::uint64_t access =
                (kFsReadFile | kFsWriteFile | kFsReadDir | kFsMakeReg | kFsRemoveFile | kFsTruncate) & handled_fs_;
            if (here < 0 || landlock_add_path(ruleset, here, access) != 0) cannot_enter("the game's folder");
            close(here);
        }
        // Its own /proc entry, which the sanitized game reads (its maps):
        // the board's, beside it, stays out of reach.
        const int self = open("/proc/self", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (self >= 0) {
            if (landlock_add_path(ruleset, self, kFsReadFile | kFsReadDir) != 0) cannot_enter("/proc/self");
            close(self);
        }
    }
    // The user: groups first, while it still may.
    if (options_.switch_user) {
        if (syscall(SYS_setgroups, 0, nullptr) != 0) cannot_enter("setgroups");
        if (syscall(SYS_setresgid, options_.gid, options_.gid, options_.gid) != 0) cannot_enter("setresgid");
        if (syscall(SYS_setresuid, options_.uid, options_.uid, options_.uid) != 0) cannot_enter("setresuid");
    }
    // The headless game starts no thread: the process itself and no more.
    // Set after the change of user, whose other processes would count
    // against an execve made over this limit.
    const rlimit one{1, 1};
    if (setrlimit(RLIMIT_NPROC, &one) != 0) cannot_enter("RLIMIT_NPROC");
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) cannot_enter("no_new_privs");
    if (ruleset >= 0) {
        if (syscall(SYS_landlock_restrict_self, ruleset, 0) != 0) cannot_enter("landlock_restrict_self");
        close(ruleset);
    }
    if (syscall(SYS_close_range, first_close, ~0U, 0) != 0) cannot_enter("close_range");

    // The filter, with the game's pid where it is compared; on the stack,
    // this is a child of a threaded program.
    sock_filter program[kMostInstructions];
    std::memcpy(program, filter_.data(), filter_.size() * sizeof(sock_filter));
    const auto self_pid = static_cast<std::uint32_t>(getpid());
    for (const std::size_t i : self_slots_) program[i].k = self_pid;
    sock_fprog prog{static_cast<unsigned short>(filter_.size()), program};
    if (syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &prog) != 0) cannot_enter("seccomp");
}

void sandbox::give(const char* file) const noexcept {
    if (options_.switch_user && fchownat(AT_FDCWD, file, options_.uid, options_.gid, AT_SYMLINK_NOFOLLOW) != 0) {
        cannot_enter(file);
    }
}

void sandbox::give(int fd) const noexcept {
    if (options_.switch_user && fchown(fd, options_.uid, options_.gid) != 0) cannot_enter("the log's pipe");
}

std::string sandbox::check() const {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return "cannot make a pipe: " + errno_text(errno);
    std::vector<std::string> env_text = {"PATH=/usr/bin:/bin", "LC_ALL=C"};
    env_text.insert(env_text.end(), environment_.begin(), environment_.end());
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    char arg0[] = "bramblejack", arg1[] = "--version";
    char* argv[] = {arg0, arg1, nullptr};
    const bool has_scripts = faccessat(data_folder_fd_, "scripts.mbx", F_OK, 0) == 0;
    const std::string data = data_argument();
    const std::string scripts = "/proc/self/fd/" + std::to_string(kDataFolderFd) + "/scripts.mbx";

    const pid_t pid = fork();
    if (pid == 0) {
        const int null_fd = open("/dev/null", O_RDONLY);
        if (null_fd < 0) _exit(126);
        dup2(null_fd, 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        close(kStartFd);
        hand_over();
        enter(kFirstFree, false);
        const auto readable = [](const std::string& path) {
            const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                close(fd);
                return true;
            }
            say("cannot read ", path.c_str(), errno);
            return false;
        };
        if (!readable(data) || (has_scripts && !readable(scripts))) _exit(3);
        exec(argv, envp.data());
    }
    close(out[1]);
    std::string text;
    char buffer[512];
    for (ssize_t got; pid > 0 && (got = read(out[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 || text.size() > 4096) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(out[0]);
    if (pid < 0) return "cannot fork: " + errno_text(errno);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && text.rfind("bramblejack ", 0) == 0) return "";
    const std::string first = text.substr(0, text.find('\n'));
    return first.empty() ? "the game shut in said nothing to --version" : first;
}

}  // namespace board
