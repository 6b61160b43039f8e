// Takes the platform's options off the command line and hands the rest to
// the game.
#include <cstdio>
#include <string>
#include <vector>

#include "front/game_main.h"
#include "platform/input_script.h"
#include "platform/options.h"
#include "platform/platform.h"
#include "revision.h"

#ifdef _WIN32
// SDL's WinMain calls this main with the command line in UTF-8.
#include <SDL_main.h>
#endif

// Answers help, version and command-line errors itself, and otherwise starts the platform before
// entering the game. Help and version exit with 0; a bad command line or an input script that
// fails to load exits with 2, before platform::start() runs. The script is a local passed by
// address, so it stays valid until main returns.
int main(int argc, char** argv) {
    platform::attach_console();
    auto cl = platform::parse_command_line(argc, argv);
    switch (cl.result) {
        case platform::parse_result::help:
            std::fputs(platform::usage_text(), stdout);
            return 0;
        case platform::parse_result::version:
            if (BRAMBLEJACK_REVISION[0] != '\0') {
                std::printf("bramblejack %s (%s)\n", BRAMBLEJACK_VERSION_TEXT, BRAMBLEJACK_REVISION);
            } else {
                std::printf("bramblejack %s\n", BRAMBLEJACK_VERSION_TEXT);
            }
            return 0;
        case platform::parse_result::error:
            std::fprintf(stderr, "bramblejack: %s (try --help)\n", cl.error.c_str());
            return 2;
        case platform::parse_result::run:
            break;
    }

    platform::input_script script;
    if (!cl.cfg.input_file.empty()) {
        std::string error;
        if (!platform::load_input_script(cl.cfg.input_file, &script, &error)) {
            std::fprintf(stderr, "bramblejack: %s\n", error.c_str());
            return 2;
        }
    }

    platform::set_executable_path(argv[0]);
    platform::start(cl.cfg, &script);

    std::vector<char*> args;
    // These pointers reach into the strings of cl.game_args, which must not be resized or
    // reassigned while the game uses them.
    for (auto& a : cl.game_args) args.push_back(a.data());
    // The closing null isn't counted: three arguments make four entries, and game_main gets 3.
    args.push_back(nullptr);
    game_main(static_cast<int>(args.size()) - 1, args.data());
}
