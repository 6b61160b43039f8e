// The board's HTTP layer in this process: a server on 127.0.0.1 with a small
// handler, spoken to over raw TCP as hostile, slow and careless clients speak.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "http.h"
#include "site.h"

namespace {

namespace http = board::http;
using namespace std::string_literals;
using json = nlohmann::json;
using clock_type = std::chrono::steady_clock;

// The cast is needed because fractional seconds do not convert to the clock's whole ticks by
// themselves; 0.2 becomes 200 ms.
clock_type::time_point in_seconds(double s) {
    return clock_type::now() + std::chrono::duration_cast<clock_type::duration>(std::chrono::duration<double>(s));
}

// Held at 0 or above, because poll takes a negative timeout as "wait for ever": a deadline just
// passed would otherwise hang the test.
int ms_until(clock_type::time_point t) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t - clock_type::now()).count();
    return static_cast<int>(std::max<long long>(0, ms));
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// bytes above 127 may be.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// An answer as it came off the socket.
struct answer {
    int status = 0;  // 0: the connection ended before a whole answer
    std::string head;
    std::string body;

    // The first header of that name ("" when none).
    std::string header(const std::string& name) const {
        // Starts at the end of the status line, so that line is not taken for a header. at stays
        // on the line break before the header looked at, which puts its text at at + 2.
        std::size_t at = head.find("\r\n");
        while (at != std::string::npos && at + 2 < head.size()) {
            const std::size_t end = head.find("\r\n", at + 2);
            const std::string line = head.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
            const std::size_t colon = line.find(':');
            // Both names are put in lower case, since HTTP header names do not depend on case.
            if (colon != std::string::npos && lower(line.substr(0, colon)) == lower(name)) {
                return line.substr(line.find_first_not_of(' ', colon + 1));
            }
            // The head was cut before its blank line, so the last header has no line break after
            // it; end is then npos and the loop stops.
            at = end;
        }
        return "";
    }
};

// A raw TCP client from a chosen loopback address.
class client {
public:
    // Binds to the address from before connecting, so the server sees that address as its peer;
    // port 0 lets the system choose. If a step fails, fd_ is -1, which connected() reports, and
    // the test must check it before sending.
    explicit client(int port, const std::string& from = "127.0.0.1") {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in me{};
        me.sin_family = AF_INET;
        inet_pton(AF_INET, from.c_str(), &me.sin_addr);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || bind(fd_, reinterpret_cast<const sockaddr*>(&me), sizeof me) != 0 ||
            connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
            if (fd_ >= 0) close(fd_);
            fd_ = -1;
            return;
        }
        // Set after connect, so that connect itself has finished or failed by the time the
        // constructor returns.
        fcntl(fd_, F_SETFL, O_NONBLOCK);
    }
    ~client() {
        if (fd_ >= 0) close(fd_);
    }
    client(const client&) = delete;
    client& operator=(const client&) = delete;

    bool connected() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // Sends all of bytes, reading what comes meanwhile; false if the server stopped taking them.
    bool send(std::string_view bytes, double seconds = 30) {
        // One deadline for the whole text, not for each piece; when it passes, the bytes still
        // unsent make the result false.
        const auto deadline = in_seconds(seconds);
        while (!bytes.empty() && clock_type::now() < deadline) {
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(n));
            } else if (errno == EAGAIN || errno == EINTR) {
                // Waits for reading as well as writing. If the server is itself stuck sending an
                // answer, taking it here lets both sides go on; otherwise two full buffers would
                // face each other until the deadline.
                pollfd p{fd_, POLLIN | POLLOUT, 0};
                poll(&p, 1, ms_until(deadline));
                if ((p.revents & POLLIN) != 0) take();
            } else {
                // The connection was closed or reset. An answer taken earlier stays in in_ and can
                // still be read.
                return false;
            }
        }
        return bytes.empty();
    }

    // Sends first, then chunk times over, reading what comes meanwhile; stops early only if the server
    // no longer takes bytes. Returns how many were sent.
    std::size_t pour(const std::string& first, const std::string& chunk, std::size_t times, double seconds = 60) {
        std::size_t sent = 0;
        // The total is worked out, not built: the text goes out from first and chunk alone, so
        // megabytes can be sent without holding them in this process.
        const std::size_t total = first.size() + chunk.size() * times;
        const auto deadline = in_seconds(seconds);
        while (sent < total && clock_type::now() < deadline) {
            const std::string& from = sent < first.size() ? first : chunk;
            // at is the place within the piece now being sent. With a first of 33 bytes and a
            // chunk of 1024, sent = 1157 gives (1157 - 33) % 1024 = 100, so the second chunk goes
            // on from its byte 100.
            const std::size_t at = sent < first.size() ? sent : (sent - first.size()) % chunk.size();
            const ssize_t n = ::send(fd_, from.data() + at, from.size() - at, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
            } else if (errno == EAGAIN || errno == EINTR) {
                pollfd p{fd_, POLLIN | POLLOUT, 0};
                poll(&p, 1, ms_until(deadline));
            } else {
                break;
            }
            // Reads after each round, so a refusal that arrives in the middle of the sending is
            // kept. The end of the stream does not stop the loop; a failing send does.
            take();
        }
        return sent;
    }

    // The next whole answer (head only, for a HEAD); status 0 if the connection ended first.
    answer read(bool head_only = false, double seconds = 30) {
        // Looks in in_ before waiting: an earlier read or send may already have brought the next
        // answer in.
        const auto deadline = in_seconds(seconds);
        for (;;) {
            const std::size_t end = in_.find("\r\n\r\n");
            if (end != std::string::npos) {
                answer a;
                a.head = in_.substr(0, end);
                // The status follows "HTTP/1.1 ", which is 9 characters long.
                a.status = std::atoi(in_.c_str() + 9);
                const std::string length = a.header("Content-Length");
                // The answer to a HEAD names the length of a body that is not sent. Without
                // head_only, read() would wait for those bytes or take them from the next answer.
                // No Content-Length counts as no body.
                const std::size_t want = head_only || length.empty() ? 0 : std::stoul(length);
                if (in_.size() >= end + 4 + want) {
                    a.body = in_.substr(end + 4, want);
                    // Removes this answer alone, so answers to pipelined requests stay for the
                    // following reads, and what is left at the end shows up in rest().
                    in_.erase(0, end + 4 + want);
                    return a;
                }
            }
            if (!wait_and_take(deadline)) return {};
        }
    }

    // True if the server closes (or resets) the connection within seconds; what came first stays in rest().
    bool closes(double seconds = 30) {
        // wait_and_take gives false both for a timeout and for the end of the stream, so ended_
        // has to be looked at to tell them apart.
        const auto deadline = in_seconds(seconds);
        while (!ended_) {
            if (!wait_and_take(deadline) && !ended_) return false;
        }
        return true;
    }
    const std::string& rest() const { return in_; }

    // Whatever has arrived, without waiting; false once the connection has ended.
    bool take() {
        char buffer[65536];
        // Reads until the socket is empty, so one call may gather several segments. It needs no
        // poll before it, because MSG_DONTWAIT returns at once when nothing is there.
        for (;;) {
            const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                in_.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
            // recv gives 0 for an orderly close and an error for a reset; both count as the end,
            // and in_ keeps what came before.
            ended_ = true;
            return false;
        }
    }

    // Closes with a reset rather than a FIN: a client that vanishes.
    void reset() {
        // Lingering switched on with a time of zero makes close() throw away unsent data and send
        // a reset. fd_ is cleared afterwards so that the destructor does not close the number a
        // second time.
        linger hard{1, 0};
        setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        close(fd_);
        fd_ = -1;
    }

private:
    bool wait_and_take(clock_type::time_point deadline) {
        if (ended_) return false;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, ms_until(deadline)) <= 0) return false;
        const std::size_t had = in_.size();
        // The last bytes and the end may arrive together. take() is then false although in_ has
        // grown, and read() must be told to look at the buffer once more.
        return take() || in_.size() > had;
    }

    int fd_ = -1;
    std::string in_;
    bool ended_ = false;
};

// Every answer of the board's own making holds these.
void expect_refusal(const answer& a, int status, const std::string& context) {
    // The checks do not stop the test, so one bad refusal in a table of cases still lets the
    // others run. Connection must be "close" on each refusal, which callers rely on when they
    // expect the server to hang up.
    EXPECT_EQ(a.status, status) << context << "\n" << a.head;
    EXPECT_EQ(a.header("Content-Type"), "application/json") << context;
    EXPECT_EQ(a.header("Connection"), "close") << context;
    EXPECT_EQ(a.header("X-Content-Type-Options"), "nosniff") << context;
    // Parsed without exceptions, so a body that is not JSON fails the check below with its text
    // instead of throwing out of the test.
    const json j = json::parse(a.body, nullptr, false);
    const bool says_why = j.is_object() && j.contains("error") && j["error"].is_string() &&
                          !j["error"].get<std::string>().empty();
    EXPECT_TRUE(says_why) << context << ": " << a.body;
}

http::limits test_limits() {
    http::limits l;
    l.handler_threads = 2;
    return l;
}

// A server on 127.0.0.1, port 0, served on a thread of its own. Its handler echoes the request as JSON;
// "/later" waits for the test to answer it; "/big" answers 32 MB; every call is counted by path.
class layer {
public:
    explicit layer(http::limits l = test_limits(), std::function<bool(const std::string&)> unlimited = {},
                   std::function<void(std::shared_ptr<http::exchange>)> handler = {})
        : server_(l, handler ? std::move(handler) : [this](std::shared_ptr<http::exchange> x) { handle(std::move(x)); },
                  std::move(unlimited)) {
        // Binding to port 0 comes before the thread starts, so port() is settled once the
        // constructor returns.
        port_ = server_.bind("127.0.0.1", 0);
        runner_ = std::thread([this] {
            server_.run();
            // returned_ is changed under the mutex that run_returned() waits with. Otherwise the
            // notice could fall between its look at the flag and its sleep, and be missed.
            std::lock_guard lock(mu_);
            returned_ = true;
            changed_.notify_all();
        });
    }
    ~layer() {
        // shutdown must come before join, since run() would otherwise go on and the join with it.
        // Tests that have shut the server down themselves reach this as a second call. The 2 is
        // how many seconds unanswered requests are given.
        server_.shutdown(2);
        runner_.join();
    }

    int port() const { return port_; }
    http::server& server() { return server_; }

    int calls(const std::string& path) {
        std::lock_guard lock(mu_);
        // The lookup adds a zero for a path not asked for yet, so "no calls" compares equal to 0.
        return calls_[path];
    }
    // The next "/later" exchange, once it has come (nullptr if none within the deadline).
    std::shared_ptr<http::exchange> parked(double seconds = 30) {
        // Takes the oldest exchange out of the list, so each is handed to the test once. The
        // condition is checked before sleeping, and an exchange that came earlier is returned at
        // once.
        std::unique_lock lock(mu_);
        if (!changed_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return !parked_.empty(); })) {
            return nullptr;
        }
        auto x = parked_.front();
        parked_.erase(parked_.begin());
        return x;
    }
    bool run_returned(double seconds) {
        // With 0 seconds it waits for nothing and tells whether run() has returned so far.
        std::unique_lock lock(mu_);
        return changed_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return returned_; });
    }

private:
    void handle(std::shared_ptr<http::exchange> x) {
        const http::request& r = x->req();
        {
            // The lock covers the count and the parking, and is let go before an answer is built.
            // The path is compared without its query, so "/later?x" is parked too.
            std::lock_guard lock(mu_);
            ++calls_[r.path];
            if (r.path == "/later") {
                // The shared pointer keeps the exchange alive after this handler returns without
                // answering; the thread that ran it is then free for other requests.
                parked_.push_back(x);
                changed_.notify_all();
                return;
            }
        }
        http::response out;
        if (r.path == "/big") {
            // 32 << 20 is 33554432 bytes, more than loopback sockets normally buffer, so the
            // sending stalls when the client does not read.
            out.body.assign(32u << 20, 'b');
            return x->answer(std::move(out));
        }
        // Lists of pairs instead of JSON objects, so that the order of the parameters and headers
        // and any repeated name can be checked.
        json params = json::array(), headers = json::array();
        for (const auto& [k, v] : r.params()) params.push_back({k, v});
        for (const auto& [k, v] : r.headers) headers.push_back({k, v});
        out.headers = {{"Content-Type", "application/json"}};
        out.body = json{{"method", r.method}, {"target", r.target}, {"path", r.path},   {"query", r.query},
                        {"params", params},   {"headers", headers}, {"body", r.body},   {"peer", r.peer}}
                       .dump();
        x->answer(std::move(out));
    }

    // The order of these members matters: handle() uses the mutex, the condition and the
    // containers from the server's threads, so they are made before server_ and destroyed after
    // it.
    std::mutex mu_;
    std::condition_variable changed_;
    std::map<std::string, int> calls_;
    std::vector<std::shared_ptr<http::exchange>> parked_;
    bool returned_ = false;
    http::server server_;
    int port_ = -1;
    std::thread runner_;
};

// extra is put in as it stands, so it must be whole header lines, each with its CR LF; the last CR
// LF is the blank line that ends the head.
std::string get(const std::string& target, const std::string& extra = "") {
    return "GET " + target + " HTTP/1.1\r\nHost: board\r\n" + extra + "\r\n";
}

// Reads this process's resident memory in KB, client and server together since both run here.
// Returns -1 where /proc has no such line, which the caller must check.
long resident_kb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

}  // namespace

TEST(HttpLayer, RequestsAreParsedAndKeptAlive) {
    layer board;
    ASSERT_GT(board.port(), 0);
    client c(board.port());
    ASSERT_TRUE(c.connected());
    // One target with the cases that are easily mixed up: an escaped space and slash in the path,
    // "+" for a space in the query, and an escaped "&" and "=" that must not split a parameter.
    // The header's padding of spaces and a tab is to be trimmed.
    ASSERT_TRUE(c.send("POST /e%20cho/x%2Fy?n=3&name=Sir+Moss&e=%26%3D&flag HTTP/1.1\r\nHost: board\r\n"
                       "X-Spaced:   padded value \t\r\nContent-Length: 5\r\n\r\nhello"));
    const answer a = c.read();
    ASSERT_EQ(a.status, 200) << a.head;
    EXPECT_EQ(a.header("Connection"), "keep-alive");
    EXPECT_EQ(a.header("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(a.header("Content-Length"), std::to_string(a.body.size()));
    const json j = json::parse(a.body);
    EXPECT_EQ(j["method"], "POST");
    EXPECT_EQ(j["target"], "/e%20cho/x%2Fy?n=3&name=Sir+Moss&e=%26%3D&flag");
    EXPECT_EQ(j["path"], "/e cho/x/y");
    EXPECT_EQ(j["query"], "n=3&name=Sir+Moss&e=%26%3D&flag");
    // The query is split first and unescaped afterwards: "%26%3D" stays one value "&=". A name
    // without "=" has an empty value.
    EXPECT_EQ(j["params"], json::parse(R"([["n","3"],["name","Sir Moss"],["e","&="],["flag",""]])"));
    EXPECT_EQ(j["headers"], json::parse(R"([["host","board"],["x-spaced","padded value"],["content-length","5"]])"));
    EXPECT_EQ(j["body"], "hello");
    EXPECT_EQ(j["peer"], "127.0.0.1");

    // The same connection takes the next request; HEAD has the GET's length and no body, so that the answer
    // after it is read whole.
    ASSERT_TRUE(c.send("HEAD /echo HTTP/1.1\r\nHost: board\r\n\r\n" + get("/echo")));
    // Reading the HEAD's answer as a head alone leaves the GET's answer whole in the buffer. Had
    // the server sent a body after all, the next read would begin inside it and fail.
    const answer head = c.read(true);
    const answer after = c.read();
    ASSERT_EQ(head.status, 200);
    ASSERT_EQ(after.status, 200) << after.head;
    EXPECT_EQ(json::parse(after.body)["method"], "GET");
    EXPECT_EQ(std::stoul(head.header("Content-Length")), after.body.size() + 1);  // "HEAD" is a letter longer
}

TEST(HttpLayer, ConnectionCloseAndHttp10CloseAfterTheirAnswer) {
    layer board;
    // In both cases a second request follows at once. HTTP/1.0 closes unless asked not to, and in
    // the list "keep-alive, Close" the close must win whatever its letter case.
    for (const std::string& request : {"GET /echo HTTP/1.0\r\n\r\n" + get("/echo?after"),
                                      get("/echo", "Connection: keep-alive, Close\r\n") + get("/echo?after")}) {
        client c(board.port());
        ASSERT_TRUE(c.send(request));
        const answer a = c.read();
        EXPECT_EQ(a.status, 200) << request;
        EXPECT_EQ(a.header("Connection"), "close") << request;
        EXPECT_TRUE(c.closes()) << request;
        EXPECT_EQ(c.rest(), "") << request;
    }
    // Calls are counted by path without the query, so an "/echo?after" that was run would make
    // this 3 or 4.
    EXPECT_EQ(board.calls("/echo"), 2);
}

TEST(HttpLayer, PipelinedRequestsAreAnsweredOneAtATimeInOrder) {
    layer board;
    client c(board.port());
    ASSERT_TRUE(
        c.send(get("/later") + get("/echo?second") + "POST /echo?third HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc"));
    // Once the first request is parked the server is known to have read it, and the two behind it
    // have been sent already; that is what gives the zero below its meaning.
    auto first = board.parked();
    ASSERT_NE(first, nullptr);
    // The next request is not even read while the first waits for its answer.
    EXPECT_EQ(board.calls("/echo"), 0);
    EXPECT_FALSE(first->client_gone());  // the pipelined bytes waiting are not a hang-up
    // Answers from a thread that belongs neither to the server nor to its handlers, as a handler
    // that puts work off would. The join makes sure that answer() has been called before the
    // client reads.
    std::thread([first] {
        http::response r;
        r.body = "first";
        first->answer(std::move(r));
    }).join();
    // The three declarations run from left to right, so the reads take the answers in the order
    // they came.
    const answer a = c.read(), b = c.read(), d = c.read();
    EXPECT_EQ(a.body, "first");
    ASSERT_EQ(b.status, 200);
    ASSERT_EQ(d.status, 200);
    EXPECT_EQ(json::parse(b.body)["query"], "second");
    EXPECT_EQ(json::parse(d.body)["query"], "third");
    EXPECT_EQ(json::parse(d.body)["body"], "abc");
}

TEST(HttpLayer, MalformedHeadsAreRefusedAndNothingAfterThemIsRead) {
    // Each bad head is followed on its connection by a good request for /hidden, in its body or after it:
    // a server that read on past the refusal would answer it.
    const std::string hidden = get("/hidden");
    // The length is the true size of the good request, so a server that ignored the header would
    // find that request exactly where the next one begins.
    const std::string length = "Content-Length: " + std::to_string(hidden.size()) + "\r\n";
    char hex[16];
    // Chunk sizes are written in hexadecimal: the 37 bytes of hidden give "25". The cases with a
    // Content-Length of 37 written in the table use the same size.
    std::snprintf(hex, sizeof hex, "%zx\r\n", hidden.size());
    const std::string chunk_size = hex;
    http::limits l = test_limits();
    // Set low so that short texts pass them: a target of 1100 bytes is over max_target and under
    // max_head, and a length of 1001 is one over max_body. The target of 5000 passes both and must
    // still get 414, not 431.
    l.max_target = 1024;
    l.max_head = 4096;
    l.max_body = 1000;
    layer board(l);
    struct bad_head {
        const char* what;
        std::string bytes;
        int status;
    };
    // The text with a NUL needs its s suffix; as a plain literal it would end at the NUL and the
    // case would test something else.
    const std::vector<bad_head> cases = {
        {"no version", "GET /echo\r\n\r\n", 400},
        {"a version of another case", "GET /echo http/1.1\r\n\r\n", 400},
        {"HTTP/2.0", "GET /echo HTTP/2.0\r\n\r\n", 400},
        {"two spaces", "GET  /echo HTTP/1.1\r\n\r\n", 400},
        {"a method that is no token", "G(T /echo HTTP/1.1\r\n\r\n", 400},
        {"an absolute target", "GET http://board/echo HTTP/1.1\r\n\r\n", 400},
        {"a target without its slash", "GET echo HTTP/1.1\r\n\r\n", 400},
        {"a folded header", "GET /echo HTTP/1.1\r\nX-A: one\r\n two\r\n\r\n", 400},
        {"a header line without a colon", "GET /echo HTTP/1.1\r\nHost board\r\n\r\n", 400},
        {"a space before the colon", "GET /echo HTTP/1.1\r\nHost : board\r\n\r\n", 400},
        {"a bare CR in a header", "GET /echo HTTP/1.1\r\nX-A: a\rb\r\n\r\n", 400},
        {"a NUL in a header", "GET /echo HTTP/1.1\r\nX-A: a\0b\r\n\r\n"s, 400},
        {"%00 in the path", "GET /rec.txt%00.html HTTP/1.1\r\n\r\n", 400},
        {"an encoded CR LF in the path", "GET /echo%0d%0aX:y HTTP/1.1\r\n\r\n", 400},
        {"a control byte in the target", "GET /ec\x01ho HTTP/1.1\r\n\r\n", 400},
        {"DEL in the target", "GET /ec\x7fho HTTP/1.1\r\n\r\n", 400},
        {"a broken escape", "GET /echo%zz HTTP/1.1\r\n\r\n", 400},
        {"an escape cut short", "GET /echo%2 HTTP/1.1\r\n\r\n", 400},
        {"two equal Content-Lengths", "POST /echo HTTP/1.1\r\n" + length + length + "\r\n" + hidden, 400},
        {"a signed Content-Length", "POST /echo HTTP/1.1\r\nContent-Length: +37\r\n\r\n" + hidden, 400},
        {"a Content-Length list", "POST /echo HTTP/1.1\r\nContent-Length: 37, 37\r\n\r\n" + hidden, 400},
        {"an empty Content-Length", "POST /echo HTTP/1.1\r\nContent-Length:\r\n\r\n", 400},
        {"a body on GET", "GET /echo HTTP/1.1\r\n" + length + "\r\n" + hidden, 400},
        {"a body on DELETE", "DELETE /echo HTTP/1.1\r\n" + length + "\r\n" + hidden, 400},
        {"a body in chunks",
         "POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" + chunk_size + hidden + "\r\n0\r\n\r\n", 411},
        {"chunks beside a length", "POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n" + length + "\r\n" + hidden, 411},
        {"a body past the limit", "POST /echo HTTP/1.1\r\nContent-Length: 1001\r\n\r\n" + hidden, 413},
        {"a length past any number", "POST /echo HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n" + hidden,
         413},
        {"an Expect of another kind", "POST /echo HTTP/1.1\r\nExpect: 200-ok\r\n" + length + "\r\n" + hidden, 417},
        {"a long target", "GET /" + std::string(1100, 'a') + " HTTP/1.1\r\n\r\n", 414},
        {"a target longer than a whole head may be", "GET /" + std::string(5000, 'a') + " HTTP/1.1\r\n\r\n", 414},
        {"long headers", "GET /echo HTTP/1.1\r\nX-A: " + std::string(5000, 'a') + "\r\n\r\n", 431},
        {"many headers", "GET /echo HTTP/1.1\r\n" + [] {
             std::string h;
             // 800 short lines of 8 to 10 bytes make 7890 bytes, past the 4096 of max_head
             // although no line is long by itself.
             for (int i = 0; i < 800; ++i) h += "X-" + std::to_string(i) + ": a\r\n";
             return h;
         }() + "\r\n", 431},
        {"empty lines without end", std::string(5000, '\n'), 431},
    };
    for (const bad_head& b : cases) {
        client c(board.port());
        ASSERT_TRUE(c.connected());
        // The result is left unchecked, because the server may refuse and close before it has
        // taken all the bytes; the read below decides the case.
        c.send(b.bytes + hidden);
        const answer a = c.read();
        expect_refusal(a, b.status, b.what);
        EXPECT_TRUE(c.closes()) << b.what;
        // read() has removed exactly the refusal, by its Content-Length, so anything left would be
        // an answer to the request behind it.
        EXPECT_EQ(c.rest(), "") << b.what << ": more came after the refusal";
    }
    EXPECT_EQ(board.calls("/hidden"), 0);
    EXPECT_EQ(board.calls("/echo"), 0);
}

TEST(HttpLayer, ExpectContinueIsAnsweredBeforeTheBody) {
    http::limits l = test_limits();
    l.max_body = 1000;
    layer board(l);
    client c(board.port());
    // The value is spelled with a capital C here and without one below; both spellings must be
    // understood.
    ASSERT_TRUE(c.send("POST /echo HTTP/1.1\r\nExpect: 100-Continue\r\nContent-Length: 5\r\n\r\n"));
    // Read as a head alone: a 100 has no body, and the final answer comes later as one of its own.
    // The body is held back until then, so a server that waited for it first would send nothing
    // here.
    const answer go_on = c.read(true);
    EXPECT_EQ(go_on.head, "HTTP/1.1 100 Continue");
    ASSERT_TRUE(c.send("hello"));
    const answer a = c.read();
    ASSERT_EQ(a.status, 200) << a.head;
    EXPECT_EQ(json::parse(a.body)["body"], "hello");

    // Too large: refused at once, with no 100 before.
    client big(board.port());
    // The announced 5000 bytes are over max_body and are not sent. The first answer read must be
    // the 413, so a 100 before it would fail the check.
    ASSERT_TRUE(big.send("POST /echo HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 5000\r\n\r\n"));
    expect_refusal(big.read(), 413, "a large body announced");
}

TEST(HttpLayer, TwentyMegabytesOfHeadersAreRefusedWithoutBeingKept) {
    layer board;
    {
        // One request goes through first, so that memory taken once, for buffers and threads at
        // first use, is counted in before and not as growth.
        client warm(board.port());
        ASSERT_TRUE(warm.send(get("/echo")));
        ASSERT_EQ(warm.read().status, 200);
    }
    const long before = resident_kb();
    ASSERT_GT(before, 0);
    client c(board.port());
    // 8 + 1014 + 2 = 1024 bytes, and 20 * 1024 of these lines make 20 MB.
    const std::string line = "X-Fill: " + std::string(1014, 'f') + "\r\n";  // 1 KB a line
    // How much was sent does not matter, since the server may stop taking bytes at any point.
    // pour() keeps reading as it sends, so the 431 is in hand even if the connection is reset
    // afterwards.
    c.pour("GET /echo HTTP/1.1\r\nHost: board\r\n", line, 20 * 1024);
    const answer a = c.read();
    expect_refusal(a, 431, "20 MB of headers");
    EXPECT_TRUE(c.closes());
    const long grown = resident_kb() - before;
    // The bound is 4 MB; keeping the headers would add about 20. The client's own memory is in the
    // figure too, which is why its text is not built in one piece.
    EXPECT_LT(grown, 4 * 1024) << "resident memory grew by " << grown << " KB";
    EXPECT_EQ(board.calls("/echo"), 1);
}

TEST(HttpLayer, FiftySlowClientsDoNotStarveAQuickOne) {
    http::limits l = test_limits();
    // Long enough for five quick requests to be served while the slow heads are still open, and
    // short enough for the test to see the slow ones end.
    l.head_seconds = 6;
    // Above the 50 connections that come from one address, so that none is turned away by the cap
    // and the head's deadline alone ends them.
    l.connections_per_address = 64;
    layer board(l);
    // Each sends a byte of its head a second: it would never end.
    const std::string head = "GET /echo HTTP/1.1\r\nHost: board\r\nX-Slow: " + std::string(100, 's');
    std::vector<std::unique_ptr<client>> slow;
    for (int i = 0; i < 50; ++i) {
        slow.push_back(std::make_unique<client>(board.port(), "127.0.0.2"));
        ASSERT_TRUE(slow.back()->connected());
        ASSERT_TRUE(slow.back()->send(head.substr(0, 1)));
    }
    std::atomic<int> slow_ended{0};
    // Written by the quick thread and read after its join, so it needs no atomic; slow_ended is
    // shared while both threads run and does.
    int ended_when_quick_done = -1;
    std::vector<int> quick_status;
    std::thread quick([&] {
        for (int i = 0; i < 5; ++i) {
            client c(board.port(), "127.0.0.3");
            c.send(get("/echo?quick=" + std::to_string(i)));
            quick_status.push_back(c.read().status);
        }
        // A snapshot at the moment the quick client is done: 0 means that it was served with all
        // 50 slow connections still open.
        ended_when_quick_done = slow_ended.load();
    });

    // The first byte has gone out above, so each client goes on from index 1. The head has 141
    // bytes and no blank line; at one a second it would take over two minutes, far past
    // head_seconds.
    std::vector<std::size_t> sent(slow.size(), 1);
    std::vector<bool> ended(slow.size(), false);
    const auto give_up = in_seconds(60);
    auto next_byte = in_seconds(1);
    while (slow_ended.load() < static_cast<int>(slow.size()) && clock_type::now() < give_up) {
        std::vector<pollfd> fds;
        for (const auto& s : slow) fds.push_back({s->fd(), POLLIN, 0});
        // Sleeps until the next byte is due or a server's answer arrives. The minimum of 1 ms
        // keeps the timeout from reaching zero.
        poll(fds.data(), fds.size(), std::max(1, ms_until(next_byte)));
        for (std::size_t i = 0; i < slow.size(); ++i) {
            // fds was filled in the order of slow, so the same index serves both. take() is false
            // at the end of the connection, and the 408 it gathered stays in the client for the
            // read() at the end.
            if (!ended[i] && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !slow[i]->take()) {
                ended[i] = true;
                ++slow_ended;
            }
        }
        if (clock_type::now() >= next_byte) {
            next_byte = in_seconds(1);
            for (std::size_t i = 0; i < slow.size(); ++i) {
                // The result of send() is ignored: the server may have hung up since the poll, and
                // the next round's take() finds that out.
                if (!ended[i] && sent[i] < head.size()) slow[i]->send(head.substr(sent[i]++, 1));
            }
        }
    }
    quick.join();
    EXPECT_EQ(quick_status, std::vector<int>(5, 200));
    EXPECT_EQ(ended_when_quick_done, 0) << "the quick client was served only after slow ones were let go";
    for (std::size_t i = 0; i < slow.size(); ++i) {
        ASSERT_TRUE(ended[i]) << "slow client " << i << " was never let go";
        client& s = *slow[i];
        expect_refusal(s.read(), 408, "slow client " + std::to_string(i));
    }
    // The five quick requests alone reached the handler; no unfinished head was passed on.
    EXPECT_EQ(board.calls("/echo"), 5);
}

TEST(HttpLayer, DeadlinesCoverTheWholeRequest) {
    http::limits l = test_limits();
    l.head_seconds = 1;
    l.body_bytes_per_second = 1000;
    l.idle_seconds = 1;
    l.write_seconds = 1;
    l.write_bytes_per_second = 1e9;
    l.connections_per_address = 1;
    layer board(l, [](const std::string& peer) { return peer != "127.0.0.3"; });

    // A body that stops short: 408 once its time (head_seconds + 10 bytes at 1000/s) is up.
    client body(board.port(), "127.0.0.2");
    // Three of the ten announced bytes. At 1000 bytes a second the ten add 0.01 s to head_seconds,
    // so the time is up after about 1.01 s.
    ASSERT_TRUE(body.send("POST /echo HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc"));
    expect_refusal(body.read(), 408, "a body cut short");
    EXPECT_TRUE(body.closes());

    // Silence, on a new connection or after an answer, is closed without a word.
    client silent(board.port());
    EXPECT_TRUE(silent.closes());
    EXPECT_EQ(silent.rest(), "");
    client kept(board.port(), "127.0.0.2");
    // The answered request shows that the connection was in order, so the close that follows comes
    // from the idle time after it.
    ASSERT_TRUE(kept.send(get("/echo")));
    EXPECT_EQ(kept.read().status, 200);
    EXPECT_TRUE(kept.closes());
    EXPECT_EQ(kept.rest(), "");

    // An answer the client does not take is given up on: its connection, the only one 127.0.0.3 may have,
    // is closed, and a new one from there is served.
    client sink(board.port(), "127.0.0.3");
    // From here on sink reads nothing, so the 32 MB fill the socket buffers and the server cannot
    // finish writing.
    ASSERT_TRUE(sink.send(get("/big")));
    bool served = false;
    // While sink still holds the one place, a new connection is refused or closed and the try
    // fails. The first 200 therefore shows that sink's connection has been let go.
    for (const auto give_up = in_seconds(60); !served && clock_type::now() < give_up;) {
        client next(board.port(), "127.0.0.3");
        served = next.send(get("/echo?next")) && next.read().status == 200;
        if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(20));  // between tries only
    }
    EXPECT_TRUE(served);
    // The part that had been buffered can still be read, but it ends before the announced length,
    // which read() reports as status 0.
    const answer cut = sink.read(false, 30);
    EXPECT_EQ(cut.status, 0) << "the whole 32 MB came, though the client took none of it in time";
    EXPECT_TRUE(sink.closes());
}

TEST(HttpLayer, ConnectionsPerAddressAreCapped) {
    http::limits l = test_limits();
    l.connections_per_address = 3;
    layer board(l, [](const std::string& peer) { return peer == "127.0.0.3"; });
    std::vector<std::unique_ptr<client>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<client>(board.port(), "127.0.0.2"));
        // An answered request proves that the server has accepted and counted this connection
        // before the next is opened; a finished connect() alone would not.
        ASSERT_TRUE(held.back()->send(get("/echo")));
        ASSERT_EQ(held.back()->read().status, 200);
    }
    {
        client over(board.port(), "127.0.0.2");
        // The send may fail if the server has closed already, and that is one of the two outcomes
        // allowed below.
        over.send(get("/over"));
        const answer a = over.read();
        // Turned away at once: a 503, or the connection closed before it could be read.
        if (a.status != 0) expect_refusal(a, 503, "a fourth connection");
        EXPECT_TRUE(over.closes());
    }
    EXPECT_EQ(board.calls("/over"), 0);

    // Other addresses are not held to 127.0.0.2's count, and a trusted one to none.
    client other(board.port());
    ASSERT_TRUE(other.send(get("/echo")));
    EXPECT_EQ(other.read().status, 200);
    std::vector<std::unique_ptr<client>> proxied;
    // Five connections held open together, two more than the cap, so a count kept for this address
    // would show.
    for (int i = 0; i < 5; ++i) {
        proxied.push_back(std::make_unique<client>(board.port(), "127.0.0.3"));
        ASSERT_TRUE(proxied.back()->send(get("/echo")));
        EXPECT_EQ(proxied.back()->read().status, 200) << "trusted connection " << i;
    }

    // One of 127.0.0.2's closed frees its place.
    held.pop_back();
    bool served = false;
    // Repeated because the server notices the close in its own time; a first try may still find
    // the place taken.
    for (const auto give_up = in_seconds(30); !served && clock_type::now() < give_up;) {
        client again(board.port(), "127.0.0.2");
        served = again.send(get("/echo")) && again.read().status == 200;
    }
    EXPECT_TRUE(served);
}

TEST(HttpLayer, ClientGoneIsSeenWhileTheAnswerWaits) {
    layer board;
    for (const bool reset : {false, true}) {
        auto c = std::make_unique<client>(board.port());
        // The second request leaves unread bytes in front of the hang-up, so the server must
        // notice the end of the connection although there is still something to read.
        ASSERT_TRUE(c->send(get("/later") + get("/echo?next")));
        auto x = board.parked();
        ASSERT_NE(x, nullptr);
        // Checked while the client is still there, so that a client_gone() that was simply true
        // from the start would fail.
        EXPECT_FALSE(x->client_gone());
        if (reset) {
            c->reset();
        } else {
            c = nullptr;  // closed as usual
        }
        bool gone = false;
        for (const auto give_up = in_seconds(30); !gone && clock_type::now() < give_up;) {
            // Asked again and again, since the close or reset needs a moment to arrive.
            gone = x->client_gone();
            if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(gone) << (reset ? "reset" : "closed");
        x->answer({});  // to nobody: harmless
    }
    // Still serving.
    client after(board.port());
    ASSERT_TRUE(after.send(get("/echo")));
    EXPECT_EQ(after.read().status, 200);
}

TEST(HttpLayer, AClientThatResetsMidAnswerHarmsNothing) {
    layer board;
    for (int i = 0; i < 3; ++i) {
        client c(board.port());
        ASSERT_TRUE(c.send(get("/big")));
        // A little of the answer, then gone.
        pollfd p{c.fd(), POLLIN, 0};
        // Waits until the answer has begun to arrive, so the reset falls in the middle of the
        // sending and not before it.
        ASSERT_EQ(poll(&p, 1, 30000), 1);
        char some[1024];
        // At most 1024 of the 32 MB are read here; the server still has nearly all of its answer
        // to write when the connection goes.
        ASSERT_GT(recv(c.fd(), some, sizeof some, 0), 0);
        c.reset();
    }
    // The server runs in this process, so a SIGPIPE from writing to the vanished client would have
    // ended the test program itself before this point.
    client after(board.port());
    ASSERT_TRUE(after.send(get("/echo")));
    EXPECT_EQ(after.read().status, 200);
    EXPECT_EQ(board.calls("/big"), 3);
}

TEST(HttpLayer, ShutdownLetsTheWaitingRequestBeAnswered) {
    layer board;
    // After its answer this connection is kept alive with no request under way, the kind that
    // shutdown may close straight away.
    client idle(board.port());
    ASSERT_TRUE(idle.send(get("/echo")));
    ASSERT_EQ(idle.read().status, 200);
    client waiting(board.port());
    ASSERT_TRUE(waiting.send(get("/later")));
    // shutdown must find this request already with its handler, so the test waits for it to be
    // parked first.
    auto x = board.parked();
    ASSERT_NE(x, nullptr);

    // Called from another thread and joined at once: shutdown starts the draining and returns,
    // while run() goes on until the request has its answer or the 60 seconds are over.
    std::thread([&] { board.server().shutdown(60); }).join();
    // The idle connection is closed at once, and no new one is taken...
    EXPECT_TRUE(idle.closes());
    client late(board.port());
    // The late client may fail to connect, to send or to be answered, depending on how far the
    // closing has come. Only getting through all three is wrong.
    EXPECT_FALSE(late.connected() && late.send(get("/echo")) && late.read().status == 200);
    // ...while the waiting one keeps run() going until it has its answer.
    EXPECT_FALSE(board.run_returned(0));
    std::thread([x] {
        http::response r;
        r.body = "last";
        x->answer(std::move(r));
    }).join();
    const answer a = waiting.read();
    EXPECT_EQ(a.body, "last");
    // An HTTP/1.1 request would normally keep its connection; during a shutdown the answer must
    // announce the close.
    EXPECT_EQ(a.header("Connection"), "close");
    EXPECT_TRUE(board.run_returned(30));
}

TEST(HttpLayer, ShutdownGivesUpAfterItsDrainTime) {
    layer board;
    client waiting(board.port());
    ASSERT_TRUE(waiting.send(get("/later")));
    auto x = board.parked();
    ASSERT_NE(x, nullptr);
    // The parked request is left without an answer, so the drain time of 0.2 s is what ends run(),
    // and the waiting client is cut off.
    board.server().shutdown(0.2);
    EXPECT_TRUE(board.run_returned(30));
    EXPECT_TRUE(waiting.closes());
    x->answer({});  // after run() has returned: dropped
}

TEST(HttpLayerSite, PathsAreServedOnlyFromTheFolder) {
    board_test::scratch_dir dir("http-site");
    namespace fs = std::filesystem;
    const std::string root = dir.file("site");
    // The stream is a temporary, closed at the end of the statement, so the file is complete when
    // write returns.
    const auto write = [](const std::string& path, const std::string& text) { std::ofstream(path) << text; };
    fs::create_directories(root + "/sub");
    fs::create_directories(root + "/empty");
    fs::create_directories(dir.file("outside"));
    write(root + "/index.html", "<p>top</p>");
    write(root + "/sub/index.html", "<p>sub</p>");
    write(root + "/app.js", "run();");
    write(root + "/Game.WASM", "wasm");
    write(root + "/site.webmanifest", "{}");
    write(root + "/blob.xyz", "?");
    write(root + "/.secret", "hidden");
    write(dir.file("outside/secret.txt"), "outside");
    // Two links lead out of the folder, one to a directory and one to a file, and must not be
    // followed. alias.js below points to a file inside and is served like any other.
    fs::create_directory_symlink(dir.file("outside"), root + "/out");
    fs::create_symlink(dir.file("outside/secret.txt"), root + "/secret.txt");
    fs::create_symlink("app.js", root + "/alias.js");

    // Replaces the echoing handler. root is captured by reference, which works because it is
    // declared before board and so outlives the server's threads.
    layer board(test_limits(), {}, [&](std::shared_ptr<http::exchange> x) {
        http::response out;
        // serve_site returns false for what it does not serve and leaves the answer to its caller,
        // so the 404s in the table are made here.
        if (!board::serve_site(root, x->req(), &out)) out = http::refusal(404, "nothing is here");
        x->answer(std::move(out));
    });
    struct site_case {
        const char* target;
        int status;
        const char* type;  // or the Location of a 301
        const char* body;
    };
    // The escapes hide the same paths: "%61" is "a", "%2e" a dot, "%2F" a slash and "%5C" a
    // backslash. The redirect of "/sub" keeps the query, and "/empty", without an index.html, gets
    // a 404 and no redirect. The cases share one connection, so the 400 stands last: such a
    // refusal closes it, and a case after it could not be sent.
    const std::vector<site_case> cases = {
        {"/", 200, "text/html; charset=utf-8", "<p>top</p>"},
        {"/index.html?v=2", 200, "text/html; charset=utf-8", "<p>top</p>"},
        {"/sub/", 200, "text/html; charset=utf-8", "<p>sub</p>"},
        {"/sub?x=1", 301, "/sub/?x=1", ""},
        {"/app.js", 200, "text/javascript", "run();"},
        {"/%61pp.js", 200, "text/javascript", "run();"},
        {"/Game.WASM", 200, "application/wasm", "wasm"},
        {"/site.webmanifest", 200, "application/manifest+json", "{}"},
        {"/blob.xyz", 200, "application/octet-stream", "?"},
        {"/alias.js", 200, "text/javascript", "run();"},
        {"/empty/", 404, "application/json", nullptr},
        {"/empty", 404, "application/json", nullptr},
        {"/nothing.html", 404, "application/json", nullptr},
        {"/.secret", 404, "application/json", nullptr},
        {"/%2esecret", 404, "application/json", nullptr},
        {"/sub/./index.html", 404, "application/json", nullptr},
        {"/../outside/secret.txt", 404, "application/json", nullptr},
        {"/sub/../../outside/secret.txt", 404, "application/json", nullptr},
        {"/%2e%2e/outside/secret.txt", 404, "application/json", nullptr},
        {"/sub/%2E%2E%2F%2E%2E%2Foutside%2Fsecret.txt", 404, "application/json", nullptr},
        {"/..%5C..%5Coutside%5Csecret.txt", 404, "application/json", nullptr},
        {"/sub\\..\\..\\outside\\secret.txt", 404, "application/json", nullptr},
        {"//app.js", 404, "application/json", nullptr},
        {"/out/secret.txt", 404, "application/json", nullptr},
        {"/secret.txt", 404, "application/json", nullptr},
        {"/app.js%00.html", 400, "application/json", nullptr},
    };
    client c(board.port());
    for (const site_case& s : cases) {
        // FAIL() leaves the test here, since once the shared connection is gone the remaining
        // cases would all fail for the same reason.
        if (!c.send(get(s.target))) FAIL() << s.target;
        const answer a = c.read();
        EXPECT_EQ(a.status, s.status) << s.target;
        if (s.status == 301) {
            EXPECT_EQ(a.header("Location"), s.type) << s.target;
        } else {
            EXPECT_EQ(a.header("Content-Type"), s.type) << s.target;
        }
        // A null body marks the refusals, whose JSON text is not compared.
        if (s.body != nullptr) {
            EXPECT_EQ(a.body, s.body) << s.target;
        }
        if (s.status == 200) {
            EXPECT_EQ(a.header("Cache-Control"), "no-cache") << s.target;
        }
        // Checked in each case on top of the status, so the outside file's text would be noticed
        // whatever status it came with.
        EXPECT_NE(a.body, "outside") << s.target;
    }

    // HEAD: the GET's headers, no body; other methods are the router's.
    client h(board.port());
    ASSERT_TRUE(h.send("HEAD /app.js HTTP/1.1\r\n\r\n" + get("/sub/")));
    const answer head = h.read(true);
    EXPECT_EQ(head.status, 200);
    // "run();" has 6 bytes. The request that follows on the same connection shows that they were
    // announced and not sent.
    EXPECT_EQ(head.header("Content-Length"), "6");
    EXPECT_EQ(head.header("Content-Type"), "text/javascript");
    EXPECT_EQ(h.read().body, "<p>sub</p>");
    // Calls serve_site directly, without a server, to see what it does to the response when it
    // declines. 299 is set beforehand as a mark: a response that had been written to would most
    // likely have lost it.
    http::request post;
    post.method = "POST";
    post.path = "/app.js";
    http::response untouched;
    untouched.status = 299;
    EXPECT_FALSE(board::serve_site(root, post, &untouched));
    EXPECT_EQ(untouched.status, 299);
}
