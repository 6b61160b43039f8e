// Where the board plays its records: a folder of its own under one root,
// locked while it runs, so that a board started later clears what a killed
// one left and never what a running one uses.
#pragma once

#include <string>

namespace board {

class scratch_area {
public:
    // Makes root if needed, removes the folders of boards that no longer
    // run, and makes this board's. Throws std::runtime_error.
    explicit scratch_area(const std::string& root);
    ~scratch_area();
    scratch_area(const scratch_area&) = delete;
    scratch_area& operator=(const scratch_area&) = delete;

    const std::string& folder() const { return folder_; }
    int cleared() const { return cleared_; }  // old folders removed at start

private:
    std::string folder_;
    int lock_fd_ = -1;
    int cleared_ = 0;
};

// The default root: $XDG_CACHE_HOME/bramblejack-board, else
// ~/.cache/bramblejack-board; "" when neither can be told.
std::string default_scratch_root();

}  // namespace board
