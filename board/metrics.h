// What the board counts for its host, written in Prometheus' text format.
// Every label's value comes from a fixed set the board names itself (a
// route, a status, a reason's word), never from what a client sent, so
// no client can grow what is kept.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace board {

class metrics {
public:
    // A request answered, by its route's name (routes.h) and status.
    void request(const std::string& route, int status);
    // A record's fate: outcome "accepted", "existing", "refused", "busy",
    // "gone" or "failed", and a reason's word ("" for a game kept).
    void submission(const std::string& outcome, const std::string& reason);
    // A game of a day's seed: "counted" in its table, "existing" there
    // already, or "refused" for a day closed.
    void daily(const std::string& outcome);
    // A record played, in seconds on the clock.
    void refereed(double seconds);
    // A call on the database ("add", "top", "record", "ping"), in seconds.
    void database(const std::string& call, double seconds);

    // Everything, and the queue as it is now.
    std::string exposition(long waiting, long playing) const;

    // Buckets fit for both: a database call in milliseconds, a game in seconds.
    struct histogram {
        std::vector<double> bounds;
        std::vector<std::uint64_t> counts;  // one a bound, and +Inf last
        double sum = 0;
        std::uint64_t count = 0;
        explicit histogram(std::vector<double> b) : bounds(std::move(b)), counts(bounds.size() + 1, 0) {}
        void observe(double v);
    };

private:
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, int>, std::uint64_t> requests_;
    std::map<std::pair<std::string, std::string>, std::uint64_t> submissions_;
    std::map<std::string, std::uint64_t> daily_;
    histogram referee_{{0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30, 60, 120}};
    std::map<std::string, histogram> database_;
};

}  // namespace board
