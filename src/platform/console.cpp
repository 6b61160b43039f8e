// The text screen: standard output for what the game prints, standard
// error for fatal messages, each flushed at once.
#include "platform/platform.h"

#include <unistd.h>

#include <cstdio>

namespace platform {

bool stdout_is_terminal() { return isatty(STDOUT_FILENO) != 0; }

void console_write(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void console_error(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}

}  // namespace platform
