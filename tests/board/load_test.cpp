// Many honest games at once: twenty clients, two hundred records, each
// listed once with the figures the native game gives it; and the same load
// cut short by SIGKILL, after which the board starts again on the same file
// with every game it had answered for.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "support/script_keys.h"

using namespace board_test;

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int kRecords = 200;
constexpr int kClients = 20;

struct load_record {
    std::string name;  // one each, so an entry says whose it is
    std::string record;
    long score = 0;
    long rounds = 0;
};

// Two hundred games that differ: each its own seed, Round 1's demo script
// begun a tick or two apart and given up after its first few keys, then
// nobody at the keys. Played natively once per run of the tests, on every
// core.
const std::vector<load_record>& load_records() {
    static const std::vector<load_record> records = [] {
        std::vector<load_record> out(kRecords);
        std::atomic<int> next{0};
        std::vector<std::thread> players;
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned t = 0; t < cores; ++t) {
            players.emplace_back([&] {
                for (int i; (i = next++) < kRecords;) {
                    const std::string script = round_script_keys(1, 450 + i % 5);
                    // The first 1 to 27 presses, down and up.
                    std::size_t cut = 0;
                    for (int lines = 2 * (1 + i * 7 % 27); lines > 0 && cut < script.size(); --lines) {
                        cut = script.find('\n', cut) + 1;
                    }
                    const std::string keys = "seed " + std::to_string(4320000 + i) + "\n300 tap Enter\n" +
                                             script.substr(0, cut);
                    const native_game g = play_native(keys, 8000);
                    char name[16];
                    std::snprintf(name, sizeof name, "Load%03d", i);
                    out[static_cast<std::size_t>(i)] = {name, g.record, g.ended ? g.score : -1, g.rounds};
                }
            });
        }
        for (auto& p : players) p.join();
        return out;
    }();
    return records;
}

struct answer {
    int status = 0;  // 0: no answer
    long long id = -1;
    long score = -1;
    std::string name;
    std::string said;
};

// Sends a record until the board takes it in: a 503 (the queue is full)
// is tried again shortly, for up to five minutes.
answer send(httplib::Client& c, const load_record& r) {
    const auto give_up = clock_type::now() + std::chrono::minutes(5);
    for (;;) {
        const reply got = post_record(c, name_query(r.name), r.record);
        if (got.status == 503 && clock_type::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            continue;
        }
        answer a;
        a.status = got.status;
        a.said = got.error + got.body;
        if (got.j.is_object()) {
            a.id = got.j.value("id", -1LL);
            a.score = got.j.value("score", -1L);
            a.name = got.j.value("name", std::string());
        }
        return a;
    }
}

// The table as listed must be these records, each once, with their games'
// figures, in score order.
void expect_listed_once(const json& table, const std::vector<load_record>& records) {
    std::map<std::string, const load_record*> by_name;
    for (const auto& r : records) by_name[r.name] = &r;
    std::set<std::string> seen_names;
    std::set<long long> seen_ids;
    long last_score = -1;
    long long last_id = -1;
    long place = 0;
    for (const auto& e : table) {
        const std::string name = e.value("name", std::string());
        const long long id = e.value("id", -1LL);
        const long score = e.value("score", -1L);
        EXPECT_TRUE(seen_names.insert(name).second) << name << " is listed twice";
        EXPECT_TRUE(seen_ids.insert(id).second) << "id " << id << " is listed twice";
        EXPECT_EQ(e.value("place", 0L), ++place) << e.dump();
        if (last_score >= 0) {
            EXPECT_TRUE(score < last_score || (score == last_score && id > last_id)) << e.dump();
        }
        last_score = score;
        last_id = id;
        const auto it = by_name.find(name);
        if (it == by_name.end()) {
            ADD_FAILURE() << "an entry no one sent: " << e.dump();
            continue;
        }
        EXPECT_EQ(score, it->second->score) << e.dump();
        EXPECT_EQ(e.value("rounds", -1L), it->second->rounds) << e.dump();
    }
    EXPECT_EQ(seen_names.size(), records.size());
}

class BoardLoad : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& r : load_records()) {
            ASSERT_GE(r.score, 0) << r.name << " never ended natively:\n" << r.record;
        }
        std::set<long> scores;
        for (const auto& r : load_records()) scores.insert(r.score);
        // Else an entry listed under another's name would pass unseen.
        ASSERT_GE(scores.size(), 5u);
        db = dir.file("board.db");
    }
    scratch_dir dir;
    std::string db;
};

}  // namespace

TEST_F(BoardLoad, TwoHundredGamesFromTwentyClientsAtOnceAreEachListedOnce) {
    const auto& records = load_records();
    board_process board;
    ASSERT_TRUE(board.start(db, dir.path())) << board.error();

    // Each client sends its tenth of the records, and every fourth record
    // of its neighbour's as well, at about the time the neighbour does.
    std::vector<std::vector<answer>> answers(kClients);
    std::vector<std::thread> clients;
    const auto started = clock_type::now();
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            auto http = board.client();
            for (int i = 0; i < kRecords; ++i) {
                const bool own = i % kClients == c;
                const bool neighbours = i % kClients == (c + 1) % kClients && i % 4 == 0;
                if (!own && !neighbours) continue;
                answer a = send(http, records[static_cast<std::size_t>(i)]);
                a.said = std::to_string(i) + ": " + a.said;
                answers[static_cast<std::size_t>(c)].push_back(a);
            }
        });
    }
    for (auto& t : clients) t.join();
    std::printf("%d records from %d clients played and listed in %.1f s\n", kRecords, kClients,
                std::chrono::duration<double>(clock_type::now() - started).count());

    // One 201 a game; any other sending of it is that entry again.
    std::map<std::string, long long> id_of;
    std::map<std::string, int> created;
    for (const auto& of_client : answers) {
        for (const answer& a : of_client) {
            ASSERT_TRUE(a.status == 201 || a.status == 200) << a.said;
            created[a.name] += a.status == 201 ? 1 : 0;
            const auto [it, fresh] = id_of.emplace(a.name, a.id);
            EXPECT_EQ(it->second, a.id) << a.name << " was given two ids";
        }
    }
    for (const auto& r : records) EXPECT_EQ(created[r.name], 1) << r.name;
    for (const auto& of_client : answers) {
        for (const answer& a : of_client) {
            const auto it = std::find_if(records.begin(), records.end(),
                                         [&](const load_record& r) { return r.name == a.name; });
            ASSERT_NE(it, records.end()) << a.said;
            EXPECT_EQ(a.score, it->score) << a.said;
        }
    }

    auto http = board.client();
    expect_listed_once(listing(http), records);
    EXPECT_EQ(duplicate_hashes(db), 0);
    EXPECT_EQ(board.stop(), 0) << board.stderr_text();
    EXPECT_EQ(integrity_check(db), "ok\n");
}

TEST_F(BoardLoad, KilledMidLoadItStartsAgainWithEveryAnsweredGameAndNoneTwice) {
    const auto& records = load_records();
    board_process board;
    ASSERT_TRUE(board.start(db, dir.path())) << board.error();

    // The clients send until the board goes away under them.
    std::mutex mutex;
    std::condition_variable answered_more;
    std::map<std::string, long long> answered;  // name: id, for every 201
    int failed = 0;
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            auto http = board.client();
            for (int i = c; i < kRecords; i += kClients) {
                const load_record& r = records[static_cast<std::size_t>(i)];
                const answer a = send(http, r);
                std::lock_guard lock(mutex);
                if (a.status == 0) {
                    ++failed;
                    return;
                }
                EXPECT_EQ(a.status, 201) << a.said;
                EXPECT_EQ(a.score, r.score) << a.said;
                if (a.status == 201) answered[r.name] = a.id;
                answered_more.notify_all();
            }
        });
    }
    std::size_t answered_at_kill = 0;
    {
        std::unique_lock lock(mutex);
        answered_more.wait_for(lock, std::chrono::minutes(10), [&] { return answered.size() >= kRecords / 4; });
        answered_at_kill = answered.size();
    }
    board.kill_now();
    for (auto& t : clients) t.join();
    std::printf("killed with %zu games answered; %zu in all, %d clients cut off\n", answered_at_kill,
                answered.size(), failed);
    ASSERT_GE(answered_at_kill, static_cast<std::size_t>(kRecords / 4)) << "the load never got going";
    ASSERT_GT(failed, 0) << "the load was over before the kill";

    // It starts again on the same file (quick_check passes, or it would not).
    board_process again;
    ASSERT_TRUE(again.start(db, dir.path())) << again.error();
    EXPECT_EQ(integrity_check(db), "ok\n");
    EXPECT_EQ(duplicate_hashes(db), 0);
    auto http = again.client();
    const json table = listing(http);
    std::map<std::string, long long> listed;
    for (const auto& e : table) {
        const std::string name = e.value("name", std::string());
        EXPECT_TRUE(listed.emplace(name, e.value("id", -1LL)).second) << name << " is listed twice";
    }
    for (const auto& [name, id] : answered) {
        const auto it = listed.find(name);
        ASSERT_NE(it, listed.end()) << name << " was answered 201 (id " << id << ") and is gone";
        EXPECT_EQ(it->second, id) << name;
    }

    // Sent again, the answered games are the entries they were; the rest
    // come in, and then every game is there once.
    for (const auto& r : records) {
        const answer a = send(http, r);
        const auto it = answered.find(r.name);
        if (it != answered.end()) {
            EXPECT_EQ(a.status, 200) << a.said;
            EXPECT_EQ(a.id, it->second) << a.said;
        } else {
            EXPECT_TRUE(a.status == 201 || a.status == 200) << a.said;
        }
    }
    expect_listed_once(listing(http), records);
    EXPECT_EQ(again.stop(), 0) << again.stderr_text();
    EXPECT_EQ(integrity_check(db), "ok\n");
    EXPECT_EQ(duplicate_hashes(db), 0);
}
