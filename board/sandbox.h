// The cell a record's game plays in. A record is a stranger's file and the
// game that plays it is a large program: if a record ever takes the game
// over, what it has then is this cell and nothing of the board's.
//
// The game runs as a user of no account (when the board is root), with no
// new privileges, under a seccomp filter that lets it do what a headless
// game does and denies the rest with an error, and under Landlock rules
// that let it read the game, its libraries and its data, run nothing but
// the game, and write nowhere but its own folder.
#pragma once

#include <linux/filter.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace board {

struct sandbox_options {
    std::string game;                     // the game's binary
    std::string data;                     // its data archive; scripts.mbx beside it is read too
    std::vector<std::string> allow_read;  // more to read beneath (libraries kept in odd places)
    // false: shut in as on a kernel without Landlock, by the rest alone.
    bool landlock = true;
    // The user the games play as, when the board is root and can change.
    bool switch_user = false;
    std::string user;
    uid_t uid = 0;
    gid_t gid = 0;
};

class sandbox {
public:
    // Opens what the Landlock rules name and builds the seccomp program, once
    // for every game. nullptr, with the reason in *error, if it cannot.
    static std::shared_ptr<const sandbox> make(const sandbox_options& options, std::string* error);
    ~sandbox();
    sandbox(const sandbox&) = delete;
    sandbox& operator=(const sandbox&) = delete;

    // The Landlock ABI the games are held by; 0 when the kernel has none,
    // and landlock_missing() says what the kernel answered.
    int landlock_abi() const { return abi_; }
    const std::string& landlock_missing() const { return landlock_missing_; }
    const sandbox_options& options() const { return options_; }

    // What the game's environment has beyond the board's list: the
    // sanitizers' options, with the leak check off (it needs ptrace).
    const std::vector<std::string>& environment() const { return environment_; }

    // The whole cell tried once, as the games get it: as their user, the
    // game's --version run and its data read. "" or why not.
    std::string check() const;

    // In the child, after fork and before execve, in the job's folder with
    // its standard descriptors and the log (3) in place: drops to the user,
    // limits its processes, sets no_new_privs, enters Landlock, closes every
    // descriptor from first_close on and loads the filter. System calls
    // alone. On a failure it writes a line to stderr and exits 125.
    // own_folder false: no folder is the game's (the check at start).
    void enter(int first_close, bool own_folder = true) const noexcept;
    // In the child, before enter(): a file of the board's in the game's
    // folder, or a descriptor it reopens (the log's pipe, as /dev/fd/3),
    // made the user's. Exits 125 as enter() does if it cannot.
    void give(const char* file) const noexcept;
    void give(int fd) const noexcept;

    // The exit status of a child that could not be shut in.
    static constexpr int kCannotEnter = 125;

    // The game and its data reach the child as descriptors the board opened,
    // not as paths: the user it plays as may have no way to them (a build
    // tree in root's home). hand_over() puts them at kGameFd and
    // kDataFolderFd before enter(kFirstFree); data_argument() is the game's
    // --data then, and exec() runs the game from its descriptor.
    static constexpr int kGameFd = 4;
    static constexpr int kDataFolderFd = 5;
    // Close-on-exec, where the child says it never became the game: a byte
    // written there before it gives up, so that a game's own exit status
    // is never taken for the board's trouble.
    static constexpr int kStartFd = 6;
    static constexpr int kFirstFree = 7;
    std::string data_argument() const;
    void hand_over() const noexcept;
    [[noreturn]] void exec(char* const* argv, char* const* envp) const noexcept;

private:
    sandbox() = default;

    struct rule {
        int fd = -1;
        std::uint64_t access = 0;
    };

    sandbox_options options_;
    int abi_ = 0;
    std::string landlock_missing_;
    std::uint64_t handled_fs_ = 0;
    std::vector<rule> rules_;
    std::vector<sock_filter> filter_;
    std::vector<std::size_t> self_slots_;  // where the filter compares with the game's own pid
    std::vector<std::string> environment_;
    int game_fd_ = -1;
    int data_folder_fd_ = -1;
};

}  // namespace board
