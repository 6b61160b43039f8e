// The board as a stranger meets it on the open internet: clients that send
// too much, too fast or too slowly, requests built to confuse, pages of
// other sites, and the host's own troubles. Each client keeps its share,
// and nothing acknowledged is ever lost.
#include <dirent.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sys/time.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

using namespace board_test;

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t) {
    return std::chrono::duration<double>(clock_type::now() - t).count();
}

std::string post_head(const std::string& target, std::size_t length, const std::string& extra = "") {
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n" + extra +
           "Content-Length: " + std::to_string(length) + "\r\n\r\n";
}

std::string get_request(const std::string& target, const std::string& extra = "") {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

std::string hex_size(std::size_t n) {
    char text[32];
    std::snprintf(text, sizeof text, "%zx", n);
    return text;
}

// A header line of the first answer, or "".
std::string header_of(const raw_answer& a, const std::string& name) {
    const std::size_t at = a.head.find("\r\n" + name + ": ");
    if (at == std::string::npos) return "";
    const std::size_t from = at + 4 + name.size();
    return a.head.substr(from, a.head.find("\r\n", from) - from);
}

long resident_kb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// Processes whose working folder lies under folder: the games a board left.
std::vector<std::string> processes_in(const std::string& folder) {
    std::vector<std::string> found;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return found;
    while (dirent* e = readdir(proc)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        std::error_code ec;
        const fs::path cwd = fs::read_symlink(fs::path("/proc") / e->d_name / "cwd", ec);
        if (!ec && cwd.string().rfind(folder, 0) == 0) found.emplace_back(e->d_name);
    }
    closedir(proc);
    return found;
}

class BoardPublic : public ::testing::Test {
protected:
    void start(const std::vector<std::string>& extra = {}) {
        ASSERT_TRUE(board.start(db, dir.path(), extra)) << board.error();
        http = std::make_unique<httplib::Client>(board.client());
    }
    void TearDown() override {
        if (board.running()) {
            EXPECT_EQ(board.stop(), 0) << board.stderr_text();
        }
    }
    static const native_game& game() {
        static const native_game g = play_native(short_game_keys(4320000), 4000);
        return g;
    }
    raw_answer post_from(const std::string& from, const std::string& name, const std::string& extra = "") {
        const std::string& rec = game().record;
        return raw_exchange(board.port(), post_head("/api/games?name=" + name, rec.size(), extra) + rec, from);
    }

    scratch_dir dir;
    std::string db = dir.file("board.db");
    board_process board;
    std::unique_ptr<httplib::Client> http;
};

}  // namespace

TEST_F(BoardPublic, OneAddressKeepsItsShareWhileAnotherIsServed) {
    ASSERT_TRUE(game().ended);
    // The default limits, as a public host runs them; enough workers that a
    // second address need not wait for a turn.
    start({"--client-records", "2", "--workers", "4"});
    const auto began = clock_type::now();
    std::vector<raw_answer> answers(30);
    std::vector<std::thread> senders;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        senders.emplace_back([&, i] { answers[i] = post_from("127.0.0.2", "Many" + std::to_string(i)); });
    }
    // Meanwhile another address is played at once, not told to wait.
    const raw_answer other = post_from("127.0.0.3", "Other");
    for (auto& s : senders) s.join();
    const double elapsed = seconds_since(began);
    EXPECT_TRUE(other.status == 201 || other.status == 200) << other.error << other.head << other.body;

    long taken = 0, limited = 0;
    for (const raw_answer& a : answers) {
        if (a.status == 201 || a.status == 200) {
            ++taken;
        } else {
            EXPECT_EQ(a.status, 429) << a.error << a.head << a.body;
            EXPECT_FALSE(header_of(a, "Retry-After").empty()) << a.head;
            EXPECT_NE(a.body.find("\"error\""), std::string::npos) << a.body;
            ++limited;
        }
    }
    // Two at a time, five at once at most, ten a minute after that.
    EXPECT_GE(taken, 2);
    EXPECT_LE(taken, 5 + static_cast<long>(elapsed / 6.0) + 1) << "in " << elapsed << " s";
    EXPECT_EQ(taken + limited, 30);
}

TEST_F(BoardPublic, AProxyIsBelievedOnlyWhenTrusted) {
    ASSERT_TRUE(game().ended);
    // One record a minute for each client, so that every refusal here is
    // the rate's, whatever the timing.
    start({"--client-burst", "1", "--client-rate", "1", "--trust-proxy", "127.0.0.2"});
    const auto admitted = [](const raw_answer& a) { return a.status == 201 || a.status == 200; };
    // Two clients behind the trusted proxy are two clients...
    EXPECT_TRUE(admitted(post_from("127.0.0.2", "Ann", "X-Forwarded-For: 203.0.113.1\r\n")));
    EXPECT_TRUE(admitted(post_from("127.0.0.2", "Bob", "X-Forwarded-For: 198.51.100.7, 203.0.113.2\r\n")));
    // ...and the same one again is held to its rate, however it dresses up.
    EXPECT_EQ(post_from("127.0.0.2", "Ann2", "X-Forwarded-For: 203.0.113.1\r\n").status, 429);
    EXPECT_EQ(post_from("127.0.0.2", "Ann3", "X-Forwarded-For: 10.9.9.9, 203.0.113.1\r\n").status, 429);
    // Anyone else's X-Forwarded-For changes nothing: the address is the client.
    EXPECT_TRUE(admitted(post_from("127.0.0.3", "Cy", "X-Forwarded-For: 203.0.113.50\r\n")));
    const raw_answer forged = post_from("127.0.0.3", "Cy2", "X-Forwarded-For: 203.0.113.51\r\n");
    EXPECT_EQ(forged.status, 429) << forged.head << forged.body;
    EXPECT_FALSE(header_of(forged, "Retry-After").empty()) << forged.head;
}

TEST_F(BoardPublic, SlowAndHugeRequestsStarveNoOne) {
    start({"--read-timeout", "3"});

    // Fifty sockets sending a header a byte at a time, from one address.
    const std::string slow = "GET /api/top HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + std::string(200, 's');
    std::vector<int> sockets;
    for (int i = 0; i < 50; ++i) {
        const int fd = raw_connect(board.port(), "127.0.0.2");
        ASSERT_GE(fd, 0) << std::strerror(errno);
        sockets.push_back(fd);
    }
    // A byte each every tenth of a second: each socket is never quiet for
    // long, and none of them ever finishes its request.
    std::thread dribbler([&] {
        std::vector<bool> open(sockets.size(), true);
        std::size_t still_open = sockets.size();
        for (std::size_t at = 0; at < slow.size() && still_open > 0; ++at) {
            for (std::size_t i = 0; i < sockets.size(); ++i) {
                if (open[i] && send(sockets[i], &slow[at], 1, MSG_NOSIGNAL) != 1) {
                    open[i] = false;
                    --still_open;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    // Meanwhile the top ten answers, and promptly, to another address.
    double slowest = 0;
    for (int i = 0; i < 10; ++i) {
        const auto t = clock_type::now();
        const raw_answer a = raw_exchange(board.port(), get_request("/api/top", "Connection: close\r\n"), "127.0.0.3");
        slowest = std::max(slowest, seconds_since(t));
        EXPECT_EQ(a.status, 200) << a.error << a.head;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_LT(slowest, 1.0);

    // Headers without end: refused once they pass what the board takes,
    // from three connections at once, with the memory hardly moved. Measured
    // from here: what the slow ones and the answers above left, and when,
    // depends on how busy the machine is.
    const long before_kb = resident_kb(board.pid());
    ASSERT_GT(before_kb, 0);
    std::vector<std::thread> floods;
    std::vector<raw_answer> flooded(3);
    for (std::size_t i = 0; i < flooded.size(); ++i) {
        floods.emplace_back([&, i] {
            std::string huge = "GET /api/top HTTP/1.1\r\nHost: 127.0.0.1\r\n";
            while (huge.size() < (20u << 20)) huge += "X-Flood: " + std::string(1000, 'f') + "\r\n";
            flooded[i] = raw_exchange(board.port(), huge + "\r\n", "127.0.0.4");
        });
    }
    for (auto& f : floods) f.join();
    for (const raw_answer& a : flooded) EXPECT_EQ(a.status, 431) << a.error << a.head;
    const long after_kb = resident_kb(board.pid());
    EXPECT_LT(after_kb - before_kb, 4096) << before_kb << " kB before, " << after_kb << " kB after";

    // The slow ones are let go by their deadline, not kept for ever: the
    // board answers or closes each one.
    dribbler.join();
    int let_go = 0;
    for (const int fd : sockets) {
        const timeval wait{30, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        char buffer[512];
        if (recv(fd, buffer, sizeof buffer, 0) >= 0 || errno == ECONNRESET) ++let_go;
        close(fd);
    }
    EXPECT_EQ(let_go, 50);
}

TEST_F(BoardPublic, AFramingErrorEndsTheConnection) {
    start({"--allow-origin", "https://friend.example"});
    const std::string hidden = get_request("/api/top");
    struct framing {
        const char* what;
        std::string request;
        int status;
    };
    const std::vector<framing> cases = {
        {"a chunked body",
         "POST /api/games?name=X HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n"
         "Transfer-Encoding: chunked\r\n\r\n" + hex_size(hidden.size()) + "\r\n" + hidden + "\r\n0\r\n\r\n",
         411},
        {"two lengths", "POST /api/games?name=X HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n"
                        "Content-Length: " + std::to_string(hidden.size()) + "\r\n\r\n" + hidden,
         400},
        {"a body past the limit", post_head("/api/games?name=X", 2u << 20) + hidden, 413},
        {"a NUL in the path", "GET /rec.txt%00.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" + hidden, 400},
        {"a body on a GET", "GET /api/top HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                std::to_string(hidden.size()) + "\r\n\r\n" + hidden,
         400},
    };
    for (const framing& f : cases) {
        SCOPED_TRACE(f.what);
        const raw_answer a = raw_exchange(board.port(), f.request, "127.0.0.1", true);
        EXPECT_EQ(a.status, f.status) << a.error << a.all;
        EXPECT_EQ(header_of(a, "Connection"), "close") << a.head;
        // One answer, the refusal: the GET in the body is never answered.
        EXPECT_EQ(a.all.find("HTTP/1.1", 1), std::string::npos) << a.all;
    }
    // Two requests in one packet are both answered, in order.
    const raw_answer two =
        raw_exchange(board.port(), get_request("/api/top?n=1") + get_request("/api/nothing", "Connection: close\r\n"),
                     "127.0.0.1", true);
    EXPECT_EQ(two.status, 200) << two.all;
    EXPECT_NE(two.all.find("HTTP/1.1 404"), std::string::npos) << two.all;

    // Pages of other sites cannot make their visitors send records; the
    // board's own page, an allowed site and a native client can.
    ASSERT_TRUE(game().ended);
    const std::string own = "http://127.0.0.1:" + std::to_string(board.port());
    const std::string rec = game().record;
    const auto post_with = [&](const std::string& extra) {
        return raw_exchange(board.port(),
                            "POST /api/games?name=O HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(board.port()) +
                                "\r\nContent-Type: text/plain\r\n" + extra + "Content-Length: " +
                                std::to_string(rec.size()) + "\r\n\r\n" + rec);
    };
    const raw_answer foreign = post_with("Origin: https://evil.example\r\n");
    EXPECT_EQ(foreign.status, 403) << foreign.head << foreign.body;
    EXPECT_TRUE(listing(*http).empty());
    for (const std::string& origin : {std::string(""), "Origin: " + own + "\r\n",
                                      std::string("Origin: https://friend.example\r\n")}) {
        const raw_answer a = post_with(origin);
        EXPECT_TRUE(a.status == 201 || a.status == 200) << origin << a.head << a.body;
    }
}

TEST_F(BoardPublic, ADatabaseDeletedUnderTheBoardAcknowledgesNothing) {
    ASSERT_TRUE(game().ended);
    start();
    ASSERT_EQ(post_record(*http, "?name=First", game().record).status, 201);
    ASSERT_TRUE(fs::remove(db));
    const native_game other = play_native(short_game_keys(4320100), 4000);
    ASSERT_TRUE(other.ended);
    for (int i = 0; i < 2; ++i) {
        const reply r = post_record(*http, "?name=Lost", other.record);
        EXPECT_EQ(r.status, 503) << r.body;
        EXPECT_NE(r.j.value("error", std::string()).find("database file is gone"), std::string::npos) << r.body;
    }
}

TEST_F(BoardPublic, SigtermAnswersEveryoneAndLosesNothing) {
    const std::vector<varied_game>& games = varied_games(12);
    check_varied_games(games);
    start({"--workers", "1"});
    std::vector<reply> answers(games.size());
    std::vector<std::thread> senders;
    for (std::size_t i = 0; i < games.size(); ++i) {
        senders.emplace_back([&, i] {
            httplib::Client c = board.client();
            answers[i] = post_record(c, name_query(games[i].name), games[i].record);
        });
    }
    // Once the first is in, the board is told to stop with the rest queued.
    const auto deadline = clock_type::now() + std::chrono::minutes(2);
    while (listing(*http).empty() && clock_type::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const auto stopping = clock_type::now();
    EXPECT_EQ(board.stop(), 0) << board.stderr_text();
    const double took = seconds_since(stopping);
    for (auto& s : senders) s.join();
    EXPECT_LT(took, 20.0) << "a queue of " << games.size() << " records";
    EXPECT_TRUE(processes_in(dir.path()).empty()) << "a game outlived its board";

    std::set<std::string> acknowledged;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const reply& r = answers[i];
        if (r.status == 201) {
            acknowledged.insert(games[i].name);
        } else {
            EXPECT_EQ(r.status, 503) << r.error << r.body;
        }
    }
    EXPECT_FALSE(acknowledged.empty());
    EXPECT_LT(acknowledged.size(), games.size()) << "nothing was waiting when the board stopped";
    // Started again, it lists every game it acknowledged.
    start();
    std::set<std::string> listed;
    for (const auto& e : listing(*http)) listed.insert(e.value("name", std::string()));
    EXPECT_EQ(listed, acknowledged);
}

TEST_F(BoardPublic, ARecordWhoseClientHasGoneIsNotPlayed) {
    ASSERT_TRUE(game().ended);
    // One worker, kept busy for a few seconds by a record of nobody at the
    // keys (the title's demos, never a game of the player's), while a second
    // client sends its record and hangs up.
    start({"--workers", "1", "--tick-limit", "1000000"});
    const native_game idle = play_native("seed 4320000\n", 10);
    std::thread busy([&] {
        httplib::Client c = board.client();
        EXPECT_EQ(post_record(c, "?name=Idle", idle.record).status, 422);
    });
    const native_game other = play_native(short_game_keys(4320100), 4000);
    ASSERT_TRUE(other.ended);
    // Its folder is there while it plays.
    const auto playing = [&] {
        std::error_code ec;
        for (const auto& run : fs::directory_iterator(dir.file("scratch"), ec)) {
            for (const auto& job : fs::directory_iterator(run.path(), ec)) {
                if (job.path().filename().string().rfind("job-", 0) == 0) return true;
            }
        }
        return false;
    };
    const auto deadline = clock_type::now() + std::chrono::minutes(1);
    while (!playing() && clock_type::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(playing());
    const int fd = raw_connect(board.port());
    ASSERT_GE(fd, 0);
    const std::string request = post_head("/api/games?name=Gone", other.record.size()) + other.record;
    ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    close(fd);
    // A third record, after it in the queue: once it is answered, the gone
    // one has had its turn.
    const reply after = post_record(*http, "?name=After", game().record);
    EXPECT_EQ(after.status, 201) << after.error << after.body;
    busy.join();
    for (const auto& e : listing(*http)) EXPECT_NE(e.value("name", std::string()), "Gone") << e.dump();
}

TEST_F(BoardPublic, AFullDiskIsToldAsItIsAndNothingIsLost) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system for the board needs root";
    const std::string small = dir.file("small");
    fs::create_directory(small);
    if (run_program({"/bin/mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", small}, dir.file("mount.txt")) != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << read_file(dir.file("mount.txt"));
    }
    struct unmount {
        std::string at, log;
        ~unmount() { run_program({"/bin/umount", "-l", at}, log); }
    } unmount_later{small, dir.file("mount.txt")};
    db = small + "/board.db";
    start();
    std::vector<native_game> games;
    for (const unsigned long seed : {4320000UL, 4320100UL}) {
        games.push_back(play_native(short_game_keys(seed), 4000));
        ASSERT_TRUE(games.back().ended);
    }
    ASSERT_EQ(post_record(*http, "?name=First", games[0].record).status, 201);

    // The disk filled by someone else: no entry, and the reason.
    {
        std::ofstream filler(small + "/filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
    }
    reply r = post_record(*http, "?name=Second", games[1].record);
    EXPECT_EQ(r.status, 503) << r.body;
    EXPECT_NE(r.j.value("error", std::string()).find("disk is full"), std::string::npos) << r.body;
    fs::remove(small + "/filler");
    r = post_record(*http, "?name=Second", games[1].record);
    EXPECT_EQ(r.status, 201) << r.body;

    // Every 201 is there after a restart, once.
    EXPECT_EQ(board.stop(), 0) << board.stderr_text();
    start();
    std::multiset<std::string> listed;
    for (const auto& e : listing(*http)) listed.insert(e.value("name", std::string()));
    EXPECT_EQ(listed, (std::multiset<std::string>{"First", "Second"}));
}

TEST_F(BoardPublic, AGameStoppedByItsCpuLimitIsToldSo) {
    ASSERT_TRUE(game().ended);
    // A stand-in for a game a record keeps busy for ever; the record names
    // what the board plays.
    start({"--game", BOARD_STANDIN, "--cpu-limit", "1"});
    const std::string& rec = game().record;
    const std::string head = rec.substr(0, rec.find("seed "));
    const reply r = post_record(*http, "?name=Spin", head + "# standin spin\nseed 1\n");
    EXPECT_EQ(r.status, 422) << r.body;
    EXPECT_NE(r.j.value("error", std::string()).find("more CPU time than the board gives a game (1 s)"),
              std::string::npos)
        << r.body;
}
