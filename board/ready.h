// Whether the board can do its work now: its database answers, and the game
// it found at start is still there and plays a record of the board's own
// to a game's end. A probe may come every few seconds: the game is played
// at most once in kGoodFor (after a failure, once in kBadFor), and by one
// probe at a time.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>

#include "metrics.h"
#include "referee.h"
#include "store.h"

namespace board {

class readiness {
public:
    static constexpr std::chrono::seconds kGoodFor{30};
    static constexpr std::chrono::seconds kBadFor{5};

    // abandoned() true stops a game being played (the board is stopping).
    readiness(referee_config referee, std::string version, std::string data_crc32, metrics& m,
              std::function<bool()> abandoned);

    // "" when ready; else the reason, fit to tell whoever asks.
    std::string check(store& db);

    // The record played: the brief game of a fixed seed, as this game and
    // data would write it.
    static std::string known_record(const std::string& version, const std::string& data_crc32);

private:
    struct identity {
        dev_t dev = 0;
        ino_t ino = 0;
    };
    static identity identify(const std::string& path);
    std::string play();

    referee_config referee_;
    std::string record_;
    metrics& metrics_;
    std::function<bool()> abandoned_;
    identity game_, data_;

    std::mutex mutex_;
    bool playing_ = false;
    std::chrono::steady_clock::time_point played_{};
    bool played_once_ = false;
    std::string last_;  // what that game said
    bool was_ready_ = true;
    long games_ = 0;
};

}  // namespace board
