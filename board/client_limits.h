// Every client its fair share: how many of its records may wait or play at
// once, how fast it may send them, and how many entries a day it may add.
// A client is an address (an IPv6 one by its /64, which one host is given),
// or the address a trusted proxy says it forwarded for.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace board {

struct client_limits_config {
    long in_flight = 2;         // records waiting or playing at once
    long per_minute = 10;       // records a minute, on average
    long burst = 5;             // and at most this many at once after a quiet while
    long entries_per_day = 100; // new entries a UTC day
    std::size_t clients = 100000;  // clients remembered at once; past it the board is busy
};

// A network and its prefix length: "10.0.0.0/8", "::1/128", "127.0.0.1".
struct cidr {
    unsigned char bytes[16] = {};
    int family = 0;  // AF_INET or AF_INET6
    int bits = 0;
};
// False when text is not an address with an optional /bits.
bool parse_cidr(const std::string& text, cidr* out);

// Who sent a request: the peer, or, when the peer is a trusted proxy, the
// nearest address in X-Forwarded-For (read from the right) that is not one
// of them. The key returned names an IPv6 client by its /64.
std::string client_of(const std::string& peer, const std::vector<std::string>& forwarded_for,
                      const std::vector<cidr>& trusted);
bool address_in(const std::string& address, const std::vector<cidr>& nets);

class client_limits {
public:
    using clock = std::chrono::steady_clock;
    explicit client_limits(client_limits_config c) : c_(c) {}

    struct decision {
        int status = 0;          // 0: taken; 429 or 503 otherwise
        std::string why;
        long retry_after = 0;    // seconds
    };
    // A record from client wants to be played: takes one of its places and
    // one of its tokens, or says why not. day is the UTC day's number.
    decision admit(const std::string& client, clock::time_point now, long day, long seconds_to_midnight);
    // Its record is answered: the place is free again.
    void release(const std::string& client);
    // Its record made a new entry on day.
    void count_entry(const std::string& client, long day);

private:
    struct state {
        long in_flight = 0;
        double tokens = 0;
        clock::time_point refilled;
        long day = -1;
        long entries = 0;
    };
    void forget_idle(clock::time_point now, long day);

    client_limits_config c_;
    std::mutex mutex_;
    std::map<std::string, state> clients_;
};

}  // namespace board
