// The text screen: standard output for what the game prints, standard
// error for fatal messages, each flushed at once.
#include "platform/platform.h"

#include <unistd.h>

#include <cstdio>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// emscripten takes every standard output for a terminal; node knows. A
// browser page has none.
EM_JS(int, node_stdout_is_terminal, (), {
    return typeof process !== 'undefined' && process.stdout && process.stdout.isTTY ? 1 : 0;
});
#endif

namespace platform {

bool stdout_is_terminal() {
#ifdef __EMSCRIPTEN__
    return node_stdout_is_terminal() != 0;
#else
    return isatty(STDOUT_FILENO) != 0;
#endif
}

void console_write(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void console_error(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}

}  // namespace platform
