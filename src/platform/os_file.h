// Files by their UTF-8 names on every system, and always in binary mode.
// Windows takes names outside its code page only in UTF-16, through its
// wide calls, and would otherwise turn "\n" into "\r\n" on the way out and
// stop reading at a 0x1A byte; elsewhere these are the plain calls.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace platform {

// fopen: mode as for fopen, binary added where a system has a text mode.
std::FILE* open_file(const std::string& path, const char* mode);

// open: flags as for open(2), binary added where a system has a text mode.
int open_fd(const std::string& path, int flags, int mode = 0);

// A path from a UTF-8 name, and a path's name in UTF-8.
std::filesystem::path fs_path(const std::string& utf8);
std::string utf8_name(const std::filesystem::path& path);

#ifdef _WIN32
std::wstring to_wide(const std::string& utf8);
std::string from_wide(const std::wstring& wide);
#endif

}  // namespace platform
