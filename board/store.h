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
};

class store {
public:
    virtual ~store() = default;
    virtual added add(const new_entry& n) = 0;
    virtual std::vector<entry> top(long n) = 0;
    virtual std::optional<std::string> record(long long id) = 0;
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
