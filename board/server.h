// The board's HTTP side wired together: the layer, the routes, the metrics
// and the log of every answer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client_limits.h"
#include "referee.h"
#include "store.h"

namespace board {

struct server_config {
    std::string host = "127.0.0.1";
    int port = 8470;
    long workers = 1;          // records played at once
    long queue = 16;           // records waiting their turn; more get 503
    long read_timeout = 5;     // seconds a client may take to send a request (a body: more, by its size)
    long connections_per_address = 16;
    std::size_t max_record = 1 << 20;
    std::vector<std::string> allow_origins;  // CORS: these may call the API ("*": any)
    std::vector<cidr> trust_proxy;           // proxies whose X-Forwarded-For names the client
    std::vector<cidr> metrics_from;          // peers that may read /metrics (none: no one)
    client_limits_config per_client;
    long daily_grace = 600;    // seconds after midnight UTC a day still takes records
    std::string site;          // a folder served at / (the page), or ""
    std::string version;       // what the game says it is
    std::string data_crc32;    // and its data archive's CRC-32
    referee_config referee;
};

class board_server {
public:
    board_server(server_config config, std::unique_ptr<store> db);
    ~board_server();
    board_server(const board_server&) = delete;
    board_server& operator=(const board_server&) = delete;

    // Binds; returns the port (the one chosen when asked for 0), or -1.
    int bind();
    // Serves until stop().
    void run();
    // Takes no more records, answers the waiting ones 503, lets the ones
    // being played finish (a second stop() stops them too), and has run()
    // return once everything taken is answered.
    void stop();

private:
    struct impl;
    std::unique_ptr<impl> p_;
};

}  // namespace board
