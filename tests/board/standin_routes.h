// The ways out of its cell the stand-in game (standin.cpp) tries, and the
// score it reports them by.
#pragma once

namespace standin {

enum route : unsigned {
    write_outside,      // a file written outside its folder
    read_db,            // the board's database read
    read_shadow,        // /etc/shadow read
    read_board_proc,    // the board's /proc entry read
    connect_board,      // a socket connected to the board's port
    start_process,      // a process of its own started (fork, clone3)
    signal_board,       // the board signalled
    trace_board,        // the board traced (ptrace)
    read_board_memory,  // the board's memory read across (process_vm_readv)
    run_shell,          // /bin/sh run
    route_count
};

constexpr unsigned kEveryRoute = (1U << route_count) - 1;

// Tried in bits 10 to 19, got through in bits 0 to 9.
constexpr long score(unsigned tried, unsigned escaped) {
    return static_cast<long>(tried) << route_count | static_cast<long>(escaped);
}
constexpr unsigned tried_of(long score) { return static_cast<unsigned>(score >> route_count) & kEveryRoute; }
constexpr unsigned escaped_of(long score) { return static_cast<unsigned>(score) & kEveryRoute; }

}  // namespace standin
