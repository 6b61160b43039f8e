/*
 * Keeps the board's entries and daily tables in PostgreSQL through libpq, behind the store
 * interface. Each operation hands a lambda to with_connection, which lends it a pooled connection;
 * the lambda sends its SQL through run and reads the rows back as text. The constructor makes the
 * schema before the first connection enters the pool, so the operations can count on the tables.
 * Failed statements and connections surface as store_error. Calls share only the pool, under a
 * mutex; what keeps several servers consistent is the database's unique constraints.
 */
#include <libpq-fe.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include "store.h"

namespace board {
namespace {

// Servers that share the table may start together: the schema is made
// under an advisory lock, by one of them at a time.
constexpr long long kSchemaLock = 0x6272616d626c65LL;
// One statement at a time: PQexecParams takes no more.
constexpr const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS entries ("
    " id BIGSERIAL PRIMARY KEY,"
    " hash TEXT NOT NULL UNIQUE,"
    " name TEXT NOT NULL,"
    " score BIGINT NOT NULL,"
    " rounds INTEGER NOT NULL,"
    " finished BOOLEAN NOT NULL,"
    " created TIMESTAMPTZ NOT NULL DEFAULT now(),"
    " record TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS entries_rank ON entries (score DESC, id)",
    // Each UTC day's game, and the entries that arrived while it was open.
    "CREATE TABLE IF NOT EXISTS days ("
    " date DATE PRIMARY KEY,"
    " seed BIGINT NOT NULL,"
    " drawn_at TIMESTAMPTZ NOT NULL DEFAULT now())",
    "CREATE INDEX IF NOT EXISTS days_seed ON days (seed)",
    "CREATE TABLE IF NOT EXISTS day_entries ("
    " id BIGSERIAL PRIMARY KEY,"
    " date DATE NOT NULL REFERENCES days (date),"
    " entry BIGINT NOT NULL REFERENCES entries (id),"
    " score BIGINT NOT NULL,"
    " joined TIMESTAMPTZ NOT NULL DEFAULT now(),"
    " UNIQUE (date, entry))",
    "CREATE INDEX IF NOT EXISTS day_entries_rank ON day_entries (date, score DESC, id)"};

// The single quotes belong to the SQL literal, since this text is spliced into a statement; the
// double quotes make to_char print T and Z as they are. Z is only true of a time already turned to
// UTC, as in 2024-01-02T03:04:05Z.
constexpr const char* kUtcText = "'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"'";

// Owns one PGresult. A move leaves null behind, which PQclear accepts, so the rows are freed once.
struct result {
    PGresult* r;
    explicit result(PGresult* p) : r(p) {}
    ~result() { PQclear(r); }
    result(result&& o) noexcept : r(o.r) { o.r = nullptr; }
    result(const result&) = delete;
    result& operator=(const result&) = delete;
    result& operator=(result&&) = delete;
    std::string text(int row, int col) const { return PQgetvalue(r, row, col); }
    // A NULL column reads as empty text, on which stoll throws something other than store_error;
    // use it on columns that cannot be NULL.
    long long integer(int row, int col) const { return std::stoll(PQgetvalue(r, row, col)); }
};

void quiet(void*, const char*) {}  // NOTICEs of IF NOT EXISTS are not news

class postgres_store final : public store {
public:
    explicit postgres_store(std::string url) : url_(std::move(url)) {
        auto c = connect();
        // The lock belongs to the session: if a schema statement throws, closing the connection
        // releases it, and other servers are not left waiting.
        run(c.get(), "SELECT pg_advisory_lock(" + std::to_string(kSchemaLock) + ")");
        for (const char* statement : kSchema) run(c.get(), statement);
        run(c.get(), "SELECT pg_advisory_unlock(" + std::to_string(kSchemaLock) + ")");
        idle_.push_back(std::move(c));
    }

    added add(const new_entry& n) override {
        return with_connection([&](PGconn* c) {
            // The entry and its day's row are one commit: a 201 means both.
            run(c, "BEGIN");
            try {
                added a = insert(c, n);
                run(c, "COMMIT");
                return a;
            } catch (const store_error&) {
                // The rollback's own result is ignored so that the first error is the one
                // reported. On a broken connection there is nothing to send: the server drops the
                // open transaction itself.
                if (PQstatus(c) == CONNECTION_OK) PQclear(PQexec(c, "ROLLBACK"));
                throw;
            }
        });
    }

    // Must run inside add's transaction: a throw from any step here also undoes the entry's
    // insert.
    static added insert(PGconn* c, const new_entry& n) {
        {
            const std::string score = std::to_string(n.score), rounds = std::to_string(n.rounds);
            auto ins = run(c,
                           "INSERT INTO entries (hash, name, score, rounds, finished, record)"
                           " VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (hash) DO NOTHING RETURNING id",
                           {n.hash, n.name, score, rounds, n.finished ? "true" : "false", n.record});
            added a;
            // RETURNING gives a row only for a real insert, so no row means the hash was already
            // there. The next query then reads the stored entry, whose name may differ from the
            // one in n.
            a.existed = PQntuples(ins.r) == 0;
            auto got = run(c,
                           "SELECT id, name, score, rounds, finished,"
                           " to_char(created AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"'),"
                           " (SELECT count(*) FROM entries o WHERE o.score > e.score OR (o.score = e.score AND o.id < e.id))"
                           " FROM entries e WHERE hash = $1",
                           {n.hash});
            if (PQntuples(got.r) != 1) throw store_error("PostgreSQL: the entry just added is not there");
            a.e = row(got, 0);
            // The query counts the entries ahead, equal scores going to the lower id. With 90, 80,
            // 80 the later 80 has two ahead and takes place 3.
            a.e.place = static_cast<long>(got.integer(0, 6)) + 1;
            if (n.day.empty()) return a;
            a.day_existed = true;
            // The day must have been drawn before: day_entries refers to days, so an undrawn date
            // fails here and the whole add is rolled back.
            if (n.join_day) {
                auto day = run(c,
                               "INSERT INTO day_entries (date, entry, score) VALUES ($1, $2, $3)"
                               " ON CONFLICT (date, entry) DO NOTHING RETURNING id",
                               {n.day, std::to_string(a.e.id), std::to_string(a.e.score)});
                a.day_existed = PQntuples(day.r) == 0;
            }
            auto place = run(c,
                             "SELECT (SELECT count(*) FROM day_entries o WHERE o.date = d.date AND"
                             " (o.score > d.score OR (o.score = d.score AND o.id < d.id)))"
                             " FROM day_entries d WHERE d.date = $1 AND d.entry = $2",
                             {n.day, std::to_string(a.e.id)});
            if (PQntuples(place.r) != 1) {
                // The day is closed and the entry never joined it: day_place stays 0, and the
                // entry itself is still committed.
                if (!n.join_day) return a;
                throw store_error("PostgreSQL: the day's entry just added is not there");
            }
            a.day_place = static_cast<long>(place.integer(0, 0)) + 1;
            return a;
        }
    }

    // The seed given is only a proposal. If two boards propose 7 and 9 and the 7 is inserted
    // first, both return 7.
    long draw_day(const std::string& date, long seed) override {
        return with_connection([&](PGconn* c) {
            // The first board's insert wins; the others read what it drew.
            run(c, "INSERT INTO days (date, seed) VALUES ($1, $2) ON CONFLICT (date) DO NOTHING",
                {date, std::to_string(seed)});
            auto got = run(c, "SELECT seed FROM days WHERE date = $1", {date});
            if (PQntuples(got.r) != 1) throw store_error("PostgreSQL: the day just drawn is not there");
            return static_cast<long>(got.integer(0, 0));
        });
    }

    // Only looks: a day not yet drawn gives nullopt and stays undrawn.
    std::optional<long> day_seed(const std::string& date) override {
        return with_connection([&](PGconn* c) -> std::optional<long> {
            auto got = run(c, "SELECT seed FROM days WHERE date = $1", {date});
            if (PQntuples(got.r) != 1) return std::nullopt;
            return static_cast<long>(got.integer(0, 0));
        });
    }

    std::vector<std::string> days_of_seed(long seed) override {
        return with_connection([&](PGconn* c) {
            auto got = run(c, "SELECT to_char(date, 'YYYY-MM-DD') FROM days WHERE seed = $1 ORDER BY date DESC LIMIT 3",
                           {std::to_string(seed)});
            std::vector<std::string> out;
            for (int i = 0; i < PQntuples(got.r); ++i) out.push_back(got.text(i, 0));
            return out;
        });
    }

    // The order must match the count in insert, score and then day_entries id, or the place told
    // on adding would disagree with this table.
    std::vector<entry> day_top(const std::string& date, long n) override {
        return with_connection([&](PGconn* c) {
            auto got = run(c,
                           std::string("SELECT e.id, e.name, e.score, e.rounds, e.finished,"
                                       " to_char(d.joined AT TIME ZONE 'UTC', ") +
                               kUtcText +
                               ") FROM day_entries d JOIN entries e ON e.id = d.entry"
                               " WHERE d.date = $1 ORDER BY d.score DESC, d.id LIMIT $2",
                           {date, std::to_string(n)});
            std::vector<entry> out;
            for (int i = 0; i < PQntuples(got.r); ++i) {
                out.push_back(row(got, i));
                out.back().place = i + 1;
            }
            return out;
        });
    }

    // Row i is place i + 1 because the order is the one insert counts by. PostgreSQL refuses a
    // negative LIMIT, so n must be 0 or more.
    std::vector<entry> top(long n) override {
        return with_connection([&](PGconn* c) {
            auto got = run(c,
                           "SELECT id, name, score, rounds, finished,"
                           " to_char(created AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"')"
                           " FROM entries ORDER BY score DESC, id LIMIT $1",
                           {std::to_string(n)});
            std::vector<entry> out;
            for (int i = 0; i < PQntuples(got.r); ++i) {
                out.push_back(row(got, i));
                out.back().place = i + 1;
            }
            return out;
        });
    }

    std::optional<std::string> record(long long id) override {
        return with_connection([&](PGconn* c) -> std::optional<std::string> {
            auto got = run(c, "SELECT record FROM entries WHERE id = $1", {std::to_string(id)});
            if (PQntuples(got.r) != 1) return std::nullopt;
            return got.text(0, 0);
        });
    }

    void ping() override {
        // with_connection stores what the lambda returns, so it cannot be void; the bool is
        // dropped, and failure shows as run's throw.
        with_connection([](PGconn* c) { return run(c, "SELECT 1").r != nullptr; });
    }

private:
    using conn_ptr = std::unique_ptr<PGconn, decltype(&PQfinish)>;

    conn_ptr connect() {
        conn_ptr c(PQconnectdb(url_.c_str()), &PQfinish);
        // A failed connect still gives an object holding the error message, which must be finished
        // too; c does that as the throw unwinds. Null means only that memory ran out.
        if (c == nullptr || PQstatus(c.get()) != CONNECTION_OK) {
            // libpq's message never holds the password.
            throw store_error(std::string("cannot reach PostgreSQL: ") +
                              (c != nullptr ? PQerrorMessage(c.get()) : "out of memory"));
        }
        PQsetNoticeProcessor(c.get(), quiet, nullptr);
        return c;
    }

    // Values travel apart from the SQL, so a name with quotes in it needs no escaping. The
    // pointers borrow from params, which outlives the blocking call.
    static result run(PGconn* c, const std::string& sql, const std::vector<std::string>& params = {}) {
        std::vector<const char*> values;
        for (const auto& p : params) values.push_back(p.c_str());
        result r(PQexecParams(c, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                              nullptr, 0));
        const auto status = PQresultStatus(r.r);
        // A null result counts as a fatal error in PQresultStatus, so it ends here as well.
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            throw store_error(std::string("PostgreSQL: ") + PQerrorMessage(c));
        }
        return r;
    }

    // Relies on the column order id, name, score, rounds, finished, date; a SELECT that feeds it
    // may add columns only after these.
    static entry row(const result& r, int i) {
        entry e;
        e.id = r.integer(i, 0);
        e.name = r.text(i, 1);
        e.score = static_cast<long>(r.integer(i, 2));
        e.rounds = static_cast<long>(r.integer(i, 3));
        // Results come in text format, where a boolean is t or f.
        e.finished = r.text(i, 4) == "t";
        e.date = r.text(i, 5);
        return e;
    }

    // A connection from the pool (a new one when none is idle), given back
    // after; one that broke is dropped, and the call tried once more on a
    // fresh one.
    template <class F>
    std::invoke_result_t<F, PGconn*> with_connection(F f) {
        for (int attempt = 0;; ++attempt) {
            conn_ptr c(nullptr, &PQfinish);
            {
                // Held only to take a connection out, not while connecting or querying, so a slow
                // call does not hold up the others.
                std::lock_guard lock(mutex_);
                if (!idle_.empty()) {
                    c = std::move(idle_.back());
                    idle_.pop_back();
                }
            }
            // Outside the try: a server that cannot be reached throws at once, without a second
            // attempt.
            if (c == nullptr) c = connect();
            try {
                auto out = f(c.get());
                std::lock_guard lock(mutex_);
                // Only a call that succeeded gives its connection back; after an exception c
                // closes it, so no half-done transaction gets into the pool.
                idle_.push_back(std::move(c));
                return out;
            } catch (const store_error&) {
                // With the connection still good, the statement itself failed and would fail
                // again. After a break f runs anew from its start, so it must bear repeating; add
                // does, because a game already committed is found by its hash.
                if (PQstatus(c.get()) == CONNECTION_OK || attempt > 0) throw;
            }
        }
    }

    std::string url_;
    std::mutex mutex_;
    // Guarded by mutex_. Holds connections no call is using; the list has no cap and grows to as
    // many as were in use at once.
    std::vector<conn_ptr> idle_;
};

}  // namespace

// Connects and makes the schema before returning, so a bad address throws store_error here rather
// than at the first request.
std::unique_ptr<store> open_postgres(const std::string& url) { return std::make_unique<postgres_store>(url); }

}  // namespace board
