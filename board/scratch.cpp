/*
 * Gives each run a folder of its own and clears away those whose lock nobody holds. The
 * constructor sweeps the root first, then makes its folder and takes the lock, which lasts as long
 * as lock_fd_ stays open. The kernel drops an flock when its holder dies, however it dies, so a
 * killed run is recognised without having left any word.
 */
#include "scratch.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace board {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPrefix = "run-";
constexpr const char* kLock = ".lock";

// True when the folder's lock could be taken: no board holds it.
bool abandoned(const fs::path& folder) {
    const int fd = open((folder / kLock).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return true;  // killed before it made its lock, or not one of ours in shape
    const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return free;
}

}  // namespace

scratch_area::scratch_area(const std::string& root) {
    std::error_code ec;
    fs::create_directories(root, ec);
    if (!fs::is_directory(root, ec)) throw std::runtime_error("cannot make the scratch folder " + root);
    for (const auto& e : fs::directory_iterator(root, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(kPrefix, 0) != 0 || !e.is_directory(ec) || e.is_symlink(ec)) continue;
        if (!abandoned(e.path())) continue;
        std::error_code gone;
        fs::remove_all(e.path(), gone);
        if (!gone) ++cleared_;
    }
    // mkdtemp writes over the six X in place, so it needs a buffer it may change.
    std::string pattern = (fs::path(root) / (std::string(kPrefix) + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder in " + root);
    folder_ = pattern;
    // Close-on-exec matters here: a child that inherited this descriptor would keep the lock held
    // after the board had died.
    lock_fd_ = open((fs::path(folder_) / kLock).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_fd_ < 0 || flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
        throw std::runtime_error("cannot lock the scratch folder " + folder_);
    }
}

scratch_area::~scratch_area() {
    std::error_code ec;
    // Removed while still locked, so that a board starting now does not clear the same folder at
    // the same time.
    fs::remove_all(folder_, ec);
    if (lock_fd_ >= 0) close(lock_fd_);
}

std::string default_scratch_root() {
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && *cache == '/') {
        return (fs::path(cache) / "bramblejack-board").string();
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        return (fs::path(home) / ".cache/bramblejack-board").string();
    }
    return "";
}

}  // namespace board
