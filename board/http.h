// The board's own HTTP/1.1 layer: one reactor thread that accepts, reads and
// writes every connection, and a few threads that run the handler. A public
// board meets slow, idle and hostile clients; none of them gets a thread or
// more memory than one request's worth.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace board::http {

struct request {
    std::string method;   // as sent ("GET")
    std::string target;   // as sent ("/api/top?n=3")
    std::string path;     // the target's path, percent-decoded ("/api/top")
    std::string query;    // what follows '?', undecoded ("n=3"), "" if none
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case, in order, values trimmed
    std::string body;
    std::string peer;     // the connection's peer address as text ("127.0.0.1", "::1")
    // The first header of that (lower-case) name, or nullptr.
    const std::string* header(std::string_view lower_name) const;
    // The query's parameters, decoded (%XX and '+' as space), in order.
    std::vector<std::pair<std::string, std::string>> params() const;
};

struct response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;  // the layer adds Content-Length and Connection
    std::string body;
    bool close = false;  // close the connection once it is written
};

// A request waiting for its answer. answer() is called once, from any thread, at any later time
// (the board answers a record only after it has played it: seconds later, from another thread).
// One dropped without an answer is answered 500 and its connection closed, so that no client waits forever.
class exchange {
public:
    virtual ~exchange() = default;
    virtual const request& req() const = 0;
    virtual void answer(response r) = 0;
    // True once the client has hung up while it waits (it closed its side or reset the connection).
    virtual bool client_gone() const = 0;
};

struct limits {
    std::size_t max_head = 16 * 1024;     // request line and headers together; past it 431
    std::size_t max_target = 8 * 1024;    // the request line; past it 414
    std::size_t max_body = 1 << 20;       // a larger Content-Length: 413, before the body is read
    double head_seconds = 5;              // the whole request line and headers must arrive within this, from the first byte
    double body_bytes_per_second = 16384; // the body must arrive within head_seconds + length / this, from the first byte
    double idle_seconds = 5;              // a kept-alive connection may wait this long for its next request's first byte
    double write_seconds = 10;            // an answer must be taken within this, and a second more
    double write_bytes_per_second = 16384;  // for every this many bytes of it
    int connections_per_address = 16;     // open connections from one peer address (IPv6: one /64); more are closed at once
    int connections = 1024;               // open connections in all
    int handler_threads = 4;              // threads that run the handler
};

// Reads a request's line and headers, from the request line to the empty
// line that ends them: 0 with r filled in, or the status to refuse it with
// and why. (The connection's reader, open to the fuzzer.)
int parse_request_head(std::string_view head, request* r, std::string* why);

// Header names and values as HTTP compares them: ASCII case folded, and
// without the spaces and tabs around them.
std::string lower(std::string_view s);
std::string_view trim(std::string_view s);

// The refusal the layer makes itself: {"error": why} as JSON, closing the connection when close is set.
response refusal(int status, const std::string& why, bool close = false);

class server {
public:
    // handler is called on one of the handler threads for every complete, well-formed request; it answers
    // through the exchange, then or later. unlimited(peer) true exempts a peer from connections_per_address
    // (a trusted proxy).
    server(limits l, std::function<void(std::shared_ptr<exchange>)> handler,
           std::function<bool(const std::string& peer)> unlimited = {});
    ~server();
    server(const server&) = delete;
    server& operator=(const server&) = delete;
    // Told of every answer the layer gives itself, before any handler sees a request (its framing, its
    // limits, too many connections): the peer, the status and why. Set before run(); called on the layer's
    // own thread.
    void on_refusal(std::function<void(const std::string& peer, int status, const std::string& why)> told);
    // Binds and listens (backlog SOMAXCONN, SO_REUSEADDR but never SO_REUSEPORT); returns the port (the one
    // chosen when port is 0), or -1. May be called again for another address (IPv4 and IPv6 both).
    int bind(const std::string& host, int port);
    // Serves until shutdown(); then returns once every request already handed to the handler has been
    // answered and its answer written (or the client is gone), or drain_seconds after shutdown().
    void run();
    // From any thread, and from a signal-handling thread: stops accepting at once, closes every connection
    // that is idle or still sending its request, lets the requests already handed out be answered.
    // It only stores and wakes, so it is safe even inside a signal handler.
    void shutdown(double drain_seconds);

private:
    struct impl;
    std::unique_ptr<impl> p_;
};

}  // namespace board::http
