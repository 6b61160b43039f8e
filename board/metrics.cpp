/*
 * Keeps running totals in memory and writes them out as Prometheus text. The recording methods and
 * exposition() take the same mutex, so they may be called from several threads.
 * histogram::observe() takes no lock itself and relies on its caller holding that mutex. Totals
 * only grow while the object lives, whereas the two gauges are passed in by whoever asks for the
 * text.
 */
#include "metrics.h"

#include <charconv>

namespace board {
namespace {

// Must stay in ascending order, since observe() stops at the first bound that is not below the
// value. The +Inf bucket is not listed: the histogram adds it.
const std::vector<double> kDatabaseBounds = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 1, 5};

// A label's value as the format quotes it.
std::string label(const std::string& v) {
    std::string out;
    for (const char c : v) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

// The shortest text that reads back as v.
std::string number(double v) {
    char out[32];
    // to_chars writes no terminating zero, so the string is built from the two ends.
    const auto [end, ec] = std::to_chars(out, out + sizeof out, v);
    return ec == std::errc() ? std::string(out, end) : "NaN";
}

void head(std::string& out, const char* name, const char* type, const char* help) {
    out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

void histogram_lines(std::string& out, const std::string& name, const std::string& labels,
                     const metrics::histogram& h) {
    // Labels come without braces so that le can join them: call="add" becomes
    // {call="add",le="0.001"}.
    const std::string sep = labels.empty() ? "" : labels + ",";
    std::uint64_t below = 0;
    for (std::size_t i = 0; i <= h.bounds.size(); ++i) {
        // The format wants cumulative buckets while counts holds each value once: counts of 2, 1,
        // 0 are written as 2, 3, 3. The last one, +Inf, therefore equals h.count.
        below += h.counts[i];
        const std::string le = i < h.bounds.size() ? number(h.bounds[i]) : "+Inf";
        out += name + "_bucket{" + sep + "le=\"" + le + "\"} " + std::to_string(below) + "\n";
    }
    const std::string braces = labels.empty() ? "" : "{" + labels + "}";
    out += name + "_sum" + braces + " " + number(h.sum) + "\n";
    out += name + "_count" + braces + " " + std::to_string(h.count) + "\n";
}

}  // namespace

// A value equal to a bound belongs to that bound's bucket, as le means "less than or equal": with
// bounds 0.05 and 0.1, 0.1 goes in the second and 0.2 in +Inf.
void metrics::histogram::observe(double v) {
    std::size_t i = 0;
    while (i < bounds.size() && v > bounds[i]) ++i;
    ++counts[i];
    sum += v;
    ++count;
}

void metrics::request(const std::string& route, int status) {
    std::lock_guard lock(mutex_);
    ++requests_[{route, status}];
}

void metrics::submission(const std::string& outcome, const std::string& reason) {
    std::lock_guard lock(mutex_);
    ++submissions_[{outcome, reason}];
}

void metrics::daily(const std::string& outcome) {
    std::lock_guard lock(mutex_);
    ++daily_[outcome];
}

void metrics::refereed(double seconds) {
    std::lock_guard lock(mutex_);
    referee_.observe(seconds);
}

void metrics::database(const std::string& call, double seconds) {
    std::lock_guard lock(mutex_);
    // The bounds are used only at a call's first timing; later ones find the histogram already
    // there and add to it.
    database_.try_emplace(call, kDatabaseBounds).first->second.observe(seconds);
}

std::string metrics::exposition(long waiting, long playing) const {
    // Held until the whole text is built, so a histogram's buckets, sum and count agree; recording
    // waits meanwhile.
    std::lock_guard lock(mutex_);
    std::string out;
    head(out, "bramblejack_board_requests_total", "counter", "Requests answered, by route and status.");
    for (const auto& [key, n] : requests_) {
        out += "bramblejack_board_requests_total{route=\"" + label(key.first) + "\",status=\"" +
               std::to_string(key.second) + "\"} " + std::to_string(n) + "\n";
    }
    head(out, "bramblejack_board_submissions_total", "counter",
         "Records sent, by outcome and the reason for it.");
    for (const auto& [key, n] : submissions_) {
        out += "bramblejack_board_submissions_total{outcome=\"" + label(key.first) + "\",reason=\"" +
               label(key.second) + "\"} " + std::to_string(n) + "\n";
    }
    head(out, "bramblejack_board_daily_entries_total", "counter",
         "Games of a day's seed, by whether its table counted them.");
    for (const auto& [outcome, n] : daily_) {
        out += "bramblejack_board_daily_entries_total{outcome=\"" + label(outcome) + "\"} " + std::to_string(n) + "\n";
    }
    head(out, "bramblejack_board_queue_depth", "gauge", "Records waiting for a worker.");
    out += "bramblejack_board_queue_depth " + std::to_string(waiting) + "\n";
    head(out, "bramblejack_board_records_playing", "gauge", "Records being played now.");
    out += "bramblejack_board_records_playing " + std::to_string(playing) + "\n";
    head(out, "bramblejack_board_referee_seconds", "histogram", "Time on the clock to play a record.");
    histogram_lines(out, "bramblejack_board_referee_seconds", "", referee_);
    head(out, "bramblejack_board_database_seconds", "histogram", "Time taken by calls on the database, by call.");
    for (const auto& [call, h] : database_) {
        histogram_lines(out, "bramblejack_board_database_seconds", "call=\"" + label(call) + "\"", h);
    }
    return out;
}

}  // namespace board
