// What a host runs the board by: its probes, its metrics, its log and its
// backup, each tried on a real board.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "journal.h"

using namespace board_test;

namespace {

namespace fs = std::filesystem;

bool metric_name(const std::string& name) {
    return name.rfind("bramblejack_board_", 0) == 0 &&
           name.find_first_not_of("abcdefghijklmnopqrstuvwxyz_") == std::string::npos;
}

// One sample line: its name, its labels as written ({...} or ""), its value.
bool sample_line(const std::string& line, std::string* name, std::string* labels, double* v) {
    std::size_t i = line.find_first_of("{ ");
    if (i == std::string::npos) return false;
    *name = line.substr(0, i);
    labels->clear();
    if (line[i] == '{') {
        const std::size_t open = i++;
        for (;;) {
            const std::size_t eq = line.find('=', i);
            if (eq == std::string::npos || eq == i || line.substr(i, eq - i).find_first_not_of("abcdefghijklmnopqrstuvwxyz_") != std::string::npos ||
                eq + 1 >= line.size() || line[eq + 1] != '"') {
                return false;
            }
            i = eq + 2;
            while (i < line.size() && line[i] != '"') {
                if (line[i] == '\\') {
                    if (i + 1 >= line.size() || std::string("\\\"n").find(line[i + 1]) == std::string::npos) return false;
                    ++i;
                }
                ++i;
            }
            if (i >= line.size()) return false;
            ++i;
            if (i < line.size() && line[i] == ',') {
                ++i;
                continue;
            }
            if (i < line.size() && line[i] == '}') break;
            return false;
        }
        *labels = line.substr(open, i + 1 - open);
        ++i;
    }
    if (i >= line.size() || line[i] != ' ') return false;
    const std::string number = line.substr(i + 1);
    if (number == "+Inf") {
        *v = HUGE_VAL;
        return true;
    }
    char* end = nullptr;
    *v = std::strtod(number.c_str(), &end);
    return !number.empty() && *end == '\0';
}

// The samples of a Prometheus text exposition, by their name and labels as
// written; any line that is not of the format fails the test.
std::map<std::string, double> samples(const std::string& text) {
    std::map<std::string, double> out;
    std::map<std::string, std::string> types;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string hash, kind, name, type, rest, labels;
        double v = 0;
        if (line.rfind("# HELP ", 0) == 0) {
            words >> hash >> kind >> name;
            std::getline(words, rest);
            EXPECT_TRUE(metric_name(name) && rest.size() > 1) << line;
        } else if (line.rfind("# TYPE ", 0) == 0) {
            words >> hash >> kind >> name >> type;
            EXPECT_TRUE(metric_name(name) && (type == "counter" || type == "gauge" || type == "histogram") &&
                        !(words >> rest))
                << line;
            EXPECT_TRUE(types.emplace(name, type).second) << "declared twice: " << line;
        } else if (sample_line(line, &name, &labels, &v)) {
            EXPECT_TRUE(metric_name(name)) << line;
            // A histogram's lines under its own name; anything else by its whole name.
            bool declared = types.count(name) != 0 && types[name] != "histogram";
            for (const char* part : {"_bucket", "_sum", "_count"}) {
                const std::string p = part;
                if (name.size() > p.size() && name.compare(name.size() - p.size(), p.size(), p) == 0) {
                    const std::string base = name.substr(0, name.size() - p.size());
                    declared = declared || (types.count(base) != 0 && types[base] == "histogram");
                }
            }
            EXPECT_TRUE(declared) << "a sample of no declared metric: " << line;
            EXPECT_TRUE(out.emplace(name + labels, v).second) << "twice: " << line;
        } else {
            ADD_FAILURE() << "not the text format: '" << line << "'";
        }
    }
    return out;
}

double value(const std::map<std::string, double>& s, const std::string& key) {
    const auto it = s.find(key);
    return it == s.end() ? 0 : it->second;
}

// The log's lines, each an object with its time and event.
std::vector<json> log_lines(const std::string& text) {
    std::vector<json> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const json j = json::parse(line, nullptr, false);
        EXPECT_TRUE(j.is_object() && j.contains("time") && j.contains("event")) << "not a log line: " << line;
        if (j.is_object()) out.push_back(j);
    }
    return out;
}

std::vector<json> events(const std::vector<json>& lines, const std::string& event) {
    std::vector<json> out;
    for (const auto& l : lines) {
        if (l.value("event", "") == event) out.push_back(l);
    }
    return out;
}

class BoardOperator : public ::testing::Test {
protected:
    void start(const std::vector<std::string>& extra = {}) {
        ASSERT_TRUE(board.start(db, dir.path(), extra)) << board.error();
        http = std::make_unique<httplib::Client>(board.client());
    }
    // The brief game of a seed, played natively.
    static native_game short_game(unsigned long seed) {
        native_game g = play_native(short_game_keys(seed), 4000);
        EXPECT_TRUE(g.ended) << g.log;
        return g;
    }
    std::map<std::string, double> metrics() {
        const reply r = get(*http, "/metrics");
        EXPECT_EQ(r.status, 200) << r.error << r.body;
        EXPECT_EQ(r.content_type.rfind("text/plain; version=0.0.4", 0), 0u) << r.content_type;
        return samples(r.body);
    }

    scratch_dir dir;
    std::string db = dir.file("board.db");
    board_process board;
    std::unique_ptr<httplib::Client> http;
};

}  // namespace

TEST(BoardJournal, ConnectionStringsLoseTheirSecretsAndNothingElse) {
    struct kase {
        std::string given, kept;
    };
    const std::vector<kase> cases = {
        {"postgresql://moss:hunter2@db.example:5432/board", "postgresql://moss:***@db.example:5432/board"},
        {"postgres://moss:hun@ter2@db/board", "postgres://moss:***@db/board"},
        {"postgresql://moss:hun/?ter2@db/board", "postgresql://moss:***@db/board"},
        {"postgresql://moss@db/board?sslmode=require&password=hunter2&application_name=b",
         "postgresql://moss@db/board?sslmode=require&password=***&application_name=b"},
        {"postgresql:///board?host=/run/pg&PASSWORD=hunter2", "postgresql:///board?host=/run/pg&PASSWORD=***"},
        {"postgresql://db/board?sslpassword=hunter2", "postgresql://db/board?sslpassword=***"},
        {"host=db password=hunter2 dbname=board", "host=db password=*** dbname=board"},
        {"host=db password = 'hun ter\\'2' dbname=board", "host=db password = *** dbname=board"},
        {"user=moss sslpassword=hunter2", "user=moss sslpassword=***"},
        // Nothing to hide: as it is.
        {"postgresql://moss@db/board", "postgresql://moss@db/board"},
        {"postgresql://db/board?user=password", "postgresql://db/board?user=password"},
        {"/var/lib/bramblejack-board/board.db", "/var/lib/bramblejack-board/board.db"},
    };
    for (const auto& c : cases) {
        const std::string got = board::journal::redact(c.given);
        EXPECT_EQ(got, c.kept) << c.given;
        EXPECT_EQ(got.find("hunter2"), std::string::npos) << c.given;
        EXPECT_EQ(got.find("ter"), std::string::npos) << c.given;
    }
}

TEST(BoardJournal, AnyStringAClientSendsStaysInsideItsOneLine) {
    const std::string hostile = "/a\"}\n{\"event\":\"forged\"\\\x01\xff\xfe/";
    const std::string text = board::journal::text_of({{"event", "request"}, {"path", hostile}});
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    const json back = json::parse(text, nullptr, false);
    ASSERT_TRUE(back.is_object()) << text;
    EXPECT_EQ(back.size(), 2u) << text;
    EXPECT_EQ(back.value("event", ""), "request");
    // Every byte of it, but the two that are no UTF-8 replaced (U+FFFD).
    EXPECT_EQ(back.value("path", ""), hostile.substr(0, hostile.find('\xff')) + "\uFFFD\uFFFD/") << text;
}

TEST_F(BoardOperator, HealthzAnswersAndReadyzTellsWhenTheDatabaseIsGone) {
    start();
    const reply health = get(*http, "/healthz");
    EXPECT_EQ(health.status, 200) << health.body;
    const reply ready = get(*http, "/readyz");
    EXPECT_EQ(ready.status, 200) << ready.body;
    EXPECT_EQ(ready.j.value("status", ""), "ready") << ready.body;

    ASSERT_TRUE(fs::remove(db));
    const auto gone = http->Get("/readyz");
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->status, 503) << gone->body;
    EXPECT_EQ(gone->get_header_value("Content-Type"), "application/json");
    EXPECT_FALSE(gone->get_header_value("Retry-After").empty());
    const json why = json::parse(gone->body, nullptr, false);
    EXPECT_NE(why.value("error", "").find("database file is gone"), std::string::npos) << gone->body;
    // The process still answers: it is alive, not ready.
    EXPECT_EQ(get(*http, "/healthz").status, 200);
    EXPECT_EQ(board.stop(), 0) << board.stderr_text();
}

TEST(BoardOperatorGame, ReadyzIs503WhenTheGameOrItsDataIsGoneOrPlaysNoMore) {
    struct kase {
        const char* file;
        bool remove;  // else overwritten in place: the same file, other bytes
        const char* says;
    };
    for (const kase& k : {kase{"bramblejack", true, "the game the board plays is gone"},
                          kase{"data.mbx", true, "the game's data is gone"},
                          kase{"data.mbx", false, "the game does not play the board's own record"}}) {
        SCOPED_TRACE(k.file);
        // A game of the test's own in a folder any user may read: a root
        // board plays as nobody.
        scratch_dir dir;
        const fs::path tree = fs::path(dir.path()) / "game";
        fs::create_directory(tree);
        fs::permissions(tree, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
        fs::copy_file(BRAMBLEJACK_BINARY, tree / "bramblejack");
        fs::copy_file(BRAMBLEJACK_DATA_FILE, tree / "data.mbx");
        fs::copy_file(fs::path(BRAMBLEJACK_DATA_FILE).parent_path() / "scripts.mbx", tree / "scripts.mbx");
        board_process board;
        ASSERT_TRUE(board.start(dir.file("board.db"), dir.path(),
                                {"--game", (tree / "bramblejack").string(), "--data", (tree / "data.mbx").string()}))
            << board.error();
        auto http = board.client();
        if (k.remove) {
            // Played once and found good: that word is kept a while, the
            // file's absence is not.
            const reply ready = get(http, "/readyz");
            ASSERT_EQ(ready.status, 200) << ready.body << board.stderr_text();
            ASSERT_TRUE(fs::remove(tree / k.file));
        } else {
            write_raw((tree / k.file).string(), "not an archive");
        }
        const reply missing = get(http, "/readyz");
        EXPECT_EQ(missing.status, 503) << missing.body;
        EXPECT_NE(missing.j.value("error", "").find(k.says), std::string::npos) << missing.body;
        EXPECT_EQ(board.stop(), 0) << board.stderr_text();
    }
}

TEST_F(BoardOperator, MetricsCountASubmissionItsRequestAndItsGame) {
    start();
    const native_game g = short_game(4320000);
    const auto before = metrics();
    const std::string accepted = R"(bramblejack_board_submissions_total{outcome="accepted",reason=""})";
    const std::string refused = R"(bramblejack_board_submissions_total{outcome="refused",reason="name"})";
    const std::string created = R"(bramblejack_board_requests_total{route="/api/games",status="201"})";
    const std::string unknown = R"(bramblejack_board_requests_total{route="/api/unknown",status="404"})";
    const std::string page = R"(bramblejack_board_requests_total{route="page",status="404"})";
    EXPECT_EQ(value(before, "bramblejack_board_queue_depth"), 0);
    EXPECT_EQ(before.count("bramblejack_board_records_playing"), 1u);

    ASSERT_EQ(post_record(*http, "?name=Moss", g.record).status, 201);
    ASSERT_EQ(post_record(*http, "?name=", g.record).status, 422);
    // Paths a client makes up count under the route they fall in.
    EXPECT_EQ(get(*http, "/api/made-up-1").status, 404);
    EXPECT_EQ(get(*http, "/api/made-up-2").status, 404);
    EXPECT_EQ(get(*http, "/made-up-3").status, 404);
    // One the layer refuses before any route sees it.
    EXPECT_EQ(raw_exchange(board.port(), "GET /made-up-4 HTTP/1.1\r\nContent-Length: 0\r\nContent-Length: 1\r\n\r\n")
                  .status,
              400);
    const auto after = metrics();

    EXPECT_EQ(value(after, accepted) - value(before, accepted), 1);
    EXPECT_EQ(value(after, refused) - value(before, refused), 1);
    EXPECT_EQ(value(after, created) - value(before, created), 1);
    EXPECT_EQ(value(after, unknown) - value(before, unknown), 2);
    EXPECT_EQ(value(after, page) - value(before, page), 1);
    EXPECT_EQ(value(after, R"(bramblejack_board_requests_total{route="refused",status="400"})"), 1);
    // The metrics asked for before are a request too.
    EXPECT_EQ(value(after, R"(bramblejack_board_requests_total{route="/metrics",status="200"})"), 1);
    EXPECT_EQ(value(after, "bramblejack_board_referee_seconds_count") -
                  value(before, "bramblejack_board_referee_seconds_count"),
              1);
    EXPECT_GT(value(after, "bramblejack_board_referee_seconds_sum"), 0);
    EXPECT_EQ(value(after, R"(bramblejack_board_referee_seconds_bucket{le="+Inf"})"),
              value(after, "bramblejack_board_referee_seconds_count"));
    EXPECT_EQ(value(after, R"(bramblejack_board_database_seconds_count{call="add"})"), 1);
    for (const auto& [key, v] : after) EXPECT_EQ(key.find("made-up"), std::string::npos) << key;
    EXPECT_EQ(board.stop(), 0) << board.stderr_text();
}

TEST(BoardOperatorMetrics, OnlyTheHostsOwnAddressesReadThem) {
    struct kase {
        std::vector<std::string> options;
        std::string from;
        std::string extra_header;
        int status;
    };
    const std::vector<kase> cases = {
        {{}, "127.0.0.1", "", 200},
        // Through a proxy it is whoever the proxy serves.
        {{}, "127.0.0.1", "X-Forwarded-For: 203.0.113.9\r\n", 403},
        {{}, "127.0.0.1", "Forwarded: for=203.0.113.9\r\n", 403},
        {{"--metrics-from", "127.0.0.2"}, "127.0.0.2", "", 200},
        {{"--metrics-from", "127.0.0.2"}, "127.0.0.1", "", 403},
        {{"--metrics-from", "none"}, "127.0.0.1", "", 403},
    };
    for (const kase& k : cases) {
        SCOPED_TRACE(k.from + " " + k.extra_header + (k.options.empty() ? "" : k.options[1]));
        scratch_dir dir;
        board_process board;
        ASSERT_TRUE(board.start(dir.file("board.db"), dir.path(), k.options)) << board.error();
        const raw_answer a =
            raw_exchange(board.port(), "GET /metrics HTTP/1.1\r\nHost: b\r\n" + k.extra_header + "\r\n", k.from);
        EXPECT_EQ(a.status, k.status) << a.error << a.head << a.body;
        if (k.status == 200) {
            EXPECT_NE(a.body.find("# TYPE bramblejack_board_requests_total counter"), std::string::npos) << a.body;
        } else {
            EXPECT_EQ(a.body.find("bramblejack_board_"), std::string::npos) << a.body;
        }
        EXPECT_EQ(board.stop(), 0) << board.stderr_text();
    }
}

TEST_F(BoardOperator, EveryLogLineIsJsonAndTellsEachRequestAndVerdict) {
    start();
    const native_game g = short_game(4320000);
    const reply r = post_record(*http, "?name=Moss", g.record);
    ASSERT_EQ(r.status, 201) << r.body;
    ASSERT_EQ(post_record(*http, "?name=Moss", "# bramblejack " + std::string("0.0.1") + "\n").status, 422);
    // A path with a quote, a backslash, a brace and a byte of no UTF-8.
    const raw_answer odd = raw_exchange(board.port(), "GET /a%22%5C%7D%FF HTTP/1.1\r\nHost: b\r\n\r\n");
    EXPECT_EQ(odd.status, 404) << odd.error << odd.head;
    EXPECT_EQ(raw_exchange(board.port(), "GET / HTTP/1.1\r\nContent-Length: 0\r\nContent-Length: 1\r\n\r\n").status,
              400);
    EXPECT_EQ(board.stop(), 0);

    const std::vector<json> lines = log_lines(board.stderr_text());
    ASSERT_EQ(events(lines, "start").size(), 1u) << board.stderr_text();
    EXPECT_EQ(events(lines, "start")[0].value("db", ""), db);
    ASSERT_EQ(events(lines, "stop").size(), 1u) << board.stderr_text();
    EXPECT_EQ(lines.back().value("event", ""), "stop");

    const std::vector<json> requests = events(lines, "request");
    ASSERT_EQ(requests.size(), 4u) << board.stderr_text();
    const json& sent = requests[0];
    EXPECT_EQ(sent.value("client", ""), "127.0.0.1");
    EXPECT_EQ(sent.value("method", ""), "POST");
    EXPECT_EQ(sent.value("route", ""), "/api/games");
    EXPECT_EQ(sent.value("path", ""), "/api/games");
    EXPECT_EQ(sent.value("status", 0), 201);
    EXPECT_EQ(sent.value("bytes", 0UL), r.body.size());
    EXPECT_GT(sent.value("ms", 0.0), 0.0);
    EXPECT_EQ(requests[1].value("status", 0), 422);
    EXPECT_EQ(requests[2].value("route", ""), "page");
    EXPECT_EQ(requests[2].value("path", "").substr(0, 4), "/a\"\\") << requests[2].dump();
    EXPECT_EQ(requests[3].value("route", ""), "refused");
    EXPECT_EQ(requests[3].value("status", 0), 400);
    EXPECT_EQ(requests[3].value("client", ""), "127.0.0.1");
    EXPECT_FALSE(requests[3].value("error", "").empty()) << requests[3].dump();

    // A verdict for the game played; the record refused before it was
    // played has none.
    const std::vector<json> verdicts = events(lines, "verdict");
    ASSERT_EQ(verdicts.size(), 1u) << board.stderr_text();
    EXPECT_EQ(verdicts[0].value("outcome", ""), "accepted");
    EXPECT_EQ(verdicts[0].value("id", -1LL), r.j.value("id", -2LL));
    EXPECT_EQ(verdicts[0].value("score", -1L), g.score);
    EXPECT_EQ(verdicts[0].value("name", ""), "Moss");
    EXPECT_TRUE(verdicts[0].contains("referee_ms")) << verdicts[0].dump();
}

TEST(BoardOperatorLog, ABoardThatCannotReachItsDatabaseLogsNoPassword) {
    scratch_dir dir;
    board_process board;
    // Nothing listens on port 1.
    EXPECT_FALSE(board.start("postgresql://moss:hunter2@127.0.0.1:1/board?password=hunter2", dir.path()));
    const std::string said = board.stderr_text();
    EXPECT_EQ(said.find("hunter2"), std::string::npos) << said;
    const std::vector<json> lines = log_lines(said);
    ASSERT_FALSE(events(lines, "error").empty()) << said;
    EXPECT_NE(events(lines, "error")[0].value("message", "").find("PostgreSQL"), std::string::npos) << said;
}

namespace {

class BoardBackup : public ::testing::Test {
protected:
    // The board's own program copying db to copy; its exit status, and its
    // words in said.
    int backup(const std::string& from, const std::string& to, std::string* said = nullptr) {
        const std::string out = dir.file("backup-" + std::to_string(++backups) + ".txt");
        const int status = run_program({BOARD_BINARY, "--db", from, "--backup-to", to}, out);
        if (said != nullptr) *said = read_file(out);
        return status;
    }
    scratch_dir dir;
    std::string db = dir.file("board.db");
    int backups = 0;
};

}  // namespace

TEST_F(BoardBackup, ACopyTakenDuringALoadHoldsEveryEntryAcknowledgedBeforeIt) {
    constexpr int kGames = 120;
    constexpr int kClients = 4;
    const auto& games = varied_games(kGames);
    ASSERT_NO_FATAL_FAILURE(check_varied_games(games));
    board_process board;
    ASSERT_TRUE(board.start(db, dir.path())) << board.error();

    // The clients send until the copy is made.
    std::mutex mutex;
    std::condition_variable answered_more;
    std::map<std::string, long long> answered;  // name: id, of every 201
    std::atomic<bool> copied{false};
    std::atomic<int> next{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&] {
            auto http = board.client();
            for (int i; !copied && (i = next++) < kGames;) {
                const varied_game& g = games[static_cast<std::size_t>(i)];
                const reply r = send_game(http, g);
                std::lock_guard lock(mutex);
                EXPECT_EQ(r.status, 201) << g.name << ": " << r.error << r.body;
                if (r.status == 201) answered[g.name] = r.j.value("id", -1LL);
                answered_more.notify_all();
            }
        });
    }
    std::map<std::string, long long> before;
    {
        std::unique_lock lock(mutex);
        answered_more.wait_for(lock, std::chrono::minutes(5), [&] { return answered.size() >= 8; });
        before = answered;
    }
    const std::string copy = dir.file("copy.db");
    std::string said;
    const int status = backup(db, copy, &said);
    const int sent_during = next.load();
    copied = true;
    for (auto& t : clients) t.join();
    std::printf("copied with %zu entries answered, %d records sent by its end, %zu answered in all\n", before.size(),
                sent_during, answered.size());
    ASSERT_EQ(status, 0) << said;
    ASSERT_GE(before.size(), 8u) << "the load never got going";
    EXPECT_LT(sent_during, kGames) << "the load was over before the copy was made";
    EXPECT_EQ(board.stop(), 0) << board.stderr_text();

    // Its own word, as a log line.
    const std::vector<json> lines = log_lines(said);
    ASSERT_EQ(events(lines, "backup").size(), 1u) << said;
    EXPECT_GE(events(lines, "backup")[0].value("entries", 0L), static_cast<long>(before.size())) << said;

    EXPECT_EQ(integrity_check(copy), "ok\n");
    EXPECT_EQ(duplicate_hashes(copy), 0);
    // A board on the copy serves every entry answered before it, under its
    // id, with its game's score and its record.
    board_process again;
    ASSERT_TRUE(again.start(copy, dir.path())) << again.error();
    auto http = again.client();
    std::map<std::string, json> listed;
    for (const auto& e : listing(http)) listed[e.value("name", "")] = e;
    std::map<std::string, const varied_game*> by_name;
    for (const auto& g : games) by_name[g.name] = &g;
    for (const auto& [name, id] : before) {
        const auto it = listed.find(name);
        ASSERT_NE(it, listed.end()) << name << " was answered 201 before the copy and is not in it";
        EXPECT_EQ(it->second.value("id", -1LL), id) << name;
        EXPECT_EQ(it->second.value("score", -1L), by_name[name]->score) << name;
    }
    const long long some = before.begin()->second;
    const reply rec = get(http, "/api/games/" + std::to_string(some) + "/record");
    EXPECT_EQ(rec.status, 200) << rec.body;
    const varied_game& g = *by_name[before.begin()->first];
    EXPECT_EQ(rec.body, record_until(g.record, g.end_tick));
    EXPECT_EQ(again.stop(), 0) << again.stderr_text();
}

TEST_F(BoardBackup, ACopyNeverTakesTheDatabasesPlaceAndAFailedOneLeavesNothing) {
    {
        board_process board;
        ASSERT_TRUE(board.start(db, dir.path())) << board.error();
        auto http = board.client();
        ASSERT_EQ(post_record(http, "?name=Moss", play_native(short_game_keys(4320000), 4000).record).status, 201);
        EXPECT_EQ(board.stop(), 0);
    }
    const std::string table = table_dump(db);
    fs::create_directory(dir.file("sub"));
    fs::create_symlink(db, dir.file("link.db"));
    write_raw(dir.file("used.db-wal"), "a board's");
    struct kase {
        std::string from, to;
        int status;
        const char* says;
    };
    const std::vector<kase> cases = {
        {db, db, 1, "would overwrite the database"},
        {db, dir.file("sub/../board.db"), 1, "would overwrite the database"},
        {db, dir.file("link.db"), 1, "would overwrite the database"},
        {db, db + "-wal", 1, "would overwrite the database"},
        {dir.file("link.db"), db, 1, "would overwrite the database"},
        // A WAL left beside the name would be read into the copy.
        {db, dir.file("used.db"), 1, "used.db-wal exists"},
        {dir.file("none.db"), dir.file("copy.db"), 1, "no database"},
        {"postgresql://moss:hunter2@db/board", dir.file("copy.db"), 2, "pg_dump"},
    };
    for (const kase& k : cases) {
        SCOPED_TRACE(k.from + " to " + k.to);
        std::string said;
        EXPECT_EQ(backup(k.from, k.to, &said), k.status) << said;
        EXPECT_NE(said.find(k.says), std::string::npos) << said;
        EXPECT_EQ(said.find("hunter2"), std::string::npos) << said;
    }
    EXPECT_EQ(table_dump(db), table);
    EXPECT_EQ(integrity_check(db), "ok\n");
    EXPECT_FALSE(fs::exists(dir.file("copy.db")));
    EXPECT_FALSE(fs::exists(dir.file("used.db")));
    // Nothing half-written left behind, and a good copy is the table.
    for (const auto& f : fs::directory_iterator(dir.path())) {
        EXPECT_NE(f.path().filename().string().front(), '.') << f.path();
    }
    ASSERT_EQ(backup(db, dir.file("sub/copy.db")), 0);
    EXPECT_EQ(table_dump(dir.file("sub/copy.db")), table);
    for (const auto& f : fs::directory_iterator(dir.file("sub"))) {
        EXPECT_EQ(f.path().filename(), "copy.db") << f.path();
    }
}
