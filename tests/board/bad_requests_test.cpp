// Ten thousand requests that are wrong in every way we could think of, sent
// by several clients at once: each is refused with a 4xx and a reason in
// JSON, the board stays up, and its table is as it was.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

using namespace board_test;

namespace {

using clock_type = std::chrono::steady_clock;

// Each line in headers must bring its own CRLF. The length is worked out from the body and so is
// right; kinds that need a wrong one write their head by hand or cut the finished text.
// Connection: close makes the server end the exchange after one answer.
std::string request(const std::string& method, const std::string& target, const std::string& headers,
                    const std::string& body) {
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string post_text(const std::string& target, const std::string& body) {
    return request("POST", target, "Content-Type: text/plain\r\n", body);
}

// Chunked coding: each piece is led by its size in hex, so a full one begins with 10000, and a
// chunk of size 0 ends the body. An empty body gives just that last chunk.
std::string chunked(const std::string& body) {
    std::string out;
    for (std::size_t at = 0; at < body.size(); at += 65536) {
        const std::size_t n = std::min<std::size_t>(65536, body.size() - at);
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", n);
        out += size + body.substr(at, n) + "\r\n";
    }
    return out + "0\r\n\r\n";
}

// One kind of bad request, drawn with the client's random numbers; weight
// is how often it is drawn against the others.
struct bad_kind {
    const char* what;
    int weight;
    // The client threads call the same make functions at once. They only read what they capture,
    // and all that changes is the generator passed in, of which each thread has its own.
    std::function<std::string(std::mt19937&)> make;
};

// The list must not be empty, or size() - 1 would wrap round. The result refers into the list, so
// callers copy or use it before their local list goes away.
template <class T>
const T& pick(std::mt19937& rng, const std::vector<T>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
}

// Zero bytes may occur, so the result has to be handled by its length and not as a C string.
std::string random_bytes(std::mt19937& rng, std::size_t n) {
    std::string out(n, '\0');
    for (char& c : out) c = static_cast<char>(rng() & 0xFF);
    return out;
}

}  // namespace

TEST(BoardBadRequests, TenThousandBadRequestsAreEachRefusedWithAReasonAndChangeNothing) {
    scratch_dir dir;
    const std::string db = dir.file("board.db");
    board_process board;
    // A client that stops sending is given up on after a second.
    ASSERT_TRUE(board.start(db, dir.path(), {"--read-timeout", "1"})) << board.error();
    auto http = std::make_unique<httplib::Client>(board.client());

    // One game on the board, and another, just as honest, that the bad
    // requests carry: any of them let in would add it.
    const native_game kept = play_native(short_game_keys(4320000), 4000);
    const native_game carried = play_native(short_game_keys(4320100), 4000);
    ASSERT_TRUE(kept.ended && carried.ended);
    // This entry is the whole table while the bad requests run. The dump and the listing are taken
    // after it, for comparing at the end.
    ASSERT_EQ(post_record(*http, "?name=Moss", kept.record).status, 201);
    const std::string table = table_dump(db);
    const json listed = listing(*http);
    const std::string rec = carried.record;
    // The head is what stands before the first "seed ", so a record cut inside it never reaches
    // its seed.
    const std::string head = rec.substr(0, rec.find("seed "));

    const std::vector<bad_kind> kinds = {
        {"random bytes as the record", 60,
         [](std::mt19937& rng) {
             // The name is a good one, so only the body can be the reason for the refusal. It has
             // 1 to 4096 bytes and is never empty.
             return post_text("/api/games?name=Rand", random_bytes(rng, 1 + rng() % 4096));
         }},
        {"random bytes after a good head", 20,
         [&](std::mt19937& rng) { return post_text("/api/games?name=Rand", head + random_bytes(rng, 1 + rng() % 512)); }},
        {"a record cut in its head", 20,
         [&](std::mt19937& rng) { return post_text("/api/games?name=Cut", rec.substr(0, 1 + rng() % (head.size() - 1))); }},
        {"a body shorter than its length", 1,
         [&](std::mt19937& rng) {
             // One to forty bytes are missing from the end while the head still promises them all.
             // The server waits for the rest until its read timeout, which is why this kind is
             // drawn seldom.
             const std::string full = post_text("/api/games?name=Cut", rec);
             return full.substr(0, full.size() - 1 - rng() % 40);
         }},
        {"a length past the limit", 1,
         [&](std::mt19937& rng) {
             // The limit is 1 MiB, 1048576 bytes, and the first length is one more.
             // 18446744073709551615 is the largest 64-bit number and the next does not fit in 64
             // bits; the last two are not lengths at all.
             const std::vector<std::string> lengths = {"1048577", "99999999", "18446744073709551615",
                                                       "99999999999999999999999", "-5", "12abc"};
             return "POST /api/games?name=Big HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                    "Content-Type: text/plain\r\nContent-Length: " +
                    pick(rng, lengths) + "\r\n\r\n" + rec;
         }},
        {"a body past the limit", 1,
         [&](std::mt19937&) { return post_text("/api/games?name=Big", rec + std::string(1100000, '#')); }},
        {"a good record past the limit, in chunks", 1,
         [&](std::mt19937&) {
             // Comment lines are added until the text passes 1 MiB, so the record stays good and
             // only its size is wrong. Chunks announce no total, so the limit has to be kept while
             // the body comes in.
             std::string padded = rec;
             while (padded.size() <= (1u << 20)) padded += "# " + std::string(150, 'x') + "\n";
             return "POST /api/games?name=Big HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                    "Content-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n" +
                    chunked(padded);
         }},
        {"a method the path does not take", 20,
         [&](std::mt19937& rng) {
             const std::vector<std::pair<std::string, std::string>> calls = {
                 {"PUT", "/api/games?name=Moss"}, {"DELETE", "/api/games"},     {"PATCH", "/api/games?name=Moss"},
                 {"GET", "/api/games?name=Moss"}, {"POST", "/api/top"},         {"PUT", "/api/top?n=5"},
                 {"DELETE", "/api/top"},          {"POST", "/api/games/1/record"}, {"DELETE", "/api/games/1/record"},
                 {"BREW", "/api/top"},            {"OPTIONS", "/api/games"},    {"POST", "/api/games/1"},
             };
             const auto& [method, target] = pick(rng, calls);
             return request(method, target, "Content-Type: text/plain\r\n", rec);
         }},
        {"a record sent as something else", 20,
         [&](std::mt19937& rng) {
             // "text/plain-ish" is there because a check of the beginning alone would take it for
             // text/plain.
             const std::vector<std::string> types = {"application/json",
                                                     "application/x-www-form-urlencoded",
                                                     "multipart/form-data; boundary=x",
                                                     "text/html",
                                                     "image/png",
                                                     "text/plain-ish",
                                                     "application/xml; charset=utf-8"};
             return request("POST", "/api/games?name=Type", "Content-Type: " + pick(rng, types) + "\r\n", rec);
         }},
        {"n out of range or no number", 20,
         [](std::mt19937& rng) {
             // The range is 1 to 1000. Values such as "10abc", "1e3" and "5.5" begin with a good
             // number, so they catch a parser that stops at the first odd character; "%2010" is 10
             // after a space.
             const std::vector<std::string> ns = {"0", "-1", "1001", "99999999999999999999", "1e3", "0x10", "",
                                                  "%00", "10abc", "+5", "%2010", "1000000000", "NaN", "5.5",
                                                  std::string(5000, '9')};
             return request("GET", "/api/top?n=" + pick(rng, ns), "", "");
         }},
        {"an id there is no entry for", 20,
         [](std::mt19937& rng) {
             // 18446744073709551616 is 2 to the 64th and would wrap to 0. "1a" and "1.0" would
             // pass for 1 if the rest were ignored.
             const std::vector<std::string> ids = {"0", "2", "999999999999999999", "99999999999999999999",
                                                   "18446744073709551616", "-1", "1a", "%00", "", "1.0",
                                                   std::string(3000, '7')};
             return request("GET", "/api/games/" + pick(rng, ids) + "/record", "", "");
         }},
        {"a name the prompt would not take", 40,
         [&](std::mt19937& rng) {
             // The first has no query at all and "?nom=" has no name in it. Moss and Ness are each
             // good alone, so that one must be refused for giving the name twice.
             const std::vector<std::string> names = {
                 "",
                 "?name=",
                 "?name=ABCDEFGHI",
                 "?name=Mo%00ss",
                 "?name=%0A",
                 "?name=Mo%0D%0Ass",
                 "?name=%1B%5B2J",
                 "?name=%7F",
                 "?name=%C3%A9t%C3%A9",
                 "?name=%3Cscript%3Ealert(1)%3C%2Fscript%3E",
                 "?name=%22%3E%3Cimg%20src%3Dx%3E",
                 "?name=%27%3B%20DROP%20TABLE%20entries%3B--",
                 "?name=Moss&name=Ness",
                 "?nom=Moss",
                 "?name=" + std::string(300, 'A'),
             };
             return post_text("/api/games" + pick(rng, names), rec);
         }},
        {"a tick out of range", 40,
         [&](std::mt19937& rng) {
             // The bad line follows a complete good record, so all before it reads well and only
             // the tick can be at fault. 30001 is just past the range.
             const std::vector<std::string> ticks = {"30001", "999999999999", "9999999999999", "-1", "1e9",
                                                     "18446744073709551616", "0x20", "+300", "3.5"};
             return post_text("/api/games?name=Tick", rec + pick(rng, ticks) + " tap Enter\n");
         }},
        {"a line thousands of characters long", 20,
         [&](std::mt19937& rng) {
             // n runs from 201 to 8200. Comments, trailing spaces and leading tabs count towards
             // the length too, so a line must be measured before anything is stripped from it.
             const std::size_t n = 201 + rng() % 8000;
             const std::vector<std::string> lines = {"# " + std::string(n, 'c'),
                                                     "600 tap Space" + std::string(n, ' '),
                                                     "600 " + std::string(n, 'X') + " Space",
                                                     std::string(n, '\t') + "600 tap Space"};
             return post_text("/api/games?name=Long", rec + pick(rng, lines) + "\n");
         }},
        {"a request line or head that is no HTTP", 20,
         [](std::mt19937& rng) {
             const std::vector<std::string> heads = {
                 "GARBAGE\r\n\r\n",
                 random_bytes(rng, 1 + rng() % 64) + " /api/top HTTP/1.1\r\n\r\n",
                 "GET /api/top HTTP/9.9\r\nHost: x\r\n\r\n",
                 "GET /api/top HTTP/1.1\r\nX-Long: " + std::string(20000, 'a') + "\r\n\r\n",
                 "GET /api/top?" + std::string(20000, 'q') + " HTTP/1.1\r\n\r\n",
                 "GET\r\n\r\n",
             };
             return pick(rng, heads);
         }},
    };
    // The weights add up to 304, so a kind of weight 1 comes up about 33 times in 10,000.
    int total_weight = 0;
    for (const auto& k : kinds) total_weight += k.weight;

    constexpr int kClients = 8;
    constexpr int kEach = 1250;  // 10,000 in all
    // All clients add to this count, so it is atomic; wrong and wrong_count are changed only under
    // the mutex.
    std::atomic<long> refused{0};
    std::mutex mutex;
    std::vector<std::string> wrong;  // the first few, said in full
    long wrong_count = 0;
    const auto started = clock_type::now();
    std::vector<std::thread> clients;
    for (int t = 0; t < kClients; ++t) {
        clients.emplace_back([&, t] {
            // Fixed seeds, one for each client, keep the clients' draws apart and the same from
            // run to run with the same library.
            std::mt19937 rng(static_cast<unsigned>(1000 + t));
            for (int i = 0; i < kEach; ++i) {
                int roll = static_cast<int>(rng() % static_cast<unsigned>(total_weight));
                // The roll walks down the weights: 85 - 60 = 25, 25 - 20 = 5, and 5 is below 20,
                // so the third kind is taken. The roll is below the total, so k cannot pass the
                // end.
                std::size_t k = 0;
                while (roll >= kinds[k].weight) roll -= kinds[k++].weight;
                const std::string req = kinds[k].make(rng);
                const raw_answer a = raw_exchange(board.port(), req);
                // With exceptions off, a body that is no JSON gives a value that is not an object.
                // It is then counted as wrong, where an exception leaving the thread would end the
                // whole test process.
                const json j = json::parse(a.body, nullptr, false);
                const bool is_json = a.head.find("\r\nContent-Type: application/json") != std::string::npos;
                if (a.status >= 400 && a.status < 500 && is_json && j.is_object() && j.contains("error") &&
                    j["error"].is_string() && !j["error"].get<std::string>().empty()) {
                    ++refused;
                    continue;
                }
                std::lock_guard lock(mutex);
                // Each wrong answer is counted, but only ten are kept, to hold the failure message
                // to a readable length.
                if (++wrong_count <= 10) {
                    wrong.push_back(std::string(kinds[k].what) + ": " + req.substr(0, 160) + " -> " +
                                    std::to_string(a.status) + " " + a.error + " " + a.head + " " +
                                    a.body.substr(0, 200));
                }
            }
        });
    }
    // After the joins no client runs, so wrong and wrong_count can be read without the mutex.
    for (auto& c : clients) c.join();
    const auto seconds = std::chrono::duration<double>(clock_type::now() - started).count();
    std::string said;
    for (const auto& w : wrong) said += "\n" + w;
    EXPECT_EQ(wrong_count, 0) << said;
    EXPECT_EQ(refused.load(), kClients * kEach);
    std::printf("%ld bad requests refused in %.1f s\n", refused.load(), seconds);

    // The checks below need a live server, so the test stops here with its error output if it has
    // gone.
    ASSERT_TRUE(board.running()) << board.stderr_text();
    EXPECT_EQ(table_dump(db), table);
    EXPECT_EQ(listing(*http), listed);
    // And it still plays what it is sent.
    const reply r = post_record(*http, "?name=After", carried.record);
    EXPECT_EQ(r.status, 201) << r.error << r.body;
    // The record that so many refused requests carried is taken now, which shows it was good and
    // not yet on the board. A missing score reads as -1.
    EXPECT_EQ(r.j.value("score", -1L), carried.score) << r.body;
    EXPECT_EQ(board.stop(), 0) << board.stderr_text();
}
