/*
 * Moves raw bytes between a caller's buffer and the start of a file, turning a failed open or
 * replace into an errno message and a plain failure value.
 */
#include "persist/raw_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/file_replace.h"
#include "platform/os_file.h"
#include "platform/platform.h"

void report_file_error() {
    const std::string line = std::string("Error: ") + std::strerror(errno) + "\n";
    platform::console_error(line.c_str());
}

long read_file_start(const char* path, uint8_t* out, size_t n) {
    const int fd = platform::open_fd(path, O_RDONLY);
    if (fd < 0) {
        report_file_error();
        return -1;
    }
    size_t got = 0;
    // One read may give less than asked, so this goes on until n bytes, end of file or an error;
    // the last two both end in a short count.
    while (got < n) {
        const auto r = ::read(fd, out + got, static_cast<unsigned>(std::min<size_t>(n - got, 1u << 30)));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    ::close(fd);
    return static_cast<long>(got);
}

bool write_file_start(const char* path, const uint8_t* bytes, size_t n) {
    if (platform::replace_file(path, bytes, n, true)) return true;
    report_file_error();
    return false;
}
