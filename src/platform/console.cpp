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

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/os_file.h"

namespace {

bool error_seen = true;   // standard error reaches a file, a pipe or a console
bool colours_ok = false;  // the console draws the terminal's colour codes

bool handle_open(DWORD which) {
    HANDLE h = GetStdHandle(which);
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

}  // namespace
#endif

namespace platform {

#ifdef _WIN32
void attach_console() {
    // A window program has no console of its own. Started from one, it
    // writes to its parent's; what was sent to a file or a pipe stays there.
    const bool out = handle_open(STD_OUTPUT_HANDLE);
    const bool err = handle_open(STD_ERROR_HANDLE);
    error_seen = err;
    if ((!out || !err) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        if (!out) std::freopen("CONOUT$", "w", stdout);
        if (!err) std::freopen("CONOUT$", "w", stderr);
        error_seen = true;
    }
    // The same bytes as everywhere else: "\n" stays "\n" in a file.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    DWORD mode = 0;
    HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout)));
    colours_ok = _isatty(_fileno(stdout)) && GetConsoleMode(console, &mode) &&
                 SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}
#else
void attach_console() {}
#endif

bool stdout_is_terminal() {
#ifdef __EMSCRIPTEN__
    return node_stdout_is_terminal() != 0;
#elif defined(_WIN32)
    return colours_ok;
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

void fatal_message(const char* text) {
    console_error(text);
#ifdef _WIN32
    // Started from Explorer, nobody reads standard error; a warning can go
    // unread, but not why the game stopped.
    if (!error_seen) MessageBoxW(nullptr, to_wide(text).c_str(), L"Bramblejack", MB_OK | MB_ICONERROR);
#endif
}

}  // namespace platform
