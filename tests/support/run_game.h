// Runs the built game binary for scenario tests and collects what it did.
#pragma once

#include <string>
#include <vector>

struct game_run {
    int status = -1;  // exit status, or -1 if it didn't exit normally
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs the game with these arguments in directory dir; env is put before
// the command as it stands (e.g. "env -u DISPLAY").
game_run run_game(const std::vector<std::string>& args, const std::string& dir,
                  const std::string& env = "");

std::string read_file(const std::string& path);
