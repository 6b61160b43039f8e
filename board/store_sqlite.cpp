/*
 * Keeps a score board in one SQLite file behind the store interface, and makes checked copies of
 * that file while it is in use. Opening turns on WAL, checks the file, creates missing tables and
 * notes the file's device and inode. Calls of the store interface lock one mutex and run prepared
 * statements through a small wrapper, which turns SQLite errors into store_error with the detail
 * and a separate reason for clients. Adding an entry or drawing a day first compares the path with
 * the noted identity. Backup uses its own connections, fills a temporary file, then syncs it and
 * renames it into place.
 */
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "store.h"

namespace board {
namespace {

// Ranked by score, then by who got there first.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS entries ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " hash TEXT NOT NULL UNIQUE,"
    " name TEXT NOT NULL,"
    " score INTEGER NOT NULL,"
    " rounds INTEGER NOT NULL,"
    " finished INTEGER NOT NULL,"
    " created TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),"
    " record TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS entries_rank ON entries (score DESC, id);"
    // Each UTC day's game, and the entries that arrived while it was open.
    "CREATE TABLE IF NOT EXISTS days ("
    " date TEXT PRIMARY KEY,"
    " seed INTEGER NOT NULL,"
    " drawn_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')));"
    "CREATE INDEX IF NOT EXISTS days_seed ON days (seed);"
    "CREATE TABLE IF NOT EXISTS day_entries ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " date TEXT NOT NULL REFERENCES days (date),"
    " entry INTEGER NOT NULL REFERENCES entries (id),"
    " score INTEGER NOT NULL,"
    " joined TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),"
    " UNIQUE (date, entry));"
    "CREATE INDEX IF NOT EXISTS day_entries_rank ON day_entries (date, score DESC, id);";

// What a client is told of SQLite's trouble: the true reason, in its words.
std::string reason_for(int code) {
    // Extended codes carry the primary code in their low byte: SQLITE_IOERR_WRITE is 778, and 778
    // & 0xFF is 10, SQLITE_IOERR. Without the mask it would fall through to the default.
    switch (code & 0xFF) {
        case SQLITE_FULL: return "the board's disk is full; it takes no new entries until there is room";
        case SQLITE_READONLY: return "the board's database cannot be written just now (read-only); try again later";
        case SQLITE_IOERR: return "the board cannot write its database just now (a disk error); try again later";
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return "the board's table is busy; try again shortly";
        default: return "the board cannot reach its table just now; try again shortly";
    }
}

// Call it before anything else runs on the connection: the reason comes from the last error code
// db holds, and the next SQLite call may replace that.
[[noreturn]] void sqlite_fail(sqlite3* db, const std::string& what) {
    throw store_error("SQLite: " + what, reason_for(sqlite3_extended_errcode(db)));
}

// Owns one prepared statement for the length of a scope. Parameters are numbered from 1 and result
// columns from 0, as SQLite has them. It must be destroyed before its connection closes, since
// sqlite3_close refuses while statements are open.
class statement {
public:
    statement(sqlite3* db, const char* sql) : db_(db) {
        // A failed prepare leaves s_ null, so nothing leaks although the destructor does not run
        // for an object whose constructor threw.
        if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK) fail();
    }
    ~statement() { sqlite3_finalize(s_); }
    // A copy would finalize the same handle twice.
    statement(const statement&) = delete;
    statement& operator=(const statement&) = delete;
    statement& bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT has SQLite take its own copy of the bytes, so v may be a temporary that
        // is gone before step().
        sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    statement& bind(int i, long long v) {
        sqlite3_bind_int64(s_, i, v);
        return *this;
    }
    // True means a row is ready to read and false means the statement has finished, which for an
    // INSERT is success. Other results, a busy timeout among them, throw.
    bool step() {
        const int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail();
    }
    long long integer(int col) { return sqlite3_column_int64(s_, col); }
    std::string text(int col) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, col));
        // SQL NULL becomes an empty string. The length comes from SQLite and not from a
        // terminating NUL, and is asked for after the text because the conversion to text can
        // change it.
        return p == nullptr ? std::string() : std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s_, col)));
    }

private:
    [[noreturn]] void fail() { sqlite_fail(db_, sqlite3_errmsg(db_)); }
    sqlite3* db_;
    sqlite3_stmt* s_ = nullptr;
};

class sqlite_store final : public store {
public:
    explicit sqlite_store(const std::string& file) : file_(file) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK) {
            // SQLite usually hands back a handle even when opening fails. The message belongs to
            // that handle, so it is copied before the close.
            const std::string why = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw store_error("cannot open " + file + ": " + why);
        }
        // Wait up to 10 seconds for a lock held by another connection before reporting busy.
        sqlite3_busy_timeout(db_, 10000);
        try {
            exec("PRAGMA journal_mode=WAL");
            // Committed means on the disk: a 201 must survive a power cut.
            exec("PRAGMA synchronous=FULL");
            // quick_check answers with the single row "ok" or with a list of problems. It comes
            // before the schema, so no tables are created in a damaged file.
            statement check(db_, "PRAGMA quick_check");
            if (!check.step() || check.text(0) != "ok") throw store_error(file + " is damaged: " + check.text(0));
            exec(kSchema);
            struct stat st {};
            if (stat(file.c_str(), &st) != 0) throw store_error("cannot find " + file + " once opened");
            // The identity that still_there() compares with later. It is taken after the open,
            // which may itself have created the file.
            device_ = st.st_dev;
            inode_ = st.st_ino;
        } catch (...) {
            // The destructor does not run when the constructor throws, so the handle is closed
            // here; check is already finalized by then.
            sqlite3_close(db_);
            throw;
        }
    }
    ~sqlite_store() override { sqlite3_close(db_); }

    added add(const new_entry& n) override {
        std::lock_guard lock(mutex_);
        // Outside the try, so that its own reason reaches the client and is not replaced by what
        // the disk says.
        still_there();
        try {
            return insert(n);
        } catch (const store_error& e) {
            throw store_error(e.what(), as_the_disk_says(e.reason()));
        }
    }

    // The entry and its day's row are one commit: a 201 means both.
    added insert(const new_entry& n) {
        // The caller must hold mutex_. IMMEDIATE takes the write lock at once, so the wait for
        // another writer happens here, and no other connection can add rows between the inserts
        // and the counting of places.
        exec("BEGIN IMMEDIATE");
        try {
            added a = insert_in_transaction(n);
            exec("COMMIT");
            return a;
        } catch (...) {
            // SQLite may have rolled back by itself, on a full disk for instance; the result is
            // ignored so that the first error is the one passed on. Its reason was read when it
            // was thrown, before this call could change the error code.
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    added insert_in_transaction(const new_entry& n) {
        added a;
        {
            statement ins(db_,
                          "INSERT INTO entries (hash, name, score, rounds, finished, record)"
                          " VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (hash) DO NOTHING");
            ins.bind(1, n.hash).bind(2, n.name).bind(3, static_cast<long long>(n.score));
            ins.bind(4, static_cast<long long>(n.rounds)).bind(5, n.finished ? 1LL : 0LL).bind(6, n.record);
            ins.step();
            // A hash already on the board inserts nothing, so the change count is 0. It must be
            // read before another INSERT runs on this connection.
            a.existed = sqlite3_changes(db_) == 0;
        }
        statement get(db_,
                      "SELECT id, name, score, rounds, finished, created,"
                      " (SELECT count(*) FROM entries o WHERE o.score > e.score OR (o.score = e.score AND o.id < e.id))"
                      " FROM entries e WHERE hash = ?");
        // Looked up by hash and not by last row id, so a repeated record finds the row stored the
        // first time, with its first name and date.
        get.bind(1, n.hash);
        if (!get.step()) throw store_error("SQLite: the entry just added is not there");
        a.e = row(get);
        // One more than the number of entries ahead. With scores 50, 70 and 50 under ids 1, 2 and
        // 3, entry 3 has two ahead of it and takes place 3. Column 6 is the count; row() reads
        // columns 0 to 5.
        a.e.place = static_cast<long>(get.integer(6)) + 1;
        // No day given: the day fields of the result keep their defaults.
        if (n.day.empty()) return a;
        if (n.join_day) {
            statement ins(db_,
                          "INSERT INTO day_entries (date, entry, score) VALUES (?, ?, ?)"
                          " ON CONFLICT (date, entry) DO NOTHING");
            ins.bind(1, n.day).bind(2, a.e.id).bind(3, static_cast<long long>(a.e.score));
            ins.step();
            a.day_existed = sqlite3_changes(db_) == 0;
        } else {
            a.day_existed = true;
        }
        statement place(db_,
                        "SELECT (SELECT count(*) FROM day_entries o WHERE o.date = d.date AND"
                        " (o.score > d.score OR (o.score = d.score AND o.id < d.id)))"
                        " FROM day_entries d WHERE d.date = ? AND d.entry = ?");
        place.bind(1, n.day).bind(2, a.e.id);
        if (!place.step()) {
            // Without join_day the entry may still have a row from an earlier add, whose place is
            // then reported; having none is no error.
            if (!n.join_day) return a;
            throw store_error("SQLite: the day's entry just added is not there");
        }
        a.day_place = static_cast<long>(place.integer(0)) + 1;
        return a;
    }

    // The first seed stored for a date wins, and the stored one is returned, not the argument.
    // Drawing 7 and then 9 for one date gives 7 both times, so callers must use the result.
    long draw_day(const std::string& date, long seed) override {
        std::lock_guard lock(mutex_);
        still_there();
        {
            statement ins(db_, "INSERT INTO days (date, seed) VALUES (?, ?) ON CONFLICT (date) DO NOTHING");
            ins.bind(1, date).bind(2, static_cast<long long>(seed));
            ins.step();
        }
        statement get(db_, "SELECT seed FROM days WHERE date = ?");
        get.bind(1, date);
        if (!get.step()) throw store_error("SQLite: the day just drawn is not there");
        return static_cast<long>(get.integer(0));
    }

    std::optional<long> day_seed(const std::string& date) override {
        std::lock_guard lock(mutex_);
        statement get(db_, "SELECT seed FROM days WHERE date = ?");
        get.bind(1, date);
        if (!get.step()) return std::nullopt;
        return static_cast<long>(get.integer(0));
    }

    std::vector<std::string> days_of_seed(long seed) override {
        std::lock_guard lock(mutex_);
        // Dates are compared as text, so newest first holds for dates written year-month-day with
        // leading zeros.
        statement q(db_, "SELECT date FROM days WHERE seed = ? ORDER BY date DESC LIMIT 3");
        q.bind(1, static_cast<long long>(seed));
        std::vector<std::string> out;
        while (q.step()) out.push_back(q.text(0));
        return out;
    }

    std::vector<entry> day_top(const std::string& date, long n) override {
        std::lock_guard lock(mutex_);
        // The sixth column is the time of joining the day, so row() puts that in date, where top()
        // puts the entry's creation time. Equal scores rank by the order of joining.
        statement q(db_, "SELECT e.id, e.name, e.score, e.rounds, e.finished, d.joined FROM day_entries d"
                         " JOIN entries e ON e.id = d.entry WHERE d.date = ? ORDER BY d.score DESC, d.id LIMIT ?");
        q.bind(1, date).bind(2, static_cast<long long>(n));
        std::vector<entry> out;
        while (q.step()) {
            out.push_back(row(q));
            // The rows arrive in rank order from the first, so the running size is the place, in
            // agreement with the count made in insert_in_transaction().
            out.back().place = static_cast<long>(out.size());
        }
        return out;
    }

    std::vector<entry> top(long n) override {
        std::lock_guard lock(mutex_);
        // The order matches the entries_rank index, so the best rows can be read off without
        // sorting the table. SQLite takes a negative LIMIT as no limit.
        statement q(db_, "SELECT id, name, score, rounds, finished, created FROM entries"
                         " ORDER BY score DESC, id LIMIT ?");
        q.bind(1, static_cast<long long>(n));
        std::vector<entry> out;
        while (q.step()) {
            out.push_back(row(q));
            out.back().place = static_cast<long>(out.size());
        }
        return out;
    }

    std::optional<std::string> record(long long id) override {
        std::lock_guard lock(mutex_);
        statement q(db_, "SELECT record FROM entries WHERE id = ?");
        q.bind(1, id);
        if (!q.step()) return std::nullopt;
        return q.text(0);
    }

    void ping() override {
        std::lock_guard lock(mutex_);
        still_there();
        // Counting the schema's rows makes SQLite read the database, so a failure shows up as an
        // exception from step().
        statement q(db_, "SELECT count(*) FROM sqlite_master");
        q.step();
    }

private:
    // SQLite's word for a write the file system refused is not always the
    // cause: a read-only mount reads as a disk error, a full one at times too.
    std::string as_the_disk_says(const std::string& reason) const {
        struct statvfs fs {};
        // The folder keeps its slash: "/a/b.db" gives "/a/", "/b.db" gives "/", and a bare "b.db"
        // gives ".".
        const std::string folder = file_.find('/') == std::string::npos ? "." : file_.substr(0, file_.rfind('/') + 1);
        // If the file system cannot be asked, SQLite's own reason stands.
        if (statvfs(folder.c_str(), &fs) != 0) return reason;
        if ((fs.f_flag & ST_RDONLY) != 0) {
            return "the board's database is on a file system that is read-only just now; it takes no new entries "
                   "until it can write";
        }
        if (fs.f_bavail == 0) return reason_for(SQLITE_FULL);
        return reason;
    }

    // Deleted or replaced under us, the file we hold is no one's: an entry
    // committed to it would be gone at the next start.
    void still_there() const {
        struct stat st {};
        // Comparing device and inode also catches a new file put under the old name, which a test
        // for existence would miss.
        if (stat(file_.c_str(), &st) != 0 || st.st_dev != device_ || st.st_ino != inode_) {
            throw store_error(file_ + " was removed or replaced while the board had it open; restart the board",
                              "the board's database file is gone from under it; it takes no new entries until "
                              "it is restarted");
        }
    }

    // Queries passed here must select id, name, score, rounds, finished and a date in this order,
    // and must have stepped to a row. The place is left for the caller to fill in.
    static entry row(statement& q) {
        entry e;
        e.id = q.integer(0);
        e.name = q.text(1);
        e.score = static_cast<long>(q.integer(2));
        e.rounds = static_cast<long>(q.integer(3));
        e.finished = q.integer(4) != 0;
        e.date = q.text(5);
        return e;
    }
    void exec(const char* sql) {
        char* err = nullptr;
        // sqlite3_exec runs all the statements in the string, which kSchema relies on.
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            const std::string why = err != nullptr ? err : "error";
            sqlite3_free(err);
            sqlite_fail(db_, why);
        }
    }

    std::string file_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    sqlite3* db_ = nullptr;
    // Held over a whole call, not one SQLite call: FULLMUTEX alone would let another thread's
    // INSERT come between a step and its sqlite3_changes. It is not recursive, so code running
    // under it must not call the public overrides.
    std::mutex mutex_;
};

struct connection {
    sqlite3* db = nullptr;
    ~connection() { sqlite3_close(db); }
};

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    // False when either file is missing. Hard links count as the same file, though their paths
    // differ.
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The file's data and its folder's entry for it on the disk.
bool sync_path(const std::string& path, bool folder) {
    const int fd = open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

}  // namespace

// Returns the number of entries in the finished copy, and throws store_error if the copy cannot be
// made. The database may stay in use meanwhile.
long long backup_sqlite(const std::string& from, const std::string& copy) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_regular_file(from, ec)) throw store_error("there is no database " + from + " to back up");
    const fs::path target = fs::absolute(copy, ec);
    const fs::path source = fs::weakly_canonical(fs::absolute(from, ec), ec);
    // The target must be neither the database nor one of the side files SQLite keeps beside it.
    // Paths are compared as well as inodes, because a side file may not exist at the moment.
    for (const char* side : {"", "-wal", "-shm", "-journal"}) {
        const std::string s = source.string() + side;
        if (fs::weakly_canonical(target, ec).string() == s || same_file(s, target.string())) {
            throw store_error("the copy " + copy + " would overwrite the database " + from + " itself");
        }
    }
    // A WAL beside the name would be read into the new copy as part of it.
    for (const char* side : {"-wal", "-journal"}) {
        if (fs::exists(target.string() + side, ec)) {
            throw store_error(target.string() + side + " exists: a board may have " + copy +
                              " open; stop it and remove that file, or name another copy");
        }
    }
    const fs::path folder = target.parent_path();
    // In the target's own folder, so the rename stays within one file system. For "board.db" the
    // pattern is ".board.db.XXXXXX", and mkstemp writes the real name over the X's. The file it
    // makes is readable by its owner alone, and the copy keeps that mode.
    std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(temp.data());
    if (fd < 0) throw store_error("cannot write in " + folder.string() + ": " + std::strerror(errno));
    close(fd);
    const auto discard = [&] {
        // The ec form of remove does not throw for a file it cannot delete, so the error being
        // handled is not lost.
        for (const char* side : {"", "-wal", "-shm", "-journal"}) fs::remove(temp + side, ec);
    };
    long long entries = 0;
    try {
        // Declared before the statements and inside the try, so the statements are finalized first
        // and both connections are closed before the sync, or before discard() on failure.
        connection src, dst;
        // Read-write without create: the WAL's index is shared with the boards
        // using it; nothing is written to it.
        if (sqlite3_open_v2(from.c_str(), &src.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            throw store_error("cannot open " + from + ": " + sqlite3_errmsg(src.db));
        }
        sqlite3_busy_timeout(src.db, 10000);
        if (sqlite3_open_v2(temp.c_str(), &dst.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            throw store_error("cannot open " + temp + ": " + sqlite3_errmsg(dst.db));
        }
        sqlite3_backup* b = sqlite3_backup_init(dst.db, "main", src.db, "main");
        // sqlite3_backup_init leaves its error on the destination connection.
        if (b == nullptr) sqlite_fail(dst.db, std::string("cannot back up: ") + sqlite3_errmsg(dst.db));
        // Every page in one step: one read transaction, so one snapshot, while
        // the boards go on writing to the WAL.
        int rc = SQLITE_OK;
        for (int tries = 0; tries < 100; ++tries) {
            // -1 asks for all remaining pages, so success is SQLITE_DONE. Busy or locked is tried
            // again up to 100 times with 100 ms between, about 10 seconds besides the busy
            // timeout's own waits.
            rc = sqlite3_backup_step(b, -1);
            if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
            sqlite3_sleep(100);
        }
        // Finished before the result is looked at, since a connection with an open backup cannot
        // be closed. rc keeps the step's result for the message.
        sqlite3_backup_finish(b);
        if (rc != SQLITE_DONE) {
            throw store_error(std::string("the backup of ") + from + " failed: " + sqlite3_errstr(rc));
        }
        statement check(dst.db, "PRAGMA integrity_check");
        if (!check.step() || check.text(0) != "ok") throw store_error("the copy is damaged: " + check.text(0));
        statement count(dst.db, "SELECT count(*) FROM entries");
        // Counted in the copy, as the source may have gained entries since the snapshot.
        if (count.step()) entries = count.integer(0);
    } catch (...) {
        discard();
        throw;
    }
    // Closed, the copy is one whole file; then it takes the name.
    if (!sync_path(temp, false)) {
        discard();
        throw store_error("cannot write " + temp + " to the disk: " + std::strerror(errno));
    }
    // Replaces an earlier copy of that name in one move, so until here the old copy stays as it
    // was.
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        discard();
        throw store_error("cannot rename " + temp + " to " + target.string() + ": " + why);
    }
    // The new name is recorded in the folder, so the folder is synced as well as the file.
    sync_path(folder.string(), true);
    return entries;
}

std::unique_ptr<store> open_sqlite(const std::string& file) { return std::make_unique<sqlite_store>(file); }

std::unique_ptr<store> open_store(const std::string& where) {
    // rfind with position 0 matches at the start alone, so a file called "postgres.db" still opens
    // as SQLite.
    if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0) return open_postgres(where);
    return open_sqlite(where);
}

}  // namespace board
