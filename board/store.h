// Where the entries are kept: SQLite for one server, PostgreSQL for several
// that share one table. An entry is acknowledged only once it is committed.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace board {

// what() is for the board's log; reason() is what a client is told.
struct store_error : std::runtime_error {
    explicit store_error(const std::string& detail,
                         std::string reason = "the board cannot reach its table just now; try again shortly")
        : std::runtime_error(detail), reason_(std::move(reason)) {}
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

struct new_entry {
    std::string hash;  // of the record's game part: one game, one entry
    std::string name;
    long score = 0;
    long rounds = 0;
    bool finished = false;
    std::string record;
    // A day's table ("YYYY-MM-DD") it counts in too, in the same commit; ""
    // for none. Without join_day (the day closed) it is only looked for there.
    std::string day;
    bool join_day = true;
};

struct entry {
    long long id = 0;
    long place = 0;
    std::string name;
    long score = 0;
    long rounds = 0;
    bool finished = false;
    std::string date;  // UTC, ISO 8601
};

struct added {
    entry e;
    bool existed = false;  // the same game was already on the board
    long day_place = 0;    // its place in new_entry::day's table (0: not in it)
    bool day_existed = false;
};

// A UTC day's game, once drawn.
struct day_game {
    std::string date;  // YYYY-MM-DD
    long seed = 0;
};

class store {
public:
    virtual ~store() = default;
    virtual added add(const new_entry& n) = 0;
    virtual std::vector<entry> top(long n) = 0;
    virtual std::optional<std::string> record(long long id) = 0;

    // The day's seed: seed if no board drew one for date before, else the
    // one drawn first. Boards racing on one database all get the same.
    virtual long draw_day(const std::string& date, long seed) = 0;
    virtual std::optional<long> day_seed(const std::string& date) = 0;
    // The days, latest first, whose game was drawn with seed (a few at most).
    virtual std::vector<std::string> days_of_seed(long seed) = 0;
    // A day's table, ranked by score, then by who joined it first; date is
    // when the entry joined the day.
    virtual std::vector<entry> day_top(const std::string& date, long n) = 0;
    // Asks the database something trivial: throws store_error when it does
    // not answer (or, for a file, is no longer the one opened).
    virtual void ping() = 0;
};

// "postgresql://..." or "postgres://..." opens PostgreSQL, anything else is an
// SQLite file. Throws store_error.
std::unique_ptr<store> open_store(const std::string& where);

std::unique_ptr<store> open_sqlite(const std::string& file);
std::unique_ptr<store> open_postgres(const std::string& url);

// Copies the SQLite file from, while boards may be using it, to copy with
// SQLite's online backup: one snapshot, checked, written beside copy and
// renamed onto it. Refuses copy being from itself (or its WAL). Returns the
// entries copied; throws store_error.
long long backup_sqlite(const std::string& from, const std::string& copy);

}  // namespace board
