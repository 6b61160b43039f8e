// Today's game: one seed for everyone each UTC day, drawn by the first board
// asked for it and kept in the database, and a table of the games of that
// seed that arrived while the day was open.
#pragma once

#include <ctime>
#include <mutex>
#include <optional>
#include <string>

#include "store.h"

namespace board {

// The game's seed is hundredths of a second after midnight.
constexpr long kSeedsInADay = 8640000;

// A UTC day as the API writes it: YYYY-MM-DD, the day's number since 1970.
std::string date_of_day(long day);
// The day's number of a YYYY-MM-DD that names a real date, or nothing.
std::optional<long> day_of_date(const std::string& date);
// "YYYY-MM-DDTHH:MM:SSZ"
std::string utc_stamp(std::time_t t);

// The seed line of a record as the game wrote it, or nothing.
std::optional<long> seed_of_record(const std::string& record);

// A seed no one can know before it is drawn: the kernel's random source,
// uniform over the day's hundredths. Throws std::runtime_error.
long secure_seed();

struct day_answer {
    std::string date;
    long seed = 0;
    std::string ends;  // the next midnight UTC, as the player sees the day end
    bool closed = false;
};

// What a record's arrival means for the day's tables: which table it joins
// (day), or why it joins none it could have (refused), or neither when its
// seed is no day's.
struct day_claim {
    std::string date;
    std::string day;      // the table to join, when open
    std::string refused;  // why not, for a closed day
};

class daily {
public:
    // grace: seconds after midnight a day still takes records, for games
    // being played as it ended.
    daily(store& db, long grace) : db_(db), grace_(grace) {}

    // Today's game at now, drawn if no board has yet. Throws store_error.
    day_answer today(std::time_t now);
    // A day's game, if it was ever drawn; today's is drawn when asked for.
    std::optional<day_answer> day(long day, std::time_t now);

    // The day a record of this seed, arrived at that time, counts for.
    day_claim claim(long seed, std::time_t arrived);

    bool open_at(long day, std::time_t t) const { return t < (day + 1) * 86400L + grace_; }

private:
    day_answer answer(long day, long seed, std::time_t now) const;

    store& db_;
    long grace_;
    std::mutex mutex_;
    // Once drawn, a day's seed never changes: kept to spare the database.
    long cached_day_ = -1;
    long cached_seed_ = 0;
};

}  // namespace board
