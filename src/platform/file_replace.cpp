#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/os_file.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// In a browser the disk is the page's storage, written back by the page.
EM_JS(void, tell_page_saved, (const char* path), {
    if (Module.onFileSaved) Module.onFileSaved(UTF8ToString(path));
});
#endif

namespace platform {

namespace {

long write_budget = -1;  // bytes a test lets through before writes fail

// The few calls that differ on Windows: names in UTF-16, files in binary
// mode, _commit for fsync, and MoveFileExW for a rename over a file that
// exists (rename refuses there); write-through puts the move on the disk.
#ifdef _WIN32
int open_path(const std::string& path, int flags, int mode = 0) { return open_fd(path, flags, mode); }
long write_some(int fd, const uint8_t* bytes, size_t n) {
    return ::_write(fd, bytes, static_cast<unsigned>(std::min<size_t>(n, 1u << 30)));
}
long read_some(int fd, uint8_t* bytes, size_t n) {
    return ::_read(fd, bytes, static_cast<unsigned>(std::min<size_t>(n, 1u << 30)));
}
int sync_fd(int fd) { return ::_commit(fd); }
int truncate_fd(int fd, size_t n) { return ::_chsize_s(fd, static_cast<long long>(n)) == 0 ? 0 : -1; }
int remove_path(const std::string& path) { return ::_wunlink(to_wide(path).c_str()); }
bool rename_over(const std::string& from, const std::string& to) {
    if (MoveFileExW(to_wide(from).c_str(), to_wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return false;
}
#else
int open_path(const std::string& path, int flags, int mode = 0) { return ::open(path.c_str(), flags, mode); }
long write_some(int fd, const uint8_t* bytes, size_t n) { return ::write(fd, bytes, n); }
long read_some(int fd, uint8_t* bytes, size_t n) { return ::read(fd, bytes, n); }
int sync_fd(int fd) { return ::fsync(fd); }
int truncate_fd(int fd, size_t n) { return ::ftruncate(fd, static_cast<off_t>(n)); }
int remove_path(const std::string& path) { return ::unlink(path.c_str()); }
bool rename_over(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }
#endif

// All n bytes, or false with errno set.
bool write_all(int fd, const uint8_t* bytes, size_t n) {
    size_t done = 0;
    while (done < n) {
        size_t chunk = n - done;
        if (write_budget >= 0) {
            if (write_budget == 0) {
                errno = ENOSPC;
                return false;
            }
            chunk = std::min(chunk, static_cast<size_t>(write_budget));
        }
        const long w = write_some(fd, bytes + done, chunk);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = EIO;
            return false;
        }
        if (write_budget >= 0) write_budget -= w;
        done += static_cast<size_t>(w);
    }
    return true;
}

// What the old file holds after its first `skip` bytes goes on after the
// new ones: the game only ever owned the start.
bool copy_tail(int from, int to, size_t skip) {
    if (::lseek(from, static_cast<off_t>(skip), SEEK_SET) < 0) return false;
    uint8_t buffer[16384];
    for (;;) {
        const long r = read_some(from, buffer, sizeof buffer);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r == 0) return true;
        if (!write_all(to, buffer, static_cast<size_t>(r))) return false;
    }
}

// Over the old file's own bytes: not safe from a crash half way, but the
// only save that a folder the player may not write in allows.
bool write_in_place(int fd, const uint8_t* bytes, size_t n, bool keep_tail) {
    bool good = write_all(fd, bytes, n);
    if (good && !keep_tail) good = truncate_fd(fd, n) == 0;
    if (good) good = sync_fd(fd) == 0;
    const int err = errno;
    if (::close(fd) != 0 && good) return false;
    errno = err;
    return good;
}

void saved(const std::string& target) {
#ifdef __EMSCRIPTEN__
    tell_page_saved(target.c_str());
#else
    (void)target;
#endif
}

}  // namespace

void fail_file_writes_after(long bytes) { write_budget = bytes; }

bool replace_file(const char* path, const uint8_t* bytes, size_t n, bool keep_tail) {
    std::string target = path;
#ifndef _WIN32
    if (char* real = ::realpath(path, nullptr)) {
        target = real;
        std::free(real);
    }
#endif
    const int old = open_path(target, O_RDONLY);
    if (old < 0 && errno != ENOENT) return false;
    mode_t mode = 0644;
    struct stat st {};
    if (old >= 0 && ::fstat(old, &st) == 0) mode = st.st_mode & 07777;
    // A file the player may not write stays as it is, as a write over it
    // would have been refused: the rename alone would replace it.
    int in_place = -1;
    if (old >= 0) {
        in_place = open_path(target, O_WRONLY);
        if (in_place < 0) {
            const int err = errno;
            ::close(old);
            errno = err;
            return false;
        }
    }

    const std::string fresh = target + ".new";
    const int fd = open_path(fresh, O_WRONLY | O_CREAT | O_TRUNC, mode);
    if (fd < 0 && in_place >= 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        // A writable file in a folder the player may not write in (a score
        // file shared by the players of a machine): written where it is,
        // which is all the old way of saving ever did.
        ::close(old);
        if (!write_in_place(in_place, bytes, n, keep_tail)) return false;
        saved(target);
        return true;
    }
    if (in_place >= 0) ::close(in_place);
    int err = fd < 0 ? errno : 0;
    auto check = [&](bool good) {
        if (!good && err == 0) err = errno;
    };
    if (fd >= 0) {
        check(write_all(fd, bytes, n));
        if (err == 0 && old >= 0 && keep_tail) check(copy_tail(old, fd, n));
        if (err == 0) check(sync_fd(fd) == 0);
        check(::close(fd) == 0);
    }
    if (old >= 0) ::close(old);
    if (err == 0) check(rename_over(fresh, target));
    if (err != 0) {
        if (fd >= 0) remove_path(fresh);
        errno = err;
        return false;
    }
#ifndef _WIN32
    // The rename itself lasts once the folder is on the disk.
    const std::string folder = target.find('/') == std::string::npos
                                   ? std::string(".")
                                   : target.substr(0, std::max<size_t>(target.rfind('/'), 1));
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
#endif
    saved(target);
    return true;
}

}  // namespace platform
