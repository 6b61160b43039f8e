// Two boards on one PostgreSQL table: a server of the test's own, in a
// scratch folder, listening on a unix socket there and nowhere else.
#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

using namespace board_test;

namespace {

const std::string kPostgresBin = "/usr/lib/postgresql/15/bin";

// Debian's PostgreSQL 15, a cluster made by initdb for the test and stopped
// with it. The server will not run as root: then it runs as postgres, in a
// folder that user owns.
class scratch_postgres {
public:
    static bool installed() {
        return std::filesystem::exists(kPostgresBin + "/initdb") && std::filesystem::exists(kPostgresBin + "/pg_ctl");
    }

    // False, with the reason and the server's own words, if it would not start.
    bool start(std::string* why) {
        if (geteuid() == 0) {
            const passwd* pw = getpwnam("postgres");
            if (pw == nullptr) {
                *why = "running as root, and there is no postgres user to run the server as";
                return false;
            }
            if (chown(dir_.path().c_str(), pw->pw_uid, pw->pw_gid) != 0) {
                *why = "cannot give " + dir_.path() + " to postgres";
                return false;
            }
            as_owner_ = {"/usr/bin/setpriv", "--reuid=postgres", "--regid=postgres", "--init-groups"};
        }
        // No fsync: what is tested is the sharing, not the disk.
        if (run({kPostgresBin + "/initdb", "-D", data(), "-U", "postgres", "--auth=trust", "-E", "UTF8",
                 "--no-sync"}) != 0 ||
            run({kPostgresBin + "/pg_ctl", "-D", data(), "-l", dir_.file("server.log"), "-w", "-t", "120", "-o",
                 "-k '" + dir_.path() + "' -c listen_addresses= -c fsync=off", "start"}) != 0) {
            *why = "the server did not start:\n" + read_file(dir_.file("tools.log")) + "\n" +
                   read_file(dir_.file("server.log"));
            return false;
        }
        started_ = true;
        return true;
    }

    ~scratch_postgres() {
        if (started_ && run({kPostgresBin + "/pg_ctl", "-D", data(), "-m", "fast", "-w", "-t", "60", "stop"}) != 0) {
            run({kPostgresBin + "/pg_ctl", "-D", data(), "-m", "immediate", "-w", "-t", "60", "stop"});
        }
    }

    // The database every cluster has, on the socket in our folder.
    std::string url() const { return "postgresql:///postgres?host=" + dir_.path() + "&user=postgres"; }
    const std::string& folder() const { return dir_.path(); }

private:
    std::string data() const { return dir_.file("data"); }
    int run(std::vector<std::string> argv) {
        argv.insert(argv.begin(), as_owner_.begin(), as_owner_.end());
        return run_program(argv, dir_.file("tools.log"));
    }

    scratch_dir dir_{"board-pg"};
    std::vector<std::string> as_owner_;
    bool started_ = false;
};

}  // namespace

TEST(BoardPostgres, TwoBoardsOnOneTableListTheSameGamesEachOnce) {
    if (!scratch_postgres::installed()) GTEST_SKIP() << "no PostgreSQL 15 server in " << kPostgresBin;
    const auto& games = varied_games(40);
    ASSERT_NO_FATAL_FAILURE(check_varied_games(games));
    scratch_postgres pg;
    std::string why;
    ASSERT_TRUE(pg.start(&why)) << why;

    // Started together: the first makes the table while the other waits.
    scratch_dir dir;
    board_process boards[2];
    bool up[2] = {};
    {
        std::thread second([&] { up[1] = boards[1].start(pg.url(), dir.path()); });
        up[0] = boards[0].start(pg.url(), dir.path());
        second.join();
    }
    ASSERT_TRUE(up[0]) << boards[0].error();
    ASSERT_TRUE(up[1]) << boards[1].error();

    // Every game sent to both at once, by five clients on each.
    constexpr int kPerBoard = 5;
    std::vector<std::vector<std::pair<std::size_t, reply>>> answers(2 * kPerBoard);
    std::vector<std::thread> clients;
    for (int c = 0; c < 2 * kPerBoard; ++c) {
        clients.emplace_back([&, c] {
            auto http = boards[c / kPerBoard].client();
            for (std::size_t i = c % kPerBoard; i < games.size(); i += kPerBoard) {
                answers[static_cast<std::size_t>(c)].emplace_back(i, send_game(http, games[i]));
            }
        });
    }
    for (auto& t : clients) t.join();

    std::vector<int> created(games.size());
    std::vector<long long> id_of(games.size(), -1);
    for (const auto& of_client : answers) {
        for (const auto& [i, r] : of_client) {
            ASSERT_TRUE(r.status == 201 || r.status == 200) << games[i].name << ": " << r.error << r.body;
            EXPECT_EQ(r.j.value("score", -1L), games[i].score) << r.body;
            created[i] += r.status == 201 ? 1 : 0;
            const long long id = r.j.value("id", -1LL);
            if (id_of[i] < 0) id_of[i] = id;
            EXPECT_EQ(id, id_of[i]) << games[i].name << " was given two ids";
        }
    }
    for (std::size_t i = 0; i < games.size(); ++i) EXPECT_EQ(created[i], 1) << games[i].name;

    // The same table from either, and a game's record from the board that
    // did not take it.
    auto first = boards[0].client();
    auto second = boards[1].client();
    const json table = listing(first);
    expect_listed_once(table, games);
    EXPECT_EQ(listing(second), table);
    for (std::size_t i = 0; i < games.size(); i += 7) {
        for (auto* http : {&first, &second}) {
            const reply r = get(*http, "/api/games/" + std::to_string(id_of[i]) + "/record");
            EXPECT_EQ(r.status, 200) << r.error << r.body;
            EXPECT_EQ(r.body, record_until(games[i].record, games[i].end_tick));
        }
    }
    for (auto& b : boards) EXPECT_EQ(b.stop(), 0) << b.stderr_text();
}

TEST(BoardPostgres, APasswordInItsUrlIsNeverLogged) {
    if (!scratch_postgres::installed()) GTEST_SKIP() << "no PostgreSQL 15 server in " << kPostgresBin;
    scratch_postgres pg;
    std::string why;
    ASSERT_TRUE(pg.start(&why)) << why;
    // The test's server trusts its socket: the password is given and unused.
    const std::string url = "postgresql://postgres:hunter2@/postgres?host=" + pg.folder() + "&password=hunter2";
    scratch_dir dir;
    board_process board;
    ASSERT_TRUE(board.start(url, dir.path())) << board.error();
    auto http = board.client();
    const reply ready = get(http, "/readyz");
    EXPECT_EQ(ready.status, 200) << ready.body;
    EXPECT_EQ(board.stop(), 0);
    const std::string said = board.stderr_text();
    EXPECT_EQ(said.find("hunter2"), std::string::npos) << said;
    EXPECT_NE(said.find("\"db\":\"postgresql://postgres:***@/postgres?host="), std::string::npos) << said;
    EXPECT_NE(said.find("&password=***\""), std::string::npos) << said;
}

TEST(BoardPostgres, TwoBoardsOnOneDatabaseDrawOneSeedForTheDay) {
    if (!scratch_postgres::installed()) GTEST_SKIP() << "no PostgreSQL 15 server in " << kPostgresBin;
    ASSERT_TRUE(fake_time_installed()) << "libfaketime is missing: tools/setup.sh installs faketime";
    scratch_postgres pg;
    std::string why;
    ASSERT_TRUE(pg.start(&why)) << why;
    scratch_dir dir;
    board_process boards[2];
    for (auto& b : boards) {
        ASSERT_TRUE(b.start(pg.url(), dir.path(), {}, at_fake_time("2027-01-05 09:00:00"))) << b.error();
    }

    // Neither has drawn the day: asked at once, on both, each may draw, and
    // the first to commit decides for all.
    constexpr int kAsks = 8;
    std::vector<long> seeds(2 * kAsks, -1);
    std::vector<std::thread> askers;
    for (int i = 0; i < 2 * kAsks; ++i) {
        askers.emplace_back([&, i] {
            auto http = boards[i % 2].client();
            const reply r = get(http, "/api/daily");
            if (r.status == 200 && r.j.value("date", "") == "2027-01-05") {
                seeds[static_cast<std::size_t>(i)] = r.j.value("seed", -1L);
            }
        });
    }
    for (auto& t : askers) t.join();
    EXPECT_GE(seeds[0], 0);
    for (const long s : seeds) EXPECT_EQ(s, seeds[0]);
    // One draw won, whichever board's thread made it.
    int won = 0;
    for (auto& b : boards) {
        EXPECT_EQ(b.stop(), 0) << b.stderr_text();
        const std::string log = b.stderr_text();
        for (std::size_t at = log.find("\"drawn_here\":true"); at != std::string::npos;
             at = log.find("\"drawn_here\":true", at + 1)) {
            ++won;
        }
    }
    EXPECT_EQ(won, 1) << boards[0].stderr_text() << boards[1].stderr_text();
}
