// Many honest games at once: twenty clients, two hundred records, each
// listed once with the figures the native game gives it; and the same load
// cut short by SIGKILL, after which the board starts again on the same file
// with every game it had answered for.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

using namespace board_test;

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int kRecords = 200;
constexpr int kClients = 20;

class BoardLoad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(check_varied_games(varied_games(kRecords)));
        db = dir.file("board.db");
    }
    scratch_dir dir;
    std::string db;
};

}  // namespace

TEST_F(BoardLoad, TwoHundredGamesFromTwentyClientsAtOnceAreEachListedOnce) {
    const auto& games = varied_games(kRecords);
    board_process board;
    ASSERT_TRUE(board.start(db, dir.path())) << board.error();

    // Each client sends its twentieth of the games, and every fourth of its
    // neighbour's as well, at about the time the neighbour does.
    struct answer {
        std::size_t game;
        reply r;
    };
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
                const auto game = static_cast<std::size_t>(i);
                answers[static_cast<std::size_t>(c)].push_back({game, send_game(http, games[game])});
            }
        });
    }
    for (auto& t : clients) t.join();
    std::printf("%d games from %d clients played and listed in %.1f s\n", kRecords, kClients,
                std::chrono::duration<double>(clock_type::now() - started).count());

    // One 201 a game, with its own figures; any other sending of it is that
    // entry again.
    std::vector<int> created(games.size());
    std::vector<long long> id_of(games.size(), -1);
    for (const auto& of_client : answers) {
        for (const answer& a : of_client) {
            const varied_game& g = games[a.game];
            ASSERT_TRUE(a.r.status == 201 || a.r.status == 200) << g.name << ": " << a.r.error << a.r.body;
            created[a.game] += a.r.status == 201 ? 1 : 0;
            EXPECT_EQ(a.r.j.value("score", -1L), g.score) << g.name << ": " << a.r.body;
            EXPECT_EQ(a.r.j.value("name", std::string()), g.name) << a.r.body;
            const long long id = a.r.j.value("id", -1LL);
            if (id_of[a.game] < 0) id_of[a.game] = id;
            EXPECT_EQ(id, id_of[a.game]) << g.name << " was given two ids";
        }
    }
    for (std::size_t i = 0; i < games.size(); ++i) EXPECT_EQ(created[i], 1) << games[i].name;

    auto http = board.client();
    expect_listed_once(listing(http), games);
    EXPECT_EQ(duplicate_hashes(db), 0);
    EXPECT_EQ(board.stop(), 0) << board.stderr_text();
    EXPECT_EQ(integrity_check(db), "ok\n");
}

TEST_F(BoardLoad, KilledMidLoadItStartsAgainWithEveryAnsweredGameAndNoneTwice) {
    const auto& games = varied_games(kRecords);
    board_process board;
    ASSERT_TRUE(board.start(db, dir.path())) << board.error();

    // The clients send until the board goes away under them.
    std::mutex mutex;
    std::condition_variable answered_more;
    std::map<std::string, long long> answered;  // name: id, of every 201
    int cut_off = 0;
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            auto http = board.client();
            for (int i = c; i < kRecords; i += kClients) {
                const varied_game& g = games[static_cast<std::size_t>(i)];
                const reply r = send_game(http, g);
                std::lock_guard lock(mutex);
                if (r.status == 0) {
                    ++cut_off;
                    return;
                }
                EXPECT_EQ(r.status, 201) << g.name << ": " << r.body;
                EXPECT_EQ(r.j.value("score", -1L), g.score) << g.name << ": " << r.body;
                if (r.status == 201) answered[g.name] = r.j.value("id", -1LL);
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
                answered.size(), cut_off);
    ASSERT_GE(answered_at_kill, static_cast<std::size_t>(kRecords / 4)) << "the load never got going";
    ASSERT_GT(cut_off, 0) << "the load was over before the kill";

    // It starts again on the same file (its quick_check passes, or it would
    // not), with every game it answered for under the id it gave.
    board_process again;
    ASSERT_TRUE(again.start(db, dir.path())) << again.error();
    EXPECT_EQ(integrity_check(db), "ok\n");
    EXPECT_EQ(duplicate_hashes(db), 0);
    auto http = again.client();
    std::map<std::string, long long> listed;
    for (const auto& e : listing(http)) {
        const std::string name = e.value("name", std::string());
        EXPECT_TRUE(listed.emplace(name, e.value("id", -1LL)).second) << name << " is listed twice";
    }
    std::printf("%zu games listed after the restart\n", listed.size());
    for (const auto& [name, id] : answered) {
        const auto it = listed.find(name);
        ASSERT_NE(it, listed.end()) << name << " was answered 201 (id " << id << ") and is gone";
        EXPECT_EQ(it->second, id) << name;
    }

    // Sent again, the answered games are the entries they were; the rest
    // come in, and then every game is there once.
    for (const auto& g : games) {
        const reply r = send_game(http, g);
        const auto it = answered.find(g.name);
        if (it != answered.end()) {
            EXPECT_EQ(r.status, 200) << g.name << ": " << r.body;
            EXPECT_EQ(r.j.value("id", -1LL), it->second) << g.name << ": " << r.body;
        } else {
            EXPECT_TRUE(r.status == 201 || r.status == 200) << g.name << ": " << r.error << r.body;
        }
    }
    expect_listed_once(listing(http), games);
    EXPECT_EQ(again.stop(), 0) << again.stderr_text();
    EXPECT_EQ(integrity_check(db), "ok\n");
    EXPECT_EQ(duplicate_hashes(db), 0);
}
