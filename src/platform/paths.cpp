// Where files are: a data file looked for in turn (--data, the working
// directory, beside the executable, the installed data dir), and the
// player's own files (where the game runs, or the per-user folder). Names
// are UTF-8 throughout.
#include "platform/os_file.h"
#include "platform/platform_state.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#ifdef _WIN32
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
#endif

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// Under node, the folder of the game's .js file (/proc/self/exe is node
// itself); in a browser, nothing. The length it needs, or 0.
EM_JS(int, node_script_folder, (char* out, int size), {
    if (typeof process === 'undefined' || !process.argv || !process.argv[1]) return 0;
    var folder = require('path').dirname(require('path').resolve(process.argv[1]));
    stringToUTF8(folder, out, size);
    return lengthBytesUTF8(folder) + 1;
});
#endif

namespace platform {

using namespace detail;

namespace {

std::string exe_dir;

}  // namespace

void set_executable_path(const char* argv0) {
#ifdef __EMSCRIPTEN__
    (void)argv0;
    char folder[4096];
    const int n = node_script_folder(folder, sizeof folder);
    if (n > 0 && n <= static_cast<int>(sizeof folder)) exe_dir = folder;
#elif defined(_WIN32)
    (void)argv0;
    std::wstring self(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
        if (n == 0) return;
        if (n < self.size()) {
            self.resize(n);
            break;
        }
        self.resize(self.size() * 2);
    }
    exe_dir = utf8_name(std::filesystem::path(self).parent_path());
#else
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec && argv0 != nullptr) self = std::filesystem::absolute(argv0, ec);
    if (!ec) exe_dir = self.parent_path().string();
#endif
}

#ifdef _WIN32
namespace {

// The player's roaming application data, where Windows programs keep what
// follows a player from one PC to another.
std::string roaming_app_data() {
    PWSTR known = nullptr;
    std::string folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &known))) {
        folder = from_wide(known);
    }
    CoTaskMemFree(known);
    if (folder.empty()) {
        const wchar_t* env = _wgetenv(L"APPDATA");
        if (env != nullptr) folder = from_wide(env);
    }
    return folder;
}

}  // namespace
#endif

std::string user_folder() {
    if (!cfg.data_file.empty() || exe_dir.empty()) return {};
#ifdef _WIN32
    // A Windows game is a folder unpacked anywhere, often where the player
    // may not write (Program Files) or would not look for a save (the
    // Downloads): the player's files go where Windows programs keep theirs,
    // whether the game is installed or not.
    const std::string app_data = roaming_app_data();
    if (app_data.empty()) return {};
    return utf8_name(fs_path(app_data) / "Bramblejack");
#elif defined(BRAMBLEJACK_DATADIR_FROM_BINDIR)
    // Installed: the data dir sits where the install put it beside bin/.
    // A build tree has no such folder, and keeps the files where it runs.
    std::error_code ec;
    const auto installed_data =
        std::filesystem::path(exe_dir) / BRAMBLEJACK_DATADIR_FROM_BINDIR / "data.mbx";
    if (!std::filesystem::is_regular_file(installed_data, ec)) return {};
#else
    return {};
#endif
    // Relative values are to be ignored, says the XDG convention.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') return (std::filesystem::path(xdg) / "bramblejack").string();
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return (std::filesystem::path(home) / ".local/share/bramblejack").string();
    }
    return {};
}

std::string user_file_path(const char* name) {
    const std::string folder = user_folder();
    if (folder.empty()) return name;
    std::error_code ec;
    std::filesystem::create_directories(fs_path(folder), ec);
    return utf8_name(fs_path(folder) / name);
}

std::string data_file_path(const char* name) {
    const std::string n = name;
    if (n == "data.mbx" && !cfg.data_file.empty()) return cfg.data_file;
    std::error_code ec;
    if (std::filesystem::is_regular_file(fs_path(n), ec)) return n;
    // The other data files are also looked for beside the --data archive.
    if (!cfg.data_file.empty()) {
        auto beside_data = fs_path(cfg.data_file).parent_path() / n;
        if (std::filesystem::is_regular_file(beside_data, ec)) return utf8_name(beside_data);
    }
    if (!exe_dir.empty()) {
        auto beside = fs_path(exe_dir) / n;
        if (std::filesystem::is_regular_file(beside, ec)) return utf8_name(beside);
#ifdef BRAMBLEJACK_DATADIR_FROM_BINDIR
        // Installed under another prefix than the one configured (cmake
        // --install --prefix): the data dir keeps its place beside bin/.
        auto relocated = fs_path(exe_dir) / BRAMBLEJACK_DATADIR_FROM_BINDIR / n;
        if (std::filesystem::is_regular_file(relocated, ec)) return utf8_name(relocated);
#endif
    }
#ifdef BRAMBLEJACK_DATADIR
    auto installed = fs_path(BRAMBLEJACK_DATADIR) / n;
    if (std::filesystem::is_regular_file(installed, ec)) return utf8_name(installed);
#endif
    return n;
}

}  // namespace platform
