// Who a request is from, as the board's limits count clients: the peer, or
// what a trusted proxy says it forwarded for, never what anyone else says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client_limits.h"

namespace {

// A text that does not parse is reported with its own words, so a slip in the table is not
// mistaken for a wrong client.
std::vector<board::cidr> nets(const std::vector<std::string>& texts) {
    std::vector<board::cidr> out;
    for (const auto& t : texts) {
        board::cidr c;
        EXPECT_TRUE(board::parse_cidr(t, &c)) << t;
        out.push_back(c);
    }
    return out;
}

}  // namespace

TEST(BoardClientAddress, TheClientIsThePeerUnlessATrustedProxySaysOtherwise) {
    struct sample {
        const char* what;
        std::string peer;
        std::vector<std::string> forwarded;
        std::vector<std::string> trusted;
        std::string client;
    };
    const std::vector<sample> samples = {
        {"no proxy", "192.0.2.1", {}, {}, "192.0.2.1"},
        {"a forged header from a client", "192.0.2.1", {"203.0.113.9"}, {}, "192.0.2.1"},
        {"a header from one not trusted", "192.0.2.1", {"203.0.113.9"}, {"10.0.0.0/8"}, "192.0.2.1"},
        {"a trusted proxy", "10.1.2.3", {"203.0.113.9"}, {"10.0.0.0/8"}, "203.0.113.9"},
        {"a client's own forgery before the proxy's", "10.1.2.3", {"198.51.100.1, 203.0.113.9"}, {"10.0.0.0/8"},
         "203.0.113.9"},
        {"two trusted proxies", "10.1.2.3", {"203.0.113.9, 10.7.7.7"}, {"10.0.0.0/8"}, "203.0.113.9"},
        {"two headers, read as one list", "10.1.2.3", {"203.0.113.9", "10.7.7.7"}, {"10.0.0.0/8"}, "203.0.113.9"},
        {"garbage where the client should be", "10.1.2.3", {"nonsense, 10.7.7.7"}, {"10.0.0.0/8"}, "10.7.7.7"},
        {"a trusted proxy that names no one", "10.1.2.3", {}, {"10.0.0.0/8"}, "10.1.2.3"},
        {"IPv6 by its /64", "2001:db8:1:2:aaaa::1", {}, {}, "2001:db8:1:2::/64"},
        {"the same /64 from another host", "2001:db8:1:2:bbbb::7", {}, {}, "2001:db8:1:2::/64"},
        {"IPv4 mapped into IPv6", "::ffff:192.0.2.1", {}, {}, "192.0.2.1"},
        {"a trusted IPv6 proxy", "::1", {"2001:db8::5"}, {"::1"}, "2001:db8::/64"},
        {"a prefix not on a byte", "10.1.2.3", {"203.0.113.9"}, {"10.0.0.0/12"}, "203.0.113.9"},
        {"outside that prefix", "10.16.0.1", {"203.0.113.9"}, {"10.0.0.0/12"}, "10.16.0.1"},
    };
    for (const sample& s : samples) {
        // IPv6 clients are counted by their /64, so two hosts in one network give the same text
        // and share its limits.
        EXPECT_EQ(board::client_of(s.peer, s.forwarded, nets(s.trusted)), s.client) << s.what;
    }
    board::cidr c;
    // Prefixes may reach 32 for IPv4 and 128 for IPv6, so 33 and 129 are one too many. A slash
    // with no number after it is refused as well, not read as 0.
    for (const char* bad : {"", "10.0.0.0/33", "::/129", "10.0.0/8", "example.org", "10.0.0.0/", "10.0.0.0/-1"}) {
        EXPECT_FALSE(board::parse_cidr(bad, &c)) << bad;
    }
}
