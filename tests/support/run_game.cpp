/*
 * Runs the game binary through the shell, with its output sent to two files in the working
 * directory, then reads both back beside the exit status.
 */
#include "support/run_game.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// A single quote closes the string, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') {
            q += "'\\''";
        } else {
            q += c;
        }
    }
    return q + "'";
}

}  // namespace

std::string read_file(const std::string& path) {
    // A file that can't be opened gives an empty string.
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

game_run run_game(const std::vector<std::string>& args, const std::string& dir,
                  const std::string& env) {
    // env stays unquoted so that the shell splits it into words.
    std::string cmd = "cd " + quote(dir) + " && " + env + " " + quote(BRAMBLEJACK_BINARY);
    for (const auto& a : args) cmd += " " + quote(a);
    cmd += " >" + quote(dir + "/stdout.txt") + " 2>" + quote(dir + "/stderr.txt") + " </dev/null";
    const int raw = std::system(cmd.c_str());
    game_run r;
    if (raw != -1 && WIFEXITED(raw)) r.status = WEXITSTATUS(raw);
    r.out = read_file(dir + "/stdout.txt");
    r.err = read_file(dir + "/stderr.txt");
    return r;
}
