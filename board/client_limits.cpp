/*
 * Works out which client a request belongs to and whether that client may have one more record
 * played now. client_of turns the peer and its forwarded hops into a key, and admit, release and
 * count_entry use that key in one map guarded by one mutex. admit takes a place and a token
 * together; the place comes back through release, so each admitted record needs one release, while
 * the token comes back only with time. The clock and the day's number are passed in, so nothing
 * here reads the time itself.
 */
#include "client_limits.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace board {
namespace {

// An address as 16 bytes; IPv4 (and IPv4 mapped into IPv6) as 4.
bool address_bytes(const std::string& text, unsigned char out[16], int* family) {
    in6_addr v6{};
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
        std::memcpy(out, &v4, 4);
        *family = AF_INET;
        return true;
    }
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
        // The prefix of an IPv4 address mapped into IPv6 (::ffff:0:0/96). Cutting it off makes
        // both spellings of one address give the same bytes, the same network matches and the same
        // key.
        static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
        if (std::memcmp(v6.s6_addr, mapped, 12) == 0) {
            std::memcpy(out, v6.s6_addr + 12, 4);
            *family = AF_INET;
        } else {
            std::memcpy(out, v6.s6_addr, 16);
            *family = AF_INET6;
        }
        return true;
    }
    return false;
}

bool in_net(const unsigned char* a, int family, const cidr& net) {
    if (family != net.family) return false;
    const int whole = net.bits / 8, rest = net.bits % 8;
    if (std::memcmp(a, net.bytes, static_cast<std::size_t>(whole)) != 0) return false;
    // The whole bytes have settled it. Going on would be wrong for a /128, where whole is 16 and
    // a[whole] lies past the array.
    if (rest == 0) return true;
    // The mask keeps the top rest bits of the byte that is split: a /20 gives whole 2 and rest 4,
    // so 0xFF << 4, cut to a byte, is 0xF0.
    const unsigned mask = 0xFFu << (8 - rest) & 0xFFu;
    return (a[whole] & mask) == (net.bytes[whole] & mask);
}

std::string trim(std::string s) {
    const auto blank = [](char ch) { return ch == ' ' || ch == '\t'; };
    while (!s.empty() && blank(s.back())) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && blank(s[i])) ++i;
    return s.substr(i);
}

// The key of a client: IPv4 as it is, IPv6 by its /64.
std::string key_of(const std::string& address) {
    unsigned char b[16];
    int family = 0;
    // Text that is no address becomes its own key, so such a peer is still counted.
    if (!address_bytes(address, b, &family)) return address;
    char text[INET6_ADDRSTRLEN] = {};
    if (family == AF_INET) {
        inet_ntop(AF_INET, b, text, sizeof text);
        return text;
    }
    std::memset(b + 8, 0, 8);
    inet_ntop(AF_INET6, b, text, sizeof text);
    return std::string(text) + "/64";
}

}  // namespace

bool parse_cidr(const std::string& text, cidr* out) {
    *out = cidr{};
    const std::size_t slash = text.find('/');
    if (!address_bytes(text.substr(0, slash), out->bytes, &out->family)) return false;
    const int most = out->family == AF_INET ? 32 : 128;
    out->bits = most;
    if (slash == std::string::npos) return true;
    const std::string bits = text.substr(slash + 1);
    // At most three digits and nothing else, so stoi can neither overflow nor meet a sign; a value
    // such as 999 fails the comparison with most below.
    if (bits.empty() || bits.size() > 3 || bits.find_first_not_of("0123456789") != std::string::npos) return false;
    out->bits = std::stoi(bits);
    return out->bits <= most;
}

bool address_in(const std::string& address, const std::vector<cidr>& nets) {
    unsigned char b[16];
    int family = 0;
    if (!address_bytes(address, b, &family)) return false;
    return std::any_of(nets.begin(), nets.end(), [&](const cidr& n) { return in_net(b, family, n); });
}

std::string client_of(const std::string& peer, const std::vector<std::string>& forwarded_for,
                      const std::vector<cidr>& trusted) {
    // The header counts only when the peer itself is a trusted proxy; otherwise a client could
    // pick its own key by sending one.
    if (trusted.empty() || !address_in(peer, trusted)) return key_of(peer);
    std::vector<std::string> hops;
    for (const auto& header : forwarded_for) {
        std::size_t at = 0;
        for (;;) {
            const std::size_t comma = header.find(',', at);
            hops.push_back(trim(header.substr(at, comma == std::string::npos ? std::string::npos : comma - at)));
            if (comma == std::string::npos) break;
            at = comma + 1;
        }
    }
    // From the nearest hop outwards: the first one not ours is the client. A
    // hop that is no address is where the trusted chain ends: the last
    // trusted one is all we can vouch for.
    std::string client = peer;
    // For a header "C, P2" from peer P1, with P1 and P2 trusted, the walk passes P2 and stops at
    // C. If every hop is trusted, the outermost one is the client.
    for (auto it = hops.rbegin(); it != hops.rend(); ++it) {
        unsigned char b[16];
        int family = 0;
        if (!address_bytes(*it, b, &family)) break;
        client = *it;
        if (!address_in(*it, trusted)) break;
    }
    return key_of(client);
}

client_limits::decision client_limits::admit(const std::string& client, clock::time_point now, long day,
                                              long seconds_to_midnight) {
    std::lock_guard lock(mutex_);
    auto it = clients_.find(client);
    if (it == clients_.end()) {
        // The walk over the whole map is made only when the map is full.
        if (clients_.size() >= c_.clients) forget_idle(now, day);
        if (clients_.size() >= c_.clients) return {503, "the board has too many clients just now; try again shortly", 30};
        state fresh;
        fresh.tokens = static_cast<double>(c_.burst);
        fresh.refilled = now;
        it = clients_.emplace(client, fresh).first;
    }
    state& s = it->second;
    const double rate = static_cast<double>(c_.per_minute) / 60.0;
    const double since = std::chrono::duration<double>(now - s.refilled).count();
    // At 10 a minute the rate is 1/6 token a second, so 12 seconds add 2 tokens, never going above
    // burst. refilled has to move along with it, or the same seconds would be paid out twice.
    s.tokens = std::min(static_cast<double>(c_.burst), s.tokens + since * rate);
    s.refilled = now;
    if (s.day != day) {
        s.day = day;
        s.entries = 0;
    }
    if (s.entries >= c_.entries_per_day) {
        return {429,
                "this address has added " + std::to_string(c_.entries_per_day) +
                    " entries today, as many as the board takes from one a day",
                std::max(1L, seconds_to_midnight)};
    }
    if (s.in_flight >= c_.in_flight) {
        return {429,
                "this address already has " + std::to_string(s.in_flight) +
                    " records waiting or playing; send the next when one is answered",
                2};
    }
    if (s.tokens < 1.0) {
        // The time until the bucket holds one whole token, rounded up: with 0.4 tokens at 1/6 a
        // second, 0.6 * 6 = 3.6 becomes 4 seconds.
        const long wait = static_cast<long>(std::ceil((1.0 - s.tokens) / rate));
        return {429,
                "this address sends records faster than the board takes them (" + std::to_string(c_.per_minute) +
                    " a minute)",
                std::max(1L, wait)};
    }
    // Place and token are taken only after the three checks have passed, so a refusal costs the
    // client nothing.
    s.tokens -= 1.0;
    ++s.in_flight;
    return {};
}

void client_limits::release(const std::string& client) {
    std::lock_guard lock(mutex_);
    const auto it = clients_.find(client);
    if (it != clients_.end() && it->second.in_flight > 0) --it->second.in_flight;
}

void client_limits::count_entry(const std::string& client, long day) {
    std::lock_guard lock(mutex_);
    // The client may have been forgotten since its record was admitted and released, so a missing
    // state is made anew.
    state& s = clients_[client];
    if (s.day != day) {
        s.day = day;
        s.entries = 0;
    }
    ++s.entries;
}

// A client with nothing in flight, a full bucket and no entries today is
// the same as one never seen.
void client_limits::forget_idle(clock::time_point now, long day) {
    const double rate = static_cast<double>(c_.per_minute) / 60.0;
    for (auto it = clients_.begin(); it != clients_.end();) {
        const state& s = it->second;
        const double tokens = s.tokens + std::chrono::duration<double>(now - s.refilled).count() * rate;
        // Forgetting a client with entries today would restart its daily count, and forgetting one
        // in flight would lose its places.
        if (s.in_flight == 0 && tokens >= static_cast<double>(c_.burst) && (s.day != day || s.entries == 0)) {
            it = clients_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace board
