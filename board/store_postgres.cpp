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
    "CREATE INDEX IF NOT EXISTS entries_rank ON entries (score DESC, id)"};

struct result {
    PGresult* r;
    explicit result(PGresult* p) : r(p) {}
    ~result() { PQclear(r); }
    result(result&& o) noexcept : r(o.r) { o.r = nullptr; }
    result(const result&) = delete;
    result& operator=(const result&) = delete;
    result& operator=(result&&) = delete;
    std::string text(int row, int col) const { return PQgetvalue(r, row, col); }
    long long integer(int row, int col) const { return std::stoll(PQgetvalue(r, row, col)); }
};

void quiet(void*, const char*) {}  // NOTICEs of IF NOT EXISTS are not news

class postgres_store final : public store {
public:
    explicit postgres_store(std::string url) : url_(std::move(url)) {
        auto c = connect();
        run(c.get(), "SELECT pg_advisory_lock(" + std::to_string(kSchemaLock) + ")");
        for (const char* statement : kSchema) run(c.get(), statement);
        run(c.get(), "SELECT pg_advisory_unlock(" + std::to_string(kSchemaLock) + ")");
        idle_.push_back(std::move(c));
    }

    added add(const new_entry& n) override {
        return with_connection([&](PGconn* c) {
            const std::string score = std::to_string(n.score), rounds = std::to_string(n.rounds);
            auto ins = run(c,
                           "INSERT INTO entries (hash, name, score, rounds, finished, record)"
                           " VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (hash) DO NOTHING RETURNING id",
                           {n.hash, n.name, score, rounds, n.finished ? "true" : "false", n.record});
            added a;
            a.existed = PQntuples(ins.r) == 0;
            auto got = run(c,
                           "SELECT id, name, score, rounds, finished,"
                           " to_char(created AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"'),"
                           " (SELECT count(*) FROM entries o WHERE o.score > e.score OR (o.score = e.score AND o.id < e.id))"
                           " FROM entries e WHERE hash = $1",
                           {n.hash});
            if (PQntuples(got.r) != 1) throw store_error("PostgreSQL: the entry just added is not there");
            a.e = row(got, 0);
            a.e.place = static_cast<long>(got.integer(0, 6)) + 1;
            return a;
        });
    }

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
        with_connection([](PGconn* c) { return run(c, "SELECT 1").r != nullptr; });
    }

private:
    using conn_ptr = std::unique_ptr<PGconn, decltype(&PQfinish)>;

    conn_ptr connect() {
        conn_ptr c(PQconnectdb(url_.c_str()), &PQfinish);
        if (c == nullptr || PQstatus(c.get()) != CONNECTION_OK) {
            // libpq's message never holds the password.
            throw store_error(std::string("cannot reach PostgreSQL: ") +
                              (c != nullptr ? PQerrorMessage(c.get()) : "out of memory"));
        }
        PQsetNoticeProcessor(c.get(), quiet, nullptr);
        return c;
    }

    static result run(PGconn* c, const std::string& sql, const std::vector<std::string>& params = {}) {
        std::vector<const char*> values;
        for (const auto& p : params) values.push_back(p.c_str());
        result r(PQexecParams(c, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                              nullptr, 0));
        const auto status = PQresultStatus(r.r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            throw store_error(std::string("PostgreSQL: ") + PQerrorMessage(c));
        }
        return r;
    }

    static entry row(const result& r, int i) {
        entry e;
        e.id = r.integer(i, 0);
        e.name = r.text(i, 1);
        e.score = static_cast<long>(r.integer(i, 2));
        e.rounds = static_cast<long>(r.integer(i, 3));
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
                std::lock_guard lock(mutex_);
                if (!idle_.empty()) {
                    c = std::move(idle_.back());
                    idle_.pop_back();
                }
            }
            if (c == nullptr) c = connect();
            try {
                auto out = f(c.get());
                std::lock_guard lock(mutex_);
                idle_.push_back(std::move(c));
                return out;
            } catch (const store_error&) {
                if (PQstatus(c.get()) == CONNECTION_OK || attempt > 0) throw;
            }
        }
    }

    std::string url_;
    std::mutex mutex_;
    std::vector<conn_ptr> idle_;
};

}  // namespace

std::unique_ptr<store> open_postgres(const std::string& url) { return std::make_unique<postgres_store>(url); }

}  // namespace board
