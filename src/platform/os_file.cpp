/*
 * Two sets of the same four calls, one picked when compiling: on Windows names are converted with
 * to_wide and from_wide around the wide calls, elsewhere their bytes go to the system unchanged. A
 * failed open comes back as the system gave it, a null FILE* or -1.
 */
#include "platform/os_file.h"

#include <fcntl.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace platform {

#ifdef _WIN32

std::wstring to_wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    // The first call only measures. The size is passed without a terminator, so n counts none: the
    // two bytes of "é" give n = 1.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string from_wide(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

std::FILE* open_file(const std::string& path, const char* mode) {
    std::string m = mode;
    // "r" becomes "rb" and "r+" becomes "r+b"; a mode that has its b is left alone.
    if (m.find('b') == std::string::npos) m += 'b';
    return _wfopen(to_wide(path).c_str(), to_wide(m).c_str());
}

int open_fd(const std::string& path, int flags, int mode) {
    return _wopen(to_wide(path).c_str(), flags | _O_BINARY, mode);
}

// Goes through UTF-16 because a path built from a narrow string would be read in the code page.
std::filesystem::path fs_path(const std::string& utf8) { return std::filesystem::path(to_wide(utf8)); }

std::string utf8_name(const std::filesystem::path& path) { return from_wide(path.wstring()); }

#else

std::FILE* open_file(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

int open_fd(const std::string& path, int flags, int mode) { return ::open(path.c_str(), flags, mode); }

std::filesystem::path fs_path(const std::string& utf8) { return std::filesystem::path(utf8); }

std::string utf8_name(const std::filesystem::path& path) { return path.string(); }

#endif

}  // namespace platform
