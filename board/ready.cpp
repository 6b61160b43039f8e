#include "ready.h"

#include <sys/stat.h>

#include <algorithm>

#include "journal.h"

namespace board {

using clock_type = std::chrono::steady_clock;

readiness::readiness(referee_config referee, std::string version, std::string data_crc32, metrics& m,
                     std::function<bool()> abandoned)
    : referee_(std::move(referee)),
      record_(known_record(version, data_crc32)),
      metrics_(m),
      abandoned_(std::move(abandoned)),
      game_(identify(referee_.game)),
      data_(identify(referee_.data)) {
    // The known game takes a few thousand ticks; one that takes far longer
    // is a fault to tell, not to wait for.
    referee_.cpu_seconds = std::min(referee_.cpu_seconds, 10L);
    referee_.wall_seconds = std::min(referee_.wall_seconds, 20L);
}

std::string readiness::known_record(const std::string& version, const std::string& data_crc32) {
    // Enter at the title, a step left and a shot, then nobody at the keys
    // until the game is lost: a few thousand ticks.
    return "# bramblejack " + version + "\n# data crc32 " + data_crc32 +
           "\nseed 4320000\n300 tap Enter\n500 down Left\n530 up Left\n540 tap Space\n";
}

readiness::identity readiness::identify(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return {};
    return {st.st_dev, st.st_ino};
}

std::string readiness::play() {
    const auto start = clock_type::now();
    const verdict v = referee_play(referee_, record_, "ready-" + std::to_string(games_++), abandoned_);
    if (v.fault) return "the board cannot play its own record: " + v.error;
    metrics_.refereed(std::chrono::duration<double>(clock_type::now() - start).count());
    if (v.abandoned) return "the board is stopping";
    if (!v.error.empty()) return "the game does not play the board's own record: " + v.error;
    if (v.score <= 0) return "the game played the board's own record to no score";
    return "";
}

std::string readiness::check(store& db) {
    std::string why;
    const auto start = clock_type::now();
    try {
        db.ping();
    } catch (const store_error& e) {
        why = e.reason();
        journal::write("not_ready", {{"error", e.what()}});
    }
    metrics_.database("ping", std::chrono::duration<double>(clock_type::now() - start).count());
    if (!why.empty()) return why;

    // Played by a descriptor the board opened at start, the game would go on
    // playing when its file is replaced; the host means the board to play the
    // one there now.
    const auto moved = [](const std::string& path, identity was) {
        const identity now = identify(path);
        if (now.ino != 0 && now.dev == was.dev && now.ino == was.ino) return false;
        journal::write("not_ready", {{"error", path + " is gone or replaced since the board started"}});
        return true;
    };
    if (moved(referee_.game, game_)) {
        return "the game the board plays is gone or replaced since it started; restart the board";
    }
    if (moved(referee_.data, data_)) {
        return "the game's data is gone or replaced since the board started; restart the board";
    }

    {
        std::lock_guard lock(mutex_);
        const auto now = clock_type::now();
        const bool due = !played_once_ || now - played_ >= (last_.empty() ? kGoodFor : kBadFor);
        // One game at a time, on the thread of the probe that found it due;
        // the others meanwhile have the last word, and take no thread of the
        // board's for as long as a game may last.
        if (!due || playing_) {
            return played_once_ ? last_ : "the board is trying its game for the first time; ask again shortly";
        }
        playing_ = true;
    }
    const std::string said = play();
    std::lock_guard lock(mutex_);
    playing_ = false;
    played_ = clock_type::now();
    played_once_ = true;
    if (said.empty() != was_ready_) journal::write(said.empty() ? "ready" : "not_ready", {{"error", said}});
    was_ready_ = said.empty();
    last_ = said;
    return last_;
}

}  // namespace board
